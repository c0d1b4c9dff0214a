/*
 * Builds, chains, applies and inverts 4x4 matrices for row vectors. The rotation and translation
 * setters start from the identity, so nothing of the previous matrix survives, and Multiply
 * appends further steps on the right. Points use the first three columns only and are computed in
 * double precision. Inversion reduces the matrix's own storage to the identity while the same row
 * operations turn a second matrix from the identity into the inverse.
 */
#include "geometry/KvMatrix4.h"

#include <cmath>
#include <utility>

namespace {

constexpr double kMatrix4Pi = 3.141592653589793;
// Below this a pivot is replaced by a larger entry further down its column when there is one.
constexpr double kWeakPivot = 0.001;
// A smaller pivot counts as zero, since dividing by it would blow the row up to values without
// meaning.
constexpr double kSingular = 1e-12;

// The elimination works on the matrix and on its inverse in the making; every row operation
// goes to both.
struct GaussJordan {
    // Both members refer to the caller's arrays, so the matrix being inverted is itself reduced.
    double (&a)[4][4];
    double (&b)[4][4];

    void SwapRows(int r, int s) {
        for (int c = 0; c < 4; ++c) {
            std::swap(a[r][c], a[s][c]);
            std::swap(b[r][c], b[s][c]);
        }
    }

    // With a weak pivot, brings up each later row in turn whose entry in the column is
    // larger, so that the largest one ends up as the pivot (the last column has no later row).
    void PickPivot(int col) {
        if (std::fabs(a[col][col]) >= kWeakPivot) return;
        for (int r = col + 1; r < 4; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[col][col])) SwapRows(col, r);
        }
    }

    // Scales the pivot row until its pivot is 1, then clears the column above as well as below it,
    // so no back substitution is needed. Columns must be taken in the order 0 to 3, since
    // PickPivot searches only rows that have not yet served as pivot row.
    bool Reduce(int col) {
        // Copied first, because the loop overwrites a[col][col] while later columns still need the
        // old value.
        const double pivot = a[col][col];
        if (std::fabs(pivot) < kSingular) return false;
        for (int c = 0; c < 4; ++c) {
            a[col][c] /= pivot;
            b[col][c] /= pivot;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            // Copied for the same reason. With pivot row (1, 2) and row (3, 10) the factor is 3
            // and the row becomes (0, 4).
            const double factor = a[r][col];
            for (int c = 0; c < 4; ++c) {
                a[r][c] -= factor * a[col][c];
                b[r][c] -= factor * b[col][c];
            }
        }
        return true;
    }
};

}  // namespace

KvMatrix4::KvMatrix4() {
    SetIdentity();
}

void KvMatrix4::SetIdentity() {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0 : 0.0;
    }
}

KvMatrix4& KvMatrix4::Copy(KvMatrix4& destination, const KvMatrix4& source) {
    destination = source;
    return destination;
}

void KvMatrix4::SetRotation(double angle, int axis) {
    SetIdentity();
    const double radians = angle * kMatrix4Pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    switch (axis) {
        case 1:
            m[1][1] = c;
            m[1][2] = -s;
            m[2][1] = s;
            m[2][2] = c;
            break;
        case 2:
            m[0][0] = c;
            m[0][2] = s;
            m[2][0] = -s;
            m[2][2] = c;
            break;
        case 3:
            m[0][0] = c;
            m[0][1] = -s;
            m[1][0] = s;
            m[1][1] = c;
            break;
        default:
            break;
    }
}

void KvMatrix4::SetTranslation(const Vec3d& point) {
    SetIdentity();
    m[3][0] = point[0];
    m[3][1] = point[1];
    m[3][2] = point[2];
}

// The point moves to the origin, turns there and goes back. With point (1, 0, 0) and 90 degrees
// about Z, (2, 0, 0) becomes (1, 0, 0), then (0, -1, 0), then (1, -1, 0).
void KvMatrix4::SetRotationAbout(const Vec3d& point, double angle, int axis) {
    KvMatrix4 step;
    SetIdentity();
    step.SetTranslation({-point[0], -point[1], -point[2]});
    Multiply(step);
    step.SetRotation(angle, axis);
    Multiply(step);
    step.SetTranslation(point);
    Multiply(step);
}

void KvMatrix4::TransformPoint(Vec3d& point) const {
    // Copied because point is overwritten one coordinate at a time while each result needs all
    // three old ones.
    const double x = point[0], y = point[1], z = point[2];
    for (int c = 0; c < 3; ++c) point[c] = x * m[0][c] + y * m[1][c] + z * m[2][c] + m[3][c];
}

void KvMatrix4::MapPoint(Vec3d& point) const {
    TransformPoint(point);
}

void KvMatrix4::TransformVertex(Vec3f& vertex) const {
    Vec3d point{vertex[0], vertex[1], vertex[2]};
    TransformPoint(point);
    for (int c = 0; c < 3; ++c) vertex[c] = static_cast<float>(point[c]);
}

void KvMatrix4::RotateVector(Vec3d& vector) const {
    const double x = vector[0], y = vector[1], z = vector[2];
    for (int c = 0; c < 3; ++c) vector[c] = x * m[0][c] + y * m[1][c] + z * m[2][c];
}

void KvMatrix4::Multiply(const KvMatrix4& other) {
    // The separate product keeps the old rows readable to the end and lets other be this same
    // matrix.
    double product[4][4];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            product[r][c] = m[r][0] * other.m[0][c] + m[r][1] * other.m[1][c] +
                            m[r][2] * other.m[2][c] + m[r][3] * other.m[3][c];
        }
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) m[r][c] = product[r][c];
    }
}

int KvMatrix4::Invert() {
    KvMatrix4 inverse;
    GaussJordan gj{m, inverse.m};
    for (int col = 0; col < 4; ++col) {
        gj.PickPivot(col);
        if (!gj.Reduce(col)) return 0;
    }
    *this = inverse;
    return 1;
}
