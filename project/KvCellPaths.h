#pragma once

// Names and folders that come out of the cells of an instruction sheet or a schedule are outside
// input: a cell must not be able to make the suite read or write outside the folders the sheet
// intends. These checks say whether a cell's text may stand where it is used.

#include <string_view>

// A file name without any folder: not empty, no "/" or "\", no drive ("X:"), neither "." nor
// "..".
bool IsPlainFileName(std::string_view name);

// A folder below the folder it is resolved against: not empty, not absolute, no drive and no
// ".." part ("NC", ".\RH", "job/NC" pass; "..\x", "/tmp", "C:\NC" do not).
bool IsFolderBelow(std::string_view folder);
