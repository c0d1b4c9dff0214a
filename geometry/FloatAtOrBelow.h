#pragma once

// Limits taken into float without rounding up: a proof that every cell lies at or below a
// limit worked out in double must compare the cells' floats against a float that is not above
// it, or the rounding could let a cell just above the limit pass.

#include <bit>
#include <cstdint>
#include <limits>

// The largest float at or below v (a number): the float nearest to it, or the one before.
inline float FloatAtOrBelow(double v) {
    const auto f = static_cast<float>(v);
    if (!(static_cast<double>(f) > v)) return f;
    if (f == 0.0f) return -std::numeric_limits<float>::denorm_min();
    const auto bits = std::bit_cast<std::uint32_t>(f);
    return std::bit_cast<float>(f > 0.0f ? bits - 1 : bits + 1);
}
