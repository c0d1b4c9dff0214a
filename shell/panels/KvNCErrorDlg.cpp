/*
 * Shows one error of a list at a time, with its process, block, program file and cause, and lets
 * the user step through them. ShowError picks an entry, fills the text members and tells the
 * services about it. The methods change members first and then call Refresh, which updates the
 * count and writes the controls if the window exists. The list can therefore be filled before the
 * dialog is created.
 */
#include "shell/panels/KvNCErrorDlg.h"

#include <algorithm>
#include <string>

#include "foundation/KvErrorCause.h"
#include "platform/DataExchange.h"
#include "platform/MessageService.h"

namespace {

using vq::ControlKind;
using NCED = KvNCErrorDlg;

// The error number is the one visible field that can be typed in; the others are read-only.
const vq::DialogTemplate kNCErrorDlgTemplate{
    NCED::kTemplateId,
    "エラー表示",
    200,
    120,
    {
        {vq::kStaticId, ControlKind::Static, "エラー No.", {7, 9, 45, 10}},
        {NCED::kNumber, ControlKind::Edit, "", {55, 7, 40, 13}},
        {vq::kStaticId, ControlKind::Static, "／", {98, 9, 10, 10}},
        {NCED::kCount, ControlKind::Edit, "", {110, 7, 40, 13}, vq::ReadOnly},
        {vq::kStaticId, ControlKind::Static, "工程 No.", {7, 27, 45, 10}},
        {NCED::kProcess, ControlKind::Edit, "", {55, 25, 40, 13}, vq::ReadOnly},
        {vq::kStaticId, ControlKind::Static, "ブロック No.", {98, 27, 50, 10}},
        {NCED::kBlock, ControlKind::Edit, "", {150, 25, 43, 13}, vq::ReadOnly},
        {vq::kStaticId, ControlKind::Static, "エラー", {7, 45, 45, 10}},
        {NCED::kCause, ControlKind::Edit, "", {55, 43, 138, 13}, vq::ReadOnly},
        {NCED::kFile, ControlKind::Edit, "", {7, 61, 186, 13}, vq::ReadOnly},
        {NCED::kPrevious, ControlKind::PushButton, "←", {7, 82, 40, 14}},
        {NCED::kNext, ControlKind::PushButton, "→", {52, 82, 40, 14}},
        {vq::IdCancel, ControlKind::PushButton, "閉じる", {143, 82, 50, 14}},
        {vq::IdOk,
         ControlKind::PushButton,
         "OK",
         {143, 100, 50, 14},
         vq::Hidden | vq::DefaultButton},
    }};

}  // namespace

KvNCErrorDlg::KvNCErrorDlg(KvNCErrorDlgServices& services, const KvHolderPartNames* partNames,
                           vq::Window* parent)
    : KvDialogBase(kNCErrorDlgTemplate, parent), services_(services), partNames_(partNames) {
    On(vq::Notify::Click, kPrevious, [this] {
        // Picks up a number typed by the user, so that stepping starts from it: after typing 7,
        // the next button asks for error 8. ShowError limits the result to the list.
        ReadControls();
        ShowError(number_ - 1);
    });
    On(vq::Notify::Click, kNext, [this] {
        ReadControls();
        ShowError(number_ + 1);
    });
    On(vq::Notify::Click, vq::IdOk, [] {});
    On(vq::Notify::Click, vq::IdCancel, [this] { services_.ActivatePrevious(); });
}

void KvNCErrorDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kNumber, number_);
    dx.Text(kCount, count_);
    dx.Text(kProcess, process_);
    dx.Text(kBlock, block_);
    dx.Text(kCause, cause_);
    dx.Text(kFile, file_);
}

void KvNCErrorDlg::Refresh() {
    // The count is kept current even without a window, ready for when the controls are first
    // written.
    count_ = errors_.Count();
    if (IsCreated()) WriteControls();
}

void KvNCErrorDlg::ForgetShownError() {
    // Only members change here; callers follow with Refresh to bring the controls in line.
    number_ = 1;
    process_.clear();
    block_.clear();
    file_.clear();
    cause_.clear();
}

void KvNCErrorDlg::ClearErrors() {
    // Emptied before Refresh, which would otherwise show the old count.
    errors_.ClearErrors();
    ForgetShownError();
    Refresh();
}

int KvNCErrorDlg::AddError(const KvNCErrorItem& item) {
    errors_.AddError(item);
    // The error on show stays; only the count beside it grows.
    Refresh();
    return 1;
}

int KvNCErrorDlg::LoadErrorList(const std::string& reportName) {
    const int loaded = errors_.LoadErrorList(reportName);
    // The error on show was one of the list that was replaced.
    if (loaded) ForgetShownError();
    Refresh();
    return loaded;
}

int KvNCErrorDlg::ShowError(int n) {
    if (errors_.Count() == 0) {
        ForgetShownError();
        // Set after ForgetShownError, which clears the cause.
        cause_ = "エラーはありません。";
        Refresh();
        return 0;
    }
    // Numbers start at 1. With five errors, 0 becomes 1 and 6 becomes 5, so stepping past an end
    // shows the end entry again.
    number_ = std::clamp(n, 1, errors_.Count());
    const KvNCErrorItem& item = errors_.Items()[number_ - 1];
    // Process and block are stored from 0 and shown from 1.
    process_ = std::to_string(item.process + 1);
    block_ = std::to_string(item.block + 1);
    const std::string file = services_.ProgramFileName(item.process);
    // An empty name leaves the text already in file_.
    if (!file.empty()) file_ = file;
    cause_ = GetErrorCauseText(static_cast<std::uint32_t>(item.code), partNames_);
    Refresh();
    // Called after Refresh, so the dialog's own fields are up to date by then. The reference into
    // the list must still be valid here, so nothing above may change errors_.
    services_.ShowErrorMove(item);
    return 1;
}
