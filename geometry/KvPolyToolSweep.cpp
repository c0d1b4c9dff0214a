// Sweeping a solid along a straight move into a triangle table. The volume swept by a solid
// moving along d is bounded by its faces that look along d placed at the end, those that look
// against d placed at the start, and the parallelogram that each silhouette edge (between a
// face looking along d and one looking against it) sweeps. The kernel lowers every cell to the
// lowest surface over it, so for cutting only the lower boundary is written: faces looking
// against the move and vertical faces are left out, and so is every triangle wholly above the
// material. Nothing here allocates beyond the table's own growth, and a table that cannot grow
// throws std::bad_alloc: a sweep without some of its triangles would cut too little, and a move
// without any would cut nothing, with nothing to tell it.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>

#include "geometry/KvPolFile.h"
#include "geometry/KvPolyTool.h"

namespace {

// A face looks along the move when d . n reaches this (a face parallel to the move does not).
constexpr float kAlongMove = 1e-5f;
// A face whose normal has no more Z than this is vertical: it bounds nothing from below.
constexpr float kVerticalNormalZ = 0.001f;
// A move with less XY travel than this on both axes has no silhouette.
constexpr float kVerticalMove = 0.001f;
// The corners of a sweep are placed in float, each a rounding of about 1e-5 mm off at most
// (coordinates within some hundred mm): the slope of a plane through a face, or through an
// edge and the move, at least this wide (mm) moves by far less than a tenth.
constexpr double kSteadyWidth = 0.05;
// The attribute of a triangle from a face without an id: no meaning to the kernel, but not 0.
constexpr std::uint32_t kNoIdAttribute = 4;
constexpr std::uint32_t kVerticalBit = 0x200;
constexpr std::uint32_t kHorizontalBit = 0x100;  // sends the triangle to the kernel's flat path

// Calls visit(k) for each k below n whose flag (0 or 1) is set, in order, while it returns
// true; false when a call did not. Most flags are clear: they are read eight at a time.
template <typename Visit>
bool VisitSet(const std::uint8_t* flags, std::size_t n, Visit&& visit) {
    std::size_t k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; k + 8 <= n; k += 8) {
            std::uint64_t word;
            std::memcpy(&word, flags + k, sizeof word);
            for (; word != 0; word &= word - 1) {
                if (!visit(k + static_cast<std::size_t>(std::countr_zero(word) >> 3))) return false;
            }
        }
    }
    for (; k < n; ++k) {
        if (flags[k] && !visit(k)) return false;
    }
    return true;
}

std::uint32_t KindBits(std::int32_t kind) {
    if (kind == KvPolyFace::kVertical) return kVerticalBit;
    if (kind == KvPolyFace::kHorizontal) return kHorizontalBit;
    return 0;
}

std::uint32_t IdOrDefault(std::uint32_t faceId) {
    return faceId != 0 ? faceId : kNoIdAttribute;
}

// The attribute and normal of the two triangles a silhouette edge sweeps in normal mode: the
// first face's id, else none unless neither has one, and the mean of the faces' normals.
std::uint32_t SilhouetteAttribute(const KvPolyFace& f0, const KvPolyFace& f1, KvPolyFace& average) {
    std::uint32_t attribute = f0.faceId;
    if (attribute == 0) attribute = f1.faceId == 0 ? kNoIdAttribute : 0;
    average.SetAverageNormal(f0, f1);
    return attribute | KindBits(average.kind);
}

// p + q in float, one coordinate after the other: how a vertex is placed at a point.
Vec3f Shifted(const Vec3f& p, const Vec3f& q) {
    return {p[0] + q[0], p[1] + q[1], p[2] + q[2]};
}

void WriteTriangle(KvPolFile& table, std::int32_t attribute, const Vec3f& p0, const Vec3f& p1,
                   const Vec3f& p2, const Vec3f& normal) {
    KvPolTriangle* record = table.AppendRecord();
    if (!record) throw std::bad_alloc();
    record->attribute = attribute;
    record->p0 = p0;
    record->p1 = p1;
    record->p2 = p2;
    record->normal = normal;
}

