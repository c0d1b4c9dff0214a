/*
 * Turns the text after an address letter into millimetres. ParseNCNumber looks up the machine's
 * decimal type and hands the text to ReadNCNumber, which gathers the digits in one pass and
 * applies unit and sign at the end. No state is kept between calls.
 */
#include "nc/KvNCNumber.h"

#include <algorithm>

#include "foundation/KvMachineSettings.h"
#include "nc/KvNCRunEnv.h"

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

}  // namespace

bool ReadNCNumber(std::string_view text, int decimalType, double& out) {
    out = 0;
    text = text.substr(0, std::min(text.size(), kMaxNumberText));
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
            // The sign may stand anywhere: "5-" reads as -5, and a second "-" does not turn it
            // back.
            negative = true;
        } else if (c == '.') {
            point = true;
        } else if (c != ' ' && c != '+') {
            return false;
        }
    }
    if (!digits) return false;
    // With decimal type 0, "1500" gives 1500 * 0.001 = 1.5 and "1.5" gives 1 + 5 / 10 = 1.5, while
    // "1500." stays 1500.
    const double value =
        point ? integer + fraction / fractionScale : integer * IntegerUnit(decimalType);
    out = negative ? -value : value;
    return true;
}

int ParseNCNumber(const KvNCRunEnv& env, std::string_view text, double& out) {
    return ReadNCNumber(text, MachineDecimalType(env), out) ? 1 : 0;
}
