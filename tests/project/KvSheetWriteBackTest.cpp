// The results written back after the report into a copy of the sheet or schedule the project was
// imported from: per family the cells that change, the lines without a step that stay, the
// source replaced only whole, and the problems told.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "nc/program/KvNCData.h"
#include "nc/program/KvNCTokenizer.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "tests/project/ProjectTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tooling/KvToolLibrary.h"
#include "tooling/KvToolRecord.h"

namespace {

struct StepTimes {
    double g01Time = 0, g00Time = 0;      // minutes
    double g01Length = 0, g00Length = 0;  // mm
};

class KvSheetWriteBackTest : public vqtest::ProjectFixture, public testing::Test {
protected:
    void SetUp() override {
        machine.general.saveSameNcf = 1;
        machine.general.saveSameNcn = 1;
        ASSERT_EQ(project.WriteFile(folder.File("run.prj")), 1);
    }

    // A calculated step: its program in the slot, and its optimised program unless none.
    void Step(int slot, const std::string& name, const StepTimes* optimized) {
        KvNCData& program = project.Process(slot);
        program.SetFileName(folder.File(name));
        program.SetValid(1);
        program.sim.largestHolderDepth = 29.9f;
        program.sim.neckResult = 0.0f;
        program.view.feedTime = 9.0;
        program.view.feedLength = 900.0;
        if (project.processCount < slot + 1) project.processCount = slot + 1;
        if (!optimized) return;
        KvNCData& opt = project.Optimized(slot);
        opt.SetFileName(folder.File("opt-" + name));
        opt.SetValid(1);
        opt.view.feedTime = optimized->g01Time;
        opt.view.rapidTime = optimized->g00Time;
        opt.view.feedLength = optimized->g01Length;
        opt.view.rapidLength = optimized->g00Length;
    }

    void Import(const std::string& name, int kind, const std::vector<std::string>& lines) {
        source = folder.File(name);
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        ASSERT_TRUE(vq::WriteFileAtomically(source, vq::Utf8ToCp932(text).value()));
        project.importedSource = source;
        project.importedKind = kind;
        project.importedSteps.file = source;
    }

    // The import found the record of the step in `slot` starting on `line` (from 0).
    void FoundOn(int slot, int line) {
        project.importedSteps.firstLines[project.Process(slot).FilePath()] = line;
    }

    std::vector<std::string> Lines(const std::string& path) {
        const auto bytes = vq::ReadWholeFile(path);
        EXPECT_TRUE(bytes) << path;
        std::vector<std::string> lines;
        const std::string text = vq::Cp932ToUtf8Lenient(bytes.value_or(""));
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find("\r\n", start);
            lines.push_back(text.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 2;
        }
        return lines;
    }

