/*
 * Builds a list of triangles and quads that shows a height map as a solid, or the space between
 * two height maps, and finds the item under a given point. Both builders start with StartGrid,
 * which empties the list, chooses the block size and reserves room, then turn the codes at the
 * four corners of each block into a 4-bit mask that selects the items to add. Items hold cell
 * indices and upper/lower flags instead of coordinates, so positions are worked out later from the
 * maps' current heights and the compare_ flag of the last build. Both maps must therefore stay as
 * they were built for as long as the list is used.
 */
#include "geometry/KvZmapPolygon.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "geometry/KvZmap2.h"
#include "platform/Beside.h"

namespace {

constexpr std::uint16_t kCompareBurr = 115;  // within the tolerance
constexpr std::uint16_t kCompareBoth = 5;    // both sides without stock

// Compares the whole code, so a code with further bits set does not match unless the caller first
// reduces it to its class, as DisplayCode does.
bool IsPriority(std::uint16_t code) {
    return code == ZmapCode::kJig || code == ZmapCode::kHard;
}

// The corner chosen by height: a first, replaced by a later one that is non-empty (as the
// test says) and higher (or lower); ties keep the earlier.
template <typename Usable, typename Better>
std::uint16_t ChooseCorner(std::uint16_t a, std::uint16_t b, std::uint16_t c, float ha, float hb,
                           float hc, Usable usable, Better better) {
    // An unusable choice is replaced whatever the heights are. With NonEmpty and Higher, codes 0,
    // 3, 4 at heights 9, 2, 5 go from 0 to 3 and then to 4, since 5 is above 2; the 9 of the empty
    // corner plays no part. When no corner is usable the result is c.
    std::uint16_t chosen = a;
    float h = ha;
    if (!usable(chosen) || (usable(b) && better(hb, h))) {
        chosen = b;
        h = hb;
    }
    if (!usable(chosen) || (usable(c) && better(hc, h))) chosen = c;
    return chosen;
}

bool NonEmpty(std::uint16_t code) {
    return code != 0;
}
bool HasClass(std::uint16_t code) {
    return (code & 7) != 0;
}
bool Higher(float x, float than) {
    return x > than;
}
bool Lower(float x, float than) {
    return x < than;
}

}  // namespace

namespace ZmapDisplay {

// Reduces an ordinary map's code to jig, hard, plain stock or empty, which is how the base corners
// lose their marks. A comparison map's codes are results in themselves and pass through unchanged.
std::uint16_t DisplayCode(const KvZmapHeader& header, std::uint16_t code) {
    if (header.mapKind == 2) return code;
    const std::uint16_t cls = ZmapCode::ClassOf(code);
    if (IsPriority(cls)) return cls;
    return cls != 0 ? ZmapCode::kStock : 0;
}

// In a comparison map 5 beats 1, and both beat height, the same ranking as in GetRegionCode;
// otherwise the highest non-empty corner wins. An ordinary map normally takes the lowest non-empty
// corner, and the highest only when all corners are marked, one is jig or hard, or displayOption
// is 1.
std::uint16_t MergeDisplayCode(const KvZmapHeader& header, std::uint16_t a, std::uint16_t b,
                               std::uint16_t c, float ha, float hb, float hc) {
    if (header.mapKind == 2) {
        if (a == 5 || b == 5 || c == 5) return 5;
        if (a == 1 || b == 1 || c == 1) return 1;
        return ChooseCorner(a, b, c, ha, hb, hc, NonEmpty,
                            [&](float x, float than) { return than < x; });
    }
    const bool allMarked =
        a >= ZmapCode::kFirstMarked && b >= ZmapCode::kFirstMarked && c >= ZmapCode::kFirstMarked;
    if (allMarked || IsPriority(a) || IsPriority(b) || IsPriority(c) || header.displayOption == 1) {
        return ChooseCorner(a, b, c, ha, hb, hc, NonEmpty, Higher);
    }
    return ChooseCorner(a, b, c, ha, hb, hc, NonEmpty, Lower);
}

std::uint16_t MergeDisplayCode2(const KvZmapHeader& header, std::uint16_t a, std::uint16_t b,
                                std::uint16_t c, float ha, float hb, float hc) {
    if (header.mapKind == 2) {
        const std::uint16_t chosen = ChooseCorner(a, b, c, ha, hb, hc, HasClass, Higher);
        // The class comes from the chosen corner but the high-byte marks from all three. Codes
        // 0x0101, 0x0203, 0x0400 at heights 1, 2, 3 choose the second, as the third has no class,
        // and give 0x0703. Bits 3 to 7 are dropped, so 115 becomes 3.
        return static_cast<std::uint16_t>((chosen & 7) | ((a | b | c) & 0xFF00));
    }
    const bool allMarked =
        a >= ZmapCode::kFirstMarked && b >= ZmapCode::kFirstMarked && c >= ZmapCode::kFirstMarked;
    return ChooseCorner(a, b, c, ha, hb, hc, NonEmpty, allMarked ? Lower : Higher);
}

// Ranks by kind before position: a jig in the last corner beats a hard code in the first, and both
// beat a steep mark. The corner's full code is returned, marks included. When nothing matches, the
// header's default replaces even a non-empty corner code.
std::uint16_t PickPriorityCode(const KvZmapHeader& header, std::uint16_t a, std::uint16_t b,
                               std::uint16_t c) {
    for (std::uint16_t cls : {ZmapCode::kJig, ZmapCode::kHard}) {
        for (std::uint16_t code : {a, b, c}) {
            if (ZmapCode::ClassOf(code) == cls) return code;
        }
    }
    for (std::uint16_t code : {a, b, c}) {
        if (code & ZmapCode::kSteepMark) return code;
    }
    return static_cast<std::uint16_t>(header.defaultCode);
}

// Three plain 1 codes stay 1; otherwise the first marked corner in argument order replaces the
// code chosen earlier, which survives only when no corner is marked.
std::uint16_t PickCutCode(std::uint16_t code, std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    if (a == 1 && b == 1 && c == 1) return 1;
    for (std::uint16_t k : {a, b, c}) {
        if (k >= ZmapCode::kFirstMarked) return k;
    }
    return code;
}

// Covers x0..x1-1 and y0..y1-1. A single 5 settles the block and a single 1 outranks all other
// codes; failing both, the first cell speaks for the block, so the range must contain at least one
// cell.
std::uint16_t GetRegionCode(const KvZmap2& map, int x0, int x1, int y0, int y1) {
    const auto codes = map.Codes();
    bool stock = false;
    for (int iy = y0; iy < y1; ++iy) {
        for (int ix = x0; ix < x1; ++ix) {
            const std::uint16_t code = codes[map.Index(ix, iy)];
            if (code == 5) return 5;
            stock = stock || code == 1;
        }
    }
    return stock ? 1 : codes[map.Index(x0, y0)];
}

}  // namespace ZmapDisplay

