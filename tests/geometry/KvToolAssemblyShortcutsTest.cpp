// The shortcuts of a move (solids swept only below the material they can reach, triangles and
// stick-out probes passed over where the map lies below them) change no bit of any outcome:
// two assemblies take the same random moves over a relief, one with every move in full, and
// after every move their results, stick-outs and maps are the same bit for bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"

namespace {

using MoveRequest = KvToolAssembly::MoveRequest;
using MoveResult = KvToolAssembly::MoveResult;

constexpr float kReliefPitch = 0.1f;
constexpr float kReliefExtent = 30.0f;
constexpr std::uint32_t kReliefCutCode = 5;

float ReliefHeight(float x, float y) {
    return 10.0f + 3.0f * std::sin(x / 4.0f) * std::cos(y / 5.0f);
}

// Stock 0.3 mm above the relief, with a square of fixture standing in one corner.
void MakeReliefStock(KvZmap2& map) {
    ASSERT_EQ(map.CreateBox(ZmapCode::kStock, kReliefExtent, kReliefExtent, 20.0f, kReliefPitch, 0,
                            0, 0, 0),
              1);
    const KvZmapHeader& h = map.Header();
    for (int iy = 0; iy < h.ny; ++iy) {
        for (int ix = 0; ix < h.nx; ++ix) {
            const float x = h.originX + ix * h.pitchX;
            const float y = h.originY + iy * h.pitchY;
            map.Heights()[map.Index(ix, iy)] = ReliefHeight(x, y) + 0.3f;
            if (x > 25 && y > 25) map.Codes()[map.Index(ix, iy)] = ZmapCode::kJig;
        }
    }
    map.UpdateMinMax();
}

struct ShortcutTool {
    const char* name;
    int type;
    double diameter;
    double second;
    float holderZ;  // the holder's lowest section above the tip
    float tolerance;
    // A shank of the tool's diameter from this height up to the holder, marked as the
    // clearance solid (as the tool's shank rows are): in a cut its triangles touch and mark
    // but leave the holder's depth alone. 0 for none.
    float shankZ = 0.0f;
};

// A tool in a holder whose lowest section comes down onto the slopes beside it, with the
// holder part and a taper for the stick-out search.
std::unique_ptr<KvToolAssembly> BuildInHolder(const ShortcutTool& c) {
    KvToolAssembly::Shape shape;
    shape.type = c.type;
    shape.diameter = c.diameter;
    shape.secondSize = c.second;
    shape.cuttingLength = 20;
    shape.tolerance = 0.01;
    auto tool = std::make_unique<KvToolAssembly>(shape);
    std::vector<KvHolderSection> rows(2);
    rows[0].sizeA = 16;
    rows[0].z = c.holderZ;
    rows[0].partBits = 0x20000;
    rows[1].sizeA = 24;
    rows[1].z = c.holderZ + 20;
    rows[1].partBits = 0x40000;
    if (c.shankZ > 0.0f) {
        KvHolderSection shank;
        shank.sizeA = static_cast<float>(c.diameter);
        shank.z = c.shankZ;
        shank.partBits = KvToolAssembly::kClearanceId;
        rows.insert(rows.begin(), 2, shank);
        rows[1].z = c.holderZ;
    }
    EXPECT_EQ(tool->BuildHolder(rows, 1.0f, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(tool->BuildHolderPart(rows, 0, 0), 1);
    EXPECT_EQ(tool->BuildTaper(12, c.holderZ, 0, 0), 1);
    return tool;
}

// Moves as the simulation makes them: short cutting steps over and into the relief in every
// direction, some with layer statistics, some steep enough to be plunges, some not classed,
// and now and then a rapid.
struct MoveMaker {
    std::mt19937 random{51};

    float Uniform(float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    }

    Vec3f Next(const Vec3f& from) {
        const float x = std::clamp(from[0] + Uniform(-1.5f, 1.5f), -2.0f, kReliefExtent + 2.0f);
        const float y = std::clamp(from[1] + Uniform(-1.5f, 1.5f), -2.0f, kReliefExtent + 2.0f);
        return {x, y, ReliefHeight(x, y) + Uniform(-0.8f, 0.6f)};
    }

    MoveRequest RequestFor(float tolerance) {
        MoveRequest r;
        r.cutCode = kReliefCutCode;
        r.tolerance = tolerance;
        const int pick = std::uniform_int_distribution<int>(0, 9)(random);
        if (pick == 0) r.moveMode = KvToolAssembly::kMoveRapid;
        if (pick == 1) r.classify = false;
        if (pick == 2) r.holderMode = 1;
        if (pick == 3) {
            r.statsWanted = true;
            r.layerValue1 = 0.25f;
        }
        if (pick == 4) r.holderDepthFloor = -0.5f;
        return r;
    }
};

// The holder's depth is exact above the request's floor, and otherwise at most the floor.
void ExpectSameResult(const MoveResult& full, const MoveResult& quick, float holderDepthFloor,
                      int move) {
    EXPECT_EQ(quick.flags, full.flags) << move;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(quick.volume), std::bit_cast<std::uint32_t>(full.volume))
        << move;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(quick.depth), std::bit_cast<std::uint32_t>(full.depth))
        << move;
    EXPECT_EQ(quick.cutClass, full.cutClass) << move;
    EXPECT_EQ(quick.hardCount, full.hardCount) << move;
    EXPECT_EQ(quick.clearUnderTool, full.clearUnderTool) << move;
    EXPECT_TRUE(quick.layers == full.layers) << move;
    if (full.holderDepth > holderDepthFloor) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(quick.holderDepth),
                  std::bit_cast<std::uint32_t>(full.holderDepth))
            << move;
    } else {
        EXPECT_LE(quick.holderDepth, holderDepthFloor) << move;
    }
}

