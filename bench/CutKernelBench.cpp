// Speed of the cutting kernel against a plain loop that lowers the same cells to the same
// heights, in the same run: flat and sloped triangles, with and without statistics. Prints
// cells per second of both and their ratio (kernel / reference).

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchSupport.h"
#include "geometry/KvPolFile.h"
#include "geometry/KvZmap2.h"

namespace {

constexpr int kGrid = 2000;  // cells along X and Y
constexpr float kPitch = 0.05f;
constexpr float kTop = 50.0f;
// The pressed rectangle covers the cells kFirst..kLast in both directions; its edges lie
// halfway between cell centres.
constexpr int kFirst = 100;
constexpr int kLast = 1899;
constexpr std::int64_t kCells = std::int64_t{kLast - kFirst + 1} * (kLast - kFirst + 1);
constexpr float kEdge0 = (kFirst - 0.5f) * kPitch;
constexpr float kEdge1 = (kLast + 0.5f) * kPitch;
// The surface: flat at kLow, or a ramp along X from kLow to kHigh.
constexpr float kLow = 30.0f;
constexpr float kHigh = 45.0f;

const char* const kCellsPerSecond = "cells/s";

struct Surface {
    bool sloped;
    bool stats;
};

void MakeStock(KvZmap2& map) {
    KvZmapHeader& h = map.Header();
    h.nx = h.ny = kGrid;
    h.pitchX = h.pitchY = kPitch;
    h.minZ = h.maxZ = kTop;
    map.Allocate(1, ZmapCode::kStock, kTop);
}

float SurfaceAt(bool sloped, float x) {
    return sloped ? kLow + (x - kEdge0) * (kHigh - kLow) / (kEdge1 - kEdge0) : kLow;
}

void Kernel(benchmark::State& state, Surface surface) {
    KvZmap2 map;
    MakeStock(map);
    const std::vector<float> stock(map.Heights().begin(), map.Heights().end());
    KvPolFile table;
    const std::int32_t attribute = surface.sloped ? 4 : 0x100;
    const float z0 = SurfaceAt(surface.sloped, kEdge0), z1 = SurfaceAt(surface.sloped, kEdge1);
    table.AddTriangle(attribute, {kEdge0, kEdge0, z0}, {kEdge1, kEdge0, z1}, {kEdge1, kEdge1, z1});
    table.AddTriangle(attribute, {kEdge0, kEdge0, z0}, {kEdge1, kEdge1, z1}, {kEdge0, kEdge1, z0});
    KvCutStats stats;
    stats[KvCutStats::kDirX] = 1.0f;
    stats[KvCutStats::kHalfBand] = 10.0f;
    // Layers are the passes of a cut split by depth: 2 mm passes give 10 layers per cell under
    // the flat surface, 3 to 10 under the ramp. Each layer is one step of the cell's walk.
    stats[KvCutStats::kLayerThickness] = 2.0f;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(stock.begin(), stock.end(), map.Heights().begin());
        state.ResumeTiming();
        float depth;
        std::uint32_t flags = 0;
        std::int32_t contact = 0, hard = 0;
        benchmark::DoNotOptimize(map.CutTriangles(table, 1, KvZmap2::kCutNormal, 0, &depth, &flags,
                                                  surface.stats ? &stats : nullptr, &contact,
                                                  &hard));
        benchmark::ClobberMemory();
    }
    vqbench::SetRate(state, kCellsPerSecond, kCells);
}

// What any loop over the same cells has to do: lower every material cell above the surface.
void Reference(benchmark::State& state, bool sloped) {
    KvZmap2 map;
    MakeStock(map);
    const std::vector<float> stock(map.Heights().begin(), map.Heights().end());
    const float step = sloped ? (kHigh - kLow) / (kLast - kFirst + 1) : 0.0f;
    const float start = SurfaceAt(sloped, kFirst * kPitch);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(stock.begin(), stock.end(), map.Heights().begin());
        state.ResumeTiming();
        float* heights = map.Heights().data();
        const std::uint16_t* codes = map.Codes().data();
        double sum = 0;
        for (int j = kFirst; j <= kLast; ++j) {
            float z = start;
            const std::ptrdiff_t row = std::ptrdiff_t{j} * kGrid;
            for (int i = kFirst; i <= kLast; ++i, z += step) {
                if (codes[row + i] == 0 || heights[row + i] <= z) continue;
                sum += heights[row + i] - z;
                heights[row + i] = z;
            }
        }
        benchmark::DoNotOptimize(sum * kPitch * kPitch);
        benchmark::ClobberMemory();
    }
    vqbench::SetRate(state, kCellsPerSecond, kCells);
}

void Configure(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Each reference runs next to its kernels, so that a change of load on the machine
    // touches both sides of a ratio alike.
    Configure(benchmark::RegisterBenchmark("Reference/Flat", Reference, false));
    Configure(benchmark::RegisterBenchmark("Kernel/Flat", Kernel, Surface{false, false}));
    Configure(benchmark::RegisterBenchmark("Kernel/FlatStats", Kernel, Surface{false, true}));
    Configure(benchmark::RegisterBenchmark("Reference/Sloped", Reference, true));
    Configure(benchmark::RegisterBenchmark("Kernel/Sloped", Kernel, Surface{true, false}));
    Configure(benchmark::RegisterBenchmark("Kernel/SlopedStats", Kernel, Surface{true, true}));
    return vqbench::RunWithRatios({.counter = kCellsPerSecond,
                                   .title = "kernel",
                                   .pairs = {{"Kernel/Flat", "Reference/Flat"},
                                             {"Kernel/FlatStats", "Reference/Flat"},
                                             {"Kernel/Sloped", "Reference/Sloped"},
                                             {"Kernel/SlopedStats", "Reference/Sloped"}},
                                   .rateWidth = 16});
}
