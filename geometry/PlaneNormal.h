#pragma once

// The unit normal of a triangle through its plane equation, shared by the faces of solids and
// the records of triangle tables so that both give the same bits.

#include "geometry/Vec3.h"

// Where a normal came from: the plane equation, a coordinate axis when no plane through the
// three points could be set up, or nothing at all for a triangle without area.
enum class NormalSource { Plane, AxisX, AxisY, AxisZ, Degenerate };

struct PlaneNormal {
    Vec3f normal{};
    NormalSource source = NormalSource::Degenerate;
};

// The unit vector along (p1 - p0) x (p2 - p0). It is taken from the plane a x + b y + c z = 1
// through the points (a, b, c = the cross product over the determinant D of the rows p0, p1,
// p2); when |D| < 1e-4 the plane passes near the origin and the points are shifted by 10 in
// Z, then also in Y. When no shift helps, the normal is the signed unit axis of the first
// cross-product component above 1e-4; a triangle without any is Degenerate with a zero normal.
PlaneNormal ComputePlaneNormal(const Vec3f& p0, const Vec3f& p1, const Vec3f& p2);