class ShortcutsTest : public testing::TestWithParam<ShortcutTool> {
protected:
    ~ShortcutsTest() override { KvToolAssembly::SetShortcuts(true); }
};

// Where a move's holder depth floor comes from: the request as made, or the largest holder depth
// of the moves before, as the simulation keeps it.
enum class FloorFrom { kRequest, kLargestSoFar };

// The same random moves in full and with the shortcuts; returns the moves on which the holder
// touched the material.
int RunRandomMoves(const ShortcutTool& tool, FloorFrom floorFrom) {
    KvZmap2 fullMap, quickMap;
    MakeReliefStock(fullMap);
    MakeReliefStock(quickMap);
    const std::unique_ptr<KvToolAssembly> fullTool = BuildInHolder(tool);
    const std::unique_ptr<KvToolAssembly> quickTool = BuildInHolder(tool);
    MoveMaker moves;
    Vec3f at{5, 5, 25};
    float largestHolderDepth = KvZmap2::kNoDepthFloor;
    int holderTouches = 0;
    for (int move = 0; move < 400; ++move) {
        const Vec3f next = move % 40 == 0 ? Vec3f{at[0], at[1], ReliefHeight(at[0], at[1]) - 0.4f}
                                          : moves.Next(at);
        MoveRequest request = moves.RequestFor(tool.tolerance);
        if (floorFrom == FloorFrom::kLargestSoFar) request.holderDepthFloor = largestHolderDepth;
        KvToolAssembly::SetShortcuts(false);
        const MoveResult full = fullTool->CutMove(fullMap, request, at, next);
        KvToolAssembly::SetShortcuts(true);
        const MoveResult quick = quickTool->CutMove(quickMap, request, at, next);
        ExpectSameResult(full, quick, request.holderDepthFloor, move);
        EXPECT_EQ(quickTool->HolderPartStickOut(), fullTool->HolderPartStickOut()) << move;
        EXPECT_EQ(quickTool->TaperStickOut(), fullTool->TaperStickOut()) << move;
        largestHolderDepth = std::max(largestHolderDepth, full.holderDepth);
        if (full.flags & 0xFFFF0000u & ~KvToolAssembly::kClearanceId) ++holderTouches;
        at = next;
    }
    EXPECT_TRUE(
        std::equal(quickMap.Heights().begin(), quickMap.Heights().end(), fullMap.Heights().begin(),
                   fullMap.Heights().end(), [](float a, float b) {
                       return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
                   }));
    EXPECT_TRUE(std::equal(quickMap.Codes().begin(), quickMap.Codes().end(),
                           fullMap.Codes().begin(), fullMap.Codes().end()));
    return holderTouches;
}

