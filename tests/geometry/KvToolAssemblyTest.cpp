#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"
#include "tests/support/CutInvariants.h"

namespace {

using Shape = KvToolAssembly::Shape;

const double kPi = std::acos(-1.0);
constexpr float kTop = 10.0f;
constexpr std::uint32_t kCutCode = 5;  // the mark of a machining step

// Stock of code 1 at height top over x0..x1, y0..y1 (cell centres), the grid at the pitch.
void MakeStock(KvZmap2& map, float x0, float y0, float x1, float y1, float pitch,
               float top = kTop) {
    KvZmapHeader& h = map.Header();
    h.nx = static_cast<int>(std::lround((x1 - x0) / pitch)) + 1;
    h.ny = static_cast<int>(std::lround((y1 - y0) / pitch)) + 1;
    h.pitchX = h.pitchY = pitch;
    h.originX = x0;
    h.originY = y0;
    h.minZ = h.maxZ = top;
    ASSERT_EQ(map.Allocate(1, ZmapCode::kStock, top), 1);
}

Shape Tool(int type, double diameter, double second, double length, double tolerance = 0.01) {
    Shape s;
    s.type = type;
    s.diameter = diameter;
    s.secondSize = second;
    s.cuttingLength = length;
    s.tolerance = tolerance;
    return s;
}

using Move = KvToolAssembly::MoveResult;

KvToolAssembly::MoveRequest Request(int mode = KvToolAssembly::kMoveCut,
                                    std::uint32_t code = kCutCode, int holderMode = 0) {
    KvToolAssembly::MoveRequest request;
    request.moveMode = mode;
    request.cutCode = code;
    request.holderMode = holderMode;
    return request;
}

// Every move keeps the cut invariants against the tables the assembly pressed in.
Move Cut(KvToolAssembly& tool, KvZmap2& map, Vec3f from, Vec3f to,
         const KvToolAssembly::MoveRequest& request = Request()) {
    const vqtest::ZmapCells before(map);
    const Move m = tool.CutMove(map, request, from, to);
    EXPECT_TRUE(vqtest::CutKeepsInvariants(
        before, map, {&tool.ToolTable(), &tool.HolderTable(), &tool.BodyTable()}));
    return m;
}

double StockVolume(const KvZmap2& map) {
    const KvZmapHeader& h = map.Header();
    double sum = 0;
    for (std::size_t i = 0; i < map.Heights().size(); ++i) {
        if (map.Codes()[i] != 0) sum += map.Heights()[i];
    }
    return sum * h.pitchX * h.pitchY;
}

// The area of the tool's bottom polygon and its width across Y, from its vertices at z.
struct Polygon {
    double area = 0;
    double width = 0;
};

Polygon BottomPolygon(const KvPolyTool& solid, float z) {
    std::vector<Vec3f> rim;
    for (const KvPolyVertex& v : solid.Vertices()) {
        if (v.z == z && std::hypot(v.x, v.y) > 1e-3) rim.push_back(v.Point());
    }
    std::sort(rim.begin(), rim.end(), [](const Vec3f& a, const Vec3f& b) {
        return std::atan2(a[1], a[0]) < std::atan2(b[1], b[0]);
    });
    Polygon p;
    float low = 0, high = 0;
    for (std::size_t i = 0; i < rim.size(); ++i) {
        const Vec3f& a = rim[i];
        const Vec3f& b = rim[(i + 1) % rim.size()];
        p.area += (a[0] * b[1] - b[0] * a[1]) / 2.0;
        low = std::min(low, a[1]);
        high = std::max(high, a[1]);
    }
    p.width = high - low;
    return p;
}

TEST(KvToolAssembly, FlatEndMillPlungeAndSlotRemoveItsPrisms) {
    KvZmap2 map;
    MakeStock(map, -8, -8, 28, 8, 0.05f);
    KvToolAssembly tool(Tool(KvToolAssembly::kFlat, 10, 0, 20));
    const Polygon bottom = BottomPolygon(*tool.Tool(), 0);
    const double before = StockVolume(map);
    const float depth = 2;

    const Move plunge = Cut(tool, map, {0, 0, kTop + 5}, {0, 0, kTop - depth});
    EXPECT_NEAR(plunge.volume, bottom.area * depth, 0.01 * bottom.area * depth);
    EXPECT_EQ(plunge.cutClass, KvToolAssembly::kClassPlunge | KvToolAssembly::kClassContact);
    EXPECT_NEAR(plunge.depth, depth, 1e-4);

    const Move slot = Cut(tool, map, {0, 0, kTop - depth}, {20, 0, kTop - depth});
    EXPECT_NEAR(slot.volume, bottom.width * 20 * depth, 0.005 * bottom.width * 20 * depth);
    EXPECT_EQ(slot.cutClass, KvToolAssembly::kClassCentre | KvToolAssembly::kClassContact);
    EXPECT_EQ(slot.flags, 0u);
    // What the moves report is what the stock lost.
    EXPECT_NEAR(before - StockVolume(map), plunge.volume + slot.volume, 0.05);
    // The floor is flat at the cutter's bottom.
    EXPECT_EQ(map.Heights()[map.Index(200, 160)], kTop - depth);
    EXPECT_EQ(map.Codes()[map.Index(200, 160)], kCutCode);
}

// A ball of radius r moving at depth d removes L times the circular segment of the groove,
// after the plunge has removed the spherical cap.
TEST(KvToolAssembly, BallEndMillRemovesItsCapAndGroove) {
    KvZmap2 map;
    MakeStock(map, -7, -7, 17, 7, 0.02f);
    KvToolAssembly tool(Tool(KvToolAssembly::kBall, 10, 5, 20, 0.002));
    const double r = 5, d = 2, length = 10;
    const double cap = kPi * d * d * (3 * r - d) / 3;
    const double segment = r * r * std::acos((r - d) / r) - (r - d) * std::sqrt(2 * r * d - d * d);

    const Move plunge = Cut(tool, map, {0, 0, kTop + 1}, {0, 0, kTop - 2});
    EXPECT_NEAR(plunge.volume, cap, 0.01 * cap);
    const Move groove = Cut(tool, map, {0, 0, kTop - 2}, {10, 0, kTop - 2});
    EXPECT_NEAR(groove.volume, length * segment, 0.01 * length * segment);
    // The groove's bottom follows the ball across Y.
    const int ix = 600;  // x = 5, halfway along the groove
    for (float y : {0.0f, 1.0f, 2.0f, 3.0f}) {
        const int iy = static_cast<int>(std::lround((y + 7) / 0.02f));
        const double expected = kTop - d + r - std::sqrt(r * r - y * y);
        EXPECT_NEAR(map.Heights()[map.Index(ix, iy)], expected, 0.01) << y;
    }
    // A second pass over the same path finds nothing left.
    EXPECT_EQ(Cut(tool, map, {0, 0, kTop - 2}, {10, 0, kTop - 2}).volume, 0.0f);
}

// Long moves along X sweep triangles whose long edges cross hundreds of columns per row: where
// those edges end decides whether cells beyond the tool are cut (Cut checks the invariants).
// The start point is moved sideways by fortieths of a cell, so that the rows meet the
// vertices everywhere between two cell centres.
TEST(KvToolAssembly, LongBallSlotAlongXCutsNothingBeyondTheBall) {
    constexpr float kPitch = 0.1f;
    KvToolAssembly tool(Tool(KvToolAssembly::kBall, 10, 5, 20, 0.001));
    KvZmap2 map;
    MakeStock(map, -6, -6, 56, 6, kPitch);
    const vqtest::ZmapCells stock(map);
    for (int k = 0; k < 40; ++k) {
        SCOPED_TRACE(k);
        stock.Restore(map);
        const float y = k * kPitch / 40;
        EXPECT_GT(Cut(tool, map, {0, y, kTop - 2}, {50, y, kTop - 2}).volume, 0);
    }
}

TEST(KvToolAssembly, LongFlatRampAlongXCutsNothingOutsideTheTool) {
    constexpr float kPitch = 0.05f;
    KvToolAssembly tool(Tool(KvToolAssembly::kFlat, 10, 0, 20, 0.001));
    KvZmap2 map;
    MakeStock(map, -6, -6, 56, 6, kPitch, 0);
    const vqtest::ZmapCells stock(map);
    for (int k = 0; k < 40; ++k) {
        SCOPED_TRACE(k);
        stock.Restore(map);
        const float y = k * kPitch / 40;
        EXPECT_GT(Cut(tool, map, {0, y, -1}, {50, y, -3}).volume, 0);
    }
}

TEST(KvToolAssembly, DrillPlungeRemovesItsCone) {
    KvZmap2 map;
    MakeStock(map, -6, -6, 6, 6, 0.02f);
    Shape shape = Tool(KvToolAssembly::kDrill, 10, 0, 20);
    shape.angle = 118;
    KvToolAssembly tool(shape);
    const double depth = 2;  // within the point height of 3
    const double radius = depth * std::tan(59 * kPi / 180);
    const double cone = kPi * radius * radius * depth / 3;
    const Move plunge = Cut(tool, map, {0, 0, kTop + 1}, {0, 0, kTop - 2});
    EXPECT_NEAR(plunge.volume, cone, 0.01 * cone);
}

TEST(KvToolAssembly, CuttingClassTellsWhereTheMaterialLay) {
    struct Case {
        const char* name;
        float materialFromY;  // stock only where from <= y <= to
        float materialToY;
        Vec3f from;
        int cutClass;
    };
    // Moving along +X, the right of the path lies at negative Y.
    const Case cases[] = {
        {"full slot", -10, 10, {-10, 0, 8}, KvToolAssembly::kClassCentre},
        {"right only", -10, -3, {-10, 0, 8}, KvToolAssembly::kClassRight},
        {"left only", 3, 10, {-10, 0, 8}, KvToolAssembly::kClassLeft},
        {"plunge", -10, 10, {0, 0, 12}, KvToolAssembly::kClassPlunge},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        KvZmap2 map;
        MakeStock(map, -10, -10, 10, 10, 0.1f);
        for (int iy = 0; iy < map.Header().ny; ++iy) {
            const float y = -10 + iy * 0.1f;
            if (y >= k.materialFromY - 1e-4f && y <= k.materialToY + 1e-4f) continue;
            for (int ix = 0; ix < map.Header().nx; ++ix) map.Codes()[map.Index(ix, iy)] = 0;
        }
        KvToolAssembly tool(Tool(KvToolAssembly::kFlat, 10, 0, 20));
        const Move m = Cut(tool, map, k.from, {0, 0, 8});
        EXPECT_GT(m.volume, 1);
        EXPECT_EQ(m.cutClass, k.cutClass | KvToolAssembly::kClassContact);
    }
}

TEST(KvToolAssembly, SteepDescentIsMeasuredAsAPlungeAndARiseDoesNothing) {
    KvZmap2 map;
    MakeStock(map, -10, -10, 10, 10, 0.1f);
    KvToolAssembly tool(Tool(KvToolAssembly::kFlat, 10, 0, 20));
    // XY length 0.5 over a descent of 2: steeper than about 75 degrees.
    Move steep = Cut(tool, map, {0, 0, 10}, {0.5f, 0, 8});
    EXPECT_EQ(steep.cutClass & 0xF, KvToolAssembly::kClassPlunge);
    EXPECT_GT(steep.volume, 0);
    // Just shallower than that: a cut with a side.
    Move ramp = Cut(tool, map, {0.5f, 0, 8}, {1.1f, 0, 6});
    EXPECT_NE(ramp.cutClass & 0xF, KvToolAssembly::kClassPlunge);

    Move up = Cut(tool, map, {1.1f, 0, 6}, {1.1f, 0, 9});
    EXPECT_EQ(up.flags, 0u);
    EXPECT_EQ(up.cutClass, 0);
    EXPECT_EQ(up.volume, 0.0f);
    EXPECT_EQ(up.depth, 0.0f);
}

// The same path cut in one move or in N collinear pieces removes the same material.
TEST(KvToolAssembly, SplittingAMoveChangesNothing) {
    for (int type : {KvToolAssembly::kFlat, KvToolAssembly::kBall}) {
        SCOPED_TRACE(type);
        KvZmap2 whole, pieces;
        MakeStock(whole, -8, -8, 20, 8, 0.05f);
        MakeStock(pieces, -8, -8, 20, 8, 0.05f);
        KvToolAssembly a(Tool(type, 10, 5, 20)), b(Tool(type, 10, 5, 20));
        const Vec3f start{0, 0, 8}, end{12, 3, 7};
        Cut(a, whole, {0, 0, 12}, start);
        Cut(b, pieces, {0, 0, 12}, start);
        const double one = Cut(a, whole, start, end).volume;
        double sum = 0;
        Vec3f at = start;
        constexpr int kPieces = 7;
        for (int i = 1; i <= kPieces; ++i) {
            const Vec3f next{start[0] + (end[0] - start[0]) * i / kPieces,
                             start[1] + (end[1] - start[1]) * i / kPieces,
                             start[2] + (end[2] - start[2]) * i / kPieces};
            sum += Cut(b, pieces, at, next).volume;
            at = next;
        }
        EXPECT_NEAR(sum, one, 1e-3 * one);
        double worst = 0;
        for (std::size_t i = 0; i < whole.Heights().size(); ++i) {
            worst = std::max(worst, std::fabs(double(whole.Heights()[i]) - pieces.Heights()[i]));
        }
        // A faceted ball is not quite convex where latitude rings of different counts meet
        // (dents of about twice the chord tolerance), and the pieces' ends show them.
        EXPECT_LT(worst, type == KvToolAssembly::kFlat ? 0.002 : 0.03);
    }
}

// A holder whose lowest section lies z0 above the tip, the tool plunged z0 + delta deep.
struct HolderSetup {
    static constexpr float kZ0 = 25;
    KvZmap2 map;
    KvToolAssembly tool{Tool(KvToolAssembly::kFlat, 10, 0, 20)};

