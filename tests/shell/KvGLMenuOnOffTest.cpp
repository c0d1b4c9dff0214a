// The display on/off panel and its tool page as the dialog manager runs them over a main object:
// one-process mode, the numbered work states, the tool page across a gap in the process list,
// the coupled checks and the picks the tool page follows.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KvHintBtn.h"
#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCLoad.h"
#include "nc/program/KvNCRunEnv.h"
#include "platform/AppContext.h"
#include "platform/DialogDriver.h"
#include "project/KvProject.h"
#include "project/KvWorkData.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvOnOffDlg.h"
#include "shell/view/KvDisplayState.h"
#include "shell/view/KvView.h"
#include "shell/view/VarnquilPick.h"
#include "tests/shell/ShellTestSupport.h"
#include "tooling/KvToolDlg.h"

namespace {

using vqtest::ShellFixture;
using OOD = KvOnOffDlg;
using T = KvOnOffTool;

class KvGLMenuOnOffTest : public testing::Test {
protected:
    KvGLMenuOnOffTest() {
        KvHolder holder;
        holder.name = "BT40-H1";
        f.Main().Holders().AddHolder(holder);
        holder.name = "BT40-A2";
        f.Main().Holders().AddHolder(holder);
        f.Main().Settings().maxProc = 300;
        KvGLMenuEnv env;
        env.view = &view;
        env.display = &display;
        env.setPickMode = [this](int mode) { pickModes.push_back(mode); };
        // The machine panel is built from MACHINE-FILE, which the test folder lacks.
        f.ctx.Messages().Expect("加工機ファイルが見つかりません。\n[ ./default.mcn ]", vq::IdOk);
        menu = std::make_unique<KvGLMenu>(f.Main(), f.Main().Settings(), env);
        // The tool window saves the libraries into the test's folder, not into the working
        // folder every test program shares.
        f.Main().Settings().toolFolder = f.folder.Path();
        display.SetToolMode(KvDisplayState::kWork | KvDisplayState::kNcPaths, true);
    }

    // Loads one program per name into the next free process; an empty name leaves a process
    // without program between the others.
    void LoadPrograms(const std::vector<std::string>& names) {
        std::vector<int> gaps;
        for (const std::string& name : names) {
            const std::string path = f.Write(name.empty() ? "gap.nc" : name,
                                             {"G90 G00 X0 Y0 Z20.", "G01 Z0 F500", "X10."});
            ASSERT_EQ(f.Main().LoadNCFile(path, false, true, true, 0), 1) << name;
            if (name.empty()) gaps.push_back(Count() - 1);
        }
        for (int gap : gaps) f.Main().Project().Process(gap).ClearProgram(true);
    }
    int Count() {
        int n = 0;
        for (int p = 0; p < KvProject::kMaxProcesses; ++p) n = Program(p).IsValid() ? p + 1 : n;
        return n;
    }
    KvNCData& Program(int p) { return f.Main().Project().Process(p); }
    std::vector<int> Shown() {
        std::vector<int> shown;
        for (int p = 0; p < KvProject::kMaxProcesses; ++p) {
            if (Program(p).IsValid() && Program(p).IsVisible()) shown.push_back(p);
        }
        return shown;
    }
    KvOnOffDlg& Panel() { return *dynamic_cast<KvOnOffDlg*>(menu->Panel(KvPanel::kOnOff)); }
    // The panel from the menu, as the user opens it.
    vq::DialogDriver Open() {
        menu->OnMenuCommand(KvCmd::kOnOff);
        EXPECT_EQ(menu->Active(), &Panel());
        return vq::DialogDriver(Panel());
    }
    std::string WriteMap(const std::string& name) {
        KvZmap2 map;
        EXPECT_EQ(map.CreateBox(1, 40, 20, 5, 0.5f, 0, 0, 0, 0), 1);
        const std::string path = f.folder.File(name);
        EXPECT_EQ(map.Save(path), 1);
        return path;
    }

