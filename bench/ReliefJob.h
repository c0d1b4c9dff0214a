#pragma once

// The jobs of the whole-run benchmarks that set the run against the bare footprint loop: raster
// finishes over reliefs, each on a stock at 0.1 mm pitch that stands a little above its relief,
// the tool sticking out of its holder either far enough for the holder to stay well above the
// stock, or so little that the holder comes down to the stock beside the tool.
//
//   - the dense ball raster: the sample's D6 ball end mill over hills and valleys on a
//     100 x 100 mm stock, 0.5 mm moves on lines 0.5 mm apart (about 33,000 lines);
//   - the small-tool finishes: a D1 flat and a D2 ball end mill over a sculpted relief on a
//     160 mm long stock, zig-zag lines of 150 mm at 0.1 mm step-over, each line made of chords
//     that follow the tool's contact height within 10 µm, as a CAM system writes them (about
//     35,000 moves). Small tools do not amortise a run's fixed cost per move the way the D6
//     does.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench/SimulationJob.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCLoad.h"
#include "tooling/KvToolRecord.h"

namespace vqbench {

// A raster finish over a relief: the tool, the stock, the program and the pieces the
// interpreter makes of it.
struct ReliefJob {
    const char* name = "";  // the job's name, and that of its project's folder
    KvToolRecord tool{};
    // Stick-outs: the holder's bottom stays 5 mm above the highest stock wherever the tool goes
    // (the common case), or lies only 3 mm above the tool's tip, below the neighbouring slopes
    // (the worst case).
    double clearStickOut = 0;
    double closeStickOut = 3.0;
    KvZmap2 stock{};
    std::vector<std::string> program{};
    std::vector<FootprintPiece> pieces{};
};

// The stock: the relief raised by the allowance in every cell.
inline void MakeReliefStock(KvZmap2& work, double (*relief)(double, double), double extentX,
                            double extentY, double allowance) {
    work.CreateBox(ZmapCode::kStock, static_cast<float>(extentX), static_cast<float>(extentY), kTop,
                   kPitch, 0, 0, 0, 0);
    const KvZmapHeader& h = work.Header();
    for (int iy = 0; iy < h.ny; ++iy) {
        for (int ix = 0; ix < h.nx; ++ix) {
            const double x = h.originX + ix * static_cast<double>(h.pitchX);
            const double y = h.originY + iy * static_cast<double>(h.pitchY);
            work.Heights()[work.Index(ix, iy)] = static_cast<float>(relief(x, y) + allowance);
        }
    }
    work.UpdateMinMax();
}

// The pieces of the job's program as the interpreter makes them for its tool, for the
// footprint loop.
inline void CollectReliefPieces(ReliefJob& job) {
    KvParam settings{KvParam::DefaultsOnly{}};
    KvMachineSettings machine;
    KvNCState state;
    const KvNCRunEnv env{.state = state, .machine = &machine, .settings = &settings};
    KvNCData program(0, settings.calcDefaults);
    LoadProgram(program, env, WriteProgram(job.name, job.program), 0, -1, job.tool.diam, 0);
    CollectPieces(program, job.tool.diam / 2, job.tool.type == KvToolRecord::kBall, job.pieces);
}

// A tool of the run's tool file made from the sample's D6 ball end mill: its holder, shank kind
// and calculator inputs, the cutter's type and sizes its own.
inline KvToolRecord SmallTool(const char* name, int type, double diameter, double edge) {
    KvToolRecord tool;
    tool.name = name;
    tool.holder = "BT40-SLIM6";
    tool.type = type;
    tool.flute = 2;
    tool.diam = diameter;
    tool.rad = type == KvToolRecord::kBall ? diameter / 2 : 0.0;
    tool.edge = edge;
    tool.length = 50.0;
    tool.cutVolume = 0.01;
    tool.volSpin = 20000;
    tool.volFeed = 1500;
    tool.volAd = 0.1;
    tool.volRd = 0.1;
    return tool;
}

// ---- The dense ball raster

inline constexpr double kReliefMiddle = 10.0;
inline constexpr double kReliefAmplitude = 4.0;
inline constexpr double kAllowance = 0.3;  // the stock above the relief

// Hills and valleys between 6 and 14 mm, steep enough for a short holder to reach the slopes.
inline double Relief(double x, double y) {
    return kReliefMiddle + kReliefAmplitude * std::sin(x / 6.0) * std::cos(y / 9.0);
}

inline ReliefJob& DenseBallJob() {
    static ReliefJob job{.name = "relief",
                         .tool = SmallTool("D6-BALL", KvToolRecord::kBall, 6.0, 12.0),
                         .clearStickOut = 2 * kReliefAmplitude + kAllowance + 5.0};
    if (job.program.empty()) {
        MakeReliefStock(job.stock, Relief, kExtent, kExtent, kAllowance);
        job.program = FinishingProgram(Relief, kReliefMiddle + kReliefAmplitude + 30.0);
        CollectReliefPieces(job);
    }
    return job;
}

// ---- The small-tool finishes

inline constexpr double kSculptMiddle = 10.0;
inline constexpr double kSculptSpan = 6.6;  // between the lowest and the highest point, at most
inline constexpr double kSculptAllowance = 0.1;
inline constexpr double kSculptLength = 160.0;  // the stock along the lines
inline constexpr double kSculptWidth = 44.0;
inline constexpr double kLineStart = 5.0;
inline constexpr double kLineLength = 150.0;
inline constexpr double kStepOver = 0.1;
inline constexpr int kRasterLines = 340;
inline constexpr double kChordTolerance = 0.01;
inline constexpr double kLongestChord = 10.0;

// Broad hills with a finer ripple across them, as a sculpted surface a small tool finishes.
inline double Sculpt(double x, double y) {
    return kSculptMiddle + 3.0 * std::sin(x / 6.0) * std::cos(y / 9.0) +
           0.3 * std::sin(x / 1.9) * std::sin(y / 2.3);
}

// The height of the tool's tip touching the relief from above at (x, y): over the cells of the
// finished surface under its footprint, the highest less the rise of the cutter's face at the
// cell's distance.
inline double TipHeight(const KvZmap2& stock, double x, double y, double radius, bool ball) {
    const KvZmapHeader& h = stock.Header();
    const int ix0 = std::max(0, static_cast<int>(std::floor((x - radius - h.originX) / h.pitchX)));
    const int ix1 = std::min(h.nx - 1, static_cast<int>((x + radius - h.originX) / h.pitchX) + 1);
    const int iy0 = std::max(0, static_cast<int>(std::floor((y - radius - h.originY) / h.pitchY)));
    const int iy1 = std::min(h.ny - 1, static_cast<int>((y + radius - h.originY) / h.pitchY) + 1);
    double tip = -1e9;
    for (int iy = iy0; iy <= iy1; ++iy) {
        const double dy = h.originY + iy * static_cast<double>(h.pitchY) - y;
        for (int ix = ix0; ix <= ix1; ++ix) {
            const double dx = h.originX + ix * static_cast<double>(h.pitchX) - x;
            const double d2 = dx * dx + dy * dy;
            if (d2 > radius * radius) continue;
            const double rise = ball ? radius - std::sqrt(radius * radius - d2) : 0.0;
            const double surface = stock.Heights()[stock.Index(ix, iy)] - kSculptAllowance;
            tip = std::max(tip, surface - rise);
        }
    }
    return tip;
}

// One line's moves from its start: the longest chords (up to kLongestChord) from which no
// point of the contact heights, taken every step-over along the line, strays by more than the
// tolerance.
inline void AppendChords(std::vector<std::string>& lines, const std::vector<double>& tips,
                         bool forward) {
    const int last = static_cast<int>(tips.size()) - 1;
    const int longest = static_cast<int>(std::lround(kLongestChord / kStepOver));
    auto x = [&](int k) { return kLineStart + (forward ? k : last - k) * kStepOver; };
    auto z = [&](int k) { return tips[static_cast<std::size_t>(forward ? k : last - k)]; };
    int from = 0;
    while (from < last) {
        int to = std::min(last, from + 1);
        for (int end = to + 1; end <= std::min(last, from + longest); ++end) {
            bool within = true;
            for (int k = from + 1; k < end && within; ++k) {
                const double t = static_cast<double>(k - from) / (end - from);
                within = std::fabs(z(from) + t * (z(end) - z(from)) - z(k)) <= kChordTolerance;
            }
            if (!within) break;
            to = end;
        }
        lines.push_back("X" + Fixed(x(to)) + " Z" + Fixed(z(to)));
        from = to;
    }
}

// Zig-zag lines along X, each joined to the next by a step along Y at the tool's contact
// height; entered from above and left by a retract.
inline std::vector<std::string> SculptProgram(const KvZmap2& stock, double radius, bool ball) {
    const double clearance = kSculptMiddle + kSculptSpan + 30.0;
    const int points = static_cast<int>(std::lround(kLineLength / kStepOver)) + 1;
    std::vector<double> tips(static_cast<std::size_t>(points));
    auto lineTips = [&](double y) {
        for (int k = 0; k < points; ++k) {
            tips[static_cast<std::size_t>(k)] =
                TipHeight(stock, kLineStart + k * kStepOver, y, radius, ball);
        }
    };
    std::vector<std::string> lines{"%", "O3 (FINISH SMALL TOOL)",
                                   "G90 G54 G00 X" + Fixed(kLineStart) + " Y" + Fixed(kLineStart) +
                                       " Z" + Fixed(clearance) + " S20000 M03"};
    lineTips(kLineStart);
    lines.push_back("G01 Z" + Fixed(tips.front()) + " F500");
    lines.push_back("G01 F1500");
    for (int n = 0; n < kRasterLines; ++n) {
        const bool forward = n % 2 == 0;
        const double y = kLineStart + n * kStepOver;
        if (n > 0) {
            lineTips(y);
            lines.push_back("Y" + Fixed(y) + " Z" + Fixed(forward ? tips.front() : tips.back()));
        }
        AppendChords(lines, tips, forward);
    }
    lines.insert(lines.end(), {"G00 Z" + Fixed(clearance), "M30", "%"});
    return lines;
}

// The job made once, its stock, program and pieces, on first use.
inline ReliefJob& SculptJob(ReliefJob& job) {
    if (!job.program.empty()) return job;
    job.clearStickOut = kSculptSpan + kSculptAllowance + 5.0;
    MakeReliefStock(job.stock, Sculpt, kSculptLength, kSculptWidth, kSculptAllowance);
    job.program = SculptProgram(job.stock, job.tool.diam / 2, job.tool.type == KvToolRecord::kBall);
    CollectReliefPieces(job);
    return job;
}

inline ReliefJob& FlatD1Job() {
    static ReliefJob job{.name = "sculpt-d1",
                         .tool = SmallTool("D1-FLAT", KvToolRecord::kFlat, 1.0, 2.0)};
    return SculptJob(job);
}

inline ReliefJob& BallD2Job() {
    static ReliefJob job{.name = "sculpt-d2",
                         .tool = SmallTool("D2-BALL", KvToolRecord::kBall, 2.0, 3.0)};
    return SculptJob(job);
}

}  // namespace vqbench
