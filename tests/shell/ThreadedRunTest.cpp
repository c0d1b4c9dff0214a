// The real program's batch run writes the same files byte for byte whatever number of threads
// VARNQUIL_THREADS gives it: a raster of a ball end mill over a fine work with a pocket that its
// lines cross in the air (air-cut deletion on), feeds optimised, run with 1, 2 and 4 threads.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "geometry/KvZmap2.h"
#include "tests/shell/BatchRunFolder.h"
#include "tests/shell/GuardProjects.h"
#include "tests/support/BatchRun.h"
#include "tests/support/RunOutputs.h"
#include "tests/support/TempFolder.h"

namespace {

using guardprojects::CaseRun;

// A coordinate word's number with its decimal point.
std::string RasterMm(double v) {
    std::string text = std::to_string(v);
    text.erase(text.find_last_not_of('0') + 1);
    return text;
}

// Lines along X in 2 mm moves, 0.5 mm apart, 0.5 to 1.1 mm into the top; halfway the tool
// leaves the work by rapids and comes back.
std::vector<std::string> Raster() {
    std::vector<std::string> lines = {"G90 G00 X5. Y5. Z30. S8000", "G01 Z9. F400"};
    for (int line = 0; line < 60; ++line) {
        const double y = 5.0 + 0.5 * line;
        if (line > 0) lines.push_back("Y" + RasterMm(y) + " F800");
        for (int step = 1; step <= 25; ++step) {
            const int x = line % 2 == 0 ? 5 + 2 * step : 55 - 2 * step;
            lines.push_back("X" + std::to_string(x) + ". Z" + RasterMm(8.9 + 0.2 * (step % 4)));
        }
        if (line == 30) lines.insert(lines.end(), {"G00 Z30.", "X5.", "G01 Z9. F400"});
    }
    lines.insert(lines.end(), {"G00 Z30.", "M30"});
    return lines;
}

// The block stock of the project's work on a 0.1 mm pitch (bands of its rows for the threads),
// with a pocket 5 mm deep.
void WritePocketWork(const std::string& path) {
    KvZmap2 map;
    ASSERT_EQ(map.CreateBox(1, 60, 40, vqtest::BatchProject::kTop, 0.1f, 0, 0, 0, 0), 1);
    const KvZmapHeader& h = map.Header();
    for (int iy = 0; iy < h.ny; ++iy) {
        for (int ix = 0; ix < h.nx; ++ix) {
            const float x = h.originX + ix * h.pitchX;
            const float y = h.originY + iy * h.pitchY;
            if (x > 22 && x < 38 && y > 10 && y < 25) map.Heights()[map.Index(ix, iy)] = 5.0f;
        }
    }
    map.UpdateMinMax();
    ASSERT_EQ(map.Save(path), 1);
}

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
