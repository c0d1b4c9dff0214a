// The tool window as the dialog manager runs it: the three tool commands, the main object's
// libraries edited in place and saved where they came from, and the tool selection of the
// calculation panel.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/KvMachineDlg.h"
#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "platform/DialogDriver.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "project/KvProject.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvCalcDlg.h"
#include "shell/panels/KvHeadDlg.h"
#include "shell/view/KvDisplayState.h"
#include "shell/view/KvView.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/ToolWindowRecords.h"
#include "tooling/KvToolDlg.h"
#include "tooling/KvToolDlg2.h"

namespace {

using W = KvToolDlg;
using TSD = KvToolSetDlg;
using Names = std::vector<std::string>;

KvToolRecord Tool(const std::string& name, int no, double diam, const std::string& holder = {}) {
    return vqtest::WindowTool(name, no, diam, holder);
}

constexpr auto Holder = vqtest::WindowHolder;

// The tests drive a manager with a view and display state of its own, and leave the busy and
// document hooks unset. Member order matters: the view, the display and the manager are built on
// the fixture's main object, so it is declared first and destroyed last, and the manager goes
// before the objects its environment points to.
class KvGLMenuToolsTest : public testing::Test {
protected:
    KvGLMenuToolsTest() {
        KvGLMenuEnv env;
        env.view = &view;
        env.display = &display;
        env.programPath = f.folder.File("Varnquil");
        // Queued before the manager is made, because its constructor builds the machine panel and
        // reports the missing file at once.
        f.ctx.Messages().Expect("加工機ファイルが見つかりません。\n[ ./default.mcn ]", vq::IdOk);
        menu = std::make_unique<KvGLMenu>(f.Main(), f.Main().Settings(), env);
        // The folder is changed only after the manager exists, so libraries written by a test
        // reach the main object through an explicit ReloadToolLibrary. Keeping it under the test
        // folder also keeps saves away from real tool files.
        f.Main().Settings().toolFolder = f.folder.File("tools");
        vq::CreateFolders(f.Main().Settings().toolFolder);
    }

    // Writes the tool and holder files "<stem>.tld" and "<stem>.hld".
    static void WriteLibraries(const std::string& stem, const std::vector<KvToolRecord>& tools,
                               const std::vector<KvHolder>& holders) {
        vq::CreateFolders(vq::FolderOf(stem));
        KvToolLibrary library;
        for (KvToolRecord tool : tools) {
            // The wanted number is noted before the append and put back on the stored record, so
            // the file holds the test's number even if appending assigns another.
            const int number = tool.no;
            // A failed ASSERT leaves only this helper, not the test that called it; the test goes
            // on and has to notice through its own checks, such as the one on the reload.
            ASSERT_TRUE(library.AppendTool(tool));
            library.Tools().back().no = number;
        }
        ASSERT_EQ(library.WriteToolFile(stem + ".tld", true), 1);
        KvHolderLibrary holderLibrary;
        for (const KvHolder& holder : holders) ASSERT_GE(holderLibrary.AddHolder(holder), 0);
        ASSERT_EQ(holderLibrary.WriteFile(stem + ".hld", true), 1);
    }
    // The stem of the shared libraries, without an extension: WriteLibraries adds ".tld" and
    // ".hld". Tests that set toolFolderFlag to 1 use files beside the project instead.
    std::string Shared() { return f.Main().Settings().toolFolder + "/Varnquil"; }

    // Null until a tool command has made the window, so callers check it after sending the
    // command.
    W* Window() const { return dynamic_cast<W*>(menu->Panel(KvPanel::kTools)); }

