#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "geometry/KvPolFile.h"
#include "geometry/KvZmap2.h"
#include "tests/support/CutInvariants.h"

namespace {

constexpr float kZmap2CutTop = 10.0f;

// A stock map of code 1 at height top; cell (0, 0) is centred at the origin.
void MakeStock(KvZmap2& map, int nx, int ny, float pitch, float top = kZmap2CutTop,
               float originX = 0, float originY = 0) {
    KvZmapHeader& h = map.Header();
    h.nx = nx;
    h.ny = ny;
    h.pitchX = h.pitchY = pitch;
    h.originX = originX;
    h.originY = originY;
    h.baseZ = 0;
    h.minZ = h.maxZ = top;
    h.defaultCode = 1;
    ASSERT_EQ(map.Allocate(1, ZmapCode::kStock, top), 1);
}

// Two triangles over the rectangle, the height going linearly from zLeft at x0 to zRight at x1.
void AddRectangle(KvPolFile& table, std::int32_t attribute, float x0, float y0, float x1, float y1,
                  float zLeft, float zRight) {
    ASSERT_EQ(table.AddTriangle(attribute, {x0, y0, zLeft}, {x1, y0, zRight}, {x1, y1, zRight}), 1);
    ASSERT_EQ(table.AddTriangle(attribute, {x0, y0, zLeft}, {x1, y1, zRight}, {x0, y1, zLeft}), 1);
}

float Cut(KvZmap2& map, const KvPolFile& table, std::uint32_t cutCode = 1,
          std::uint32_t* flags = nullptr, KvCutStats* stats = nullptr, float* depth = nullptr,
          std::int32_t* hard = nullptr, float tolerance = 0, int mode = KvZmap2::kCutNormal,
          std::int32_t* contact = nullptr) {
    return map.CutTriangles(table, cutCode, mode, tolerance, depth, flags, stats, contact, hard);
}

// One triangle over the centre of cell (1, 1) of a grid of pitch 1 and no other centre: a cell
// that is not lowered would count twice under the two triangles of a rectangle.
void AddCellPress(KvPolFile& table, std::int32_t attribute, float z) {
    ASSERT_EQ(table.AddTriangle(attribute, {0.6f, 0.6f, z}, {1.9f, 0.6f, z}, {0.6f, 1.9f, z}), 1);
}

bool Inside(int i, int lo, int hi) {
    return i >= lo && i <= hi;
}

// Cell boundaries lie halfway between centres: on a grid of pitch 0.5 the rectangle x 2.25 to
// 7.25, y 1.25 to 4.25 covers exactly the columns 5..14 and rows 3..8.
constexpr float kPitch = 0.5f;
constexpr float kX0 = 2.25f, kX1 = 7.25f, kY0 = 1.25f, kY1 = 4.25f;
constexpr int kCol0 = 5, kCol1 = 14, kRow0 = 3, kRow1 = 8;
constexpr int kCells = (kCol1 - kCol0 + 1) * (kRow1 - kRow0 + 1);

TEST(CutTriangles, FlatRectangleRemovesItsPrismOnceWhicheverWayItIsFlagged) {
    for (std::int32_t attribute : {0x100, 0x4}) {
        SCOPED_TRACE(attribute);
        KvZmap2 map;
        MakeStock(map, 20, 20, kPitch);
        KvPolFile table;
        AddRectangle(table, attribute, kX0, kY0, kX1, kY1, 7.0f, 7.0f);

        EXPECT_FLOAT_EQ(Cut(map, table), kCells * kPitch * kPitch * (kZmap2CutTop - 7.0f));
        for (int iy = 0; iy < 20; ++iy) {
            for (int ix = 0; ix < 20; ++ix) {
                const bool in = Inside(ix, kCol0, kCol1) && Inside(iy, kRow0, kRow1);
                EXPECT_EQ(map.Heights()[map.Index(ix, iy)], in ? 7.0f : kZmap2CutTop)
                    << ix << "," << iy;
                EXPECT_EQ(map.Codes()[map.Index(ix, iy)], 1);
            }
        }
        EXPECT_EQ(Cut(map, table), 0.0f);
    }
}

TEST(CutTriangles, RampLowersEachCellToThePlaneAtItsCentre) {
    KvZmap2 map;
    MakeStock(map, 20, 20, kPitch);
    KvPolFile table;
    // z = 4 at x = 2.25 rising to 8 at x = 7.25: 6 at the centre of the covered cells.
    AddRectangle(table, 0, kX0, kY0, kX1, kY1, 4.0f, 8.0f);

    EXPECT_NEAR(Cut(map, table), kCells * kPitch * kPitch * (kZmap2CutTop - 6.0f), 1e-4);
    for (int iy = 0; iy < 20; ++iy) {
        for (int ix = 0; ix < 20; ++ix) {
            const bool in = Inside(ix, kCol0, kCol1) && Inside(iy, kRow0, kRow1);
            const float plane = 4.0f + (ix * kPitch - kX0) * 4.0f / (kX1 - kX0);
            EXPECT_NEAR(map.Heights()[map.Index(ix, iy)], in ? plane : kZmap2CutTop, 1e-5)
                << ix << "," << iy;
        }
    }
    EXPECT_EQ(Cut(map, table), 0.0f);
}

// A vertex on a cell centre gives a row and a column of zero extent there (0 / 0): the cell
// under it must still be cut.
TEST(CutTriangles, CellsUnderVertexAndEdgeOnCellCentresAreCut) {
    KvZmap2 map;
    MakeStock(map, 12, 12, 1.0f);
    KvPolFile table;
    ASSERT_EQ(table.AddTriangle(0, {5, 5, 2}, {8, 9, 9}, {2, 9, 9}), 1);
    Cut(map, table);
    EXPECT_EQ(map.Heights()[map.Index(5, 5)], 2.0f);

    // Standing upright over row 3: its lower edge runs from (2, 2) to (6, 6).
    KvPolFile wall;
    ASSERT_EQ(wall.AddTriangleWithNormal(0, {2, 3, 2}, {6, 3, 6}, {4, 3, 9}, {0, 1, 0}), 1);
    Cut(map, wall);
    for (int ix = 2; ix <= 6; ++ix) EXPECT_EQ(map.Heights()[map.Index(ix, 3)], ix) << ix;
    EXPECT_EQ(map.Heights()[map.Index(1, 3)], kZmap2CutTop);
    EXPECT_EQ(map.Heights()[map.Index(7, 3)], kZmap2CutTop);
}

// A long edge that rises less than a row over many columns: its first row lies within the
// margin before A, its last one beyond C. Every row's span ends at the edge, not where steps
// from the first row would carry it.
TEST(CutTriangles, LongShallowEdgeEndsAtItsVertex) {
    KvZmap2 map;
    MakeStock(map, 220, 4, 1.0f);
    const vqtest::ZmapCells before(map);
    KvPolFile table;
    // A (0, 1.03), B (200, 1.03), C (200, 2.01): on row 2 the edge A-C lies at u = 198.
    ASSERT_EQ(table.AddTriangle(0, {0, 1.03f, 5}, {200, 1.03f, 5}, {200, 2.01f, 6}), 1);
    Cut(map, table);
    EXPECT_TRUE(vqtest::CutKeepsInvariants(before, map, {&table}));
    for (int ix = 198; ix <= 200; ++ix)
        EXPECT_LT(map.Heights()[map.Index(ix, 2)], kZmap2CutTop) << ix;
    for (int ix = 201; ix < 220; ++ix)
        EXPECT_EQ(map.Heights()[map.Index(ix, 2)], kZmap2CutTop) << ix;
}

// Along a row the surface follows the triangle's slope from the row's first column; a steep
// triangle's plane, followed a little beyond its edge, falls far below the triangle.
TEST(CutTriangles, SurfaceNeverDipsBelowTheLowestVertex) {
    KvZmap2 map;
    MakeStock(map, 6, 5, 1.0f, 120.0f);
    const vqtest::ZmapCells before(map);
    KvPolFile table;
    // Row 1 runs from u 2.03 at z 110 to u 3.98 at z 10; column 4 lies 0.02 beyond the low end,
    // where the plane is 2.6 mm below it.
    ASSERT_EQ(table.AddTriangle(0, {2.03f, 1, 110}, {3.98f, 1, 10}, {3, 3, 110}), 1);
    Cut(map, table);
    EXPECT_EQ(map.Heights()[map.Index(4, 1)], 10.0f);
    EXPECT_TRUE(vqtest::CutKeepsInvariants(before, map, {&table}));
}

// Random sloped triangles: the removed volume equals the stock's loss, the side volumes add up
// to it, and a repeated pass removes nothing.
TEST(CutTriangles, RemovedVolumeEqualsTheStocksLoss) {
    KvZmap2 map;
    MakeStock(map, 40, 40, kPitch);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> xy(-1.0f, 21.0f), z(2.0f, 9.5f);
    KvPolFile table;
    while (table.Count() < 40) {
        table.AddTriangle(0, {xy(random), xy(random), z(random)},
                          {xy(random), xy(random), z(random)}, {xy(random), xy(random), z(random)});
    }
    KvCutStats stats;
    stats[KvCutStats::kStartX] = 3;
    stats[KvCutStats::kDirX] = 0.6f;
    stats[KvCutStats::kDirY] = 0.8f;
    stats[KvCutStats::kHalfBand] = 2;
    stats[KvCutStats::kLayerThickness] = 0.5f;

    const vqtest::ZmapCells before(map);
    const float volume = Cut(map, table, 1, nullptr, &stats);
    EXPECT_TRUE(vqtest::CutKeepsInvariants(before, map, {&table}));
    double loss = 0;
    for (float h : map.Heights()) loss += (kZmap2CutTop - h) * kPitch * kPitch;
    ASSERT_GT(loss, 10.0);
    EXPECT_NEAR(volume, loss, loss * 1e-5);
    const double sides = stats[KvCutStats::kRightVolume] + stats[KvCutStats::kCentreVolume] +
                         stats[KvCutStats::kLeftVolume];
    EXPECT_NEAR(sides, volume, volume * 1e-5);
    EXPECT_GT(stats[KvCutStats::kRightVolume], 0.0f);
    EXPECT_GT(stats[KvCutStats::kLeftVolume], 0.0f);
    double layers = 0;
    for (std::size_t k = 0; k < KvCutStats::kLayerCount; ++k) {
        layers += stats[KvCutStats::kFirstLayer + k];
    }
    EXPECT_NEAR(layers, volume, volume * 1e-5);
    EXPECT_EQ(stats[KvCutStats::kStartX], 3.0f);  // the caller's values stay

    EXPECT_EQ(Cut(map, table), 0.0f);
}

struct LayerCase {
    float depth;
    float thickness;
    std::vector<float> layers;  // the first layers; all later ones are 0
};

TEST(CutTriangles, DepthLayersSpreadTheDepthOfEachCell) {
    const std::vector<float> fiftyOne(51, 1.0f);
    const LayerCase cases[] = {
        {1.0f, 0.3f, {0.3f, 0.3f, 0.3f, 0.1f}},
        {1.0f, 0.0f, {1.0f}},
        {60.0f, 1.0f, fiftyOne},  // the 9 mm beyond the 51st layer are not counted
    };
    for (const LayerCase& c : cases) {
        for (bool sloped : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.depth << " / " << c.thickness << " sloped " << sloped);
            KvZmap2 map;
            MakeStock(map, 3, 3, 1.0f, 100.0f);
            KvPolFile table;
            // One cell, (1, 1): flat at 100 - depth, or a ramp through that height at its centre.
            const float z = 100.0f - c.depth;
            AddRectangle(table, 0, 0.5f, 0.5f, 1.5f, 1.5f, sloped ? z - 0.5f : z,
                         sloped ? z + 0.5f : z);
            KvCutStats stats;
            stats[KvCutStats::kLayerThickness] = c.thickness;
            stats[KvCutStats::kFirstLayer + 50] = 99;  // overwritten: the kernel starts from 0
            EXPECT_NEAR(Cut(map, table, 1, nullptr, &stats), c.depth, 1e-4);
            for (std::size_t k = 0; k < KvCutStats::kLayerCount; ++k) {
                const float expected = k < c.layers.size() ? c.layers[k] : 0.0f;
                EXPECT_NEAR(stats[KvCutStats::kFirstLayer + k], expected, 1e-5) << k;
            }
            EXPECT_NEAR(stats[KvCutStats::kMaxDepth], c.depth, 1e-5);
        }
    }
}

