/*
 * Checks how a filter string, with descriptions and pattern lists alternating between bars, is
 * split into entries, and how file names are matched against the patterns. The last checks join
 * both halves by asking a parsed entry for a match.
 */
#include <gtest/gtest.h>

#include "platform/FileFilter.h"

namespace {

using vq::MatchesPattern;
using vq::ParseFileFilter;

TEST(FileFilter, ParsesDescriptionAndPatternPairs) {
    // Only bars separate the fields, so the semicolon inside the description stays, while those in
    // the pattern field split it. The blank after "*.xls;" must not end up in the second pattern.
    const auto entries =
        ParseFileFilter("加工指示書 (*.xls;*.xlsx)|*.xls; *.xlsx|All Files (*.*)|*.*|Broken|");
    ASSERT_EQ(entries.size(), 2u);  // the description without patterns is dropped
    EXPECT_EQ(entries[0].description, "加工指示書 (*.xls;*.xlsx)");
    EXPECT_EQ(entries[0].patterns, (std::vector<std::string>{"*.xls", "*.xlsx"}));
    EXPECT_EQ(entries[1].patterns, (std::vector<std::string>{"*.*"}));
    EXPECT_TRUE(ParseFileFilter("").empty());
}

TEST(FileFilter, MatchesNamesWithoutRegardToAsciiCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    const Case cases[] = {
        {"A.NC", "*.nc", true},
        {"a.ncd", "*.nc", false},
        {"prog.nc.bak", "*.nc", false},
        {"加工.NC", "*.nc", true},
        {"あ.nc", "?.nc", true},  // "?" is one character, not one byte
        {"ab.nc", "?.nc", false},
        {"O1234", "O????", true},
        {"noext", "*.*", true},  // "*.*" has always matched names without a dot
        {"noext", "*.nc", false},
        {"Tool.TLD", "tool.tld", true},
        {"", "*", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.match) << c.name << " / " << c.pattern;
    }
    const auto machine = ParseFileFilter("Machine File (*.mcn)|*.mcn|All Files (*.*)|*.*|");
    EXPECT_TRUE(machine[0].Matches("MC-A.MCN"));
    // A pattern has to cover the whole name; ".mcn" in the middle is not enough.
    EXPECT_FALSE(machine[0].Matches("MC-A.mcn.txt"));
}

}  // namespace
