/*
 * Reads and orders folder entries, and does the path arithmetic that goes with them. The path
 * functions all rest on NormalFolder, which works on the text of the path and resolves no symbolic
 * links, so their results can be compared as strings.
 */
#include "platform/FolderListing.h"

#include <algorithm>
#include <filesystem>

namespace vq {
namespace fs = std::filesystem;
namespace {

char FolderListingLowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool NameLess(const FolderEntry& a, const FolderEntry& b) {
    if (a.isFolder != b.isFolder) return a.isFolder;
    return std::lexicographical_compare(
        a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
        [](char x, char y) { return FolderListingLowerAscii(x) < FolderListingLowerAscii(y); });
}

}  // namespace

std::vector<FolderEntry> ListFolder(const std::string& folder) {
    std::vector<FolderEntry> entries;
    std::error_code ec;
    // A failed open or a failed step sets ec and ends the loop; entries read before the failure
    // are kept.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        std::error_code typeError;
        const bool isFolder = it->is_directory(typeError);
        // Both tests follow symbolic links, so a link to a folder lists as a folder, while
        // sockets, devices and dangling links are dropped.
        if (!isFolder && !it->is_regular_file(typeError)) continue;
        entries.push_back({std::move(name), isFolder});
    }
    std::sort(entries.begin(), entries.end(), NameLess);
    return entries;
}

std::string NormalFolder(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path.empty() ? "." : path), ec).lexically_normal();
    std::string text = p.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string ParentFolder(const std::string& folder) {
    return NormalFolder(fs::path(NormalFolder(folder)).parent_path().string());
}

bool IsInsideFolder(const std::string& path, const std::string& folder) {
    // Compares whole path components: "/a/bc" relative to "/a/b" is "../bc", so it is outside
    // although the text shares a prefix. The folder itself gives "." and counts as inside.
    const fs::path relative = fs::path(NormalFolder(path)).lexically_relative(NormalFolder(folder));
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace vq
