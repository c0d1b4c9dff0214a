// The run summary read back from a report and saved work maps written here, with what the
// project says of its steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/KvBase.h"
#include "geometry/KvZmap2.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "shell/app/VarnquilRunSummary.h"
#include "tests/support/TempFolder.h"

namespace {

class VarnquilRunSummaryTest : public testing::Test {
protected:
    void Write(const std::string& name, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        ASSERT_TRUE(vq::WriteFileAtomically(folder.File(name), text));
    }
    // A 10 x 10 mm block of 1 mm cells, 10 mm high, with `cut` cells lowered by 1 mm.
    void WriteWork(const std::string& name, int cut) {
        KvZmap2 map;
        ASSERT_EQ(map.CreateBox(ZmapCode::kStock, 10, 10, 10, 1, 0, 0, 0, 0), 1);
        for (int i = 0; i < cut; ++i) map.Heights()[static_cast<std::size_t>(i)] -= 1;
        ASSERT_EQ(map.Save(folder.File(name)), 1);
    }
    VarnquilRunFiles Files() {
        VarnquilRunFiles files;
        files.project = folder.File("job.prb");
        files.report = folder.File("job-OPT.csv");
        files.errorReport = folder.File("job.lst");
        files.work = folder.File("work.zmp");
        files.loadReports = {folder.File("a.nc.csv"), folder.File("b.nc.csv"),
                             folder.File("c.nc.csv")};
        return files;
    }

