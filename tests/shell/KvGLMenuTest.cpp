// The dialog manager: the back history, the command table, the key hook and the file and help
// commands, on a main object with scripted message boxes and choosers.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "nc/program/KvNCData.h"
#include "platform/AppContext.h"
#include "platform/DialogDriver.h"
#include "platform/FileIo.h"
#include "project/KvProject.h"
#include "shell/app/KvDocumentOpener.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvAboutDlg.h"
#include "shell/panels/KvCalcDlg.h"
#include "shell/panels/KvCalcMiniDlg.h"
#include "shell/panels/KvCalcSetDlg.h"
#include "shell/panels/KvHeadDlg.h"
#include "shell/panels/KvProjectNewDlg.h"
#include "shell/view/KvView.h"
#include "shell/view/VarnquilPick.h"
#include "tests/shell/MenuTestSupport.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/RuzGrid.h"
#include "tooling/KvToolDlg.h"
#include "tooling/KvToolSetDlg.h"

namespace {

using vqtest::ShellFixture;

// A panel that records the manager's calls and may refuse to be left.
class FakePanel : public KvDialogBase {
public:
    static constexpr int kFirst = 1001, kSecond = 1002, kThird = 1003;

    FakePanel(std::string name, std::vector<std::string>& log)
        : KvDialogBase({500,
                        name,
                        100,
                        60,
                        {{kFirst, vq::ControlKind::Edit, "", {5, 5, 50, 12}},
                         {kSecond, vq::ControlKind::Edit, "", {5, 20, 50, 12}},
                         {kThird, vq::ControlKind::Edit, "", {5, 35, 50, 12}}}}),
          name_(std::move(name)),
          log_(log) {}

    int ShowPanel() override {
        log_.push_back("show " + name_);
        return KvDialogBase::ShowPanel();
    }
    int HidePanel() override {
        log_.push_back("hide " + name_);
        return KvDialogBase::HidePanel();
    }
    int CanLeavePanel() override { return refuse ? 0 : 1; }

    bool refuse = false;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class GLMenuRecordingOpener : public KvDocumentOpener {
public:
    bool Open(const std::string& path) override {
        opened.push_back(path);
        return true;
    }
    std::vector<std::string> opened;
};

class KvGLMenuTest : public testing::Test {
protected:
    KvGLMenuTest() {
        KvGLMenuEnv env;
        env.documents = &opener;
        env.focusMainWindow = [this] { ++focused; };
        env.menuChanged = [this] { ++menuRebuilt; };
        env.view = &view;
        env.programPath = f.folder.File("Varnquil");
        env.setPickMode = [this](int mode) { pickModes.push_back(mode); };
        // The machine panel is built from MACHINE-FILE, which the test folder lacks.
        f.ctx.Messages().Expect("加工機ファイルが見つかりません。\n[ ./default.mcn ]", vq::IdOk);
        menu = std::make_unique<KvGLMenu>(f.Main(), f.Main().Settings(), env);
    }

    FakePanel& Install(KvPanel slot, const std::string& name) {
        auto panel = std::make_unique<FakePanel>(name, log);
        FakePanel& raw = *panel;
        menu->InstallPanel(slot, std::move(panel));
        return raw;
    }