// The layer walk as a cell's depth is spread: step by step in float, each layer taking at
// most the thickness, stopping when the rest is below 1e-6 or the layers run out.
void WalkLayers(float depth, float thickness, std::vector<double>& layers) {
    float rest = depth;
    for (double& layer : layers) {
        layer += std::min(rest, thickness);
        rest = rest < thickness ? 0.0f : rest - thickness;
        if (rest < 1e-6) break;
    }
}

// AddDepthLayers takes a short cut where the walk's subtractions are exact; it must give the
// walk's results bit for bit, whatever the thickness and depth.
TEST(AddDepthLayers, GivesTheStepwiseWalksResultsExactly) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> anyDepth(1e-4f, 80.0f);
    for (float thickness : {0.3f, 0.5f, 1.0f, 2.0f, 0.25f, 1.5f, 0.1f, 3.0f, 0.001f, 7e-6f}) {
        SCOPED_TRACE(thickness);
        std::vector<float> depths = {1e-4f,          1e-6f,          0.5e-6f, thickness,
                                     51 * thickness, 60 * thickness, 1e6f,    3e-39f};
        for (int k = 1; k < 60; k += 7) {
            const float multiple = k * thickness;
            depths.push_back(multiple);
            depths.push_back(std::nextafter(multiple, 0.0f));
            depths.push_back(std::nextafter(multiple, 1e9f));
            depths.push_back(multiple + 0.5e-6f);
        }
        for (int n = 0; n < 200; ++n) depths.push_back(anyDepth(random));

        CutSums sums;
        sums.layerThickness = thickness;
        std::vector<double> expected(KvCutStats::kLayerCount, 0.0);
        for (float depth : depths) {
            KvZmap2::AddDepthLayers(depth, sums);
            WalkLayers(depth, thickness, expected);
        }
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(sums.layers[k], expected[k]) << k;
        EXPECT_EQ(sums.maxDepth, 1e6f);
    }
}

