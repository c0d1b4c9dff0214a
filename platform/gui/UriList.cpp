/*
 * Splits the list at line feeds and turns each usable line into a path, in order and with
 * duplicates kept; a line that fails a test is dropped without stopping the rest.
 */
#include "platform/gui/UriList.h"

#include <optional>

#include "platform/PercentEscape.h"

namespace vq {
namespace {

std::optional<std::string> LocalPath(std::string_view uri) {
    constexpr std::string_view kScheme = "file://";
    if (uri.substr(0, kScheme.size()) != kScheme) return std::nullopt;
    std::string_view rest = uri.substr(kScheme.size());
    // The text before the first slash is the host; the path keeps the slash. "localhost/a%20b"
    // gives "/a b", while "other/a" gives nothing.
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    std::optional<std::string> path = DecodePercentEscapes(rest.substr(slash));
    // A path with a zero byte cannot name a file.
    if (path && path->find('\0') != std::string::npos) return std::nullopt;
    return path;
}

}  // namespace

std::vector<std::string> PathsOfUriList(std::string_view uriList) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < uriList.size()) {
        std::size_t end = uriList.find('\n', start);
        if (end == std::string_view::npos) end = uriList.size();
        std::string_view line = uriList.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // For a last line without a line feed this becomes size + 1, which ends the loop.
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (std::optional<std::string> path = LocalPath(line)) paths.push_back(std::move(*path));
    }
    return paths;
}

}  // namespace vq