    ShellFixture f;
    GLMenuRecordingOpener opener;
    KvView view{f.Main().Settings()};
    std::unique_ptr<KvGLMenu> menu;
    std::vector<std::string> log;
    int focused = 0;
    int menuRebuilt = 0;
    std::vector<int> pickModes;
};

TEST_F(KvGLMenuTest, GoingBackTwiceAfterThreePanelsReturnsToTheFirst) {
    FakePanel& a = Install(KvPanel::kEnvironment, "A");
    FakePanel& b = Install(KvPanel::kStockBox, "B");
    FakePanel& c = Install(KvPanel::kWorkEdit, "C");
    menu->Activate(&a, true);
    menu->Activate(&b, true);
    menu->Activate(&c, true);
    EXPECT_EQ(menu->Previous(), &b);
    EXPECT_EQ(menu->Older(), &a);
    EXPECT_TRUE(c.IsVisible());
    EXPECT_FALSE(a.IsVisible() || b.IsVisible()) << "only the active panel is shown";

    menu->ActivatePrevious();
    EXPECT_EQ(menu->Active(), &b);
    EXPECT_FALSE(c.IsVisible());
    menu->ActivatePrevious();
    EXPECT_EQ(menu->Active(), &a);
    EXPECT_TRUE(a.IsVisible());
    EXPECT_EQ(menu->Previous(), nullptr);
    menu->ActivatePrevious();
    EXPECT_EQ(menu->Active(), &a) << "nothing further back";
}

TEST_F(KvGLMenuTest, TheActivePanelAgainAndARefusalKeepWhatIsShown) {
    FakePanel& a = Install(KvPanel::kEnvironment, "A");
    FakePanel& b = Install(KvPanel::kStockBox, "B");
    menu->Activate(&a, true);
    menu->Activate(&b, true);
    log.clear();
    // The active panel again: never hidden, the history stays with push back.
    menu->Activate(&b, true);
    EXPECT_EQ(log, (std::vector<std::string>{"show B"}));
    EXPECT_EQ(menu->Previous(), &a);
    // Without push back the older entry moves up even then.
    menu->Activate(&b, false);
    EXPECT_EQ(menu->Previous(), nullptr);

    menu->Activate(&a, true);
    a.refuse = true;
    log.clear();
    menu->Activate(&b, true);
    EXPECT_EQ(menu->Active(), &a);
    EXPECT_TRUE(log.empty()) << "a refusal stops the switch before anything is hidden";

    // Activating none hides the active panel.
    a.refuse = false;
    menu->Activate(nullptr, true);
    EXPECT_FALSE(a.IsVisible());
    EXPECT_EQ(menu->Active(), nullptr);
}

TEST_F(KvGLMenuTest, PanelsLineUpAgainstTheRightEdgeInsideTheArea) {
    FakePanel& a = Install(KvPanel::kEnvironment, "A");
    const vq::Rect area{0, 20, 1000, 700};
    menu->MoveAllWnd(600, area);
    EXPECT_EQ(a.Placement().x, 600);
    EXPECT_EQ(a.Placement().y, 25);
    // Too far right: moved left to end 5 pixels inside.
    menu->MoveAllWnd(990, area);
    EXPECT_EQ(a.Placement().Right(), 995);
    ASSERT_NE(menu->Panel(KvPanel::kMachine), nullptr);
    EXPECT_EQ(menu->Panel(KvPanel::kMachine)->Placement().y, 25) << "every panel shares the place";
    // The tool window, made on first use and wider than the others, lines up the same way.
    menu->OnMenuCommand(KvCmd::kTools);
    const KvDialogBase* tools = menu->Panel(KvPanel::kTools);
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->Placement().Right(), 995);
    EXPECT_EQ(tools->Placement().y, 25);
}

// A panel that would lie over the tool bar's columns starts below it; one beside it keeps the top.
// Each keeps its place against the right edge. One without the room to stand whole there is kept
// in the room below the bar, or beside it, where the window scrolls it.
TEST_F(KvGLMenuTest, PanelsThatWouldCoverTheToolBarStartBelowIt) {
    FakePanel& narrow = Install(KvPanel::kEnvironment, "A");
    menu->OnMenuCommand(KvCmd::kTools);
    const KvDialogBase* wide = menu->Panel(KvPanel::kTools);
    ASSERT_NE(wide, nullptr);
    const vq::Rect area{0, 20, 1000, 900};
    const int right = area.Right() - 5;
    ASSERT_LT(narrow.Placement().width, wide->Placement().width);
    ASSERT_LT(wide->Placement().height, area.Bottom() - 84);
    // The tool bar ends between the left edges the two panels have against the right edge.
    const int barRight = right - (narrow.Placement().width + wide->Placement().width) / 2;
    const vq::Rect bar{4, 24, barRight - 4, 60};
    menu->MoveAllWnd(area.Right(), area, bar);
    EXPECT_EQ(narrow.Placement().Right(), right);
    EXPECT_EQ(narrow.Placement().y, 25);
    EXPECT_EQ(wide->Placement().Right(), right);
    EXPECT_EQ(wide->Placement().y, bar.Bottom());
    // A tool bar across the whole width: every panel starts below it.
    menu->MoveAllWnd(area.Right(), area, {4, 24, 992, 60});
    EXPECT_EQ(narrow.Placement().y, 84);
    EXPECT_EQ(narrow.Placement().Right(), right);
    EXPECT_EQ(narrow.KeptIn(), vq::Rect{}) << "it stands whole";
    // A panel taller than the room under the bar stands at the room's top and scrolls there: it
    // is kept in the room (from the bar's bottom, its title bar's 18 pixels above the client, to
    // 5 pixels inside the right edge), its scroll bar of 14 pixels between it and the edge, where
    // moved up it would lie over the bar.
    menu->SetPanelFrame({18, 14});
    const vq::Rect lower{0, 20, 1000, 700};
    menu->MoveAllWnd(lower.Right(), lower, {4, 24, 992, 60});
    EXPECT_EQ(wide->Placement().y, 84);
    EXPECT_EQ(wide->Placement().Right(), right - 14);
    EXPECT_EQ(wide->KeptIn(), (vq::Rect{0, 66, 995, 654}));
    EXPECT_EQ(narrow.KeptIn(), vq::Rect{}) << "it stands whole under the bar";
    // The window given its height again, the bar in its place: it stands whole in the new room.
    menu->KeepPanelsClear(area.Right(), area, {4, 24, 992, 60});
    EXPECT_EQ(wide->Placement().y, 84);
    EXPECT_EQ(wide->Placement().Right(), right);
    EXPECT_EQ(wide->KeptIn(), vq::Rect{});
    // Beside the bar and taller than the area: it scrolls at the area's top, kept right of the
    // bar.
    menu->MoveAllWnd(area.Right(), {0, 20, 1000, 100}, {4, 24, 200, 30});
    EXPECT_EQ(narrow.Placement().Right(), right - 14);
    EXPECT_EQ(narrow.KeptIn(), (vq::Rect{204, 20, 791, 100}));
}

TEST_F(KvGLMenuTest, TabShiftTabAndTheArrowsMoveTheFocusUnlessAModalChildRuns) {
    FakePanel& a = Install(KvPanel::kEnvironment, "A");
    vq::KeyEvent tab{9};
    vq::KeyEvent down{103, true};
    vq::KeyEvent up{101, true};
    EXPECT_FALSE(menu->OnKey(tab)) << "no panel is active";
    menu->Activate(&a, true);
    a.SetFocusItem(FakePanel::kFirst);
    EXPECT_TRUE(menu->OnKey(tab));
    EXPECT_EQ(a.FocusId(), FakePanel::kSecond);
    EXPECT_TRUE(menu->OnKey(down));
    EXPECT_EQ(a.FocusId(), FakePanel::kThird);
    EXPECT_TRUE(menu->OnKey(up));
    EXPECT_EQ(a.FocusId(), FakePanel::kSecond);
    // Shift held: Tab goes backwards, until Shift is let go.
    menu->OnKey({112, true, true});
    EXPECT_TRUE(menu->OnKey(tab));
    EXPECT_EQ(a.FocusId(), FakePanel::kFirst);
    menu->OnKey({112, true, false});
    menu->OnKey(tab);
    EXPECT_EQ(a.FocusId(), FakePanel::kSecond);
    // Letters pass untouched.
    EXPECT_FALSE(menu->OnKey({'a'}));

    KvDialogBase::ModalChildScope modal(a);
    EXPECT_FALSE(menu->OnKey(tab));
    EXPECT_EQ(a.FocusId(), FakePanel::kSecond);
}

// Every command of the menu and the tool bar: enabled ones reach their handler, the others
// belong to panels that are not built yet and do nothing but give the focus back.
TEST_F(KvGLMenuTest, EveryCommandReachesItsHandler) {
    KvParam& settings = f.Main().Settings();
    struct Case {
        int command;
        std::function<void()> expect;  // queued before the command
        std::function<void()> check;   // after it
    };
    auto viewIs = [this](int ax, int az) {
        return [this, ax, az] {
            EXPECT_EQ(view.angleX, ax);
            EXPECT_EQ(view.angleZ, az);
        };
    };
    const auto pickModeIs = [this](int mode) {
        return [this, mode] {
            ASSERT_FALSE(pickModes.empty());
            EXPECT_EQ(pickModes.back(), mode);
        };
    };
    const std::vector<Case> enabled = {
        {KvCmd::kProjectNew,
         [this] {
             f.ctx.Messages().Expect(
                 "加工機ファイル default.mcn 読み込み時にエラーが発生しました。", vq::IdOk);
         },
         [this] { EXPECT_EQ(menu->Active(), menu->Panel(KvPanel::kProjectNew)); }},
        {KvCmd::kWorkOpen, [this] { f.ctx.Choosers().ExpectFiles({}); }, {}},
        {KvCmd::kNcOpen, [this] { f.ctx.Choosers().ExpectFiles({}); }, {}},
        {KvCmd::kQuit, [this] { f.ctx.Messages().Expect("終了しますか？", vq::IdCancel); },
         [this] { EXPECT_TRUE(f.exitCodes.empty()); }},
        {KvCmd::kViewTop, {}, viewIs(0, 0)},
        {KvCmd::kViewFront, {}, viewIs(270, 0)},
        {KvCmd::kViewRight, {}, viewIs(270, 90)},
        {KvCmd::kViewIso, {}, viewIs(300, 315)},
        {KvCmd::kViewBottom, {}, viewIs(180, 180)},
        {KvCmd::kViewBack, {}, {}},
        {KvCmd::kViewForward, {}, {}},
        {KvCmd::kTools, {}, [this] { EXPECT_EQ(menu->Active(), menu->Panel(KvPanel::kTools)); }},
        {KvCmd::kHolderSets,
         {},
         [this] { EXPECT_EQ(menu->Active(), menu->Panel(KvPanel::kTools)); }},
        {KvCmd::kChuckHolders,
         {},
         [this] { EXPECT_EQ(menu->Active(), menu->Panel(KvPanel::kTools)); }},
        {KvCmd::kMachine,
         {},
         [this] { EXPECT_EQ(menu->Active(), menu->Panel(KvPanel::kMachine)); }},
        {KvCmd::kHelp,
         [this] { f.ctx.Messages().Expect("ヘルプファイルが見つかりません。", vq::IdOk); },
         {}},
        {KvCmd::kAbout, {}, [this] { EXPECT_EQ(menu->Active(), menu->Panel(KvPanel::kAbout)); }},
        {KvCmd::kEnvironment,
         {},
         [this] { EXPECT_EQ(menu->Active(), menu->Panel(KvPanel::kEnvironment)); }},
        {KvCmd::kCalc,
         {},
         [this] {
             ASSERT_NE(menu->CalcPanel(), nullptr);
             EXPECT_EQ(menu->Active(), menu->CalcPanel());
             EXPECT_TRUE(menu->CalcPanel()->IsVisible());
         }},
        {KvCmd::kOnOff, {}, [this] { EXPECT_EQ(menu->Active(), menu->Panel(KvPanel::kOnOff)); }},
        {KvCmd::kPickView, {}, pickModeIs(VarnquilPick::kViewPlane)},
        {KvCmd::kPickXY, {}, pickModeIs(VarnquilPick::kPlaneXY)},
        {KvCmd::kPickZ, {}, pickModeIs(VarnquilPick::kVertical)},
        {KvCmd::kPickShapes, {}, pickModeIs(VarnquilPick::kTwoShapes)},
        {KvCmd::kPickClear, {}, pickModeIs(-1)},
        {KvCmd::kPickInfo, {}, pickModeIs(VarnquilPick::kShapeInfo)},
        {KvCmd::kProjectOpen, [this] { f.ctx.Choosers().ExpectFiles({}); }, {}},
        {KvCmd::kProjectDetail,
         [this] {
             f.ctx.Messages().Expect(
                 "加工機ファイル default.mcn 読み込み時にエラーが発生しました。", vq::IdOk);
         },
         [this] { EXPECT_EQ(menu->Active(), menu->Panel(KvPanel::kProject)); }},
        {KvCmd::kStlConvert,
         {},
         [this] { EXPECT_EQ(menu->Active(), menu->Panel(KvPanel::kModelConversion)); }},
        {KvCmd::kWorkNew,
         {},
         [this] { EXPECT_EQ(menu->Active(), menu->Panel(KvPanel::kStockBox)); }},
        // Without a work file the panel has nothing to edit and stays hidden.
        {KvCmd::kWorkEdit,
         [this] {
             f.ctx.Messages().Expect("プロジェクトのワークが作成されていません。", vq::IdOk);
         },
         [this] { EXPECT_NE(menu->Active(), menu->Panel(KvPanel::kWorkEdit)); }},
        {KvCmd::kProjectSave,
         [this] { f.ctx.Messages().Expect("プロジェクト名が入力されていません。", vq::IdOk); },
         {}},
        {KvCmd::kRecentFirst,
         [this] {
             f.ctx.Messages().Expect("プロジェクトが使用できません\n[ /p/a.prj ]", vq::IdOk);
         },
         {}},
        {KvCmd::kRecentClear,
         [this] {
             f.ctx.Messages().Expect("最近使ったプロジェクトの履歴を削除しますか？", vq::IdNo);
         },
         [&settings] { EXPECT_EQ(settings.recentProjects[0], "/p/a.prj"); }},
        // A new job in the wizard: an empty project with the settings' machine.
        {KvCmd::kWizard,
         [this] {
             f.ctx.Messages().Expect(
                 "加工機ファイル default.mcn 読み込み時にエラーが発生しました。", vq::IdOk);
         },
         [this] { EXPECT_EQ(menu->Active(), menu->Panel(KvPanel::kWizard)); }},
        // Without a saved project the graph has no reports to show.
        {KvCmd::kGraph,
         [this] { f.ctx.Messages().Expect("プロジェクトが作成されていません。", vq::IdOk); },
         [this] { EXPECT_NE(menu->Active(), menu->Panel(KvPanel::kGraph)); }},
    };
    settings.AddRecentProject("/p/a.prj");
    for (const Case& c : enabled) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(menu->IsCommandEnabled(c.command));
        if (c.expect) c.expect();
        menu->OnMenuCommand(c.command);
        if (c.check) c.check();
    }
    // The two recent-list commands and the refused graph leave the focus where it is.
    EXPECT_EQ(focused, static_cast<int>(enabled.size()) - 3);

