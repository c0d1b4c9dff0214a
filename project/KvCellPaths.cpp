#include "project/KvCellPaths.h"

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool HasDrive(std::string_view text) {
    return text.find(':') != std::string_view::npos;
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (HasDrive(name)) return false;
    for (char c : name) {
        if (IsSeparator(c)) return false;
    }
    return true;
}

bool IsFolderBelow(std::string_view folder) {
    if (folder.empty() || IsSeparator(folder.front()) || HasDrive(folder)) return false;
    std::size_t start = 0;
    while (start <= folder.size()) {
        std::size_t end = start;
        while (end < folder.size() && !IsSeparator(folder[end])) ++end;
        if (folder.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}
