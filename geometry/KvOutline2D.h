#pragma once

// A convex closed outline in the plane of one slice level, built point by point: a point inside
// the outline changes nothing, a point outside is inserted where it belongs and the points that
// became concave are dropped. Once it has three points the outline runs counter-clockwise.

#include <vector>

struct KvOutlinePoint {
    double x;
    double y;
};

class KvOutline2D {
public:
    explicit KvOutline2D(double z);

    double Z() const { return z_; }
    int Count() const { return static_cast<int>(points_.size()); }
    const KvOutlinePoint& Point(int i) const { return points_[i]; }
    const std::vector<KvOutlinePoint>& Points() const { return points_; }

    // Adds the point to the outline; points within 0.05 (|dx| + |dy|) of an existing point are
    // dropped. Returns the point count.
    int AddPoint(double x, double y);
    // Makes the point whose polar angle atan2(y, x) is smallest in magnitude (the first on
    // ties) the first one, keeping the cyclic order; returns it (0, 0 without points).
    KvOutlinePoint StartAtAngleZero();
    // Makes the point nearest to the given one by |dx| + |dy| (the first on ties) the first
    // one and returns it; the given point is returned without points.
    KvOutlinePoint StartNearPoint(KvOutlinePoint near);

private:
    void Insert(int after, KvOutlinePoint q);
    void RemoveConcave();
    void RotateToFront(int first);

    double z_;
    std::vector<KvOutlinePoint> points_;
    bool oriented_ = false;
};
