// The cutting kernel: rasterises the triangles of a table over the grid by scanlines and, for
// every material cell under a triangle, compares the cell's height with the triangle's surface
// to lower, mark or measure it. The arithmetic is float32 in the order given here: the order
// decides the bits of the heights the simulation leaves behind.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

#include "geometry/FloatAtOrBelow.h"
#include "geometry/KvPolFile.h"
#include "geometry/KvZmap2.h"

namespace {

constexpr std::uint32_t kFlatTriangle = 0x100;    // goes to the flat path whatever its heights
constexpr std::uint32_t kMarkBits = 0xFFFF0000u;  // the triangle's marks, ORed into the flags
// Marks naming the solid a triangle comes from; triangles of the clearance solid alone keep
// their depth out of the depth output when they cut (it is the whole assembly's envelope).
constexpr std::uint32_t kSolidMarkBits = 0x7FF0000u;
constexpr std::uint32_t kClearanceMark = 0x10000u;
constexpr float kMinDepth = 1e-4f;  // depth counted for a cut cell, at least
constexpr float kNoDepth = -1000000.0f;
// Rows and columns take cell centres up to this fraction of a cell beyond a triangle's edge;
// a short edge spanning less than this in v is replaced by the middle vertex B.
constexpr double kMargin = 0.05;
// A constant-height triangle spanning less than this in v covers no row.
constexpr double kFlatMinSpan = 0.001;
constexpr double kFlatHeightSpread = 1e-6;
constexpr double kContactDepth = 1e-6;
constexpr double kLayerRest = 1e-6;
constexpr float kMaxIndex = 2.0e9f;
// Below the tolerance by this much a cell is surely not counted, whatever the rounding.
constexpr double kTileMargin = 1e-6;

// True when some cell of the row from first to last lies more than `need` above z, the
// difference taken in float as the cutter takes it. The cells are read four at a time, the
// span widened to whole fours within the row: a wider span only finds more, and a row's
// spans are short, where a loop over single cells after the fours would cost as much again.
[[gnu::always_inline]] inline bool AnyAbove(const float* row, int nx, int first, int last, float z,
                                            float need) {
    using Float4 = float __attribute__((vector_size(16)));
    using Int4 = std::int32_t __attribute__((vector_size(16)));
    if (last < first) return false;
    const int fours = (last - first + 4) / 4;
    if (4 * fours > nx) {
        int above = 0;
        for (int i = first; i <= last; ++i) above |= (row[i] - z) > need;
        return above != 0;
    }
    const float* cells = row + std::min(first, nx - 4 * fours);
    const Float4 surface = {z, z, z, z};
    const Float4 limit = {need, need, need, need};
    Int4 above = {0, 0, 0, 0};
    for (int k = 0; k < fours; ++k) {
        Float4 heights;
        std::memcpy(&heights, cells + 4 * k, sizeof heights);
        above |= (heights - surface) > limit;
    }
    return (above[0] | above[1] | above[2] | above[3]) != 0;
}

float Clamp01(float t) {
    if (t < 0.0f) return 0.0f;
    if (t > 1.0f) return 1.0f;
    return t;
}

// Where a row or column lies along an edge, 0..1. A row or column exactly at the edge's start
// is 0 even when the edge has no extent (0 / 0 otherwise: the cell under a vertex that lies
// on a cell centre would be lost).
float EdgeRatio(float offset, float extent) {
    return offset == 0.0f ? 0.0f : Clamp01(offset / extent);
}

// First row or column whose centre is at most the margin before the coordinate, at least 0.
int FirstIndex(float coordinate) {
    const double first = coordinate - kMargin + 1;
    if (!(first > 0)) return 0;
    return first < kMaxIndex ? static_cast<int>(first) : static_cast<int>(kMaxIndex);
}

// Last row or column whose centre is at most the margin after the coordinate, at most
// count - 1; truncation toward zero, as the first index. -1 for no cell.
int LastIndex(float coordinate, int count) {
    const double last = coordinate + kMargin;
    if (!(last > -1)) return -1;
    if (last >= count - 1) return count - 1;
    return static_cast<int>(last);
}

// A vertex in grid units: u, v in cells from the centre of cell (0, 0), z in mm.
struct GridVertex {
    float u;
    float v;
    float z;
};

struct SortedTriangle {
    GridVertex a;  // lowest v
    GridVertex b;
    GridVertex c;  // highest v
};

// Sorts by v, exchanging only on strictly smaller v so that ties keep the table's order.
SortedTriangle SortByV(const GridVertex& g0, const GridVertex& g1, const GridVertex& g2) {
    GridVertex low = g0, mid = g1, high = g2;
    if (g1.v < g0.v) std::swap(low, mid);
    if (high.v < low.v) {
        high = low;
        low = g2;
    }
    if (high.v < mid.v) std::swap(high, mid);
    return {low, mid, high};
}

// The point of the short edges (A-B below B, B-C from B up) on row v = row.
[[gnu::always_inline]] inline void ShortEdgeAt(const SortedTriangle& t, float row, float& u,
                                               float& z) {
    const GridVertex& a = t.a;
    const GridVertex& b = t.b;
    const GridVertex& c = t.c;
    if (b.v <= row) {
        if (c.v - b.v >= kMargin) {
            const float s = EdgeRatio(row - b.v, c.v - b.v);
            u = b.u + (c.u - b.u) * s;
            z = b.z + (c.z - b.z) * s;
            return;
        }
    } else if (b.v - a.v >= kMargin) {
        const float s = EdgeRatio(row - a.v, b.v - a.v);
        u = a.u + (b.u - a.u) * s;
        z = a.z + (b.z - a.z) * s;
        return;
    }
    u = b.u;
    z = b.z;
}

// The grid as the kernel sees it.
struct GridFrame {
    float* heights = nullptr;
    std::uint16_t* codes = nullptr;
    int nx = 0;  // 0 without a grid: no row or column is ever scanned
    int ny = 0;
    float pitchX = 0.0f;
    float pitchY = 0.0f;
    float originX = 0.0f;
    float originY = 0.0f;

