/*
 * Checks line wrapping to a pixel width through a table of texts and their wrapped forms.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/TextMeasure.h"

namespace {

// Without a host a half-width character is 6 pixels wide, a full-width one 12.
TEST(TextMeasure, WrapLinesBreaksAfterBlanksAndSeparatorsElseBetweenCharacters) {
    // At width 60 five full-width characters fit, but "。" may not start a line, so "お" moves down
    // with it; width 0 turns wrapping off.
    const struct {
        const char* text;
        int width;
        const char* wrapped;
    } cases[] = {
        {"abc def", 24, "abc \ndef"},
        {"[ /aa/bb/cc ]", 42, "[ /aa/\nbb/cc ]"},
        {"abcdefgh", 24, "abcd\nefgh"},
        {"あいうえお。", 60, "あいうえ\nお。"},
        {"フォルダ\n[ /a ]", 36, "フォル\nダ\n[ /a ]"},
        {"abc\n\ndef", 12, "ab\nc\n\nde\nf"},
        {"no wrapping", 0, "no wrapping"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vq::WrapLines(c.text, c.width, vq::Cp932TextMeasure()), c.wrapped) << c.text;
    }
}

}  // namespace
