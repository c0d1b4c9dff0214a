/*
 * Checks how a triangle mesh is cut into level outlines. KvMeshSlicer sets up a ladder of z
 * levels, SliceTriangle adds a triangle's segments to the levels it crosses, and BuildOutline
 * turns one level's segments into a KvOutline2D. All triangles must be sliced before the outlines
 * are built. The outline tests then feed points straight to KvOutline2D, which keeps a convex,
 * counter-clockwise polygon whatever order they come in, and choose its start point.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "geometry/KvMeshSlicer.h"
#include "geometry/KvOutline2D.h"

namespace {

KvStlTriangle Tri(Vec3d a, Vec3d b, Vec3d c) {
    return {{0, 0, 0}, {a, b, c}};
}

// Twice the signed area: positive for a counter-clockwise polygon.
double SignedArea2(const std::vector<KvOutlinePoint>& p) {
    // The shoelace sum, with the last point joined to the first. The square from 0 to 10 gives 200
    // counter-clockwise and -200 clockwise.
    double sum = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const KvOutlinePoint& a = p[i];
        const KvOutlinePoint& b = p[(i + 1) % p.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

// True when the outline is the axis-parallel square lo .. hi, counter-clockwise.
void ExpectSquare(const KvOutline2D& outline, double lo, double hi) {
    // A failed ASSERT returns from this helper alone and the calling test goes on, but the corner
    // loop below never indexes fewer than four points.
    ASSERT_EQ(outline.Count(), 4);
    std::vector<KvOutlinePoint> p = outline.Points();
    // Sorting the corners below loses their order, so it is tested here. A clockwise square gives
    // a negative sum, and one whose sides cross gives 0.
    EXPECT_GT(SignedArea2(p), 0);
    std::vector<std::pair<double, double>> corners;
    for (const KvOutlinePoint& q : p) corners.emplace_back(q.x, q.y);
    std::sort(corners.begin(), corners.end());
    const std::vector<std::pair<double, double>> expected{{lo, lo}, {lo, hi}, {hi, lo}, {hi, hi}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i].first, expected[i].first, 1e-9);
        EXPECT_NEAR(corners[i].second, expected[i].second, 1e-9);
    }
}

// The side faces of the cube 0 .. size in x and y, z0 .. z1, as triangles.
std::vector<KvStlTriangle> Box(double size, double z0, double z1) {
    const Vec3d c[4] = {{0, 0, 0}, {size, 0, 0}, {size, size, 0}, {0, size, 0}};
    std::vector<KvStlTriangle> t;
    // A side is split along its diagonal into two triangles. The modulo joins the last corner to
    // the first, which closes the ring.
    for (int i = 0; i < 4; ++i) {
        const Vec3d a = c[i], b = c[(i + 1) % 4];
        const Vec3d a0{a[0], a[1], z0}, b0{b[0], b[1], z0}, a1{a[0], a[1], z1}, b1{b[0], b[1], z1};
        t.push_back(Tri(a0, b0, b1));
        t.push_back(Tri(a0, b1, a1));
    }
    // Top and bottom: flat, they add nothing.
    t.push_back(Tri({0, 0, z1}, {size, 0, z1}, {size, size, z1}));
    // Wound the other way round from the top triangle, so that it faces down.
    t.push_back(Tri({0, 0, z0}, {size, size, z0}, {size, 0, z0}));
    return t;
}

// Both ends count as levels: 0 to 10 by 2.5 gives 0, 2.5, 5, 7.5 and 10. Bounds that are reversed,
// not a number or too far apart for the spacing give no levels, while Dz still reports the
// spacing.
TEST(MeshSlicerTest, LevelLadder) {
    const struct {
        double z0, z1, dz;
        int levels;
        double spacing;
    } cases[] = {
        {0, 10, 0.005, 2, 10},  // a spacing below 0.01 becomes 10
        {0, 10, 2.5, 5, 2.5},
        {1e6, -1e6, 1, 0, 1},     // an empty mesh's bounds
        {0, 1e9, 0.01, 0, 0.01},  // beyond the cap
        {0, std::numeric_limits<double>::quiet_NaN(), 1, 0, 1},
    };
    for (const auto& c : cases) {
        KvMeshSlicer slicer(c.z0, c.z1, c.dz);
        EXPECT_EQ(slicer.LevelCount(), c.levels) << c.z1;
        EXPECT_EQ(slicer.Dz(), c.spacing);
        for (int i = 0; i < slicer.LevelCount(); ++i) {
            EXPECT_EQ(slicer.Level(i).z, c.z0 + i * c.spacing);
        }
    }
}

// The lowest vertex and the top edge lie exactly on the two levels. Neither end may be lost to a
// strict comparison.
TEST(MeshSlicerTest, TriangleSpanningTheLadderGivesASegmentAtBothEnds) {
    KvMeshSlicer slicer(0, 10, 10);
    KvStlTriangle t = Tri({0, 0, 0}, {4, 0, 10}, {0, 4, 10});
    slicer.SliceTriangle(t, 0);
    ASSERT_EQ(slicer.Level(0).SegmentCount(), 1);
    ASSERT_EQ(slicer.Level(1).SegmentCount(), 1);
    const KvSliceSegment& bottom = slicer.Level(0).segments[0];
    EXPECT_EQ(bottom.x0, 0);
    EXPECT_EQ(bottom.x1, 0);  // shrunk to the lowest vertex
    const KvSliceSegment& top = slicer.Level(1).segments[0];
    // The top edge joins (4, 0) and (0, 4), so the differences add up to 4 + 4 = 8 in whichever
    // direction it is stored.
    EXPECT_EQ(std::abs(top.x0 - top.x1) + std::abs(top.y0 - top.y1), 8);  // the top edge
}

TEST(MeshSlicerTest, FlatAndNonFiniteTrianglesAddNothing) {
    KvMeshSlicer slicer(0, 10, 1);
    // Lies exactly on the level z = 5 and still adds no segment.
    KvStlTriangle flat = Tri({0, 0, 5}, {1, 0, 5}, {0, 1, 5});
    // Its z values are usable and only one x is not a number, yet the whole triangle is left out.
    KvStlTriangle bad =
        Tri({0, 0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0, 5}, {0, 1, 10});
    slicer.SliceTriangle(flat, 0);
    slicer.SliceTriangle(bad, 0);
    for (int i = 0; i < slicer.LevelCount(); ++i) EXPECT_EQ(slicer.Level(i).SegmentCount(), 0);
}

TEST(MeshSlicerTest, SlicesOfABoxAreCounterClockwiseSquares) {
    std::vector<KvStlTriangle> box = Box(10, 0, 20);
    // The outline must not depend on the order of the triangles. The fixed seed repeats the same
    // order on a given standard library.
    std::shuffle(box.begin(), box.end(), std::mt19937(7));
    // Levels 1, 4 and so on to 19 make 18 / 3 + 1 = 7. They keep clear of the flat faces at 0 and
    // 20.
    KvMeshSlicer slicer(1, 19, 3);
    for (KvStlTriangle& t : box) slicer.SliceTriangle(t, 0);
    ASSERT_EQ(slicer.LevelCount(), 7);
    KvOutlinePoint start{0, 0};
    for (int i = 0; i < slicer.LevelCount(); ++i) {
        std::unique_ptr<KvOutline2D> outline = slicer.BuildOutline(i);
        ASSERT_NE(outline, nullptr);
        EXPECT_EQ(outline->Z(), 1 + 3 * i);
        ExpectSquare(*outline, 0, 10);
        // Every level starts at the same corner as the one below.
        const KvOutlinePoint first =
            i == 0 ? outline->StartAtAngleZero() : outline->StartNearPoint(start);
        if (i > 0) {
            EXPECT_EQ(first.x, start.x);
            EXPECT_EQ(first.y, start.y);
        }
        // Passed to the next level, so the start corner is handed up from one outline to the next.
        start = first;
    }
}

TEST(MeshSlicerTest, SlicesOfTheCubeFileAreCounterClockwiseUnitSquares) {
    KvStlMesh mesh;
    ASSERT_EQ(mesh.ReadFile(std::string(VARNQUIL_TEST_DATA_DIR) + "/cube_sjis.stl"),
              KvStlMesh::kRead);
    const KvStlBox box = mesh.GetBounds();
    // box[2] and box[5] are the lowest and highest z. Starting 0.125 higher keeps the planes off
    // the cube's top and bottom.
    KvMeshSlicer slicer(box[2] + 0.125, box[5], 0.25);  // levels 0.125 .. 0.875
    ASSERT_EQ(slicer.LevelCount(), 4);
    for (int i = 0; i < mesh.TriangleCount(); ++i) slicer.SliceTriangle(mesh.Triangle(i), 0);
    for (int i = 0; i < slicer.LevelCount(); ++i) {
        std::unique_ptr<KvOutline2D> outline = slicer.BuildOutline(i);
        ASSERT_NE(outline, nullptr);
        ExpectSquare(*outline, 0, 1);
    }
}

TEST(MeshSlicerTest, AnEmptyMeshGivesNoLevels) {
    const KvStlBox box = KvStlMesh().GetBounds();
    KvMeshSlicer slicer(box[2], box[5], 1);
    EXPECT_EQ(slicer.LevelCount(), 0);
    KvStlTriangle t = Tri({0, 0, 0}, {1, 0, 5}, {0, 1, 10});
    // With no levels to cut, slicing still reports 1, and asking for outline 0 gives null instead
    // of failing.
    EXPECT_EQ(slicer.SliceTriangle(t, 0), 1);
    EXPECT_EQ(slicer.BuildOutline(0), nullptr);
}

TEST(MeshSlicerTest, OffsetMovesVerticesAwayFromTheCentroidAndMirrorNegatesX) {
    // Equal ends give a single level, here at z = 5.
    KvMeshSlicer slicer(5, 5, 1);
    KvStlTriangle t = Tri({0, 0, 0}, {6, 0, 0}, {3, 0, 15});  // centroid (3, 0, 5)
    // The offset changes the caller's triangle itself. The top vertex is 10 above the centroid and
    // moves 1 further, from 15 to 16.
    slicer.SliceTriangle(t, 1);
    EXPECT_NEAR(t.vertices[2][2], 16, 1e-12);  // moved 1 along (0, 0, 10) / 10
    ASSERT_EQ(slicer.Level(0).SegmentCount(), 1);
    // A copy, because MirrorX changes the stored segments in place.
    const KvSliceSegment before = slicer.Level(0).segments[0];
    slicer.MirrorX();
    const KvSliceSegment& after = slicer.Level(0).segments[0];
    EXPECT_EQ(after.x0, -before.x0);
    EXPECT_EQ(after.x1, -before.x1);
    EXPECT_EQ(after.y0, before.y0);
}

TEST(OutlineTest, SampledSquareBoundaryGivesItsFourCornersInAnyOrder) {
    std::vector<std::pair<double, double>> samples;
    for (int k = 0; k <= 20; ++k) {
        const double s = k * 0.5;
        // One point per side for each step. The corners come twice, at k = 0 and k = 20, and the
        // points between them lie on straight sides, so duplicates and collinear points must both
        // disappear.
        samples.insert(samples.end(), {{s, 0}, {10, s}, {10 - s, 10}, {0, 10 - s}});
    }
    for (unsigned seed : {1u, 2u, 3u}) {
        std::shuffle(samples.begin(), samples.end(), std::mt19937(seed));
        KvOutline2D outline(0);
        for (const auto& [x, y] : samples) outline.AddPoint(x, y);
        ExpectSquare(outline, 0, 10);
    }
}

TEST(OutlineTest, InsideAndOutsidePoints) {
    KvOutline2D outline(0);
    outline.AddPoint(0, 0);
    outline.AddPoint(0, 10);  // clockwise so far: turned round at the third point
    outline.AddPoint(10, 0);
    EXPECT_GT(SignedArea2(outline.Points()), 0);
    // AddPoint returns the number of corners after the call.
    EXPECT_EQ(outline.AddPoint(10, 10), 4);
    const std::vector<KvOutlinePoint> square = outline.Points();
    EXPECT_EQ(outline.AddPoint(5, 5), 4);          // inside
    // It lies outside the square, but only about 0.028 from the corner (10, 10), so it counts as
    // the same point.
    EXPECT_EQ(outline.AddPoint(10.02, 10.02), 4);  // within 0.05 of a corner
    EXPECT_EQ(outline.Points().size(), square.size());
    // Far beyond the corner (10, 10): the corner becomes concave and is dropped.
    EXPECT_EQ(outline.AddPoint(20, 20), 4);
    std::vector<std::pair<double, double>> p;
    for (const KvOutlinePoint& q : outline.Points()) p.emplace_back(q.x, q.y);
    EXPECT_NE(std::find(p.begin(), p.end(), std::make_pair(20.0, 20.0)), p.end());
    EXPECT_EQ(std::find(p.begin(), p.end(), std::make_pair(10.0, 10.0)), p.end());
    EXPECT_GT(SignedArea2(outline.Points()), 0);
}

TEST(OutlineTest, StartPoints) {
    KvOutline2D empty(0);
    const KvOutlinePoint none = empty.StartAtAngleZero();
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    // Without points the wanted position comes back unchanged, so a caller can carry its start
    // point across an empty level.
    const KvOutlinePoint kept = empty.StartNearPoint({3, 4});
    EXPECT_EQ(kept.x, 3);

    KvOutline2D outline(0);
    for (auto [x, y] : {std::pair{-5.0, -5.0}, {5.0, -4.0}, {5.0, 5.0}, {-5.0, 5.0}}) {
        outline.AddPoint(x, y);
    }
    const std::vector<KvOutlinePoint> before = outline.Points();
    // Its angle is about -39 degrees, against 45 for (5, 5).
    const KvOutlinePoint zero = outline.StartAtAngleZero();  // (5, -4) is nearest to angle 0
    EXPECT_EQ(zero.x, 5);
    EXPECT_EQ(zero.y, -4);
    // (-5, 5) is about 1.1 away, nearer than the other corners.
    const KvOutlinePoint near = outline.StartNearPoint({-4, 4.5});
    EXPECT_EQ(near.x, -5);
    EXPECT_EQ(near.y, 5);
    // The cyclic order is kept.
    const std::vector<KvOutlinePoint>& after = outline.Points();
    ASSERT_EQ(after.size(), before.size());
    auto at = std::find_if(before.begin(), before.end(),
                           [&](const KvOutlinePoint& q) { return q.x == -5 && q.y == 5; });
    const std::size_t shift = static_cast<std::size_t>(at - before.begin());
    // Choosing a start only rotates the list: if the corner stood at index 2, new index 0 is old
    // 2, and new 2 is old (2 + 2) % 4 = 0.
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].x, before[(i + shift) % before.size()].x);
        EXPECT_EQ(after[i].y, before[(i + shift) % before.size()].y);
    }
}

}  // namespace
