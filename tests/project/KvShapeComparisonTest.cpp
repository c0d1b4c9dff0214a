#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "geometry/KvZmap2.h"
#include "project/KvShapeComparison.h"
#include "tests/support/TestContext.h"

namespace {

constexpr float kPitch = 0.5f;

// A block 20 x 10 mm, 10 mm high, on the 0.5 mm pitch.
void Block(KvZmap2& map, float height = 10) {
    ASSERT_EQ(map.CreateBox(1, 20, 10, height, kPitch, 0, 0, 0, 0), 1);
}

void SetHeight(KvZmap2& map, int ix, int iy, float height) {
    map.Heights()[static_cast<std::size_t>(map.Index(ix, iy))] = height;
}

std::uint16_t CodeOf(const KvZmap2& map, int ix, int iy) {
    return map.Codes()[static_cast<std::size_t>(map.Index(ix, iy))];
}

TEST(KvShapeComparison, DeviationsOfTheWorkFromTheProduct) {
    struct Case {
        const char* name;
        float cut;        // the work's height in a 4-cell-wide groove at column 20 (10: none)
        int ignoreSteps;  // WORK-CK-EGNORE
        double minimum;
        double maximum;
    };
    const Case cases[] = {
        {"identical maps", 10, 1, 0, 0},
        // Without the step rule the groove's floor counts as it is.
        {"a groove, steps counted", 9.8, 0, -0.2, 0},
        // A step of 0.2 mm on a 0.5 mm pitch is less than a pitch: counted whole.
        {"a shallow groove", 9.8, 1, -0.2, 0},
        // A step of 1 mm (two pitches): the floor's deviation is halved next to it.
        {"a step of two pitches", 9, 1, -0.5, 0},
        // A step of 3.5 mm (seven pitches) is a wall: no deviation beside it.
        {"a wall", 6.5, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvZmap2 work, product;
        Block(work);
        Block(product);
        for (int ix = 19; ix < 21; ++ix) {
            for (int iy = 0; iy < work.Header().ny; ++iy) SetHeight(work, ix, iy, c.cut);
        }
        KvShapeCompareSettings settings;
        settings.ignoreSteps = c.ignoreSteps;
        const KvShapeComparison result = CompareShapes(work, product, settings);
        ASSERT_TRUE(result.done);
        EXPECT_NEAR(result.minimum, c.minimum, 1e-5);
        EXPECT_NEAR(result.maximum, c.maximum, 1e-5);
        EXPECT_EQ(CodeOf(work, 0, 0), 3) << "away from the groove: the tolerance band";
    }
}

// Cells of each comparison code 1 to 5 (index 0 counts the cells with any other code).
std::array<int, 6> BandCounts(const KvZmap2& map) {
    std::array<int, 6> counts{};
    for (std::uint16_t code : map.Codes()) ++counts[code >= 1 && code <= 5 ? code : 0];
    return counts;
}

// Every compared cell takes the code of its deviation's band: identical maps are all within
// the tolerance, and steps of known heights fill the bands they fall in.
TEST(KvShapeComparison, EachCellTakesTheBandOfItsDeviation) {
    KvZmap2 work, product;
    Block(work);
    Block(product);
    const int cells = work.Header().nx * work.Header().ny;
    ASSERT_TRUE(CompareShapes(work, product, {}).done);
    EXPECT_EQ(BandCounts(work), (std::array<int, 6>{0, 0, 0, cells, 0, 0}));

    // Ten columns (of 40) each 1 mm above, 0.1 above, level, five 0.1 below and five 1 below.
    Block(work);
    Block(product);
    const float rises[] = {1, 0.1f, 0, -0.1f, -1};
    const int firstColumn[] = {0, 10, 20, 30, 35, 40};
    for (int band = 0; band < 5; ++band) {
        for (int ix = firstColumn[band]; ix < firstColumn[band + 1]; ++ix) {
            for (int iy = 0; iy < work.Header().ny; ++iy) SetHeight(work, ix, iy, 10 + rises[band]);
        }
    }
    KvShapeCompareSettings settings;
    settings.ignoreSteps = 0;
    const KvShapeComparison result = CompareShapes(work, product, settings);
    ASSERT_TRUE(result.done);
    EXPECT_EQ(BandCounts(work), (std::array<int, 6>{0, 200, 200, 200, 100, 100}));
    EXPECT_NEAR(result.maximum, 1, 1e-6);
    EXPECT_NEAR(result.minimum, -1, 1e-6);
}

TEST(KvShapeComparison, TheLimitsBelongToTheBandsNearerTheTolerance) {
    const KvShapeCompareSettings settings;  // 0.5, 0.01, -0.01, -0.5
    const struct {
        double deviation;
        std::uint16_t band;
    } cases[] = {{0.51, 1},  {0.5, 2},  {0.02, 2},  {0.01, 3}, {0, 3},    {-0.01, 3},
                 {-0.02, 4}, {-0.5, 4}, {-0.51, 5}, {1001, 1}, {-1001, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(KvShapeBand(c.deviation, settings), c.band) << c.deviation;
    }
}

TEST(KvShapeComparison, CellsWithoutProductAndWorkWithoutMaterial) {
    KvZmap2 work, product;
    Block(work);
    Block(product);
    // The product has no material in the right half of the work.
    for (int ix = 20; ix < product.Header().nx; ++ix) {
        for (int iy = 0; iy < product.Header().ny; ++iy) SetHeight(product, ix, iy, 0);
    }
    KvShapeCompareSettings settings;
    settings.sideColour = 1;
    KvShapeComparison result = CompareShapes(work, product, settings);
    ASSERT_TRUE(result.done);
    EXPECT_NEAR(result.maximum, settings.bandTop + 1, 1e-9) << "material where none should be";
    EXPECT_EQ(CodeOf(work, 30, 5), 1);
    EXPECT_EQ(CodeOf(work, 5, 5), 3);

    KvZmap2 empty;
    ASSERT_EQ(empty.CreateBox(0, 20, 10, 10, kPitch, 0, 0, 0, 0), 1);
    Block(product);
    result = CompareShapes(empty, product, {});
    ASSERT_TRUE(result.done);
    EXPECT_EQ(result.minimum, 1000);
    EXPECT_EQ(result.maximum, -1000);
}

TEST(KvShapeComparison, AnOutlineWidenedBeyondAHundredPitchesIsRefused) {
    vqtest::TestContext ctx;
    KvZmap2 work, product;
    Block(work);
    Block(product);
    KvShapeCompareSettings settings;
    settings.outline = 1;
    settings.outlineOffset = 50.5;
    const KvShapeComparison result = CompareShapes(work, product, settings);
    EXPECT_FALSE(result.done);
    EXPECT_EQ(result.refusal, "オフセット値の上限はワークピッチの 100 倍 (50.00mm) です");
    EXPECT_EQ(CodeOf(work, 0, 0), 1) << "nothing changed";
}

}  // namespace
