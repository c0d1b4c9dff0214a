#pragma once

// Where the cells of an instruction-sheet CSV that Sheetreader made from a book lie in the book.
// Beside the CSV (its path with ".cells" added) Sheetreader writes one line per line of the CSV:
// the number of the line's fields, the book's cell of each field and the name of the sheet the
// line comes from, comma-separated ("4,,B2,C2,D2,指示書" for "HOME,0,0,100"). A field of
// Sheetreader's own text ("HOME") has no cell; a field joined from several cells names them all
// ("C5+D5"); a cell's text that holds commas spreads over as many fields, each naming that cell.
// The sheet's name comes last, so that commas in it stay its own. The main program reads the
// list after it ran Sheetreader, so that the import names a cell it refuses as the book has it.

#include <optional>
#include <string>
#include <vector>

// The cells of one CSV line: one entry per field ("" for none), and the sheet's name.
struct KvSheetCellLine {
    std::vector<std::string> cells;
    std::string sheet;
};

// The list's path beside the CSV.
std::string SheetCellListPath(const std::string& csvPath);
// The list's line for one CSV line (without its line end).
std::string FormatSheetCellLine(const KvSheetCellLine& line);

class KvSheetBookCells {
public:
    // A cell as the book names it.
    struct Place {
        std::string sheet;
        std::string cell;
    };

    // Reads the list Sheetreader wrote beside the CSV it made from the book; false, with no cell
    // known, when it is missing, unreadable or larger than any sheet's.
    bool Read(const std::string& bookPath, const std::string& csvPath);
    const std::string& BookPath() const { return bookPath_; }
    const std::string& CsvPath() const { return csvPath_; }
    // The lines the list holds: those of the CSV it was written with.
    int LineCount() const { return static_cast<int>(lines_.size()); }
    // The book's cell of field `column` of CSV line `line` (both from 0); nothing where the list
    // names none.
    std::optional<Place> Find(int line, int column) const;

private:
    std::string bookPath_;
    std::string csvPath_;
    std::vector<KvSheetCellLine> lines_;
};
