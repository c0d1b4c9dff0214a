// Books as offices and scripts make them, each with a problem such books once had, run through
// the real Sheetreader and Sheetwriter without a display. Cases that need LibreOffice skip
// themselves where it is not installed; cases that must work without it run with no converter
// on the search path.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "sheet/SheetwriterApp.h"
#include "sheet/SpreadsheetConverter.h"
#include "sheet/WorkbookError.h"
#include "sheet/XlsxArchive.h"
#include "tests/sheet/SheetTestSupport.h"
#include "tests/support/BatchRun.h"
#include "tests/support/TempFolder.h"

namespace {

// LibreOffice keeps a settings folder and a cache in the user's home whatever profile it is
// given: the runs that reach it get a home in the test's folder.
class ConverterHome {
public:
    explicit ConverterHome(const vqtest::TempFolder& dir) : home_("HOME", Made(dir.File("home"))) {}

private:
    static std::string Made(const std::string& path) {
        vq::CreateFolders(path);
        return path;
    }
    vqtest::ScopedEnv home_;
};

// A book of books.py "office" in the folder; false for a name it does not make.
bool MakeBook(const std::string& name, const vqtest::TempFolder& folder) {
    return vqtest::RunBooks({"office", folder.Path(), name});
}

enum class Office { kAny, kWith, kWithout };
enum class Run { kReader, kWriterLoad, kWriterBack };

struct BookCase {
    const char* what;
    const char* book;       // a book books.py makes, or a name it does not make
    const char* writeBack;  // XLS-Save.csv of a mode-10 write-back before the run; null: none
    Run run;
    const char* text;  // the reader's parameter file, or the writer's XLS-Save.csv
    Office office;
    int exitCode;
    const char* said;  // in the program's message; empty: nothing said
    const char* csv;   // the reader's CSV; null: none may be written
};

constexpr const char* kDefaultLayout = "HEAD1 = 1\nNAME1 = A\nTOOL1 = B\n";
constexpr const char* kWrittenTotals = "1, 8, O1001.nc, , , , , NONE, 0:05:30, 10, 0:04:10, 9\n";
constexpr const char* kTotalsLayout = "HEAD1 = 9\nNAME1 = W\n";
constexpr const char* kWrittenLayout = "HEAD1 = 7\nNAME1 = A\nTOOL1 = W\n";
constexpr const char* kFormulaLayout = "HEAD1 = 1\nNAME1 = C\nTOOL1 = D\n";
constexpr const char* kHeader = "PROJECT,\nWORK,\nHOME,,,\n";

// clang-format off
const BookCase kCases[] = {
    // 1. Totals over written cells are recalculated, in the sheet and on another sheet.
    {"totals after write-back", "totals.xlsx", kWrittenTotals, Run::kReader, kTotalsLayout,
     Office::kWith, 0, "", "PROJECT,\nWORK,\nHOME,,,\n,12.5,\n,25,\n"},
    {"office-made totals after write-back", "totals-office.xlsx", kWrittenTotals, Run::kReader,
     kTotalsLayout, Office::kWith, 0, "", "PROJECT,\nWORK,\nHOME,,,\n,12.5,\n,25,\n"},
    {"no stale total without an office", "totals.xlsx", kWrittenTotals, Run::kReader,
     kTotalsLayout, Office::kWithout, 1, "指示書1!W10", nullptr},
    // 2. Formulas without stored results.
    {"formulas recalculated", "noresult.xlsx", nullptr, Run::kReader, kFormulaLayout,
     Office::kWith, 0, "", "PROJECT,\nWORK,\nHOME,,,\n,O100-EM,8\n,O100-EM!,\n"},
    {"formula named, not read as empty", "noresult.xlsx", nullptr, Run::kReader,
     kFormulaLayout, Office::kWithout, 1, "指示書1!C2", nullptr},
    // 3. Parts that cannot be read.
    {"broken shared strings", "brokenstrings.xlsx", nullptr, Run::kReader, kDefaultLayout,
     Office::kAny, 1, "壊れています：xl/sharedStrings.xml", nullptr},
    {"broken shared strings written", "brokenstrings.xlsx", nullptr, Run::kWriterBack,
     kWrittenTotals, Office::kAny, 1, "壊れています：xl/sharedStrings.xml", nullptr},
    {"sheet part past the limit", "bomb.xlsx", nullptr, Run::kReader, kDefaultLayout,
     Office::kAny, 1, "大きすぎます：xl/worksheets/sheet1.xml", nullptr},
    {"sheet part past the limit written", "bomb.xlsx", nullptr, Run::kWriterBack, kWrittenTotals,
     Office::kAny, 1, "大きすぎます：xl/worksheets/sheet1.xml", nullptr},
    {"sheet relation outside the book", "outside.xlsx", nullptr, Run::kReader, kDefaultLayout,
     Office::kAny, 1, "壊れています：xl/_rels/workbook.xml.rels", nullptr},
    {"broken sheet part", "brokensheet.xlsx", nullptr, Run::kReader, kDefaultLayout,
     Office::kAny, 1, "壊れています：xl/worksheets/sheet1.xml", nullptr},
    {"broken sheet part written", "brokensheet.xlsx", nullptr, Run::kWriterBack, kWrittenTotals,
     Office::kAny, 1, "壊れています：xl/worksheets/sheet1.xml", nullptr},
    {"reference to nothing written", "badreference.xlsx", nullptr, Run::kWriterBack,
     kWrittenTotals, Office::kAny, 1, "壊れています：xl/worksheets/sheet1.xml", nullptr},
    // 4. The write-back streams sheet parts, copying what it leaves alone byte for byte.
    {"unusual sheet part written back", "unusual.xlsx", kWrittenTotals, Run::kReader,
     kWrittenLayout, Office::kAny, 0, "", "PROJECT,\nWORK,\nHOME,,,\n,O1001.nc & A,10\n,<O1002>,\n"},
    {"long pieces written back", "longpieces.xlsx", kWrittenTotals, Run::kReader, kWrittenLayout,
     Office::kAny, 0, "", "PROJECT,\nWORK,\nHOME,,,\n,O1001.nc,10\n"},
    {"empty sheet written back", "emptysheet.xlsx", kWrittenTotals, Run::kReader,
     "HEAD1 = 7\nNAME1 = W\nTOOL1 = Y\n", Office::kAny, 0, "", "PROJECT,\nWORK,\nHOME,,,\n,10,9\n"},
    // 5. and 6. Durations keep their days; Japanese formats show Japanese day names.
    {"formats of .xlsx", "dates.xlsx", nullptr, Run::kReader, kDefaultLayout, Office::kAny, 0, "",
     "PROJECT,\nWORK,\nHOME,,,\n,2026/12/13(日),36:00\n"},
    {"formats of .xls", "dates.xls", nullptr, Run::kReader, kDefaultLayout, Office::kAny, 0, "",
     "PROJECT,\nWORK,\nHOME,,,\n,2026/12/13(日),36:00\n"},
    {"formats of an office-made .xls", "dates-office.xls", nullptr, Run::kReader, kDefaultLayout,
     Office::kWith, 0, "", "PROJECT,\nWORK,\nHOME,,,\n,2026/12/13(日),36:00\n"},
    // Its texts in the book's code page, its own number format; its chart sheet is no worksheet.
    {"a book saved before 1997", "biff5.xls", nullptr, Run::kReader, kDefaultLayout, Office::kAny,
     0, "", "PROJECT,\nWORK,\nHOME,,,\n,加工ＡＢ,12.50\n,二枚目,\n"},
    // 7. Fractions and Japanese era dates as the office shows them, escaped characters as the
    // characters they stand for (a carriage return, an underscore), and a character the CSV file
    // cannot hold named with its cell.
    {"shown as the office shows them", "display.xlsx", nullptr, Run::kReader, kDefaultLayout,
     Office::kAny, 0, "",
     "PROJECT,\nWORK,\nHOME,,,\n,1 1/2,令和8年12月13日\n,1  1/3 ,平成31年4月30日\n,3/2,S 64\n"
     ",2 4/8,大正1\n,行1  行2,O1_x000D_.nc\n"},
    {"a character CP932 lacks", "unwritable.xlsx", nullptr, Run::kReader, kDefaultLayout,
     Office::kAny, 1, "加工指示書のセル 指示書1!A2 の文字 [𠮷] は CSV ファイル (Shift-JIS) に書けません。",
     nullptr},
    // Readings kept beside a text (phonetic runs) are not part of it, shared or inline.
    {"texts without their readings", "phonetic.xlsx", nullptr, Run::kReader, kDefaultLayout,
     Office::kAny, 0, "", "PROJECT,\nWORK,\nHOME,,,\n,O1001.nc,工具\n"},
    // 8. Every refused book says why.
    {"not a book", "text.xlsx", nullptr, Run::kReader, kDefaultLayout, Office::kAny, 1,
     "Excel のブックではありません", nullptr},
    {"damaged archive", "broken.xlsx", nullptr, Run::kReader, kDefaultLayout, Office::kAny, 1,
     "壊れています：broken.xlsx", nullptr},
    {"container without a workbook", "noworkbook.xls", nullptr, Run::kReader, kDefaultLayout,
     Office::kAny, 1, "壊れています：noworkbook.xls", nullptr},
    {"missing book", "none.xlsx", nullptr, Run::kReader, kDefaultLayout, Office::kAny, 1,
     "加工指示書がありません。", nullptr},
    {"missing sheet", "dates.xlsx", nullptr, Run::kReader, "TAB1 = 無し\n", Office::kAny, 1,
     "加工指示書にタブ頁 [無し] がありません。", nullptr},
    {"no instruction sheet to load", "plain.xlsx", nullptr, Run::kWriterLoad, "", Office::kAny, 1,
     "「指示書」で始まるワークシート", nullptr},
};
// clang-format on

void PrintTo(const BookCase& c, std::ostream* out) {
    *out << c.what;
}

class OfficeBookRun : public ::testing::TestWithParam<BookCase> {
protected:
    vqtest::BatchRun RunProgram(const BookCase& c, const std::string& book) {
        const std::string save = dir.File("XLS-Save.csv");
        std::vector<std::string> args;
        if (c.run == Run::kReader) {
            vqtest::WriteCp932File(dir.File("Sheetreader.prm"), c.text);
            args = {VARNQUIL_SHEETREADER_PROGRAM, "IN=" + book, "OUT=" + dir.File("out.csv"),
                    "PRM=" + dir.File("Sheetreader.prm")};
        } else if (c.run == Run::kWriterLoad) {
            args = {VARNQUIL_SHEETWRITER_PROGRAM, book, dir.File("XLS-Load.csv"), "0"};
        } else {
            vqtest::WriteCp932File(save, c.text);
            args = {VARNQUIL_SHEETWRITER_PROGRAM, book, save, "10"};
        }
        return vqtest::RunWithoutDisplay(args, dir.File("errors.txt"));
    }

