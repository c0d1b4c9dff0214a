#include "foundation/KvMsgFormat.h"

#include <locale.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/Encoding.h"
#include "platform/NumberText.h"

namespace {

enum class ArgKind { Integer, Real, Text };

struct Placeholder {
    std::size_t begin = 0;  // offset of the '%'
    std::size_t end = 0;    // offset after the conversion letter
    std::string flags;
    int width = -1;
    int precision = -1;
    char conversion = 0;
    ArgKind kind = ArgKind::Integer;
};

constexpr int kMaxFieldDigits = 3;
// Each flag means something once; a text that repeats them past this is not a real format.
constexpr std::size_t kMaxFlags = 5;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads up to three digits at pos; -1 when there are none, nullopt when there are more.
std::optional<int> ReadNumber(std::string_view text, std::size_t& pos) {
    int value = -1;
    int digits = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        if (++digits > kMaxFieldDigits) return std::nullopt;
        value = (value < 0 ? 0 : value * 10) + (text[pos] - '0');
        ++pos;
    }
    return value;
}

std::optional<ArgKind> KindOf(char conversion) {
    auto in = [conversion](std::string_view letters) {
        return letters.find(conversion) != std::string_view::npos;
    };
    if (in("diuoxX")) return ArgKind::Integer;
    if (in("fFeEgGaA")) return ArgKind::Real;
    if (in("s")) return ArgKind::Text;
    return std::nullopt;
}

// Parses the placeholder that starts at text[pos] == '%' (not "%%").
std::optional<Placeholder> ParsePlaceholder(std::string_view text, std::size_t pos) {
    Placeholder p;
    p.begin = pos++;
    while (pos < text.size() &&
           std::string_view("-+ #0").find(text[pos]) != std::string_view::npos) {
        if (p.flags.size() == kMaxFlags) return std::nullopt;
        p.flags += text[pos++];
    }
    std::optional<int> width = ReadNumber(text, pos);
    if (!width) return std::nullopt;
    p.width = *width;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        std::optional<int> precision = ReadNumber(text, pos);
        if (!precision) return std::nullopt;
        p.precision = *precision < 0 ? 0 : *precision;
    }
    for (std::string_view length : {"hh", "ll", "h", "l", "L", "j", "z", "t"}) {
        if (text.substr(pos, length.size()) == length) {
            pos += length.size();
            break;
        }
    }
    if (pos >= text.size()) return std::nullopt;
    std::optional<ArgKind> kind = KindOf(text[pos]);
    if (!kind) return std::nullopt;
    p.conversion = text[pos];
    p.kind = *kind;
    p.end = pos + 1;
    return p;
}

// The placeholders of the text in order ("%%" is a literal, not a placeholder); nullopt when one
// is not supported.
std::optional<std::vector<Placeholder>> Parse(std::string_view text) {
    std::vector<Placeholder> parsed;
    for (std::size_t pos = text.find('%'); pos != std::string_view::npos;
         pos = text.find('%', pos)) {
        if (pos + 1 < text.size() && text[pos + 1] == '%') {
            pos += 2;
            continue;
        }
        std::optional<Placeholder> p = ParsePlaceholder(text, pos);
        if (!p) return std::nullopt;
        pos = p->end;
        parsed.push_back(std::move(*p));
    }
    return parsed;
}

// Formats numbers with "." as the decimal point whatever the user's locale.
class CLocaleScope {
public:
    CLocaleScope() : previous_(::uselocale(CLocale())) {}
    ~CLocaleScope() { ::uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static locale_t CLocale() {
        static const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
        return c;
    }
    locale_t previous_;
};

template <class T>
std::string PrintNumber(const std::string& pattern, T value) {
    int n = std::snprintf(nullptr, 0, pattern.c_str(), value);
    if (n < 0) throw std::invalid_argument("cannot format " + pattern);
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), pattern.c_str(), value);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// The placeholder rebuilt from its parsed parts only, with the length letter of the argument
// that is actually passed.
std::string NumberPattern(const Placeholder& p, std::string_view length) {
    std::string pattern = "%" + p.flags;
    if (p.width >= 0) pattern += std::to_string(p.width);
    if (p.precision >= 0) pattern += "." + std::to_string(p.precision);
    pattern += length;
    pattern += p.conversion;
    return pattern;
}

