// The real program calculates the sample project in batch mode, in a folder prepared as
// scripts/run prepares its own: every step's outputs are there, the optimised programs passed
// the run's check, and the optimised programs, calculated again, cut the same material. The
// load reports account for the material removed and show every tooth at its tool's target, and
// the summary that scripts/run prints says what the run did.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/KvBase.h"
#include "geometry/KvZmap2.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "tests/shell/BatchRunFolder.h"
#include "tests/support/BatchRun.h"
#include "tests/support/HtmlPage.h"
#include "tests/support/OptimizedGuard.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::string SampleBatchRunReadText(const std::string& path) {
    return vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(path).value_or(""));
}

double Material(const std::string& path) {
    KvZmap2 map;
    if (!map.Load(path)) return -1;
    double heights = 0;
    for (std::size_t i = 0; i < map.Heights().size(); ++i) {
        if (map.Codes()[i] != ZmapCode::kEmpty) heights += map.Heights()[i] - map.Header().baseZ;
    }
    return heights * map.Header().pitchX * map.Header().pitchY;
}

// The steps whose programs the run optimises (the sub-program is cut inside its caller and the
// drilling cycle keeps its programmed feeds), with what their load reports are read with: the
// program's S and teeth and its tool's target volume per tooth (CUT_VOLUME of the sample's tool
// file).
struct OptimisedStep {
    const char* program;
    int step;       // 1-based; the work after it is saved as work-NN.zmp
    int startWork;  // the numbered work it starts from, 0 for the stock
    int spindle;
    int teeth;
    double target;  // mm^3
    // The report holds every cut of the step; a main program's holds none of its sub-program's.
    bool wholeStep;
    int toolType;
    double toolDiameter;
};

const OptimisedStep kOptimisedSteps[] = {
    {"step-main", 1, 0, 6000, 3, 0.75, false, KvToolAssembly::kFlat, 10},
    {"pocket-rough", 3, 1, 7000, 3, 0.75, true, KvToolAssembly::kFlat, 10},
    {"ball-finish", 4, 3, 12000, 2, 0.25, true, KvToolAssembly::kBall, 6},
};

// A piece of a load report: the numbers before the block's text, which may hold commas.
struct LoadPiece {
    double length = 0;  // mm, from the running distance
    double perTooth = 0;
    double perToothOptimised = 0;
    int feed = 0;
    int optimisedFeed = 0;
    std::string lineNumber;
};

std::vector<LoadPiece> ReadLoadReport(const std::string& path) {
    std::istringstream lines(SampleBatchRunReadText(path));
    std::string line;
    std::getline(lines, line);  // the column names
    std::vector<LoadPiece> pieces;
    double distance = 0;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string field; fields.size() < 7 && std::getline(in, field, ',');) {
            fields.push_back(field);
        }
        if (fields.size() < 7) continue;
        LoadPiece piece;
        const double to = std::strtod(fields[1].c_str(), nullptr);
        piece.length = to - distance;
        distance = to;
        piece.perTooth = std::strtod(fields[2].c_str(), nullptr);
        piece.perToothOptimised = std::strtod(fields[3].c_str(), nullptr);
        piece.feed = std::atoi(fields[4].c_str());
        piece.optimisedFeed = std::atoi(fields[5].c_str());
        piece.lineNumber = fields[6];
        pieces.push_back(piece);
    }
    return pieces;
}

class SampleBatchRun : public testing::Test {
protected:
    SampleBatchRun() { fs::copy(VARNQUIL_SAMPLE_DIR, project_, fs::copy_options::recursive); }

    vqtest::BatchRun Run(const std::string& projectFile) {
        return vqtest::RunWithoutDisplay({VARNQUIL_MAIN_PROGRAM, File(projectFile)},
                                         folder_.File("stderr.txt"));
    }
    vqtest::BatchRun Summary(const std::string& projectFile) {
        return vqtest::RunWithoutDisplay({VARNQUIL_SUMMARY_PROGRAM, File(projectFile)},
                                         folder_.File("summary-stderr.txt"),
                                         folder_.File("summary.txt"));
    }
    std::string File(const std::string& name) const { return project_ + "/" + name; }

    vqtest::BatchRunFolder folder_;
    std::string project_ = folder_.File("sample");
};

