// Speed of a whole calculation run of the real program in batch mode, timed from its start
// (loading the project, its machine, tools, holders, work and programs) to its end (the last
// report written): the sample project, a project of the simulation benchmark's roughing and
// finishing programs (about 35,000 lines) on a 100 x 100 mm stock at 0.1 mm pitch, and the
// raster finishes of ReliefJob.h (the dense D6 ball raster, the D1 flat and the D2 ball over a
// sculpted relief) with the holder clear of the stock or close to it. The program and this one
// are held to one core. Prints seconds per run and pieces per second, and the whole run's rate
// against the simulation alone of the same programs in this process.
//
// ThreadScaling runs the D2 ball's and the D1 flat's projects with the holder clear on
// VARNQUIL_THREADS=1 on one core and on 2 and 4 threads on as many cores (of those this program
// was started with), in turn, and reports `wall_vs_1`: the wall time of the run on the threads
// over that on one, in the same repetition. The target: at most 0.6 for the D2 ball on 4 cores.
//
// The relief runs report `vs_bare`: the processor time of the whole run (simulation,
// optimisation, the check of the optimised program, writing) over that of the bare loop that
// lowers each move's footprint in the same map, in this process and the same repetition. The
// targets: for the D6, at most 2 with the holder clear (the common case), at most 3 with it
// close; for the small tools, whose moves reach few cells, at most 2.5 either way.
//
// Each run gets a fresh copy of its project in a run folder of its own (data folder, registry
// store, accepted agreement), as scripts/run prepares one.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench/BenchRunFolder.h"
#include "bench/BenchSupport.h"
#include "bench/ReliefJob.h"
#include "bench/SimulationJob.h"
#include "foundation/KvParam.h"
#include "nc/program/KvNCLoad.h"
#include "platform/Process.h"
#include "tooling/KvToolLibrary.h"
#include "tooling/KvToolRecord.h"