std::string FormatTextArg(const Placeholder& p, std::string_view text) {
    // A bare "%s" takes the text as it is: no byte of it need be counted.
    if (p.precision < 0 && p.width <= 0) return std::string(text);
    std::string out = p.precision >= 0
                          ? vq::CutToCp932Bytes(text, static_cast<std::size_t>(p.precision))
                          : std::string(text);
    std::size_t bytes = vq::Cp932ByteLength(out);
    if (p.width > 0 && bytes < static_cast<std::size_t>(p.width)) {
        std::string pad(static_cast<std::size_t>(p.width) - bytes, ' ');
        out = p.flags.find('-') != std::string::npos ? out + pad : pad + out;
    }
    return out;
}

// The placeholder is the bare conversion ("%d", "%.3f"): no flags and no width.
bool IsBare(const Placeholder& p) {
    return p.flags.empty() && p.width < 0;
}

std::string FormatArg(const Placeholder& p, const MsgArg& arg) {
    const auto& value = arg.Value();
    switch (p.kind) {
        case ArgKind::Integer:
            if (const long long* v = std::get_if<long long>(&value)) {
                if (p.conversion == 'd' || p.conversion == 'i') {
                    // The usual "%d" without a pattern and two passes of snprintf.
                    if (IsBare(p) && p.precision < 0) return std::to_string(*v);
                    return PrintNumber(NumberPattern(p, "ll"), *v);
                }
                unsigned long long bits = static_cast<unsigned long long>(*v);
                if (!arg.IsWide()) bits &= 0xFFFFFFFFull;
                return PrintNumber(NumberPattern(p, "ll"), bits);
            }
            break;
        case ArgKind::Real:
            if (const double* v = std::get_if<double>(&value)) {
                // The usual "%.3f" from the formatter the reports use, which writes printf's
                // text; the six decimals of a bare "%f" are printf's default.
                if (p.conversion == 'f' && IsBare(p) && std::isfinite(*v)) {
                    return vq::FormatFixed(*v, p.precision < 0 ? 6 : p.precision);
                }
                return PrintNumber(NumberPattern(p, ""), *v);
            }
            break;
        case ArgKind::Text:
            if (const std::string_view* v = std::get_if<std::string_view>(&value)) {
                return FormatTextArg(p, *v);
            }
            break;
    }
    throw std::invalid_argument("message argument does not fit its placeholder");
}

}  // namespace

std::string FormatText(std::string_view format, std::span<const MsgArg> args) {
    std::optional<std::vector<Placeholder>> parsed = Parse(format);
    if (!parsed) throw std::invalid_argument("unsupported placeholder in: " + std::string(format));
    if (parsed->size() != args.size()) {
        throw std::invalid_argument("wrong number of arguments for: " + std::string(format));
    }
    CLocaleScope cLocale;
    std::string out;
    std::size_t literalStart = 0;
    auto appendLiteral = [&](std::size_t end) {
        std::string_view literal = format.substr(literalStart, end - literalStart);
        for (std::size_t i = 0; i < literal.size(); ++i) {
            out += literal[i];
            if (literal[i] == '%') ++i;  // "%%"
        }
    };
    for (std::size_t i = 0; i < parsed->size(); ++i) {
        const Placeholder& p = (*parsed)[i];
        appendLiteral(p.begin);
        out += FormatArg(p, args[i]);
        literalStart = p.end;
    }
    appendLiteral(format.size());
    return out;
}

bool SamePlaceholders(std::string_view text, std::string_view reference) {
    std::optional<std::vector<Placeholder>> a = Parse(text);
    std::optional<std::vector<Placeholder>> b = Parse(reference);
    if (!a || !b || a->size() != b->size()) return false;
    for (std::size_t i = 0; i < a->size(); ++i) {
        if ((*a)[i].kind != (*b)[i].kind) return false;
    }
    return true;
}
