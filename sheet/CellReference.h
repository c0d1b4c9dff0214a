#pragma once

// Cell references of a sheet part: "AB12" is row 12, column 28 (both 1-based).

#include <string>
#include <string_view>

// False when the text is no reference inside the sheet.
bool ParseCellReference(std::string_view ref, int& row, int& column);
std::string ColumnLetters(int column);
std::string CellReference(int row, int column);
