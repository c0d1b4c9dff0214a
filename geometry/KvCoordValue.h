#pragma once

// A length in millimetres held twice: as a double and as an integer count of resolution units
// (1000 per millimetre). Positions that were programmed exactly add and compare without rounding
// drift as long as both halves agree; anything computed is quantised back to the resolution.
// A zeroed value (all fields 0) means "not set".

#include <array>
#include <cstdint>

struct KvCoordValue {
    // Resolution units per millimetre; nothing changes it.
    static constexpr int kResolution = 1000;

    double mm = 0.0;
    std::int32_t units = 0;  // mm x 1000, rounded half away from zero
    std::uint8_t given = 0;  // 1 when the value has been set
    std::uint8_t exact = 0;  // 1 when mm equals units / 1000 exactly

    // units = x * 1000 rounded half away from zero, mm = units / 1000, both flags set. Values
    // past the int32 range saturate; NaN gives 0.
    static KvCoordValue Quantize(double x);

    void Set(double x) { *this = Quantize(x); }
    // The copy that re-quantises a value that was set but whose halves disagree; any other value
    // is copied as it stands.
    KvCoordValue Requantized() const;

    // Both exact: units and millimetres add (subtract) as they are; otherwise the double sum
    // (difference) is quantised. The result is set and exact.
    friend KvCoordValue operator+(const KvCoordValue& a, const KvCoordValue& b);
    friend KvCoordValue operator-(const KvCoordValue& a, const KvCoordValue& b);

    bool operator==(const KvCoordValue&) const = default;
};

// A position: X, Y, Z.
using KvCoordPoint = std::array<KvCoordValue, 3>;
// Millimetre values X, Y, Z.
using KvCoordOffset = std::array<double, 3>;

// The three values quantised.
KvCoordPoint QuantizePoint(const KvCoordOffset& mm);
// The millimetre halves of a position.
KvCoordOffset ToMillimetres(const KvCoordPoint& p);
// p + q, coordinate by coordinate (exact sums where both are exact).
KvCoordPoint AddPoints(const KvCoordPoint& p, const KvCoordPoint& q);
// The position moved by an offset in millimetres, quantised.
KvCoordPoint OffsetPosition(const KvCoordPoint& p, const KvCoordOffset& offset);
// The position scaled by a factor, quantised.
KvCoordPoint ScalePosition(const KvCoordPoint& p, double factor);
// p + factor x v, quantised.
KvCoordPoint AddScaledVector(const KvCoordPoint& p, double factor, const KvCoordPoint& v);
// The unit direction from one point to another (normalised only when their distance exceeds
// 1e-6; its components quantised to 0.001); returns the distance.
double UnitDirection(const KvCoordPoint& from, const KvCoordPoint& to, KvCoordPoint& direction);
