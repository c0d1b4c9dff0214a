#pragma once

// Cuts a triangle mesh into horizontal levels: every triangle is intersected with a ladder of Z
// planes z0, z0 + dz, ... and each crossing is kept as a 2-D segment of its level. The
// segments of one level give a convex outline (KvOutline2D); a holder shape read from STL
// becomes a stack of such sections.

#include <memory>
#include <vector>

#include "geometry/KvOutline2D.h"
#include "geometry/KvStlMesh.h"

struct KvSliceSegment {
    double x0, y0, x1, y1;
};

struct KvSliceLevel {
    double z = 0.0;
    std::vector<KvSliceSegment> segments;

    int SegmentCount() const { return static_cast<int>(segments.size()); }
    void AddSegment(double xa, double ya, double xb, double yb);
};

class KvMeshSlicer {
public:
    // The most levels a slicer takes; a ladder that would need more has none.
    static constexpr int kMaxLevels = 1 << 18;

    // Levels at z0 + i * dz for i = 0 .. trunc((z1 - z0) / dz); a spacing below 0.01 becomes
    // 10. No levels when that count is not positive (an empty mesh's bounds run backwards),
    // not finite or above kMaxLevels.
    KvMeshSlicer(double z0, double z1, double dz);

    double Z0() const { return z0_; }
    double Dz() const { return dz_; }
    int LevelCount() const { return static_cast<int>(levels_.size()); }
    const KvSliceLevel& Level(int i) const { return levels_[i]; }

    // Adds the triangle's crossings with the levels. With an offset above 1e-4 in magnitude
    // every vertex first moves that far away from the centroid (the stored triangle is
    // changed). Triangles flatter than 1e-4 in Z or with a non-finite vertex add nothing.
    int SliceTriangle(KvStlTriangle& triangle, double offset);
    // Negates the x of every segment of every level.
    void MirrorX();
    // The convex outline of the level's segments, owned by the caller; none for a level
    // without segments or outside the ladder.
    [[nodiscard]] std::unique_ptr<KvOutline2D> BuildOutline(int level) const;

private:
    double z0_;
    double dz_;
    std::vector<KvSliceLevel> levels_;
};