    // Without cells: the frame's pitch and origin only.
    GridFrame() = default;
    // The heights come from the map itself: asking them through Heights() would make the map
    // forget its tiles.
    GridFrame(KvZmap2& map, float* cells) {
        const KvZmapHeader& h = map.Header();
        if (map.HasGrid()) {
            heights = cells;
            codes = map.Codes().data();
            nx = h.nx;
            ny = h.ny;
        }
        pitchX = h.pitchX;
        pitchY = h.pitchY;
        originX = h.originX;
        originY = h.originY;
    }

    GridVertex ToGrid(const Vec3f& p) const {
        return {(p[0] - originX) / pitchX, (p[1] - originY) / pitchY, p[2]};
    }
    SortedTriangle ToSortedGrid(const KvPolTriangle& t) const {
        return SortByV(ToGrid(t.p0), ToGrid(t.p1), ToGrid(t.p2));
    }
};

// A rectangle in cells.
struct CellBox {
    float u0 = INFINITY, v0 = INFINITY, u1 = -INFINITY, v1 = -INFINITY;

    static CellBox Of(const SortedTriangle& s) {
        const auto [u0, u1] = std::minmax({s.a.u, s.b.u, s.c.u});
        return {u0, s.a.v, u1, s.c.v};
    }
    void Add(const CellBox& other) {
        u0 = std::min(u0, other.u0);
        v0 = std::min(v0, other.v0);
        u1 = std::max(u1, other.u1);
        v1 = std::max(v1, other.v1);
    }
    bool Empty() const { return !(u0 <= u1); }
};

// A rising triangle spanning fewer rows than this is scanned to its last row: asking the
// tiles where its rows may end costs more than the rows.
constexpr double kEndingRows = 4.0;
// Beyond a triangle's extent the kernel takes cell centres up to a twentieth of a cell away,
// and the ends of its rows drift from the edges by a unit in the last place of the largest
// coordinate per row at most; while that stays below a cell, the tiles asked about the cells
// this far around the triangle hold every cell it reaches.
constexpr double kReachedCells = 1.1;
constexpr double kReachMargin = 0.1;

// Consecutive triangles of a table, asked first as one about the cells above them: the
// triangles a solid sweeps over a move lie side by side, and those of a holder or shank that
// clears the material mostly clear it in whole runs, which one look at the cells under all of
// them then passes over at once. The cells under the whole group hold those under each of
// its triangles, and its limit is the lowest of theirs.
constexpr int kGroupSize = 8;

struct TriangleGroup {
    SortedTriangle sorted[kGroupSize];
    CellBox cells[kGroupSize];
    double enough[kGroupSize];

    // The cells under the first `size` triangles and their lowest limit; false when there is
    // no group to ask about (a single triangle, or a limit that is not a number).
    bool Bounds(int size, CellBox& box, double& lowest) const {
        if (size < 2) return false;
        lowest = enough[0];
        for (int k = 0; k < size; ++k) {
            if (std::isnan(enough[k])) return false;
            lowest = std::min(lowest, enough[k]);
            box.Add(cells[k]);
        }
        return true;
    }
};

// Adds a cell's counted depth to the side of the move it lies on.
void AddSideOf(const GridFrame& grid, int i, int j, float cutDepth, CutSums& s) {
    const float x = static_cast<float>(i) * grid.pitchX + grid.originX;
    const float y = static_cast<float>(j) * grid.pitchY + grid.originY;
    // Positive on the right of the direction of travel seen from +Z.
    const float offset = (x - s.startX) * s.dirY - (y - s.startY) * s.dirX;
    if (offset >= s.halfBand) {
        s.right += cutDepth;
    } else if (offset <= -s.halfBand) {
        s.left += cutDepth;
    } else {
        s.centre += cutDepth;
    }
}

// A band's share of the cut takes every counted depth in place of the sums; a cut over the whole
// grid carries nothing for it.
struct NoBand {};
template <bool kBand>
using BandOf = std::conditional_t<kBand, KvZmap2::BandCut*, NoBand>;

// What one call does to a material cell, with everything it gathers. The outputs are kept
// here and handed to the caller's pointers once at the end. The rasterisers work on a local
// copy of it, which the compiler can keep in registers: nothing written through the map's
// arrays can touch a local.
template <bool kBand = false>
struct CellCutter {
    GridFrame grid;
    std::uint32_t cutCode;
    float tolerance;
    CutSums* sums;
    // Whether rows are first asked if any cell in them can do anything: worth it for
    // measuring and marking, where most rows find nothing, not for a cut that lowers them.
    bool skipRows = false;
    // A cell lying no more than this above the surface neither counts, nor touches, nor
    // marks; with depthWanted it may still raise the depth, unless it lies no higher than
    // the depth found so far or the depth floor either.
    float counted = 0.0f;
    bool depthWanted = false;
    float depthFloor = kNoDepth;
    // Of the current triangle. Only a call that hands the depth out keeps it: a cut that
    // reports no depth saves the comparison on every cell.
    std::uint32_t marks = 0;
    bool updatesDepth = true;
    // Gathered.
    std::uint32_t flags = 0;  // the triangles' marks, jig touched, steep wall cut
    double sum = 0.0;         // counted depths
    float depth = kNoDepth;   // largest height above the surface
    bool contact = false;
    bool lowered = false;
    std::int32_t hardCount = 0;
    [[no_unique_address]] BandOf<kBand> band{};

