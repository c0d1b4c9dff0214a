// A calculation that memory fails on the way, or that cannot start all its threads: the real
// program's batch run with the failure a run short of memory meets (VARNQUIL_TEST_FAULT, see
// platform/TestFaults.h), at each request in turn of the places where the calculation takes its
// memory by the megabyte (the triangle tables the tool's moves are swept into, the chunks of the
// programs' pieces, the grids of the work's Z-maps) and at the starts of its worker threads. A
// failed allocation ends the run with exit code 1 and the message that memory ran out, never
// with exit code 0 after a step cut nothing, a check was left out or a work script's line
// changed nothing; a worker that cannot start leaves its share to the threads there are, and
// the run writes what it writes with memory and threads enough.
//
// The projects: an arc program whose pieces are made again twice in the calculation (its step
// cuts with a tool of its own size, which divides its moves anew, and its optimised program is
// read back), and a raster over a fine work (with four threads, bands of the work and proofs of
// the moves run on threads of their own); slots between work scripts that take grids (the work
// turned over with its product, a work added that widens it, the turned product checked
// against); and a schedule whose second step starts from the work read back after a stage the
// calculation leaves out.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/shell/BatchRunFolder.h"
#include "tests/shell/GuardProjects.h"
#include "tests/shell/RasterProject.h"
#include "tests/support/BatchProject.h"
#include "tests/support/BatchRun.h"
#include "tests/support/RunOutputs.h"
#include "tests/support/TempFolder.h"

