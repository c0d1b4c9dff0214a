#pragma once

// Cell references of a sheet part: "AB12" is row 12, column 28 (both 1-based).

#include <string>
#include <string_view>

// False when the text is no reference inside the sheet.
bool ParseCellReference(std::string_view ref, int& row, int& column);
// A row number of a sheet part ("12"); -1 when the text is none or lies past the sheet.
long ParseRowNumber(const char* text);
std::string ColumnLetters(int column);
std::string CellReference(int row, int column);
