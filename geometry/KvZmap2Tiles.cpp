// The per-tile maxima of the map's heights: the simulation asks them whether a holder or shank
// over a move can reach the material at all before it sweeps the solid and presses it in.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "geometry/KvZmap2.h"

namespace {

constexpr float kNoTileHeight = -1000000.0f;

// The cell index of a coordinate in cells, clamped to 0 .. count - 1 after widening by a cell
// (down for the first cell, up for the last).
int ClampCell(double cells, int count) {
    if (!(cells > 0)) return 0;
    return cells < count - 1 ? static_cast<int>(cells) : count - 1;
}

// Beyond a triangle's extent the kernel takes cell centres up to 0.05 cells away; this much
// leaves room for the rounding of the coordinates themselves.
constexpr double kScanMargin = 0.1;
// Coordinates (in cells) beyond this, or not numbers, are left to the tiles.
constexpr double kFarCells = 1e9;
// The tiles are asked about the cells this far around a triangle: a cell, and the twentieth
// beyond it that the kernel's truncated last row or column reaches before the grid.
constexpr double kTileReach = 1.1;

// The largest float at or below v (a number): the float nearest to it, or the one before.
float FloatAtOrBelow(double v) {
    const auto f = static_cast<float>(v);
    if (!(static_cast<double>(f) > v)) return f;
    if (f == 0.0f) return -std::numeric_limits<float>::denorm_min();
    const auto bits = std::bit_cast<std::uint32_t>(f);
    return std::bit_cast<float>(f > 0.0f ? bits - 1 : bits + 1);
}

// True when none of the count heights lies above the limit; one pass without branches, which
// the compiler turns into vector compares.
bool NoneAbove(const float* cells, int count, float limit) {
    int above = 0;
    for (int i = 0; i < count; ++i) above |= cells[i] > limit;
    return above == 0;
}

}  // namespace

void KvZmap2::EnsureTiles() {
    if (tilesValid_ && tilesForNx_ == header_.nx && tilesForNy_ == header_.ny) return;
    tileNx_ = (header_.nx + kTileSize - 1) >> kTileShift;
    tileNy_ = (header_.ny + kTileSize - 1) >> kTileShift;
    const auto tiles = static_cast<std::size_t>(tileNx_) * static_cast<std::size_t>(tileNy_);
    tileMax_.assign(tiles, kNoTileHeight);
    tileLowered_.assign(tiles, 0);
    const float* heights = heights_.data();
    for (int iy = 0; iy < header_.ny; ++iy) {
        float* row = tileMax_.data() + static_cast<std::ptrdiff_t>(iy >> kTileShift) * tileNx_;
        const float* cells = heights + Index(0, iy);
        for (int ix = 0; ix < header_.nx; ++ix) {
            float& top = row[ix >> kTileShift];
            top = std::max(top, cells[ix]);
        }
    }
    tilesForNx_ = header_.nx;
    tilesForNy_ = header_.ny;
    tilesValid_ = true;
}

float KvZmap2::ReadTile(int tx, int ty) const {
    const int x0 = tx << kTileShift, y0 = ty << kTileShift;
    const int x1 = std::min(x0 + kTileSize, header_.nx), y1 = std::min(y0 + kTileSize, header_.ny);
    float top = kNoTileHeight;
    for (int iy = y0; iy < y1; ++iy) {
        const float* cells = heights_.data() + Index(0, iy);
        for (int ix = x0; ix < x1; ++ix) top = std::max(top, cells[ix]);
    }
    return top;
}

float KvZmap2::HighestInBox(float x0, float y0, float x1, float y1, float enough) {
    if (!HasGrid()) return kNoTileHeight;
    const KvZmapHeader& h = header_;
    const double u0 = (std::min(x0, x1) - h.originX) / h.pitchX - 1.0;
    const double u1 = (std::max(x0, x1) - h.originX) / h.pitchX + 2.0;
    const double v0 = (std::min(y0, y1) - h.originY) / h.pitchY - 1.0;
    const double v1 = (std::max(y0, y1) - h.originY) / h.pitchY + 2.0;
    EnsureTiles();
    return HighestInCells(u0, v0, u1, v1, enough);
}

