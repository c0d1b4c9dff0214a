/*
 * Holds the strict and lenient conversions between UTF-8 and CP932 to exact bytes, and checks the
 * length and cut functions that count in CP932 bytes while taking UTF-8 text. The round trips
 * compare the bytes as well as the returned text, so two errors that cancel out still show.
 */
#include <gtest/gtest.h>

#include "platform/Encoding.h"

namespace {

using namespace vq;

TEST(Encoding, RoundTripOfCharactersWhoseTrailByteIsABackslashAndOfTheCp932Variants) {
    // 表, ソ and 能 end in byte 0x5C; ～ and － are where CP932 and Shift_JIS differ.
    const std::string text = "表ソ能～－";
    std::optional<std::string> sjis = Utf8ToCp932(text);
    ASSERT_TRUE(sjis);
    EXPECT_EQ(*sjis, std::string("\x95\x5C\x83\x5C\x94\x5C\x81\x60\x81\x7C"));
    EXPECT_EQ(Cp932ToUtf8(*sjis), text);
}

TEST(Encoding, HalfWidthKanaAreSingleBytes) {
    const std::string text = "ｱｲｳﾞ";
    std::optional<std::string> sjis = Utf8ToCp932(text);
    ASSERT_TRUE(sjis);
    EXPECT_EQ(*sjis, std::string("\xB1\xB2\xB3\xDE"));
    EXPECT_EQ(Cp932ToUtf8(*sjis), text);
    EXPECT_EQ(Cp932ByteLength(text), 4u);
}

TEST(Encoding, StrictConversionRefusesWhatLenientReplaces) {
    EXPECT_FALSE(Cp932ToUtf8(std::string("A\x81")));  // lead byte without trail
    EXPECT_FALSE(Utf8ToCp932("x\xF0\x9F\x98\x80y"));  // an emoji has no CP932 form
    // The emoji's four UTF-8 bytes become a single "?", one for the character.
    EXPECT_EQ(Utf8ToCp932Lenient("x\xF0\x9F\x98\x80y"), "x?y");
    EXPECT_EQ(Cp932ToUtf8Lenient(std::string("A\x81")), "A?");
}

TEST(Encoding, ByteLengthAndCutsNeverSplitACharacter) {
    struct Case {
        std::string text;
        std::size_t maxBytes;
        std::string expected;
    };
    // Kanji count two bytes and half-width kana one: 表ｱ表 is 2+1+2, so a limit of 3 keeps exactly
    // 表ｱ.
    const Case cases[] = {
        {"ab表", 3, "ab"},  // 表 would need bytes 3 and 4
        {"ab表", 4, "ab表"}, {"表ｱ表", 3, "表ｱ"}, {"abc", 0, ""}, {"abc", 10, "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CutToCp932Bytes(c.text, c.maxBytes), c.expected) << c.text << " " << c.maxBytes;
        EXPECT_LE(Cp932ByteLength(CutToCp932Bytes(c.text, c.maxBytes)), c.maxBytes);
    }
    EXPECT_EQ(Cp932ByteLength("表ソ能～－"), 10u);
    EXPECT_EQ(Cp932ByteLength("ab"), 2u);
}

}  // namespace
