/*
 * Takes lines off a C stream and numbers off the front of a text. Both single-kind scanners are
 * the mixed one with no values of the other kind. One position runs through the text and moves on
 * only past a number that was read, so the first failure ends the scan with the later outputs
 * untouched.
 */
#include "geometry/TextScan.h"

#include <charconv>
#include <system_error>

namespace vq {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    return at;
}

// from_chars takes a minus sign but no plus sign; scanf takes either.
template <typename T, typename... Format>
bool ScanOne(std::string_view text, std::size_t& at, T& out, Format... format) {
    std::size_t p = SkipBlanks(text, at);
    if (p < text.size() && text[p] == '+') {
        ++p;
        // Without this test "+-5" would be read as -5, since from_chars takes the minus left after
        // the plus.
        if (p < text.size() && text[p] == '-') return false;
    }
    const char* first = text.data() + p;
    const char* last = text.data() + text.size();
    const std::from_chars_result r = std::from_chars(first, last, out, format...);
    if (r.ec != std::errc() || r.ptr == first) return false;
    at = static_cast<std::size_t>(r.ptr - text.data());
    return true;
}

}  // namespace

bool ReadTextLine(std::FILE* file, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::getc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // An empty line gives true with empty text; only the end of the file gives false.
    return any;
}

int ScanInts(std::string_view text, int* out, int count) {
    return ScanIntsThenDoubles(text, out, count, nullptr, 0);
}

int ScanDoubles(std::string_view text, double* out, int count) {
    return ScanIntsThenDoubles(text, nullptr, 0, out, count);
}

int ScanIntsThenDoubles(std::string_view text, int* ints, int intCount, double* doubles,
                        int doubleCount) {
    std::size_t at = 0;
    int read = 0;
    for (int i = 0; i < intCount; ++i, ++read) {
        if (!ScanOne(text, at, ints[i])) return read;
    }
    for (int i = 0; i < doubleCount; ++i, ++read) {
        // Doubles go on where the last integer stopped: "2.5" read as one integer and one double
        // gives 2 and 0.5.
        if (!ScanOne(text, at, doubles[i], std::chars_format::general)) return read;
    }
    return read;
}

}  // namespace vq
