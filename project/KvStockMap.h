#pragma once

// Stock made without a CAD model: a rectangular block or an upright cylinder given by a home
// point, its sizes and a grid pitch, built as a Z-map of its own. Cell (0, 0) lies on the
// footprint's minimum corner; a box fills every cell to its top, a cylinder only the cells whose
// centres lie on its disc (the others are empty at its bottom).

#include <array>
#include <cstdint>

#include "geometry/KvStockCells.h"

class KvZmap2;

struct KvStockShape {
    enum Shape { kBox = 0, kCylinder = 1 };
    // Which point of the footprint the home point is (KvStockAnchor).
    enum Anchor {
        kLeftBottom = kStockLeftBottom,
        kCentre = kStockCentre,
        kLeftTop = kStockLeftTop,
        kRightTop = kStockRightTop,
        kRightBottom = kStockRightBottom,
    };

    int shape = kBox;
    int anchor = kLeftBottom;
    std::array<double, 3> home{};
    std::array<double, 3> size{};   // the plus side
    std::array<double, 3> minus{};  // the minus side, used when split
    bool split = false;             // a box reaching size one way and minus the other
    double diameter = 0;
    double height = 0;  // of a cylinder
    double pitch = 0;
};

enum class KvStockBuild {
    kBuilt,
    kSizeWrong,  // an extent below 0.1 mm, or a pitch that is not positive
    kTooLarge,   // the grid would pass the map's cell limit
};

// The grid a stock takes: columns, rows, and the centre of cell (0, 0).
struct KvStockGrid {
    std::int64_t nx = 0;
    std::int64_t ny = 0;
    double originX = 0;
    double originY = 0;
    double baseZ = 0;
    std::array<double, 3> extent{};
};

// The grid of the stock; counts in 64 bits, so that a tiny pitch gives a count to refuse rather
// than an overflow.
KvStockGrid StockGrid(const KvStockShape& stock);

// Builds the stock into map (its old contents dropped; material name and coefficients kept).
// A refused stock leaves the map as it was; when memory runs out the map is left without a
// grid.
KvStockBuild BuildStockMap(const KvStockShape& stock, KvZmap2& map);
