#pragma once

// Names that come out of the cells of an instruction sheet or a schedule are outside input: a
// cell that stands for a file name must not be able to put a file anywhere but in the folder the
// sheet names for it. Folders the cells name may lie anywhere; what is written beside them is
// the reader's concern.

#include <string>
#include <string_view>

// A file name without any folder: not empty, no "/" or "\", no drive ("X:"), neither "." nor
// "..".
bool IsPlainFileName(std::string_view name);

// A name relative to the folder that stays in it: not empty, no drive ("X:"), not beginning with
// "/" or "\", and the path it gives there lies inside the folder once "." and ".." are resolved
// and the links that exist are followed. "sub\drill.nc" is one; "..\drill.nc", "\drill.nc" and
// a name through a link out of the folder are not.
bool IsNameInsideFolder(std::string_view name, std::string_view folder);

// The path of a relative name in the folder, the name's "\" read as "/" and its "." and ".."
// resolved as written ("sub\..\drill.nc" is the folder's drill.nc), so that two names of one
// file give one path.
std::string PathInFolder(std::string_view folder, std::string_view name);