// The i and j bounds are cell indices and both ends are included, because cells serve as mesh
// corners: cells 0..4 make four blocks at dx = 1. dx and dy are the block size in cells.
struct KvZmapPolygon::Grid {
    int i0 = 0, i1 = 0, j0 = 0, j1 = 0, dx = 1, dy = 1;
};

// Clearing keeps the vector's storage, so capacity_ remains valid for the next build. The count in
// the map's header is reset with it to keep the two in step.
void KvZmapPolygon::Clear() {
    items_.clear();
    map_.Header().displayPolygonCount = 0;
}

// Clears before any check, so a refused build leaves an empty list and not the previous mesh. It
// also records in compare_ what the lower corners of the coming items refer to.
bool KvZmapPolygon::StartGrid(const Range& range, bool compare, Grid& g) {
    Clear();
    compare_ = compare;
    const KvZmapHeader& h = map_.Header();
    // The pitches are divisors below; this also turns away negative ones.
    if (h.pitchX < 1e-6f || h.pitchY < 1e-6f || !map_.HasGrid()) return false;
    g.i0 = 0;
    g.i1 = h.nx - 1;
    g.j0 = 0;
    g.j1 = h.ny - 1;
    if (range.window) {
        // Adding 0.5 before truncation picks the nearest cell: with origin 0 and pitch 2, x0 = 5
        // gives 2.5 + 0.5 and so cell 3. Only the low ends are held at 0 and only the high ends at
        // the last cell; a window wholly outside the map ends up reversed or empty and is refused
        // below.
        g.i0 = std::max(0, static_cast<int>((range.x0 - h.originX) / h.pitchX + 0.5));
        g.i1 = static_cast<int>((range.x1 - h.originX) / h.pitchX + 0.5);
        if (g.i1 >= h.nx) g.i1 = h.nx - 1;
        g.j0 = std::max(0, static_cast<int>((range.y0 - h.originY) / h.pitchY + 0.5));
        g.j1 = static_cast<int>((range.y1 - h.originY) / h.pitchY + 0.5);
        if (g.j1 >= h.ny) g.j1 = h.ny - 1;
    }
    if (!(g.i0 < g.i1 && g.j0 < g.j1)) return false;
    const std::int64_t w = g.i1 - g.i0;
    const std::int64_t d = g.j1 - g.j0;
    std::int64_t needed = 0;
    const int s = range.step;
    if (s < 2) {
        g.dx = g.dy = 1;
        // The most a build can add: four items per block (two for the top and two for the base, or
        // the pieces of a cut block) and two per block edge on the border. A grid of 10 by 10
        // blocks needs 4 * (100 + 10 + 10) = 480.
        needed = 4 * (w * d + w + d);
    } else {
        // Here step is the largest number of blocks wanted along a side, not a cell count. With w
        // = 99 and s = 10, dx is 109 / 10 = 10, giving ten blocks, the last one nine cells wide.
        g.dx = std::max(1, static_cast<int>((w + s) / s));
        g.dy = std::max(1, static_cast<int>((d + s) / s));
        const std::int64_t across = (w + 1) / g.dx;
        // The same bound as for single cells, with the number of blocks on each side rounded up.
        needed = 4 * (((d + 1) / g.dy + 1) * (across + 2) + across + 1);
    }
    cellSize_ = static_cast<float>(g.dx * h.pitchX);
    // Storage only grows. The old block is released before the new one is requested, so both need
    // not fit at once; if that fails, capacity_ drops to 0 so that Put accepts nothing and the
    // next build tries again.
    if (capacity_ < static_cast<std::size_t>(needed)) {
        try {
            items_.clear();
            items_.shrink_to_fit();
            items_.reserve(static_cast<std::size_t>(needed));
            capacity_ = static_cast<std::size_t>(needed);
        } catch (const std::bad_alloc&) {
            capacity_ = 0;
            return false;
        }
    }
    return true;
}

