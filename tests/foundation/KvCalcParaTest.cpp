/*
 * Checks the calculation parameter, which pairs an expression text with an int or a double.
 * Storing a text tidies it and limits its length but leaves the number alone. Evaluating then
 * fills the number for a given tool, while parsing takes the number at the front of the text. Both
 * report through their return value, and they treat a failure differently: evaluating keeps the
 * old number, parsing sets 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/KvCalcExpr.h"
#include "foundation/KvCalcPara.h"
#include "platform/Encoding.h"

namespace {

TEST(KvCalcPara, SetTextDropsUpToTwoTrailingControlCharactersAndCutsTo63Bytes) {
    struct Case {
        std::string in;
        std::string stored;
    };
    const std::string seventy(70, 'x');
    const std::string japanese40 = [] {
        std::string s;
        for (int i = 0; i < 40; ++i) s += "工";  // two CP932 bytes each
        return s;
    }();
    const Case cases[] = {
        {"12.5\r\n", "12.5"},
        {"12.5 \r\n", "12.5 "},  // only two characters go
        {"$D*0.5\t", "$D*0.5"},
        {seventy, std::string(63, 'x')},
        {japanese40, japanese40.substr(0, 31 * 3)},  // 31 characters = 62 bytes
        {"\r\n", ""},
    };
    for (const Case& c : cases) {
        KvCalcPara p;
        const int length = p.SetText(c.in);
        EXPECT_EQ(p.Text(), c.stored) << c.in;
        // The returned length counts CP932 bytes, while the string holds UTF-8: 31 two-byte
        // characters give 62, not 93. A 32nd would need 64 bytes, so the cut comes before it
        // instead of splitting it.
        EXPECT_EQ(length, static_cast<int>(vq::Cp932ByteLength(c.stored))) << c.in;
        EXPECT_EQ(p.IsEmpty(), c.stored.empty());
    }
    KvCalcPara p;
    p.SetText("abc");
    EXPECT_EQ(p.SetText(""), 0);
    EXPECT_TRUE(p.IsEmpty());
}

TEST(KvCalcPara, TextOnlyParameterNeitherEvaluatesNorParses) {
    KvCalcPara p;
    p.SetText("12");
    EXPECT_EQ(p.Evaluate(KvCalcExpr(10, 1, 20, 0, 1000)), 0);
    EXPECT_EQ(p.Parse(), 0);

    KvCalcPara q;
    q.SetText("12");
    EXPECT_FALSE(p.TextDiffers(q));
    // The comparison is by characters, so 12 and 12.0 differ although they are the same number.
    q.SetText("12.0");
    EXPECT_TRUE(p.TextDiffers(q));
}

TEST(KvCalcPara, SetValueWritesTheNumberAsTextWhenNoneIsGiven) {
    KvCalcParaInt i;
    i.SetValue(7);
    EXPECT_EQ(i.Text(), "7");
    EXPECT_EQ(i.value, 7);
    // A text given along with the value is tidied as in SetText but not evaluated, so -3 stands
    // beside an unrelated expression.
    i.SetValue(-3, "$D/2 ");
    EXPECT_EQ(i.Text(), "$D/2");
    EXPECT_EQ(i.value, -3);

    KvCalcParaDouble d;
    d.SetValue(0.25);
    EXPECT_EQ(d.Text(), "0.250000");
    d.SetValue(1.5, "1.5");
    EXPECT_EQ(d.Text(), "1.5");

    KvCalcParaDouble copy;
    copy.Copy(d);
    EXPECT_EQ(copy.Text(), "1.5");
    EXPECT_EQ(copy.value, 1.5);
}

TEST(KvCalcPara, EvaluateRoundsIntsHalfUpTowardZeroAndKeepsTheValueOnFailure) {
    const KvCalcExpr tool(10, 1, 20, 0, 1000);
    struct Case {
        const char* text;
        int code;
        int value;
    };
    const Case cases[] = {
        {"$D*0.26", 1, 3},                    // 2.6 + 0.5 truncated
        {"$D*0.24", 1, 2},  {"-2.7", 1, -2},  // -2.2 truncated toward zero
        {"$F/2", 1, 500},   {"$Q", -3, 99},
        {"1/0", -2, 99},    {"$D*1000000000", -1, 99},  // does not fit an int
        {"3,000", 1, 3000},                             // thousands as stored texts write them
    };
    for (const Case& c : cases) {
        KvCalcParaInt p;
        // Starting from 99 makes a failed evaluation visible as an unchanged value.
        p.SetValue(99, c.text);
        EXPECT_EQ(p.Evaluate(tool), c.code) << c.text;
        EXPECT_EQ(p.value, c.value) << c.text;
        EXPECT_EQ(p.Text(), c.text) << "evaluating keeps the text";
    }

    KvCalcParaDouble d;
    d.SetValue(99, "$D*0.26");
    EXPECT_EQ(d.Evaluate(tool), 1);
    EXPECT_DOUBLE_EQ(d.value, 2.6);
    // SetText leaves the earlier 2.6 in place, and the failing square root must not replace it.
    d.SetText("SQR(0-1)");
    EXPECT_EQ(d.Evaluate(tool), -1);
    EXPECT_DOUBLE_EQ(d.value, 2.6);
}

TEST(KvCalcPara, ParseTakesTheLeadingNumberOrZero) {
    struct Case {
        const char* text;
        int count;
        double value;
    };
    const Case doubles[] = {
        {"12.5", 1, 12.5}, {"$D", 0, 0}, {"", 0, 0}, {"3*$D", 1, 3}, {"nan", 0, 0}, {"inf", 0, 0},
    };
    for (const Case& c : doubles) {
        KvCalcParaDouble p;
        // Starting from 42 shows that a text without a leading number sets 0, unlike a failed
        // Evaluate.
        p.SetValue(42, c.text);
        EXPECT_EQ(p.Parse(), c.count) << c.text;
        EXPECT_EQ(p.value, c.value) << c.text;
    }
    const Case ints[] = {
        {"3000", 1, 3000}, {"2500.000000", 1, 2500}, {"$D", 0, 0}, {"", 0, 0}, {"-7x", 1, -7},
    };
    for (const Case& c : ints) {
        KvCalcParaInt p;
        p.SetValue(42, c.text);
        EXPECT_EQ(p.Parse(), c.count) << c.text;
        EXPECT_EQ(p.value, c.value) << c.text;
    }
}

}  // namespace
