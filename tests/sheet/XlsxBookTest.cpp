/*
 * Edits cells of a copied workbook through KvExcelBook, saves it, and compares the result with the
 * book before. SetUp has to start, open and select a sheet, in that order, before a test can
 * write. The saved file is then judged by its zip parts, by the cells ExpectCells finds, and by a
 * second KvExcelBook. Other tests cover the limits of cell positions and a save that fails.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/FileIo.h"
#include "sheet/KvExcelBook.h"
#include "sheet/XlsxBook.h"
#include "tests/sheet/SheetTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"
#include "tests/support/WithoutWriteRights.h"

namespace {

constexpr const char* kSheetPart = "xl/worksheets/sheet1.xml";
// Marked there for a full recalculation on loading.
constexpr const char* kWorkbookPart = "xl/workbook.xml";

class XlsxWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = vqtest::CopyBook("formats.xlsx", dir);
        ASSERT_EQ(book.StartExcel(), 1);
        ASSERT_EQ(book.OpenBook(path), 1) << book.LastError();
        ASSERT_EQ(book.SelectSheet(1), 1);
    }

    // Members are destroyed in reverse order, so the book goes before the folder that holds its
    // file.
    vqtest::TestContext ctx;
    vqtest::TempFolder dir;
    vqtest::TempFolder scratch;
    KvExcelBook book;
    std::string path;
};

TEST_F(XlsxWriteTest, WrittenCellsReadBackAndEverythingElseStaysAsItWas) {
    // Has to be taken before Save, which replaces the file at this same path.
    const std::map<std::string, std::string> before = vqtest::ZipEntries(path, scratch);
    // The column comes first, then the row, both from 1: 22, 5 is V5. The leading apostrophe makes
    // the value text and is not stored, so the cell reads back as 0:05:30.
    EXPECT_EQ(book.WriteCell(22, 5, "'0:05:30"), 1);  // V5, a new cell after A5
    EXPECT_EQ(book.WriteCell(23, 5, "12.5"), 1);      // W5
    EXPECT_EQ(book.WriteCell(1, 1, "99.5"), 1);       // A1 keeps its format 0.00
    EXPECT_EQ(book.WriteCell(2, 2, "中"), 1);         // B2 over nothing, in an existing row
    EXPECT_EQ(book.WriteCell(1, 7, "7"), 1);          // A7 was the shared string 0123
    EXPECT_EQ(book.WriteCell(1, 9, "1"), 1);          // A9 loses its formula
    EXPECT_EQ(book.WriteCell(3, 20, " 後 "), 1);      // a new row below the rest
    // A text that reads like an office's escape of a character keeps its underscore.
    EXPECT_EQ(book.WriteCell(4, 20, "O1_x000D_.nc"), 1);
    EXPECT_EQ(book.WriteCell(2, 15, "前"), 1);  // a new row between
    ASSERT_EQ(book.Save(), 1) << book.LastError();

    const std::map<std::string, std::string> after = vqtest::ZipEntries(path, scratch);
    // Equal counts, with each old name found again below, mean that no part was added or lost.
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, hash] : before) {
        ASSERT_TRUE(after.count(name)) << name;
        if (name == kSheetPart || name == kWorkbookPart) {
            EXPECT_NE(after.at(name), hash);
        } else {
            // New texts such as the one in B2 must therefore be held in the sheet part itself, as
            // no other part may change to take them.
            EXPECT_EQ(after.at(name), hash) << name;
        }
    }

    vqtest::ExpectCells(path, "指示書1",
                        {{"V5", "text:0:05:30"},
                         {"W5", "number:12.5"},
                         {"A1", "number:99.5"},
                         {"A1.format", "0.00"},
                         {"B2", "text:中"},
                         {"A7", "number:7.0"},
                         {"A7.format", "@"},
                         {"A9", "number:1.0"},
                         {"C20", "text: 後 "},
                         {"B15", "text:前"},
                         {"A5", "date:2026-12-13T00:00:00"},
                         {"sheets", "指示書1,加工指示書"}},
                        scratch);

    // Our own reader sees the same, through the cells' kept formats.
    KvExcelBook again;
    ASSERT_EQ(again.StartExcel(), 1);
    ASSERT_EQ(again.OpenBook(path), 1);
    ASSERT_EQ(again.SelectSheet(1), 1);
    std::string text;
    again.ReadCell(1, 1, text, 64);
    // 99.5 shown through the kept format 0.00.
    EXPECT_EQ(text, "99.50");
    again.ReadCell(22, 5, text, 64);
    EXPECT_EQ(text, "0:05:30");
    again.ReadCell(1, 2, text, 64);
    EXPECT_EQ(text, "1,234,567");
    again.ReadCell(4, 20, text, 64);
    EXPECT_EQ(text, "O1_x000D_.nc");
}

TEST_F(XlsxWriteTest, CellsOutsideTheSheetAreRefused) {
    EXPECT_EQ(book.WriteCell(1, 0, "x"), 0);
    EXPECT_EQ(book.WriteCell(0, 1, "x"), 0);
    EXPECT_EQ(book.WriteCell(-3, 5, "x"), 0);
    EXPECT_EQ(book.WriteCell(1, WorkbookFile::kMaxRows + 1, "x"), 0);
    EXPECT_EQ(book.WriteCell(WorkbookFile::kMaxColumns + 1, 1, "x"), 0);
    // The limits are inclusive: the last column and row together still make a valid cell.
    EXPECT_EQ(book.WriteCell(WorkbookFile::kMaxColumns, WorkbookFile::kMaxRows, "x"), 1);
}

TEST_F(XlsxWriteTest, AFailedSaveLeavesTheBookAsItWas) {
    const std::string before = vq::ReadWholeFile(path).value();
    ASSERT_EQ(book.WriteCell(1, 1, "5"), 1);
    EXPECT_TRUE(vqtest::RunWithoutWriteRights(dir.Path(), [&] { return book.Save(); }, 0, {}));
    // A file that cannot be read would also fail here, as an empty result never equals the bytes.
    EXPECT_EQ(vq::ReadWholeFile(path), before);
    // No cell is written again: the edit has to outlive the failed save for this one to change the
    // file.
    EXPECT_EQ(book.Save(), 1);
    EXPECT_NE(vq::ReadWholeFile(path), before);
}

}  // namespace
