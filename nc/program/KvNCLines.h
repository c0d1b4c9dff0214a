#pragma once

// The lines of an NC file as the loaders and the splitter see them: a line feed ends a line and
// a carriage return before it is dropped. Lines are taken whole, however long.

#include <cstring>
#include <string_view>
#include <vector>

// Calls take(line) for each physical line of the bytes, without its line end; a last line
// without a line feed counts, an empty remainder after the last line feed does not.
template <typename Take>
void ForEachPhysicalLine(std::string_view bytes, Take take) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const void* feed = std::memchr(bytes.data() + pos, '\n', bytes.size() - pos);
        const std::size_t end =
            feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - bytes.data())
                 : bytes.size();
        std::string_view line = bytes.substr(pos, end - pos);
        if (line.ends_with('\r')) line.remove_suffix(1);
        take(line);
        pos = end + 1;
    }
}

// The physical lines, as ForEachPhysicalLine gives them.
std::vector<std::string_view> SplitPhysicalLines(std::string_view bytes);