    void SetTriangle(std::uint32_t triangleFlags) {
        marks = triangleFlags & kMarkBits;
        updatesDepth = depthWanted && UpdatesDepth(triangleFlags);
    }
    bool UpdatesDepth(std::uint32_t triangleFlags) const {
        return cutCode == 0 || KvZmap2::RaisesCutDepth(triangleFlags);
    }

    void Cut(std::ptrdiff_t index, int i, int j, float z);
    void AddSide(int i, int j, float cutDepth) { AddSideOf(grid, i, j, cutDepth, *sums); }
    // True when a cell of the row from first to last can do anything at a surface that lies
    // nowhere below z there. The differences are rounded as the cutter rounds them, and
    // rounding keeps their order: none lies above the one of the highest cell.
    bool RowMatters(std::ptrdiff_t rowStart, int first, int last, float z) const {
        return AnyAbove(grid.heights + rowStart, grid.nx, first, last, z, Need());
    }
    // How far above the surface a cell must lie to do anything; it only grows over a call.
    float Need() const {
        return depthWanted ? std::min(counted, std::max(depth, depthFloor)) : counted;
    }
};

template <bool kBand>
inline void CellCutter<kBand>::Cut(std::ptrdiff_t index, int i, int j, float z) {
    float& height = grid.heights[index];
    std::uint16_t& code = grid.codes[index];
    const float d = height - z;
    if (d > kContactDepth) contact = true;
    if (d > tolerance) {
        const float cutDepth = d > kMinDepth ? d : kMinDepth;
        if constexpr (kBand) band->terms.push_back({cutDepth, i, j});
        if (sums) {
            AddSide(i, j, cutDepth);
            KvZmap2::AddDepthLayers(cutDepth, *sums);
        }
        flags |= marks;
        if (cutCode == 0) {
            if (ZmapCode::IsHard(code)) ++hardCount;
        } else if (ZmapCode::ClassOf(code) == ZmapCode::kJig) {
            // The fixture is never cut away, only marked as touched.
            code = ZmapCode::CodeAfterCut(code, cutCode);
            flags |= KvZmap2::kFlagJigTouched;
        } else {
            if (ZmapCode::CutLowers(cutCode) && z < height) {
                height = z;
                lowered = true;
            }
            if (ZmapCode::CutRecodes(cutCode)) {
                if (ZmapCode::IsHard(code)) ++hardCount;
                code = ZmapCode::Recoded(code, cutCode);
            }
            if (code & ZmapCode::kSteepMark) flags |= KvZmap2::kFlagSteepCut;
        }
        sum += cutDepth;
    }
    if (updatesDepth && d > depth) depth = d;
}

// A float at or below every surface height the row's cells are taken at: z at the first
// column, stepped on by the slope `steps` times in float and never below low. Stepping up
// never falls below the start; stepping down loses at most a rounding per step.
float RowLow(float z, float slope, int steps, float low) {
    if (steps == 0 || !(slope < 0.0f)) return std::max(z, low);
    const double drop = static_cast<double>(slope) * steps;
    const double rounding = steps * (std::fabs(z) + std::fabs(drop)) * 0x1p-22;
    return std::max(FloatAtOrBelow(z + drop - rounding), low);
}

// Whether the heights of a triangle never fall along its edges as v grows: its rows can end
// early once they have risen above every cell the triangle reaches.
bool RisesAlongRows(const SortedTriangle& s) {
    return s.a.z <= s.b.z && s.b.z <= s.c.z;
}

// How far below the lower end of a row the surface the row's cells are taken at may lie, and
// the lower ends of later rows below those of an earlier one in a triangle that
// RisesAlongRows: along a row the surface falls by the slope over the row's width at most, a
// row reaching the triangle's width in u and the columns beyond its edges. The rounding of the
// ratios and steps along the edges and the row, the switch from one short edge to the other
// and the long edge's last row (taken at C) slip by a few units in the last place per row or
// column at most.
double RowEndsMargin(const SortedTriangle& s, float slope, int rows) {
    const double width = std::max({s.a.u, s.b.u, s.c.u}) - std::min({s.a.u, s.b.u, s.c.u}) + 2.0;
    const double fall = slope < 0.0f ? -static_cast<double>(slope) * width : 0.0;
    const double heights =
        std::max({std::fabs(s.a.z), std::fabs(s.b.z), std::fabs(s.c.z)}) + std::fabs(slope) * width;
    return fall + (rows + width + 8.0) * heights * 0x1p-20;
}

// A triangle with fewer rows than this after the one its slope is taken on is scanned as it is.
constexpr int kScreenRows = 3;

// The rows of a triangle that only marks or measures that can still hold a cell doing anything,
// told once the kernel has taken its slope: a steep face of a holder spans many rows and columns
// but comes near the material only along its lower edge, and working out where each of its rows
// starts and ends costs far more than reading the few cells near that edge once.
//
// The kernel takes a row's cells on the triangle's plane P, lower by no more than `error`:
//   - a row's ends lie on the edges, or at a vertex when the row lies beyond the edge's rows
//     (by up to a twentieth of a row) or the edge spans less than that (up to a tenth of a row
//     from B): off the plane by its fall over a tenth of a row at most;
//   - the first cell interpolates between the ends, or takes the end itself up to a twentieth of
//     a column before it;
//   - the cells after it step on by the slope the kernel took on its first row with two columns,
//     whose difference from the plane's over the row's width is added;
//   - the rounding of the steps along the edges and the row, generously: a few units in the last
//     place of the largest value per row or column, taken eight times over.
// The surface never falls below the lowest vertex either. Every cell of a row lies within a
// tenth of a row and `reach` columns of a point of the triangle (the row's ends lie on it, up to
// the drift of the steps, at most a tenth of a row away, and the cells up to a twentieth of a
// column beyond them). So a cell does nothing unless the plane lies below
//   reachTop - need + error + |gu| reach + |gv| / 10
// at some point of the triangle; the part of the triangle where it does, widened by that reach,
// holds every cell that can, and the surface there lies no lower than the lowest vertex.
struct LaterRows {
    int first = 0;
    int last = -1;  // none when below first
};

LaterRows RowsThatMayMatter(const GridFrame& grid, const SortedTriangle& s, float slope, float low,
                            float reachTop, float need, int afterRow, int lastRow, int rows) {
    const LaterRows all{afterRow + 1, lastRow};
    struct Point {
        double u, v, z;
    };
    const Point corners[3] = {{s.a.u, s.a.v, s.a.z}, {s.b.u, s.b.v, s.b.z}, {s.c.u, s.c.v, s.c.z}};
    const Point& a = corners[0];
    const double du1 = corners[1].u - a.u, dv1 = corners[1].v - a.v, dz1 = corners[1].z - a.z;
    const double du2 = corners[2].u - a.u, dv2 = corners[2].v - a.v, dz2 = corners[2].z - a.z;
    const double area = du1 * dv2 - dv1 * du2;
    const double scale = (std::fabs(du1) + std::fabs(dv1)) * (std::fabs(du2) + std::fabs(dv2));
    if (!(std::fabs(area) > 1e-6 * scale)) return all;
    const double gu = (dz1 * dv2 - dv1 * dz2) / area;
    const double gv = (du1 * dz2 - dz1 * du2) / area;
    const double uLow = std::min({s.a.u, s.b.u, s.c.u}), uHigh = std::max({s.a.u, s.b.u, s.c.u});
    const double width = uHigh - uLow + 2.0;
    const double grade = std::fabs(gu) + std::fabs(gv);
    const double uLargest = std::max(std::fabs(uLow), std::fabs(uHigh)) + 2.0;
    const double vLargest = std::max(std::fabs(a.v), std::fabs(corners[2].v)) + 2.0;
    const double zLargest =
        std::max({std::fabs(a.z), std::fabs(corners[1].z), std::fabs(corners[2].z)}) + 2.0 * grade;
    const double rounding =
        (rows + width + 16.0) * (zLargest + grade * (uLargest + vLargest)) * 0x1p-20;
    const double error = std::fabs(gv) * 0.1 + std::fabs(gu) * 0.05 +
                         (width + 1.0) * std::fabs(slope - gu) + rounding;
    const double reach = kMargin + (rows + 8.0) * uLargest * 0x1p-20 + 1e-6;
    const double ceiling =
        static_cast<double>(reachTop) - need + error + std::fabs(gu) * reach + std::fabs(gv) * 0.1;
    if (!std::isfinite(ceiling)) return all;

    // The triangle below the ceiling: its corners there and where its edges cross it.
    double u0 = INFINITY, v0 = INFINITY, u1 = -INFINITY, v1 = -INFINITY;
    const auto take = [&](double u, double v) {
        u0 = std::min(u0, u);
        u1 = std::max(u1, u);
        v0 = std::min(v0, v);
        v1 = std::max(v1, v);
    };
    for (int k = 0; k < 3; ++k) {
        const Point& p = corners[k];
        const Point& q = corners[(k + 1) % 3];
        const bool pBelow = p.z < ceiling;
        if (pBelow) take(p.u, p.v);
        if (pBelow != (q.z < ceiling)) {
            const double t = (ceiling - p.z) / (q.z - p.z);
            take(p.u + (q.u - p.u) * t, p.v + (q.v - p.v) * t);
        }
    }
    if (!(u0 <= u1)) return {};
    const double limit = 1e9;
    const auto index = [limit](double x) { return static_cast<int>(std::clamp(x, -limit, limit)); };
    const int firstRow = std::max(afterRow + 1, index(std::ceil(v0 - 0.1 - 1e-6)));
    const int endRow = std::min(lastRow, index(std::floor(v1 + 0.1 + 1e-6)));
    const int firstCol = std::max(0, index(std::ceil(u0 - reach - 1e-6)));
    const int lastCol = std::min(grid.nx - 1, index(std::floor(u1 + reach + 1e-6)));
    if (firstRow > endRow || firstCol > lastCol) return {};
    for (int j = firstRow; j <= endRow; ++j) {
        if (AnyAbove(grid.heights + static_cast<std::ptrdiff_t>(j) * grid.nx, grid.nx, firstCol,
                     lastCol, low, need)) {
            return {firstRow, endRow};
        }
    }
    return {};
}

// `reachTop` is at or above every cell the kernel reaches for the triangle (infinity when not
// known; always in a band). A band cuts only its rows, but walks the long edge and looks for
// the slope from the triangle's first row, as the whole grid's cut does: the steps and the
// slope decide the heights of its cells.
template <bool kBand = false>
[[gnu::always_inline]] inline void CutSloped(CellCutter<kBand>& cutter, const KvPolTriangle& t,
                                             const SortedTriangle& s, bool bounded, float top,
                                             float reachTop = INFINITY) {
    const float z0 = t.p0[2], z1 = t.p1[2], z2 = t.p2[2];
    if (bounded && !(z0 < top || z1 < top || z2 < top)) return;
    CellCutter<kBand> cell = cutter;
    const GridFrame& grid = cell.grid;
    float low = z0;
    if (z1 < low) low = z1;
    if (z2 < low) low = z2;
    const GridVertex& a = s.a;
    const GridVertex& c = s.c;

    const int firstRow = FirstIndex(a.v);
    int lastRow = LastIndex(c.v, grid.ny);
    if constexpr (kBand) lastRow = std::min(lastRow, cell.band->lastRow);
    // A triangle that rises along its rows ends them once they lie above every cell it reaches.
    const bool mayEnd = cell.skipRows && reachTop < INFINITY && RisesAlongRows(s);
    const int rows = lastRow - firstRow;
    double margin = 0.0;
    // The z slope along a row is the triangle's: taken once, on the first row with two
    // columns, and reused on every row.
    bool haveSlope = false;
    float slope = 0.0f;
    // The long edge A-C advances by increments from the second row on, along the edge's line.
    // Only the first and the last row can lie beyond the edge's ends, within the margin below
    // A or beyond C, and there the row takes the vertex itself. The steps start from where the
    // line crosses the first row, not from A: stepping on from A, or along the line past C,
    // would move the edge by as many columns as it crosses in a twentieth of a row.
    float uLong = 0.0f, zLong = 0.0f, uStep = 0.0f, zStep = 0.0f;
    // Rows after the one the slope is taken on that can hold no cell doing anything are passed
    // over.
    int screenedUntil = firstRow;
    for (int j = firstRow; j <= lastRow; ++j) {
        const float row = static_cast<float>(j);
        if (j == firstRow) {
            const float r = EdgeRatio(row - a.v, c.v - a.v);
            uLong = a.u + (c.u - a.u) * r;
            zLong = a.z + (c.z - a.z) * r;
        } else {
            if (j == firstRow + 1) {
                uStep = (c.u - a.u) / (c.v - a.v);
                zStep = (c.z - a.z) / (c.v - a.v);
                const float beforeA = a.v - (row - 1.0f);
                if (beforeA > 0.0f) {
                    uLong -= uStep * beforeA;
                    zLong -= zStep * beforeA;
                }
            }
            uLong += uStep;
            zLong += zStep;
            if (row > c.v) {
                uLong = c.u;
                zLong = c.z;
            }
        }
        if (j < screenedUntil) continue;
        if constexpr (kBand) {
            if (j < cell.band->firstRow && haveSlope) continue;
        }
        float uShort, zShort;
        ShortEdgeAt(s, row, uShort, zShort);
        // Once no later row can reach a cell, this one is the last. The steps of the long edge
        // are taken from the second row on, and the slope on the first row with two columns.
        if (mayEnd && haveSlope && j > firstRow + 1 &&
            std::min(zLong, zShort) - margin + cell.Need() >= reachTop) {
            lastRow = j;
        }
        float u1 = uLong, z1 = zLong, u2 = uShort, z2 = zShort;
        if (u2 < u1) {
            std::swap(u1, u2);
            std::swap(z1, z2);
        }
        const int firstCol = FirstIndex(u1);
        const int lastCol = LastIndex(u2, grid.nx);
        if (firstCol > lastCol) continue;
        if (!haveSlope && lastCol > firstCol) {
            slope = (z2 - z1) / (u2 - u1);
            haveSlope = true;
            if (mayEnd) margin = RowEndsMargin(s, slope, rows);
            if (cell.skipRows && reachTop < INFINITY && lastRow - j >= kScreenRows) {
                const LaterRows later =
                    RowsThatMayMatter(grid, s, slope, low, reachTop, cell.Need(), j, lastRow, rows);
                screenedUntil = later.first;
                lastRow = later.last < later.first ? j : later.last;
            }
        }
        if constexpr (kBand) {
            if (j < cell.band->firstRow) continue;
        }
        float z = z1 + (z2 - z1) * EdgeRatio(static_cast<float>(firstCol) - u1, u2 - u1);
        const std::ptrdiff_t rowStart = static_cast<std::ptrdiff_t>(j) * grid.nx;
        if (cell.skipRows && !cell.RowMatters(rowStart, firstCol, lastCol,
                                              RowLow(z, slope, lastCol - firstCol, low))) {
            continue;
        }
        // The surface never dips below the triangle's lowest vertex; a raised value carries
        // on into the next column. Until a material cell needs raising, the row runs without
        // the test in the chain of z values.
        int i = firstCol;
        for (; i <= lastCol; ++i, z += slope) {
            if (grid.codes[rowStart + i] == ZmapCode::kEmpty) continue;
            if (z < low) break;
            cell.Cut(rowStart + i, i, j, z);
        }
        for (; i <= lastCol; ++i, z += slope) {
            if (grid.codes[rowStart + i] == ZmapCode::kEmpty) continue;
            if (z < low) z = low;
            cell.Cut(rowStart + i, i, j, z);
        }
    }
    cutter = cell;
}

template <bool kBand = false>
void CutFlat(CellCutter<kBand>& cutter, const KvPolTriangle& t, const SortedTriangle& s,
             bool bounded, float top) {
    const float z = t.p0[2];
    if (bounded && z >= top) return;
    CellCutter<kBand> cell = cutter;
    const GridFrame& grid = cell.grid;
    const GridVertex& a = s.a;
    const GridVertex& c = s.c;
    if (std::fabs(c.v - a.v) < kFlatMinSpan) return;

    int firstRow = FirstIndex(a.v);
    int lastRow = LastIndex(c.v, grid.ny);
    if constexpr (kBand) {
        // Each row stands on its own.
        firstRow = std::max(firstRow, cell.band->firstRow);
        lastRow = std::min(lastRow, cell.band->lastRow);
    }
    for (int j = firstRow; j <= lastRow; ++j) {
        const float row = static_cast<float>(j);
        const float uLong = a.u + (c.u - a.u) * EdgeRatio(row - a.v, c.v - a.v);
        float uShort, zShort;
        ShortEdgeAt(s, row, uShort, zShort);
        const int firstCol = FirstIndex(uShort < uLong ? uShort : uLong);
        const int lastCol = LastIndex(uShort < uLong ? uLong : uShort, grid.nx);
        const std::ptrdiff_t rowStart = static_cast<std::ptrdiff_t>(j) * grid.nx;
        if (cell.skipRows && !cell.RowMatters(rowStart, firstCol, lastCol, z)) continue;
        for (int i = firstCol; i <= lastCol; ++i) {
            if (grid.codes[rowStart + i] == ZmapCode::kEmpty) continue;
            cell.Cut(rowStart + i, i, j, z);
        }
    }
    cutter = cell;
}

// Hands what the cutter gathered to the caller's outputs.
template <bool kBand>
void StoreOutputs(const CellCutter<kBand>& cutter, float* depthOut, std::int32_t* contactOut,
                  std::int32_t* hardCountOut) {
    if (depthOut) *depthOut = cutter.depth;
    if (contactOut && cutter.contact) *contactOut = 1;
    if (hardCountOut) *hardCountOut = cutter.hardCount;
}

bool IsBounded(int mode) {
    return mode == KvZmap2::kCutNormal || mode == KvZmap2::kCutExactTolerance;
}

// The top of what a triangle can reach: max z, raised by the magnitude of a negative
// tolerance (which also counts cells lying that far below a surface).
float ScanTop(float maxZ, float tolerance) {
    return tolerance < 0 ? maxZ + std::fabs(tolerance) : maxZ;
}

// The layer walk takes the thickness off the depth again and again in float. When the
// thickness is a whole multiple of the unit in the last place of the depth, every one of
// those subtractions is exact (each rest is a multiple of that unit and smaller than the
// depth), so the walk's outcome follows from one division: the common case of thicknesses
// such as 0.5, 1 or 2 mm, without a chain of dependent subtractions per cell.
bool WalkIsExact(float depth, float thickness) {
    if (!(depth > 0.0f && depth <= std::numeric_limits<float>::max())) return false;
    const auto d = std::bit_cast<std::uint32_t>(depth);
    const auto t = std::bit_cast<std::uint32_t>(thickness);
    const std::uint32_t depthExponent = d >> 23;  // depth is positive: no sign bit
    const std::uint32_t thicknessExponent = (t >> 23) & 0xFF;
    const std::uint32_t thicknessSignificand = (t & 0x7FFFFF) | 0x800000;
    // ulp(depth) = 2^(depthExponent - 150) divides thickness = significand * 2^(exponent - 150)
    // when it is no finer than the lowest set bit of the thickness.
    return depthExponent <=
           thicknessExponent + static_cast<std::uint32_t>(std::countr_zero(thicknessSignificand));
}

// The layer walk for a depth where WalkIsExact holds: as many full layers as the thickness
// fits into the depth (at most all of them), then the rest unless it is below the rest limit.
void SpreadExactly(float depth, float thickness, CutSums& sums) {
    // Exact: the quotient is at least one unit in the last place of the depth away from the
    // next whole number unless it is one.
    const double quotient = std::floor(static_cast<double>(depth) / thickness);
    if (quotient < 1.0) {
        sums.layers[0] += depth;
        return;
    }
    const std::size_t layerCount = sums.layers.size();
    const std::size_t full = quotient < static_cast<double>(layerCount)
                                 ? static_cast<std::size_t>(quotient)
                                 : layerCount;
    for (std::size_t k = 0; k < full; ++k) sums.layers[k] += thickness;
    if (full == layerCount) return;
    const auto rest = static_cast<float>(depth - quotient * thickness);
    if (!(rest < kLayerRest)) sums.layers[full] += rest;
}

}  // namespace