namespace {

namespace fs = std::filesystem;
using namespace vqbench;

constexpr int kRunTimeoutMs = 10 * 60 * 1000;

const fs::path& RunFolder() {
    static const fs::path folder = fs::temp_directory_path() / "varnquil-bench-wholerun";
    return folder;
}

void WriteLines(const fs::path& path, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    vq::WriteFileAtomically(path.string(), bytes);
}

// A process of a project: its number, tool and NC file (in the project's nc folder).
struct ProjectStep {
    const char* number;
    const char* tool;
    const char* file;
};

// The project file over the sample's machine and tools, its work in work.zmp.
void WriteProjectFile(const fs::path& path, std::initializer_list<ProjectStep> steps) {
    std::vector<std::string> lines{"#",
                                   "# Project File",
                                   "#",
                                   "MACHINE-FILE = sample.mcn",
                                   "ZMP-FILE = .\\\\work.zmp",
                                   "ZMP-FILE1 = .\\\\work.zmp",
                                   "SEGMENT COMMON",
                                   "WORK-SAVE = 1",
                                   "TOOL-INIT-X = 0.000000",
                                   "TOOL-INIT-Y = 0.000000",
                                   "TOOL-INIT-Z = 100.000000",
                                   "SEGMENT END",
                                   "SUB-PRO = 0"};
    for (const auto& [number, tool, file] : steps) {
        lines.insert(lines.end(),
                     {"#", std::string("PROCESS = ") + number, std::string("TOOLNAME = ") + tool,
                      std::string("NC-FILE = .\\nc\\\\") + file, "SEGMENT CALC",
                      "OPT-CALC-MODE = 1", "SEGMENT END"});
    }
    lines.push_back("WIZ-TOOL-FOLDER = .\\\\tools");
    WriteLines(path, lines);
}

void CopySampleTools(const fs::path& folder) {
    fs::copy(fs::path(VARNQUIL_SAMPLE_DIR) / "tools", folder / "tools",
             fs::copy_options::recursive);
}

// The simulation job's two programs with the sample's D10 and D6 and its machine, on the job's
// stock.
void WriteDenseProject(const fs::path& folder) {
    fs::create_directories(folder / "nc");
    CopySampleTools(folder);
    WriteLines(folder / "nc" / "rough.nc", RoughingProgram());
    WriteLines(folder / "nc" / "finish.nc", FinishingProgram());
    KvZmap2 work;
    work.CreateBox(ZmapCode::kStock, kExtent, kExtent, kTop, kPitch, 0, 0, 0, 0);
    work.Save((folder / "work.zmp").string());
    WriteProjectFile(folder / "dense.prb",
                     {{"1", "D10-FLAT", "rough.nc"}, {"2", "D6-BALL", "finish.nc"}});
}

// The job's raster with its tool sticking out of its holder as far as the case asks: the sample's
// tool of that name changed, or the job's own added to the sample's tools.
void WriteReliefProject(const fs::path& folder, const ReliefJob& job, bool holderClose) {
    fs::create_directories(folder / "nc");
    CopySampleTools(folder);
    const std::string toolFile = (folder / "tools" / "Varnquil.tld").string();
    KvToolLibrary tools;
    if (tools.ReadToolFile(toolFile)) {
        KvToolRecord tool;
        const bool known = tools.GetToolByName(job.tool.name, tool, 0);
        if (!known) tool.CopyFrom(job.tool);
        tool.realLen = holderClose ? job.closeStickOut : job.clearStickOut;
        if (known) {
            tools.UpdateToolByName(tool);
        } else {
            tools.AppendTool(tool);
        }
        tools.WriteToolFile(toolFile, true);
    }
    WriteLines(folder / "nc" / "relief.nc", job.program);
    KvZmap2 work;
    work.CopyFrom(job.stock);
    work.Save((folder / "work.zmp").string());
    WriteProjectFile(folder / "relief.prb", {{"1", job.tool.name.c_str(), "relief.nc"}});
}

// The pieces the run simulates: those of the project's programs as read by the interpreter.
std::int64_t CountPieces(const std::vector<fs::path>& programs) {
    KvParam settings{KvParam::DefaultsOnly{}};
    KvMachineSettings machine;
    KvNCState state;
    const KvNCRunEnv env{.state = state, .machine = &machine, .settings = &settings};
    std::int64_t pieces = 0;
    int slot = 0;
    for (const fs::path& path : programs) {
        KvNCData program(slot, settings.calcDefaults);
        LoadProgram(program, env, path.string(), slot++, -1, 10, 0);
        for (const KvNCBlock& b : program.UsedBlocks()) {
            if (b.valid) pieces += b.PieceCount();
        }
    }
    return pieces;
}

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
}

// Processor time of the programs this one started and waited for.
double ChildSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The bare loop the relief runs are set against: every piece of the raster lowers the cells of
// its footprint, on a fresh copy of the relief stock.
class BareFootprintLoop {
public:
    explicit BareFootprintLoop(const ReliefJob& job) : pieces_(job.pieces), stock_(job.stock) {}

    // The processor time of one pass over the pieces. Kept a call of its own, so that an
    // instruction count (callgrind --toggle-collect) can take the loop alone.
    [[gnu::noinline]] double Run() {
        KvZmap2 work;
        work.CopyFrom(stock_);
        const KvZmapHeader& h = work.Header();
        float* heights = work.Heights().data();
        const std::uint16_t* codes = work.Codes().data();
        const double top = h.maxZ;
        const double start = ThreadSeconds();
        double sum = 0;
        for (const FootprintPiece& p : pieces_) {
            if (std::min(p.from[2], p.to[2]) >= top) continue;
            sum += LowerFootprint(h, heights, codes, p.from, p.to, p.radius, p.ball);
        }
        benchmark::DoNotOptimize(sum);
        return ThreadSeconds() - start;
    }

    std::int64_t Pieces() const { return static_cast<std::int64_t>(pieces_.size()); }

private:
    const std::vector<FootprintPiece>& pieces_;
    const KvZmap2& stock_;
};

