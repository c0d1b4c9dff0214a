#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "foundation/KvCalcExpr.h"
#include "tests/support/TestContext.h"

namespace {

constexpr double kUnset = -12345.0;

struct ExprCase {
    const char* text;
    int code;
    double value;  // when code is 1
};

// Tool diameter 10, corner radius 1, edge length 20, reference Z 5, feed 1000.
KvCalcExpr Tool() {
    return KvCalcExpr(10, 1, 20, 5, 1000);
}

void ExpectCases(const KvCalcExpr& expr, std::initializer_list<ExprCase> cases) {
    for (const ExprCase& c : cases) {
        double value = kUnset;
        EXPECT_EQ(expr.Evaluate(c.text, value, false), c.code) << c.text;
        if (c.code == KvCalcExpr::kOk) {
            EXPECT_NEAR(value, c.value, 1e-12 * std::max(1.0, std::fabs(c.value))) << c.text;
        } else {
            EXPECT_EQ(value, kUnset) << c.text << ": a failure leaves the value alone";
        }
    }
}

TEST(KvCalcExpr, VariablesAndPrecedence) {
    ExpectCases(Tool(), {
                            {"$D*0.5", 1, 5},
                            {"$c", 1, 5},
                            {"$d+$r+$e", 1, 31},
                            {"$P", 1, 5},
                            {"$F/2", 1, 500},
                            {"$f", -3, 0},  // F and P only in upper case
                            {"$p", -3, 0},
                            {"$X", -3, 0},
                            {"D", -3, 0},
                            {"1+2*3", 1, 7},
                            {"(1+2)*3", 1, 9},
                            {"2*(3+4)", 1, 14},
                            {"10-4-3", 1, 3},
                            {"8/4/2", 1, 1},
                            {"((2))", 1, 2},
                            {"12.5", 1, 12.5},
                        });
}

TEST(KvCalcExpr, SignsBlanksAndTrailingOperators) {
    ExpectCases(Tool(), {
                            {"-3+1", 1, -2},  // a minus is a sign only as the first character
                            {"-(1+2)*3", 1, -9},
                            {"(-3)", -4, 0},
                            {"2*-3", -4, 0},
                            {"1 2", 1, 12},  // blanks are skipped even inside a number
                            {"1+", 1, 1},    // a trailing operator is ignored
                            {"1++2", -4, 0},
                            {"1e3", -3, 0},  // no exponents: "1e3" is a name
                            {".", -4, 0},
                        });
}

TEST(KvCalcExpr, FunctionsAndMinMax) {
    ExpectCases(Tool(), {
                            {"SQR(16)", 1, 4},
                            {"SQR(16)*2", 1, 8},
                            {"1+SQR(16)", 1, 5},
                            // The function's ignored left operand 0 is multiplied first.
                            {"2*SQR(16)", 1, 4},
                            {"2*(SQR(16))", 1, 8},
                            {"SIN(0)+COS(0)", 1, 1},
                            {"ASIN(1)*2", 1, std::numbers::pi},
                            {"ACOS(1)", 1, 0},
                            {"sqr(16)", -3, 0},  // upper case only
                            {"MIN(3,$D)", 1, 3},
                            {"MAX(1+1,3*2)", 1, 6},
                            {"MIN(5,1+1)", 1, 2},
                            {"MAX(MIN(1,2),MIN(3,4))", 1, 3},
                        });
}

TEST(KvCalcExpr, DivisionByNearlyZero) {
    ExpectCases(Tool(), {
                            {"1/0", -2, 0},
                            {"1/(2-2)", -2, 0},
                            {"1/0.0000000001", -2, 0},
                            {"1/0.000000002", 1, 5e8},
                        });
}

TEST(KvCalcExpr, FullWidthInputIsConverted) {
    ExpectCases(Tool(), {
                            {"１２．５", 1, 12.5},
                            {"（１＋２）×３", 1, 9},
                            {"６÷２－１", 1, 2},
                            {"８／４ー１", 1, 1},
                            {"１。５＊２", 1, 3},
                            {"ＭＡＸ（１、２）", 1, 2},
                            {"ＭＩＮ（３，４）", 1, 3},
                            {"１　２", 1, 12},        // ideographic space
                            {"＄Ｄ", -1, 0},          // no full-width "$"
                            {"★", -1, 0},             // a CP932 character without a half-width form
                            {"ｱ", -1, 0},             // half-width katakana
                            {"1+\U0001F600", -1, 0},  // not CP932 at all
                        });
}

TEST(KvCalcExpr, MalformedInput) {
    ExpectCases(Tool(), {
                            {"", -1, 0},
                            {"(1+2", -1, 0},
                            {"1+2)", -1, 0},
                            {")(", -1, 0},
                        });
}

TEST(KvCalcExpr, OverlongExpressionsAreRefused) {
    const KvCalcExpr expr = Tool();
    double value = 0;
    EXPECT_EQ(expr.Evaluate(std::string(KvCalcExpr::kMaxLength, '1'), value, false), 1);
    EXPECT_NEAR(value / 1e126, 1.1111111111111111, 1e-12);  // 127 ones
    value = kUnset;
    EXPECT_EQ(expr.Evaluate(std::string(KvCalcExpr::kMaxLength + 1, '1'), value, false), -1);
    EXPECT_EQ(expr.Evaluate(std::string(10000, '('), value, false), -1);
    // Full-width characters count once each after conversion.
    std::string fullWidth;
    for (std::size_t i = 0; i < KvCalcExpr::kMaxLength; ++i) fullWidth += "１";
    EXPECT_EQ(expr.Evaluate(fullWidth, value, false), 1);
    EXPECT_NEAR(value / 1e126, 1.1111111111111111, 1e-12);
}

// A comma belongs to the latest MIN or MAX that waits for one; any other comma joins the
// characters on both sides, as stored parameter texts write thousands.
TEST(KvCalcExpr, CommasJoinDigitsUnlessAMinOrMaxWaits) {
    ExpectCases(Tool(), {
                            {"1,000", 1, 1000},
                            {"３，０００", 1, 3000},
                            {"１、５００", 1, 1500},
                            {"1,000,000", 1, 1e6},
                            {"1,000.5*2", 1, 2001},
                            {"$D*1,000", 1, 10000},
                            {"MIN(1,2)", 1, 1},
                            {"MAX(2,1,000)", 1, 1000},
                            {"MAX(1,2,3)", 1, 23},  // MAX takes the first comma only
                            {"MAX(1,2),5", 1, 25},
                            {"1,", 1, 1},
                            {",", -4, 0},
                        });
}

// A MIN or MAX without its comma fails the evaluation it stands in and leaves later
// evaluations alone.
TEST(KvCalcExpr, UnmatchedMinMaxFailsOnlyItsOwnEvaluation) {
    const KvCalcExpr expr = Tool();
    ExpectCases(expr, {
                          {"MIN(5", -1, 0},
                          {"MAX(3)", -1, 0},
                          {"MIN(MAX(1,2)", -1, 0},
                      });
    for (int i = 0; i < 12; ++i) {
        double ignored = 0;
        expr.Evaluate("MIN(5", ignored, false);
    }
    ExpectCases(expr, {
                          {"MAX(MIN(1,2),3)", 1, 3},
                          {"MIN(3,$D)", 1, 3},
                          {"2,5", 1, 25},  // no MIN left over from before takes the comma
                      });
}

TEST(KvCalcExpr, TenPendingFunctionsFitAndAnEleventhFails) {
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "MIN(";
        text += "1";
        for (int i = 0; i < depth; ++i) text += "," + std::to_string(i + 2) + ")";
        return text;
    };
    ExpectCases(Tool(), {{nested(10).c_str(), 1, 1}, {nested(11).c_str(), -1, 0}});
}

