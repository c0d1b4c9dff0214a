// A cut shared among bands of rows gives what one cut over the whole grid gives, bit for bit:
// each band cuts its rows of a copy of the map whose other rows stand far above the material
// (a band that touched them would count their depths), the bands' rows are put together, and
// their shares merged. The volume, the side and layer sums, the flags, the contact, the hard
// count and the depth are compared with one cut over the whole grid, and the cells after every
// call. And a run of moves whose bands each cut on a thread of their own ends as one thread
// ends it.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "geometry/KvBandRun.h"
#include "geometry/KvHolderSection.h"
#include "geometry/KvPolFile.h"
#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"

namespace {

constexpr float kBandPitch = 0.1f;
constexpr float kBandExtent = 20.0f;
constexpr float kFarAbove = 1000.0f;

float BandRelief(float x, float y) {
    return 10.0f + 2.0f * std::sin(x / 3.0f) * std::cos(y / 4.0f);
}

// Stock 0.3 mm above the relief, a fixture in one corner and hard material in a strip across
// the rows.
void MakeBandStock(KvZmap2& map, float extent = kBandExtent) {
    ASSERT_EQ(map.CreateBox(ZmapCode::kStock, extent, extent, 20.0f, kBandPitch, 0, 0, 0, 0), 1);
    const KvZmapHeader& h = map.Header();
    for (int iy = 0; iy < h.ny; ++iy) {
        for (int ix = 0; ix < h.nx; ++ix) {
            const float x = h.originX + ix * h.pitchX;
            const float y = h.originY + iy * h.pitchY;
            map.Heights()[map.Index(ix, iy)] = BandRelief(x, y) + 0.3f;
            if (x > 16 && y > 16) map.Codes()[map.Index(ix, iy)] = ZmapCode::kJig;
            if (ix >= 60 && ix < 80) map.Codes()[map.Index(ix, iy)] = ZmapCode::kHard;
        }
    }
    map.UpdateMinMax();
}

// A 2 mm ball or flat end mill.
KvToolAssembly::Shape SmallTool(int type) {
    KvToolAssembly::Shape shape;
    shape.type = type;
    shape.diameter = 2.0;
    shape.secondSize = type == KvToolAssembly::kBall ? 1.0 : 0.0;
    shape.cuttingLength = 20;
    shape.tolerance = 0.01;
    return shape;
}

// Short steps over the relief, a little into it, and now and then a long move across the
// bands to anywhere.
struct BandMoves {
    std::mt19937 random;
    float extent = kBandExtent;

