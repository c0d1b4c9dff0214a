#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "nc/program/KvNCData.h"
#include "tests/nc/NcTestSupport.h"

namespace {

using nctest::Dump;

// Corners are checked against the intersections of the offset paths worked out by hand. The
// first compensated move runs to the programmed corner's line, the second ramps onto the offset
// path; G40 ramps off it.
class KvNCCompensationTest : public nctest::NcFixture {
protected:
    KvNCCompensationTest() {
        settings.calcDefaults.g01Divide = 1000;
        ctx.project.atcTable.SetCount(2);
        ctx.project.atcTable.GetEntry(0)->dValue = 1;
        ctx.project.atcTable.GetEntry(1)->dValue = 3;
    }
};

TEST_F(KvNCCompensationTest, RightOfTheContourRoundOutsideCorners) {
    // A square run anticlockwise with the tool on its right: the offset lines x = 11 and y = 11
    // meet at (11, 11).
    const KvNCData& p = Load({"G42 D1 G01 X10. Y0 F100", "X10. Y10.", "X0 Y10.", "G40 X0 Y0"});
    EXPECT_EQ(Dump(p),
              "0: G1 11 0 0 /12\n"
              "1: G1 11 11 0 /12\n"
              "2: G1 0 11 0 /12\n"
              "3: G1 0 0 0 /12\n");
    // The joined moves keep lengths that fit their ends.
    EXPECT_DOUBLE_EQ(p.blocks[0].length, 11);
    EXPECT_DOUBLE_EQ(p.blocks[1].length, 11);
}

TEST_F(KvNCCompensationTest, LeftOfTheContourRoundInsideCorners) {
    const KvNCData& p =
        Load({"G41 D1 G01 X10. Y0 F100", "X10. Y10.", "X0 Y10.", "G40 X0 Y0", "X5."});
    EXPECT_EQ(Dump(p),
              "0: G1 9 0 0 /12\n"
              "1: G1 9 9 0 /12\n"
              "2: G1 0 9 0 /12\n"
              "3: G1 0 0 0 /12\n"
              "4: G1 5 0 0 /12\n");
    const int modes[] = {1, 1, 1, 3, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p.blocks[i].compMode, modes[i]) << i;
}

TEST_F(KvNCCompensationTest, SharpOutsideCornerGetsACornerPoint) {
    // Turning back by more than 90 degrees round the outside: the last move is extended by the
    // radius, and the corner point lies the radius before the start of the next offset move.
    const KvNCData& p = Load({"G42 D1 G01 X10. Y0 F100", "X20.", "X10. Y5.", "G40 X0 Y5."});
    EXPECT_EQ(Dump(p),
              "0: G1 10 0 0 /12\n"
              "1: G1 21 -1 0 /12\n"
              "2.0: G1 21.342 0.447 0\n"
              "2: G1 10.447 5.894 0 /12\n"
              "3: G1 0 5 0 /12\n");
    EXPECT_NEAR(p.blocks[2].GetSegment(0).length, std::hypot(0.342, 1.447), 0.001);
}

TEST_F(KvNCCompensationTest, RadiusLargerThanTheCornerAllows) {
    // A slot 2 mm wide for a tool of radius 3: the offset path runs backwards; nothing is
    // reported.
    const KvNCData& p = Load({"G41 D2 G01 X10. Y0 F100", "X10. Y2.", "X0 Y2.", "G40 X0 Y0"});
    EXPECT_EQ(Dump(p),
              "0: G1 7 0 0 /12\n"
              "1: G1 7 -1 0 /12\n"
              "2: G1 0 -1 0 /12\n"
              "3: G1 0 0 0 /12\n");
}

TEST_F(KvNCCompensationTest, ArcsRunOnTheOffsetCircle) {
    const KvNCData& p =
        Load({"G41 D1 G01 X0 Y10. F100", "Y20.", "G02 X10. Y30. I10. J0", "G01 X20.", "G40 Y40."});
    EXPECT_EQ(nctest::Point(p.blocks[1]), "-1 20 0");
    const KvNCBlock& arc = p.blocks[2];
    for (int k = -1; k < arc.SegCount(); ++k) {
        const KvSubSegment& piece = arc.GetSegment(k);
        EXPECT_NEAR(std::hypot(piece.x.mm() - 10, piece.y.mm() - 20), 11, 0.001) << k;
    }
    EXPECT_EQ(nctest::Point(arc), "10 31 0");
    EXPECT_EQ(nctest::Point(p.blocks[3]), "20 31 0");
    // The chords are those of the offset circle: a quarter of radius 11 at a chord error of
    // 0.01 mm takes (pi / 2) / acos(1 - 0.01 / 11) = 36.84 pieces, 37 once rounded (the
    // programmed radius 10 would give 35), each a 37th of the quarter's length on that circle.
    EXPECT_EQ(arc.PieceCount(), 37);
    for (int k = -1; k < arc.SegCount(); ++k) {
        EXPECT_NEAR(arc.GetSegment(k).length, 11 * std::numbers::pi / 2 / 37, 1e-6) << k;
    }
}

TEST_F(KvNCCompensationTest, MovesAreDividedAfterTheirEndsAreJoined) {
    settings.calcDefaults.g01Divide = 6;
    const KvNCData& p = Load({"G42 D1 G01 X10. Y0 F100", "X10. Y10.", "X0 Y10.", "G40 X0 Y0"});
    // The second move runs from (11, 0) to (11, 11) once joined: two pieces of 5.5.
    EXPECT_EQ(p.blocks[1].SegCount(), 1);
    EXPECT_EQ(nctest::Point(p.blocks[1].GetSegment(0)), "11 5.5 0");
    EXPECT_DOUBLE_EQ(p.blocks[1].length, 5.5);
}

}  // namespace
