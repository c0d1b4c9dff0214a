// The list of a book's cells that Sheetreader writes beside the CSV it makes: written lines read
// back cell by cell, sheet names with commas and blanks kept whole, a broken line knowing no
// cell without moving the lines after it.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/KvSheetBookCells.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(KvSheetBookCells, NamesTheBooksCellOfEachFieldOfTheCsv) {
    vqtest::TempFolder folder;
    const std::string csv = folder.File("book.csv");
    EXPECT_EQ(SheetCellListPath(csv), folder.File("book.csv.cells"));
    const std::string list = FormatSheetCellLine({{"", "B2", "C2", "D2"}, "指示書"}) + "\r\n" +
                             "x,A4,B4\r\n" +  // no count: a line of no cells
                             FormatSheetCellLine({{"A5", "B5", "B5", "C5+D5"}, "指示書, 2 "}) +
                             "\r\n" + "5,A6,B6\r\n";  // fewer fields than it says
    ASSERT_TRUE(vq::WriteFileAtomically(SheetCellListPath(csv), vq::Utf8ToCp932(list).value()));

    KvSheetBookCells cells;
    ASSERT_TRUE(cells.Read(folder.File("book.xlsx"), csv));
    EXPECT_EQ(cells.BookPath(), folder.File("book.xlsx"));
    EXPECT_EQ(cells.CsvPath(), csv);
    EXPECT_EQ(cells.LineCount(), 4);
    struct Case {
        int line;
        int column;
        std::optional<std::string> sheet;
        std::string cell;
    };
    const Case cases[] = {
        {0, 0, std::nullopt, ""},  // "HOME" is Sheetreader's own
        {0, 2, "指示書", "C2"},     {0, 4, std::nullopt, ""},      {1, 1, std::nullopt, ""},
        {2, 2, "指示書, 2 ", "B5"}, {2, 3, "指示書, 2 ", "C5+D5"}, {3, 0, std::nullopt, ""},
        {4, 0, std::nullopt, ""},   {-1, 0, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + " " + std::to_string(c.column));
        const std::optional<KvSheetBookCells::Place> place = cells.Find(c.line, c.column);
        ASSERT_EQ(place.has_value(), c.sheet.has_value());
        if (!place) continue;
        EXPECT_EQ(place->sheet, *c.sheet);
        EXPECT_EQ(place->cell, c.cell);
    }

    KvSheetBookCells none;
    EXPECT_FALSE(none.Read(folder.File("other.xlsx"), folder.File("other.csv")));
    EXPECT_EQ(none.LineCount(), 0);
    EXPECT_FALSE(none.Find(0, 0));
}

}  // namespace
