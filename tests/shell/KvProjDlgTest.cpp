// The project panel driven through the dialog manager on a main object: opening the fixture
// project, editing its NC list and saving it, a project with a gap in its processes, start
// positions from the programs' return positions and a save that cannot be written.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/KvBase.h"
#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "platform/DialogDriver.h"
#include "platform/FileIo.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvAlterWorkDlg.h"
#include "shell/panels/KvCalcDlg.h"
#include "shell/panels/KvProjDlg.h"
#include "shell/panels/KvProjectNewDlg.h"
#include "shell/view/KvView.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/CalcFixtureProject.h"

namespace {

using PD = KvProjDlg;
using vqtest::ShellFixture;

constexpr const char* kStartQuestion = "NC の復帰位置から工具初期位置を計算しますか";

class KvProjDlgTest : public testing::Test {
protected:
    KvProjDlgTest() {
        KvGLMenuEnv env;
        env.view = &view;
        env.programPath = f.folder.File("Varnquil");
        // The machine panel is built from MACHINE-FILE, which the test folder lacks.
        f.ctx.Messages().Expect("加工機ファイルが見つかりません。\n[ ./default.mcn ]", vq::IdOk);
        menu = std::make_unique<KvGLMenu>(f.Main(), f.Main().Settings(), env);
        panel = menu->ProjectPanel();
        fixture.Write(f.folder.File("job"));
    }

    KvProject& Project() { return f.Main().Project(); }

    // Opens through the menu's open command, as a user would.
    void OpenThroughMenu(const std::string& path) {
        // The choice is queued first because the command asks for it at once. A failed ASSERT
        // leaves only this helper, not the calling test, so later checks still run.
        f.ctx.Choosers().ExpectFiles({path});
        menu->OnMenuCommand(KvCmd::kProjectOpen);
        ASSERT_EQ(menu->Active(), panel);
    }

    // An NC program in the fixture's NC folder; its path.
    std::string WriteNc(const std::string& name, const std::vector<std::string>& lines) {
        // Lines are joined with CRLF, and the last one gets it too. A failed write is reported
        // with EXPECT because ASSERT cannot be used in a function that returns a value.
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        const std::string path = fixture.NcPath(name);
        EXPECT_TRUE(vq::WriteFileAtomically(path, text));
        return path;
    }

    // A project of the fixture's machine with the NC files at the given process numbers.
    std::string WriteProject(const std::string& name,
                             const std::vector<std::pair<int, std::string>>& processes) {
        // PROCESS numbers count from one while project slots count from zero, so process 3 is read
        // into slot 2. NC-COUNT is the number of entries, not the highest number: processes 1 and
        // 3 give a count of 2.
        std::string text =
            "#\r\n# Project File\r\n#\r\nMACHINE-FILE = mill.mcn\r\nSEGMENT COMMON\r\n"
            "TOOL-INIT-X = 0.000000\r\nTOOL-INIT-Y = 0.000000\r\nTOOL-INIT-Z = 50.000000\r\n"
            "SEGMENT END\r\nNC-COUNT = " +
            std::to_string(processes.size()) + "\r\n";
        for (const auto& [number, file] : processes) {
            // The NC path is written relative to the project and with backslashes, so opening also
            // depends on their conversion to a usable path.
            text += "#\r\nPROCESS = " + std::to_string(number) + "\r\nNC-FILE = .\\nc\\" + file +
                    "\r\n";
        }
        text += "WIZ-TOOL-FOLDER = .\\tools\\\\\r\n";
        const std::string path = vq::AppendPath(fixture.folder, name);
        EXPECT_TRUE(vq::WriteFileAtomically(path, text));
        return path;
    }

    // The order is that of the processes in the fixture project, since tests compare this list
    // with the NC list line by line. Adding or moving a fixture program shifts the line numbers
    // used below.
    std::vector<std::string> FixtureNames() const {
        std::vector<std::string> names{"pocket.nc", "sub.nc"};
        for (const std::string& part : fixture.finishParts) names.push_back(GetFileNameExt(part));
        return names;
    }

