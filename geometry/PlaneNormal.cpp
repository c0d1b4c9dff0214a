/*
 * Finds the unit normal of the plane through three points and records how it was obtained. The
 * edge cross product is divided by the points' determinant, which vanishes for a plane through the
 * origin, so the points are shifted first when needed. If the determinant stays small, one axis is
 * taken from the cross product.
 */
#include "geometry/PlaneNormal.h"

#include <cmath>

namespace {

constexpr double kSmall = 1e-4;

struct Plane {
    Vec3d cross;
    double det;
};

Plane PlaneOf(const Vec3d& p0, const Vec3d& p1, const Vec3d& p2) {
    const double ax = p1[0] - p0[0], ay = p1[1] - p0[1], az = p1[2] - p0[2];
    const double bx = p2[0] - p0[0], by = p2[1] - p0[1], bz = p2[2] - p0[2];
    Plane plane;
    plane.cross = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
    plane.det = p0[0] * (p1[1] * p2[2] - p1[2] * p2[1]) - p0[1] * (p1[0] * p2[2] - p1[2] * p2[0]) +
                p0[2] * (p1[0] * p2[1] - p1[1] * p2[0]);
    return plane;
}

Vec3d Widen(const Vec3f& p) {
    return {p[0], p[1], p[2]};
}

// The first component beyond kSmall in X, Y, Z order decides; with none, the result stays as
// constructed.
PlaneNormal AxisNormal(const Vec3d& cross) {
    static const NormalSource kAxes[3] = {NormalSource::AxisX, NormalSource::AxisY,
                                          NormalSource::AxisZ};
    PlaneNormal result;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(cross[k]) > kSmall) {
            result.normal[k] = cross[k] > 0 ? 1.0f : -1.0f;
            result.source = kAxes[k];
            return result;
        }
    }
    return result;
}

}  // namespace

PlaneNormal ComputePlaneNormal(const Vec3f& p0, const Vec3f& p1, const Vec3f& p2) {
    Vec3d q0 = Widen(p0), q1 = Widen(p1), q2 = Widen(p2);
    Plane plane = PlaneOf(q0, q1, q2);
    // A shift keeps the cross product but adds 10 times its Z, then Y, component to the
    // determinant: (0,0,0), (1,0,0), (0,1,0) goes from 0 to 10.
    for (int axis : {2, 1}) {
        if (std::fabs(plane.det) >= kSmall) break;
        q0[axis] += 10.0;
        q1[axis] += 10.0;
        q2[axis] += 10.0;
        plane = PlaneOf(q0, q1, q2);
    }
    if (std::fabs(plane.det) < kSmall) return AxisNormal(plane.cross);

    const double a = plane.cross[0] / plane.det;
    const double b = plane.cross[1] / plane.det;
    const double c = plane.cross[2] / plane.det;
    const double length = std::sqrt(a * a + b * b + c * c);
    PlaneNormal result;
    if (!(length > 0.0)) return result;  // points on one line: no direction at all
    // A negative determinant has reversed the vector; the sign restores the direction given by the
    // point order.
    double sign = (a * plane.cross[0] + b * plane.cross[1] + c * plane.cross[2]) < 0 ? -1.0 : 1.0;
    result.normal = {static_cast<float>(sign * a / length), static_cast<float>(sign * b / length),
                     static_cast<float>(sign * c / length)};
    result.source = NormalSource::Plane;
    return result;
}
