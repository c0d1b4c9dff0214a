/*
 * Holds the panels in slots, at most one of them active, and turns menu commands, keys and dropped
 * files into calls on them and on the main object. A command is looked up in a table whose row
 * says which panel or view it needs, and the same test enables the menu entry and guards the call.
 * Activate changes the active panel and keeps a history two deep for going back. Small inner
 * classes answer the requests of the calculation panel, the compact panel and the main object.
 * Creation order matters, because later panels borrow from earlier ones.
 */
#include "shell/menu/KvGLMenu.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/KvMachineDlg.h"
#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCState.h"
#include "platform/AppContext.h"
#include "platform/Choosers.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageService.h"
#include "platform/Path.h"
#include "platform/TextMeasure.h"
#include "project/KvModelConverter.h"
#include "project/KvProject.h"
#include "shell/app/KvDocumentOpener.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvCalcEditors.h"
#include "shell/menu/KvGLMenuGraph.h"
#include "shell/menu/KvGLMenuTools.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/menu/VarnquilCalcShell.h"
#include "shell/panels/KvAboutDlg.h"
#include "shell/panels/KvCalcDlg.h"
#include "shell/panels/KvCalcMiniDlg.h"
#include "shell/panels/KvProjDlg.h"
#include "shell/panels/KvProjWiz.h"
#include "shell/panels/KvProjectNewDlg.h"
#include "shell/view/KvView.h"
#include "shell/view/VarnquilPick.h"
#include "tooling/KvToolDlg.h"