// A triangle of a face placed at a point.
struct Placed {
    Vec3f p0;
    Vec3f p1;
    Vec3f p2;

    Placed(const KvPolyFace& face, const Vec3f& point) {
        KvPolyTool::AddOffset(*face.p0, point, p0);
        KvPolyTool::AddOffset(*face.p1, point, p1);
        KvPolyTool::AddOffset(*face.p2, point, p2);
    }
    bool Below(float zLimit) const { return p0[2] < zLimit || p1[2] < zLimit || p2[2] < zLimit; }
    void WriteTo(KvPolFile& table, std::uint32_t attribute, const KvPolyFace& face) const {
        WriteTriangle(table, static_cast<std::int32_t>(attribute), p0, p1, p2, face.Normal());
    }
};

// The two triangles (p0, p1, p0') and (p0', p1', p1) that a silhouette edge sweeps, p' = p + d,
// placed at the start, with the one normal they share.
struct SweptEdge {
    Vec3f q0;
    Vec3f q1;
    Vec3f q0Moved;
    Vec3f q1Moved;

    SweptEdge(const KvPolyEdge& edge, const Vec3f& d, const Vec3f& start) {
        const KvPolyVertex& p0 = *edge.p0;
        const KvPolyVertex& p1 = *edge.p1;
        const KvPolyVertex moved0{p0.x + d[0], p0.y + d[1], p0.z + d[2]};
        const KvPolyVertex moved1{p1.x + d[0], p1.y + d[1], p1.z + d[2]};
        KvPolyTool::AddOffset(p0, start, q0);
        KvPolyTool::AddOffset(p1, start, q1);
        KvPolyTool::AddOffset(moved0, start, q0Moved);
        KvPolyTool::AddOffset(moved1, start, q1Moved);
    }
    // Each triangle only when one of its corners lies below the limit.
    void WriteTo(KvPolFile& table, std::uint32_t attribute, const Vec3f& normal, float zLimit,
                 int& count) const {
        const auto a = static_cast<std::int32_t>(attribute);
        if (q0[2] < zLimit || q1[2] < zLimit || q0Moved[2] < zLimit) {
            WriteTriangle(table, a, q0, q1, q0Moved, normal);
            ++count;
        }
        if (q0Moved[2] < zLimit || q1Moved[2] < zLimit || q1[2] < zLimit) {
            WriteTriangle(table, a, q0Moved, q1Moved, q1, normal);
            ++count;
        }
    }
};

// The closed sweep orients the two triangles of a silhouette edge against the solid's
// position, each on its own: they are faces of their own, built from edges of their own, that
// belong to no mesh.
struct OrientedSweptEdge {
    KvPolyVertex q0;
    KvPolyVertex q1;
    KvPolyVertex q0Moved;
    KvPolyVertex q1Moved;
    KvPolyEdge first[3];
    KvPolyEdge second[3];
    KvPolyFace triangles[2];

    OrientedSweptEdge(const KvPolyEdge& edge, const Vec3f& d, const Vec3d& position)
        : q0(*edge.p0),
          q1(*edge.p1),
          q0Moved{q0.x + d[0], q0.y + d[1], q0.z + d[2]},
          q1Moved{q1.x + d[0], q1.y + d[1], q1.z + d[2]},
          first{{&q0, &q1}, {&q1, &q0Moved}, {&q0Moved, &q0}},
          second{{&q0Moved, &q1Moved}, {&q1Moved, &q1}, {&q1, &q0Moved}} {
        triangles[0].Set(&first[0], &first[1], &first[2], 0, 1);
        triangles[1].Set(&second[0], &second[1], &second[2], 0, 1);
        for (KvPolyFace& t : triangles) {
            t.UpdateNormal(position[0], position[1], position[2], false);
        }
    }
    OrientedSweptEdge(const OrientedSweptEdge&) = delete;
    OrientedSweptEdge& operator=(const OrientedSweptEdge&) = delete;
};

}  // namespace

void KvPolyTool::AddOffset(const KvPolyVertex& vertex, const Vec3f& point, Vec3f& out) {
    out[0] = vertex.x + point[0];
    out[1] = vertex.y + point[1];
    out[2] = vertex.z + point[2];
}

