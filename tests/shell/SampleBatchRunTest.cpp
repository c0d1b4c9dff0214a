// The real program calculates the sample project in batch mode, in a folder prepared as
// scripts/run prepares its own: every step's outputs are there, the optimised programs passed
// the run's check, and the optimised programs, calculated again, cut the same material.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "foundation/KvBase.h"
#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "geometry/KvZmap2.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "shell/KvAgreement.h"
#include "tests/support/BatchRun.h"
#include "tests/support/OptimizedGuard.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The steps whose programs the run optimises; the sub-program is cut inside its caller and the
// drilling cycle keeps its programmed feeds.
const char* const kOptimizedSteps[] = {"step-main", "pocket-rough", "ball-finish"};

// Each optimised step with its number and its tool.
struct GuardedStep {
    const char* program;
    int step;
    int toolType;
    double diameter;
};
const GuardedStep kGuardedSteps[] = {
    {"step-main", 1, KvToolAssembly::kFlat, 10},
    {"pocket-rough", 3, KvToolAssembly::kFlat, 10},
    {"ball-finish", 4, KvToolAssembly::kBall, 6},
};

std::string ReadText(const std::string& path) {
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

class SampleBatchRun : public testing::Test {
protected:
    SampleBatchRun() {
        fs::copy(VARNQUIL_SAMPLE_DIR, project_, fs::copy_options::recursive);
        const std::string data = folder_.File("data");
        fs::create_directory(data);
        KvParam(KvParam::DefaultsOnly{}).WriteFile(data + "/Varnquil.ini");
        SetSystemFolder(data);
        AcceptAgreement();
    }

    vqtest::BatchRun Run(const std::string& projectFile) {
        return vqtest::RunWithoutDisplay({VARNQUIL_MAIN_PROGRAM, File(projectFile)},
                                         folder_.File("stderr.txt"));
    }
    std::string File(const std::string& name) const { return project_ + "/" + name; }

    vqtest::TempFolder folder_;
    vqtest::ScopedEnv registry_{"VARNQUIL_REGISTRY_DIR", folder_.File("registry")};
    std::string project_ = folder_.File("sample");
};

TEST_F(SampleBatchRun, EveryStepIsCalculatedCheckedAndReported) {
    const vqtest::BatchRun run = Run("sample.prb");
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    for (const char* step : kOptimizedSteps) {
        EXPECT_TRUE(vq::FileExists(File(std::string("nc/") + step + "-OPT.nc"))) << step;
    }
    EXPECT_FALSE(vq::FileExists(File("nc/step-sub-OPT.nc")));
    EXPECT_FALSE(vq::FileExists(File("nc/drill-OPT.nc")));
    EXPECT_TRUE(vq::FileExists(File("sample-OPT.csv")));
    for (int step : {1, 3, 4, 5}) {
        EXPECT_TRUE(vq::FileExists(MakeNumberedPath(File("work.zmp"), step))) << step;
    }

    const std::string report = ReadText(File("sample.htm"));
    EXPECT_NE(report.find("計算を終了しました。"), std::string::npos) << report;
    EXPECT_EQ(report.find("(エラーあり)"), std::string::npos) << report;
    EXPECT_EQ(report.find("システム・エラー"), std::string::npos) << report;

    for (const GuardedStep& step : kGuardedSteps) {
        vqtest::OptimizedGuard guard;
        guard.original = File(std::string("nc/") + step.program + ".nc");
        guard.optimized = File(std::string("nc/") + step.program + "-OPT.nc");
        guard.work = vqtest::OptimizedGuard::WorkBefore(File("work.zmp"), step.step);
        guard.tool = vqtest::OptimizedGuard::Cutter(step.toolType, step.diameter);
        guard.start = {0, 0, 100};
        guard.Check();
    }
}

TEST_F(SampleBatchRun, OptimisedProgramsCalculatedAgainCutTheSameMaterial) {
    ASSERT_EQ(Run("sample.prb").exitCode, 0);
    const double original = Material(MakeNumberedPath(File("work.zmp"), 5));
    ASSERT_GT(original, 0);

    // The same project over the optimised programs; the main program's calls still reach the
    // sub-program, which has no optimised program of its own.
    std::string project = vq::ReadWholeFile(File("sample.prb")).value_or("");
    for (const char* step : kOptimizedSteps) {
        project = std::regex_replace(project, std::regex(std::string(step) + "\\.nc"),
                                     std::string(step) + "-OPT.nc");
    }
    ASSERT_TRUE(vq::WriteFileAtomically(File("again.prb"), project));
    for (const char* step : kOptimizedSteps) {
        const std::string nc = std::string("nc/") + step;
        EXPECT_NE(ReadText(File(nc + "-OPT.nc")), ReadText(File(nc + ".nc"))) << "feeds changed";
    }
    // The second run must leave works of its own.
    for (int step = 1; step <= 5; ++step) fs::remove(MakeNumberedPath(File("work.zmp"), step));
    const vqtest::BatchRun again = Run("again.prb");
    ASSERT_EQ(again.exitCode, 0) << again.errors;

    const double optimised = Material(MakeNumberedPath(File("work.zmp"), 5));
    EXPECT_NEAR(optimised, original, 1e-6 * original);
    EXPECT_EQ(ReadText(File("again.htm")).find("システム・エラー"), std::string::npos);
}

}  // namespace
