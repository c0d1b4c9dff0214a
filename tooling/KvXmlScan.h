#pragma once

// The byte scanners behind the tool and holder description imports. A description is read as
// the first few kilobytes of its file and walked tag by tag; the helpers never look past the
// end of the text, so a cut-off or hostile file only ends the walk.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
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

// A tag an import knows: what follows "<" up to where the value starts, and the import's own
// code for the tag. An opening that ends in a quote (`part order="`) starts an attribute value,
// which runs to the tag's ">"; any other starts element text, which runs to the next "<".
struct XmlTagOpening {
    std::string_view text;
    int tag;
};

// Receives one value: the tag's code, the value's text, and whether the end of the text came
// before the value's end (`cut`). Returns false to refuse the description.
using XmlValueTaker = std::function<bool(int tag, std::string_view value, bool cut)>;

// Walks the text and hands the value of every tag that begins with one of the openings
// (compared in their order) to `take`. Closing tags, processing instructions and other tags
// are passed over; a known tag directly followed by another tag has no value. A known tag at
// the very end of the text hands over an empty, cut value. False when `take` refused a value.
bool ScanXmlTags(std::string_view text, std::span<const XmlTagOpening> openings,
                 const XmlValueTaker& take);