    vqtest::TempFolder folder;
};

// Step 1 calls step 2, a sub-program that saved no work of its own; step 3 is only checked.
TEST_F(VarnquilRunSummaryTest, StepsTakeTheirMovesVolumesTimesAndErrors) {
    Write("job-OPT.csv", {"PRJ-FILE,job.prb", "==== PARAM DATA ====", "MAX-PROC,100",
                          "==== PROCESS DATA ====", "NC-COUNT,3", "NC-NAME,a.nc,b.nc,c.nc",
                          "TOOLNAME,D10, ,D6", "G00-TIME,0.5,0.1,0.25", "G01-TIME,1.0,0.2,2.0",
                          "ERROR-BLOCK,0,1,4", "==== OPT NC ====", "OPT-NC-FILE,/w/a-OPT.nc, , ",
                          "OPT-G00-TIME,0.5,0,0", "OPT-G01-TIME,0.5,0,0"});
    WriteWork("work.zmp", 0);
    WriteWork("work-01.zmp", 30);
    WriteWork("work-03.zmp", 50);
    std::vector<VarnquilStepPlan> plans(3);
    plans[0].moves = 12;
    plans[1].moves = 5;
    plans[1].calledBy = 0;
    plans[1].minutesAsCalled = 0.25;
    plans[2].moves = 4;
    plans[2].checkOnly = true;

    std::string error;
    const auto summary = ReadRunSummary(Files(), plans, error);
    ASSERT_TRUE(summary) << error;
    ASSERT_EQ(summary->steps.size(), 3u);
    const VarnquilRunStep& a = summary->steps[0];
    EXPECT_EQ(a.program, "a.nc");
    EXPECT_EQ(a.tool, "D10");
    EXPECT_EQ(a.moves, 12);
    EXPECT_DOUBLE_EQ(a.removed.value_or(-1), 30.0);
    // The sub-program's time as called, in the program and, unchanged, in the optimised one.
    EXPECT_DOUBLE_EQ(a.minutesBefore, 1.75);
    EXPECT_DOUBLE_EQ(a.minutesAfter.value_or(-1), 1.25);

    const VarnquilRunStep& b = summary->steps[1];
    EXPECT_EQ(b.tool, "");
    EXPECT_EQ(b.partOf, 0u);
    EXPECT_FALSE(b.removed);
    EXPECT_FALSE(b.minutesAfter);

    const VarnquilRunStep& c = summary->steps[2];
    EXPECT_TRUE(c.checkOnly);
    EXPECT_DOUBLE_EQ(c.removed.value_or(-1), 20.0);
    EXPECT_EQ(c.errorBlocks, 4);
    EXPECT_DOUBLE_EQ(summary->totalRemoved.value_or(-1), 50.0);

    const std::string text = FormatRunSummary(*summary);
    EXPECT_NE(
        text.find("   1  a.nc               D10             12          30.0       1:45       "
                  "1:15       0\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("   2  b.nc                                5     in step 1  in step 1  in "
                        "step 1       1\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("   3  c.nc               D6               4          20.0       2:15 "
                        "check only       4\n"),
              std::string::npos)
        << text;
    // The sub-program counts once, inside its caller; the checked step at its own time.
    EXPECT_NE(
        text.find(" all                                                 50.0       4:00       "
                  "3:30       5\n"
                  "The \"after\" total counts step 3 (check only) at its time before.\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("  /w/a-OPT.nc\n"), std::string::npos);
    EXPECT_NE(text.find("Error report:   " + folder.File("job.lst")), std::string::npos);
}

// Errors of the run itself (a work that could not be read) are listed after the table, which
// counts only the blocks' errors; the report's mark-up is not shown.
TEST_F(VarnquilRunSummaryTest, ErrorsOutsideTheBlocksAreListedAfterTheTable) {
    Write("job-OPT.csv",
          {"PRJ-FILE,job.prb", "==== PROCESS DATA ====", "NC-COUNT,1", "NC-NAME,a.nc",
           "TOOLNAME,D10", "G00-TIME,0.5", "G01-TIME,1.0", "ERROR-BLOCK,1"});
    const std::string report =
        "<html><body>\r\n<A NAME=\"NC1\"></A>[1] a.nc<BR>\r\n"
        "&nbsp;&nbsp; <font color=\"#FF0000\">ERROR 12 行目 [G01 X5.] : ホルダー干渉<BR>\r\n"
        "ERROR 1 件のうち、1 件表示しました。<BR>\r\n"
        "ERROR : 出力 NC の水平パスの干渉 (0.000, 0.000, 5.000) - (9.000, 0.000, 5.000)<BR>\r\n"
        "ワークファイルが読み込めません。 [NO:3 /w/job-A.zmp] &lt;B&gt;<BR>\r\n"
        "</font>計算を終了しました。 (エラーあり)<BR>\r\n</body></html>\r\n";
    ASSERT_TRUE(vq::WriteFileAtomically(folder.File("job.lst"), *vq::Utf8ToCp932(report)));
    std::string error;
    const auto summary = ReadRunSummary(Files(), {}, error);
    ASSERT_TRUE(summary) << error;
    const std::string rapid =
        "ERROR : 出力 NC の水平パスの干渉 (0.000, 0.000, 5.000) - (9.000, 0.000, 5.000)";
    const std::string line = "ワークファイルが読み込めません。 [NO:3 /w/job-A.zmp] <B>";
    EXPECT_EQ(summary->runErrors, (std::vector<std::string>{rapid, line}));
    const std::string text = FormatRunSummary(*summary);
    EXPECT_NE(text.find("The run ended with errors outside the blocks (see the error report):\n  " +
                        rapid + "\n  " + line + "\n"),
              std::string::npos)
        << text;

    // A report without such errors adds nothing.
    ASSERT_TRUE(
        vq::WriteFileAtomically(folder.File("job.lst"), "<html>計算を終了しました。</html>"));
    const auto clean = ReadRunSummary(Files(), {}, error);
    ASSERT_TRUE(clean) << error;
    EXPECT_TRUE(clean->runErrors.empty());
    EXPECT_EQ(FormatRunSummary(*clean).find("errors outside"), std::string::npos);
}

struct ChecksCase {
    std::vector<VarnquilStepChecks> steps;
    const char* line;
};

TEST_F(VarnquilRunSummaryTest, TheFirstLineSaysWhatWasCheckedAndWhetherAirCutsWereDeleted) {
    const VarnquilStepChecks usual;
    VarnquilStepChecks everything;
    everything.depth = everything.airCutDeletion = true;
    VarnquilStepChecks bare;
    bare.shank = bare.holder = false;
    const ChecksCase cases[] = {
        {{usual, usual},
         "Checked: collisions of shank, holder and jig; rapids into material. Not checked: "
         "depth. Air-cut deletion: off.\n"},
        {{everything},
         "Checked: collisions of shank, holder and jig; rapids into material; depth. Air-cut "
         "deletion: on.\n"},
        {{bare},
         "Checked: collisions of jig; rapids into material. Not checked: shank collisions, "
         "holder collisions and depth. Air-cut deletion: off.\n"},
        {{usual, everything, bare, everything},
         "Checked: collisions of shank (steps 1, 2, 4), holder (steps 1, 2, 4) and jig; rapids "
         "into material; depth (steps 2, 4). Air-cut deletion: on (steps 2, 4).\n"},
    };
    for (const ChecksCase& c : cases) {
        VarnquilRunSummary summary;
        for (const VarnquilStepChecks& checks : c.steps) {
            summary.steps.push_back({});
            summary.steps.back().number = static_cast<int>(summary.steps.size());
            summary.steps.back().checks = checks;
        }
        const std::string text = FormatRunSummary(summary);
        const std::size_t end = text.find('\n');
        EXPECT_EQ(text.substr(end + 1, text.find('\n', end + 1) - end), c.line) << text;
    }
}

TEST_F(VarnquilRunSummaryTest, AMissingOrEmptyReportIsRefusedWithItsPath) {
    std::string error;
    EXPECT_FALSE(ReadRunSummary(Files(), {}, error));
    EXPECT_NE(error.find(folder.File("job-OPT.csv")), std::string::npos) << error;

    Write("job-OPT.csv", {"PRJ-FILE,job.prb", "NC-NAME,a.nc"});
    EXPECT_FALSE(ReadRunSummary(Files(), {}, error));
    EXPECT_NE(error.find("holds no steps"), std::string::npos) << error;
}

// Times are shown to the nearest second: 0.4999 + 0.5 minutes are 59.994 s, shown as 1:00.
TEST_F(VarnquilRunSummaryTest, TimesAreRoundedToTheNearestSecond) {
    Write("job-OPT.csv",
          {"NC-COUNT,1", "NC-NAME,a.nc", "TOOLNAME,D10", "G00-TIME,0.4999", "G01-TIME,0.5",
           "OPT-NC-FILE,/w/a-OPT.nc", "OPT-G00-TIME,0.25", "OPT-G01-TIME,0.2583"});
    std::string error;
    const auto summary = ReadRunSummary(Files(), {}, error);
    ASSERT_TRUE(summary) << error;
    // After: 0.5083 minutes are 30.498 s, shown as 0:30.
    const std::string text = FormatRunSummary(*summary);
    EXPECT_NE(text.find("       1:00       0:30       0\n"), std::string::npos) << text;
}

// Steps numbered 2, 4 and 7 (the project's numbers, which leave gaps): each row takes its own
// step's plan and the work saved after its own number, and the summary names it by that
// number everywhere. Works of steps 1 and 3 left by an earlier run lie beside them.
TEST_F(VarnquilRunSummaryTest, StepsAreNamedAndTheirWorksReadByTheirOwnNumbers) {
    Write("job-OPT.csv", {"NC-COUNT,3", "NC-NAME,sub.nc,main.nc,drill.nc", "TOOLNAME,D10,D10,D8",
                          "G00-TIME,0.5,0.5,0.5", "G01-TIME,0.5,0.5,0.5", "ERROR-BLOCK,0,0,0",
                          "OPT-NC-FILE, ,/w/main-OPT.nc, ", "OPT-G00-TIME,0,0.5,0",
                          "OPT-G01-TIME,0,0.25,0", "OPT-NC-STATE, , ,check only: canned cycles"});
    // Cells lowered by 1 mm of 1 mm x 1 mm: the volume of each work below the stock.
    const int cutAfterMain = 30, cutAfterDrill = 45;
    WriteWork("work.zmp", 0);
    WriteWork("work-04.zmp", cutAfterMain);
    WriteWork("work-07.zmp", cutAfterDrill);
    WriteWork("work-01.zmp", 90);
    WriteWork("work-03.zmp", 70);
    std::vector<VarnquilStepPlan> plans(3);
    plans[0].number = 2;
    plans[0].moves = 3;
    plans[0].calledBy = 1;
    plans[0].minutesAsCalled = 0.5;
    plans[1].number = 4;
    plans[1].moves = 5;
    plans[2].number = 7;
    plans[2].moves = 8;
    plans[2].checks.depth = true;

    std::string error;
    const auto summary = ReadRunSummary(Files(), plans, error);
    ASSERT_TRUE(summary) << error;
    const std::vector<VarnquilRunStep>& steps = summary->steps;
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].number, 2);
    EXPECT_EQ(steps[1].number, 4);
    EXPECT_EQ(steps[2].number, 7);
    EXPECT_FALSE(steps[0].removed);
    EXPECT_DOUBLE_EQ(steps[1].removed.value_or(-1), cutAfterMain);
    EXPECT_DOUBLE_EQ(steps[2].removed.value_or(-1), cutAfterDrill - cutAfterMain);
    EXPECT_DOUBLE_EQ(summary->totalRemoved.value_or(-1), cutAfterDrill);

    const std::string text = FormatRunSummary(*summary);
    const auto has = [&text](const std::string& part) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    };
    has("\n   2  sub.nc             D10              3     in step 4  in step 4  in step 4");
    has("\n   4  main.nc            D10              5          30.0 ");
    has("\n   7  drill.nc           D8               8          15.0 ");
    has("; depth (step 7).");
    has("The \"after\" total counts step 7 (no optimised program) at its time before.\n");
    has("Steps without an optimised program:\n  step 7: check only: canned cycles\n");
    for (const char* row : {"\n   1  ", "\n   3  "}) {
        EXPECT_EQ(text.find(row), std::string::npos) << text;
    }
}

