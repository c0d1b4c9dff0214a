/*
 * Builds the lower parts of the solids: flat discs and plates, a lens with corner and barrel, a
 * drill cone, corner arcs, balls and recessed bottoms. The Build methods lay down a fan or an
 * annulus, add higher rings where the shape needs them, and leave the uppermost ring as the top
 * ring for later sections. BeginTiltedBuild has to precede the vertices it is to tilt, since each
 * vertex is mapped as it is made. Placing comes last, because SetPosition can orient only faces
 * that already exist. AddCircleVertices takes an absolute z, AddCircleSection one relative to the
 * base point.
 */
#include "geometry/KvPolyToolShapes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/PolyToolMath.h"

using polytool::kDegree;
using polytool::kPi;

namespace {

// Round cutters and holders have at least this many segments around.
constexpr int kMinAround = 12;
// Inner rings (ball latitudes, lens rings, sections) at least this many.
constexpr int kMinRing = 4;

// Truncates, so callers add 1.0 or 0.99999 first to round up, and raise the result to at least 1
// themselves.
int CappedCount(double count) {
    // Written as a negated "less than" so that NaN also takes the cap; converting NaN or an
    // oversized double to int is undefined.
    if (!(count < polytool::kMaxSteps)) return polytool::kMaxSteps;
    return static_cast<int>(count);
}

}  // namespace

// ---- flat ----

KvPolyToolFlat::KvPolyToolFlat(double diameter, double secondSize, float baseX, float baseY,
                               float baseZ, int referenceFlag)
    : KvPolyTool(diameter, secondSize, baseX, baseY, baseZ, referenceFlag, 0) {}

// Makes one disc at the base height, whose rim AddDiscFan leaves as the top ring. The angle is
// ignored and the second size plays no part in the mesh.
int KvPolyToolFlat::Build(double, double tolerance, std::uint32_t faceId, bool place) {
    BeginTiltedBuild();
    const Vec3f b = BasePoint();
    const double r = Radius();
    KvPolyVertex* centre = AddVertex(b[0], b[1], b[2]);
    AddDiscFan(centre, AddCircleVertices(r, b[2], Segments(r, tolerance, kMinAround)), faceId);
    // The faces are oriented against this position, so its z is 1.0 above the disc: a point in the
    // disc's own plane could not tell its two sides apart.
    if (place) SetPosition(b[0], b[1], b[2] + 1.0, true);
    return 0;
}

// ---- box ----

KvPolyToolBox::KvPolyToolBox(double sideA, double sideB, double offsetX, double offsetY,
                             float baseX, float baseY, float baseZ, int buildFlag)
    // The radius is half of side A; the second size half of side B.
    : KvPolyTool(sideA, sideB / 2.0, baseX, baseY, baseZ, 0, buildFlag),
      offsetX_(offsetX),
      offsetY_(offsetY) {}

