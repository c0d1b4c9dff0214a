#pragma once

// A workbook file as the spreadsheet wrapper sees it: its worksheets by number, each cell's
// displayed text, cell values written and the whole book saved. OpenWorkbookFile picks the
// reader by the file's first bytes: a zip archive is an .xlsx book, a compound document an .xls
// book. Rows and columns are 1-based here, as in the wrapper. Failures are WorkbookErrors,
// whose text says why.

#include <memory>
#include <string>

#include "sheet/CellDisplay.h"
#include "sheet/WorkbookError.h"

class WorkbookFile {
public:
    // The largest sheet a book can hold; cells outside it are refused.
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;

    virtual ~WorkbookFile() = default;

    virtual int SheetCount() const = 0;
    // The name of sheet 1..SheetCount(); empty for other numbers.
    virtual std::string SheetName(int sheet) const = 0;
    // The cell's displayed text (UTF-8); empty for an empty cell or a sheet the book lacks.
    // Throws WorkbookError when the cell cannot be read.
    virtual std::string CellText(int sheet, int row, int column) = 0;
    // The cell's value before its number format shows it (a written cell's value as stored);
    // empty for an empty cell or a sheet the book lacks. Throws WorkbookError as CellText does.
    virtual CellValue CellContent(int sheet, int row, int column) = 0;
    // Stores the value the text gives (CellValueFromInput); false when the sheet or the cell
    // lies outside the book.
    virtual bool SetCell(int sheet, int row, int column, const std::string& text) = 0;
    // Writes the book with its changes over its file (through a temporary file, so a failure
    // leaves the old file as it was). Throws WorkbookError.
    virtual void Save() = 0;
};

// True when the row and the column lie inside a sheet.
inline bool IsCellInSheet(int row, int column) {
    return row >= 1 && row <= WorkbookFile::kMaxRows && column >= 1 &&
           column <= WorkbookFile::kMaxColumns;
}

// Opens the book; throws WorkbookError when it cannot be read.
std::unique_ptr<WorkbookFile> OpenWorkbookFile(const std::string& path);
