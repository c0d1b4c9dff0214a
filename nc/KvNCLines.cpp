/*
 * Finds each line feed with memchr and returns views into the caller's bytes, so the lines are
 * valid only while those bytes live.
 */
#include "nc/KvNCLines.h"

#include <cstring>

std::vector<std::string_view> SplitPhysicalLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const void* feed = std::memchr(bytes.data() + pos, '\n', bytes.size() - pos);
        const std::size_t end =
            feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - bytes.data()) : bytes.size();
        std::string_view line = bytes.substr(pos, end - pos);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        // Without a line feed this passes the size and ends the loop.
        pos = end + 1;
    }
    return lines;
}
