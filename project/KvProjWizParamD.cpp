/*
 * Lays out and drives a modal dialog that edits a wizard record in place. DoDataExchange pairs the
 * edits with the record's fields, and ReadControls and WriteControls carry the values through
 * those pairs, to the record or back to the screen. The dialog opens locked, and the folder
 * chooser stays disabled until an answer in the input box passes Unlocks. OK reads the controls
 * before it has the record write its file, so the file gets what the screen shows.
 */
#include "project/KvProjWizParamD.h"

#include <optional>
#include <utility>

#include "foundation/KvMsgFormat.h"
#include "platform/AppContext.h"
#include "platform/Choosers.h"
#include "platform/DataExchange.h"
#include "project/KvInputDlg.h"
#include "project/KvWizParam.h"

namespace {

using WizD = KvProjWizParamD;
using vq::ControlKind;

constexpr const char* kWizLockCaption = "パスワード入力";
constexpr const char* kWizLockPrompt = "編集開始のパスワードを入力してください。";
// OnOK fills the single %s with the record's file path, so a reworded text must keep exactly one
// placeholder.
constexpr const char* kWizNotWrittenText = "ウィザード設定ファイルを書き込めません。\n%s";

// clang-format off
const vq::DialogTemplate kWizParamDTemplate{
    WizD::kTemplateId,
    "環境設定",
    284,
    208,
    {
        {vq::kStaticId,           ControlKind::Static,     "元フォルダ",                     {8, 10, 96, 10}},
        {WizD::kBaseFolder,       ControlKind::Edit,       "",                               {106, 8, 118, 12}, vq::ReadOnly},
        {WizD::kChooseBaseFolder, ControlKind::PushButton, "元フォルダ",                     {228, 7, 48, 14}, vq::Disabled},
        {vq::kStaticId,           ControlKind::Static,     "製品形状フォルダ",               {8, 26, 96, 10}},
        {WizD::kWorkFolder,       ControlKind::Edit,       "",                               {106, 24, 170, 12}, vq::ReadOnly},
        {vq::kStaticId,           ControlKind::Static,     "加工指示書フォルダ",             {8, 42, 96, 10}},
        {WizD::kSheetFolder,      ControlKind::Edit,       "",                               {106, 40, 170, 12}, vq::ReadOnly},
        {vq::kStaticId,           ControlKind::Static,     "元 NC フォルダ",                 {8, 58, 96, 10}},
        {WizD::kNc0Folder,        ControlKind::Edit,       "",                               {106, 56, 170, 12}, vq::ReadOnly},
        {vq::kStaticId,           ControlKind::Static,     "プロジェクト・フォルダ",         {8, 74, 96, 10}},
        {WizD::kProjectFolder,    ControlKind::Edit,       "",                               {106, 72, 170, 12}, vq::ReadOnly},
        {vq::kStaticId,           ControlKind::Static,     "工具・フォルダ",                 {8, 90, 96, 10}},
        {WizD::kToolFolder,       ControlKind::Edit,       "",                               {106, 88, 170, 12}, vq::ReadOnly},
        {vq::kStaticId,           ControlKind::Static,     "最適化 NC フォルダ",             {8, 106, 96, 10}},
        {WizD::kNc1Folder,        ControlKind::Edit,       "",                               {106, 104, 170, 12}, vq::ReadOnly},
        {vq::kStaticId,           ControlKind::GroupBox,   "加工指示書・書き込みセル位置",   {6, 122, 272, 56}},
        {vq::kStaticId,           ControlKind::Static,     "形状部加工",                     {14, 140, 64, 10}},
        {vq::kStaticId,           ControlKind::Static,     "加工時間",                       {106, 140, 40, 10}},
        {WizD::kCam0TimeCell,     ControlKind::Edit,       "",                               {148, 138, 36, 12}, vq::ReadOnly},
        {vq::kStaticId,           ControlKind::Static,     "距離",                           {194, 140, 30, 10}},
        {WizD::kCam0LenCell,      ControlKind::Edit,       "",                               {226, 138, 36, 12}, vq::ReadOnly},
        {vq::kStaticId,           ControlKind::Static,     "構造部加工",                     {14, 158, 64, 10}},
        {vq::kStaticId,           ControlKind::Static,     "加工時間",                       {106, 158, 40, 10}},
        {WizD::kCam1TimeCell,     ControlKind::Edit,       "",                               {148, 156, 36, 12}, vq::ReadOnly},
        {vq::kStaticId,           ControlKind::Static,     "距離",                           {194, 158, 30, 10}},
        {WizD::kCam1LenCell,      ControlKind::Edit,       "",                               {226, 156, 36, 12}, vq::ReadOnly},
        {WizD::kStartEditing,     ControlKind::PushButton, "編集開始",                       {8, 186, 60, 14}},
        {vq::IdOk,                ControlKind::PushButton, "OK",                             {162, 186, 54, 14}, vq::DefaultButton},
        {vq::IdCancel,            ControlKind::PushButton, "キャンセル",                     {222, 186, 54, 14}},
    }};
// clang-format on

std::string WizLockCase(std::string text, bool upper) {
    // Only the ASCII letters change; digits and other bytes pass through. The length stays the
    // same, which Unlocks relies on when it compares against a prefix cut to the code's length.
    for (char& c : text) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

// The record is held by reference and must outlive the dialog, while the lock code is the dialog's
// own copy.
KvProjWizParamD::KvProjWizParamD(KvWizParam& record, std::string lockCode, vq::Window* parent)
    : vq::Dialog(kWizParamDTemplate, parent), record_(record), lockCode_(std::move(lockCode)) {
    On(vq::Notify::Click, kStartEditing, [this] { OnStartEditing(); });
    On(vq::Notify::Click, kChooseBaseFolder, [this] { OnChooseBaseFolder(); });
}

// One list serves both directions, so an edit missing here would neither show its value nor be
// saved.
void KvProjWizParamD::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kBaseFolder, record_.baseFolder);
    // This edit is bound to workFname, not to workFolder, the field from which KvProjWizJob builds
    // its paths.
    dx.Text(kWorkFolder, record_.workFname);
    dx.Text(kSheetFolder, record_.excelFname);
    dx.Text(kNc0Folder, record_.nc0Fname);
    // KvProjWizJob appends this name to the work folder, so changing it moves where a job's
    // project file and Z-maps are looked for.
    dx.Text(kProjectFolder, record_.projFname);
    dx.Text(kToolFolder, record_.toolFname);
    dx.Text(kNc1Folder, record_.nc1Fname);
    dx.Text(kCam0TimeCell, record_.cam0TimeCell);
    dx.Text(kCam0LenCell, record_.cam0LenCell);
    dx.Text(kCam1TimeCell, record_.cam1TimeCell);
    dx.Text(kCam1LenCell, record_.cam1LenCell);
}