// The unused fourth corner is filled with zeros and the last field, 0 here and 1 for a quad, tells
// readers to ignore it.
int KvZmapPolygon::AddTriangle(std::uint16_t code, std::array<std::int32_t, 3> cells,
                               std::array<std::uint8_t, 3> lower) {
    Sink sink{items_, capacity_};
    return Counted(
        Put(sink, {{cells[0], cells[1], cells[2], 0}, {lower[0], lower[1], lower[2], 0}, code, 0}));
}

int KvZmapPolygon::AddQuad(std::uint16_t code, std::array<std::int32_t, 4> cells,
                           std::array<std::uint8_t, 4> lower) {
    Sink sink{items_, capacity_};
    return Counted(Put(sink, {cells, lower, code, 1}));
}

// Only code that writes straight into items_ passes through here. The overloads taking a Sink
// leave the header alone, which lets bands run on several threads without sharing a counter.
int KvZmapPolygon::Counted(int added) {
    map_.Header().displayPolygonCount += added;
    return added;
}

// A full sink drops the item and reports 0, so sums of the return values match what was really
// stored.
int KvZmapPolygon::Put(Sink& sink, const KvZmapItem& item) {
    if (sink.items.size() >= sink.capacity) return 0;
    sink.items.push_back(item);
    return 1;
}

int KvZmapPolygon::AddTriangle(std::uint16_t code, const Vertex& a, const Vertex& b,
                               const Vertex& c) {
    return AddTriangle(code, {a.cell, b.cell, c.cell}, {a.lower, b.lower, c.lower});
}

int KvZmapPolygon::AddTriangle(Sink& sink, std::uint16_t code, const Vertex& a, const Vertex& b,
                               const Vertex& c) {
    return Put(sink, {{a.cell, b.cell, c.cell, 0}, {a.lower, b.lower, c.lower, 0}, code, 0});
}

int KvZmapPolygon::AddQuadMerged(const Vertex& p, const Vertex& q, const Vertex& r, const Vertex& s,
                                 bool flag, bool secondForm) {
    Sink sink{items_, capacity_};
    return Counted(AddQuadMerged(sink, p, q, r, s, flag, secondForm));
}

// The corners go round the quad in order p, q, r, s. Equal codes give one quad; differing codes
// give two triangles, each with its own merged code. The flag asks for the priority code, and
// secondForm selects MergeDisplayCode2. The result can be 0, 1 or 2 items.
int KvZmapPolygon::AddQuadMerged(Sink& sink, const Vertex& p, const Vertex& q, const Vertex& r,
                                 const Vertex& s, bool flag, bool secondForm) {
    const KvZmapHeader& h = map_.Header();
    const bool comparisonMap = h.mapKind == 2;
    if (p.code == q.code && p.code == r.code && p.code == s.code) {
        const std::uint16_t code = flag && (secondForm || !comparisonMap)
                                       ? ZmapDisplay::PickPriorityCode(h, p.code, q.code, r.code)
                                       : p.code;
        return Put(
            sink,
            {{p.cell, q.cell, r.cell, s.cell}, {p.lower, q.lower, r.lower, s.lower}, code, 1});
    }
    // Recognises a side wall by its corner order, two upper and then two lower, so callers must
    // pass walls that way round for the cut code to be applied.
    const bool wall = !p.lower && !q.lower && r.lower && s.lower;
    // Splits along the diagonal whose ends differ less in height. Heights 5, 1, 5, 2 for p, q, r,
    // s give 0 against 1, so the split runs from p to r. All four possible triangles keep the
    // quad's turning direction.
    const bool alongPR = std::fabs(p.height - r.height) <= std::fabs(q.height - s.height);
    const std::array<const Vertex*, 3> first = alongPR ? std::array<const Vertex*, 3>{&p, &r, &s}
                                                       : std::array<const Vertex*, 3>{&p, &q, &s};
    const std::array<const Vertex*, 3> second = alongPR ? std::array<const Vertex*, 3>{&p, &q, &r}
                                                        : std::array<const Vertex*, 3>{&s, &q, &r};
    int added = 0;
    for (const auto& t : {first, second}) {
        const Vertex &a = *t[0], &b = *t[1], &c = *t[2];
        std::uint16_t code = secondForm
                                 ? ZmapDisplay::MergeDisplayCode2(h, a.code, b.code, c.code,
                                                                  a.height, b.height, c.height)
                                 : ZmapDisplay::MergeDisplayCode(h, a.code, b.code, c.code,
                                                                 a.height, b.height, c.height);
        // A merged code of 0 means nothing is there to show, so half a quad may be left out.
        if (code == 0) continue;
        // Order matters: the cut code comes last, so on a wall a marked corner overrides the
        // priority code. Comparison maps keep their merged result.
        if (!comparisonMap) {
            if (flag) code = ZmapDisplay::PickPriorityCode(h, a.code, b.code, c.code);
            if (wall) code = ZmapDisplay::PickCutCode(code, a.code, b.code, c.code);
        }
        added += AddTriangle(sink, code, a, b, c);
    }
    return added;
}

