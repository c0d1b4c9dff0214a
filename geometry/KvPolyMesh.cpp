/*
 * Links vertices, edges and triangles, and keeps each triangle's normal in step with its winding.
 * Set takes the corners from the edges, ComputeNormal derives normal and kind from those corners,
 * and OrientAwayFrom then turns the face if its sense asks for it; UpdateNormal runs the last two
 * in that order and marks the result valid. Vertices are shared by pointer, so moving one reshapes
 * the faces on it, while their stored normals stay until computed again.
 */
#include "geometry/KvPolyMesh.h"

#include <cmath>
#include <utility>

#include "geometry/KvMatrix4.h"
#include "geometry/PlaneNormal.h"

namespace {

// A normal component below this counts as zero when the kind of a face is decided.
constexpr float kKindEpsilon = 1e-4f;

std::int32_t KindOf(float nx, float ny, float nz) {
    // A zero normal would come out vertical here, so ComputeNormal settles faces without area
    // before asking.
    if (std::fabs(nz) < kKindEpsilon) return KvPolyFace::kVertical;
    if (std::fabs(nx) < kKindEpsilon && std::fabs(ny) < kKindEpsilon) {
        return KvPolyFace::kHorizontal;
    }
    return KvPolyFace::kSloped;
}

}  // namespace

double KvPolyVertex::DistanceTo(const KvPolyVertex& other) const {
    const float dx = x - other.x;
    const float dy = y - other.y;
    const float dz = z - other.z;
    return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy +
                     static_cast<double>(dz) * dz);
}

void KvPolyVertex::Transform(const KvMatrix4& matrix) {
    Vec3f p = Point();
    matrix.TransformVertex(p);
    x = p[0];
    y = p[1];
    z = p[2];
}

int KvPolyEdge::AttachFace(KvPolyFace* face) {
    if (f1) return 0;
    if (!f0) {
        f0 = face;
    } else {
        f1 = face;
    }
    return 1;
}

void KvPolyEdge::Flip() {
    std::swap(p0, p1);
}

// With this edge A to B and next C to B, next becomes B to C: 1. With B to A and B to C this edge
// becomes A to B: 2. That would break a link already made to the edge before it, hence
// mayFlipThis.
int KvPolyEdge::Chain(KvPolyEdge& next, bool mayFlipThis) {
    if (p1 == next.p0) return 0;
    if (p1 == next.p1) {
        next.Flip();
        return 1;
    }
    if (!mayFlipThis) return -1;
    if (p0 == next.p0) {
        Flip();
        return 2;
    }
    if (p0 == next.p1) {
        Flip();
        next.Flip();
        return 3;
    }
    return -1;
}

void KvPolyFace::Set(KvPolyEdge* edge0, KvPolyEdge* edge1, KvPolyEdge* edge2, std::uint32_t id,
                     std::uint8_t faceSense) {
    normalValid = 0;
    sense = faceSense;
    e0 = edge0;
    e1 = edge1;
    e2 = edge2;
    faceId = id;
    e0->AttachFace(this);
    e1->AttachFace(this);
    e2->AttachFace(this);
    p0 = e0->p0;
    p1 = e0->p1;
    // e1 adds the corner that e0 lacks: for e0 from A to B, both B to C and C to B give C, so e0's
    // direction alone sets the winding.
    p2 = (e1->p0 == p0 || e1->p0 == p1) ? e1->p1 : e1->p0;
}

bool KvPolyFace::ComputeNormal() {
    const PlaneNormal plane = ComputePlaneNormal(p0->Point(), p1->Point(), p2->Point());
    nx = plane.normal[0];
    ny = plane.normal[1];
    nz = plane.normal[2];
    switch (plane.source) {
        case NormalSource::AxisX:
        case NormalSource::AxisY:
            kind = kVertical;
            break;
        case NormalSource::AxisZ:
            kind = kHorizontal;
            break;
        case NormalSource::Degenerate:
            kind = kSloped;
            break;
        case NormalSource::Plane:
            // Derived from this normal alone: a face computed again after its vertices moved
            // (a tilted solid) must not keep the kind of its old position, or a tilted bottom
            // would still go to the kernel's flat path.
            kind = KindOf(nx, ny, nz);
            break;
    }
    return true;
}

void KvPolyFace::OrientAwayFrom(double x, double y, double z) {
    // s is positive when the point lies on the side the normal looks to: normal (0, 0, 1) at z = 0
    // and a point at z = 5 give 5, and sense 1 turns the face over.
    const double s = (x - p0->x) * nx + (y - p0->y) * ny + (z - p0->z) * nz;
    if ((sense == 1 && s > 0) || (sense == 0 && s < 0)) {
        std::swap(p1, p2);
        nx = -nx;
        ny = -ny;
        nz = -nz;
    }
}

void KvPolyFace::UpdateNormal(double x, double y, double z, bool force) {
    if (!force && normalValid) return;
    normalValid = ComputeNormal() ? 1 : 0;
    OrientAwayFrom(x, y, z);
}

void KvPolyFace::SetAverageNormal(const KvPolyFace& a, const KvPolyFace& b) {
    nx = (a.nx + b.nx) * 0.5f;
    ny = (a.ny + b.ny) * 0.5f;
    nz = (a.nz + b.nz) * 0.5f;
    if (std::fabs(nz) < kKindEpsilon) {
        kind = kVertical;
    } else if (std::fabs(nx) < kKindEpsilon && std::fabs(ny) < kKindEpsilon) {
        kind = kHorizontal;
    }
}
