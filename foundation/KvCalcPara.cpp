/*
 * Holds a parameter's text and derives its number only on request: SetValue stores both, while
 * Parse and Evaluate read the stored text and update the number. Text enters through SetText, so
 * the trimming and the length limit apply to the derived classes as well.
 */
#include "foundation/KvCalcPara.h"

#include <cmath>
#include <limits>
#include <string>

#include "foundation/KvCalcExpr.h"
#include "platform/Encoding.h"
#include "platform/NumberText.h"

int KvCalcPara::Evaluate(const KvCalcExpr&) {
    return 0;
}

int KvCalcPara::Parse() {
    return 0;
}

int KvCalcPara::SetText(std::string_view text) {
    if (text.empty()) {
        text_.clear();
        return 0;
    }
    // Texts taken from edits and file lines may end in a line feed or a blank.
    for (int dropped = 0; dropped < 2 && !text.empty(); ++dropped) {
        // Unsigned, so that bytes of Japanese characters count as above 32 and not as negative; a
        // NUL also ends the trimming.
        const auto last = static_cast<unsigned char>(text.back());
        if (last < 1 || last > 32) break;
        text.remove_suffix(1);
    }
    text_ = vq::CutToCp932Bytes(text, kMaxTextBytes);
    return static_cast<int>(vq::Cp932ByteLength(text_));
}

void KvCalcParaInt::SetValue(int newValue, std::optional<std::string_view> text) {
    value = newValue;
    if (text) {
        SetText(*text);
    } else {
        SetText(std::to_string(newValue));
    }
}

int KvCalcParaInt::Evaluate(const KvCalcExpr& expr) {
    double result = 0;
    const int code = expr.Evaluate(Text(), result, false);
    if (code != KvCalcExpr::kOk) return code;
    // A result of 2.5 becomes 3.0 and gives 3; -2.7 becomes -2.2 and gives -2.
    const double rounded = std::trunc(result + 0.5);
    // Checked before the cast, because converting a double outside the int range is undefined.
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max()) {
        return KvCalcExpr::kMalformed;
    }
    value = static_cast<int>(rounded);
    return code;
}

int KvCalcParaInt::Parse() {
    value = 0;
    if (IsEmpty()) return 0;
    return vq::ScanInt(Text(), value) ? 1 : 0;
}

void KvCalcParaDouble::SetValue(double newValue, std::optional<std::string_view> text) {
    value = newValue;
    if (text) {
        SetText(*text);
    } else {
        SetText(vq::FormatFixed(newValue));
    }
}

int KvCalcParaDouble::Evaluate(const KvCalcExpr& expr) {
    // The evaluator writes straight into value, relying on its rule to write only on success.
    return expr.Evaluate(Text(), value, false);
}

int KvCalcParaDouble::Parse() {
    value = 0;
    if (IsEmpty()) return 0;
    double scanned = 0;
    // "nan" and "inf" scan as numbers but are no parameter values.
    if (!vq::ScanDouble(Text(), scanned) || !std::isfinite(scanned)) return 0;
    value = scanned;
    return 1;
}
