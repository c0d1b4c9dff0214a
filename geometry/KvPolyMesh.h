#pragma once

// The bricks of the triangle meshes that cutters, holders and the other swept solids are made
// of: vertices, edges that know up to two faces, and oriented triangle faces. A mesh is built
// once per solid and afterwards only read (and transformed); elements are linked by pointer
// and compared by identity.

#include <cstdint>

#include "geometry/Vec3.h"

struct KvMatrix4;
struct KvPolyFace;

struct KvPolyVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vec3f Point() const { return {x, y, z}; }
    // Coordinate differences in float32, their squares summed in double.
    double DistanceTo(const KvPolyVertex& other) const;
    // Replaces the vertex by its image under the matrix (row vector times matrix).
    void Transform(const KvMatrix4& matrix);
};

struct KvPolyEdge {
    KvPolyVertex* p0 = nullptr;  // the order of the two vertices is the edge's direction
    KvPolyVertex* p1 = nullptr;
    KvPolyFace* f0 = nullptr;  // faces in the order they were attached; null when free
    KvPolyFace* f1 = nullptr;

    // Records the face in the first free slot: 1, or 0 (nothing changed) when both are taken.
    int AttachFace(KvPolyFace* face);
    void Flip();
    // Makes next continue this edge head to tail, flipping next (and, when allowed, this):
    // 0 nothing to do, 1 next flipped, 2 this flipped, 3 both flipped, -1 the edges do not meet.
    int Chain(KvPolyEdge& next, bool mayFlipThis);
};

// A triangle with a unit normal that follows the right-hand rule over p0, p1, p2.
struct KvPolyFace {
    // Kinds of face: the sweep marks triangles of horizontal faces for the kernel's flat path.
    static constexpr std::int32_t kSloped = 0;
    static constexpr std::int32_t kHorizontal = 1;  // normal along Z
    static constexpr std::int32_t kVertical = 2;    // normal in the XY plane

    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 0.0f;
    KvPolyEdge* e0 = nullptr;
    KvPolyEdge* e1 = nullptr;
    KvPolyEdge* e2 = nullptr;
    KvPolyVertex* p0 = nullptr;
    KvPolyVertex* p1 = nullptr;
    KvPolyVertex* p2 = nullptr;
    // 1 when the last sweep that walked the mesh found it looking along the move; the compact
    // lower-boundary sweep keeps flags of its own.
    std::int32_t front = 0;
    std::uint8_t normalValid = 0;  // 1 once the normal has been computed and oriented
    std::uint8_t sense = 1;        // 1: normal points away from the reference point, 0: to it
    std::uint32_t faceId = 0;      // attribute of every triangle made from the face
    std::int32_t kind = kSloped;

    // Takes the three edges (e0 and e1 sharing a vertex) and attaches the face to each; the
    // corners are e0's two vertices and e1's other one. The normal becomes not valid.
    void Set(KvPolyEdge* edge0, KvPolyEdge* edge1, KvPolyEdge* edge2, std::uint32_t id,
             std::uint8_t faceSense);
    // The unit normal over p0, p1, p2 and the kind that it gives; always true. A face without
    // area gets a zero normal and kind sloped.
    bool ComputeNormal();
    // Turns the face over (p1 and p2 exchanged, normal negated) when it does not face the way
    // its sense asks relative to the point; a point on the face's plane changes nothing.
    void OrientAwayFrom(double x, double y, double z);
    // Computes and orients the normal when forced or not yet valid.
    void UpdateNormal(double x, double y, double z, bool force);
    // Half the sum of the two faces' normals, not normalised; a vertical or horizontal result
    // sets the kind, any other keeps it.
    void SetAverageNormal(const KvPolyFace& a, const KvPolyFace& b);

    Vec3f Normal() const { return {nx, ny, nz}; }
};