    ShellFixture f;
    KvView view{f.Main().Settings()};
    KvDisplayState display{f.Main().Settings(), {}};
    std::unique_ptr<KvGLMenu> menu;
    std::vector<int> pickModes;
};

TEST_F(KvGLMenuOnOffTest, OneProcessModeLeavesOnlyTheClickedProcessDrawnOnEveryTab) {
    LoadPrograms({"a.nc", "b.nc", "c.nc"});
    // A process of the third tab, loaded there directly.
    KvNCData& far = Program(249);
    ASSERT_GE(
        LoadProgram(far, f.Main().Project().NCRunEnv(), f.folder.File("a.nc"), 249, -1, 10, 0), 1);
    ASSERT_TRUE(far.IsValid());
    far.SetVisible(1);

    vq::DialogDriver ui = Open();
    EXPECT_TRUE(ui.Checked(OOD::kOneProcess));
    EXPECT_TRUE(ui.Checked(OOD::kFirstBox + 1));
    EXPECT_FALSE(ui.IsEnabled(OOD::kFirstBox + 3)) << "a process without program";
    EXPECT_EQ(ui.Text(OOD::kFirstRowLabel + 1), "No.11-20");
    const auto* hint = dynamic_cast<const KvHintBtn*>(ui.Item(OOD::kFirstBox + 1).Widget());
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->GetHintText(), "b.nc");

    // Clearing a box is no choice of one process: the others stay.
    ui.Click(OOD::kFirstBox + 1);
    EXPECT_EQ(Shown(), (std::vector<int>{0, 2, 249}));
    // Setting it leaves it alone, the process of the third tab included.
    ui.Click(OOD::kFirstBox + 1);
    EXPECT_EQ(Shown(), (std::vector<int>{1}));
    EXPECT_EQ(ui.Text(OOD::kInfo), "[2] b.nc");
    EXPECT_FALSE(ui.Checked(OOD::kFirstBox));
    EXPECT_FALSE(ui.Checked(OOD::kFirstBox + 2));

    // The third tab shows what the click left there.
    ui.Select(OOD::kTabs, 2);
    EXPECT_FALSE(ui.Checked(OOD::kFirstBox + 49));
    EXPECT_TRUE(ui.IsEnabled(OOD::kFirstBox + 49));
    EXPECT_EQ(ui.Text(OOD::kFirstRowLabel), "No.201-210");
    ui.Select(OOD::kTabs, 0);

    // Without one-process mode ("NC に連動" goes with it) a set box adds its process.
    ui.Click(OOD::kOneProcess);
    EXPECT_FALSE(ui.Checked(OOD::kWithNc));
    ui.Click(OOD::kFirstBox + 2);
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2}));
    // "NC に連動" brings one-process mode back.
    ui.Click(OOD::kLastWork).Click(OOD::kWithNc);
    EXPECT_TRUE(ui.Checked(OOD::kOneProcess));

    ui.Click(OOD::kAllOn);
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 249}));
    EXPECT_TRUE(ui.Checked(OOD::kFirstBox) && ui.Checked(OOD::kFirstBox + 2));
}

TEST_F(KvGLMenuOnOffTest, TheWorkAfterOrBeforeTheProcessIsItsNumberedWorkFile) {
    LoadPrograms({"a.nc", "b.nc", "c.nc"});
    const std::string work = WriteMap("work.zmp");
    const std::string before = WriteMap("work-02.zmp");
    const std::string after = WriteMap("work-03.zmp");
    ASSERT_EQ(f.Main().OpenFile(work, false, VarnquilGL::kReportCheck, false),
              VarnquilGL::kOpenDone);
    const KvWorkData& shown = f.Main().Project().WorkDisplay();
    ASSERT_EQ(shown.FilePath(), work);

    vq::DialogDriver ui = Open();
    // "最終ワーク" keeps the work choices off until it is cleared.
    EXPECT_FALSE(ui.IsEnabled(OOD::kAfterCut));
    ui.Click(OOD::kLastWork);
    EXPECT_TRUE(ui.IsEnabled(OOD::kAfterCut) && ui.IsEnabled(OOD::kWithNc));
    ui.Click(OOD::kAllOff);
    EXPECT_EQ(shown.FilePath(), work) << "no process chosen, no work state";

    ui.Click(OOD::kFirstBox + 2);  // the third process, after its cut
    EXPECT_EQ(shown.FilePath(), after);
    ui.Click(OOD::kBeforeCut).Click(vq::IdOk);
    EXPECT_EQ(shown.FilePath(), before);
    EXPECT_TRUE(display.flags & KvDisplayState::kWork);

    // Hidden and shown again with "ワーク表示".
    ui.Click(OOD::kShowWork);
    EXPECT_FALSE(ui.IsEnabled(OOD::kLastWork));
    ui.Click(vq::IdOk);
    EXPECT_FALSE(display.flags & KvDisplayState::kWork);
    ui.Click(OOD::kShowWork).Click(OOD::kAfterCut).Click(vq::IdOk);
    EXPECT_TRUE(display.flags & KvDisplayState::kWork);
    EXPECT_EQ(shown.FilePath(), after);

    // A state the calculation has not written (work-01) leaves the work on show.
    ui.Click(OOD::kFirstBox);
    EXPECT_EQ(Shown(), (std::vector<int>{0}));
    EXPECT_EQ(shown.FilePath(), after);
    // The work after the second process is the one before the third.
    ui.Click(OOD::kFirstBox + 1);
    EXPECT_EQ(shown.FilePath(), before);
}

