#pragma once

// Short texts of fixed room: a name or a note that a file or a list keeps in 128 bytes with its
// terminating zero. The text is formatted like a message (FormatText) and then cut, on a
// character boundary, to the 127 CP932 bytes that fit; it never runs past its room, however
// long the file text that filled it.
//
//     const std::string note = FormatShortText("%s: %s", {stock, material});

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "foundation/KvMsgFormat.h"

// The room of a short text in bytes, its terminating zero included.
inline constexpr std::size_t kShortTextRoom = 128;

// The formatted text, cut to kShortTextRoom - 1 CP932 bytes without splitting a character.
// Throws as FormatText does for a format that does not fit its arguments.
std::string FormatShortText(std::string_view format, std::span<const MsgArg> args);
inline std::string FormatShortText(std::string_view format, std::initializer_list<MsgArg> args) {
    return FormatShortText(format, std::span<const MsgArg>(args.begin(), args.size()));
}
