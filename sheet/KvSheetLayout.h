#pragma once

// How Sheetreader reads an instruction sheet: the last header row, which worksheets to take,
// and which column or fixed cell holds each value. Column keys hold a cell code's column index
// (0 for A); fixed-cell keys count only as fixed cells (code 1000000 or more), so their
// defaults give empty values.

#include <string>
#include <string_view>

struct KvSheetLayout {
    // A cell code: column index + kRowStep x row index, + kFixedCell for a fixed cell.
    static constexpr int kRowStep = 1000;
    static constexpr int kFixedCell = 1000000;
    // Job rows read per sheet: HEAD + 1 to HEAD + kJobRows.
    static constexpr int kJobRows = 300;

    // The defaults: every sheet, rows 2 to 301, the name from column C, the tool from D.
    KvSheetLayout();

    std::string tab;    // TAB: sheets of this name when PAGE < 1; empty takes every sheet
    std::string tools;  // TOOLS: text between the TOOL and TOOLA parts of the tool
    std::string toolt;  // TOOLT: text between the TOOLA and TOOLB parts
    int head;           // HEAD: last header row
    int data;           // DATA: read and kept
    int page;           // PAGE: the one sheet to take; below 1: by TAB
    int no;             // NO: column of the job number; negative: none
    int name;           // NAME: column of the job name
    int tool;           // TOOL: column of the first tool part; negative: none
    int toolA;          // TOOLA
    int toolB;          // TOOLB
    int prj;            // PRJ: fixed cell of the project name
    int work;           // WORK: fixed cell of the work name
    int homeX;          // HOMEX, HOMEY, HOMEZ: fixed cells of the origin
    int homeY;
    int homeZ;

    void CopyFrom(const KvSheetLayout& other) { *this = other; }

    // The fixed cell of a code as 1-based column and row; false when the code is no fixed cell.
    static bool FixedCell(int code, int& column, int& row);
};

// The Sheetreader parameter file: up to three layouts, keys "<KEY><n> = value" with n the
// layout number 1 to 3, and a label per layout ("SELECT<n> = text"). Lines beginning with "#"
// and empty lines are skipped; a later line overrides an earlier one.
struct KvSheetParams {
    static constexpr int kLayouts = 3;
    KvSheetLayout layouts[kLayouts];
    std::string selects[kLayouts];
    int mask = 0;  // bit n - 1: SELECTn was read
    int keys = 0;  // lines a key took, SELECT lines included

    // Reads the file over the current values; the mask, or -1 (nothing changed) when the file
    // cannot be opened.
    int ReadFile(const std::string& path);
    // Takes one trimmed line; false when no key matches it.
    bool ReadLine(std::string_view line);
};

// A cell reference as a cell code: "C" 2, "AB" 27, "B3" 2001, "(B3)" 1002001; -1 when it is
// none (small letters, blanks or signs first, more than 7 bytes inside the parentheses).
int ParseCellRef(std::string_view text);

// The layout index of a parameter-file line "<word><digit> = ...": the digit minus 1 for 1 to
// 3, -2 for another digit, -1 when " = " does not follow the digit.
int ParseKeyIndex(std::string_view line, std::size_t wordLength);
