#pragma once

// The job the simulation benchmarks share: a pocket roughed with a D10 flat end mill in its
// holder, then a 3-D raster finish with a D6 ball end mill over a curved surface (about 35,000
// lines), on a 100 x 100 mm stock at 0.1 mm pitch, loaded once per program run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"
#include "nc/KvNCData.h"
#include "nc/KvNCLoad.h"
#include "nc/KvNCRunEnv.h"
#include "nc/KvNCSimulation.h"
#include "nc/KvNCState.h"
#include "platform/FileIo.h"
#include "platform/NumberText.h"

namespace vqbench {

inline const char* const kPiecesPerSecond = "pieces/s";
inline constexpr float kPitch = 0.1f;
inline constexpr float kTop = 12.0f;
inline constexpr double kExtent = 100.0;

inline std::string Fixed(double v) {
    return vq::FormatFixed(v, 3);
}

// The finished surface: a gentle hill and valley between 4 and 8 mm.
inline double Surface(double x, double y) {
    return 6.0 + 2.0 * std::sin(x / 12.0) * std::cos(y / 17.0);
}

// Zig-zag lines along X at 5 mm step-over, 3 mm deep, inside a 10 mm margin.
inline std::vector<std::string> RoughingProgram() {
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
// from above and left by a retract at the clearance height.
inline std::vector<std::string> FinishingProgram(double (*surface)(double, double) = Surface,
                                                 double clearance = 20.0) {
    const std::string up = "G00 Z" + Fixed(clearance);
    std::vector<std::string> lines{"%", "O2 (FINISH R3)",
                                   "G90 G54 G00 X5. Y5. Z" + Fixed(clearance) + " S12000 M03"};
    for (double y = 5; y <= 95.0001; y += 0.5) {
        lines.push_back("G00 X5. Y" + Fixed(y));
        lines.push_back("G01 Z" + Fixed(surface(5, y)) + " F800");
        for (double x = 5.5; x <= 95.0001; x += 0.5) {
            lines.push_back("G01 X" + Fixed(x) + " Z" + Fixed(surface(x, y)) + " F2000");
        }
        lines.push_back(up);
    }
    lines.insert(lines.end(), {"M30", "%"});
    return lines;
}

inline std::string WriteProgram(const std::string& name, const std::vector<std::string>& lines) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("varnquil-bench-" + name + ".nc")).string();
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    vq::WriteFileAtomically(path, bytes);
    return path;
}

inline KvToolAssembly::Shape ToolShape(int type, double diameter) {
    return EndMill(type, diameter, kPitch);
}

// A collet chuck 30 mm above the tip of the D10.
inline void AddHolder(KvToolAssembly& assembly) {
    assembly.BuildHolder(ColletChuckRows(), 0, 0, 0, 0, 0, 0);
}

// A piece as the reference loop walks it: a straight move of a flat or ball cutter.
struct FootprintPiece {
    std::array<double, 3> from;
    std::array<double, 3> to;
    double radius;
    bool ball;
};

// Appends the program's pieces, as the interpreter made them, starting from Z 50 over the
// origin.
inline void CollectPieces(const KvNCData& program, double radius, bool ball,
                          std::vector<FootprintPiece>& pieces) {
    std::array<double, 3> at{0, 0, 50};
    for (const KvNCBlock& b : program.UsedBlocks()) {
        if (!b.valid) continue;
        for (int k = 0; k < b.PieceCount(); ++k) {
            const KvSubSegment& s = b.GetSegment(k);
            const std::array<double, 3> to{s.x.mm(), s.y.mm(), s.z.mm()};
            pieces.push_back({at, to, radius, ball});
            at = to;
        }
    }
}

// The loaded programs with their tools, the stock and the pieces the reference walks.
struct Job {
    using Piece = FootprintPiece;

    Job() {
        const KvNCRunEnv env{.state = ncState, .machine = &machine, .settings = &settings};
        LoadProgram(rough, env, WriteProgram("rough", RoughingProgram()), 0, -1, 10, 0);
        LoadProgram(finish, env, WriteProgram("finish", FinishingProgram()), 1, -1, 6, 0);
        AddHolder(flat);
        work.CreateBox(ZmapCode::kStock, kExtent, kExtent, kTop, kPitch, 0, 0, 0, 0);
        stockHeights.assign(work.Heights().begin(), work.Heights().end());
        stockCodes.assign(work.Codes().begin(), work.Codes().end());
        CollectPieces(rough, 5.0, false, pieces);
        CollectPieces(finish, 3.0, true, pieces);
    }

    // Cuts both programs into the fresh stock; the OR of their flags.
    int SimulateBoth(const KvSimEnv& env) {
        RestoreStock();
        KvCoordPoint position = QuantizePoint({0, 0, 50});
        std::array<double, 6> check{};
        int flags = SimulateCutting(rough, nullptr, env, position, flat, work, 0, check);
        flags |= SimulateCutting(finish, nullptr, env, position, ball, work, 1, check);
        return flags;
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

inline Job& TheJob() {
    static Job job;
    return job;
}

// Three runs of each, shown by their aggregates, in milliseconds.
inline void ConfigureRepeated(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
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

}  // namespace vqbench
