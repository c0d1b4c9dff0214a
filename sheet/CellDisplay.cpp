/*
 * Turns a cell's value and its format code into the text shown in the cell, and typed text into a
 * value. FormatCellValue splits the code at its semicolons, picks a section by the number's sign
 * and, General aside, sends it down one of three paths: date, fraction or plain number. Tokenize
 * serves all three but reads letters differently for dates, so IsDateSection has to decide first.
 * The two number paths work on the magnitude; the sign is put back at the end, unless the negative
 * section was chosen.
 */
#include "sheet/CellDisplay.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <tuple>
#include <vector>

#include "platform/NumberText.h"
#include "platform/Path.h"

namespace {

// Japanese workbooks show the short date built-in as year/month/day.
// clang-format off
struct Builtin { int id; const char* code; };
constexpr Builtin kBuiltins[] = {
    {0, "General"}, {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"},
    {9, "0%"}, {10, "0.00%"}, {11, "0.00E+00"}, {12, "# ?/?"}, {13, "# ?\?/?\?"},
    {14, "yyyy/m/d"}, {15, "d-mmm-yy"}, {16, "d-mmm"}, {17, "mmm-yy"},
    {18, "h:mm AM/PM"}, {19, "h:mm:ss AM/PM"}, {20, "h:mm"}, {21, "h:mm:ss"},
    {22, "yyyy/m/d h:mm"}, {37, "#,##0 ;(#,##0)"}, {38, "#,##0 ;[Red](#,##0)"},
    {39, "#,##0.00;(#,##0.00)"}, {40, "#,##0.00;[Red](#,##0.00)"},
    {45, "mm:ss"}, {46, "[h]:mm:ss"}, {47, "mm:ss.0"}, {48, "##0.0E+0"}, {49, "@"},
    {55, "yyyy/m/d"}, {56, "yyyy/m/d"}, {57, "yyyy/m/d"}, {58, "m/d"},
};
constexpr const char* kMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                                   "August", "September", "October", "November", "December"};
constexpr const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday",
                                 "Friday", "Saturday"};
constexpr const char* kJapaneseDays[] = {"日", "月", "火", "水", "木", "金", "土"};
// clang-format on

// One piece of a format section: a literal text, or a code letter run ("yyyy", "0.00").
struct Token {
    // A kElapsed token holds the letters without their brackets, "h" for "[h]". A token that is
    // not a literal has at least one character, which is why its text[0] can be read without a
    // test; a literal may be empty.
    enum Kind { kLiteral, kCode, kElapsed, kAmPm };
    Kind kind;
    std::string text;
};

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The sections of a format code, split at semicolons outside quotes and brackets.
std::vector<std::string> SplitSections(std::string_view code) {
    // There is at least one section, even for an empty code, so FormatCellValue can take the first
    // without a test.
    std::vector<std::string> sections(1);
    bool quoted = false;
    bool bracket = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '\\' && !quoted && i + 1 < code.size()) {
            // The pair is copied whole, backslash included: an escaped semicolon or quote has no
            // effect here, and Tokenize needs the backslash to read the section again.
            sections.back() += code.substr(i, 2);
            ++i;
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (!quoted && c == '[') bracket = true;
        if (!quoted && c == ']') bracket = false;
        if (c == ';' && !quoted && !bracket) {
            sections.emplace_back();
        } else {
            sections.back() += c;
        }
    }
    return sections;
}

// The letters of date and time codes; "g" and "e" are the Japanese era and its year.
bool IsDateLetter(char c) {
    const char l = Lower(c);
    return l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's' || l == 'a' || l == 'g' ||
           l == 'e';
}

// An "E" followed by a sign is a number's exponent ("0.00E+00"), not the era's year.
bool IsExponent(std::string_view section, std::size_t i) {
    return Lower(section[i]) == 'e' && i + 1 < section.size() &&
           (section[i + 1] == '+' || section[i + 1] == '-');
}

bool IsNumberLetter(char c) {
    return c == '0' || c == '#' || c == '?' || c == '.' || c == ',' || c == '%' || c == 'E' ||
           c == 'e';
}

