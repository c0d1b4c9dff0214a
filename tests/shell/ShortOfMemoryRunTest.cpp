// A calculation that memory fails on the way, or that cannot start all its threads: the real
// program's batch run with the failure a run short of memory meets (VARNQUIL_TEST_FAULT, see
// platform/TestFaults.h), at each request in turn of the places where the calculation takes its
// memory by the megabyte (the triangle tables the tool's moves are swept into, the chunks of the
// programs' pieces) and at the starts of its worker threads. A failed allocation ends the run
// with exit code 1 and the message that memory ran out, never with exit code 0 after a step cut
// nothing or a check was left out; a worker that cannot start leaves its share to the threads
// there are, and the run writes what it writes with memory and threads enough.
//
// The project: an arc program whose pieces are made again twice in the calculation (its step
// cuts with a tool of its own size, which divides its moves anew, and its optimised program is
// read back), and a raster over a fine work (with four threads, bands of the work and proofs of
// the moves run on threads of their own).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tests/shell/BatchRunFolder.h"
#include "tests/shell/GuardProjects.h"
#include "tests/shell/RasterProject.h"
#include "tests/support/BatchRun.h"
#include "tests/support/RunOutputs.h"
#include "tests/support/TempFolder.h"

namespace {

using guardprojects::CaseRun;

// What the program says when the fault it was asked for has come.
constexpr std::string_view kFaultSaid = "Varnquil test fault: ";
// What a run that ran out of memory says: the run's last word, or the NC loader's, which names
// the program it could not read.
constexpr std::string_view kOutOfMemory = "failed: out of memory";
constexpr std::string_view kProgramOutOfMemory =
    "メモリが足りないため、NC プログラムを処理できません。";
constexpr std::string_view kInCalculation = "Varnquil: the calculation of ";

struct FaultRun {
    int exitCode = -1;
    int signal = 0;
    bool faulted = false;  // the run came to the request that was to fail
    std::string errors;    // what the program said, the fault's own line left out
    vqtest::FileSet outputs;
};

void BuildProject(CaseRun& run) {
    guardprojects::Job(
        run,
        guardprojects::Processes(
            {{"arc.nc",
              "D10-FLAT",
              {"G90 G00 X10. Y20. Z30. S8000", "G01 Z9. F400", "G02 X30. Y20. I10. J0. F800",
               "G03 X40. Y30. R10.", "G00 Z30.", "M30"},
              guardprojects::With(guardprojects::kFeedOptimisation,
                                  {"G01-DIVIDE-MODE = 1", "G01-DIVIDE = 50", "CALC-TOOL-USE = 1",
                                   "CALC-TOOL-D = 8"})},
             {"raster.nc", "D6-BALL", rasterproject::Raster(),
              guardprojects::With(guardprojects::kFeedOptimisation,
                                  {"AIRCUT-MODE = 1", "AIRCUT-REST = 1", "MIN-AIRCUT = 5"})}}));
    rasterproject::WritePocketWork(run.File("work.zmp"));
}

// The project in an installation of its own, run with the threads and the fault ("" for none).
FaultRun RunProject(const std::string& threads, const std::string& fault) {
    vqtest::BatchRunFolder installation;
    vqtest::ScopedEnv count{"VARNQUIL_THREADS", threads};
    vqtest::ScopedEnv failing{"VARNQUIL_TEST_FAULT", fault};
    CaseRun run{installation.File("project"), installation.File("data"), {}, {}};
    EXPECT_NO_FATAL_FAILURE(guardprojects::Build({"short", BuildProject}, run));
    const vqtest::FileSet before = vqtest::ReadFileSet(run.folder);
    const vqtest::BatchRun result = vqtest::RunWithoutDisplay(
        {VARNQUIL_MAIN_PROGRAM, run.File(run.projectFile)}, installation.File("stderr.txt"));
    FaultRun done;
    done.exitCode = result.exitCode;
    done.signal = result.signal;
    for (std::size_t at = 0; at < result.errors.size();) {
        const std::size_t end = std::min(result.errors.find('\n', at), result.errors.size());
        const std::string_view line = std::string_view(result.errors).substr(at, end - at);
        if (line.starts_with(kFaultSaid)) {
            done.faulted = true;
        } else {
            done.errors.append(line).append(end < result.errors.size() ? "\n" : "");
        }
        at = end + 1;
    }
    done.outputs = vqtest::RunOutputFiles(
        done.exitCode, done.errors, vqtest::ChangedFiles(before, vqtest::ReadFileSet(run.folder)),
        {{installation.Path(), "<dir>"}, {VARNQUIL_MAIN_PROGRAM, "<program>"}});
    return done;
}

class ShortOfMemoryRun : public testing::Test {
protected:
    // The run with memory and threads enough, once for every case: one thread, as its outputs
    // are whatever the threads.
    static void SetUpTestSuite() { whole_ = new FaultRun(RunProject("1", "")); }
    static void TearDownTestSuite() {
        delete whole_;
        whole_ = nullptr;
    }

