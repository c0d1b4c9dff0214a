// The relief finishes' moves (the small tools' and the dense D6 raster's) cut by bands of the map
// on several threads, against the same moves on one thread in the same iteration. Counter:
// wall_vs_1, the threads' wall time over one thread's (below 1 is faster). Both runs must end with
// the same cells, or the case fails.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "bench/ReliefJob.h"
#include "geometry/KvBandRun.h"
#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the pieces in the job's order and narrows their coordinates to float once, outside the
// timing, so both runs cut the very same moves.
std::vector<KvBandRun::Move> MovesOf(const vqbench::ReliefJob& job) {
    auto point = [](const std::array<double, 3>& p) {
        return Vec3f{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    };
    std::vector<KvBandRun::Move> moves;
    for (const vqbench::FootprintPiece& piece : job.pieces) {
        moves.push_back({point(piece.from), point(piece.to)});
    }
    return moves;
}

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Each iteration cuts the same moves into two fresh copies of the job's stock, first with one
// thread, then with the count from the benchmark's argument, and compares the results.
void CutByBands(benchmark::State& state, vqbench::ReliefJob& (*jobOf)(), int type) {
    const vqbench::ReliefJob& job = jobOf();
    const int threads = static_cast<int>(state.range(0));
    const std::vector<KvBandRun::Move> moves = MovesOf(job);
    const KvToolAssembly::Shape shape =
        vqbench::EndMill(type, job.tool.diam, job.stock.Header().pitchX);
    KvToolAssembly::MoveRequest request;
    request.cutCode = 4;
    KvBandRun one(shape, 1), many(shape, threads);
    KvZmap2 alone, shared;
    double oneSeconds = 0, manySeconds = 0, volume = 0;
    // Adds up both runs' volumes over all iterations; the sum is used only to keep the results
    // alive for DoNotOptimize.
    auto noteVolume = [&](std::size_t, const KvToolAssembly::MoveResult& r) { volume += r.volume; };
    for (auto _ : state) {
        // Cutting changes the maps, so both start again from the stock; otherwise later iterations
        // would run over material already removed. The copies stay outside the measured spans.
        alone.CopyFrom(job.stock);
        shared.CopyFrom(job.stock);
        const Clock::time_point t0 = Clock::now();
        one.CutMoves(alone, request, moves, noteVolume);
        const Clock::time_point t1 = Clock::now();
        many.CutMoves(shared, request, moves, noteVolume);
        const Clock::time_point t2 = Clock::now();
        oneSeconds += Seconds(t0, t1);
        manySeconds += Seconds(t1, t2);
        // Only the threaded run counts as the iteration's time, which relies on UseManualTime in
        // OnThreads.
        state.SetIterationTime(Seconds(t1, t2));
        // Heights must match exactly, with no tolerance. Both maps are copies of one stock, so the
        // ranges are equally long.
        if (!std::equal(alone.Heights().begin(), alone.Heights().end(), shared.Heights().begin())) {
            state.SkipWithError("the threads' cells differ from one thread's");
            // SkipWithError does not leave the loop by itself.
            break;
        }
    }
    // A ratio of sums: three iterations of 300 ms alone and 100 ms threaded give 0.3 / 0.9 = 0.33.
    // The floor prevents division by zero.
    state.counters["wall_vs_1"] = manySeconds / std::max(oneSeconds, 1e-9);
    state.counters["bands"] = many.LastBands();
    state.counters["moves"] = static_cast<double>(moves.size());
    benchmark::DoNotOptimize(volume);
}

void BallD2(benchmark::State& state) {
    CutByBands(state, vqbench::BallD2Job, KvToolAssembly::kBall);
}
void FlatD1(benchmark::State& state) {
    CutByBands(state, vqbench::FlatD1Job, KvToolAssembly::kFlat);
}
void DenseBallD6(benchmark::State& state) {
    CutByBands(state, vqbench::DenseBallJob, KvToolAssembly::kBall);
}

// The iterations are fixed because the library would otherwise choose them from the threaded time
// alone, blind to the single-thread run and the copies.
void OnThreads(benchmark::internal::Benchmark* b, int iterations) {
    b->Arg(2)->Arg(4)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond);
    b->Iterations(iterations);
}

// Apply passes only the benchmark, so the lambda supplies the iteration count.
BENCHMARK(BallD2)->Apply([](benchmark::internal::Benchmark* b) { OnThreads(b, 3); });
BENCHMARK(FlatD1)->Apply([](benchmark::internal::Benchmark* b) { OnThreads(b, 3); });
BENCHMARK(DenseBallD6)->Apply([](benchmark::internal::Benchmark* b) { OnThreads(b, 2); });

}  // namespace

BENCHMARK_MAIN();