void KvPolyTool::PrepareForSweep() {
    // Faces and edges are only ever added, and a face's normal is not valid only until it has
    // been oriented once: nothing to do unless the mesh has grown.
    if (lowerReady_ && preparedFaces_ == faces_.size() && preparedEdges_ == edges_.size()) {
        return;
    }
    const Vec3d& position = Position();
    for (KvPolyFace& face : faces_) {
        if (!face.normalValid) face.UpdateNormal(position[0], position[1], position[2], false);
    }
    std::unordered_map<const KvPolyFace*, std::int32_t> index;
    std::int32_t i = 0;
    for (const KvPolyFace& f : faces_) index.emplace(&f, i++);
    candidates_.clear();
    for (const KvPolyEdge& e : edges_) {
        if (!e.f0 || !e.f1) continue;  // the open top ring never bounds a sweep
        candidates_.push_back(
            {&e, index.at(e.f0), index.at(e.f1),
             e.f0->kind == KvPolyFace::kVertical && e.f1->kind == KvPolyFace::kVertical});
    }
    fronts_.assign(faces_.size(), 0);
    preparedFaces_ = faces_.size();
    preparedEdges_ = edges_.size();

    const std::size_t n = faces_.size();
    lowerNx_.resize(n);
    lowerNy_.resize(n);
    lowerNz_.resize(n);
    lowerLow_.resize(n);
    lowerFaces_.resize(n);
    lowerSlope2_.resize(n);
    lowerWrites_.assign(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const KvPolyFace& face = faces_[k];
        lowerNx_[k] = face.nx;
        lowerNy_[k] = face.ny;
        lowerNz_[k] = face.nz;
        // Rounding to float keeps the order of sums with the same addend: the lowest corner
        // placed is the lowest placed corner.
        lowerLow_[k] = std::fabs(face.nz) > kVerticalNormalZ
                           ? std::min({face.p0->z, face.p1->z, face.p2->z})
                           : std::numeric_limits<float>::infinity();
        KvPolTriangle& t = lowerFaces_[k];
        t.attribute = static_cast<std::int32_t>(IdOrDefault(face.faceId) | KindBits(face.kind));
        t.p0 = face.p0->Point();
        t.p1 = face.p1->Point();
        t.p2 = face.p2->Point();
        t.normal = face.Normal();
        // The square of the face's slope (dz over the distance in XY), from its corners. A face
        // too thin for the rounding of its placed corners to leave its slope alone counts as
        // upright.
        const Vec3d n = t.CornerNormal();
        auto length2 = [](const Vec3f& a, const Vec3f& b) {
            const double x = static_cast<double>(b[0]) - a[0], y = static_cast<double>(b[1]) - a[1],
                         z = static_cast<double>(b[2]) - a[2];
            return x * x + y * y + z * z;
        };
        const double longest2 =
            std::max({length2(t.p0, t.p1), length2(t.p0, t.p2), length2(t.p1, t.p2)});
        const double area2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];  // twice the area, squared
        lowerSlope2_[k] = area2 >= kSteadyWidth * kSteadyWidth * longest2
                              ? (n[0] * n[0] + n[1] * n[1]) / (n[2] * n[2])
                              : std::numeric_limits<double>::infinity();
    }
    lowerEdges_.clear();
    for (const SilhouetteCandidate& c : candidates_) {
        if (c.seam) continue;
        KvPolyFace average;
        const std::uint32_t attribute = SilhouetteAttribute(*c.edge->f0, *c.edge->f1, average);
        lowerEdges_.push_back({c.edge->p0->Point(), c.edge->p1->Point(), average.Normal(),
                               static_cast<std::int32_t>(attribute), c.f0, c.f1});
    }
    const std::size_t m = lowerEdges_.size();
    EdgeNormals& normals = lowerEdgeNormals_;
    for (std::vector<float>* v :
         {&normals.x0, &normals.y0, &normals.z0, &normals.x1, &normals.y1, &normals.z1}) {
        v->resize(m);
    }
    for (std::size_t i = 0; i < m; ++i) {
        const auto f0 = static_cast<std::size_t>(lowerEdges_[i].f0);
        const auto f1 = static_cast<std::size_t>(lowerEdges_[i].f1);
        normals.x0[i] = lowerNx_[f0];
        normals.y0[i] = lowerNy_[f0];
        normals.z0[i] = lowerNz_[f0];
        normals.x1[i] = lowerNx_[f1];
        normals.y1[i] = lowerNy_[f1];
        normals.z1[i] = lowerNz_[f1];
    }
    lowerSilhouettes_.assign(m, 0);
    lowerSteep_.clear();
    lowerSteepSlope_ = std::numeric_limits<double>::quiet_NaN();
    TakeLowerRests();
    lowerReady_ = true;
}