TEST(CutTriangles, SideVolumesSplitRightCentreAndLeftOfAMoveAlongX) {
    KvZmap2 map;
    MakeStock(map, 3, 3, 6.0f, 12.0f, -6.0f, -6.0f);
    // Rows at y = -6, 0, 6 stand 1, 2 and 3 mm above the press at 9.
    for (int iy = 0; iy < 3; ++iy) {
        for (int ix = 0; ix < 3; ++ix) map.Heights()[map.Index(ix, iy)] = 10.0f + iy;
    }
    KvPolFile table;
    AddRectangle(table, 0x100, -3, -9, 3, 9, 9, 9);
    KvCutStats stats;
    stats[KvCutStats::kDirX] = 1;
    stats[KvCutStats::kHalfBand] = 5;
    EXPECT_FLOAT_EQ(Cut(map, table, 1, nullptr, &stats), 6 * 36.0f);
    EXPECT_FLOAT_EQ(stats[KvCutStats::kRightVolume], 36.0f);
    EXPECT_FLOAT_EQ(stats[KvCutStats::kCentreVolume], 72.0f);
    EXPECT_FLOAT_EQ(stats[KvCutStats::kLeftVolume], 108.0f);
}

struct CodeCase {
    const char* what;
    std::uint16_t cellCode;
    std::uint32_t cutCode;
    float heightAfter;
    std::uint16_t codeAfter;
    std::int32_t hardCount;
    std::uint32_t flagsAfter;
};

// One cell at 10 under a press at 7 (with flags 0x1 on entry and marks 0x20000 on the
// triangle): every cut counts its 3 mm in the volume whatever happens to the cell.
TEST(CutTriangles, CutCodeDecidesWhetherACellIsLoweredRecodedOrMarked) {
    const CodeCase cases[] = {
        {"stock cut", 1, 1, 7, 1, 0, 0x20001},
        {"recoded with marks, not lowered", 1, 0x102, 10, 0x102, 0, 0x20001},
        {"measured only", 1, 0, 10, 1, 0, 0x20001},
        {"jig keeps its height", 2, 1, 10, 0x802, 0, 0x20801},
        {"jig with marks", 0x402, 5, 10, 0xC02, 0, 0x20801},
        {"hard becomes hard cut", 0x100 | 110, 1, 7, 0x100 | 111, 1, 0x20001},
        {"hard measured", 110, 0, 10, 110, 1, 0x20001},
        {"hard cut again", 111, 3, 7, 111, 1, 0x20001},
        {"high byte marks, no lowering", 1, 0x401, 10, 0x401, 0, 0x20001},
        {"no class: neither lowered nor recoded", 1, 0x400, 10, 1, 0, 0x20001},
        {"steep wall cut", 0x81, 1, 7, 0x81, 0, 0x28001},
        {"steep mark from the cut code", 1, 0x81, 7, 0x81, 0, 0x28001},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        KvZmap2 map;
        MakeStock(map, 3, 3, 1.0f);
        map.Codes()[map.Index(1, 1)] = c.cellCode;
        map.Codes()[map.Index(0, 0)] = 110;  // a hard cell outside the press is not counted
        KvPolFile table;
        AddCellPress(table, 0x20100, 7);
        std::uint32_t flags = 0x1;
        std::int32_t hard = 42;
        EXPECT_FLOAT_EQ(Cut(map, table, c.cutCode, &flags, nullptr, nullptr, &hard), 3.0f);
        EXPECT_EQ(map.Heights()[map.Index(1, 1)], c.heightAfter);
        EXPECT_EQ(map.Codes()[map.Index(1, 1)], c.codeAfter);
        EXPECT_EQ(hard, c.hardCount);
        EXPECT_EQ(flags, c.flagsAfter);
    }
}

TEST(CutTriangles, NegativeToleranceCountsCellsJustBelowTheSurface) {
    KvZmap2 map;
    MakeStock(map, 3, 3, 1.0f, 5.0f);
    map.Header().maxZ = 6.0f;
    KvPolFile table;
    AddCellPress(table, 0x100, 5.005f);
    float depth = 0;
    std::int32_t contact = 0;
    EXPECT_NEAR(Cut(map, table, 1, nullptr, nullptr, &depth, nullptr, -0.01f, KvZmap2::kCutNormal,
                    &contact),
                1e-4, 1e-9);
    EXPECT_EQ(map.Heights()[map.Index(1, 1)], 5.0f);
    EXPECT_NEAR(depth, -0.005f, 1e-6);
    EXPECT_EQ(contact, 0);

    depth = 0;
    EXPECT_EQ(Cut(map, table, 1, nullptr, nullptr, &depth, nullptr, 0.0f), 0.0f);
    EXPECT_NEAR(depth, -0.005f, 1e-6);
}

// A positive tolerance is replaced by 1e-4 unless the mode takes it as given.
TEST(CutTriangles, ExactToleranceModeKeepsAPositiveTolerance) {
    for (int mode : {KvZmap2::kCutNormal, KvZmap2::kCutExactTolerance}) {
        SCOPED_TRACE(mode);
        KvZmap2 map;
        MakeStock(map, 3, 3, 1.0f);
        KvPolFile table;
        AddCellPress(table, 0x100, kZmap2CutTop - 0.3f);
        const bool counted = mode == KvZmap2::kCutNormal;
        EXPECT_NEAR(Cut(map, table, 1, nullptr, nullptr, nullptr, nullptr, 0.5f, mode),
                    counted ? 0.3f : 0.0f, 1e-6);
        EXPECT_NEAR(map.Heights()[map.Index(1, 1)], counted ? kZmap2CutTop - 0.3f : kZmap2CutTop,
                    1e-6);
    }
}

TEST(CutTriangles, TrianglesAboveTheTopAreSkippedUnlessEveryTriangleIsScanned) {
    for (std::int32_t attribute : {0x100, 0}) {
        SCOPED_TRACE(attribute);
        KvZmap2 map;
        MakeStock(map, 3, 3, 1.0f);
        KvPolFile table;
        AddRectangle(table, attribute, 0.5f, 0.5f, 1.5f, 1.5f, 12, attribute ? 12 : 13);
        float depth = 0;
        std::int32_t contact = 0;
        EXPECT_EQ(
            Cut(map, table, 1, nullptr, nullptr, &depth, nullptr, 0, KvZmap2::kCutNormal, &contact),
            0.0f);
        EXPECT_EQ(depth, -1000000.0f);
        EXPECT_EQ(Cut(map, table, 1, nullptr, nullptr, &depth, nullptr, 0, KvZmap2::kCutScanAll,
                      &contact),
                  0.0f);
        EXPECT_LT(depth, -1.9f);  // the clearance under the triangles
        EXPECT_GT(depth, -3.1f);
        EXPECT_EQ(contact, 0);
        EXPECT_EQ(map.Heights()[map.Index(1, 1)], kZmap2CutTop);
    }
}

// The last row a triangle reaches is truncated toward zero: one that ends less than a cell and a
// twentieth before the grid still cuts the first row. Passing over triangles above the cells
// under them must see that row too, for a small triangle (whose cells are read) and a wide one
// (for which the tiles are asked).
TEST(CutTriangles, TrianglesJustBeforeTheGridCutItsFirstRowWhetherSkippingOrNot) {
    for (const float x1 : {12.0f, 90.0f}) {
        SCOPED_TRACE(x1);
        KvZmap2 full, quick;
        MakeStock(full, 100, 5, 1.0f);
        MakeStock(quick, 100, 5, 1.0f);
        KvPolFile table;
        AddRectangle(table, 0, 10.0f, -2.0f, x1, -1.02f, 8.0f, 8.5f);
        KvZmap2::SetSkipAbove(false);
        const float expected = Cut(full, table);
        KvZmap2::SetSkipAbove(true);
        EXPECT_EQ(Cut(quick, table), expected);
        EXPECT_GT(expected, 0.0f);
        EXPECT_LT(full.Heights()[full.Index(11, 0)], kZmap2CutTop);
        EXPECT_TRUE(
            quick.Heights().size() == full.Heights().size() &&
            std::equal(quick.Heights().begin(), quick.Heights().end(), full.Heights().begin()));
    }
}

