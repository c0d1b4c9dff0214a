/*
 * Runs a file dialog that lists one folder at a time and turns the name field into full paths. The
 * current folder and the chosen filter determine the list, and Fill rebuilds the list control and
 * entries_ together, so that a row number is also an index into entries_. OnInitDialog has to set
 * up the filters and the folder before the first Fill. The default button leads through TypedNames
 * and Resolve to AcceptOpen or AcceptSave, which store the chosen paths; a refusal leaves the
 * dialog open.
 */
#include "platform/FileChooserDialog.h"

#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/Path.h"

namespace vq {
namespace {

DialogTemplate MakeTemplate(const FileChooserRequest& request) {
    const bool saving = request.mode == FileChooserMode::Save;
    const unsigned listStyle =
        FullRowSelect |
        (request.mode == FileChooserMode::OpenMultiple ? unsigned{MultiSelect} : 0u);
    // A title in the request wins; otherwise the caption follows the mode.
    std::string caption =
        request.title.empty() ? (saving ? "名前を付けて保存" : "開く") : request.title;
    return {FileChooserDialog::kTemplateId,
            std::move(caption),
            300,
            190,
            {
                {kStaticId, ControlKind::Static, "場所:", {7, 7, 30, 10}},
                {FileChooserDialog::kFolderEdit, ControlKind::Edit, "", {40, 5, 218, 12}, ReadOnly},
                {FileChooserDialog::kUpButton, ControlKind::PushButton, "上へ", {262, 4, 31, 14}},
                {FileChooserDialog::kEntryList,
                 ControlKind::ReportList,
                 "",
                 {7, 22, 286, 120},
                 listStyle},
                {kStaticId, ControlKind::Static, "ファイル名:", {7, 150, 62, 10}},
                {FileChooserDialog::kNameEdit, ControlKind::Edit, "", {72, 148, 162, 12}},
                {kStaticId, ControlKind::Static, "ファイルの種類:", {7, 168, 62, 10}},
                {FileChooserDialog::kFilterList, ControlKind::DropList, "", {72, 166, 162, 60}},
                {IdOk,
                 ControlKind::PushButton,
                 saving ? "保存" : "開く",
                 {243, 147, 50, 14},
                 DefaultButton},
                {IdCancel, ControlKind::PushButton, "キャンセル", {243, 165, 50, 14}},
            }};
}

std::string Quote(const std::string& name) {
    return "\"" + name + "\"";
}

}  // namespace

// The base class is initialised before the members, so the template is built from the request
// before request_ moves it away.
FileChooserDialog::FileChooserDialog(FileChooserRequest request)
    : Dialog(MakeTemplate(request)), request_(std::move(request)) {
    On(Notify::Click, kUpButton, [this] { EnterFolder(ParentFolder(folder_)); });
    On(Notify::SelChange, kEntryList, [this] { OnEntriesSelected(); });
    On(Notify::SelChange, kFilterList, [this] { Fill(); });
}

void FileChooserDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    filters_ = ParseFileFilter(request_.filter);
    // Fill indexes filters_ without a check, so there must be at least one entry even when the
    // request's filter yields none.
    if (filters_.empty()) filters_.push_back({"すべてのファイル (*.*)", {"*.*"}});
    Control& filterList = Item(kFilterList);
    for (const FileFilterEntry& f : filters_) filterList.AddItem(f.description);
    filterList.SetSelection(0);
    Item(kEntryList).SetColumns({{"名前", 360}, {"種類", 80}});
    Item(kNameEdit).SetText(request_.fileName);
    // A starting folder that is missing or is no folder falls back to the working directory.
    folder_ = NormalFolder(FolderExists(request_.initialFolder) ? request_.initialFolder : ".");
    Fill();
}

void FileChooserDialog::Fill() {
    // A negative selection is taken as the first filter.
    const FileFilterEntry& filter = filters_[std::max(Item(kFilterList).Selection(), 0)];
    entries_.clear();
    Control& list = Item(kEntryList);
    list.ClearRows();
    for (FolderEntry& e : ListFolder(folder_)) {
        // Folders bypass the filter, otherwise the user could not navigate into them.
        if (!e.isFolder && !filter.Matches(e.name)) continue;
        list.AddRow({e.name, e.isFolder ? "フォルダ" : "ファイル"});
        // Moved only after AddRow has used the name. Each row added needs its entry here, or later
        // rows would point at the wrong one.
        entries_.push_back(std::move(e));
    }
    Item(kFolderEdit).SetText(folder_);
    // Where the parent is the folder itself there is nothing further up.
    Item(kUpButton).Enable(ParentFolder(folder_) != folder_);
}

