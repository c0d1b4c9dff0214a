#pragma once

// A solid that the simulation moves through the stock: a triangle mesh, open at its top, built
// upwards from a base point. Build (in the subclasses) makes the characteristic lower part and
// leaves a ring of edges at its top; each section operation stacks a new ring above and joins
// it with a band of triangles. Every face carries a face id that becomes the attribute of the
// triangles made from it, so that the cutting kernel can tell which solid touched a cell.
//
// A tilted solid maps every vertex it makes by one of three matrices: the tilt (everything up
// to the first half-round block), the turn (the half-round block) or the shift (anything
// above it). Faces are oriented against the solid's position, a point inside it.
//
// Lengths are millimetres, angles degrees. The mesh lives as long as the solid; building
// allocates, sweeping does not.

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "geometry/KvMatrix4.h"
#include "geometry/KvPolFile.h"
#include "geometry/KvPolyMesh.h"
#include "geometry/Vec3.h"

class KvPolyTool {
public:
    using Ring = std::vector<KvPolyEdge*>;  // a closed ring; each edge starts at its ring vertex
    using Point2 = std::array<double, 2>;

    // Which matrix new vertices go through while the tilt is on.
    static constexpr int kSelectShift = 0;
    static constexpr int kSelectTilt = 1;
    static constexpr int kSelectTurn = 2;
    static constexpr int kSelectShiftAbove = 3;  // after a circle above a half-round block

    // A diameter below 0.1 becomes 0.1, and the second size then 0.05.
    KvPolyTool(double diameter, double secondSize, float baseX, float baseY, float baseZ,
               int referenceFlag, int buildFlag);
    virtual ~KvPolyTool();
    KvPolyTool(const KvPolyTool&) = delete;
    KvPolyTool& operator=(const KvPolyTool&) = delete;

    // Builds the lower part (nothing in the base class) with the angle of a corner arc or
    // ball (90 for a full quarter), the chord tolerance of its rings and the face id; with
    // place, ends by positioning the solid and orienting every face. Returns 0.
    virtual int Build(double angle, double tolerance, std::uint32_t faceId, bool place);
    // True for cutters whose body is a separate solid (insert cutters).
    virtual bool HasNeck() const { return false; }

    // Sections stacked on the top ring; z is relative to the base point's z.
    int AddCircleSection(double radius, double z, double tolerance, std::uint32_t faceId);
    // Corners (cx +- hx, cy +- hy); the centre is not shifted by the base point.
    int AddRectSection(double halfX, double halfY, double centreX, double centreY, double z,
                       std::uint32_t faceId);
    // A ring through the points (at least three, else nothing and 0), joined by the shorter
    // diagonals.
    int AddPolygonSection(std::span<const Point2> points, double z, std::uint32_t faceId);
    // A separate block, round side down, of length 2 * halfLength along X; its flat top
    // outline becomes the top ring (the previous top ring is left open).
    int AddHalfRoundSection(double halfLength, double radius, double centreX, double centreY,
                            double z, double tolerance, std::uint32_t faceId);
    // Triangles from a new apex vertex to every edge of the ring, normals oriented at once.
    int AddApexFan(const Vec3f& apex, const Ring& ring, std::uint32_t faceId, bool flip);
    // Join two closed rings with a band of triangles; both return the number of faces.
    int AddBand(const Ring& lower, const Ring& upper, std::uint32_t faceId);
    int AddBandShortDiagonal(const Ring& lower, const Ring& upper, std::uint32_t faceId);

    // Rotation by the tilt angle about the Y axis through (0, 0, pivot z), then about Z by
    // 90 - turn angle. Called before Build.
    void SetTilt(double pivotZ, double tiltAngle, double turnAngle);
    // Position = base point + offset in XY, at z (mapped by the current matrix while tilted);
    // orients every face (force) or only those not yet oriented.
    void SetPosition(double offsetX, double offsetY, double z, bool force);
    // Adds every face to the table (degenerate ones are dropped by the table) with the face
    // id, or each face's own id when it is 0; returns the number of faces.
    int ExportFaces(KvPolFile& table, std::uint32_t faceId) const;
    void TransformVertices(const KvMatrix4& matrix);

    // Writes the lower boundary of the volume swept from start to end into the table (normal
    // mode), or the closed swept volume (full). Triangles wholly at or above z limit are left
    // out in normal mode. Throws std::bad_alloc when the table cannot take a triangle.
    int Sweep(KvPolFile& table, const Vec3f& start, const Vec3f& end, float zLimit, bool full);
    // Whether the sweep along the move (not full) may write a triangle below the limit steeper
    // than the slope (dz over the distance in XY): every face it may place and every edge it
    // may sweep, taken as a plane, with room for the rounding of the placed corners. True
    // whenever it cannot tell (the long sweep, a move too short in XY for the rounding).
    bool SweepMayBeSteep(const Vec3f& start, const Vec3f& end, float zLimit, double slope);
    // Whether the normal mode reads the solid from the compact copy it keeps of the faces and
    // silhouette candidates (on from the start) or walks the mesh itself; the triangles are the
    // same bit for bit and in the same order.
    static void SetCompactSweep(bool on) { compactSweep_ = on; }
    // Writes the solid placed at the point (its vertical faces only in full mode); throws as
    // Sweep does.
    int SweepPlunge(KvPolFile& table, const Vec3f& point, float zLimit, bool full);
    static void AddOffset(const KvPolyVertex& vertex, const Vec3f& point, Vec3f& out);

