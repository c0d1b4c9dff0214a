/*
 * Turns triangles into 2-D segments on evenly spaced Z levels, and the segments of a level into a
 * convex outline. The constructor fixes the ladder; each sliced triangle then adds at most one
 * segment to each level it reaches. Mirroring changes only segments already stored, so triangles
 * sliced afterwards are not mirrored. An outline is built from whatever its level holds at that
 * moment.
 */
#include "geometry/KvMeshSlicer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Smaller spacings, zero and negative ones included, give way to kDefaultSpacing, so dz_ is never
// zero or negative.
constexpr double kMinSpacing = 0.01;
constexpr double kDefaultSpacing = 10.0;
constexpr double kFlat = 1e-4;
// Rounds the first level up unless the lowest vertex lies (almost) on a level.
constexpr double kRoundUp = 0.99999999999;

// trunc(value) clamped to lo .. hi, without converting values outside the int range.
int TruncClamped(double value, int lo, int hi) {
    // Written as a negation so that NaN also gives lo.
    if (!(value > lo)) return lo;
    if (value >= hi) return hi;
    return std::clamp(static_cast<int>(value), lo, hi);
}

Vec3d PointAt(const Vec3d& from, const Vec3d& to, double t) {
    return {from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t,
            from[2] + (to[2] - from[2]) * t};
}

void MoveFromCentroid(KvStlTriangle& triangle, double offset) {
    Vec3d centre{};
    for (const Vec3d& v : triangle.vertices) {
        for (int a = 0; a < 3; ++a) centre[a] += v[a] / 3;
    }
    for (Vec3d& v : triangle.vertices) {
        const Vec3d d{v[0] - centre[0], v[1] - centre[1], v[2] - centre[2]};
        double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // A vertex practically on the centroid has no usable direction; with length 1 it moves by
        // less than a thousandth of the offset.
        if (length < 0.001) length = 1;
        for (int a = 0; a < 3; ++a) v[a] += d[a] * offset / length;
    }
}

}  // namespace

void KvSliceLevel::AddSegment(double xa, double ya, double xb, double yb) {
    segments.push_back({xa, ya, xb, yb});
}

KvMeshSlicer::KvMeshSlicer(double z0, double z1, double dz)
    : z0_(z0), dz_(dz < kMinSpacing ? kDefaultSpacing : dz) {
    // Both ends count: z0 = 0, z1 = 35 and dz = 10 give 3 + 1 levels, at 0, 10, 20 and 30. The
    // negated test below also turns NaN away before the cast to an integer.
    const double count = std::trunc((z1 - z0) / dz_) + 1;
    if (!(count >= 1 && count <= kMaxLevels)) return;
    levels_.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < levels_.size(); ++i) levels_[i].z = i * dz_ + z0_;
}

int KvMeshSlicer::SliceTriangle(KvStlTriangle& triangle, double offset) {
    if (std::abs(offset) > kFlat) MoveFromCentroid(triangle, offset);
    const Vec3d* lo = &triangle.vertices[0];
    const Vec3d* mid = &triangle.vertices[1];
    const Vec3d* hi = &triangle.vertices[2];
    // Sorts pointers by Z, so the order of the stored vertices stays as it is.
    if ((*lo)[2] > (*mid)[2]) std::swap(lo, mid);
    if ((*mid)[2] > (*hi)[2]) std::swap(mid, hi);
    if ((*lo)[2] > (*mid)[2]) std::swap(lo, mid);
    const double zL = (*lo)[2], zM = (*mid)[2], zH = (*hi)[2];
    if (!std::isfinite(zL) || !std::isfinite(zH) || !(zH - zL >= kFlat) || levels_.empty()) {
        return 1;
    }
    for (const Vec3d& v : triangle.vertices) {
        if (!std::isfinite(v[0]) || !std::isfinite(v[1])) return 1;
    }
    const int top = LevelCount() - 1;
    // With z0_ = 0 and dz_ = 10, a triangle from Z 12 to 35 gets first = 2 and last = 3; one that
    // starts at exactly 10 gets first = 1.
    const int first = TruncClamped((zL - z0_) / dz_ + kRoundUp, 0, top);
    const int last = TruncClamped((zH - z0_) / dz_, 0, top);
    // Below the split level the crossing's second point lies on the edge L-M, from it on M-H.
    double split = (zM - z0_) / dz_;
    // An almost level edge is a poor divisor, so the split moves out of the range and every level
    // uses the other edge. If both edges are this flat the second line wins, and zM - zL is then
    // above 0 because zH - zL is at least kFlat.
    if (zM - zL < kFlat) split = first - 1;
    if (zH - zM < kFlat) split = last + 1;
    for (int i = first; i <= last; ++i) {
        const double z = i * dz_ + z0_;
        const Vec3d a = PointAt(*lo, *hi, (z - zL) / (zH - zL));
        const bool lower = i < split;
        const double t2 = lower ? (z - zL) / (zM - zL) : (z - zM) / (zH - zM);
        // Clamping leaves a triangle wholly above or below the ladder with one level it does not
        // cross; its t2 lies outside 0 .. 1 and it is dropped here.
        if (!(t2 >= 0 && t2 <= 1)) continue;
        const Vec3d b = lower ? PointAt(*lo, *mid, t2) : PointAt(*mid, *hi, t2);
        levels_[i].AddSegment(a[0], a[1], b[0], b[1]);
    }
    return 1;
}

void KvMeshSlicer::MirrorX() {
    for (KvSliceLevel& level : levels_) {
        for (KvSliceSegment& s : level.segments) {
            s.x0 = -s.x0;
            s.x1 = -s.x1;
        }
    }
}

std::unique_ptr<KvOutline2D> KvMeshSlicer::BuildOutline(int level) const {
    if (level < 0 || level >= LevelCount() || levels_[level].segments.empty()) return nullptr;
    const KvSliceLevel& l = levels_[level];
    // Four extreme points first (along the diagonals), so that the outline starts wide and
    // most later points fall inside it.
    struct Extreme {
        double dx, dy;
        double best = -1e10;
        KvOutlinePoint point{0, 0};
    };
    Extreme extremes[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    auto consider = [&](double x, double y) {
        for (Extreme& e : extremes) {
            const double v = e.dx * x + e.dy * y;
            if (v > e.best) {
                e.best = v;
                e.point = {x, y};
            }
        }
    };
    for (const KvSliceSegment& s : l.segments) {
        consider(s.x0, s.y0);
        consider(s.x1, s.y1);
    }
    auto outline = std::make_unique<KvOutline2D>(l.z);
    // One point can be the extreme in several directions; AddPoint drops the repeats.
    for (const Extreme& e : extremes) outline->AddPoint(e.point.x, e.point.y);
    for (const KvSliceSegment& s : l.segments) {
        outline->AddPoint(s.x0, s.y0);
        outline->AddPoint(s.x1, s.y1);
    }
    return outline;
}
