/*
 * Shows the project's steps a page at a time, edits their on/off state, and starts the calculation
 * and its report. The row arrays hold one page only; the lasting data are the steps in the
 * project. RefreshRows and WritePageSelections carry steps into the rows and StoreTicks carries
 * the ticks back. Handlers that rewrite the controls read them first, so that input not yet taken
 * survives. Most commands are blocked by Refused while a run or another holder of the gate is
 * active. A run reaches the panel, its progress window and its tool picker through adapters that
 * live as long as the run.
 */
#include "shell/panels/KvCalcDlg.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/KvBase.h"
#include "foundation/KvBusyGate.h"
#include "foundation/KvMsgText.h"
#include "foundation/KvPalette.h"
#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "nc/optimise/KvFeedStage.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCMerger.h"
#include "platform/AppContext.h"
#include "platform/DataExchange.h"
#include "platform/FileIo.h"
#include "platform/Process.h"
#include "project/KvProject.h"
#include "tooling/KvToolLibrary.h"

namespace {

using vq::ControlKind;
using CD = KvCalcDlg;

constexpr int kRowTop = 58;
constexpr int kCalcDlgRowPitch = 17;

// Row 0 stands at 58 and row 3 at 58 + 3 * 17 = 109. The controls are up to 14 high, which leaves
// 3 between rows.
int RowY(int row) {
    return kRowTop + row * kCalcDlgRowPitch;
}

std::vector<vq::ControlTemplate> Controls() {
    std::vector<vq::ControlTemplate> c{
        {vq::kStaticId, ControlKind::Static, "計算モード", {7, 8, 40, 8}, vq::Hidden},
        {CD::kModeText, ControlKind::Edit, "", {50, 6, 60, 12}, vq::Hidden | vq::ReadOnly},
        {CD::kContinuousMode, ControlKind::RadioButton, "連続モード", {7, 7, 56, 10}, vq::Group},
        {CD::kSubProgramMode, ControlKind::RadioButton, "サブプロ・モード", {66, 7, 80, 10}},
        {CD::kWorkLabel, ControlKind::Static, "ワーク", {150, 8, 26, 8}},
        {CD::kWorkName, ControlKind::Edit, "", {178, 6, 110, 12}, vq::ReadOnly},
        {CD::kResetDisplay, ControlKind::PushButton, "表示リセット", {292, 5, 56, 14}},
        {CD::kClearColor, ControlKind::PushButton, "色クリア", {351, 5, 40, 14}},
        {CD::kCompact, ControlKind::PushButton, "＿", {396, 5, 14, 14}},
        {CD::kTabs, ControlKind::TabControl, "", {7, 24, 403, 210}},
        {CD::kHiddenList, ControlKind::DropList, "", {250, 24, 80, 60}, vq::Hidden},
        {vq::kStaticId, ControlKind::Static, "No.", {12, 44, 20, 8}},
        {CD::kFileHead, ControlKind::Static, "ファイル名", {40, 44, 60, 8}},
        {CD::kONumberHead, ControlKind::Static, "O 番号", {143, 44, 30, 8}},
        {CD::kTNumberHead, ControlKind::Static, "T 番号", {174, 44, 28, 8}},
        {CD::kToolHead, ControlKind::Static, "工具名 :", {203, 44, 34, 8}},
        {CD::kHeads, ControlKind::PushButton, "ヘッド", {238, 41, 30, 13}},
        {CD::kToolHolder, ControlKind::PushButton, "工具ホルダ", {270, 41, 46, 13}},
        {CD::kCommonParams, ControlKind::PushButton, "共通パラ", {318, 41, 38, 13}},
        {CD::kAllOn, ControlKind::PushButton, "全On", {357, 41, 23, 13}},
        {CD::kAllOff, ControlKind::PushButton, "全Off", {381, 41, 27, 13}},
    };
    // A column's ids run on from its first id, so a handler gets the row back by subtraction and
    // kRows ids must stay free after each first id. The calculation ticks are the exception: their
    // ids come from the table kCalcChecks.
    for (int row = 0; row < CD::kRows; ++row) {
        const int y = RowY(row);
        c.push_back(
            {CD::kFirstTilt + row, ControlKind::CheckBox, "", {10, y + 2, 8, 10}, vq::Disabled});
        c.push_back(
            {CD::kFirstNumber + row, ControlKind::PushButton, "", {20, y, 19, 14}, vq::OwnerDraw});
        c.push_back({CD::kFirstFile + row, ControlKind::Edit, "", {40, y, 100, 14}, vq::ReadOnly});
        c.push_back(
            {CD::kFirstONumber + row, ControlKind::Edit, "", {143, y, 30, 14}, vq::ReadOnly});
        c.push_back(
            {CD::kFirstTNumber + row, ControlKind::Edit, "", {176, y, 24, 14}, vq::ReadOnly});
        c.push_back({CD::kFirstToolText + row, ControlKind::Edit, "", {203, y, 100, 14}});
        c.push_back(
            {CD::kFirstToolChange + row, ControlKind::PushButton, "工具変更", {306, y, 38, 14}});
        c.push_back(
            {CD::kFirstCalcParams + row, ControlKind::PushButton, "計算パラ", {347, y, 38, 14}});
        c.push_back({CD::kCalcChecks[static_cast<std::size_t>(row)],
                     ControlKind::CheckBox,
                     "",
                     {390, y + 2, 10, 10}});
    }
    const std::vector<vq::ControlTemplate> bottom{
        {CD::kStatus, ControlKind::Edit, "", {7, 240, 403, 14}, vq::ReadOnly},
        {vq::IdOk, ControlKind::PushButton, "開始", {7, 264, 60, 18}, vq::DefaultButton},
        {CD::kReport, ControlKind::PushButton, "レポート表示", {75, 264, 60, 18}, vq::OwnerDraw},
        {CD::kGraph, ControlKind::PushButton, "グラフ表示", {143, 264, 60, 18}},
        // Beside the panel's other commands, not on the row of page tabs.
        {CD::kStock, ControlKind::PushButton, "ストック設定", {211, 264, 60, 18}, vq::Hidden},
        {CD::kMergeSubprograms,
         ControlKind::PushButton,
         "サブプロ",
         {280, 264, 60, 18},
         vq::Hidden},
        // Closing during a run asks the progress window to stop it: it takes input while busy.
        {vq::IdCancel, ControlKind::PushButton, "閉じる", {350, 264, 60, 18}, vq::WhileBusy},
    };
    c.insert(c.end(), bottom.begin(), bottom.end());
    return c;
}

const vq::DialogTemplate& CalcTemplate() {
    // Built on the first call and kept for the life of the program, which lets the function hand
    // out a reference.
    static const vq::DialogTemplate kTemplate{CD::kTemplateId, "計算設定", 417, 289, Controls()};
    return kTemplate;
}

// The steps all pages together show.
constexpr int kMaxPages = KvCalcDlg::kSteps / KvCalcDlg::kRows;
constexpr std::uint16_t kCodeMask = 127;
constexpr std::uint16_t kStockCode = 1;
// The tool diameter a program is interpreted with when its tool is not in the library.
constexpr double kCalcDlgDefaultDiameter = 10;
constexpr const char* kNotepad = "C:\\WINDOWS\\system32\\notepad.exe";
constexpr const char* kCannotShowReport = "表示プログラムが実行できません。";
// What the user can do when the report has no program to show it.
constexpr const char* kInstallOpenerText =
    "HTML のレポートは xdg-open で開きます。xdg-utils をインストールしてください。";
constexpr const char* kNoBrowserText =
    "xdg-open が HTML を開くプログラムを見つけられませんでした。ブラウザーをインストールするか、"
    "環境設定の「HTML 形式」を外して「プログラム」のテキスト表示にしてください。";
constexpr const char* kChooseViewerText =
    "環境設定の「プログラム」にレポートを表示するプログラムを指定してください。";
constexpr const char* kMergeFileName = "Merge.ncd";
constexpr const char* kShownNotAMapText = "表示中のワークは Z マップではありません。";

std::string NoProjectText() {
    return MsgText(MsgOf("PROJECT-MSG", "NO-PROJECT"));
}

// The message for a report the desktop's opener did not take; empty when it did.
std::string WhyNotOpened(KvDocumentStart start) {
    switch (start) {
        case KvDocumentStart::kOpened:
            return {};
        case KvDocumentStart::kNoOpener:
            return std::string(kCannotShowReport) + "\n" + kInstallOpenerText;
        case KvDocumentStart::kOpenerFailed:
            break;
    }
    // Reached for kOpenerFailed, and for a value outside the enumeration as well, so a failed
    // start does not pass for an opened report.
    return std::string(kCannotShowReport) + "\n" + kNoBrowserText;
}

bool CanRead(const std::string& path) {
    // Opening the file also finds out whether it may be read, which a test for its existence would
    // not.
    std::FILE* file = vq::OpenForReading(path);
    if (!file) return false;
    std::fclose(file);
    return true;
}

}  // namespace

