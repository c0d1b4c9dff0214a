// Box and cylinder stock: the grid each anchor and the split give, the cells a cylinder fills,
// volumes against the analytic ones, and sizes and pitches that give no grid.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "geometry/KvZmap2.h"
#include "project/KvStockMap.h"
#include "tests/support/ZmapVolume.h"

namespace {

using SS = KvStockShape;

SS StockBox(double x, double y, double z, double pitch, int anchor = SS::kLeftBottom) {
    SS stock;
    stock.size = {x, y, z};
    stock.pitch = pitch;
    stock.anchor = anchor;
    return stock;
}

SS StockCylinder(double diameter, double height, double pitch, int anchor) {
    SS stock;
    stock.shape = SS::kCylinder;
    stock.diameter = diameter;
    stock.height = height;
    stock.pitch = pitch;
    stock.anchor = anchor;
    return stock;
}

TEST(KvStockMapTest, EachAnchorPlacesTheFootprint) {
    struct Case {
        int anchor;
        double originX, originY;
    };
    // A box 100 x 50 x 20 with its home at (10, 20, 0).
    const Case cases[] = {{SS::kLeftBottom, 10, 20},
                          {SS::kCentre, -40, -5},
                          {SS::kLeftTop, 10, -30},
                          {SS::kRightTop, -90, -30},
                          {SS::kRightBottom, -90, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        SS stock = StockBox(100, 50, 20, 1, c.anchor);
        stock.home = {10, 20, 0};
        KvZmap2 map;
        ASSERT_EQ(BuildStockMap(stock, map), KvStockBuild::kBuilt);
        const KvZmapHeader& h = map.Header();
        EXPECT_EQ(h.nx, 101);
        EXPECT_EQ(h.ny, 51);
        EXPECT_FLOAT_EQ(h.originX, c.originX);
        EXPECT_FLOAT_EQ(h.originY, c.originY);
        EXPECT_FLOAT_EQ(h.baseZ, 0);
        EXPECT_FLOAT_EQ(h.minZ, 0);
        EXPECT_FLOAT_EQ(h.maxZ, 20);
        EXPECT_EQ(h.defaultCode, ZmapCode::kStock);
        EXPECT_EQ(std::ranges::count(map.Codes(), ZmapCode::kStock), 101 * 51);
        EXPECT_EQ(std::ranges::count(map.Heights(), 20.0f), 101 * 51);
    }
}

// The split reaches the plus size one way and the minus size the other, whatever the anchor.
TEST(KvStockMapTest, ASplitBoxReachesBothWaysFromHome) {
    SS stock = StockBox(30, 10, 5, 1, SS::kRightTop);
    stock.split = true;
    stock.minus = {20, 4, 0};
    stock.home = {100, 0, 2};
    KvZmap2 map;
    ASSERT_EQ(BuildStockMap(stock, map), KvStockBuild::kBuilt);
    EXPECT_EQ(map.Header().nx, 51);
    EXPECT_EQ(map.Header().ny, 15);
    EXPECT_FLOAT_EQ(map.Header().originX, 80);
    EXPECT_FLOAT_EQ(map.Header().originY, -4);
    EXPECT_FLOAT_EQ(map.Header().maxZ, 7);
}

TEST(KvStockMapTest, ACylinderFillsTheCellsOfItsDisc) {
    KvZmap2 map;
    ASSERT_EQ(BuildStockMap(StockCylinder(10, 5, 1, SS::kCentre), map), KvStockBuild::kBuilt);
    const KvZmapHeader& h = map.Header();
    EXPECT_EQ(h.nx, 11);
    EXPECT_EQ(h.ny, 11);
    EXPECT_FLOAT_EQ(h.originX, -5);
    EXPECT_FLOAT_EQ(h.originY, -5);
    // The centre and the four cells on the rim along the axes are in, the corners out.
    for (auto [ix, iy] : {std::pair{5, 5}, {0, 5}, {10, 5}, {5, 0}, {5, 10}}) {
        EXPECT_EQ(map.Codes()[map.Index(ix, iy)], ZmapCode::kStock) << ix << " " << iy;
        EXPECT_FLOAT_EQ(map.Heights()[map.Index(ix, iy)], 5);
    }
    for (auto [ix, iy] : {std::pair{0, 0}, {10, 0}, {0, 10}, {10, 10}}) {
        EXPECT_EQ(map.Codes()[map.Index(ix, iy)], ZmapCode::kEmpty) << ix << " " << iy;
        EXPECT_FLOAT_EQ(map.Heights()[map.Index(ix, iy)], 0);
    }
}

// Each cell stands for a pitch square round its centre: the volume is the shape's within a rim
// of one pitch round its footprint.
TEST(KvStockMapTest, VolumesMatchTheAnalyticOnesWithinThePitch) {
    const double pitch = 0.5;
    KvZmap2 box;
    ASSERT_EQ(BuildStockMap(StockBox(40, 25, 12, pitch), box), KvStockBuild::kBuilt);
    EXPECT_NEAR(vqtest::MaterialVolume(box), 40 * 25 * 12,
                (2 * (40 + 25) + 4 * pitch) * pitch * 12);

    KvZmap2 cylinder;
    SS stock = StockCylinder(40, 12, pitch, SS::kCentre);
    stock.home = {3, -7, 2};
    ASSERT_EQ(BuildStockMap(stock, cylinder), KvStockBuild::kBuilt);
    const double disc = std::numbers::pi * 20 * 20;
    EXPECT_NEAR(vqtest::MaterialVolume(cylinder), disc * 12,
                2 * std::numbers::pi * 20 * pitch * 12);
    EXPECT_FLOAT_EQ(cylinder.Header().baseZ, 2);
    EXPECT_FLOAT_EQ(cylinder.Header().maxZ, 14);
}

// Refused shapes leave the map as it was; counts past any grid are refused, not wrapped.
TEST(KvStockMapTest, SizesAndPitchesWithoutAGridAreRefused) {
    struct Case {
        SS stock;
        KvStockBuild expected;
    };
    const Case cases[] = {
        {StockBox(0.05, 10, 10, 1), KvStockBuild::kSizeWrong},
        {StockBox(10, 10, 0, 1), KvStockBuild::kSizeWrong},
        {StockCylinder(10, 0.09, 1, SS::kCentre), KvStockBuild::kSizeWrong},
        {StockBox(10, 10, 10, 0), KvStockBuild::kSizeWrong},
        {StockBox(10, 10, 10, -1), KvStockBuild::kSizeWrong},
        // 20001 x 20001 cells: past the cell limit, each count well inside 32 bits.
        {StockBox(2000, 2000, 10, 0.1), KvStockBuild::kTooLarge},
        // 10^10 cells along X alone.
        {StockBox(1e6, 1, 10, 0.0001), KvStockBuild::kTooLarge},
    };
    KvZmap2 map;
    ASSERT_EQ(BuildStockMap(StockBox(10, 10, 10, 1), map), KvStockBuild::kBuilt);
    for (const Case& c : cases) {
        EXPECT_EQ(BuildStockMap(c.stock, map), c.expected);
        EXPECT_EQ(map.Header().nx, 11);
        EXPECT_TRUE(map.HasGrid());
    }
    const KvStockGrid wide = StockGrid(StockBox(1e6, 1e6, 10, 0.0001));
    EXPECT_GT(wide.nx, std::int64_t{INT32_MAX});
}

}  // namespace