TEST_P(ShortcutsTest, RandomMovesLeaveTheSameResultsAndMap) {
    RunRandomMoves(GetParam(), FloorFrom::kRequest);
}

// Once the holder has touched, the floor stands above the tolerance: only the moves on which it
// touches again may mark or measure anything.
TEST_P(ShortcutsTest, RandomMovesUnderTheLargestHolderDepthLeaveTheSameResultsAndMap) {
    const int touches = RunRandomMoves(GetParam(), FloorFrom::kLargestSoFar);
    // The holders close to the tip come down onto the slopes again and again.
    if (GetParam().holderZ < 5.0f) {
        EXPECT_GT(touches, 50);
    }
}

// Bit for bit the same maps.
void ExpectSameMaps(const KvZmap2& full, const KvZmap2& quick) {
    EXPECT_TRUE(std::equal(quick.Heights().begin(), quick.Heights().end(), full.Heights().begin(),
                           full.Heights().end(), [](float a, float b) {
                               return std::bit_cast<std::uint32_t>(a) ==
                                      std::bit_cast<std::uint32_t>(b);
                           }));
    EXPECT_TRUE(std::equal(quick.Codes().begin(), quick.Codes().end(), full.Codes().begin(),
                           full.Codes().end()));
}

// Cuts the move on both maps, in full and with the shortcuts; true when the shortcuts left
// some of the tool's triangles out of its table.
bool CutBoth(KvToolAssembly& fullTool, KvZmap2& fullMap, KvToolAssembly& quickTool,
             KvZmap2& quickMap, const MoveRequest& request, const Vec3f& from, const Vec3f& to,
             int move) {
    KvToolAssembly::SetShortcuts(false);
    const MoveResult full = fullTool.CutMove(fullMap, request, from, to);
    const std::int32_t fullTriangles = fullTool.ToolTable().Count();
    KvToolAssembly::SetShortcuts(true);
    const MoveResult quick = quickTool.CutMove(quickMap, request, from, to);
    ExpectSameResult(full, quick, request.holderDepthFloor, move);
    return quickTool.ToolTable().Count() < fullTriangles;
}

// A flat stock a little above the tip as it crosses, a step down on one side: the cells under
// the triangles around the tip lie above their lowest corner by less than any depth the kernel
// counts as cut (contact only), by about that depth, and by more, and those beyond the step
// lie clear below. A proof that takes a little above for clear loses the contact or the cut.
TEST_P(ShortcutsTest, TipJustBelowAFlatStockLeavesTheSameResultsAndMap) {
    KvZmap2 fullMap, quickMap;
    for (KvZmap2* map : {&fullMap, &quickMap}) {
        ASSERT_EQ(map->CreateBox(ZmapCode::kStock, 12.0f, 12.0f, 4.0f, kReliefPitch, 0, 0, 0, 0),
                  1);
        const KvZmapHeader& h = map->Header();
        for (int iy = 0; iy < h.ny; ++iy) {
            for (int ix = h.nx * 2 / 3; ix < h.nx; ++ix) map->Heights()[map->Index(ix, iy)] = 3.0f;
        }
    }
    const std::unique_ptr<KvToolAssembly> fullTool = BuildInHolder(GetParam());
    const std::unique_ptr<KvToolAssembly> quickTool = BuildInHolder(GetParam());
    MoveRequest request;
    request.cutCode = kReliefCutCode;
    request.tolerance = GetParam().tolerance;
    int passedOver = 0;
    int move = 0;
    for (float below : {2e-6f, 5e-5f, 2e-4f, 1.5e-3f}) {
        for (int k = 0; k < 4; ++k, ++move) {
            const double angle = 0.3 + k * 1.1;
            const float x = 2.5f * static_cast<float>(std::cos(angle));
            const float y = 2.5f * static_cast<float>(std::sin(angle));
            const float z = 4.0f - below;
            passedOver += CutBoth(*fullTool, fullMap, *quickTool, quickMap, request,
                                  {6 - x, 6 - y, z}, {6 + x, 6 + y, z}, move);
        }
    }
    EXPECT_GT(passedOver, 0);
    ExpectSameMaps(fullMap, quickMap);
}