    vqtest::TempFolder folder;
    KvProject project{Env()};
    std::string source;
};

TEST_F(KvSheetWriteBackTest, APlainSheetGetsEachStepsTimeLengthAndToolLengthsAppended) {
    settings.csvType = 1;
    const StepTimes slot{1.5, 0.25, 100.0, 20.5};
    Step(0, "a.nc", &slot);
    Step(1, "b.nc", nullptr);
    FoundOn(0, 0);
    FoundOn(1, 1);
    Import("job.csv", 1, {"1,a.nc,D10", "2,b.nc,D6", "メモ"});
    const auto before = vq::ReadWholeFile(source);

    ASSERT_EQ(project.WriteReport(0), 1);
    // A step without an optimised program has no run time and no optimised length to show; a
    // line without a step stays as it is.
    EXPECT_EQ(Lines(folder.File("job-ZVK.csv")),
              (std::vector<std::string>{"1,a.nc,D10,Varnquil,00:01:45,120.500,30.1,0.2",
                                        "2,b.nc,D6,Varnquil,,,30.1,0.2", "メモ"}));
    EXPECT_EQ(vq::ReadWholeFile(source), before);
}

TEST_F(KvSheetWriteBackTest, ASheetOfNoVariantIsRebuiltWithTheRunTimeInItsTotalTimeField) {
    settings.csvType = 0;
    settings.columns.csvTotalTime = 2;
    const StepTimes hour{62.05, 0.0, 10.0, 0.0};
    Step(0, "a.nc", &hour);
    Step(1, "b.nc", nullptr);
    FoundOn(0, 0);
    FoundOn(1, 1);
    const std::string remark(70, 'r');
    Import("job.csv", 0, {"a,\"b\",c,d", "e,f,,h," + remark});

    ASSERT_EQ(project.WriteReport(0), 1);
    // Cells are read by the cell rules; one longer than they read stays whole.
    EXPECT_EQ(Lines(folder.File("job-ZVK.csv")),
              (std::vector<std::string>{"a,b,01:02:03,d,", "e,f,,h," + remark + ","}));
}

// The results go on the line each step's record starts on, in both plain families: header
// lines, a step's second line and a row the import skipped stay as they are, and a step moved
// since the import takes its line with it.
TEST_F(KvSheetWriteBackTest, OnlyTheLinesTheStepsStartOnGetTheirResults) {
    const StepTimes slot{1.5, 0.25, 100.0, 20.5};
    const StepTimes hour{60.0, 0.0, 10.0, 0.0};
    Step(0, "a.nc", &slot);
    Step(1, "b.nc", &hour);
    FoundOn(0, 2);
    FoundOn(1, 5);
    settings.columns.csvTotalTime = 2;
    const std::vector<std::string> sheet{"PROJECT,job", "HOME,,,50", "1,a.nc,", "荒加工,,",
                                         ",-,",         "2,b.nc,",   "仕上げ,,"};
    const std::vector<std::pair<int, std::vector<std::string>>> cases{
        {1,
         {"PROJECT,job", "HOME,,,50", "1,a.nc,,Varnquil,00:01:45,120.500,30.1,0.2", "荒加工,,",
          ",-,", "2,b.nc,,Varnquil,01:00:00,10.000,30.1,0.2", "仕上げ,,"}},
        {0,
         {"PROJECT,job", "HOME,,,50", "1,a.nc,00:01:45,", "荒加工,,", ",-,", "2,b.nc,01:00:00,",
          "仕上げ,,"}}};
    for (const auto& [variant, expected] : cases) {
        settings.csvType = variant;
        Import("job.csv", variant, sheet);
        ASSERT_EQ(project.WriteReport(0), 1);
        EXPECT_EQ(Lines(folder.File("job-ZVK.csv")), expected) << variant;
    }

    ASSERT_EQ(project.SwapProcesses(0, 1), 1);
    settings.csvType = 1;
    ASSERT_EQ(project.WriteReport(0), 1);
    EXPECT_EQ(Lines(folder.File("job-ZVK.csv")), cases[0].second);
}

// A sheet whose steps are in a data file beside it: the data file's copy holds the results.
TEST_F(KvSheetWriteBackTest, TheStepsOfADataFileGetTheirResultsInItsCopy) {
    settings.csvType = 1;
    const StepTimes slot{1.0, 0.0, 10.0, 0.0};
    Step(0, "a.nc", &slot);
    Import("job.csv", 1, {"PROJECT,job"});
    const std::string data = folder.File("steps.csv");
    ASSERT_TRUE(vq::WriteFileAtomically(data, "1,a.nc\r\n"));
    project.importedSteps.file = data;
    FoundOn(0, 0);

    ASSERT_EQ(project.WriteReport(0), 1);
    EXPECT_EQ(Lines(folder.File("steps-ZVK.csv")),
              (std::vector<std::string>{"1,a.nc,Varnquil,00:01:00,10.000,30.1,0.2"}));
    EXPECT_FALSE(vq::FileExists(folder.File("job-ZVK.csv")));
}

// The holder-data family's line n stands for slot n - 1: lines past the 300th have no row and
// are told. The plain families write on each step's own line, however far down it lies.
TEST_F(KvSheetWriteBackTest, LinesPastTheThreeHundredRowsAreCopiedWithoutResultsAndTold) {
    const StepTimes slot{1.0, 0.0, 10.0, 0.0};
    Step(0, "a.nc", &slot);
    project.Process(0).toolName = "D10";
    std::vector<std::string> lines(302, "x");
    settings.csvType = 6;
    settings.columns.csvSaveCell = 1;
    Import("job.csv", 6, lines);
    const std::string holderCopy = folder.File("job-s.csv");
    ctx.Messages().Expect(
        "300 行目より後の 2 行には結果を書き込みませんでした。\n[" + holderCopy + "]", vq::IdOk);

    ASSERT_EQ(project.WriteReport(0), 1);
    const std::vector<std::string> written = Lines(holderCopy);
    ASSERT_EQ(written.size(), 302u);
    EXPECT_EQ(written[0], "x,,D10,,,,,0");
    EXPECT_EQ(written[300], "x");
    EXPECT_EQ(written[301], "x");

    settings.csvType = 1;
    Import("job.csv", 1, lines);
    FoundOn(0, 301);
    ASSERT_EQ(project.WriteReport(0), 1);
    const std::vector<std::string> plain = Lines(folder.File("job-ZVK.csv"));
    ASSERT_EQ(plain.size(), 302u);
    EXPECT_EQ(plain[0], "x");
    EXPECT_EQ(plain[301], "x,Varnquil,00:01:00,10.000,30.1,0.2");
}

TEST_F(KvSheetWriteBackTest,
       TheMaterialSheetGetsTotalsAndEachStepsBlockAndLeavesBlocksWithoutAStep) {
    settings.csvType = 4;
    project.material = "S50C";
    // Feed time only: the material family's totals leave the rapid moves out.
    const StepTimes first{61.0, 5.0, 1500.0, 10.0};
    Step(0, "a.nc", &first);
    Step(1, "b.nc", nullptr);
    project.Process(1).stockName = "STOCK1";
    project.Process(1).materialName = "FC250";
    std::vector<std::string> lines(7 + 3 * 12, ",,,,,,,,,");
    Import("job.csv", 4, lines);

    ASSERT_EQ(project.WriteReport(0), 1);
    const std::vector<std::string> copy = Lines(folder.File("job-s.csv"));
    ASSERT_EQ(copy.size(), lines.size());
    EXPECT_EQ(copy[0], ",,,,,,,0,,");
    EXPECT_EQ(copy[1], ",,,,,,,S50C,,");
    EXPECT_EQ(copy[2], ",,,,2.400,,,,,");                   // 1500 + 900 mm
    EXPECT_EQ(copy[3], "1H10M00S,,,,,,,,,");                // 61 + 9 minutes
    EXPECT_EQ(copy[8], "1.500,1H01M00S,,,,,,,,");           // step 1, its optimised program
    EXPECT_EQ(copy[7 + 12 + 1], "0.900,0H09M00S,,,,,,,,");  // step 2, its program
    EXPECT_EQ(copy[7 + 12 + 8], ",,,,,,,,STOCK1/FC250,");
    // The third block has no step: it stays as it was.
    for (std::size_t i = 7 + 24; i < copy.size(); ++i) EXPECT_EQ(copy[i], lines[i]) << i;
    EXPECT_EQ(Lines(source), lines);
}

TEST_F(KvSheetWriteBackTest, TheTurnedWorkSheetIsReplacedWholeWithItsErrorFlags) {
    settings.csvType = 3;
    const StepTimes clean{1.0, 0.0, 10.0, 0.0};
    Step(0, "a.nc", &clean);
    Step(1, "b.nc", &clean);
    KvNCData& faulty = project.Process(1);
    faulty.blocks.resize(1);
    faulty.blockCount = 1;
    faulty.blocks[0].errorFlags = 1u << 18;
    faulty.errorBlockCount = 1;
    const std::vector<std::string> lines(6, ",,,,,,,,,,,,,,,,,");
    Import("job.csv", 3, lines);

    ASSERT_EQ(project.WriteReport(0), 1);
    std::vector<std::string> expected = lines;
    expected[1] = ",,,,,,,,,,,,,,,,1,";
    expected[4] = ",,,,,,,,,,1,,,,,,,";  // line 5: the second step
    // Line 6 has no step: left alone.
    EXPECT_EQ(Lines(source), expected);
    EXPECT_FALSE(vq::FileExists(folder.File("job-s.csv")));
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
    }
}

