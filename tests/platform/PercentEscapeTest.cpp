/*
 * Runs a percent-escape decoder over a table of texts, where a malformed escape must give no value
 * at all instead of partly decoded text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/PercentEscape.h"

namespace {

TEST(PercentEscape, DecodesEveryEscapeAndRefusesBrokenOnes) {
    struct Case {
        const char* text;
        std::optional<std::string> decoded;
    };
    // The %00 result is built by length, since a string made from a literal would stop at the null
    // byte.
    const Case cases[] = {
        {"", ""},
        {"plain=text", "plain=text"},
        {"a%20b%25", "a b%"},
        {"%e5%B7%a5", "\xE5\xB7\xA5"},  // either case of hex digit
        {"%00", std::string(1, '\0')},
        {"%", std::nullopt},
        {"ab%4", std::nullopt},  // cut off at the end
        {"%4G", std::nullopt},
        {"%G4", std::nullopt},
        {"%%41", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(vq::DecodePercentEscapes(c.text), c.decoded) << c.text;
}

}  // namespace