// Triangles side by side above the material are passed over in groups: one among them that
// dips into the material, wherever it falls in a group or in the short group at the end, and a
// dip of any depth, still cuts exactly what the kernel cuts when it scans every triangle.
TEST(CutTriangles, OneTriangleDippingAmongManyAboveCutsAsWithoutSkipping) {
    for (const int dipping : {0, 4, 7, 9, 10}) {
        for (const float dipZ : {kZmap2CutTop - 2.0f, kZmap2CutTop - 0.01f}) {
            SCOPED_TRACE(testing::Message() << dipping << " at " << dipZ);
            KvZmap2 full, quick;
            MakeStock(full, 60, 6, 0.5f);
            MakeStock(quick, 60, 6, 0.5f);
            KvPolFile table;
            for (int k = 0; k < 11; ++k) {
                const float z = k == dipping ? dipZ : kZmap2CutTop + 0.5f;
                const auto x = static_cast<float>(k) * 2.5f;
                ASSERT_EQ(table.AddTriangle(0, {x, 0.2f, z}, {x + 2.0f, 0.2f, z + 0.004f},
                                            {x + 1.0f, 2.2f, z + 0.002f}),
                          1);
            }
            KvZmap2::SetSkipAbove(false);
            const float expected = Cut(full, table);
            KvZmap2::SetSkipAbove(true);
            EXPECT_EQ(Cut(quick, table), expected);
            EXPECT_GT(expected, 0.0f);
            EXPECT_TRUE(
                std::equal(quick.Heights().begin(), quick.Heights().end(), full.Heights().begin()));
        }
    }
}

// A face of a press: its corners, the plane through them worked out in double, and whether a
// point lies inside it by more than a margin (mm).
struct Face3 {
    Vec3f p[3];

    double Area2() const {
        return (static_cast<double>(p[1][0]) - p[0][0]) * (static_cast<double>(p[2][1]) - p[0][1]) -
               (static_cast<double>(p[1][1]) - p[0][1]) * (static_cast<double>(p[2][0]) - p[0][0]);
    }
    double Height(double x, double y) const {
        const double ux = p[1][0] - p[0][0], uy = p[1][1] - p[0][1], uz = p[1][2] - p[0][2];
        const double wx = p[2][0] - p[0][0], wy = p[2][1] - p[0][1], wz = p[2][2] - p[0][2];
        const double nz = ux * wy - uy * wx;
        const double gx = (uz * wy - uy * wz) / nz, gy = (ux * wz - uz * wx) / nz;
        return p[0][2] + gx * (x - p[0][0]) + gy * (y - p[0][1]);
    }
    bool Inside(double x, double y, double margin) const {
        for (int k = 0; k < 3; ++k) {
            const Vec3f& e0 = p[k];
            const Vec3f& e1 = p[(k + 1) % 3];
            const Vec3f& o = p[(k + 2) % 3];
            const double ex = e1[0] - e0[0], ey = e1[1] - e0[1];
            const double side = ex * (y - e0[1]) - ey * (x - e0[0]);
            const double opposite = ex * (o[1] - e0[1]) - ey * (o[0] - e0[0]);
            if (!(side * opposite > 0 && std::fabs(side) / std::hypot(ex, ey) > margin)) {
                return false;
            }
        }
        return true;
    }
};

// What a marking or measuring press reports.
struct PressOutcome {
    float volume = 0;
    float depth = 0;
    std::uint32_t flags = 0;
    std::int32_t contact = 0;
};

// Presses the table into both maps, in full into one and with the skips into the other, asking
// the contact or else the depth. Everything but a depth at or below the floor must agree, and
// such a depth may only stay at or below the floor. The full press's outcome.
PressOutcome PressWithAndWithoutSkips(KvZmap2& full, KvZmap2& quick, const KvPolFile& table,
                                      std::uint32_t cutCode, bool contact, float floor) {
    auto press = [&](KvZmap2& map) {
        PressOutcome o;
        o.volume = map.CutTriangles(table, cutCode, KvZmap2::kCutNormal, 0.0f,
                                    contact ? nullptr : &o.depth, &o.flags, nullptr,
                                    contact ? &o.contact : nullptr, nullptr, floor);
        return o;
    };
    KvZmap2::SetSkipAbove(false);
    const PressOutcome expected = press(full);
    KvZmap2::SetSkipAbove(true);
    const PressOutcome got = press(quick);
    EXPECT_EQ(got.volume, expected.volume);
    EXPECT_EQ(got.flags, expected.flags);
    EXPECT_EQ(got.contact, expected.contact);
    if (expected.depth > floor) {
        EXPECT_EQ(got.depth, expected.depth);
    } else {
        EXPECT_LE(got.depth, floor);
    }
    EXPECT_TRUE(std::equal(quick.Codes().begin(), quick.Codes().end(), full.Codes().begin(),
                           full.Codes().end()));
    return expected;
}

// The full press met the spike as its height above the surface says: counted above the
// tolerance, touched above the surface, its depth within `near` of the height.
void ExpectSpikeMet(const PressOutcome& full, float offset, bool contact, float near) {
    EXPECT_EQ(full.volume > 0, offset > 1e-4f);
    if (contact) {
        EXPECT_EQ(full.contact, offset > 0 ? 1 : 0);
    } else {
        EXPECT_NEAR(full.depth, offset, near);
    }
}

// A holder or probe that only marks or measures passes over the rows of its triangles in which
// no cell can do anything. One spike cell stands at the lowest end of its row under a ramp
// (the row's last column where the ramp falls along it, its first where it rises, anywhere
// under a flat press) a little above or below the surface: marked, touched, measured or passed
// over, everything comes out as from a scan of every row, and the depth exactly so above the
// depth floor.
TEST(CutTriangles, RowsPassedOverWhenMarkingOrMeasuringHideNothing) {
    struct Ramp {
        float zLeft;
        float zRight;
        int spikeColumn;
    };
    struct Probe {
        std::uint32_t cutCode;
        float offset;  // of the spike above the surface at its centre
        float floor;
        bool contact;
    };
    constexpr float kNone = KvZmap2::kNoDepthFloor;
    const Ramp ramps[] = {{6.0f, 1.0f, 35}, {1.0f, 6.0f, 2}, {2.0f, 2.0f, 20}};
    const Probe probes[] = {
        {0x405, 0.3f, kNone, false},   {0x405, 0.3f, 0.5f, false},   {0x405, 5e-5f, -0.1f, false},
        {0x405, -0.05f, -0.1f, false}, {0x405, -0.05f, 0.0f, false}, {0x405, -0.05f, kNone, false},
        {0, 5e-5f, kNone, true},       {0, 0.3f, kNone, true},       {0, -0.05f, kNone, true},
    };
    constexpr int kSpikeRow = 10;
    for (const Ramp& ramp : ramps) {
        for (const Probe& probe : probes) {
            SCOPED_TRACE(testing::Message()
                         << ramp.zLeft << " to " << ramp.zRight << ", code " << probe.cutCode
                         << ", spike " << probe.offset << ", floor " << probe.floor);
            KvZmap2 full, quick;
            KvPolFile table;
            AddRectangle(table, 0x20000, 0.3f, 0.3f, 8.8f, 5.3f, ramp.zLeft, ramp.zRight);
            const float x = static_cast<float>(ramp.spikeColumn) * 0.25f;
            const float surface = ramp.zLeft + (ramp.zRight - ramp.zLeft) * (x - 0.3f) / 8.5f;
            for (KvZmap2* map : {&full, &quick}) {
                MakeStock(*map, 40, 24, 0.25f, 0.0f);
                map->Heights()[map->Index(ramp.spikeColumn, kSpikeRow)] = surface + probe.offset;
                map->Header().maxZ = 8.0f;
            }
            const PressOutcome expected = PressWithAndWithoutSkips(
                full, quick, table, probe.cutCode, probe.contact, probe.floor);

            // The spike is where the press reaches it.
            ExpectSpikeMet(expected, probe.offset, probe.contact, 1e-5f);

            EXPECT_EQ(full.Codes()[full.Index(ramp.spikeColumn, kSpikeRow)] > ZmapCode::kStock,
                      probe.cutCode != 0 && probe.offset > 1e-4f);
        }
    }
}

