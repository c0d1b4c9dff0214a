// Speed of building the display mesh of a 1000 x 1000 work map: every cell a block with the
// base faces (what the work display asks at DIV-POLYGON below 2), a coarse mesh of 200 blocks
// across, and the comparison against a product map. The map is a machined stock: a pocket, a
// boss, a ramp and two jig clamps, with a band of collision marks. Prints grid cells per second.

#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/BenchMaps.h"
#include "bench/BenchSupport.h"
#include "geometry/KvZmap2.h"
#include "geometry/KvZmapPolygon.h"

namespace {

constexpr int kGrid = 1000;
constexpr float kPitch = 0.1f;
const char* const kCellsPerSecond = "cells/s";

void MakeMap(KvZmap2& map, float lift) {
    vqbench::MakeStockMap(map, kGrid, kPitch,
                          [lift](float, float y, float& z, std::uint16_t& code) {
                              if (y > 70 && y < 71) code |= ZmapCode::kHolderMark;  // collisions
                              z += lift;
                          });
}

void FullMesh(benchmark::State& state) {
    KvZmap2 map;
    MakeMap(map, 0);
    KvZmapPolygon mesh(map);
    for (auto _ : state) benchmark::DoNotOptimize(mesh.BuildMesh({}, false));
    vqbench::SetRate(state, kCellsPerSecond, std::int64_t{kGrid} * kGrid);
    state.counters["items"] = static_cast<double>(mesh.Items().size());
}

void CoarseMesh(benchmark::State& state) {
    KvZmap2 map;
    MakeMap(map, 0);
    KvZmapPolygon mesh(map);
    for (auto _ : state) benchmark::DoNotOptimize(mesh.BuildMesh({200, false}, false));
    vqbench::SetRate(state, kCellsPerSecond, std::int64_t{kGrid} * kGrid);
    state.counters["items"] = static_cast<double>(mesh.Items().size());
}

void CompareMesh(benchmark::State& state) {
    KvZmap2 work, product;
    MakeMap(work, 0.5f);
    MakeMap(product, 0);
    KvZmapPolygon mesh(work);
    for (auto _ : state)
        benchmark::DoNotOptimize(mesh.BuildCompareMesh(product, 0, false, 0.05, {}));
    vqbench::SetRate(state, kCellsPerSecond, std::int64_t{kGrid} * kGrid);
    state.counters["items"] = static_cast<double>(mesh.Items().size());
}

BENCHMARK(FullMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(CoarseMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(CompareMesh)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
