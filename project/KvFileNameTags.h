#pragma once

// Instructions read out of shape file names, and the wildcard search that finds such files.
// Shape files prepared for a job carry tags in their names: the axis of a turn-over ("_X",
// "_Y"), a correction mark ("_K"), a value ("_FC_0.5", "_12") or a dilation of the shape
// ("_XY2.5Z1"). All matching is case-sensitive unless a function says otherwise. Names are
// read as they are, however long; nothing is copied into fixed room.
//
//     double xy = 0, z = 0;
//     if (GetOffsetTag("MM_1_XY2.5Z1.stl", xy, z)) ...  // 2.5 and 1

#include <span>
#include <string>
#include <string_view>
#include <vector>

// 1 when the name contains "_X", else 2 when it contains "_Y", else 0.
int GetAxisTag(std::string_view name);
// True when the name contains "_K".
bool HasKTag(std::string_view name);
// The name's value: the number after "_FC_" (0 when the name ends there); 10 for a name with
// "_FC" or "_F" but no "_FC_"; else the number after the first "_" that starts one; else 0.
double GetTagValue(std::string_view name);
// The dilation "_XY<xy>[...Z<z>]": false (both 0) without the tag, without a number after it or
// with an XY value below 0.01. Z is the number after the first "Z" behind the tag, and the XY
// value when there is none or it is below 0.01.
bool GetOffsetTag(std::string_view name, double& xy, double& z);
// True when the name without its last four characters (the extension with its point) equals
// one of the names without regard to ASCII case; false for a name of 3 characters or fewer.
bool IsNameInList(std::string_view name, std::span<const std::string> names);

// The files matching the pattern (a folder and a file name with "*" and "?"), in the order the
// folder lists them, at most `limit`; title, when given, receives the first match's name
// without extension. Only files are found, not folders.
std::vector<std::string> FindFiles(std::string_view pattern, int limit,
                                   std::string* title = nullptr);
// "<drive><folder><file name>" of the first file in that folder matching the name pattern;
// empty when none matches.
std::string FindFirstFile(std::string_view drive, std::string_view folder,
                          std::string_view namePattern);