    vqtest::ShellFixture f;
    KvView view{f.Main().Settings()};
    KvDisplayState display{f.Main().Settings(), [](int, const std::string&) {}};
    std::unique_ptr<KvGLMenu> menu;
};

// The first command creates the window and the other two must reuse it, which the pointer kept
// from the first round proves. Each round also checks registration mode: the close button shows
// and OK does not.
TEST_F(KvGLMenuToolsTest, EachToolCommandOpensTheOneWindowOnItsTab) {
    WriteLibraries(Shared(), {Tool("A", 1, 10, "H1"), Tool("B", 2, 6)}, {Holder("H1", 30)});
    ASSERT_EQ(f.Main().ReloadToolLibrary(), 1);
    EXPECT_EQ(Window(), nullptr);  // nothing made before it is asked for

    struct Case {
        int command;
        int tab;
    };
    const Case cases[] = {{KvCmd::kHolderSets, W::kSetTab},
                          {KvCmd::kChuckHolders, W::kHolderTab},
                          {KvCmd::kTools, W::kToolTab}};
    W* first = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        menu->OnMenuCommand(c.command);
        W* window = Window();
        ASSERT_NE(window, nullptr);
        if (!first) first = window;
        EXPECT_EQ(window, first);
        EXPECT_EQ(menu->Active(), window);
        EXPECT_TRUE(window->IsVisible());
        EXPECT_EQ(window->CurrentTab(), c.tab);
        EXPECT_EQ(window->StatusText(0), "工具登録モード");
        vq::DialogDriver ui(*window);
        EXPECT_TRUE(ui.IsVisible(W::kClose));
        EXPECT_FALSE(ui.IsVisible(vq::IdOk));
        // Masked, since other display bits may be set as well; the check after closing compares
        // the whole value and so proves the preview bit is gone.
        EXPECT_EQ(display.flags & KvDisplayState::kToolPreview, KvDisplayState::kToolPreview);
    }
    // The window lists the main object's library, the one the calculation reads.
    EXPECT_EQ(&Window()->ToolPage().Library(), &f.Main().Tools());
    // Addresses are compared, not contents: a page working on a copy would list the same rows but
    // its edits would not reach the calculation.
    EXPECT_EQ(&Window()->HolderPage().Library(), &f.Main().Holders());
    EXPECT_EQ(vq::DialogDriver(Window()->ToolPage()).RowCount(TSD::kList), 2);
    EXPECT_EQ(f.Main().ToolWindow(), Window());

    vq::DialogDriver(*Window()).Click(W::kClose);
    EXPECT_FALSE(Window()->IsVisible());
    EXPECT_EQ(display.flags, KvDisplayState::kWork | KvDisplayState::kNcPaths);
}

TEST_F(KvGLMenuToolsTest, AnEditReachesTheMainLibraryAndClosingSavesItWhereItWasLoaded) {
    // The project keeps its own tools beside its file.
    vq::CreateFolders(f.folder.File("work"));
    KvProject& project = f.Main().Project();
    project.toolFolderFlag = 1;
    // Writing the project gives it a path, p1.prj in the work folder, and the libraries written
    // next share that stem, so the reload can find them as the project's own.
    ASSERT_EQ(project.WriteFile(f.folder.File("work/p1.prj")), 1);
    WriteLibraries(f.folder.File("work/p1"), {Tool("A", 1, 10)}, {Holder("H1", 30)});
    ASSERT_EQ(f.Main().ReloadToolLibrary(), 1);

    KvToolDlg2& picker = menu->CalcPanel()->ToolPicker();
    // Loading the picker first means the changed mark checked below comes from the edit and not
    // from a picker that was never filled.
    picker.ReloadData(0);
    menu->OnMenuCommand(KvCmd::kTools);
    ASSERT_NE(Window(), nullptr);
    vq::DialogDriver tools(Window()->ToolPage());
    tools.Click(TSD::kEdit).SetText(TSD::kName, "NEW").Click(TSD::kAddUpdate);
    EXPECT_GE(f.Main().Tools().FindTool("NEW"), 0);
    EXPECT_EQ(picker.IsChanged(), 1);  // the calculation's picker reads the files again
    // A holder stored on its page joins the tool page's holder choice at once.
    vq::DialogDriver(Window()->HolderPage())
        .SetText(KvHolderSetDlg::kName, "H2")
        .Click(KvHolderSetDlg::kAddUpdate);
    EXPECT_EQ(tools.Items(TSD::kHolder), (Names{"H1", "H2"}));
    vq::DialogDriver(*Window()).Click(W::kClose);
    // A missing file reads as an empty string, so the search fails the test cleanly when closing
    // saved nothing.
    const std::string saved = vq::ReadWholeFile(f.folder.File("work/p1.tld")).value_or("");
    EXPECT_NE(saved.find("NAME = NEW"), std::string::npos);
    EXPECT_NE(vq::ReadWholeFile(f.folder.File("work/p1.hld")).value_or("").find("NAME = H2"),
              std::string::npos);
    // This test never writes the shared files, so their presence would mean that closing saved to
    // the wrong place.
    EXPECT_FALSE(vq::FileExists(Shared() + ".tld"));
    EXPECT_FALSE(vq::FileExists(Shared() + ".hld"));

    // A reload of the project's libraries refills the window's list.
    WriteLibraries(f.folder.File("work/p1"), {Tool("C", 1, 8), Tool("D", 2, 8), Tool("E", 3, 8)},
                   {});
    // The window is hidden by now but not destroyed, so the driver made before closing still reads
    // the same page. Three tools differ from the earlier content, which makes a stale list show up
    // in the count.
    ASSERT_EQ(f.Main().ReloadToolLibrary(), 1);
    EXPECT_EQ(tools.RowCount(TSD::kList), 3);
    EXPECT_EQ(tools.Cell(TSD::kList, 0, TSD::kColName), "C");
}

