// Geometric queries of the Z-map (leaving the grid, highest material under a rectangle,
// interpolated height, snapping picked points) and the growing and union of maps.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/KvZmap2.h"

namespace {

// Starting value of the height search; it is also what the caller gets back when no material is
// found, so the result must be tested before the height is used.
constexpr float kNoHeight = -1000000.0f;
// Indices far outside any grid, still safe to add and subtract in int.
constexpr double kIndexLimit = 1 << 30;

// round(value) half away from zero as an index, clamped far outside the grid; NaN gives lo.
int RoundIndex(double value) {
    const double r = std::round(value);
    // The negated test is also true for NaN, and both clamps come before the cast because
    // converting NaN or an out-of-range double to int is undefined.
    if (!(r > -kIndexLimit)) return static_cast<int>(-kIndexLimit);
    return static_cast<int>(std::min(r, kIndexLimit));
}

// The same with truncation toward zero.
int TruncIndex(double value) {
    // Unlike RoundIndex, -0.7 becomes 0 here and not -1, so the two cannot be swapped near the
    // first row or column.
    const double t = std::trunc(value);
    if (!(t > -kIndexLimit)) return static_cast<int>(-kIndexLimit);
    return static_cast<int>(std::min(t, kIndexLimit));
}

// One corner of the interpolation: value is what gets blended, minZ unless the state is 1, while
// state only decides the return code.
struct Sample {
    float value;
    int state;  // 1 material, -1 empty, 0 outside the grid
};

}  // namespace

// Bit 1 of axes tests X and bit 2 tests Y. The limits are the first and last cell centres: with
// origin 0, 11 cells and pitch 1 the last is 10, so 8.5 with margin 2 reaches 10.5 and is outside,
// while 8 is still inside.
bool KvZmap2::IsOutside(const KvCoordPoint& p, float margin, int axes) const {
    auto outside = [margin](double at, float origin, int count, float pitch) {
        const double last = static_cast<double>(origin) + (count - 1) * static_cast<double>(pitch);
        return at - margin < origin || at + margin > last;
    };
    if ((axes & 1) && outside(p[0].mm, header_.originX, header_.nx, header_.pitchX)) return true;
    if ((axes & 2) && outside(p[1].mm, header_.originY, header_.ny, header_.pitchY)) return true;
    return false;
}

// The corners may come in any order. Returns false, with height at kNoHeight, when there is no
// grid or no material cell in the range.
bool KvZmap2::GetMaxHeightInRect(double margin, const KvCoordPoint& p1, const KvCoordPoint& p2,
                                 float& height) const {
    height = kNoHeight;
    if (!HasGrid()) return false;
    const KvZmapHeader& h = header_;
    const double x0 = std::min(p1[0].mm, p2[0].mm), x1 = std::max(p1[0].mm, p2[0].mm);
    const double y0 = std::min(p1[1].mm, p2[1].mm), y1 = std::max(p1[1].mm, p2[1].mm);
    // Each end goes to the nearest cell centre and is then clamped to the grid. With origin 0,
    // pitch 1 and no margin, 2.4 to 5.4 gives 2 and 5, so columns 2 to 4 are read. A rectangle
    // wholly off the grid leaves the start past the end and the loops do not run.
    const int i0 = std::max(RoundIndex((x0 - margin - h.originX) / h.pitchX), 0);
    const int i1 = std::min(RoundIndex((x1 + margin - h.originX) / h.pitchX), h.nx - 1);
    const int j0 = std::max(RoundIndex((y0 - margin - h.originY) / h.pitchY), 0);
    const int j1 = std::min(RoundIndex((y1 + margin - h.originY) / h.pitchY), h.ny - 1);
    std::span<const float> heights = Heights();
    std::span<const std::uint16_t> codes = Codes();
    bool found = false;
    // The upper ends are left out, as the simulation has always measured.
    for (int iy = j0; iy < j1; ++iy) {
        for (int ix = i0; ix < i1; ++ix) {
            const std::ptrdiff_t i = Index(ix, iy);
            if (codes[i] != ZmapCode::kEmpty && heights[i] > height) {
                height = heights[i];
                found = true;
            }
        }
    }
    return found;
}

