#pragma once

// An .xlsx workbook: a zip archive of XML parts. Opening reads the sheet list and date system
// from the workbook part, the shared strings and the number formats of the cell styles; a
// sheet's cells are read as a stream, only as far as the rows asked for. A formula cell shows
// its stored result; when a formula that is read has none (books written by scripts), the book
// is recalculated once by the outside converter into a private copy that all reads then use,
// and without the converter the read fails naming the cell.
//
// Written cells are kept until the save, which streams every sheet part into a new archive
// beside the old one: written cells keep their style, new rows and cells go in their order,
// stored formula results are dropped and the book is marked for a full recalculation on
// loading, so that no office program shows a total that the written cells made stale. Every
// other part is copied as it was.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sheet/CellDisplay.h"
#include "sheet/WorkbookFile.h"

class XlsxArchive;
class XlsxSharedStrings;
class XlsxSheetReader;
class ScratchFolder;

class XlsxBook : public WorkbookFile {
public:
    ~XlsxBook() override;

    // Throws WorkbookError when the file is not a readable .xlsx book.
    static std::unique_ptr<XlsxBook> Open(const std::string& path);

    int SheetCount() const override { return static_cast<int>(sheets_.size()); }
    std::string SheetName(int sheet) const override;
    std::string CellText(int sheet, int row, int column) override;
    CellValue CellContent(int sheet, int row, int column) override;
    bool SetCell(int sheet, int row, int column, const std::string& text) override;
    void Save() override;

    // The cell's value and format code, before formatting; a formula without a stored result
    // reads as empty.
    CellValue CellValueAt(int sheet, int row, int column, std::string* formatCode = nullptr);

    // Written cells by sheet, row and column.
    using Edits = std::map<int, std::map<int, std::map<int, CellValue>>>;

    struct SheetEntry {
        std::string name;
        std::string part;  // archive entry of the sheet's XML
    };

private:
    XlsxBook();
    void Load(const std::string& path);
    XlsxSheetReader& Reader(int sheet);
    const CellValue* Written(int sheet, int row, int column) const;
    // The value and format code of the cell, from the recalculated copy for a formula without a
    // stored result.
    CellValue Content(int sheet, int row, int column, std::string& formatCode);
    // The copy the converter recalculated; throws WorkbookError naming the cell without one.
    XlsxBook& Recalculated(int sheet, int row, int column);

    std::unique_ptr<XlsxArchive> archive_;
    std::string workbookPart_;
    std::vector<SheetEntry> sheets_;
    std::string calcChain_;  // empty when the book has no calculation chain
    std::string stringsPart_;
    std::unique_ptr<XlsxSharedStrings> strings_;
    std::vector<std::string> styleFormats_;  // format code by cell style index
    bool date1904_ = false;
    std::map<int, std::unique_ptr<XlsxSheetReader>> readers_;
    Edits edits_;
    bool mayRecalculate_ = true;
    std::unique_ptr<ScratchFolder> scratch_;
    std::unique_ptr<XlsxBook> recalculated_;
};