// The error list's and the view's services with the report buttons coloured by the panel.
class KvCalcDlg::RunShell : public KvCalcRunShellServices {
public:
    // Everything is passed on to the inner services except the report button's colour. That goes
    // to the panel, which colours its own button and then the ones on other panels. Both
    // references must outlive this object.
    RunShell(KvCalcDlg& dialog, KvCalcRunShellServices& inner) : dialog_(dialog), inner_(inner) {}

    void OpenWorkFile(const std::string& path) override { inner_.OpenWorkFile(path); }
    void SetReportButtonColor(unsigned text, unsigned face) override {
        dialog_.SetReportButtonColor(text, face);
    }
    void SetToolMode(int bit, int on) override { inner_.SetToolMode(bit, on); }
    void SetNcMode(int mode) override { inner_.SetNcMode(mode); }
    void ClearErrors() override { inner_.ClearErrors(); }
    void SaveErrorList(const std::string& projectPath) override {
        inner_.SaveErrorList(projectPath);
    }

private:
    KvCalcDlg& dialog_;
    KvCalcRunShellServices& inner_;
};

// The panel's progress window as the run drives it.
class KvCalcDlg::RunProgress : public KvCalcRunProgress {
public:
    explicit RunProgress(KvRunningDlg& dialog) : dialog_(dialog) {}

