#pragma once

#include <string>

// A path stored relative to a base file: when it has no drive and its folder begins with "./"
// (or ".\"), it is taken relative to the base path's folder, each leading "../" going one folder
// up; any other path is returned unchanged (separators made native).
std::string ResolveRelativePath(const std::string& basePath, const std::string& path);
