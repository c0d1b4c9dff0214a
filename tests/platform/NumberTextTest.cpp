#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "platform/NumberText.h"

namespace {

using namespace vq;

TEST(NumberText, ScansIntegersLikeTheFilesExpect) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    const Case cases[] = {{"12", true, 12},
                          {"  -7", true, -7},
                          {"+3", true, 3},
                          {"45mm", true, 45},
                          {"", false, 0},
                          {"x1", false, 0},
                          {"-", false, 0},
                          {"--1", false, 0},
                          {"99999999999", false, 0},
                          {"2147483647", true, 2147483647},
                          {"3.9", true, 3}};
    for (const Case& c : cases) {
        int value = 0;
        EXPECT_EQ(ScanInt(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(NumberText, ScansRealsInTheCLocaleWhateverTheUserLocale) {
    // A locale with a decimal comma must not change what the files mean.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {{"0.25", true, 0.25},    {" -1.5e-3", true, -1.5e-3},
                          {"1e+100", true, 1e100}, {"2.", true, 2.0},
                          {".5", true, 0.5},       {"abc", false, 9},
                          {"", false, 9},          {"7,5", true, 7.0}};
    for (const Case& c : cases) {
        double value = 9;
        EXPECT_EQ(ScanDouble(c.text, value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
    EXPECT_EQ(FormatFixed(2.5), "2.500000");
    EXPECT_EQ(FormatExponent(0.0005), "5.000000e-04");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(NumberText, APrefixScanTellsWhereTheNumberEnded) {
    struct Case {
        const char* text;
        std::size_t length;
        double value;
    };
    const Case cases[] = {{"1.5,2", 3, 1.5}, {"  -2e-03x", 8, -0.002}, {",1", 0, 9}, {"", 0, 9}};
    for (const Case& c : cases) {
        double value = 9;
        EXPECT_EQ(ScanDoublePrefix(c.text, value), c.length) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

}  // namespace