// Pins of single cells standing up into the tool's path, their tops scattered about the
// tool's lower surface: just below a triangle, just above it, and beside its edges where the
// kernel still reaches them. A proof that passes over a triangle while a pin it reaches stands
// higher than the surface there changes the volume, the flags or the map.
TEST_P(ShortcutsTest, PinsAboutTheToolLeaveTheSameResultsAndMap) {
    KvZmap2 fullMap, quickMap;
    for (KvZmap2* map : {&fullMap, &quickMap}) {
        ASSERT_EQ(map->CreateBox(ZmapCode::kStock, 12.0f, 12.0f, 4.0f, kReliefPitch, 0, 0, 0, 0),
                  1);
    }
    std::mt19937 random(7);
    const KvZmapHeader& h = fullMap.Header();
    for (int iy = 0; iy < h.ny; ++iy) {
        for (int ix = (2 * iy) % 3; ix < h.nx; ix += 3) {
            const float top = 4.0f + std::uniform_real_distribution<float>(0.0f, 1.2f)(random);
            fullMap.Heights()[fullMap.Index(ix, iy)] = top;
            quickMap.Heights()[quickMap.Index(ix, iy)] = top;
        }
    }
    fullMap.UpdateMinMax();
    quickMap.UpdateMinMax();
    const std::unique_ptr<KvToolAssembly> fullTool = BuildInHolder(GetParam());
    const std::unique_ptr<KvToolAssembly> quickTool = BuildInHolder(GetParam());
    MoveRequest request;
    request.cutCode = kReliefCutCode;
    request.tolerance = GetParam().tolerance;
    int passedOver = 0;
    for (int move = 0; move < 48; ++move) {
        // Across the pins in every direction, the tip between their feet and above their tops.
        const double angle = move * 0.41;
        const float x = 2.5f * static_cast<float>(std::cos(angle));
        const float y = 2.5f * static_cast<float>(std::sin(angle));
        const float z = 4.0f + 0.05f * static_cast<float>(move % 12);
        passedOver += CutBoth(*fullTool, fullMap, *quickTool, quickMap, request, {6 - x, 6 - y, z},
                              {6 + x, 6 + y, z - 0.02f}, move);
    }
    EXPECT_GT(passedOver, 0);
    ExpectSameMaps(fullMap, quickMap);
}

