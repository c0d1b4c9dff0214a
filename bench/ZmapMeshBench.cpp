// Speed of building the display mesh of a 1000 x 1000 work map: every cell a block with the
// base faces (what the work display asks at DIV-POLYGON below 2), a coarse mesh of 200 blocks
// across, and the comparison against a product map. The map is a machined stock: a pocket, a
// boss, a ramp and two jig clamps, with a band of collision marks. Prints grid cells per second.

#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/BenchSupport.h"
#include "geometry/KvZmap2.h"
#include "geometry/KvZmapPolygon.h"

namespace {

constexpr int kGrid = 1000;
constexpr float kPitch = 0.1f;
const char* const kCellsPerSecond = "cells/s";

void MakeMap(KvZmap2& map, float lift) {
    KvZmapHeader& h = map.Header();
    h.nx = h.ny = kGrid;
    h.pitchX = h.pitchY = kPitch;
    h.baseZ = 0;
    map.Allocate(1, ZmapCode::kStock, 0);
    for (int iy = 0; iy < kGrid; ++iy) {
        for (int ix = 0; ix < kGrid; ++ix) {
            const float x = ix * kPitch, y = iy * kPitch;
            float z = 50;
            std::uint16_t code = ZmapCode::kStock;
            if (x > 10 && x < 50 && y > 10 && y < 60) z = 35;               // pocket
            if (std::hypot(x - 30, y - 35) < 6) z = 45;                     // boss
            if (x >= 60) z = 40 + 0.5f * (x - 60);                          // ramp
            if ((x < 8 || x > 92) && y < 8) z = 55, code = ZmapCode::kJig;  // clamps
            if (y > 70 && y < 71) code |= ZmapCode::kHolderMark;            // collisions
            map.Heights()[map.Index(ix, iy)] = z + lift;
            map.Codes()[map.Index(ix, iy)] = code;
        }
    }
    map.UpdateMinMax();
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
