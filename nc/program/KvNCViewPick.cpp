// What the view and the project ask of a program's display data: the move nearest to a picked
// point, the box of its cutting path, and whether its lists still start where the program
// does.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "geometry/KvMatrix4.h"
#include "nc/program/KvNCData.h"

namespace {

// Below this a length or a direction component counts as zero.
constexpr double kNCViewPickTiny = 1e-6;
// Start positions may differ by one resolution unit (0.001 mm) before the lists are out of date.
constexpr int kStartTolerance = 1;

// Works on the millimetre values, so no rounding is added after the rotation.
Vec3d Turned(const KvMatrix4& rotation, const KvCoordPoint& p) {
    Vec3d v{p[0].mm, p[1].mm, p[2].mm};
    rotation.RotateVector(v);
    return v;
}

}  // namespace

// Works from the unit direction (ux, uy) of the segment; the Z of both ends is ignored. The
// outputs are written only just before a return of 1, so a miss leaves the caller's values alone.
int ProjectPointOnSegment(const std::array<double, 3>& a, const std::array<double, 3>& b, double x,
                          double y, double& footX, double& footY, double& distance) {
    const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
    if (length < kNCViewPickTiny) return 0;
    const double ux = (b[0] - a[0]) / length;
    // Must come before the oblique case, which divides by ux.
    if (std::abs(ux) < kNCViewPickTiny) {
        if (!(std::min(a[1], b[1]) < y && y < std::max(a[1], b[1]))) return 0;
        footX = b[0];
        footY = y;
        distance = std::abs(x - b[0]);
        return 1;
    }
    const double uy = (b[1] - a[1]) / length;
    if (std::abs(uy) < kNCViewPickTiny) {
        if (!(std::min(a[0], b[0]) < x && x < std::max(a[0], b[0]))) return 0;
        footX = x;
        footY = b[1];
        distance = std::abs(y - b[1]);
        return 1;
    }
    // d is the signed distance from the line and t the foot's distance from a along it. With a =
    // (0, 0), b = (4, 3) and the point (0, 5): ux = 0.8, uy = 0.6, d = 4, t = 2.4 / 0.8 = 3,
    // within the length 5, and the foot is (2.4, 1.8).
    const double d = (y - a[1]) * ux - (x - a[0]) * uy;
    const double t = (x - a[0] + d * uy) / ux;
    if (t < 0 || t > length) return 0;
    footX = x + d * uy;
    footY = y - d * ux;
    distance = std::abs(d);
    return 1;
}

int KvNCData::MergeBounds(std::array<double, 6>& box) const {
    if (!IsValid()) return 0;
    for (int axis = 0; axis < 3; ++axis) {
        const double low = view.pathBox[axis];
        const double high = view.pathBox[axis + 3];
        // An axis that no point has widened still holds 1e10 and -1e10; stopping here keeps those
        // values out of the caller's box.
        if (low > high) return 0;
        if (low < box[axis]) box[axis] = low;
        if (high > box[axis + 3]) box[axis + 3] = high;
    }
    return 1;
}

// Only ever raises the flag: a matching position does not clear one set earlier.
void KvNCData::CompareStartPosition(const KvCoordPoint& position) {
    const KvCoordPoint p = QuantizePoint(ToMillimetres(position));
    const KvCoordPoint origin = QuantizePoint(ToMillimetres(displayOrigin));
    for (int axis = 0; axis < 3; ++axis) {
        // At 0.001 mm a unit, 10.000 against 10.001 still matches, while 10.002 marks the lists.
        if (std::abs(p[axis].units - origin[axis].units) > kStartTolerance) view.outOfDate = 1;
    }
}

// Turns the picked point and the piece ends by the same rotation, then measures in X-Y, so depth
// along the view does not count. Returns the index of the nearest block, or -1 when nothing beats
// pick.best.
int KvNCData::PickSegment(const KvMatrix4& rotation, KvPathPick& pick) {
    Vec3d point = pick.point;
    rotation.RotateVector(point);
    KvCoordPoint from = pick.start;
    Vec3d fromTurned = Turned(rotation, from);
    int found = -1;
    for (int b = 0; b < blockCount; ++b) {
        const KvNCBlock& block = blocks[static_cast<std::size_t>(b)];
        // A skipped block leaves `from` where it was, so the next valid piece starts at the last
        // valid end.
        if (!block.valid) continue;
        for (int i = 0; i < block.PieceCount(); ++i) {
            const KvSubSegment& piece = block.GetSegment(i < block.SegCount() ? i : -1);
            KvCoordPoint to = OffsetPosition(pick.workOffset, ToMillimetres(piece.Point()));
            // Mask bits 1, 2 and 4 stand for X, Y and Z. An axis without its bit is placed from
            // the start position instead of the work offset: with mask 5, only Y is replaced.
            for (int axis = 0; axis < 3; ++axis) {
                if (!(block.axisMask & (1 << axis)))
                    to[axis] = piece.Point()[axis] + pick.start[axis];
            }
            if ((block.axisMask & 4) && piece.z.mm() > view.highestZ) view.highestZ = piece.z.mm();
            const Vec3d toTurned = Turned(rotation, to);
            double footX = 0, footY = 0, distance = 0;
            if (ProjectPointOnSegment(fromTurned, toTurned, point[0], point[1], footX, footY,
                                      distance) &&
                distance < pick.best) {
                // Tightening the limit means a later piece must be strictly nearer; on a tie the
                // first one stays.
                pick.best = distance;
                // Stored unrotated, in model coordinates, unlike the ends used for measuring.
                pick.segment = {from[0].mm, from[1].mm, from[2].mm, to[0].mm, to[1].mm, to[2].mm};
                pick.block = &block;
                found = b;
            }
            from = to;
            fromTurned = toTurned;
        }
    }
    return found;
}