// Results that are no finite number fail instead of slipping past the negative-value checks.
TEST(KvCalcExpr, NonFiniteResultsFail) {
    ExpectCases(Tool(), {
                            {"SQR(0-1)", -1, 0},
                            {"ASIN(2)", -1, 0},
                            {"ACOS(0-1.5)", -1, 0},
                            {"MIN(SQR(0-1),3)", -1, 0},  // a NaN must not hide behind MIN
                            {"SQR(0)", 1, 0},
                        });
    ExpectCases(KvCalcExpr(1e300, 0, 0, 0, 0), {{"$D*$D", -1, 0}, {"$D", 1, 1e300}});
    ExpectCases(KvCalcExpr(std::nan(""), 0, 0, 0, 0), {{"$D", -1, 0}, {"1+1", 1, 2}});
}

TEST(KvCalcExpr, FailuresAreShownOnlyWhenAsked) {
    struct MessageCase {
        const char* text;
        const char* message;
    };
    const MessageCase cases[] = {
        {"★", "使用できない全角文字が含まれます。[★]"},
        {"", "数式が間違っています。[]"},
        {"MIN(1", "数式が間違っています。[MIN(1]"},
        {"(1+2", "カッコの数が間違っています。[(1+2]"},
        {"$Q", "使用できない変数があります。[$Q]"},
        {"1++2", "数値が間違っています。[1++2]"},
        {"1/0", "分母が 0 の割り算をおこないました。[1/0]"},
        {"SQR(0-4)", "数式を使用時にエラーが出ました。[SQR(0-4)]"},
        {"%s%n", "使用できない変数があります。[%s%n]"},  // the expression is no format
    };
    vqtest::TestContext ctx;
    const KvCalcExpr expr = Tool();
    double value = 0;
    for (const MessageCase& c : cases) {
        EXPECT_NE(expr.Evaluate(c.text, value, false), 1) << c.text;  // no box expected
        ctx.Messages().Expect(c.message, vq::IdOk);
        EXPECT_NE(expr.Evaluate(c.text, value, true), 1) << c.text;
    }
    EXPECT_EQ(expr.Evaluate("1+1", value, true), 1);
    EXPECT_EQ(value, 2);
}

}  // namespace