    // Every command of the menu and the tool bar reaches its handler and was driven above.
    std::vector<int> all{KvCmd::kViewBottom, KvCmd::kWizard, KvCmd::kRecentClear};
    for (const KvMenuEntry& entry : kMenuEntries) all.push_back(entry.command);
    for (int i = KvCmd::kRecentFirst; i <= KvCmd::kRecentLast; ++i) all.push_back(i);
    for (int command : all) {
        // Every recent entry reaches the project panel; an entry without a project does nothing.
        const bool driven = (command >= KvCmd::kRecentFirst && command <= KvCmd::kRecentLast) ||
                            std::any_of(enabled.begin(), enabled.end(),
                                        [command](const Case& c) { return c.command == command; });
        EXPECT_TRUE(driven) << command;
        EXPECT_TRUE(menu->IsCommandEnabled(command)) << command;
    }
}

TEST_F(KvGLMenuTest, ABusyRunRefusesEveryCommandAndClearingTheHistoryRebuildsTheMenu) {
    bool busy = true;
    menu->SetBusyCheck([&busy] { return busy; });
    menu->OnMenuCommand(KvCmd::kAbout);
    menu->OnMenuCommand(KvCmd::kRecentClear);
    EXPECT_EQ(menu->Active(), nullptr);
    EXPECT_EQ(focused, 0);

    busy = false;
    KvParam& settings = f.Main().Settings();
    settings.AddRecentProject("/p/a.prj");
    f.ctx.Messages().Expect("最近使ったプロジェクトの履歴を削除しますか？", vq::IdYes);
    menu->OnMenuCommand(KvCmd::kRecentClear);
    EXPECT_TRUE(settings.recentProjects[0].empty());
    EXPECT_EQ(menuRebuilt, 1);
}