float KvZmap2::CutTriangles(const KvPolFile& table, std::uint32_t cutCode, int mode,
                            float tolerance, float* depthOut, std::uint32_t* flags,
                            KvCutStats* stats, std::int32_t* contactOut, std::int32_t* hardCountOut,
                            float depthFloor) {
    return CutTable<false>(table, cutCode, mode, tolerance, depthOut, flags, stats, contactOut,
                           hardCountOut, depthFloor, nullptr);
}

void KvZmap2::CutTrianglesInBand(const KvPolFile& table, std::uint32_t cutCode, int mode,
                                 float tolerance, bool depthWanted, bool contactWanted,
                                 float depthFloor, BandCut& band) {
    band.triangles.clear();
    band.flat.clear();
    band.starts.clear();
    band.terms.clear();
    band.flags = 0;
    band.depth = kNoDepth;
    band.contact = false;
    band.hardCount = 0;
    std::int32_t contact = 0;
    CutTable<true>(table, cutCode, mode, tolerance, depthWanted ? &band.depth : nullptr,
                   &band.flags, nullptr, contactWanted ? &contact : nullptr, &band.hardCount,
                   depthFloor, &band);
    band.contact = contact != 0;
}

float KvZmap2::MergeBandCuts(std::span<const BandCut> bands, float* depthOut, std::uint32_t* flags,
                             KvCutStats* stats, std::int32_t* contactOut,
                             std::int32_t* hardCountOut) const {
    std::optional<CutSums> sums;
    if (stats) sums.emplace(*stats);
    GridFrame grid;
    grid.pitchX = header_.pitchX;
    grid.pitchY = header_.pitchY;
    grid.originX = header_.originX;
    grid.originY = header_.originY;
    std::uint32_t gathered = flags ? *flags : 0;
    float depth = kNoDepth;
    bool contact = false;
    std::int32_t hardCount = 0;
    for (const BandCut& band : bands) {
        gathered |= band.flags;
        depth = std::max(depth, band.depth);
        contact = contact || band.contact;
        hardCount += band.hardCount;
    }
    // The triangles in the table's order; within each, the bands' rows in order, as one cut
    // over the whole grid takes its cells.
    std::vector<std::size_t> next(bands.size(), 0);
    double sum = 0.0;
    constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::max();
    for (;;) {
        std::int32_t triangle = kNone;
        for (std::size_t b = 0; b < bands.size(); ++b) {
            if (next[b] < bands[b].triangles.size()) {
                triangle = std::min(triangle, bands[b].triangles[next[b]]);
            }
        }
        if (triangle == kNone) break;
        bool flat = false;
        double flatSum = 0.0;
        for (std::size_t b = 0; b < bands.size(); ++b) {
            const BandCut& band = bands[b];
            const std::size_t k = next[b];
            if (k >= band.triangles.size() || band.triangles[k] != triangle) continue;
            flat = band.flat[k] != 0;
            const std::uint32_t end = k + 1 < band.starts.size()
                                          ? band.starts[k + 1]
                                          : static_cast<std::uint32_t>(band.terms.size());
            for (std::uint32_t t = band.starts[k]; t < end; ++t) {
                const BandTerm& term = band.terms[t];
                if (sums) {
                    AddSideOf(grid, term.i, term.j, term.depth, *sums);
                    AddDepthLayers(term.depth, *sums);
                }
                // A flat triangle's depths are summed on their own, then added.
                (flat ? flatSum : sum) += term.depth;
            }
            ++next[b];
        }
        if (flat) sum = sum + flatSum;
    }
    if (flags) *flags = gathered;
    if (depthOut) *depthOut = depth;
    if (contactOut && contact) *contactOut = 1;
    if (hardCountOut) *hardCountOut = hardCount;
    const double cellArea = static_cast<double>(header_.pitchX) * header_.pitchY;
    if (stats) sums->StoreInto(*stats, cellArea);
    return static_cast<float>(sum * cellArea);
}

