// Optimised programs a machine can run, made by the real program in batch mode from small
// projects: one row per way an optimised program went wrong. Every program written is guarded
// against its original (OptimizedGuard), and the row checks what the fault was about.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "shell/app/KvAgreement.h"
#include "shell/app/VarnquilRunSummary.h"
#include "tests/support/BatchProject.h"
#include "tests/support/BatchRun.h"
#include "tests/support/OptimizedGuard.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using vqtest::BatchProject;

// Feed optimisation and air-cut deletion with short rests, so that small programs have air to
// delete.
const std::vector<std::string> kOptimiseWithAirCuts = {
    "OPT-CALC-MODE = 1", "OPT-FEED-MODE = 1", "OPT-FEED-MAX = 3000", "OPT-FEED-MIN = 100",
    "AIRCUT-MODE = 1",   "AIRCUT-REST = 2",   "MIN-AIRCUT = 5"};

// Feed optimisation alone.
const std::vector<std::string> kOptimiseFeeds = {"OPT-CALC-MODE = 1", "OPT-FEED-MODE = 1",
                                                 "OPT-FEED-MAX = 3000", "OPT-FEED-MIN = 100"};

// The canned-cycle rewrite, its levels taken from this step's own cuts.
const std::vector<std::string> kCycleRewrite = {"CYCLE-MODE = 1", "CYCLE-REFZ = 0"};

struct Row {
    const char* name;
    std::vector<std::string> nc;  // the program of the project's one step, a D10 flat
    std::vector<std::string> calc = {};
    // Patterns (ECMAScript) the optimised program must hold, and must not.
    std::vector<std::string> has = {}, lacks = {};
    // The step's state in the project report and the summary's line about it; empty: the
    // optimised program is the result.
    std::string state = {}, summary = {};
    // The F words are inches a minute: in millimetres they lie within the feed limits.
    bool inchFeeds = false;
};

const Row kItems[] = {
    // The spindle and the coolant start on moves through the air before the first cut: the
    // moves go, their words stay, in order.
    {.name = "SpindleStartInDeletedAir",
     .nc = {"G90 G00 X-40. Y20. Z8.", "G01 X-35. F800 S8000 M03", "X-30. M08", "X-25.", "X-20.",
            "X-15.", "X50.", "G00 Z30.", "M30"},
     .calc = kOptimiseWithAirCuts,
     .has = {"^S8000M03\r$", "^M08\r$"},
     .lacks = {"X-30\\."}},
    // A tool change inside air: no route carries the first tool's moves over to the second.
    {.name = "ToolChangeEndsTheAir",
     .nc = {"G90 G00 X20. Y20. Z30.", "G01 Z8. F400", "X80. F800", "G01 Z20.", "X20. Y40.", "M06",
            "G01 X10. Y50.", "G01 Z8.", "X80.", "G00 Z30.", "M30"},
     .calc = kOptimiseWithAirCuts,
     .has = {"^M06\r$", "X20\\.Y40\\."}},
    // A long return through the air at the end: the program still ends where it ended.
    {.name = "ProgramEndsWhereItEnded",
     .nc = {"G90 G00 X20. Y20. Z30.", "G01 Z8. F400", "X80. F800", "G01 Z12.", "X0. Y0.", "Z40.",
            "M30"},
     .calc = kOptimiseWithAirCuts,
     .has = {"X0\\.Y0\\."}},
    // Equal feeds merge into one line longer than 100 mm: its check reaches no further than
    // a short line's.
    {.name = "MergedLongLinePassesItsCheck",
     .nc = {"G90 G00 X5. Y5. Z30.", "G01 Z5. F400", "X95. Y55. F800", "G00 Z30.", "M30"},
     .calc = kOptimiseWithAirCuts},
    // Rapid moves through the stock, which the original run reported: the optimised program
    // keeps them (a rapid removes nothing, yet it is no air to delete) and its check does not
    // count them as its own fault.
    {.name = "RapidsTheOriginalReportedPassTheCheck",
     .nc = {"G90 G00 X-10. Y20. Z30. S8000", "Z5.", "X110.", "Y40.", "X-10.", "G00 Z30.",
            "X50. Y50.", "G01 Z8. F400", "X60. F800", "G00 Z30.", "M30"},
     .calc = kOptimiseWithAirCuts,
     .has = {"^X110\\.\r$", "^X-10\\.\r$"}},
    // Inches: coordinates and feeds come back in inches, the feeds within the limits.
    {.name = "InchProgramStaysInInches",
     .nc = {"G20", "G90 G00 X0.8 Y0.8 Z1.2", "G01 Z0.32 F16.", "X3.2 F32.", "G00 Z1.2", "M30"},
     .calc = kOptimiseWithAirCuts,
     .has = {"^G20\r$", "X3\\.2"},
     .inchFeeds = true},
    // The cycle rewrite cancels the cycle on a block of its own, then rises and returns over
    // the origin (where this program ends as well).
    {.name = "CycleCancelOnItsOwnBlock",
     .nc = {"G90 G00 X20. Y20. Z30.", "G98 G81 X20. Y20. Z5. R12. F200", "X40.", "G80", "G00 Z30.",
            "X0. Y0.", "M30"},
     .calc = kCycleRewrite,
     .has = {"^G80\r$"},
     .lacks = {"G80[^\r]"}},
    // The cycle rewrite returns over the origin, and this program ends elsewhere: the optimised
    // program fails its check (a system error), is no result in the report or the summary, and
    // the run ends with 1.
    {.name = "FaultyProgramIsNoResult",
     .nc = {"G90 G00 X20. Y20. Z30.", "G98 G81 X20. Y20. Z5. R12. F200", "X40.", "G80", "G00 Z30.",
            "M30"},
     .calc = kCycleRewrite,
     .state = "faulty",
     .summary = "step 1: the optimised program is faulty and is not the result"},
    // Canned cycles without the rewrite are checked only, and the outputs say so.
    {.name = "CannedCyclesAreCheckedOnly",
     .nc = {"G90 G00 X20. Y20. Z30.", "G98 G81 X20. Y20. Z5. R12. F200", "X40.", "G80", "G00 Z30.",
            "M30"},
     .state = "check only: canned cycles",
     .summary = "step 1: check only: canned cycles"},
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

std::string ReadOutputText(const std::string& path) {
    return vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(path).value_or(""));
}