namespace {

// GLUT's special key codes.
constexpr int kKeyUp = 101;
constexpr int kKeyDown = 103;
constexpr int kKeyShiftLeft = 112;
constexpr int kKeyShiftRight = 113;
constexpr int kKeyTab = 9;

constexpr const char* kWorkFilter = "ワーク File (*.zmp)|*.zmp|All Files (*.*)|*.*|";
constexpr const char* kFileUnusableText = "ファイルが使用できません。\n[ %s ]";
constexpr const char* kStartZText = "工具初期位置 Z は %.1lf mm 以上です";
constexpr const char* kNoHelpText = "ヘルプファイルが見つかりません。";
constexpr const char* kGLMenuCannotOpenText = "ファイルが開けません。\n[ %s ]";
constexpr const char* kClearHistoryText = "最近使ったプロジェクトの履歴を削除しますか？";

// The slot count is no slot itself, so it can mark a row that needs no panel; Available tests for
// it before it looks a panel up.
constexpr KvPanel kNoPanel = KvPanel::kCount;

// The comparisons are strict, so rectangles that merely share an edge do not overlap: one ending
// at x 60 and one starting at x 60 stand clear of each other.
bool Overlap(const vq::Rect& a, const vq::Rect& b) {
    return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

// Asks the system for read permission on the path; a missing file fails the same way as an
// unreadable one.
bool IsReadable(const std::string& path) {
    return ::access(path.c_str(), R_OK) == 0;
}

std::string FileUnusable(const std::string& path) {
    return FormatMsgWith(MsgOf("FILE-MSG", "CANNOT-USE"), kFileUnusableText, {path});
}

}  // namespace

// One command: the handler it reaches and what that needs. A command without a handler belongs
// to a panel that is not built yet; it stays disabled.
struct KvGLMenu::CommandRow {
    int command;
    // Gets the command number as well, since one handler can serve several rows: OnView and OnPick
    // tell their commands apart by it.
    void (KvGLMenu::*action)(int command);
    KvPanel needs;
    // Set for the OnView rows, whose handler uses env_.view without testing it.
    bool needsView;
    // The keyboard focus goes back to the main window afterwards.
    bool focus;
};

const KvGLMenu::CommandRow* KvGLMenu::FindCommand(int command) {
    using M = KvGLMenu;
    static const CommandRow kRows[] = {
        {KvCmd::kProjectNew, &M::OnProjectNew, KvPanel::kProjectNew, false, true},
        {KvCmd::kProjectOpen, &M::OnProjectOpen, KvPanel::kProject, false, true},
        {KvCmd::kProjectDetail, &M::OnProjectDetail, KvPanel::kProject, false, true},
        {KvCmd::kProjectSave, &M::OnProjectSave, KvPanel::kProject, false, true},
        {KvCmd::kWorkNew, &M::OnWorkNew, KvPanel::kStockBox, false, true},
        {KvCmd::kWorkOpen, &M::OnWorkOpen, kNoPanel, false, true},
        {KvCmd::kWorkEdit, &M::OnWorkEdit, KvPanel::kWorkEdit, false, true},
        {KvCmd::kStlConvert, &M::OnStlConvert, KvPanel::kModelConversion, false, true},
        {KvCmd::kNcOpen, &M::OnNcOpen, kNoPanel, false, true},
        {KvCmd::kQuit, &M::OnQuit, kNoPanel, false, true},
        {KvCmd::kCalc, &M::OnCalc, KvPanel::kCalc, false, true},
        {KvCmd::kGraph, &M::OnGraph, KvPanel::kGraph, false, false},
        {KvCmd::kErrorList, &M::OnErrorList, KvPanel::kNCError, false, true},
        // The pick modes of the 3-D window.
        {KvCmd::kPickView, &M::OnPick, kNoPanel, false, true},
        {KvCmd::kPickXY, &M::OnPick, kNoPanel, false, true},
        {KvCmd::kPickZ, &M::OnPick, kNoPanel, false, true},
        {KvCmd::kPickShapes, &M::OnPick, kNoPanel, false, true},
        {KvCmd::kPickClear, &M::OnPick, kNoPanel, false, true},
        {KvCmd::kPickInfo, &M::OnPick, kNoPanel, false, true},
        {KvCmd::kViewTop, &M::OnView, kNoPanel, true, true},
        {KvCmd::kViewFront, &M::OnView, kNoPanel, true, true},
        {KvCmd::kViewRight, &M::OnView, kNoPanel, true, true},
        {KvCmd::kViewIso, &M::OnView, kNoPanel, true, true},
        {KvCmd::kViewBottom, &M::OnView, kNoPanel, true, true},
        {KvCmd::kViewBack, &M::OnView, kNoPanel, true, true},
        {KvCmd::kViewForward, &M::OnView, kNoPanel, true, true},
        {KvCmd::kOnOff, &M::OnOnOff, KvPanel::kOnOff, false, true},
        {KvCmd::kTools, &M::OnTools, kNoPanel, false, true},
        {KvCmd::kHolderSets, &M::OnTools, kNoPanel, false, true},
        {KvCmd::kChuckHolders, &M::OnTools, kNoPanel, false, true},
        {KvCmd::kMachine, &M::OnMachine, KvPanel::kMachine, false, true},
        {KvCmd::kEnvironment, &M::OnEnvironment, KvPanel::kEnvironment, false, true},
        {KvCmd::kHelp, &M::OnHelp, kNoPanel, false, true},
        {KvCmd::kAbout, &M::OnAbout, KvPanel::kAbout, false, true},
        {KvCmd::kWizard, &M::OnWizard, KvPanel::kWizard, false, true},
        // Every recent entry: opened through the project panel.
        {KvCmd::kRecentFirst, &M::OnRecentProject, KvPanel::kProject, false, false},
        {KvCmd::kRecentClear, &M::OnRecentClear, kNoPanel, false, false},
    };
    // The recent entries share the first one's row. The local number alone is changed:
    // OnMenuCommand still hands the handler the number it was given, so for kRecentFirst + 2 the
    // row of kRecentFirst is found and OnRecentProject gets kRecentFirst + 2.
    if (command > KvCmd::kRecentFirst && command <= KvCmd::kRecentLast) {
        command = KvCmd::kRecentFirst;
    }
    for (const CommandRow& row : kRows) {
        if (row.command == command) return &row;
    }
    return nullptr;
}

// The child dialogs of the calculation panel. The parameter dialogs run as modal children of
// the calculation panel; those whose dialogs are not built yet are refused with a message rather
// than doing nothing.
class KvGLMenu::CalcPanels : public KvCalcDlgPanels {
public:
    explicit CalcPanels(KvGLMenu& menu) : menu_(menu) {}

    bool PreviousIsWizard() const override {
        KvDialogBase* wizard = menu_.Panel(KvPanel::kWizard);
        // Without a wizard panel the answer is false, even when the history is empty too and both
        // pointers would be null.
        return wizard && menu_.Previous() == wizard;
    }
    void ActivatePrevious() override { menu_.ActivatePrevious(); }
    // The compact panel's and the wizard's are the other report buttons.
    void SetOtherReportButtons(vq::ColorRef text, vq::ColorRef face) override {
        if (KvCalcMiniDlg* mini = menu_.CompactPanel()) mini->SetReportButtonColor(text, face);
        if (KvProjWiz* wizard = menu_.WizardPanel()) {
            wizard->RunPage().SetReportButtonColor(text, face);
        }
    }

