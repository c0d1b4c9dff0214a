/*
 * Keeps lengths and positions on a grid of 0.001 mm. Computed doubles go through Quantize, which
 * rounds, clamps and sets both flags; sums and differences of exact values go through Combine,
 * which works on the integer counts. The point functions apply these to X, Y and Z, and take only
 * the millimetre halves where they scale or offset.
 */
#include "geometry/KvCoordValue.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kMinUnits = std::numeric_limits<std::int32_t>::min();
constexpr double kMaxUnits = std::numeric_limits<std::int32_t>::max();

// Exact operands combine their units as integers; a result outside the int32 range is quantised
// from the doubles instead, which saturates.
template <typename Op>
KvCoordValue Combine(const KvCoordValue& a, const KvCoordValue& b, Op op) {
    const double mm = op(a.mm, b.mm);
    if (a.exact && b.exact) {
        // Widened to 64 bits, two int32 counts cannot overflow here, so the range test below sees
        // the true result.
        const std::int64_t units = op(std::int64_t{a.units}, std::int64_t{b.units});
        if (units >= kMinUnits && units <= kMaxUnits) {
            KvCoordValue v;
            v.mm = mm;
            v.units = static_cast<std::int32_t>(units);
            v.given = v.exact = 1;
            return v;
        }
    }
    return KvCoordValue::Quantize(mm);
}

}  // namespace

KvCoordValue KvCoordValue::Quantize(double x) {
    const double scaled = kResolution * x;
    // -1.2346 scales to -1234.6, becomes -1235.1 here and is cut to -1235 below.
    double rounded = scaled >= 0 ? scaled + 0.5 : scaled - 0.5;
    // One test for the usual value inside the range (NaN is not inside); the others saturate.
    if (!(rounded >= kMinUnits && rounded <= kMaxUnits)) {
        // The NaN test comes first: NaN compares false with kMinUnits and would otherwise become
        // the maximum.
        rounded = std::isnan(rounded) ? 0 : rounded < kMinUnits ? kMinUnits : kMaxUnits;
    }
    KvCoordValue v;
    v.units = static_cast<std::int32_t>(rounded);  // truncation toward zero completes the rounding
    v.mm = static_cast<double>(v.units) / kResolution;
    v.given = v.exact = 1;
    return v;
}

KvCoordValue KvCoordValue::Requantized() const {
    // An unset value passes through unchanged, since Quantize would mark it as given.
    return given && !exact ? Quantize(mm) : *this;
}

KvCoordValue operator+(const KvCoordValue& a, const KvCoordValue& b) {
    return Combine(a, b, [](auto x, auto y) { return x + y; });
}

KvCoordValue operator-(const KvCoordValue& a, const KvCoordValue& b) {
    return Combine(a, b, [](auto x, auto y) { return x - y; });
}

KvCoordPoint QuantizePoint(const KvCoordOffset& mm) {
    return {KvCoordValue::Quantize(mm[0]), KvCoordValue::Quantize(mm[1]),
            KvCoordValue::Quantize(mm[2])};
}

KvCoordOffset ToMillimetres(const KvCoordPoint& p) {
    return {p[0].mm, p[1].mm, p[2].mm};
}

KvCoordPoint AddPoints(const KvCoordPoint& p, const KvCoordPoint& q) {
    return {p[0] + q[0], p[1] + q[1], p[2] + q[2]};
}

KvCoordPoint OffsetPosition(const KvCoordPoint& p, const KvCoordOffset& offset) {
    return QuantizePoint({p[0].mm + offset[0], p[1].mm + offset[1], p[2].mm + offset[2]});
}

KvCoordPoint ScalePosition(const KvCoordPoint& p, double factor) {
    return QuantizePoint({p[0].mm * factor, p[1].mm * factor, p[2].mm * factor});
}

// Rounds once, after the product is added, so a step of 0.0004 mm leaves a quantised p unchanged.
KvCoordPoint AddScaledVector(const KvCoordPoint& p, double factor, const KvCoordPoint& v) {
    return QuantizePoint(
        {p[0].mm + factor * v[0].mm, p[1].mm + factor * v[1].mm, p[2].mm + factor * v[2].mm});
}

double UnitDirection(const KvCoordPoint& from, const KvCoordPoint& to, KvCoordPoint& direction) {
    KvCoordOffset d{to[0].mm - from[0].mm, to[1].mm - from[1].mm, to[2].mm - from[2].mm};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A shorter vector stays undivided, which avoids a division by zero, and quantises to zeros. A
    // difference of (3, 4, 0) gives 0.6, 0.8, 0 and returns 5.
    if (length > 1e-6) {
        for (double& c : d) c /= length;
    }
    direction = QuantizePoint(d);
    return length;
}