// A turned work: the turn starts the work again from its stock block and the checks compare it
// with the product; neither removes anything. The total is what the two sides' cuts removed.
// A work that is missing after a script or a cut leaves no figure that would be wrong.
struct ScriptStepsCase {
    const char* name;
    // Per step: a work script, and the cells its saved work has lowered; -1: none saved.
    std::vector<std::pair<bool, int>> steps;
    std::vector<std::optional<double>> removed;
    std::optional<double> total;
};

TEST_F(VarnquilRunSummaryTest, AWorkScriptRemovesNothingAndTheTotalIsWhatTheCutsRemoved) {
    const ScriptStepsCase cases[] = {
        // Side A cuts 40 cells, the check leaves it, the turn brings the block back whole,
        // side B cuts 25 cells and its check leaves them.
        {"turned",
         {{false, 40}, {true, 40}, {true, 0}, {false, 25}, {true, 25}},
         {40.0, 0.0, 0.0, 25.0, 0.0},
         40.0 + 25.0},
        // Side A's work was not saved: what it cut is nowhere once the turn replaced the work.
        {"cut unsaved before the turn",
         {{false, -1}, {true, 40}, {true, 0}, {false, 25}},
         {std::nullopt, 0.0, 0.0, 25.0},
         std::nullopt},
        // The turned work was not saved: side B's start is not known.
        {"turn unsaved",
         {{false, 40}, {true, -1}, {false, 25}},
         {40.0, 0.0, std::nullopt},
         std::nullopt},
        // A cut whose work was not saved: neither it nor the next cut has a figure of its own,
        // and the total is the stock less the work after both.
        {"cut unsaved before a cut",
         {{false, -1}, {false, 25}},
         {std::nullopt, std::nullopt},
         25.0},
    };
    for (const ScriptStepsCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string names = "NC-NAME";
        std::vector<VarnquilStepPlan> plans;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            names += c.steps[i].first ? ",s.scr" : ",p.nc";
            plans.push_back({});
            plans.back().number = static_cast<int>(i) + 1;
            plans.back().workScript = c.steps[i].first;
        }
        Write("job-OPT.csv", {"NC-COUNT," + std::to_string(c.steps.size()), names});
        WriteWork("work.zmp", 0);
        for (int n = 1; n <= 9; ++n) std::filesystem::remove(MakeNumberedPath(Files().work, n));
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            if (c.steps[i].second < 0) continue;
            WriteWork(MakeNumberedPath("work.zmp", static_cast<int>(i) + 1), c.steps[i].second);
        }
        std::string error;
        const auto summary = ReadRunSummary(Files(), plans, error);
        ASSERT_TRUE(summary) << error;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(summary->steps[i].removed, c.removed[i]) << "step " << i + 1;
        }
        EXPECT_EQ(summary->totalRemoved, c.total);
        // The table's last line: " all", then the volume.
        const std::string text = FormatRunSummary(*summary);
        const std::size_t all = text.find("\n all ");
        ASSERT_NE(all, std::string::npos) << text;
        std::istringstream line(text.substr(all, text.find('\n', all + 1) - all));
        std::string word, volume;
        line >> word >> volume;
        char expected[32] = "-";
        if (c.total) std::snprintf(expected, sizeof expected, "%.1f", *c.total);
        EXPECT_EQ(volume, expected) << text;
    }
}