// A marking or measuring press that rises along its rows stops once they have risen above
// every cell it reaches. One triangle of a gentle slope up along y, tilted along x or not, over
// flat stock below it, with one spike cell at the low end of a row (on the long edge or on a
// short one) a little above or below the surface there: the rows where the triangle lies lower
// than the spike plus the depth that counts are scanned, so the results are those of a scan of
// every row.
TEST(CutTriangles, RowsOfARisingPressEndOnlyAboveEveryCellItReaches) {
    struct Ramp {
        float tiltX;  // mm per mm along x
        float corners[3][2];
    };
    struct Spike {
        int row;
        float offset;  // above the surface at its centre
        std::uint32_t cutCode;
        float floor;
        bool contact;
    };
    constexpr float kNone = KvZmap2::kNoDepthFloor;
    constexpr float kRise = 0.04f;  // mm per mm along y: 0.01 mm a row
    const Ramp ramps[] = {
        // Rising along the rows, lowest along the long edge.
        {0.0f, {{0.3f, 0.3f}, {8.8f, 0.8f}, {8.8f, 5.3f}}},
        {0.3f, {{0.3f, 0.3f}, {8.8f, 0.8f}, {8.8f, 5.3f}}},
        {-0.3f, {{8.8f, 0.3f}, {0.3f, 0.8f}, {0.3f, 5.3f}}},
        // Falling and rising again, lowest along the short edges: their rows run to the end.
        {0.3f, {{8.8f, 0.3f}, {0.3f, 0.8f}, {8.8f, 5.3f}}},
        {-0.3f, {{0.3f, 0.3f}, {8.8f, 0.8f}, {0.3f, 5.3f}}},
    };
    const Spike spikes[] = {
        {4, 5e-5f, 0x405, -0.1f, false},   {4, 0.3f, 0x405, kNone, false},
        {4, 5e-5f, 0, kNone, true},        {4, -0.05f, 0x405, -0.1f, false},
        {5, 2e-4f, 0x405, 0.5f, false},    {12, 5e-5f, 0x405, -0.1f, false},
        {12, -0.05f, 0x405, -0.1f, false}, {12, 0.3f, 0, kNone, true},
        {12, -0.05f, 0, kNone, true},
    };
    for (const Ramp& ramp : ramps) {
        const auto surface = [&](float x, float y) {
            return 1.0f + kRise * (y - 0.3f) + ramp.tiltX * (x - 0.3f);
        };
        Face3 face;
        Vec3f(&p)[3] = face.p;
        for (int k = 0; k < 3; ++k) {
            const float x = ramp.corners[k][0], y = ramp.corners[k][1];
            p[k] = {x, y, surface(x, y)};
        }
        KvPolFile table;
        ASSERT_EQ(table.AddTriangle(0x20000, p[0], p[1], p[2]), 1);
        // The cell centre of a row inside the triangle by a third of a cell where it is lowest.
        const auto lowestColumn = [&](int row) {
            const float y = static_cast<float>(row) * 0.25f;
            int best = -1;
            for (int i = 0; i < 40; ++i) {
                const float x = static_cast<float>(i) * 0.25f;
                const float bestX = static_cast<float>(best) * 0.25f;
                if (face.Inside(x, y, 0.08) && (best < 0 || surface(x, y) < surface(bestX, y))) {
                    best = i;
                }
            }
            return best;
        };
        for (const Spike& spike : spikes) {
            SCOPED_TRACE(testing::Message()
                         << "tilt " << ramp.tiltX << " from " << ramp.corners[0][0] << ", row "
                         << spike.row << ", spike " << spike.offset << ", code " << spike.cutCode
                         << ", floor " << spike.floor);
            const int column = lowestColumn(spike.row);
            ASSERT_GE(column, 0);
            const float x = static_cast<float>(column) * 0.25f;
            const float y = static_cast<float>(spike.row) * 0.25f;
            KvZmap2 full, quick;
            for (KvZmap2* map : {&full, &quick}) {
                MakeStock(*map, 40, 24, 0.25f, -3.0f);
                map->Heights()[map->Index(column, spike.row)] = surface(x, y) + spike.offset;
                map->Header().maxZ = 10.0f;
            }
            const PressOutcome expected = PressWithAndWithoutSkips(
                full, quick, table, spike.cutCode, spike.contact, spike.floor);
            ExpectSpikeMet(expected, spike.offset, spike.contact, 1e-4f);
        }
    }
}

