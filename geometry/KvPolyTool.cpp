/*
 * Builds a solid of triangles from the bottom up: a bottom piece supplies a rim, circle, rectangle
 * and polygon sections join a band to topRing_ and leave their own ring there, and an apex fan can
 * close a ring with a tip. SetTilt and BeginTiltedBuild must come before the vertices they are
 * meant for, because AddVertex applies the matrix chosen by selector_ as it adds. SetPosition then
 * turns the faces relative to a reference point, and ExportFaces, which writes the corners in the
 * order they have by then, comes after it. Reach and lower profile are worked out on demand and
 * cached by element count.
 */
#include "geometry/KvPolyTool.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/KvPolFile.h"
#include "geometry/PolyToolMath.h"

KvPolyTool::KvPolyTool(double diameter, double secondSize, float baseX, float baseY, float baseZ,
                       int referenceFlag, int buildFlag)
    : radius_(0.0),
      secondSize_(secondSize),
      base_{baseX, baseY, baseZ},
      referenceFlag_(referenceFlag),
      buildFlag_(buildFlag) {
    // Both sizes are replaced together: a diameter of 0.02 with a second size of 3 gives radius
    // 0.05 and second size 0.05, so a tiny tool does not keep a second size far beyond its radius.
    if (diameter < 0.1) {
        diameter = 0.1;
        secondSize_ = 0.05;
    }
    radius_ = diameter / 2.0;
}

KvPolyTool::~KvPolyTool() = default;

int KvPolyTool::Build(double, double, std::uint32_t, bool) {
    return 0;
}

int KvPolyTool::Segments(double radius, double tolerance, int minimum) {
    return std::max(minimum, polytool::ArcSteps(polytool::kTwoPi, radius, tolerance));
}

const KvMatrix4& KvPolyTool::SelectedMatrix() const {
    // The answer depends on how far the build has come: tilt first, turn for a half-round block,
    // shift for what lies above it. AddVertex and SetPosition both ask here, so a change of
    // selector_ affects them alike.
    switch (selector_) {
        case kSelectTilt:
            return tilt_;
        case kSelectTurn:
            return turn_;
        default:
            return shift_;
    }
}

// The vertex is transformed once, on entry; a tilt set later does not reach it. Edges and faces
// keep the returned address, so vertices_ must hold its elements in place while it grows, and the
// same goes for edges_ and faces_.
KvPolyVertex* KvPolyTool::AddVertex(float x, float y, float z) {
    KvPolyVertex& vertex = vertices_.emplace_back(KvPolyVertex{x, y, z});
    if (tiltOn_) vertex.Transform(SelectedMatrix());
    return &vertex;
}

KvPolyEdge* KvPolyTool::AddEdge(KvPolyVertex* p0, KvPolyVertex* p1) {
    KvPolyEdge& edge = edges_.emplace_back();
    edge.p0 = p0;
    edge.p1 = p1;
    return &edge;
}

KvPolyFace* KvPolyTool::AddFace(KvPolyEdge* e0, KvPolyEdge* e1, KvPolyEdge* e2,
                                std::uint32_t faceId, std::uint8_t sense) {
    KvPolyFace& face = faces_.emplace_back();
    face.Set(e0, e1, e2, faceId, sense);
    return &face;
}

std::vector<KvPolyVertex*> KvPolyTool::AddCircleVertices(double radius, float z, int count,
                                                         bool angleFromIndex) {
    std::vector<KvPolyVertex*> ring;
    ring.reserve(static_cast<std::size_t>(count));
    const double step = polytool::kTwoPi / count;
    for (int i = 0; i < count; ++i) {
        // The two forms may differ in the last bits, since i * step multiplies the rounding of
        // step by i. The rings of a recessed bottom all use the first form, so their vertices line
        // up at equal angles. The height z is used as given: callers add base_[2].
        const double angle = angleFromIndex ? polytool::kTwoPi * i / count : i * step;
        ring.push_back(AddVertex(static_cast<float>(base_[0] + radius * std::cos(angle)),
                                 static_cast<float>(base_[1] + radius * std::sin(angle)), z));
    }
    return ring;
}

