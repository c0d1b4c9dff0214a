#pragma once

// Conversion between the program's UTF-8 text and the Shift-JIS (CP932) bytes that every text
// file of the suite holds on disk. Byte limits of names and fields count CP932 bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vq {

// Strict conversions: nullopt when the input holds a byte sequence or character that has no
// counterpart on the other side.
std::optional<std::string> Cp932ToUtf8(std::string_view cp932);
std::optional<std::string> Utf8ToCp932(std::string_view utf8);

// Lenient conversions for outside input: an undecodable byte or an unrepresentable character
// becomes '?', and everything around it is kept.
std::string Cp932ToUtf8Lenient(std::string_view cp932);
std::string Utf8ToCp932Lenient(std::string_view utf8);

// True when no byte is above 0x7F: such text is the same in CP932 and UTF-8.
bool IsAscii(std::string_view bytes);

// True for the first byte of a double-byte CP932 character.
constexpr bool IsCp932LeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Bytes the UTF-8 text takes in CP932 (an unrepresentable character counts as its '?').
std::size_t Cp932ByteLength(std::string_view utf8);

// The longest leading part of the UTF-8 text whose CP932 form fits in maxBytes; characters are
// never split.
std::string CutToCp932Bytes(std::string_view utf8, std::size_t maxBytes);

// Length of the UTF-8 sequence that starts with byte c (1 for a stray continuation byte).
std::size_t Utf8SequenceLength(unsigned char c);

}  // namespace vq