    void SelectTool(const KvToolSelectRequest& request) override {
        menu_.SelectToolForStep(request);
    }
    void EditStepParameters(int step) override {
        // The calculation panel owns the modal run, so without it nothing is opened.
        if (KvCalcDlg* calc = menu_.CalcPanel()) {
            menu_.calcEditors_->EditStepParameters(menu_.main_.Project(), step, *calc);
        }
    }
    void ShowProcessInfo(int, KvCalcSetData& block) override {
        if (KvCalcDlg* calc = menu_.CalcPanel()) menu_.calcEditors_->ShowProcessInfo(block, *calc);
    }
    void EditHeads(int step) override {
        KvCalcDlg* calc = menu_.CalcPanel();
        if (!calc) return;
        // The rename callback keeps the panel's plain pointer, so the panel has to outlive the
        // modal run.
        menu_.calcEditors_->EditHeads(
            menu_.main_.Project(), step, menu_.HolderNames(), [calc] { calc->RefreshToolTexts(); },
            *calc);
    }
    void EditCommonParameters(KvCalcComData& common) override {
        if (KvCalcDlg* calc = menu_.CalcPanel()) {
            menu_.calcEditors_->EditCommonParameters(common, *calc);
        }
    }
    void ShowLoadGraph() override {
        if (KvDialogBase* graph = menu_.Panel(KvPanel::kGraph)) menu_.Activate(graph, true);
    }
    void ShowCompactPanel() override {
        KvCalcMiniDlg* mini = menu_.CompactPanel();
        if (!mini) return;
        mini->SetProject(&menu_.main_.Project());
        // Without push back, so this change does not enter the calculation panel in the history.
        menu_.Activate(mini, false);
    }
    void ShowStockDialog() override { menu_.ShowStockPanel(); }
    void ShowProjectDetails() override { menu_.ShowProjectDetails(); }
    // After a run that found errors the list shows the first of them.
    void ShowErrors() override {
        KvNCErrorDlg* errors = menu_.ErrorPanel();
        if (errors && errors->Errors().Count() > 0) menu_.ShowErrorList();
    }

private:
    KvGLMenu& menu_;
};

// Start and report of the compact panel are the calculation panel's; "詳細設定" goes back to it.
class KvGLMenu::CompactOwner : public KvCalcMiniOwner {
public:
    explicit CompactOwner(KvGLMenu& menu) : menu_(menu) {}

    void StartCalculation() override {
        if (KvCalcDlg* calc = menu_.CalcPanel()) calc->OnStart();
    }
    void ShowReport() override {
        if (KvCalcDlg* calc = menu_.CalcPanel()) calc->OnReport();
    }
    void ShowDetails() override {
        KvCalcDlg* calc = menu_.CalcPanel();
        if (!calc) return;
        calc->SetProject(&menu_.main_.Project());
        // The way back adds no entry either, so switching between the compact and the full panel
        // does not fill the history with the two of them.
        menu_.Activate(calc, false);
    }

private:
    KvGLMenu& menu_;
};

// What the open-file dispatch asks of the manager.
class KvGLMenu::MainPanels : public VarnquilPanels {
public:
    explicit MainPanels(KvGLMenu& menu) : menu_(menu) {}

