#pragma once

// Blankmaker's stock: a box or an upright cylinder standing on a reference point, made into a
// Z-map of a given pitch and written as a .zmp file. The same record is Blankmaker's parameter
// file and its settings file "<program>.ini":
//
//   #
//   # Parameter File
//   # 2026/12/13-09:05:07
//   #
//   WORK-NAME = /stock/block.zmp     (the keys in the order of Keys())
//   TYPE = 0
//   HOME-X = 0.000000
//   ...
//
// A SIZE-Z line is also the cylinder's height (DIAM-Z) until a DIAM-Z line follows it.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "foundation/KvKeyTable.h"

class KvTextReader;
class KvZmap2;

class KvBlankParam {
public:
    // Statuses of Check and CreateZmap; Blankmaker ends with them as its exit code.
    static constexpr int kWritten = 0;
    static constexpr int kExtentTooSmall = -2;  // an extent below kMinExtent
    static constexpr int kPitchTooSmall = -3;
    static constexpr int kSizeTooSmall = -4;
    // More than kMaxPitches pitches along an axis, or a grid of more cells than a Z-map takes.
    static constexpr int kTooManyCells = -5;
    static constexpr int kNoWorkName = -10;
    static constexpr int kSaveFailed = -11;

    // TYPE: only 1 is a cylinder; every other value makes a box.
    static constexpr int kBox = 0;
    static constexpr int kCylinder = 1;
    // CENTER: the point of the footprint the home point is (any other value: left-bottom).
    static constexpr int kLeftBottom = 0;
    static constexpr int kCentre = 1;
    static constexpr int kLeftTop = 2;
    static constexpr int kRightTop = 3;
    static constexpr int kRightBottom = 4;

    // Smallest pitch and size taken, in mm.
    static constexpr double kMinValue = 0.000001;
    // Smallest extent of the stock along each axis, in mm.
    static constexpr double kMinExtent = 0.1;
    static constexpr double kMaxPitches = 1000000;
    // Most CP932 bytes of the output path.
    static constexpr std::size_t kMaxPathBytes = 1023;

    // The keys in the order they are written.
    static std::span<const KvKeyRow<KvBlankParam>> Keys();

    // Takes the keys of the file's lines; a later line overrides an earlier one, a value that
    // does not scan (or is not a finite number) leaves its field as it was and its line is
    // kept in unreadLines. WORK-NAME is taken as a native path.
    void ReadKeys(KvTextReader& in);
    // Reads a parameter file; 0 (nothing changed) when it cannot be opened.
    int LoadFile(const std::string& path);
    // The settings file is "<program folder>/<program name>.ini"; reads it when it exists.
    int LoadIni(const std::string& programPath);
    // Writes every key to the settings file; 0 when it could not be written.
    int SaveIni() const;

    // kWritten, or the first check that fails: pitch, sizes of the shape, pitches per axis and
    // cells of the grid, output path.
    int Check() const;
    // Fills the map with the stock's grid: kWritten, kExtentTooSmall, or kTooManyCells when the
    // grid cannot be held. The map keeps the header of a new map but for the grid's fields.
    int BuildStock(KvZmap2& map) const;
    // Check, BuildStock and saving to WORK-NAME; the status.
    int CreateZmap() const;

    bool IsCylinder() const { return type == kCylinder; }
    // Extents along X, Y and Z of the stock: the cylinder's diameter and height, the box's
    // sizes, with split the plus and minus sides together.
    struct Extents {
        double x;
        double y;
        double z;
    };
    Extents GetExtents() const;
    // Cells of the grid along X and Y of a stock that can be made (Check passed, no extent
    // below kMinExtent): the extents in whole pitches, and the cell at the start.
    struct Cells {
        int nx;
        int ny;
    };
    Cells CellCounts() const;

    double homeX = 0;  // HOME-X, HOME-Y, HOME-Z: the reference point; HOME-Z is the bottom
    double homeY = 0;
    double homeZ = 0;
    double sizeX = 0;  // SIZE-X, SIZE-Y, SIZE-Z: the box; with split its plus side
    double sizeY = 0;
    double sizeZ = 0;
    double sizeXm = 0;  // SIZE-XM, SIZE-YM: the box's minus side (with split)
    double sizeYm = 0;
    double pitch = 0;          // PITCH: of the grid in X and Y
    double diam = 0;           // DIAM: the cylinder's diameter
    double diamZ = 0;          // DIAM-Z: the cylinder's height
    int type = kBox;           // TYPE
    int center = kLeftBottom;  // CENTER: the anchor
    int centerSize = 0;        // CENTER-SIZE: 1 splits the box about the home point
    std::string workName;      // WORK-NAME: the .zmp file to write
    std::string settingsPath;  // the settings file (not stored)
    // The lines of the last ReadKeys whose value did not read ("PITCH = nan"), so that a
    // failed check can say why a value stayed as it was (not stored).
    std::vector<std::string> unreadLines;
};