// Edge i runs from vertex i to vertex i + 1 and the last one returns to vertex 0, so ring[i]->p0
// is vertex i. JoinRings and AddApexFan read the vertices of a ring back in just this way.
KvPolyTool::Ring KvPolyTool::AddRingEdges(const std::vector<KvPolyVertex*>& vertices) {
    Ring ring;
    ring.reserve(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        ring.push_back(AddEdge(vertices[i], vertices[(i + 1) % vertices.size()]));
    }
    return ring;
}

void KvPolyTool::AddDiscFan(KvPolyVertex* centre, const std::vector<KvPolyVertex*>& rim,
                            std::uint32_t faceId) {
    const std::size_t n = rim.size();
    std::vector<KvPolyEdge*> spokes;
    spokes.reserve(n);
    for (KvPolyVertex* v : rim) spokes.push_back(AddEdge(centre, v));
    Ring ring = AddRingEdges(rim);
    for (std::size_t i = 0; i < n; ++i) {
        // centre, rim i + 1, rim i: the right-hand normal of a counter-clockwise rim points
        // down, the outside of a solid built upwards.
        AddFace(spokes[(i + 1) % n], ring[i], spokes[i], faceId)->ComputeNormal();
    }
    // The rim becomes the lower side of the next section's band.
    topRing_ = std::move(ring);
}

// Makes three rings: a at the ceiling and b at the bottom, both of the inner radius, and c at the
// bottom with the outer radius. Each sector gets five faces, one of the ceiling, two of the wall
// and two of the annulus, so a count of 12 makes 60. The rim goes back to the caller and topRing_
// is not touched.
KvPolyTool::Rim KvPolyTool::AddRecessedBottom(double innerRadius, double outerRadius, float bottom,
                                              float ceiling, int count, std::uint32_t faceId) {
    // The recess ceiling carries its own id whatever the cutter's: it is not a cutting face.
    constexpr std::uint32_t kCeilingId = 2;
    const auto n = static_cast<std::size_t>(count);
    KvPolyVertex* centre = AddVertex(base_[0], base_[1], ceiling);
    const std::vector<KvPolyVertex*> a = AddCircleVertices(innerRadius, ceiling, count, true);
    const std::vector<KvPolyVertex*> b = AddCircleVertices(innerRadius, bottom, count, true);
    Rim rim{AddCircleVertices(outerRadius, bottom, count, true), {}};
    const std::vector<KvPolyVertex*>& c = rim.vertices;

    std::vector<KvPolyEdge*> spokes, walls, wallDiagonals, radials, annulusDiagonals;
    for (std::size_t i = 0; i < n; ++i) spokes.push_back(AddEdge(centre, a[i]));
    const Ring ringA = AddRingEdges(a);
    for (std::size_t i = 0; i < n; ++i) walls.push_back(AddEdge(a[i], b[i]));
    for (std::size_t i = 0; i < n; ++i) wallDiagonals.push_back(AddEdge(a[(i + 1) % n], b[i]));
    const Ring ringB = AddRingEdges(b);
    for (std::size_t i = 0; i < n; ++i) radials.push_back(AddEdge(b[i], c[i]));
    for (std::size_t i = 0; i < n; ++i) annulusDiagonals.push_back(AddEdge(b[(i + 1) % n], c[i]));
    rim.edges = AddRingEdges(c);

    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t next = (i + 1) % n;
        // Wound centre, a[i], a[i + 1], the ceiling looks up at first. ComputeNormal does not mark
        // the normal valid, so SetPosition still turns the face down when its reference point lies
        // above.
        AddFace(spokes[i], ringA[i], spokes[next], kCeilingId)->ComputeNormal();
        // The recess wall looks in towards the axis. Out of the solid there means towards a
        // reference point on the axis, hence sense 0 for the two wall faces.
        AddFace(ringA[i], wallDiagonals[i], walls[i], faceId, 0)->ComputeNormal();
        AddFace(walls[next], ringB[i], wallDiagonals[i], faceId, 0)->ComputeNormal();
        AddFace(ringB[i], annulusDiagonals[i], radials[i], faceId)->ComputeNormal();
        AddFace(radials[next], rim.edges[i], annulusDiagonals[i], faceId)->ComputeNormal();
    }
    return rim;
}