struct WholeRun;
// Makes the run's project in the folder; its file.
using MakeProject = fs::path (*)(const fs::path& folder, const WholeRun& run);

struct WholeRun {
    const char* name;
    MakeProject make;
    std::int64_t pieces = 0;
    // A relief job: the project's and the bare loop's, the run set against the loop.
    const ReliefJob* job = nullptr;
    bool holderClose = false;
    BareFootprintLoop* bare = nullptr;
};

fs::path MakeSample(const fs::path& folder, const WholeRun&) {
    fs::copy(VARNQUIL_SAMPLE_DIR, folder, fs::copy_options::recursive);
    return folder / "sample.prb";
}

fs::path MakeDense(const fs::path& folder, const WholeRun&) {
    WriteDenseProject(folder);
    return folder / "dense.prb";
}

fs::path MakeRelief(const fs::path& folder, const WholeRun& run) {
    WriteReliefProject(folder, *run.job, run.holderClose);
    return folder / "relief.prb";
}

// The job's runs with the holder clear and close, set against the bare loop over its pieces.
struct ReliefRuns {
    explicit ReliefRuns(const ReliefJob& job)
        : bare(job),
          clear{job.name, MakeRelief, bare.Pieces(), &job, false, &bare},
          close{job.name, MakeRelief, bare.Pieces(), &job, true, &bare} {}
    BareFootprintLoop bare;
    WholeRun clear;
    WholeRun close;
};

void RunWhole(benchmark::State& state, WholeRun* run) {
    const fs::path folder =
        RunFolder() / (std::string(run->name) + (run->holderClose ? "-close" : "-clear"));
    ::setenv("VARNQUIL_THREADS", "1", 1);
    int code = 0;
    double bareSeconds = 0;
    const double childBefore = ChildSeconds();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        const fs::path project = run->make(folder, *run);
        if (run->bare) bareSeconds += run->bare->Run();
        state.ResumeTiming();
        code = vq::RunProgram({VARNQUIL_MAIN_PROGRAM, project.string()}, kRunTimeoutMs);
        if (code != 0) break;
    }
    if (code != 0) {
        state.SkipWithError(("the program ended with " + std::to_string(code)).c_str());
        return;
    }
    SetRate(state, kPiecesPerSecond, run->pieces);
    if (run->bare && bareSeconds > 0) {
        state.counters["vs_bare"] = (ChildSeconds() - childBefore) / bareSeconds;
    }
}

// The cores this program was started with, before it held itself to one.
cpu_set_t& StartingCores() {
    static cpu_set_t cores;
    return cores;
}

double WallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The first `count` of the starting cores (all of them when there are fewer).
cpu_set_t FirstCores(int count) {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&cores) < count; ++cpu) {
        if (CPU_ISSET(cpu, &StartingCores())) CPU_SET(cpu, &cores);
    }
    return cores;
}

// One run of the project on the threads, each on a core of its own among the starting cores;
// its wall seconds, or a negative number when the program failed.
double WallOnThreads(const fs::path& folder, const WholeRun& run, int threads) {
    fs::remove_all(folder);
    const fs::path project = run.make(folder, run);
    ::setenv("VARNQUIL_THREADS", std::to_string(threads).c_str(), 1);
    const cpu_set_t cores = FirstCores(threads);
    sched_setaffinity(0, sizeof cores, &cores);
    const double start = WallSeconds();
    const int code = vq::RunProgram({VARNQUIL_MAIN_PROGRAM, project.string()}, kRunTimeoutMs);
    const double seconds = WallSeconds() - start;
    return code == 0 ? seconds : -1.0;
}

