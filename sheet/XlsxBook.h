#pragma once

// An .xlsx workbook: a zip archive of XML parts. Reading takes the sheet list and date system
// from the workbook part, the shared strings, the number formats of the cell styles and each
// sheet's cells (formula cells show their cached value). Writing edits the sheet's XML in place:
// a written cell keeps its style, new rows and cells go in their order, and on saving every
// other archive entry is copied as it was.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sheet/CellDisplay.h"
#include "sheet/WorkbookFile.h"

class XlsxBook : public WorkbookFile {
public:
    // Limits for a book from outside: the file and each part it unpacks.
    static constexpr std::uint64_t kMaxFileBytes = 256u << 20;
    static constexpr std::uint64_t kMaxPartBytes = 512u << 20;

    ~XlsxBook() override;

    // Null with the reason in error when the file is not a readable .xlsx book.
    static std::unique_ptr<XlsxBook> Open(const std::string& path, std::string& error);

    int SheetCount() const override { return static_cast<int>(sheets_.size()); }
    std::string SheetName(int sheet) const override;
    std::string CellText(int sheet, int row, int column) override;
    bool SetCell(int sheet, int row, int column, const std::string& text) override;
    bool Save(std::string& error) override;
    // Saves the book with its changes to another file.
    bool SaveAs(const std::string& path, std::string& error);

    // The cell's value and format code, before formatting.
    CellValue CellValueAt(int sheet, int row, int column, std::string* formatCode = nullptr);

    struct Parts;

private:
    XlsxBook();
    struct SheetEntry {
        std::string name;
        std::string part;  // archive entry of the sheet's XML
    };
    bool Load(std::string& error);
    // The parsed sheet, loaded on first use; null when its part cannot be read.
    struct SheetDoc;
    SheetDoc* Sheet(int sheet);

    std::string path_;
    std::vector<SheetEntry> sheets_;
    std::unique_ptr<Parts> parts_;
    std::map<int, std::unique_ptr<SheetDoc>> docs_;
};
