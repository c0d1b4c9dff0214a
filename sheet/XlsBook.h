#pragma once

// An .xls workbook (the binary format of older spreadsheets), read by the suite's own reader
// (XlsCellValues.h): every cell shows through its number format. Written cells are kept until
// the save, which goes through an outside spreadsheet converter (XlsWriteBack.h).

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "sheet/WorkbookFile.h"
#include "sheet/XlsCellValues.h"

class XlsBook : public WorkbookFile {
public:
    static constexpr std::uint64_t kMaxFileBytes = 256u << 20;

    // Throws WorkbookError when the file is not a readable .xls book.
    static std::unique_ptr<XlsBook> Open(const std::string& path);

    int SheetCount() const override { return values_.SheetCount(); }
    std::string SheetName(int sheet) const override;
    std::string CellText(int sheet, int row, int column) override;
    CellValue CellContent(int sheet, int row, int column) override;
    bool SetCell(int sheet, int row, int column, const std::string& text) override;
    void Save() override;

    // The cells written since the book was opened: (sheet, row, column) to the text.
    using Edits = std::map<std::tuple<int, int, int>, std::string>;
    const Edits& PendingEdits() const { return edits_; }

private:
    XlsBook() = default;

    std::string path_;
    XlsCellValues values_;
    Edits edits_;
};
