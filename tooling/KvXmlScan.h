#pragma once

// The byte scanners behind the tool and holder description imports. A description is read as
// the first few kilobytes of its file and walked tag by tag; the helpers never look past the
// end of the text, so a cut-off or hostile file only ends the walk.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// At most maxBytes bytes from the start of the file; nullopt when it cannot be opened.
std::optional<std::string> ReadFileHead(const std::string& path, std::size_t maxBytes);

// The index of the first "<" at or after start, or text.size() when there is none.
std::size_t SkipToTagOpen(std::string_view text, std::size_t start);
// The index of the first ">" at or after start, or text.size() when there is none.
std::size_t SkipToTagClose(std::string_view text, std::size_t start);

// True when the text at `at` begins with `word`.
bool TextStartsWith(std::string_view text, std::size_t at, std::string_view word);
