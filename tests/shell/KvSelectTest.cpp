// The pick highlight's two-shape distance and the measure line with its label.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "shell/view/KvSelect.h"
#include "tests/support/RecordingGLCalls.h"

namespace {

// A move fills only the first two points and leaves the third zero, as Apply passes just its start
// and end. A surface uses all three as corners.
struct Pick {
    int kind;  // KvSelect::kMove or kSurface
    std::array<Vec3d, 3> points;
};

void Apply(KvSelect& select, const Pick& pick) {
    if (pick.kind == KvSelect::kMove) {
        select.SetSegmentPick(pick.points[0], pick.points[1]);
    } else {
        select.SetSurfacePick(pick.points[0], pick.points[1], pick.points[2]);
    }
}

struct DistanceCase {
    const char* name;
    Pick first, second;
    double distance;
    Vec3d fromSecond, toFirst;  // the pair's points
};

// The first pick is stored before the second is set, because MinDistance compares the stored pick
// with the current one.
TEST(KvSelectTest, MinDistanceBetweenTwoPicks) {
    const Pick moveAlongX{KvSelect::kMove, {{{0, 0, 0}, {10, 0, 0}, {}}}};
    const Pick surfaceAbove{KvSelect::kSurface, {{{4, 3, 0}, {9, 9, 9}, {-9, 9, 9}}}};
    const Pick surfaceFar{KvSelect::kSurface, {{{4, 0, 8}, {0, 0, 0}, {1, 1, 1}}}};
    // Both ends lie sqrt(2*2 + 4*4) from the X-axis move, nearest to (5, 0, 0). The middles are
    // only 2 apart, but a move is measured from its ends, so sqrt(20) is expected, with the first
    // end in the pair.
    const Pick moveAcross{KvSelect::kMove, {{{5, 2, 4}, {5, 2, -4}, {}}}};
    const DistanceCase cases[] = {
        // A surface counts with its first corner only, even when another lies closer.
        {"two surfaces", surfaceAbove, surfaceFar, std::sqrt(9.0 + 64.0), {4, 0, 8}, {4, 3, 0}},
        {"surface to an earlier move", moveAlongX, surfaceAbove, 3.0, {4, 3, 0}, {4, 0, 0}},
        {"an earlier surface to a move", surfaceAbove, moveAlongX, 3.0, {4, 3, 0}, {4, 0, 0}},
        {"two moves end to segment",
         moveAlongX,
         moveAcross,
         std::sqrt(4.0 + 16.0),
         {5, 2, 4},
         {5, 0, 0}},
    };
    for (const DistanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        KvSelect select{KvGLHandle{}};
        Apply(select, c.first);
        ASSERT_TRUE(select.StoreFirstPick());
        Apply(select, c.second);
        std::array<Vec3d, 2> pair{};
        double distance = 0;
        ASSERT_TRUE(select.MinDistance(pair, distance));
        EXPECT_NEAR(
            distance,
            std::hypot(pair[0][0] - pair[1][0], pair[0][1] - pair[1][1], pair[0][2] - pair[1][2]),
            1e-12);
        EXPECT_NEAR(distance, c.distance, 1e-12);
        // Either order of the pair is accepted; only the two points themselves are fixed.
        const bool sameOrder = pair[0] == c.fromSecond && pair[1] == c.toFirst;
        const bool swapped = pair[1] == c.fromSecond && pair[0] == c.toFirst;
        EXPECT_TRUE(sameOrder || swapped);
    }
}

TEST(KvSelectTest, MissingPicksAndTheirReset) {
    KvSelect select{KvGLHandle{}};
    std::array<Vec3d, 2> pair{};
    double distance = 0;
    // Starts non-zero so that the reset to the origin shows when there is no pick.
    Vec3d point{1, 1, 1};
    EXPECT_EQ(select.GetPickPoint(point), 0);
    EXPECT_EQ(point, (Vec3d{0, 0, 0}));
    EXPECT_FALSE(select.StoreFirstPick());
    // The pick point of a surface is the mean of its corners: (0+3+0)/3 = 1 in X and (0+0+3)/3 = 1
    // in Y.
    select.SetSurfacePick({0, 0, 0}, {3, 0, 0}, {0, 3, 0});
    EXPECT_EQ(select.GetPickPoint(point), 1);
    EXPECT_EQ(point, (Vec3d{1, 1, 0}));
    EXPECT_FALSE(select.MinDistance(pair, distance)) << "no first pick";
    ASSERT_TRUE(select.StoreFirstPick());
    select.ResetPicks();
    EXPECT_FALSE(select.HasFirstPick());
    EXPECT_EQ(select.IsVisible(), 0);
    EXPECT_FALSE(select.MinDistance(pair, distance));
}

TEST(KvSelectTest, PointToSegment) {
    const std::array<Vec3d, 2> seg{Vec3d{0, 0, 0}, Vec3d{10, 0, 0}};
    Vec3d nearest{};
    // Beyond an end the nearest point is clamped to that end: 3 past the start and 4 aside gives
    // 5.
    EXPECT_DOUBLE_EQ(KvSelect::PointToSegment({-3, 4, 0}, seg, nearest), 5.0);
    EXPECT_EQ(nearest, seg[0]);
    EXPECT_DOUBLE_EQ(KvSelect::PointToSegment({13, 0, 4}, seg, nearest), 5.0);
    EXPECT_EQ(nearest, seg[1]);
    EXPECT_DOUBLE_EQ(KvSelect::PointToSegment({2.5, 1, 0}, seg, nearest), 1.0);
    EXPECT_EQ(nearest, (Vec3d{2.5, 0, 0}));
    // A segment of zero length has no direction to project on, so the distance to its single point
    // counts.
    const std::array<Vec3d, 2> dot{Vec3d{1, 1, 1}, Vec3d{1, 1, 1}};
    EXPECT_DOUBLE_EQ(KvSelect::PointToSegment({1, 1, 3}, dot, nearest), 2.0);
}

TEST(KvSelectTest, MeasureLineInMetresWithALengthLabel) {
    vqtest::RecordingGLCalls gl;
    const KvGLContext glContext(gl);
    {
        KvTempGeom line(glContext.MakeHandle());
        // The length is sqrt(9 + 16 + 144) = 13, and the label sits at the second point.
        line.SetLine({0, 0, 0}, {3, 4, 12}, 0x0080FF);
        EXPECT_EQ(line.LabelText(), "13.000");
        EXPECT_EQ(line.LabelPosition(), (Vec3d{3, 4, 12}));
        EXPECT_EQ(line.IsVisible(), 1);
        EXPECT_EQ(line.BoxMax()[2], 12);
        // Vertices are drawn at a thousandth of the given coordinates, while the box above keeps
        // them unscaled.
        EXPECT_NE(std::find(gl.calls.begin(), gl.calls.end(), "Vertex 0.003 0.004 0.012"),
                  gl.calls.end());
        // The lowest byte of the colour is red: 0x0080FF gives FF = 1, 80 = 128/255 = 0.501961 and
        // 00 = 0.
        EXPECT_NE(std::find(gl.calls.begin(), gl.calls.end(), "Color 1 0.501961 0"),
                  gl.calls.end());
        line.Clear();
    }
}

}  // namespace
