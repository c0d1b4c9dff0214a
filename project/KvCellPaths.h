#pragma once

// Names that come out of the cells of an instruction sheet or a schedule are outside input: a
// cell that stands for a file name must not be able to put a file anywhere but in the folder the
// sheet names for it. Folders the cells name may lie anywhere; what is written beside them is
// the reader's concern.

#include <string_view>

// A file name without any folder: not empty, no "/" or "\", no drive ("X:"), neither "." nor
// "..".
bool IsPlainFileName(std::string_view name);
