#include "platform/NumberText.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <limits>

namespace vq {
namespace {

std::string_view SkipSpace(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                             text.front() == '\r' || text.front() == '\v' || text.front() == '\f')) {
        text.remove_prefix(1);
    }
    return text;
}

std::string Format(double value, std::chars_format format, int digits) {
    char buffer[512];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, digits);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string FormatFixed(double value, int digits) { return Format(value, std::chars_format::fixed, digits); }

std::string FormatExponent(double value, int digits) {
    return Format(value, std::chars_format::scientific, digits);
}

bool ScanInt(std::string_view text, int& out) {
    text = SkipSpace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    long long value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || text.empty() || text.front() == '-') return false;
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(value);
    return true;
}

bool ScanDouble(std::string_view text, double& out) {
    return ScanDoublePrefix(text, out) != 0;
}

std::size_t ScanDoublePrefix(std::string_view text, double& out) {
    // strtod is what scanf uses; the C locale keeps "." the decimal point for every user.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    std::string copy(text);
    char* end = nullptr;
    double value = ::strtod_l(copy.c_str(), &end, cLocale);
    if (end == copy.c_str()) return 0;
    out = value;
    return static_cast<std::size_t>(end - copy.c_str());
}

}  // namespace vq