// The turned work's sheet flags the whole run (line 2) only for the errors of its own kinds, bit
// 17 and up; a step's own line is flagged for any error of the step.
TEST_F(KvSheetWriteBackTest, TheTurnedWorkSheetsRunFlagCountsOnlyErrorsFromBit17) {
    settings.csvType = 3;
    const StepTimes clean{1.0, 0.0, 10.0, 0.0};
    Step(0, "a.nc", &clean);
    const std::vector<std::string> lines(4, ",,,,,,,,,,,,,,,,,");
    for (const auto& [bit, runFlag] : {std::pair{16, false}, std::pair{17, true}}) {
        SCOPED_TRACE(bit);
        KvNCData& step = project.Process(0);
        step.blocks.resize(1);
        step.blockCount = 1;
        step.blocks[0].errorFlags = 1u << bit;
        step.errorBlockCount = 1;
        Import("job.csv", 3, lines);
        ASSERT_EQ(project.WriteReport(0), 1);
        std::vector<std::string> expected = lines;
        if (runFlag) expected[1] = ",,,,,,,,,,,,,,,,1,";
        expected[3] = ",,,,,,,,,,1,,,,,,,";
        EXPECT_EQ(Lines(source), expected);
    }
}

TEST_F(KvSheetWriteBackTest, TheHolderDataSheetGetsEachStepsMachineToolAndHolderCells) {
    settings.csvType = 6;
    settings.columns.csvSaveCell = 2;
    KvToolLibrary tools;
    KvToolRecord tool;
    tool.name = "D10";
    tool.holder = "BT40";
    tool.diam = 10;
    tool.tDiam = 12;
    tool.edge = 20;
    tool.length = 80;
    tool.realLen = 40;
    tool.tpNoseLen = 30;
    tool.tStart = 25;
    tool.tUpdiam = 14;
    tool.tAng = 5;
    ASSERT_TRUE(tools.AppendTool(tool));
    KvProjectEnv env = Env();
    env.tools = &tools;
    KvProject withTools{env};
    ASSERT_EQ(withTools.WriteFile(folder.File("run.prj")), 1);
    withTools.machineFile = "mill.mcn";
    KvNCData& step = withTools.Process(0);
    step.SetFileName(folder.File("a.nc"));
    step.SetValid(1);
    step.toolName = "D10";
    step.calc.calcToolUse = 1;
    step.calc.calcToolL = 45;
    step.calc.toolAngleUse = 1;
    step.calc.toolAngle1 = 12.5;
    step.calc.toolAngle2 = 7.25;
    withTools.processCount = 1;
    const std::vector<std::string> lines{"1,a.nc", "2,b.nc"};
    Import("job.csv", 6, lines);
    withTools.importedSource = source;
    withTools.importedKind = 6;

    ASSERT_EQ(withTools.WriteReport(0), 1);
    const std::vector<std::string> copy = Lines(folder.File("job-s.csv"));
    ASSERT_EQ(copy.size(), 2u);
    std::vector<std::string> fields(158);
    fields[0] = "1";
    fields[1] = "a.nc";
    const std::pair<int, const char*> cells[] = {
        {2, "mill.mcn"},  {3, "D10"},      {4, "BT40"},    {5, "45.000"},  {6, "12.500"},
        {7, "7.250"},     {8, "0"},        {32, "45.000"}, {33, "20.000"}, {44, "10.000"},
        {45, "12.000"},   {47, "BT40"},    {77, "25.000"}, {78, "14.000"}, {79, "5.000"},
        {81, "mill.mcn"}, {155, "12.500"}, {157, "7.250"}};
    for (const auto& [field, text] : cells) fields[static_cast<std::size_t>(field)] = text;
    std::string expected = fields[0];
    for (std::size_t i = 1; i < fields.size(); ++i) expected += "," + fields[i];
    EXPECT_EQ(copy[0], expected);
    // The second line's slot holds no program: it stays as it was.
    EXPECT_EQ(copy[1], "2,b.nc");
}

