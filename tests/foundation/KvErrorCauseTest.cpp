#include <gtest/gtest.h>

#include <vector>

#include "foundation/KvErrorCause.h"
#include "foundation/ScaleDpi.h"
#include "tests/support/TestContext.h"

namespace {

// Holder part names as the holder library keeps them.
class FakePartNames : public KvHolderPartNames {
public:
    std::vector<std::string> names = {"チャック", "ホルダ本体", "アーバ"};
    int MaskToText(std::uint32_t flags, std::uint32_t firstBit, std::string& text) const override {
        int count = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (flags & (firstBit << i)) {
                text += names[i] + " ";
                ++count;
            }
        }
        return count;
    }
};

TEST(KvErrorCause, TextOfTheFlags) {
    FakePartNames parts;
    struct Case {
        std::uint32_t flags;
        std::string text;
    };
    const Case cases[] = {
        {0x20000 | 0x80000, "チャック アーバ が干渉しました。"},
        {0x10000, "シャンク が干渉しました。"},
        {0x100, "G00 が干渉しました。"},
        {0x800, "ジグ が干渉しました。"},
        {0x400, "ホルダ が干渉しました。"},
        {0x1000, "クリアランス が干渉しました。"},
        {0x200, "  切削深さエラー"},
        {0x20000000, "  G00 の干渉箇所を G01 に変更しました。"},
        // In the written order, whatever the bit order.
        {0x1000 | 0x400 | 0x800 | 0x100 | 0x10000 | 0x40000,
         "ホルダ本体 シャンク G00 ジグ ホルダ クリアランス が干渉しました。"},
        {0x400 | 0x200, "ホルダ が干渉しました。  切削深さエラー"},
        // A rapid move made a cutting one names no holder parts.
        {0x20000000 | 0x20000 | 0x100,
         "G00 が干渉しました。  G00 の干渉箇所を G01 に変更しました。"},
        {0, "エラーコード [0]"},
        {0x2, "エラーコード [2]"},
        {0x4000, "エラーコード [4000]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetErrorCauseText(c.flags, &parts), c.text) << std::hex << c.flags;
}

// A holder part that has no name is still the holder: a collision of it is never a bare code.
TEST(KvErrorCause, HolderPartsWithoutNames) {
    FakePartNames parts;
    EXPECT_EQ(GetErrorCauseText(0x20000 | 0x10000, nullptr), "ホルダ シャンク が干渉しました。");
    EXPECT_EQ(GetErrorCauseText(0x20000, nullptr), "ホルダ が干渉しました。");
    // The sixth part, which the names leave out.
    EXPECT_EQ(GetErrorCauseText(0x400000, &parts), "ホルダ が干渉しました。");
    // With the holder's own bit the word is there once.
    EXPECT_EQ(GetErrorCauseText(0x400000 | 0x400, &parts), "ホルダ が干渉しました。");
}

TEST(ScaleDpi, ScalesByTheScreenDpi) {
    vqtest::TestContext ctx;
    struct Case {
        int dpi;
        int pixels;
        int scaled;
    };
    const Case cases[] = {
        {96, 15, 15},    {120, 15, 18}, {144, 35, 52}, {192, 35, 70},   {120, 1, 1},
        {120, -15, -18}, {0, 15, 15},   {96, 0, 0},    {144, 100, 150}, {120, 10, 12},
    };
    for (const Case& c : cases) {
        ctx.Context().screenDpi = c.dpi;
        EXPECT_EQ(ScaleDpi(c.pixels), c.scaled) << c.dpi << " " << c.pixels;
    }
}

}  // namespace
