// The display mesh of a Z-map: polygons, their codes, coarse blocks, the comparison against a
// second map, and picking.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "geometry/KvZmap2.h"
#include "geometry/KvZmapPolygon.h"

namespace {

// A map of nx x ny cells of pitch 1 at the origin, every cell code 1 at height 10, base 0.
void MakeGrid(KvZmap2& map, int nx, int ny, float height = 10.0f) {
    KvZmapHeader& h = map.Header();
    h.nx = nx;
    h.ny = ny;
    h.pitchX = h.pitchY = 1.0f;
    h.originX = h.originY = 0.0f;
    h.baseZ = 0.0f;
    ASSERT_EQ(map.Allocate(1, 1, height), 1);
}

void SetCell(KvZmap2& map, int ix, int iy, std::uint16_t code, float height) {
    map.Codes()[map.Index(ix, iy)] = code;
    map.Heights()[map.Index(ix, iy)] = height;
}

int CountKind(std::span<const KvZmapItem> items, bool quad) {
    return static_cast<int>(std::count_if(items.begin(), items.end(),
                                          [&](const auto& i) { return (i.quad != 0) == quad; }));
}

TEST(KvZmapPolygonTest, FlatTwoByTwoGivesTopBottomAndTheFirstColumnAndRowWalls) {
    KvZmap2 map;
    MakeGrid(map, 2, 2);
    map.Header().defaultCode = 1;
    KvZmapPolygon mesh(map);
    EXPECT_EQ(mesh.BuildMesh({}, false), 4);
    ASSERT_EQ(CountKind(mesh.Items(), true), 4);
    EXPECT_EQ(map.Header().displayPolygonCount, 4);
    const auto items = mesh.Items();
    // Top over the four cells, bottom on the base, then the walls of x = 0 and of y = 0.
    EXPECT_EQ(items[0].lower, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(items[1].lower, (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
    for (int k : {2, 3}) {
        EXPECT_EQ(items[k].lower, (std::array<std::uint8_t, 4>{0, 0, 1, 1}));
    }
    for (int k = 0; k < 4; ++k) {
        const Vec3d p = mesh.VertexPosition(items[2].cell[k], items[2].lower[k], nullptr);
        EXPECT_EQ(p[0], 0.0) << "the first column's wall";
    }
    for (int k = 0; k < 4; ++k) {
        const Vec3d p = mesh.VertexPosition(items[3].cell[k], items[3].lower[k], nullptr);
        EXPECT_EQ(p[1], 0.0) << "the first row's wall";
    }
    EXPECT_EQ(mesh.BuildMesh({}, true), 3) << "no bottom face";
}

TEST(KvZmapPolygonTest, DifferingTopCodesSplitIntoTrianglesWithMergedCodes) {
    KvZmap2 map;
    MakeGrid(map, 2, 2);
    SetCell(map, 1, 1, ZmapCode::kHard, 12.0f);  // corner D
    KvZmapPolygon mesh(map);
    ASSERT_GT(mesh.BuildMesh({}, true), 0);
    const auto items = mesh.Items();
    ASSERT_EQ(items[0].quad, 0);
    ASSERT_EQ(items[1].quad, 0);
    const auto hasD = [&](const KvZmapItem& t) {
        return std::find(t.cell.begin(), t.cell.begin() + 3, 3) != t.cell.begin() + 3;
    };
    for (int k : {0, 1}) {
        EXPECT_EQ(items[k].code, hasD(items[k]) ? ZmapCode::kHard : ZmapCode::kStock);
    }
    EXPECT_NE(hasD(items[0]), hasD(items[1]));
}

TEST(KvZmapPolygonTest, AMarkedTopCornerColoursItsWall) {
    KvZmap2 map;
    MakeGrid(map, 2, 2);
    map.Header().defaultCode = 1;
    SetCell(map, 0, 0, 0x401, 10.0f);
    KvZmapPolygon mesh(map);
    ASSERT_GT(mesh.BuildMesh({}, true), 0);
    bool found = false;
    for (const KvZmapItem& item : mesh.Items()) {
        const int n = item.quad ? 4 : 3;
        const bool lowerVertex =
            std::any_of(item.lower.begin(), item.lower.begin() + n, [](auto v) { return v != 0; });
        const bool touchesA =
            std::find(item.cell.begin(), item.cell.begin() + n, 0) != item.cell.begin() + n;
        if (lowerVertex && touchesA && item.lower[0] == 0 && item.code == 0x401) found = true;
    }
    EXPECT_TRUE(found);
}

TEST(KvZmapPolygonTest, CoarseStepBlocksAndMarksCarriedToTheCorner) {
    KvZmap2 map;
    MakeGrid(map, 101, 21);
    map.Header().pitchX = 0.5f;
    SetCell(map, 5, 0, 0x101, 10.0f);  // inside the first block, not at a corner
    KvZmapPolygon mesh(map);
    ASSERT_GT(mesh.BuildMesh({10, false}, true), 0);
    EXPECT_FLOAT_EQ(mesh.CellSize(), 11 * 0.5f);
    // The first block spans columns 0 .. 11 and rows 0 .. 3; its marked corner splits its top.
    std::vector<std::int32_t> firstBlock;
    for (int i : {0, 1}) {
        const KvZmapItem& item = mesh.Items()[i];
        firstBlock.insert(firstBlock.end(), item.cell.begin(), item.cell.begin() + 3);
    }
    for (std::int32_t corner : {0, 11, 3 * 101, 3 * 101 + 11}) {
        EXPECT_NE(std::find(firstBlock.begin(), firstBlock.end(), corner), firstBlock.end())
            << corner;
    }
    bool marked = std::any_of(mesh.Items().begin(), mesh.Items().end(),
                              [](const KvZmapItem& i) { return i.code == 0x101; });
    EXPECT_TRUE(marked);
    EXPECT_LE(mesh.Items().size(), mesh.Capacity());
}

TEST(KvZmapPolygonTest, RangesThatBuildNothing) {
    KvZmap2 map;
    MakeGrid(map, 10, 10);
    KvZmapPolygon mesh(map);
    EXPECT_EQ(mesh.BuildMesh({0, true, 3.0, 3.2, 0.0, 9.0}, false), 0) << "one column";
    EXPECT_EQ(mesh.BuildMesh({0, true, 20.0, 30.0, 0.0, 9.0}, false), 0) << "beyond the grid";
    EXPECT_EQ(mesh.BuildMesh({0, true, -5.0, 2.0, -5.0, 50.0}, false), 2 * 2 * 9 + 2 * 9 + 2 * 2)
        << "columns 0 .. 2, rows 0 .. 9: tops, bottoms, both end columns, both end rows";
    map.Header().pitchY = 0.0f;
    EXPECT_EQ(mesh.BuildMesh({}, false), 0);
    EXPECT_TRUE(mesh.Items().empty());
    EXPECT_EQ(map.Header().displayPolygonCount, 0);
}

struct CompareCase {
    const char* name;
    float above;  // this map's height over the second's at corner A
    bool hide;
    std::uint16_t expected;  // A's code in the mesh; 0: A is not part of any polygon
};

TEST(KvZmapPolygonTest, ComparisonCodesByHeightDifference) {
    const CompareCase cases[] = {
        {"within the tolerance", 0.03f, false, 115},
        {"within the tolerance, hidden", 0.03f, true, 0},
        {"above the tolerance", 0.1f, false, 1},
        {"below, stock", -0.2f, false, 0},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.name);
        KvZmap2 work, product;
        MakeGrid(work, 3, 3, 11.0f);
        MakeGrid(product, 3, 3, 10.0f);
        SetCell(work, 0, 0, 1, 10.0f + c.above);
        KvZmapPolygon mesh(work);
        mesh.BuildCompareMesh(product, 0, c.hide, 0.05, {});
        EXPECT_TRUE(mesh.IsCompare());
        bool usesA = false;
        for (const KvZmapItem& item : mesh.Items()) {
            const int n = item.quad ? 4 : 3;
            for (int k = 0; k < n; ++k) {
                if (item.cell[k] == 0 && item.lower[k] == 0) {
                    usesA = true;
                    if (c.expected != 0 && item.quad) {
                        EXPECT_EQ(item.code, c.expected);
                    }
                }
            }
        }
        EXPECT_EQ(usesA, c.expected != 0);
    }
}

TEST(KvZmapPolygonTest, PickFindsTheNearestPolygonAndItsCell) {
    KvZmap2 map;
    MakeGrid(map, 4, 4);
    SetCell(map, 2, 1, 0x102, 10.0f);
    KvZmapPolygon mesh(map);
    KvMatrix4 top;  // looking down Z
    double depth = 0.01;
    std::array<Vec3d, 3> triangle{};
    std::uint16_t code = 0;
    EXPECT_FALSE(mesh.Pick(nullptr, top, {1.5, 1.5, 0.0}, depth, triangle, code));
    EXPECT_EQ(depth, -1e10);

    ASSERT_GT(mesh.BuildMesh({}, false), 0);
    depth = 0.01;
    ASSERT_TRUE(mesh.Pick(nullptr, top, {2.3, 1.4, 0.0}, depth, triangle, code));
    EXPECT_DOUBLE_EQ(depth, 10.0) << "the top, not the bottom";
    EXPECT_EQ(code, 0x102);
    for (const Vec3d& v : triangle) {
        EXPECT_GE(v[0], 2.0);
        EXPECT_LE(v[0], 3.0);
    }
    depth = 0.01;
    EXPECT_FALSE(mesh.Pick(nullptr, top, {7.0, 1.4, 0.0}, depth, triangle, code));

    // From below the bottom face is nearest.
    KvMatrix4 below;
    below.SetRotation(180.0, 1);
    depth = 0.01;
    ASSERT_TRUE(mesh.Pick(nullptr, below, {2.3, 1.4, 0.0}, depth, triangle, code));
    EXPECT_NEAR(depth, 0.0, 1e-9);
}

TEST(KvZmapPolygonTest, PickOnASharedVertexTakesTheHigherThenTheLaterItem) {
    KvZmap2 map;
    MakeGrid(map, 3, 2);
    KvZmapPolygon mesh(map);
    mesh.BuildMesh({0, true, 0.0, 0.0, 0.0, 0.0}, false);  // empty, keeps capacity at 0
    KvZmap2 big;
    MakeGrid(big, 3, 3);
    KvZmapPolygon tri(big);
    ASSERT_GT(tri.BuildMesh({}, true), 0);  // room for hand-made items
    tri.Clear();
    SetCell(big, 2, 0, 1, 14.0f);
    ASSERT_EQ(tri.AddTriangle(7, {0, 1, 3}, {0, 0, 0}), 1);  // mean z 10
    ASSERT_EQ(tri.AddTriangle(8, {1, 2, 4}, {0, 0, 0}), 1);  // mean z 11.33
    ASSERT_EQ(tri.AddTriangle(9, {4, 1, 5}, {0, 0, 0}), 1);  // mean z 10, after the higher one
    KvMatrix4 top;
    double depth = 0.01;
    std::array<Vec3d, 3> triangle{};
    std::uint16_t code = 0;
    ASSERT_TRUE(tri.Pick(nullptr, top, {1.0, 0.0, 0.0}, depth, triangle, code));
    EXPECT_NEAR(depth, 34.0 / 3.0, 1e-6);
    EXPECT_EQ(triangle[1], (Vec3d{2.0, 0.0, 14.0}));

    SetCell(big, 2, 0, 1, 10.0f);
    depth = 0.01;
    ASSERT_TRUE(tri.Pick(nullptr, top, {1.0, 0.0, 0.0}, depth, triangle, code));
    EXPECT_EQ(triangle[0], (Vec3d{1.0, 1.0, 10.0})) << "the last of equal depth";
}

// A grid large enough to be built in bands of columns on threads of their own gives the items of
// one pass over its columns: every block's top once, in column order, with its base and the
// walls of the four sides, and the count in the header.
TEST(KvZmapPolygonTest, ALargeGridGivesEveryBlockOnceInColumnOrder) {
    KvZmap2 map;
    MakeGrid(map, 300, 200);
    map.Header().defaultCode = 1;
    KvZmapPolygon mesh(map);
    const int across = 299, down = 199;
    const int expected = 2 * across * down + 2 * across + 2 * down;
    EXPECT_EQ(mesh.BuildMesh({}, false), expected);
    EXPECT_EQ(map.Header().displayPolygonCount, expected);
    std::vector<std::int32_t> tops;
    int bases = 0;
    for (const KvZmapItem& item : mesh.Items()) {
        if (item.lower == std::array<std::uint8_t, 4>{0, 0, 0, 0}) tops.push_back(item.cell[0]);
        bases += item.lower == std::array<std::uint8_t, 4>{1, 1, 1, 1};
    }
    ASSERT_EQ(tops.size(), static_cast<std::size_t>(across * down));
    std::size_t k = 0;
    for (int x = 0; x < across; ++x) {
        for (int y = 0; y < down; ++y, ++k) {
            ASSERT_EQ(tops[k], x + y * 300) << x << ", " << y;
        }
    }
    EXPECT_EQ(bases, across * down);
    // Built again, the same.
    const std::vector<KvZmapItem> first(mesh.Items().begin(), mesh.Items().end());
    EXPECT_EQ(mesh.BuildMesh({}, false), expected);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), mesh.Items().begin(), mesh.Items().end(),
                           [](const KvZmapItem& a, const KvZmapItem& b) {
                               return a.cell == b.cell && a.lower == b.lower && a.code == b.code &&
                                      a.quad == b.quad;
                           }));
    EXPECT_EQ(map.Header().displayPolygonCount, expected);
}

}  // namespace