// The manager starts with the main object's busy gate: while a run holds it the calculation
// command is refused; the panel it opens afterwards runs its child dialogs.
TEST_F(KvGLMenuTest, TheMainObjectsBusyGateRefusesCommandsAndTheCalculationPanelOpensAfter) {
    {
        KvBusyGate::Hold hold(f.Main().BusyGate());
        menu->OnMenuCommand(KvCmd::kCalc);
        menu->OnMenuCommand(KvCmd::kPickXY);
        EXPECT_EQ(menu->Active(), nullptr);
        EXPECT_TRUE(pickModes.empty());
    }
    menu->OnMenuCommand(KvCmd::kCalc);
    KvCalcDlg* calc = menu->CalcPanel();
    ASSERT_NE(calc, nullptr);
    ASSERT_EQ(menu->Active(), calc);
    vq::DialogDriver ui(*calc);
    f.ctx.Dialogs().ExpectModal(KvHeadDlg::kTemplateId,
                                [](vq::DialogDriver& heads) { heads.Click(vq::IdCancel); });
    ui.Click(KvCalcDlg::kHeads);
    EXPECT_EQ(menu->Active(), calc);

    // Replacing the panel detaches it from the main object's step updates.
    Install(KvPanel::kCalc, "calc");
    f.Main().RefreshCalcDialog();
    f.Main().ShowProcessTool(0);
    EXPECT_EQ(menu->CalcPanel(), nullptr);
}