    void Show(const std::string& title) override {
        // The window is made on first use. The other calls do nothing while it does not exist, so
        // a run may report text or a position before Show.
        if (!dialog_.IsCreated()) dialog_.Create();
        dialog_.Show(0, title.c_str());
    }
    void Hide() override {
        if (dialog_.IsCreated()) dialog_.Hide();
    }
    void SetText(const std::string& text) override {
        if (dialog_.IsCreated()) dialog_.SetText(text);
    }
    void SetPos(int percent) override {
        if (dialog_.IsCreated()) dialog_.SetPos(percent);
    }
    bool TakeCancelRequest() override { return dialog_.TakeCancelRequest() != 0; }

private:
    KvRunningDlg& dialog_;
};

// The tool picker reads its files again only when they were marked changed.
class KvCalcDlg::RunToolPicker : public KvCalcToolPicker {
public:
    explicit RunToolPicker(KvToolDlg2& picker) : picker_(picker) {}
    void ReloadData() override { picker_.ReloadData(1); }

private:
    KvToolDlg2& picker_;
};

// Most commands are registered through Command or RowCommand, which test Refused first. Start,
// close and the page tabs are registered directly because they deal with a busy panel themselves:
// OnStart answers kRefused, OnClose turns into a request to stop the run, and OnPageChange has to
// put the tab back.
KvCalcDlg::KvCalcDlg(KvCalcDlgEnv env, vq::Window* parent)
    : KvDialogBase(CalcTemplate(), parent),
      env_(env),
      progress_(this),
      toolPicker_(env.settings, env.toolWindow,
                  KvLibraryPlace{&env.project, env.settings.toolFolder}),
      calcTool_(env.machine, env.project, &toolPicker_, this) {
    // Until RefreshRows has taken the ticks from a project, the rows count as switched on.
    calcFlags_.fill(1);
    On(vq::Notify::Click, vq::IdOk, [this] { OnStart(); });
    Command(kReport, &KvCalcDlg::OnReport);
    Command(kResetDisplay, &KvCalcDlg::OnResetDisplay);
    Command(kClearColor, &KvCalcDlg::OnClearColor);
    Command(kCompact, &KvCalcDlg::OnCompact);
    Command(kStock, &KvCalcDlg::OnStock);
    Command(kHeads, &KvCalcDlg::OnHeads);
    Command(kToolHolder, &KvCalcDlg::OnToolHolder);
    Command(kCommonParams, &KvCalcDlg::OnCommonParams);
    Command(kAllOn, &KvCalcDlg::OnAllOn);
    Command(kAllOff, &KvCalcDlg::OnAllOff);
    Command(kGraph, &KvCalcDlg::OnGraph);
    Command(kMergeSubprograms, &KvCalcDlg::OnMergeSubprograms);
    RowCommand(kFirstNumber, &KvCalcDlg::OnProcessInfo);
    RowCommand(kFirstToolChange, &KvCalcDlg::OnToolChange);
    RowCommand(kFirstCalcParams, &KvCalcDlg::OnCalcParams);
    On(vq::Notify::Click, vq::IdCancel, [this] { OnClose(); });
    On(vq::Notify::TabChange, kTabs, [this] { OnPageChange(); });
    On(vq::Notify::SelChange, kHiddenList, [this] {
        if (!Refused()) OnHiddenList();
    });
    // Remembers the row whose tool text last had the focus. Clicking the head button takes the
    // focus away from the text, so OnHeads could not ask for it at that moment.
    OnRange(vq::Notify::SetFocus, kFirstToolText, kFirstToolText + kRows - 1,
            [this](const vq::Notification& n) { focusedRow_ = n.id - kFirstToolText; });
}

KvCalcDlg::~KvCalcDlg() = default;

void KvCalcDlg::Command(int id, void (KvCalcDlg::*handler)()) {
    On(vq::Notify::Click, id, [this, handler] {
        if (!Refused()) (this->*handler)();
    });
}

// Registers one handler for a whole column. A click on the control firstId + 3 calls it with row
// 3, counted on the page shown; StepOfRow turns that into a step of the project.
void KvCalcDlg::RowCommand(int firstId, void (KvCalcDlg::*handler)(int row)) {
    OnRange(vq::Notify::Click, firstId, firstId + kRows - 1,
            [this, handler, firstId](const vq::Notification& n) {
                if (!Refused()) (this->*handler)(n.id - firstId);
            });
}

// True during the panel's own run and also while something else holds the gate, since either may
// be working on the same project.
bool KvCalcDlg::Refused() const {
    return running_ != 0 || env_.gate.IsBusy();
}

// Moves one page between the controls and the row arrays, in either direction. The steps are not
// touched: ticks reach them only through StoreTicks, and typed tool texts stay in toolTexts_.
void KvCalcDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kModeText, modeText_);
    dx.Radio(kContinuousMode, loadingMode_);
    dx.Text(kWorkName, workName_);
    for (std::size_t r = 0; r < kRows; ++r) {
        const int row = static_cast<int>(r);
        dx.Text(kFirstFile + row, fileNames_[r]);
        dx.Text(kFirstToolText + row, toolTexts_[r]);
        dx.Text(kFirstONumber + row, oNumbers_[r]);
        dx.Text(kFirstTNumber + row, tNumbers_[r]);
        dx.Check(kCalcChecks[r], calcFlags_[r]);
        dx.Check(kFirstTilt + row, tiltFlags_[r]);
    }
    dx.Text(kStatus, status_);
}

