#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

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
                          {"-2147483648", true, INT_MIN},
                          {"-2147483649", false, 0},
                          {"2147483648", false, 0},
                          {"+-1", false, 0},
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
    const Case cases[] = {{"0.25", true, 0.25},
                          {" -1.5e-3", true, -1.5e-3},
                          {"1e+100", true, 1e100},
                          {"2.", true, 2.0},
                          {".5", true, 0.5},
                          {"abc", false, 9},
                          {"", false, 9},
                          {"7,5", true, 7.0},
                          // Exponents of two and three digits, as different printf write them.
                          {"1.000000e-04", true, 1e-4},
                          {"1.000000e-004", true, 1e-4},
                          {"-2.5E+100", true, -2.5e100},
                          // Beyond the double range as scanf reads it.
                          {"1e400", true, HUGE_VAL},
                          {"+-1", false, 9}};
    for (const Case& c : cases) {
        double value = 9;
        EXPECT_EQ(ScanDouble(c.text, value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
    EXPECT_EQ(FormatFixed(2.5), "2.500000");
    EXPECT_EQ(FormatExponent(0.0005), "5.000000e-04");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// printf "%.*f" in the C locale, the form every file writes.
std::string Printf(double value, int digits) {
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

TEST(NumberText, FixedDecimalsAreThoseOfPrintfForEveryValue) {
    // Exact ties round to even on the binary value; values just beside a tie round away from
    // it; a carry reaches the whole part; tiny negatives keep their sign; beyond what the fast
    // path holds the general formatter takes over.
    const double cases[] = {
        0.5,     1.5,           2.5,        0.125,     0.375,  -0.0,
        -1e-30,  1e-300,        4.9e-324,   -0.0625,   0.0005, 0.00049999999999999,
        1.0005,  123.4565,      1e15 + 0.5, 1e19,      2e19,   -9007199254740993.0,
        1e300,   -1e300,        HUGE_VAL,   -HUGE_VAL, NAN,    0.1,
        9.99951, -0.99999999999};
    for (const double value : cases) {
        for (int digits = 0; digits <= 12; ++digits) {
            EXPECT_EQ(FormatFixed(value, digits), Printf(value, digits)) << value << " " << digits;
        }
    }
    // Random bit patterns cover every exponent, random decimals the values the reports write.
    std::mt19937_64 random(75);
    for (int i = 0; i < 200000; ++i) {
        double value = 0;
        if (i % 2 == 0) {
            const std::uint64_t bits = random();
            std::memcpy(&value, &bits, sizeof value);
        } else {
            value =
                std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 70)) -
                1000.0;
        }
        const int digits = static_cast<int>(random() % 10);
        ASSERT_EQ(FormatFixed(value, digits), Printf(value, digits)) << value << " " << digits;
        // A line keeps what it held before the number, and the number after a buffer grown
        // past it.
        TextLine line;
        line.Char('x');
        line.Fixed(value, digits);
        line.Text(std::string(i % 40, ','));
        line.Fixed(-value, digits);
        ASSERT_EQ(line.View(),
                  "x" + Printf(value, digits) + std::string(i % 40, ',') + Printf(-value, digits));
    }
    // Floats, from their bits and from decimals, ties of a few decimals among them.
    for (int i = 0; i < 200000; ++i) {
        float value = 0;
        if (i % 2 == 0) {
            const auto bits = static_cast<std::uint32_t>(random());
            std::memcpy(&value, &bits, sizeof value);
        } else {
            value = static_cast<float>(static_cast<int>(random() % 2000001) - 1000000) / 512.0f;
        }
        const int digits = static_cast<int>(random() % 10);
        TextLine line;
        line.Char('x');
        line.FixedOfFloat(value, digits);
        ASSERT_EQ(line.View(), "x" + Printf(value, digits)) << value << " " << digits;
    }
    // Thousandths as printf writes their millimetres, the ends of the range included.
    for (int i = 0; i < 200000; ++i) {
        std::int32_t units = static_cast<std::int32_t>(random());
        if (i < 6) {
            units = std::array<std::int32_t, 6>{0, -1, 999, -1000, INT32_MAX, INT32_MIN}[i];
        } else if (i % 2 == 0) {
            units %= 100000;
        }
        const int digits = 3 + i % 7;
        TextLine line;
        line.Char('(');
        line.Thousandths(units, digits);
        ASSERT_EQ(line.View(), "(" + Printf(units / 1000.0, digits)) << units << " " << digits;
    }
    // Integers as std::to_string writes them, the ends of the range included.
    for (const long long value :
         {0LL, 7LL, -7LL, 99LL, 100LL, -2147483648LL, 4294967296LL,
          std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min()}) {
        TextLine line;
        line.Text("x");
        line.Int(value);
        EXPECT_EQ(line.View(), "x" + std::to_string(value));
    }
}

// A value written again takes the text written for it last, wherever the line's buffer has moved
// since; a new value, or a text longer than the room kept, is formatted.
TEST(NumberText, ARepeatedNumberCopiesTheTextOfTheSameValue) {
    RepeatedNumber number;
    TextLine line;
    int formatted = 0;
    std::string expected;
    // Each value with its text: ten characters before the digits, so that the buffer grows
    // while a text is written. The text of -1234567890123 fills the room kept exactly; that of
    // 7 is too long to keep.
    const auto append = [&](std::int64_t value, std::string_view before) {
        line.Text(before);
        number.Append(line, value, [&] {
            ++formatted;
            line.Text(value == 7 ? "long-text-that-is-not-kept-" : "0123456789");
            line.Int(value);
        });
        line.Char(',');
        expected += std::string(before) +
                    (value == 7 ? "long-text-that-is-not-kept-" : "0123456789") +
                    std::to_string(value) + ",";
    };
    const struct {
        std::int64_t value;
        int before;  // characters written before the number
        int formattedAfter;
    } steps[] = {{500, 0, 1},
                 {500, 3, 1},
                 {500, 200, 1},
                 {-500, 0, 2},
                 {500, 1, 3},
                 {-1234567890123, 5, 4},
                 {-1234567890123, 0, 4},
                 {7, 0, 5},
                 {7, 0, 6},
                 {500, 0, 7}};
    for (const auto& step : steps) {
        append(step.value, std::string(static_cast<std::size_t>(step.before), 'x'));
        ASSERT_EQ(line.View(), expected) << step.value;
        EXPECT_EQ(formatted, step.formattedAfter) << step.value;
    }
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
    // A number longer than any a file writes is read whole all the same.
    const std::string digits = "0." + std::string(100, '0') + "15";
    double value = 9;
    EXPECT_EQ(ScanDoublePrefix(" " + digits + "e+101 x", value), digits.size() + 6);
    EXPECT_DOUBLE_EQ(value, 1.5);
    // The text given ends the number, whatever follows it in memory.
    const std::string line = "12345";
    EXPECT_EQ(ScanDoublePrefix(std::string_view(line).substr(0, 2), value), 2u);
    EXPECT_DOUBLE_EQ(value, 12);
}

TEST(NumberText, FloatsRoundOnceAsScanfReadsThem) {
    // Just above the midpoint between 1 and the next float: through a double it would round
    // twice and land on 1.
    const char* const texts[] = {"1.000000059604644775390625001", "0.1", " -3.4028235e38", "1e-46",
                                 "7,5"};
    for (const char* text : texts) {
        float expected = 9;
        ASSERT_EQ(std::sscanf(text, "%f", &expected), 1) << text;
        float value = 9;
        EXPECT_TRUE(ScanFloat(text, value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    float value = 9;
    ASSERT_TRUE(ScanFloat(texts[0], value));
    EXPECT_NE(value, static_cast<float>(1.000000059604644775390625001));
    value = 9;
    EXPECT_FALSE(ScanFloat("x1", value));
    EXPECT_EQ(value, 9);
    // "%f,%d": the scanner takes floats among the other fields.
    NumberScanner scan("0.5,3");
    int n = 0;
    EXPECT_TRUE(scan.Float(value) && scan.Literal(',') && scan.Int(n));
    EXPECT_EQ(value, 0.5f);
    EXPECT_EQ(n, 3);
}

TEST(NumberText, AScannerReadsALineAsOneScanfFormat) {
    {
        // "%d %d %lf %lf %lf": the first field that does not read stops the line.
        NumberScanner scan("  1 -2 3.5 4e-004 x 9");
        int ints[2] = {};
        double doubles[3] = {9, 9, 9};
        EXPECT_EQ(scan.Ints(ints), 2);
        EXPECT_EQ(scan.Doubles(doubles), 2);
        EXPECT_EQ(ints[1], -2);
        EXPECT_DOUBLE_EQ(doubles[1], 4e-4);
        EXPECT_DOUBLE_EQ(doubles[2], 9);
        EXPECT_TRUE(scan.Stopped());
        int later = 7;
        EXPECT_FALSE(scan.Int(later));
        EXPECT_EQ(later, 7);
        EXPECT_EQ(scan.Word(), "");
    }
    {
        // "%lf,%lf,%s": a literal must follow its number at once.
        NumberScanner scan("12.5,3,  BT40 rest");
        double a = 0, b = 0;
        EXPECT_TRUE(scan.Double(a) && scan.Literal(',') && scan.Double(b) && scan.Literal(','));
        EXPECT_EQ(scan.Word(), "BT40");
        EXPECT_EQ(scan.Word(), "rest");
        EXPECT_EQ(scan.Word(), "");
        EXPECT_FALSE(scan.Stopped());
    }
    {
        NumberScanner scan("1 ,2");
        double a = 0;
        EXPECT_TRUE(scan.Double(a));
        EXPECT_FALSE(scan.Literal(','));
        EXPECT_TRUE(scan.Stopped());
    }
}

}  // namespace
