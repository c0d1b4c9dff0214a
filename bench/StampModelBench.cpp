// Speed of stamping an STL model into a new Z-map: a wavy surface of about 100,000 triangles
// over 100 x 100 mm pressed into a grid of about 1000 x 1000 cells (pitch 0.1), against the plain
// loop that, for every cell, finds the triangle above it and takes that triangle's height there,
// in the same run. Prints cells per second of each and the ratio.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/BenchSupport.h"
#include "geometry/KvStlMesh.h"
#include "geometry/KvZmap2.h"
#include "project/KvModelStamp.h"

namespace {

constexpr int kQuads = 224;  // per side: 2 x 224 x 224 = 100,352 triangles
constexpr double kSide = 100;
constexpr double kPitch = 0.1;
const char* const kCellsPerSecond = "cells/s";

double Surface(double x, double y) {
    return 20 + 5 * std::sin(x / 7) * std::cos(y / 9) + 0.05 * x;
}

Vec3d Corner(int i, int j) {
    const double x = kSide * i / kQuads;
    const double y = kSide * j / kQuads;
    return {x, y, Surface(x, y)};
}

void MakeMesh(KvStlMesh& mesh) {
    for (int j = 0; j < kQuads; ++j) {
        for (int i = 0; i < kQuads; ++i) {
            mesh.AddTriangle(nullptr, {Corner(i, j), Corner(i + 1, j), Corner(i + 1, j + 1)});
            mesh.AddTriangle(nullptr, {Corner(i, j), Corner(i + 1, j + 1), Corner(i, j + 1)});
        }
    }
}

KvStampFields Fields(const KvStlMesh& mesh) {
    KvStampFields fields;
    SetSizeFromBounds(mesh.GetBounds(), fields);
    fields.pitch = kPitch;
    return fields;
}

std::int64_t Cells(const KvStlMesh& mesh) {
    KvZmap2 map;
    StampModel(mesh, Fields(mesh), 0, map);
    return std::int64_t{map.Header().nx} * map.Header().ny;
}

void Stamp(benchmark::State& state) {
    KvStlMesh mesh;
    MakeMesh(mesh);
    const KvStampFields fields = Fields(mesh);
    for (auto _ : state) {
        KvZmap2 map;
        benchmark::DoNotOptimize(StampModel(mesh, fields, 0, map));
    }
    vqbench::SetRate(state, kCellsPerSecond, Cells(mesh));
}

// Height of the triangle over each cell centre, the triangles found by the regular grid they lie
// on: the least any stamping of this mesh must do per cell.
void Reference(benchmark::State& state) {
    KvStlMesh mesh;
    MakeMesh(mesh);
    const int n = static_cast<int>((kSide + 0.999) / kPitch);
    const double quad = kSide / kQuads;
    for (auto _ : state) {
        std::vector<float> heights(static_cast<std::size_t>(n) * n, -2000.0f);
        for (int iy = 0; iy < n; ++iy) {
            const double y = iy * kPitch;
            const int j = std::min(kQuads - 1, static_cast<int>(y / quad));
            for (int ix = 0; ix < n; ++ix) {
                const double x = ix * kPitch;
                const int i = std::min(kQuads - 1, static_cast<int>(x / quad));
                const double u = x / quad - i, v = y / quad - j;
                const int t = 2 * (j * kQuads + i) + (v > u ? 1 : 0);
                const auto& p = mesh.Triangle(t).vertices;
                // The plane through the triangle at (x, y), from its first vertex.
                const double ax = p[1][0] - p[0][0], ay = p[1][1] - p[0][1], az = p[1][2] - p[0][2];
                const double bx = p[2][0] - p[0][0], by = p[2][1] - p[0][1], bz = p[2][2] - p[0][2];
                const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
                heights[static_cast<std::size_t>(iy) * n + ix] =
                    static_cast<float>(p[0][2] - (nx * (x - p[0][0]) + ny * (y - p[0][1])) / nz);
            }
        }
        benchmark::DoNotOptimize(heights.data());
        benchmark::ClobberMemory();
    }
    vqbench::SetRate(state, kCellsPerSecond, std::int64_t{n} * n);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vqbench::ThreeRealTimeRepetitions(benchmark::RegisterBenchmark("Reference/Surface", Reference));
    vqbench::ThreeRealTimeRepetitions(benchmark::RegisterBenchmark("Stamp/Surface", Stamp));
    return vqbench::RunWithRatios({.counter = kCellsPerSecond,
                                   .title = "stamping a 100k-triangle STL into a 1000 x 1000 map",
                                   .pairs = {{"Stamp/Surface", "Reference/Surface"}},
                                   .nameWidth = 20,
                                   .ratioDecimals = 2,
                                   .note = {}});
}
