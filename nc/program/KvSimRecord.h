#pragma once

// What the cutting simulation keeps on a program between and across its runs.

#include <cstdint>
#include <vector>

#include "nc/program/KvMoveSet.h"

struct KvSimRecord {
    static constexpr int kMaxTouchedBlocks = 100;
    static constexpr float kNoHeight = -1.0e6f;

    int calcMode = 0;  // 0 simulation, 1 check, 2 check with the reduced tool
    int progressStart = 0;
    int progressSpan = 100;
    int simulationCount = 0;
    double highestZ = -1.0e6;  // the largest programmed Z met
    float largestHolderDepth = kNoHeight;
    float neckResult = kNoHeight;
    // The height the tool returns to between added depth passes: set by the calculation run
    // after the simulation, above the work, the clearance space and the tip.
    double returnHeight = 0.0;
    // Blocks whose rapid move was turned into a rapid and a feed move.
    std::vector<std::int32_t> touchedBlocks;
    // Rapid moves this run reported as meeting material, in the order they ran.
    std::vector<KvMoveEnds> reportedRapids;
    // On a check run, the rapid moves its source's run reported (sorted): running one of them
    // again is that report, not a fault of the checked program.
    std::vector<KvMoveEnds> excusedRapids;
    // Whether the run lists the moves it clears: only when a check of the optimised program
    // follows, which alone reads the list.
    bool listCleared = false;
    // Moves this run pressed the whole tool along, leaving no cell under the tool above it.
    KvMoveSet clearedMoves;
    // On a check run, its source's cleared moves (sealed): the same move on the work the source
    // left finds nothing to measure, since cells are only ever lowered.
    KvMoveSet clearedBySource;
};