TEST_F(KvGLMenuOnOffTest, TheToolPageWritesIntoTheProcessOfTheEntryAcrossAGap) {
    LoadPrograms({"a.nc", "", "c.nc", "d.nc"});
    ASSERT_FALSE(Program(1).IsValid());
    const KvCalcSetData untouched = Program(3).calc;
    vq::DialogDriver ui = Open();
    KvOnOffDlg& panel = Panel();
    ASSERT_EQ(panel.ProcessTabs(), f.Main().Settings().maxProc / 100);
    ui.Click(OOD::kAllOff).Click(OOD::kFirstBox);  // one-process mode: only the first is shown
    ui.Select(OOD::kTabs, panel.ProcessTabs());
    EXPECT_TRUE(panel.ToolTabShown());
    EXPECT_FALSE(ui.IsVisible(OOD::kFirstBox));
    EXPECT_EQ(pickModes, (std::vector<int>{VarnquilPick::kShapeInfo})) << "picks place the tool";

    vq::DialogDriver page(panel.ToolPage());
    EXPECT_EQ(page.Items(T::kProcessList),
              (std::vector<std::string>{"[1] a.nc", "[3] c.nc", "[4] d.nc"}));
    EXPECT_EQ(page.Selection(T::kProcessList), 0) << "the first process shown";
    EXPECT_EQ(page.Items(T::kHolderList), (std::vector<std::string>{"BT40-A2", "BT40-H1"}));

    // The second entry is the third process.
    page.Select(T::kProcessList, 1);
    EXPECT_EQ(panel.ToolPage().SelectedProcess(), 2);
    EXPECT_EQ(Shown(), (std::vector<int>{2}));
    page.Select(T::kHolderList, 1);
    EXPECT_TRUE(page.Checked(T::kHolderChange));
    page.SetText(T::kAngle1, "15").SetText(T::kAngle2, "30").Focus(T::kStickOut);
    EXPECT_TRUE(page.Checked(T::kTilt));
    page.SetText(T::kStickOut, "42.5").Focus(T::kAngle1);
    EXPECT_TRUE(page.Checked(T::kCalcTool));
    ui.Click(vq::IdOk);

    const KvCalcSetData& written = Program(2).calc;
    EXPECT_EQ(written.toolAngleUse, 1);
    EXPECT_DOUBLE_EQ(written.toolAngle1, 15.0);
    EXPECT_DOUBLE_EQ(written.toolAngle2, 30.0);
    EXPECT_EQ(written.calcToolUse, 1);
    EXPECT_DOUBLE_EQ(written.calcToolL, 42.5);
    EXPECT_EQ(written.calcToolHchg, 1);
    EXPECT_EQ(written.calcToolHname.Text(), "BT40-H1");
    EXPECT_EQ(Program(1).calc.calcToolHchg, 0) << "the list position is not the process";
    EXPECT_EQ(Program(3).calc.calcToolHchg, untouched.calcToolHchg);

    // Back on the process, the page shows what its program holds now.
    page.Select(T::kProcessList, 2);
    EXPECT_FALSE(page.Checked(T::kHolderChange));
    EXPECT_EQ(page.Selection(T::kHolderList), -1);
    page.Select(T::kProcessList, 1);
    EXPECT_EQ(page.Selection(T::kHolderList), 1);
    EXPECT_EQ(page.Text(T::kStickOut), "42.5");

    // Without "計算ダイアログに反映" trying a holder leaves the program as it is.
    page.Click(T::kApplyCalc).Select(T::kHolderList, 0);
    ui.Click(vq::IdOk);
    EXPECT_EQ(Program(2).calc.calcToolHname.Text(), "BT40-H1");

    // Leaving the tool page switches the tool preview off.
    display.SetToolMode(KvDisplayState::kToolPreview, true);
    ui.Select(OOD::kTabs, 0);
    EXPECT_FALSE(display.flags & KvDisplayState::kToolPreview);
    EXPECT_TRUE(ui.IsVisible(OOD::kFirstBox));
}

