#pragma once

// The cells of an .xls book (the binary format of older spreadsheets), read by the suite itself:
// the sheet names, and per cell its number, truth value, error, text or stored formula result
// with the format code of its style, and the book's date system. The Workbook stream is found
// in the book's compound-document container; BIFF8 books (1997 on) keep their texts as UTF-16
// or Latin-1, older BIFF5 and BIFF7 books (a "Book" stream) in the book's code page. Every
// count, offset and length of the file is checked, so a broken book gives fewer values, never a
// read outside the file. A sheet's cells are read the first time one of them is asked for.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/CellDisplay.h"

class XlsCellValues {
public:
    // Far above real books; a book past them is refused as too large.
    static constexpr std::size_t kMaxSheets = 4096;
    // Cell records of one sheet: as many as a full sheet of 65536 rows and 256 columns holds.
    static constexpr std::size_t kMaxSheetRecords = std::size_t{65536} * 256;

    enum LoadResult { kLoaded, kNoWorkbook, kEncrypted };

    // Reads the book's bytes (the sheets' cells wait until they are asked for): kNoWorkbook
    // when they hold no workbook stream of BIFF5 to BIFF8, kEncrypted for a book saved with a
    // password. Throws WorkbookError when it has more sheets than kMaxSheets.
    LoadResult Load(std::string_view file);

    int SheetCount() const { return static_cast<int>(sheets_.size()); }
    // The name of sheet 0..SheetCount() - 1; worksheets only, in the book's order.
    const std::string& SheetName(int sheet) const { return sheets_.at(sheet).name; }

    // The cell's value and format code; false for an empty cell. Rows and columns are 1-based.
    // Throws WorkbookError when the sheet holds more than kMaxSheetRecords cell records, or
    // shares its records with another sheet.
    bool Find(int sheet, int row, int column, CellValue& value, std::string& format);
    bool Date1904() const { return date1904_; }

private:
    // One cell, kept small: a book may fill whole sheets.
    struct Cell {
        std::uint32_t key = 0;  // row << 8 | column, 0-based
        std::uint32_t text = 0;
        double number = 0;
        std::uint16_t style = 0;
        std::uint8_t kind = CellValue::kEmpty;
    };
    struct Sheet {
        std::string name;
        std::uint32_t offset = 0;  // its BOF record in the stream
        bool read = false;
        std::vector<Cell> cells;  // sorted by key
    };
    // Texts one after the other in one buffer: a book of many short texts costs little more
    // than their characters.
    class Texts {
    public:
        std::uint32_t Add(std::string_view text);
        std::string_view At(std::uint32_t index) const;
        std::size_t Count() const { return ends_.size(); }

    private:
        std::string chars_;
        std::vector<std::uint32_t> ends_;  // a stream of 256 MB makes far less than 4 GB
    };

    // False for a book saved with a password.
    bool ReadGlobals();
    void ReadSharedStrings(std::size_t at);
    void ReadSheet(Sheet& sheet);
    // A text of the book's own code page (BIFF5 and BIFF7) as UTF-8.
    std::string CodePageText(std::string_view bytes) const;

    std::string stream_;
    bool biff8_ = true;
    unsigned codePage_ = 1252;
    std::map<int, std::string> formats_;       // format code by format id
    std::vector<std::uint16_t> styleFormats_;  // format id by style index
    std::vector<Sheet> sheets_;
    // The shared texts first (sharedCount_ of them), then the texts cells hold themselves.
    Texts texts_;
    std::size_t sharedCount_ = 0;
    bool date1904_ = false;
    std::size_t walked_ = 0;  // bytes of sheet records read so far
};
