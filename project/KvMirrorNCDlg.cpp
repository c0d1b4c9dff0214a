/*
 * Shows the CSV import options and carries their values both ways between the controls and the
 * variables behind them. DoDataExchange is the one table of those pairs. The handlers read the
 * controls before they look at a variable and write them back after changing one, so the two sides
 * stay in step. The mirror setting also decides which edits are enabled and whether OK checks the
 * leading characters.
 */
#include "project/KvMirrorNCDlg.h"

#include <optional>

#include "foundation/KvParam.h"
#include "platform/AppContext.h"
#include "platform/Choosers.h"
#include "platform/DataExchange.h"
#include "platform/Encoding.h"
#include "platform/MessageService.h"
#include "platform/Path.h"

namespace {

using vq::ControlKind;
using D = KvMirrorNCDlg;

// The mirrored programs' names begin with exactly this many bytes.
constexpr std::size_t kLeadingBytes = 3;

const vq::DialogTemplate kMirrorTemplate{
    D::kTemplateId,
    "CSV読み込み設定",
    220,
    170,
    {
        {D::kMirror, ControlKind::CheckBox, "ミラーNC", {10, 8, 80, 10}},
        {vq::kStaticId, ControlKind::Static, "CSV ファイル", {10, 26, 56, 8}},
        {D::kCsvName, ControlKind::Edit, "", {70, 24, 140, 12}, vq::ReadOnly},
        {D::kChooseFolder, ControlKind::PushButton, "フォルダ名", {10, 42, 56, 14}},
        {D::kFolder, ControlKind::Edit, "", {70, 43, 140, 12}},
        {vq::kStaticId, ControlKind::Static, "管理番号", {10, 62, 56, 8}},
        {D::kManagement, ControlKind::Edit, "", {70, 60, 70, 12}},
        {vq::kStaticId, ControlKind::Static, "先頭３文字", {10, 78, 56, 8}},
        {D::kLeading, ControlKind::Edit, "", {70, 76, 40, 12}},
        {vq::kStaticId, ControlKind::GroupBox, "工具・ホルダー", {6, 94, 208, 52}},
        {D::kToolOverwrite, ControlKind::CheckBox, "同名の工具サイズを上書き", {14, 106, 120, 10}},
        {D::kLoadAttachment, ControlKind::CheckBox, "アッタチメント読み込み", {14, 119, 120, 10}},
        {vq::kStaticId, ControlKind::Static, "シャンク細値", {14, 132, 56, 8}},
        {D::kSlimShank, ControlKind::Edit, "", {74, 130, 50, 12}},
        {vq::IdOk, ControlKind::PushButton, "読み込み", {106, 152, 50, 14}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {162, 152, 50, 14}},
    }};

}  // namespace

KvMirrorNCDlg::KvMirrorNCDlg(const std::string& csvPath, KvParam& settingsArg, vq::Window* parent)
    : vq::Dialog(kMirrorTemplate, parent), settings(settingsArg) {
    // Splitting the path once gives both the read-only sheet name and the folder first proposed
    // for the programs.
    const vq::PathParts parts = vq::SplitPath(csvPath);
    csvName = parts.name;
    folder = parts.drive + parts.folder;
    On(vq::Notify::Click, kMirror, [this] {
        // EnableMirrorControls looks at the setting, not at the check box, so the click has to be
        // read into the setting first.
        ReadControls();
        EnableMirrorControls();
    });
    On(vq::Notify::Click, kChooseFolder, [this] { OnChooseFolder(); });
}

void KvMirrorNCDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Check(kMirror, settings.koralMirrorNc);
    dx.Text(kCsvName, csvName);
    dx.Text(kFolder, folder);
    dx.Text(kManagement, management);
    dx.Text(kLeading, leading);
    dx.Check(kToolOverwrite, settings.koralToolOw);
    dx.Check(kLoadAttachment, settings.koralLoadAttach);
    dx.Text(kSlimShank, settings.koralSlimShank);
}

void KvMirrorNCDlg::OnInitDialog() {
    WriteControls();
    EnableMirrorControls();
}

// The folder, number and characters only mean something for mirrored programs.
void KvMirrorNCDlg::EnableMirrorControls() {
    const bool mirror = settings.koralMirrorNc != 0;
    for (int id : {kChooseFolder, kFolder, kManagement, kLeading}) Item(id).Enable(mirror);
}

void KvMirrorNCDlg::OnChooseFolder() {
    // Takes in what was typed so far; without it the WriteControls below would put the old values
    // back over the user's edits.
    ReadControls();
    vq::FolderChooserRequest request;
    request.initialFolder = folder;
    const std::optional<std::string> chosen = vq::ChooseFolder(request);
    // A cancelled chooser leaves the folder and the controls as they were.
    if (!chosen) return;
    folder = *chosen;
    WriteControls();
}

void KvMirrorNCDlg::OnOK() {
    ReadControls();
    // The length is counted in CP932 bytes, not characters: "ABC" is 3 and passes, while three
    // kana are 6 and are refused. Unmirrored programs skip the test, and a refusal keeps the
    // dialog open.
    if (settings.koralMirrorNc != 0 && vq::Cp932ByteLength(leading) != kLeadingBytes) {
        vq::ShowMessage(kLeadingLengthText);
        return;
    }
    EndDialog(vq::IdOk);
}