TEST_F(KvGLMenuOnOffTest, PicksPlaceTheToolOnlyWhileTheToolPageIsOnShow) {
    LoadPrograms({"a.nc"});
    vq::DialogDriver ui = Open();
    KvPickPanels* picks = &menu->PickPanels();
    EXPECT_FALSE(picks->FollowsPicks());
    ui.Select(OOD::kTabs, Panel().ProcessTabs());
    EXPECT_TRUE(picks->FollowsPicks());
    picks->SetToolPosition({12.5, -3.0, 40.0});
    vq::DialogDriver page(Panel().ToolPage());
    EXPECT_EQ(page.Text(T::kPositionX), "12.5");
    EXPECT_EQ(page.Text(T::kPositionY), "-3");
    EXPECT_EQ(page.Text(T::kPositionZ), "40");

    // Another panel active: the on/off panel no longer follows.
    menu->Activate(nullptr, true);
    EXPECT_FALSE(picks->FollowsPicks());
}

TEST_F(KvGLMenuOnOffTest, TheToolDialogShowsThePagesToolAndChoosesAnother) {
    LoadPrograms({"a.nc"});
    Program(0).toolName = "BALL-6.0";
    KvToolRecord ball;
    ball.name = "BALL-6.0";
    ball.diam = 6;
    ball.rad = 3;
    ASSERT_TRUE(f.Main().Tools().AppendTool(ball));
    KvToolRecord flat;
    flat.name = "D10-FLAT";
    flat.diam = 10;
    ASSERT_TRUE(f.Main().Tools().AppendTool(flat));

    // The tool window is made when the page first shows a tool, on the main object's library.
    vq::DialogDriver ui = Open();
    EXPECT_EQ(menu->Panel(KvPanel::kTools), nullptr);
    ui.Select(OOD::kTabs, Panel().ProcessTabs());
    auto* made = dynamic_cast<KvToolDlg*>(menu->Panel(KvPanel::kTools));
    ASSERT_NE(made, nullptr);
    KvToolDlg& dialog = *made;
    vq::DialogDriver page(Panel().ToolPage());
    EXPECT_EQ(page.Text(T::kToolName), "BALL-6.0");
    KvPickPanels* picks = &menu->PickPanels();
    picks->SetToolPosition({5.0, 6.0, 7.0});
    EXPECT_EQ(dialog.Position(), (std::array<double, 3>{5.0, 6.0, 7.0}));
    ui.Click(vq::IdOk);
    EXPECT_EQ(dialog.Slot(), KvToolDlg::kOnOffDialog);
    EXPECT_EQ(dialog.ToolPage().EditedRecord().name, "BALL-6.0");
    EXPECT_EQ(dialog.CurrentTab(), KvToolDlg::kHolderTab) << "a tool without holder set";
    EXPECT_TRUE(display.flags & KvDisplayState::kToolPreview);

    // "工具変更": the tool dialog's tool tab in selection mode, with the way back here.
    page.Click(T::kChooseTool);
    EXPECT_EQ(menu->Active(), &dialog);
    EXPECT_EQ(menu->Previous(), &Panel());
    EXPECT_EQ(dialog.CurrentTab(), KvToolDlg::kToolTab);
    // The panel's leave took the page's preview away; the tool window shows its own.
    EXPECT_TRUE(display.flags & KvDisplayState::kToolPreview);

    // The window's OK in this mode hands the chosen tool's name back to the page.
    vq::DialogDriver tools(dialog.ToolPage());
    int row = 0;
    while (row < tools.RowCount(KvToolSetDlg::kList) &&
           tools.Cell(KvToolSetDlg::kList, row, KvToolSetDlg::kColName) != "D10-FLAT") {
        ++row;
    }
    ASSERT_LT(row, tools.RowCount(KvToolSetDlg::kList));
    tools.SelectRows(KvToolSetDlg::kList, {row});
    vq::DialogDriver(dialog).Click(vq::IdOk);
    EXPECT_EQ(page.Text(T::kToolName), "D10-FLAT");
    EXPECT_EQ(menu->Active(), &Panel());
}