    void SetUp() override {
        ASSERT_EQ(whole_->exitCode, 0) << whole_->errors;
        // Both programs cut and were written optimised: the arc into the stock, the raster
        // across it.
        for (const char* written : {"files/nc/arc-OPT.nc", "files/nc/raster-OPT.nc"}) {
            ASSERT_TRUE(whole_->outputs.contains(written)) << written;
        }
        ASSERT_EQ(whole_->errors.find("切削しない"), std::string::npos) << whole_->errors;
    }

    // The run wrote what the run with memory and threads enough writes.
    static void ExpectWhole(const FaultRun& run) {
        EXPECT_EQ(run.signal, 0) << run.errors;
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        const std::vector<std::string> differences =
            vqtest::FileSetDifferences(whole_->outputs, run.outputs);
        EXPECT_TRUE(differences.empty()) << differences.front();
    }

    static FaultRun* whole_;
};

FaultRun* ShortOfMemoryRun::whole_ = nullptr;

struct AllocationCase {
    const char* place;
    const char* threads;
};

// Every request of the place fails in its turn, until a run makes no more requests than that.
// Each run either ends as a whole run does (the failure met a way round it with the same
// outputs, as a proof of a move that does without its table) or ends with exit code 1 and says
// that memory ran out; at least one of them fails inside the calculation itself.
TEST_F(ShortOfMemoryRun, AFailedAllocationEndsTheRunWithTheMessage) {
    constexpr int kMostRequests = 80;
    for (const AllocationCase c : {AllocationCase{"triangles", "1"}, AllocationCase{"pieces", "1"},
                                   AllocationCase{"triangles", "4"}}) {
        int inCalculation = 0;
        int request = 1;
        for (; request <= kMostRequests; ++request) {
            const std::string fault = std::string(c.place) + ":" + std::to_string(request);
            SCOPED_TRACE(fault + " with " + c.threads + " threads");
            const FaultRun run = RunProject(c.threads, fault);
            if (!run.faulted) {
                ExpectWhole(run);
                break;
            }
            if (run.exitCode == 0) {
                ExpectWhole(run);
                continue;
            }
            EXPECT_EQ(run.signal, 0) << run.errors;
            EXPECT_EQ(run.exitCode, 1) << run.errors;
            EXPECT_TRUE(run.errors.find(kOutOfMemory) != std::string::npos ||
                        run.errors.find(kProgramOutOfMemory) != std::string::npos)
                << run.errors;
            if (run.errors.find(kInCalculation) != std::string::npos) {
                EXPECT_NE(run.errors.find(kOutOfMemory), std::string::npos) << run.errors;
                ++inCalculation;
            }
        }
        SCOPED_TRACE(std::string(c.place) + " with " + c.threads + " threads");
        EXPECT_LE(request, kMostRequests);
        EXPECT_GT(inCalculation, 0);
    }
}

// The first calculation's proofs start three workers, then its bands three; each that cannot
// start is left to the calling thread, the first of them with none started yet and the others
// beside workers that run.
TEST_F(ShortOfMemoryRun, AWorkerThatCannotStartLeavesItsShareToTheOthers) {
    for (int request = 1; request <= 6; ++request) {
        const std::string fault = "workers:" + std::to_string(request);
        SCOPED_TRACE(fault);
        const FaultRun run = RunProject("4", fault);
        EXPECT_TRUE(run.faulted);
        ExpectWhole(run);
    }
}

}  // namespace