// Splits a section into literals and codes. Brackets hold colours, conditions and locales
// (dropped), a currency symbol ("[$¥-411]" keeps "¥") or an elapsed-time unit ("[h]").
std::vector<Token> Tokenize(std::string_view section, bool dateSection) {
    std::vector<Token> tokens;
    auto literal = [&tokens](std::string_view text) {
        // Neighbouring literals are joined. Plain bytes reach the last branch below one at a time,
        // and joining them puts a UTF-8 character together again.
        if (!tokens.empty() && tokens.back().kind == Token::kLiteral) {
            tokens.back().text += text;
        } else {
            tokens.push_back({Token::kLiteral, std::string(text)});
        }
    };
    for (std::size_t i = 0; i < section.size();) {
        const char c = section[i];
        if (c == '"') {
            const std::size_t end = section.find('"', i + 1);
            const std::size_t stop = end == std::string_view::npos ? section.size() : end;
            literal(section.substr(i + 1, stop - i - 1));
            i = stop + 1;
        } else if (c == '\\' && i + 1 < section.size()) {
            // An escaped character may be several bytes long; its length follows from its first
            // UTF-8 byte, such as 3 for 0xE3.
            const std::size_t len = std::max<std::size_t>(1, [&] {
                const unsigned char b = static_cast<unsigned char>(section[i + 1]);
                return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            }());
            literal(section.substr(i + 1, len));
            i += 1 + len;
        } else if (c == '_' && i + 1 < section.size()) {
            literal(" ");
            i += 2;
        } else if (c == '*' && i + 1 < section.size()) {
            i += 2;
        } else if (c == '[') {
            const std::size_t end = section.find(']', i);
            const std::size_t stop = end == std::string_view::npos ? section.size() : end;
            const std::string_view inner = section.substr(i + 1, stop - i - 1);
            if (!inner.empty() && inner[0] == '$') {
                // In "[$¥-411]" the dash is at index 3 of the inner text, so two bytes are kept,
                // the yen sign in UTF-8. "[$-411]" leaves an empty literal.
                literal(inner.substr(1, inner.find('-') == std::string_view::npos
                                            ? std::string_view::npos
                                            : inner.find('-') - 1));
            } else if (!inner.empty() &&
                       std::all_of(inner.begin(), inner.end(),
                                   [&](char x) { return Lower(x) == Lower(inner[0]); }) &&
                       (Lower(inner[0]) == 'h' || Lower(inner[0]) == 'm' ||
                        Lower(inner[0]) == 's')) {
                // Only a run of one letter h, m or s is kept: "[hh]" becomes a token, while
                // "[Red]" and a condition such as "[>5]" leave nothing.
                tokens.push_back({Token::kElapsed, std::string(inner)});
            }
            i = stop + 1;
        } else if (dateSection && (vq::EqualsNoCase(section.substr(i, 5), "AM/PM") ||
                                   vq::EqualsNoCase(section.substr(i, 3), "A/P"))) {
            // Tested before the date letters, since A and M are date letters themselves and the
            // marker would fall apart into codes.
            const std::size_t len = vq::EqualsNoCase(section.substr(i, 5), "AM/PM") ? 5 : 3;
            tokens.push_back({Token::kAmPm, std::string(section.substr(i, len))});
            i += len;
        } else if (dateSection && IsDateLetter(c) && !IsExponent(section, i)) {
            std::size_t j = i;
            while (j < section.size() && Lower(section[j]) == Lower(c)) ++j;
            tokens.push_back({Token::kCode, std::string(section.substr(i, j - i))});
            i = j;
        } else if (dateSection && c == '.' && i + 1 < section.size() && section[i + 1] == '0') {
            std::size_t j = i + 1;
            while (j < section.size() && section[j] == '0') ++j;
            // The point is kept as the first character; FormatDateSection knows the fraction of a
            // second by it.
            tokens.push_back({Token::kCode, std::string(section.substr(i, j - i))});
            i = j;
        } else if (!dateSection && IsNumberLetter(c)) {
            std::size_t j = i;
            // A sign belongs to the run only right after an E, so "0.00E+00" stays one code while
            // the minus in "0-0" ends it.
            while (j < section.size() &&
                   (IsNumberLetter(section[j]) || ((section[j] == '+' || section[j] == '-') &&
                                                   j > i && Lower(section[j - 1]) == 'e'))) {
                ++j;
            }
            tokens.push_back({Token::kCode, std::string(section.substr(i, j - i))});
            i = j;
        } else {
            literal(section.substr(i, 1));
            ++i;
        }
    }
    return tokens;
}

