// Speed of the feed optimisation against the simulation it follows, in the same run: the
// roughing and finishing programs of the simulation benchmark (about 35,000 lines) are
// simulated once, then optimised over and over: depth layers, smoothing, the feed of every
// piece, the optimised programs and their CSV load reports written. Prints pieces per second of
// both and their ratio (optimisation / simulation); the optimisation should be many times
// faster.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/SimulationJob.h"
#include "foundation/KvMachineGeneral.h"
#include "nc/optimise/KvNCOptimize.h"
#include "nc/optimise/KvNCWrite.h"

namespace {

using namespace vqbench;

// Feeds between 600 and 4000 mm/min, smoothed over 2 mm, a target taken from the program.
void SetUpFeeds(KvNCData& program, int teeth) {
    program.teeth = teeth;
    program.calc.optFeedMode = 1;
    program.calc.optFeedMin = 600;
    program.calc.optFeedMax = 4000;
    program.autoTarget = 1;
}

struct Optimizer {
    Optimizer() {
        Job& job = TheJob();
        SetUpFeeds(job.rough, 4);
        SetUpFeeds(job.finish, 2);
        const std::filesystem::path out =
            std::filesystem::temp_directory_path() / "varnquil-bench-opt";
        std::filesystem::create_directories(out);
        general.saveSameNcf = 0;
        general.saveSameNcn = 0;
        general.saveNcName = "-OPT";
        general.saveNcFolder = out.string();
        env.naming.machine = &general;
        env.createCsv = 1;
        env.feeds.smoothArea = 2;
        env.feeds.smoothLen = 5;
        env.feeds.feedAcc = 20;
        KvSimEnv simEnv;
        job.SimulateBoth(simEnv);
    }

    int Run() {
        Job& job = TheJob();
        int result =
            OptimizeProgram(job.rough, nullptr, 0, job.rough.startPoint, env, nullptr, false);
        result +=
            OptimizeProgram(job.finish, nullptr, 1, job.finish.startPoint, env, nullptr, false);
        return result;
    }

    KvMachineGeneral general;
    KvOptimizeEnv env;
};

Optimizer& TheOptimizer() {
    static Optimizer optimizer;
    return optimizer;
}

std::int64_t Pieces() {
    return static_cast<std::int64_t>(TheJob().pieces.size());
}

void Optimize(benchmark::State& state) {
    Optimizer& optimizer = TheOptimizer();
    int result = 0;
    for (auto _ : state) {
        result = optimizer.Run();
        benchmark::DoNotOptimize(result);
    }
    if (result != 0) state.SkipWithError("the optimised programs were not written");
    SetRate(state, kPiecesPerSecond, Pieces());
}

void Simulation(benchmark::State& state) {
    TheOptimizer();
    QuietProgress progress;
    KvSimEnv env;
    env.progress = &progress;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TheJob().SimulateBoth(env));
        benchmark::ClobberMemory();
    }
    SetRate(state, kPiecesPerSecond, Pieces());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("lines: %d + %d, pieces: %lld\n", TheJob().rough.blockCount,
                TheJob().finish.blockCount, static_cast<long long>(Pieces()));
    ConfigureRepeated(benchmark::RegisterBenchmark("Optimize/RoughAndFinish", Optimize));
    ConfigureRepeated(benchmark::RegisterBenchmark("Simulation/RoughAndFinish", Simulation));
    return RunWithRatios({.counter = kPiecesPerSecond,
                          .title = "optimisation",
                          .pairs = {{"Optimize/RoughAndFinish", "Simulation/RoughAndFinish"}},
                          .nameWidth = 26});
}