// A marking or measuring press with a steep face, as a holder's taper: after the row its slope
// is taken on, only the rows and columns where the face lies low enough to meet a cell are read.
// Each face spans many rows and columns and rises 38 mm across them, from a low edge (the long
// edge, a short one, or the middle vertex alone) over stock standing 0.02 mm below that edge.
// One spike cell stands a little above or below the face: inside it at its lowest point, halfway
// up where the face lies far above the stock, or just beside its low edge, where the kernel still
// takes cells up to a twentieth of a column beyond it. Everything comes out as from a scan of
// every row, the depth exactly so above the floor.
TEST(CutTriangles, LaterRowsOfASteepPressAreReadOnlyWhereTheyCanMeetACell) {
    struct Case {
        float corners[3][3];
        // The kernel starts each row at the edge a twenty-fifth of a column beside the first
        // cell and steps on from there, so the spikes inside are met above their offset.
        bool besideOnly = false;
    };
    enum Spot { kLowest, kMiddle, kBeside };
    struct Probe {
        Spot spot;
        float offset;  // of the spike above the face at its centre
        std::uint32_t cutCode;
        float floor;
        bool contact;
    };
    constexpr float kNone = KvZmap2::kNoDepthFloor;
    const Case faces[] = {
        // Low along the long edge, rising along the rows to the right or the left.
        {{{1.1f, 0.6f, 2.0f}, {18.7f, 4.9f, 40.0f}, {1.6f, 9.2f, 2.0f}}},
        {{{18.6f, 0.6f, 2.0f}, {1.3f, 5.3f, 40.0f}, {18.2f, 9.3f, 2.0f}}},
        // Low along a short edge, the face rising diagonally.
        {{{1.2f, 0.7f, 2.0f}, {7.9f, 1.4f, 2.0f}, {17.4f, 9.1f, 40.0f}}},
        // Low at the middle vertex alone, rising along the columns as much as along the rows.
        {{{9.3f, 0.4f, 40.0f}, {1.4f, 4.6f, 2.0f}, {18.9f, 9.4f, 40.0f}}},
        // Low along an edge passing a hundredth of a millimetre beside a column of cell centres,
        // on the face's left or right.
        {{{1.26f, 0.6f, 2.0f}, {18.7f, 5.1f, 40.0f}, {1.26f, 9.3f, 2.0f}}, true},
        {{{15.24f, 0.6f, 2.0f}, {1.3f, 5.1f, 40.0f}, {15.24f, 9.3f, 2.0f}}, true},
    };
    const Probe probes[] = {
        {kLowest, 5e-5f, 0x405, -0.1f, false}, {kLowest, -0.01f, 0x405, -0.1f, false},
        {kLowest, 0.3f, 0x405, kNone, false},  {kLowest, 5e-5f, 0, kNone, true},
        {kMiddle, 5e-5f, 0, kNone, true},      {kMiddle, -0.01f, 0x405, -0.1f, false},
        {kMiddle, 2e-4f, 0x405, 0.5f, false},  {kMiddle, -0.05f, 0, kNone, true},
        {kBeside, 5e-5f, 0x405, -0.1f, false}, {kBeside, -0.01f, 0x405, -0.1f, false},
        {kBeside, 5e-5f, 0, kNone, true},
    };
    constexpr float kPitch = 0.25f;
    constexpr float kStockBelow = 0.02f;
    for (const Case& c : faces) {
        Face3 face;
        const Vec3f(&p)[3] = face.p;
        for (int k = 0; k < 3; ++k) face.p[k] = {c.corners[k][0], c.corners[k][1], c.corners[k][2]};
        const double cx = (p[0][0] + p[1][0] + p[2][0]) / 3, cy = (p[0][1] + p[1][1] + p[2][1]) / 3;
        // The lowest cell inside by a third of a cell, the one nearest the centroid, and the
        // lowest outside the face by less than a twenty-fifth of a cell along its row.
        std::pair<int, int> lowest{-1, -1}, middle{-1, -1}, beside{-1, -1};
        const auto lower = [&](std::pair<int, int> cell, double x, double y) {
            return cell.first < 0 ||
                   face.Height(x, y) < face.Height(cell.first * kPitch, cell.second * kPitch);
        };
        for (int j = 0; j < 40; ++j) {
            for (int i = 0; i < 80; ++i) {
                const double x = i * kPitch, y = j * kPitch;
                const double step = 0.04 * kPitch;
                if (!face.Inside(x, y, 0.0) &&
                    (face.Inside(x - step, y, 0.0) || face.Inside(x + step, y, 0.0)) &&
                    lower(beside, x, y)) {
                    beside = {i, j};
                }
                if (!face.Inside(x, y, 0.08)) continue;
                if (lower(lowest, x, y)) lowest = {i, j};
                if (middle.first < 0 ||
                    std::hypot(x - cx, y - cy) <
                        std::hypot(middle.first * kPitch - cx, middle.second * kPitch - cy)) {
                    middle = {i, j};
                }
            }
        }
        ASSERT_GE(lowest.first, 0);
        KvPolFile table;
        ASSERT_EQ(table.AddTriangle(0x20000, p[0], p[1], p[2]), 1);
        for (const Probe& probe : probes) {
            const auto [column, row] = probe.spot == kLowest   ? lowest
                                       : probe.spot == kMiddle ? middle
                                                               : beside;
            if (column < 0) continue;  // no cell centre lies just beside this face
            if (c.besideOnly && probe.spot != kBeside) continue;
            SCOPED_TRACE(testing::Message()
                         << "face from " << p[0][0] << ", " << p[0][1] << ", spike at " << column
                         << ", " << row << " " << probe.offset << ", code " << probe.cutCode
                         << ", floor " << probe.floor);
            const float spike =
                static_cast<float>(face.Height(column * kPitch, row * kPitch) + probe.offset);
            KvZmap2 full, quick;
            for (KvZmap2* map : {&full, &quick}) {
                MakeStock(*map, 80, 40, kPitch, 2.0f - kStockBelow);
                map->Heights()[map->Index(column, row)] = spike;
                map->Header().maxZ = 45.0f;
            }
            const PressOutcome expected = PressWithAndWithoutSkips(
                full, quick, table, probe.cutCode, probe.contact, probe.floor);
            // Beside the face, the kernel may take the cell at the end of a row or not at all.
            if (probe.spot != kBeside) {
                ExpectSpikeMet(expected, probe.offset, probe.contact, 1e-4f);
            }
        }
    }
}

// Steep faces in every direction and of every shape over cells standing close to the face's plane
// (a little above or below it, under the face and around its edges): the rows and columns left
// out hide nothing from any kind of press.
TEST(CutTriangles, SteepPressesOverCellsNearTheirPlaneHideNothing) {
    constexpr float kPitch = 0.25f;
    constexpr float kNone = KvZmap2::kNoDepthFloor;
    std::mt19937 random(20261216);
    std::uniform_real_distribution<float> x(0.4f, 19.4f), y(0.4f, 9.4f), unit(0.0f, 1.0f);
    for (int round = 0; round < 5000; ++round) {
        // Two corners low and one high, or one low and two high, 10 to 40 mm apart.
        Face3 face;
        Vec3f(&p)[3] = face.p;
        const float low = 2.0f + unit(random), high = low + 10.0f + 30.0f * unit(random);
        const int lowCorners = 1 + static_cast<int>(random() % 2);
        for (int k = 0; k < 3; ++k) p[k] = {x(random), y(random), k < lowCorners ? low : high};
        std::shuffle(std::begin(p), std::end(p), random);
        if (std::fabs(face.Area2()) < 4.0) continue;  // a sliver: not the case here
        KvPolFile table;
        ASSERT_EQ(table.AddTriangle(0x20000, p[0], p[1], p[2]), 1);
        const std::uint32_t cutCode = random() % 2 ? 0x405u : 0u;
        const bool contact = cutCode == 0 && random() % 2;
        const float floors[] = {kNone, -0.1f, -0.03f, 0.0f};
        const float floor = contact ? kNone : floors[random() % 4];
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Stock a little below the low corners, and a few cells within 0.06 mm below to 0.002 mm
        // above the plane no more than `reach` above those corners (under the face, beside it
        // and along its edges): as a holder's taper comes near the material only along its
        // lower edge.
        KvZmap2 full, quick;
        const float stock = low - 0.1f * unit(random);
        for (KvZmap2* map : {&full, &quick}) MakeStock(*map, 80, 40, kPitch, stock);
        const double reach = 0.5 + 2.0 * unit(random);
        for (int placed = 0, tries = 0; placed < 8 && tries < 10000; ++tries) {
            const int i = static_cast<int>(random() % 80), j = static_cast<int>(random() % 40);
            const double plane = face.Height(i * kPitch, j * kPitch);
            // The first two where the face lies lowest.
            if (plane < low || plane > low + (placed < 2 ? 0.05 : reach)) continue;
            const auto height = static_cast<float>(plane - 0.06 + 0.062 * unit(random));
            for (KvZmap2* map : {&full, &quick}) map->Heights()[map->Index(i, j)] = height;
            ++placed;
        }
        for (KvZmap2* map : {&full, &quick}) map->Header().maxZ = 45.0f;
        PressWithAndWithoutSkips(full, quick, table, cutCode, contact, floor);
    }
}