void KvCalcDlg::OnInitDialog() {
    RelabelFromCatalog({
        {vq::kDialogCaption, "CALC-DLG", "TITLE"},
        {kWorkLabel, "COMMON", "WORK"},
        {kFileHead, "COMMON", "FILE"},
        {kONumberHead, "CALC-DLG", "ONO"},
        {kTNumberHead, "CALC-DLG", "TNO"},
        {kToolHead, "CALC-DLG", "TOOLNAME"},
        {kResetDisplay, "CALC-DLG", "RESET-COLOR"},
        {kClearColor, "CALC-DLG", "CLEAR-COLOR"},
        {kAllOn, "CALC-DLG", "ALL-ON"},
        {kAllOff, "CALC-DLG", "ALL-OFF"},
        {kToolHolder, "CALC-DLG", "TOOL-HOLDER"},
        {kCommonParams, "CALC-DLG", "COMMON-PARA"},
        {"工具変更", "CALC-DLG", "TOOL-SELECT"},
        {"計算パラ", "CALC-DLG", "PARAM-SET"},
        {vq::IdOk, "CALC-DLG", "EXEC"},
        {kReport, "CALC-DLG", "REPORT"},
        {kGraph, "CALC-DLG", "GRAPH"},
        {kHeads, "CALC-DLG", "HEAD"},
        {kCompact, "CALC-DLG", "MINI-DLG"},
        {kContinuousMode, "CALC-DLG", "CONT-MODE"},
        {kSubProgramMode, "CALC-DLG", "SUBPRO-MODE"},
        {vq::IdCancel, "CALC-DLG", "CANCEL"},
    });
    allOnButton_.Attach(kAllOn, *this);
    allOffButton_.Attach(kAllOff, *this);
    allOnButton_.SetHint(MsgText(MsgOf("CALC-DLG", "HINT-ON"), "全工程を計算 On にします"), this);
    allOffButton_.SetHint(MsgText(MsgOf("CALC-DLG", "HINT-OFF"), "全工程を計算 Off にします"),
                          this);

    reportButton_.Attach(kReport, *this);
    for (int row = 0; row < kRows; ++row) {
        KvColorButton& button = rowButtons_[static_cast<std::size_t>(row)];
        button.Attach(kFirstNumber + row, *this);
        button.textColor = kBlack;
    }
    // The row buttons carry step numbers rather than fixed captions, so they are labelled here and
    // again after each change of page.
    LabelRowButtons();

    // MAX-PROC comes from a settings file: pages past the 300 steps would show nothing.
    const int pages = std::clamp(env_.settings.maxProc / kRows, 0, kMaxPages);
    vq::Control& tabs = Item(kTabs);
    tabs.ClearItems();
    for (int page = 0; page < pages; ++page) {
        // Labels count from 1. With ten rows to a page, page 2 would read "21-30". The division
        // above drops a remainder, so a last page that would be only partly filled gets no tab.
        tabs.AddItem(FormatText("%d-%d", {page * kRows + 1, page * kRows + kRows}));
    }
    if (pages > 0) tabs.SetSelection(std::min(currentPage_, pages - 1));

    Item(kStock).Show(env_.settings.GetCsvType() == 4);
    if (!progress_.IsCreated()) progress_.Create();
    WriteControls();
}

// Steps are counted from 0 inside and from 1 on the buttons. Before the window exists there is
// nothing to label; OnInitDialog calls this again.
void KvCalcDlg::LabelRowButtons() {
    if (!IsCreated()) return;
    for (int row = 0; row < kRows; ++row) {
        Item(kFirstNumber + row).SetText(std::to_string(StepOfRow(row) + 1));
    }
}

int KvCalcDlg::ActivatePanel() {
    // The start button is off while the panel was reached from the wizard. Without a panel manager
    // it is on.
    if (IsCreated()) Item(vq::IdOk).Enable(!(env_.panels && env_.panels->PreviousIsWizard()));
    return 1;
}

// ---- Rows

int KvCalcDlg::SetProject(KvProject* project) {
    project_ = project;
    // A null project is accepted and detaches the panel; the row arrays then keep their old
    // contents.
    if (!project_) return 0;
    project_->InitAtcTable();
    workName_ = GetFileNameExt(project_->workPath);
    for (int s = 0; s < kSteps; ++s) {
        KvNCData& step = project_->Process(s);
        // Done before RefreshRows, which copies active into the ticks; otherwise an excluded step
        // could show as switched on.
        if (step.flags.excluded) step.flags.active = 0;
    }
    const int rows = RefreshRows();
    // The step count covers every loaded step shown.
    if (rows > 0)
        project_->processCount = std::max(project_->processCount, StepOfRow(rows - 1) + 1);
    // This is the last loaded row of the page plus one, not the number of loaded rows. With rows
    // 0, 1 and 4 loaded on the first page it is 5, and processCount is raised to at least 5. A
    // larger count is left alone.
    return rows;
}

std::string KvCalcDlg::ModeText() const {
    const bool subMode = project_ && project_->subProgramMode != 0;
    if (subMode) return MsgText(MsgOf("CALC-DLG", "SUBPRO-MODE"), "メイン・サブモード");
    return MsgText(MsgOf("CALC-DLG", "CONT-MODE"), "連続モード");
}

