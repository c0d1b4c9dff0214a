#pragma once

// Cells of CSV text exported from spreadsheets (instruction sheets, tool tables, tool lists),
// held as lines in memory (UTF-8; a line may still end with its line feed). Such exports carry
// artefacts that the readers clean up: quoted cells, cells written as a text formula ="...",
// blank padding, tool numbers with a letter in front and hundredths written with an underscore.
//
// A cell is addressed by its cell code: column + 1000 x line, both from 0 (column A of line 1 is
// 0, column C of line 4 is 3002); -1 is no cell. The settings mark a fixed cell by adding
// 1000000; these functions do not strip that mark, so callers pass plain codes.
//
// Fields are separated by commas, also inside quotes; a line ends at its end, a line feed or a
// carriage return.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// The buffer the number readers clean a cell into: cells of 32 CP932 bytes or more are no
// numbers.
inline constexpr std::size_t kCsvNumberBuffer = 32;

// The cleaned text of the cell: leading blanks and double quotes dropped, a leading ="
// (text formula) dropped, then one closing double quote and trailing blanks cut. True when the
// cell exists and held at least one character (even one that was dropped). False as well when
// the text does not fit a buffer of bufferSize bytes (bufferSize - 1 CP932 bytes of text).
// A negative code empties out; a line beyond the lines leaves out as it was.
bool GetCsvCellText(std::span<const std::string> lines, int code, std::size_t bufferSize,
                    std::string& out);
// The cell's int ("%d"): 1 when it scanned (out set), else 0 (out unchanged).
int GetCsvCellInt(std::span<const std::string> lines, int code, int& out);
// The cell's number ("%lf") after an optional leading T, Z, t or z, half- or full-width (tool
// numbers such as T12, heights such as Z-5.0): 1 when it scanned (out set), else 0. A cell that
// reads whole as a number (ReadCsvCellNumber) gives that number, fractions included; else the
// number its text begins with.
int GetCsvCellNumber(std::span<const std::string> lines, int code, double& out);

// How a cell reads when only its whole text may stand for a number.
enum class CsvNumberCell { kEmpty, kNumber, kNoNumber };
// A dash alone, which sheets write in a number cell for "none": "-" or the full-width "－",
// with half- or full-width blanks around it. The whole-cell readers take it as an empty cell.
bool IsCsvNoneMark(std::string_view text);
// The cell's number when its whole cleaned text, after the letter GetCsvCellNumber skips, is a
// decimal number or a fraction as spreadsheets show one ("1/2", "100 1/4", "- 3/8"): kNumber
// (out set). kEmpty for a missing or empty cell and for a dash alone (IsCsvNoneMark); kNoNumber
// for any other text, so that a text a prefix scan would read as another number ("100 1/4" as
// 100) is never taken (out unchanged).
CsvNumberCell ReadCsvCellNumber(std::span<const std::string> lines, int code, double& out);
// The number a whole text stands for, by ReadCsvCellNumber's rule (no letter skipped, no blanks
// around it); false for any other text.
bool ReadWholeNumberText(std::string_view text, double& out);
// The cell's int by ReadCsvCellNumber's rule, without a letter skipped: a whole text whose value
// is a whole number that fits an int ("12", "12.0") is kNumber (out set); "12a", "12.5" and
// "1 1/2" are kNoNumber (out unchanged).
CsvNumberCell ReadCsvCellInt(std::span<const std::string> lines, int code, int& out);
// The cell's number divided by 100, a leading "_" read as "0" ("_50" is 0.5), by
// ReadCsvCellNumber's rule without a letter skipped: out is set only for kNumber.
CsvNumberCell ReadCsvCellHundredths(std::span<const std::string> lines, int code, double& out);

// Puts the text into field `column` of the line: replaces the field when the line has it (true),
// else pads the line with empty fields so that the text stands in that field (false). The line's
// ending (line feed, carriage return and line feed, or none) is kept. A negative column changes
// nothing (false).
bool SetCsvCell(std::string& line, int column, std::string_view text);
