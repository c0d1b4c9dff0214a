#include "platform/NumberText.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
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

constexpr int kFastFixedDigits = 9;
constexpr std::uint64_t kPowersOfTen[kFastFixedDigits + 1] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// "00" to "99": the digits go out two at a time.
constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int n = 0; n < 100; ++n) {
        pairs[static_cast<std::size_t>(2 * n)] = static_cast<char>('0' + n / 10);
        pairs[static_cast<std::size_t>(2 * n + 1)] = static_cast<char>('0' + n % 10);
    }
    return pairs;
}();

// The last two digits of n, backwards before p.
template <typename Unsigned>
char* PairBackwards(char* p, Unsigned& n) {
    const Unsigned pair = n % 100;
    n /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs.data() + 2 * pair, 2);
    return p;
}

// The digits of n (at least one), written backwards from `end`; where they start. Numbers
// that fit 32 bits take the cheaper 32-bit division.
char* DigitsBackwards(char* end, std::uint64_t n) {
    char* p = end;
    while (n > std::numeric_limits<std::uint32_t>::max()) p = PairBackwards(p, n);
    auto small = static_cast<std::uint32_t>(n);
    while (small >= 100) p = PairBackwards(p, small);
    if (small >= 10) return PairBackwards(p, small);
    *--p = static_cast<char>('0' + small);
    return p;
}

// Exactly `count` digits of n < 10^count (zeros in front), backwards from `end`.
char* FractionBackwards(char* end, std::uint32_t n, int count) {
    char* p = end;
    for (; count >= 2; count -= 2) p = PairBackwards(p, n);
    if (count == 1) *--p = static_cast<char>('0' + n);
    return p;
}

// 10^0 to 10^19: every power of ten a 64-bit number reaches.
constexpr auto kPowers64 = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t p = 1;
    for (std::uint64_t& power : powers) {
        power = p;
        p *= 10;
    }
    return powers;
}();

// The number of decimal digits of n (1 for 0), from its bit length: log10(2) is about
// 1233 / 4096, off by at most one, which the compare settles. n | 1 counts 0 as 1 and changes
// no compare with an even power of ten.
int DigitCount(std::uint64_t n) {
    const auto guess = static_cast<std::size_t>((std::bit_width(n | 1) * 1233) >> 12);
    return static_cast<int>(guess) + ((n | 1) >= kPowers64[guess] ? 1 : 0);
}

// The digits of n, exactly DigitCount(n) of them, from `out` on; the end.
[[gnu::always_inline]] inline char* DigitsForward(char* out, std::uint64_t n) {
    char* const end = out + DigitCount(n);
    DigitsBackwards(end, n);
    return end;
}

// "%.*f" of a finite value whose scaled magnitude fits 64 bits, from the exact binary value:
// m 2^e 10^digits rounded to the nearest whole number, ties to even, as printf rounds. False
// for the values it leaves to the general formatter.
bool ScaleFixed(double value, int digits, std::uint64_t& scaled, bool& negative) {
    if (digits < 0 || digits > kFastFixedDigits || !std::isfinite(value)) return false;
    const auto bits = std::bit_cast<std::uint64_t>(value);
    negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    const std::uint64_t scale = kPowersOfTen[digits];
    scaled = 0;
    if (exponent >= 0) {
        // An integer: exact while it fits.
        if (exponent > 10) return false;
        const unsigned __int128 whole =
            static_cast<unsigned __int128>(mantissa << exponent) * scale;
        if (whole >> 64) return false;
        scaled = static_cast<std::uint64_t>(whole);
    } else {
        // mantissa * scale < 2^83: beyond a shift of 84 it rounds to 0.
        const int shift = -exponent;
        const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * scale;
        const auto high = static_cast<std::uint64_t>(product >> 64);
        const auto low = static_cast<std::uint64_t>(product);
        if (shift < 64) {
            // The common case, in 64-bit halves.
            if ((high >> shift) != 0) return false;
            std::uint64_t quotient = (high << (64 - shift)) | (low >> shift);
            const std::uint64_t rest = low & ((std::uint64_t{1} << shift) - 1);
            const std::uint64_t half = std::uint64_t{1} << (shift - 1);
            if (rest > half || (rest == half && (quotient & 1) != 0)) {
                if (quotient == std::numeric_limits<std::uint64_t>::max()) return false;
                ++quotient;
            }
            scaled = quotient;
        } else if (shift <= 84) {
            const unsigned __int128 quotient = product >> shift;
            const unsigned __int128 rest = product - (quotient << shift);
            const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
            unsigned __int128 rounded = quotient;
            if (rest > half || (rest == half && (quotient & 1) != 0)) ++rounded;
            if (rounded >> 64) return false;
            scaled = static_cast<std::uint64_t>(rounded);
        }
    }
    return true;
}

