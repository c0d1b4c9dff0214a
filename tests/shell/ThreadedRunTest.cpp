// The real program's batch run writes the same files byte for byte whatever number of threads
// VARNQUIL_THREADS gives it: a raster of a ball end mill over a fine work with a pocket that its
// lines cross in the air (air-cut deletion on), feeds optimised, run with 1, 2 and 4 threads.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/shell/BatchRunFolder.h"
#include "tests/shell/GuardProjects.h"
#include "tests/shell/RasterProject.h"
#include "tests/support/BatchRun.h"
#include "tests/support/RunOutputs.h"
#include "tests/support/TempFolder.h"

namespace {

using guardprojects::CaseRun;
using rasterproject::Raster;
using rasterproject::WritePocketWork;

// The files the run created or changed, normalised as the byte-identical guard does.
vqtest::FileSet RunWithThreads(const std::string& threads) {
    vqtest::BatchRunFolder installation;
    vqtest::ScopedEnv count{"VARNQUIL_THREADS", threads};
    CaseRun run{installation.File("project"), installation.File("data"), {}, {}};
    const guardprojects::Case raster{
        "raster", [](CaseRun& r) {
            guardprojects::Job(r, guardprojects::Processes(
                                      {{"raster.nc", "D6-BALL", Raster(),
                                        guardprojects::With(guardprojects::kFeedOptimisation,
                                                            {"AIRCUT-MODE = 1", "AIRCUT-REST = 1",
                                                             "MIN-AIRCUT = 5"})}}));
            WritePocketWork(r.File("work.zmp"));
        }};
    EXPECT_NO_FATAL_FAILURE(guardprojects::Build(raster, run));
    const vqtest::FileSet before = vqtest::ReadFileSet(run.folder);
    const vqtest::BatchRun result = vqtest::RunWithoutDisplay(
        {VARNQUIL_MAIN_PROGRAM, run.File(run.projectFile)}, installation.File("stderr.txt"));
    EXPECT_EQ(result.signal, 0) << result.errors;
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    return vqtest::RunOutputFiles(
        result.exitCode, result.errors,
        vqtest::ChangedFiles(before, vqtest::ReadFileSet(run.folder)),
        {{installation.Path(), "<dir>"}, {VARNQUIL_MAIN_PROGRAM, "<program>"}});
}

TEST(ThreadedRun, OutputsAreTheSameWhateverTheThreadCount) {
    const vqtest::FileSet one = RunWithThreads("1");
    // The run wrote its optimised program and its load report.
    int written = 0;
    for (const auto& [name, text] : one) {
        if (name.find("raster-OPT.nc") != std::string::npos && !text.empty()) ++written;
        if (name.find("raster-OPT.csv") != std::string::npos && !text.empty()) ++written;
    }
    EXPECT_EQ(written, 2);
    for (const char* threads : {"2", "4"}) {
        SCOPED_TRACE(threads);
        const std::vector<std::string> differences =
            vqtest::FileSetDifferences(one, RunWithThreads(threads));
        EXPECT_TRUE(differences.empty()) << differences.front();
    }
}

}  // namespace
