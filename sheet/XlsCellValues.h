#pragma once

// What the .xls cell reader (libfreexl) does not give: the value of every number cell with the
// format code of its style, the stored results of formulas, and the date system. Read from the
// book's Workbook stream, found in its compound-document container; texts are left to the cell
// reader. Every count and offset of the file is checked, so a broken book gives fewer values,
// never a read outside the file.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sheet/CellDisplay.h"

class XlsCellValues {
public:
    // Reads the book's bytes; false when they hold no BIFF8 workbook stream.
    bool Load(std::string_view file);

    // The cell's value and format code; false when the sheet has no number, truth value, error
    // or formula result there. Rows and columns are 1-based.
    bool Find(const std::string& sheet, int row, int column, CellValue& value,
              std::string& format) const;
    bool Date1904() const { return date1904_; }

private:
    struct Cell {
        CellValue value;
        std::uint16_t style = 0;
    };
    using Cells = std::unordered_map<std::uint32_t, Cell>;  // row << 8 | column, 0-based

    void ReadGlobals(std::string_view stream);
    void ReadSheet(std::string_view stream, std::size_t offset, Cells& cells) const;

    std::map<int, std::string> formats_;                         // format code by format id
    std::vector<std::uint16_t> styleFormats_;                    // format id by style index
    std::vector<std::pair<std::string, std::uint32_t>> sheets_;  // name, stream offset
    std::map<std::string, Cells> cells_;                         // by sheet name
    bool date1904_ = false;
};