bool KvZmap2::RaisesCutDepth(std::uint32_t triangleFlags) {
    return (triangleFlags & kSolidMarkBits) != kClearanceMark;
}

template <bool kBand>
float KvZmap2::CutTable(const KvPolFile& table, std::uint32_t cutCode, int mode, float tolerance,
                        float* depthOut, std::uint32_t* flags, KvCutStats* stats,
                        std::int32_t* contactOut, std::int32_t* hardCountOut, float depthFloor,
                        BandCut* band) {
    if (mode != kCutExactTolerance && tolerance >= 0) tolerance = kMinDepth;
    const float top = ScanTop(GetMaxZ(), tolerance);
    // The sums are the call's own, so that nothing written through the map's arrays can touch
    // them.
    std::optional<CutSums> sums;
    if (stats) sums.emplace(*stats);
    CellCutter<kBand> cutter{GridFrame(*this, heights_.data()), cutCode, tolerance,
                             sums ? &*sums : nullptr};
    if constexpr (kBand) cutter.band = band;
    cutter.flags = flags ? *flags : 0;
    cutter.skipRows = skipAbove_ && (cutCode == 0 || !ZmapCode::CutLowers(cutCode));
    cutter.counted = contactOut ? std::min(tolerance, FloatAtOrBelow(kContactDepth)) : tolerance;
    cutter.depthWanted = depthOut != nullptr;
    cutter.depthFloor = depthFloor;
    const bool bounded = IsBounded(mode);
    // A triangle above every cell under it changes nothing: the tile maxima tell, before its
    // rows are scanned. A cell counts when it lies more than the tolerance (or, for the
    // contact, 1e-6) above the surface, which never dips below the triangle's lowest vertex;
    // with a depth output, a cell matters when it lies more than the depth floor above it, and
    // without a floor every cell under a triangle that raises the depth matters (a limit that
    // is not a number asks the tiles nothing). A triangle that leaves the depth alone (the
    // clearance solid's in a cut) matters only where it counts or touches.
    // A band leaves the tiles to the bands that own them.
    const bool skipAbove = !kBand && skipAbove_ && HasGrid();
    if (skipAbove) EnsureTiles();
    // A table screened against the cells just now kept each triangle only where the cells
    // reach above it, and one that went unscreened because screening left out too little
    // would fare no better: asking the tiles would pass over hardly any.
    const bool askTiles = skipAbove && !table.Screened();
    const double counted = contactOut ? std::min<double>(tolerance, kContactDepth) : tolerance;
    double countedForDepth = counted;
    // Only a cut (not a measurement) has triangles that leave the depth alone.
    const bool depthApart = depthOut != nullptr && cutCode != 0;
    if (depthOut) {
        countedForDepth = depthFloor > kNoDepthFloor ? std::min<double>(counted, depthFloor)
                                                     : std::numeric_limits<double>::quiet_NaN();
    }
    const GridFrame& grid = cutter.grid;
    CellBox lowered;         // of the triangles that lowered a cell
    std::int32_t place = 0;  // of the group's first triangle in the table

    for (std::int32_t b = 0; b < table.Blocks(); ++b) {
        const KvPolTriangle* records = table.BlockRecords(b);
        const std::int32_t n = table.BlockCount(b);
        for (std::int32_t first = 0; first < n; first += kGroupSize, place += kGroupSize) {
            const int size = static_cast<int>(std::min<std::int32_t>(kGroupSize, n - first));
            TriangleGroup group;
            for (int k = 0; k < size; ++k) {
                const KvPolTriangle& t = records[first + k];
                group.sorted[k] = grid.ToSortedGrid(t);
                group.cells[k] = CellBox::Of(group.sorted[k]);
                // Compared in double: the cells' bound against the exact limit.
                const bool apart =
                    depthApart && !cutter.UpdatesDepth(static_cast<std::uint32_t>(t.attribute));
                group.enough[k] = std::min({t.p0[2], t.p1[2], t.p2[2]}) +
                                  (apart ? counted : countedForDepth) - kTileMargin;
            }
            CellBox box;
            double enough = 0;
            if (askTiles && group.Bounds(size, box, enough) &&
                NoCellAbove(box.u0, box.v0, box.u1, box.v1, enough, kGroupScanCells)) {
                continue;
            }
            for (int k = 0; k < size; ++k) {
                const KvPolTriangle& t = records[first + k];
                const SortedTriangle& s = group.sorted[k];
                const CellBox& cells = group.cells[k];
                if (askTiles &&
                    NoCellAbove(cells.u0, cells.v0, cells.u1, cells.v1, group.enough[k])) {
                    continue;
                }
                if constexpr (kBand) {
                    if (FirstIndex(s.a.v) > band->lastRow ||
                        LastIndex(s.c.v, grid.ny) < band->firstRow) {
                        continue;
                    }
                }
                const auto triangleFlags = static_cast<std::uint32_t>(t.attribute);
                cutter.SetTriangle(triangleFlags);
                cutter.lowered = false;
                const float z0 = t.p0[2], z1 = t.p1[2], z2 = t.p2[2];
                const std::size_t termsBefore = kBand ? band->terms.size() : 0;
                const bool flat = (triangleFlags & kFlatTriangle) ||
                                  std::fabs(z0 - z1) + std::fabs(z1 - z2) < kFlatHeightSpread;
                if (flat) {
                    // A flat triangle's depths are summed on their own, then added.
                    const double before = cutter.sum;
                    cutter.sum = 0.0;
                    CutFlat<kBand>(cutter, t, s, bounded, top);
                    cutter.sum = before + cutter.sum;
                } else {
                    float reachTop = INFINITY;
                    if (skipAbove && cutter.skipRows && !std::isnan(group.enough[k]) &&
                        s.c.v - s.a.v >= kEndingRows) {
                        reachTop =
                            HighestReached(cells.u0, cells.v0, cells.u1, cells.v1, group.enough[k]);
                    }
                    CutSloped<kBand>(cutter, t, s, bounded, top, reachTop);
                }
                if constexpr (kBand) {
                    if (band->terms.size() != termsBefore) {
                        const std::int32_t own = place + k;
                        band->triangles.push_back(
                            band->places.empty() ? own
                                                 : band->places[static_cast<std::size_t>(own)]);
                        band->flat.push_back(flat ? 1 : 0);
                        band->starts.push_back(static_cast<std::uint32_t>(termsBefore));
                    }
                }
                if (cutter.lowered) lowered.Add(cells);
            }
        }
    }

    if (flags) *flags = cutter.flags;
    StoreOutputs(cutter, depthOut, contactOut, hardCountOut);
    if constexpr (kBand) {
        // Only the band's rows were lowered; the marking reaches a row beyond the box.
        lowered.v0 = std::max(lowered.v0, static_cast<float>(band->firstRow) + 1.0f);
        lowered.v1 = std::min(lowered.v1, static_cast<float>(band->lastRow) - 1.0f);
    }
    if (!lowered.Empty()) MarkTilesLowered(lowered.u0, lowered.v0, lowered.u1, lowered.v1);
    const double cellArea = static_cast<double>(Header().pitchX) * Header().pitchY;
    if (stats) sums->StoreInto(*stats, cellArea);
    return static_cast<float>(cutter.sum * cellArea);
}