    void Build(std::uint32_t partBits, float margin = 0) {
        MakeStock(map, -30, -30, 30, 30, 0.25f, 50);
        std::vector<KvHolderSection> rows(2);
        rows[0].sizeA = 40;
        rows[0].z = kZ0;
        rows[0].partBits = partBits;
        rows[1].sizeA = 40;
        rows[1].z = kZ0 + 30;
        rows[1].partBits = partBits;
        ASSERT_EQ(tool.BuildHolder(rows, margin, 0, 0, 0, 0, 0), 1);
    }
};

struct HolderCase : testing::Test, HolderSetup {};

TEST_F(HolderCase, PlungeBeyondTheHolderReportsItsDepthAndPart) {
    Build(0x20000);
    const float delta = 3;
    const Move m = Cut(tool, map, {0, 0, 60}, {0, 0, 50 - kZ0 - delta});
    EXPECT_NEAR(m.holderDepth, delta, 1e-4);
    EXPECT_EQ(m.flags & 0xFFFF0000u, 0x20000u);
    EXPECT_EQ(m.flags & KvToolAssembly::kFlagHolderTouch, 0u);
    // The holder marks the cells it touched and removes nothing.
    const std::ptrdiff_t under = map.Index(120 + 60, 120);  // x = 15: under the holder only
    EXPECT_EQ(map.Heights()[under], 50.0f);
    EXPECT_EQ(map.Codes()[under], kCutCode | ZmapCode::kHolderMark);
}

TEST_F(HolderCase, HolderWithoutPartBitsSetsTheHolderFlag) {
    Build(0);
    const Move m = Cut(tool, map, {0, 0, 60}, {0, 0, 50 - kZ0 - 1});
    EXPECT_EQ(m.flags, KvToolAssembly::kFlagHolderTouch);
}

TEST_F(HolderCase, HolderModeTenChecksNoHolder) {
    Build(0x20000);
    Move m = Cut(tool, map, {0, 0, 60}, {0, 0, 50 - kZ0 - 3},
                 Request(KvToolAssembly::kMoveCut, kCutCode, KvToolAssembly::kHolderChecksOff));
    EXPECT_EQ(m.flags, 0u);
    EXPECT_EQ(m.holderDepth, KvToolAssembly::kNoDepth);  // not measured
    EXPECT_EQ(tool.HolderTable().Count(), 0);
    EXPECT_GT(m.volume, 0);
}

// Measuring with every triangle scanned (holder mode 1), the holder margin keeps the holder's
// triangles up to that far above the stock in its sweep, so that its depth tells how near it
// came; the margin counts only when the holder's depth is measured.
TEST(KvToolAssembly, HolderMarginReachesAboveTheStock) {
    struct Case {
        const char* name;
        float margin;
        int holderMode;
        bool measured;
        float holderDepth;
    };
    const Case cases[] = {
        {"within the margin", 2, 1, true, -1},
        {"beyond the margin", 0.5f, 1, true, KvToolAssembly::kNoDepth},
        {"holder mode 0 scans up to the top only", 2, 0, true, KvToolAssembly::kNoDepth},
        {"holder depth not measured", 2, 1, false, KvToolAssembly::kNoDepth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HolderSetup holder;
        holder.Build(0x20000, c.margin);
        KvToolAssembly::MoveRequest request =
            Request(KvToolAssembly::kMoveCut, kCutCode, c.holderMode);
        request.measureHolderDepth = c.measured;
        // The holder's lowest section ends 1 mm above the stock.
        const Move m =
            Cut(holder.tool, holder.map, {0, 0, 60}, {0, 0, 50 - HolderSetup::kZ0 + 1}, request);
        EXPECT_NEAR(m.holderDepth, c.holderDepth, 1e-4);
        EXPECT_EQ(m.flags, 0u);
    }
}

// A polygon as the holder's lowest section is the holder's bottom as drawn, corners included.
TEST(KvToolAssembly, PolygonLowestHolderSectionMarksItsOutline) {
    KvZmap2 map;
    MakeStock(map, -30, -30, 30, 30, 0.25f, 50);
    KvToolAssembly tool(Tool(KvToolAssembly::kFlat, 10, 0, 20));
    std::vector<KvHolderSection> rows(2);
    rows[0].SetPolygon(
        std::vector<KvHolderSection::Point2>{{-12, -12}, {12, -12}, {12, 12}, {-12, 12}});
    rows[0].sizeA = 24;
    rows[0].z = 25;
    rows[0].partBits = 0x20000;
    rows[1].sizeA = 40;
    rows[1].z = 55;
    rows[1].partBits = 0x20000;
    ASSERT_EQ(tool.BuildHolder(rows, 0, 0, 0, 0, 0, 0), 1);
    const Move m = Cut(tool, map, {0, 0, 60}, {0, 0, 50 - 25 - 1});
    EXPECT_NEAR(m.holderDepth, 1, 1e-4);
    EXPECT_EQ(m.flags, 0x20000u);
    auto code = [&](float x, float y) {
        return map.Codes()[map.Index(static_cast<int>(std::lround((x + 30) / 0.25f)),
                                     static_cast<int>(std::lround((y + 30) / 0.25f)))];
    };
    const auto marked = static_cast<std::uint16_t>(kCutCode | ZmapCode::kHolderMark);
    EXPECT_EQ(code(10, 0), marked);
    EXPECT_EQ(code(11, 11), marked);  // a corner: beyond a circle of the section's size
    EXPECT_EQ(code(-11, -11), marked);
    EXPECT_EQ(code(13, 0), ZmapCode::kStock);
    EXPECT_EQ(code(0, 0), kCutCode);  // cut by the tool, below the holder
}

TEST_F(HolderCase, MoveAlongsideTheHolderLevelReportsItsDepth) {
    Build(0x40000);
    const Move m = Cut(tool, map, {-10, 0, 50 - kZ0 - 2}, {10, 0, 50 - kZ0 - 2});
    EXPECT_NEAR(m.holderDepth, 2, 1e-4);
    EXPECT_EQ(m.flags & 0xFFFF0000u, 0x40000u);
}

// With a floor for the holder's depth the kernel passes over the holder's triangles that lie
// further above the map's tiles than the floor: the depth comes out exact when it lies above
// the floor, and otherwise no higher than it; the marks, flags and volume are those of the
// move measured in full. The holder runs 2 mm above the stock and 8 mm into a wall beside it.
TEST_F(HolderCase, HolderDepthFloorLeavesEverythingAboveItExact) {
    Build(0x40000);
    const KvZmapHeader& h = map.Header();
    for (int iy = 0; iy < h.ny; ++iy) {
        for (int ix = 0; ix < h.nx; ++ix) {
            if (h.originX + ix * h.pitchX > 25) map.Heights()[map.Index(ix, iy)] = 60;
        }
    }
    map.UpdateMinMax();
    KvZmap2 stock;
    stock.CopyFrom(map);
    const Vec3f from{-10, 0, 50 - kZ0 + 2};
    const Vec3f to{10, 0, 50 - kZ0 + 2};
    const Move full = Cut(tool, map, from, to);
    ASSERT_NEAR(full.holderDepth, 8, 1e-4);
    for (const float floor : {-3.0f, -1.0f, 5.0f, 10.0f}) {
        SCOPED_TRACE(floor);
        KvZmap2 work;
        work.CopyFrom(stock);
        KvToolAssembly::MoveRequest request = Request();
        request.holderDepthFloor = floor;
        const Move m = Cut(tool, work, from, to, request);
        if (full.holderDepth > floor) {
            EXPECT_EQ(m.holderDepth, full.holderDepth);
        } else {
            EXPECT_LE(m.holderDepth, floor);
        }
        EXPECT_EQ(m.flags, full.flags);
        EXPECT_EQ(m.volume, full.volume);
        EXPECT_TRUE(std::ranges::equal(work.Heights(), map.Heights()));
        EXPECT_TRUE(std::ranges::equal(work.Codes(), map.Codes()));
    }
}

// The inner cutter the first check of an optimised program measures with is the tool made
// smaller by 1.05 u and raised by as much: it has room to be moved sideways by that, less the
// facets' tolerance, and only when it is an untilted ball or flat.
TEST(KvToolAssembly, InnerCutterHasRoomOnlyInUntiltedBallsAndFlats) {
    struct Case {
        const char* name;
        int type;
        double tilt;
        double shift;
        bool inside;
    };
    // u = 1.05 * 0.11 = 0.1155, less the tolerance 0.01 and 0.002 kept back for rounding.
    const Case cases[] = {{"flat, a cell", KvToolAssembly::kFlat, 0, 0.101, true},
                          {"ball, a cell", KvToolAssembly::kBall, 0, 0.101, true},
                          {"flat, past the room", KvToolAssembly::kFlat, 0, 0.105, false},
                          {"corner radius", KvToolAssembly::kCornerRadius, 0, 0.0, false},
                          {"tilted ball", KvToolAssembly::kBall, 20, 0.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape shape = Tool(c.type, 10, c.type == KvToolAssembly::kFlat ? 0 : 2, 20);
        shape.offsetU = 0.11;
        shape.tiltAngle = c.tilt;
        const KvToolAssembly assembly(shape);
        ASSERT_TRUE(assembly.HasSolids());
        EXPECT_EQ(assembly.InnerInsideShifted(c.shift), c.inside);
    }
}

TEST(KvToolAssembly, InsertCutterBodyTouchingTheWorkIsReported) {
    KvZmap2 map;
    MakeStock(map, -15, -15, 15, 15, 0.1f);
    Shape shape = Tool(KvToolAssembly::kRoundInsert, 20, 4, 15);
    shape.insertHeight = 2;
    KvToolAssembly tool(shape);
    std::vector<KvHolderSection> rows(1);
    rows[0].sizeA = 30;
    rows[0].z = 40;
    rows[0].partBits = 0x20000;
    tool.BuildHolder(rows, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(tool.HasNeck());
    // The body starts 2 mm above the tip and its recess 3 mm above: plunged 5 mm, the body
    // meets the material left in the recess.
    const Move m = Cut(tool, map, {0, 0, 12}, {0, 0, 5});
    EXPECT_EQ(m.flags & KvToolAssembly::kBodyId, KvToolAssembly::kBodyId);
    // The ring's bottom annulus (out to the corner at radius 6) lies at the tip; the recess
    // ceiling 3 mm above it.
    EXPECT_FLOAT_EQ(map.Heights()[map.Index(150 + 50, 150)], 5.0f);
    EXPECT_FLOAT_EQ(map.Heights()[map.Index(150, 150)], 8.0f);
}

// After a move along X, an insert cutter's holder is checked again and its body placed at the
// end: the holder's depth is the deeper of the two.
TEST(KvToolAssembly, InsertCutterReportsTheDeeperOfHolderAndBody) {
    struct Case {
        const char* name;
        float stock;   // stock height; the tip moves at 0, the body's bottom lies at 2
        float pillar;  // a strip of stock at y 12 to 13, under the holder only (0: none)
        float holderDepth;
        std::uint32_t touched;  // the part bits of what touched
    };
    const Case cases[] = {
        {"body deeper", 3, 0, 1, KvToolAssembly::kBodyId},
        {"holder deeper", 2.5f, 41, 1, KvToolAssembly::kBodyId | 0x20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvZmap2 map;
        MakeStock(map, -20, -20, 20, 20, 0.1f, c.stock);
        if (c.pillar > 0) {
            for (int iy = 320; iy <= 330; ++iy) {
                for (int ix = 0; ix < map.Header().nx; ++ix) {
                    map.Heights()[map.Index(ix, iy)] = c.pillar;
                }
            }
            map.Header().maxZ = c.pillar;
        }
        Shape shape = Tool(KvToolAssembly::kRoundInsert, 20, 4, 15);
        shape.insertHeight = 2;
        KvToolAssembly tool(shape);
        std::vector<KvHolderSection> rows(2);
        rows[0].sizeA = rows[1].sizeA = 30;
        rows[0].z = 40;
        rows[1].z = 70;
        rows[0].partBits = rows[1].partBits = 0x20000;
        ASSERT_EQ(tool.BuildHolder(rows, 0, 0, 0, 0, 0, 0), 1);
        const Move m = Cut(tool, map, {-2, 0, 0}, {2, 0, 0});
        EXPECT_NEAR(m.holderDepth, c.holderDepth, 1e-4);
        EXPECT_EQ(m.flags, c.touched);
    }
}

// The layer statistics of a cutting move: the caller's layer thickness spreads each cell's
// depth over the layers; without statistics only the largest depth is reported.
TEST(KvToolAssembly, LayerStatisticsSpreadTheCutOverItsDepth) {
    for (bool wanted : {true, false}) {
        SCOPED_TRACE(wanted);
        KvZmap2 map;
        MakeStock(map, -8, -8, 28, 8, 0.05f);
        KvToolAssembly tool(Tool(KvToolAssembly::kFlat, 10, 0, 20));
        Cut(tool, map, {0, 0, kTop + 1}, {0, 0, kTop - 2});
        KvToolAssembly::MoveRequest request = Request();
        request.statsWanted = wanted;
        request.layerValue0 = 7;  // the caller's own value, not a thickness
        request.layerValue1 = 0.5f;
        const Move slot = Cut(tool, map, {0, 0, kTop - 2}, {20, 0, kTop - 2}, request);
        ASSERT_GT(slot.volume, 100);
        for (int k = 0; k < KvToolAssembly::kLayerStatsSize - 1; ++k) {
            const float layer = wanted && k < 4 ? slot.volume / 4 : 0.0f;
            EXPECT_NEAR(slot.layers[k], layer, 1e-3 * slot.volume) << k;
        }
        EXPECT_FLOAT_EQ(slot.layers[KvToolAssembly::kLayerStatsSize - 1], 2);
    }
}

// A tapered shank widens above the tool; the search raises it until it clears the walls of a
// pocket that the tool itself does not touch.
TEST(KvToolAssembly, TaperStickOutClearsThePocketWalls) {
    KvZmap2 map;
    MakeStock(map, -20, -20, 20, 20, 0.25f);
    for (int iy = 0; iy < map.Header().ny; ++iy) {
        const float y = -20 + iy * 0.25f;
        if (std::fabs(y) >= 8) continue;
        for (int ix = 0; ix < map.Header().nx; ++ix) map.Heights()[map.Index(ix, iy)] = 0;
    }
    KvToolAssembly tool(Tool(KvToolAssembly::kFlat, 10, 0, 20));
    // Radius 5 at the tip, 15 at 10 above it: the walls at |y| 8, 10 high, touch it up to a
    // stick-out of 7.
    ASSERT_EQ(tool.BuildTaper(30, 10, 0, 0), 1);
    const Move m = Cut(tool, map, {-5, 0, 0}, {5, 0, 0});
    EXPECT_EQ(m.volume, 0.0f);
    EXPECT_GE(tool.TaperStickOut(), 6.9);
    EXPECT_LE(tool.TaperStickOut(), 7.1);
    EXPECT_EQ(tool.HolderPartStickOut(), 0.0);
}

// A rapid whose axes move independently: the material above its lower end within its box is
// touched. Empty cells stay empty and the jig keeps its class.
TEST(KvToolAssembly, RapidWithIndependentAxesMarksWhatItTouches) {
    KvZmap2 map;
    MakeStock(map, 0, 0, 20, 20, 0.5f, 5);
    const std::ptrdiff_t empty = map.Index(10, 10), jig = map.Index(12, 10),
                         hard = map.Index(14, 10);
    map.Codes()[empty] = 0;
    map.Heights()[empty] = 9;
    map.Codes()[jig] = ZmapCode::kJig;
    map.Heights()[jig] = 8;
    map.Codes()[hard] = ZmapCode::kHard;
    map.Heights()[hard] = 7;
    map.Header().maxZ = 9;
    KvToolAssembly tool(Tool(KvToolAssembly::kFlat, 2, 0, 10));
    const Move m =
        tool.CutMove(map, Request(KvToolAssembly::kMoveRapidAxes), {1, 1, 20}, {15, 15, 6});
    EXPECT_EQ(m.flags & KvToolAssembly::kFlagRapidTouch, KvToolAssembly::kFlagRapidTouch);
    EXPECT_EQ(m.flags & KvZmap2::kFlagJigTouched, KvZmap2::kFlagJigTouched);
    EXPECT_EQ(map.Codes()[empty], 0);
    EXPECT_EQ(map.Codes()[jig], ZmapCode::kJig | ZmapCode::kJigMark);
    EXPECT_EQ(map.Codes()[hard], (ZmapCode::kRapidMark | ZmapCode::kHardCut));
    // Nothing is lowered; the volume is that of the touched material above the lower end.
    EXPECT_EQ(map.Heights()[jig], 8.0f);
    EXPECT_NEAR(m.volume, (2 + 1) * 0.25, 1e-6);
    EXPECT_FLOAT_EQ(m.depth, 2);
    EXPECT_EQ(map.Codes()[map.Index(3, 3)], ZmapCode::kStock);  // the stock lies below 6
}

TEST(KvToolAssembly, RapidAlongOneAxisIsAStraightRapid) {
    KvZmap2 map;
    MakeStock(map, -10, -10, 10, 10, 0.1f);
    KvToolAssembly tool(Tool(KvToolAssembly::kFlat, 4, 0, 10));
    const Move m =
        tool.CutMove(map, Request(KvToolAssembly::kMoveRapidAxes), {-5, 0, 9}, {5, 0, 9});
    EXPECT_EQ(m.flags, KvToolAssembly::kFlagRapidTouch);
    EXPECT_EQ(m.volume, 0.0f);  // a rapid's touch is no cut
    EXPECT_NEAR(m.depth, 1, 1e-4);
    EXPECT_EQ(map.Heights()[map.Index(100, 100)], kTop);
    EXPECT_EQ(map.Codes()[map.Index(100, 100)], kCutCode | ZmapCode::kRapidMark);
}

// A flat cutter tilted 30 degrees leaves a floor sloped across its diameter, whether it comes
// straight down or down a slight ramp (whose bottom faces the kernel would otherwise take as
// flat).
TEST(KvToolAssembly, TiltedFlatCutterLeavesASlopedFloor) {
    for (float dx : {0.0f, 0.01f}) {
        SCOPED_TRACE(dx);
        KvZmap2 map;
        MakeStock(map, -10, -10, 10, 10, 0.1f);
        Shape shape = Tool(KvToolAssembly::kFlat, 10, 0, 20);
        shape.tiltAngle = 30;
        KvToolAssembly tool(shape);
        Cut(tool, map, {0, 0, 20}, {dx, 0, 2});
        auto at = [&](float x, float y) {
            return map.Heights()[map.Index(static_cast<int>(std::lround((x + 10) / 0.1f)),
                                           static_cast<int>(std::lround((y + 10) / 0.1f)))];
        };
        // Across the tilt the floor rises by tan 30 per mm, along it not at all.
        const float acrossX = at(2 + dx, 0) - at(-2 + dx, 0);
        const float acrossY = at(dx, 2) - at(dx, -2);
        const double rise = 4 * std::tan(30 * kPi / 180);
        EXPECT_NEAR(std::max(std::fabs(acrossX), std::fabs(acrossY)), rise, 0.05);
        EXPECT_NEAR(std::min(std::fabs(acrossX), std::fabs(acrossY)), 0, 0.05);
        EXPECT_NEAR(at(dx, 0), 2, 0.05);  // the tilt turns about the tip
    }
}

TEST(KvToolAssembly, StickOutSearchStopsAtTwoMetres) {
    KvZmap2 map;
    MakeStock(map, -30, -30, 30, 30, 1, 5000);
    KvToolAssembly tool(Tool(KvToolAssembly::kFlat, 10, 0, 20));
    std::vector<KvHolderSection> rows(2);
    rows[0].sizeA = 30;
    rows[1].sizeA = 30;
    rows[1].z = 10;
    ASSERT_EQ(tool.BuildHolderPart(rows, 0, 0), 1);
    double stickOut = 0;
    EXPECT_EQ(tool.FindStickOut(const_cast<KvPolyTool*>(tool.HolderPart()), stickOut, map,
                                {0, 0, 0}, {1, 0, 0}),
              0);
    EXPECT_GE(stickOut, 2000);
}

TEST(KvToolAssembly, StickOutGrowsUntilTheHolderPartClearsTheCut) {
    KvZmap2 map;
    MakeStock(map, -20, -20, 20, 20, 0.25f);
    KvToolAssembly tool(Tool(KvToolAssembly::kFlat, 10, 0, 20));
    std::vector<KvHolderSection> rows(2);
    rows[0].sizeA = 30;
    rows[1].sizeA = 30;
    rows[1].z = 10;
    ASSERT_EQ(tool.BuildHolderPart(rows, 0, 0), 1);
    Cut(tool, map, {-5, 0, 7}, {5, 0, 7});
    EXPECT_GE(tool.HolderPartStickOut(), 3);
    EXPECT_LT(tool.HolderPartStickOut(), 3.2);
    const double kept = tool.HolderPartStickOut();
    Cut(tool, map, {5, 0, 9}, {8, 0, 9});  // needs less: the stick-out only grows
    EXPECT_EQ(tool.HolderPartStickOut(), kept);
}

TEST(KvToolAssembly, CutterSizesFollowTheirOffsets) {
    Shape ball = Tool(KvToolAssembly::kBall, 10, 5, 20);
    ball.offsetV = 0.5;
    ball.offsetU = 0.2;
    KvToolAssembly balls(ball);
    auto lowest = [](const KvPolyTool& s) {
        float z = 1e9f;
        for (const KvPolyVertex& v : s.Vertices()) z = std::min(z, v.z);
        return z;
    };
    EXPECT_DOUBLE_EQ(balls.EnlargedTool()->SecondSize(), 5.5);
    EXPECT_DOUBLE_EQ(balls.EnlargedTool()->Radius(), 5.5);
    EXPECT_DOUBLE_EQ(balls.InnerTool()->Radius(), 5 - 1.05 * 0.2);
    EXPECT_EQ(lowest(*balls.EnlargedTool()), 0.0f);

    // A ball no longer than its radius has no shank; a flat without length gets 1 mm of it.
    KvToolAssembly shortBall(Tool(KvToolAssembly::kBall, 10, 5, 5));
    for (const KvPolyVertex& v : shortBall.Tool()->Vertices()) EXPECT_LE(v.z, 5.0f);
    KvToolAssembly flat(Tool(KvToolAssembly::kFlat, 10, 0, -1000));
    float top = 0;
    for (const KvPolyVertex& v : flat.Tool()->Vertices()) top = std::max(top, v.z);
    EXPECT_EQ(top, 1.0f);

    Shape centred = Tool(KvToolAssembly::kBall, 10, 5, 20);
    centred.referenceFlag = 1;
    EXPECT_DOUBLE_EQ(KvToolAssembly(centred).GetTipOffset(), 5);
    EXPECT_DOUBLE_EQ(balls.GetTipOffset(), 0);
    KvToolAssembly unknown(Tool(99, 10, 0, 20));
    EXPECT_FALSE(unknown.HasSolids());
    KvZmap2 map;
    MakeStock(map, -10, -10, 10, 10, 0.5f);
    EXPECT_EQ(Cut(unknown, map, {0, 0, 12}, {0, 0, 5}).volume, 0.0f);
}

TEST(KvToolAssembly, PointAndVariantMeasurements) {
    KvZmap2 map;
    MakeStock(map, -10, -10, 10, 10, 0.05f);
    Shape shape = Tool(KvToolAssembly::kFlat, 10, 0, 20);
    shape.offsetV = 0.5;
    shape.offsetU = 0.1;
    KvToolAssembly tool(shape);
    Cut(tool, map, {0, 0, 12}, {0, 0, 8});
    const Polygon nominal = BottomPolygon(*tool.Tool(), 0);
    const Polygon enlarged = BottomPolygon(*tool.EnlargedTool(), 0);
    const double ring = (enlarged.area - nominal.area) * 2;

    // The enlarged cutter at the point finds the ring that the nominal one left.
    float volume = -1;
    std::int32_t hard = -1;
    EXPECT_EQ(tool.CutAtPoint(map, 0, 0, {0, 0, 8}, &volume, &hard), 1);
    EXPECT_NEAR(volume, ring, 0.05 * ring);
    EXPECT_EQ(hard, 0);
    EXPECT_EQ(map.Heights()[map.Index(200 + 104, 200)], kTop);  // measured, not cut

    // The inner cutter, lifted by its offset, finds nothing along the cut it lies within.
    EXPECT_EQ(tool.MeasureVariant(map, 0, {0, 0, 8}, {0, 0, 8}, &volume, &hard), 1);
    EXPECT_EQ(volume, 0.0f);
    // A positive variant cuts with the nominal cutter and the variant as the cut code.
    tool.MeasureVariant(map, 9, {0, 0, 8}, {4, 0, 8}, &volume, &hard);
    EXPECT_NEAR(volume, nominal.width * 4 * 2, 0.02 * nominal.width * 8);
    EXPECT_EQ(map.Codes()[map.Index(200 + 160, 200)], 9);
}

}  // namespace