// Where ToolAloneCuts holds and the stick-outs are proven clear, an assembly of the tool alone
// cuts the move as the whole assembly does: results and cells bit for bit. A second whole
// assembly, the first one rebuilt, keeps the other moves, so that both maps see every move. Both
// are asked over the map as it stands, which the move's cut only lowers.
TEST_P(ShortcutsTest, MovesTheToolAloneDecidesAreCutAsByTheToolAlone) {
    const ShortcutTool& c = GetParam();
    KvZmap2 map, other;
    MakeReliefStock(map);
    MakeReliefStock(other);
    const std::unique_ptr<KvToolAssembly> whole = BuildInHolder(c);
    // The second assembly is the first one rebuilt: it must cut, measure and search alike.
    const std::unique_ptr<KvToolAssembly> otherWhole = whole->Rebuilt();
    KvToolAssembly alone(whole->ToolShape());
    MoveMaker moves;
    Vec3f at{5, 5, 25};
    float largestHolderDepth = KvZmap2::kNoDepthFloor;
    int byTheToolAlone = 0;
    int byTheWhole = 0;
    for (int move = 0; move < 400; ++move) {
        // Now and then straight down, and straight up again.
        Vec3f next = move % 40 == 0 ? Vec3f{at[0], at[1], ReliefHeight(at[0], at[1]) - 0.4f}
                                    : moves.Next(at);
        if (move % 40 == 1) next = {at[0], at[1], at[2] + 2.0f};
        MoveRequest request = moves.RequestFor(c.tolerance);
        request.holderDepthFloor = largestHolderDepth;
        const MoveResult expected = whole->CutMove(map, request, at, next);
        MoveResult result;
        if (otherWhole->ToolAloneCuts(other, request, at, next) &&
            otherWhole->StickOutsClear(other, at, next)) {
            result = alone.CutMove(other, request, at, next);
            ++byTheToolAlone;
        } else {
            result = otherWhole->CutMove(other, request, at, next);
            ++byTheWhole;
        }
        ExpectSameResult(expected, result, request.holderDepthFloor, move);
        EXPECT_EQ(otherWhole->HolderPartStickOut(), whole->HolderPartStickOut()) << move;
        EXPECT_EQ(otherWhole->TaperStickOut(), whole->TaperStickOut()) << move;
        largestHolderDepth = std::max(largestHolderDepth, expected.holderDepth);
        at = next;
    }
    ExpectSameMaps(map, other);
    EXPECT_GT(byTheWhole, 0);
    // Only the small ball's shank, part of its holder, comes down to the relief on every move.
    if (c.shankZ == 0.0f) {
        EXPECT_GT(byTheToolAlone, 50);
    }
}

const ShortcutTool kTools[] = {
    {"BallHolderClose", KvToolAssembly::kBall, 6, 3, 3.0f, 0.0f},
    {"BallHolderClear", KvToolAssembly::kBall, 6, 3, 12.0f, 0.0f},
    {"FlatHolderClose", KvToolAssembly::kFlat, 8, 0, 2.5f, 0.0f},
    // A negative tolerance also counts cells lying that far below the tool.
    {"BallBelowTolerance", KvToolAssembly::kBall, 4, 2, 3.0f, -0.05f},
    // A small ball on a shank that comes down to just above its tip, the holder well above.
    {"SmallBallOnShank", KvToolAssembly::kBall, 2, 1, 8.0f, 0.0f, 0.5f},
};

INSTANTIATE_TEST_SUITE_P(Tools, ShortcutsTest, testing::ValuesIn(kTools),
                         [](const testing::TestParamInfo<ShortcutTool>& info) {
                             return std::string(info.param.name);
                         });

// A stick-out the search finds clear over an older copy of the map stays as it is when the move
// is cut over the map itself, the copy taken again every 25 moves. Where the holder comes down
// beside the tool, the search raises the stick-outs now and then, and the copy must not hide it.
// Asking changes nothing: an assembly that never asks cuts the same moves alike.
TEST(StickOutProof, ClearOverAnOlderCopyStaysClearOverTheMap) {
    // The tools whose holder comes down beside them.
    for (const ShortcutTool& tool : {kTools[0], kTools[2]}) {
        SCOPED_TRACE(tool.name);
        KvZmap2 map, copy, unasked;
        MakeReliefStock(map);
        MakeReliefStock(unasked);
        const std::unique_ptr<KvToolAssembly> assembly = BuildInHolder(tool);
        const std::unique_ptr<KvToolAssembly> neverAsks = BuildInHolder(tool);
        MoveMaker moves;
        Vec3f at{5, 5, 25};
        int proven = 0;
        int raised = 0;
        for (int move = 0; move < 400; ++move) {
            const Vec3f next = moves.Next(at);
            if (move % 25 == 0) {
                ASSERT_EQ(copy.CopyFrom(map), 1);
            }
            const bool clear = assembly->StickOutsClear(copy, at, next);
            const double holderPart = assembly->HolderPartStickOut();
            const double taper = assembly->TaperStickOut();
            MoveRequest request;
            request.cutCode = kReliefCutCode;
            const MoveResult result = assembly->CutMove(map, request, at, next);
            ExpectSameResult(neverAsks->CutMove(unasked, request, at, next), result,
                             request.holderDepthFloor, move);
            EXPECT_EQ(assembly->HolderPartStickOut(), neverAsks->HolderPartStickOut()) << move;
            EXPECT_EQ(assembly->TaperStickOut(), neverAsks->TaperStickOut()) << move;
            const bool changed =
                assembly->HolderPartStickOut() != holderPart || assembly->TaperStickOut() != taper;
            if (clear) {
                ++proven;
                EXPECT_FALSE(changed) << move;
            }
            if (changed) ++raised;
            at = next;
        }
        EXPECT_GT(raised, 0);
        EXPECT_GT(proven, 300);
    }
}