// True when the section shows a date or time: a date letter outside quotes and brackets.
bool IsDateSection(std::string_view section) {
    // A fraction of a second (".0") alone makes no date.
    for (const Token& token : Tokenize(section, true)) {
        if (token.kind != Token::kLiteral && token.text[0] != '.') return true;
    }
    return false;
}

// ---- numbers ----

std::string GroupThousands(const std::string& digits) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in where the number of digits left is a multiple of three: "1234567" gets
        // one before the 2 and one before the 5.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// One number code ("#,##0.00", "0%", "0.00E+00") applied to a magnitude.
std::string FormatNumberCode(double value, const std::string& code) {
    // The value must not be negative, as the exponent is found with log10. For "#,##0.00" the
    // parts are "#,##0" and "00"; without an exponent or a point, npos carries the substring to
    // the end of the code.
    const std::size_t exponent = code.find_first_of("Ee");
    const std::size_t point = code.find('.');
    const std::string intPart = code.substr(0, std::min(point, exponent));
    const std::string fracPart =
        point == std::string::npos ? "" : code.substr(point + 1, exponent - point - 1);
    const int percent = static_cast<int>(std::count(code.begin(), code.end(), '%'));
    // Scaled before rounding: 0.256 in "0%" becomes 25.6 and then 26%.
    for (int i = 0; i < percent; ++i) value *= 100;
    const int minInt = static_cast<int>(std::count(intPart.begin(), intPart.end(), '0'));
    // Every placeholder allows a decimal, but only "0" forces one: "0.0#" shows 1.5 as 1.5, 1.25
    // as 1.25 and 1 as 1.0.
    const int decimals = static_cast<int>(std::count_if(
        fracPart.begin(), fracPart.end(), [](char c) { return c == '0' || c == '#' || c == '?'; }));
    const int minDecimals = static_cast<int>(std::count(fracPart.begin(), fracPart.end(), '0'));
    const bool grouped =
        intPart.find(',') != std::string::npos && intPart.find(',') + 1 < intPart.size();

    int exp10 = 0;
    if (exponent != std::string::npos && value != 0) {
        // log10 gives the power of ten: 12345 has exponent 4 and mantissa 1.2345. Zero is left
        // out, as it has no logarithm.
        exp10 = static_cast<int>(std::floor(std::log10(value)));
        value /= std::pow(10.0, exp10);
        // Rounding can lift the mantissa to ten: 99960 in "0.00E+00" gives 9.996, which would
        // print as 10.00, so it becomes 0.9996 with exponent 5 and shows as 1.00E+05.
        if (std::stod(vq::FormatFixed(value, decimals)) >= 10) {
            value /= 10;
            ++exp10;
        }
    }
    // Halves round away from zero, as the sheet shows them.
    const double scale = std::pow(10.0, decimals);
    std::string fixed = vq::FormatFixed(std::round(value * scale) / scale, decimals);
    std::string whole = fixed.substr(0, fixed.find('.'));
    std::string frac =
        fixed.find('.') == std::string::npos ? "" : fixed.substr(fixed.find('.') + 1);
    while (static_cast<int>(frac.size()) > minDecimals && frac.back() == '0') frac.pop_back();
    // A code without a "0" before the point drops a zero whole part, so "#.##" shows 0.5 as .5.
    if (whole == "0" && minInt == 0) whole.clear();
    while (static_cast<int>(whole.size()) < minInt) whole.insert(whole.begin(), '0');
    // Done after the padding, so the added zeros are grouped too: 5 in "0,000" shows as 0,005.
    if (grouped) whole = GroupThousands(whole);
    std::string out = whole;
    if (point != std::string::npos && (!frac.empty() || fracPart.empty())) out += "." + frac;
    if (exponent != std::string::npos) {
        const std::string expCode = code.substr(exponent + 1);
        const bool plus = !expCode.empty() && expCode[0] == '+';
        const int expDigits = static_cast<int>(std::count(expCode.begin(), expCode.end(), '0'));
        std::string digits = std::to_string(std::abs(exp10));
        while (static_cast<int>(digits.size()) < expDigits) digits.insert(digits.begin(), '0');
        // A negative exponent gets its minus in either form; any other gets a plus only for "E+".
        out += std::string("E") + (exp10 < 0 ? "-" : plus ? "+" : "") + digits;
    }
    out.append(static_cast<std::size_t>(percent), '%');
    return out;
}

