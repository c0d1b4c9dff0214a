#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Encoding.h"
#include "sheet/KvExcelBook.h"
#include "tests/sheet/SheetTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

std::string Kanji(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "加";
    return text;
}

class ExcelBookTest : public ::testing::Test {
protected:
    // A started wrapper with a copy of the generated book open.
    void Open(const std::string& name) {
        path = vqtest::CopyBook(name, dir);
        ASSERT_EQ(book.StartExcel(), 1);
        ASSERT_EQ(book.OpenBook(path), 1) << book.LastError();
    }

    std::string Read(int column, int row, int size = 256) {
        std::string text;
        EXPECT_EQ(book.ReadCell(column, row, text, size), 1);
        return text;
    }

    vqtest::TestContext ctx;
    vqtest::TempFolder dir;
    KvExcelBook book;
    std::string path;
};

// The cells of sheet 1 of formats.xlsx and formats.xls, as the sheet shows them. The .xls
// book keeps a truth value as a number cell of its own kind and shows it the same way.
struct Shown {
    int row;
    const char* xlsx;
    const char* xls;
};
const Shown kShown[] = {
    {1, "1234.50", "1234.50"},
    {2, "1,234,567", "1,234,567"},
    {3, "13%", "13%"},
    {4, "4", "4"},
    {5, "2026/12/13", "2026/12/13"},
    {6, "0:05:30", "0:05:30"},
    {7, "0123", "0123"},
    {8, "TRUE", "TRUE"},
    {9, "2469.0", "2469.0"},  // a formula's stored result
    {11, "1234567.891", "1234567.891"},
    {12, "-1,234.50", "-1,234.50"},
    {13, "2026年12月13日 14:05", "2026年12月13日 14:05"},
};

TEST_F(ExcelBookTest, XlsxCellsReadAsTheyAreShown) {
    Open("formats.xlsx");
    ASSERT_EQ(book.SelectSheet(1), 1);
    for (const Shown& cell : kShown) EXPECT_EQ(Read(1, cell.row), cell.xlsx) << "row " << cell.row;
    EXPECT_EQ(Read(2, 1), "名称");
    EXPECT_EQ(Read(1, 10), Kanji(32));
    EXPECT_EQ(Read(3, 3), "");
    ASSERT_EQ(book.SelectSheet(2), 1);
    EXPECT_EQ(Read(1, 1), "二枚目");
}

TEST_F(ExcelBookTest, XlsCellsReadAsTheyAreShown) {
    Open("formats.xls");
    ASSERT_EQ(book.SelectSheet(1), 1);
    for (const Shown& cell : kShown) EXPECT_EQ(Read(1, cell.row), cell.xls) << "row " << cell.row;
    EXPECT_EQ(Read(2, 1), "名称");
    EXPECT_EQ(Read(1, 10), Kanji(32));
    EXPECT_EQ(book.GetSheetName(2), "加工指示書");
}

// texts.xls holds 600 rows of a Japanese and a Latin text of changing lengths (books.py
// many_texts), so that its table of shared texts runs over many continuation records and texts
// cross them in their 8-bit and their 16-bit characters.
TEST_F(ExcelBookTest, XlsTextsReadWholeAcrossTheSharedTextRecords) {
    ASSERT_TRUE(vqtest::RunBooks({"office", dir.Path(), "texts.xls"}));
    path = dir.File("texts.xls");
    ASSERT_EQ(book.StartExcel(), 1);
    ASSERT_EQ(book.OpenBook(path), 1) << book.LastError();
    ASSERT_EQ(book.SelectSheet(1), 1);
    for (int n = 1; n <= 600; ++n) {
        char latin[8];
        std::snprintf(latin, sizeof latin, "T%04d", n);
        ASSERT_EQ(Read(1, n + 1), "工程" + std::to_string(n) + Kanji(n % 50)) << "row " << n + 1;
        ASSERT_EQ(Read(2, n + 1), latin + std::string(n * 7 % 150, 'x')) << "row " << n + 1;
    }
}