// Marks of the cells a coarse block covers are carried to its corner, so that a collision
// stays visible however coarse the mesh.
std::uint16_t KvZmapPolygon::CornerCode(int ix, int iy, int dx, int dy, bool compare) const {
    // Read through the const accessor, since several bands call this on the same map at once.
    const auto codes = std::as_const(map_).Codes();
    std::uint16_t code = codes[map_.Index(ix, iy)];
    // A block of one cell has its corner's code (the rule below gives it back as it is).
    if (code >= ZmapCode::kFirstMarked || (dx == 1 && dy == 1)) return code;
    const KvZmapHeader& h = map_.Header();
    // The block is clipped at the map's edge, not at the window's, so marks just beyond a window
    // can still reach its last corners.
    const int xEnd = std::min(ix + dx, h.nx);
    const int yEnd = std::min(iy + dy, h.ny);
    for (int y = iy; y < yEnd; ++y) {
        for (int x = ix; x < xEnd; ++x) {
            const std::uint16_t cell = codes[map_.Index(x, y)];
            // This can turn an empty corner into a filled one: code 0 over a cell with 0x0104
            // becomes 0x0100, and the callers' masks then count that corner.
            code |= cell & 0xFF00;
            if (compare && ZmapCode::ClassOf(cell) == ZmapCode::kStock) {
                // For comparison, one stock cell anywhere in the block gives the corner class 1
                // while the marks gathered so far are kept.
                code = static_cast<std::uint16_t>((code & ~ZmapCode::kClassMask) | 1);
            }
        }
    }
    return code;
}

