#pragma once

// The spreadsheet wrapper both instruction-sheet programs share: open one workbook, choose
// worksheets, read a cell's displayed text, write a cell's value, save, close. It knows
// nothing about instruction sheets. The workbook is read and written by the suite's own
// back end (WorkbookFile.h); StartExcel and CloseBook keep the wrapper's life cycle.
//
// Columns and rows are 1-based (column 1 is A). Cells are read and written on the sheet chosen
// by SelectSheet. Results are 1 for success and 0 for failure.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sheet/WorkbookFile.h"

class KvExcelBook {
public:
    KvExcelBook();
    ~KvExcelBook();
    KvExcelBook(const KvExcelBook&) = delete;
    KvExcelBook& operator=(const KvExcelBook&) = delete;

    // The initial state: no book, sheet 1, no boxes, alerts off.
    void Reset();

    int StartExcel();
    // 0 before StartExcel, when IsFileLocked reports the file, or when it is no readable
    // workbook (LastError says why: missing, open elsewhere, no book, damaged, too large).
    int OpenBook(const std::string& path);
    // 1 when the file cannot be had for ourselves: missing or unreadable, an office program's
    // lock file beside it, or an exclusive lock that another program holds.
    int IsFileLocked(const std::string& path);
    // Closes the book without saving; harmless when nothing is open.
    void CloseBook();

    // 0 without a book or for a number outside 1..count (the chosen sheet stays).
    int SelectSheet(int number);
    std::string GetSheetName(int number) const;
    // Appends the numbers of the sheets whose names begin with "指示書"; how many.
    int FindSheetsByPrefix(std::vector<int>& numbers);
    // Appends the numbers of the sheets of that name (trailing blanks and tabs of the sheet's
    // name not counted), or of every sheet when the name is empty; how many.
    int FindSheetsByName(const std::string& name, std::vector<int>& numbers);

    // The displayed text of the cell on one line (line breaks become blanks), cut to at most
    // size - 1 CP932 bytes on a character boundary. A cell that cannot be read (a broken or
    // oversized sheet, a formula without a result that cannot be recalculated) throws
    // WorkbookError, as a failed call into a spreadsheet application would.
    int ReadCell(int column, int row, std::string& text, int size);
    // The number the cell holds, before its number format shows it; nothing for a cell holding
    // no number (empty, a text, a truth value, an error) or without a chosen sheet. Throws
    // WorkbookError as ReadCell does.
    std::optional<double> ReadCellNumber(int column, int row);
    // 0 without a chosen sheet or for a cell outside the sheet.
    int WriteCell(int column, int row, const std::string& text);
    int Save();

    const std::string& FileName() const { return fileName_; }
    int CurrentSheet() const { return currentSheet_; }
    // Why the last OpenBook or Save failed, as the message to show.
    const std::string& LastError() const { return lastError_; }

    // Non-zero: the wrapper shows its own message boxes.
    int messageBoxes = 0;
    int displayAlerts = 0;

private:
    void Box(const std::string& text, const char* caption, unsigned type) const;
    // Why the file cannot be had for ourselves (with IsFileLocked's box), if it cannot.
    std::optional<WorkbookError::Reason> Unavailable(const std::string& path) const;

    std::string fileName_;
    std::string filter_;
    int currentSheet_ = 1;
    bool started_ = false;
    bool sheetChosen_ = false;
    std::unique_ptr<WorkbookFile> book_;
    std::string lastError_;
};

// The name the instruction sheets of a type-0 workbook begin with.
inline constexpr const char* kSheetPrefix = "指示書";