double KvZmap2::CutFlatTriangle(const KvPolTriangle& triangle, std::uint32_t triangleFlags,
                                std::uint32_t cutCode, int mode, float tolerance, float* depthOut,
                                std::uint32_t* flagsOut, CutSums* sums, std::int32_t* contactOut,
                                std::int32_t* hardCountOut) {
    CellCutter<> cutter{GridFrame(*this, heights_.data()), cutCode, tolerance, sums};
    cutter.flags = flagsOut ? *flagsOut : 0;
    // Without a depth output nothing reads the depth: any start will do.
    cutter.depth = depthOut ? *depthOut : kNoDepth;
    cutter.hardCount = hardCountOut ? *hardCountOut : 0;
    cutter.depthWanted = depthOut != nullptr;
    cutter.SetTriangle(triangleFlags);
    const SortedTriangle s = cutter.grid.ToSortedGrid(triangle);
    CutFlat(cutter, triangle, s, IsBounded(mode), ScanTop(GetMaxZ(), tolerance));
    if (flagsOut) *flagsOut = cutter.flags;
    StoreOutputs(cutter, depthOut, contactOut, hardCountOut);
    if (cutter.lowered) {
        MarkTilesLowered(std::min({s.a.u, s.b.u, s.c.u}), s.a.v, std::max({s.a.u, s.b.u, s.c.u}),
                         s.c.v);
    }
    return cutter.sum;
}