// Past ten errors outside the blocks the summary lists the first ten and counts the rest.
TEST_F(VarnquilRunSummaryTest, PastTenErrorsOutsideTheBlocksTheRestAreCounted) {
    Write("job-OPT.csv", {"NC-COUNT,1", "NC-NAME,a.nc", "TOOLNAME,D10"});
    for (const int count : {10, 11, 13}) {
        SCOPED_TRACE(count);
        std::string report = "<html><body>\r\n";
        std::vector<std::string> lines;
        for (int k = 1; k <= count; ++k) {
            lines.push_back("ワークファイルが読み込めません。 [NO:1 /w/s" + std::to_string(k) +
                            ".zmp]");
            report += lines.back() + "<BR>\r\n";
        }
        report += "</body></html>\r\n";
        ASSERT_TRUE(vq::WriteFileAtomically(folder.File("job.lst"), *vq::Utf8ToCp932(report)));
        std::string error;
        const auto summary = ReadRunSummary(Files(), {}, error);
        ASSERT_TRUE(summary) << error;
        const std::string text = FormatRunSummary(*summary);
        std::string listed =
            "The run ended with errors outside the blocks (see the error report):\n";
        for (int k = 0; k < std::min(count, 10); ++k) {
            listed += "  " + lines[static_cast<std::size_t>(k)] + "\n";
        }
        if (count > 10) listed += "  ... and " + std::to_string(count - 10) + " more\n";
        listed += "\nOptimised programs:";
        EXPECT_NE(text.find(listed), std::string::npos) << text;
    }
}

TEST_F(VarnquilRunSummaryTest, WithoutSavedWorkThereIsNoVolume) {
    Write("job-OPT.csv", {"NC-COUNT,1", "NC-NAME,a.nc", "TOOLNAME,D10"});
    WriteWork("work.zmp", 0);
    std::string error;
    const auto summary = ReadRunSummary(Files(), {}, error);
    ASSERT_TRUE(summary) << error;
    EXPECT_FALSE(summary->steps[0].removed);
    EXPECT_FALSE(summary->totalRemoved);
}

}  // namespace