// A small flat end mill's sweep reaches the material with nearly every triangle, so the
// screen of its table stops for a while; where the tool then passes over its own cut a little
// higher, most triangles lie clear of the cells and the screen comes back. Every move cuts as in
// full, screened or not.
TEST(ToolTableScreen, StopsWhereItLeavesLittleOutAndComesBack) {
    KvZmap2 fullMap, quickMap;
    for (KvZmap2* map : {&fullMap, &quickMap}) {
        ASSERT_EQ(map->CreateBox(ZmapCode::kStock, 20.0f, 20.0f, 10.0f, kReliefPitch, 0, 0, 0, 0),
                  1);
        // A groove across the lines the tool cuts: the few moves that lie over it leave their
        // triangles out of the table when they are screened.
        const KvZmapHeader& h = map->Header();
        for (int ix = 0; ix < h.nx; ++ix) {
            const float x = h.originX + static_cast<float>(ix) * h.pitchX;
            if (x < 9.0f || x > 12.0f) continue;
            for (int iy = 0; iy < h.ny; ++iy) map->Heights()[map->Index(ix, iy)] = 5.0f;
        }
        map->UpdateMinMax();
    }
    const ShortcutTool flat{"SmallFlat", KvToolAssembly::kFlat, 1, 0, 12.0f, 0.0f};
    const std::unique_ptr<KvToolAssembly> fullTool = BuildInHolder(flat);
    const std::unique_ptr<KvToolAssembly> quickTool = BuildInHolder(flat);
    MoveRequest request;
    request.cutCode = kReliefCutCode;
    // Zig-zag lines 0.1 mm apart, each of chords 0.5 mm long; the moves whose table the screen
    // left triangles out of.
    constexpr int kLines = 40;
    constexpr int kLineMoves = 20;
    constexpr int kMoves = kLines * kLineMoves;
    int move = 0;
    auto raster = [&](float z) {
        int passedOver = 0;
        for (int line = 0; line < kLines; ++line) {
            const float y = 4.0f + 0.1f * static_cast<float>(line);
            for (int k = 0; k < kLineMoves; ++k, ++move) {
                const int at = line % 2 == 0 ? k : kLineMoves - k;
                const float x0 = 5.0f + 0.5f * static_cast<float>(at);
                const float x1 = x0 + (line % 2 == 0 ? 0.5f : -0.5f);
                passedOver += CutBoth(*fullTool, fullMap, *quickTool, quickMap, request, {x0, y, z},
                                      {x1, y, z}, move);
            }
        }
        return passedOver;
    };
    // Into the stock: screened, the moves over the groove leave triangles out, too few of all
    // to pay for the screen, which stops for most moves.
    const int into = raster(9.7f);
    EXPECT_GT(into, 0);
    EXPECT_LT(into, kMoves / 10);
    // Over the floor just cut: the screen is back and leaves triangles out of most moves.
    const int over = raster(9.75f);
    EXPECT_GT(over, kMoves / 2);
    ExpectSameMaps(fullMap, quickMap);
}

// The stick-out search proves probes clear from the cells under the holder part's reach
// before it sweeps them. One cell standing on flat stock, placed where and as high as the
// sweep only just counts it or only just misses it, must leave the stick-out where the full
// search puts it. A tall cell in a corner of the holder part's box, beyond its reach, keeps
// the tile maxima from proving anything on their own.

