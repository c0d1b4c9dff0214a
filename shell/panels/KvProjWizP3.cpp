// Page 3 of the project wizard: the run of the job, the checks after it (the NC error list, the
// comparison of the work with the product in the five colour bands of the settings, the
// report), the display of the programs, and the end of the job.

#include <optional>
#include <string>

#include "foundation/KvCheckLog.h"
#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "platform/AppContext.h"
#include "platform/Choosers.h"
#include "platform/DataExchange.h"
#include "platform/MessageService.h"
#include "project/KvProject.h"
#include "project/KvWizParam.h"
#include "shell/panels/KvProjWiz.h"
#include "shell/panels/KvProjWizPages.h"
#include "shell/view/KvDisplayState.h"

namespace {

using vq::ControlKind;
using P3 = KvProjWizP3;

constexpr const char* kP3RunTitle = "計算";
constexpr const char* kP3SavingSettingsText = "設定ファイル保存中";
constexpr const char* kP3ReadingSheetText = "加工指示書読み込み";
constexpr const char* kP3LoadingShapesText = "STL 読み込み";
constexpr const char* kP3CalculatingText = "計算開始";
constexpr const char* kP3RunDoneText = "計算終了しました。";
constexpr const char* kP3RunStoppedText = "エラー中断しました。";
constexpr const char* kP3CompareTitle = "製品形状比較";
constexpr const char* kP3ShapesNotLoadedText = "加工前形状・製品形状が読み込まれていません。";

vq::DialogTemplate MakeProjWizP3Template() {
    vq::DialogTemplate t{P3::kTemplateId, "実行・確認", 236, 226, {}};
    auto add = [&t](int id, ControlKind kind, const char* caption, vq::Rect rect,
                    unsigned style = 0) {
        t.controls.push_back({id, kind, caption, rect, style});
    };
    add(P3::kShowNc, ControlKind::CheckBox, "NC 表示", {10, 8, 60, 10});
    add(vq::kStaticId, ControlKind::Static, "工具フォルダ", {10, 27, 50, 8});
    add(P3::kToolFolder, ControlKind::Edit, "", {62, 25, 168, 12}, vq::ReadOnly);
    add(P3::kStart, ControlKind::PushButton, "計算開始", {6, 46, 70, 16});
    add(P3::kErrors, ControlKind::PushButton, "干渉確認", {82, 46, 70, 16});
    add(P3::kReport, ControlKind::PushButton, "レポート表示", {158, 46, 72, 16}, vq::OwnerDraw);
    // The comparison's legend: five colour buttons with the four limits between them.
    add(vq::kStaticId, ControlKind::GroupBox, "製品比較", {4, 70, 228, 58});
    const int limitIds[] = {P3::kLimit0, P3::kLimit1, P3::kLimit2, P3::kLimit3};
    // Each band takes 46 units: the colour button starts at 12 + i * 46 and its limit 20 further
    // on. Band 0 has them at 12 and 32, band 1 at 58 and 78; band 4 has its button at 196 and no
    // limit, as four limits separate five bands.
    for (int i = 0; i < KvParam::kCheckColorCount; ++i) {
        add(P3::kColorIds[static_cast<std::size_t>(i)], ControlKind::PushButton, "",
            {12 + i * 46, 84, 18, 12}, vq::OwnerDraw);
        if (i < 4) add(limitIds[i], ControlKind::Edit, "", {32 + i * 46, 84, 24, 12});
    }
    add(P3::kCompare, ControlKind::PushButton, "製品比較", {12, 104, 70, 16});
    add(P3::kStatus, ControlKind::Edit, "", {6, 138, 224, 14}, vq::ReadOnly);
    add(P3::kNextProject, ControlKind::PushButton, "次プロジェクト", {104, 206, 66, 14});
    add(P3::kFinish, ControlKind::PushButton, "終了", {176, 206, 54, 14});
    return t;
}

}  // namespace

