#pragma once

// The triangles of STL files in memory, optionally moved by an affine transform as they are
// stored, and the STL reader for both forms of the format: binary (80-byte header, uint32
// facet count, per facet twelve float32 and a uint16 attribute) and ASCII (facet normal and
// vertex lines). Triangles are kept in blocks of 4096 so that a store of millions of them
// never moves what it holds.

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "geometry/Vec3.h"

// One stored triangle: its normal and three vertices.
struct KvStlTriangle {
    Vec3d normal{};
    std::array<Vec3d, 3> vertices{};
};

// A box as min x, min y, min z, max x, max y, max z.
using KvStlBox = std::array<double, 6>;

class KvStlMesh {
public:
    static constexpr int kBlockSize = 4096;
    // The most facets a mesh holds, far above real models (a few million facets); a binary file
    // that announces more is refused before anything is read, however large it claims to be.
    static constexpr int kMaxTriangles = 20'000'000;
    // Results of the readers.
    static constexpr int kRead = 0;
    static constexpr int kCannotOpen = -1;
    // A binary file shorter than its facet count says, more than kMaxTriangles facets, or
    // memory ran out: nothing was stored.
    static constexpr int kRefused = -2;

    // A vertex no model has: one that is not a number, or farther than kMaxCoordinate mm from
    // the origin along an axis (no machine reaches so far). Facets are numbered from 1 in the
    // file's order, corners 1 to 3; the point as the file gives it.
    static constexpr double kMaxCoordinate = 1'000'000;
    struct BadVertex {
        long long facet = 0;
        int corner = 0;
        Vec3d point{};
    };

    KvStlMesh() = default;
    KvStlMesh(const KvStlMesh&) = delete;
    KvStlMesh& operator=(const KvStlMesh&) = delete;

    int TriangleCount() const { return count_; }
    int BlockCount() const { return static_cast<int>(blocks_.size()); }
    const KvStlTriangle& Triangle(int i) const {
        return (*blocks_[i / kBlockSize])[i % kBlockSize];
    }
    KvStlTriangle& Triangle(int i) { return (*blocks_[i / kBlockSize])[i % kBlockSize]; }

    // A 4x4 matrix stored row by row and applied to column vectors: x' = m[0] x + m[1] y +
    // m[2] z + m[3], likewise y' from m[4..7] and z' from m[8..11]. Applies to the triangles
    // added afterwards.
    void SetTransform(const std::array<double, 16>& matrix);
    bool TransformOn() const { return transformOn_; }
    // The transform with its translation (points) or its 3x3 part (normals, not renormalised);
    // nothing while the transform is off.
    void TransformPoint(Vec3d& point) const;
    void TransformNormal(Vec3d& vector) const;

    void AddBlock();
    // Stores one triangle, transformed; without a normal the stored one is zero. False (nothing
    // stored) when memory runs out or the mesh holds kMaxTriangles.
    bool AddTriangle(const Vec3d* normal, const std::array<Vec3d, 3>& vertices);
    // Forgets the triangles from the given count on (the blocks stay allocated).
    void TruncateTo(int count);

    // The box of every stored vertex; minima 1000000 and maxima -1000000 when none is stored.
    KvStlBox GetBounds() const;

    // True when the open file holds binary STL: its size is exactly 84 + 50 x its facet
    // count; otherwise text that starts with "solid" (any case, after blanks) and has no
    // control byte below 8 is ASCII, and anything else is binary when a byte below 8 or above
    // 126 occurs among its first 256 bytes. The file is rewound.
    static bool IsBinaryFile(std::FILE* file);

    // Reads an STL file of either form and adds its facets (transformed); facets with a
    // non-finite value are skipped. kRead, kCannotOpen, or kRefused with nothing added.
    int ReadFile(const std::string& path);
    // The first bad vertex the last reading (of the file, or of its bounds) met, whether its
    // facet was skipped (a value that is no number) or kept: callers that place the model by
    // its vertices refuse it and name this one.
    const std::optional<BadVertex>& FirstBadVertex() const { return badVertex_; }
    // Adds the facets of a binary STL from the open file's start; the caller closes the file.
    // A file too short for its facet count is refused; bytes past the counted facets are
    // not read.
    int ReadBinary(std::FILE* file);
    // The box of every vertex of the file (transformed when the transform is on) without
    // storing anything; the box starts at 1000000 / -1000000. Same results as ReadFile.
    int ReadBounds(const std::string& path, KvStlBox& box) const;
    int ReadBinaryBounds(std::FILE* file, KvStlBox& box) const;

private:
    using Block = std::array<KvStlTriangle, kBlockSize>;

    // Notes the facet's first bad vertex when none was noted yet.
    void NoteBadVertex(long long facet, const std::array<Vec3d, 3>& vertices) const;
    // What a reader gives a facet with a bad vertex: the note of it, counting the facets.
    auto BadVertexNoter() const;
    // What the bounds readers give a facet: its corners, placed as a read places them, widen
    // the box.
    auto BoxWidener(KvStlBox& box) const;

    int count_ = 0;
    std::vector<std::unique_ptr<Block>> blocks_;
    // Set by the readers, the const bounds reader too.
    mutable std::optional<BadVertex> badVertex_;
    bool transformOn_ = false;
    std::array<double, 16> transform_{};
};