// Fills the row arrays from the steps of the current page and returns the last loaded row plus
// one, or 0 when none is loaded. Ticks changed on screen but not yet stored are overwritten, so a
// caller that wants to keep them runs ReadControls and StoreTicks first. The project can change
// too, because SyncToolChanger may name a step's tool or a pocket.
int KvCalcDlg::RefreshRows() {
    if (!project_) return 0;
    modeText_ = ModeText();
    loadingMode_ = project_->subProgramMode != 0 ? 1 : 0;
    int result = 0;
    for (int row = 0; row < kRows; ++row) {
        const std::size_t r = static_cast<std::size_t>(row);
        KvNCData& step = project_->Process(StepOfRow(row));
        tiltFlags_[r] = step.calc.toolAngleUse != 0 ? 1 : 0;
        rowButtons_[r].faceColor = GetPaletteColor(step.slot);
        if (step.IsValid()) {
            // A step whose firstSlot is a valid index shows the display name of the program in
            // that slot; otherwise the name comes from its own file path. The range test also
            // keeps a negative firstSlot from being used as an index.
            const bool split = step.firstSlot >= 0 && step.firstSlot < kSteps;
            fileNames_[r] = split ? project_->Process(step.firstSlot).GetDisplayName()
                                  : GetFileNameExt(step.FilePath());
            calcFlags_[r] = step.flags.active;
            result = row + 1;
        } else {
            fileNames_[r].clear();
            calcFlags_[r] = 0;
        }
        oNumbers_[r] = step.programNo;
        tNumbers_[r] = step.toolNo;
        SetRowToolText(row, step.toolName, step.holderName);
        // Must follow the lines that set the T number and the tool text, since both decide which
        // way the name is copied.
        SyncToolChanger(row, step);
    }
    if (IsCreated()) WriteControls();
    return result;
}

// The tool changer's pocket of the row's T number and the row agree on the tool: a named row
// names the pocket, an unnamed row takes the pocket's tool.
void KvCalcDlg::SyncToolChanger(int row, KvNCData& step) {
    // T numbers start at 1 and the table at 0, so T5 is entry 4, and 0 means that there is no
    // pocket to match.
    const int toolNo = tNumbers_[static_cast<std::size_t>(row)];
    if (toolNo == 0) return;
    KvAtcEntry* pocket = project_->atcTable.GetEntry(toolNo - 1);
    if (!pocket) return;
    if (!toolTexts_[static_cast<std::size_t>(row)].empty()) {
        // The pocket gets the tool's name without the head. Rows are handled from top to bottom:
        // if rows 2 and 6 both use T3 under different names, the pocket ends up with the name of
        // row 6.
        pocket->toolName = GetRowToolName(row);
    } else if (!pocket->toolName.empty()) {
        // The step itself is changed and not just the text, so the name taken from the pocket
        // stays with the project when the page changes.
        step.toolName = pocket->toolName;
        SetRowToolText(row, step.toolName, step.holderName);
    }
}

// Joins tool and head as "tool : head", the form that GetRowToolName takes apart again; change the
// two together. A head without a tool is not shown. A row outside the page makes at() throw.
void KvCalcDlg::SetRowToolText(int row, const std::string& tool, const std::string& head) {
    std::string& text = toolTexts_.at(static_cast<std::size_t>(row));
    if (tool.empty()) {
        text.clear();
    } else if (head.empty()) {
        text = tool;
    } else {
        text = tool + " : " + head;
    }
}

// Cuts the text at its first colon and drops one space before it. In "EM10 : HSK" the colon is at
// 5 and the space at 4, which leaves "EM10". Text without a colon is returned whole, and text that
// starts with one gives an empty name. A colon inside a tool's own name would cut the name short.
std::string KvCalcDlg::GetRowToolName(int row) const {
    const std::string& text = toolTexts_.at(static_cast<std::size_t>(row));
    std::size_t end = text.find(':');
    if (end == std::string::npos) return text;
    if (end > 0 && text[end - 1] == ' ') --end;
    return text.substr(0, end);
}

void KvCalcDlg::SetRowFileName(int row, const std::string& text) {
    fileNames_.at(static_cast<std::size_t>(row)) = text;
}

const std::string& KvCalcDlg::GetRowFileName(int row) const {
    return fileNames_.at(static_cast<std::size_t>(row));
}

void KvCalcDlg::RefreshToolTexts() {
    if (!project_) return;
    for (int row = 0; row < kRows; ++row) ShowProcessTool(StepOfRow(row));
}

void KvCalcDlg::ShowProcessTool(int step) {
    // step counts through the whole project. One that lies on another page is skipped, as
    // RefreshRows will fetch its text when that page is opened.
    if (!project_ || step < StepOfRow(0) || step > StepOfRow(kRows - 1)) return;
    const int row = step - StepOfRow(0);
    const KvNCData& program = project_->Process(step);
    SetRowToolText(row, program.toolName, program.holderName);
    // Only the tool text: the ticks may hold changes not taken yet.
    if (IsCreated()) {
        Item(kFirstToolText + row).SetText(toolTexts_[static_cast<std::size_t>(row)]);
    }
}

void KvCalcDlg::InvalidateToolPicker() {
    toolPicker_.MarkChanged();
}

