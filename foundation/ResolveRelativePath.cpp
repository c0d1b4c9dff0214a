/*
 * Turns absolute paths into ones relative to a base file, and back. Both directions cut folders
 * into lists of names: making a relative path skips the leading names the two folders share, while
 * resolving one removes a base name for each leading ".." and appends the names that remain.
 */
#include "foundation/ResolveRelativePath.h"

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/Path.h"

namespace {

// The names of a folder ("/a//b/" gives a, b): empty names are dropped.
std::vector<std::string> FolderNames(std::string_view folder) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // The last round leaves start one past the size, which ends the loop; an empty folder gives no
    // names.
    while (start <= folder.size()) {
        std::size_t end = folder.find('/', start);
        if (end == std::string_view::npos) end = folder.size();
        if (end > start) names.emplace_back(folder.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

bool IsAbsolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

}  // namespace

std::string MakeRelativePath(const std::string& basePath, const std::string& path) {
    if (path.empty() || !IsAbsolute(path) || !IsAbsolute(basePath)) return path;
    const vq::PathParts base = vq::SplitPath(basePath);
    const vq::PathParts target = vq::SplitPath(path);
    const std::vector<std::string> baseNames = FolderNames(base.folder);
    const std::vector<std::string> targetNames = FolderNames(target.folder);

    std::size_t equal = 0;
    // Whole names are compared, case included, so /ab and /a share nothing.
    while (equal < baseNames.size() && equal < targetNames.size() &&
           baseNames[equal] == targetNames[equal]) {
        ++equal;
    }
    std::string result;
    for (std::size_t i = equal; i < baseNames.size(); ++i) result += "..\\";
    // With no level to climb, the target lies at or below the base's folder.
    if (result.empty()) result = ".\\";
    for (std::size_t i = equal; i < targetNames.size(); ++i) result += targetNames[i] + "\\";
    return result + "\\" + target.name + target.ext;
}

std::string ResolveRelativePath(const std::string& basePath, const std::string& path) {
    const std::string native = vq::WithForwardSlashes(path);
    const vq::PathParts parts = vq::SplitPath(path);
    const bool current = native.rfind("./", 0) == 0;
    if (!parts.drive.empty() || (!current && native.rfind("../", 0) != 0)) return native;

    std::vector<std::string> folder = FolderNames(vq::FolderOf(basePath));
    std::vector<std::string> names = FolderNames(parts.folder);
    // Steps over the "." that comes first in the names of a "./" path.
    std::size_t index = current ? 1 : 0;
    // Only leading ".." names climb: with base /a/b/p.x, "..\c\\w.zmp" drops b, keeps a and gives
    // /a/c/w.zmp.
    for (; index < names.size() && names[index] == ".."; ++index) {
        // More levels than the base has stop at its root.
        if (!folder.empty()) folder.pop_back();
    }
    const std::string baseFolder = vq::FolderOf(basePath);
    // A base that is not absolute gives a result that is not absolute either.
    std::string result = IsAbsolute(baseFolder) ? "/" : "";
    for (const std::string& name : folder) result += name + "/";
    for (; index < names.size(); ++index) result += names[index] + "/";
    return result + parts.name + parts.ext;
}