void RunScaling(benchmark::State& state, WholeRun* run) {
    const int threads = static_cast<int>(state.range(0));
    const fs::path folder = RunFolder() / (std::string(run->name) + "-threads");
    cpu_set_t one;
    sched_getaffinity(0, sizeof one, &one);
    double onThreads = 0;
    double onOne = 0;
    bool failed = false;
    for (auto _ : state) {
        state.PauseTiming();
        const double single = WallOnThreads(folder, *run, 1);
        state.ResumeTiming();
        const double many = WallOnThreads(folder, *run, threads);
        failed = failed || single < 0 || many < 0;
        onOne += single;
        onThreads += many;
    }
    sched_setaffinity(0, sizeof one, &one);
    if (failed) {
        state.SkipWithError("the program failed");
        return;
    }
    state.counters["wall_vs_1"] = onThreads / onOne;
    const cpu_set_t used = FirstCores(threads);
    state.counters["cores"] = CPU_COUNT(&used);
}

void Simulation(benchmark::State& state) {
    QuietProgress progress;
    KvSimEnv env;
    env.progress = &progress;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TheJob().SimulateBoth(env));
        benchmark::ClobberMemory();
    }
    SetRate(state, kPiecesPerSecond, static_cast<std::int64_t>(TheJob().pieces.size()));
}

// This process and the programs it starts run on the first core it may use.
void HoldToOneCore() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
        return;
    }
}

void Register(const char* name, WholeRun& run) {
    benchmark::RegisterBenchmark(name, RunWhole, &run)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    sched_getaffinity(0, sizeof(cpu_set_t), &StartingCores());
    HoldToOneCore();
    PrepareRunFolder(RunFolder());

    const fs::path sampleNc = fs::path(VARNQUIL_SAMPLE_DIR) / "nc";
    static WholeRun sample{"sample", MakeSample};
    sample.pieces = CountPieces({sampleNc / "step-main.nc", sampleNc / "step-sub.nc",
                                 sampleNc / "pocket-rough.nc", sampleNc / "ball-finish.nc",
                                 sampleNc / "drill.nc"});
    static WholeRun dense{"dense", MakeDense};
    dense.pieces = static_cast<std::int64_t>(TheJob().pieces.size());
    static ReliefRuns dense6(DenseBallJob());
    static ReliefRuns flat1(FlatD1Job());
    static ReliefRuns ball2(BallD2Job());
    std::printf(
        "sample: %lld pieces; dense: %d + %d lines, %lld pieces; relief: %lld pieces; "
        "D1 flat: %zu lines, %lld pieces; D2 ball: %zu lines, %lld pieces\n",
        static_cast<long long>(sample.pieces), TheJob().rough.blockCount,
        TheJob().finish.blockCount, static_cast<long long>(dense.pieces),
        static_cast<long long>(dense6.bare.Pieces()), FlatD1Job().program.size(),
        static_cast<long long>(flat1.bare.Pieces()), BallD2Job().program.size(),
        static_cast<long long>(ball2.bare.Pieces()));

    Register("WholeRun/Sample", sample);
    Register("WholeRun/RoughAndFinish", dense);
    Register("WholeRun/HolderClear", dense6.clear);
    Register("WholeRun/HolderClose", dense6.close);
    Register("WholeRun/D1FlatHolderClear", flat1.clear);
    Register("WholeRun/D1FlatHolderClose", flat1.close);
    Register("WholeRun/D2BallHolderClear", ball2.clear);
    Register("WholeRun/D2BallHolderClose", ball2.close);
    for (WholeRun* run : {&ball2.clear, &flat1.clear}) {
        benchmark::RegisterBenchmark(
            (std::string("ThreadScaling/") + (run == &ball2.clear ? "D2Ball" : "D1Flat")).c_str(),
            RunScaling, run)
            ->Arg(2)
            ->Arg(4)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    }
    ConfigureRepeated(benchmark::RegisterBenchmark("Simulation/RoughAndFinish", Simulation));
    return RunWithRatios({.counter = kPiecesPerSecond,
                          .title = "whole run",
                          .pairs = {{"WholeRun/RoughAndFinish", "Simulation/RoughAndFinish"}},
                          .nameWidth = 26,
                          .note = "  (target: the dense run under 5 s on one core)"});
}