// The clearance solid's triangles (marks 0x10000 alone among bits 16 to 26) keep their depth out
// of the depth output when they cut, but not when they only measure.
TEST(CutTriangles, ClearanceTrianglesDoNotReportTheirDepthWhenCutting) {
    struct Case {
        std::int32_t attribute;
        std::uint32_t cutCode;
        bool reported;
    };
    for (const Case c : {Case{0x10100, 1, false}, Case{0x10100, 0, true}, Case{0x30100, 1, true},
                         Case{0x8010100, 0x401, false}}) {
        SCOPED_TRACE(c.attribute);
        KvZmap2 map;
        MakeStock(map, 3, 3, 1.0f);
        KvPolFile table;
        AddCellPress(table, c.attribute, 8);
        float depth = 0;
        std::int32_t contact = 0;
        EXPECT_FLOAT_EQ(Cut(map, table, c.cutCode, nullptr, nullptr, &depth, nullptr, 0,
                            KvZmap2::kCutNormal, &contact),
                        2.0f);
        EXPECT_EQ(depth, c.reported ? 2.0f : -1000000.0f);
        EXPECT_EQ(contact, 1);
    }
}

// One flat triangle on its own hands out the largest height above it, from the depth it is
// given: 2 from the stock at 10 over a press at 8, unless the depth given is larger, or the
// triangle is the clearance solid's in a cut.
TEST(CutFlatTriangle, HandsOutTheDepthFromTheDepthGiven) {
    struct Case {
        std::int32_t attribute;
        std::uint32_t cutCode;
        float given;
        float handedOut;
    };
    for (const Case c : {Case{0x100, 1, 0.0f, 2.0f}, Case{0x100, 0, -5.0f, 2.0f},
                         Case{0x100, 1, 3.5f, 3.5f}, Case{0x10100, 1, 0.0f, 0.0f}}) {
        SCOPED_TRACE(testing::Message()
                     << c.attribute << " cut " << c.cutCode << " given " << c.given);
        KvZmap2 map;
        MakeStock(map, 3, 3, 1.0f);
        KvPolFile table;
        AddCellPress(table, c.attribute, 8);
        float depth = c.given;
        std::uint32_t flags = 0;
        std::int32_t hard = 0;
        EXPECT_EQ(
            map.CutFlatTriangle(table.Record(0), static_cast<std::uint32_t>(c.attribute), c.cutCode,
                                KvZmap2::kCutNormal, 0.0f, &depth, &flags, nullptr, nullptr, &hard),
            2.0);
        EXPECT_EQ(depth, c.handedOut);
        EXPECT_EQ(map.Heights()[map.Index(1, 1)], c.cutCode == 0 ? kZmap2CutTop : 8.0f);
    }
}

TEST(CutTriangles, AnEmptyTableOrAMapWithoutGridOnlyResetsTheOutputs) {
    KvZmap2 noGrid;
    KvZmap2 map;
    MakeStock(map, 3, 3, 1.0f);
    KvPolFile empty;
    KvPolFile press;
    AddRectangle(press, 0, 0.5f, 0.5f, 1.5f, 1.5f, 8, 8);
    for (auto [target, table] : {std::pair{&map, &empty}, std::pair{&noGrid, &press}}) {
        KvCutStats stats;
        stats.values.fill(5.0f);
        float depth = 0;
        std::uint32_t flags = 0x30;
        std::int32_t hard = 9;
        EXPECT_EQ(Cut(*target, *table, 1, &flags, &stats, &depth, &hard), 0.0f);
        EXPECT_EQ(depth, -1000000.0f);
        EXPECT_EQ(flags, 0x30u);
        EXPECT_EQ(hard, 0);
        for (std::size_t k = 0; k < KvCutStats::kSize; ++k) {
            const bool callers = k <= KvCutStats::kHalfBand || k == KvCutStats::kCallerValue ||
                                 k == KvCutStats::kLayerThickness;
            EXPECT_EQ(stats[k], callers ? 5.0f : 0.0f) << k;
        }
    }
    EXPECT_EQ(map.Heights()[map.Index(1, 1)], kZmap2CutTop);
}

}  // namespace

// The tile maxima the simulation asks before it presses a holder in: an upper bound of the
// cells in the box at every moment, and the true maximum again after cuts lowered the cells,
// whatever wrote them.
TEST(KvZmap2Tiles, HighestInBoxFollowsCutsAndWrites) {
    KvZmap2 map;
    MakeStock(map, 100, 80, 0.5f);  // 50 x 40 mm, four tiles by three
    EXPECT_EQ(map.HighestInBox(10, 10, 12, 12, -1000), kZmap2CutTop);
    EXPECT_EQ(map.HighestInBox(-30, -30, -20, -20, -1000), -1000000.0f) << "beside the grid";

    // A cut lowers a band to 4 mm: a tile still at the top stands as it was until it is in the
    // way; asked below it, the tile is read again.
    KvPolFile table;
    AddRectangle(table, 0, 0, 0, 49.9f, 20.0f, 4.0f, 4.0f);
    ASSERT_GT(Cut(map, table), 0.0f);
    EXPECT_GE(map.HighestInBox(5, 5, 6, 6, kZmap2CutTop), 4.0f) << "an upper bound";
    EXPECT_EQ(map.HighestInBox(5, 5, 6, 6, 3.0f), 4.0f);
    EXPECT_EQ(map.HighestInBox(5, 5, 6, 30, 3.0f), kZmap2CutTop)
        << "the box reaches the uncut part";

    // A cell raised through Heights(), then one merged in: both seen at once.
    map.Heights()[map.Index(10, 10)] = 25.0f;
    EXPECT_EQ(map.HighestInBox(5, 5, 6, 6, 3.0f), 25.0f);
    map.MergeCell(12, 12, 30.0f, ZmapCode::kStock);
    EXPECT_EQ(map.HighestInBox(5, 5, 6, 6, 3.0f), 30.0f);
    EXPECT_EQ(map.HighestInBox(40, 5, 45, 6, 3.0f), 4.0f) << "another tile, lowered";
}

// Settled after a cut, the tiles tell their cells' true maximum even to a question that takes
// them as they stand: threads that only ask then have nothing to read again.
TEST(KvZmap2Tiles, SettledTilesHoldTheirCellsMaximum) {
    KvZmap2 map;
    MakeStock(map, 100, 80, 0.5f);
    EXPECT_EQ(map.HighestInBox(10, 10, 12, 12, -1000), kZmap2CutTop);
    KvPolFile table;
    AddRectangle(table, 0, 0, 0, 49.9f, 20.0f, 4.0f, 4.0f);
    ASSERT_GT(Cut(map, table), 0.0f);
    EXPECT_EQ(map.HighestInBox(5, 5, 6, 6, kZmap2CutTop), kZmap2CutTop) << "as it stood";
    map.SettleTiles();
    EXPECT_EQ(map.HighestInBox(5, 5, 6, 6, kZmap2CutTop), 4.0f);
    EXPECT_EQ(map.HighestInBox(5, 5, 6, 30, kZmap2CutTop), kZmap2CutTop)
        << "the box reaches the uncut part";
}