    // The order of these members matters. The view takes the settings of f, and the menu takes the
    // main object and the address of the view, so both must be built before the menu and outlive
    // it. Members are destroyed in reverse order, which keeps this true at the end of a test.
    // panel is only borrowed from the menu.
    ShellFixture f;
    KvView view{f.Main().Settings()};
    std::unique_ptr<KvGLMenu> menu;
    KvProjDlg* panel = nullptr;
    vqtest::CalcFixture fixture;
};

TEST_F(KvProjDlgTest, OpeningTheFixtureShowsItsProcessesNameAndMachine) {
    OpenThroughMenu(fixture.ProjectPath());
    vq::DialogDriver ui(*panel);
    EXPECT_EQ(ui.Items(PD::kNcList), FixtureNames());
    EXPECT_EQ(ui.Text(PD::kName), "job");
    EXPECT_EQ(ui.Text(PD::kMachineName), "mill");
    EXPECT_EQ(ui.Text(PD::kWorkPath), fixture.WorkPath());
    // Opening selects no line, so the NC information needs the explicit selection below before it
    // has a program to describe.
    EXPECT_EQ(ui.Selection(PD::kNcList), -1);
    EXPECT_EQ(f.Main().Settings().recentProjects[0], fixture.ProjectPath());

    ui.Select(PD::kNcList, 0);
    const std::string info = ui.Text(PD::kNcInfo);
    // With a start position of 0, rfind can match only at the front, which makes this a prefix
    // check: the information has to begin with the full path of the program.
    EXPECT_EQ(info.rfind(fixture.NcPath("pocket.nc") + "\r\n", 0), 0u) << info;
    EXPECT_NE(info.find("G01/2/3\t: 距離 "), std::string::npos) << info;
}

TEST_F(KvProjDlgTest, AMissingMachineFileIsToldOnceWhenTheProjectOpens) {
    // The project still names mill.mcn after the file is gone. The error is reported, yet the open
    // goes on and the NC list is filled as usual.
    std::filesystem::remove(vq::AppendPath(fixture.ToolFolder(), "mill.mcn"));
    f.ctx.Messages().Expect("加工機ファイル mill.mcn 読み込み時にエラーが発生しました。", vq::IdOk);
    OpenThroughMenu(fixture.ProjectPath());
    EXPECT_EQ(vq::DialogDriver(*panel).Items(PD::kNcList), FixtureNames());
    // Coming back to the panel later tells it again.
    menu->OnMenuCommand(KvCmd::kAbout);
    f.ctx.Messages().Expect("加工機ファイル mill.mcn 読み込み時にエラーが発生しました。", vq::IdOk);
    menu->OnMenuCommand(KvCmd::kProjectDetail);
}

TEST_F(KvProjDlgTest, ADroppedProjectOpensThroughThePanel) {
    // No file choice is queued, because the dropped path itself names the project.
    menu->OnDropFiles({fixture.ProjectPath()});
    EXPECT_EQ(f.Main().Settings().recentProjects[0], fixture.ProjectPath());
    EXPECT_EQ(vq::DialogDriver(*panel).Items(PD::kNcList), FixtureNames());
}

TEST_F(KvProjDlgTest, TheFourthSheetVariantShowsStockSettingsInsteadOfTheReverseSide) {
    for (const int variant : {-1, 4, 8}) {
        SCOPED_TRACE(variant);
        f.Main().Settings().csvType = variant;
        // The window is built again after each change of csvType, so that its controls are set up
        // under the new value. The panel object stays the same, and the pointer remains good.
        panel->Destroy();
        panel->Create();
        vq::DialogDriver ui(*panel);
        EXPECT_EQ(ui.IsVisible(PD::kStockSettings), variant == 4);
        EXPECT_EQ(ui.IsVisible(PD::kReverseSide), variant != 4);
    }
    // The reverse side is registered in its own modal dialog over the panel.
    f.ctx.Dialogs().ExpectModal(KvAlterWorkDlg::kTemplateId,
                                [](vq::DialogDriver& ui) { ui.Click(vq::IdCancel); });
    // The loop ended with variant 8, so the reverse side button is visible here. Ending it with 4
    // would leave the stock settings button in its place.
    vq::DialogDriver(*panel).Click(PD::kReverseSide);
    EXPECT_EQ(f.ctx.Dialogs().ModalsRun().back(), KvAlterWorkDlg::kTemplateId);
}

TEST_F(KvProjDlgTest, StockSettingsOpensThePerProcessStockPanel) {
    // Variant 4 has to be set before the window is rebuilt, because only then is the stock
    // settings button shown.
    f.Main().Settings().csvType = 4;
    panel->Destroy();
    panel->Create();
    OpenThroughMenu(fixture.ProjectPath());
    vq::DialogDriver(*panel).Click(PD::kStockSettings);
    ASSERT_NE(menu->Panel(KvPanel::kStockSettings), nullptr);
    EXPECT_EQ(menu->Active(), menu->Panel(KvPanel::kStockSettings));
    EXPECT_EQ(menu->Previous(), panel);
}

TEST_F(KvProjDlgTest, CopyTakesTheNameAndFolderIntoTheNewProjectPanel) {
    OpenThroughMenu(fixture.ProjectPath());
    // The name is typed but not confirmed with OK. The copy must therefore take the text of the
    // control, as the project itself was opened as job.
    vq::DialogDriver(*panel).SetText(PD::kName, "job-copy").Click(PD::kCopyProject);
    auto* copy = dynamic_cast<KvProjectNewDlg*>(menu->Panel(KvPanel::kProjectNew));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(menu->Active(), copy);
    EXPECT_EQ(copy->GetMode(), KvProjectNewDlg::kCopy);
    vq::DialogDriver ui(*copy);
    EXPECT_EQ(ui.Text(KvProjectNewDlg::kName), "job-copy");
    EXPECT_EQ(ui.Text(KvProjectNewDlg::kFolder), Project().naming.folder);
    EXPECT_NE(menu->Previous(), panel) << "the copy does not lead back to the project panel";
}

TEST_F(KvProjDlgTest, MergedSubProgramsAreShownInTheProjectPanel) {
    OpenThroughMenu(fixture.ProjectPath());
    menu->OnMenuCommand(KvCmd::kCalc);
    ASSERT_EQ(menu->Active(), menu->Panel(KvPanel::kCalc));
    // The question comes first and the report of the written file second, and both have to be
    // queued before the command runs. Merging replaces the whole list by the single program
    // Merge.ncd and brings the project panel back to the front.
    f.ctx.Messages().Expect("サブプロを結合して再読み込みしますか？", vq::IdYes);
    f.ctx.Messages().Expect(
        vq::AppendPath(fixture.folder, "Merge.ncd") + " (12行) を作成しました。", vq::IdOk);
    menu->Panel(KvPanel::kCalc)->UserCommand(KvCalcDlg::kMergeSubprograms);
    EXPECT_EQ(menu->Active(), panel);
    EXPECT_EQ(vq::DialogDriver(*panel).Items(PD::kNcList), std::vector<std::string>{"Merge.ncd"});
}

TEST_F(KvProjDlgTest, AnEditedListIsSavedAndReadBackInTheSameSlots) {
    const std::string first = WriteNc("extra1.nc", {"%", "O0101", "G90 G00 X10. Y10. Z30.",
                                                    "G01 Z5. F300", "X40.", "G00 Z30.", "M30"});
    const std::string second = WriteNc("extra2.nc", {"%", "O0102", "G90 G00 X15. Y15. Z30.",
                                                     "G01 Z6. F300", "Y40.", "G00 Z30.", "M30"});
    OpenThroughMenu(fixture.ProjectPath());
    vq::DialogDriver ui(*panel);
    const int before = static_cast<int>(FixtureNames().size());

    // A file that cannot be read is told and adds nothing; the others still load.
    const std::string missing = fixture.NcPath("missing.nc");
    // The unreadable file stands between two good ones, so the count of before + 2 shows that
    // loading goes on after the failure and leaves no empty line for it.
    f.ctx.Choosers().ExpectFiles({first, missing, second});
    ui.AnswerMessage("ファイルが使用できません。\n[ " + missing + " ]", vq::IdOk).Click(PD::kAdd);
    ASSERT_EQ(ui.Items(PD::kNcList).size(), static_cast<std::size_t>(before + 2));
    EXPECT_EQ(Project().naming.modified, 1);

    // extra2 up above extra1, then extra1 (now last) removed.
    ui.Select(PD::kNcList, before + 1).Click(PD::kUp);
    EXPECT_EQ(ui.Selection(PD::kNcList), before);
    ui.Select(PD::kNcList, before + 1).Click(PD::kDelete);
    std::vector<std::string> expected = FixtureNames();
    expected.push_back("extra2.nc");
    EXPECT_EQ(ui.Items(PD::kNcList), expected);
    // This is a copy taken before saving. It is compared after the project is read again from
    // disk, so it must not change with the reload.
    const std::vector<KvNcListLine> edited = Project().NcListLines();

    // The project keeps its name job, whose file already exists, so saving asks before it
    // overwrites. The next test gets no such question because its name is new.
    f.ctx.Messages().Expect("[ job ] 同じ名称のプロジェクトファイルが存在します。上書きしますか",
                            vq::IdYes);
    ui.Click(vq::IdOk);
    EXPECT_EQ(Project().naming.modified, 0);
    EXPECT_EQ(menu->Active(), menu->Panel(KvPanel::kCalc));

    ASSERT_EQ(panel->OpenProject(fixture.ProjectPath()), 1);
    EXPECT_EQ(Project().NcListLines(), edited);
    // The index before is the first slot after the fixture programs, where extra2 must return with
    // its content loaded and not just its path.
    EXPECT_EQ(Project().Process(before).FilePath(), second);
    EXPECT_TRUE(Project().Process(before).IsValid());
    EXPECT_EQ(ui.Items(PD::kNcList), expected);
}

TEST_F(KvProjDlgTest, UpOnTheFirstAndDownOnTheLastLineChangeNothing) {
    OpenThroughMenu(fixture.ProjectPath());
    vq::DialogDriver ui(*panel);
    const std::vector<KvNcListLine> lines = Project().NcListLines();
    const int last = static_cast<int>(lines.size()) - 1;
    ui.Select(PD::kNcList, 0).Click(PD::kUp);
    ui.Select(PD::kNcList, last).Click(PD::kDown);
    EXPECT_EQ(Project().NcListLines(), lines);
    EXPECT_EQ(ui.Selection(PD::kNcList), last);
}

TEST_F(KvProjDlgTest, DeletingALineKeepsTheOrderAndDeletingAllAsksFirst) {
    OpenThroughMenu(fixture.ProjectPath());
    vq::DialogDriver ui(*panel);
    std::vector<std::string> names = FixtureNames();
    ASSERT_EQ(names.size(), 5u);
    ui.Select(PD::kNcList, 2).Click(PD::kDelete);
    names.erase(names.begin() + 2);
    EXPECT_EQ(ui.Items(PD::kNcList), names);
    EXPECT_EQ(ui.Selection(PD::kNcList), 2);
    EXPECT_EQ(panel->SelectedLine(), 2);
    EXPECT_FALSE(Project().Process(4).IsValid()) << "the last slot empties";

    ui.AnswerMessage("全 NC を消去して良いですか。", vq::IdNo).Click(PD::kDeleteAll);
    EXPECT_EQ(ui.Items(PD::kNcList), names);
    ui.AnswerMessage("全 NC を消去して良いですか。", vq::IdYes).Click(PD::kDeleteAll);
    EXPECT_TRUE(ui.Items(PD::kNcList).empty());
    EXPECT_TRUE(Project().NcListLines().empty());
    EXPECT_EQ(ui.Text(PD::kNcInfo), "");
}

TEST_F(KvProjDlgTest, RenamingAndOkSavesANewFileAndKeepsTheOld) {
    // With projectFolder at 0 the renamed project is expected directly in the folder, as job2.prj.
    // The next test leaves this setting alone and expects a folder A12 around A12.prj.
    f.Main().Settings().projectFolder = 0;
    OpenThroughMenu(fixture.ProjectPath());
    const std::optional<std::string> old = vq::ReadWholeFile(fixture.ProjectPath());
    vq::DialogDriver ui(*panel);
    ui.SetText(PD::kName, "job2").Click(vq::IdOk);
    const std::string renamed = vq::AppendPath(fixture.folder, "job2.prj");
    EXPECT_TRUE(vq::FileExists(renamed));
    EXPECT_EQ(Project().GetPath(), renamed);
    EXPECT_EQ(Project().naming.modified, 0);
    EXPECT_EQ(vq::ReadWholeFile(fixture.ProjectPath()), old);
    EXPECT_EQ(menu->Active(), menu->Panel(KvPanel::kCalc));
}

TEST_F(KvProjDlgTest, ANamedNewProjectLeftForAnotherPanelIsSavedInItsOwnFolder) {
    Project().naming.folder = fixture.folder;
    // No project has been opened here, so the machine is still default.mcn, which cannot be read.
    // Showing the panel reports that, and the message must be queued first.
    f.ctx.Messages().Expect("加工機ファイル default.mcn 読み込み時にエラーが発生しました。",
                            vq::IdOk);
    menu->OnMenuCommand(KvCmd::kProjectDetail);
    vq::DialogDriver ui(*panel);
    ui.SetText(PD::kName, "A12");
    // Leaving the panel takes over the typed name and settles the project path. The target is the
    // project folder, then A12, then A12.prj, so the name appears twice.
    menu->OnMenuCommand(KvCmd::kAbout);
    const std::string target = vq::AppendPath(vq::AppendPath(fixture.folder, "A12"), "A12.prj");
    EXPECT_EQ(Project().GetPath(), target);
    ASSERT_EQ(panel->SaveProject(KvProject::kSaveReport), 1);
    EXPECT_TRUE(vq::FileExists(target)) << "the project's folder is made on the first save";
}

TEST_F(KvProjDlgTest, ClosingANamelessChangedProjectAsksBeforeItIsDropped) {
    OpenThroughMenu(fixture.ProjectPath());
    vq::DialogDriver ui(*panel);
    // The flag is set directly, so the list stays as it was opened and can be compared after the
    // refused close.
    Project().naming.modified = 1;
    const std::vector<KvNcListLine> lines = Project().NcListLines();
    ui.SetText(PD::kName, "");
    // Answering no cancels the close: the panel stays active and the programs stay loaded.
    // Answering yes below empties the list and the path and closes the panel.
    ui.AnswerMessage("プロジェクト名が入力されていません。消去しますか。", vq::IdNo)
        .Click(vq::IdCancel);
    EXPECT_EQ(menu->Active(), panel);
    EXPECT_EQ(Project().NcListLines(), lines);

    ui.AnswerMessage("プロジェクト名が入力されていません。消去しますか。", vq::IdYes)
        .Click(vq::IdCancel);
    EXPECT_EQ(menu->Active(), nullptr);
    EXPECT_TRUE(Project().NcListLines().empty());
    EXPECT_EQ(Project().GetPath(), "");
}

TEST_F(KvProjDlgTest, EachProcessKeepsTheEditedStartWithTheSelectedProgram) {
    OpenThroughMenu(fixture.ProjectPath());
    vq::DialogDriver ui(*panel);
    ui.Click(PD::kEachProcess);
    ASSERT_EQ(Project().common.initSepa, 0) << "the project follows on OK or close";
    ui.Select(PD::kNcList, 1).SetText(PD::kStartZ, "80");
    // Switching back stores the edit into the selected program and shows the common start.
    ui.Click(PD::kEachProcess);
    EXPECT_DOUBLE_EQ(Project().Process(1).calc.toolInitSz, 80.0);
    EXPECT_EQ(ui.Text(PD::kStartZ), "50");
    // Switching on stores the edit into the common start.
    ui.SetText(PD::kStartZ, "60").Click(PD::kEachProcess);
    EXPECT_DOUBLE_EQ(Project().common.toolInitZ, 60.0);
    EXPECT_EQ(ui.Text(PD::kStartZ), "80");
}

TEST_F(KvProjDlgTest, TheWorkAndProductButtonsTakeTheChosenZmaps) {
    OpenThroughMenu(fixture.ProjectPath());
    const std::string copy = vq::AppendPath(fixture.folder, "other.zmp");
    // The copy has the same content under another name, so the checks compare paths to see which
    // file was taken.
    std::filesystem::copy_file(fixture.WorkPath(), copy);
    vq::DialogDriver ui(*panel);
    f.ctx.Choosers().ExpectFiles({copy});
    ui.Click(PD::kUncutWork);
    EXPECT_EQ(Project().workPath, copy);
    EXPECT_EQ(ui.Text(PD::kWorkPath), copy);
    EXPECT_EQ(ui.Text(PD::kDisplayPath), copy);
    EXPECT_EQ(Project().WorkDisplay().FilePath(), copy);
    EXPECT_EQ(Project().naming.modified, 1);

    // The product gets the original work file while the work already points to the copy. With two
    // different paths, a button that wrote to the wrong one would show.
    f.ctx.Choosers().ExpectFiles({fixture.WorkPath()});
    ui.Click(PD::kProductShape);
    EXPECT_EQ(ui.Text(PD::kProductPath), fixture.WorkPath());
    EXPECT_EQ(Project().ProductDisplay().FilePath(), fixture.WorkPath());
    EXPECT_EQ(Project().workPath, copy) << "the product leaves the work alone";
}

TEST_F(KvProjDlgTest, TheOptimizedProgramsAreTheNumberedFilesBesideTheNcFiles) {
    // Without loaded programs the command only reports that fact. It asks no question, so this is
    // the one message queued.
    f.ctx.Messages().Expect("NC ファイルが読み込まれていません。", vq::IdOk);
    panel->UserCommand(PD::kOptimizedNc);  // the button is hidden; its command still works

    OpenThroughMenu(fixture.ProjectPath());
    const std::vector<KvNcListLine> lines = Project().NcListLines();
    for (const KvNcListLine& line : lines) {
        const std::string nc = Project().Process(line.slot).FilePath();
        // The number goes before the extension: pocket.nc with 1 becomes pocket-01.nc, the name
        // looked for in the NC information below.
        std::filesystem::copy_file(nc, MakeNumberedPath(nc, 1));
    }
    f.ctx.Messages().Expect("最適化 NC を読みこんで良いですか", vq::IdYes);
    panel->UserCommand(PD::kOptimizedNc);
    // The slot of each line is used rather than its position in the list, since the two differ
    // when a project has a gap in its processes.
    for (const KvNcListLine& line : lines) {
        EXPECT_TRUE(Project().Optimized(line.slot).IsValid()) << line.name;
    }
    vq::DialogDriver ui(*panel);
    ui.Select(PD::kNcList, 0);
    EXPECT_NE(ui.Text(PD::kNcInfo).find("\t\t(pocket-01.nc : "), std::string::npos)
        << ui.Text(PD::kNcInfo);

    // A second call finds the optimized programs already loaded and asks another question.
    // Answering no ends it without a reload.
    f.ctx.Messages().Expect("最適化 NC は読み込み済みです。　再読み込みしますか", vq::IdNo);
    panel->UserCommand(PD::kOptimizedNc);
}

TEST_F(KvProjDlgTest, OkWarnsOfAStartBelowTheProgramsAndRedrawsFromTheNewStart) {
    OpenThroughMenu(fixture.ProjectPath());
    vq::DialogDriver ui(*panel);
    ui.SetText(PD::kStartX, "5").SetText(PD::kStartZ, "20");
    // The typed Z of 20 lies below the 30.0 mm named in the message. This is a warning only: the
    // start is stored and the panel goes on to the calculation.
    ui.AnswerMessage("工具初期位置 Z は 30.0 mm 以上です", vq::IdOk).Click(vq::IdOk);
    EXPECT_EQ(menu->Active(), menu->Panel(KvPanel::kCalc)) << "the warning does not stop OK";
    EXPECT_DOUBLE_EQ(Project().common.toolInitZ, 20.0);
    EXPECT_DOUBLE_EQ(f.Main().Settings().commonData.toolInitZ, 20.0) << "new projects start so";
    // The expected point goes through QuantizePoint because the programs hold quantized
    // coordinates, not the typed doubles. Only X and Z were edited, so Y stays 0.
    const KvCoordPoint start = QuantizePoint({5, 0, 20});
    EXPECT_EQ(Project().Process(0).startPoint, start);
    EXPECT_EQ(Project().Process(0).displayOrigin, start);
    EXPECT_EQ(Project().naming.modified, 0) << "an unchanged name and list need no save";
}

TEST_F(KvProjDlgTest, ClosingInPerProcessModeDrawsEachProgramFromItsOwnStart) {
    OpenThroughMenu(fixture.ProjectPath());
    const KvCalcSetData& first = Project().Process(0).calc;
    const KvCoordPoint own = QuantizePoint({first.toolInitSx, first.toolInitSy, first.toolInitSz});
    // If the program's own start equalled the common one, the later check of slot 0 would pass
    // even without a redraw.
    ASSERT_NE(Project().Process(0).displayOrigin, own) << "the fixture starts at the common start";
    vq::DialogDriver ui(*panel);
    // The mode is switched before the line is selected and the fields are filled, so that the edit
    // belongs to program 1. Closing with IdCancel accepts these values; it does not discard them.
    ui.Click(PD::kEachProcess).Select(PD::kNcList, 1);
    ui.SetText(PD::kStartX, "7").SetText(PD::kStartY, "7").SetText(PD::kStartZ, "60");
    ui.Click(vq::IdCancel);
    EXPECT_EQ(Project().common.initSepa, 1);
    EXPECT_EQ(Project().Process(1).displayOrigin, QuantizePoint({7, 7, 60}));
    EXPECT_EQ(Project().Process(0).displayOrigin, own);
    EXPECT_EQ(menu->Active(), nullptr);
}

TEST_F(KvProjDlgTest, AProjectWithAGapEditsTheStepOfTheLine) {
    const std::string a = WriteNc("a.nc", {"%", "G90 G00 X1. Y1. Z30.", "G01 Z5. F300", "M30"});
    const std::string b =
        WriteNc("b.nc", {"%", "G90 G00 X2. Y2. Z30.", "G01 Z5. F300", "X9.", "Y9.", "M30"});
    OpenThroughMenu(WriteProject("gap.prj", {{1, "a.nc"}, {3, "b.nc"}}));
    vq::DialogDriver ui(*panel);
    ASSERT_EQ(ui.Items(PD::kNcList), (std::vector<std::string>{"a.nc", "b.nc"}));
    ASSERT_EQ(Project().Process(2).FilePath(), b) << "the gap stays in the project";

    // Line 1 is slot 2: its description and its own start position.
    ui.Click(PD::kEachProcess);
    ui.Select(PD::kNcList, 1);
    EXPECT_EQ(ui.Text(PD::kNcInfo).rfind(b + "\r\n6 行\r\n", 0), 0u) << ui.Text(PD::kNcInfo);
    ui.SetText(PD::kStartX, "12.5");
    // Selecting another line stores the edit into the slot being left. Slot 2 gets 12.5, and slot
    // 0, which is now shown, keeps its 0.
    ui.Select(PD::kNcList, 0);
    EXPECT_DOUBLE_EQ(Project().Process(2).calc.toolInitSx, 12.5);
    EXPECT_DOUBLE_EQ(Project().Process(0).calc.toolInitSx, 0.0);

    // Deleting line 1 removes b.nc, not the empty slot between them.
    ui.Select(PD::kNcList, 1).Click(PD::kDelete);
    EXPECT_EQ(ui.Items(PD::kNcList), std::vector<std::string>{"a.nc"});
    EXPECT_EQ(Project().Process(0).FilePath(), a);
}

// The NC information counts the lines of the file, the empty ones and the continued ones too,
// not the blocks they make, and names the program's Z compensation when it has one.
TEST_F(KvProjDlgTest, TheNcInformationCountsTheFilesLinesAndNamesTheZCompensation) {
    // Seven lines: "%", an empty one, a block continued on the next line ("~"), another empty
    // one and M30 make four blocks.
    const std::string a =
        WriteNc("a.nc", {"%", "", "G90 G00 X1. Y1. Z30. ~", "G01 Z5. F300", "X9.", "", "M30"});
    WriteNc("b.nc", {"%", "G90 G00 X1. Y1. Z30.", "M30"});
    OpenThroughMenu(WriteProject("lines.prj", {{1, "a.nc"}, {2, "b.nc"}}));
    ASSERT_EQ(Project().Process(0).blockCount, 4);
    vq::DialogDriver ui(*panel);
    const auto infoStart = [&] {
        ui.Select(PD::kNcList, 1).Select(PD::kNcList, 0);
        const std::string info = ui.Text(PD::kNcInfo);
        return info.substr(0, info.find("\r\nG00"));
    };
    EXPECT_EQ(infoStart(), a + "\r\n7 行");
    // The cases mark the limit from both sides. A compensation of 0.00011 is named although it
    // prints as 0.000, while exactly 0.0001 is left out. The case of -0.25 shows that negative
    // values count as well.
    const struct {
        double z;
        std::string text;
    } cases[] = {
        {-0.25, a + "\r\n7 行 (Z 補正 -0.250 mm)"},
        {0.00011, a + "\r\n7 行 (Z 補正 0.000 mm)"},
        {0.0001, a + "\r\n7 行"},
    };
    for (const auto& c : cases) {
        Project().Process(0).zCompensation = c.z;
        EXPECT_EQ(infoStart(), c.text) << c.z;
    }
}

TEST_F(KvProjDlgTest, StartPositionComesFromTheProgramsReturnPositions) {
    // Both programs return to X10 Y20. In the second case the heights are 100 and 103, which gives
    // the 3.000 mm in the message, and the start is still taken from the first program, as Z is
    // 100 in both cases.
    const struct {
        const char* secondReturn;
        std::string message;  // the deviation told, empty: none
    } cases[] = {
        {"G00 X10. Y20. Z100.", ""},
        {"G00 X10. Y20. Z103.", "No.1 と No.2 の復帰位置が違います。(誤差 3.000mm)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondReturn);
        // Each pass writes the files again under the same names, so the project has to be opened
        // anew to read the changed return position.
        WriteNc("r1.nc",
                {"%", "G90 G00 X0. Y0. Z30.", "G01 Z5. F300", "X5.", "G00 X10. Y20. Z100.", "M30"});
        WriteNc("r2.nc",
                {"%", "G90 G00 X0. Y0. Z30.", "G01 Z5. F300", "Y5.", c.secondReturn, "M30"});
        OpenThroughMenu(WriteProject("ret.prj", {{1, "r1.nc"}, {2, "r2.nc"}}));
        vq::DialogDriver ui(*panel);
        // The question is answered first; the deviation, if there is one, is told after it.
        ui.AnswerMessage(kStartQuestion, vq::IdYes);
        if (!c.message.empty()) ui.AnswerMessage(c.message, vq::IdOk);
        ui.Click(PD::kInitPos);
        EXPECT_EQ(ui.Text(PD::kStartX), "10");
        EXPECT_EQ(ui.Text(PD::kStartY), "20");
        EXPECT_EQ(ui.Text(PD::kStartZ), "100");
        // The common start follows once the edit is accepted.
        ui.Click(vq::IdCancel);
        EXPECT_DOUBLE_EQ(Project().common.toolInitZ, 100.0);
        EXPECT_EQ(menu->Active(), nullptr);
    }
}

TEST_F(KvProjDlgTest, DecliningTheReturnPositionQuestionKeepsTheStart) {
    OpenThroughMenu(fixture.ProjectPath());
    vq::DialogDriver ui(*panel);
    ui.AnswerMessage(kStartQuestion, vq::IdNo).Click(PD::kInitPos);
    // The 50 is the common start the project was opened with.
    EXPECT_EQ(ui.Text(PD::kStartZ), "50");
}

TEST_F(KvProjDlgTest, SavingIntoAReadOnlyFolderReportsAndKeepsTheOldFile) {
    // Permission bits do not stop root, so the save would succeed and the expected failure message
    // would never come.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write into a read-only folder";
    OpenThroughMenu(fixture.ProjectPath());
    const std::optional<std::string> old = vq::ReadWholeFile(fixture.ProjectPath());
    ASSERT_TRUE(old);
    Project().naming.modified = 1;
    // Without write permission on the folder no file can be created in it, while the old project
    // file can still be read for the comparison.
    ASSERT_EQ(::chmod(fixture.folder.c_str(), 0555), 0);
    f.ctx.Messages().Expect("[ job ] 同じ名称のプロジェクトファイルが存在します。上書きしますか",
                            vq::IdYes);
    f.ctx.Messages().Expect(
        "プロジェクトファイルが作成できません。\n[ " + fixture.ProjectPath() + " ]", vq::IdOk);
    // The mode is restored right after the save. No ASSERT stands between the two, as one that
    // failed would leave the test early with a folder that cannot be cleaned up.
    menu->OnMenuCommand(KvCmd::kProjectSave);
    ::chmod(fixture.folder.c_str(), 0755);
    EXPECT_EQ(vq::ReadWholeFile(fixture.ProjectPath()), old);
    // A failed save must leave the project marked as changed, or later closing would treat the
    // edits as stored.
    EXPECT_EQ(Project().naming.modified, 1);
}

TEST_F(KvProjDlgTest, ARecentEntryThatIsGoneIsToldAndTheProjectStays) {
    OpenThroughMenu(fixture.ProjectPath());
    const std::vector<KvNcListLine> lines = Project().NcListLines();
    const std::string gone = f.folder.File("gone.prj");
    // Entry 0 holds the project just opened, so the missing one goes into entry 1, which the
    // command kRecentFirst + 1 selects.
    f.Main().Settings().recentProjects[1] = gone;
    // With no panel active beforehand, the final check shows that a failed open does not bring the
    // project panel up.
    menu->Activate(nullptr, true);
    f.ctx.Messages().Expect("プロジェクトが使用できません\n[ " + gone + " ]", vq::IdOk);
    menu->OnMenuCommand(KvCmd::kRecentFirst + 1);
    EXPECT_EQ(Project().NcListLines(), lines);
    EXPECT_EQ(menu->Active(), nullptr);
}

}  // namespace
