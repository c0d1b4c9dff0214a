// Circular moves: the centre from a radius or from centre offsets, the checks that the
// programmed end lies on the circle, and the chords the arc is broken into, worked out first
// and made when the interpreter asks for them. The display, the simulation and the writers see
// only the straight pieces.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "nc/program/KvNCData.h"
#include "nc/program/KvNCInterpreter.h"

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Chord error of the pieces, mm.
constexpr double kChordError = 0.01;
// An arc whose sweep exceeds this counts as a full turn (2 pi less about 0.006 rad).
constexpr double kFullTurn = 6.276902121872407;
// Start and end radii (or a radius and half the chord) may differ by this much, mm.
constexpr double kRadiusTolerance = 0.005;

// Indices of the plane's first, second and third axis among X, Y, Z.
struct PlaneAxes {
    int first, second, third;
};

PlaneAxes AxesOf(int plane) {
    switch (plane) {
        case 18:
            return {2, 0, 1};
        case 19:
            return {1, 2, 0};
        default:
            return {0, 1, 2};
    }
}

std::array<double, 3> InPlane(const KvCoordOffset& p, const PlaneAxes& axes) {
    return {p[axes.first], p[axes.second], p[axes.third]};
}

// The unit tangent, in the direction of travel, at a point whose radius vector (from the
// centre) is (r1, r2).
std::array<double, 2> Tangent(int motion, double r1, double r2) {
    const double length = std::hypot(r1, r2);
    if (length < 1e-12) return {0, 0};
    return motion == 2 ? std::array<double, 2>{r2 / length, -r1 / length}
                       : std::array<double, 2>{-r2 / length, r1 / length};
}

void SetTangents(KvArcGeometry& geometry, int motion, const std::array<double, 3>& start,
                 const std::array<double, 3>& end) {
    const auto& c = geometry.centre;
    geometry.startTangent = Tangent(motion, start[0] - c[0], start[1] - c[1]);
    geometry.endTangent = Tangent(motion, end[0] - c[0], end[1] - c[1]);
}

// The point of the arc's circle at the angle, with the third axis at the height.
KvCoordOffset PointOnArc(const KvArcChords& chords, double angle, double third) {
    const PlaneAxes axes = AxesOf(chords.plane);
    KvCoordOffset p{};
    p[axes.first] = chords.centre[0] + chords.radius * std::cos(angle);
    p[axes.second] = chords.centre[1] + chords.radius * std::sin(angle);
    p[axes.third] = third;
    return p;
}

}  // namespace

int KvNCInterpreter::ArcByRadius(KvNCBlock& block, int motion, int plane, int axisWords,
                                 const KvCoordOffset& start, const KvCoordOffset& end,
                                 double radius, double offset, KvArcGeometry& geometry, int feed) {
    const PlaneAxes axes = AxesOf(plane);
    const auto s = InPlane(start, axes);
    const auto e = InPlane(end, axes);
    const double r = std::abs(radius);
    const double c1 = e[0] - s[0];
    const double c2 = e[1] - s[1];
    const double chord2 = c1 * c1 + c2 * c2;
    if (axisWords <= 0 || r < 1e-4 || chord2 < 1e-12) return -1;
    const double chord = std::sqrt(chord2);
    // A radius shorter than half the chord cannot reach the end; within the tolerance the
    // centre is taken on the chord.
    if (chord / 2 - r > kRadiusTolerance) return -1;
    const double t = std::sqrt(std::max(r * r - chord2 / 4, 0.0));
    // Right of the chord for a clockwise arc of positive radius (the short way round) and for
    // a counter-clockwise one of negative radius; a negative radius takes the long way round.
    const double side = (motion == 2) == (radius > 0) ? 1.0 : -1.0;
    geometry.centre = {s[0] + c1 / 2 + side * t * c2 / chord,
                       s[1] + c2 / 2 - side * t * c1 / chord};
    if (r + offset <= 1e-6) return -2;
    SetTangents(geometry, motion, s, e);
    return ArcToChords(block, motion, s, e, geometry.centre, r, offset, feed, plane,
                       geometry.chords);
}

