// The per-tile maxima of the map's heights: the simulation asks them whether a holder or shank
// over a move can reach the material at all before it sweeps the solid and presses it in.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "geometry/FloatAtOrBelow.h"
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

// The ceiling and the floor of a value well inside the range of int, without the library's
// rounding calls.
int CeilToInt(double v) {
    const int i = static_cast<int>(v);
    return i + (i < v ? 1 : 0);
}
int FloorToInt(double v) {
    const int i = static_cast<int>(v);
    return i - (i > v ? 1 : 0);
}

// True when none of the count heights lies above the limit; one pass without branches, which
// the compiler turns into vector compares.
bool NoneAbove(const float* cells, int count, float limit) {
    int above = 0;
    for (int i = 0; i < count; ++i) above |= cells[i] > limit;
    return above == 0;
}

// A floor is looked at over at most this many tiles; a wider one is left to the sweep.
constexpr long kMaxFloorTiles = 4096;
// Distances are computed in double from float coordinates: taken this much nearer than
// computed, they are never farther than the true ones.
constexpr double kDistanceRounding = 1e-6;

// The squared distance of the point from the segment.
double PointToSegment2(double px, double py, const double s[4]) {
    const double dx = s[2] - s[0], dy = s[3] - s[1];
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((px - s[0]) * dx + (py - s[1]) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = px - (s[0] + t * dx), ey = py - (s[1] + t * dy);
    return ex * ex + ey * ey;
}

// The squared distance between the segment and the rectangle [x0, x1] x [y0, y1].
double SegmentToRect2(const double s[4], double x0, double y0, double x1, double y1) {
    // Where the segment meets the rectangle (clipping a + t (b - a) to it), they touch.
    const double dx = s[2] - s[0], dy = s[3] - s[1];
    double t0 = 0.0, t1 = 1.0;
    auto clip = [&](double p, double q) {  // p t <= q
        if (p == 0) return q >= 0;
        const double r = q / p;
        if (p < 0) {
            t0 = std::max(t0, r);
        } else {
            t1 = std::min(t1, r);
        }
        return t0 <= t1;
    };
    if (clip(-dx, s[0] - x0) && clip(dx, x1 - s[0]) && clip(-dy, s[1] - y0) &&
        clip(dy, y1 - s[1])) {
        return 0.0;
    }
    // Apart, two convex shapes are nearest at a corner of one of them.
    auto toRect = [&](double px, double py) {
        const double ex = std::max({x0 - px, 0.0, px - x1});
        const double ey = std::max({y0 - py, 0.0, py - y1});
        return ex * ex + ey * ey;
    };
    return std::min({toRect(s[0], s[1]), toRect(s[2], s[3]), PointToSegment2(x0, y0, s),
                     PointToSegment2(x1, y0, s), PointToSegment2(x0, y1, s),
                     PointToSegment2(x1, y1, s)});
}

// The stretch lo .. hi of the line at height y that lies within r of the segment; false when
// none does. The points within r form a convex shape (the discs about the ends and the band
// between), so the stretch runs between the outermost points where the line crosses the
// discs or the band's long sides (the segment's unit normal, worked out once a segment).
bool NearStretch(const double s[4], const KvZmap2::SegmentNormal& normal, double y, double r,
                 double& lo, double& hi) {
    lo = INFINITY;
    hi = -INFINITY;
    auto disc = [&](double cx, double cy) {
        const double w2 = r * r - (y - cy) * (y - cy);
        if (w2 < 0) return;
        const double w = std::sqrt(w2);
        lo = std::min(lo, cx - w);
        hi = std::max(hi, cx + w);
    };
    disc(s[0], s[1]);
    disc(s[2], s[3]);
    if (normal.crossesRows) {
        for (const double side : {-r, r}) {
            const double t = (y - s[1] - side * normal.ny) / normal.dy;
            if (t >= 0 && t <= 1) {
                const double x = s[0] + t * normal.dx + side * normal.nx;
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        }
    }
    return lo <= hi;
}

// The columns from .. to of cx0 .. cx1 whose cells in the row at y lie within r of the
// segment, their distances taken a little short; false when there are none.
bool NearColumns(const double s[4], const KvZmap2::SegmentNormal& normal, double y, double r,
                 const KvZmapHeader& h, int cx0, int cx1, int& from, int& to) {
    double lo, hi;
    if (!NearStretch(s, normal, y, r, lo, hi)) return false;
    const double c0 = std::ceil((lo - h.originX) / h.pitchX - kDistanceRounding);
    const double c1 = std::floor((hi - h.originX) / h.pitchX + kDistanceRounding);
    from = static_cast<int>(std::clamp<double>(c0, cx0, cx1 + 1));
    to = static_cast<int>(std::clamp<double>(c1, cx0 - 1, cx1));
    return from <= to;
}

// The first of the squared reaches that is at least the squared distance; the count when none
// is.
std::size_t StepAt(const double* reach2, std::size_t count, double distance2) {
    std::size_t k = 0;
    while (k < count && reach2[k] < distance2) ++k;
    return k;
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
    // Unique among all maps, so that a bound kept from another map, or from this one's grid
    // before it was replaced, never passes for this one's.
    static std::atomic<std::uint64_t> generations{0};
    tilesGeneration_ = generations.fetch_add(1, std::memory_order_relaxed) + 1;
}

float KvZmap2::ReadTile(int tx, int ty) const {
    const int x0 = tx << kTileShift, y0 = ty << kTileShift;
    const int x1 = std::min(x0 + kTileSize, header_.nx), y1 = std::min(y0 + kTileSize, header_.ny);
    float top = kNoTileHeight;
    // Four columns at a time where the tile's width allows, each lane keeping the highest of
    // its columns as std::max does (a cell that is not a number is passed over); the lanes
    // are taken together at the end. Only the order of equal heights (0 and -0) can differ,
    // and the tiles are only ever compared.
    using Float4 = float __attribute__((vector_size(16)));
    const int fours = (x1 - x0) / 4;
    Float4 lanes = {kNoTileHeight, kNoTileHeight, kNoTileHeight, kNoTileHeight};
    for (int iy = y0; iy < y1; ++iy) {
        const float* cells = heights_.data() + Index(0, iy);
        for (int k = 0; k < fours; ++k) {
            Float4 four;
            std::memcpy(&four, cells + x0 + 4 * k, sizeof four);
            lanes = lanes < four ? four : lanes;
        }
        for (int ix = x0 + 4 * fours; ix < x1; ++ix) top = std::max(top, cells[ix]);
    }
    for (int lane = 0; lane < 4; ++lane) top = std::max(top, lanes[lane]);
    return top;
}

bool KvZmap2::BoxTiles(float x0, float y0, float x1, float y1, TileSpan& span) const {
    const KvZmapHeader& h = header_;
    return TilesUnder((std::min(x0, x1) - h.originX) / h.pitchX - 1.0,
                      (std::min(y0, y1) - h.originY) / h.pitchY - 1.0,
                      (std::max(x0, x1) - h.originX) / h.pitchX + 2.0,
                      (std::max(y0, y1) - h.originY) / h.pitchY + 2.0, span);
}

float KvZmap2::HighestInBox(float x0, float y0, float x1, float y1, float enough) {
    TileSpan span;
    if (!HasGrid() || !BoxTiles(x0, y0, x1, y1, span)) return kNoTileHeight;
    EnsureTiles();
    return HighestInTiles(span, enough);
}

float KvZmap2::HighestInBox(float x0, float y0, float x1, float y1, float enough, BoxBound& bound) {
    TileSpan span;
    if (!HasGrid() || !BoxTiles(x0, y0, x1, y1, span)) return kNoTileHeight;
    EnsureTiles();
    if (bound.tiles == tilesGeneration_ && bound.top <= enough) {
        // Only the tiles outside the last box are read; the others lie at or below the bound.
        const TileSpan& last = bound.span;
        float top = bound.top;
        auto take = [&](int ty, int from, int to) {
            for (int tx = from; tx <= to; ++tx) top = std::max(top, TileMax(tx, ty, enough));
        };
        for (int ty = span.ty0; ty <= span.ty1 && top <= enough; ++ty) {
            if (ty < last.ty0 || ty > last.ty1) {
                take(ty, span.tx0, span.tx1);
            } else {
                take(ty, span.tx0, std::min(span.tx1, last.tx0 - 1));
                take(ty, std::max(span.tx0, last.tx1 + 1), span.tx1);
            }
        }
        if (top <= enough) {
            bound = {tilesGeneration_, span, top};
            return top;
        }
    }
    const float top = HighestInTiles(span, enough);
    // Whatever the tiles answered bounds their cells: a kept maximum never lies below them.
    bound = {tilesGeneration_, span, top};
    return top;
}

void KvZmap2::ReadLoweredTile(std::size_t t, int tx, int ty) {
    tileMax_[t] = ReadTile(tx, ty);
    tileLowered_[t] = 0;
}

void KvZmap2::SettleTiles() {
    if (!HasGrid()) return;
    EnsureTiles();
    for (int ty = 0; ty < tileNy_; ++ty) {
        for (int tx = 0; tx < tileNx_; ++tx) {
            const std::size_t t = static_cast<std::size_t>(ty) * tileNx_ + tx;
            if (tileLowered_[t]) ReadLoweredTile(t, tx, ty);
        }
    }
}

float KvZmap2::TileMax(int tx, int ty, float enough) {
    const std::size_t t = static_cast<std::size_t>(ty) * tileNx_ + tx;
    if (tileMax_[t] > enough && tileLowered_[t]) ReadLoweredTile(t, tx, ty);
    return tileMax_[t];
}

bool KvZmap2::TilesUnder(double u0, double v0, double u1, double v1, TileSpan& span) const {
    const KvZmapHeader& h = header_;
    if (!(u1 > 0 && v1 > 0 && u0 < h.nx && v0 < h.ny)) return false;
    span = {ClampCell(u0, h.nx) >> kTileShift, ClampCell(v0, h.ny) >> kTileShift,
            ClampCell(u1, h.nx) >> kTileShift, ClampCell(v1, h.ny) >> kTileShift};
    return true;
}

float KvZmap2::HighestInTiles(const TileSpan& span, float enough) {
    float top = kNoTileHeight;
    for (int ty = span.ty0; ty <= span.ty1; ++ty) {
        for (int tx = span.tx0; tx <= span.tx1; ++tx) {
            top = std::max(top, TileMax(tx, ty, enough));
        }
    }
    return top;
}

float KvZmap2::HighestInCells(double u0, double v0, double u1, double v1, float enough) {
    TileSpan span;
    return TilesUnder(u0, v0, u1, v1, span) ? HighestInTiles(span, enough) : kNoTileHeight;
}

bool KvZmap2::TilesAtOrBelow(double u0, double v0, double u1, double v1, double enough) {
    TileSpan span;
    if (!TilesUnder(u0, v0, u1, v1, span)) return kNoTileHeight <= enough;
    const auto reread = static_cast<float>(enough);
    for (int ty = span.ty0; ty <= span.ty1; ++ty) {
        for (int tx = span.tx0; tx <= span.tx1; ++tx) {
            if (!(TileMax(tx, ty, reread) <= enough)) return false;
        }
    }
    return kNoTileHeight <= enough;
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
        return TilesAtOrBelow(u0 - kTileReach, v0 - kTileReach, u1 + kTileReach, v1 + kTileReach,
                              enough);
    }
    // The kernel's last row or column is truncated toward zero: a triangle up to a cell before
    // the grid still reaches its first row or column.
    // Within kFarCells and a cell of reach: inside the range of int.
    const int x0 = std::max(0, CeilToInt(u0 - reach));
    const int x1 = std::clamp(FloorToInt(u1 + reach), 0, h.nx - 1);
    const int y0 = std::max(0, CeilToInt(v0 - reach));
    const int y1 = std::clamp(FloorToInt(v1 + reach), 0, h.ny - 1);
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

bool KvZmap2::TakeFloor(float x0, float y0, float x1, float y1, std::span<const FloorStep> steps,
                        double slopeLimit, FloorReach& floor, FloorRegion& region) const {
    if (steps.size() > kMaxFloorSteps) return false;
    const KvZmapHeader& h = header_;
    const double px = h.pitchX, py = h.pitchY;
    region.segment[0] = x0;
    region.segment[1] = y0;
    region.segment[2] = x1;
    region.segment[3] = y1;
    const double* segment = region.segment;
    SegmentNormal& normal = region.normal;
    normal.dx = segment[2] - segment[0];
    normal.dy = segment[3] - segment[1];
    const double length = std::hypot(normal.dx, normal.dy);
    normal.crossesRows = length > 0 && normal.dy != 0;
    if (normal.crossesRows) {
        normal.nx = -normal.dy / length;
        normal.ny = normal.dx / length;
    }
    const double outer = steps.back().radius;
    // The region in cells, and how far beyond a triangle the kernel reaches there: a twentieth
    // of a cell, the rounding of its coordinates and the drift of its steps along the rows (as
    // NoCellAbove allows), and in the first row and column the truncation that lets a
    // triangle up to a cell before the grid reach them.
    const double u0 = (std::min(segment[0], segment[2]) - outer - h.originX) / px;
    const double u1 = (std::max(segment[0], segment[2]) + outer - h.originX) / px;
    const double v0 = (std::min(segment[1], segment[3]) - outer - h.originY) / py;
    const double v1 = (std::max(segment[1], segment[3]) + outer - h.originY) / py;
    const double largest = std::max({std::fabs(u0), std::fabs(u1), std::fabs(v0), std::fabs(v1)});
    if (!(largest < kFarCells)) return false;
    const double reach = kScanMargin + (v1 - v0 + 3.0) * largest * 0x1p-22;
    if (!(reach < 0.5)) return false;
    const double diagonal = std::hypot(px, py);
    floor.inner = reach * diagonal + kDistanceRounding;
    floor.edge = (reach + 1.0) * diagonal + kDistanceRounding;
    // Along a row the kernel takes a triangle's plane up to `reach` cells beyond it (a cell
    // more in the first column): a triangle no steeper than the slope limit is that much
    // lower there.
    floor.columnZeroDrop = slopeLimit * (reach + 1.0) * px;
    const double drop = slopeLimit * reach * px;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        floor.inner2[k] = (steps[k].radius + floor.inner) * (steps[k].radius + floor.inner);
        floor.edge2[k] = (steps[k].radius + floor.edge) * (steps[k].radius + floor.edge);
        floor.limit[k] = FloatAtOrBelow(steps[k].z - drop);
    }
    region.ix0 = std::max(0, static_cast<int>(std::floor(u0 - floor.edge / px)));
    region.ix1 = std::min(h.nx - 1, static_cast<int>(std::ceil(u1 + floor.edge / px)));
    region.iy0 = std::max(0, static_cast<int>(std::floor(v0 - floor.edge / py)));
    region.iy1 = std::min(h.ny - 1, static_cast<int>(std::ceil(v1 + floor.edge / py)));
    if (region.ix0 > region.ix1 || region.iy0 > region.iy1) return true;
    const long tiles =
        static_cast<long>((region.ix1 >> kTileShift) - (region.ix0 >> kTileShift) + 1) *
        ((region.iy1 >> kTileShift) - (region.iy0 >> kTileShift) + 1);
    return tiles <= kMaxFloorTiles;
}

bool KvZmap2::NoCellAboveFloor(float x0, float y0, float x1, float y1,
                               std::span<const FloorStep> steps) {
    if (steps.empty() || !HasGrid()) return true;
    FloorReach floor;
    FloorRegion region;
    if (!TakeFloor(x0, y0, x1, y1, steps, 0.0, floor, region)) return false;
    if (region.ix0 > region.ix1 || region.iy0 > region.iy1) return true;
    const KvZmapHeader& h = header_;
    const double px = h.pitchX, py = h.pitchY;
    const double* segment = region.segment;
    EnsureTiles();
    // A probe that meets material mostly does so right beside the move: first the tiles
    // wholly within the first step's radius, whose maximum (unless lowered) is a cell there.
    const double first2 = steps[0].radius * steps[0].radius;
    const int tx0 = region.ix0 >> kTileShift, tx1 = region.ix1 >> kTileShift;
    const int ty0 = region.iy0 >> kTileShift, ty1 = region.iy1 >> kTileShift;
    for (int ty = ty0; ty <= ty1; ++ty) {
        const double cy0 = h.originY + (ty << kTileShift) * py;
        const double cy1 = h.originY + std::min(h.ny - 1, (ty << kTileShift) + kTileSize - 1) * py;
        for (int tx = tx0; tx <= tx1; ++tx) {
            const std::size_t t = static_cast<std::size_t>(ty) * tileNx_ + tx;
            if (!(tileMax_[t] > floor.limit[0]) || tileLowered_[t]) continue;
            const double cx0 = h.originX + (tx << kTileShift) * px;
            const double cx1 =
                h.originX + std::min(h.nx - 1, (tx << kTileShift) + kTileSize - 1) * px;
            if (std::max({PointToSegment2(cx0, cy0, segment), PointToSegment2(cx1, cy0, segment),
                          PointToSegment2(cx0, cy1, segment),
                          PointToSegment2(cx1, cy1, segment)}) <= first2) {
                return false;
            }
        }
    }
    return FloorTiles(region, steps, floor, nullptr);
}

bool KvZmap2::ListCellsAboveFloor(float x0, float y0, float x1, float y1,
                                  std::span<const FloorStep> steps, double slopeLimit,
                                  CellsAbove& above) {
    above.cells.clear();
    above.complete = false;
    if (steps.empty() || !HasGrid()) {
        above.complete = true;
        return true;
    }
    FloorReach floor;
    FloorRegion region;
    if (!TakeFloor(x0, y0, x1, y1, steps, slopeLimit, floor, region)) return false;
    if (region.ix0 <= region.ix1 && region.iy0 <= region.iy1) {
        EnsureTiles();
        if (!FloorTiles(region, steps, floor, &above)) return false;
    }
    above.complete = true;
    return true;
}

bool KvZmap2::FloorTiles(const FloorRegion& region, std::span<const FloorStep> steps,
                         const FloorReach& floor, CellsAbove* above) {
    const KvZmapHeader& h = header_;
    const double px = h.pitchX, py = h.pitchY;
    const int tx0 = region.ix0 >> kTileShift, tx1 = region.ix1 >> kTileShift;
    const int ty0 = region.iy0 >> kTileShift, ty1 = region.iy1 >> kTileShift;
    // The floor a tile's cells are held to at a step's limit: the first column's cells may lie
    // lower still.
    auto floorOf = [&](int cx0, float limit) {
        return cx0 == 0 ? FloatAtOrBelow(limit - floor.columnZeroDrop) : limit;
    };
    // A tile at or below the lowest step's floor is passed over whatever step its distance
    // names: that is most of them, and cheaper to see than the distance.
    const float lowestLimit = *std::min_element(floor.limit, floor.limit + steps.size());
    for (int ty = ty0; ty <= ty1; ++ty) {
        const int cy0 = std::max(region.iy0, ty << kTileShift);
        const int cy1 = std::min(region.iy1, (ty << kTileShift) + kTileSize - 1);
        for (int tx = tx0; tx <= tx1; ++tx) {
            const int cx0 = std::max(region.ix0, tx << kTileShift);
            const int cx1 = std::min(region.ix1, (tx << kTileShift) + kTileSize - 1);
            const std::size_t t = static_cast<std::size_t>(ty) * tileNx_ + tx;
            if (tileMax_[t] <= floorOf(cx0, lowestLimit)) continue;
            const double near2 =
                SegmentToRect2(region.segment, h.originX + cx0 * px, h.originY + cy0 * py,
                               h.originX + cx1 * px, h.originY + cy1 * py);
            const double* reach2 = cx0 == 0 || cy0 == 0 ? floor.edge2 : floor.inner2;
            const std::size_t first = StepAt(reach2, steps.size(), near2);
            if (first == steps.size()) continue;
            const float lowest = floorOf(cx0, floor.limit[first]);
            if (tileMax_[t] <= lowest) continue;
            // A lowered tile's maximum may stand above its cells: read it again first.
            if (tileLowered_[t]) {
                ReadLoweredTile(t, tx, ty);
                if (tileMax_[t] <= lowest) continue;
            }
            const TileRect rect{t, cx0, cy0, cx1, cy1};
            if (above ? !TileCellsAbove(rect, region, steps, first, floor, *above)
                      : !TileBelowFloor(rect, region, steps, first, floor)) {
                return false;
            }
        }
    }
    return true;
}

bool KvZmap2::TileCellsAbove(const TileRect& rect, const FloorRegion& region,
                             std::span<const FloorStep> steps, std::size_t first,
                             const FloorReach& floor, CellsAbove& above) const {
    const KvZmapHeader& h = header_;
    const double py = h.pitchY;
    const float top = tileMax_[rect.t];
    auto list = [&](const float* row, int from, int to, int iy, float limit) {
        if (from > to || NoneAbove(row + from, to - from + 1, limit)) return true;
        for (int ix = from; ix <= to; ++ix) {
            if (!(row[ix] > limit)) continue;
            if (above.cells.size() == CellsAbove::kMostCells) return false;
            above.cells.push_back({ix, iy});
        }
        return true;
    };
    for (int iy = rect.cy0; iy <= rect.cy1; ++iy) {
        const double y = h.originY + iy * py;
        const double margin = iy == 0 ? floor.edge : floor.inner;
        const float* row = heights_.data() + Index(0, iy);
        // Each cell held to the first step whose reach takes it in, the steps' rings taken in
        // turn: the cells of one step's stretch that the step before left out.
        int doneFrom = 0, doneTo = -1;
        for (std::size_t k = first; k < steps.size(); ++k) {
            const float limit = floor.limit[k];
            if (top <= limit) break;
            int from, to;
            if (!NearColumns(region.segment, region.normal, y, steps[k].radius + margin, h,
                             rect.cx0, rect.cx1, from, to)) {
                continue;
            }
            if (doneFrom > doneTo) {
                if (!list(row, from, to, iy, limit)) return false;
            } else if (!list(row, from, std::min(to, doneFrom - 1), iy, limit) ||
                       !list(row, std::max(from, doneTo + 1), to, iy, limit)) {
                return false;
            }
            doneFrom = std::min(from, doneFrom > doneTo ? from : doneFrom);
            doneTo = std::max(to, doneTo);
        }
        // The first column takes the first row's wider margin and the wider drop as well.
        if (rect.cx0 == 0) {
            const std::size_t k =
                StepAt(floor.edge2, steps.size(), PointToSegment2(h.originX, y, region.segment));
            if (k < steps.size() &&
                row[0] > FloatAtOrBelow(floor.limit[k] - floor.columnZeroDrop)) {
                if (above.cells.size() == CellsAbove::kMostCells) return false;
                above.cells.push_back({0, iy});
            }
        }
    }
    return true;
}

bool KvZmap2::TileBelowFloor(const TileRect& rect, const FloorRegion& region,
                             std::span<const FloorStep> steps, std::size_t first,
                             const FloorReach& floor) const {
    const KvZmapHeader& h = header_;
    const double py = h.pitchY;
    const float top = tileMax_[rect.t];
    for (int iy = rect.cy0; iy <= rect.cy1; ++iy) {
        const double y = h.originY + iy * py;
        const double margin = iy == 0 ? floor.edge : floor.inner;
        const float* row = heights_.data() + Index(0, iy);
        // Per step the cells within its reach of the segment: the nearer ones are also held
        // to the higher floors of the steps beyond, which they then meet anyway.
        for (std::size_t k = first; k < steps.size(); ++k) {
            const float limit = floor.limit[k];
            if (top <= limit) break;
            int from, to;
            if (NearColumns(region.segment, region.normal, y, steps[k].radius + margin, h, rect.cx0,
                            rect.cx1, from, to) &&
                !NoneAbove(row + from, to - from + 1, limit)) {
                return false;
            }
        }
        // The first column takes the first row's wider margin as well.
        if (rect.cx0 == 0 && iy != 0) {
            const std::size_t k =
                StepAt(floor.edge2, steps.size(), PointToSegment2(h.originX, y, region.segment));
            if (k < steps.size() && row[0] > floor.limit[k]) return false;
        }
    }
    return true;
}
