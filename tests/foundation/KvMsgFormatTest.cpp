/*
 * Checks FormatText, which fills printf-style placeholders from typed arguments, and
 * SamePlaceholders, which tells whether two texts take the same arguments. Ordinary results must
 * equal those of printf, except that text widths count CP932 bytes and the locale has no effect.
 * Formats that are refused, or that do not fit their arguments, throw std::invalid_argument.
 */
#include <gtest/gtest.h>
#include <locale.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/KvMsgFormat.h"

namespace {

TEST(KvMsgFormat, FillsPlaceholders) {
    struct Case {
        std::string result;
        std::string expected;
    };
    // The argument's own type sets the size of a number, not the letters in the format: -1 fills
    // 32 bits under %u, while -1LL gives sixteen hex digits under a plain %x. "工具" is 4 bytes, so
    // %6s adds two blanks, and %.3s keeps one character because the third byte would split the
    // next.
    const Case cases[] = {
        {FormatText("No.%d [ %s ]", {3, "工具"}), "No.3 [ 工具 ]"},
        {FormatText("%6.3lf|%.0lf|%le", {1.5, 2.5, 1000.0}), " 1.500|2|1.000000e+03"},
        {FormatText("[%X] %08lx", {0x2A0u, 255}), "[2A0] 000000ff"},
        {FormatText("%u %x %d", {-1, -1LL, -1LL}), "4294967295 ffffffffffffffff -1"},
        {FormatText("%+5d|%-5d|%05d", {42, 42, -42}), "  +42|42   |-0042"},
        {FormatText("100%% %s", {"done"}), "100% done"},
        {FormatText("no placeholders", {}), "no placeholders"},
        // Text widths and precisions count CP932 bytes: a kana takes two.
        {FormatText("[%6s][%-6s]", {"工具", "工具"}), "[  工具][工具  ]"},
        {FormatText("[%.3s][%.4s]", {"工具名", "工具名"}), "[工][工具]"},
        {FormatText("%2.2d-%4.4d", {7, 12}), "07-0012"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected);
}

// The bare "%d" and "%.Nf" the messages use most give printf's text for every value.
TEST(KvMsgFormat, BareNumbersArePrintfs) {
    const auto printf = [](const char* pattern, auto value) {
        // The longest finite double has 309 digits before the point, so sign, point and six
        // decimals still fit.
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, pattern, value);
        return std::string(buffer);
    };
    // The fixed seed repeats the same values in each run, so a failure can be reproduced.
    std::mt19937_64 random(77);
    for (int i = 0; i < 20000; ++i) {
        double real = 0;
        // Even rounds take raw bit patterns, which reach huge and tiny values, infinities and
        // NaNs. Odd rounds take multiples of 1/1024 up to about 9765, which hit exact rounding
        // ties such as 0.0625 at three decimals.
        if (i % 2 == 0) {
            const std::uint64_t bits = random();
            std::memcpy(&real, &bits, sizeof real);
        } else {
            real = static_cast<double>(static_cast<std::int64_t>(random() % 20000001) - 10000000) /
                   1024.0;
        }
        // The first six rounds are replaced by fixed edge cases, so these are covered whatever the
        // generator gives.
        if (i < 6) real = std::array<double, 6>{-0.0, 0.0005, 2.5, 1e300, HUGE_VAL, -NAN}[i];
        const auto whole = static_cast<long long>(random());
        ASSERT_EQ(FormatText("%.3lf|%f|%.0f|%d", {real, real, real, whole}),
                  printf("%.3f|", real) + printf("%f|", real) + printf("%.0f|", real) +
                      printf("%lld", whole))
            << real;
    }
}

TEST(KvMsgFormat, NumbersIgnoreTheUserLocale) {
    locale_t german = ::newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
    if (!german) GTEST_SKIP() << "no de_DE locale";
    locale_t previous = ::uselocale(german);
    // German writes a decimal comma, so the text must be made while that locale is active. The
    // check waits until the old one is restored.
    std::string text = FormatText("%.2f", {1.25});
    ::uselocale(previous);
    ::freelocale(german);
    EXPECT_EQ(text, "1.25");
}

TEST(KvMsgFormat, RefusesUnsafeOrUnfitTexts) {
    struct Case {
        const char* format;
        std::vector<MsgArg> args;
    };
    // These cover conversions that are not supported, widths taken from arguments, four-digit
    // widths and precisions, a percent sign without a conversion, and too few or too many
    // arguments. Types are not converted either: %f refuses the integer 1 and %d refuses 1.5.
    const Case cases[] = {
        {"%n", {1}},        {"%p", {1}},     {"%c", {65}},       {"%*d", {3, 4}},
        {"%.*f", {2, 1.0}}, {"%1000d", {1}}, {"%.1000f", {1.0}}, {"50%", {}},
        {"% 完", {}},       {"%d", {}},      {"%d", {1, 2}},     {"%d", {1.5}},
        {"%f", {1}},        {"%s", {1}},     {"%d", {"1"}},      {"%qd", {1}},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(FormatText(c.format, c.args), std::invalid_argument) << c.format;
    }
}

TEST(KvMsgFormat, SamePlaceholders) {
    struct Case {
        const char* text;
        const char* reference;
        bool same;
    };
    // Only the kind and order of the arguments count, not width, precision or the words between,
    // and %X is an integer like %d. A refused placeholder such as %n makes the result false even
    // when both texts are identical.
    const Case cases[] = {
        {"%d 本 %s", "No.%d [ %s ]", true},
        {"%5X", "%d", true},
        {"%.1f", "%6.3lf", true},
        {"%%", "", true},
        {"%s", "%d", false},
        {"%d", "%d %s", false},
        {"%d %s %s", "%d %s", false},
        {"%n", "%n", false},
        {"%d %n", "%d %d", false},
        {"%s %d", "%d %s", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SamePlaceholders(c.text, c.reference), c.same) << c.text << " / " << c.reference;
    }
}

}  // namespace
