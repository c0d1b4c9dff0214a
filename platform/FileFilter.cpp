/*
 * Parses file dialog filters and tests file names against their patterns. ParseFileFilter cuts the
 * text at '|' into pairs and each pattern list at ';', copying the pieces so that the entries do
 * not depend on the input text. An entry matches when one of its patterns does, which
 * MatchesPattern decides with one or two Glob runs.
 */
#include "platform/FileFilter.h"

#include "platform/Encoding.h"

namespace vq {
namespace {

// Bytes of non-ASCII characters pass unchanged, so those characters must match exactly.
char FileFilterLowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Keeps empty fields: "a;b;" gives "a", "b" and "", and empty text one empty field. The parts are
// views into the text.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Glob match; "?" takes one whole UTF-8 character.
bool Glob(std::string_view name, std::string_view pattern) {
    std::size_t n = 0, p = 0;
    // Only the latest '*' is remembered. On a mismatch it takes one more character and matching
    // resumes behind it: for "a.b.nc" and "*.nc" it grows to "a.b" before ".nc" fits.
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            n += Utf8SequenceLength(static_cast<unsigned char>(name[n]));
            ++p;
        } else if (p < pattern.size() &&
                   FileFilterLowerAscii(pattern[p]) == FileFilterLowerAscii(name[n])) {
            ++n;
            ++p;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            starN += Utf8SequenceLength(static_cast<unsigned char>(name[starN]));
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // A name ending in a truncated character can push n past its end; that is no match.
    return p == pattern.size() && n == name.size();
}

}  // namespace

bool MatchesPattern(std::string_view fileName, std::string_view pattern) {
    if (Glob(fileName, pattern)) return true;
    // A name without a dot gets a second try with ".*" cut off, so "README" matches "*.*" through
    // "*".
    return pattern.ends_with(".*") && fileName.find('.') == std::string_view::npos &&
           Glob(fileName, pattern.substr(0, pattern.size() - 2));
}

bool FileFilterEntry::Matches(std::string_view fileName) const {
    for (const std::string& pattern : patterns) {
        if (MatchesPattern(fileName, pattern)) return true;
    }
    return false;
}

std::vector<FileFilterEntry> ParseFileFilter(std::string_view filter) {
    std::vector<FileFilterEntry> entries;
    const std::vector<std::string_view> fields = Split(filter, '|');
    // Steps by pairs: "A|*.a|" splits into three fields, and the last, having no partner, is
    // passed over.
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        FileFilterEntry entry{std::string(fields[i]), {}};
        for (std::string_view pattern : Split(fields[i + 1], ';')) {
            pattern = Trim(pattern);
            if (!pattern.empty()) entry.patterns.emplace_back(pattern);
        }
        if (!entry.patterns.empty()) entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace vq