void KvPolyTool::TakeLowerRests() {
    const std::size_t n = lowerFaces_.size();
    lowerExtentZ_ = 0.0;
    for (const KvPolTriangle& t : lowerFaces_) {
        for (const Vec3f* p : {&t.p0, &t.p1, &t.p2}) {
            lowerExtentZ_ = std::max(lowerExtentZ_, std::fabs(static_cast<double>((*p)[2])));
        }
    }
    lowerFacesRest_.resize(n + 1);
    lowerFacesRest_[n] = std::numeric_limits<float>::infinity();
    for (std::size_t k = n; k-- > 0;) {
        lowerFacesRest_[k] = std::min(lowerFacesRest_[k + 1], lowerLow_[k]);
    }
    const std::size_t m = lowerEdges_.size();
    lowerEdgesRest_.resize(m + 1);
    lowerEdgesRest_[m] = std::numeric_limits<float>::infinity();
    for (std::size_t i = m; i-- > 0;) {
        const LowerEdge& e = lowerEdges_[i];
        lowerEdgesRest_[i] = std::min({lowerEdgesRest_[i + 1], e.p0[2], e.p1[2]});
    }
    lowerEdgeFaces_.assign(m + 1, 0);
    for (std::size_t i = 0; i < m; ++i) {
        const LowerEdge& e = lowerEdges_[i];
        const auto highest = static_cast<std::size_t>(std::max(e.f0, e.f1));
        lowerEdgeFaces_[i + 1] = std::max(lowerEdgeFaces_[i], highest + 1);
    }
}

