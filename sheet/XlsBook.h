#pragma once

// An .xls workbook (the binary format of older spreadsheets). Numbers, truth values, errors and
// the stored results of formulas show through their cells' number formats (XlsCellValues.h);
// texts are read with libfreexl, which also stands in, with default formats, for a book whose
// values cannot be read that way (one older than BIFF8). Written cells are kept until the save,
// which goes through an outside spreadsheet converter (XlsWriteBack.h).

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

    ~XlsBook() override;

    // Throws WorkbookError when the file is not a readable .xls book.
    static std::unique_ptr<XlsBook> Open(const std::string& path);

    int SheetCount() const override { return static_cast<int>(names_.size()); }
    std::string SheetName(int sheet) const override;
    std::string CellText(int sheet, int row, int column) override;
    bool SetCell(int sheet, int row, int column, const std::string& text) override;
    void Save() override;

    // The cells written since the book was opened: (sheet, row, column) to the text.
    using Edits = std::map<std::tuple<int, int, int>, std::string>;
    const Edits& PendingEdits() const { return edits_; }

private:
    XlsBook() = default;

    std::string path_;
    const void* handle_ = nullptr;
    std::vector<std::string> names_;
    XlsCellValues values_;
    Edits edits_;
};