namespace {

using guardprojects::CaseRun;

// What the program says when the fault it was asked for has come.
constexpr std::string_view kFaultSaid = "Varnquil test fault: ";
// What a run that ran out of memory says: the run's last word, or the NC loader's, which names
// the program it could not read, or the Z-map reader's, after the message that names the work
// it could not read.
constexpr std::string_view kOutOfMemory = "failed: out of memory";
constexpr std::string_view kProgramOutOfMemory =
    "メモリが足りないため、NC プログラムを処理できません。";
constexpr std::string_view kWorkOutOfMemory = "メモリが不足したため読み込めません。";
// The first line of what the program says when the work it shows as a project opens could not
// be read (the work's path and the reason follow).
constexpr std::string_view kWorkNotShown = "ワークが読み込めません。\n";
constexpr std::string_view kInCalculation = "Varnquil: the calculation of ";

struct FaultRun {
    int exitCode = -1;
    int signal = 0;
    bool faulted = false;  // the run came to the request that was to fail
    std::string errors;    // what the program said, the fault's own line left out
    vqtest::FileSet outputs;
};

void BuildArcAndRaster(CaseRun& run) {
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

// The work (100 x 60 on a 0.5 mm pitch, X 0.25 to 99.75) turned over about X 40 lies from
// X -19.75 to 59.75: the block added after it (X 0.25 to 99.75) widens it.
void BuildWorkScripts(CaseRun& run) {
    guardprojects::Job(
        run, guardprojects::Processes({{"first.nc", "D10-FLAT", guardprojects::SlotAt(20), {}},
                                       {"turn.scr", "", {"WORK TURN X 40 0 5.25"}, {}},
                                       {"second.nc", "D10-FLAT", guardprojects::SlotAt(40), {}},
                                       {"add.scr", "", {"WORK ADD raised", "WORK CHECK S"}, {}}}));
    vqtest::BatchProject::WriteBox(run.File("work-A.zmp"), vqtest::BatchProject::kTop - 2);
    vqtest::BatchProject::WriteBox(run.File("raised.zmp"), vqtest::BatchProject::kTop + 2);
}

// A schedule whose first stage is a five-axis one, which the calculation leaves out: the step
// after it starts from the work file the run saves for the stage, read back.
void BuildSkippedStage(CaseRun& run) {
    // The project made of a schedule, and its reports, go into the data folder: the outputs to
    // compare lie there.
    run.folder = run.data;
    vqtest::BatchProject job =
        guardprojects::Processes({{"first.nc", "", guardprojects::SlotAt(20), {}},
                                  {"second.nc", "", guardprojects::SlotAt(40), {}}});
    job.withWork = false;
    job.Write(run.folder);
    // Schedules name their tools by number.
    job.CopyTool("D10-FLAT", "10");
    vqtest::BatchProject::WriteBox(run.File("job.zmp"), vqtest::BatchProject::kTop);
    vqtest::BatchProject::WriteLines(run.File("job.SCHD"),
                                     {"progress: ROUGH 5X T40", "program1:nc/first.nc", "(ftn=10)",
                                      "progress: FINISH T40", "program2:nc/second.nc", "(ftn=10)"});
    run.projectFile = "job.SCHD";
    run.settings = guardprojects::With(
        guardprojects::kPlainReports,
        {"TOOL-FOLDER = " + job.ToolFolder(), "MACHINE-FILE = mill.mcn", "CSV-TYPE = 1",
         "CSV-WINDOW = 0", "CSV-AUTO-CALC = 1", "CSV-HEADER = 1", "CSV-NO-POS = 0",
         "CSV-NC-POS = 1", "CSV-TOOL-POS = 2", "CSV-HOMEZ-POS = 1000002", "CSV-NC-USE = 1",
         "SEGMENT SCHD", "PROGRESS-5X = 5X", "SEGMENT END"});
}

struct Project {
    const char* name;
    void (*build)(CaseRun&);
    // Programs the run writes optimised.
    std::vector<std::string> optimised;
};

const Project kArcAndRaster{
    "arc and raster", BuildArcAndRaster, {"files/nc/arc-OPT.nc", "files/nc/raster-OPT.nc"}};
const Project kWorkScripts{
    "work scripts", BuildWorkScripts, {"files/nc/first-OPT.nc", "files/nc/second-OPT.nc"}};
const Project kSkippedStage{"skipped stage", BuildSkippedStage, {"files/nc/second-OPT.nc"}};

// The project in an installation of its own, run with the threads and the fault ("" for none).
FaultRun RunProject(const Project& project, const std::string& threads, const std::string& fault) {
    vqtest::BatchRunFolder installation;
    vqtest::ScopedEnv count{"VARNQUIL_THREADS", threads};
    vqtest::ScopedEnv failing{"VARNQUIL_TEST_FAULT", fault};
    CaseRun run{installation.File("project"), installation.File("data"), {}, {}};
    EXPECT_NO_FATAL_FAILURE(guardprojects::Build({"short", project.build}, run));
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
    // The run of the project with memory and threads enough, once for every case: one thread,
    // as its outputs are whatever the threads.
    static const FaultRun& Whole(const Project& project) {
        auto [at, made] = whole_.try_emplace(project.name);
        if (made) at->second = RunProject(project, "1", "");
        return at->second;
    }
    static void TearDownTestSuite() { whole_.clear(); }

    // The project's run with memory and threads enough cuts and writes its programs optimised.
    static void ExpectSound(const Project& project) {
        const FaultRun& whole = Whole(project);
        ASSERT_EQ(whole.exitCode, 0) << whole.errors;
        for (const std::string& written : project.optimised) {
            ASSERT_TRUE(whole.outputs.contains(written)) << written;
        }
        ASSERT_EQ(whole.errors.find("切削しない"), std::string::npos) << whole.errors;
        ASSERT_EQ(whole.outputs.at("files/job.lst").find("ERROR"), std::string::npos)
            << whole.outputs.at("files/job.lst");
    }

    // The run wrote what the project's run with memory and threads enough writes.
    static void ExpectWhole(const Project& project, const FaultRun& run) {
        EXPECT_EQ(run.signal, 0) << run.errors;
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        const FaultRun& whole = Whole(project);
        vqtest::FileSet outputs = run.outputs;
        // The work shown as the project opens is not the calculation's, which reads its work
        // itself: a run that could not show it for memory says so, then writes what a whole run
        // writes.
        if (run.errors.starts_with(kWorkNotShown)) {
            const std::size_t reason = run.errors.find(kWorkOutOfMemory);
            ASSERT_NE(reason, std::string::npos) << run.errors;
            const std::size_t end = run.errors.find('\n', reason);
            ASSERT_NE(end, std::string::npos) << run.errors;
            EXPECT_EQ(run.errors.substr(end + 1), whole.errors);
            outputs["stderr.txt"] = whole.outputs.at("stderr.txt");
        }
        const std::vector<std::string> differences =
            vqtest::FileSetDifferences(whole.outputs, outputs);
        EXPECT_TRUE(differences.empty()) << differences.front();
    }

    static std::map<std::string, FaultRun> whole_;
};

std::map<std::string, FaultRun> ShortOfMemoryRun::whole_;

struct AllocationCase {
    const char* place;
    const char* threads;
    const Project* project;
};

// Every request of the place fails in its turn, until a run makes no more requests than that.
// Each run either ends as a whole run does (the failure met a way round it with the same
// outputs, as a proof of a move that does without its table) or ends with exit code 1 and says
// that memory ran out; at least one of them fails inside the calculation itself.
TEST_F(ShortOfMemoryRun, AFailedAllocationEndsTheRunWithTheMessage) {
    constexpr int kMostRequests = 80;
    for (const AllocationCase c : {AllocationCase{"triangles", "1", &kArcAndRaster},
                                   AllocationCase{"pieces", "1", &kArcAndRaster},
                                   AllocationCase{"triangles", "4", &kArcAndRaster},
                                   AllocationCase{"grids", "1", &kWorkScripts},
                                   AllocationCase{"grids", "1", &kSkippedStage}}) {
        const std::string traced =
            std::string(c.place) + " with " + c.threads + " threads, " + c.project->name;
        SCOPED_TRACE(traced);
        ASSERT_NO_FATAL_FAILURE(ExpectSound(*c.project));
        int inCalculation = 0;
        int request = 1;
        for (; request <= kMostRequests; ++request) {
            const std::string fault = std::string(c.place) + ":" + std::to_string(request);
            SCOPED_TRACE(fault);
            const FaultRun run = RunProject(*c.project, c.threads, fault);
            if (!run.faulted) {
                ExpectWhole(*c.project, run);
                break;
            }
            if (run.exitCode == 0) {
                ExpectWhole(*c.project, run);
                continue;
            }
            EXPECT_EQ(run.signal, 0) << run.errors;
            EXPECT_EQ(run.exitCode, 1) << run.errors;
            EXPECT_TRUE(run.errors.find(kOutOfMemory) != std::string::npos ||
                        run.errors.find(kProgramOutOfMemory) != std::string::npos ||
                        run.errors.find(kWorkOutOfMemory) != std::string::npos)
                << run.errors;
            if (run.errors.find(kInCalculation) != std::string::npos) {
                EXPECT_NE(run.errors.find(kOutOfMemory), std::string::npos) << run.errors;
                ++inCalculation;
            }
        }
        EXPECT_LE(request, kMostRequests);
        EXPECT_GT(inCalculation, 0);
    }
}

// The first calculation's proofs start three workers, then its bands three; each that cannot
// start is left to the calling thread, the first of them with none started yet and the others
// beside workers that run.
TEST_F(ShortOfMemoryRun, AWorkerThatCannotStartLeavesItsShareToTheOthers) {
    ASSERT_NO_FATAL_FAILURE(ExpectSound(kArcAndRaster));
    for (int request = 1; request <= 6; ++request) {
        const std::string fault = "workers:" + std::to_string(request);
        SCOPED_TRACE(fault);
        const FaultRun run = RunProject(kArcAndRaster, "4", fault);
        EXPECT_TRUE(run.faulted);
        ExpectWhole(kArcAndRaster, run);
    }
}

}  // namespace
