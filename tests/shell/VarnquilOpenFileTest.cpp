// The open-file dispatch over its extensions, and NC files loaded into the project's slots.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCState.h"
#include "platform/DialogDriver.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "project/KvMirrorNCDlg.h"
#include "project/KvProject.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/BatchProject.h"
#include "tests/support/RuzGrid.h"
#include "tests/support/StlBoxFiles.h"
#include "tooling/KvHolderLibrary.h"

namespace {

using vqtest::ShellFixture;

const std::vector<std::string> kOneProgram = {"G00X0Y0Z10", "G01Z-1F100", "G01X10", "M30"};

// Three tools, so three processes when split.
const std::vector<std::string> kThreeTools = {"T1M06", "G00X0Y0Z10", "G01Z-1F100", "G01X10",  //
                                              "T2M06", "G00X0Y0Z10", "G01Z-1F100", "G01X20",  //
                                              "T3M06", "G00X0Y0Z10", "G01Z-1F100", "G01X30", "M30"};

// What the dispatch does with a file of each kind. Handlers that other parts of the shell
// register (model conversion) are not registered here, so their files cannot be shown; sheets
// and schedules the main object makes projects of itself (VarnquilSheetBatch and below). The work
// display's own kinds read the file, which holds an NC program here: the display says it cannot
// read it.
struct DispatchCase {
    const char* name;
    int result;
    bool loadsProgram;
    bool unreadableWork;
};

const DispatchCase kDispatch[] = {
    {"part.nc", 1, true, false},     {"PART", 1, true, false},
    {"part.tap", 1, true, false},    {"model.stl", 0, false, true},
    {"model.igs", -2, false, false}, {"model.IGES", -2, false, false},
    {"grid.txt", 0, false, true},    {"relief.bmp", 0, false, true},
    {"shape.pol", 0, false, true},   {"plot.hpg", 1, true, false},
    {"cycle.CSD", 1, true, false},
};

TEST(VarnquilOpenFile, DispatchesByExtension) {
    for (const DispatchCase& c : kDispatch) {
        SCOPED_TRACE(c.name);
        ShellFixture f;
        const std::string path = f.Write(c.name, kOneProgram);
        if (c.unreadableWork)
            f.ctx.Messages().Expect("ワークが読み込めません。\n" + path, vq::IdOk);
        EXPECT_EQ(f.Main().OpenFile(path, true, VarnquilGL::kReportCheck, false), c.result);
        EXPECT_EQ(f.Main().Project().Process(0).IsValid() || f.Main().Project().processCount > 0,
                  c.loadsProgram);
        EXPECT_TRUE(f.ctx.Messages().AllAnswered());
    }
}

// A mirrored-program sheet whose options are cancelled imports nothing: the open project is
// saved as it was, to the byte.
TEST(VarnquilOpenFile, ASheetWhoseOptionsAreCancelledLeavesTheProjectAsItWas) {
    ShellFixture f;
    VarnquilGL& main = f.Main();
    ASSERT_EQ(main.LoadNCFile(f.Write("one.nc", kOneProgram), false, true, false, 0), 1);
    ASSERT_EQ(main.Project().WriteFile(f.folder.File("before.prj")), 1);
    main.Settings().csvType = 10;
    const std::string sheet = f.Write("K-100.csv", {"1,two.nc,T1"});
    f.ctx.Dialogs().ExpectModal(KvMirrorNCDlg::kTemplateId,
                                [](vq::DialogDriver& ui) { ui.Click(vq::IdCancel); });
    EXPECT_EQ(main.OpenFile(sheet, true, VarnquilGL::kReportCheck, false),
              VarnquilGL::kOpenNotDone);
    ASSERT_EQ(main.Project().WriteFile(f.folder.File("after.prj")), 1);
    EXPECT_EQ(vq::ReadWholeFile(f.folder.File("after.prj")),
              vq::ReadWholeFile(f.folder.File("before.prj")));
}

// The mirrored family with mirroring on: the project gets "M", each program is read under its
// mirrored name from the chosen folder (the management number and the leading characters in
// front of its name from the fourth character on), and a program marked "X" as its fourth
// character is taken as it is. The attachment beside the sheet is mirrored with the programs.
TEST(VarnquilOpenFile, TheMirroredFamilyReadsItsProgramsUnderTheirMirroredNames) {
    ShellFixture f;
    vqtest::BatchProject job;
    job.withWork = false;
    job.Write(f.folder.File("job"));
    VarnquilGL& main = f.Main();
    main.Settings().toolFolder = job.ToolFolder();
    main.Settings().machineFile = "mill.mcn";
    main.Settings().csvType = 10;
    std::filesystem::create_directory(f.folder.File("mirrored"));
    for (const char* name : {"mirrored/7-XYZ123.nc", "mirrored/7-XYZX01.nc"}) {
        f.Write(name, kOneProgram);
    }
    const std::string sheet = f.Write("K-100.csv", {"1,ABC123.nc,T1", "2,ABCX01.nc,T1"});
    ASSERT_TRUE(vqtest::WriteBinaryStlBox(f.folder.File("AAC_head.stl"), {10, -5, 0}, {30, 5, 20}));
    const std::string mirrored = f.folder.File("mirrored");
    f.ctx.Dialogs().ExpectModal(KvMirrorNCDlg::kTemplateId, [&mirrored](vq::DialogDriver& ui) {
        ui.Click(KvMirrorNCDlg::kMirror).SetText(KvMirrorNCDlg::kFolder, mirrored);
        ui.SetText(KvMirrorNCDlg::kManagement, "7").SetText(KvMirrorNCDlg::kLeading, "XYZ");
        ui.Click(vq::IdOk);
    });
    // No work beside the sheet: the message names what the family looks for.
    f.ctx.Messages().Expect(
        "ワークファイルが見つかりません。\n指示書 (CSV-TYPE = 10) のワークは、"
        "プロジェクトのフォルダの K-100M.zmp、なければ指示書の横の MM_*.stl、"
        "K-100M.igs から作ります。\n[ " +
            f.folder.File("K-100M") + "/ ]\n[ " + f.folder.Path() + "/ ]",
        vq::IdOk);

    EXPECT_EQ(main.OpenFile(sheet, true, VarnquilGL::kReportCheck, false), 1);

    KvProject& project = main.Project();
    EXPECT_EQ(project.naming.name, "K-100M");
    EXPECT_EQ(project.Process(0).FilePath(), f.folder.File("mirrored/7-XYZ123.nc"));
    EXPECT_EQ(project.Process(1).FilePath(), f.folder.File("mirrored/7-XYZX01.nc"));
    EXPECT_TRUE(project.Process(0).flags.read);
    EXPECT_TRUE(project.Process(1).flags.read);
    EXPECT_NE(project.Process(0).calc.optCalcMode, 0);
    const KvCalcSetData& asIs = project.Process(1).calc;
    EXPECT_EQ(std::vector<int>({asIs.optCalcMode, asIs.optFeedMode, asIs.autoClearMode,
                                asIs.addPath, asIs.aircutMode}),
              std::vector<int>(5, 0));
    EXPECT_TRUE(project.GetPath().starts_with(f.folder.Path())) << project.GetPath();
    EXPECT_TRUE(project.GetPath().ends_with("K-100M.prj")) << project.GetPath();
    KvHolder head;
    ASSERT_TRUE(main.Holders().FindHolder("AAC_headM", head));
    ASSERT_EQ(head.RowCount(), 3);
    for (const KvHolderSegment& row : head.rows) {
        for (const auto& point : row.points) {
            EXPECT_LT(point[0], -9.9);
            EXPECT_GT(point[0], -30.1);
        }
    }
    EXPECT_EQ(project.Process(0).holderName, "AAC_headM");
    EXPECT_EQ(project.Process(1).holderName, "AAC_headM");
    EXPECT_TRUE(f.ctx.Messages().AllAnswered());
}

// A turned work's sheet has its project's place fixed before anything is read, since its product
// maps are written there: a project of its name there is asked about first, and No leaves the
// open project, its name and the old project's maps as they were.
TEST(VarnquilOpenFile, ATurnedWorkSheetAsksBeforeItsImportAndNoKeepsEverything) {
    ShellFixture f;
    VarnquilGL& main = f.Main();
    ASSERT_EQ(main.LoadNCFile(f.Write("one.nc", kOneProgram), false, true, false, 0), 1);
    ASSERT_EQ(main.Project().WriteFile(f.folder.File("before.prj")), 1);
    const KvProjectNaming naming = main.Project().naming;
    KvParam& settings = main.Settings();
    settings.csvType = 3;
    settings.csvPrjFolder = 1;
    settings.csvHeader = 2;
    settings.csvIgesPos = 1000001;
    std::filesystem::create_directory(f.folder.File("job"));
    f.Write("job/job.prj", {"#", "# Project File", "#"});
    const std::string sideA = f.Write("job/job-A.zmp", {"kept"});
    ASSERT_TRUE(vqtest::WriteBinaryStlBox(f.folder.File("part.stl"), {0, 0, -20}, {100, 60, -10}));
    const std::string sheet =
        f.Write("job.csv", {"JOB,part.stl,60", ",,100,,60,,,,,,20", "1,one.nc,T1"});
    f.ctx.Messages().Expect("[ job ] 同じ名称のプロジェクトファイルが存在します。上書きしますか",
                            vq::IdNo);

    EXPECT_EQ(main.OpenFile(sheet, true, VarnquilGL::kReportCheck, false),
              VarnquilGL::kOpenNotDone);
    EXPECT_TRUE(f.ctx.Messages().AllAnswered());
    EXPECT_EQ(vq::ReadWholeFile(sideA), "kept\r\n");
    EXPECT_FALSE(vq::FileExists(f.folder.File("job-A.zmp")));
    const KvProjectNaming& after = main.Project().naming;
    EXPECT_EQ(after.name, naming.name);
    EXPECT_EQ(after.folder, naming.folder);
    EXPECT_EQ(after.openedPath, naming.openedPath);
    ASSERT_EQ(main.Project().WriteFile(f.folder.File("after.prj")), 1);
    EXPECT_EQ(vq::ReadWholeFile(f.folder.File("after.prj")),
              vq::ReadWholeFile(f.folder.File("before.prj")));
}

// A RUZ grid becomes the project's work beside the project file; a project must exist.
TEST(VarnquilOpenFile, RuzGridBecomesTheProjectsWork) {
    ShellFixture f;
    VarnquilGL& main = f.Main();
    const std::string grid = f.folder.File("stock.RUZ");
    ASSERT_TRUE(vq::WriteFileAtomically(grid, vqtest::RuzGrid()));
    f.ctx.Messages().Expect("プロジェクトが作成されていません。", vq::IdOk);
    EXPECT_EQ(main.OpenFile(grid, true, VarnquilGL::kReportCheck, false), 0);
    EXPECT_TRUE(main.Project().workPath.empty());

    ASSERT_EQ(main.LoadNCFile(f.Write("one.nc", kOneProgram), false, true, false, 0), 1);
    ASSERT_EQ(main.Project().WriteFile(f.folder.File("job.prj")), 1);
    main.Settings().workTolSet = 1;
    main.Settings().workXtol = 0.03;
    EXPECT_EQ(main.OpenFile(grid, true, VarnquilGL::kReportCheck, false), 1);
    EXPECT_EQ(main.Project().workPath, f.folder.File("job.zmp"));
    EXPECT_EQ(main.WorkMap().Header().nx, 4);
    // The tolerance follows the grid's pitch of 0.5 mm.
    EXPECT_DOUBLE_EQ(main.Project().Process(0).calc.toolxTol, 0.015);
}

// A project whose STL block names a model without triangles: the window says so and the project
// opens with its programs; the program goes on.
TEST(VarnquilOpenFile, AnStlBlockWithoutTrianglesIsToldAndTheProjectOpens) {
    ShellFixture f;
    vqtest::BatchProject job;
    job.processes = {{"slot.nc", "D10-FLAT", {"G00X20.Y20.Z30.", "G01Z8.F400", "X80.", "M30"}, {}}};
    job.extraLines = {"SEGMENT STL", "STL-FILE = .\\model.stl", "SEGMENT END"};
    job.Write(f.folder.File("job"));
    ASSERT_TRUE(vq::WriteFileAtomically(job.File("model.stl"), "solid m\nendsolid m\n"));
    f.ctx.Messages().Expect("STL ファイルではありません。", vq::IdOk);
    EXPECT_EQ(f.Main().OpenFile(job.ProjectPath(), false, VarnquilGL::kReportCheck, false), 1);
    EXPECT_TRUE(f.Main().Project().Process(0).IsValid());
    EXPECT_TRUE(f.exitCodes.empty());
}

// A schedule becomes the project: its program beside it loaded at the stage's height, the
// project saved beside the schedule under its name.
TEST(VarnquilOpenFile, AScheduleBecomesAProjectSavedBesideIt) {
    ShellFixture f;
    vqtest::BatchProject job;
    job.processes = {{"slot.nc", "D10-FLAT", {"G00X20.Y20.Z30.", "G01Z8.F400", "X80.", "M30"}, {}}};
    job.Write(f.folder.File("job"));
    VarnquilGL& main = f.Main();
    main.Settings().toolFolder = job.ToolFolder();
    main.Settings().machineFile = "mill.mcn";
    const std::string schedule = job.File("nc/line.SCHD");
    vqtest::BatchProject::WriteLines(schedule, {"progress:rough T40", "program1:slot.nc"});

    EXPECT_EQ(main.OpenFile(schedule, true, VarnquilGL::kReportCheck, false), 1);

    EXPECT_TRUE(main.Project().Process(0).flags.read);
    const std::string path = main.Project().GetPath();
    EXPECT_TRUE(path.starts_with(job.File("nc/")) && path.ends_with("/line.prj")) << path;
    const std::string saved = vq::ReadFileUpTo(path, 1 << 20).bytes;
    EXPECT_NE(saved.find("TOOL-INIT-SZ = 40.000000\r\n"), std::string::npos) << saved;
    EXPECT_TRUE(f.ctx.Messages().AllAnswered());
}

TEST(VarnquilOpenFile, RegisteredHandlerDecidesAndProjectsOpenByAnyCase) {
    ShellFixture f;
    std::vector<std::string> handled;
    f.Main().RegisterFileHandler(".CSV", [&](const std::string& path, bool exitAllowed) {
        handled.push_back(path + (exitAllowed ? ":exit" : ":stay"));
        return 1;
    });
    const std::string sheet = f.Write("Sheet.Csv", {"a,b"});
    EXPECT_EQ(f.Main().OpenFile(sheet, true, VarnquilGL::kReportCheck, true), 1);
    EXPECT_EQ(handled, std::vector<std::string>{sheet + ":exit"});

    // A folder named like a project passes the existence check but cannot be read: the reader
    // says what it is, then the project is refused.
    const std::string broken = f.folder.File("broken.PRJX");
    std::filesystem::create_directory(broken);
    f.ctx.Messages().Expect("ファイルではないため読み込めません。（フォルダ）\n[ " + broken + " ]",
                            vq::IdOk);
    f.ctx.Messages().Expect("プロジェクトが使用できません\n [ " + broken + " ]", vq::IdOk);
    EXPECT_EQ(f.Main().OpenFile(broken, true, VarnquilGL::kReportCheck, false), 0);
}

TEST(VarnquilOpenFile, MissingFilesAndAMissingSheetreader) {
    ShellFixture f;
    const std::string missing = f.folder.File("gone.nc");
    f.ctx.Messages().Expect("ファイルが見つかりません。\n[ " + missing + " ]", vq::IdOk);
    EXPECT_EQ(f.Main().OpenFile(missing, true, VarnquilGL::kReportCheck, false), -1);
    EXPECT_EQ(f.Main().OpenFile(missing, true, VarnquilGL::kSilentCheck, false), -1);

    // The fixture's program folder holds no Sheetreader.
    const std::string workbook = f.Write("sheet.XLSX", {"x"});
    f.ctx.Messages().Expect("エクセル変換プログラムが実行できません。", vq::IdOk);
    EXPECT_EQ(f.Main().OpenFile(workbook, true, VarnquilGL::kReportCheck, false), 0);
    std::string csv;
    f.ctx.Messages().Expect("エクセル変換プログラムが実行できません。", vq::IdOk);
    EXPECT_FALSE(f.Main().ConvertSheetToCsv(workbook, csv));
    EXPECT_EQ(csv, f.folder.File("sheet.csv"));
}

TEST(VarnquilLoadNC, SingleProgramAndTheReloadQuestion) {
    ShellFixture f;
    VarnquilGL& main = f.Main();
    const std::string path = f.Write("one.nc", kOneProgram);
    ASSERT_EQ(main.LoadNCFile(path, true, true, true, 2), 1);
    EXPECT_TRUE(main.Project().Process(0).IsValid());
    EXPECT_EQ(main.Project().processCount, 1);
    EXPECT_EQ(main.NCState().subProgramMode, 0);

    f.ctx.Messages().Expect("同じファイルが読み込まれています。再読み込みしますか", vq::IdCancel);
    EXPECT_EQ(main.LoadNCFile(path, true, true, true, 2), 1);
    EXPECT_FALSE(main.Project().Process(1).IsValid());

    f.ctx.Messages().Expect("同じファイルが読み込まれています。再読み込みしますか", vq::IdNo);
    EXPECT_EQ(main.LoadNCFile(path, true, true, true, 2), 1);
    EXPECT_TRUE(main.Project().Process(1).IsValid());

    // Yes empties the slot that held it, and the program goes back into it.
    f.ctx.Messages().Expect("同じファイルが読み込まれています。再読み込みしますか", vq::IdYes);
    EXPECT_EQ(main.LoadNCFile(path, true, true, true, 2), 1);
    EXPECT_TRUE(main.Project().Process(0).IsValid());
    EXPECT_FALSE(main.Project().Process(2).IsValid());
}

TEST(VarnquilLoadNC, ThreePartSplitInSubProgramMode) {
    ShellFixture f;
    VarnquilGL& main = f.Main();
    main.Settings().subproMode = 1;
    const std::string path = f.Write("three.nc", kThreeTools);
    ASSERT_EQ(main.LoadNCFile(path, true, true, true, 2), 3);
    for (int j = 0; j < 3; ++j) EXPECT_TRUE(main.Project().Process(j).IsValid()) << j;
    EXPECT_FALSE(main.Project().Process(3).IsValid());
    EXPECT_EQ(main.NCState().subProgramMode, 1);
    EXPECT_EQ(main.Project().Process(0).GetDisplayName(), "three.nc");
    EXPECT_EQ(main.Project().Process(0).firstSlot, 0);
    EXPECT_EQ(main.Project().Process(2).firstSlot, 0);
    EXPECT_EQ(main.Project().Process(1).toolNo, 2);
    EXPECT_EQ(main.Project().common.initSepa, 1);
    EXPECT_EQ(main.Project().processCount, 3);
}

TEST(VarnquilLoadNC, MainProgramWithItsSubProgram) {
    ShellFixture f;
    VarnquilGL& main = f.Main();
    main.Settings().subproMode = 1;
    const std::string path = f.Write("main.nc", {"O0001", "G00X0Y0Z10", "M98P0002", "M30", "O0002",
                                                 "G01Z-1F100", "G01X5", "M99"});
    ASSERT_EQ(main.LoadNCFile(path, true, true, true, 2), 2);
    EXPECT_EQ(main.NCState().subProgramMode, 1);
    EXPECT_EQ(main.Project().Process(0).programNo, 1);
    EXPECT_EQ(main.Project().Process(1).programNo, 2);
    EXPECT_EQ(main.Project().Process(1).firstSlot, 0);
}

// Lower-case words are no words: the file loads, but the user is told at once that nothing of
// it can be checked.
TEST(VarnquilLoadNC, FileWithoutMovesIsToldAtOnce) {
    ShellFixture f;
    VarnquilGL& main = f.Main();
    const std::string path = f.Write("lower.nc", {"g0 x0 y0 z50", "g1 z-1 f100", "m30"});
    f.ctx.Messages().Expect(
        "工具を動かす行がないため、この NC はチェックできません。(NC のアドレスは大文字で書きます: "
        "G01 X10.)\n[ " +
            path + " ]",
        vq::IdOk);
    EXPECT_EQ(main.LoadNCFile(path, true, true, true, 2), 1);
    EXPECT_TRUE(main.Project().Process(0).IsValid());
}

// Loaded one file after the other in continuous mode, a main program read before its
// sub-program is measured again once the sub-program is there: its rapid after the call starts
// where the sub-program left the tool, 100 mm along X from the call.
TEST(VarnquilLoadNC, CallerReadBeforeItsSubProgramFollowsItOnceItIsLoaded) {
    ShellFixture f;
    VarnquilGL& main = f.Main();
    main.Settings().subproMode = 0;
    const std::string caller =
        f.Write("main.nc", {"O0001", "G00X0Y0Z10.", "M98P0002", "G00X0Y0Z10.", "M30"});
    const std::string sub = f.Write("sub.nc", {"O0002", "G01X100.Y0Z10.F100", "M99"});
    ASSERT_EQ(main.LoadNCFile(caller, false, true, true, 0), 1);
    ASSERT_EQ(main.LoadNCFile(sub, false, true, true, 0), 1);
    KvCoordPoint start{};
    main.Project().GetStartPosition(0, start);
    const double toCall = std::hypot(start[0].mm, start[1].mm, start[2].mm - 10);
    EXPECT_NEAR(main.Project().Process(0).view.rapidLength, toCall + 100, 1e-6);
    EXPECT_NEAR(main.Project().Process(1).view.feedLength, 100, 1e-6);
}

TEST(VarnquilLoadNC, FullProjectIsRefusedAndSlotZeroKept) {
    ShellFixture f;
    VarnquilGL& main = f.Main();
    const std::string first = f.Write("first.nc", kOneProgram);
    ASSERT_EQ(main.LoadNCFile(first, false, true, true, 0), 1);
    for (int j = 1; j < KvProject::kMaxProcesses; ++j) main.Project().Process(j).SetValid(1);

    const std::string more = f.Write("more.nc", kOneProgram);
    f.ctx.Messages().Expect(
        "工程数が 300 に達しているため、NC プログラムを読み込めません。\n[ " + more + " ]",
        vq::IdOk);
    EXPECT_EQ(main.LoadNCFile(more, true, true, true, 2), 0);
    EXPECT_EQ(main.Project().Process(0).FilePath(), first);
}

}  // namespace
