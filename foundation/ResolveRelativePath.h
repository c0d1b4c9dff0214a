#pragma once

#include <string>

// Paths stored relative to a base file (the project file, an instruction sheet, the machine's
// save folder), so that a folder moved as a whole keeps its references. A relative path has no
// drive and begins with "./" for the base's own folder and sub-folders, or with one "../" for
// each level to climb; either separator is accepted on reading, and empty names from doubled
// separators are dropped.

// The path relative to the base file's folder, written with "\" as the files exchanged with
// Windows expect: ".\" and the sub-folder names for a file at or below that folder, or "..\"
// once per level to climb and the names to descend; a doubled "\" stands before the file name
// (".\\w.zmp", "..\c\\w.zmp"). An empty path, a path that is not absolute, or a base that is
// not absolute is returned unchanged.
std::string MakeRelativePath(const std::string& basePath, const std::string& path);

// A stored path back as a full native path: a path that begins with "./" or "../" (either
// separator) is taken relative to the base path's folder, each leading "../" going one folder
// up (never above the root); any other path is returned unchanged (separators made native).
std::string ResolveRelativePath(const std::string& basePath, const std::string& path);