    // The write-back before the read: the book is saved and marked for recalculation, no
    // formula keeps a result from before, and the calculation chain is gone.
    void WriteBackFirst(const BookCase& c, const std::string& book) {
        vqtest::WriteCp932File(dir.File("first.csv"), c.writeBack);
        const vqtest::BatchRun run = vqtest::RunWithoutDisplay(
            {VARNQUIL_SHEETWRITER_PROGRAM, book, dir.File("first.csv"), "10"},
            dir.File("first.txt"));
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        ASSERT_TRUE(vqtest::RunBooks({"calc", book, dir.File("calc.txt")}));
        const auto calc = vqtest::ReadKeyLines(dir.File("calc.txt"));
        EXPECT_EQ(calc.at("fullCalcOnLoad"), "1");
        EXPECT_EQ(calc.at("cached"), "0");
        EXPECT_EQ(calc.at("calcChain"), "0");
    }

    vqtest::TempFolder dir;
    vqtest::TempFolder bin;  // a search path without the converter
    ConverterHome home{dir};
};

TEST_P(OfficeBookRun, ReadWrittenOrRefusedWithTheReason) {
    const BookCase& c = GetParam();
    const bool installed = !FindSpreadsheetConverter().empty();
    if (c.office == Office::kWith && !installed) GTEST_SKIP() << "LibreOffice is not installed";
    const std::string book = dir.File(c.book);
    const bool made = MakeBook(c.book, dir);
    EXPECT_EQ(made, vq::FileExists(book));
    vqtest::ScopedEnv path("PATH",
                           c.office == Office::kWithout
                               ? bin.Path()
                               : std::string(std::getenv("PATH") ? std::getenv("PATH") : ""));
    if (c.writeBack) WriteBackFirst(c, book);
    const std::string before = vq::ReadWholeFile(book).value_or("");

    const vqtest::BatchRun run = RunProgram(c, book);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    if (*c.said) {
        EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
    }
    if (c.run == Run::kReader) {
        if (c.csv) {
            EXPECT_EQ(vqtest::ReadCp932File(dir.File("out.csv")), c.csv);
        } else {
            EXPECT_FALSE(vq::FileExists(dir.File("out.csv")));
        }
    } else if (c.exitCode != 0) {
        EXPECT_EQ(vq::ReadWholeFile(book).value_or(""), before) << "a refused book was changed";
        EXPECT_FALSE(vq::FileExists(dir.File("XLS-Load.csv")));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OfficeBookRun, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BookCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

// A sheet part of 34 MB whose pieces are longer than any limit on one piece could be (17 MB of
// blanks between two elements, a 19 MB list of cells in one attribute) is written back with
// everything after its cells as it stood (the case "long pieces written back" reads the written
// cells).
TEST(OfficeBookLongPieces, WrittenBackWithTheLongPiecesAsTheyStood) {
    vqtest::TempFolder dir;
    const std::string book = dir.File("longpieces.xlsx");
    ASSERT_TRUE(MakeBook("longpieces.xlsx", dir));
    const auto afterCells = [&book] {
        XlsxArchive archive(book);
        PartReader part(archive, "xl/worksheets/sheet1.xml", XlsxArchive::kMaxPartBytes);
        std::string xml;
        std::string chunk(1 << 20, '\0');
        while (const std::size_t got = part.Read(chunk.data(), chunk.size())) {
            xml.append(chunk.data(), got);
        }
        return xml.substr(xml.find("</sheetData>"));
    };
    const std::string before = afterCells();
    ASSERT_GT(before.size(), 32u << 20);

    vqtest::WriteCp932File(dir.File("XLS-Save.csv"), kWrittenTotals);
    const vqtest::BatchRun run = vqtest::RunWithoutDisplay(
        {VARNQUIL_SHEETWRITER_PROGRAM, book, dir.File("XLS-Save.csv"), "10"},
        dir.File("errors.txt"));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(afterCells(), before);
}

// A book recalculated through the office converter: the converter's own lines ("convert ...
// using filter ...", its warnings) reach neither Sheetreader's output nor its errors.
TEST(OfficeBookConverter, ItsOwnLinesStayOutOfTheProgramsOutput) {
    if (FindSpreadsheetConverter().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    vqtest::TempFolder dir;
    const ConverterHome home(dir);
    const std::string book = dir.File("noresult.xlsx");
    ASSERT_TRUE(MakeBook("noresult.xlsx", dir));
    vqtest::WriteCp932File(dir.File("Sheetreader.prm"), kFormulaLayout);
    const vqtest::BatchRun run = vqtest::RunWithoutDisplay(
        {VARNQUIL_SHEETREADER_PROGRAM, "IN=" + book, "OUT=" + dir.File("out.csv"),
         "PRM=" + dir.File("Sheetreader.prm")},
        dir.File("errors.txt"), dir.File("output.txt"));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(vqtest::ReadCp932File(dir.File("out.csv")),
              "PROJECT,\nWORK,\nHOME,,,\n,O100-EM,8\n,O100-EM!,\n");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "");
}

// The office's own text of the fractions and era dates of the display book, as its CSV export
// shows the cells, is Sheetreader's.
TEST(OfficeBookDisplay, SheetreaderShowsTheCellsAsTheOfficeDoes) {
    const std::string converter = FindSpreadsheetConverter();
    if (converter.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    vqtest::TempFolder dir;
    const ConverterHome home(dir);
    const std::string book = dir.File("display.xlsx");
    ASSERT_TRUE(MakeBook("display.xlsx", dir));
    vqtest::WriteCp932File(dir.File("Sheetreader.prm"), kDefaultLayout);
    const vqtest::BatchRun read = vqtest::RunWithoutDisplay(
        {VARNQUIL_SHEETREADER_PROGRAM, "IN=" + book, "OUT=" + dir.File("out.csv"),
         "PRM=" + dir.File("Sheetreader.prm")},
        dir.File("errors.txt"));
    ASSERT_EQ(read.exitCode, 0) << read.errors;
    // Comma-separated UTF-8, every cell as the sheet shows it.
    const vqtest::BatchRun office = vqtest::RunWithoutDisplay(
        {converter, "-env:UserInstallation=file://" + dir.File("profile"), "--headless",
         "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true",
         "--outdir", dir.File("office"), book},
        dir.File("office.txt"), dir.File("office-output.txt"));
    ASSERT_EQ(office.exitCode, 0) << office.errors;

    std::istringstream shown(vq::ReadWholeFile(dir.File("office/display.csv")).value_or(""));
    std::istringstream sheet(vqtest::ReadCp932File(dir.File("out.csv")));
    std::string officeLine, sheetLine;
    std::getline(shown, officeLine);                             // row 1, empty
    for (int i = 0; i < 3; ++i) std::getline(sheet, sheetLine);  // PROJECT, WORK, HOME
    // Rows 2 to 5: the formatted numbers and dates.
    for (int row = 2; row <= 5; ++row) {
        ASSERT_TRUE(std::getline(shown, officeLine)) << row;
        ASSERT_TRUE(std::getline(sheet, sheetLine)) << row;
        EXPECT_EQ("," + officeLine, sheetLine) << "row " << row;
    }
}

TEST(OfficeBookLock, ABookOpenElsewhereIsSaidToBe) {
    vqtest::TempFolder dir;
    const std::string book = dir.File("dates.xlsx");
    ASSERT_TRUE(MakeBook("dates.xlsx", dir));
    ASSERT_TRUE(vq::WriteFileAtomically(dir.File(".~lock.dates.xlsx#"), "user"));
    const vqtest::BatchRun run = vqtest::RunWithoutDisplay(
        {VARNQUIL_SHEETREADER_PROGRAM, "IN=" + book, "OUT=" + dir.File("out.csv")},
        dir.File("errors.txt"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find(WorkbookErrorText(WorkbookError::kOpenElsewhere, {})),
              std::string::npos)
        << run.errors;
}

}  // namespace