    int CreateProject() override {
        KvProjectNewDlg* panel = menu_.ProjectNewPanel();
        return panel ? panel->CreateProject() : 0;
    }
    void RefreshActive() override { menu_.RefreshActive(); }
    void ShowProcessTool(int step) override {
        if (KvCalcDlg* calc = menu_.CalcPanel()) calc->ShowProcessTool(step);
    }
    void RefreshCalcRows() override {
        if (KvCalcDlg* calc = menu_.CalcPanel()) {
            calc->InvalidateToolPicker();
            calc->RefreshRows();
        }
    }
    void CopyCalcDefaults(KvCalcSetData& block) const override {
        menu_.calcEditors_->Editor().CopyCurrentTo(block);
    }
    bool ConfirmSheetMachine(const std::string& name, const std::string& folder) override {
        return menu_.ConfirmSheetMachine(name, folder);
    }
    void ShowStockSettings() override {
        if (KvDialogBase* stock = menu_.Panel(KvPanel::kStockSettings)) menu_.Activate(stock, true);
    }
    void RefreshMachine() override {
        // The cast also gives null for an empty slot, so one test covers a missing panel and one
        // of another kind.
        if (auto* machine = dynamic_cast<KvMachineDlg*>(menu_.Panel(KvPanel::kMachine))) {
            machine->RefreshControls();
        }
    }
    int StartCalculation() override {
        KvCalcDlg* calc = menu_.CalcPanel();
        if (!calc) return 0;
        KvProject& project = menu_.main_.Project();
        // Both panels get the project before the start: the calculation panel runs it, and the
        // compact one is refreshed so that it shows the same project.
        calc->SetProject(&project);
        if (KvCalcMiniDlg* mini = menu_.CompactPanel()) {
            mini->SetProject(&project);
            mini->RefreshPanel();
        }
        // 1 stands for a run that went to its end; any other status gives 0, as does a missing
        // calculation panel.
        return calc->OnStart() == KvCalcRunStatus::kFinished ? 1 : 0;
    }
    void ShowImportedProject(int window) override {
        // 1 opens the project details, 2 the calculation panel and 3 the compact one; any other
        // number leaves the panels as they are. The first two go through the menu, so the busy
        // test and the needs of their rows apply.
        switch (window) {
            case 1:
                menu_.OnMenuCommand(KvCmd::kProjectDetail);
                break;
            case 2:
                menu_.OnMenuCommand(KvCmd::kCalc);
                break;
            case 3:
                // The compact panel forwards its commands to the calculation panel.
                if (KvCalcDlg* calc = menu_.CalcPanel()) calc->SetProject(&menu_.main_.Project());
                menu_.calcPanels_->ShowCompactPanel();
                break;
            default:
                break;
        }
    }
    void ForgetProject() override { menu_.ForgetProjectView(); }

private:
    KvGLMenu& menu_;
};

// The main object is kept by reference, also inside the busy test, so it has to outlive the
// manager. The gate is asked anew whenever busy_ is called.
KvGLMenu::KvGLMenu(VarnquilGL& main, KvParam& settings, KvGLMenuEnv env)
    : main_(main),
      settings_(settings),
      env_(std::move(env)),
      busy_([&main] { return main.BusyGate().IsBusy(); }) {
    // Before the machine panel, which lists the head names when it is made.
    headNames_ = std::make_unique<HeadNames>(*this);
    // Before the calculation panel: the tool pages of its picker reach the shell too.
    toolServices_ = std::make_unique<ToolServices>(*this);
    CreatePanels();
    mainPanels_ = std::make_unique<MainPanels>(*this);
    // Comes last, so that the main object cannot reach the panels through this interface before
    // they exist.
    main_.SetPanels(mainPanels_.get());
}

// Withdraws what the main object could still call, since it lives on after the manager while
// mainPanels_ ends here. The main object must therefore still exist at this point.
KvGLMenu::~KvGLMenu() {
    main_.SetPanels(nullptr);
    main_.RegisterFileHandler(".STL", nullptr);
    main_.RegisterFileHandler(".IGS", nullptr);
    main_.SetToolWindow(nullptr);
}

void KvGLMenu::CreatePanels() {
    // The panel edits the main object's machine, the one every other part reads.
    auto machine = std::make_unique<KvMachineDlg>(settings_, main_.Machine(),
                                                  KvMachineDlgEnv{.heads = headNames_.get()});
    // Taken before the move: ownership passes to the slot but the dialog stays where it is in
    // memory, so the reference remains valid for the calculation panel and for SetToolPicker
    // below.
    KvMachineDlg& machineDlg = *machine;
    InstallPanel(KvPanel::kMachine, std::move(machine));
    CreateProjectPanel();
    CreateProjectNewPanel();
    CreateModelPanel();
    CreateStockBoxPanel();
    CreateStockPanel();
    CreateWorkEditPanel();
    // A text measure given with the environment comes first, the CP932 one is the fallback. The
    // about panel and the calculation editors share the one chosen.
    vq::TextMeasure& measure = env_.textMeasure ? *env_.textMeasure : vq::Cp932TextMeasure();
    InstallPanel(KvPanel::kAbout,
                 std::make_unique<KvAboutDlg>(env_.programPath, Documents(), measure));

    calcShell_ = std::make_unique<VarnquilCalcShell>(main_);
    // Before the calculation panel, whose runs add their errors to the list.
    errorServices_ = std::make_unique<ErrorServices>(*this, main_.ViewRun());
    calcPanels_ = std::make_unique<CalcPanels>(*this);
    calcEditors_ = std::make_unique<KvCalcEditors>(
        settings_, [this](KvNCData& step) { main_.RedisplayStep(step); }, measure);
    calcEditors_->SetToolLibrary(&main_.Tools());
    // The tool dialog edits a tool's calculation block with the same editor (ToolWindowEnv), and
    // NC programs loaded with defaults take its working copy (MainPanels).
    compactOwner_ = std::make_unique<CompactOwner>(*this);
    InstallPanel(KvPanel::kCalc, std::make_unique<KvCalcDlg>(KvCalcDlgEnv{
                                     .settings = settings_,
                                     .machine = machineDlg,
                                     .gate = main_.BusyGate(),
                                     .project = main_.Project(),
                                     .toolWindow = ToolWindowEnv(),
                                     .viewRun = *errorServices_,
                                     .tools = &main_.Tools(),
                                     .panels = calcPanels_.get(),
                                     .shell = calcShell_.get(),
                                     .starter = calcShell_.get(),
                                 }));
    // The tool-changer pages of the machine panel and of the calculation panel name their
    // pockets' tools with the calculation panel's picker, which offers the tools and holders
    // the program holds (those the tool window lists).
    CalcPanel()->ToolPicker().CopyFrom(&main_.Tools(), &main_.Holders());
    // Possible only now: the machine panel was made first, because the calculation panel takes it
    // by reference, and the picker comes from the calculation panel.
    machineDlg.SetToolPicker(&CalcPanel()->ToolPicker());
    InstallPanel(KvPanel::kCalcMini,
                 std::make_unique<KvCalcMiniDlg>(settings_, compactOwner_.get()));
    CreateOnOffPanel();
    CreateEnvironmentPanel();
    CreateGraphPanels();
    CreateWizardPanel();
}

KvDocumentOpener& KvGLMenu::Documents() const {
    // An opener given with the environment takes the place of the main object's.
    return env_.documents ? *env_.documents : main_.DocumentOpener();
}

// Null while the slot is empty or holds another kind of dialog. CreatePanels may use the result
// untested, since it has just installed the panel.
KvCalcDlg* KvGLMenu::CalcPanel() const {
    return dynamic_cast<KvCalcDlg*>(Panel(KvPanel::kCalc));
}

KvCalcMiniDlg* KvGLMenu::CompactPanel() const {
    return dynamic_cast<KvCalcMiniDlg*>(Panel(KvPanel::kCalcMini));
}

void KvGLMenu::InstallPanel(KvPanel slot, std::unique_ptr<KvDialogBase> panel) {
    auto& place = panels_[static_cast<int>(slot)];
    // The assignment below destroys the old panel, so the active pointer and the two of the
    // history let go of it first. With an empty slot the comparisons match null pointers and
    // change nothing.
    if (active_ == place.get()) active_ = nullptr;
    if (previous_ == place.get()) previous_ = nullptr;
    if (older_ == place.get()) older_ = nullptr;
    place = std::move(panel);
    // A null panel empties the slot, and a dialog that was created before it came here is not
    // created twice.
    if (place && !place->IsCreated()) place->Create();
}

// Stores the geometry first, because PlacePanel reads it from the members, then lines up the
// panels again wherever they stood.
void KvGLMenu::MoveAllWnd(int x, const vq::Rect& area, const vq::Rect& keepClear) {
    placeX_ = x;
    placeArea_ = area;
    keepClear_ = keepClear;
    for (auto& panel : panels_) {
        if (panel) PlacePanel(*panel);
    }
}

// Unlike MoveAllWnd, leaves a panel in place when it neither overlaps the bar nor scrolls in a
// room.
void KvGLMenu::KeepPanelsClear(int x, const vq::Rect& area, const vq::Rect& keepClear) {
    placeX_ = x;
    placeArea_ = area;
    keepClear_ = keepClear;
    for (auto& panel : panels_) {
        // One that scrolls in a room of the old size takes the room of the new one.
        if (panel && (Overlap(panel->Placement(), keepClear_) || !panel->KeptIn().IsEmpty())) {
            PlacePanel(*panel);
        }
    }
}

// Tries a layout without storing it or moving a panel: true when no panel would have to scroll for
// the bar's sake.
bool KvGLMenu::PanelsStandClear(int x, const vq::Rect& area, const vq::Rect& keepClear) const {
    return std::ranges::all_of(PanelSizes(), [&](const vq::Rect& size) {
        // A panel too large for the whole area does not count against the bar, which is not the
        // cause. With a title bar of 20 and an area 800 high, a panel 790 high needs 810 and is
        // passed over.
        if (size.width > area.width || size.height + panelFrame_.titleBar > area.height) {
            return true;
        }
        return LinedUpPlace(size, x, area, keepClear).keptIn.IsEmpty();
    });
}

std::vector<vq::Rect> KvGLMenu::PanelSizes() const {
    std::vector<vq::Rect> sizes;
    for (const auto& panel : panels_) {
        // The position is left at 0, 0, as LinedUpPlace reads the width and height alone.
        if (panel) sizes.push_back({0, 0, panel->Placement().width, panel->Placement().height});
    }
    // While the tool dialog does not exist, the size of its template stands in for it, turned from
    // dialog units into pixels, so the layout already allows for it.
    if (!Panel(KvPanel::kTools)) {
        sizes.push_back(vq::DialogUnitsToPixels(KvToolDlg::TemplateSize()));
    }
    return sizes;
}

// Works out where a panel of this size stands and, when it has to scroll, the room it scrolls in;
// an empty keptIn means that it does not scroll. The examples below take an area of 1280 by 800 at
// 0, 0, an x of 1000, a title bar of 20 and a scroll bar of 16.
KvGLMenu::LinedUp KvGLMenu::LinedUpPlace(const vq::Rect& size, int x, const vq::Rect& area,
                                         const vq::Rect& keepClear) const {
    constexpr int kGap = 5;
    const int titleBar = panelFrame_.titleBar;
    const int right = area.Right() - kGap;
    // One taller than the area scrolls wherever it stands, its frame widened by the scroll bar.
    const bool tall = size.height + titleBar > area.height;
    const int width = size.width + (tall ? panelFrame_.scrollBar : 0);
    // x is the wished left edge, drawn back until the panel ends 5 pixels inside the right edge:
    // one 300 wide gets min(1000, 1275 - 300) = 975.
    const int left = std::min(x, right - width);
    // The panel is under the bar when the two share some columns. A bar 60 wide at the left edge
    // leaves a panel at 975 beside it, one across the whole width does not.
    const bool underBar =
        !keepClear.IsEmpty() && left < keepClear.Right() && keepClear.x < left + width;
    const int top = underBar ? std::max(area.y + kGap, keepClear.Bottom()) : area.y + kGap;
    if (underBar) {
        // With a bar 1280 wide and 60 high, a panel of 300 by 400 stands at 975, 60, ends at 460
        // and fits.
        if (top + size.height <= area.Bottom() && size.width <= area.width) {
            return {{left, top, size.width, size.height}, {}};
        }
        // Too large for the room below the bar: it stands at the room's top and scrolls in it,
        // where moved up it would lie over the bar. The room ends where the others do, 5 pixels
        // inside the right edge.
        const int roomTop = keepClear.Bottom() - titleBar;
        // Under the same bar a panel of 300 by 760 would end at 820, past 800. Its left edge
        // becomes 1275 - 300 - 16 = 959, which leaves the scroll bar its width, and its room
        // starts at 0, 40 with 1275 by 760, one title bar above the bar's lower edge.
        return {{std::max(area.x, right - size.width - panelFrame_.scrollBar), keepClear.Bottom(),
                 size.width, size.height},
                {area.x, roomTop, right - area.x, area.Bottom() - roomTop}};
    }
    // With no bar to keep off, even a tall panel gets no room to scroll in: one 797 high has its
    // top moved from 5 to 3, so that it ends at 800.
    if (keepClear.IsEmpty() || !tall) {
        // Moved up as far as it needs to lie inside the area.
        return {{left, std::min(top, area.Bottom() - size.height), size.width, size.height}, {}};
    }
    // Beside the bar and taller than the area: it scrolls at the area's top, kept right of the
    // bar.
    const int barRight = std::max(area.x, keepClear.Right());
    // With a bar 60 wide at the left, a panel of 300 by 900 stands at 959, 20 and scrolls in the
    // room at 60, 0 with 1215 by 800.
    return {{left, area.y + titleBar, size.width, size.height},
            {barRight, area.y, right - barRight, area.height}};
}

void KvGLMenu::PlacePanel(KvDialogBase& panel) const {
    // No area has been given yet, so the panel stays where it is.
    if (placeArea_.IsEmpty()) return;
    const LinedUp lined = LinedUpPlace(panel.Placement(), placeX_, placeArea_, keepClear_);
    panel.MoveTo(lined.place.x, lined.place.y);
    // Passed on when empty too, so that a panel which scrolled before and now has room enough is
    // released.
    panel.KeepIn(lined.keptIn);
}

// The back history: with push back, the panel that was active becomes the previous one and the
// previous one the older one; without (going back), the older one moves up and the older entry
// empties. Activating the active panel again keeps the history as it was when pushing back.
void KvGLMenu::Activate(KvDialogBase* panel, bool pushBack) {
    KvDialogBase* old = active_;
    if (old && old != panel) {
        // A panel that refuses to be left stops the change before anything is altered: it stays
        // shown and active, and the history stays as it was.
        if (!old->CanLeavePanel()) return;
        old->HidePanel();
    }
    if (pushBack) {
        // From active C with previous P, opening T gives active T, previous C and older P.
        if (old && old != panel) {
            older_ = previous_;
            previous_ = old;
        }
    } else {
        // Going back from that state makes C active again, with P as the previous one and the
        // older entry empty.
        previous_ = older_;
        older_ = nullptr;
    }
    // Null leaves no active panel; with push back the hidden one can still be reached as the
    // previous one. The pointer is set before the panel's own calls, so the manager already names
    // the new panel while they run.
    active_ = panel;
    if (panel) {
        panel->ActivatePanel();
        panel->ShowPanel();
        panel->Activate();
    }
}

void KvGLMenu::ActivatePrevious() {
    // The pointer is passed by value, so Activate can overwrite previous_ and still work with the
    // panel.
    if (previous_) Activate(previous_, false);
}

void KvGLMenu::RefreshActive() {
    if (active_) active_->RefreshPanel();
}

void KvGLMenu::ActivateSlot(KvPanel slot) {
    // An empty slot would give a null panel and so just hide the active one; menu commands get
    // here after Available has found the panel.
    Activate(Panel(slot), true);
}

bool KvGLMenu::OnKey(const vq::KeyEvent& key) {
    // The shift keys are followed even with no active panel, so the state is right when one opens.
    // The event itself is reported as not handled.
    if (key.special && (key.key == kKeyShiftLeft || key.key == kKeyShiftRight)) {
        shiftHeld_ = key.down;
        return false;
    }
    // Key releases move nothing, and while a modal child is open the panel beneath it must not
    // move its focus.
    if (!key.down || !active_ || active_->GetModalChild()) return false;
    // Shift counts when either source reports it, the key events noted above or the modifiers of
    // this event.
    const bool shift = shiftHeld_ || (key.modifiers & vq::ModShift);
    if (!key.special && key.key == kKeyTab) {
        shift ? active_->PrevControl() : active_->NextControl();
        return true;
    }
    if (key.special && key.key == kKeyUp) {
        active_->PrevControl();
        return true;
    }
    if (key.special && key.key == kKeyDown) {
        active_->NextControl();
        return true;
    }
    return false;
}

// Decides both whether a menu entry is enabled and whether OnMenuCommand runs it, so the handlers
// may rely on what is tested here.
bool KvGLMenu::Available(const CommandRow& row) const {
    if (!row.action) return false;
    // OnPick calls env_.setPickMode without a test, so its rows depend on the callback being set.
    if (row.action == &KvGLMenu::OnPick && !env_.setPickMode) return false;
    if (row.needs != kNoPanel && !Panel(row.needs)) return false;
    return !row.needsView || env_.view;
}

bool KvGLMenu::IsCommandEnabled(int command) const {
    const CommandRow* row = FindCommand(command);
    return row && Available(*row);
}

void KvGLMenu::UpdateRecentMenu() {
    if (env_.menuChanged) env_.menuChanged();
}

void KvGLMenu::OnMenuCommand(int command) {
    // A running operation reads the data every command could change.
    if (busy_ && busy_()) return;
    const CommandRow* row = FindCommand(command);
    // An unknown or unavailable command does nothing but give the keyboard back to the main
    // window; while an operation runs, the return above leaves out even that.
    if (!row || !Available(*row)) {
        FocusMainWindow();
        return;
    }
    (this->*row->action)(command);
    // The row lies in a static table, so it can still be read after the handler has run. Rows with
    // focus off, such as the graph's, leave the keyboard where the handler put it.
    if (row->focus) FocusMainWindow();
}

void KvGLMenu::FocusMainWindow() {
    if (env_.focusMainWindow) env_.focusMainWindow();
}

void KvGLMenu::OnWorkOpen(int) {
    // The active panel is hidden while the file is chosen and becomes the previous one, so it can
    // be called back.
    Activate(nullptr, true);
    OpenWorkFile();
}

void KvGLMenu::OnNcOpen(int) {
    Activate(nullptr, true);
    OpenNCFiles();
    main_.FitView();
}

void KvGLMenu::OnQuit(int) {
    // The project is saved before the question (asking before it replaces its file), so that
    // quitting loses no edit.
    if (KvProjDlg* panel = ProjectPanel()) panel->SaveProject(KvProject::kSaveQuiet);
    main_.ConfirmQuit();
}

void KvGLMenu::OnView(int command) {
    KvView& view = *env_.view;
    switch (command) {
        case KvCmd::kViewTop:
            view.ViewTop();
            break;
        case KvCmd::kViewFront:
            view.ViewFront();
            break;
        case KvCmd::kViewRight:
            view.ViewRight();
            break;
        case KvCmd::kViewIso:
            view.ViewIso();
            break;
        case KvCmd::kViewBottom:
            view.ViewBottom();
            break;
        case KvCmd::kViewBack:
            view.ViewBack();
            break;
        case KvCmd::kViewForward:
            view.ViewForward();
            break;
        default:
            break;
    }
    main_.RedrawView();
}

void KvGLMenu::OnCalc(int) {
    // The project goes in before the panel is shown, so the panel opens on the main object's
    // current project.
    if (KvCalcDlg* calc = CalcPanel()) calc->SetProject(&main_.Project());
    ActivateSlot(KvPanel::kCalc);
}

void KvGLMenu::OnPick(int command) {
    switch (command) {
        case KvCmd::kPickView:
            env_.setPickMode(VarnquilPick::kViewPlane);
            break;
        case KvCmd::kPickXY:
            env_.setPickMode(VarnquilPick::kPlaneXY);
            break;
        case KvCmd::kPickZ:
            env_.setPickMode(VarnquilPick::kVertical);
            break;
        case KvCmd::kPickShapes:
            env_.setPickMode(VarnquilPick::kTwoShapes);
            break;
        case KvCmd::kPickClear:
            // Hides the measure line; the mode stays.
            env_.setPickMode(-1);
            break;
        case KvCmd::kPickInfo:
            env_.setPickMode(VarnquilPick::kShapeInfo);
            break;
        default:
            break;
    }
}

void KvGLMenu::OnMachine(int) {
    ActivateSlot(KvPanel::kMachine);
}

void KvGLMenu::OnHelp(int) {
    ShowHelp();
}

void KvGLMenu::OnAbout(int) {
    ActivateSlot(KvPanel::kAbout);
}

void KvGLMenu::OnRecentClear(int) {
    const int answer =
        vq::ShowMessage(MsgText(MsgOf("PROJECT-MSG", "DEL-HISTORY"), kClearHistoryText),
                        vq::MbYesNo | vq::MbIconQuestion);
    // Any answer but yes keeps the history.
    if (answer != vq::IdYes) return;
    settings_.ClearRecentProjects();
    // Told after the list is cleared, so that a menu rebuilt from the settings finds it empty.
    UpdateRecentMenu();
}

void KvGLMenu::OnDropFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        // Looked at anew for each file, since opening the one before may have brought the
        // calculation panel up again. It is hidden with push back and so stays reachable as the
        // previous panel.
        KvDialogBase* calc = Panel(KvPanel::kCalc);
        if (calc && active_ == calc) Activate(nullptr, true);
        main_.OpenFile(path, true, VarnquilGL::kReportCheck, false);
    }
}