KvProjWizP3::KvProjWizP3(KvProjWiz& wizard) : KvProjWizP(MakeProjWizP3Template(), wizard) {
    On(vq::Notify::Click, kStart, [this] { OnStart(); });
    On(vq::Notify::Click, kErrors, [this] { OnErrors(); });
    On(vq::Notify::Click, kCompare, [this] { OnCompare(); });
    On(vq::Notify::Click, kReport, [this] { OnReport(); });
    On(vq::Notify::Click, kShowNc, [this] { OnShowNc(); });
    On(vq::Notify::Click, kNextProject, [this] { OnNextProject(); });
    On(vq::Notify::Click, kFinish, [this] { OnFinish(); });
    // The index is captured by value, so each handler keeps the band of its own button after the
    // loop has ended.
    for (int i = 0; i < KvParam::kCheckColorCount; ++i) {
        On(vq::Notify::Click, kColorIds[static_cast<std::size_t>(i)],
           [this, i] { OnChooseColor(i); });
    }
}

void KvProjWizP3::DoDataExchange(vq::DataExchange& dx) {
    KvWizParam& record = Record();
    KvParam& settings = wizard_.Settings();
    dx.Check(kShowNc, record.viewNc);
    dx.Text(kToolFolder, record.toolFolder);
    // The limits belong to the wizard's settings and not to the job's record, so a read of this
    // page's controls changes the settings too.
    dx.Text(kLimit0, settings.workCkP0);
    dx.Text(kLimit1, settings.workCkP1);
    dx.Text(kLimit2, settings.workCkP2);
    dx.Text(kLimit3, settings.workCkP3);
    dx.Text(kStatus, status_);
}

void KvProjWizP3::OnInitDialog() {
    // The buttons are tied to their control ids and given their colours before the base class
    // initialises the dialog. Entry i of colorButtons_, of kColorIds and of the settings' colours
    // must mean the same band.
    reportButton_.Attach(kReport, *this);
    for (std::size_t i = 0; i < colorButtons_.size(); ++i) {
        colorButtons_[i].Attach(kColorIds[i], *this);
    }
    ShowCheckColors();
    vq::Dialog::OnInitDialog();
}

bool KvProjWizP3::OnShowPage() {
    // The colours are fetched again each time the page is shown, so a change made to the settings
    // meanwhile appears on the buttons.
    ShowCheckColors();
    return true;
}

void KvProjWizP3::ShowCheckColors() {
    const std::array<int, KvParam::kCheckColorCount> colors = wizard_.Settings().GetCheckColors();
    for (std::size_t i = 0; i < colorButtons_.size(); ++i) {
        colorButtons_[i].faceColor = static_cast<vq::ColorRef>(colors[i]);
    }
}

void KvProjWizP3::SetReportButtonColor(vq::ColorRef text, vq::ColorRef face) {
    reportButton_.textColor = text;
    reportButton_.faceColor = face;
}

void KvProjWizP3::OnChooseColor(int index) {
    const auto i = static_cast<std::size_t>(index);
    // The settings give and take the five colours as a whole, so one is replaced in a copy and the
    // full set is handed back.
    std::array<int, KvParam::kCheckColorCount> colors = wizard_.Settings().GetCheckColors();
    vq::ColorChooserRequest request;
    request.initial = static_cast<vq::ColorRef>(colors[i]);
    std::optional<vq::ColorRef> chosen;
    {
        // The inner block ends the modal mark as soon as the chooser returns, before the result is
        // used.
        KvDialogBase::ModalChildScope modal(wizard_);
        chosen = vq::ChooseColor(request);
    }
    // A cancelled choice leaves both the settings and the button as they were.
    if (!chosen) return;
    colors[i] = static_cast<int>(*chosen);
    wizard_.Settings().SetCheckColors(colors);
    colorButtons_[i].faceColor = *chosen;
}

void KvProjWizP3::OnStart() {
    // The edits are taken and written back, so the page shows the values the run starts with;
    // pending messages are then handled before the long work begins.
    ReadControls();
    WriteControls();
    PumpMessages();
    wizard_.ShowProgress(kP3RunTitle, 0);
    wizard_.ShowProgress(kP3SavingSettingsText, 1);
    wizard_.WriteSettingsFile();
    // Only a run that read the sheet, calculated and wrote the results back is finished; what
    // failed was told on the way.
    const bool finished = RunSheet() && RunCalculation() && wizard_.Job().WriteBackSheet() == 1;
    // The steps are joined with &&, so the first that fails skips the rest: without a sheet no
    // shapes are loaded, and without a finished calculation nothing is written back. Each of these
    // cases gives the same stopped text.
    status_ = finished ? kP3RunDoneText : kP3RunStoppedText;
    wizard_.HideProgress();
    // The status line is exchanged like the other controls, so the new text appears only through
    // this write.
    WriteControls();
}