void KvProjWizParamD::OnInitDialog() {
    // Each opening starts locked.
    SetEditable(false);
    // The template's edits start blank; without this fill, OK would read the blanks back over the
    // record.
    WriteControls();
}

void KvProjWizParamD::SetEditable(bool on) {
    editable_ = on;
    for (int id : kLockedEdits) {
        on ? Item(id).ModifyStyle(0, vq::ReadOnly) : Item(id).ModifyStyle(vq::ReadOnly, 0);
    }
    // The chooser button starts disabled in the template and follows the same switch as the edits.
    Item(kChooseBaseFolder).Enable(on);
}

bool KvProjWizParamD::Unlocks(const std::string& answer) const {
    // substr cuts a longer answer to the code's length and leaves a shorter one short, which then
    // fails the comparison. With the code "Ab1", "ab1" and "AB1x" pass, but "Ab1" and "ab" do not.
    const std::string start = answer.substr(0, lockCode_.size());
    return start == WizLockCase(lockCode_, false) || start == WizLockCase(lockCode_, true);
}

void KvProjWizParamD::OnStartEditing() {
    KvInputDlg ask(kWizLockCaption, kWizLockPrompt, this);
    // The answer is tested only after OK. A cancelled or wrong answer leaves the present state
    // alone, even if the dialog was already unlocked.
    if (ask.DoModal() == vq::IdOk && Unlocks(ask.text)) SetEditable(true);
}

void KvProjWizParamD::OnChooseBaseFolder() {
    // WriteControls below refills every edit from the record, so text typed but not yet read would
    // be lost without this.
    ReadControls();
    vq::FolderChooserRequest request;
    request.initialFolder = record_.baseFolder;
    const std::optional<std::string> chosen = vq::ChooseFolder(request);
    // A cancelled chooser returns no value and the folder stays as it was.
    if (chosen) record_.baseFolder = *chosen;
    WriteControls();
}

void KvProjWizParamD::OnOK() {
    ReadControls();
    // The values stay in the working record either way; the user learns that the file kept
    // the old ones.
    if (!record_.WriteFile()) vq::ShowMessage(FormatText(kWizNotWrittenText, {record_.FilePath()}));
    // The dialog closes with IdOk after a failed write too, so that result does not prove the file
    // was written.
    EndDialog(vq::IdOk);
}
