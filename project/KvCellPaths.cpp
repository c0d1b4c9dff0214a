/*
 * Checks names as text first, and only a name that passes is joined to its folder and tested for
 * lying inside it.
 */
#include "project/KvCellPaths.h"

#include <filesystem>

#include "platform/Path.h"

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool HasDrive(std::string_view text) {
    // A colon anywhere counts, not just after a first letter.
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

bool IsNameInsideFolder(std::string_view name, std::string_view folder) {
    if (name.empty() || HasDrive(name) || IsSeparator(name.front())) return false;
    // An empty folder means the current one; both arguments below must start from the same base.
    const std::string_view base = folder.empty() ? std::string_view(".") : folder;
    return vq::IsInsideFolder(PathInFolder(base, name), base);
}

std::string PathInFolder(std::string_view folder, std::string_view name) {
    const std::filesystem::path relative(vq::WithForwardSlashes(name));
    return vq::AppendPath(folder, relative.lexically_normal().string());
}