std::string FormatNumberSection(double magnitude, const std::vector<Token>& tokens) {
    std::string out;
    bool placed = false;
    for (const Token& token : tokens) {
        if (token.kind == Token::kLiteral) {
            out += token.text;
        } else if (!placed) {
            out += FormatNumberCode(magnitude, token.text);
            placed = true;
        }
    }
    return out;
}

// ---- fractions ----

bool IsDigitPlaceholder(char c) {
    return c == '?' || c == '#' || c == '0';
}

bool IsPlaceholderCode(const Token& token) {
    // A comma, a point or an E in the code rules it out as a numerator.
    return token.kind == Token::kCode &&
           std::all_of(token.text.begin(), token.text.end(), IsDigitPlaceholder);
}

// The fraction bar of a section ("# ?/?", "?/8"): the first "/" outside quotes, brackets and
// escapes with a digit placeholder before it and a placeholder or a digit after it; npos when
// the section shows no fraction.
std::size_t FractionBar(std::string_view section) {
    bool quoted = false;
    for (std::size_t i = 0; i < section.size(); ++i) {
        const char c = section[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;  // an escaped character, a blank's width, a fill character
        } else if (c == '[') {
            i = section.find(']', i);
            if (i == std::string_view::npos) return i;
        } else if (c == '/' && i > 0 && i + 1 < section.size() &&
                   IsDigitPlaceholder(section[i - 1]) &&
                   (IsDigitPlaceholder(section[i + 1]) ||
                    (section[i + 1] >= '1' && section[i + 1] <= '9'))) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The digits set in a placeholder run: missing leading digits become blanks for "?" and zeros
// for "0" (trailing ones, after a denominator, blanks); "#" adds nothing.
std::string PlaceDigits(const std::string& digits, const std::string& code, bool leading) {
    if (digits.size() >= code.size()) return digits;
    const std::size_t missing = code.size() - digits.size();
    std::string pad;
    for (std::size_t i = 0; i < missing; ++i) {
        const char c = code[leading ? i : digits.size() + i];
        if (c == '?' || (c == '0' && !leading)) pad += ' ';
        if (c == '0' && leading) pad += '0';
    }
    return leading ? pad + digits : digits + pad;
}

// A magnitude shown as a fraction: an optional whole part, then the numerator over the
// closest denominator the placeholders allow, or over the fixed one ("?/8"). A fraction that
// rounds to nothing leaves blanks in its place; a whole part of 0 shows only then.
std::string FormatFractionSection(double magnitude, std::string_view section, std::size_t bar) {
    std::vector<Token> before = Tokenize(section.substr(0, bar), false);
    if (before.empty() || !IsPlaceholderCode(before.back())) {
        // Reached by a section like "0.0/8", whose code before the bar is no plain placeholder
        // run; it is shown as an ordinary number.
        return FormatNumberSection(magnitude, Tokenize(section, false));
    }
    const std::string numerator = before.back().text;
    before.pop_back();
    // The denominator: placeholders, or digits that fix it.
    const std::string_view rest = section.substr(bar + 1);
    const bool placeholders = IsDigitPlaceholder(rest[0]);
    std::size_t length = 0;
    while (length < rest.size() && (placeholders ? IsDigitPlaceholder(rest[length])
                                                 : rest[length] >= '0' && rest[length] <= '9')) {
        ++length;
    }
    long long fixed = 0;
    if (!placeholders) std::from_chars(rest.data(), rest.data() + length, fixed);
    // A fixed denominator gets "#" places, which add no padding but still count for the width of
    // the blanks.
    const std::string denominatorCode =
        placeholders ? std::string(rest.substr(0, length)) : std::string(length, '#');
    std::string suffix;
    for (const Token& token : Tokenize(rest.substr(length), false)) {
        if (token.kind == Token::kLiteral) suffix += token.text;
    }
    // The whole part's code is the first code before the numerator; text between them stays.
    std::string prefix;
    std::string wholeCode;
    std::string between;
    for (const Token& token : before) {
        if (token.kind != Token::kLiteral && wholeCode.empty()) {
            // In "# ?/?" the "#" is the whole part's code and the blank is the text between. "?/8"
            // has no whole part and shows 1.25 as 10/8.
            wholeCode = token.text;
        } else if (token.kind == Token::kLiteral) {
            (wholeCode.empty() ? prefix : between) += token.text;
        }
    }
    const bool mixed = !wholeCode.empty();
    double whole = mixed ? std::floor(magnitude) : 0.0;
    const double part = magnitude - whole;
    // Beyond the integers a double holds exactly there is no numerator to find.
    constexpr double kLargestNumerator = 1e15;
    if (!std::isfinite(magnitude) ||
        part * static_cast<double>(std::max(fixed, 10000LL)) > kLargestNumerator) {
        // The limit keeps the products below within the range of llround; larger values,
        // infinities and NaN show without a fraction.
        return FormatGeneralNumber(magnitude);
    }
    long long bestN = 0;
    long long bestD = 1;
    if (fixed > 0) {
        bestD = fixed;
        bestN = std::llround(part * static_cast<double>(fixed));
    } else {
        // At most four places: the denominators are tried one by one.
        const long long largest = static_cast<long long>(std::pow(
                                      10.0, std::min<std::size_t>(denominatorCode.size(), 4))) -
                                  1;
        // One place allows denominators up to 9, two up to 99.
        double bestError = HUGE_VAL;
        for (long long d = 1; d <= largest; ++d) {
            const long long n = std::llround(part * static_cast<double>(d));
            const double error = std::fabs(part - static_cast<double>(n) / static_cast<double>(d));
            // Only a smaller error replaces the best, so the lowest terms win: for 0.75 the search
            // settles on 3/4, and 6/8 changes nothing.
            if (error < bestError) {
                bestError = error;
                bestN = n;
                bestD = d;
            }
        }
    }
    // The nearest fraction can be a whole one: 2.96 in "# ?/?" finds 1/1, which is carried into
    // the whole part and shows as 3.
    if (mixed && bestN >= bestD) {
        whole += 1;
        bestN = 0;
    }
    std::string out = prefix;
    if (mixed) {
        std::string shown = FormatNumberCode(whole, wholeCode);
        // A "#" shows nothing for a whole part of 0; with no fraction either, no digit would be
        // left, so a 0 is set.
        if (shown.empty() && bestN == 0) shown = "0";
        out += shown + between;
        if (bestN == 0) {
            return out + std::string(numerator.size() + 1 + denominatorCode.size(), ' ') + suffix;
        }
    }
    out += PlaceDigits(std::to_string(bestN), numerator, true) + "/" +
           PlaceDigits(std::to_string(bestD), denominatorCode, false);
    return out + suffix;
}

// ---- dates and times ----

struct DateParts {
    int year, month, day, weekday;  // weekday 0 = Sunday
    // SplitSerial puts the seconds of the day here, 0 to 86399 for the serials FormatCellValue
    // lets through; elapsed units are counted from the serial in FormatDateSection.
    std::int64_t seconds;           // of the day, or in all for elapsed units
    double fraction;                // of the second
    double serial;
};

// Days since 1970-01-01 to the civil date.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    // Moves the start to 1 March of year 0, so that a leap day is the last day of its year. An era
    // is 400 years, or 146097 days, after which the calendar repeats.
    z += 719468;
    // Division truncates toward zero, so a negative day count is shifted first to round down.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March, 0 to 11, and 153 is the number of days in the five months from
    // March on. For 1 January 1970 doy is 306 and mp is 10, which gives day 1 and month 1.
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February still belong to the March year before, so they add one.
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

DateParts SplitSerial(double serial, bool date1904, int fractionDigits) {
    DateParts parts{};
    parts.serial = serial;
    const double scale = std::pow(10.0, fractionDigits);
    // Rounded to the shown precision first, so 23:59:59.6 shows as the next day's 0:00:00.
    const double units = std::round(serial * 86400.0 * scale);
    const std::int64_t total = static_cast<std::int64_t>(std::floor(units / scale));
    parts.fraction = (units - static_cast<double>(total) * scale) / scale;
    std::int64_t days = total / 86400;
    parts.seconds = total % 86400;
    // The 1900 system counts a 29 February 1900 that never was (serial 60).
    std::int64_t unixDays;
    if (date1904) {
        // Day 0 of the 1904 system is 1 January 1904, which is 24107 days before 1970.
        unixDays = days - 24107;
    } else if (days == 60) {
        // CivilFromDays knows no such day, so the parts are set by hand; the time of day is
        // already filled in.
        parts.year = 1900, parts.month = 2, parts.day = 29, parts.weekday = 3;
        return parts;
    } else {
        // Serials after the extra day are one ahead: serial 59 gives 28 February 1900 and serial
        // 61 gives 1 March.
        unixDays = days - (days < 60 ? 25568 : 25569);
    }
    CivilFromDays(unixDays, parts.year, parts.month, parts.day);
    // 1970 began on a Thursday: 0 + 11 leaves 4. The 11 also keeps the sum positive when the
    // remainder is negative.
    parts.weekday = static_cast<int>(((unixDays % 7) + 11) % 7);
    return parts;
}

std::string Pad(std::int64_t value, std::size_t width) {
    std::string text = std::to_string(value);
    while (text.size() < width) text.insert(text.begin(), '0');
    return text;
}

// Whether the "m" token at index i means minutes: after an hour or before a second.
bool IsMinute(const std::vector<Token>& tokens, std::size_t i) {
    // The nearest code before decides first: in "yyyy/m/d h:mm" the "mm" follows an hour, while
    // the "m" follows a year and is then judged by the "d" after it.
    for (std::size_t j = i; j-- > 0;) {
        if (tokens[j].kind == Token::kLiteral) continue;
        const char l = Lower(tokens[j].text[0]);
        if (l == 'h' || (tokens[j].kind == Token::kElapsed && l == 'h')) return true;
        break;
    }
    for (std::size_t j = i + 1; j < tokens.size(); ++j) {
        if (tokens[j].kind == Token::kLiteral) continue;
        return Lower(tokens[j].text[0]) == 's';
    }
    return false;
}

// True when a locale tag of the section ("[$-411]", "[$¥-ja-JP]") names Japanese, whose day
// names the sheet shows in Japanese.
bool IsJapaneseSection(std::string_view section) {
    for (std::size_t open = section.find("[$"); open != std::string_view::npos;
         open = section.find("[$", open + 1)) {
        const std::size_t close = section.find(']', open);
        const std::string_view inner = section.substr(open + 2, close - open - 2);
        const std::size_t dash = inner.find('-');
        if (dash == std::string_view::npos) continue;
        const std::string_view locale = inner.substr(dash + 1);
        unsigned long id = 0;
        const auto [end, error] =
            std::from_chars(locale.data(), locale.data() + locale.size(), id, 16);
        // The hexadecimal number has to fill the whole tag after the dash, but only its low 16
        // bits are compared, so "30411" counts too.
        if ((error == std::errc() && end == locale.data() + locale.size() &&
             (id & 0xFFFF) == 0x411) ||
            vq::EqualsNoCase(locale.substr(0, 2), "ja")) {
            return true;
        }
    }
    return false;
}

// The Japanese eras by the day each began, latest first; a sheet's dates begin in Meiji 33.
struct Era {
    int year, month, day;
    const char* letter;  // "g"
    const char* short_;  // "gg"
    const char* name;    // "ggg"
};
// EraOf returns the first era that has begun, so the latest must stay on top.
constexpr Era kEras[] = {
    {2019, 5, 1, "R", "令", "令和"},   {1989, 1, 8, "H", "平", "平成"},
    {1926, 12, 25, "S", "昭", "昭和"}, {1912, 7, 30, "T", "大", "大正"},
    {1868, 1, 1, "M", "明", "明治"},
};

const Era& EraOf(const DateParts& p) {
    for (const Era& era : kEras) {
        // Compares year, then month, then day: 7 January 1989 is still 昭和, the day after is 平成.
        if (std::tie(p.year, p.month, p.day) >= std::tie(era.year, era.month, era.day)) return era;
    }
    return kEras[std::size(kEras) - 1];
}

std::string FormatDateSection(double serial, const std::vector<Token>& tokens, bool date1904,
                              bool japanese) {
    // This pass has to come first: the number of fraction digits sets the rounding in SplitSerial,
    // and an AM/PM or era code anywhere in the section changes how other codes are shown.
    int fractionDigits = 0;
    bool ampm = false;
    for (const Token& token : tokens) {
        // The office program shows a second to three places at most.
        if (token.kind == Token::kCode && token.text[0] == '.') {
            fractionDigits = std::min(static_cast<int>(token.text.size()) - 1, 3);
        }
        if (token.kind == Token::kAmPm) ampm = true;
        // "e" is the year of the era beside an era's name, else the year itself.
        if (token.kind == Token::kCode && Lower(token.text[0]) == 'g') japanese = true;
    }
    const DateParts p = SplitSerial(serial, date1904, fractionDigits);
    const int hour = static_cast<int>(p.seconds / 3600);
    const int minute = static_cast<int>(p.seconds / 60 % 60);
    const int second = static_cast<int>(p.seconds % 60);
    // Counted from the whole serial, days included, with the same rounding as SplitSerial: 1.5
    // gives 129600 seconds, so "[h]:mm" shows 36:00.
    const std::int64_t allSeconds = static_cast<std::int64_t>(
        std::floor(std::round(serial * 86400.0 * std::pow(10.0, fractionDigits)) /
                   std::pow(10.0, fractionDigits)));
    std::string out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        const std::size_t n = token.text.size();
        const char l = token.kind == Token::kLiteral ? 0 : Lower(token.text[0]);
        if (token.kind == Token::kLiteral) {
            out += token.text;
        } else if (token.kind == Token::kAmPm) {
            const bool pm = hour >= 12;
            out += n == 5 ? (pm ? "PM" : "AM") : (pm ? "P" : "A");
        } else if (token.kind == Token::kElapsed) {
            const std::int64_t value = l == 'h'   ? allSeconds / 3600
                                       : l == 'm' ? allSeconds / 60
                                                  : allSeconds;
            out += Pad(value, n);
        } else if (l == 'y' || (l == 'e' && !japanese)) {
            out += n <= 2 && l == 'y' ? Pad(p.year % 100, 2) : std::to_string(p.year);
        } else if (l == 'g') {
            const Era& era = EraOf(p);
            out += n == 1 ? era.letter : n == 2 ? era.short_ : era.name;
        } else if (l == 'e') {
            // The year an era began counts as 1: 2019 is year 1 of 令和 from May on, but year 31 of
            // 平成 in April.
            out += Pad(p.year - EraOf(p).year + 1, std::min<std::size_t>(n, 2));
        } else if (l == 'm' && n <= 2 && IsMinute(tokens, i)) {
            // Tested before the month; three letters or more always mean the month.
            out += Pad(minute, n);
        } else if (l == 'm') {
            const char* name = kMonths[(p.month + 11) % 12];
            out += n == 1   ? std::to_string(p.month)
                   : n == 2 ? Pad(p.month, 2)
                   : n == 3 ? std::string(name, 3)
                   : n == 4 ? std::string(name)
                            : std::string(name, 1);
        } else if (l == 'd' && n >= 3 && japanese) {
            out += kJapaneseDays[p.weekday];
            if (n >= 4) out += "曜日";
        } else if (l == 'd') {
            out += n == 1   ? std::to_string(p.day)
                   : n == 2 ? Pad(p.day, 2)
                   : n == 3 ? std::string(kDays[p.weekday], 3)
                            : std::string(kDays[p.weekday]);
        } else if (l == 'a') {
            out += kJapaneseDays[p.weekday];
            if (n >= 4) out += "曜日";
        } else if (l == 'h') {
            // Midnight and noon both show as 12, and hour 13 as 1.
            const int shown = ampm ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
            out += Pad(shown, std::min<std::size_t>(n, 2));
        } else if (l == 's') {
            out += Pad(second, std::min<std::size_t>(n, 2));
        } else if (l == '.') {
            // Drops the 0 before the point: a fraction of 0.25 adds ".25" after the seconds.
            out += vq::FormatFixed(p.fraction, fractionDigits).substr(1);
        }
    }
    return out;
}

}  // namespace