// The calculation panel's row and panel buttons reach the editors the manager owns: the step's
// editor writes into the main object's project, the compact panel takes the calculation panel's
// place and its details button returns to it. The tool window's tool page edits a tool's
// calculation block with the same editor.
TEST_F(KvGLMenuTest, CalculationPanelButtonsOpenTheEditorsAndTheCompactPanel) {
    FakePanel& a = Install(KvPanel::kEnvironment, "A");
    menu->Activate(&a, true);
    menu->OnMenuCommand(KvCmd::kCalc);
    KvCalcDlg* calc = menu->CalcPanel();
    ASSERT_EQ(menu->Active(), calc);
    vq::DialogDriver ui(*calc);

    f.ctx.Dialogs().ExpectModal(KvCalcSetDlg::kTemplateId, [&](vq::DialogDriver& editor) {
        EXPECT_NE(calc->GetModalChild(), 0);
        editor.SetText(KvCalcSetDlg::kToolzTol, "0.33").Click(vq::IdOk);
    });
    ui.Click(KvCalcDlg::kFirstCalcParams + 1);
    EXPECT_DOUBLE_EQ(f.Main().Project().Process(1).calc.toolzTol, 0.33);
    EXPECT_EQ(calc->GetModalChild(), 0);
    EXPECT_EQ(menu->Active(), calc);
    // A program loaded with defaults takes the editor's working copy.
    const std::string program = f.Write("new.nc", {"G00X0Y0Z10", "G01Z-1F100", "M30"});
    ASSERT_EQ(f.Main().LoadNCFile(program, false, true, false, 0), 1);
    EXPECT_DOUBLE_EQ(f.Main().Project().Process(0).calc.toolzTol, 0.33);

    ui.Click(KvCalcDlg::kCompact);
    KvCalcMiniDlg* mini = menu->CompactPanel();
    ASSERT_NE(mini, nullptr);
    EXPECT_EQ(menu->Active(), mini);
    EXPECT_TRUE(mini->IsVisible());
    EXPECT_FALSE(calc->IsVisible());
    vq::DialogDriver(*mini).Click(KvCalcMiniDlg::kDetails);
    EXPECT_EQ(menu->Active(), calc);
    EXPECT_FALSE(mini->IsVisible());

    // A run's outcome colours the compact panel's report button with the calculation panel's.
    calc->SetReportButtonColor(0xFFFFFF, 0x000000);
    EXPECT_EQ(mini->ReportButton().textColor, 0xFFFFFFu);
    EXPECT_EQ(mini->ReportButton().faceColor, 0x000000u);

    menu->OnMenuCommand(KvCmd::kTools);
    auto* tools = dynamic_cast<KvToolDlg*>(menu->Panel(KvPanel::kTools));
    ASSERT_NE(tools, nullptr);
    f.ctx.Dialogs().ExpectModal(KvCalcSetDlg::kTemplateId, [&](vq::DialogDriver& editor) {
        EXPECT_NE(tools->ToolPage().GetModalChild(), 0);
        editor.Click(vq::IdCancel);
    });
    vq::DialogDriver(tools->ToolPage()).Click(KvToolSetDlg::kCalcParams);
    EXPECT_EQ(tools->ToolPage().GetModalChild(), 0);

    menu.reset();
    EXPECT_EQ(f.ctx.Context().Find<KvToolCalcParamEditor>(), nullptr);
}

