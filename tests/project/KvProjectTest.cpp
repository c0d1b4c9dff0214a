/*
 * Exercises KvProject through its public methods: filling and shifting the paired process and
 * optimised program slots, naming files, assigning tools, computing start heights and writing
 * reports. A test changes the shared settings, machine or context, calls the project, then reads
 * back the slots, return codes, recorded shell calls, exit codes or files on disk. Message boxes
 * are scripted, so Expect has to come before the call that raises the message. The derived
 * fixtures add what their tests depend on: a filled tool table in one, a project already saved in
 * a temporary folder in the other.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "nc/program/KvNCData.h"
#include "nc/program/KvNCTokenizer.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "tests/project/ProjectTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tooling/KvToolRecord.h"

namespace {

// ProjectFixture is a base, so it is fully built before the project member below is initialised.
// That is why the member initialiser can already call Env().
class KvProjectTest : public vqtest::ProjectFixture, public ::testing::Test {
protected:
    // Process i named and valid, with the tool number.
    void Use(int i, const std::string& name, int toolNo = 0) {
        KvNCData& program = project.Process(i);
        program.SetFileName(name);
        program.SetValid(1);
        program.toolNo = toolNo;
        // The count only grows and covers the highest slot used, not the number of valid programs:
        // Use(4, ...) on an empty project gives 5 while slots 0 to 3 stay invalid.
        if (project.processCount < i + 1) project.processCount = i + 1;
    }

    KvProject project{Env()};
};

TEST_F(KvProjectTest, ANewProjectHoldsEverySlotAndTakesTheSettingsAlterationWithoutItsMap) {
    settings.alterSettings.color = 3;
    settings.alterSettings.zmpFile = "/w/back.zmp";
    // The fixture's own project was constructed before these settings changed, so a second one is
    // built here to see what the constructor copies.
    KvProject fresh(Env());
    for (int i = 0; i < KvProject::kMaxProcesses; ++i) {
        EXPECT_EQ(fresh.Process(i).slot, i);
        EXPECT_EQ(fresh.Optimized(i).slot, i);
        EXPECT_EQ(fresh.Process(i).IsValid(), 0);
    }
    EXPECT_EQ(fresh.alter.color, 3);
    EXPECT_EQ(fresh.alter.zmpFile, "");
    EXPECT_EQ(fresh.alterProcess, -1);
    EXPECT_EQ(fresh.importedKind, -1);
    EXPECT_EQ(fresh.common.workSave, 1);
    EXPECT_EQ(fresh.atcTable.GetCount(), 0);
}

TEST_F(KvProjectTest, AnEmptyProjectReservesNoBlocks) {
    // 600 programs exist from start-up; only loading a program may take room for its lines.
    // The room an empty text holds in itself is none taken.
    const std::size_t inlineText = std::string().capacity();
    std::size_t reserved = 0;
    for (int i = 0; i < KvProject::kMaxProcesses; ++i) {
        reserved += project.Process(i).blocks.capacity() + project.Optimized(i).blocks.capacity();
        reserved += project.Process(i).text.capacity() + project.Optimized(i).text.capacity() -
                    2 * inlineText;
    }
    EXPECT_EQ(reserved, 0u);
}

TEST_F(KvProjectTest, ResetTakesTheSettingsAndTheMachineButKeepsTheOwnToolFlag) {
    // These changes come after the project was constructed, so finding them in it below proves
    // that Reset reads the settings and the machine again.
    settings.commonData.toolInitZ = 150;
    machine.atc.GetEntry(0)->toolName = "D10";
    project.toolFolderFlag = 1;
    project.wizard.toolFolder = "/p/tools";
    Use(4, "/p/a.nc");

    EXPECT_EQ(project.Reset(), 1);
    EXPECT_EQ(project.machineFile, "mill.mcn");
    EXPECT_EQ(project.common.toolInitZ, 150);
    EXPECT_EQ(project.atcTable.GetCount(), KvMachineSettings::kDefaultPockets);
    EXPECT_EQ(project.atcTable.GetEntry(0)->toolName, "D10");
    EXPECT_EQ(project.processCount, 0);
    EXPECT_EQ(project.Process(4).IsValid(), 0);
    EXPECT_EQ(project.toolFolderFlag, 1);
    // Clearing the project's tool folder reloads the shared library.
    EXPECT_EQ(project.wizard, KvWizardState{});
    EXPECT_EQ(shell.calls,
              (std::vector<std::string>{"ReloadToolLibrary", "RefreshToolsAndMachine"}));
}

// The slot number belongs to the position, not to the program. After each shift it must again
// equal the index, in the process array and in the optimised array alike.
TEST_F(KvProjectTest, InsertAndRemoveMoveProcessesWithTheirOptimisedPrograms) {
    for (int i = 0; i < 5; ++i) {
        Use(i, "/p/" + std::to_string(i) + ".nc");
        project.Optimized(i).SetFileName("/p/opt" + std::to_string(i) + ".nc");
    }
    ASSERT_EQ(project.InsertNC(0), 1);
    EXPECT_EQ(project.processCount, 6);
    EXPECT_EQ(project.Process(0).FilePath(), "");
    EXPECT_EQ(project.Process(0).slot, 0);
    // Inserting at 0 moves the pair from slot 0 to slot 1, so slot i now holds the names made for
    // i - 1. Shifted processes are also marked outOfDate.
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(project.Process(i).FilePath(), "/p/" + std::to_string(i - 1) + ".nc");
        EXPECT_EQ(project.Optimized(i).FilePath(), "/p/opt" + std::to_string(i - 1) + ".nc");
        EXPECT_EQ(project.Process(i).slot, i);
        EXPECT_EQ(project.Optimized(i).slot, i);
        EXPECT_EQ(project.Process(i).view.outOfDate, 1);
    }

    ASSERT_EQ(project.RemoveNC(0), 1);
    EXPECT_EQ(project.processCount, 5);
    EXPECT_EQ(project.Process(0).FilePath(), "/p/0.nc");
    EXPECT_EQ(project.Process(0).slot, 0);
    // Removal shifts everything down and leaves the last slot empty. It must still carry its own
    // index 299 rather than the number of what moved out of it.
    EXPECT_EQ(project.Process(299).slot, 299);
    EXPECT_EQ(project.Optimized(299).slot, 299);
    EXPECT_EQ(project.Process(299).FilePath(), "");
}

TEST_F(KvProjectTest, InsertIsRefusedWhenEverySlotIsInUse) {
    // Fills all 300 slots. An insert would push the last program off the end, so the refusal must
    // leave the count and both checked names as they were.
    for (int i = 0; i < KvProject::kMaxProcesses; ++i) Use(i, "/p/" + std::to_string(i) + ".nc");
    ctx.Messages().Expect(
        "工程数が 300 "
        "に達しているため、工程を挿入できません。\n最後の工程を削除してから挿入してください。",
        vq::IdOk);
    EXPECT_EQ(project.InsertNC(10), 0);
    EXPECT_EQ(project.processCount, 300);
    EXPECT_EQ(project.Process(10).FilePath(), "/p/10.nc");
    EXPECT_EQ(project.Process(299).FilePath(), "/p/299.nc");
}

// The result has three meanings: an index of 0 or more says the name is already there, -1 says it
// was added, and -2 says no slot is free.
TEST_F(KvProjectTest, AddNCNameTakesTheFirstFreeSlotOrTellsWhereTheNameIs) {
    project.Process(5).SetFileName("b.nc");
    project.Process(0).SetFileName("a.nc");
    project.Process(1).SetFileName("c.nc");
    EXPECT_EQ(project.AddNCName("c.nc"), 1);
    // Slots 0 and 1 are taken and slot 2 is empty, so b.nc is stored in slot 2 although slot 5
    // already holds the same name. The count becomes 3.
    EXPECT_EQ(project.AddNCName("b.nc"), -1);  // the scan stops at the first empty slot
    EXPECT_EQ(project.Process(2).FilePath(), "b.nc");
    EXPECT_EQ(project.processCount, 3);
    // The search ignores case and returns the lowest match, slot 2 rather than slot 5.
    EXPECT_EQ(project.FindNCFile("B.NC"), 2);
    EXPECT_EQ(project.FindNCFile("d.nc"), -1);

    for (int i = 0; i < KvProject::kMaxProcesses; ++i) {
        project.Process(i).SetFileName(std::to_string(i));
    }
    EXPECT_EQ(project.AddNCName("new.nc"), -2);
}

TEST_F(KvProjectTest, ProgramsAreFoundByProgramNumberOrByCannedCycle) {
    Use(0, "a.nc");
    Use(1, "b.nc");
    project.Process(0).programNo = 7;
    project.Process(1).programNo = 8;
    project.Process(1).flags.cycleUsed = 1;
    project.Process(1).lastCycleCode = 83;
    EXPECT_EQ(project.FindProgram(2, 8), &project.Process(1));
    // The first argument limits how many slots are searched. With 1, only slot 0 is looked at, so
    // program 8 in slot 1 is not found.
    EXPECT_EQ(project.FindProgram(1, 8), nullptr);
    EXPECT_EQ(project.FindCycleProgram(2, 83), &project.Process(1));
    EXPECT_EQ(project.FindCycleProgram(2, 81), nullptr);
}

TEST_F(KvProjectTest, StartPositionsAreQuantisedToTheNcResolution) {
    struct Case {
        int initSepa;
        double commonZ, ownZ, w;
        int wCount;
        std::int32_t units;
    };
    // A unit is 0.001, and values are rounded, not cut off: 12.3456 gives 12346 and -0.0006 gives
    // -1 instead of 0. With initSepa 0 the common Z counts and the process's own 5 is ignored;
    // with 1 it is the reverse. In the last row wCount is 1, so firstW is added: 5 + 2.5 gives
    // 7500.
    const Case cases[] = {
        {0, 12.3456, 5, 0, 0, 12346},
        {0, -0.0006, 5, 0, 0, -1},
        {1, 99, 5.0004, 0, 0, 5000},
        {1, 99, 5, 2.5, 1, 7500},
    };
    Use(3, "a.nc");
    for (const Case& c : cases) {
        project.common.initSepa = c.initSepa;
        project.common.toolInitZ = c.commonZ;
        project.Process(3).calc.toolInitSz = c.ownZ;
        project.Process(3).firstW = c.w;
        project.Process(3).wCount = c.wCount;
        KvCoordPoint start{};
        project.GetStartPosition(3, start);
        EXPECT_EQ(start[2].units, c.units) << c.commonZ << " " << c.ownZ;
        EXPECT_EQ(start[2].given, 1);
        EXPECT_EQ(start[2].exact, 1);
    }
    KvCoordPoint untouched{};
    // Index 300 is one past the last slot. The call must return without writing to the point, so
    // its given flag stays 0.
    project.GetStartPosition(300, untouched);
    EXPECT_EQ(untouched[2].given, 0);
}

TEST_F(KvProjectTest, CheckStartZComparesTheHighestProgramZWithTheCommonStart) {
    double highest = 0;
    EXPECT_TRUE(project.CheckStartZ(highest));
    // With no programs the check passes, and the output is overwritten with a very low starting
    // value, so a caller must not read it as a real height.
    EXPECT_EQ(highest, -1000000.0);

    Use(0, "a.nc");
    project.Process(0).view.highestZ = 50.02;
    project.common.toolInitZ = 50;
    EXPECT_FALSE(project.CheckStartZ(highest));
    EXPECT_EQ(highest, 50.02);
    project.common.initSepa = 1;
    // The highest Z is still 50.02 against a common start of 50, but with initSepa 1 the common
    // start no longer applies and the check passes.
    EXPECT_TRUE(project.CheckStartZ(highest));
}

TEST_F(KvProjectTest, TheErrorReportLiesBesideTheProjectOrItsVariantThreeSheet) {
    // Both paths are empty until the project has a file name, which WriteFile gives it below.
    EXPECT_EQ(project.GetErrorFilePath(), "");
    EXPECT_EQ(project.GetDefaultWorkPath(), "");
    vqtest::TempFolder folder;
    ASSERT_EQ(project.WriteFile(folder.File("x.prj")), 1);
    settings.htmlError = 1;
    EXPECT_EQ(project.GetErrorFilePath(), folder.File("x.htm"));
    settings.htmlError = 0;
    EXPECT_EQ(project.GetErrorFilePath(), folder.File("x.lst"));
    project.importedKind = 3;
    project.importedSource = "/jobs/a.csv";
    // For importedKind 3 the folder comes from the imported source and the base name from the
    // project: /jobs/ plus x. The default work path still lies beside the project.
    EXPECT_EQ(project.GetErrorFilePath(), "/jobs/x.lst");
    EXPECT_EQ(project.GetDefaultWorkPath(), folder.File("x.zmp"));
    EXPECT_EQ(project.GetName(), "x");
    EXPECT_EQ(project.GetFolder(), folder.Path() + "/");
}

class KvProjectToolTest : public KvProjectTest {
protected:
    KvProjectToolTest() {
        tool.name = "D6-BALL";
        tool.diam = 6;
        tool.calcData = 1;
        tool.calc.toolxTol = 0.02;
        tool.calc.calcToolUse = 0;
        tool.calc.toolAngle1 = 45;
        // A new project has an empty tool table, so the pockets must be created before SetTool can
        // rename one.
        project.InitAtcTable();
    }
    KvToolRecord tool;
};

// SetTool mixes two sources: the name and toolxTol come from the tool record, while the process
// keeps its substitute diameter 8 and its angle 10.
TEST_F(KvProjectToolTest, OnlyUserOfAToolNumberRenamesItsPocketWithoutAQuestion) {
    Use(0, "a.nc", 3);
    Use(1, "b.nc", 4);
    project.Process(0).calc.calcToolUse = 5;  // stored as 0 or 1
    project.Process(0).calc.calcToolD = 8;
    project.Process(0).calc.toolAngle1 = 10;

    EXPECT_EQ(project.SetTool(0, tool, true), 1);
    const KvNCData& p = project.Process(0);
    EXPECT_EQ(p.toolName, "D6-BALL");
    EXPECT_EQ(p.flags.active, 1);
    EXPECT_EQ(p.calc.toolxTol, 0.02);
    EXPECT_EQ(p.calc.calcToolUse, 1);
    EXPECT_EQ(p.calc.calcToolD, 8);
    EXPECT_EQ(p.calc.toolAngle1, 10);
    // Tool numbers count from 1 and table entries from 0, so tool 3 is entry 2.
    EXPECT_EQ(project.atcTable.GetEntry(2)->toolName, "D6-BALL");
    EXPECT_EQ(project.Process(1).toolName, "");
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"ShowProcessTool:0", "RefreshCalcDialog"}));
}

TEST_F(KvProjectToolTest, OtherUsersOfTheToolNumberFollowWhenTheUserAgrees) {
    Use(0, "a.nc", 3);
    Use(7, "b.nc", 3);
    project.Process(7).calc.toolAngle1 = 10;
    project.Process(7).calc.calcToolD = 4;
    project.Process(7).calc.calcToolUse = 1;
    ctx.Messages().Expect("同じ工具番号の工具も変更しますか？", vq::IdOk);

    project.SetTool(0, tool, true);
    const KvNCData& other = project.Process(7);
    EXPECT_EQ(other.toolName, "D6-BALL");
    // Unlike the process passed to SetTool, a follower loses its own angle: 10 becomes the
    // record's 45.
    EXPECT_EQ(other.calc.toolAngle1, 45);  // the loop keeps only the substitute tool
    EXPECT_EQ(other.calc.calcToolD, 4);
    // The substitute tool is in use here, so the effective diameter is its 4, not the record's 6.
    EXPECT_EQ(other.toolDiameter, 4);
}

TEST_F(KvProjectToolTest, AToolNumberBeyondTheToolChangerIsReported) {
    // The number 60 must stay above the pocket count that InitAtcTable produces, or no message is
    // raised. The message does not stop the assignment: the call still returns 1 and the process
    // gets the tool name.
    Use(0, "a.nc", 60);
    ctx.Messages().Expect("ATC の本数を超えています", vq::IdOk);
    EXPECT_EQ(project.SetTool(0, tool, true), 1);
    EXPECT_EQ(project.Process(0).toolName, "D6-BALL");
}

class KvProjectReportTest : public KvProjectTest {
protected:
    // The report and error file paths are derived from the project's file name, so the project is
    // saved before each test body runs.
    void SetUp() override { ASSERT_EQ(project.WriteFile(folder.File("run.prj")), 1); }
    vqtest::TempFolder folder;
};

TEST_F(KvProjectReportTest, InteractiveErrorsAreABoxAndTheProgramGoesOn) {
    ctx.Messages().Expect("ワークがありません", vq::IdCancel);
    // The user's answer is passed back to the caller, here Cancel, and no exit code is recorded.
    EXPECT_EQ(project.ReportError("ワークがありません", vq::MbOkCancel), vq::IdCancel);
    EXPECT_TRUE(exitCodes.empty());
}

TEST_F(KvProjectReportTest, BatchErrorsGoToStandardErrorAndTheReportAndEndTheRunWithCodeOne) {
    ctx.Context().batchMode = true;
    settings.htmlError = 0;
    // Opens the error file beforehand, so ReportError has a file to write to.
    ASSERT_NE(project.GetErrorFile(true), nullptr);
    // The scripted message service stands for the batch one, which writes to standard error.
    ctx.Messages().Expect("ERROR : 100% ワークなし", vq::IdOk);
    project.ReportError("ERROR : 100% ワークなし", vq::MbOk);
    EXPECT_EQ(exitCodes, std::vector<int>{1});
    EXPECT_EQ(project.ErrorFile(), nullptr);  // closed
    // The file can be read in full only because ReportError has closed it. Its text is CP932 with
    // CRLF line ends, hence the conversion before the search.
    const auto text = vq::ReadWholeFile(folder.File("run.lst"));
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(vq::Utf8ToCp932Lenient("ERROR : 100% ワークなし\r\n")), std::string::npos);
}

TEST_F(KvProjectReportTest, BatchErrorsWithoutAReportStillNeverWait) {
    // The batch message service writes to standard error; here the scripted one stands for it.
    ctx.Context().batchMode = true;
    ctx.Messages().Expect("レポートファイルが開けません。", vq::IdOk);
    project.ReportError("レポートファイルが開けません。", vq::MbOk);
    EXPECT_EQ(exitCodes, std::vector<int>{1});
}

struct ReportNameCase {
    int sameFolder;  // SAVE-SAME-NCF
    int sameName;    // SAVE-SAME-NCN
    const char* file;
};

TEST_F(KvProjectReportTest, ReportIsNamedAfterTheProjectByTheMachinesNaming) {
    machine.general.saveNcName = "-opt";
    // A sameFolder of 2 uses the bare project name. With 1, sameName decides the suffix: 0 appends
    // saveNcName, giving run-opt.csv, and 1 appends -1.
    const ReportNameCase cases[] = {{2, 0, "run.csv"}, {1, 0, "run-opt.csv"}, {1, 1, "run-1.csv"}};
    for (const ReportNameCase& c : cases) {
        machine.general.saveSameNcf = c.sameFolder;
        machine.general.saveSameNcn = c.sameName;
        EXPECT_EQ(project.GetReportPath(), folder.File(c.file)) << c.sameFolder << c.sameName;
    }
}

TEST_F(KvProjectReportTest, CheckOnlyLeavesTheLastReportAndTheReportHasOneRowPerValidProgram) {
    machine.general.saveSameNcf = 2;
    Use(0, folder.File("a.nc"), 3);
    // Slot 1 is left unused on purpose: processCount becomes 3, but the report must count 2
    // programs and leave no column for the gap.
    Use(2, folder.File("b.nc"), 7);
    project.Process(2).toolName = "D6";
    project.Process(2).view.feedLength = 120.5;
    // Argument 1 only tests whether the report can be written. It must neither leave a new file,
    // nor alter an existing one, nor leave a temporary file behind.
    ASSERT_EQ(project.WriteReport(1), 1);
    EXPECT_FALSE(vq::FileExists(folder.File("run.csv")));
    ASSERT_TRUE(vq::WriteFileAtomically(folder.File("run.csv"), "LAST RUN\r\n"));
    ASSERT_EQ(project.WriteReport(1), 1);
    EXPECT_EQ(vq::ReadWholeFile(folder.File("run.csv")), "LAST RUN\r\n");
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("run.csv.tmp")) << entry.path();
    }

    ASSERT_EQ(project.WriteReport(0), 1);
    const std::string text = vq::Cp932ToUtf8Lenient(*vq::ReadWholeFile(folder.File("run.csv")));
    // Searching backwards from position 0 can only match at the very start, so this checks the
    // report's first two lines.
    EXPECT_EQ(text.rfind("PRJ-FILE," + folder.File("run.prj") + "\r\nPRJ-NAME,run\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\nNC-COUNT,2\r\n"), std::string::npos);
    // Programs run across the row, one value each in slot order. A missing text is written as a
    // single space, so the columns stay aligned.
    EXPECT_NE(text.find("\r\nNC-NAME,a.nc,b.nc\r\nTOOLNAME, ,D6\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nG01-LENGTH,0.000000,120.500000\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nT-NO,3,7\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nOPT-NC-NAME, , \r\n"), std::string::npos);
    const std::size_t process = text.find("==== PROCESS DATA ====");
    ASSERT_NE(process, std::string::npos);
    EXPECT_LT(text.find("==== MACHINE DATA ===="), process);
    EXPECT_LT(process, text.find("==== CALC PARAM ====\r\nNC-OPT-CALC-MODE,"));
}

TEST_F(KvProjectReportTest, ReportThatCannotBeCreatedSaysSoAndFails) {
    machine.general.saveSameNcf = 2;
    // A directory with the report's name makes creating the file fail, and the check-only call
    // must already notice it.
    std::filesystem::create_directory(folder.File("run.csv"));
    ctx.Messages().Expect("レポート CSV が作成できません。 (エクセルで開いている場合など)",
                          vq::IdOk);
    EXPECT_EQ(project.WriteReport(1), 0);
}

TEST_F(KvProjectTest, AnOptimisedProgramStartsWhereItsProcessStarts) {
    vqtest::TempFolder folder;
    const std::string nc = folder.File("opt.nc");
    ASSERT_TRUE(vq::WriteFileAtomically(nc, "G90 G00 X0 Y0 Z10\r\nG01 Z-1 F300\r\nX20\r\nM30\r\n"));
    Use(2, "a.nc");
    project.Process(2).calc.ncColor = 4;
    project.Process(2).calc.g01Divide = 2;
    project.common.toolInitZ = 100;
    // The optimised program does not take over the process's colour 4 or divide length 2: with
    // optNcCol 0 the colour becomes 1, and the divide length becomes 1000000. The start height
    // does follow the project: 100 gives 100000 units.
    settings.optNcCol = 0;

    ASSERT_EQ(project.LoadOptimizedNC(2, nc), 1);
    const KvNCData& opt = project.Optimized(2);
    EXPECT_EQ(opt.IsValid(), 1);
    EXPECT_EQ(opt.slot, 2);
    EXPECT_EQ(opt.calc.ncColor, 1);
    EXPECT_EQ(opt.calc.g01Divide, 1000000.0);
    EXPECT_EQ(opt.startPoint[2].units, 100000);
    EXPECT_GE(opt.blockCount, 4);

    EXPECT_EQ(project.LoadOptimizedNC(2, ""), 1);  // nothing to load: nothing changes
    EXPECT_EQ(project.Optimized(2).IsValid(), 1);

    const std::string empty = folder.File("empty.nc");
    ASSERT_TRUE(vq::WriteFileAtomically(empty, ""));
    // An empty file name is accepted as nothing to do, but an empty file is a failure, and it also
    // invalidates the program loaded earlier.
    EXPECT_EQ(project.LoadOptimizedNC(2, empty), 0);
    EXPECT_EQ(project.Optimized(2).IsValid(), 0);
    EXPECT_EQ(project.LoadOptimizedNC(2, folder.File("missing.nc")), 0);
}

TEST_F(KvProjectTest, ScriptProcessesAreRunAloneAndRemovedTogether) {
    Use(0, "a.nc");
    Use(1, "turn.scr");
    Use(2, "b.nc");
    project.Process(1).dialect = kDialectScript;
    // Process 0 starts out active so that the test can see RunScriptProcesses switch it off and
    // leave the script process active before the calculation starts.
    project.Process(0).flags.active = 1;
    EXPECT_EQ(project.RunScriptProcesses(), 1);
    EXPECT_EQ(project.Process(0).flags.active, 0);
    EXPECT_EQ(project.Process(1).flags.active, 1);
    EXPECT_EQ(shell.calls.back(), "StartCalculation");

    EXPECT_EQ(project.RemoveScriptProcesses(), 1);
    // Removing slot 1 moves b.nc down from slot 2. With no script process left, a further run
    // returns 0.
    EXPECT_EQ(project.Process(1).FilePath(), "b.nc");
    EXPECT_EQ(project.RunScriptProcesses(), 0);
}

}  // namespace