TEST_F(ExcelBookTest, DatesOfA1904BookShowTheirDay) {
    Open("date1904.xlsx");
    ASSERT_EQ(book.SelectSheet(1), 1);
    EXPECT_EQ(Read(1, 1), "2026/12/13");
}

// 32 kanji take 64 CP932 bytes: a buffer of 64 keeps 63 bytes, so 31 whole characters.
TEST_F(ExcelBookTest, ReadTextsAreCutOnCharacterBoundariesByCp932Bytes) {
    Open("formats.xlsx");
    ASSERT_EQ(book.SelectSheet(1), 1);
    EXPECT_EQ(Read(1, 10, 65), Kanji(32));
    EXPECT_EQ(Read(1, 10, 64), Kanji(31));
    EXPECT_EQ(Read(1, 1, 8), "1234.50");
    EXPECT_EQ(Read(1, 1, 7), "1234.5");
}

// Writers other than the office programs may leave out where a row or a cell stands: a cell
// without its reference stands right of the cell before it in its row (column A when it is the
// row's first), a row without its number below the row before. Each cell of the table holds its
// own number; the places are worked out here from the table alone.
TEST_F(ExcelBookTest, CellsWithoutTheirReferenceFollowTheCellBefore) {
    struct Row {
        int number;                      // 0: the row does not say
        std::vector<std::string> cells;  // a column's letter, or "" where the cell does not say
    };
    const std::vector<Row> table = {
        {2, {"", "", ""}},
        {0, {"B", "", "", "F", ""}},
        {6, {"", "C", ""}},
        {0, {"E", ""}},
    };
    std::string rows;
    std::map<std::pair<int, int>, std::string> expected;  // (row, column) -> text
    int row = 0;
    int value = 0;
    for (const Row& r : table) {
        row = r.number > 0 ? r.number : row + 1;
        rows += r.number > 0 ? "<row r=\"" + std::to_string(r.number) + "\">" : "<row>";
        int column = 0;
        for (const std::string& letter : r.cells) {
            column = letter.empty() ? column + 1 : letter[0] - 'A' + 1;
            const std::string ref =
                letter.empty() ? "" : " r=\"" + letter + std::to_string(row) + "\"";
            rows += "<c" + ref + "><v>" + std::to_string(++value) + "</v></c>";
            expected[{row, column}] = std::to_string(value);
        }
        rows += "</row>";
    }
    const std::string xml = dir.File("sheet.xml");
    ASSERT_TRUE(vq::WriteFileAtomically(
        xml,
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData>" +
            rows + "</sheetData></worksheet>"));
    path = dir.File("following.xlsx");
    ASSERT_TRUE(vqtest::RunBooks({"sheet", path, xml}));
    const auto expectCells = [&] {
        ASSERT_EQ(book.StartExcel(), 1);
        ASSERT_EQ(book.OpenBook(path), 1) << book.LastError();
        ASSERT_EQ(book.SelectSheet(1), 1);
        for (int r = 1; r <= row + 1; ++r) {
            for (int c = 1; c <= 8; ++c) {
                const auto place = expected.find({r, c});
                EXPECT_EQ(Read(c, r), place == expected.end() ? "" : place->second)
                    << "row " << r << " column " << c;
            }
        }
    };
    expectCells();

    // Written back, a cell that did not say where it stood is replaced in its place, and one
    // put into the gap after it goes between its neighbours.
    ASSERT_EQ(book.WriteCell(3, 3, "77"), 1);
    ASSERT_EQ(book.WriteCell(5, 3, "88"), 1);
    ASSERT_EQ(book.Save(), 1) << book.LastError();
    book.CloseBook();
    expected[{3, 3}] = "77";
    expected[{3, 5}] = "88";
    expectCells();
}