bool KvProjWizP3::RunSheet() {
    wizard_.ShowProgress(kP3ReadingSheetText, 5);
    // Only a result of exactly 1 lets the run go on to the shapes.
    return wizard_.Job().LoadSheet() == 1;
}

// The shapes, then the calculation with the work shown and the product hidden; the programs are
// shown or hidden as the page's switch says once it ran to its end.
bool KvProjWizP3::RunCalculation() {
    wizard_.ShowProgress(kP3LoadingShapesText, 50);
    wizard_.Job().LoadShapes();
    KvWizParam& record = Record();
    // The record's switches are set together with the display, so that page 1 agrees with what is
    // shown once the pages are refreshed.
    record.work.shown = 1;
    record.product.shown = 0;
    wizard_.ShowShapes(true, false);
    wizard_.RefreshPages();
    wizard_.ShowProgress(kP3CalculatingText, 100);
    // Any other end of the calculation leaves the programs' visibility alone and, through OnStart,
    // prevents the write-back.
    if (wizard_.Shell().RunCalculation() != KvCalcRunStatus::kFinished) return false;
    // Reads the switch again, so its state at the end of the calculation decides, not the one at
    // the start.
    OnShowNc();
    return true;
}

void KvProjWizP3::OnErrors() {
    wizard_.Shell().ShowErrors();
}

// Both shapes must be in the job's Z-maps: the comparison would otherwise compare the maps of
// another job, or nothing.
void KvProjWizP3::OnCompare() {
    // Brings edited limits into the settings before the settings file is written below.
    ReadControls();
    const KvWizParam& record = Record();
    // One unconverted shape is enough to refuse; the user is sent to page 1, where the shapes are
    // chosen and loaded.
    if (!record.work.converted || !record.product.converted) {
        vq::ShowMessage(kP3ShapesNotLoadedText);
        wizard_.SelectPage(1, true);
        return;
    }
    wizard_.ShowProgress(kP3CompareTitle, 0);
    wizard_.ShowProgress(kP3SavingSettingsText, 1);
    wizard_.WriteSettingsFile();
    // The NC paths are switched off in the display before the comparison starts.
    wizard_.Shell().SetToolMode(KvDisplayState::kNcPaths, false);
    // The comparison takes its limits in single precision.
    wizard_.Shell().CompareShapes(wizard_.Project().ProductDisplay().FilePath(),
                                  static_cast<float>(record.compPlus),
                                  static_cast<float>(record.compMinus));
    wizard_.HideProgress();
}

void KvProjWizP3::OnReport() {
    wizard_.Shell().AttachCalculation();
    wizard_.Shell().ShowReport();
}

// Serves both the click on the switch and the end of a successful run.
void KvProjWizP3::OnShowNc() {
    ReadControls();
    const int visible = Record().viewNc ? 1 : 0;
    KvProject& project = wizard_.Project();
    // Goes through every process slot of the project; an optimised program is touched only where
    // it is valid. The view is redrawn once, after the loop.
    for (int i = 0; i < KvProject::kMaxProcesses; ++i) {
        project.Process(i).SetVisible(visible);
        if (project.Optimized(i).IsValid()) project.Optimized(i).SetVisible(visible);
    }
    wizard_.Redraw();
}

void KvProjWizP3::OnNextProject() {
    // The record is reset only when the shell did start a new project, and before page 0 is shown.
    // Otherwise page 0 opens with the current job's values.
    if (wizard_.Shell().NewProject()) wizard_.ResetWizard();
    wizard_.SelectPage(0, true);
}

void KvProjWizP3::OnFinish() {
    // The project's state is taken from the controls, so it is saved before the panel is closed.
    wizard_.SaveProjectState();
    wizard_.Shell().ClosePanel();
}
