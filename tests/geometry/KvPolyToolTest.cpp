#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geometry/KvPolFile.h"
#include "geometry/KvPolyToolShapes.h"
#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"

namespace {

using Shape = KvToolAssembly::Shape;

Shape MakeShape(int type, double diameter, double second, double length) {
    Shape s;
    s.type = type;
    s.diameter = diameter;
    s.secondSize = second;
    s.cuttingLength = length;
    s.tolerance = 0.01;
    s.offsetU = 0.1;
    s.offsetV = 0.2;
    s.offsetW = 0.05;
    return s;
}

// Every cutter type the assembly builds, with the sizes where its solid changes its make-up (no
// shank, a corner as large as the radius, a chamfer whose tip radius vanishes or would cross
// the axis), each upright and tilted with its head.
std::vector<Shape> EveryCutterUprightAndTilted() {
    std::vector<Shape> shapes = {
        MakeShape(KvToolAssembly::kFlat, 10, 0, 20),
        MakeShape(KvToolAssembly::kBall, 10, 5, 20),
        MakeShape(KvToolAssembly::kBall, 10, 5, 3),
        MakeShape(KvToolAssembly::kCornerRadius, 10, 1, 20),
        MakeShape(KvToolAssembly::kCornerRadius, 10, 5, 20),
        MakeShape(KvToolAssembly::kDrill, 10, 0, 20),
        MakeShape(KvToolAssembly::kChamfer, 10, 0, 3),
        MakeShape(KvToolAssembly::kChamfer, 10, 0, 5),
        MakeShape(KvToolAssembly::kChamfer, 10, 0, 6),
        MakeShape(KvToolAssembly::kTaper, 6, 0, 20),
        MakeShape(KvToolAssembly::kRoundInsert, 20, 4, 15),
        MakeShape(KvToolAssembly::kSquareInsert, 20, 0, 15),
        MakeShape(KvToolAssembly::kSquareInsert, 20, 2, 15),
        MakeShape(KvToolAssembly::kLensBarrel, 10, 1, 20),
    };
    shapes[5].angle = 118;
    for (int i : {6, 7, 8}) shapes[i].angle = 45;
    shapes[9].angle = 5;
    for (int i : {10, 11, 12}) {
        shapes[i].insertHeight = 2;
        shapes[i].insertWidth = 3;
    }
    shapes[13].barrelHeight = 8;
    shapes[13].barrelRadius = 30;
    shapes[13].lensRadius = 40;
    const std::size_t upright = shapes.size();
    for (std::size_t i = 0; i < upright; ++i) {
        Shape tilted = shapes[i];
        tilted.tiltAngle = 30;
        tilted.turnAngle = 20;
        shapes.push_back(tilted);
    }
    return shapes;
}

std::set<double> DistinctHeights(const KvPolyTool& solid) {
    std::set<double> heights;
    for (const KvPolyVertex& v : solid.Vertices()) heights.insert(v.z);
    return heights;
}

// Every edge has a first face, only the given open edges lack a second, and no face lost an
// edge (a third face on an edge would not be recorded).
void ExpectClosedExcept(const KvPolyTool& solid, const std::set<const KvPolyEdge*>& open) {
    std::size_t attachments = 0;
    for (const KvPolyEdge& e : solid.Edges()) {
        ASSERT_NE(e.f0, nullptr);
        attachments += e.f1 ? 2 : 1;
        EXPECT_EQ(e.f1 == nullptr, open.count(&e) == 1);
    }
    EXPECT_EQ(attachments, 3 * solid.Faces().size());
    for (const KvPolyVertex& v : solid.Vertices()) {
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    }
}

void ExpectClosedBelowTop(const KvPolyTool& solid) {
    ASSERT_FALSE(solid.Faces().empty());
    ExpectClosedExcept(solid, {solid.TopRing().begin(), solid.TopRing().end()});
}

Vec3f Centroid(const KvPolyFace& f) {
    return {(f.p0->x + f.p1->x + f.p2->x) / 3, (f.p0->y + f.p1->y + f.p2->y) / 3,
            (f.p0->z + f.p1->z + f.p2->z) / 3};
}

// Every face of a convex solid faces away from a point inside it.
void ExpectFacingOutFrom(const KvPolyTool& solid, const Vec3d& inside) {
    for (const KvPolyFace& f : solid.Faces()) {
        const Vec3f c = Centroid(f);
        const double out =
            (c[0] - inside[0]) * f.nx + (c[1] - inside[1]) * f.ny + (c[2] - inside[2]) * f.nz;
        ASSERT_GE(out, -1e-4) << "face at " << c[0] << " " << c[1] << " " << c[2];
    }
}

TEST(KvPolyTool, SegmentsGiveTheChordCountOrTheMinimum) {
    EXPECT_EQ(KvPolyTool::Segments(5, 0.01, 12), 50);
    EXPECT_EQ(KvPolyTool::Segments(5, 5, 12), 12);
    EXPECT_EQ(KvPolyTool::Segments(5, 11, 4), 4);  // beyond the diameter: no chord at all
    // A vanishing radius (a chamfer's tip, a lens ring of no height) takes the minimum.
    EXPECT_EQ(KvPolyTool::Segments(0, 0.01, 12), 12);
    EXPECT_EQ(KvPolyTool::Segments(-1, 0.01, 4), 4);
    EXPECT_EQ(KvPolyTool::Segments(NAN, 0.01, 4), 4);
    EXPECT_EQ(KvPolyTool::Segments(5, 0, 12), 4096);  // bounded, not infinite
}

TEST(KvPolyTool, ConstructorRaisesATinyDiameter) {
    KvPolyTool tiny(0.05, 3, 0, 0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(tiny.Radius(), 0.05);
    EXPECT_DOUBLE_EQ(tiny.SecondSize(), 0.05);
    KvPolyTool normal(10, 3, 0, 0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(normal.Radius(), 5);
    EXPECT_DOUBLE_EQ(normal.SecondSize(), 3);
}

TEST(KvPolyTool, BandAdvancesEachRingInProportionToItsCount) {
    KvPolyTool solid(10, 0, 0, 0, 0, 0, 0);
    solid.AddCircleSection(10, 0, 10, 0);  // 4 vertices, nothing below to join
    ASSERT_EQ(solid.TopRing().size(), 4u);
    const std::set<const KvPolyEdge*> lower(solid.TopRing().begin(), solid.TopRing().end());
    solid.AddCircleSection(10, 1, 0.869, 0);  // 8 vertices
    ASSERT_EQ(solid.TopRing().size(), 8u);
    ASSERT_EQ(solid.Faces().size(), 12u);
    std::string order;
    for (const KvPolyFace& f : solid.Faces()) order += lower.count(f.e2) ? 'L' : 'U';
    EXPECT_EQ(order, "UULUULUULUUL");

    KvPolyTool even(10, 0, 0, 0, 0, 0, 0);
    even.AddCircleSection(10, 0, 10, 0);
    const std::set<const KvPolyEdge*> below(even.TopRing().begin(), even.TopRing().end());
    even.AddCircleSection(10, 1, 10, 0);
    order.clear();
    for (const KvPolyFace& f : even.Faces()) order += below.count(f.e2) ? 'L' : 'U';
    EXPECT_EQ(order, "ULULULUL");
}

TEST(KvPolyTool, PolygonSectionNeedsThreePoints) {
    KvPolyToolFlat flat(10, 0, 0, 0, 0, 0);
    flat.Build(90, 0.01, 0, true);
    const std::size_t faces = flat.Faces().size();
    const std::vector<KvPolyTool::Point2> two = {{0, 0}, {1, 0}};
    EXPECT_EQ(flat.AddPolygonSection(two, 5, 0), 0);
    EXPECT_EQ(flat.Faces().size(), faces);
    const std::vector<KvPolyTool::Point2> square = {{6, 6}, {-6, 6}, {-6, -6}, {6, -6}};
    EXPECT_EQ(flat.AddPolygonSection(square, 5, 0), 4);
    ExpectClosedBelowTop(flat);
}

// Every cutter the assembly builds, each of its variants and its body, upright and tilted.
TEST(KvPolyTool, EveryCutterIsClosedBelowItsTopRing) {
    for (const Shape& shape : EveryCutterUprightAndTilted()) {
        SCOPED_TRACE(testing::Message()
                     << "type " << shape.type << " s " << shape.secondSize << " L "
                     << shape.cuttingLength << " tilt " << shape.tiltAngle);
        const KvToolAssembly assembly(shape);
        ASSERT_TRUE(assembly.HasSolids());
        for (const KvPolyTool* solid :
             {assembly.Tool(), assembly.InnerTool(), assembly.ReducedTool(),
              assembly.EnlargedTool(), assembly.Clearance(), assembly.Body()}) {
            if (solid) ExpectClosedBelowTop(*solid);
        }
    }
}

TEST(KvPolyTool, HolderShapesAreClosedBelowTheirOpenRings) {
    KvPolyToolBox plate(20, 10, 1, 2, 0, 0, 5, 1);
    plate.Build(90, 0.02, 0x20000, true);
    ExpectClosedBelowTop(plate);
    EXPECT_EQ(plate.Faces().size(), 4u);

    KvPolyToolBox block(10, 40, 0, 0, 0, 0, 5, 2);
    block.Build(90, 0.01, 0x20000, true);
    ExpectClosedBelowTop(block);
    // Two end fans and two triangles per arc step: 25 steps from the half length 5 (from the
    // radius 20 it would be 50).
    EXPECT_EQ(block.Faces().size(), 4u * 25);

    KvPolyToolLoop loop({{5, 0}, {0, 5}, {-5, 0}, {0, -5}, {3, -3}}, 2, 0, 0, 0);
    loop.Build(90, 0.01, 0, true);
    ExpectClosedBelowTop(loop);

    // A loft through circle, rectangle and polygon sections.
    KvToolAssembly assembly(MakeShape(KvToolAssembly::kFlat, 10, 0, 20));
    std::vector<KvHolderSection> rows(4);
    rows[0].sizeA = 30;
    rows[0].z = 25;
    rows[1].type = KvHolderSection::kRectangle;
    rows[1].sizeA = 40;
    rows[1].sizeB = 30;
    rows[1].z = 35;
    const std::vector<KvHolderSection::Point2> outline = {
        {25, 0}, {0, 20}, {-25, 0}, {-10, -15}, {10, -15}};
    rows[2].SetPolygon(outline);
    rows[2].z = 45;
    rows[3].sizeA = 50;
    rows[3].z = 60;
    ASSERT_EQ(assembly.BuildHolder(rows, 0, 0.5, 0.5, 0, 0, 0), 1);
    ExpectClosedBelowTop(*assembly.Holder());
    ExpectClosedBelowTop(*assembly.Clearance());

    // A half-round block in the middle leaves the ring below it open.
    KvToolAssembly withBlock(MakeShape(KvToolAssembly::kFlat, 10, 0, 20));
    rows[1].type = KvHolderSection::kHalfRound;
    withBlock.BuildHolder(rows, 0, 0, 0, 0, 0, 0);
    const KvPolyTool& holder = *withBlock.Holder();
    std::size_t openBelow = 0;
    for (const KvPolyEdge& e : holder.Edges()) {
        const bool top = std::count(holder.TopRing().begin(), holder.TopRing().end(), &e) == 1;
        if (e.f1 || top) continue;
        ++openBelow;
        EXPECT_FLOAT_EQ(e.p0->z, 25.0f);  // the base disc's rim
    }
    EXPECT_EQ(openBelow, static_cast<std::size_t>(KvPolyTool::Segments(15, 0.02, 12)));
}

// The ramp of a holder part's lower profile: a disc of 8 mm radius, a collar 3 mm high, a cone
// out to 12 mm 8 mm higher and a shoulder. Every weighted mean of one face's vertices lies on
// or above the ramp where it stands, and over the cone the ramp follows the cone up instead of
// staying at the disc.
std::vector<KvHolderSection> SteppedHolderRows() {
    std::vector<KvHolderSection> rows(4);
    const float sizes[] = {16, 24, 32, 32};
    const float heights[] = {0, 8, 8, 14};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].sizeA = sizes[i];
        rows[i].z = 3.0f + heights[i];
        rows[i].partBits = 0x20000;
    }
    return rows;
}

TEST(KvPolyTool, RampHoldsEveryPointOfAFaceAndClimbsTheTaper) {
    KvToolAssembly assembly(MakeShape(KvToolAssembly::kBall, 6, 3, 20));
    ASSERT_EQ(assembly.BuildHolderPart(SteppedHolderRows(), 0, 0), 1);
    const KvPolyTool& part = *assembly.HolderPart();
    const KvPolyTool::RadialProfile& profile = part.LowerProfile();
    const std::vector<double>& ramp = profile.ramp;
    ASSERT_FALSE(ramp.empty());
    const double step = KvPolyTool::RadialProfile::kRampStep;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> weight(0.0, 1.0);
    int below = 0, beyond = 0;
    double bottom = INFINITY;
    for (const KvPolyFace& face : part.Faces()) {
        const KvPolyVertex* v[3] = {face.p0, face.p1, face.p2};
        for (int n = 0; n < 40; ++n) {
            // The corners, the middles of the edges, then points inside.
            double w[3] = {weight(random), weight(random), weight(random)};
            if (n < 3) w[0] = w[1] = w[2] = 0.0, w[n] = 1.0;
            if (n >= 3 && n < 6) w[n - 3] = 0.0;
            const double sum = w[0] + w[1] + w[2];
            double x = 0, y = 0, z = 0;
            for (int i = 0; i < 3; ++i) {
                x += w[i] / sum * v[i]->x;
                y += w[i] / sum * v[i]->y;
                z += w[i] / sum * v[i]->z;
            }
            bottom = std::min(bottom, z);
            const auto j = static_cast<std::size_t>(std::hypot(x, y) / step);
            if (j >= ramp.size()) {
                ++beyond;
            } else if (z < ramp[j] - 1e-9) {  // the mean's own rounding
                ++below;
            }
        }
    }
    EXPECT_EQ(below, 0);
    EXPECT_EQ(beyond, 0);
    EXPECT_NEAR(ramp[0], bottom, 1e-6);
    // 10 mm out the cone stands 3 + 2 x 2 mm above the disc; the facets lie inside the cone,
    // so a little higher still at a given distance from the axis.
    const double coneAt10 = ramp[static_cast<std::size_t>(10.0 / step)] - ramp[0];
    EXPECT_GT(coneAt10, 6.9);
    EXPECT_LT(coneAt10, 7.2);
}

// A sweep said to write nothing steeper than a slope writes nothing steeper, over moves in
// every direction, level and sloped, long and short; and it says so for level moves of a
// holder part (a disc of 8 mm radius, a collar 3 mm high, a cone out to 12 mm 8 mm higher, a
// shoulder and a wall), whose walls never come into the table and whose taper is gentler.
TEST(KvPolyToolSweep, NothingSteeperIsWrittenWhereTheSweepSaysSo) {
    KvPolyToolFlat part(16, 0, 0, 0, 0, 0);
    part.Build(90, 0.01, 0x20000, false);
    part.AddCircleSection(8, 3, 0.01, 0x20000);
    part.AddCircleSection(12, 11, 0.01, 0x20000);
    part.AddCircleSection(16, 11, 0.01, 0x20000);
    part.AddCircleSection(16, 17, 0.01, 0x20000);
    part.SetPosition(0, 0, 0, false);
    constexpr double kSlope = 16.0;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
    const float lengths[] = {0.02f, 0.3f, 2.0f};
    const float rises[] = {0.0f, 0.05f, -1.0f, 8.0f};
    int said = 0, steeperWritten = 0;
    for (int n = 0; n < 200; ++n) {
        const float a = angle(random);
        const float length = lengths[n % 3];
        const Vec3f start{40.0f, 50.0f, 10.0f};
        const Vec3f end{start[0] + length * std::cos(a), start[1] + length * std::sin(a),
                        start[2] + rises[(n / 3) % 4] * length};
        // Low enough for the disc and the taper, not the shoulder's wall.
        const float limit = 10.0f + 3.0f + 6.0f;
        if (part.SweepMayBeSteep(start, end, limit, kSlope)) continue;
        ++said;
        KvPolFile table;
        part.Sweep(table, start, end, limit, false);
        for (std::int32_t i = 0; i < table.Count(); ++i) {
            const KvPolTriangle& t = table.FirstBlock()[i];
            const double ax = t.p1[0] - t.p0[0], ay = t.p1[1] - t.p0[1], az = t.p1[2] - t.p0[2];
            const double bx = t.p2[0] - t.p0[0], by = t.p2[1] - t.p0[1], bz = t.p2[2] - t.p0[2];
            const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
            if (std::hypot(nx, ny) > kSlope * std::fabs(nz)) ++steeperWritten;
        }
    }
    EXPECT_EQ(steeperWritten, 0);
    // Level and gently sloped moves of some length write nothing steep.
    EXPECT_GT(said, 60);
    // Straight down, every edge swept stands upright.
    EXPECT_TRUE(part.SweepMayBeSteep({40, 50, 10}, {40, 50, 5}, 30.0f, kSlope));
}

// Convex cutters and their clearance copies, which are built without being placed: every face
// must face outwards once it is in use, the tip of a ball or drill included.
TEST(KvPolyTool, FacesOfConvexCuttersFaceOutwards) {
    std::vector<Shape> shapes = {
        MakeShape(KvToolAssembly::kFlat, 10, 0, 20),
        MakeShape(KvToolAssembly::kBall, 10, 5, 20),
        MakeShape(KvToolAssembly::kCornerRadius, 10, 2, 20),
        MakeShape(KvToolAssembly::kDrill, 10, 0, 20),
    };
    shapes[3].angle = 118;
    for (int ref : {0, 1}) {
        for (Shape shape : shapes) {
            SCOPED_TRACE(testing::Message() << "type " << shape.type << " ref " << ref);
            shape.referenceFlag = ref;
            KvToolAssembly assembly(shape);
            // A measuring move through the stock sweeps the tool and the clearance solid: their
            // normals are then all in use.
            KvZmap2 map;
            map.Header().nx = map.Header().ny = 4;
            map.Header().pitchX = map.Header().pitchY = 1;
            map.Header().maxZ = 5;
            map.Allocate(1, ZmapCode::kStock, 5);
            assembly.CutMove(map, KvToolAssembly::MoveRequest{}, {0, 0, 1}, {1, 0, 1});
            for (const KvPolyTool* solid : {std::as_const(assembly).Tool(), assembly.Clearance()}) {
                ExpectFacingOutFrom(*solid, {0, 0, 8});
            }
        }
    }
}

TEST(KvPolyTool, BallLatitudesStepAtMostThirtyDegrees) {
    KvPolyToolBall coarse(10, 5, 0, 0, 0, 0);
    coarse.Build(90, 3, 0, true);
    EXPECT_EQ(DistinctHeights(coarse).size(), 4u + 1);  // four latitude rings and the tip

    KvPolyToolBall fine(10, 5, 0, 0, 0, 0);
    fine.Build(90, 0.001, 0, true);
    const double alpha = 2 * std::acos(1 - 0.001 / 5);
    const auto latitudes = static_cast<std::size_t>(std::acos(-1.0) / 2 / alpha + 1);
    EXPECT_EQ(DistinctHeights(fine).size(), latitudes + 1);
    EXPECT_FLOAT_EQ(*DistinctHeights(fine).rbegin(), 5.0f);
}

TEST(KvPolyTool, CornerCoarserThanItsRadiusIsOneBand) {
    KvPolyToolRadius radius(10, 0.5, 0, 0, 0, 0);
    radius.Build(90, 1, 0, true);
    EXPECT_EQ(DistinctHeights(radius), (std::set<double>{0.0, 0.5}));
}

TEST(KvPolyTool, ExportWritesTheGivenIdOrEachFacesOwn) {
    KvPolyToolFlatSA insert(20, 0, 3, 10, 0, 0, 0, 0);
    insert.Build(90, 0.05, 0, true);
    KvPolFile own, given;
    EXPECT_EQ(insert.ExportFaces(own, 0), static_cast<int>(insert.Faces().size()));
    insert.ExportFaces(given, 0x10000);
    std::set<std::int32_t> ownIds, givenIds;
    for (std::int32_t i = 0; i < own.Count(); ++i) ownIds.insert(own.Record(i).attribute);
    for (std::int32_t i = 0; i < given.Count(); ++i) givenIds.insert(given.Record(i).attribute);
    EXPECT_EQ(ownIds, (std::set<std::int32_t>{0, 2}));  // the recess ceiling carries id 2
    EXPECT_EQ(givenIds, (std::set<std::int32_t>{0x10000}));
}

// A flat D10 with a shank of 20, upright at the origin.
struct FlatCutter {
    KvPolyToolFlat solid{10, 0, 0, 0, 0, 0};
    explicit FlatCutter(std::uint32_t shankId = 0) {
        solid.Build(90, 0.01, 0, true);
        solid.AddCircleSection(5, 20, 0.01, shankId);
    }
    float Width() const {
        float low = 0, high = 0;
        for (const KvPolyVertex& v : solid.Vertices()) {
            if (v.z == 0) {
                low = std::min(low, v.y);
                high = std::max(high, v.y);
            }
        }
        return high - low;
    }
};

double XYArea(const KvPolTriangle& t) {
    return std::fabs((t.p1[0] - t.p0[0]) * (t.p2[1] - t.p0[1]) -
                     (t.p2[0] - t.p0[0]) * (t.p1[1] - t.p0[1])) /
           2;
}

TEST(KvPolyToolSweep, VerticalMoveWritesOnlyTheFacesLookingAlongIt) {
    FlatCutter flat;
    KvPolFile table;
    flat.solid.Sweep(table, {1, 2, 10}, {1, 2, 5}, 100, false);
    ASSERT_EQ(table.Count(), KvPolyTool::Segments(5, 0.01, 12));  // the bottom fan alone
    for (std::int32_t i = 0; i < table.Count(); ++i) {
        const KvPolTriangle& t = table.Record(i);
        EXPECT_EQ(t.attribute, 4 | 0x100);  // no id, horizontal
        EXPECT_EQ(t.p0[2], 5.0f);
        EXPECT_EQ(t.normal[2], -1.0f);
    }
}

TEST(KvPolyToolSweep, HorizontalMoveOfAFlatCutterWritesTheRimSweptAcrossItsWidth) {
    FlatCutter flat;
    KvPolFile table;
    flat.solid.Sweep(table, {0, 0, 3}, {7, 0, 3}, 100, false);
    ASSERT_GT(table.Count(), 0);
    double area = 0;
    for (std::int32_t i = 0; i < table.Count(); ++i) {
        const KvPolTriangle& t = table.Record(i);
        EXPECT_EQ(t.attribute, 4);  // averaged normals are neither horizontal nor vertical
        EXPECT_EQ(t.p0[2], 3.0f);
        EXPECT_EQ(t.p2[2], 3.0f);
        area += XYArea(t);
    }
    EXPECT_NEAR(area, flat.Width() * 7.0, 1e-3);

    // A silhouette between a face without id and a face of the clearance id carries no id.
    FlatCutter marked(0x10000);
    table.Clear();
    marked.solid.Sweep(table, {0, 0, 3}, {7, 0, 3}, 100, false);
    ASSERT_GT(table.Count(), 0);
    for (std::int32_t i = 0; i < table.Count(); ++i) EXPECT_EQ(table.Record(i).attribute, 0);
}

TEST(KvPolyToolSweep, OpenTopRingGivesNoSilhouetteUntilASectionClosesIt) {
    KvPolyToolFlat disc(10, 0, 0, 0, 0, 0);
    disc.Build(90, 0.01, 0, true);
    KvPolFile table;
    EXPECT_EQ(disc.Sweep(table, {0, 0, 3}, {7, 0, 3}, 100, false), 0);
    disc.AddCircleSection(5, 20, 0.01, 0);
    EXPECT_GT(disc.Sweep(table, {0, 0, 3}, {7, 0, 3}, 100, false), 0);
}

TEST(KvPolyToolSweep, NormalModeSkipsWhatLiesAboveTheLimitFullModeWritesEverything) {
    FlatCutter flat;
    KvPolFile table;
    EXPECT_EQ(flat.solid.Sweep(table, {0, 0, 3}, {7, 2, 3}, 3, false), 0);
    EXPECT_EQ(table.Count(), 0);

    const int written = flat.solid.Sweep(table, {0, 0, 3}, {7, 2, 3}, -1000, true);
    std::size_t silhouettes = 0;
    for (const KvPolyEdge& e : flat.solid.Edges()) {
        if (e.f0 && e.f1 && e.f0->front != e.f1->front) ++silhouettes;
    }
    EXPECT_GT(silhouettes, 0u);
    EXPECT_EQ(written, static_cast<int>(flat.solid.Faces().size() + 2 * silhouettes));
    EXPECT_EQ(table.Count(), written);
}

TEST(KvPolyToolSweep, PlungeWritesEveryFaceThatIsNotVerticalWithItsOwnId) {
    // A disc narrowing to a stub above it: the band looks up.
    KvPolyToolFlat stepped(20, 0, 0, 0, 0, 0);
    stepped.Build(90, 0.05, 0x20000, true);
    stepped.AddCircleSection(4, 1, 0.05, 0x40000);
    stepped.SetPosition(0, 0, 0.5, false);
    KvPolFile table;
    EXPECT_EQ(stepped.SweepPlunge(table, {0, 0, 2}, 100, false),
              static_cast<int>(stepped.Faces().size()));
    std::set<std::int32_t> ids;
    for (std::int32_t i = 0; i < table.Count(); ++i) ids.insert(table.Record(i).attribute);
    EXPECT_EQ(ids, (std::set<std::int32_t>{0x20000, 0x40000}));
}

// The compact sweep writes what the sweep that walks the mesh writes, record for record and
// bit for bit (the kernel's sums follow the table's order), whatever the solid, the direction,
// the slope and the limit, and whatever happened to the solid between two sweeps. The compact
// sweep runs first, so that any copy it keeps is the one in use.
class CompactSweepTest : public testing::Test {
protected:
    ~CompactSweepTest() override { KvPolyTool::SetCompactSweep(true); }