class KvScheduleWriteBackTest : public KvSheetWriteBackTest {
protected:
    void SetUp() override {
        KvSheetWriteBackTest::SetUp();
        const StepTimes times{1.0, 0.0, 10.0, 0.0};
        Step(0, "p1.nc", nullptr);
        Step(2, "p3.nc", &times);
        project.Optimized(2).SetFileName("/w/p3-opt.nc");
    }
};

TEST_F(KvScheduleWriteBackTest, ProgramLinesNameTheOptimisedProgramsAndTheOldScheduleIsKept) {
    const std::vector<std::string> lines{"progress:T50", "program1:p1.nc", "program3:p3.nc",
                                         "work:w1", "work:w2"};
    const std::vector<std::string> written{
        "progress:T50", "program1:p1.nc", "program3:p3-opt.nc", "work:■■■Varnquil処理済み",
        "work:w1",      "work:w2"};
    Import("job.SCHD", 16, lines);
    ASSERT_EQ(project.WriteReport(0), 1);
    EXPECT_EQ(Lines(source), written);
    EXPECT_EQ(Lines(folder.File("job-BACKUP.SCHD")), lines);
    EXPECT_FALSE(vq::FileExists(folder.File("job-s.SCHD")));

    // A recalculation writes back again: one marker still, and the backup stays the schedule
    // as it came.
    ASSERT_EQ(project.WriteReport(0), 1);
    EXPECT_EQ(Lines(source), written);
    EXPECT_EQ(Lines(folder.File("job-BACKUP.SCHD")), lines);
}

