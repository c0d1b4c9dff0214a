// Speed of the tool assembly's CutMoveD, the call the simulation makes for every move, against
// a plain loop that lowers the cells of each move's footprint (the capsule the cutter covers)
// to the cutter's surface, in the same run:
//   - a D10 flat end mill in its holder, 1 mm zig-zag moves on a 0.1 mm grid;
//   - a D10 ball end mill, 0.5 mm raster moves on a 0.05 mm grid.
// Prints moves per second of both and their ratio (assembly / reference).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchTools.h"
#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"

namespace {

constexpr float kTop = 50.0f;
constexpr double kRadius = 5.0;
const char* const kMovesPerSecond = "moves/s";

struct Scenario {
    int type;
    float pitch;
    double extent;    // the stock is extent x extent mm, the path keeps the cutter inside it
    double step;      // length of each move
    double stepOver;  // distance between the lines of the path
    double depth;     // below the top of the stock
};

const Scenario kFlat{KvToolAssembly::kFlat, 0.1f, 100.0, 1.0, 5.0, 2.0};
const Scenario kBall{KvToolAssembly::kBall, 0.05f, 50.0, 0.5, 1.0, 1.0};

void MakeStock(KvZmap2& map, const Scenario& s) {
    KvZmapHeader& h = map.Header();
    h.nx = h.ny = static_cast<int>(std::lround(s.extent / s.pitch)) + 1;
    h.pitchX = h.pitchY = s.pitch;
    h.minZ = h.maxZ = kTop;
    map.Allocate(1, ZmapCode::kStock, kTop);
}

// Lines along X, alternately forward and back, joined by moves along Y; every move is one
// step long (the tool tip's positions, quantised to 0.001 mm as the NC positions are).
std::vector<Vec3d> MakePath(const Scenario& s) {
    const double margin = kRadius + 1.0;
    const double z = kTop - s.depth;
    const int perLine = static_cast<int>((s.extent - 2 * margin) / s.step);
    const int lines = static_cast<int>((s.extent - 2 * margin) / s.stepOver);
    const int perOver = static_cast<int>(std::lround(s.stepOver / s.step));
    auto quantise = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    std::vector<Vec3d> path;
    double y = margin;
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i <= perLine; ++i) {
            const int k = line % 2 == 0 ? i : perLine - i;
            path.push_back({quantise(margin + k * s.step), quantise(y), z});
        }
        const double x = path.back()[0];
        for (int i = 1; i < perOver; ++i) path.push_back({x, quantise(y + i * s.step), z});
        y += s.stepOver;
    }
    return path;
}

KvToolAssembly::Shape ToolShape(const Scenario& s) {
    return vqbench::EndMill(s.type, 2 * kRadius, s.pitch);
}

// A collet chuck: the tool sticks out 30 mm; the holder profile as the run hands it over
// (shank rows, then the holder rows raised by the stick-out).
void AddHolder(KvToolAssembly& assembly) {
    const std::vector<KvHolderSection> rows = vqbench::ColletChuckRows();
    assembly.BuildHolder(rows, 0, 0, 0, 0, 0, 0);
    std::vector<KvHolderSection> holderRows(rows.begin() + 2, rows.end());
    for (KvHolderSection& row : holderRows) row.z -= 30;
    assembly.BuildHolderPart(holderRows, 0, 0);
}

void Assembly(benchmark::State& state, const Scenario* s) {
    KvZmap2 map;
    MakeStock(map, *s);
    const std::vector<float> stock(map.Heights().begin(), map.Heights().end());
    const std::vector<std::uint16_t> codes(map.Codes().begin(), map.Codes().end());
    const std::vector<Vec3d> path = MakePath(*s);
    KvToolAssembly assembly(ToolShape(*s));
    if (s->type == KvToolAssembly::kFlat) AddHolder(assembly);
    KvToolAssembly::MoveRequest request;
    request.cutCode = 4;
    double removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(stock.begin(), stock.end(), map.Heights().begin());
        std::copy(codes.begin(), codes.end(), map.Codes().begin());
        state.ResumeTiming();
        removed = 0;
        for (std::size_t i = 1; i < path.size(); ++i) {
            const KvToolAssembly::MoveResult result =
                assembly.CutMoveD(map, request, path[i - 1], path[i]);
            benchmark::DoNotOptimize(result.flags);
            removed += result.volume;
        }
        benchmark::ClobberMemory();
    }
    vqbench::SetRate(state, kMovesPerSecond, static_cast<std::int64_t>(path.size() - 1));
    state.counters["mm3/path"] = removed;
}

// The plain loop over the footprint of each move (vqbench::LowerFootprint).
void Reference(benchmark::State& state, const Scenario* s) {
    KvZmap2 map;
    MakeStock(map, *s);
    const std::vector<float> stock(map.Heights().begin(), map.Heights().end());
    const std::vector<Vec3d> path = MakePath(*s);
    const KvZmapHeader& h = map.Header();
    const bool ball = s->type == KvToolAssembly::kBall;
    double removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(stock.begin(), stock.end(), map.Heights().begin());
        state.ResumeTiming();
        float* heights = map.Heights().data();
        const std::uint16_t* codes = map.Codes().data();
        double sum = 0;
        for (std::size_t m = 1; m < path.size(); ++m) {
            sum += vqbench::LowerFootprint(h, heights, codes, path[m - 1], path[m], kRadius, ball);
        }
        removed = sum * h.pitchX * h.pitchY;
        benchmark::DoNotOptimize(removed);
        benchmark::ClobberMemory();
    }
    vqbench::SetRate(state, kMovesPerSecond, static_cast<std::int64_t>(path.size() - 1));
    state.counters["mm3/path"] = removed;
}

void Configure(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Each reference runs next to its assembly, so that a change of load on the machine
    // touches both sides of a ratio alike.
    Configure(benchmark::RegisterBenchmark("Reference/Flat", Reference, &kFlat));
    Configure(benchmark::RegisterBenchmark("CutMoveD/FlatWithHolder", Assembly, &kFlat));
    Configure(benchmark::RegisterBenchmark("Reference/Ball", Reference, &kBall));
    Configure(benchmark::RegisterBenchmark("CutMoveD/Ball", Assembly, &kBall));
    return vqbench::RunWithRatios({.counter = kMovesPerSecond,
                                   .title = "assembly",
                                   .pairs = {{"CutMoveD/FlatWithHolder", "Reference/Flat"},
                                             {"CutMoveD/Ball", "Reference/Ball"}},
                                   .nameWidth = 24});
}
