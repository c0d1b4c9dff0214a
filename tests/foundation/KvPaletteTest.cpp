/*
 * Checks the ten-colour palette, which is offered as packed colours, line colours and materials,
 * and that the three forms agree for each index.
 */
#include <gtest/gtest.h>

#include "foundation/KvPalette.h"

namespace {

TEST(KvPalette, IndexesWrapAtTenAndNegativeIndexesTakeTheFirst) {
    // Large indexes keep only their last digit, so 123 gives entry 3; -4 gives entry 0, not a
    // wrapped 6.
    const std::pair<int, int> cases[] = {{0, 0}, {9, 9}, {10, 0}, {13, 3}, {-4, 0}, {123, 3}};
    for (auto [index, same] : cases) {
        EXPECT_EQ(GetPaletteColor(index), GetPaletteColor(same)) << index;
        EXPECT_EQ(GetPaletteLineColor(index), GetPaletteLineColor(same)) << index;
    }
    EXPECT_EQ(GetPaletteColor(7), vq::MakeColorRef(128, 192, 0));
}

TEST(KvPalette, FloatTablesHoldTheListedHalvesAndThreeQuarters) {
    for (int i = 0; i < 10; ++i) {
        const vq::ColorRef c = GetPaletteColor(i);
        const float* line = GetPaletteLineColor(i);
        const float* material = GetPaletteMaterial(i);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(line[k], material[k]) << i;
        // 128 stands for 0.5 and 192 for 0.75 exactly, not 128/255 and 192/255.
        const auto expected = [](int byte) {
            // The comparison is exact, so the difference matters: 128/255 is about 0.502.
            return byte == 128 ? 0.5f : byte == 192 ? 0.75f : byte / 255.0f;
        };
        EXPECT_EQ(line[0], expected(vq::RedOf(c))) << i;
        EXPECT_EQ(line[1], expected(vq::GreenOf(c))) << i;
        EXPECT_EQ(line[2], expected(vq::BlueOf(c))) << i;
        EXPECT_EQ(line[3], 1.0f);
    }
}

TEST(KvPalette, ColorRefToRgbaDividesBy255) {
    const std::array<float, 4> rgba = ColorRefToRgba(vq::MakeColorRef(255, 128, 0));
    // The division is done in double and narrowed once, to match the exact float comparison.
    EXPECT_EQ(rgba, (std::array<float, 4>{1.0f, static_cast<float>(128 / 255.0), 0.0f, 1.0f}));
}

}  // namespace
