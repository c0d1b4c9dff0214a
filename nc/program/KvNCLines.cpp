/*
 * Gathers the lines as views into the caller's bytes, which must outlive them.
 */
#include "nc/program/KvNCLines.h"

std::vector<std::string_view> SplitPhysicalLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    ForEachPhysicalLine(bytes, [&lines](std::string_view line) { lines.push_back(line); });
    return lines;
}