TEST_F(KvGLMenuTest, QuittingSavesTheProjectBeforeItsQuestion) {
    KvProject& project = f.Main().Project();
    project.naming.name = "job";
    project.naming.folder = f.folder.Path();
    ASSERT_EQ(project.SaveProject(KvProject::kSaveSilent), 1);
    project.material = "SKD11";
    project.naming.modified = 1;
    f.ctx.Messages().Expect("[ job ] 同じ名称のプロジェクトファイルが存在します。上書きしますか",
                            vq::IdYes);
    f.ctx.Messages().Expect("終了しますか？", vq::IdOk);
    menu->OnMenuCommand(KvCmd::kQuit);
    EXPECT_EQ(f.exitCodes, std::vector<int>{0});
    EXPECT_NE(vq::ReadWholeFile(project.GetPath()).value_or("").find("MATERIAL = SKD11"),
              std::string::npos);
}

// A grid dropped without a project makes one in the new-project panel's folder; the grid becomes
// its work beside it.
TEST_F(KvGLMenuTest, ARuzGridWithoutAProjectMakesOneForItsWork) {
    auto* panel = dynamic_cast<KvProjectNewDlg*>(menu->Panel(KvPanel::kProjectNew));
    ASSERT_NE(panel, nullptr);
    panel->folder = f.folder.Path();
    const std::string grid = f.folder.File("stock.ruz");
    ASSERT_TRUE(vq::WriteFileAtomically(grid, vqtest::RuzGrid()));
    menu->OnDropFiles({grid});
    const std::string project = f.Main().Project().GetPath();
    ASSERT_FALSE(project.empty());
    EXPECT_TRUE(vq::FileExists(project));
    EXPECT_EQ(f.Main().Project().workPath, f.Main().Project().GetDefaultWorkPath());
    EXPECT_TRUE(vq::FileExists(f.Main().Project().workPath));
    EXPECT_EQ(f.Main().WorkMap().Header().nx, 4);
}

