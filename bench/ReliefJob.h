#pragma once

// The job of the whole-run benchmarks that set the run against the bare footprint loop: a dense
// 3-D raster finish with the sample's D6 ball end mill over a relief of hills and valleys (about
// 33,000 lines), on a 100 x 100 mm stock at 0.1 mm pitch that stands a little above the relief.
// The tool sticks out of its holder either far enough for the holder to stay well above the
// stock, or so little that the holder comes down to the stock beside the tool.

#include <cmath>
#include <vector>

#include "bench/SimulationJob.h"
#include "geometry/KvZmap2.h"
#include "nc/KvNCData.h"
#include "nc/KvNCLoad.h"

namespace vqbench {

inline constexpr double kReliefMiddle = 10.0;
inline constexpr double kReliefAmplitude = 4.0;
inline constexpr double kAllowance = 0.3;  // the stock above the relief
inline constexpr double kBallRadius = 3.0;

// Hills and valleys between 6 and 14 mm, steep enough for a short holder to reach the slopes.
inline double Relief(double x, double y) {
    return kReliefMiddle + kReliefAmplitude * std::sin(x / 6.0) * std::cos(y / 9.0);
}

// How far the tool sticks out of the holder: the holder's bottom stays 5 mm above the highest
// stock wherever the tool goes (the common case), or lies only 3 mm above the tool's tip, below
// the neighbouring slopes (the worst case).
inline double StickOut(bool holderClose) {
    const double stockSpan = 2 * kReliefAmplitude + kAllowance;
    return holderClose ? 3.0 : stockSpan + 5.0;
}

// The stock: the relief raised by the allowance in every cell.
inline void MakeReliefStock(KvZmap2& work) {
    work.CreateBox(ZmapCode::kStock, kExtent, kExtent, kTop, kPitch, 0, 0, 0, 0);
    const KvZmapHeader& h = work.Header();
    for (int iy = 0; iy < h.ny; ++iy) {
        for (int ix = 0; ix < h.nx; ++ix) {
            const double x = h.originX + ix * static_cast<double>(h.pitchX);
            const double y = h.originY + iy * static_cast<double>(h.pitchY);
            work.Heights()[work.Index(ix, iy)] = static_cast<float>(Relief(x, y) + kAllowance);
        }
    }
    work.UpdateMinMax();
}

inline std::vector<std::string> ReliefProgram() {
    return FinishingProgram(Relief, kReliefMiddle + kReliefAmplitude + 30.0);
}

// The raster's pieces, as the interpreter makes them, for the footprint loop.
inline std::vector<FootprintPiece> ReliefPieces() {
    KvParam settings{KvParam::DefaultsOnly{}};
    KvMachineSettings machine;
    KvNCState state;
    const KvNCRunEnv env{.state = state, .machine = &machine, .settings = &settings};
    KvNCData program(0, settings.calcDefaults);
    LoadProgram(program, env, WriteProgram("relief", ReliefProgram()), 0, -1, 6, 0);
    std::vector<FootprintPiece> pieces;
    CollectPieces(program, kBallRadius, true, pieces);
    return pieces;
}

}  // namespace vqbench