// The machine panel's pockets name their tools with the calculation panel's picker.
TEST_F(KvGLMenuToolsTest, APocketTakesTheToolChosenInThePicker) {
    vq::CreateFolders(f.folder.File("work"));
    KvProject& project = f.Main().Project();
    project.toolFolderFlag = 1;
    ASSERT_EQ(project.WriteFile(f.folder.File("work/p1.prj")), 1);
    WriteLibraries(f.folder.File("work/p1"), {Tool("A", 1, 10, "H1"), Tool("B", 2, 6, "H1")},
                   {Holder("H1", 30)});
    // The picker offers the libraries the program holds: those of the project's own files.
    ASSERT_EQ(f.Main().ReloadToolLibrary(), 1);
    KvToolDlg2& picker = menu->CalcPanel()->ToolPicker();
    menu->OnMenuCommand(KvCmd::kMachine);
    auto* machine = dynamic_cast<KvMachineDlg*>(menu->Panel(KvPanel::kMachine));
    ASSERT_NE(machine, nullptr);
    KvMachineATC& pockets = machine->AtcPage();
    // Queued before the click, because the picker runs modally inside it. Rows count from 0, so
    // row 1 is tool B; the row is chosen on the picker's inner page and confirmed on the picker
    // itself.
    f.ctx.Dialogs().ExpectModal(KvToolDlg2::kTemplateId, [&picker](vq::DialogDriver& ui) {
        vq::DialogDriver(picker.ToolPage()).Select(TSD::kList, 1);
        ui.Click(vq::IdOk);
    });
    vq::DialogDriver(pockets).Click(KvMachineATC::kFirstSelect);
    ASSERT_NE(pockets.Table().GetEntry(0), nullptr);
    // Both the stored table and the text field are checked, since either could change without the
    // other.
    EXPECT_EQ(pockets.Table().GetEntry(0)->toolName, "B");
    EXPECT_EQ(vq::DialogDriver(pockets).Text(KvMachineATC::kFirstName), "B");
}

