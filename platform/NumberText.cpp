#include "platform/NumberText.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <limits>

namespace vq {
namespace {

bool IsScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::size_t SpaceLength(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && IsScanSpace(text[n])) ++n;
    return n;
}

// Every character strtod can take into a number: digits, signs, the point, exponent and hex
// letters, "inf", "nan" and the "(...)" of "nan(...)".
bool MayBelongToNumber(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
           c == '+' || c == '-' || c == '(' || c == ')' || c == '_';
}

locale_t CLocale() {
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

// How many of the values `read` filled, in order, before the first it could not.
template <class T, class Read>
int ReadEach(std::span<T> values, Read read) {
    int count = 0;
    for (T& value : values) {
        if (!read(value)) break;
        ++count;
    }
    return count;
}

std::string Format(double value, std::chars_format format, int digits) {
    char buffer[512];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, digits);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string FormatFixed(double value, int digits) {
    return Format(value, std::chars_format::fixed, digits);
}

std::string FormatExponent(double value, int digits) {
    return Format(value, std::chars_format::scientific, digits);
}

std::size_t ScanIntPrefix(std::string_view text, int& out) {
    std::size_t at = SpaceLength(text);
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    // The digits are read without their sign, so that INT_MIN's magnitude still fits.
    if (at == text.size() || text[at] < '0' || text[at] > '9') return 0;
    long long magnitude = 0;
    const char* first = text.data() + at;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), magnitude);
    if (error != std::errc()) return 0;
    const long long value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return 0;
    out = static_cast<int>(value);
    return static_cast<std::size_t>(end - text.data());
}

bool ScanInt(std::string_view text, int& out) {
    return ScanIntPrefix(text, out) != 0;
}

namespace {

// strtod and strtof are what scanf uses; the C locale keeps "." the decimal point for every
// user. They need a terminated text: the run of characters that may belong to the number is
// copied, on the stack for every number a file holds.
template <class T, class Convert>
std::size_t ScanRealPrefix(std::string_view text, T& out, Convert convert) {
    const std::size_t start = SpaceLength(text);
    std::size_t end = start;
    while (end < text.size() && MayBelongToNumber(text[end])) ++end;
    const std::size_t length = end - start;
    char small[64];
    std::string large;
    const char* copy = small;
    if (length < sizeof small) {
        text.copy(small, length, start);
        small[length] = '\0';
    } else {
        large.assign(text.substr(start, length));
        copy = large.c_str();
    }
    char* stop = nullptr;
    const T value = convert(copy, &stop);
    if (stop == copy) return 0;
    out = value;
    return start + static_cast<std::size_t>(stop - copy);
}

}  // namespace

bool ScanDouble(std::string_view text, double& out) {
    return ScanDoublePrefix(text, out) != 0;
}

std::size_t ScanDoublePrefix(std::string_view text, double& out) {
    return ScanRealPrefix(
        text, out, [](const char* s, char** stop) { return ::strtod_l(s, stop, CLocale()); });
}

bool ScanFloat(std::string_view text, float& out) {
    return ScanFloatPrefix(text, out) != 0;
}

std::size_t ScanFloatPrefix(std::string_view text, float& out) {
    return ScanRealPrefix(
        text, out, [](const char* s, char** stop) { return ::strtof_l(s, stop, CLocale()); });
}

bool NumberScanner::Take(std::size_t used) {
    if (used == 0) {
        stopped_ = true;
        return false;
    }
    rest_.remove_prefix(used);
    return true;
}

bool NumberScanner::Int(int& out) {
    if (stopped_) return false;
    int value = 0;
    if (!Take(ScanIntPrefix(rest_, value))) return false;
    out = value;
    return true;
}

bool NumberScanner::Double(double& out) {
    if (stopped_) return false;
    double value = 0;
    if (!Take(ScanDoublePrefix(rest_, value))) return false;
    out = value;
    return true;
}

bool NumberScanner::Float(float& out) {
    if (stopped_) return false;
    float value = 0;
    if (!Take(ScanFloatPrefix(rest_, value))) return false;
    out = value;
    return true;
}

int NumberScanner::Ints(std::span<int> out) {
    return ReadEach(out, [this](int& value) { return Int(value); });
}

int NumberScanner::Doubles(std::span<double> out) {
    return ReadEach(out, [this](double& value) { return Double(value); });
}

bool NumberScanner::Literal(char c) {
    if (stopped_) return false;
    return Take(!rest_.empty() && rest_.front() == c ? 1 : 0);
}

std::string_view NumberScanner::Word() {
    if (stopped_) return {};
    rest_.remove_prefix(SpaceLength(rest_));
    std::size_t end = 0;
    while (end < rest_.size() && !IsScanSpace(rest_[end])) ++end;
    const std::string_view word = rest_.substr(0, end);
    rest_.remove_prefix(end);
    return word;
}

}  // namespace vq
