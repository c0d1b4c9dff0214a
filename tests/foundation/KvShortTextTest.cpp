#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "foundation/KvShortText.h"
#include "platform/Encoding.h"

namespace {

std::string ShortTextRepeat(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

// The room counts CP932 bytes: a full-width character takes two, a half-width kana one (three
// in UTF-8), and a character that would need the last free byte and one more is left out whole.
TEST(KvShortText, CutsAtTheByteLimitOnACharacterBoundary) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    const std::string a127 = std::string(127, 'a');
    const Case cases[] = {
        {"127 bytes fit", a127, a127},
        {"the 128th byte is cut", a127 + "b", a127},
        {"a character ends on byte 127", std::string(125, 'a') + "表",
         std::string(125, 'a') + "表"},
        {"a character across the limit goes whole", std::string(126, 'a') + "表x",
         std::string(126, 'a')},
        {"half-width kana are one byte each", ShortTextRepeat("ｱ", 130), ShortTextRepeat("ｱ", 127)},
        {"full-width only", ShortTextRepeat("表", 70), ShortTextRepeat("表", 63)},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shown = FormatShortText("%s", {c.text});
        EXPECT_EQ(shown, c.expected);
        EXPECT_LE(vq::Cp932ByteLength(shown), kShortTextRoom - 1);
    }
}

TEST(KvShortText, FormatsLikeAMessageBeforeTheCut) {
    EXPECT_EQ(FormatShortText("%3d: %s %.1lf", {7, "ストック", 2.25}), "  7: ストック 2.2");
    // A long file text after a prefix: the prefix stays, the text is cut to the room.
    const std::string note = FormatShortText("No.%d %s", {12, ShortTextRepeat("材", 100)});
    EXPECT_EQ(note, "No.12 " + ShortTextRepeat("材", 60));
    EXPECT_THROW(FormatShortText("%d %d", {1}), std::invalid_argument);
}

}  // namespace
