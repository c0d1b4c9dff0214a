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
