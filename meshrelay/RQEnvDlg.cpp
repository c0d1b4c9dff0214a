/*
 * Edits the server's settings on copies, so that cancelling leaves the settings object as it was.
 * The constructor fills the copies, DoDataExchange ties them to the edit fields with their limits,
 * and OnOK reads the fields back, stores the copies and saves. The two chooser buttons write to
 * the edit fields alone, so a chosen path reaches the settings only through OnOK.
 */
#include "meshrelay/RQEnvDlg.h"

#include "foundation/CBrowseFolderDialog.h"
#include "meshrelay/KvConvRequest.h"
#include "meshrelay/KvServerSettings.h"
#include "platform/Choosers.h"
#include "platform/DataExchange.h"
#include "platform/MessageService.h"

namespace {

using RQED = RQEnvDlg;
using vq::ControlKind;

// The fields share the path limit of a conversion request; the cast gives the signed type used for
// the field limits.
const int kMaxPathBytes = static_cast<int>(KvConvRequest::kMaxPathBytes);

// clang-format off
const vq::DialogTemplate kRQEnvDlgTemplate{
    RQED::kTemplateId,
    "環境設定",
    260,
    100,
    {
        {RQED::kChooseProgram, ControlKind::PushButton, "プログラム名", {7, 7, 60, 14}},
        {RQED::kProgram, ControlKind::Edit, "", {72, 8, 181, 12}},
        {RQED::kChooseFolder, ControlKind::PushButton, "共有フォルダ", {7, 27, 60, 14}},
        {RQED::kFolder, ControlKind::Edit, "", {72, 28, 181, 12}},
        {vq::kStaticId, ControlKind::Static, "チェック間隔 (sec)", {7, 50, 74, 8}},
        {RQED::kInterval, ControlKind::Edit, "", {86, 48, 38, 12}},
        {vq::IdOk, ControlKind::PushButton, "OK", {142, 78, 53, 16}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {200, 78, 53, 16}},
    }};
// clang-format on

constexpr const char* kProgramFilter = "EXE File (*.exe)|*.exe|All Files (*.*)|*.*|";

}  // namespace

RQEnvDlg::RQEnvDlg(KvServerSettings& settings, vq::Window* owner)
    : vq::Dialog(kRQEnvDlgTemplate, owner),
      settings_(settings),
      interval_(settings.interval),
      folder_(settings.checkFolder),
      program_(settings.converter) {
    On(vq::Notify::Click, kChooseProgram, [this] { OnProgram(); });
    On(vq::Notify::Click, kChooseFolder, [this] { OnFolder(); });
}

// The order here is program, folder, interval; the limits are in bytes for the two paths and in
// value for the interval.
void RQEnvDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kProgram, program_).MaxBytes(kMaxPathBytes);
    dx.Text(kFolder, folder_).MaxBytes(kMaxPathBytes);
    dx.Text(kInterval, interval_)
        .Range(KvServerSettings::kMinInterval, KvServerSettings::kMaxInterval);
}

void RQEnvDlg::OnProgram() {
    vq::FileChooserRequest request;
    request.filter = kProgramFilter;
    const std::vector<std::string> chosen = vq::ChooseFiles(request);
    // An empty result means nothing was chosen, and the typed path stays.
    if (!chosen.empty()) Item(kProgram).SetText(chosen.front());
}

void RQEnvDlg::OnFolder() {
    CBrowseFolderDialog browser;
    // The browser starts from the path now in the field, not from folder_, which does not follow
    // typing until the controls are read. A result other than 1 leaves the field alone.
    if (browser.BrowseFromPath(Item(kFolder).Text().c_str()) != 1) return;
    std::string folder;
    browser.GetPath(folder, 1);
    Item(kFolder).SetText(folder);
}

void RQEnvDlg::OnOK() {
    // This must come first: until the controls are read, the members still hold the values from
    // before the user's edits.
    ReadControls();
    settings_.interval = interval_;
    settings_.checkFolder = folder_;
    settings_.converter = program_;
    settings_.Save();
    EndDialog(vq::IdOk);
}