    float Uniform(float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    }
    Vec3f Next(const Vec3f& at, int move, float deepest) {
        const bool across = move % 4 == 3;
        const float x = across ? Uniform(-1.0f, extent + 1.0f)
                               : std::clamp(at[0] + Uniform(-2.5f, 2.5f), -1.0f, extent + 1.0f);
        const float y = across ? Uniform(-1.0f, extent + 1.0f)
                               : std::clamp(at[1] + Uniform(-2.5f, 2.5f), -1.0f, extent + 1.0f);
        return {x, y, BandRelief(x, y) + Uniform(deepest, 0.2f)};
    }
};

// A 2 mm tool in a holder whose lowest section comes down close above its tip.
std::unique_ptr<KvToolAssembly> ToolInHolder(int type) {
    auto tool = std::make_unique<KvToolAssembly>(SmallTool(type));
    std::vector<KvHolderSection> rows(2);
    rows[0].sizeA = 8;
    rows[0].z = 1.5f;
    rows[0].partBits = 0x20000;
    rows[1].sizeA = 16;
    rows[1].z = 20.0f;
    rows[1].partBits = 0x40000;
    EXPECT_EQ(tool->BuildHolder(rows, 1.0f, 0, 0, 0, 0, 0), 1);
    return tool;
}

// One call of the kernel, as the assembly makes them.
struct Call {
    std::uint32_t cutCode;
    int mode;
    float tolerance;
    bool depth;
    bool contact;
    bool stats;
    float depthFloor;
};

const Call kCalls[] = {
    // The tool's classed cut, with the side and layer sums.
    {5, KvZmap2::kCutNormal, 0.0f, false, true, true, KvZmap2::kNoDepthFloor},
    // A plunge's cut, with its depth.
    {5, KvZmap2::kCutNormal, 0.0f, true, true, false, KvZmap2::kNoDepthFloor},
    // A measurement with a negative tolerance, and one in the exact tolerance mode.
    {0, KvZmap2::kCutNormal, -0.05f, true, false, false, KvZmap2::kNoDepthFloor},
    {0, KvZmap2::kCutExactTolerance, 0.02f, false, true, false, KvZmap2::kNoDepthFloor},
    // The holder pressed in, marked and not lowered, under a depth floor.
    {5 | ZmapCode::kHolderMark, KvZmap2::kCutNormal, 0.0f, true, true, false, -0.2f},
};

struct Outcome {
    float volume = 0.0f;
    float depth = 0.0f;
    std::uint32_t flags = 0;
    std::int32_t contact = 0;
    std::int32_t hardCount = 0;
    KvCutStats stats;
};

KvCutStats StatsFor(const Vec3f& from, const Vec3f& to) {
    KvCutStats stats;
    const float dx = to[0] - from[0], dy = to[1] - from[1];
    const float length = std::max(std::hypot(dx, dy), 1e-3f);
    stats[KvCutStats::kStartX] = from[0];
    stats[KvCutStats::kStartY] = from[1];
    stats[KvCutStats::kDirX] = dx / length;
    stats[KvCutStats::kDirY] = dy / length;
    stats[KvCutStats::kHalfBand] = 0.5f;
    stats[KvCutStats::kLayerThickness] = 0.07f;
    return stats;
}

Outcome CutWhole(KvZmap2& map, const KvPolFile& table, const Call& call, KvCutStats stats) {
    Outcome o;
    o.volume =
        map.CutTriangles(table, call.cutCode, call.mode, call.tolerance,
                         call.depth ? &o.depth : nullptr, &o.flags, call.stats ? &stats : nullptr,
                         call.contact ? &o.contact : nullptr, &o.hardCount, call.depthFloor);
    o.stats = stats;
    return o;
}

// Bands starting at the given rows, the last one to the grid's end.
std::vector<KvZmap2::BandCut> BandsOf(const std::vector<int>& starts, int ny) {
    std::vector<KvZmap2::BandCut> bands(starts.size());
    for (std::size_t b = 0; b < bands.size(); ++b) {
        bands[b].firstRow = starts[b];
        bands[b].lastRow = b + 1 < bands.size() ? starts[b + 1] - 1 : ny - 1;
    }
    return bands;
}

// A copy of the map for a band, every other row far above the material.
void CopyForBand(const KvZmap2& map, const KvZmap2::BandCut& band, KvZmap2& copy) {
    const KvZmapHeader& h = map.Header();
    ASSERT_EQ(copy.CopyFrom(map), 1);
    for (int iy = 0; iy < h.ny; ++iy) {
        if (iy >= band.firstRow && iy <= band.lastRow) continue;
        std::fill_n(copy.Heights().begin() + copy.Index(0, iy), h.nx, kFarAbove);
    }
}

// The band's rows of the copy back into the map.
void TakeBandRows(const KvZmap2& copy, const KvZmap2::BandCut& band, KvZmap2& map) {
    const int nx = map.Header().nx;
    for (int iy = band.firstRow; iy <= band.lastRow; ++iy) {
        std::copy_n(copy.Heights().begin() + copy.Index(0, iy), nx,
                    map.Heights().begin() + map.Index(0, iy));
        std::copy_n(copy.Codes().begin() + copy.Index(0, iy), nx,
                    map.Codes().begin() + map.Index(0, iy));
    }
}

// Each band on a copy of the map with every other row far above the material; the band's rows
// then go back into the map.
Outcome CutInBands(KvZmap2& map, const std::vector<int>& bandStarts, const KvPolFile& table,
                   const Call& call, KvCutStats stats) {
    std::vector<KvZmap2::BandCut> bands = BandsOf(bandStarts, map.Header().ny);
    for (std::size_t b = 0; b < bands.size(); ++b) {
        KvZmap2 copy;
        CopyForBand(map, bands[b], copy);
        copy.CutTrianglesInBand(table, call.cutCode, call.mode, call.tolerance, call.depth,
                                call.contact, call.depthFloor, bands[b]);
        TakeBandRows(copy, bands[b], map);
    }
    Outcome o;
    o.volume = map.MergeBandCuts(bands, call.depth ? &o.depth : nullptr, &o.flags,
                                 call.stats ? &stats : nullptr, call.contact ? &o.contact : nullptr,
                                 &o.hardCount);
    o.stats = stats;
    return o;
}

std::uint32_t Bits(float v) {
    return std::bit_cast<std::uint32_t>(v);
}

void ExpectSameOutcome(const Outcome& whole, const Outcome& banded, const Call& call, int move) {
    EXPECT_EQ(Bits(banded.volume), Bits(whole.volume)) << move;
    EXPECT_EQ(banded.flags, whole.flags) << move;
    EXPECT_EQ(banded.contact, whole.contact) << move;
    EXPECT_EQ(banded.hardCount, whole.hardCount) << move;
    if (call.depth && whole.depth > call.depthFloor) {
        EXPECT_EQ(Bits(banded.depth), Bits(whole.depth)) << move;
    } else if (call.depth) {
        EXPECT_LE(banded.depth, call.depthFloor) << move;
    }
    for (std::size_t k = 0; k < KvCutStats::kSize; ++k) {
        EXPECT_EQ(Bits(banded.stats[k]), Bits(whole.stats[k])) << move << " value " << k;
    }
}

// A move's result from bands against the move cut whole, bit for bit.
void ExpectSameMove(const KvToolAssembly::MoveResult& got, const KvToolAssembly::MoveResult& want,
                    std::size_t move) {
    EXPECT_EQ(Bits(got.volume), Bits(want.volume)) << move;
    EXPECT_EQ(Bits(got.depth), Bits(want.depth)) << move;
    EXPECT_EQ(got.flags, want.flags) << move;
    EXPECT_EQ(got.cutClass, want.cutClass) << move;
    EXPECT_EQ(got.hardCount, want.hardCount) << move;
    EXPECT_EQ(got.clearUnderTool, want.clearUnderTool) << move;
    EXPECT_TRUE(got.layers == want.layers) << move;
}

bool SameCells(const KvZmap2& a, const KvZmap2& b) {
    return std::equal(a.Heights().begin(), a.Heights().end(), b.Heights().begin(),
                      b.Heights().end(), [](float x, float y) { return Bits(x) == Bits(y); }) &&
           std::equal(a.Codes().begin(), a.Codes().end(), b.Codes().begin(), b.Codes().end());
}

// Where the bands start: one band of every row; two on a row of tiles; four of uneven size, one
// of them a single row, none on a row of tiles.
const std::vector<int> kBandings[] = {{0}, {0, 96}, {0, 37, 150, 151}};

// A ball sweeps sloped triangles only; a flat end mill's bottom is flat, whose depths the
// kernel sums on their own.
const int kToolTypes[] = {KvToolAssembly::kBall, KvToolAssembly::kFlat};

std::vector<std::pair<int, std::vector<int>>> Combine(std::span<const int> types,
                                                      std::span<const std::vector<int>> bandings) {
    std::vector<std::pair<int, std::vector<int>>> all;
    for (const int type : types) {
        for (const std::vector<int>& banding : bandings) all.emplace_back(type, banding);
    }
    return all;
}

TEST(BandCut, SharesOfBandsAddUpToTheWholeCutBitForBit) {
    for (const auto& [type, banding] : Combine(kToolTypes, kBandings)) {
        SCOPED_TRACE(testing::Message() << "tool type " << type << ", bands " << banding.size());
        KvZmap2 whole, banded, scratch;
        MakeBandStock(whole);
        MakeBandStock(banded);
        MakeBandStock(scratch);
        const std::unique_ptr<KvToolAssembly> tool = ToolInHolder(type);
        BandMoves moves{std::mt19937(17)};
        Vec3f at{3, 3, 15};
        int cutMoves = 0;
        for (int move = 0; move < 120; ++move) {
            const Vec3f next = moves.Next(at, move, -0.8f);
            // The tables the assembly sweeps for the move (over a map that stays as it was).
            KvToolAssembly::MoveRequest request;
            request.cutCode = 5;
            request.holderMode = 1;
            tool->CutMove(scratch, request, at, next);
            const Call& call = kCalls[static_cast<std::size_t>(move) % std::size(kCalls)];
            const bool holder = (call.cutCode & ZmapCode::kHolderMark) != 0;
            const KvPolFile& table = holder ? tool->HolderTable() : tool->ToolTable();
            const KvCutStats stats = StatsFor(at, next);
            const Outcome expected = CutWhole(whole, table, call, stats);
            const Outcome got = CutInBands(banded, banding, table, call, stats);
            ExpectSameOutcome(expected, got, call, move);
            ASSERT_TRUE(SameCells(whole, banded)) << move;
            if (expected.volume > 0.01f && !holder) ++cutMoves;
            at = next;
        }
        // The moves cut the material, not only the air above it.
        EXPECT_GT(cutMoves, 40);
    }
}

// The merge adds the shares in the order of one cut: triangle by triangle, each triangle's
// rows band by band, a flat triangle's depths first on their own. Depths this far apart in
// size round differently in any other order: here the sum ends a little above the midpoint
// between two floats, and any other order lands on the midpoint or below it.
TEST(BandCut, MergeAddsTheDepthsInTheWholeCutsOrder) {
    KvZmap2 map;
    ASSERT_EQ(map.CreateBox(ZmapCode::kStock, 10.0f, 10.0f, 5.0f, 1.0f, 0, 0, 0, 0), 1);
    const float tiny = std::ldexp(1.0f, -53);
    std::vector<KvZmap2::BandCut> bands(2);
    // Triangle 0 is sloped, triangle 1 flat; each has cells in both bands.
    bands[0].triangles = {0, 1};
    bands[0].flat = {0, 1};
    bands[0].starts = {0, 1};
    bands[0].terms = {{1.0f, 0, 0}, {tiny, 0, 1}};
    bands[1].triangles = {0, 1};
    bands[1].flat = {0, 1};
    bands[1].starts = {0, 1};
    bands[1].terms = {{std::ldexp(1.0f, -24), 0, 5}, {tiny, 0, 6}};
    for (KvZmap2::BandCut& band : bands) band.depth = -1.0f;
    // 1 + 2^-24 from the sloped triangle, then the flat one's 2^-52 added at once: the double
    // sum is exact and lies above the midpoint 1 + 2^-24 between 1 and the next float.
    const float expected = std::nextafter(1.0f, 2.0f);
    EXPECT_EQ(Bits(map.MergeBandCuts(bands, nullptr, nullptr, nullptr, nullptr, nullptr)),
              Bits(expected));
}

// A tool's classed cut, shared among bands that each sweep below their own highest cell and
// screen the table against their own rows, gives CutMove's result and cells bit for bit.
TEST(BandCut, ToolSharesOfAMoveGiveTheWholeMovesResult) {
    for (const auto& [type, banding] : Combine(kToolTypes, kBandings)) {
        SCOPED_TRACE(testing::Message() << "tool type " << type << ", bands " << banding.size());
        KvZmap2 whole, banded;
        MakeBandStock(whole);
        MakeBandStock(banded);
        KvToolAssembly wholeTool(SmallTool(type)), bandTool(SmallTool(type));
        std::vector<KvZmap2::BandCut> bands = BandsOf(banding, whole.Header().ny);
        BandMoves moves{std::mt19937(23)};
        Vec3f at{3, 3, BandRelief(3, 3)};
        int cutMoves = 0;
        for (int move = 0; move < 150; ++move) {
            const Vec3f next = moves.Next(at, move, -0.6f);
            KvToolAssembly::MoveRequest request;
            request.cutCode = 5;
            request.tolerance = move % 5 == 0 ? -0.02f : 0.0f;
            request.statsWanted = move % 3 == 0;
            request.layerValue1 = 0.07f;
            const KvToolAssembly::MoveResult expected = wholeTool.CutMove(whole, request, at, next);
            bool shared = true;
            for (KvZmap2::BandCut& band : bands) {
                KvZmap2 copy;
                CopyForBand(banded, band, copy);
                shared = bandTool.CutToolInBand(copy, request, at, next, band) && shared;
                TakeBandRows(copy, band, banded);
            }
            // Every cutting move of the tool alone is shared.
            ASSERT_TRUE(shared) << move;
            const KvToolAssembly::MoveResult got =
                bandTool.MergeToolCuts(banded, request, at, next, bands);
            ExpectSameMove(got, expected, move);
            ASSERT_TRUE(SameCells(whole, banded)) << move;
            if (expected.volume > 0.01f) ++cutMoves;
            at = next;
        }
        EXPECT_GT(cutMoves, 60);
    }
}

// The bands' rows follow the moves: each band about as many moves, none lower than asked, and
// every row in one band.
TEST(BandRun, BandsHoldAboutAsManyMovesEach) {
    struct Case {
        std::vector<long> reaching;
        int least;
        int bands;
        std::vector<int> cuts;
    };
    const Case cases[] = {
        {{5, 5, 5, 5}, 1, 2, {0, 2, 4}},
        {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 1, 3, {0, 3, 6, 9}},
        // A raster crowding the first rows: its band takes them, the other the rest.
        {{100, 100, 1, 1, 1, 1}, 1, 2, {0, 1, 6}},
        // No band lower than the least rows, at either end.
        {{100, 100, 1, 1, 1, 1}, 2, 2, {0, 2, 6}},
        {{1, 1, 1, 1, 100, 100}, 2, 2, {0, 4, 6}},
        {{0, 0, 0, 40, 0, 0, 0, 0}, 2, 4, {0, 2, 4, 6, 8}},
        // The nearest cut: 10 and 11 rather than 21 and 0.
        {{10, 1, 10}, 1, 2, {0, 1, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KvBandRun::BandTileCuts(c.reaching, c.least, c.bands), c.cuts)
            << "least " << c.least << ", bands " << c.bands;
    }
}

// The moves of a run cut by bands on threads: each result handed out in order, and the results
// and the cells those of cutting the moves one after the other. Besides the steps and the moves
// across the map, the run plunges and retracts in place and takes short steep moves, measured as
// plunges. With the shortcuts off the bands share no move: one that reaches two of them stops
// both until the calling thread has cut it.
TEST(BandRun, ThreadsCutTheMovesAsOneThreadDoes) {
    constexpr float kRunExtent = 30.0f;  // ten rows of tiles
    // The walk over the whole map; a raster crowding the rows of the first third of it, whose
    // bands are drawn unevenly, with a move across now and then; a narrow strip of lines
    // across the first rows of tiles, which each band would cut a share of, cut on one thread.
    enum Walk { kOver, kCrowded, kStrip };
    for (const auto& [type, kind] : {std::pair{kToolTypes[0], kOver},
                                     {kToolTypes[1], kOver},
                                     {kToolTypes[0], kCrowded},
                                     {kToolTypes[1], kCrowded},
                                     {kToolTypes[0], kStrip}}) {
        KvZmap2 stock;
        MakeBandStock(stock, kRunExtent);
        BandMoves walk{std::mt19937(41), kRunExtent};
        std::vector<KvBandRun::Move> moves;
        Vec3f at{3, 3, BandRelief(3, 3)};
        for (int move = 0; move < 400; ++move) {
            Vec3f next = walk.Next(at, move, -0.5f);
            if ((kind == kCrowded && move % 40 != 39) || kind == kStrip) {
                const int line = move / 20;
                const float x =
                    2.0f + 1.3f * static_cast<float>(line % 2 == 0 ? move % 20 : 19 - move % 20);
                const float y = kind == kStrip ? 3.0f + 0.02f * static_cast<float>(line)
                                               : 1.0f + 0.45f * static_cast<float>(line);
                next = {x, y, BandRelief(x, y) - 0.2f};
            }
            if (move % 7 == 5) next = {at[0], at[1], at[2] - 0.4f};
            if (move % 11 == 6) next = {at[0], at[1], at[2] + 3.0f};
            if (move % 9 == 8) next = {at[0] + 0.05f, at[1] + 0.1f, at[2] - 1.0f};
            moves.push_back({at, next});
            at = next;
        }
        KvToolAssembly::MoveRequest request;
        request.cutCode = 5;
        request.statsWanted = true;
        request.layerValue1 = 0.07f;

        KvZmap2 one;
        one.CopyFrom(stock);
        KvToolAssembly tool(SmallTool(type));
        std::vector<KvToolAssembly::MoveResult> expected;
        for (const KvBandRun::Move& move : moves) {
            expected.push_back(tool.CutMove(one, request, move.start, move.end));
        }
        for (const auto& [threads, shortcuts] :
             {std::pair{1, true}, {2, true}, {3, true}, {4, true}, {3, false}}) {
            SCOPED_TRACE(testing::Message()
                         << "tool type " << type << ", walk " << kind << ", threads " << threads
                         << ", shortcuts " << shortcuts);
            KvZmap2 map;
            map.CopyFrom(stock);
            KvBandRun run(SmallTool(type), threads);
            KvToolAssembly::SetShortcuts(shortcuts);
            std::size_t next = 0;
            run.CutMoves(map, request, moves,
                         [&](std::size_t i, const KvToolAssembly::MoveResult& got) {
                             ASSERT_EQ(i, next);
                             ++next;
                             ExpectSameMove(got, expected[i], i);
                         });
            KvToolAssembly::SetShortcuts(true);
            EXPECT_EQ(next, moves.size());
            EXPECT_EQ(run.LastBands(), kind == kStrip ? 1 : threads);
            EXPECT_TRUE(SameCells(map, one));
        }
        // A caller that stops taking results stops the run: its exception reaches it once the
        // threads are done, after the results before.
        KvZmap2 map;
        map.CopyFrom(stock);
        KvBandRun run(SmallTool(type), 3);
        std::size_t taken = 0;
        EXPECT_THROW(run.CutMoves(map, request, moves,
                                  [&](std::size_t i, const KvToolAssembly::MoveResult&) {
                                      if (i == 150) throw std::runtime_error("enough");
                                      ++taken;
                                  }),
                     std::runtime_error);
        EXPECT_EQ(taken, 150u);
    }
}

}  // namespace
