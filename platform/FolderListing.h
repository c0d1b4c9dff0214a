#pragma once

// What the chooser dialogs list of a folder: its sub-folders, then its files, each group in
// name order (ASCII letters without case); hidden entries (names beginning with ".") are left
// out. An unreadable folder lists nothing.

#include <string>
#include <vector>

namespace vq {

struct FolderEntry {
    std::string name;
    bool isFolder = false;
};

std::vector<FolderEntry> ListFolder(const std::string& folder);
// An absolute, lexically normal form without a trailing "/" (except the root "/").
std::string NormalFolder(const std::string& path);
// The folder above; the root stays the root.
std::string ParentFolder(const std::string& folder);
// True when the path is the folder or lies inside it.
bool IsInsideFolder(const std::string& path, const std::string& folder);

}  // namespace vq