void KvPolyTool::BeginTiltedBuild() {
    if (tiltOn_) selector_ = kSelectTilt;
}

int KvPolyTool::AddCircleSection(double radius, double z, double tolerance, std::uint32_t faceId) {
    // The first circle after a half-round block lies above it and must not turn with it, so from
    // here on vertices are only shifted.
    if (selector_ == kSelectTurn) selector_ = kSelectShiftAbove;
    const int count = Segments(radius, tolerance, 4);
    Ring ring = AddRingEdges(AddCircleVertices(radius, static_cast<float>(z) + base_[2], count));
    AddBand(topRing_, ring, faceId);
    topRing_ = std::move(ring);
    return count;
}

int KvPolyTool::AddRectSection(double halfX, double halfY, double centreX, double centreY, double z,
                               std::uint32_t faceId) {
    const float top = static_cast<float>(z) + base_[2];
    // Counter-clockwise from the (+, +) corner, the same way round as a circle ring: half sizes 10
    // and 5 about 0, 0 give (10, 5), (-10, 5), (-10, -5), (10, -5). A ring running the other way
    // would twist the band.
    static constexpr double kCorners[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    std::vector<KvPolyVertex*> corners;
    for (const auto& c : kCorners) {
        corners.push_back(AddVertex(static_cast<float>(centreX + c[0] * halfX),
                                    static_cast<float>(centreY + c[1] * halfY), top));
    }
    Ring ring = AddRingEdges(corners);
    AddBand(topRing_, ring, faceId);
    topRing_ = std::move(ring);
    return 4;
}

int KvPolyTool::AddPolygonSection(std::span<const Point2> points, double z, std::uint32_t faceId) {
    // Too few points leave topRing_ as it was, so the next section joins straight to the ring
    // below.
    if (points.size() < 3) return 0;
    const float top = static_cast<float>(z) + base_[2];
    std::vector<KvPolyVertex*> outline;
    outline.reserve(points.size());
    for (const Point2& p : points) {
        outline.push_back(AddVertex(static_cast<float>(p[0]), static_cast<float>(p[1]), top));
    }
    Ring ring = AddRingEdges(outline);
    // Points of a free outline may be spaced unevenly, so the band goes by distance instead of by
    // the share of each ring already passed.
    AddBandShortDiagonal(topRing_, ring, faceId);
    topRing_ = std::move(ring);
    return static_cast<int>(points.size());
}

int KvPolyTool::AddHalfRoundSection(double halfLength, double radius, double centreX,
                                    double centreY, double z, double tolerance,
                                    std::uint32_t faceId) {
    if (tiltOn_ && selector_ == kSelectTilt) {
        // The block turns about Z with the head and follows the tilted axis by a shift; what
        // lies above it is only shifted.
        Vec3d axisPoint{0.0, 0.0, base_[2] + z};
        // The mapped point less its old height is how far the tilt carried the axis at this level:
        // if (0, 0, 100) goes to (30, 0, 95), the shift is (30, 0, -5). This has to happen before
        // the first vertex of the block is added, and only once, which the change of selector_
        // ensures.
        tilt_.MapPoint(axisPoint);
        axisPoint[2] -= base_[2] + z;
        shift_.SetTranslation(axisPoint);
        turn_.SetRotation(-turnAngle_, 3);
        turn_.Multiply(shift_);
        selector_ = kSelectTurn;
    }
    const int count = std::max(12, polytool::ArcSteps(polytool::kPi, halfLength, tolerance));
    const float top = static_cast<float>(z) + base_[2];
    const auto y = static_cast<float>(centreY + base_[1]);
    const double ends[2] = {centreX - halfLength + base_[0], centreX + halfLength + base_[0]};

    struct End {
        KvPolyVertex* centre;
        std::vector<KvPolyVertex*> arc;
        std::vector<KvPolyEdge*> spokes;
        Ring arcEdges;
    } end[2];
    for (int s = 0; s < 2; ++s) {
        const auto x = static_cast<float>(ends[s]);
        end[s].centre = AddVertex(x, y, top);
        for (int k = 0; k <= count; ++k) {
            // The arc hangs below the flat top, from +Y through the lowest point to -Y: with
            // radius 10, centre y 0 and top 50 it passes (10, 50), (0, 40) and (-10, 50) in y and
            // z.
            const double phi = k * polytool::kPi / count;
            end[s].arc.push_back(
                AddVertex(x, static_cast<float>(centreY + base_[1] + radius * std::cos(phi)),
                          static_cast<float>(top - radius * std::sin(phi))));
        }
    }
    for (End& e : end) {
        for (KvPolyVertex* v : e.arc) e.spokes.push_back(AddEdge(e.centre, v));
        for (int k = 0; k < count; ++k) e.arcEdges.push_back(AddEdge(e.arc[k], e.arc[k + 1]));
    }
    std::vector<KvPolyEdge*> longEdges;
    std::vector<KvPolyEdge*> diagonals;
    for (int k = 0; k <= count; ++k) longEdges.push_back(AddEdge(end[0].arc[k], end[1].arc[k]));
    for (int k = 0; k < count; ++k) diagonals.push_back(AddEdge(end[0].arc[k], end[1].arc[k + 1]));

    for (End& e : end) {
        for (int k = 0; k < count; ++k) {
            AddFace(e.spokes[k], e.arcEdges[k], e.spokes[k + 1], faceId)->ComputeNormal();
        }
    }
    for (int k = 0; k < count; ++k) {
        AddFace(longEdges[k], end[1].arcEdges[k], diagonals[k], faceId)->ComputeNormal();
        AddFace(end[0].arcEdges[k], longEdges[k + 1], diagonals[k], faceId)->ComputeNormal();
    }

    // The flat top stays open, and these six edges around it become the ring for the next section.
    // The old topRing_ is replaced without a band to it.
    Ring outline = {longEdges[0],     end[0].spokes[0],     end[0].spokes[count],
                    longEdges[count], end[1].spokes[count], end[1].spokes[0]};
    // JoinRings takes p0 of each edge as the ring's vertex, so the edges must run head to tail.
    // Only the first may flip itself, as nothing precedes it: here it and the first spoke both
    // flip, and the ring then runs counter-clockwise from the (+X, +Y) corner. Faces keep their
    // own corners, so the flips do not disturb them.
    outline[0]->Chain(*outline[1], true);
    for (std::size_t i = 1; i + 1 < outline.size(); ++i) outline[i]->Chain(*outline[i + 1], false);
    topRing_ = std::move(outline);
    return 1;
}

int KvPolyTool::AddApexFan(const Vec3f& apex, const Ring& ring, std::uint32_t faceId, bool flip) {
    const std::size_t n = ring.size();
    if (n == 0) return 0;
    KvPolyVertex* tip = AddVertex(apex[0], apex[1], apex[2]);
    // A tip's faces are oriented away from the centre of their ring, a point inside the
    // solid: the solid may not be positioned yet, and orienting against a point on the faces'
    // planes (an unplaced solid's origin at its tip) would leave them facing inwards for good.
    Vec3d centre{0.0, 0.0, 0.0};
    for (KvPolyEdge* e : ring) {
        centre[0] += e->p0->x;
        centre[1] += e->p0->y;
        centre[2] += e->p0->z;
    }
    for (double& c : centre) c /= static_cast<double>(n);
    std::vector<KvPolyEdge*> spokes;
    spokes.reserve(n);
    // flip changes the direction of the spokes and which corner comes first, not the winding: both
    // ways give tip, ring vertex i, ring vertex i + 1 in cyclic order.
    for (KvPolyEdge* e : ring) spokes.push_back(flip ? AddEdge(tip, e->p0) : AddEdge(e->p0, tip));
    for (std::size_t i = 0; i < n; ++i) {
        KvPolyEdge* next = spokes[(i + 1) % n];
        KvPolyFace* face = flip ? AddFace(spokes[i], ring[i], next, faceId)
                                : AddFace(next, ring[i], spokes[i], faceId);
        // This marks the normal valid, unlike the bare ComputeNormal of the other builders, so a
        // later SetPosition without force keeps the orientation found here.
        face->UpdateNormal(centre[0], centre[1], centre[2], false);
    }
    return static_cast<int>(n);
}

int KvPolyTool::AddBand(const Ring& lower, const Ring& upper, std::uint32_t faceId) {
    return JoinRings(lower, upper, faceId, false);
}

int KvPolyTool::AddBandShortDiagonal(const Ring& lower, const Ring& upper, std::uint32_t faceId) {
    return JoinRings(lower, upper, faceId, true);
}

// Walks both rings at once from their vertices 0. Each step moves on by one vertex on one ring and
// makes one triangle between the old diagonal and the new one, so p + q steps use every ring edge
// once. An empty ring adds nothing.
int KvPolyTool::JoinRings(const Ring& lower, const Ring& upper, std::uint32_t faceId,
                          bool shortDiagonal) {
    const int p = static_cast<int>(lower.size());
    const int q = static_cast<int>(upper.size());
    if (p == 0 || q == 0) return 0;
    const int n = p + q;
    auto lowerVertex = [&](int i) { return lower[i % p]->p0; };
    auto upperVertex = [&](int j) { return upper[j % q]->p0; };
    std::vector<KvPolyEdge*> diagonals(static_cast<std::size_t>(n));
    diagonals[0] = AddEdge(lowerVertex(0), upperVertex(0));
    // Proportional: each ring advances in proportion to its count (ties to the upper ring).
    std::int64_t a = p;
    std::int64_t b = q;
    int i = 0;
    int j = 0;
    for (int k = 0; k < n; ++k) {
        bool advanceLower;
        if (i >= p) {
            advanceLower = false;
        } else if (j >= q) {
            advanceLower = true;
        } else if (shortDiagonal) {
            // f is the diagonal that a step on the lower ring would make, g the one of a step on
            // the upper ring; the shorter wins, and a tie goes to the upper.
            const double f = lowerVertex(i + 1)->DistanceTo(*upperVertex(j));
            const double g = lowerVertex(i)->DistanceTo(*upperVertex(j + 1));
            advanceLower = g > f;
        } else {
            // b is q (i + 1) and a is p (j + 1), so b < a means that the next lower vertex lies at
            // a smaller share of its ring than the next upper one. With p = 4 and q = 8 the steps
            // go upper, upper, lower, and so on. The products can pass 32 bits, hence the 64-bit
            // sums.
            advanceLower = b < a && i < p - 1;
        }
        KvPolyEdge* ringEdge;
        if (advanceLower) {
            ++i;
            ringEdge = lower[i - 1];
            b += q;
        } else {
            ++j;
            ringEdge = upper[j - 1];
            a += p;
        }
        // After the last step both indices are back at vertex 0, so the last face closes on
        // diagonals[0] instead of a second edge in the same place.
        if (k + 1 < n) diagonals[k + 1] = AddEdge(lowerVertex(i), upperVertex(j));
        // Between counter-clockwise rings these faces look inwards at first; SetPosition turns
        // them.
        AddFace(diagonals[k], diagonals[(k + 1) % n], ringEdge, faceId)->ComputeNormal();
    }
    return n;
}

void KvPolyTool::SetTilt(double pivotZ, double tiltAngle, double turnAngle) {
    tiltAngle_ = tiltAngle;
    turnAngle_ = turnAngle;
    tiltOn_ = true;
    tilt_.SetRotationAbout({0.0, 0.0, pivotZ}, tiltAngle, 2);
    KvMatrix4 turn;
    // A turnAngle of 90 adds no turn to the tilt, one of 30 adds 60.
    turn.SetRotation(90.0 - turnAngle, 3);
    tilt_.Multiply(turn);
}

void KvPolyTool::SetPosition(double offsetX, double offsetY, double z, bool force) {
    Vec3d p{base_[0] + offsetX, base_[1] + offsetY, z};
    // The point goes through the matrix in force for the part built last. It should end up inside
    // the solid, since faces of sense 1 are turned to look away from it.
    if (tiltOn_) SelectedMatrix().MapPoint(p);
    position_ = p;
    // Without force only faces not yet oriented are handled; after TransformVertices, force is
    // needed to bring all normals up to date.
    for (KvPolyFace& face : faces_) face.UpdateNormal(p[0], p[1], p[2], force);
    lowerReady_ = false;
}

int KvPolyTool::ExportFaces(KvPolFile& table, std::uint32_t faceId) const {
    for (const KvPolyFace& face : faces_) {
        const std::uint32_t id = faceId != 0 ? faceId : face.faceId;
        // AddTriangle leaves out a triangle with two vertices closer than 0.001, so the table may
        // gain fewer records than the number of faces returned.
        table.AddTriangle(static_cast<std::int32_t>(id), face.p0->Point(), face.p1->Point(),
                          face.p2->Point());
    }
    return static_cast<int>(faces_.size());
}

void KvPolyTool::TransformVertices(const KvMatrix4& matrix) {
    for (KvPolyVertex& v : vertices_) v.Transform(matrix);
    // The caches are checked by element count, which moving vertices does not change, so they have
    // to be dropped by hand.
    reachVertices_ = kNoReach;
    profileFaces_ = kNoReach;
    lowerReady_ = false;
}

const KvPolyTool::Reach& KvPolyTool::VertexReach() const {
    if (reachVertices_ == vertices_.size()) return reach_;
    Reach r;
    if (!vertices_.empty()) {
        const KvPolyVertex& first = vertices_.front();
        // Starting from a real vertex instead of zeros keeps the origin out of the box: a solid
        // with x from 10 to 20 gets minX 10, not 0.
        r = {first.z, first.x, first.y, first.x, first.y};
    }
    for (const KvPolyVertex& v : vertices_) {
        r.low = std::min(r.low, v.z);
        r.minX = std::min(r.minX, v.x);
        r.minY = std::min(r.minY, v.y);
        r.maxX = std::max(r.maxX, v.x);
        r.maxY = std::max(r.maxY, v.y);
    }
    reach_ = r;
    reachVertices_ = vertices_.size();
    return reach_;
}

const KvPolyTool::RadialProfile& KvPolyTool::LowerProfile() const {
    if (profileFaces_ == faces_.size()) return profile_;
    profile_ = {};
    profileFaces_ = faces_.size();
    // The profile is taken about the Z axis, which a tilted solid does not share; it gets an empty
    // profile, and that is cached too.
    if (tiltOn_) return profile_;
    // Each face as how far it reaches and its lowest vertex, by reach.
    std::vector<RadialStep> faces;
    faces.reserve(faces_.size());
    double extent = 0.0;
    for (const KvPolyFace& face : faces_) {
        double reach = 0.0;
        double low = INFINITY;
        for (const KvPolyVertex* v : {face.p0, face.p1, face.p2}) {
            // No point of a triangle lies farther from the axis than its farthest corner or lower
            // than its lowest, so the corners are enough to bound the face.
            reach = std::max(reach, std::hypot(static_cast<double>(v->x), v->y));
            low = std::min(low, static_cast<double>(v->z));
            extent = std::max({extent, std::fabs(static_cast<double>(v->x)),
                               std::fabs(static_cast<double>(v->y)),
                               std::fabs(static_cast<double>(v->z))});
        }
        faces.push_back({reach, low});
    }
    std::sort(faces.begin(), faces.end(),
              [](const RadialStep& a, const RadialStep& b) { return a.radius < b.radius; });
    // The vertices of a ring lie at radii a rounding apart: faces whose reaches follow each
    // other this closely make one step at the largest of them. The radii themselves are good
    // to far less than the widening.
    constexpr double kSameReach = 1e-3;
    constexpr double kReachRounding = 1e-9;
    std::vector<RadialStep> steps;
    for (std::size_t i = 0; i < faces.size();) {
        RadialStep step = faces[i];
        // The gap is measured from the last reach taken in, not from the first: 5.0000, 5.0008 and
        // 5.0016 all fall into one step at 5.0016.
        for (++i; i < faces.size() && faces[i].radius - step.radius <= kSameReach; ++i) {
            step.radius = faces[i].radius;
            step.z = std::min(step.z, faces[i].z);
        }
        steps.push_back({step.radius * (1.0 + kReachRounding) + kReachRounding, step.z});
    }
    // A step's z is the lowest of its faces and of every face reaching farther; steps of the
    // same z are one, at the larger radius.
    for (std::size_t k = steps.size(); k-- > 1;) {
        // Steps (2, 0), (5, 3), (8, 1) as radius and z become (2, 0), (5, 1), (8, 1), and the loop
        // below leaves (2, 0), (8, 1). The exact comparison there works because equal heights are
        // copies of one value.
        steps[k - 1].z = std::min(steps[k - 1].z, steps[k].z);
    }
    for (const RadialStep& step : steps) {
        if (!profile_.steps.empty() && profile_.steps.back().z == step.z) {
            profile_.steps.pop_back();
        }
        profile_.steps.push_back(step);
    }
    profile_.extent = extent;
    FillRamp(profile_);
    return profile_;
}

void KvPolyTool::FillRamp(RadialProfile& profile) const {
    // Each face bounded from below by z >= max(lowest, a + k r) with k >= 0 and every vertex on
    // or above the line: a weighted mean of the vertices then lies on or above it too, since
    // its distance from the vertical is at most the mean of theirs. The line is the one of the
    // three through two vertices (or the flat one) that stands highest at the face's reach.
    struct Bound {
        double reach;
        double lowest;
        double a;
        double k;
    };
    constexpr double kReachRounding = 1e-9;
    std::vector<Bound> bounds;
    bounds.reserve(faces_.size());
    double farthest = 0.0;
    for (const KvPolyFace& face : faces_) {
        const KvPolyVertex* v[3] = {face.p0, face.p1, face.p2};
        double r[3], z[3];
        for (int i = 0; i < 3; ++i) {
            // Taken a little long: hypot may round either way.
            r[i] = std::hypot(static_cast<double>(v[i]->x), v[i]->y) * (1.0 + kReachRounding);
            z[i] = v[i]->z;
        }
        const double reach = std::max({r[0], r[1], r[2]}) + kReachRounding;
        const double lowest = std::min({z[0], z[1], z[2]});
        Bound best{reach, lowest, lowest, 0.0};
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            // Corners at nearly the same radius give no usable slope; written as a negation, the
            // test also skips a NaN.
            if (!(std::fabs(r[j] - r[i]) > 1e-6)) continue;
            // Corners at radii 2, 6, 6 and heights 0, 4, 4 give k = 1 and a = -2, apart from the
            // small allowances: at reach 6 the line stands at 4, where the flat bound is 0.
            const double k = (z[j] - z[i]) / (r[j] - r[i]);
            // A falling line is of no use: the argument above needs k >= 0, and so does the ramp,
            // which takes the bound at the near end of each entry's range.
            if (!(k > 0.0) || !std::isfinite(k)) continue;
            // Below every vertex, with room for the rounding of k r.
            double a = INFINITY;
            for (int m = 0; m < 3; ++m) a = std::min(a, z[m] - k * r[m]);
            a -= 1e-9 * (1.0 + std::fabs(a) + k * reach);
            if (a + k * reach > best.a + best.k * reach) best = {reach, lowest, a, k};
        }
        bounds.push_back(best);
        farthest = std::max(farthest, reach);
    }
    const double step = RadialProfile::kRampStep;
    const auto count = static_cast<std::size_t>(farthest / step) + 1;
    // The farthest face covers every entry, so INFINITY remains only for a solid without faces,
    // whose ramp is a single entry.
    profile.ramp.assign(count, INFINITY);
    // Entry j holds for the points at j step or farther: the faces reaching that far, each at
    // j step, where its bound is lowest over the points it has there.
    for (const Bound& b : bounds) {
        const auto last = std::min(count - 1, static_cast<std::size_t>(b.reach / step));
        for (std::size_t j = 0; j <= last; ++j) {
            const double at = static_cast<double>(j) * step;
            // For the bound z >= max(0, r - 2) an entry at radius 3 gets at most 1, and one at
            // radius 1 gets at most 0, where the face's lowest corner takes over from the line.
            profile.ramp[j] = std::min(profile.ramp[j], std::max(b.lowest, b.a + b.k * at));
        }
    }
}