// Changes only the folder and the list; text in the name field stays.
void FileChooserDialog::EnterFolder(const std::string& folder) {
    folder_ = NormalFolder(folder);
    Fill();
}

// Copies the selected files into the name field and ignores folder rows; with no file selected the
// field keeps its text. One name is written plain, several are quoted in the form that TypedNames
// splits again.
void FileChooserDialog::OnEntriesSelected() {
    std::vector<std::string> files;
    for (int row : Item(kEntryList).SelectedRows()) {
        if (!entries_[row].isFolder) files.push_back(entries_[row].name);
    }
    if (files.empty()) return;
    std::string text;
    if (files.size() == 1) {
        text = files.front();
    } else {
        for (const std::string& f : files) text += (text.empty() ? "" : " ") + Quote(f);
    }
    Item(kNameEdit).SetText(text);
}

// Quotes separate names only in OpenMultiple mode; text outside them is ignored, empty pairs are
// skipped and an unclosed quote ends the scan, so "a.nc" "b.nc without its last quote gives just
// a.nc. Otherwise the whole field is at most one name, with outer spaces removed and inner ones
// kept: " a b.nc " gives "a b.nc".
std::vector<std::string> FileChooserDialog::TypedNames() const {
    const std::string text = Item(kNameEdit).Text();
    std::vector<std::string> names;
    if (request_.mode == FileChooserMode::OpenMultiple && text.find('"') != std::string::npos) {
        std::size_t pos = 0;
        while ((pos = text.find('"', pos)) != std::string::npos) {
            const std::size_t end = text.find('"', pos + 1);
            if (end == std::string::npos) break;
            if (end > pos + 1) names.push_back(text.substr(pos + 1, end - pos - 1));
            pos = end + 1;
        }
        return names;
    }
    const std::size_t first = text.find_first_not_of(' ');
    if (first != std::string::npos) {
        names.push_back(text.substr(first, text.find_last_not_of(' ') - first + 1));
    }
    return names;
}

// A name starting with '/' is taken as a full path; others lie in the current folder.
std::string FileChooserDialog::Resolve(const std::string& name) const {
    return name.starts_with('/') ? name : AppendPath(folder_, name);
}

void FileChooserDialog::OnOK() {
    const std::vector<std::string> names = TypedNames();
    if (names.empty()) {
        const std::vector<int> rows = Item(kEntryList).SelectedRows();
        // With no name typed, exactly one selected folder row is entered; any other selection does
        // nothing.
        if (rows.size() == 1 && entries_[rows.front()].isFolder) {
            EnterFolder(AppendPath(folder_, entries_[rows.front()].name));
        }
        return;
    }
    if (names.size() == 1 && FolderExists(Resolve(names.front()))) {
        // The name is cleared so that the next press does not look for it again inside the folder
        // just entered.
        Item(kNameEdit).SetText("");
        EnterFolder(Resolve(names.front()));
        return;
    }
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back(Resolve(name));
    // In Save mode TypedNames gives at most one name, so the front path is the whole answer.
    const bool accepted =
        request_.mode == FileChooserMode::Save ? AcceptSave(paths.front()) : AcceptOpen(paths);
    if (!accepted) {
        SetFocusItem(kNameEdit);
        return;
    }
    EndDialog(IdOk);
}

// Stops at the first missing file and sets chosen_ only when all exist, so a refused list leaves
// no partial result.
bool FileChooserDialog::AcceptOpen(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (!FileExists(path)) {
            ShowMessage(path + "\nファイルが見つかりません。\nファイル名を確認してください。",
                        MbOk | MbIconWarning);
            return false;
        }
    }
    chosen_ = paths;
    return true;
}

bool FileChooserDialog::AcceptSave(std::string path) {
    // The extension comes first so that the folder and overwrite checks see the final name: with
    // "nc" as default, "part" is checked and returned as "part.nc".
    if (!request_.defaultExtension.empty() && SplitPath(path).ext.empty()) {
        path += "." + request_.defaultExtension;
    }
    if (!FolderExists(FolderOf(path))) {
        ShowMessage(path + "\nフォルダが見つかりません。", MbOk | MbIconWarning);
        return false;
    }
    // The question appears only for an existing file when the request wants it; any answer but Yes
    // returns to the dialog, and No is the default button.
    if (request_.confirmOverwrite && FileExists(path) &&
        ShowMessage(path + " は既に存在します。\n上書きしますか？",
                    MbYesNo | MbIconWarning | MbDefButton2) != IdYes) {
        return false;
    }
    chosen_ = {path};
    return true;
}

}  // namespace vq
