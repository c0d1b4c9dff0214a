// Speed of a whole cutting simulation against the physical limit, in the same run: a pocket
// roughed with a D10 flat end mill in its holder, then a 3-D raster finish with a D6 ball end
// mill over a curved surface (about 35,000 lines), on a 100 x 100 mm stock at 0.1 mm pitch.
// The reference is a bare loop over the same pieces that only lowers the cells of each piece's
// swept footprint (the capsule the cutter covers) to the cutter's surface. Prints pieces per
// second of both, the time of one whole run and their ratio (simulation / reference).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "bench/BenchSupport.h"
#include "bench/SimulationJob.h"
#include "nc/simulation/KvNCSimulation.h"

namespace {

using namespace vqbench;

void Simulation(benchmark::State& state) {
    Job& job = TheJob();
    QuietProgress progress;
    KvSimEnv env;
    env.progress = &progress;
    double removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        job.RestoreStock();
        state.ResumeTiming();
        KvCoordPoint position = QuantizePoint({0, 0, 50});
        std::array<double, 6> check{};
        int flags =
            SimulateCutting(job.rough, nullptr, env, position, job.flat, job.work, 0, check);
        flags |= SimulateCutting(job.finish, nullptr, env, position, job.ball, job.work, 1, check);
        benchmark::DoNotOptimize(flags);
        benchmark::ClobberMemory();
    }
    removed = 0;
    for (const KvNCData* p : {&job.rough, &job.finish}) {
        for (const KvNCBlock& b : p->UsedBlocks()) {
            for (int k = 0; k < b.PieceCount(); ++k) removed += b.GetSegment(k).volume;
        }
    }
    vqbench::SetRate(state, kPiecesPerSecond, static_cast<std::int64_t>(job.pieces.size()));
    state.counters["mm3"] = removed;
    state.counters["polls/run"] =
        static_cast<double>(progress.asked) / static_cast<double>(state.iterations());
}

// The physical limit: every cell whose centre lies within the cutter's radius of the piece (in
// XY) is lowered to the cutter's lowest point over it, taken at the nearest point of the path.
void Reference(benchmark::State& state) {
    Job& job = TheJob();
    const KvZmapHeader& h = job.work.Header();
    double removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        job.RestoreStock();
        state.ResumeTiming();
        float* heights = job.work.Heights().data();
        const std::uint16_t* codes = job.work.Codes().data();
        double sum = 0;
        for (const Job::Piece& p : job.pieces) {
            if (std::min(p.from[2], p.to[2]) >= kTop) continue;
            sum += vqbench::LowerFootprint(h, heights, codes, p.from, p.to, p.radius, p.ball);
        }
        removed = sum * h.pitchX * h.pitchY;
        benchmark::DoNotOptimize(removed);
        benchmark::ClobberMemory();
    }
    vqbench::SetRate(state, kPiecesPerSecond, static_cast<std::int64_t>(job.pieces.size()));
    state.counters["mm3"] = removed;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("lines: %d + %d, pieces: %zu\n", TheJob().rough.blockCount,
                TheJob().finish.blockCount, TheJob().pieces.size());
    ConfigureRepeated(benchmark::RegisterBenchmark("Reference/FootprintOnly", Reference));
    ConfigureRepeated(benchmark::RegisterBenchmark("Simulation/RoughAndFinish", Simulation));
    return vqbench::RunWithRatios(
        {.counter = kPiecesPerSecond,
         .title = "simulation",
         .pairs = {{"Simulation/RoughAndFinish", "Reference/FootprintOnly"}},
         .nameWidth = 26});
}