// The two programs become steps 0 and 1, and the tool is chosen for step 0 twice: first abandoned
// through the tool menu command, then confirmed with OK. Step 1's visibility shows whether each
// way out restores the display.
TEST_F(KvGLMenuToolsTest, ChoosingAToolForAStepOfTheCalculationPanelSetsTheStepsTool) {
    WriteLibraries(Shared(), {Tool("A", 1, 10, "H1"), Tool("B", 2, 6, "H1")}, {Holder("H1", 30)});
    ASSERT_EQ(f.Main().ReloadToolLibrary(), 1);
    KvProject& project = f.Main().Project();
    for (const char* name : {"a.nc", "b.nc"}) {
        ASSERT_EQ(f.Main().LoadNCFile(f.Write(name, {"G00X0Y0Z10", "M30"}), true, true, true, 2),
                  1);
    }
    menu->OnMenuCommand(KvCmd::kCalc);
    KvCalcDlg* calc = menu->CalcPanel();
    ASSERT_NE(calc, nullptr);
    vq::DialogDriver ui(*calc);
    ui.Focus(KvCalcDlg::kFirstToolText).SetText(KvCalcDlg::kFirstToolText, "A");
    ui.Click(KvCalcDlg::kFirstToolChange);

    W* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(menu->Active(), window);
    // The step is counted from 1 here, so Process(0) reads as No.1. The loaded program has no T
    // word and the text shows T=0.
    EXPECT_EQ(window->StatusText(0), "工具選択モード : No.1  [ a.nc ]  T=0");
    EXPECT_EQ(window->ToolPage().EditedRecord().name, "A");
    EXPECT_FALSE(window->ToolPage().Preview().Triangles().empty());
    // Only the step's program shows while its tool is chosen; the tool menu command brings the
    // other back before the window changes to registration.
    EXPECT_EQ(project.Process(1).IsVisible(), 0);
    menu->OnMenuCommand(KvCmd::kTools);
    EXPECT_EQ(project.Process(1).IsVisible(), 1);
    EXPECT_EQ(window->Slot(), W::kRegistration);

    menu->OnMenuCommand(KvCmd::kCalc);
    ui.Click(KvCalcDlg::kFirstToolChange);
    EXPECT_EQ(project.Process(1).IsVisible(), 0);
    // With the angle in use, confirming a tool raises the question queued below. After No the flag
    // is still 1, yet the tool is taken all the same.
    project.Process(0).calc.toolAngleUse = 1;
    vq::DialogDriver(window->ToolPage()).SelectRows(TSD::kList, {1});
    f.ctx.Messages().Expect("計算ダイアログの傾斜角度を使用しますか？", vq::IdNo);
    vq::DialogDriver(*window).Click(vq::IdOk);
    EXPECT_EQ(project.Process(0).toolName, "B");
    EXPECT_EQ(project.Process(0).calc.toolAngleUse, 1);
    // The diameter comes from B's record: 6, where A has 10, so a name changed without its data
    // would fail here.
    EXPECT_DOUBLE_EQ(project.Process(0).toolDiameter, 6);
    EXPECT_EQ(menu->Active(), calc);
    EXPECT_FALSE(window->IsVisible());
    EXPECT_EQ(project.Process(1).IsVisible(), 1);
    EXPECT_EQ(ui.Text(KvCalcDlg::kFirstToolText), "B");
}

// The head names offered by the machine panel and the calculation panel's head dialog are the
// holders of the library the tool window edits, after the entry that clears the name.
TEST_F(KvGLMenuToolsTest, TheHeadListsOfferTheLibrarysHolders) {
    WriteLibraries(Shared(), {Tool("A", 1, 10)}, {Holder("HEAD-A", 30), Holder("HEAD-B", 40)});
    ASSERT_EQ(f.Main().ReloadToolLibrary(), 1);
    const std::vector<std::string> expected{"ヘッド名消去", "HEAD-A", "HEAD-B"};

    auto* machine = dynamic_cast<KvMachineDlg*>(menu->Panel(KvPanel::kMachine));
    ASSERT_NE(machine, nullptr);
    // The manager built this panel before the libraries were loaded, so the list is filled again
    // to pick up the holders.
    machine->WorkPage().FillHeadNames();
    EXPECT_EQ(vq::DialogDriver(machine->WorkPage()).Items(KvMachineWorkPage::kHeadName), expected);

    menu->OnMenuCommand(KvCmd::kCalc);
    ASSERT_NE(menu->CalcPanel(), nullptr);
    // Kept outside the handler because the dialog's list is read only while it runs. If the dialog
    // never opened, this stays empty and the comparison fails.
    std::vector<std::string> offered;
    f.ctx.Dialogs().ExpectModal(KvHeadDlg::kTemplateId, [&](vq::DialogDriver& heads) {
        offered = heads.Items(KvHeadDlg::kHeadList);
        heads.Click(vq::IdCancel);
    });
    vq::DialogDriver(*menu->CalcPanel()).Click(KvCalcDlg::kHeads);
    EXPECT_EQ(offered, expected);
}

}  // namespace
