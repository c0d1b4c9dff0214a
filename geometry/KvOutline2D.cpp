/*
 * Keeps a convex ring of points while they arrive one at a time. The first three are taken as they
 * come and reversed if they run clockwise; from then on the right side of an edge counts as
 * outside, and each later point is placed by its position against the edges. An insertion is
 * followed by a pass that drops points no longer turning left. Choosing a start point only rotates
 * the ring, so the polygon stays the same.
 */
#include "geometry/KvOutline2D.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kOutline2DPi = std::numbers::pi;
constexpr double kSamePoint = 0.05;  // |dx| + |dy| below which a point is already there
constexpr double kTiny = 1e-4;
constexpr double kOnLine = 0.001;

// Where q lies against the edge p0 -> p1: the side (0 right, 10 on the line, 20 left) plus
// the position along it (0 beyond p1, 1 within, 2 before p0); 11 when q is p0, -1 for an edge
// of no length.
enum Place {
    kDegenerate = -1,
    kRightBeyond = 0,
    kRightWithin = 1,
    kRightBefore = 2,
    // Also the sum of on the line (10) and within (1), so AddPoint treats a point lying on an edge
    // like one at its start and ends the search without inserting it.
    kAtStart = 11,
    kLeftBeyond = 20,
    kLeftWithin = 21,
    kLeftBefore = 22,
};

// One step of 2 pi is enough, as the angles passed in are differences of two atan2 results.
// Directions 3 and -3 differ by 6, which wraps to about -0.28.
double Wrap(double angle) {
    if (angle > kOutline2DPi) return angle - 2 * kOutline2DPi;
    if (angle < -kOutline2DPi) return angle + 2 * kOutline2DPi;
    return angle;
}

double Direction(const KvOutlinePoint& from, const KvOutlinePoint& to) {
    return std::atan2(to.y - from.y, to.x - from.x);
}

int Classify(const KvOutlinePoint& p0, const KvOutlinePoint& p1, const KvOutlinePoint& q) {
    const double g = std::hypot(p1.x - p0.x, p1.y - p0.y);
    if (g < kTiny) return kDegenerate;
    const double h = std::hypot(q.x - p0.x, q.y - p0.y);
    if (h < kTiny) return kAtStart;
    // Positive when q is to the right of the edge. For p0 (0, 0), p1 (10, 0) and q (4, -3), a is
    // about 0.64, h is 5 and c, the distance along the edge, is 4; that lies between 0 and g = 10,
    // so the result is kRightWithin.
    const double a = Wrap(Direction(p0, p1) - Direction(p0, q));
    int side = 0;
    if (std::abs(a) < kOnLine || std::abs(a - kOutline2DPi) < kOnLine) {
        side = 10;
    } else if (a < 0) {
        side = 20;
    }
    const double c = std::cos(a) * h;
    const int position = g < c ? 0 : (c >= 0 ? 1 : 2);
    return side + position;
}

// The turn at q between the edges prev -> q and q -> next, in [-pi, pi].
double Turn(const KvOutlinePoint& prev, const KvOutlinePoint& q, const KvOutlinePoint& next) {
    return Wrap(Direction(q, next) - Direction(prev, q));
}

double Manhattan(const KvOutlinePoint& a, const KvOutlinePoint& b) {
    return std::abs(a.x - b.x) + std::abs(a.y - b.y);
}

}  // namespace

KvOutline2D::KvOutline2D(double z) : z_(z) {
    points_.reserve(32);
}