int KvGLMenu::OpenWorkFile() {
    vq::FileChooserRequest request;
    request.filter = kWorkFilter;
    request.initialFolder = settings_.zmpFolder;
    const std::vector<std::string> chosen = vq::ChooseFiles(request);
    if (chosen.empty()) return 0;
    const std::string& path = chosen.front();
    // The chosen file takes the same OpenFile call as a dropped one. Any result but kOpenDone is
    // answered with the message and 0; a cancelled choice gives 0 without a message.
    if (main_.OpenFile(path, true, VarnquilGL::kReportCheck, false) == VarnquilGL::kOpenDone) {
        return 1;
    }
    vq::ShowMessage(FileUnusable(path));
    return 0;
}

int KvGLMenu::OpenNCFiles() {
    vq::FileChooserRequest request;
    request.mode = vq::FileChooserMode::OpenMultiple;
    request.filter = main_.Machine().general.GetNcFileFilter();
    const std::vector<std::string> chosen = vq::ChooseFiles(request);
    if (chosen.empty()) return 0;
    for (const std::string& path : chosen) {
        // A file that cannot be loaded is reported and the remaining ones are still tried; once
        // files were chosen the method returns 1.
        if (main_.LoadNCFile(path, true, true, true, 2) < 1) vq::ShowMessage(FileUnusable(path));
    }
    double highest = 0;
    // Checked once after the last file, so that the limit takes in all the programs just loaded.
    // CheckStartZ fills highest, which the message shows with one decimal, 52.34 as 52.3.
    if (!main_.Project().CheckStartZ(highest)) {
        vq::ShowMessage(FormatText(kStartZText, {highest}));
    }
    return 1;
}

int KvGLMenu::ShowHelp() {
    const std::string path =
        vq::AppendPath(GetBaseFolder(), std::string(GetProductName()) + ".chm");
    // Tested before opening, so that a missing help file gets its own message, apart from a file
    // the opener cannot handle. The file is named after the product and lies in the base folder.
    if (!IsReadable(path)) {
        vq::ShowMessage(MsgText(MsgOf("FILE-MSG", "NO-HELP"), kNoHelpText));
        return 0;
    }
    // 1 means that the opener took the file; both failures give 0 after their message.
    if (Documents().Open(path)) return 1;
    vq::ShowMessage(FormatText(kGLMenuCannotOpenText, {path}));
    return 0;
}