// Returns 1 when a material cell takes part, -1 when the cells used are all empty and 0 when the
// grid is left or missing. With 0 the height may be minZ, a distance from the grid or a blend with
// minZ, so check the result before taking it as a surface height.
int KvZmap2::GetHeightAt(float x, float y, float& height, std::uint16_t& code) const {
    const KvZmapHeader& h = header_;
    code = ZmapCode::kEmpty;
    if (!HasGrid()) {
        height = h.minZ;
        return 0;
    }
    const double u = (x - h.originX) / h.pitchX;
    const double v = (y - h.originY) / h.pitchY;
    // Cells past the first or last centre, with 0.4 of a cell tolerated. For 10 columns, 9.3 gives
    // 0 and 12 gives 3, which at pitch 2 is reported as a distance of 6.
    auto beyond = [](double w, int count) {
        if (w < -0.4) return -w;
        if (w > count - 0.6) return w - (count - 1);
        return 0.0;
    };
    const double du = beyond(u, h.nx), dv = beyond(v, h.ny);
    // NaN fails both comparisons in beyond and comes out as 0, so it needs its own test before the
    // casts to int below.
    if (du != 0 || dv != 0 || std::isnan(u) || std::isnan(v)) {
        height = static_cast<float>(std::sqrt(du * du + dv * dv) * h.pitchX);
        return 0;
    }
    // A coordinate within 0.01 of a cell centre is taken as on it.
    auto cell = [](double w, bool& centre) {
        // Adding 0.01 lets a value just short of a centre reach it: 2.995 gives 3 and counts as on
        // the centre. Otherwise floor is used, so -0.3 gives -1 and the fraction 0.7 stays
        // positive.
        const double t = std::trunc(w + 0.01);
        centre = std::abs(t - w) < 0.01;
        return static_cast<int>(centre ? t : std::floor(w));
    };
    bool onU, onV;
    const int iu = cell(u, onU), iv = cell(v, onV);
    const double fu = u - iu, fv = v - iv;
    std::span<const float> heights = Heights();
    std::span<const std::uint16_t> codes = Codes();
    auto inGrid = [&](int ix, int iy) { return ix >= 0 && iy >= 0 && ix < h.nx && iy < h.ny; };
    auto sample = [&](int ix, int iy) -> Sample {
        // Cells outside and empty cells both count as minZ, so the height falls toward minZ beside
        // them. On a row's centre line, a quarter of the way from height 10 to an empty cell with
        // minZ 0, the result is 7.5.
        if (!inGrid(ix, iy)) return {h.minZ, 0};
        const std::ptrdiff_t i = Index(ix, iy);
        if (codes[i] == ZmapCode::kEmpty) return {h.minZ, -1};
        return {heights[i], 1};
    };
    // The code comes from the cell at the lower indices, not the nearest one: 2.9 reports column
    // 2. It can therefore be kEmpty although the function returns 1.
    if (inGrid(iu, iv)) code = codes[Index(iu, iv)];
    Sample s[4];
    double weight[4];
    int n;
    if (onU && onV) {
        s[0] = sample(iu, iv);
        height = s[0].value;
        return s[0].state;
    } else if (onU) {
        s[0] = sample(iu, iv), s[1] = sample(iu, iv + 1);
        weight[0] = 1 - fv, weight[1] = fv;
        n = 2;
    } else if (onV) {
        s[0] = sample(iu, iv), s[1] = sample(iu + 1, iv);
        weight[0] = 1 - fu, weight[1] = fu;
        n = 2;
    } else {
        s[0] = sample(iu, iv), s[1] = sample(iu + 1, iv);
        s[2] = sample(iu, iv + 1), s[3] = sample(iu + 1, iv + 1);
        // The weights add up to 1: fractions 0.25 and 0.5 give 0.375, 0.125, 0.375 and 0.125.
        weight[0] = (1 - fu) * (1 - fv), weight[1] = fu * (1 - fv);
        weight[2] = (1 - fu) * fv, weight[3] = fu * fv;
        n = 4;
    }
    double sum = 0;
    bool outside = false, allEmpty = true;
    for (int k = 0; k < n; ++k) {
        sum += weight[k] * s[k].value;
        outside = outside || s[k].state == 0;
        allEmpty = allEmpty && s[k].state == -1;
    }
    height = static_cast<float>(sum);
    // A corner outside the grid outranks the other states, even when the remaining corners are
    // material.
    if (outside) return 0;
    return allEmpty ? -1 : 1;
}

