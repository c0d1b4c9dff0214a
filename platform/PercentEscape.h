#pragma once

// Text with bytes written as %XX (two hex digits, either case), as stored settings and file
// URIs carry them.

#include <optional>
#include <string>
#include <string_view>

namespace vq {

// The text with every %XX turned back into its byte; nullopt when a "%" is not followed by two
// hex digits.
std::optional<std::string> DecodePercentEscapes(std::string_view text);

}  // namespace vq