int KvPolyTool::Sweep(KvPolFile& table, const Vec3f& start, const Vec3f& end, float zLimit,
                      bool full) {
    if (!full && compactSweep_) return SweepLower(table, start, end, zLimit);
    const Vec3f d{end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const Vec3d& position = Position();
    int count = 0;
    PrepareForSweep();
    std::uint8_t* fronts = fronts_.data();
    for (KvPolyFace& face : faces_) {
        const float along = d[0] * face.nx + d[1] * face.ny + d[2] * face.nz;
        if (along >= kAlongMove) {
            if (full || std::fabs(face.nz) > kVerticalNormalZ) {
                const Placed placed(face, end);
                if (full || placed.Below(zLimit)) {
                    placed.WriteTo(table, IdOrDefault(face.faceId) | KindBits(face.kind), face);
                    ++count;
                }
            }
            face.front = 1;
        } else {
            if (full) {
                Placed(face, start).WriteTo(table, IdOrDefault(face.faceId), face);
                ++count;
            }
            face.front = 0;
        }
        *fronts++ = static_cast<std::uint8_t>(face.front);
    }
    if (std::fabs(d[0]) < kVerticalMove && std::fabs(d[1]) < kVerticalMove) return count;

    for (const SilhouetteCandidate& c : candidates_) {
        if (fronts_[c.f0] == fronts_[c.f1]) continue;
        // A seam between side faces: its parallelogram stands upright.
        if (!full && c.seam) continue;
        const KvPolyEdge& edge = *c.edge;
        const KvPolyFace* f0 = edge.f0;
        const KvPolyFace* f1 = edge.f1;
        std::uint32_t attribute = f0->faceId;
        if (attribute == 0) attribute = f1->faceId == 0 ? kNoIdAttribute : 0;
        if (full) {
            const OrientedSweptEdge swept(edge, d, position);
            attribute |= KindBits(swept.triangles[0].kind);
            for (const KvPolyFace& t : swept.triangles) {
                Placed(t, start).WriteTo(table, attribute, t);
                ++count;
            }
        } else {
            // Both triangles take the mean of the two faces' normals.
            KvPolyFace average;
            attribute = SilhouetteAttribute(*f0, *f1, average);
            SweptEdge(edge, d, start).WriteTo(table, attribute, average.Normal(), zLimit, count);
        }
    }
    return count;
}

KvPolyTool::LowerCounts KvPolyTool::LowerRange(const Vec3f& start, const Vec3f& end,
                                               float zLimit) const {
    // A part whose lowest z reaches `above` lies at or above the limit wherever the move places
    // it, however its coordinates round in float: no triangle of it is written. Only the
    // faces before the last run of such faces can be placed, and the edges before the last
    // run of such edges swept; their faces are the only ones whose way matters. A limit or a
    // move that is not a number passes over nothing.
    const double placedLow = std::min(start[2], end[2]);
    const double rounding =
        (lowerExtentZ_ + std::fabs(static_cast<double>(start[2])) + std::fabs(end[2])) * 0x1p-20;
    const double above = zLimit - placedLow + rounding;
    auto reaches = [above](float rest) { return !(rest >= above); };
    const auto faces = static_cast<std::size_t>(
        std::partition_point(lowerFacesRest_.begin(), lowerFacesRest_.end() - 1, reaches) -
        lowerFacesRest_.begin());
    const auto edges = static_cast<std::size_t>(
        std::partition_point(lowerEdgesRest_.begin(), lowerEdgesRest_.end() - 1, reaches) -
        lowerEdgesRest_.begin());
    return {faces, edges};
}

void KvPolyTool::MarkSilhouettes(const Vec3f& d, std::size_t edges) {
    // Each face's way as the faces' pass takes it, d . n in the same order of operations: an
    // edge is a silhouette exactly when its faces' flags differ. One pass without branches.
    const float dx = d[0], dy = d[1], dz = d[2];
    const EdgeNormals& n = lowerEdgeNormals_;
    const float* __restrict x0 = n.x0.data();
    const float* __restrict y0 = n.y0.data();
    const float* __restrict z0 = n.z0.data();
    const float* __restrict x1 = n.x1.data();
    const float* __restrict y1 = n.y1.data();
    const float* __restrict z1 = n.z1.data();
    std::uint8_t* __restrict silhouettes = lowerSilhouettes_.data();
    for (std::size_t i = 0; i < edges; ++i) {
        const bool front0 = dx * x0[i] + dy * y0[i] + dz * z0[i] >= kAlongMove;
        const bool front1 = dx * x1[i] + dy * y1[i] + dz * z1[i] >= kAlongMove;
        silhouettes[i] = front0 != front1;
    }
}

bool KvPolyTool::SweepMayBeSteep(const Vec3f& start, const Vec3f& end, float zLimit, double slope) {
    if (!compactSweep_) return true;
    const Vec3f d{end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    if (!(std::hypot(static_cast<double>(d[0]), d[1]) >= kSteadyWidth)) return true;
    PrepareForSweep();
    const auto [faces, edges] = LowerRange(start, end, zLimit);
    const double limit2 = 0.81 * slope * slope;
    // The faces steeper than the slope, kept for the next move that asks about the same one.
    if (!(slope == lowerSteepSlope_) || lowerSteep_.size() != lowerSlope2_.size()) {
        lowerSteep_.resize(lowerSlope2_.size());
        for (std::size_t k = 0; k < lowerSlope2_.size(); ++k) {
            lowerSteep_[k] = !(lowerSlope2_[k] <= limit2);
        }
        lowerSteepSlope_ = slope;
    }
    // Whether a steep face that looks along the move is placed: one pass without branches,
    // each face's way as SweepLower takes it.
    const float dx = d[0], dy = d[1], dz = d[2], endZ = end[2];
    const float* __restrict nx = lowerNx_.data();
    const float* __restrict ny = lowerNy_.data();
    const float* __restrict nz = lowerNz_.data();
    const float* __restrict low = lowerLow_.data();
    const std::uint8_t* __restrict steep = lowerSteep_.data();
    std::uint8_t steepFace = 0;
    for (std::size_t k = 0; k < faces; ++k) {
        const bool front = dx * nx[k] + dy * ny[k] + dz * nz[k] >= kAlongMove;
        steepFace |= static_cast<std::uint8_t>(front & (low[k] + endZ < zLimit)) & steep[k];
    }
    if (steepFace) return true;
    MarkSilhouettes(d, edges);
    return !VisitSet(lowerSilhouettes_.data(), edges, [&](std::size_t i) {
        const LowerEdge& e = lowerEdges_[i];
        // The plane through the edge and the move, for an edge long enough for its slope to
        // stand.
        const double ax = static_cast<double>(e.p1[0]) - e.p0[0];
        const double ay = static_cast<double>(e.p1[1]) - e.p0[1];
        const double az = static_cast<double>(e.p1[2]) - e.p0[2];
        if (!(ax * ax + ay * ay + az * az >= kSteadyWidth * kSteadyWidth)) return false;
        const double nx = ay * dz - az * dy, ny = az * dx - ax * dz, nz = ax * dy - ay * dx;
        return nx * nx + ny * ny <= limit2 * nz * nz;
    });
}

int KvPolyTool::SweepLower(KvPolFile& table, const Vec3f& start, const Vec3f& end, float zLimit) {
    const Vec3f d{end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    PrepareForSweep();
    const auto [faceWrites, edges] = LowerRange(start, end, zLimit);
    // Which faces are placed at the end (they look along the move and reach below the limit
    // there): one pass without branches over the arrays.
    const float dx = d[0], dy = d[1], dz = d[2], endZ = end[2];
    const float* __restrict nx = lowerNx_.data();
    const float* __restrict ny = lowerNy_.data();
    const float* __restrict nz = lowerNz_.data();
    const float* __restrict low = lowerLow_.data();
    std::uint8_t* __restrict writes = lowerWrites_.data();
    for (std::size_t k = 0; k < faceWrites; ++k) {
        const bool front = dx * nx[k] + dy * ny[k] + dz * nz[k] >= kAlongMove;
        writes[k] = front & (low[k] + endZ < zLimit);
    }
    int count = 0;
    VisitSet(writes, faceWrites, [&](std::size_t k) {
        const KvPolTriangle& t = lowerFaces_[k];
        WriteTriangle(table, t.attribute, Shifted(t.p0, end), Shifted(t.p1, end),
                      Shifted(t.p2, end), t.normal);
        ++count;
        return true;
    });
    if (std::fabs(d[0]) < kVerticalMove && std::fabs(d[1]) < kVerticalMove) return count;

    MarkSilhouettes(d, edges);
    VisitSet(lowerSilhouettes_.data(), edges, [&](std::size_t i) {
        const LowerEdge& e = lowerEdges_[i];
        // As SweptEdge places them: the far end is the vertex moved, then placed.
        const Vec3f q0 = Shifted(e.p0, start);
        const Vec3f q1 = Shifted(e.p1, start);
        const Vec3f q0Moved = Shifted(Shifted(e.p0, d), start);
        const Vec3f q1Moved = Shifted(Shifted(e.p1, d), start);
        if (q0[2] < zLimit || q1[2] < zLimit || q0Moved[2] < zLimit) {
            WriteTriangle(table, e.attribute, q0, q1, q0Moved, e.normal);
            ++count;
        }
        if (q0Moved[2] < zLimit || q1Moved[2] < zLimit || q1[2] < zLimit) {
            WriteTriangle(table, e.attribute, q0Moved, q1Moved, q1, e.normal);
            ++count;
        }
        return true;
    });
    return count;
}

int KvPolyTool::SweepPlunge(KvPolFile& table, const Vec3f& point, float zLimit, bool full) {
    PrepareForSweep();
    int count = 0;
    for (KvPolyFace& face : faces_) {
        if (full || std::fabs(face.nz) > kVerticalNormalZ) {
            const Placed placed(face, point);
            if (full || placed.Below(zLimit)) {
                placed.WriteTo(table, face.faceId, face);
                ++count;
            }
        } else {
            face.front = 0;
        }
    }
    return count;
}
