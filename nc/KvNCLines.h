#pragma once

// The lines of an NC file as the loaders and the splitter see them: a line feed ends a line and
// a carriage return before it is dropped. Lines are taken whole, however long.

#include <string_view>
#include <vector>

// The physical lines of the bytes, each without its line end; a last line without a line feed
// counts, an empty remainder after the last line feed does not.
std::vector<std::string_view> SplitPhysicalLines(std::string_view bytes);