// Handles the blocks whose first column lies in xFrom..xTo-1. Corner A is (xa, ya), B is (xa, yb),
// C is (xb, ya) and D is (xb, yb). It reads the map and writes only to the given sink, which is
// what lets BuildMesh run it for several bands at once; border walls are still judged against the
// whole grid g, so no walls appear between bands.
int KvZmapPolygon::BuildMeshColumns(const Grid& g, int xFrom, int xTo, bool withBase, Sink& sink) {
    const KvZmapHeader& h = map_.Header();
    const bool comparisonMap = h.mapKind == 2;
    // Read only: the bands share the map (the writing accessor would mark its tiles stale).
    const auto heights = std::as_const(map_).Heights();
    const float base = h.baseZ;
    int added = 0;
    for (int xa = xFrom; xa < xTo; xa += g.dx) {
        // The last block may be narrower; clipping makes xb equal g.i1 exactly, which the border
        // test below relies on.
        const int xb = std::min(xa + g.dx, g.i1);
        for (int ya = g.j0; ya < g.j1; ya += g.dy) {
            const int yb = std::min(ya + g.dy, g.j1);
            const std::int32_t ia = static_cast<std::int32_t>(map_.Index(xa, ya));
            const std::int32_t ib = static_cast<std::int32_t>(map_.Index(xa, yb));
            const std::int32_t ic = static_cast<std::int32_t>(map_.Index(xb, ya));
            const std::int32_t id = static_cast<std::int32_t>(map_.Index(xb, yb));
            const std::uint16_t ca = CornerCode(xa, ya, g.dx, g.dy, false);
            const std::uint16_t cb = CornerCode(xa, yb, g.dx, g.dy, false);
            const std::uint16_t cc = CornerCode(xb, ya, g.dx, g.dy, false);
            const std::uint16_t cd = CornerCode(xb, yb, g.dx, g.dy, false);
            // A comparison map's first corner stands for the whole block.
            const std::uint16_t codeA =
                comparisonMap ? ZmapDisplay::GetRegionCode(map_, xa, xb, ya, yb) : ca;
            const Vertex at{ia, 0, heights[ia], ca}, bt{ib, 0, heights[ib], cb},
                ct{ic, 0, heights[ic], cc}, dt{id, 0, heights[id], cd};
            const Vertex ab{ia, 1, base, ZmapDisplay::DisplayCode(h, ca)},
                bb{ib, 1, base, ZmapDisplay::DisplayCode(h, cb)},
                cbv{ic, 1, base, ZmapDisplay::DisplayCode(h, cc)},
                db{id, 1, base, ZmapDisplay::DisplayCode(h, cd)};
            // Bits 1, 2, 4, 8 stand for A, B, C, D, so A, B and C filled with D empty give 7. Bit
            // A uses the block's code, while the vertex itself keeps the corner's own code.
            const int mask =
                (codeA != 0 ? 1 : 0) | (cb != 0 ? 2 : 0) | (cc != 0 ? 4 : 0) | (cd != 0 ? 8 : 0);
            switch (mask) {
                case 15:
                    // Seen from above, the top runs counter-clockwise and the base below it
                    // clockwise, so both face out of the solid.
                    added += AddQuadMerged(sink, at, ct, dt, bt, false, false);
                    if (withBase) added += AddQuadMerged(sink, ab, bb, db, cbv, false, false);
                    // Full blocks get walls only on the grid's border, which may be the edge of a
                    // window; towards emptier neighbours the other cases supply the wall.
                    if (xa == g.i0) {
                        added += AddQuadMerged(sink, at, bt, bb, ab, true, false);
                    } else if (xb == g.i1) {
                        added += AddQuadMerged(sink, dt, ct, cbv, db, true, false);
                    }
                    if (ya == g.j0) {
                        added += AddQuadMerged(sink, ct, at, ab, cbv, true, false);
                    } else if (yb == g.j1) {
                        added += AddQuadMerged(sink, bt, dt, db, bb, true, false);
                    }
                    break;
                // With one corner empty, half the block remains: a triangle above, one below if
                // the base is wanted, and a wall along the diagonal facing the empty corner. The
                // code comes from one fixed corner and is not merged.
                case 7:  // A, B, C
                    added += AddTriangle(sink, codeA, at, bt, ct);
                    if (withBase) added += AddTriangle(sink, codeA, ab, cbv, bb);
                    added += AddQuadMerged(sink, bt, ct, cbv, bb, false, false);
                    break;
                case 11:  // A, B, D
                    added += AddTriangle(sink, cb, at, dt, bt);
                    if (withBase) added += AddTriangle(sink, cb, ab, bb, db);
                    added += AddQuadMerged(sink, dt, at, ab, db, false, false);
                    break;
                case 13:  // A, C, D
                    added += AddTriangle(sink, cc, at, ct, dt);
                    if (withBase) added += AddTriangle(sink, cc, ab, db, cbv);
                    added += AddQuadMerged(sink, at, dt, db, ab, false, false);
                    break;
                case 14:  // B, C, D
                    added += AddTriangle(sink, cd, ct, dt, bt);
                    if (withBase) added += AddTriangle(sink, cd, cbv, bb, db);
                    added += AddQuadMerged(sink, ct, bt, bb, cbv, false, false);
                    break;
                // Two filled corners on one edge enclose no area, so the block adds just the wall
                // on that edge, facing its empty side. It closes the solid of the neighbour
                // sharing the edge.
                case 3:
                    added += AddQuadMerged(sink, bt, at, ab, bb, true, false);
                    break;
                case 5:
                    added += AddQuadMerged(sink, at, ct, cbv, ab, true, false);
                    break;
                case 10:
                    added += AddQuadMerged(sink, dt, bt, bb, db, true, false);
                    break;
                case 12:
                    added += AddQuadMerged(sink, ct, dt, db, cbv, true, false);
                    break;
                // A single filled corner, or two diagonally opposite ones (masks 6 and 9), adds
                // nothing.
                default:
                    break;
            }
        }
    }
    return added;
}

