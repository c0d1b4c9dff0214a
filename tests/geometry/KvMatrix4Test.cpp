/*
 * Checks the 4x4 transform matrix. Points are row vectors: the translation stands in row 3, and
 * a.Multiply(b) gives a transform that applies a first and then b. The tests go from single
 * rotations to combined transforms, the inverse and the float vertex form, mostly by moving a
 * known point and comparing where it lands.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/KvMatrix4.h"

namespace {

void ExpectPoint(const Vec3d& p, double x, double y, double z) {
    EXPECT_NEAR(p[0], x, 1e-12);
    EXPECT_NEAR(p[1], y, 1e-12);
    EXPECT_NEAR(p[2], z, 1e-12);
}

void ExpectIdentity(const KvMatrix4& a, double tolerance) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], r == c ? 1.0 : 0.0, tolerance);
    }
}

// Takes the point by value, since TransformPoint changes its argument in place.
Vec3d Transformed(const KvMatrix4& a, Vec3d p) {
    a.TransformPoint(p);
    return p;
}

// Points turn clockwise seen from the positive end of the axis.
TEST(KvMatrix4, RotationsTurnPointsClockwiseSeenFromTheAxis) {
    struct Case {
        int axis;
        Vec3d in;
        Vec3d out;  // after 90 degrees
    };
    // Axes 1, 2 and 3 are x, y and z. Axis 7 is none of them and must leave the point where it is.
    for (const Case& c : {Case{3, {1, 0, 0}, {0, -1, 0}}, Case{1, {0, 1, 0}, {0, 0, -1}},
                          Case{2, {1, 0, 0}, {0, 0, 1}}, Case{7, {1, 2, 3}, {1, 2, 3}}}) {
        SCOPED_TRACE(c.axis);
        KvMatrix4 r;
        r.SetRotation(90, c.axis);
        ExpectPoint(Transformed(r, c.in), c.out[0], c.out[1], c.out[2]);
        // The last column stays exactly 0, 0, 0, 1, so a rotation brings in no perspective part.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(r.m[k][3], 0.0);
        EXPECT_EQ(r.m[3][3], 1.0);
    }
    KvMatrix4 r;
    r.SetRotation(7, 7);
    ExpectIdentity(r, 0);
}

TEST(KvMatrix4, TranslationThenRotationMovesFirstAndTurnsAboutTheOrigin) {
    KvMatrix4 a;
    a.SetTranslation({1, 0, 0});
    KvMatrix4 r;
    r.SetRotation(90, 3);
    a.Multiply(r);
    // The point (1, 0, 0) is first moved to (2, 0, 0) and then turned to (0, -2, 0). In the other
    // order it would end at (1, -1, 0).
    ExpectPoint(Transformed(a, {1, 0, 0}), 0, -2, 0);

    KvMatrix4 identity;
    identity.Multiply(a);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) EXPECT_EQ(identity.m[i][j], a.m[i][j]);
    }
    KvMatrix4 copy;
    EXPECT_EQ(&KvMatrix4::Copy(copy, a), &copy);
    EXPECT_EQ(copy.m[3][0], a.m[3][0]);
    EXPECT_EQ(copy.m[0][1], a.m[0][1]);

    // MapPoint is the same transform; RotateVector leaves out the translation.
    Vec3d p{1, 0, 0};
    a.MapPoint(p);
    ExpectPoint(p, 0, -2, 0);
    Vec3d v{1, 0, 0};
    a.RotateVector(v);
    ExpectPoint(v, 0, -1, 0);
}

TEST(KvMatrix4, RotationAboutAPointKeepsThePointInPlace) {
    KvMatrix4 a;
    a.SetRotationAbout({10, 0, 0}, 180, 3);
    // (20, 0, 0) lies 10 to the right of the centre and lands 10 to its left, at the origin.
    ExpectPoint(Transformed(a, {20, 0, 0}), 0, 0, 0);
    ExpectPoint(Transformed(a, {10, 0, 0}), 10, 0, 0);
    ExpectPoint(Transformed(a, {10, 5, 3}), 10, -5, 3);
}

TEST(KvMatrix4, InvertUndoesTheTransformAndExchangesWeakPivots) {
    KvMatrix4 a;
    a.SetRotationAbout({1, 2, 3}, 33, 2);
    KvMatrix4 tilt;
    tilt.SetRotation(-20, 1);
    a.Multiply(tilt);
    KvMatrix4 inverse = a;
    ASSERT_EQ(inverse.Invert(), 1);
    KvMatrix4 product = a;
    product.Multiply(inverse);
    ExpectIdentity(product, 1e-12);

    // m[0][0] too weak to pivot on: rows 0 and 2 are exchanged.
    KvMatrix4 weak;
    // The matrix maps x to 0.0005x + z and z to x, so it has an inverse despite the small first
    // element.
    weak.m[0][0] = 0.0005;
    weak.m[2][0] = 1;
    weak.m[0][2] = 1;
    weak.m[2][2] = 0;
    weak.m[3][1] = 4;
    inverse = weak;
    ASSERT_EQ(inverse.Invert(), 1);
    product = weak;
    product.Multiply(inverse);
    ExpectIdentity(product, 1e-12);
}

TEST(KvMatrix4, InvertOfASingularMatrixFails) {
    KvMatrix4 zeroRow;
    for (double& v : zeroRow.m[1]) v = 0;
    EXPECT_EQ(zeroRow.Invert(), 0);
    KvMatrix4 flat;
    // With m[3][3] at 0 the last row is all zero, so there is no pivot left for it.
    flat.m[3][3] = 0;
    EXPECT_EQ(flat.Invert(), 0);
}

TEST(KvMatrix4, TransformVertexRoundsToFloat) {
    KvMatrix4 a;
    a.SetTranslation({0.1, 1e-9, 0});
    Vec3f v{1.0f, 2.0f, 3.0f};
    a.TransformVertex(v);
    EXPECT_EQ(v[0], static_cast<float>(1.0 + 0.1));
    // Floats near 2 are about 2.4e-7 apart, so adding 1e-9 is lost in the rounding.
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(v[2], 3.0f);
}

}  // namespace
