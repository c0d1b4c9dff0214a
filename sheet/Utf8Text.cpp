/*
 * Converts between text and the "_xHHHH_" escapes used for characters by number. Both directions
 * rest on one strict test of the seven bytes at a position, and text without "_x" is returned as a
 * plain copy. Decoding joins two adjacent surrogate halves into one character, while encoding
 * protects whatever that test would accept.
 */
#include "sheet/Utf8Text.h"

namespace {

// The escape's length: "_x", four hexadecimal digits, "_".
constexpr std::size_t kEscapeLength = 7;

// The character an escape at the start of the text stands for (a half of a pair included);
// -1 when the text begins with no escape.
long EscapedCharacterAt(std::string_view text) {
    if (text.size() < kEscapeLength || text[0] != '_' || text[1] != 'x' || text[6] != '_') {
        return -1;
    }
    long code = 0;
    for (std::size_t i = 2; i < 6; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return -1;
        code = code * 16 + digit;
    }
    return code;
}

bool IsHighHalf(long code) {
    return code >= 0xD800 && code <= 0xDBFF;
}

bool IsLowHalf(long code) {
    return code >= 0xDC00 && code <= 0xDFFF;
}

}  // namespace

std::string DecodeCharacterEscapes(std::string_view text) {
    if (text.find("_x") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const long code = EscapedCharacterAt(text.substr(i));
        // A lone low half is copied as text. Only one byte is taken, so an escape that starts at
        // its closing underscore is still found.
        if (code < 0 || IsLowHalf(code)) {
            out += text[i++];
            continue;
        }
        if (!IsHighHalf(code)) {
            AppendUtf8(out, static_cast<char32_t>(code));
            i += kEscapeLength;
            continue;
        }
        const long low = EscapedCharacterAt(text.substr(i + kEscapeLength));
        if (!IsLowHalf(low)) {
            out += text[i++];
            continue;
        }
        // For example "_xD83D__xDE00_" gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        AppendUtf8(out, static_cast<char32_t>(0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00)));
        i += 2 * kEscapeLength;
    }
    return out;
}

std::string EscapeCharacterEscapes(std::string_view text) {
    if (text.find("_x") == std::string_view::npos) return std::string(text);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the underscore is replaced: "_x000D_" becomes "_x005F_x000D_", which decodes to "_"
        // followed by the plain "x000D_".
        if (EscapedCharacterAt(text.substr(i)) >= 0) {
            out += "_x005F_";
        } else {
            out += text[i];
        }
    }
    return out;
}