int KvZmapPolygon::BuildMesh(const Range& range, bool topOnly) {
    Grid g;
    if (!StartGrid(range, false, g)) return 0;
    // Bands of columns on threads of their own for a large grid, each into items of its own,
    // joined in their order: the items are those of one pass over the columns.
    const int columns = (g.i1 - g.i0 + g.dx - 1) / g.dx;
    // Both counts round up: cells 0..10 with dx = 4 make three columns of blocks, starting at 0, 4
    // and 8.
    const auto blocks = static_cast<std::int64_t>(columns) * ((g.j1 - g.j0 + g.dy - 1) / g.dy);
    const int bands = blocks < kBlocksPerBand
                          ? 1
                          : static_cast<int>(std::min<std::int64_t>(
                                {kMostBands, blocks / kBlocksPerBand, std::int64_t{columns},
                                 std::int64_t{std::max(1u, std::thread::hardware_concurrency())}}));
    // Bands begin on whole blocks, so the mesh does not depend on their number. Ten columns in
    // three bands start at columns 0, 3 and 6. The product is taken in 64 bits.
    const auto bandStart = [&](int band) {
        return g.i0 + static_cast<int>(static_cast<std::int64_t>(columns) * band / bands) * g.dx;
    };
    // Sized before any band starts, because the bands hold references to these vectors and a later
    // resize could move them.
    bandItems_.resize(static_cast<std::size_t>(std::max(bands - 1, 0)));
    std::vector<std::future<void>> later;
    for (int band = 1; band < bands; ++band) {
        std::vector<KvZmapItem>& items = bandItems_[static_cast<std::size_t>(band - 1)];
        items.clear();
        const auto build = [this, &g, &items, from = bandStart(band), to = bandStart(band + 1),
                            withBase = !topOnly, capacity = capacity_] {
            // Each band may fill up to the full capacity on its own; the limit on the total is
            // applied when the bands are joined.
            Sink sink{items, capacity};
            BuildMeshColumns(g, from, to, withBase, sink);
        };
        later.push_back(vq::RunBeside(build));
    }
    Sink sink{items_, capacity_};
    int added = 0;
    try {
        // The first band runs on the calling thread, straight into items_, so a small grid needs
        // no other thread.
        added = BuildMeshColumns(g, g.i0, bandStart(1), !topOnly, sink);
        for (std::size_t band = 0; band < later.size(); ++band) {
            // Waits for the band and passes on an exception thrown in it.
            later[band].get();
            const std::vector<KvZmapItem>& items = bandItems_[band];
            // Taking the smaller value first keeps the unsigned subtraction from wrapping if the
            // list is already at its limit.
            const std::size_t room = capacity_ - std::min(capacity_, items_.size());
            const std::size_t taken = std::min(room, items.size());
            items_.insert(items_.end(), items.begin(),
                          items.begin() + static_cast<std::ptrdiff_t>(taken));
            added += static_cast<int>(taken);
        }
    } catch (...) {
        // The other bands still use g and the band vectors, so they must finish before this frame
        // unwinds. Futures already read by get() are no longer valid and are passed over.
        for (std::future<void>& band : later) {
            if (band.valid()) band.wait();
        }
        Clear();
        throw;
    }
    return Counted(added);
}