    // The number of chords of a circle of the radius whose sagitta is at most the tolerance,
    // at least minimum (also for a radius <= 0 or a tolerance beyond the diameter), at most
    // 4096 (a zero tolerance).
    static int Segments(double radius, double tolerance, int minimum);

    // The box of the vertices as a sweep or a plunge places them, relative to the point they
    // are placed at: everything those write lies within it around the path.
    struct Reach {
        float low = 0.0f;
        float minX = 0.0f;
        float minY = 0.0f;
        float maxX = 0.0f;
        float maxY = 0.0f;
    };
    const Reach& VertexReach() const;

    // The lower profile of an upright solid about the vertical through the point it is placed
    // at, in steps of growing radius: a face that reaches farther from that vertical (in XY)
    // than the step before has no vertex below the step's z (relative to the point), and no
    // face reaches beyond the last step. The steps' z never falls. Empty for a tilted solid.
    struct RadialStep {
        double radius;
        double z;
    };
    // The ramp follows a sloping face (a taper) up instead of taking its lowest vertex over its
    // whole reach: a point that is a weighted mean of the vertices of one face, lying at least
    // j rampStep from the vertical (in XY), lies no lower than ramp[j]; no such point lies
    // beyond the last entry.
    struct RadialProfile {
        std::vector<RadialStep> steps;
        double extent = 0.0;  // the largest magnitude of any vertex coordinate
        static constexpr double kRampStep = 0.02;
        std::vector<double> ramp;
    };
    const RadialProfile& LowerProfile() const;

    double Radius() const { return radius_; }
    double SecondSize() const { return secondSize_; }
    Vec3f BasePoint() const { return base_; }
    const Vec3d& Position() const { return position_; }
    int ReferenceFlag() const { return referenceFlag_; }
    int BuildFlag() const { return buildFlag_; }
    bool TiltOn() const { return tiltOn_; }
    double TiltAngle() const { return tiltAngle_; }
    double TurnAngle() const { return turnAngle_; }
    int MatrixSelector() const { return selector_; }
    const KvMatrix4& TiltMatrix() const { return tilt_; }

    const std::deque<KvPolyVertex>& Vertices() const { return vertices_; }
    const std::deque<KvPolyEdge>& Edges() const { return edges_; }
    const std::deque<KvPolyFace>& Faces() const { return faces_; }
    const Ring& TopRing() const { return topRing_; }

protected:
    // A new vertex, mapped by the selected matrix while the tilt is on.
    KvPolyVertex* AddVertex(float x, float y, float z);
    KvPolyEdge* AddEdge(KvPolyVertex* p0, KvPolyVertex* p1);
    KvPolyFace* AddFace(KvPolyEdge* e0, KvPolyEdge* e1, KvPolyEdge* e2, std::uint32_t faceId,
                        std::uint8_t sense = 1);
    // count vertices on the circle of the radius about the base point's XY, at height z, at
    // the angles i * (2 pi / count), or 2 pi i / count with angleFromIndex (the two round
    // differently).
    std::vector<KvPolyVertex*> AddCircleVertices(double radius, float z, int count,
                                                 bool angleFromIndex = false);
    // The closed ring of edges through the vertices in their order.
    Ring AddRingEdges(const std::vector<KvPolyVertex*>& vertices);
    // A flat fan from the centre to the ring vertices: spokes, ring edges, faces wound so
    // that their normals point down before they are oriented. The ring becomes the top ring.
    void AddDiscFan(KvPolyVertex* centre, const std::vector<KvPolyVertex*>& rim,
                    std::uint32_t faceId);
    struct Rim {
        std::vector<KvPolyVertex*> vertices;
        Ring edges;
    };
    // The bottom of an insert cutter's ring: a recess of the inner radius from the bottom up
    // to the ceiling (ceiling faces with id 2, wall faces facing the axis) and the annulus at
    // the bottom out to the outer radius, whose rim it returns. Segment by segment: ceiling,
    // two wall and two annulus triangles.
    Rim AddRecessedBottom(double innerRadius, double outerRadius, float bottom, float ceiling,
                          int count, std::uint32_t faceId);
    // Called first by every Build that follows the tilt: everything it makes goes through
    // the tilt matrix.
    void BeginTiltedBuild();
    void SetTopRing(Ring ring) { topRing_ = std::move(ring); }

private:
    // The matrix that new vertices and the position go through while the tilt is on.
    const KvMatrix4& SelectedMatrix() const;
    int JoinRings(const Ring& lower, const Ring& upper, std::uint32_t faceId, bool shortDiagonal);
    // Orients the faces not yet oriented, and lists the edges between two faces in edge
    // order with their faces' indices, compact for the silhouette pass of every sweep. Runs
    // again only when the mesh has grown.
    struct SilhouetteCandidate {
        const KvPolyEdge* edge;
        std::int32_t f0;
        std::int32_t f1;
        bool seam;  // both faces vertical
    };
    void PrepareForSweep();
    // The arrays that tell which parts lie above a move's limit (see lowerFacesRest_).
    void TakeLowerRests();
    // The normal mode of Sweep from the compact copy.
    int SweepLower(KvPolFile& table, const Vec3f& start, const Vec3f& end, float zLimit);
    // The faces SweepLower may place and the edges it may sweep: those before the last run of
    // faces (edges) that lie above the limit wherever the move puts them.
    struct LowerCounts {
        std::size_t faces;
        std::size_t edges;
    };
    LowerCounts LowerRange(const Vec3f& start, const Vec3f& end, float zLimit) const;