// A program of a sub-folder has its optimised program beside it: the schedule names that one
// from its own folder, as the controller reads names.
TEST_F(KvScheduleWriteBackTest, AProgramOfASubFolderIsNamedWithItsFolder) {
    const StepTimes times{1.0, 0.0, 10.0, 0.0};
    Step(3, "sub/p4.nc", &times);
    project.Optimized(3).SetFileName(folder.File("sub/deeper/../p4-opt.nc"));
    Import("job.SCHD", 16, {"program3:p3.nc", "program4:sub\\p4.nc", "work:w1"});
    ASSERT_EQ(project.WriteReport(0), 1);
    EXPECT_EQ(Lines(source),
              (std::vector<std::string>{"program3:p3-opt.nc", "program4:sub\\p4-opt.nc",
                                        "work:■■■Varnquil処理済み", "work:w1"}));
}

TEST_F(KvScheduleWriteBackTest, ABackupThatCannotBeWrittenIsToldAndTheScheduleStays) {
    const std::vector<std::string> lines{"program3:p3.nc", "work:w1"};
    Import("job.SCHD", 16, lines);
    std::filesystem::create_directory(folder.File("job-BACKUP.SCHD"));
    ctx.Messages().Expect("バックアップファイルが作成できません。元のファイルはそのままです。\n[" +
                              folder.File("job-BACKUP.SCHD") + "]",
                          vq::IdOk);

    EXPECT_EQ(project.WriteReport(0), 0);
    EXPECT_EQ(Lines(source), lines);
    EXPECT_EQ(
        Lines(folder.File("job-s.SCHD")),
        (std::vector<std::string>{"program3:p3-opt.nc", "work:■■■Varnquil処理済み", "work:w1"}));
}

}  // namespace
