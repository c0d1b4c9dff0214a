// The real program in batch mode, without a display: its exit code and what it says on
// standard error.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "shell/app/KvAgreement.h"
#include "tests/support/BatchRun.h"
#include "tests/support/CalcFixtureProject.h"
#include "tests/support/OptimizedGuard.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using vqtest::BatchRun;
using vqtest::RunWithoutDisplay;

class VarnquilBatch : public testing::Test {
protected:
    VarnquilBatch() {
        // The program reads its settings and catalogue from its own folder.
        std::filesystem::copy_file(VARNQUIL_MAIN_PROGRAM, program_);
        vq::WriteFileAtomically(folder_.File("Varnquil.ini"),
                                "#\r\n# Parameter File\r\n#\r\nPROJECT-FOLDER = 0\r\n");
        const std::string fixture = std::string(VARNQUIL_TEST_DATA_DIR) + "/batch";
        std::filesystem::copy(fixture, folder_.Path(), std::filesystem::copy_options::recursive);
    }

    BatchRun Run(const std::string& project) {
        return RunWithoutDisplay({program_, project}, folder_.File("stderr.txt"));
    }

    vqtest::TestContext context_;
    vqtest::TempFolder folder_;
    vqtest::CalcFixture fixture_;
    vqtest::ScopedEnv registry_{"VARNQUIL_REGISTRY_DIR", folder_.File("registry")};
    std::string program_ = folder_.File("Varnquil");
};

TEST_F(VarnquilBatch, ProjectIsCalculatedWithoutADisplayAndEndsWithZero) {
    AcceptAgreement();
    const std::string project = folder_.File("calc");
    fixture_.Write(project);
    const BatchRun run = Run(fixture_.ProjectPath());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    for (const std::string& path :
         {vqtest::CalcFixture::Optimized(fixture_.NcPath("pocket.nc")),
          vqtest::CalcFixture::Optimized(fixture_.NcPath("pocket.nc"), ".csv"),
          vqtest::CalcFixture::Optimized(fixture_.NcPath("finish.nc")), project + "/job-OPT.csv",
          project + "/job.htm"}) {
        EXPECT_TRUE(vq::FileExists(path)) << path << "\n" << run.errors;
    }

    // The pocket is step 1 (its sub-program is cut inside it), the finish's parts steps 3 on.
    std::vector<std::string> programs{fixture_.NcPath("pocket.nc")};
    programs.insert(programs.end(), fixture_.finishParts.begin(), fixture_.finishParts.end());
    for (std::size_t k = 0; k < programs.size(); ++k) {
        vqtest::OptimizedGuard guard;
        guard.original = programs[k];
        guard.optimized = vqtest::CalcFixture::Optimized(programs[k]);
        guard.work = vqtest::OptimizedGuard::WorkBefore(fixture_.WorkPath(),
                                                        k == 0 ? 1 : static_cast<int>(k) + 2);
        guard.tool = k == 0 ? vqtest::OptimizedGuard::Cutter(KvToolAssembly::kFlat, 10)
                            : vqtest::OptimizedGuard::Cutter(KvToolAssembly::kBall, 6);
        guard.Check();
    }
}

TEST_F(VarnquilBatch, RefusedCalculationEndsWithOneAndItsReason) {
    AcceptAgreement();
    fixture_.pocketTool = "D12-NONE";
    fixture_.Write(folder_.File("calc"));
    const BatchRun run = Run(fixture_.ProjectPath());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("工具が登録されていません。 [NO:1 工具名:D12-NONE]"),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(vq::FileExists(vqtest::CalcFixture::Optimized(fixture_.NcPath("pocket.nc"))));
}