    Vec3d position_{0.0, 0.0, 0.0};
    double radius_;
    double secondSize_;
    double tiltAngle_ = 0.0;
    double turnAngle_ = 0.0;
    Vec3f base_;
    int referenceFlag_;
    bool tiltOn_ = false;
    int selector_ = kSelectShift;
    int buildFlag_;

    std::deque<KvPolyVertex> vertices_;  // element addresses never change
    std::deque<KvPolyEdge> edges_;
    std::deque<KvPolyFace> faces_;
    Ring topRing_;
    std::vector<SilhouetteCandidate> candidates_;
    std::vector<std::uint8_t> fronts_;  // the faces' front flags, by face index
    std::size_t preparedFaces_ = 0;
    std::size_t preparedEdges_ = 0;

    // The compact copy, in face and edge order, taken with the candidates and again after the
    // solid is placed or transformed. A move asks every face which way it looks but places
    // few of them: the normals and each face's lowest corner lie in arrays of their own for
    // that pass, and the placed faces' triangles wait as the table takes them, to be shifted
    // to the end of the move. A face that never bounds from below (vertical) has no lowest
    // corner. Seams, which the normal mode never writes, are left out of the candidates.
    struct LowerEdge {
        Vec3f p0;
        Vec3f p1;
        Vec3f normal;  // the mean of its faces' normals
        std::int32_t attribute;
        std::int32_t f0;
        std::int32_t f1;
    };
    std::vector<float> lowerNx_;
    std::vector<float> lowerNy_;
    std::vector<float> lowerNz_;
    std::vector<float> lowerLow_;
    std::vector<KvPolTriangle> lowerFaces_;
    std::vector<double>
        lowerSlope2_;  // by face index: its slope squared (infinite: upright or thin)
    std::vector<LowerEdge> lowerEdges_;
    std::vector<std::uint8_t> lowerWrites_;  // by face index: placed at the end of the move
    // By edge: the normals of its two faces as the face arrays hold them, so that whether an
    // edge is a silhouette is worked out in one pass over the edges, without a read through
    // the faces' indices; and the edges found so.
    struct EdgeNormals {
        std::vector<float> x0, y0, z0, x1, y1, z1;
    };
    EdgeNormals lowerEdgeNormals_;
    std::vector<std::uint8_t> lowerSilhouettes_;
    // By face index: steeper than the slope SweepMayBeSteep was last asked about.
    std::vector<std::uint8_t> lowerSteep_;
    double lowerSteepSlope_ = std::numeric_limits<double>::quiet_NaN();
    // Marks the silhouettes among the first `edges` edges of the compact copy for the move.
    void MarkSilhouettes(const Vec3f& d, std::size_t edges);
    // A move writes nothing of the parts that lie above the limit at both its ends; the solid
    // is built upwards, so they mostly come last. The lowest corner of the faces from each
    // index on, the lowest end of the edges from each index on, and for each edge index one
    // past the highest face index of the edges before it; the largest magnitude of a z there.
    std::vector<float> lowerFacesRest_;
    std::vector<float> lowerEdgesRest_;
    std::vector<std::size_t> lowerEdgeFaces_;
    double lowerExtentZ_ = 0.0;
    bool lowerReady_ = false;
    static inline bool compactSweep_ = true;

    KvMatrix4 tilt_;
    KvMatrix4 turn_;
    KvMatrix4 shift_;

    // VertexReach of the vertices there were when it was taken; transforming them drops it.
    mutable Reach reach_;
    mutable std::size_t reachVertices_ = kNoReach;
    // LowerProfile of the faces there were when it was taken; transforming drops it too.
    void FillRamp(RadialProfile& profile) const;
    mutable RadialProfile profile_;
    mutable std::size_t profileFaces_ = kNoReach;
    static constexpr std::size_t kNoReach = ~std::size_t{0};
};