int KvOutline2D::AddPoint(double x, double y) {
    const KvOutlinePoint q{x, y};
    for (const KvOutlinePoint& p : points_) {
        if (Manhattan(p, q) < kSamePoint) return Count();
    }
    const int n = Count();
    if (n < 3) {
        points_.push_back(q);
    } else {
        bool done = false;
        // Looks at edge k and the one after it together, since some corner cases need both. It
        // must stop after an insertion, when n no longer describes points_. For the square (0, 0),
        // (10, 0), (10, 10), (0, 10), the point (5, -2) goes in after point 0, while (5, 5)
        // matches no case and changes nothing.
        for (int k = 0; k < n && !done; ++k) {
            const int next = (k + 1) % n;
            const int o = Classify(points_[k], points_[next], q);
            const int r = Classify(points_[next], points_[(k + 2) % n], q);
            int after = -1;
            if (o == kRightWithin) {
                after = k;
            } else if (o == kAtStart) {
                done = true;
            } else if (r == kRightWithin) {
                after = next;
            } else if (r == kAtStart) {
                done = true;
            } else if (o == kRightBeyond && r == kLeftBefore) {
                after = k;
            } else if ((o == kLeftBeyond || o == kLeftWithin) && r == kRightBefore) {
                after = next;
            }
            if (after >= 0) {
                Insert(after, q);
                done = true;
            }
        }
        // Outside every edge's span but on the outer side of one: next to the nearest point.
        for (int k = 0; k < n && !done; ++k) {
            const int place = Classify(points_[k], points_[(k + 1) % n], q);
            if (place != kRightBeyond && place != kRightBefore) continue;
            int nearest = 0;
            double best = INFINITY;
            for (int i = 0; i < n; ++i) {
                const double d = std::hypot(points_[i].x - q.x, points_[i].y - q.y);
                if (d < best) {
                    best = d;
                    nearest = i;
                }
            }
            // In the same square (12, -1) gets here: it is right of edge 0 and beyond its end, and
            // (10, 0) is nearest. Once q follows it, (10, 0) turns clockwise and RemoveConcave
            // drops it.
            Insert(nearest, q);
            done = true;
        }
    }
    // Runs once, when the third point arrives. The turns of a triangle with area add up to about 2
    // pi, or -2 pi when it runs clockwise.
    if (Count() > 2 && !oriented_) {
        oriented_ = true;
        double turning = 0;
        const int m = Count();
        for (int j = 0; j < m; ++j) {
            turning += Turn(points_[(j + m - 1) % m], points_[j], points_[(j + 1) % m]);
        }
        if (turning < 0) std::reverse(points_.begin(), points_.end());
    }
    return Count();
}

// The last index as after puts q at the end, which in the ring is between the last point and the
// first.
void KvOutline2D::Insert(int after, KvOutlinePoint q) {
    points_.insert(points_.begin() + after + 1, q);
    RemoveConcave();
}

// Drops every point where the outline turns clockwise or goes straight on, each judged
// against its neighbours before any is dropped; an outline is never cut below three points.
void KvOutline2D::RemoveConcave() {
    const int n = Count();
    std::vector<bool> keep(n, true);
    int kept = n;
    // Visits the points as 1, 2, .. n - 1, 0; with n = 4, j = 5 judges point 0 between points 3
    // and 1.
    for (int j = 2; j <= n + 1; ++j) {
        const int at = (j - 1) % n;
        const double turn = Turn(points_[j - 2], points_[at], points_[j % n]);
        if (turn < 0 || std::abs(turn) < kTiny) {
            keep[at] = false;
            --kept;
        }
    }
    // Abandons the whole pass, so points_ stays as it was, concave points included.
    if (n > 2 && kept < 3) return;
    std::vector<KvOutlinePoint> remaining;
    remaining.reserve(kept);
    for (int i = 0; i < n; ++i) {
        if (keep[i]) remaining.push_back(points_[i]);
    }
    points_ = std::move(remaining);
}

void KvOutline2D::RotateToFront(int first) {
    std::rotate(points_.begin(), points_.begin() + first, points_.end());
}

// The angle is seen from the origin of the coordinates, not from the middle of the outline.
KvOutlinePoint KvOutline2D::StartAtAngleZero() {
    if (points_.empty()) return {0, 0};
    int first = 0;
    double best = INFINITY;
    for (int i = 0; i < Count(); ++i) {
        const double a = std::abs(std::atan2(points_[i].y, points_[i].x));
        if (a < best) {
            best = a;
            first = i;
        }
    }
    RotateToFront(first);
    return points_.front();
}

// This distance can choose differently from the straight one: from (0, 0), the point (5, 0) at 5
// wins over (3, 3) at 6.
KvOutlinePoint KvOutline2D::StartNearPoint(KvOutlinePoint near) {
    if (points_.empty()) return near;
    int first = 0;
    double best = INFINITY;
    for (int i = 0; i < Count(); ++i) {
        const double d = Manhattan(points_[i], near);
        if (d < best) {
            best = d;
            first = i;
        }
    }
    RotateToFront(first);
    return points_.front();
}