TEST_F(VarnquilBatch, UnusableOrMissingProjectEndsWithOneAndItsReason) {
    AcceptAgreement();
    const BatchRun broken = Run(folder_.File("broken.PRB"));
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.errors.find("工程番号が範囲外です"), std::string::npos) << broken.errors;
    EXPECT_EQ(broken.errors.find("calculation was refused"), std::string::npos)
        << "nothing calculated";

    const BatchRun missing = Run(folder_.File("missing.prb"));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.errors.find("ファイルが見つかりません。"), std::string::npos)
        << missing.errors;
}

// A batch run gives a program's blocks back once its outputs are written, before its optimised
// program is loaded to be checked: the error report and the project report still tell its
// warnings, errors and lines.
TEST_F(VarnquilBatch, ProgramsGivenBackAreStillReportedWhole) {
    AcceptAgreement();
    const std::string project = folder_.File("calc");
    fixture_.pocketFaults = true;
    fixture_.Write(project);
    const BatchRun run = Run(fixture_.ProjectPath());
    const std::string report =
        vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(project + "/job.htm").value_or(""));
    const std::size_t warning = report.find("6 行目 [G10 L2 P1 X0. Y0. Z0.]");
    const std::size_t error = report.find("7 行目 [G00 X52.]");
    EXPECT_NE(warning, std::string::npos) << report;
    EXPECT_NE(error, std::string::npos) << report;
    EXPECT_LT(warning, error);
    EXPECT_TRUE(
        vq::FileExists(vqtest::CalcFixture::Optimized(fixture_.NcPath("pocket.nc"), ".csv")))
        << run.errors;

    const std::string rows =
        vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(project + "/job-OPT.csv").value_or(""));
    EXPECT_NE(rows.find("\nBLOCK,15,"), std::string::npos) << rows;
    EXPECT_NE(rows.find("\nERROR-BLOCK,1,"), std::string::npos) << rows;
}

// The disk fills between two runs: the second cannot save its work. It ends with exit code 1,
// naming the work on standard error, and the project report of the first run, which the
// second did not write, is gone; its error report says so. Every output stays whole.
TEST_F(VarnquilBatch, ARunOnAFullDiskNamesItsWorkAndLeavesNoProjectReportOfTheLastRun) {
    AcceptAgreement();
    const std::string project = folder_.File("calc");
    fixture_.Write(project);
    const BatchRun first = Run(fixture_.ProjectPath());
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    const std::string report = project + "/job-OPT.csv";
    ASSERT_TRUE(vq::FileExists(report));

    // The run's work maps are its largest outputs: a file size limit below them and above the
    // others stands for a disk that has room for everything else.
    std::uintmax_t largestOther = 0;
    std::uintmax_t smallestMap = UINTMAX_MAX;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(project)) {
        if (!entry.is_regular_file()) continue;
        const std::uintmax_t size = entry.file_size();
        if (entry.path().extension() == ".zmp") {
            smallestMap = std::min(smallestMap, size);
        } else {
            largestOther = std::max(largestOther, size);
        }
    }
    ASSERT_LT(2 * largestOther, smallestMap);
    const BatchRun full =
        vqtest::RunWithoutDisplay({program_, fixture_.ProjectPath()}, folder_.File("stderr.txt"),
                                  {.fileSize = (largestOther + smallestMap) / 2});
    EXPECT_EQ(full.exitCode, 1) << full.errors;
    const std::string named = "ワークファイルに書き込めません。 [ " + project + "/work-";
    EXPECT_NE(full.errors.find(named), std::string::npos) << full.errors;
    EXPECT_FALSE(vq::FileExists(report));
    const std::string errorReport =
        vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(project + "/job.htm").value_or(""));
    EXPECT_NE(errorReport.find("前回の計算のプロジェクトレポートを削除しました。"),
              std::string::npos)
        << errorReport;
    EXPECT_NE(errorReport.find(named), std::string::npos) << errorReport;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(project)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

TEST_F(VarnquilBatch, AgreementNeverAcceptedEndsWithOne) {
    const BatchRun run = Run(folder_.File("job.prb"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("usage agreement has not been accepted"), std::string::npos)
        << run.errors;
}

}  // namespace
