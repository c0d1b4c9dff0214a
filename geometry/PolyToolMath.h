#pragma once

// Chord counts of the circular rings and arcs of solids.

#include <cmath>

namespace polytool {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 2.0 * kPi;
inline constexpr double kDegree = kPi / 180.0;
// Most chords any ring or arc gets; a tolerance of zero would ask for infinitely many.
inline constexpr int kMaxSteps = 4096;

// The chord angle 2 acos(1 - tol / r) of a chord whose sagitta is tol on a circle of radius
// r; not a number when there is no such chord (r <= 0, tol beyond the diameter or negative).
inline double ChordAngle(double radius, double tolerance) {
    if (!(radius > 0.0) || !std::isfinite(radius) || !std::isfinite(tolerance)) return NAN;
    const double c = 1.0 - tolerance / radius;
    if (!(c >= -1.0 && c <= 1.0)) return NAN;
    return 2.0 * std::acos(c);
}

// trunc(span / chord angle + 1): the chords of at most the tolerance's sagitta that cover an
// arc of the span; 0 when no chord exists, kMaxSteps at most.
inline int ArcSteps(double span, double radius, double tolerance) {
    const double angle = ChordAngle(radius, tolerance);
    if (std::isnan(angle)) return 0;
    const double steps = span / angle + 1.0;  // infinite for a zero tolerance
    if (!(steps < kMaxSteps)) return kMaxSteps;
    return static_cast<int>(steps);
}

}  // namespace polytool