// Points off the grid or over empty cells are skipped and the hits are packed from the front, so
// out[k] need not belong to in[k], and entries from the returned count on are not written. diff
// keeps its sign and is the deviation of largest size: 0.2 and -0.3 give -0.3.
int KvZmap2::SnapPoints(const std::array<Vec3d, 3>& in, std::array<Vec3d, 3>& out,
                        double& diff) const {
    const KvZmapHeader& h = header_;
    // Keeps the divisions below away from a zero or tiny pitch; this return leaves diff as the
    // caller had it.
    if (h.pitchX < 1e-6f || h.pitchY < 1e-6f) return 0;
    diff = 0;
    if (!HasGrid()) return 0;
    std::span<const float> heights = Heights();
    std::span<const std::uint16_t> codes = Codes();
    int count = 0;
    for (const Vec3d& p : in) {
        // Truncation toward zero: up to 1.5 pitches before the first centre still give 0.
        const int ix = TruncIndex((p[0] - h.originX) / h.pitchX + 0.5);
        const int iy = TruncIndex((p[1] - h.originY) / h.pitchY + 0.5);
        if (ix < 0 || iy < 0 || ix >= h.nx || iy >= h.ny) continue;
        const std::ptrdiff_t i = Index(ix, iy);
        if (codes[i] == ZmapCode::kEmpty) continue;
        const float cellX = ix * h.pitchX + h.originX;
        const float cellY = iy * h.pitchY + h.originY;
        out[count] = {cellX, cellY, heights[i]};
        if (std::abs(p[2] - heights[i]) > std::abs(diff)) diff = p[2] - heights[i];
        ++count;
    }
    return count;
}

int KvZmap2::GrowToBox(const std::array<double, 6>& box) {
    return Grow(box) == Growth::kGrown ? 1 : 0;
}

// The box holds the lowest x, y, z and then the highest. Changes are gathered in a copy of the
// header, so a grid that is too large or cannot be made leaves this map as it was.
KvZmap2::Growth KvZmap2::Grow(const std::array<double, 6>& box) {
    if (!HasGrid()) return Growth::kNoGrid;
    KvZmapHeader h = header_;
    h.baseZ = std::min(h.baseZ, static_cast<float>(box[2]));
    h.maxZ = std::max(h.maxZ, static_cast<float>(box[5]));
    // Taking in 0 and the last index means the grid never shrinks. With origin 0, pitch 1 and 10
    // columns, a box from -2.4 to 12 gives -2 and 12, hence 15 columns.
    const int i0 = std::min(RoundIndex((box[0] - h.originX) / h.pitchX), 0);
    const int j0 = std::min(RoundIndex((box[1] - h.originY) / h.pitchY), 0);
    const int i1 = std::max(RoundIndex((box[3] - h.originX) / h.pitchX), h.nx - 1);
    const int j1 = std::max(RoundIndex((box[4] - h.originY) / h.pitchY), h.ny - 1);
    // Counted in 64 bits because the clamped indices can lie 2^31 apart, which int cannot hold.
    const std::int64_t nx = std::int64_t{i1} - i0 + 1, ny = std::int64_t{j1} - j0 + 1;
    if (nx > kMaxCells || ny > kMaxCells || nx * ny > kMaxCells) return Growth::kTooLarge;
    // The range always includes the old one, so equal counts mean equal ends: only baseZ and maxZ
    // can have changed and the cells stay in place.
    if (nx == h.nx && ny == h.ny) {
        header_ = h;
        return Growth::kGrown;
    }
    Grid grid;
    if (!MakeGrid(nx * ny, grid)) return Growth::kNoMemory;
    std::fill(grid.heights.begin(), grid.heights.end(), h.baseZ);
    std::span<const float> heights = Heights();
    std::span<const std::uint16_t> codes = Codes();
    const std::size_t oldNx = static_cast<std::size_t>(h.nx);
    for (std::int64_t iy = 0; iy < h.ny; ++iy) {
        const std::size_t from = static_cast<std::size_t>(iy) * oldNx;
        // Old cells move by the columns and rows added before them: with i0 = -2 and j0 = 0, old
        // column 0 of row 0 lands at index 2.
        const std::size_t to = static_cast<std::size_t>((iy - j0) * nx - i0);
        std::copy_n(heights.begin() + from, oldNx, grid.heights.begin() + to);
        std::copy_n(codes.begin() + from, oldNx, grid.codes.begin() + to);
    }
    h.nx = static_cast<std::int32_t>(nx);
    h.ny = static_cast<std::int32_t>(ny);
    h.originX += i0 * h.pitchX;
    h.originY += j0 * h.pitchY;
    return AdoptGrid(h, std::move(grid)) ? Growth::kGrown : Growth::kNoMemory;
}

