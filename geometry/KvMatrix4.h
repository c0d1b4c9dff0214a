#pragma once

// An affine transformation of 16 doubles for row vectors: a point (x, y, z) is the row
// (x, y, z, 1) multiplied on the left, so the translation is the fourth row and a product
// A x B applies A first. The fourth column is never used (no projective divide). Angles are
// in degrees. Places and tilts solids, turns display points and turns screen points back into
// model coordinates.

#include "geometry/Vec3.h"

struct KvMatrix4 {
    double m[4][4];  // m[row][column]

    // The identity.
    KvMatrix4();

    void SetIdentity();
    static KvMatrix4& Copy(KvMatrix4& destination, const KvMatrix4& source);
    // Rotation by angle about axis 1 (X), 2 (Y) or 3 (Z); any other axis gives the identity.
    // Seen from the positive end of the axis, points turn clockwise: about Z, (1, 0, 0) goes
    // to (cos a, -sin a, 0).
    void SetRotation(double angle, int axis);
    void SetTranslation(const Vec3d& point);
    // The rotation about the axis line through point: T(-p) x R x T(p).
    void SetRotationAbout(const Vec3d& point, double angle, int axis);

    void TransformPoint(Vec3d& point) const;
    // The same transform as TransformPoint, the entry the solids and the view use.
    void MapPoint(Vec3d& point) const;
    // The same transform computed in double and stored back as float32.
    void TransformVertex(Vec3f& vertex) const;
    // The transform without the translation row.
    void RotateVector(Vec3d& vector) const;

    // this = this x other: a point transformed by the result goes through this, then other.
    void Multiply(const KvMatrix4& other);
    // Inverts in place by Gauss-Jordan elimination; 0 when a pivot stays below 1e-12 in
    // magnitude (the matrix is then partly reduced and not to be used), else 1.
    int Invert();
};