TEST_F(KvGLMenuTest, OpeningWorkStartsInTheWorkFolderAndReportsAnUnusableFile) {
    FakePanel& a = Install(KvPanel::kEnvironment, "A");
    menu->Activate(&a, true);
    const std::string bad = f.Write("bad.zmp", {"not a map"});
    f.ctx.Choosers().ExpectFiles({bad});
    f.ctx.Messages().Expect(
        "ワークが読み込めません。\n" + bad + "\nZ マップのファイルではありません。", vq::IdOk);
    f.ctx.Messages().Expect("ファイルが使用できません。\n[ " + bad + " ]", vq::IdOk);
    menu->OnMenuCommand(KvCmd::kWorkOpen);
    ASSERT_EQ(f.ctx.Choosers().FileRequests().size(), 1u);
    const vq::FileChooserRequest& request = f.ctx.Choosers().FileRequests()[0];
    EXPECT_EQ(request.initialFolder, f.Main().Settings().zmpFolder);
    EXPECT_EQ(request.filter, "ワーク File (*.zmp)|*.zmp|All Files (*.*)|*.*|");
    EXPECT_EQ(menu->Active(), nullptr) << "the panel is hidden before the chooser";
}

TEST_F(KvGLMenuTest, OpeningNcLoadsEveryChosenFileWithTheMachinesFilter) {
    const std::string first = f.Write("a.nc", {"G00X0Y0Z10", "M30"});
    const std::string second = f.Write("b.nc", {"G00X5Y0Z10", "M30"});
    f.ctx.Choosers().ExpectFiles({first, second});
    menu->OnMenuCommand(KvCmd::kNcOpen);
    const vq::FileChooserRequest& request = f.ctx.Choosers().FileRequests().at(0);
    EXPECT_EQ(request.mode, vq::FileChooserMode::OpenMultiple);
    EXPECT_EQ(request.filter, f.Main().Machine().general.GetNcFileFilter());
    EXPECT_TRUE(f.Main().Project().Process(0).IsValid());
    EXPECT_TRUE(f.Main().Project().Process(1).IsValid());
}