constexpr float kFlatTop = 1.0f;
constexpr float kFlatExtent = 60.0f;
constexpr float kHolderBottom = 3.0f;  // the holder part's lowest section above the tip
constexpr double kSpikeStickOut = 2.0;

// A holder part in steps: a disc of 8 mm radius at its bottom under a short collar 3 mm high,
// a cone from there out to 12 mm 8 mm higher, a shoulder out to 16 mm there and a collar
// above it.
std::unique_ptr<KvToolAssembly> BuildInSteppedHolder() {
    KvToolAssembly::Shape shape;
    shape.type = KvToolAssembly::kBall;
    shape.diameter = 6;
    shape.secondSize = 3;
    shape.cuttingLength = 20;
    shape.tolerance = 0.01;
    auto tool = std::make_unique<KvToolAssembly>(shape);
    std::vector<KvHolderSection> rows(4);
    const float sizes[] = {16, 24, 32, 32};
    const float heights[] = {0, 8, 8, 14};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].sizeA = sizes[i];
        rows[i].z = kHolderBottom + heights[i];
        rows[i].partBits = 0x20000;
    }
    EXPECT_EQ(tool->BuildHolder(rows, 1.0f, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(tool->BuildHolderPart(rows, 0, 0), 1);
    return tool;
}

struct MoveEnds {
    Vec3f start;
    Vec3f end;
};

struct SpikeCase {
    const char* name;
    MoveEnds move;
    float spikeX;  // the spike's cell is the one nearest to this point
    float spikeY;
    // Its height above the holder part's bottom at the spike stick-out, over the lower end.
    float aboveBottom;
    double fullStickOut;  // where the full search leaves the holder part's stick-out
};

void PlaceSpike(KvZmap2& map, float x, float y, float height) {
    const KvZmapHeader& h = map.Header();
    const auto ix = static_cast<int>(std::lround((x - h.originX) / h.pitchX));
    const auto iy = static_cast<int>(std::lround((y - h.originY) / h.pitchY));
    map.Heights()[map.Index(ix, iy)] = height;
}

void MakeSpikeStock(KvZmap2& map, const SpikeCase& c, float bottom) {
    ASSERT_EQ(map.CreateBox(ZmapCode::kStock, kFlatExtent, kFlatExtent, kFlatTop, 0.1f, 0, 0, 0, 0),
              1);
    PlaceSpike(map, c.spikeX, c.spikeY,
               bottom + static_cast<float>(kSpikeStickOut) + c.aboveBottom);
    const float x = std::min(c.move.start[0], c.move.end[0]) - 15.9f;
    const float y = std::min(c.move.start[1], c.move.end[1]) - 15.9f;
    if (x > 0 && y > 0) PlaceSpike(map, x, y, 40.0f);
    map.UpdateMinMax();
}

class StickOutProbeTest : public testing::TestWithParam<SpikeCase> {
protected:
    ~StickOutProbeTest() override { KvToolAssembly::SetShortcuts(true); }
};

TEST_P(StickOutProbeTest, SpikeLeavesTheFullStickOut) {
    const SpikeCase& c = GetParam();
    const std::unique_ptr<KvToolAssembly> fullTool = BuildInSteppedHolder();
    const std::unique_ptr<KvToolAssembly> quickTool = BuildInSteppedHolder();
    const float bottom =
        std::min(c.move.start[2], c.move.end[2]) + fullTool->HolderPart()->VertexReach().low;
    KvZmap2 fullMap, quickMap;
    MakeSpikeStock(fullMap, c, bottom);
    MakeSpikeStock(quickMap, c, bottom);
    MoveRequest request;
    request.cutCode = kReliefCutCode;
    KvToolAssembly::SetShortcuts(false);
    const MoveResult full = fullTool->CutMove(fullMap, request, c.move.start, c.move.end);
    KvToolAssembly::SetShortcuts(true);
    const MoveResult quick = quickTool->CutMove(quickMap, request, c.move.start, c.move.end);
    ExpectSameResult(full, quick, request.holderDepthFloor, 0);
    EXPECT_NEAR(fullTool->HolderPartStickOut(), c.fullStickOut, 0.01);
    EXPECT_EQ(quickTool->HolderPartStickOut(), fullTool->HolderPartStickOut());
    EXPECT_TRUE(std::equal(quickMap.Heights().begin(), quickMap.Heights().end(),
                           fullMap.Heights().begin(), fullMap.Heights().end()));
    EXPECT_TRUE(std::equal(quickMap.Codes().begin(), quickMap.Codes().end(),
                           fullMap.Codes().begin(), fullMap.Codes().end()));
}

constexpr float kLevel = kFlatTop + 0.5f;
const MoveEnds kAlongX{{20.05f, 30.05f, kLevel}, {26.05f, 30.05f, kLevel}};
const MoveEnds kAlongY{{30.05f, 20.05f, kLevel}, {30.05f, 26.05f, kLevel}};
const MoveEnds kDiagonal{{20.05f, 20.05f, kLevel}, {24.05f, 23.05f, kLevel}};
const MoveEnds kSlopedDown{{20.05f, 30.05f, kLevel + 1.0f}, {26.05f, 30.05f, kLevel}};
const MoveEnds kSlopedUp{{20.05f, 30.05f, kLevel}, {26.05f, 30.05f, kLevel + 1.0f}};
// Wholly before the first column or row, the shoulder half a cell short of them.
const MoveEnds kBeforeColumn{{-16.0f, 25.05f, kLevel}, {-16.0f, 35.05f, kLevel}};
const MoveEnds kBeforeRow{{25.05f, -16.0f, kLevel}, {35.05f, -16.0f, kLevel}};

// Heights over the holder part's bottom: the collar at the bottom stands 3 mm, the cone rises
// 2 mm per mm of radius from there, the shoulder lies 11 mm up. The full stick-outs show
// which spikes the sweep meets.
const SpikeCase kSpikes[] = {
    // Just inside the bottom disc (8 mm) a hair above and below its bottom, and just outside
    // it over the cone's side there.
    {"AlongYInsideDiscAbove", kAlongY, 22.15f, 23.05f, 2e-4f, 2.1},
    {"AlongYInsideDiscBelow", kAlongY, 22.15f, 23.05f, -2e-4f, 2.0},
    {"AlongYOutsideDiscOverSide", kAlongY, 21.95f, 23.05f, 3.5f, 2.3},
    // Just inside the cone's top rim (12 mm), over its side.
    {"AlongXInsideRim", kAlongX, 23.05f, 41.95f, 10.9f, 2.1},
    // Under the cone's slanted side, 10 mm from the move, above and below the side.
    {"DiagonalUnderSideAbove", kDiagonal, 16.05f, 29.55f, 7.3f, 2.3},
    {"DiagonalUnderSideBelow", kDiagonal, 16.05f, 29.55f, 6.7f, 1.7},
    {"DiagonalBeyondEnd", kDiagonal, 33.55f, 30.15f, 10.9f, 2.2},
    // The holder part is lowest at the lower end, wherever that is; going up, its shoulder is
    // pressed in at the end, a millimetre above the lower end's.
    {"SlopedDownSpikeAtEnd", kSlopedDown, 26.05f, 37.95f, 2e-4f, 2.1},
    {"SlopedUpSpikeAhead", kSlopedUp, 28.15f, 30.05f, 0.05f, 2.1},
    {"SlopedUpUnderShoulder", kSlopedUp, 26.05f, 44.05f, 12.0002f, 2.1},
    // The kernel still reaches the first column or row from triangles before it.
    {"BeforeFirstColumn", kBeforeColumn, 0.05f, 30.05f, 11.0002f, 2.1},
    {"BeforeFirstRow", kBeforeRow, 30.05f, 0.05f, 11.0002f, 2.1},
};

INSTANTIATE_TEST_SUITE_P(Spikes, StickOutProbeTest, testing::ValuesIn(kSpikes),
                         [](const testing::TestParamInfo<SpikeCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
