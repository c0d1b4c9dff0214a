/*
 * Makes a reversed copy of the work and edits how the reverse side is displayed. Edits go to the
 * dialog's own alter, centre and fileName, which DoDataExchange ties to the controls; the handlers
 * read the controls before using these members and write them back after a change. Creating writes
 * a map file at once, but the project and the settings receive alter only in OnOK. Leaving without
 * OK therefore keeps both as they were, while a created file stays on disk.
 */
#include "shell/panels/KvAlterWorkDlg.h"

#include <vector>

#include "foundation/KvMsgFormat.h"
#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "platform/AppContext.h"
#include "platform/Choosers.h"
#include "platform/DataExchange.h"
#include "platform/MessageService.h"
#include "project/KvProject.h"

namespace {

using vq::ControlKind;
using AlterDlg = KvAlterWorkDlg;

// Both colour fields share this limit: 10 is accepted, 11 is out of range.
constexpr int kMaxColour = 10;

const vq::DialogTemplate kAlterTemplate{
    AlterDlg::kTemplateId,
    "裏面登録",
    240,
    218,
    {
        {vq::kStaticId, ControlKind::GroupBox, "裏面ワーク作成", {6, 4, 228, 86}},
        {AlterDlg::kMirrorX,
         ControlKind::RadioButton,
         "左右反転",
         {14, 16, 60, 10},
         vq::Group | vq::Disabled},
        {vq::kStaticId, ControlKind::Static, "中心 X", {14, 34, 30, 8}},
        {AlterDlg::kCentreX, ControlKind::Edit, "", {46, 32, 50, 12}},
        {vq::kStaticId, ControlKind::Static, "Y", {100, 34, 8, 8}},
        {AlterDlg::kCentreY, ControlKind::Edit, "", {110, 32, 50, 12}, vq::Disabled},
        {vq::kStaticId, ControlKind::Static, "Z", {164, 34, 8, 8}},
        {AlterDlg::kCentreZ, ControlKind::Edit, "", {174, 32, 50, 12}},
        {vq::kStaticId, ControlKind::Static, "ファイル名", {14, 52, 44, 8}},
        {AlterDlg::kFileName, ControlKind::Edit, "", {60, 50, 164, 12}},
        {AlterDlg::kCreate, ControlKind::PushButton, "作成", {174, 68, 50, 14}},
        {vq::kStaticId, ControlKind::GroupBox, "表示", {6, 96, 228, 98}},
        {AlterDlg::kShowReverse, ControlKind::CheckBox, "裏面表示", {14, 108, 60, 10}},
        {AlterDlg::kLastOnly, ControlKind::CheckBox, "最終ワークのみ", {80, 108, 80, 10}},
        {vq::kStaticId, ControlKind::Static, "表示色 No. (0～10)", {14, 124, 80, 8}},
        {AlterDlg::kColour, ControlKind::Edit, "", {96, 122, 30, 12}},
        {AlterDlg::kBrowse, ControlKind::PushButton, "裏面ワーク", {14, 139, 50, 14}},
        {AlterDlg::kReverseMap, ControlKind::Edit, "", {68, 140, 156, 12}},
        {AlterDlg::kFacesZPlus, ControlKind::CheckBox, "裏面が Z+", {14, 158, 60, 10}},
        {AlterDlg::kRemoveThin, ControlKind::CheckBox, "薄板除去", {14, 176, 50, 10}},
        {AlterDlg::kThinTolerance, ControlKind::Edit, "", {66, 174, 40, 12}},
        {vq::kStaticId, ControlKind::Static, "薄板表示色 No.", {112, 176, 64, 8}},
        {AlterDlg::kThinColour, ControlKind::Edit, "", {178, 174, 30, 12}},
        {vq::IdOk, ControlKind::PushButton, "OK", {120, 200, 50, 14}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {176, 200, 50, 14}},
    }};

}  // namespace

