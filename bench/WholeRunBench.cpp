// Speed of a whole calculation run of the real program in batch mode, timed from its start
// (loading the project, its machine, tools, holders, work and programs) to its end (the last
// report written): the sample project, and a project of the simulation benchmark's roughing and
// finishing programs (about 35,000 lines) on a 100 x 100 mm stock at 0.1 mm pitch. The program
// and this one are held to one core. Prints seconds per run and pieces per second, and the
// whole run's rate against the simulation alone of the same programs in this process.
//
// Each run gets a fresh copy of its project in a run folder of its own (data folder, registry
// store, accepted agreement), as scripts/run prepares one.

#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/SimulationJob.h"
#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "platform/Process.h"
#include "shell/KvAgreement.h"

namespace {

namespace fs = std::filesystem;
using namespace vqbench;

constexpr int kRunTimeoutMs = 10 * 60 * 1000;

const fs::path& RunFolder() {
    static const fs::path folder = fs::temp_directory_path() / "varnquil-bench-wholerun";
    return folder;
}

// The registry store and data folder every run uses; no display.
void PrepareRunFolder() {
    fs::remove_all(RunFolder());
    fs::create_directories(RunFolder() / "data");
    setenv("VARNQUIL_REGISTRY_DIR", (RunFolder() / "registry").c_str(), 1);
    unsetenv("DISPLAY");
    const std::string data = (RunFolder() / "data").string();
    KvParam(KvParam::DefaultsOnly{}).WriteFile((RunFolder() / "data" / "Varnquil.ini").string());
    SetSystemFolder(data);
    AcceptAgreement();
}

void WriteLines(const fs::path& path, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    vq::WriteFileAtomically(path.string(), bytes);
}

// The simulation job's two programs with the sample's D10 and D6 and its machine, on the job's
// stock.
void WriteDenseProject(const fs::path& folder) {
    fs::create_directories(folder / "nc");
    fs::copy(fs::path(VARNQUIL_SAMPLE_DIR) / "tools", folder / "tools",
             fs::copy_options::recursive);
    WriteLines(folder / "nc" / "rough.nc", RoughingProgram());
    WriteLines(folder / "nc" / "finish.nc", FinishingProgram());
    KvZmap2 work;
    work.CreateBox(ZmapCode::kStock, kExtent, kExtent, kTop, kPitch, 0, 0, 0, 0);
    work.Save((folder / "work.zmp").string());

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
    const char* steps[][3] = {{"1", "D10-FLAT", "rough.nc"}, {"2", "D6-BALL", "finish.nc"}};
    for (const auto& [number, tool, file] : steps) {
        lines.insert(lines.end(),
                     {"#", std::string("PROCESS = ") + number, std::string("TOOLNAME = ") + tool,
                      std::string("NC-FILE = .\\nc\\\\") + file, "SEGMENT CALC",
                      "OPT-CALC-MODE = 1", "SEGMENT END"});
    }
    lines.push_back("WIZ-TOOL-FOLDER = .\\\\tools");
    WriteLines(folder / "dense.prb", lines);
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
        program.LoadFile(env, path.string(), slot++, -1, 10, 0);
        for (const KvNCBlock& b : program.UsedBlocks()) {
            if (b.valid) pieces += b.PieceCount();
        }
    }
    return pieces;
}

struct WholeRun {
    const char* name;
    // Makes the project in the folder; its file.
    fs::path (*make)(const fs::path& folder);
    std::int64_t pieces = 0;
};

fs::path MakeSample(const fs::path& folder) {
    fs::copy(VARNQUIL_SAMPLE_DIR, folder, fs::copy_options::recursive);
    return folder / "sample.prb";
}

fs::path MakeDense(const fs::path& folder) {
    WriteDenseProject(folder);
    return folder / "dense.prb";
}

void RunWhole(benchmark::State& state, WholeRun* run) {
    const fs::path folder = RunFolder() / run->name;
    int code = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        const fs::path project = run->make(folder);
        state.ResumeTiming();
        code = vq::RunProgram({VARNQUIL_MAIN_PROGRAM, project.string()}, kRunTimeoutMs);
        if (code != 0) break;
    }
    if (code != 0) {
        state.SkipWithError(("the program ended with " + std::to_string(code)).c_str());
        return;
    }
    SetRate(state, kPiecesPerSecond, run->pieces);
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
    HoldToOneCore();
    PrepareRunFolder();

    const fs::path sampleNc = fs::path(VARNQUIL_SAMPLE_DIR) / "nc";
    static WholeRun sample{"sample", MakeSample};
    sample.pieces = CountPieces({sampleNc / "step-main.nc", sampleNc / "step-sub.nc",
                                 sampleNc / "pocket-rough.nc", sampleNc / "ball-finish.nc",
                                 sampleNc / "drill.nc"});
    static WholeRun dense{"dense", MakeDense};
    dense.pieces = static_cast<std::int64_t>(TheJob().pieces.size());
    std::printf("sample: %lld pieces; dense: %d + %d lines, %lld pieces\n",
                static_cast<long long>(sample.pieces), TheJob().rough.blockCount,
                TheJob().finish.blockCount, static_cast<long long>(dense.pieces));

    Register("WholeRun/Sample", sample);
    Register("WholeRun/RoughAndFinish", dense);
    ConfigureRepeated(benchmark::RegisterBenchmark("Simulation/RoughAndFinish", Simulation));
    return RunWithRatios({.counter = kPiecesPerSecond,
                          .title = "whole run",
                          .pairs = {{"WholeRun/RoughAndFinish", "Simulation/RoughAndFinish"}},
                          .nameWidth = 26,
                          .note = "  (target: the dense run under 5 s on one core)"});
}