class OptimizedProgram : public testing::TestWithParam<Row> {
protected:
    OptimizedProgram() {
        std::filesystem::copy_file(VARNQUIL_MAIN_PROGRAM, program_);
        AcceptAgreement();
        BatchProject::WriteLines(folder_.File("Varnquil.ini"),
                                 {"#", "# Parameter File", "#", "PROJECT-FOLDER = 0",
                                  "HTML-ERROR = 0", "ERROR-ADD = 0"});
    }

    vqtest::BatchRun Run(const Row& row) {
        job_.processes = {{"step.nc", "D10-FLAT", row.nc, row.calc}};
        job_.Write(folder_.File("job"));
        return vqtest::RunWithoutDisplay({program_, job_.ProjectPath()},
                                         folder_.File("stderr.txt"));
    }

    std::optional<VarnquilRunSummary> Summary() const {
        VarnquilRunFiles files;
        files.project = job_.ProjectPath();
        files.report = job_.File("job-OPT.csv");
        files.errorReport = job_.ReportPath();
        files.work = job_.WorkPath();
        std::string error;
        return ReadRunSummary(files, {}, error);
    }

    vqtest::TestContext context_;
    vqtest::TempFolder folder_;
    vqtest::ScopedEnv registry_{"VARNQUIL_REGISTRY_DIR", folder_.File("registry")};
    std::string program_ = folder_.File("Varnquil");
    BatchProject job_;
};

TEST_P(OptimizedProgram, IsOneAMachineCanRun) {
    const Row& row = GetParam();
    const vqtest::BatchRun run = Run(row);
    const std::string report = ReadOutputText(job_.ReportPath());
    const bool faulty = row.state == "faulty";
    EXPECT_EQ(run.exitCode, faulty ? 1 : 0) << run.errors << report;
    EXPECT_EQ(report.find("システム・エラー") != std::string::npos, faulty) << report;
    EXPECT_EQ(run.errors.find("failed its check") != std::string::npos, faulty) << run.errors;

    const std::string optimized = job_.Optimized("step.nc");
    const std::string text = ReadOutputText(optimized);
    for (const std::string& pattern : row.has) {
        EXPECT_TRUE(std::regex_search(text, std::regex(pattern, std::regex::multiline)))
            << pattern << " not in\n"
            << text;
    }
    for (const std::string& pattern : row.lacks) {
        EXPECT_FALSE(std::regex_search(text, std::regex(pattern, std::regex::multiline)))
            << pattern << " in\n"
            << text;
    }
    if (row.inchFeeds) {
        const std::regex feed("F([0-9.]+)");
        int feeds = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), feed);
             it != std::sregex_iterator(); ++it, ++feeds) {
            const double mm = std::stod((*it)[1]) * 25.4;
            EXPECT_TRUE(mm > 99 && mm < 3001) << (*it)[0] << " in\n" << text;
        }
        EXPECT_GT(feeds, 0) << text;
    }
    if (vq::FileExists(optimized) && !faulty) {
        vqtest::OptimizedGuard guard;
        guard.original = job_.NcPath("step.nc");
        guard.optimized = optimized;
        guard.work = job_.WorkPath();
        guard.tool = vqtest::OptimizedGuard::Cutter(KvToolAssembly::kFlat, 10);
        guard.Check();
    }

    const std::optional<VarnquilRunSummary> summary = Summary();
    ASSERT_TRUE(summary);
    ASSERT_EQ(summary->steps.size(), 1u);
    EXPECT_EQ(summary->steps[0].state, row.state);
    EXPECT_EQ(summary->steps[0].optimized.empty(), !row.state.empty());
    const std::string printed = FormatRunSummary(*summary);
    if (!row.summary.empty()) {
        EXPECT_NE(printed.find(row.summary), std::string::npos) << printed;
    }
}

INSTANTIATE_TEST_SUITE_P(Items, OptimizedProgram, testing::ValuesIn(kItems),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