KvAlterWorkDlg::KvAlterWorkDlg(KvProject& project, KvParam& settings, const KvZmap2& workMap,
                               vq::Window* parent)
    : vq::Dialog(kAlterTemplate, parent),
      alter(project.alter),
      project_(project),
      settings_(settings),
      workMap_(workMap) {
    // Without a work file there is nothing to propose a centre or name from, and OnCreate refuses
    // until the project has a path.
    if (!project.workPath.empty()) {
        centre = ProposedReverseCentre(workMap);
        fileName = ProposedReverseName(project.workPath);
    }
    On(vq::Notify::Click, kBrowse, [this] { OnBrowse(); });
    On(vq::Notify::Click, kCreate, [this] { OnCreate(); });
}

void KvAlterWorkDlg::OnInitDialog() {
    // The button is disabled in the template and left out of DoDataExchange, so its mark is set
    // here by hand.
    Item(kMirrorX).SetCheck(1);
    WriteControls();
}

// One list serves both directions: ReadControls fills the members through it and WriteControls the
// controls. A control missing here would not carry its edits into the members.
void KvAlterWorkDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kCentreX, centre.x);
    dx.Text(kCentreY, centre.y);
    dx.Text(kCentreZ, centre.z);
    dx.Text(kFileName, fileName);
    dx.Check(kShowReverse, alter.view);
    dx.Check(kLastOnly, alter.last);
    dx.Text(kColour, alter.color).Range(0, kMaxColour);
    dx.Text(kReverseMap, alter.zmpFile);
    dx.Check(kFacesZPlus, alter.side);
    dx.Check(kRemoveThin, alter.burrErase);
    dx.Text(kThinTolerance, alter.tol);
    dx.Text(kThinColour, alter.burrColor).Range(0, kMaxColour);
}

void KvAlterWorkDlg::OnOK() {
    ReadControls();
    // The project takes the whole of alter; centre and fileName are not stored, so the next dialog
    // proposes them afresh.
    project_.alter = alter;
    settings_.alterSettings.Copy(alter, false);
    EndDialog(vq::IdOk);
}

void KvAlterWorkDlg::OnBrowse() {
    // Typed values must reach the members first, because WriteControls below refills the fields
    // and would overwrite them.
    ReadControls();
    vq::FileChooserRequest request{vq::FileChooserMode::Open, kWorkFilter, {}};
    const std::vector<std::string> chosen = vq::ChooseFiles(request);
    if (chosen.empty()) return;
    alter.zmpFile = chosen.front();
    WriteControls();
}

// The map is written beside the work file; the display is pointed at the map its machining will
// leave ("-00") only once the file exists.
int KvAlterWorkDlg::OnCreate() {
    ReadControls();
    const std::string work = project_.workPath;
    if (work.empty()) {
        vq::ShowMessage(MsgText(MsgOf("PROJECT-MSG", "NO-PROJECTW")));
        return 0;
    }
    if (fileName.empty()) {
        vq::ShowMessage(MsgText(MsgOf("FILE-MSG", "NO-FILENAME")));
        return 0;
    }
    KvZmap2 source;
    const KvZmap2* from = &workMap_;
    // The map in memory is preferred; the work file is loaded only when that map has no grid.
    // source is declared outside this branch because from may point to it until the reverse is
    // made.
    if (!workMap_.HasGrid()) {
        if (source.Load(work) != 1) {
            vq::ShowMessage(FormatMsg(MsgOf("FILE-MSG", "CANNOT-USE"), {work}));
            return 0;
        }
        from = &source;
    }
    const std::string output = ReverseWorkPath(work, fileName);
    KvZmap2 reverse;
    // Save runs only if the reverse could be made. Failure of either gives the same message and
    // returns before zmpFile and view are changed.
    if (!MakeReverseWork(*from, centre, reverse) || !reverse.Save(output)) {
        vq::ShowMessage(FormatMsg(MsgOf("FILE-MSG", "CANNOT-SAVE"), {output}));
        return 0;
    }
    vq::ShowMessage(FormatText(kCreatedText, {output}));
    // output names the file just written, whereas zmpFile gets a different path built from the
    // same work and fileName.
    alter.zmpFile = ReverseResultPath(work, fileName);
    alter.view = 1;
    WriteControls();
    return 1;
}