// Returns null without a project and for a step that holds no program, so callers need a single
// test. The pointer refers to the project's own step, and the index must be within kSteps.
KvNCData* KvCalcDlg::LoadedStep(int step) const {
    if (!project_) return nullptr;
    KvNCData& program = project_->Process(step);
    return program.IsValid() ? &program : nullptr;
}

// The ticks of the page into its steps; a step that cannot be calculated stays off.
void KvCalcDlg::StoreTicks() {
    if (!project_) return;
    for (int row = 0; row < kRows; ++row) {
        KvNCData& step = project_->Process(StepOfRow(row));
        // An excluded step is forced off whatever its tick says, so no tick on the page can bring
        // it into a run.
        step.flags.active = step.flags.excluded ? 0 : calcFlags_[static_cast<std::size_t>(row)];
    }
}

void KvCalcDlg::ReadPageSelections() {
    // If the controls cannot be read, the steps keep their former state. Before the window exists
    // the ticks in the members are stored as they are.
    if (IsCreated() && !UpdateData(true)) return;
    StoreTicks();
}

// The opposite of ReadPageSelections: the steps' state replaces the ticks, and a row without a
// program is shown as off. File names and tool texts are written out from the members unchanged.
void KvCalcDlg::WritePageSelections() {
    if (!project_) return;
    for (int row = 0; row < kRows; ++row) {
        const KvNCData* step = LoadedStep(StepOfRow(row));
        calcFlags_[static_cast<std::size_t>(row)] = step ? step->flags.active : 0;
    }
    if (IsCreated()) WriteControls();
}

void KvCalcDlg::SetStatusText(const std::string& text) {
    // Kept in the member as well, so that a text set before the window exists is shown by the
    // first WriteControls, and later ones do not replace it with an old text.
    status_ = text;
    if (IsCreated()) Item(kStatus).SetText(text);
}

// Sets this panel's button and passes the same colours to the panel manager, so that the report
// buttons elsewhere agree.
void KvCalcDlg::SetReportButtonColor(vq::ColorRef text, vq::ColorRef face) {
    reportButton_.textColor = text;
    reportButton_.faceColor = face;
    if (env_.panels) env_.panels->SetOtherReportButtons(text, face);
}

void KvCalcDlg::ResetReport() {
    SetReportButtonColor(kBlack, static_cast<vq::ColorRef>(env_.settings.btnColor));
    SetStatusText({});
}

// ---- Page and selection

void KvCalcDlg::OnPageChange() {
    if (Refused()) {
        // The tab control already moved: it goes back to the page the run reads.
        Item(kTabs).SetSelection(currentPage_);
        return;
    }
    // The remembered row belongs to the page being left; with the new page the same index would
    // mean another step.
    focusedRow_ = -1;
    const int page = Item(kTabs).Selection();
    if (page >= 0 && page != currentPage_) {
        // The order matters. The ticks must be stored while currentPage_ still names the old page,
        // because StepOfRow is relative to it. Setting the page first would write the old page's
        // ticks into the new page's steps.
        ReadControls();
        StoreTicks();
        currentPage_ = page;
        RefreshRows();
        LabelRowButtons();
    }
    // Needed even when the page did not change, to put the members back on the controls.
    WriteControls();
}

// Switches on the loaded steps of all pages, not just the one shown, and leaves excluded ones
// alone. The ticks of the current page are set separately because the rows hold their own copy.
// Reading the controls first keeps tool texts the user has typed from being lost in WriteControls.
void KvCalcDlg::OnAllOn() {
    ReadControls();
    if (project_) {
        for (int s = 0; s < kSteps; ++s) {
            KvNCData& step = project_->Process(s);
            if (step.IsValid() && !step.flags.excluded) step.flags.active = 1;
        }
        for (int row = 0; row < kRows; ++row) {
            const KvNCData* step = LoadedStep(StepOfRow(row));
            if (step && !step->flags.excluded) calcFlags_[static_cast<std::size_t>(row)] = 1;
        }
    }
    WriteControls();
}

void KvCalcDlg::OnAllOff() {
    ReadControls();
    if (project_) {
        for (int s = 0; s < kSteps; ++s) {
            KvNCData& step = project_->Process(s);
            if (step.IsValid()) step.flags.active = 0;
        }
    }
    // The ticks are cleared even without a project, so the page shows off in that case too.
    calcFlags_.fill(0);
    WriteControls();
}

// ---- Row commands

void KvCalcDlg::OnToolChange(int row) {
    if (!project_ || !env_.panels) return;
    // What the user typed into the row is the name the tool dialog starts from.
    ReadControls();
    const int s = StepOfRow(row);
    const KvNCData& step = project_->Process(s);
    const std::size_t r = static_cast<std::size_t>(row);
    // Name, file and T number are those shown in the row, while the tilt and its angles come from
    // the step.
    env_.panels->SelectTool({.step = s,
                             .toolName = GetRowToolName(row),
                             .fileName = fileNames_[r],
                             .toolNo = tNumbers_[r],
                             .tilted = step.calc.toolAngleUse != 0 ? 1 : 0,
                             .angle1 = step.calc.toolAngle1,
                             .angle2 = step.calc.toolAngle2});
}