// Shows where this map lies above the second by more than the tolerance (mode 0) or below it by
// more than that (mode 1). Corners within the tolerance get the burr code, or vanish when hide is
// set. Both maps need the same nx and ny because one cell index addresses both. Some heights of
// the second map may be changed, which is why it is not const.
int KvZmapPolygon::BuildCompareMesh(KvZmap2& second, int mode, bool hide, double tolerance,
                                    const Range& range) {
    Grid g;
    if (!StartGrid(range, true, g)) return 0;
    if (second.Header().nx != map_.Header().nx || second.Header().ny != map_.Header().ny ||
        !second.HasGrid()) {
        return 0;
    }
    const KvZmapHeader& h = map_.Header();
    const bool comparisonMap = h.mapKind == 2;
    const auto heights = map_.Heights();
    const auto otherHeights = second.Heights();
    const auto otherCodes = second.Codes();
    const std::uint16_t within = hide ? 0 : kCompareBurr;
    int added = 0;
    for (int xa = g.i0; xa < g.i1; xa += g.dx) {
        const int xb = std::min(xa + g.dx, g.i1);
        for (int ya = g.j0; ya < g.j1; ya += g.dy) {
            const int yb = std::min(ya + g.dy, g.j1);
            const std::array<std::int32_t, 4> idx{static_cast<std::int32_t>(map_.Index(xa, ya)),
                                                  static_cast<std::int32_t>(map_.Index(xa, yb)),
                                                  static_cast<std::int32_t>(map_.Index(xb, ya)),
                                                  static_cast<std::int32_t>(map_.Index(xb, yb))};
            const std::array<std::array<int, 2>, 4> at{{{xa, ya}, {xa, yb}, {xb, ya}, {xb, yb}}};
            std::array<std::uint16_t, 4> c{}, o{};
            std::array<float, 4> hk{};
            for (int k = 0; k < 4; ++k) {
                c[k] = CornerCode(at[k][0], at[k][1], g.dx, g.dy, true);
                o[k] = otherCodes[idx[k]];
                hk[k] = heights[idx[k]];
            }
            if (comparisonMap) c[0] = ZmapDisplay::GetRegionCode(map_, xa, xb, ya, yb);
            // Worked out before the loop below rewrites c and o, so one corner's result cannot
            // affect the decision for the others.
            const bool allSolid =
                std::all_of(c.begin(), c.end(), [](auto v) { return ZmapCode::ClassOf(v) > 3; }) ||
                std::all_of(o.begin(), o.end(), [](auto v) { return ZmapCode::ClassOf(v) > 3; });
            const std::uint16_t v = allSolid ? kCompareBoth : 0;
            for (int k = 0; k < 4; ++k) {
                const double above = static_cast<double>(hk[k]) - otherHeights[idx[k]];
                // With a tolerance of 0.1, heights 5.05 over 5.0 are within it, 5.3 over 5.0 keep
                // their codes, and 5.0 over 5.2 go to the branch for a surface at or below the
                // other.
                if (mode == 0) {
                    if (above > 0 && above <= tolerance) {
                        if (c[k]) c[k] = within;
                        if (o[k]) o[k] = within;
                    } else if (above <= 0) {
                        if (ZmapCode::ClassOf(c[k]) < 4 && ZmapCode::ClassOf(o[k]) < 4) {
                            c[k] = o[k] = 0;
                        } else {
                            // Lowers the second map's cell to one pitch under this surface, giving
                            // the block a thickness to draw. The new height stays in the caller's
                            // map, where VertexPosition reads it later.
                            otherHeights[idx[k]] = hk[k] - h.pitchX;
                            c[k] = o[k] = v;
                        }
                    }
                } else if (mode == 1) {
                    if (-above <= tolerance) {
                        if (c[k]) c[k] = within;
                        if (o[k]) o[k] = within;
                    }
                    // Runs after the tolerance test so that it overrides the burr code. With a
                    // tolerance of 0.1, a surface 0.05 below the other is burr, one 0.3 below
                    // keeps its codes, and one level or above is emptied.
                    if (-above <= 0) c[k] = o[k] = 0;
                }
                // After this a filled c[k] implies a filled o[k], so the mask can be taken from c
                // alone.
                if (o[k] == 0) c[k] = 0;
            }
            std::array<Vertex, 4> top, low;
            for (int k = 0; k < 4; ++k) {
                top[k] = {idx[k], 0, hk[k], c[k]};
                // Reads the height again, so a cell lowered above is seen at its new level.
                low[k] = {idx[k], 1, otherHeights[idx[k]], o[k]};
            }
            const auto& [At, Bt, Ct, Dt] = top;
            const auto& [Ab, Bb, Cb, Db] = low;
            auto g4 = [&](int k) { return otherHeights[idx[k]]; };
            // Picks the code of the corner highest on this map; equal heights keep the earlier
            // corner. The cut blocks use it for both their upper and lower triangle.
            auto highest = [&](int k1, int k2, int k3) {
                int best = k1;
                for (int k : {k2, k3}) {
                    if (hk[k] > hk[best]) best = k;
                }
                return c[best];
            };
            // Border and single-edge walls merge codes by the second form, which keeps the marks
            // of all corners in a comparison map; the diagonal walls of cut blocks use the first
            // form through wall1.
            auto wall2 = [&](const Vertex& p, const Vertex& q, const Vertex& r, const Vertex& s) {
                return AddQuadMerged(p, q, r, s, false, true);
            };
            auto wall1 = [&](const Vertex& p, const Vertex& q, const Vertex& r, const Vertex& s) {
                return AddQuadMerged(p, q, r, s, false, false);
            };
            const int mask = (c[0] ? 1 : 0) | (c[1] ? 2 : 0) | (c[2] ? 4 : 0) | (c[3] ? 8 : 0);
            switch (mask) {
                case 15:
                    added += AddQuadMerged(At, Ct, Dt, Bt, false, false);
                    added += AddQuadMerged(Ab, Bb, Db, Cb, false, false);
                    if (xa == g.i0) {
                        // When this surface is not above the other at the tested corner, the upper
                        // and lower edges trade places, so the corner order is reversed to keep
                        // the wall facing outwards.
                        added += hk[0] <= g4(0) ? wall2(Bt, At, Ab, Bb) : wall2(At, Bt, Bb, Ab);
                    } else if (xb == g.i1) {
                        added += hk[3] <= g4(3) ? wall2(Ct, Dt, Db, Cb) : wall2(Dt, Ct, Cb, Db);
                    }
                    // The first row's wall is oriented by the far corner D, as the other rows'
                    // walls of the same block would be.
                    if (ya == g.j0) {
                        added += hk[3] <= g4(3) ? wall2(At, Ct, Cb, Ab) : wall2(Ct, At, Ab, Cb);
                    } else if (yb == g.j1) {
                        added += hk[3] <= g4(3) ? wall2(Dt, Bt, Bb, Db) : wall2(Bt, Dt, Db, Bb);
                    }
                    break;
                case 7: {
                    const std::uint16_t code = highest(0, 1, 2);
                    added += AddTriangle(code, At, Bt, Ct) + AddTriangle(code, Ab, Cb, Bb);
                    added += wall1(Bt, Ct, Cb, Bb);
                    break;
                }
                case 11: {
                    const std::uint16_t code = highest(0, 1, 3);
                    added += AddTriangle(code, At, Dt, Bt) + AddTriangle(code, Ab, Bb, Db);
                    added += wall1(Dt, At, Ab, Db);
                    break;
                }
                case 13: {
                    const std::uint16_t code = highest(0, 2, 3);
                    added += AddTriangle(code, At, Ct, Dt) + AddTriangle(code, Ab, Db, Cb);
                    added += wall1(At, Dt, Db, Ab);
                    break;
                }
                case 14: {
                    const std::uint16_t code = highest(1, 2, 3);
                    added += AddTriangle(code, Ct, Dt, Bt) + AddTriangle(code, Cb, Bb, Db);
                    added += wall1(Ct, Bt, Bb, Cb);
                    break;
                }
                case 3:
                    added += wall2(Bt, At, Ab, Bb);
                    break;
                case 5:
                    added += wall2(At, Ct, Cb, Ab);
                    break;
                case 10:
                    added += wall2(Dt, Bt, Bb, Db);
                    break;
                case 12:
                    added += wall2(Ct, Dt, Db, Cb);
                    break;
                default:
                    break;
            }
        }
    }
    // The overloads used here have already added each item to the header's count, so counting
    // again would double it.
    return added;
}