float KvZmap2::HighestReached(float u0, float v0, float u1, float v1, double enough) {
    const double rows = static_cast<double>(v1) - v0 + 2.0;
    const double largest = std::max({std::fabs(u0), std::fabs(u1), std::fabs(v0), std::fabs(v1)});
    if (!(kReachMargin + rows * largest * 0x1p-22 < 1.0)) return INFINITY;
    return HighestInCells(u0 - kReachedCells, v0 - kReachedCells, u1 + kReachedCells,
                          v1 + kReachedCells, static_cast<float>(enough));
}

void KvZmap2::AddDepthLayers(float depth, CutSums& sums) {
    if (depth > sums.maxDepth) sums.maxDepth = depth;
    if (!sums.layersWanted) return;
    const float thickness = sums.layerThickness;
    if (thickness < 1e-6) {
        sums.layers[0] += depth;
        return;
    }
    if (WalkIsExact(depth, thickness)) {
        SpreadExactly(depth, thickness, sums);
        return;
    }
    // Layer 0 lies at the top of the cell's material; each layer takes at most the thickness
    // and depth beyond the last layer is not counted.
    float rest = depth;
    for (double& layer : sums.layers) {
        layer += rest < thickness ? rest : thickness;
        rest = rest < thickness ? 0.0f : rest - thickness;
        if (rest < kLayerRest) break;
    }
}
