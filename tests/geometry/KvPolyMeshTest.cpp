/*
 * Checks the parts of a polygon mesh: edges that know their end points and up to two faces, faces
 * that take their corners from three edges, and vertices. Most face tests go through the Triangle
 * fixture, which wires three vertices, three edges and a face together; the normal is then
 * computed, turned relative to a reference point and classified as horizontal, vertical or sloped.
 * Setting a face leaves its normal invalid, so it has to be computed before its direction or kind
 * means anything.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/KvMatrix4.h"
#include "geometry/KvPolyMesh.h"

namespace {

// A triangle (a, b, c) with its three edges a-b, b-c, c-a.
struct Triangle {
    KvPolyVertex a, b, c;
    // The edges store the addresses of this object's own vertices, and the face those of its
    // edges. A copy would still point into the original, which is why copying is deleted.
    KvPolyEdge ab{&a, &b}, bc{&b, &c}, ca{&c, &a};
    KvPolyFace face;

    Triangle(Vec3f pa, Vec3f pb, Vec3f pc)
        : a{pa[0], pa[1], pa[2]}, b{pb[0], pb[1], pb[2]}, c{pc[0], pc[1], pc[2]} {
        face.Set(&ab, &bc, &ca, 7, 1);
    }
    Triangle(const Triangle&) = delete;
};

TEST(KvPolyEdge, AttachFaceKeepsTwoFacesAndRefusesAThird) {
    KvPolyEdge edge;
    KvPolyFace f0, f1, f2;
    EXPECT_EQ(edge.AttachFace(&f0), 1);
    EXPECT_EQ(edge.AttachFace(&f1), 1);
    // The refused face is not recorded: f0 and f1 still hold the first two afterwards.
    EXPECT_EQ(edge.AttachFace(&f2), 0);
    EXPECT_EQ(edge.f0, &f0);
    EXPECT_EQ(edge.f1, &f1);
}

// The result adds 1 if next was flipped and 2 if this edge was. For a-b followed by c-a both must
// turn, giving b-a and a-c, hence 3. It is -1, with both edges left as they were, when no vertex
// is shared or when the match needs a flip of this edge that is not allowed.
TEST(KvPolyEdge, ChainFlipsWhatItMayToMeetHeadToTail) {
    KvPolyVertex a, b, c;
    struct Case {
        KvPolyVertex *thisFrom, *thisTo, *nextFrom, *nextTo;
        bool mayFlipThis;
        int result;
        KvPolyVertex *thisHead, *nextTail;  // where this ends and next starts afterwards
    };
    const Case cases[] = {
        {&a, &b, &b, &c, true, 0, &b, &b},   {&a, &b, &c, &b, true, 1, &b, &b},
        {&a, &b, &a, &c, true, 2, &a, &a},   {&a, &b, &c, &a, true, 3, &a, &a},
        {&a, &b, &a, &c, false, -1, &b, &a}, {&a, &b, &c, &c, true, -1, &b, &c},
    };
    for (const Case& k : cases) {
        // Chain may exchange an edge's end points, so each case gets fresh edges.
        KvPolyEdge self{k.thisFrom, k.thisTo}, next{k.nextFrom, k.nextTo};
        EXPECT_EQ(self.Chain(next, k.mayFlipThis), k.result);
        EXPECT_EQ(self.p1, k.thisHead);
        EXPECT_EQ(next.p0, k.nextTail);
    }
}

TEST(KvPolyFace, SetTakesTheThirdCornerFromTheSecondEdge) {
    Triangle t({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(t.face.p0, &t.a);
    EXPECT_EQ(t.face.p1, &t.b);
    EXPECT_EQ(t.face.p2, &t.c);
    EXPECT_EQ(t.ab.f0, &t.face);
    EXPECT_EQ(t.ca.f0, &t.face);
    EXPECT_EQ(t.face.faceId, 7u);
    EXPECT_EQ(t.face.normalValid, 0);
}

TEST(KvPolyFace, NormalAndKindOfHorizontalVerticalAndSlopedFaces) {
    struct Case {
        Vec3f a, b, c;
        Vec3f normal;
        std::int32_t kind;
    };
    // Component of the sloped case's normal: its edges from the first corner are (1,0,-1) and
    // (0,1,0), with cross product (1,0,1), which scales to (h,0,h).
    const float h = static_cast<float>(1.0 / std::sqrt(2.0));
    const Case cases[] = {
        // A plane through the origin still gets its normal.
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, KvPolyFace::kHorizontal},
        {{0, 0, 5}, {0, 1, 5}, {1, 0, 5}, {0, 0, -1}, KvPolyFace::kHorizontal},
        {{2, 0, 0}, {2, 1, 0}, {2, 0, 1}, {1, 0, 0}, KvPolyFace::kVertical},
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, KvPolyFace::kVertical},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 1}, {h, 0, h}, KvPolyFace::kSloped},
    };
    for (const Case& k : cases) {
        Triangle t(k.a, k.b, k.c);
        t.face.kind = KvPolyFace::kHorizontal;  // a kind left from an earlier position
        EXPECT_TRUE(t.face.ComputeNormal());
        EXPECT_NEAR(t.face.nx, k.normal[0], 1e-6);
        EXPECT_NEAR(t.face.ny, k.normal[1], 1e-6);
        EXPECT_NEAR(t.face.nz, k.normal[2], 1e-6);
        EXPECT_EQ(t.face.kind, k.kind);
    }
}

// The corners lie on one line, so the cross product is zero. Although nz is 0, the face counts as
// sloped and not as vertical.
TEST(KvPolyFace, FaceWithoutAreaGetsAZeroNormal) {
    Triangle t({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    t.face.ComputeNormal();
    EXPECT_EQ(t.face.nx, 0.0f);
    EXPECT_EQ(t.face.ny, 0.0f);
    EXPECT_EQ(t.face.nz, 0.0f);
    EXPECT_EQ(t.face.kind, KvPolyFace::kSloped);
}

TEST(KvPolyFace, OrientationFollowsTheSenseAndLeavesPointsOnThePlaneAlone) {
    struct Case {
        std::uint8_t sense;
        float pointZ;
        float nz;
    };
    // The face lies in z = 0 with the right-hand normal +Z.
    const Case cases[] = {{1, 1, -1}, {1, -1, 1}, {0, 1, 1}, {0, -1, -1}, {1, 0, 1}, {0, 0, 1}};
    for (const Case& k : cases) {
        Triangle t({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        t.face.sense = k.sense;
        // Orientation turns an existing normal, so the normal has to be computed first.
        t.face.ComputeNormal();
        t.face.OrientAwayFrom(0.2, 0.2, k.pointZ);
        EXPECT_EQ(t.face.nz, k.nz) << int(k.sense) << " " << k.pointZ;
        // Turning over exchanges p1 and p2 so that the corners still follow the normal.
        EXPECT_EQ(t.face.p1 == &t.c, k.nz < 0);
    }
}

TEST(KvPolyFace, UpdateNormalLeavesAValidNormalAloneUnlessForced) {
    Triangle t({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    t.face.UpdateNormal(0, 0, 1, false);
    EXPECT_EQ(t.face.normalValid, 1);
    EXPECT_EQ(t.face.nz, -1.0f);
    // The point is now on the other side, which would turn the face if the normal were not already
    // valid. The forced call below recomputes it and gets +1.
    t.face.UpdateNormal(0, 0, -1, false);
    EXPECT_EQ(t.face.nz, -1.0f);
    t.face.UpdateNormal(0, 0, -1, true);
    EXPECT_EQ(t.face.nz, 1.0f);
}

TEST(KvPolyFace, AverageNormalIsNotNormalised) {
    KvPolyFace a, b, average;
    a.nx = 1;
    b.nz = 1;
    average.SetAverageNormal(a, b);
    // The mean of (1,0,0) and (0,0,1) is (0.5,0,0.5), whose length is sqrt(0.5), about 0.707, and
    // not 1.
    EXPECT_FLOAT_EQ(std::hypot(average.nx, average.nz), std::sqrt(0.5f));
    EXPECT_EQ(average.kind, KvPolyFace::kSloped);

    KvPolyFace side, across;
    side.nx = 1;
    across.ny = 1;
    // The mean (0.5,0.5,0) has no z component, so the kind left from the first average must change
    // from sloped to vertical.
    average.SetAverageNormal(side, across);
    EXPECT_EQ(average.kind, KvPolyFace::kVertical);
}

TEST(KvPolyVertex, DistanceAndTransform) {
    KvPolyVertex a{1, 2, 3}, b{4, 6, 3};
    // The offsets are 3, 4 and 0, so the distance is exactly 5.
    EXPECT_DOUBLE_EQ(a.DistanceTo(b), 5.0);
    KvMatrix4 shift;
    shift.SetTranslation({1, -2, 0.5});
    a.Transform(shift);
    EXPECT_EQ(a.Point(), (Vec3f{2, 0, 3.5f}));
}

}  // namespace
