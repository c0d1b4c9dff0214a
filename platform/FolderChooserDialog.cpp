/*
 * Keeps a modal folder list in step with one current path, folder_. Moving up or into a sub-folder
 * goes through EnterFolder, which normalises the path and has Fill rebuild the rows, the path
 * field and the state of the up button. OnInitDialog sets root_ and folder_ first, and the other
 * methods rely on both.
 */
#include "platform/FolderChooserDialog.h"

#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/FolderListing.h"
#include "platform/Path.h"

namespace vq {
namespace {

DialogTemplate MakeTemplate(const FolderChooserRequest& request) {
    using C = FolderChooserDialog;
    return {C::kTemplateId,
            "フォルダの参照",
            250,
            190,
            {
                {C::kTitleText, ControlKind::Static, request.title, {7, 5, 236, 20}},
                {C::kFolderEdit, ControlKind::Edit, "", {7, 28, 200, 12}, ReadOnly},
                {C::kUpButton, ControlKind::PushButton, "上へ", {211, 27, 32, 14}},
                {C::kFolderList, ControlKind::ReportList, "", {7, 45, 236, 118}, FullRowSelect},
                {C::kOpenButton, ControlKind::PushButton, "開く", {7, 169, 50, 14}, DefaultButton},
                {IdOk, ControlKind::PushButton, "OK", {137, 169, 50, 14}},
                {IdCancel, ControlKind::PushButton, "キャンセル", {193, 169, 50, 14}},
            }};
}

}  // namespace

// The base is initialised before request_, so MakeTemplate reads the title before the request is
// moved from.
FolderChooserDialog::FolderChooserDialog(FolderChooserRequest request)
    : Dialog(MakeTemplate(request)), request_(std::move(request)) {
    On(Notify::Click, kUpButton, [this] { EnterFolder(ParentFolder(folder_)); });
    On(Notify::Click, kOpenButton, [this] {
        if (!SelectedFolder().empty()) EnterFolder(SelectedFolder());
    });
}

void FolderChooserDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    Item(kFolderList).SetColumns({{"フォルダ", 400}});
    if (!request_.rootFolder.empty() && FolderExists(request_.rootFolder)) {
        root_ = NormalFolder(request_.rootFolder);
    }
    std::string start = root_.empty() ? "/" : root_;
    // An initial folder outside the root is ignored: with root "/data" and initial folder "/home",
    // the dialog starts in "/data".
    if (FolderExists(request_.initialFolder) &&
        (root_.empty() || IsInsideFolder(request_.initialFolder, root_))) {
        start = request_.initialFolder;
    }
    folder_ = NormalFolder(start);
    Fill();
}

void FolderChooserDialog::Fill() {
    names_.clear();
    Control& list = Item(kFolderList);
    list.ClearRows();
    for (FolderEntry& e : ListFolder(folder_)) {
        // Files get neither a row nor a name, so row n of the list stays names_[n], which
        // SelectedFolder relies on.
        if (!e.isFolder) continue;
        list.AddRow({e.name});
        names_.push_back(std::move(e.name));
    }
    Item(kFolderEdit).SetText(folder_);
    // Both paths come from NormalFolder, so comparing them as text is enough. "/" is its own
    // parent, which disables the button even without a root.
    const bool atTop = ParentFolder(folder_) == folder_ || (!root_.empty() && folder_ == root_);
    Item(kUpButton).Enable(!atTop);
}

void FolderChooserDialog::EnterFolder(const std::string& folder) {
    folder_ = NormalFolder(folder);
    Fill();
}

std::string FolderChooserDialog::SelectedFolder() const {
    const int row = Item(kFolderList).Selection();
    return row < 0 ? std::string() : AppendPath(folder_, names_[row]);
}

void FolderChooserDialog::OnOK() {
    const std::string selected = SelectedFolder();
    chosen_ = selected.empty() ? folder_ : selected;
    EndDialog(IdOk);
}

}  // namespace vq
