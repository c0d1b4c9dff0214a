#include "foundation/ResolveRelativePath.h"

#include "platform/Path.h"

std::string ResolveRelativePath(const std::string& basePath, const std::string& path) {
    const vq::PathParts parts = vq::SplitPath(path);
    if (!parts.drive.empty() || parts.folder.rfind("./", 0) != 0)
        return vq::WithForwardSlashes(path);

    std::string folder = vq::FolderOf(basePath);
    std::string rest = vq::WithForwardSlashes(path).substr(2);
    while (rest.rfind("../", 0) == 0) {
        rest.erase(0, 3);
        // Drop the last folder of the base ("/a/b/" becomes "/a/").
        if (folder.size() > 1) {
            std::size_t cut = folder.find_last_of('/', folder.size() - 2);
            folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
        }
    }
    return folder + rest;
}