TEST_F(ExcelBookTest, SheetsAreChosenByNumberNameAndPrefix) {
    Open("formats.xlsx");
    EXPECT_EQ(book.SelectSheet(3), 0);
    EXPECT_EQ(book.SelectSheet(0), 0);
    EXPECT_EQ(book.SelectSheet(2), 1);
    EXPECT_EQ(book.SelectSheet(3), 0);
    EXPECT_EQ(book.CurrentSheet(), 2);

    std::vector<int> numbers;
    EXPECT_EQ(book.FindSheetsByPrefix(numbers), 1);
    EXPECT_EQ(numbers, std::vector<int>{1});
    numbers.clear();
    EXPECT_EQ(book.FindSheetsByName("", numbers), 2);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2}));
    numbers.clear();
    EXPECT_EQ(book.FindSheetsByName("加工指示書", numbers), 1);
    EXPECT_EQ(numbers, std::vector<int>{2});
    numbers.clear();
    EXPECT_EQ(book.FindSheetsByName("指示書", numbers), 0);
}

TEST_F(ExcelBookTest, NothingIsReadOrWrittenWithoutAnOpenBook) {
    std::string text = "x";
    EXPECT_EQ(book.ReadCell(1, 1, text, 64), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(book.WriteCell(1, 1, "1"), 0);
    EXPECT_EQ(book.SelectSheet(1), 0);
    EXPECT_EQ(book.Save(), 0);
    book.CloseBook();
    book.CloseBook();
    // Not started: the book is not opened.
    EXPECT_EQ(book.OpenBook(vqtest::CopyBook("formats.xlsx", dir)), 0);
}

TEST_F(ExcelBookTest, LockedMissingAndForeignFilesAreNotOpened) {
    ASSERT_EQ(book.StartExcel(), 1);
    const std::string xlsx = vqtest::CopyBook("formats.xlsx", dir);
    EXPECT_EQ(book.IsFileLocked(xlsx), 0);

    EXPECT_EQ(book.IsFileLocked(dir.File("missing.xlsx")), 1);
    EXPECT_EQ(book.OpenBook(dir.File("missing.xlsx")), 0);

    // An office program's lock file beside the book.
    ASSERT_TRUE(vq::WriteFileAtomically(dir.File(".~lock.formats.xlsx#"), "user"));
    EXPECT_EQ(book.IsFileLocked(xlsx), 1);
    EXPECT_EQ(book.OpenBook(xlsx), 0);
    std::filesystem::remove(dir.File(".~lock.formats.xlsx#"));

    // An exclusive lock held by another open file.
    const int fd = ::open(xlsx.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(book.IsFileLocked(xlsx), 1);
    ::close(fd);
    EXPECT_EQ(book.IsFileLocked(xlsx), 0);

    // Neither an .xlsx nor an .xls book, whatever its name says.
    ASSERT_TRUE(vq::WriteFileAtomically(dir.File("text.xlsx"), "PROJECT,a\r\n"));
    EXPECT_EQ(book.OpenBook(dir.File("text.xlsx")), 0);
    EXPECT_FALSE(book.LastError().empty());
    ASSERT_TRUE(vq::WriteFileAtomically(dir.File("broken.xlsx"), std::string("PK\x03\x04junk", 8)));
    EXPECT_EQ(book.OpenBook(dir.File("broken.xlsx")), 0);
}

TEST_F(ExcelBookTest, BoxesAreShownOnlyWhenAskedFor) {
    Open("formats.xlsx");
    book.messageBoxes = 1;
    ctx.Messages().Expect("ワークシート番号が、ワークシート数を超えています。", vq::IdOk);
    EXPECT_EQ(book.SelectSheet(5), 0);
    ctx.Messages().Expect("加工指示書", vq::IdOk);
    EXPECT_EQ(book.SelectSheet(2), 1);
    ctx.Messages().Expect(dir.File("missing.xls") + "\r\nは開かれています。", vq::IdOk);
    EXPECT_EQ(book.IsFileLocked(dir.File("missing.xls")), 1);
}

}  // namespace
