#include "nc/program/KvNCNumber.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "foundation/KvMachineSettings.h"
#include "nc/program/KvNCRunEnv.h"

namespace {

constexpr std::size_t kMaxNumberText = 32;

// The unit of an integer without a decimal point, in millimetres.
double IntegerUnit(int decimalType) {
    switch (decimalType) {
        case 1:
            return 0.0001;
        case 2:
            return 1.0;
        default:
            return 0.001;
    }
}

int MachineDecimalType(const KvNCRunEnv& env) {
    return env.machine ? env.machine->general.decimalType : 0;
}

// Whole numbers of up to this many digits lie below 2^53: a double holds them, and every step
// of their accumulation, exactly.
constexpr int kExactDigits = 15;
constexpr double kPowersOfTen[kExactDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

bool IsDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

// The usual form of a number, "-12.345": an optional minus, digits, an optional point and
// digits, with at most 15 digits on either side of the point. Its integer part, fraction digits
// and fraction scale are whole numbers a double holds exactly, so gathering them as integers
// gives the very doubles the general reading below works with, and the same value from them.
// False, out untouched, for any other text.
bool ReadPlainNumber(std::string_view text, int decimalType, double& out) {
    const char* c = text.data();
    const char* const end = c + text.size();
    const bool negative = c != end && *c == '-';
    if (negative) ++c;
    const char* const integerStart = c;
    std::uint64_t integer = 0;
    for (; c != end && IsDigit(*c); ++c) integer = integer * 10 + static_cast<unsigned>(*c - '0');
    const auto integerDigits = c - integerStart;
    const bool point = c != end && *c == '.';
    std::uint64_t fraction = 0;
    std::ptrdiff_t fractionDigits = 0;
    if (point) {
        const char* const fractionStart = ++c;
        for (; c != end && IsDigit(*c); ++c) {
            fraction = fraction * 10 + static_cast<unsigned>(*c - '0');
        }
        fractionDigits = c - fractionStart;
    }
    if (c != end || integerDigits + fractionDigits == 0 || integerDigits > kExactDigits ||
        fractionDigits > kExactDigits) {
        return false;
    }
    const double value = point ? static_cast<double>(integer) +
                                     static_cast<double>(fraction) / kPowersOfTen[fractionDigits]
                               : static_cast<double>(integer) * IntegerUnit(decimalType);
    out = negative ? -value : value;
    return true;
}

}  // namespace

bool ReadNCNumber(std::string_view text, int decimalType, double& out) {
    text = text.substr(0, std::min(text.size(), kMaxNumberText));
    if (ReadPlainNumber(text, decimalType, out)) return true;
    out = 0;
    // Digits accumulate as doubles: a 64-bit range is plenty, and longer digit strings only
    // lose precision instead of wrapping.
    double integer = 0;
    double fraction = 0;
    double fractionScale = 1;
    bool negative = false;
    bool point = false;
    bool digits = false;
    for (const char c : text) {
        if (c == '\0' || c == '\n') break;
        if (c >= '0' && c <= '9') {
            digits = true;
            if (point) {
                fraction = fraction * 10 + (c - '0');
                fractionScale *= 10;
            } else {
                integer = integer * 10 + (c - '0');
            }
        } else if (c == '-') {
            negative = true;
        } else if (c == '.') {
            point = true;
        } else if (c != ' ' && c != '+') {
            return false;
        }
    }
    if (!digits) return false;
    const double value =
        point ? integer + fraction / fractionScale : integer * IntegerUnit(decimalType);
    out = negative ? -value : value;
    return true;
}

int ParseNCNumber(const KvNCRunEnv& env, std::string_view text, double& out) {
    return ReadNCNumber(text, MachineDecimalType(env), out) ? 1 : 0;
}