float KvZmap2::HighestInCells(double u0, double v0, double u1, double v1, float enough) {
    const KvZmapHeader& h = header_;
    if (!(u1 > 0 && v1 > 0 && u0 < h.nx && v0 < h.ny)) return kNoTileHeight;
    const int tx0 = ClampCell(u0, h.nx) >> kTileShift, tx1 = ClampCell(u1, h.nx) >> kTileShift;
    const int ty0 = ClampCell(v0, h.ny) >> kTileShift, ty1 = ClampCell(v1, h.ny) >> kTileShift;
    float top = kNoTileHeight;
    for (int ty = ty0; ty <= ty1; ++ty) {
        for (int tx = tx0; tx <= tx1; ++tx) {
            const std::size_t t = static_cast<std::size_t>(ty) * tileNx_ + tx;
            if (tileMax_[t] > enough && tileLowered_[t]) {
                tileMax_[t] = ReadTile(tx, ty);
                tileLowered_[t] = 0;
            }
            top = std::max(top, tileMax_[t]);
        }
    }
    return top;
}

bool KvZmap2::NoCellAbove(float u0, float v0, float u1, float v1, double enough, int scanCells) {
    const KvZmapHeader& h = header_;
    if (std::isnan(enough)) return false;
    // The kernel scans the cell centres up to a twentieth of a cell beyond the triangle, and
    // the ends of its rows drift from the edges by the rounding of the steps along them, a
    // unit in the last place of the largest coordinate per row at most.
    const double rows = static_cast<double>(v1) - v0 + 2.0;
    const auto near = [](float c) { return std::fabs(c) < kFarCells; };
    const bool numbers = near(u0) && near(u1) && near(v0) && near(v1);
    const double largest = std::max({std::fabs(u0), std::fabs(u1), std::fabs(v0), std::fabs(v1)});
    const double reach = kScanMargin + rows * largest * 0x1p-22;
    const bool small = numbers && reach < 1.0 &&
                       (u1 - u0 + 2 * reach + 1) * (v1 - v0 + 2 * reach + 1) <= scanCells;
    if (!small) {
        return HighestInCells(u0 - kTileReach, v0 - kTileReach, u1 + kTileReach, v1 + kTileReach,
                              static_cast<float>(enough)) <= enough;
    }
    // The kernel's last row or column is truncated toward zero: a triangle up to a cell before
    // the grid still reaches its first row or column.
    const int x0 = std::max(0, static_cast<int>(std::ceil(u0 - reach)));
    const int x1 = std::clamp(static_cast<int>(std::floor(u1 + reach)), 0, h.nx - 1);
    const int y0 = std::max(0, static_cast<int>(std::ceil(v0 - reach)));
    const int y1 = std::clamp(static_cast<int>(std::floor(v1 + reach)), 0, h.ny - 1);
    const int width = x1 - x0 + 1;
    if (width <= 0) return true;
    const float limit = FloatAtOrBelow(enough);
    for (int iy = y0; iy <= y1; ++iy) {
        if (!NoneAbove(heights_.data() + Index(x0, iy), width, limit)) return false;
    }
    return true;
}

void KvZmap2::MarkTilesLowered(float u0, float v0, float u1, float v1) {
    if (!tilesValid_ || !HasGrid()) return;
    const int tx0 = ClampCell(u0 - 1.0, header_.nx) >> kTileShift;
    const int tx1 = ClampCell(u1 + 1.0, header_.nx) >> kTileShift;
    const int ty0 = ClampCell(v0 - 1.0, header_.ny) >> kTileShift;
    const int ty1 = ClampCell(v1 + 1.0, header_.ny) >> kTileShift;
    for (int ty = ty0; ty <= ty1; ++ty) {
        std::fill_n(tileLowered_.begin() + static_cast<std::ptrdiff_t>(ty) * tileNx_ + tx0,
                    tx1 - tx0 + 1, std::uint8_t{1});
    }
}