// A tile read again after a cut finds its highest cell wherever it lies: here in the last tile
// of a map 99 cells wide, three cells wide itself, beside a cell that is not a number.
TEST(KvZmap2Tiles, TileReadAgainFindsItsHighestCellInANarrowLastTile) {
    KvZmap2 map;
    MakeStock(map, 99, 40, 0.5f, 5.0f);  // the last tile holds columns 96 to 98
    map.Heights()[map.Index(96, 3)] = 6.0f;
    map.Heights()[map.Index(97, 7)] = std::numeric_limits<float>::quiet_NaN();
    map.Heights()[map.Index(98, 5)] = 7.0f;
    map.Heights()[map.Index(96, 10)] = 9.0f;
    EXPECT_EQ(map.HighestInBox(48, 0, 49, 10, -1000), 9.0f);

    // The cut lowers the highest cell to 4 mm: asked below the old maximum, the tile is read
    // again and its highest cell is the one in its last column.
    KvPolFile table;
    AddRectangle(table, 0, 47.9f, 4.9f, 48.1f, 5.1f, 4.0f, 4.0f);
    ASSERT_GT(Cut(map, table), 0.0f);
    EXPECT_EQ(std::as_const(map).Heights()[map.Index(96, 10)], 4.0f);
    EXPECT_EQ(map.HighestInBox(48, 0, 49, 10, 3.0f), 7.0f);
}

// A box that walks along rows as a solid over a raster does, asked with the bound kept from the
// box before: whatever the cuts, writes and jumps in between, the answer is never below a cell
// whose centre lies in the box widened by a cell (counted here from the heights themselves),
// and above `enough` it is the tiles' true maximum, as the plain question answers.
TEST(KvZmap2Tiles, ABoundKeptFromTheLastBoxStillCoversEveryCellOfTheNext) {
    constexpr int kNx = 230, kNy = 170;  // tiles of 32 cells: the last ones narrow
    constexpr float kCell = 0.5f;
    KvZmap2 map;
    MakeStock(map, kNx, kNy, kCell);
    std::mt19937 random(75);
    // Low ground with a few high spots: some boxes hold one, others none.
    std::uniform_real_distribution<float> height(0.0f, 4.0f), spot(6.0f, 10.0f);
    std::bernoulli_distribution isSpot(0.0005);
    for (float& h : map.Heights()) h = isSpot(random) ? spot(random) : height(random);

    auto cellsMax = [&](float x0, float y0, float x1, float y1) {
        float top = -1000000.0f;
        const std::span<const float> heights = std::as_const(map).Heights();
        for (int iy = 0; iy < kNy; ++iy) {
            for (int ix = 0; ix < kNx; ++ix) {
                const float x = static_cast<float>(ix) * kCell, y = static_cast<float>(iy) * kCell;
                if (x < x0 - kCell || x > x1 + kCell || y < y0 - kCell || y > y1 + kCell) continue;
                top = std::max(top, heights[static_cast<std::size_t>(map.Index(ix, iy))]);
            }
        }
        return top;
    };

    KvZmap2::BoxBound bound;
    std::uniform_real_distribution<float> step(0.0f, 2.5f), place(0.0f, 100.0f), size(4.0f, 30.0f),
        limit(5.0f, 11.0f);
    std::uniform_int_distribution<int> event(0, 19);
    float x = 0.0f, y = 10.0f, direction = 1.0f;
    int above = 0, below = 0;
    for (int move = 0; move < 600; ++move) {
        switch (event(random)) {
            case 0: {  // a cut lowers a patch: the tiles stay, marked
                KvPolFile table;
                const float px = place(random), py = place(random) * 0.7f;
                const float z = height(random) * 0.8f;
                AddRectangle(table, 0, px, py, px + 6.0f, py + 6.0f, z, z + 1.0f);
                Cut(map, table);
                break;
            }
            case 1:  // a cell under the box raised through Heights(): every tile is read again
                map.Heights()[map.Index(static_cast<int>(x / kCell) + 2,
                                        static_cast<int>(y / kCell) + 2)] = 12.0f + move * 0.01f;
                break;
            case 2:  // the next row, the other way, or a jump across the map
                y = place(random) * 0.7f;
                x = place(random);
                direction = -direction;
                break;
            default:
                x = std::clamp(x + direction * step(random), 0.0f, 100.0f);
                y = std::clamp(y + step(random) - 1.25f, 0.0f, 70.0f);
        }
        const float w = size(random), h = size(random) * 0.5f;
        const float enough = limit(random);
        const float kept = map.HighestInBox(x, y, x + w, y + h, enough, bound);
        const float cells = cellsMax(x, y, x + w, y + h);
        ASSERT_GE(kept, cells) << "move " << move << " box " << x << ", " << y;
        if (kept > enough) {
            ++above;
            EXPECT_EQ(kept, map.HighestInBox(x, y, x + w, y + h, enough)) << "move " << move;
        } else {
            ++below;
        }
    }
    // Both answers were given often enough to mean something.
    EXPECT_GT(above, 30);
    EXPECT_GT(below, 30);
}

// The box moved by a tile each way takes in a tile holding a spot above the rest: read, though
// every tile it shares with the box before lies under the bound kept.
TEST(KvZmap2Tiles, ABoxMovedByATileReadsTheTileItGains) {
    KvZmap2 map;
    MakeStock(map, 230, 170, 0.5f, 1.0f);  // tiles of 16 mm
    // Outside the tiles of the first box (columns and rows 2 and 3), one beside each side.
    const struct {
        const char* side;
        float dx, dy;
        int spotX, spotY;  // cell
    } cases[] = {
        {"left", -16.0f, 0.0f, 40, 90},
        {"right", 16.0f, 0.0f, 140, 90},
        {"below", 0.0f, -16.0f, 90, 40},
        {"above", 0.0f, 16.0f, 90, 140},
    };
    for (const auto& c : cases) map.Heights()[map.Index(c.spotX, c.spotY)] = 8.0f;
    for (const auto& c : cases) {
        KvZmap2::BoxBound bound;
        EXPECT_EQ(map.HighestInBox(40.0f, 40.0f, 60.0f, 56.0f, 5.0f, bound), 1.0f) << c.side;
        EXPECT_EQ(
            map.HighestInBox(40.0f + c.dx, 40.0f + c.dy, 60.0f + c.dx, 56.0f + c.dy, 5.0f, bound),
            8.0f)
            << c.side;
    }
}

// The kernel reaches the first column from triangles before the grid, a cell beyond their
// edge, where a gentle triangle lies lower by its slope: a cell there is held to a floor lower
// by that much. Pitch 1, slope limit 1: the step at 10 holds the cells to about 9.9, those of
// the first column to about 8.8; a cell at 9.5 is listed in the first column only.
TEST(KvZmap2Tiles, AFloorHoldsTheFirstColumnLowerByWhatTheKernelReachesFromBeforeTheGrid) {
    KvZmap2 map;
    MakeStock(map, 40, 12, 1.0f, 0.0f);
    map.Heights()[map.Index(0, 5)] = 9.5f;
    map.Heights()[map.Index(1, 5)] = 9.5f;
    map.Heights()[map.Index(0, 8)] = 8.5f;  // below the first column's floor too
    const KvZmap2::FloorStep steps[] = {{3.0, 10.0}};
    KvZmap2::CellsAbove above;
    // A move 2 mm before the grid: the first two columns lie within the step's radius.
    ASSERT_TRUE(map.ListCellsAboveFloor(-2.0f, 3.0f, -2.0f, 7.0f, steps, 1.0, above));
    EXPECT_TRUE(above.complete);
    EXPECT_EQ(above.cells, (std::vector<std::array<int, 2>>{{0, 5}}));
}