std::string BuiltinNumberFormat(int id) {
    for (const Builtin& builtin : kBuiltins) {
        if (builtin.id == id) return builtin.code;
    }
    return "General";
}

std::string FormatGeneralNumber(double value) {
    if (value == 0) return "0";
    if (!std::isfinite(value)) return "#NUM!";
    const double magnitude = std::fabs(value);
    char buffer[64];
    // From twelve whole digits on, or below 1e-9, the exponent form is used.
    if (magnitude >= 1e11 || magnitude < 1e-9) {
        std::snprintf(buffer, sizeof buffer, "%.5E", value);
        std::string text = buffer;
        // "1.23450E+11" shows as "1.2345E+11".
        const std::size_t e = text.find('E');
        std::string mantissa = text.substr(0, e);
        while (mantissa.back() == '0') mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();
        return mantissa + text.substr(e);
    }
    const int intDigits =
        magnitude >= 1 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 1;
    // Ten digits in all, counting the 0 of a value below 1: one third shows nine decimals, and
    // 1234.5 is printed with six and then trimmed.
    const int decimals = std::max(0, 10 - intDigits);
    std::string text = vq::FormatFixed(value, decimals);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

std::string FormatCellValue(const CellValue& value, std::string_view formatCode, bool date1904) {
    const std::vector<std::string> sections = SplitSections(formatCode);
    switch (value.kind) {
        case CellValue::kEmpty:
            return {};
        case CellValue::kBool:
            return value.number != 0 ? "TRUE" : "FALSE";
        case CellValue::kError:
            return value.text;
        case CellValue::kText: {
            if (sections.size() < 4) return value.text;
            std::string out;
            // The "@" arrives as a literal and marks where the text goes; a section without one
            // shows only its own literals.
            for (const Token& token : Tokenize(sections[3], false)) {
                out += token.kind == Token::kLiteral ? token.text : "";
            }
            const std::size_t at = out.find('@');
            return at == std::string::npos ? out : out.replace(at, 1, value.text);
        }
        case CellValue::kNumber:
            break;
    }
    const double number = value.number;
    std::size_t index = 0;
    bool sign = number < 0;
    // A negative section brings its own sign: -5 in "#,##0;(#,##0)" shows as (5). With a single
    // section the minus is added at the end.
    if (number < 0 && sections.size() >= 2) {
        index = 1;
        sign = false;
    } else if (number == 0 && sections.size() >= 3) {
        index = 2;
    }
    const std::string& section = sections[index];
    if (section.empty() || vq::EqualsNoCase(section, "General") || section == "@") {
        return FormatGeneralNumber(sign || index == 1 ? -std::fabs(number) : number);
    }
    if (IsDateSection(section)) {
        // Past 9999-12-31 (or below zero) there is no date: the office program fills the cell
        // with #, as it does for a number too wide for its column.
        const double pastLastDay = date1904 ? 2957004 : 2958466;
        // 2958466 is the serial of 1 January 10000, and the 1904 system counts 1462 days fewer.
        // The test is written as a negation so that NaN is turned away as well.
        if (!(number >= 0 && number < pastLastDay)) return "########";
        return FormatDateSection(number, Tokenize(section, true), date1904,
                                 IsJapaneseSection(section));
    }
    // Only sections without date codes come here, so a slash between placeholders is a fraction
    // bar and not a date's separator.
    const std::size_t bar = FractionBar(section);
    const std::string shown =
        bar != std::string_view::npos
            ? FormatFractionSection(std::fabs(number), section, bar)
            : FormatNumberSection(std::fabs(number), Tokenize(section, false));
    // A negative value that rounds to zero shows without its sign.
    const bool allZero = shown.find_first_of("123456789") == std::string::npos;
    // The minus goes before the whole section, literals included: -5 in "¥#,##0" shows as -¥5,
    // while -0.004 in "0.00" shows as 0.00.
    return (sign && !allZero ? "-" : "") + shown;
}

CellValue CellValueFromInput(std::string_view input) {
    CellValue value;
    if (input.empty()) return value;
    // A leading apostrophe forces text and is not kept: '007 becomes the text 007.
    if (input[0] == '\'') {
        value.kind = CellValue::kText;
        value.text = std::string(input.substr(1));
        return value;
    }
    double number = 0;
    const std::size_t used = vq::ScanDoublePrefix(input, number);
    std::size_t end = used;
    while (end < input.size() && input[end] == ' ') ++end;
    // The number must fill the input up to trailing blanks: "12 " is a number, while "50%", " 12"
    // and an infinite result stay text.
    if (used > 0 && end == input.size() && std::isfinite(number) && input[0] != ' ') {
        value.kind = CellValue::kNumber;
        value.number = number;
        return value;
    }
    value.kind = CellValue::kText;
    value.text = std::string(input);
    return value;
}
