#pragma once

// Numbers in files are written and read in the C locale whatever the user's locale is, with
// the printf/scanf forms the suite's files have always used.

#include <cstddef>
#include <string>
#include <string_view>

namespace vq {

// printf "%.*f" (fixed, `digits` decimals) and "%.*e" (exponent of at least two digits).
std::string FormatFixed(double value, int digits = 6);
std::string FormatExponent(double value, int digits = 6);

// scanf "%d": leading white space, an optional sign and at least one digit; what follows the
// digits is ignored. False (out unchanged) when there is no number or it does not fit an int.
bool ScanInt(std::string_view text, int& out);

// scanf "%lf": leading white space, then a decimal number with optional exponent (two or three
// exponent digits), "inf" or "nan"; what follows is ignored. False (out unchanged) when there is
// no number.
bool ScanDouble(std::string_view text, double& out);
// ScanDouble that also tells how many characters the number took, leading white space included,
// so that a caller can go on after it as scanf does ("%lf,%lf"). 0 (out unchanged) when there
// is no number.
std::size_t ScanDoublePrefix(std::string_view text, double& out);

}  // namespace vq