int KvNCInterpreter::ArcByCentre(KvNCBlock& block, int motion, int plane,
                                 const KvCoordOffset& start, const KvCoordOffset& end,
                                 const KvCoordOffset& ijk, double offset, KvArcGeometry& geometry,
                                 int feed) {
    const PlaneAxes axes = AxesOf(plane);
    const auto s = InPlane(start, axes);
    const auto e = InPlane(end, axes);
    const double i1 = ijk[axes.first];
    const double i2 = ijk[axes.second];
    geometry.centre = {s[0] + i1, s[1] + i2};
    const double t = std::hypot(i1, i2);
    const double w = std::hypot(e[0] - geometry.centre[0], e[1] - geometry.centre[1]);
    const double a = std::abs(t - w);
    if (a > kRadiusTolerance && (a > 0.1 * t || a > 0.1 * w)) return -1;
    if (t > 100 && a > kRadiusTolerance && (a > 0.001 * t || a > 0.001 * w)) return -1;
    if (t + offset <= 1e-6 || w + offset <= 1e-6) return -2;
    SetTangents(geometry, motion, s, e);
    return ArcToChords(block, motion, s, e, geometry.centre, t, offset, feed, plane,
                       geometry.chords);
}

int KvNCInterpreter::ArcToChords(KvNCBlock& block, int motion, const std::array<double, 3>& start,
                                 const std::array<double, 3>& end,
                                 const std::array<double, 2>& centre, double radius, double offset,
                                 int feed, int plane, KvArcChords& chords) {
    double a0 = std::atan2(start[1] - centre[1], start[0] - centre[0]);
    double a1 = std::atan2(end[1] - centre[1], end[0] - centre[0]);
    const bool ccw = motion == 3;
    if (std::abs(a1 - a0) < 1e-8) {
        // The end is the start: a full circle.
        (ccw ? a1 : a0) += kTwoPi;
    } else {
        for (int k = 0; k < 2 && ccw && a1 <= a0; ++k) a1 += kTwoPi;
        for (int k = 0; k < 2 && !ccw && a0 <= a1; ++k) a0 += kTwoPi;
    }
    const double sweep = a1 - a0;
    const double r = radius + offset;
    const double step = r > kChordError ? std::abs(std::acos((r - kChordError) / r)) : kTwoPi;
    // Bounded before it becomes an integer: a radius so large that the step rounds to 0 asks
    // for infinitely many pieces.
    const double wanted = std::abs(sweep) / step + 0.5;
    const int most = std::max(program_.limits.maxMovePieces, 2);
    const int pieces = wanted < most ? std::max(static_cast<int>(wanted), 2) : most;
    if (std::abs(sweep) > kFullTurn) ++program_.fullCircleCount;

    const double rise = (end[2] - start[2]) / pieces;
    // Each piece as long as its share of the arc, the rise of a helix included.
    const double pieceLength = static_cast<float>(std::hypot(sweep / pieces * r, rise));
    chords = KvArcChords{.centre = centre,
                         .radius = r,
                         .startAngle = a0,
                         .sweep = sweep,
                         .startThird = start[2],
                         .rise = rise,
                         .pieceLength = pieceLength,
                         .pieces = pieces,
                         .plane = plane,
                         .feed = feed};
    KvCoordOffset last{};
    const PlaneAxes axes = AxesOf(plane);
    if (std::abs(offset) >= 1e-6) {
        last = PointOnArc(chords, a1, end[2]);
    } else {
        last[axes.first] = end[0];
        last[axes.second] = end[1];
        last[axes.third] = end[2];
    }
    block.SetMove(motion, QuantizePoint(last), pieceLength, feed);
    return 1;
}

void KvNCInterpreter::MakeChords(KvNCBlock& block, const KvArcChords& chords) {
    const int pieces = chords.pieces;
    block.MakeSegments(pieces - 1, program_.pieceArena);
    for (int k = 1; k < pieces; ++k) {
        const KvCoordOffset p = PointOnArc(chords, chords.startAngle + k * chords.sweep / pieces,
                                           chords.startThird + k * chords.rise);
        block.SetSegment(k - 1, kMotionLinear, QuantizePoint(p), chords.pieceLength, chords.feed);
    }
}