// Build flag 1 gives a flat rectangle; any other value gives the half-round block, with half of
// side A as its half length and half of side B as its radius.
int KvPolyToolBox::Build(double, double tolerance, std::uint32_t faceId, bool place) {
    constexpr int kRectanglePlate = 1;
    const Vec3f b = BasePoint();
    if (BuildFlag() == kRectanglePlate) {
        BeginTiltedBuild();
        const double hx = Radius();
        const double hy = SecondSize();
        // Signs of the corners in counter-clockwise order seen from above. With sides 40 and 20
        // and no offset they give (20, 10), (-20, 10), (-20, -10) and (20, -10) about the base
        // point.
        static constexpr double kCorners[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
        KvPolyVertex* centre = AddVertex(b[0], b[1], b[2]);
        std::vector<KvPolyVertex*> corners;
        for (const auto& c : kCorners) {
            corners.push_back(AddVertex(static_cast<float>(b[0] + offsetX_ + c[0] * hx),
                                        static_cast<float>(b[1] + offsetY_ + c[1] * hy), b[2]));
        }
        AddDiscFan(centre, corners, faceId);
    } else {
        // The half-round bottom does not follow the tilt: it turns with the head when it is
        // stacked on a tilted part, and this is the lowest part.
        AddHalfRoundSection(Radius(), SecondSize(), offsetX_, offsetY_, 0.0, tolerance, faceId);
    }
    if (place) SetPosition(b[0], b[1], b[2] + 1.0, true);
    return 0;
}

// ---- polygon plate ----

KvPolyToolLoop::KvPolyToolLoop(std::vector<Point2> points, double height, float baseX, float baseY,
                               float baseZ)
    : KvPolyTool(1.0, 0.0, baseX, baseY, baseZ, 0, 0),
      points_(std::move(points)),
      height_(height) {}

// Makes a flat plate from the outline. With fewer than three points no mesh is made and the top
// ring is left as it was, yet the position is still set and the result is still 0.
int KvPolyToolLoop::Build(double, double, std::uint32_t faceId, bool place) {
    const Vec3f b = BasePoint();
    if (points_.size() >= 3) {
        BeginTiltedBuild();
        const auto z = static_cast<float>(b[2] + height_);
        // The fan starts at the base point's XY, while the outline points are used as given,
        // without adding the base. The triangles tile the plate without overlap only if each
        // outline point can be seen from the base point in a straight line inside the outline.
        KvPolyVertex* centre = AddVertex(b[0], b[1], z);
        std::vector<KvPolyVertex*> outline;
        for (const Point2& p : points_) {
            outline.push_back(AddVertex(static_cast<float>(p[0]), static_cast<float>(p[1]), z));
        }
        AddDiscFan(centre, outline, faceId);
    }
    if (place) SetPosition(b[0], b[1], b[2] + 1.0, true);
    return 0;
}

// ---- chamfer ----

KvPolyToolChamfer::KvPolyToolChamfer(double diameter, double angle, double chamferHeight,
                                     float baseX, float baseY, float baseZ, int referenceFlag)
    : KvPolyTool(diameter, angle, baseX, baseY, baseZ, referenceFlag, 0),
      chamferHeight_(chamferHeight) {}

// Makes only the bottom disc; the sloping flank appears when a wider section is stacked on the top
// ring. The angle is measured from the axis: diameter 20, angle 45 and height 3 leave a disc
// radius of 10 - 3 * tan(45) = 7.
int KvPolyToolChamfer::Build(double, double tolerance, std::uint32_t faceId, bool place) {
    BeginTiltedBuild();
    const Vec3f b = BasePoint();
    // The bottom disc is what the chamfer leaves of the radius; a chamfer reaching past the
    // axis ends in a point rather than a ring turned inside out.
    const double r = std::max(0.0, Radius() - chamferHeight_ * std::tan(SecondSize() * kDegree));
    KvPolyVertex* centre = AddVertex(b[0], b[1], b[2]);
    // With r = 0 Segments still returns its minimum, so the ring keeps at least kMinAround
    // vertices, all on the axis, and later sections have a closed ring to join.
    AddDiscFan(centre, AddCircleVertices(r, b[2], Segments(r, tolerance, kMinAround)), faceId);
    if (place) SetPosition(b[0], b[1], b[2] + 1.0, true);
    return 0;
}

// ---- lens-barrel ----

KvPolyToolGarea::KvPolyToolGarea(double diameter, double cornerSize, double barrelHeight,
                                 double barrelRadius, double lensRadius, float baseX, float baseY,
                                 float baseZ, int referenceFlag)
    : KvPolyTool(diameter, cornerSize, baseX, baseY, baseZ, referenceFlag, 0),
      barrelHeight_(barrelHeight),
      barrelRadius_(barrelRadius),
      lensRadius_(lensRadius) {}

// How far out the lens reaches before it leaves the barrel circle, in steps of 0.1 mm.
double KvPolyToolGarea::LensExtent() const {
    const double r = Radius();
    const double rb = barrelRadius_;
    const double rl = lensRadius_;
    // The min makes the last step land on r, which ends the loop. With r = 5, barrel radius 100,
    // barrel height 10 and a flat lens, the point first leaves the barrel circle at e of about
    // 4.5.
    for (double e = 0.0; e < r; e = std::min(e + 0.1, r)) {
        double g = 0.0;
        if (rl > 0.1) {
            const double q = rl * rl - e * e;
            // Beyond the lens radius the lens has no height, and the root below would be NaN.
            if (q < 0) continue;
            g = rl - std::sqrt(q);
        }
        // Offsets from the centre of the barrel circle, which lies at radius r - rb and at the
        // barrel height, so that the circle touches r exactly at that height.
        const double dz = g - barrelHeight_;
        const double dr = e - (r - rb);
        if (rb > 0.1 && rb < std::sqrt(dz * dz + dr * dr)) return e;
    }
    return r;
}

int KvPolyToolGarea::Build(double, double tolerance, std::uint32_t faceId, bool place) {
    BeginTiltedBuild();
    const Vec3f b = BasePoint();
    const double r = Radius();
    const double s = SecondSize();
    const double zb = barrelHeight_;
    const double rb = barrelRadius_;
    const double rl = lensRadius_;
    const bool barrel = rb > 0.1;

    // A corner larger than the lens leaves no lens: its rings would have negative radii.
    const double e = std::max(0.0, LensExtent() - 0.8 * s);
    // A flat lens needs one ring; otherwise the rings are at most about 1 mm apart. An extent of
    // 3.2 gives 4 rings, at 0.8, 1.6, 2.4 and 3.2.
    const int k = rl < 0.1 ? 1 : std::max(1, CappedCount(e + 0.99999));
    const Vec3f tip{b[0], b[1], ReferenceFlag() ? static_cast<float>(b[2] - s) : b[2]};

    // Lens rings; the fan from the tip starts at the first ring that exists (a lens smaller
    // than a ring's radius has no point there).
    double h = 0.0;
    double g = 0.0;
    bool haveRing = false;
    for (int j = 1; j <= k; ++j) {
        const double hj = e * j / k;
        double lj = 0.0;
        if (rl > 0.1) {
            const double q = rl * rl - hj * hj;
            if (q < 0) continue;
            lj = rl - std::sqrt(q);
        }
        if (!haveRing) {
            const int count = Segments(hj, tolerance, kMinRing);
            // The first ring is made from bare vertices, so the base z is added here; the later
            // ones go through AddCircleSection, which expects lj alone.
            SetTopRing(AddRingEdges(AddCircleVertices(hj, static_cast<float>(lj) + b[2], count)));
            AddApexFan(tip, TopRing(), faceId, true);
            haveRing = true;
        } else {
            AddCircleSection(hj, lj, tolerance, faceId);
        }
        // Radius and height of the last ring really made. Skipped rings leave them untouched, so
        // the corner below starts where the mesh ends.
        h = hj;
        g = lj;
    }
    if (!haveRing) {
        // No lens ring at all: a flat bottom of the lens extent at the base.
        SetTopRing(AddRingEdges(AddCircleVertices(e, b[2], Segments(e, tolerance, kMinRing))));
        AddApexFan(tip, TopRing(), faceId, true);
        h = e;
    }

    if (s != 0.0) {
        // The corner runs from the last lens ring (h, g) to radius rp at height o. With a barrel,
        // rp is the barrel circle's radius at that height; if the circle does not reach it, the
        // corner is left out.
        const double o = 0.8 * s + g;
        double rp = r;
        bool corner = true;
        if (barrel) {
            const double t = rb * rb - (o - zb) * (o - zb);
            corner = t >= 0;
            if (corner) rp = std::sqrt(t) - rb + r;
        }
        if (corner && rp >= 0 && o >= 0) {
            // Two rings at 30% and 70% of the chord are pushed out and down by 7% of its length,
            // at right angles to it, to round the corner. From (8, 0) to (10, 2) they lie at
            // (8.74, 0.46) and (9.54, 1.26).
            const double dt = 0.07 * (o - g);
            const double dr = 0.07 * (rp - h);
            AddCircleSection(h + 0.3 * (rp - h) + dt, g + 0.3 * (o - g) - dr, tolerance, faceId);
            AddCircleSection(h + 0.7 * (rp - h) + dt, g + 0.7 * (o - g) - dr, tolerance, faceId);
            // With a barrel this closing ring is left out, as the barrel rings below carry on from
            // the corner.
            if (!barrel) AddCircleSection(rp, o, tolerance, faceId);
        }
    }
    if (barrel) {
        const double q = zb - (0.8 * s + g);
        const int steps = std::max(1, CappedCount(q + 0.99999));
        // Counts down so that the rings rise and the last one, at n = 0, lies at the barrel height
        // with the full radius r. With barrel height 10 and the corner ending at 2, there are 8
        // rings, at 3 to 10. If the corner ends above the barrel height, the single step gives
        // just that last ring.
        for (int n = steps - 1; n >= 0; --n) {
            const double u = zb - n * q / steps;
            const double w = rb * rb - (u - zb) * (u - zb);
            if (w >= 0) AddCircleSection(std::sqrt(w) - rb + r, u, tolerance, faceId);
        }
    }
    if (place) SetPosition(0.0, 0.0, b[2] + s, true);
    return 0;
}

// ---- drill ----

KvPolyToolDrill::KvPolyToolDrill(double diameter, double pointAngle, float baseX, float baseY,
                                 float baseZ, int referenceFlag)
    : KvPolyTool(diameter, pointAngle, baseX, baseY, baseZ, referenceFlag, 0) {}

// The second size is the full point angle, so the cone's flank rises at 90 minus half of it: 118
// degrees and radius 5 give a point height of about 3.0. The fan joins the tip at the base point
// to the ring at that height.
int KvPolyToolDrill::Build(double, double tolerance, std::uint32_t faceId, bool place) {
    BeginTiltedBuild();
    const Vec3f b = BasePoint();
    const double r = Radius();
    const double pointHeight = r * std::tan((90.0 - SecondSize() / 2.0) * kDegree);
    const int count = Segments(r, tolerance, kMinAround);
    SetTopRing(AddRingEdges(AddCircleVertices(r, static_cast<float>(b[2] + pointHeight), count)));
    AddApexFan(b, TopRing(), faceId, true);
    if (place) SetPosition(0.0, 0.0, b[2] + pointHeight, true);
    return 0;
}

// ---- corner radius ----

KvPolyToolRadius::KvPolyToolRadius(double diameter, double cornerRadius, float baseX, float baseY,
                                   float baseZ, int referenceFlag)
    : KvPolyTool(diameter, cornerRadius, baseX, baseY, baseZ, referenceFlag, 0) {}

// Steps for a full quarter turn, whatever angle Build was given; a shorter arc gets the same
// number of finer steps. A tolerance larger than the corner radius needs no rounding, hence one
// step.
int KvPolyToolRadius::ArcCount(double tolerance) const {
    const double s = SecondSize();
    if (tolerance > s) return 1;
    return std::max(4, polytool::ArcSteps(kPi / 2.0, s, tolerance));
}

// Stacks bands from the rim up the arc and returns the last ring without making it the top ring.
// Before the call, the top ring must hold the edges through these same rim vertices in the same
// order, and aroundCount must be the rim's size, because edges and vertices are paired by index.
KvPolyTool::Ring KvPolyToolRadius::AddCornerArc(const std::vector<KvPolyVertex*>& rim,
                                                double bottom, double angle, int aroundCount,
                                                double tolerance, std::uint32_t faceId) {
    const double r = Radius();
    const double s = SecondSize();
    const int n = ArcCount(tolerance);
    const auto c = static_cast<std::size_t>(aroundCount);
    std::vector<KvPolyVertex*> lower = rim;
    Ring lowerEdges = TopRing();
    for (int k = 1; k <= n; ++k) {
        // The arc angle from the bottom, in radians. With radius 10, corner 4, 90 degrees and n =
        // 4, step 2 is at 45 degrees: rho = 6 + 2.83 = 8.83, and z is 1.17 above the bottom.
        const double phi = (angle / 90.0) * (kPi / 2.0) * k / n;
        const double rho = (r - s) + s * std::sin(phi);
        const double z = bottom + s * (1.0 - std::cos(phi));
        std::vector<KvPolyVertex*> upper =
            AddCircleVertices(rho, static_cast<float>(z), aroundCount, true);
        Ring upperEdges = AddRingEdges(upper);
        std::vector<KvPolyEdge*> verticals, diagonals;
        // All verticals are made before the diagonals. The sweep lists its silhouette candidates
        // in edge order, so another order here would change the order of that list.
        for (std::size_t i = 0; i < c; ++i) verticals.push_back(AddEdge(lower[i], upper[i]));
        for (std::size_t i = 0; i < c; ++i) {
            diagonals.push_back(AddEdge(lower[i], upper[(i + 1) % c]));
        }
        for (std::size_t i = 0; i < c; ++i) {
            // Each quad is split along its diagonal into two triangles that share that edge; the
            // index i + 1 wraps round to close the band.
            AddFace(lowerEdges[i], verticals[(i + 1) % c], diagonals[i], faceId)->ComputeNormal();
            AddFace(diagonals[i], upperEdges[i], verticals[i], faceId)->ComputeNormal();
        }
        // The upper ring becomes the next lower one, so neighbouring bands share vertices and
        // edges instead of duplicating them.
        lower = std::move(upper);
        lowerEdges = std::move(upperEdges);
    }
    return lowerEdges;
}

int KvPolyToolRadius::Build(double angle, double tolerance, std::uint32_t faceId, bool place) {
    BeginTiltedBuild();
    const Vec3f b = BasePoint();
    const double s = SecondSize();
    // Counted for the full radius and used for all rings, the smaller ones too, since the arc
    // joins them vertex to vertex.
    const int count = Segments(Radius(), tolerance, kMinAround);
    const double bottom = ReferenceFlag() ? b[2] - s : b[2];
    KvPolyVertex* centre = AddVertex(b[0], b[1], static_cast<float>(bottom));
    const std::vector<KvPolyVertex*> rim =
        AddCircleVertices(Radius() - s, static_cast<float>(bottom), count, true);
    AddDiscFan(centre, rim, faceId);
    // AddCornerArc reads the top ring that AddDiscFan has just set to the rim's edges; only then
    // is it replaced by the end of the arc.
    SetTopRing(AddCornerArc(rim, bottom, angle, count, tolerance, faceId));
    if (place) SetPosition(0.0, 0.0, b[2] + s, true);
    return 0;
}

// ---- ball ----

KvPolyToolBall::KvPolyToolBall(double diameter, double ballRadius, float baseX, float baseY,
                               float baseZ, int referenceFlag)
    : KvPolyTool(diameter, ballRadius, baseX, baseY, baseZ, referenceFlag, 0) {}

// Rings climb from the tip in equal angles. With the reference flag the base point is the ball's
// centre and the tip lies one ball radius below it; without it the base point is the tip.
int KvPolyToolBall::Build(double angle, double tolerance, std::uint32_t faceId, bool place) {
    BeginTiltedBuild();
    const Vec3f b = BasePoint();
    const double s = SecondSize();
    const bool centred = ReferenceFlag() != 0;
    const double a = angle * kDegree;
    // No latitude step beyond 30 degrees, whatever the tolerance.
    const double chord = polytool::ChordAngle(Radius(), tolerance);
    // NaN needs its own test, because std::min would return it here.
    const double step = std::isnan(chord) ? kPi / 6.0 : std::min(chord, kPi / 6.0);
    // Rounds up so that the real step does not exceed the wanted one, short of the cap: 90 degrees
    // at a step of 25 gives 4 rings, 22.5 degrees apart.
    const int m = std::max(1, CappedCount(a / step + 1.0));
    const Vec3f tip{b[0], b[1], centred ? static_cast<float>(b[2] - s) : b[2]};

    for (int i = 1; i <= m; ++i) {
        const double phi = i * a / m;
        const double rho = s * std::sin(phi);
        const double z = centred ? b[2] - s * std::cos(phi) : b[2] + s * (1.0 - std::cos(phi));
        // Near the tip the surface is almost level, so a horizontal error of t moves it by only t
        // * sin(phi) along its normal. Small rings may therefore be coarser: at 30 degrees the
        // tolerance doubles.
        const double t = tolerance / std::sin(phi);
        if (i == 1) {
            const int count = Segments(rho, t, kMinRing);
            SetTopRing(AddRingEdges(AddCircleVertices(rho, static_cast<float>(z), count)));
            AddApexFan(tip, TopRing(), faceId, true);
        } else {
            AddCircleSection(rho, z - b[2], t, faceId);
        }
    }
    if (place) SetPosition(0.0, 0.0, b[2] + s, true);
    return 0;
}

// ---- insert cutters ----

KvPolyToolFlatSA::KvPolyToolFlatSA(double diameter, double secondSize, double recessDepth,
                                   double innerDiameter, float baseX, float baseY, float baseZ,
                                   int referenceFlag)
    : KvPolyToolFlat(diameter, secondSize, baseX, baseY, baseZ, referenceFlag),
      innerRadius_(innerDiameter / 2.0),
      recessDepth_(recessDepth) {}

int KvPolyToolFlatSA::Build(double, double tolerance, std::uint32_t faceId, bool place) {
    BeginTiltedBuild();
    const Vec3f b = BasePoint();
    const int count = Segments(Radius(), tolerance, kMinAround);
    const double bottom = ReferenceFlag() ? b[2] - SecondSize() : b[2];
    // The outer rim of the annulus becomes the top ring. The reference flag puts the bottom one
    // second size below the base point.
    Rim rim = AddRecessedBottom(innerRadius_, Radius(), static_cast<float>(bottom),
                                static_cast<float>(bottom + recessDepth_), count, faceId);
    SetTopRing(std::move(rim.edges));
    // Measured from the recess ceiling, not the bottom: with a recess 3 deep, a point 1.0 above
    // the bottom would lie below the ceiling and orient it from the wrong side.
    if (place) SetPosition(b[0], b[1], bottom + recessDepth_ + 1.0, true);
    return 0;
}

KvPolyToolRadiusSA::KvPolyToolRadiusSA(double diameter, double cornerRadius, double recessDepth,
                                       double innerDiameter, float baseX, float baseY, float baseZ,
                                       int referenceFlag)
    : KvPolyToolRadius(diameter, cornerRadius, baseX, baseY, baseZ, referenceFlag),
      innerRadius_(innerDiameter / 2.0),
      recessDepth_(recessDepth) {}

int KvPolyToolRadiusSA::Build(double angle, double tolerance, std::uint32_t faceId, bool place) {
    BeginTiltedBuild();
    const Vec3f b = BasePoint();
    const double s = SecondSize();
    const int count = Segments(Radius(), tolerance, kMinAround);
    const double bottom = ReferenceFlag() ? b[2] - s : b[2];
    // The annulus ends where the corner arc begins, so the recess has to be narrower than that:
    // diameter 20 with corner 4 leaves an outer radius of 6, so the inner diameter must stay under
    // 12.
    Rim rim = AddRecessedBottom(innerRadius_, Radius() - s, static_cast<float>(bottom),
                                static_cast<float>(bottom + recessDepth_), count, faceId);
    // The arc takes its lower edges from the top ring, so the rim goes there first. Only the edges
    // are moved out; the rim's vertices are still needed by the next call.
    SetTopRing(std::move(rim.edges));
    SetTopRing(AddCornerArc(rim.vertices, bottom, angle, count, tolerance, faceId));
    if (place) SetPosition(b[0], b[1], bottom + recessDepth_ + 1.0, true);
    return 0;
}
