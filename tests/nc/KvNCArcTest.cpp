#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "nc/program/KvNCData.h"
#include "tests/nc/NcTestSupport.h"

namespace {

class KvNCArcTest : public nctest::NcFixture {
protected:
    KvNCArcTest() {
        // No division of straight moves gets in the way.
        settings.calcDefaults.g01Divide = 1000;
    }
};

// Every piece of the arc block lies on the circle round the centre in the plane (first, second
// axis), and the other axis keeps its value.
void ExpectOnCircle(const KvNCBlock& block, std::array<int, 3> axes, double c1, double c2, double r,
                    double third) {
    for (int k = 0; k < block.PieceCount(); ++k) {
        const KvSubSegment& p = block.GetSegment(k < block.SegCount() ? k : -1);
        const std::array<double, 3> xyz = {p.x.mm(), p.y.mm(), p.z.mm()};
        EXPECT_NEAR(std::hypot(xyz[axes[0]] - c1, xyz[axes[1]] - c2), r, 0.001) << "piece " << k;
        EXPECT_DOUBLE_EQ(xyz[axes[2]], third) << "piece " << k;
    }
}

double Highest(const KvNCBlock& block, int axis) {
    double highest = -1e9;
    for (int k = -1; k < block.SegCount(); ++k) {
        const KvSubSegment& p = block.GetSegment(k);
        highest = std::max(highest, axis == 0 ? p.x.mm() : axis == 1 ? p.y.mm() : p.z.mm());
    }
    return highest;
}

TEST_F(KvNCArcTest, RadiusArcsTakeTheShortOrTheLongWay) {
    const KvNCData& shortWay = Load({"G17 G02 X6. Y0 R5. F100"});
    const KvNCBlock& a = shortWay.blocks[0];
    EXPECT_EQ(a.motion, kMotionArcCw);
    EXPECT_EQ(a.motionCode, 2);
    EXPECT_EQ(nctest::Point(a), "6 0 0");
    ExpectOnCircle(a, {0, 1, 2}, 3, -4, 5, 0);
    EXPECT_NEAR(Highest(a, 1), 1, 0.01);

    // A negative radius selects the arc of more than half a turn.
    const KvNCBlock& b = Load({"G17 G02 X6. Y0 R-5. F100"}).blocks[0];
    ExpectOnCircle(b, {0, 1, 2}, 3, 4, 5, 0);
    EXPECT_NEAR(Highest(b, 1), 9, 0.01);  // within the chord error
}

TEST_F(KvNCArcTest, RadiusArcsInEveryPlane) {
    // G18 takes (Z, X) and G19 (Y, Z) as the plane's first and second axis.
    ExpectOnCircle(Load({"G18 G02 X6. Z0 R5. F100"}).blocks[0], {2, 0, 1}, 4, 3, 5, 0);
    ExpectOnCircle(Load({"G19 G02 Y6. Z0 R5. F100"}).blocks[0], {1, 2, 0}, 3, -4, 5, 0);
}

// An arc of radius r at a chord error of 0.01 takes acos((r - 0.01) / r) a piece, and its count
// is rounded to the nearest: a quarter of radius 10 is 35.12 pieces, a half circle of radius 5
// 49.67 and a quarter of it 24.83.
TEST_F(KvNCArcTest, CentreArcsInEveryPlane) {
    constexpr double kQuarter = std::numbers::pi / 2;
    struct Case {
        std::string line;
        std::array<int, 3> axes;
        double c1, c2, radius, sweep;
        int pieces;
    } cases[] = {
        {"G17 G02 X10. Y10. I10. F100", {0, 1, 2}, 10, 0, 10, kQuarter, 35},
        {"G18 G03 X10. Z10. I10. F100", {2, 0, 1}, 0, 10, 10, kQuarter, 35},
        {"G19 G02 Y10. Z10. J10. F100", {1, 2, 0}, 10, 0, 10, kQuarter, 35},
        {"G17 G02 X10. Y0 I5. F100", {0, 1, 2}, 5, 0, 5, 2 * kQuarter, 50},
        {"G17 G02 X5. Y5. I5. F100", {0, 1, 2}, 5, 0, 5, kQuarter, 25},
    };
    for (const Case& c : cases) {
        const KvNCBlock& block = Load({c.line}).blocks[0];
        ExpectOnCircle(block, c.axes, c.c1, c.c2, c.radius, 0);
        EXPECT_EQ(block.PieceCount(), c.pieces) << c.line;
        // Every piece spans the same angle, from the start (the origin) to the programmed end:
        // each chord is 2 r sin(sweep / 2n) long.
        const double chord = 2 * c.radius * std::sin(c.sweep / (2 * c.pieces));
        std::array<double, 3> from{};
        for (int k = 0; k < block.PieceCount(); ++k) {
            const KvSubSegment& piece = block.GetSegment(k < block.SegCount() ? k : -1);
            EXPECT_NEAR(piece.length, c.radius * c.sweep / c.pieces, 1e-6) << c.line;
            const std::array<double, 3> to = {piece.x.mm(), piece.y.mm(), piece.z.mm()};
            EXPECT_NEAR(std::hypot(to[0] - from[0], to[1] - from[1], to[2] - from[2]), chord,
                        0.0015)
                << c.line << " piece " << k;
            from = to;
        }
    }
}

TEST_F(KvNCArcTest, FullCircleAndHelix) {
    KvNCData& p = Load({"G03 I5. J0 F100", "G03 X0 Y0 Z-3. I5."});
    EXPECT_EQ(p.fullCircleCount, 2);
    const KvNCBlock& circle = p.blocks[0];
    ExpectOnCircle(circle, {0, 1, 2}, 5, 0, 5, 0);
    EXPECT_EQ(circle.PieceCount(), 99);  // 2 pi / acos(4.99 / 5)
    EXPECT_NEAR(circle.GetLength(), 2 * std::numbers::pi * 5, 0.001);

    // The helix goes down evenly, its length counting the descent.
    const KvNCBlock& helix = p.blocks[1];
    const int n = helix.PieceCount();
    for (int k = 0; k < n - 1; ++k)
        EXPECT_NEAR(helix.GetSegment(k).z.mm(), -3.0 * (k + 1) / n, 0.0006);
    EXPECT_EQ(nctest::Point(helix), "0 0 -3");
    EXPECT_NEAR(helix.GetLength(), std::hypot(2 * std::numbers::pi * 5, 3), 0.001);
}

// A full circle from the origin round (5, 0) leaves the start downwards counter-clockwise
// (G03) and upwards clockwise (G02).
TEST_F(KvNCArcTest, FullCircleRunsInItsOwnDirection) {
    for (const auto& [line, sign] :
         {std::pair{"G03 I5. J0 F100", -1.0}, std::pair{"G02 I5. J0 F100", 1.0}}) {
        const KvNCBlock& circle = Load({line}).blocks[0];
        ASSERT_GE(circle.SegCount(), 2) << line;
        EXPECT_GT(sign * circle.GetSegment(0).y.mm(), 0) << line;
        EXPECT_EQ(nctest::Point(circle), "0 0 0") << line;
    }
}

TEST_F(KvNCArcTest, WithoutCentreOrRadiusAnArcCodeMovesStraight) {
    EXPECT_EQ(nctest::Dump(Load({"G02 X10. F100"})), "0: G2 10 0 0 /12\n");
}

TEST_F(KvNCArcTest, TinyRadiiMakeTwoPieces) {
    EXPECT_EQ(Load({"G02 X0.02 Y0 R0.01 F100"}).blocks[0].PieceCount(), 2);
}

TEST_F(KvNCArcTest, EndRadiusWithinTolerance) {
    struct Case {
        std::string line;
        bool ok;
    } cases[] = {
        {"G02 X10.004 Y0 I5.", true},  // 0.004 mm apart
        {"G02 X0.22 Y0 I0.1", false},  // 0.02 on a radius of 0.1
        {"G02 X400.1 Y0 I200.", true},
        {"G02 X400.3 Y0 I200.", false},  // beyond 0.1 % of a large radius
    };
    for (const Case& c : cases) {
        if (!c.ok)
            ctx.Messages().Expect("円弧の始終点での半径が違います。[ " + NextPath() + " ]",
                                  vq::IdOk);
        const KvNCData& p = Load({"F100", c.line, "G00 X1."});
        EXPECT_EQ(loadResult, 1);
        EXPECT_EQ(p.blocks[1].valid, c.ok ? 1 : 0) << c.line;
        // Either way the next move starts at the programmed end.
        EXPECT_EQ(p.blocks[2].valid, 1);
    }
}

TEST_F(KvNCArcTest, RadiusShorterThanHalfTheChord) {
    // Within 0.005 mm the centre is taken on the chord: a half circle.
    const KvNCBlock& half = Load({"G02 X10. Y0 R4.996 F100"}).blocks[0];
    EXPECT_EQ(half.valid, 1);
    EXPECT_NEAR(Highest(half, 1), 4.996, 0.01);
    EXPECT_EQ(nctest::Point(half), "10 0 0");

    // Beyond it the arc is wrong, reported once however many there are.
    ctx.Messages().Expect("円弧の始終点での半径が違います。[ " + NextPath() + " ]", vq::IdOk);
    const KvNCData& p = Load({"G02 X10. Y0 R4.99 F100", "G02 X20. Y0 R4.9"});
    EXPECT_EQ(p.blocks[0].valid, 0);
    EXPECT_EQ(p.blocks[1].valid, 0);
}

TEST_F(KvNCArcTest, CompensationLargerThanTheRadius) {
    ctx.project.atcTable.SetCount(1);
    ctx.project.atcTable.GetEntry(0)->dValue = 5;
    ctx.Messages().Expect("円弧半径より大きい径補正量が指定されました。[ " + NextPath() + " ]",
                          vq::IdOk);
    const KvNCData& p = Load({"G41 D1 G01 X10. F100", "X20.", "G03 I-3. J0", "G40 X30."});
    EXPECT_EQ(p.blocks[2].valid, 0);
    EXPECT_EQ(p.flags.compensationUsed, 1);
}

}  // namespace
