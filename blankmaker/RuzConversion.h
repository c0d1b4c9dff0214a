#pragma once

// Converting a RUZ height grid (.ruz) into a Z-map file (.zmp), thinning fine grids on the way:
// every k-th cell in X and Y is taken, k chosen from a tolerance in mm.
//
// RUZ file (little-endian): a 1024-byte header whose words 2 to 10 are nx, ny (int32), pitch X,
// pitch Y, origin X, origin Y (the centre of cell 0, 0), base Z, minimum Z and maximum Z
// (float32); then nx * ny float32 heights and nx * ny class bytes, both with cell (ix, iy) at
// index ix + iy * nx. Only the low three bits of a class byte count.
//
// The input is streamed row by row, so only the thinned grid is ever held in memory.

#include <string>

#include "platform/FileIo.h"

// Results of ConvertRuz.
constexpr int kRuzConverted = 0;
// The input cannot be opened, or is shorter than its header and the cells it announces.
constexpr int kRuzUnreadable = -2;
// nx or ny outside 1 to kRuzMaxCells - 1, a thinned grid larger than a Z-map takes, a pitch
// that is not a number or below kRuzMinPitch (as PITCH of a parameter file), a cell beyond
// kRuzMaxCoordinate mm of the origin (no machine reaches so far), a base, lowest or highest Z
// that is not a number, or a height taken that is not a finite number.
constexpr int kRuzBadSize = -3;
constexpr int kRuzSaveFailed = -11;

// Cells along an axis that a RUZ file may have, exclusive.
constexpr int kRuzMaxCells = 100000;
constexpr double kRuzMinPitch = 0.000001;
constexpr double kRuzMaxCoordinate = 1'000'000;
// The thinning tolerance when none is given, in mm.
constexpr double kRuzDefaultTolerance = 1.0;

// The output path when none is given: the input's last three characters replaced by "zmp".
std::string DefaultZmpPath(const std::string& ruzPath);

// The thinning factor k: tolerance / pitch X in whole steps, taken when it is above 1 and
// below nx / 10; otherwise 1 (also for a pitch X of 0.0001 or less).
int RuzThinningFactor(float pitchX, int nx, double tolerance);

// Why a conversion failed, beyond its result: for the message that says so.
struct RuzProblem {
    enum What {
        kNone,
        kNotOpened,     // kind tells what the input path named (only regular files are read)
        kShort,         // shorter than its header and the cells it announces, or a read failed
        kCellCounts,    // nx or ny out of range
        kHeaderValues,  // a pitch, the origin's reach or a Z of the header
        kTooLarge,      // the thinned grid cannot be held
        kBadHeight,     // a height that is not a finite number
        kNotSaved,      // the .zmp file could not be written
    };
    What what = kNone;
    vq::InputKind kind = vq::InputKind::kRegular;
};

// Converts the RUZ file into a .zmp file at outputPath (empty: DefaultZmpPath). The thinned
// grid has nx / k columns and ny / k rows (at least one), starting at the same cell centre.
// writtenPath gets the path written or tried, problem (when given) why it failed. Nothing is
// written unless the result is kRuzConverted; an existing file at the output path then stays
// as it was.
int ConvertRuz(const std::string& outputPath, std::string& writtenPath, const std::string& ruzPath,
               double tolerance, RuzProblem* problem = nullptr);
