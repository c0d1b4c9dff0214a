// Speed of a whole cutting simulation against the physical limit, in the same run: a pocket
// roughed with a D10 flat end mill in its holder, then a 3-D raster finish with a D6 ball end
// mill over a curved surface (about 35,000 lines), on a 100 x 100 mm stock at 0.1 mm pitch.
// The reference is a bare loop over the same pieces that only lowers the cells of each piece's
// swept footprint (the capsule the cutter covers) to the cutter's surface. Prints pieces per
// second of both, the time of one whole run and their ratio (simulation / reference).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchTools.h"
#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"
#include "nc/KvNCData.h"
#include "nc/KvNCRunEnv.h"
#include "nc/KvNCSimulation.h"
#include "nc/KvNCState.h"
#include "platform/FileIo.h"
#include "platform/NumberText.h"

namespace {

const char* const kPiecesPerSecond = "pieces/s";
constexpr float kPitch = 0.1f;
constexpr float kTop = 12.0f;
constexpr double kExtent = 100.0;

std::string Fixed(double v) {
    return vq::FormatFixed(v, 3);
}

// The finished surface: a gentle hill and valley between 4 and 8 mm.
double Surface(double x, double y) {
    return 6.0 + 2.0 * std::sin(x / 12.0) * std::cos(y / 17.0);
}

// Zig-zag lines along X at 5 mm step-over, 3 mm deep, inside a 10 mm margin.
std::vector<std::string> RoughingProgram() {
    std::vector<std::string> lines{"%", "O1 (ROUGH D10)", "G90 G54 G00 X10. Y10. Z20. S8000 M03",
                                   "G01 Z9. F300"};
    bool forward = true;
    for (double y = 10; y <= 90.0001; y += 5) {
        if (y > 10) lines.push_back("G01 Y" + Fixed(y) + " F1500");
        lines.push_back("G01 X" + Fixed(forward ? 90 : 10) + " F1500");
        forward = !forward;
    }
    lines.insert(lines.end(), {"G00 Z20.", "M30", "%"});
    return lines;
}

// Raster lines along X, 0.5 mm apart, 0.5 mm moves following the surface, each line entered
// from above and left by a retract.
std::vector<std::string> FinishingProgram() {
    std::vector<std::string> lines{"%", "O2 (FINISH R3)", "G90 G54 G00 X5. Y5. Z20. S12000 M03"};
    for (double y = 5; y <= 95.0001; y += 0.5) {
        lines.push_back("G00 X5. Y" + Fixed(y));
        lines.push_back("G01 Z" + Fixed(Surface(5, y)) + " F800");
        for (double x = 5.5; x <= 95.0001; x += 0.5) {
            lines.push_back("G01 X" + Fixed(x) + " Z" + Fixed(Surface(x, y)) + " F2000");
        }
        lines.push_back("G00 Z20.");
    }
    lines.insert(lines.end(), {"M30", "%"});
    return lines;
}

std::string WriteProgram(const std::string& name, const std::vector<std::string>& lines) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("varnquil-bench-" + name + ".nc")).string();
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    vq::WriteFileAtomically(path, bytes);
    return path;
}

KvToolAssembly::Shape ToolShape(int type, double diameter) {
    return vqbench::EndMill(type, diameter, kPitch);
}

// A collet chuck 30 mm above the tip of the D10.
void AddHolder(KvToolAssembly& assembly) {
    assembly.BuildHolder(vqbench::ColletChuckRows(), 0, 0, 0, 0, 0, 0);
}

// The loaded programs with their tools, the stock and the pieces the reference walks.
struct Job {
    struct Piece {
        std::array<double, 3> from;
        std::array<double, 3> to;
        double radius;
        bool ball;
    };

    Job() {
        const KvNCRunEnv env{.state = ncState, .machine = &machine, .settings = &settings};
        rough.LoadFile(env, WriteProgram("rough", RoughingProgram()), 0, -1, 10, 0);
        finish.LoadFile(env, WriteProgram("finish", FinishingProgram()), 1, -1, 6, 0);
        AddHolder(flat);
        work.CreateBox(ZmapCode::kStock, kExtent, kExtent, kTop, kPitch, 0, 0, 0, 0);
        stockHeights.assign(work.Heights().begin(), work.Heights().end());
        stockCodes.assign(work.Codes().begin(), work.Codes().end());
        Collect(rough, 5.0, false);
        Collect(finish, 3.0, true);
    }

    void Collect(const KvNCData& program, double radius, bool ball) {
        std::array<double, 3> at{0, 0, 50};
        for (const KvNCBlock& b : program.UsedBlocks()) {
            if (!b.valid) continue;
            for (int k = 0; k < b.PieceCount(); ++k) {
                const KvSubSegment& s = b.GetSegment(k);
                const std::array<double, 3> to{s.x.mm, s.y.mm, s.z.mm};
                pieces.push_back({at, to, radius, ball});
                at = to;
            }
        }
    }

    void RestoreStock() {
        std::copy(stockHeights.begin(), stockHeights.end(), work.Heights().begin());
        std::copy(stockCodes.begin(), stockCodes.end(), work.Codes().begin());
        work.UpdateMinMax();
    }

    KvParam settings{KvParam::DefaultsOnly{}};
    KvMachineSettings machine;
    KvNCState ncState;
    KvNCData rough{0, settings.calcDefaults};
    KvNCData finish{1, settings.calcDefaults};
    KvToolAssembly flat{ToolShape(KvToolAssembly::kFlat, 10)};
    KvToolAssembly ball{ToolShape(KvToolAssembly::kBall, 6)};
    KvZmap2 work;
    std::vector<float> stockHeights;
    std::vector<std::uint16_t> stockCodes;
    std::vector<Piece> pieces;
};

Job& TheJob() {
    static Job job;
    return job;
}

// A dialog that is never cancelled; counts how often it was asked.
class QuietProgress : public KvSimProgress {
public:
    void SetText(const std::string&) override {}
    void SetPos(int) override {}
    bool TakeCancelRequest() override {
        ++asked;
        return false;
    }
    int asked = 0;
};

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
        int flags = job.rough.SimulateCutting(nullptr, env, position, job.flat, job.work, 0, check);
        flags |= job.finish.SimulateCutting(nullptr, env, position, job.ball, job.work, 1, check);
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

void Configure(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("lines: %d + %d, pieces: %zu\n", TheJob().rough.blockCount,
                TheJob().finish.blockCount, TheJob().pieces.size());
    Configure(benchmark::RegisterBenchmark("Reference/FootprintOnly", Reference));
    Configure(benchmark::RegisterBenchmark("Simulation/RoughAndFinish", Simulation));
    return vqbench::RunWithRatios(
        {.counter = kPiecesPerSecond,
         .title = "simulation",
         .pairs = {{"Simulation/RoughAndFinish", "Reference/FootprintOnly"}},
         .nameWidth = 26});
}
