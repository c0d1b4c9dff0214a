// Speed of the work edits on a 2000 x 2000 map: a quarter turn (MoveWork) and the comparison
// of a machined work with its product (CompareShapes: codes, deviations with the step rule,
// bands), each against a plain loop over the same cells in the same run (the turn: one copy
// into the turned places; the comparison: the deviation of each cell from the product cell
// under it with the same step rule and band limits). Prints cells per second and the ratios.
// The turn holds one copy of the map's arrays (6 bytes a cell, 24 MB here) while it runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/BenchMaps.h"
#include "bench/BenchSupport.h"
#include "geometry/KvZmap2.h"
#include "project/KvShapeComparison.h"
#include "project/KvWorkEdit.h"

namespace {

constexpr int kGrid = 2000;
constexpr float kPitch = 0.05f;  // a 100 mm square
const char* const kCellsPerSecond = "cells/s";

// The sample stock as the product, and the work it became: 0.1 mm left on the pocket's floor
// and a groove cut 0.3 too deep across the ramp.
void MakeProduct(KvZmap2& map) {
    vqbench::MakeStockMap(map, kGrid, kPitch, [](float, float, float&, std::uint16_t&) {});
}
void MakeWork(KvZmap2& map) {
    vqbench::MakeStockMap(map, kGrid, kPitch, [](float x, float y, float& z, std::uint16_t&) {
        if (z == 35) z += 0.1f;
        if (x >= 60 && y > 40 && y < 45) z -= 0.3f;
    });
}

void Count(benchmark::State& state) {
    vqbench::SetRate(state, kCellsPerSecond, std::int64_t{kGrid} * kGrid);
}

void Rotate(benchmark::State& state) {
    KvZmap2 map;
    MakeWork(map);
    const KvWorkMove left{KvWorkMove::kRotateLeft};
    for (auto _ : state) {
        benchmark::DoNotOptimize(MoveWork(map, left));
        benchmark::ClobberMemory();
    }
    Count(state);
}

// Every cell copied once into its turned place of a second pair of arrays.
void RotateReference(benchmark::State& state) {
    KvZmap2 map;
    MakeWork(map);
    std::vector<float> heights(map.Heights().size());
    std::vector<std::uint16_t> codes(map.Codes().size());
    const float* fromHeights = map.Heights().data();
    const std::uint16_t* fromCodes = map.Codes().data();
    for (auto _ : state) {
        std::size_t from = 0;
        for (int row = 0; row < kGrid; ++row) {
            for (int column = 0; column < kGrid; ++column, ++from) {
                const std::size_t to = std::size_t(column) * kGrid + (kGrid - 1 - row);
                heights[to] = fromHeights[from];
                codes[to] = fromCodes[from];
            }
        }
        benchmark::DoNotOptimize(heights.data());
        benchmark::DoNotOptimize(codes.data());
        benchmark::ClobberMemory();
    }
    Count(state);
}

// Each iteration compares fresh copies (the comparison recodes both maps); the copying is not
// timed.
void Compare(benchmark::State& state) {
    KvZmap2 work, product, workCopy, productCopy;
    MakeWork(work);
    MakeProduct(product);
    const KvShapeCompareSettings settings;
    for (auto _ : state) {
        state.PauseTiming();
        workCopy.CopyFrom(work);
        productCopy.CopyFrom(product);
        state.ResumeTiming();
        benchmark::DoNotOptimize(CompareShapes(workCopy, productCopy, settings));
        benchmark::ClobberMemory();
    }
    Count(state);
}

// The deviation from the product cell under each work cell, scaled by the largest step to the
// neighbours one and two cells away, into its band: what the comparison computes when work and
// product share one grid, with no lookups between them.
void CompareReference(benchmark::State& state) {
    KvZmap2 work, product;
    MakeWork(work);
    MakeProduct(product);
    const KvShapeCompareSettings settings;
    const float* w = work.Heights().data();
    const float* p = product.Heights().data();
    std::vector<std::uint16_t> bands(work.Codes().size());
    const double pitch = kPitch;
    for (auto _ : state) {
        double lowest = 1000, highest = -1000;
        for (int ix = 0; ix < kGrid; ++ix) {
            for (int iy = 0; iy < kGrid; ++iy) {
                const std::size_t i = std::size_t(iy) * kGrid + ix;
                double step = 0;
                for (int d : {-2, -1, 1, 2}) {
                    if (ix + d >= 0 && ix + d < kGrid)
                        step = std::max(step, double(std::fabs(w[i + d] - w[i])));
                    if (iy + d >= 0 && iy + d < kGrid) {
                        step = std::max(step,
                                        double(std::fabs(w[i + std::ptrdiff_t(d) * kGrid] - w[i])));
                    }
                }
                double e = w[i] - p[i];
                if (step > 5.671 * pitch) {
                    e = 0;
                } else if (step > pitch) {
                    e = e * pitch / step;
                }
                lowest = std::min(lowest, e);
                highest = std::max(highest, e);
                bands[i] = KvShapeBand(e, settings);
            }
        }
        benchmark::DoNotOptimize(lowest);
        benchmark::DoNotOptimize(highest);
        benchmark::DoNotOptimize(bands.data());
        benchmark::ClobberMemory();
    }
    Count(state);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vqbench::ThreeRealTimeRepetitions(
        benchmark::RegisterBenchmark("Reference/Rotate", RotateReference));
    vqbench::ThreeRealTimeRepetitions(benchmark::RegisterBenchmark("Rotate", Rotate));
    vqbench::ThreeRealTimeRepetitions(
        benchmark::RegisterBenchmark("Reference/Compare", CompareReference));
    vqbench::ThreeRealTimeRepetitions(benchmark::RegisterBenchmark("Compare", Compare));
    return vqbench::RunWithRatios(
        {.counter = kCellsPerSecond,
         .title = "work edit, 2000 x 2000 cells",
         .pairs = {{"Rotate", "Reference/Rotate"}, {"Compare", "Reference/Compare"}},
         .nameWidth = 20,
         .ratioDecimals = 2});
}
