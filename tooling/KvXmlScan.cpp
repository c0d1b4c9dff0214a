/*
 * Pulls the values of known tags out of a text in one forward pass, without building a document
 * tree. ScanXmlTags moves an index from tag to tag with the two skip functions and hands the
 * values to the caller's function. The skip functions return the text's length when they find
 * nothing, so the index keeps advancing and the loop ends.
 */
#include "tooling/KvXmlScan.h"

#include <cstdio>

#include "platform/FileIo.h"

std::optional<std::string> ReadFileHead(const std::string& path, std::size_t maxBytes) {
    std::FILE* in = vq::OpenForReading(path);
    if (!in) return std::nullopt;
    std::string bytes(maxBytes, '\0');
    // Cut to what was read: a short file gives a short string, an empty file an empty one.
    bytes.resize(std::fread(bytes.data(), 1, maxBytes, in));
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) return std::nullopt;
    return bytes;
}

std::size_t SkipToTagOpen(std::string_view text, std::size_t start) {
    const std::size_t at = start < text.size() ? text.find('<', start) : std::string_view::npos;
    return at == std::string_view::npos ? text.size() : at;
}

std::size_t SkipToTagClose(std::string_view text, std::size_t start) {
    const std::size_t at = start < text.size() ? text.find('>', start) : std::string_view::npos;
    return at == std::string_view::npos ? text.size() : at;
}

bool TextStartsWith(std::string_view text, std::size_t at, std::string_view word) {
    // The bound is tested first because substr throws when the position lies past the end.
    return at <= text.size() && text.substr(at).substr(0, word.size()) == word;
}

namespace {

// The opening of the tag at `at` (just after its "<"), or null for a tag no import knows.
const XmlTagOpening* FindOpening(std::string_view text, std::size_t at,
                                 std::span<const XmlTagOpening> openings) {
    // The first match wins, so a longer opening must stand before one that is its prefix.
    for (const XmlTagOpening& opening : openings) {
        if (TextStartsWith(text, at, opening.text)) return &opening;
    }
    return nullptr;
}

}  // namespace

bool ScanXmlTags(std::string_view text, std::span<const XmlTagOpening> openings,
                 const XmlValueTaker& take) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        if (text[i] != '<') {
            i = SkipToTagOpen(text, i);
            continue;
        }
        if (i + 1 < n && (text[i + 1] == '/' || text[i + 1] == '?')) {
            i = SkipToTagClose(text, i + 2) + 1;
            continue;
        }
        const XmlTagOpening* opening = FindOpening(text, i + 1, openings);
        if (!opening) {
            i = SkipToTagClose(text, i + 1) + 1;
            continue;
        }
        i += 1 + opening->text.size();
        if (i < n && text[i] == '<') continue;
        const bool attribute = opening->text.ends_with('"');
        // An attribute value keeps its closing quote: <part order="3"> hands over 3", from index
        // 13 up to the ">" at 15.
        const std::size_t end = attribute ? SkipToTagClose(text, i) : SkipToTagOpen(text, i);
        if (!take(opening->tag, text.substr(i, end - i), end == n)) return false;
        // An attribute's tag is left behind whole; element text ends where the next tag opens.
        i = attribute ? end + 1 : end;
    }
    return true;
}
