#pragma once

// Sheetreader: one machining instruction sheet (a workbook) as the instruction-sheet CSV the
// main program builds a project from.
//
//   Sheetreader IN=<workbook> [OUT=<csv>] [PRM=<parameter file>]
//
// The CSV (CP932, CRLF) holds "PROJECT,<text>", "WORK,<text>", "HOME,<x>,<y>,<z>", then one
// line "<number>,<name>,<tool>" per job row of the chosen sheets; cell texts are written as
// the sheet shows them, without quotes, except a home cell whose number format shows another
// number than it holds (a fraction that only comes near it, fewer decimals): its number is
// written. Beside the CSV goes the list of the book's cells its fields came from (the CSV's
// path with ".cells" added, KvSheetBookCells.h), by which the main program names a cell it
// refuses as the book has it. Without PRM= every sheet is read with the default layout; a PRM=
// file that cannot be read or names no key of a layout is refused before the book is opened, so
// a sheet read without its layout (no project, no home, no step numbers) is never written. Exit
// code 0 when both files were written, 1 otherwise.

#include <span>
#include <string>
#include <string_view>

#include "sheet/KvSheetLayout.h"

class KvExcelBook;
struct SheetCsv;

struct SheetreaderArgs {
    std::string in;
    std::string out;  // empty: IN with the extension .csv
    std::string prm;
};

// "IN=", "OUT=" and "PRM=" arguments, a later one replacing an earlier one; others ignored.
SheetreaderArgs ParseSheetreaderArgs(std::span<const std::string> args);

class Sheetreader {
public:
    static constexpr int kExitDone = 0;
    static constexpr int kExitFailed = 1;
    // Bytes a cell text or the joined tool may take in CP932 (the rest is cut).
    static constexpr int kCellBytes = 64;

    explicit Sheetreader(SheetreaderArgs args);

    // The whole run: argument check, layout choice, conversion; the exit code.
    int Run();
    // The conversion with a chosen layout; the exit code.
    int Convert(const KvSheetLayout& layout);

    const SheetreaderArgs& Args() const { return args_; }

private:
    int ConvertBook(KvExcelBook& book, const KvSheetLayout& layout);
    // The cell's text; the first cell holding a character the CSV file cannot hold is kept.
    std::string CellText(KvExcelBook& book, int column, int row);
    std::string FixedCellText(KvExcelBook& book, int code);
    // A fixed cell the main program reads as a number: its text when that reads as the number
    // the cell holds, else the number.
    std::string FixedNumberText(KvExcelBook& book, int code);
    // The PROJECT, WORK and HOME lines of the current sheet.
    void AddHeaderLines(KvExcelBook& book, const KvSheetLayout& layout, SheetCsv& csv);
    // The job row's line, unless the row is skipped.
    void AddJobLine(KvExcelBook& book, const KvSheetLayout& layout, int row, SheetCsv& csv);

    SheetreaderArgs args_;
    // "sheet!B5" and the character, of the first such cell; empty while there is none.
    std::string unwritableCell_;
    std::string unwritableCharacter_;
};

// A job number: empty is not; blanks, double quotes, minus signs and full stops are passed
// over, then a digit is and anything else is not; a text of nothing else is.
bool IsNumericText(std::string_view text);

inline constexpr const char* kSheetreaderTitle = "Sheetreader";
inline constexpr const char* kSheetreaderOpenFailedText =
    "加工指示書が開かれています。（Excel 等）";
inline constexpr const char* kSheetreaderNoTabText = "加工指示書にタブ頁 [%s] がありません。";
inline constexpr const char* kSheetreaderWriteFailedText =
    "加工指示書が変換できません。（出力ファイルの書き込みエラー）";
// A layout file (PRM=) that cannot be read: why, and the file, go in place of the %s.
inline constexpr const char* kSheetreaderLayoutUnreadableText =
    "加工指示書のレイアウトファイルが読み込めません。\n%s\n[ %s ]";
inline constexpr const char* kSheetreaderLayoutNoKeyText =
    "加工指示書のレイアウトファイルにレイアウトのキー（HEAD1 = 3、NAME1 = B など）がありません。"
    "\n[ %s ]";
// What the program prints on standard error when it is started without a book.
inline constexpr const char* kSheetreaderUsage =
    "usage: Sheetreader IN=<book .xlsx or .xls> [OUT=<sheet .csv>] [PRM=<layout file>]\n"
    "  writes the book's steps as the instruction-sheet CSV; OUT defaults to the book's path\n"
    "  with .csv, and without PRM= every sheet is read with the default layout.\n";
inline constexpr const char* kSheetreaderUnwritableText =
    "加工指示書のセル %s の文字 [%s] は CSV ファイル (Shift-JIS) に書けません。";