TEST_F(SampleBatchRun, EveryStepIsCalculatedCheckedAndReported) {
    const vqtest::BatchRun run = Run("sample.prb");
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    for (const OptimisedStep& step : kOptimisedSteps) {
        EXPECT_TRUE(vq::FileExists(File(std::string("nc/") + step.program + "-OPT.nc")))
            << step.program;
    }
    EXPECT_FALSE(vq::FileExists(File("nc/step-sub-OPT.nc")));
    EXPECT_FALSE(vq::FileExists(File("nc/drill-OPT.nc")));
    EXPECT_TRUE(vq::FileExists(File("sample-OPT.csv")));
    for (int step : {1, 3, 4, 5}) {
        EXPECT_TRUE(vq::FileExists(MakeNumberedPath(File("work.zmp"), step))) << step;
    }

    const std::string report = SampleBatchRunReadText(File("sample.htm"));
    EXPECT_NE(report.find("計算を終了しました。"), std::string::npos) << report;
    EXPECT_EQ(report.find("(エラーあり)"), std::string::npos) << report;
    EXPECT_EQ(report.find("システム・エラー"), std::string::npos) << report;

    for (const OptimisedStep& step : kOptimisedSteps) {
        vqtest::OptimizedGuard guard;
        guard.original = File(std::string("nc/") + step.program + ".nc");
        guard.optimized = File(std::string("nc/") + step.program + "-OPT.nc");
        guard.work = step.startWork == 0 ? File("work.zmp")
                                         : MakeNumberedPath(File("work.zmp"), step.startWork);
        guard.tool = vqtest::OptimizedGuard::Cutter(step.toolType, step.toolDiameter);
        guard.start = {0, 0, 100};
        guard.Check();
    }
    // The browser shows it as written: one valid page, no line in white on its white.
    EXPECT_EQ(vqtest::HtmlPageFaults(File("sample.htm"), folder_.File("faults.txt")), "");
}

// In sub-program mode the main program starts from its start position and the others go on
// from where the one before ended: twice over, no error, and the same work as the continuous
// mode leaves.
TEST_F(SampleBatchRun, SubProgramModeRunsTwiceWithoutErrors) {
    ASSERT_EQ(Run("sample.prb").exitCode, 0);
    const double continuous = Material(MakeNumberedPath(File("work.zmp"), 5));
    std::string project = vq::ReadWholeFile(File("sample.prb")).value_or("");
    project = std::regex_replace(project, std::regex("SUB-PRO = 0"), "SUB-PRO = 1");
    ASSERT_TRUE(vq::WriteFileAtomically(File("sub.prb"), project));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(Run("sub.prb").exitCode, 0);
        const std::string report = SampleBatchRunReadText(File("sub.htm"));
        EXPECT_NE(report.find("計算を終了しました。"), std::string::npos) << report;
        EXPECT_EQ(report.find("ERROR"), std::string::npos) << report;
        EXPECT_EQ(report.find("(エラーあり)"), std::string::npos) << report;
        EXPECT_NEAR(Material(MakeNumberedPath(File("work.zmp"), 5)), continuous, 1e-6 * continuous);
    }
}

TEST_F(SampleBatchRun, OptimisedProgramsCalculatedAgainCutTheSameMaterial) {
    ASSERT_EQ(Run("sample.prb").exitCode, 0);
    const double original = Material(MakeNumberedPath(File("work.zmp"), 5));
    ASSERT_GT(original, 0);

    // The same project over the optimised programs; the main program's calls still reach the
    // sub-program, which has no optimised program of its own.
    std::string project = vq::ReadWholeFile(File("sample.prb")).value_or("");
    for (const OptimisedStep& step : kOptimisedSteps) {
        project = std::regex_replace(project, std::regex(std::string(step.program) + "\\.nc"),
                                     std::string(step.program) + "-OPT.nc");
    }
    ASSERT_TRUE(vq::WriteFileAtomically(File("again.prb"), project));
    for (const OptimisedStep& step : kOptimisedSteps) {
        const std::string nc = std::string("nc/") + step.program;
        EXPECT_NE(SampleBatchRunReadText(File(nc + "-OPT.nc")),
                  SampleBatchRunReadText(File(nc + ".nc")))
            << "feeds changed";
    }
    // The second run must leave works of its own.
    for (int step = 1; step <= 5; ++step) fs::remove(MakeNumberedPath(File("work.zmp"), step));
    const vqtest::BatchRun again = Run("again.prb");
    ASSERT_EQ(again.exitCode, 0) << again.errors;

    const double optimised = Material(MakeNumberedPath(File("work.zmp"), 5));
    EXPECT_NEAR(optimised, original, 1e-6 * original);
    EXPECT_EQ(SampleBatchRunReadText(File("again.htm")).find("システム・エラー"),
              std::string::npos);
}

