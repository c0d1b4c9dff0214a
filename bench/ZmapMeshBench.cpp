// Speed of building the display mesh of a 1000 x 1000 work map: every cell a block with the
// base faces (what the work display asks at DIV-POLYGON below 2), a coarse mesh of 200 blocks
// across, and the comparison against a product map. The map is a machined stock: a pocket, a
// boss, a ramp and two jig clamps, with a band of collision marks. Prints grid cells per second.
//
// Then the display lists the 3-D view draws: the work display built from the same map (mesh,
// colours, normals and vertices handed to GL) at the default DIV-POLYGON and at every cell, and
// the path lists of a 35,000-line program (rapid and cutting passes). GL is a stand-in that only
// counts, so the figures are the program's own share, without the driver's compiling.

#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/BenchMaps.h"
#include "bench/BenchPrograms.h"
#include "bench/BenchSupport.h"
#include "foundation/KvGLHandle.h"
#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "geometry/KvZmapPolygon.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCInterpreter.h"
#include "nc/program/KvNCLoad.h"
#include "nc/program/KvNCRunEnv.h"
#include "nc/program/KvNCState.h"
#include "platform/AppContext.h"
#include "project/KvWorkData.h"
#include "shell/view/KvZmapMeshBuilder.h"

namespace {

constexpr int kGrid = 1000;
constexpr float kPitch = 0.1f;
const char* const kCellsPerSecond = "cells/s";
const char* const kLinesPerSecond = "lines/s";
constexpr int kProgramLines = 35000;

// GL that hands out list ids and counts vertices, nothing more.
class CountingGL : public KvGLCalls {
public:
    bool IsList(unsigned id) override { return id != 0 && id < next_; }
    unsigned GenList() override { return next_++; }
    void DeleteList(unsigned) override {}
    void NewList(unsigned) override {}
    void EndList() override {}
    void CallList(unsigned) override {}
    void Begin(int) override {}
    void End() override {}
    void Vertex3d(double, double, double) override { ++vertices; }
    void Vertex3fv(const float*) override { ++vertices; }
    void Normal3fv(const float*) override {}
    void Color3fv(const float*) override {}
    void Materialfv(int, int, const float*) override {}
    void Enable(int) override {}
    void Disable(int) override {}
    void LineStipple(int, unsigned short) override {}
    void LineWidth(float) override {}
    void DrawArrays(const KvGLArrays& arrays) override { vertices += arrays.count; }

    std::int64_t vertices = 0;

private:
    unsigned next_ = 1;
};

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

// The work display's outline list and surface arrays from the map in memory, as a redisplay of
// the loaded work builds them.
void WorkDisplayList(benchmark::State& state) {
    vq::AppContext context;
    vq::ScopedContext scope(context);
    CountingGL gl;
    const KvGLContext glContext(gl);
    KvZmapMeshBuilder builder;
    KvParam settings{KvParam::DefaultsOnly{}};
    settings.divPolygon = static_cast<int>(state.range(0));
    KvZmap2 work;
    MakeMap(work, 0);
    KvWorkMaps maps{&work, nullptr, nullptr, nullptr};
    {
        KvWorkData display(settings, &maps, nullptr);
        display.AttachDrawing(glContext.MakeHandle(), &builder, nullptr);
        KvWorkData::ZmapLoad load;
        load.read = false;
        load.message = false;
        for (auto _ : state) benchmark::DoNotOptimize(display.LoadZMapData("work.zmp", load));
        vqbench::SetRate(state, kCellsPerSecond, std::int64_t{kGrid} * kGrid);
        state.counters["items"] = display.polygonCount;
        // The outline's per load, and the surface's, drawn from the arrays the loads fill.
        const std::int64_t loaded = gl.vertices;
        display.Draw();
        state.counters["vertices"] =
            static_cast<double>(loaded) / static_cast<double>(state.iterations()) +
            static_cast<double>(gl.vertices - loaded);
    }
}

// The rapid and cutting lists of a long finishing program, as every load builds them.
void ProgramDisplayList(benchmark::State& state) {
    KvParam settings{KvParam::DefaultsOnly{}};
    KvMachineSettings machine;
    KvNCState ncState;
    const KvNCRunEnv env{.state = ncState, .machine = &machine, .settings = &settings};
    KvNCData program(0, settings.calcDefaults);
    if (LoadProgram(program, env, vqbench::ProgramFile(kProgramLines), 0, -1, 10, 0) != 1 ||
        KvNCInterpreter::Interpret(program, env, 0, KvNCData::kKeepFirstSlot, 10, 0) != 1) {
        state.SkipWithError("the program did not load");
        return;
    }
    CountingGL gl;
    const KvGLContext glContext(gl);
    KvNCData* const programs[] = {&program};
    KvNCViewEnv view{ncState};
    view.machine = &machine;
    view.programs = programs;
    view.gl = glContext.MakeHandle();
    for (auto _ : state) {
        KvCoordPoint start = QuantizePoint({0, 0, 100});
        benchmark::DoNotOptimize(program.CalcViewData(start, view));
    }
    vqbench::SetRate(state, kLinesPerSecond, kProgramLines);
    state.counters["vertices"] =
        static_cast<double>(gl.vertices) / static_cast<double>(state.iterations());
}

BENCHMARK(FullMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(CoarseMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(CompareMesh)->Unit(benchmark::kMillisecond);
// DIV-POLYGON: the default 500 blocks across, and 0 (every cell).
BENCHMARK(WorkDisplayList)->Arg(500)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(ProgramDisplayList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