// Undoes the row-by-row index: with nx = 100, cell 205 is column 5 of row 2. After a comparison
// build, pass the same second map, as the index is not checked against it; without one, lower
// corners fall to baseZ.
Vec3d KvZmapPolygon::VertexPosition(std::int32_t cell, bool lower, const KvZmap2* second) const {
    const KvZmapHeader& h = map_.Header();
    const int ix = cell % h.nx;
    const int iy = cell / h.nx;
    double z = map_.Heights()[cell];
    if (lower) z = compare_ && second ? second->Heights()[cell] : h.baseZ;
    return {static_cast<double>(ix) * h.pitchX + h.originX,
            static_cast<double>(iy) * h.pitchY + h.originY, z};
}

namespace {

// Differences of two atan2 angles lie within 360 degrees either way, so one correction is enough:
// 170 minus -170 is 340 and becomes -20.
double Wrap180(double d) {
    if (d < -180.0) return d + 360.0;
    if (d > 180.0) return d - 360.0;
    return d;
}

// An edge whose two ends are seen in opposite directions passes through the point; 0.1 degree is
// allowed either way.
bool NearHalfTurn(double d) {
    return std::fabs(d - 180.0) <= 0.1 || std::fabs(d + 180.0) <= 0.1;
}

}  // namespace

// Tests each item in the XY plane after rotation and keeps the hit whose mean rotated Z is
// greatest. toleranceDepth carries the XY tolerance in and that depth out, so it must be set again
// before each call. Without a hit it returns -1e10, code is 0 and triangle is untouched. Triangle
// corners come back in unrotated map coordinates.
bool KvZmapPolygon::Pick(const KvZmap2* second, const KvMatrix4& matrix, const Vec3d& point,
                         double& toleranceDepth, std::array<Vec3d, 3>& triangle,
                         std::uint16_t& code) const {
    constexpr double kDegrees = 180.0 / 3.141592653589793;
    // The distance test is strict, so a tolerance of zero would miss even a point exactly on a
    // vertex.
    const double tolerance = std::max(toleranceDepth, 1e-12);
    Vec3d p = point;
    matrix.RotateVector(p);
    toleranceDepth = -1e10;
    code = 0;
    bool any = false;
    const auto codes = map_.Codes();
    auto test = [&](const KvZmapItem& item, int r0, int r1, int r2) {
        std::array<Vec3d, 3> model, turned;
        const int refs[3] = {r0, r1, r2};
        double zc = 0.0;
        for (int k = 0; k < 3; ++k) {
            model[k] = VertexPosition(item.cell[refs[k]], item.lower[refs[k]] != 0, second);
            turned[k] = model[k];
            matrix.RotateVector(turned[k]);
            zc += turned[k][2];
        }
        zc /= 3.0;
        // Skips anything below the best hit so far before the costlier angle test; at equal depth
        // the later item wins.
        if (toleranceDepth > zc) return false;
        bool hit = false;
        for (const Vec3d& t : turned) {
            if (std::hypot(t[0] - p[0], t[1] - p[1]) < tolerance) hit = true;
        }
        if (!hit) {
            double a[3];
            for (int k = 0; k < 3; ++k) {
                a[k] = std::atan2(turned[k][1] - p[1], turned[k][0] - p[0]) * kDegrees;
            }
            // The angles between neighbouring corners, seen from the point, add up to a full turn
            // inside the triangle and to zero outside. Corners at 90, -150 and -30 degrees give
            // three times -120, so -360 and a hit; corners at 10, 20 and 40 give -10, -20 and 30,
            // so 0.
            const double d1 = Wrap180(a[0] - a[1]);
            const double d2 = Wrap180(a[1] - a[2]);
            const double d3 = Wrap180(a[2] - a[0]);
            const bool onEdge = NearHalfTurn(d1) || NearHalfTurn(d2) || NearHalfTurn(d3);
            hit = onEdge || std::fabs(d1 + d2 + d3) >= 0.1;
        }
        if (!hit) return false;
        toleranceDepth = zc;
        triangle = model;
        return true;
    };
    for (const KvZmapItem& item : items_) {
        bool hit = test(item, 0, 1, 2);
        // A quad is tested as two triangles sharing the diagonal from corner 0 to 2. The second
        // test stands first in the expression so that it runs even after a hit, as its triangle
        // may lie higher.
        if (item.quad) hit = test(item, 0, 2, 3) || hit;
        if (hit) {
            // Reports the map's own code at the item's first cell, not the merged display code
            // stored in the item. Since test succeeds only for a hit at least as high, the last
            // assignment belongs to the returned triangle's item.
            code = codes[item.cell[0]];
            any = true;
        }
    }
    return any;
}