TEST_F(SampleBatchRun, LoadReportsShowTheRealChipAndEveryToothAtItsToolsTarget) {
    ASSERT_EQ(Run("sample.prb").exitCode, 0);

    for (const OptimisedStep& step : kOptimisedSteps) {
        SCOPED_TRACE(step.program);
        const std::vector<LoadPiece> pieces =
            ReadLoadReport(File(std::string(step.program) + ".nc.csv"));
        ASSERT_FALSE(pieces.empty());
        double volume = 0;
        int slowed = 0, spedUp = 0;
        for (const LoadPiece& piece : pieces) {
            SCOPED_TRACE("line " + piece.lineNumber);
            ASSERT_GT(piece.feed, 0);
            volume += piece.perTooth * piece.length * step.spindle * step.teeth / piece.feed;
            // F is rounded to whole mm/min: half of one lets a tooth take that much more.
            EXPECT_LE(piece.perToothOptimised,
                      step.target + 0.5 * piece.perTooth / piece.feed + 1e-6);
            if (piece.perTooth > 0 && piece.optimisedFeed < piece.feed) ++slowed;
            if (piece.perTooth > 0 && piece.optimisedFeed > piece.feed) ++spedUp;
        }
        EXPECT_GT(spedUp, 0);
        if (step.wholeStep) {
            EXPECT_GT(slowed, 0);
            const double removed =
                Material(step.startWork == 0 ? File("work.zmp")
                                             : MakeNumberedPath(File("work.zmp"), step.startWork)) -
                Material(MakeNumberedPath(File("work.zmp"), step.step));
            EXPECT_NEAR(volume, removed, 0.005 * removed);
        }
    }

    // The first full slot of the pocket, worked out by hand: 10 mm wide, 2 mm deep, each tooth
    // advancing F / S / teeth = 1000 / 7000 / 3 mm.
    const std::vector<LoadPiece> pocket = ReadLoadReport(File("pocket-rough.nc.csv"));
    const auto slot = std::find_if(pocket.begin(), pocket.end(),
                                   [](const LoadPiece& p) { return p.lineNumber == "6"; });
    ASSERT_NE(slot, pocket.end());
    EXPECT_NEAR(slot->perTooth, 10.0 * 2.0 * 1000.0 / 7000.0 / 3.0, 0.01);
    EXPECT_LT(slot->optimisedFeed, slot->feed);
}

TEST_F(SampleBatchRun, TheSummaryCountsMovesAndPutsTheSubProgramIntoItsCaller) {
    // The drilling step, only checked, asks for air-cut deletion, which a run never does there.
    std::string project = vq::ReadWholeFile(File("sample.prb")).value_or("");
    const std::string drillCalc = "OPT-CALC-MODE = 0\r\n";
    ASSERT_NE(project.find(drillCalc), std::string::npos);
    project.insert(project.find(drillCalc) + drillCalc.size(), "AIRCUT-MODE = 1\r\n");
    ASSERT_TRUE(vq::WriteFileAtomically(File("sample.prb"), project));
    ASSERT_EQ(Run("sample.prb").exitCode, 0);
    const vqtest::BatchRun summary = Summary("sample.prb");
    ASSERT_EQ(summary.exitCode, 0) << summary.errors;
    const std::string& text = summary.output;

    EXPECT_NE(text.find("\nChecked: collisions of shank, holder and jig; rapids into material. "
                        "Not checked: depth. Air-cut deletion: off.\n"),
              std::string::npos)
        << text;
    // NC blocks that move, not pieces of the load report; the sub-program's volume and time
    // are its caller's. Step 1 by hand: its own 13 mm at F300 and 116 mm at F600, the
    // sub-program's 9 + 13 mm at F300 and 2 x 116 mm at F800 from where the call is made, and
    // 221 mm of rapids at F20000: 36.7 s.
    const std::regex rows[] = {
        std::regex(R"(\n   1  step-main\.nc +D10-FLAT +6 +[0-9.]+ +0:37 +[0-9:]+ +0\n)"),
        std::regex(R"(\n   2  step-sub\.nc +D10-FLAT +7 +in step 1 +in step 1 +in step 1 +0\n)"),
        std::regex(R"(\n   3  pocket-rough\.nc +D10-FLAT +47 )"),
        std::regex(R"(\n   4  ball-finish\.nc +D6-BALL +535 )"),
        std::regex(R"(\n   5  drill\.nc +D8-DRILL +7 +[0-9.]+ +[0-9:]+ +check only +0\n)"),
        std::regex("\nThe \"after\" total counts step 5 \\(check only\\) at its time before.\n"),
    };
    for (const std::regex& row : rows) EXPECT_TRUE(std::regex_search(text, row)) << text;
}

}  // namespace