void KvCalcDlg::OnCalcParams(int row) {
    if (!project_ || !env_.panels) return;
    ReadControls();
    const int s = StepOfRow(row);
    {
        // The inner block ends the scope as soon as the editor returns, before the row is written
        // again.
        ModalChildScope modal(*this);
        env_.panels->EditStepParameters(s);
    }
    // Only the edited row takes its tick from the step afterwards; the other rows keep what was
    // read from the controls.
    calcFlags_[static_cast<std::size_t>(row)] = project_->Process(s).flags.active;
    WriteControls();
}

void KvCalcDlg::OnProcessInfo(int row) {
    KvNCData* step = LoadedStep(StepOfRow(row));
    if (!step || !env_.panels) return;
    ReadControls();
    env_.panels->ShowProcessInfo(StepOfRow(row), step->calc);
    // The tilt mark is worked out again from the step after the call, so that a change to
    // toolAngleUse made meanwhile shows in the row.
    tiltFlags_[static_cast<std::size_t>(row)] = step->calc.toolAngleUse != 0 ? 1 : 0;
    WriteControls();
}

// ---- Panel commands

void KvCalcDlg::OnHeads() {
    if (!env_.panels) return;
    // Passes the step of the remembered row, or -1 when no tool text has had the focus since the
    // page was opened.
    env_.panels->EditHeads(focusedRow_ >= 0 ? StepOfRow(focusedRow_) : -1);
}

void KvCalcDlg::OnCommonParams() {
    if (!project_ || !env_.panels) return;
    ModalChildScope modal(*this);
    env_.panels->EditCommonParameters(project_->common);
}

void KvCalcDlg::OnToolHolder() {
    if (!project_) return;
    // The dialog works on a copy of the tool changer's table, so cancelling leaves the project as
    // it was. The copy goes back before RecomputeCompensation, which compares the programs with
    // the project's table. A zero from CopyTo ends the command without recomputing.
    calcTool_.AtcPage().CopyFrom(project_->atcTable);
    if (calcTool_.DoModal() != vq::IdOk) return;
    if (calcTool_.AtcPage().CopyTo(project_->atcTable) == 0) return;
    if (RecomputeCompensation() == 0) return;
    if (env_.shell) env_.shell->RedrawView();
    vq::ShowMessage("径補正を変更した NC プログラムを再計算しました。");
}

// Programs with cutter compensation whose radius offset the tool changer changed are
// interpreted again with their tool's diameter; the number of them.
int KvCalcDlg::RecomputeCompensation() {
    int count = 0;
    for (int s = 0; s < kSteps; ++s) {
        KvNCData& step = project_->Process(s);
        // Interpreting a program again is limited to loaded steps that use compensation and whose
        // offset differs from the table. The others keep their result and are not counted.
        if (!step.IsValid() || !step.flags.compensationUsed ||
            !CompRadiusChanged(step, project_->atcTable)) {
            continue;
        }
        KvToolRecord tool;
        const bool found = env_.tools && env_.tools->GetToolByName(step.toolName, tool, 0);
        // Without a library, or when the library does not know the name, the program is
        // interpreted with a diameter of 10.
        project_->ReinterpretProcess(s, found ? tool.diam : kCalcDlgDefaultDiameter);
        ++count;
    }
    return count;
}