    // A filler of records ahead of the sweep puts the table's block boundary among them.
    void ExpectSameTables(KvPolyTool& solid, const Vec3f& start, const Vec3f& end, float zLimit,
                          std::int32_t filler = 0) {
        KvPolFile& compact = compact_;
        KvPolFile& walked = walked_;
        for (KvPolFile* table : {&compact, &walked}) {
            table->Clear();
            for (std::int32_t i = 0; i < filler; ++i) {
                table->AddTriangleWithNormal(i, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
            }
        }
        KvPolyTool::SetCompactSweep(true);
        const int compactCount = solid.Sweep(compact, start, end, zLimit, false);
        KvPolyTool::SetCompactSweep(false);
        const int walkedCount = solid.Sweep(walked, start, end, zLimit, false);
        KvPolyTool::SetCompactSweep(true);
        ASSERT_EQ(compactCount, walkedCount);
        ASSERT_EQ(compact.Count(), walked.Count());
        for (std::int32_t i = filler; i < walked.Count(); ++i) {
            ASSERT_EQ(std::memcmp(&compact.Record(i), &walked.Record(i), sizeof(KvPolTriangle)), 0)
                << "record " << i - filler << " of " << walked.Count() - filler;
        }
    }

    // Moves from a point in sixteen directions (one of them off every axis), each short and
    // long, level, climbing and falling, with limits above the solid, through it at some of
    // its own corners as the move places them, and below it; and straight down.
    void ExpectSameTablesForMoves(KvPolyTool& solid) {
        const Vec3f start{1.25f, -0.5f, 3.0f};
        std::set<float> heights;
        for (const KvPolyVertex& v : solid.Vertices()) heights.insert(v.z);
        const std::vector<float> corners(heights.begin(), heights.end());
        for (int k = 0; k < 16; ++k) {
            const double angle = (k * 22.5 + (k == 5 ? 1.7 : 0.0)) * std::acos(-1.0) / 180;
            for (float length : {0.5f, 3.0f}) {
                for (float slope : {-2.0f, -0.3f, 0.0f, 0.3f, 2.0f}) {
                    const Vec3f end{start[0] + length * static_cast<float>(std::cos(angle)),
                                    start[1] + length * static_cast<float>(std::sin(angle)),
                                    start[2] + slope * length};
                    std::vector<float> limits = {1e6f, -1e6f};
                    for (std::size_t c = 0; c < corners.size(); c += 1 + corners.size() / 5) {
                        limits.push_back(corners[c] + std::min(start[2], end[2]));
                        limits.push_back(corners[c] + std::max(start[2], end[2]));
                    }
                    for (float limit : limits) {
                        SCOPED_TRACE(testing::Message()
                                     << "direction " << k << " length " << length << " slope "
                                     << slope << " limit " << limit);
                        ExpectSameTables(solid, start, end, limit);
                    }
                }
            }
        }
        ExpectSameTables(solid, start, {start[0], start[1], start[2] - 1}, 1e6f);
        ExpectSameTables(solid, start, {start[0] + 0.0005f, start[1], start[2] - 1}, 1e6f);
    }

private:
    KvPolFile compact_;  // kept from sweep to sweep, as the assembly keeps its tables
    KvPolFile walked_;
};

TEST_F(CompactSweepTest, EveryCutterWritesTheSameTables) {
    for (const Shape& shape : EveryCutterUprightAndTilted()) {
        SCOPED_TRACE(testing::Message()
                     << "type " << shape.type << " s " << shape.secondSize << " L "
                     << shape.cuttingLength << " tilt " << shape.tiltAngle);
        KvToolAssembly assembly(shape);
        ASSERT_NE(assembly.MutableTool(), nullptr);
        ExpectSameTablesForMoves(*assembly.MutableTool());
    }
}

TEST_F(CompactSweepTest, EveryHolderShapeWritesTheSameTables) {
    // A plate with a polygon and a circle above it, a half-round block turned with the head
    // and a disc above it, and a polygon plate: flat faces up and down, seams and open rings.
    KvPolyToolBox plate(20, 10, 1, 2, 0, 0, 5, 1);
    plate.Build(90, 0.02, 0x20000, true);
    const std::vector<KvPolyTool::Point2> outline = {{12, 0}, {0, 9}, {-12, 0}, {-4, -7}};
    plate.AddPolygonSection(outline, 4, 0x40000);
    plate.AddCircleSection(15, 9, 0.02, 0x40000);
    ExpectSameTablesForMoves(plate);

    KvPolyToolBox block(10, 40, 0, 0, 0, 0, 5, 2);
    block.SetTilt(0, 25, 40);
    block.Build(90, 0.05, 0x20000, true);
    block.AddCircleSection(12, 6, 0.05, 0);
    ExpectSameTablesForMoves(block);

    KvPolyToolLoop loop({{5, 0}, {0, 5}, {-5, 0}, {0, -5}, {3, -3}}, 2, 0, 0, 0);
    loop.Build(90, 0.01, 0, true);
    ExpectSameTablesForMoves(loop);
}

TEST_F(CompactSweepTest, SolidChangedBetweenSweepsWritesTheSameTables) {
    KvToolAssembly assembly(MakeShape(KvToolAssembly::kBall, 6, 3, 20));
    KvPolyTool& ball = *assembly.MutableTool();
    const Vec3f start{0, 0, 2};
    const Vec3f end{2, 1, 1.5f};
    ExpectSameTables(ball, start, end, 4);
    // Turned and shifted: every corner moves, the normals stay as they were.
    KvMatrix4 turn;
    turn.SetRotationAbout({1, 0, 3}, 35, 2);
    ball.TransformVertices(turn);
    ExpectSameTables(ball, start, end, 4);
    // Placed again, its faces computed and turned against the new position.
    ball.SetPosition(0, 0, 30, true);
    ExpectSameTables(ball, start, end, 4);
    // Grown by a section.
    ball.AddCircleSection(5, 25, 0.01, 0x40000);
    ExpectSameTables(ball, start, end, 40);
    // Across the end of the table's first block.
    ExpectSameTables(ball, start, end, 40, KvPolFile::kBlockRecords - 7);
}

TEST(KvPolyTool, TiltedBottomIsNotHorizontal) {
    KvPolyToolFlat flat(10, 0, 0, 0, 0, 0);
    flat.SetTilt(0, 30, 0);
    flat.Build(90, 0.01, 0, true);
    for (const KvPolyFace& f : flat.Faces()) {
        EXPECT_EQ(f.kind, KvPolyFace::kSloped);
        EXPECT_NEAR(f.nz, -std::cos(30 * std::acos(-1.0) / 180), 1e-6);
    }
}

}  // namespace
