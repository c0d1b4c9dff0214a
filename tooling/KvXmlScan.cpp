#include "tooling/KvXmlScan.h"

#include <fstream>

std::optional<std::string> ReadFileHead(const std::string& path, std::size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(maxBytes, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(maxBytes));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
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
    return at <= text.size() && text.substr(at).substr(0, word.size()) == word;
}