TEST_F(KvGLMenuOnOffTest, CoupledChecksAndAngleEdits) {
    LoadPrograms({"a.nc"});
    vq::DialogDriver ui = Open();
    // Some moves are always drawn.
    ui.Click(OOD::kRapid);
    EXPECT_TRUE(ui.Checked(OOD::kCutting));
    ui.Click(OOD::kCutting);
    EXPECT_TRUE(ui.Checked(OOD::kRapid)) << "clearing G01 with G00 cleared sets G00";
    EXPECT_FALSE(ui.Checked(OOD::kCutting));
    ui.Click(OOD::kOptimizedNc);
    EXPECT_EQ(display.Programs(), KvDisplayState::kOptimized);
    EXPECT_EQ(display.MoveFilter(), KvDisplayState::kRapidOnly);

    // A turn angle moved by a ten-thousandth sets the tilt; a tilt angle moved as little does
    // not.
    ui.Select(OOD::kTabs, Panel().ProcessTabs());
    vq::DialogDriver page(Panel().ToolPage());
    struct Case {
        int edit;
        const char* value;
        bool tilt;
    } cases[] = {{T::kAngle1, "0.0001", false}, {T::kAngle2, "0.0001", true}};
    for (const Case& c : cases) {
        if (page.Checked(T::kTilt)) page.Click(T::kTilt);
        page.SetText(T::kAngle1, "0").SetText(T::kAngle2, "0").Focus(T::kStickOut);
        if (page.Checked(T::kTilt)) page.Click(T::kTilt);
        page.SetText(c.edit, c.value).Focus(T::kStickOut);
        EXPECT_EQ(page.Checked(T::kTilt) != 0, c.tilt) << c.edit;
    }

    // "再作成" asks first; "閉じる" keeps the offset and leaves the panel.
    ui.AnswerMessage("NC の表示データを再計算しますか", vq::IdNo).Click(OOD::kRecreate);
    ui.Select(OOD::kTabs, 0).SetText(OOD::kOffset, "1.5").Click(vq::IdCancel);
    EXPECT_DOUBLE_EQ(f.Main().Settings().cadOffset, 1.5);
    EXPECT_EQ(menu->Active(), nullptr);
    EXPECT_FALSE(Panel().IsVisible());
}

TEST(KvOnOffDlgTabs, OneProcessTabPerHundredAndTheToolTab) {
    ShellFixture f;
    for (int maximum : {100, 300}) {
        f.Main().Settings().maxProc = maximum;
        f.ctx.Messages().Expect("加工機ファイルが見つかりません。\n[ ./default.mcn ]", vq::IdOk);
        KvGLMenu menu(f.Main(), f.Main().Settings(), {});
        auto& panel = *dynamic_cast<KvOnOffDlg*>(menu.Panel(KvPanel::kOnOff));
        std::vector<std::string> tabs{"1-100", "101-200", "201-300"};
        tabs.resize(static_cast<std::size_t>(maximum / 100));
        tabs.push_back("工具表示");
        EXPECT_EQ(vq::DialogDriver(panel).Items(OOD::kTabs), tabs);
        EXPECT_TRUE(menu.IsCommandEnabled(KvCmd::kOnOff));
    }
}

}  // namespace