void KvCalcDlg::OnClearColor() {
    if (!project_ || !project_->HasWork()) {
        vq::ShowMessage(NoProjectText());
        return;
    }
    // The file written over is the one on show: a model or a picture shown in the work's place
    // must not be overwritten with the map.
    const int shown = project_->WorkDisplay().kind;
    if (shown == KvWorkData::kMesh || shown == KvWorkData::kPicture) {
        vq::ShowMessage(kShownNotAMapText);
        return;
    }
    if (!env_.shell) return;
    KvZmap2& map = env_.shell->WorkMap();
    // The map is changed and shown before the question is asked. Answering no keeps the cleared
    // colours on screen and in memory, and only the file stays as it was.
    map.MaskCodes(kCodeMask);
    map.SetAllCodes(kStockCode);
    env_.shell->RebuildWorkDisplay();
    env_.shell->RedrawView();
    if (vq::ShowMessage("ワークファイルを上書きして良いですか？",
                        vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) {
        return;
    }
    // Set only once the user has agreed to write the file, so answering no leaves the header
    // unchanged.
    map.Header().mapKind = 0;
    if (!map.Save(project_->WorkDisplay().FilePath())) {
        vq::ShowMessage(MsgText(MsgOf("WORK-MSG", "CANNOT-WRITE-WORK")));
    }
}

void KvCalcDlg::OnResetDisplay() {
    if (vq::ShowMessage("計算前のワークを表示しますか？", vq::MbYesNo | vq::MbIconQuestion) !=
        vq::IdYes) {
        return;
    }
    if (!project_ || !project_->HasWork()) {
        vq::ShowMessage(NoProjectText());
        return;
    }
    // Loading the work may redraw the panel; the input is read before and written back after it.
    ReadControls();
    if (env_.shell) env_.shell->OpenFile(project_->workPath);
    WriteControls();
}

void KvCalcDlg::OnGraph() {
    if (!project_ || project_->GetPath().empty()) {
        vq::ShowMessage(NoProjectText());
        return;
    }
    // Takes the page's input into the members before another window comes up. The ticks are not
    // stored in the steps here.
    ReadControls();
    if (env_.panels) env_.panels->ShowLoadGraph();
}

void KvCalcDlg::OnCompact() {
    if (env_.panels) env_.panels->ShowCompactPanel();
}

void KvCalcDlg::OnStock() {
    if (env_.panels) env_.panels->ShowStockDialog();
}

void KvCalcDlg::OnHiddenList() {
    ReadControls();
    WriteControls();
}

void KvCalcDlg::OnClose() {
    if (running_) {
        // During a run the button acts as the progress window's cancel button. The panel stays
        // open, and closing it takes another click after the run has ended.
        progress_.OnBnClickedCancel();
        return;
    }
    // Another operation holds the gate: the panel is not left under it.
    if (env_.gate.IsBusy()) return;
    ReadControls();
    if (progress_.IsCreated()) progress_.Hide();
    HidePanel();
    if (env_.panels) env_.panels->ActivatePrevious();
}

void KvCalcDlg::OnMergeSubprograms() {
    // The first step has to be loaded; without it there is nothing to merge and no message
    // appears.
    if (!project_ || !project_->Process(0).IsValid()) return;
    const std::string folder = project_->GetFolder();
    if (folder.empty()) {
        vq::ShowMessage(NoProjectText());
        return;
    }
    if (vq::ShowMessage("サブプロを結合して再読み込みしますか？",
                        vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) {
        return;
    }
    const std::string path = folder + kMergeFileName;
    std::vector<KvNCData*> programs;
    // All slots are passed in step order, empty ones included, so MergeSubprograms has to tell
    // which of them hold a program.
    for (int s = 0; s < kSteps; ++s) programs.push_back(&project_->Process(s));
    // Failures were reported; the programs stay as they were.
    const int lines = MergeSubprograms(path, programs);
    if (lines < 0) return;
    vq::ShowMessage(FormatText("%s (%d行) を作成しました。", {path, lines}));
    // Comes after the merge because the programs are its source, and only after it succeeded. From
    // here on the merged file replaces them: it is loaded, the rows are filled again and the
    // project's details are shown.
    project_->ClearNC();
    if (env_.shell) env_.shell->LoadNCFile(path);
    RefreshRows();
    if (env_.panels) env_.panels->ShowProjectDetails();
}

// ---- Start and report

KvCalcRunStatus KvCalcDlg::OnStart() {
    if (Refused() || !project_ || !env_.starter) return KvCalcRunStatus::kRefused;
    const KvCalcRunStatus status = RunCalculation().status;
    // By now RunCalculation has returned and released the gate, so the error list opens on a panel
    // that accepts commands again. A run that ended in another way does not open it.
    if (status == KvCalcRunStatus::kFinished && env_.panels) env_.panels->ShowErrors();
    return status;
}

// Holds the gate from here until the function returns, which makes Refused true for the whole run
// and frees the gate on every way out. The three adapters are locals, so StartRun must not keep
// references to them. There is no test for a null starter or a busy gate here; OnStart makes both
// before calling.
KvCalcRunResult KvCalcDlg::RunCalculation() {
    KvBusyGate::Hold hold(env_.gate);
    RunShell shell(*this, env_.viewRun);
    RunProgress progress(progress_);
    RunToolPicker picker(toolPicker_);
    return env_.starter->StartRun({.dialog = *this,
                                   .shell = shell,
                                   .progress = progress,
                                   .toolPicker = picker,
                                   .wizardRun = wizardRun != 0});
}

void KvCalcDlg::OnReport() {
    if (Refused()) return;
    // The button's colour and the status line are reset as soon as the report is asked for, even
    // if it then turns out to be missing.
    ResetReport();
    const std::string path = project_ ? project_->GetErrorFilePath() : std::string();
    if (path.empty()) {
        vq::ShowMessage(NoProjectText());
        return;
    }
    if (!CanRead(path)) {
        vq::ShowMessage(FormatText("レポートファイルが見つかりません。\n[ %s ]", {path}));
        return;
    }
    if (const std::string why = OpenReport(path); !why.empty()) vq::ShowMessage(why);
    if (IsCreated()) WriteControls();
    if (progress_.IsCreated()) progress_.Hide();
}

// The report in the browser (HTML) or the text viewer of the settings, started from an
// argument vector: no path can change what is run. When it cannot be shown, the message says
// what is missing and what to install or set.
std::string KvCalcDlg::OpenReport(const std::string& path) {
    // Returns an empty string when the report was handed over and otherwise the text to show, so
    // the caller needs no separate success flag. The htmlError setting chooses between the
    // desktop's opener and a text viewer.
    if (!env_.shell) return kCannotShowReport;
    if (env_.settings.htmlError) return WhyNotOpened(env_.shell->OpenDocument(path));
    std::string viewer = env_.settings.textProg;
    if (viewer.empty()) {
        vq::ShowMessage("表示プログラムが指定されていません。(notepad を使用します)");
        viewer = kNotepad;
    }
    // Checked before starting so that the message can name the program and point to the setting.
    // The fallback is checked too, as its fixed path does not exist on every system.
    if (!vq::IsExecutableFile(viewer)) {
        return FormatText(std::string(kCannotShowReport) + "\n[ %s ]\n" + kChooseViewerText,
                          {viewer});
    }
    return env_.shell->StartViewer({viewer, path}) ? std::string() : kCannotShowReport;
}