// Returns 1 on success or when the other map has no grid, -1 for differing pitches, kMergeTooLarge
// when the union exceeds the cell limit and 0 when growing fails otherwise. Without a grid here,
// the result is that of CopyFrom.
int KvZmap2::Merge(const KvZmap2& other) {
    if (!HasGrid()) return CopyFrom(other);
    const KvZmapHeader& o = other.header_;
    if (std::abs(o.pitchX - header_.pitchX) > 0.001f ||
        std::abs(o.pitchY - header_.pitchY) > 0.001f) {
        return -1;
    }
    if (!other.HasGrid()) return 1;
    // The extent runs between cell centres, not outer edges, because Grow turns it into cell
    // indices.
    const std::array<double, 6> extent{o.originX,
                                       o.originY,
                                       o.baseZ,
                                       o.originX + (o.nx - 1) * o.pitchX,
                                       o.originY + (o.ny - 1) * o.pitchY,
                                       o.maxZ};
    switch (Grow(extent)) {
        case Growth::kGrown:
            break;
        case Growth::kTooLarge:
            return kMergeTooLarge;
        case Growth::kNoGrid:
        case Growth::kNoMemory:
            return 0;
    }
    const KvZmapHeader& h = header_;
    // Offsets of the other map's first cell in this grid, worked out after Grow because growing
    // can move the origin. The half rounds to the nearest cell, so 4.9999 still gives 5.
    const int di = TruncIndex((o.originX - h.originX) / h.pitchX + 0.5);
    const int dj = TruncIndex((o.originY - h.originY) / h.pitchY + 0.5);
    // The other's columns that land in this grid.
    const int first = std::max(0, -di), last = std::min(o.nx, h.nx - di);
    std::span<float> heights = Heights();
    std::span<std::uint16_t> codes = Codes();
    std::span<const float> otherHeights = other.Heights();
    std::span<const std::uint16_t> otherCodes = other.Codes();
    for (int iy = 0; iy < o.ny; ++iy) {
        const int ty = iy + dj;
        if (ty < 0 || ty >= h.ny) continue;
        const std::ptrdiff_t from = other.Index(0, iy);
        // With a negative di this start lies before the row; only adding ix from first onward
        // brings it back to column 0.
        const std::ptrdiff_t to = Index(di, ty);
        for (int ix = first; ix < last; ++ix) {
            const std::uint16_t code = otherCodes[from + ix];
            if (code == ZmapCode::kEmpty) continue;
            const float height = otherHeights[from + ix];
            // The higher material wins and brings its code along; at equal heights this map keeps
            // its own code.
            if (codes[to + ix] == ZmapCode::kEmpty || height > heights[to + ix]) {
                codes[to + ix] = code;
                heights[to + ix] = height;
            }
        }
    }
    return 1;
}
