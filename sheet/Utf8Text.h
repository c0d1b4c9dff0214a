#pragma once

// A character as UTF-8, for the book readers that meet characters by number (UTF-16 texts of
// .xls books, character references and escapes of .xlsx parts).

#include <string>
#include <string_view>

// Appends the character (up to U+10FFFF) in UTF-8.
inline void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text with the escapes that office programs write for characters an XML part cannot hold
// ("_x000D_" for a carriage return, "_x005F_" for the underscore that would begin one) replaced
// by the characters; a pair of escapes for the halves of a character beyond U+FFFF makes that
// character. An escape of a lone half stays as it is.
std::string DecodeCharacterEscapes(std::string_view text);

// The text written so that DecodeCharacterEscapes gives it back: an underscore that would begin
// an escape becomes "_x005F_".
std::string EscapeCharacterEscapes(std::string_view text);
