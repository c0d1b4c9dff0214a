/*
 * Checks coordinates that hold a value both in millimetres and in whole thousandths of a
 * millimetre. The first tests fix how Quantize rounds and clamps, then how sums and differences
 * work on the whole units, so that long sums do not drift. The point tests build on this: their
 * expected results are themselves made with QuantizePoint and compared as whole points.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "geometry/KvCoordValue.h"

namespace {

// Leaves units at 0 although mm is set, so a result can come out right only if the operation
// quantises mm first.
KvCoordValue Inexact(double mm) {
    KvCoordValue v;
    v.mm = mm;
    v.units = 0;
    v.given = 1;
    v.exact = 0;
    return v;
}

// The units are mm times 1000, rounded: 1.2346 gives 1234.6 and so 1235. Values beyond the int
// range stop at its ends, and NaN becomes 0.
TEST(KvCoordValue, QuantisesHalfAwayFromZero) {
    struct Case {
        double mm;
        int units;
    } cases[] = {
        {0.0005, 1},
        {-0.0005, -1},
        {0.00049, 0},
        {-0.00049, 0},
        {1.2344, 1234},
        {1.2346, 1235},
        {-2.5, -2500},
        {123.456, 123456},
        {1e12, INT_MAX},
        {-1e12, INT_MIN},
        {std::nan(""), 0},
        {2147483.647, INT_MAX},
        {-2147483.648, INT_MIN},
        {2147483.6466, INT_MAX},
        {-2147483.6475, INT_MIN},
        {2147483.6455, INT_MAX - 1},
        {HUGE_VAL, INT_MAX},
        {-HUGE_VAL, INT_MIN},
    };
    for (const Case& c : cases) {
        const KvCoordValue v = KvCoordValue::Quantize(c.mm);
        EXPECT_EQ(v.units, c.units) << c.mm;
        // mm is rewritten from the rounded units, so 1.2346 reads back as 1.235 and both members
        // agree.
        EXPECT_EQ(v.mm, v.units / 1000.0) << c.mm;
        EXPECT_EQ(v.given, 1);
        EXPECT_EQ(v.exact, 1);
    }
    EXPECT_EQ(KvCoordValue::Quantize(-0.0005).mm, -0.001);
}

TEST(KvCoordValue, ExactValuesSumWithoutDrift) {
    const KvCoordValue step = KvCoordValue::Quantize(0.001);
    KvCoordValue sum = KvCoordValue::Quantize(0);
    double plain = 0;
    for (int i = 0; i < 10000; ++i) {
        sum = sum + step;
        plain += 0.001;
    }
    EXPECT_EQ(sum.units, 10000);
    EXPECT_EQ(sum.exact, 1);
    EXPECT_NE(plain, 10.0);  // what the doubles alone would give
    EXPECT_NEAR(sum.mm, 10.0, 1e-9);

    const KvCoordValue back = sum - KvCoordValue::Quantize(2.5);
    EXPECT_EQ(back.units, 7500);

    // Units past the int range saturate rather than wrap.
    KvCoordValue big = KvCoordValue::Quantize(2.0e6);
    // 2.0e6 mm is 2,000,000,000 units; twice that is above INT_MAX, 2,147,483,647.
    EXPECT_EQ((big + big).units, INT_MAX);
}

TEST(KvCoordValue, InexactOperandsAreQuantised) {
    // 0.12345 mm rounds to 123 units, and 1000 more make 1123.
    const KvCoordValue sum = Inexact(0.12345) + KvCoordValue::Quantize(1);
    EXPECT_EQ(sum.units, 1123);
    EXPECT_EQ(sum.mm, 1.123);
    EXPECT_EQ(sum.exact, 1);
    const KvCoordValue diff = KvCoordValue::Quantize(1) - Inexact(0.0004);
    EXPECT_EQ(diff.units, 1000);
    EXPECT_EQ(diff.mm, 1.0);
}

TEST(KvCoordValue, RequantizedCopy) {
    EXPECT_EQ(Inexact(0.0016).Requantized(), KvCoordValue::Quantize(0.002));
    const KvCoordValue unset;
    EXPECT_EQ(unset.Requantized(), unset);  // "not set" stays not set
    const KvCoordValue exact = KvCoordValue::Quantize(3.25);
    EXPECT_EQ(exact.Requantized(), exact);
}

TEST(KvCoordPoint, PointOperations) {
    const KvCoordPoint a = QuantizePoint({1, 2, 3});
    const KvCoordPoint b = QuantizePoint({0.5, -0.25, 0.001});
    EXPECT_EQ(AddPoints(a, b), QuantizePoint({1.5, 1.75, 3.001}));
    // The sums are rounded to 0.001: 1 + 0.0004 falls back to 1, and 2 - 0.0006 = 1.9994 becomes
    // 1.999.
    EXPECT_EQ(OffsetPosition(a, {0.0004, -0.0006, 10}), QuantizePoint({1, 1.999, 13}));
    EXPECT_EQ(ScalePosition(a, 0.5), QuantizePoint({0.5, 1, 1.5}));
    EXPECT_EQ(AddScaledVector(a, 2, b), QuantizePoint({2, 1.5, 3.002}));
    EXPECT_EQ(ToMillimetres(b), (KvCoordOffset{0.5, -0.25, 0.001}));
}

TEST(KvCoordPoint, UnitDirection) {
    KvCoordPoint dir;
    EXPECT_DOUBLE_EQ(UnitDirection(QuantizePoint({0, 0, 0}), QuantizePoint({3, 4, 0}), dir), 5.0);
    EXPECT_EQ(dir, QuantizePoint({0.6, 0.8, 0}));

    // Components are quantised to 0.001.
    UnitDirection(QuantizePoint({0, 0, 0}), QuantizePoint({1, 1, 1}), dir);
    // 1 / sqrt(3) is 0.57735, stored as 0.577, so a direction's length may differ slightly from 1.
    EXPECT_EQ(dir, QuantizePoint({0.577, 0.577, 0.577}));

    // A distance of 1e-6 or less is not normalised.
    KvCoordPoint from = QuantizePoint({0, 0, 0});
    KvCoordPoint to = from;
    // Only mm is changed; units stays 0. The distance returned below therefore has to come from
    // mm.
    to[0].mm = 5e-7;
    to[0].exact = 0;
    EXPECT_DOUBLE_EQ(UnitDirection(from, to, dir), 5e-7);
    // dir still held 0.577 from the call before, so the 0 shows that the short distance overwrites
    // it.
    EXPECT_EQ(dir[0].units, 0);
}

}  // namespace
