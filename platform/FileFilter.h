#pragma once

// File dialog filters in the form "Description|*.a;*.b|Description|*.*|": pairs of a text shown
// to the user and a ";"-separated list of name patterns. Patterns use "*" and "?", compare
// ASCII letters without case (so "A.NC" matches "*.nc"), and "x.*" also matches "x" without an
// extension, as file dialogs have always done.

#include <string>
#include <string_view>
#include <vector>

namespace vq {

struct FileFilterEntry {
    std::string description;
    std::vector<std::string> patterns;

    bool Matches(std::string_view fileName) const;
};

// Pairs without patterns, and a trailing description without its pattern list, are dropped.
std::vector<FileFilterEntry> ParseFileFilter(std::string_view filter);

bool MatchesPattern(std::string_view fileName, std::string_view pattern);

}  // namespace vq
