#include <gtest/gtest.h>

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
        EXPECT_EQ(CodeOf(work, 0, 0), 0x4001) << "stock never cut keeps its mark";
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
    EXPECT_EQ(CodeOf(work, 5, 5), 0x4001);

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
