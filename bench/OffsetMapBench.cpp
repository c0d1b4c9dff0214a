// Speed of the offset map (a Z-map dilated by a sphere) against the plain loop that lifts the
// kernel of every source cell in turn, in the same run. Two maps: a machined stock (flat faces,
// a pocket, a boss, a ramp and two jig clamps) and a curved product surface with no flat
// face. The offset runs on one thread and on the machine's cores; the results are the same bit
// for bit. Prints source cells per second of each and the ratios against the plain loop.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchMaps.h"
#include "bench/BenchSupport.h"
#include "geometry/KvZmap2.h"

namespace {

constexpr int kGrid = 800;  // cells along X and Y
constexpr float kPitch = 0.1f;
constexpr float kRadius = 1.0f;  // 10 cells
const char* const kCellsPerSecond = "cells/s";

enum class Shape { kStock, kSurface };

void MakeMap(KvZmap2& map, Shape shape) {
    vqbench::MakeStockMap(map, kGrid, kPitch,
                          [shape](float x, float y, float& z, std::uint16_t& code) {
                              if (shape != Shape::kSurface) return;
                              z = 30 + 5 * std::sin(x / 7) * std::cos(y / 9) + 0.05f * x;
                              code = ZmapCode::kStock;
                          });
}

void Count(benchmark::State& state) {
    vqbench::SetRate(state, kCellsPerSecond, std::int64_t{kGrid} * kGrid);
}

void Offset(benchmark::State& state, Shape shape, unsigned threads) {
    KvZmap2 map;
    MakeMap(map, shape);
    for (auto _ : state) {
        std::unique_ptr<KvZmap2> offset =
            map.CreateOffsetMap(kRadius, kRadius, 0, nullptr, threads);
        benchmark::DoNotOptimize(offset.get());
    }
    Count(state);
}

// The offset map as its rules say, cell by cell: every material source cell lifts each cell
// of its kernel that is empty or lower; jig is copied into its own cell when higher.
void Reference(benchmark::State& state, Shape shape) {
    KvZmap2 map;
    MakeMap(map, shape);
    const int r = static_cast<int>(static_cast<double>(kRadius / kPitch) + 0.5);
    const int nx = kGrid + 2 * r;
    struct Offset {
        std::ptrdiff_t step;
        float lift;
    };
    std::vector<Offset> kernel;
    const double aa = static_cast<double>(kRadius) * kRadius;
    for (int ky = -r; ky <= r; ++ky) {
        for (int kx = -r; kx <= r; ++kx) {
            const double px = kx * static_cast<double>(kPitch),
                         py = ky * static_cast<double>(kPitch);
            const double q = aa - px * px - py * py;
            if (q >= 0) {
                kernel.push_back({std::ptrdiff_t{ky} * nx + kx,
                                  static_cast<float>(std::sqrt(q) * kRadius / kRadius)});
            }
        }
    }
    const float* heights = map.Heights().data();
    const std::uint16_t* codes = map.Codes().data();
    for (auto _ : state) {
        std::vector<float> outHeights(std::size_t(nx) * nx, map.Header().baseZ);
        std::vector<std::uint16_t> outCodes(std::size_t(nx) * nx, 0);
        for (int iy = 0; iy < kGrid; ++iy) {
            for (int ix = 0; ix < kGrid; ++ix) {
                const std::ptrdiff_t s = std::ptrdiff_t{iy} * kGrid + ix;
                const std::uint16_t c = codes[s];
                if (c == 0) continue;
                const std::ptrdiff_t t = std::ptrdiff_t{iy + r} * nx + ix + r;
                if (c == ZmapCode::kJig) {
                    if (heights[s] > outHeights[t]) outHeights[t] = heights[s], outCodes[t] = c;
                    continue;
                }
                for (const Offset& k : kernel) {
                    const float v = heights[s] + k.lift;
                    if (outCodes[t + k.step] == 0 || v > outHeights[t + k.step]) {
                        outHeights[t + k.step] = v;
                        outCodes[t + k.step] = c;
                    }
                }
            }
        }
        benchmark::DoNotOptimize(outHeights.data());
        benchmark::DoNotOptimize(outCodes.data());
        benchmark::ClobberMemory();
    }
    Count(state);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (Shape shape : {Shape::kStock, Shape::kSurface}) {
        const std::string name = shape == Shape::kStock ? "Stock" : "Surface";
        vqbench::ThreeRealTimeRepetitions(
            benchmark::RegisterBenchmark(("Reference/" + name).c_str(), Reference, shape));
        vqbench::ThreeRealTimeRepetitions(benchmark::RegisterBenchmark(
            ("Offset/" + name + "/OneThread").c_str(), Offset, shape, 1u));
        vqbench::ThreeRealTimeRepetitions(benchmark::RegisterBenchmark(
            ("Offset/" + name + "/AllCores").c_str(), Offset, shape, 0u));
    }
    return vqbench::RunWithRatios(
        {.counter = kCellsPerSecond,
         .title = "offset map",
         .pairs = {{"Offset/Stock/OneThread", "Reference/Stock"},
                   {"Offset/Stock/AllCores", "Reference/Stock"},
                   {"Offset/Surface/OneThread", "Reference/Surface"},
                   {"Offset/Surface/AllCores", "Reference/Surface"}},
         .nameWidth = 26,
         .ratioDecimals = 2,
         .note = "   (" + std::to_string(std::thread::hardware_concurrency()) + " cores)"});
}