// |value| in unsigned arithmetic: the most negative value has no positive twin.
std::uint64_t Magnitude(long long value) {
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// The text of a value ScaleFixed took, from `out` on (at most kFixedRoom bytes); the end.
[[gnu::always_inline]] inline char* WriteScaled(char* out, std::uint64_t scaled, bool negative,
                                                int digits) {
    if (negative) *out++ = '-';
    if (digits == 0) return DigitsForward(out, scaled);
    const std::uint64_t scale = kPowersOfTen[digits];
    const std::uint64_t whole = scaled / scale;
    char* p = DigitsForward(out, whole);
    *p++ = '.';
    p += digits;
    FractionBackwards(p, static_cast<std::uint32_t>(scaled - whole * scale), digits);
    return p;
}

}  // namespace

std::string FormatFixed(double value, int digits) {
    TextLine line;
    line.Fixed(value, digits);
    return std::string(line.View());
}

char* TextLine::Grow(std::size_t room) {
    buffer_.resize(std::max(buffer_.size() * 2, size_ + room));
    return buffer_.data() + size_;
}

void TextLine::Fixed(double value, int digits) {
    std::uint64_t scaled = 0;
    bool negative = false;
    if (ScaleFixed(value, digits, scaled, negative)) {
        size_ = static_cast<std::size_t>(WriteScaled(Room(kFixedRoom), scaled, negative, digits) -
                                         buffer_.data());
        return;
    }
    Text(Format(value, std::chars_format::fixed, digits));
}

void TextLine::FixedOfFloat(float value, int digits) {
    // A float has 24 significant bits and 10^8 fewer than 27: their product is exact in a
    // double, so the whole number nearest to it (ties to even) is the one printf rounds to. An
    // infinity or a NaN fails the compare.
    if (digits >= 0 && digits <= 8) {
        const double product =
            std::fabs(static_cast<double>(value)) * static_cast<double>(kPowersOfTen[digits]);
        if (product < 0x1p63) {
            const auto scaled = static_cast<std::uint64_t>(std::nearbyint(product));
            size_ = static_cast<std::size_t>(
                WriteScaled(Room(kFixedRoom), scaled, std::signbit(value), digits) -
                buffer_.data());
            return;
        }
    }
    Fixed(value, digits);
}

void TextLine::Thousandths(std::int32_t thousandths, int digits) {
    const int zeros = std::clamp(digits, 3, kFastFixedDigits) - 3;
    char* p = WriteScaled(Room(kFixedRoom), Magnitude(thousandths), thousandths < 0, 3);
    // Room for six zeros whatever their number: a fixed copy is a store, not a call.
    std::memcpy(p, "000000", 6);
    size_ = static_cast<std::size_t>(p + zeros - buffer_.data());
}

void TextLine::Int(long long value) {
    char* out = Room(kFixedRoom);
    if (value < 0) *out++ = '-';
    size_ = static_cast<std::size_t>(DigitsForward(out, Magnitude(value)) - buffer_.data());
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