TEST_F(KvGLMenuTest, DroppedFilesOpenInTheirOrderAfterTheCalculationPanelIsHidden) {
    FakePanel& calc = Install(KvPanel::kCalc, "calc");
    menu->Activate(&calc, true);
    std::vector<std::string> files;
    for (const char* name : {"c.nc", "a.nc", "b.nc"}) {
        files.push_back(f.Write(name, {"G00X0Y0Z10", "M30"}));
    }
    menu->OnDropFiles(files);
    EXPECT_EQ(menu->Active(), nullptr);
    EXPECT_FALSE(calc.IsVisible());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.Main().Project().Process(i).FilePath(), files[static_cast<std::size_t>(i)])
            << i;
    }

    // Another panel stays on show.
    FakePanel& other = Install(KvPanel::kEnvironment, "env");
    menu->Activate(&other, true);
    menu->OnDropFiles({f.Write("d.nc", {"G00X0Y0Z10", "M30"})});
    EXPECT_EQ(menu->Active(), &other);
}

TEST_F(KvGLMenuTest, HelpOpensTheManualOfTheInstallationFolderWithTheOpener) {
    KvRegistry registry;
    ASSERT_EQ(registry.Open(false), 1);
    ASSERT_EQ(registry.WriteString("Folder", f.folder.Path() + "/"), 1);
    const std::string manual = f.folder.File("Varnquil.chm");
    ASSERT_TRUE(vq::WriteFileAtomically(manual, "manual"));
    EXPECT_EQ(menu->ShowHelp(), 1);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], manual);
}

// The about box as the program makes it, with the desktop's opener: the catalogue names its
// agreement button, and the support page opens in the browser (xdg-open, here a script that
// notes what it was given) once the user agrees to connect; without an opener the user is told
// what to install.
TEST(KvGLMenuAbout, TheSupportPageOpensThroughTheDesktopOnceTheUserAgrees) {
    ShellFixture f;
    KvRegistry registry;
    ASSERT_EQ(registry.Open(false), 1);
    ASSERT_EQ(registry.WriteString("Folder", f.folder.Path() + "/"), 1);
    ASSERT_TRUE(
        vq::WriteFileAtomically(f.folder.File("Varnquil.mes"),
                                vqtest::MenuCatalogueBytes() +
                                    "SEGMENT VERSION-DLG\nLICENSE-PAGE = Licence\nSEGMENT END\n"));
    const std::string bin = f.folder.File("bin");
    const std::string noted = f.folder.File("opened.txt");
    ASSERT_TRUE(vq::CreateFolders(bin));
    ASSERT_TRUE(vq::WriteFileAtomically(bin + "/xdg-open",
                                        "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + noted + "'\n"));
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string empty = f.folder.File("empty");
    ASSERT_TRUE(vq::CreateFolders(empty));

    KvView view{f.Main().Settings()};
    KvGLMenuEnv env;
    env.view = &view;
    env.programPath = f.folder.File("Varnquil");
    f.ctx.Messages().Expect("加工機ファイルが見つかりません。\n[ ./default.mcn ]", vq::IdOk);
    KvGLMenu menu(f.Main(), f.Main().Settings(), env);
    menu.OnMenuCommand(KvCmd::kAbout);
    ASSERT_EQ(menu.Active(), menu.Panel(KvPanel::kAbout));
    vq::DialogDriver ui(*menu.Panel(KvPanel::kAbout));
    EXPECT_EQ(ui.Text(KvAboutDlg::kAgreement), "Licence");

    const char* question = "インターネットに接続しても良いですか？";
    {
        vqtest::ScopedEnv path("PATH", bin);
        f.ctx.Messages().Expect(question, vq::IdNo);
        ui.Click(KvAboutDlg::kSupportPage);
        f.ctx.Messages().Expect(question, vq::IdYes);
        ui.Click(KvAboutDlg::kSupportPage);
    }
    // The opener runs on its own; it has noted the address once it ended its line.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string opened;
    while (std::chrono::steady_clock::now() < deadline) {
        opened = vq::ReadWholeFile(noted).value_or("");
        if (opened.ends_with("\n")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(opened, std::string(KvAboutDlg::kSupportAddress) + "\n") << "opened once, on yes";

    vqtest::ScopedEnv path("PATH", empty);
    f.ctx.Messages().Expect(question, vq::IdYes);
    f.ctx.Messages().Expect(
        "サイトが開けません。\nサイトは xdg-open で開きます。xdg-utils "
        "をインストールしてください。",
        vq::IdOk);
    ui.Click(KvAboutDlg::kSupportPage);
    EXPECT_TRUE(f.ctx.Messages().AllAnswered());
}

}  // namespace
