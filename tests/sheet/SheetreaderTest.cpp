#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/KvCsvCell.h"
#include "platform/Process.h"
#include "sheet/SheetJob.h"
#include "sheet/SheetreaderApp.h"
#include "tests/sheet/SheetTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"
#include "tests/support/WithoutWriteRights.h"

namespace {

std::string Repeat(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

constexpr const char* kParams =
    "# the reader book's layout\n"
    "HEAD1 = 3\n"
    "NO1 = A\n"
    "NAME1 = B\n"
    "TOOL1 = C\n"
    "TOOLS1 = -\n"
    "TOOLA1 = D\n"
    "PRJ1 = (B1)\n"
    "WORK1 = (D1)\n"
    "HOMEX1 = (B2)\n"
    "HOMEY1 = (C2)\n"
    "HOMEZ1 = (D2)\n"
    "TAB1 = 指示書1\n";

// The lines the reader book gives with kParams: the cut name keeps 31 kanji (62 bytes), the
// cut tool 20 + 1 + 11 x 2 = 63 bytes; sheet "指示書1 " follows sheet "指示書1".
const std::string kExpected =
    "PROJECT,PRJ-A\nWORK,WORK-7\nHOME,10.5,-20,30\n"
    "1,O1001,EM-10\n"
    "2,O1002,B,BALL-6.5\n"
    "4,行1 行2,EM-8\n"
    "5," +
    Repeat("加", 31) + "," + Repeat("工", 20) + "-" + Repeat("具", 11) +
    "\n"
    "6,O-LAST,-\n"
    "9,O2001,-\n";

// The list beside the CSV: each line's fields with the book's cells they came from, worked out
// from kParams and the reader book's rows (a name with a comma is two fields of its cell, the
// tool is joined from C and D, rows 6 to 8 and 11 to 302 give no line).
const std::string kExpectedCells =
    "2,,B1,指示書1\n2,,D1,指示書1\n4,,B2,C2,D2,指示書1\n"
    "3,A4,B4,C4+D4,指示書1\n"
    "4,A5,B5,B5,C5+D5,指示書1\n"
    "3,A9,B9,C9+D9,指示書1\n"
    "3,A10,B10,C10+D10,指示書1\n"
    "3,A303,B303,C303+D303,指示書1\n"
    "3,A4,B4,C4+D4,指示書1 \n";

TEST(SheetreaderArgs, PrefixedArgumentsNameTheFiles) {
    const std::vector<std::string> args = {"IN=/a/b.xls", "x", "PRM=/s/p.prm", "in=/c.xls"};
    const SheetreaderArgs parsed = ParseSheetreaderArgs(args);
    EXPECT_EQ(parsed.in, "/a/b.xls");
    EXPECT_EQ(parsed.out, "/a/b.csv");
    EXPECT_EQ(parsed.prm, "/s/p.prm");
    const std::vector<std::string> later = {"IN=/a/b.xls", "OUT=/o/1.csv", "IN=/a/c d.xlsx",
                                            "OUT=/o/2.csv"};
    EXPECT_EQ(ParseSheetreaderArgs(later).in, "/a/c d.xlsx");
    EXPECT_EQ(ParseSheetreaderArgs(later).out, "/o/2.csv");
    EXPECT_EQ(ParseSheetreaderArgs(std::vector<std::string>{}).out, "");
}

TEST(SheetreaderArgs, JobNumbersAreTextsThatStartLikeNumbers) {
    for (const char* yes : {"12", " 3", "-", "1A", "\"7\"", "..5"}) {
        EXPECT_TRUE(IsNumericText(yes)) << yes;
    }
    for (const char* no : {"", "A1", "No.", "x"}) EXPECT_FALSE(IsNumericText(no)) << no;
}

class SheetreaderRun : public ::testing::Test {
protected:
    int Run(const std::string& book, const std::string& params, const std::string& message = {}) {
        if (!message.empty()) ctx.Messages().Expect(message, vq::IdOk);
        std::vector<std::string> args = {"IN=" + book, "OUT=" + dir.File("out.csv")};
        if (!params.empty()) {
            vqtest::WriteCp932File(dir.File("Sheetreader.prm"), params);
            args.push_back("PRM=" + dir.File("Sheetreader.prm"));
        }
        return Sheetreader(ParseSheetreaderArgs(args)).Run();
    }

    std::string Csv() const { return vqtest::ReadCp932File(dir.File("out.csv")); }

    vqtest::TestContext ctx;
    vqtest::TempFolder dir;
};

TEST_F(SheetreaderRun, TheLayoutsCellsBecomeTheCsvLinesFromXlsxAndXls) {
    for (const char* name : {"reader.xlsx", "reader.xls"}) {
        ASSERT_EQ(Run(vqtest::CopyBook(name, dir), kParams), Sheetreader::kExitDone) << name;
        EXPECT_EQ(Csv(), kExpected) << name;
        EXPECT_EQ(vqtest::ReadCp932File(dir.File("out.csv.cells")), kExpectedCells) << name;
        // Every line ends with CR LF on disk.
        const std::string bytes = vq::ReadWholeFile(dir.File("out.csv")).value();
        EXPECT_EQ(bytes.substr(0, 15), "PROJECT,PRJ-A\r\n");
    }
}

// The main program reads the home cells as numbers: a home cell goes into the CSV as the sheet
// shows it when that text reads as the number the cell holds (fractions included), else as the
// number. Whatever is written, it reads back as the book's number.
TEST_F(SheetreaderRun, HomeCellsAreWrittenSoThatTheyReadAsTheNumbersTheyHold) {
    struct Row {
        int row;
        const char* line;              // the HOME line expected
        std::array<double, 3> values;  // what the book's cells hold (D3 a text)
    };
    const Row rows[] = {
        {2, "HOME, 1/2,100 1/4,100.3", {0.5, 100.25, 100.3}},
        {3, "HOME,- 3/8,12.3456,7 1/2", {-0.375, 12.3456, 7 + 1.0 / 2}},
    };
    for (const char* name : {"home.xlsx", "home.xls"}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(name) + " row " + std::to_string(r.row));
            const std::string row = std::to_string(r.row);
            const std::string params = "HEAD1 = 3\nNAME1 = A\nHOMEX1 = (B" + row +
                                       ")\nHOMEY1 = (C" + row + ")\nHOMEZ1 = (D" + row + ")\n";
            ASSERT_EQ(Run(vqtest::CopyBook(name, dir), params), Sheetreader::kExitDone);
            const std::string csv = Csv();
            const std::string home = csv.substr(csv.find("HOME,"));
            EXPECT_EQ(home.substr(0, home.find('\n')), r.line);
            const std::vector<std::string> lines = {home};
            for (int i = 0; i < 3; ++i) {
                double value = 0;
                EXPECT_EQ(ReadCsvCellNumber(lines, i + 1, value), CsvNumberCell::kNumber) << i;
                EXPECT_DOUBLE_EQ(value, r.values[static_cast<std::size_t>(i)]) << i;
            }
        }
    }
}

TEST_F(SheetreaderRun, DefaultLayoutReadsEverySheetFromRowTwo) {
    ASSERT_EQ(Run(vqtest::CopyBook("reader.xlsx", dir), ""), Sheetreader::kExitDone);
    const std::string csv = Csv();
    // Name from C, tool from D, no number; the header row 1 is not read.
    const std::string start =
        "PROJECT,\nWORK,\nHOME,,,\n,-20,30\n,工具,径\n,EM,10\n,BALL,6.5\n,EM,\n";
    EXPECT_EQ(csv.substr(0, start.size()), start);
}

TEST_F(SheetreaderRun, PageTakesOneSheetWhateverTabSays) {
    ASSERT_EQ(Run(vqtest::CopyBook("reader.xlsx", dir), std::string(kParams) + "PAGE1 = 3\n"),
              Sheetreader::kExitDone);
    EXPECT_EQ(Csv(), "PROJECT,\nWORK,\nHOME,,,\n1,O3001,-\n");
}

TEST_F(SheetreaderRun, FailuresAreToldAndEndWithExitCodeOne) {
    const std::string book = vqtest::CopyBook("reader.xlsx", dir);
    EXPECT_EQ(Run(book, std::string(kParams) + "TAB1 = 無し\n",
                  "加工指示書にタブ頁 [無し] がありません。"),
              Sheetreader::kExitFailed);
    EXPECT_EQ(
        Run(book, std::string(kParams) + "PAGE1 = 4\n", "加工指示書にタブ頁 [4] がありません。"),
        Sheetreader::kExitFailed);
    EXPECT_FALSE(vq::FileExists(dir.File("out.csv")));
    EXPECT_EQ(Run(dir.File("none.xlsx"), kParams, WorkbookErrorText(WorkbookError::kMissing, {})),
              Sheetreader::kExitFailed);

    ctx.Messages().Expect(kSheetreaderWriteFailedText, vq::IdOk);
    const std::vector<std::string> args = {"IN=" + book, "OUT=" + dir.File("no/such/out.csv")};
    EXPECT_EQ(Sheetreader(ParseSheetreaderArgs(args)).Run(), Sheetreader::kExitFailed);

    EXPECT_EQ(Sheetreader(ParseSheetreaderArgs(std::vector<std::string>{"OUT=x"})).Run(),
              Sheetreader::kExitFailed);
}

TEST_F(SheetreaderRun, CancellingTheLayoutChoiceEndsTheRun) {
    ctx.Dialogs().ExpectModal(102, [](vq::DialogDriver& ui) { ui.Click(vq::IdCancel); });
    EXPECT_EQ(Run(vqtest::CopyBook("reader.xlsx", dir), "SELECT1 = a\nSELECT2 = b\n"),
              Sheetreader::kExitFailed);
    EXPECT_FALSE(vq::FileExists(dir.File("out.csv")));
}

// The program itself, without a display: its messages go to standard error.
TEST_F(SheetreaderRun, ProgramEndsWithItsExitCodes) {
    vqtest::ScopedEnv noDisplay("DISPLAY", "");
    ::unsetenv("DISPLAY");
    const std::string program = VARNQUIL_SHEETREADER_PROGRAM;
    const std::string book = vqtest::CopyBook("reader.xlsx", dir);
    vqtest::WriteCp932File(dir.File("p.prm"), kParams);
    const std::string prm = "PRM=" + dir.File("p.prm");
    EXPECT_EQ(vq::RunProgram({program}, 60000), 1);
    EXPECT_EQ(vq::RunProgram({program, "IN=" + book, prm}, 60000), 0);
    EXPECT_EQ(vqtest::ReadCp932File(dir.File("reader.csv")), kExpected);
    vqtest::WriteCp932File(dir.File("q.prm"), std::string(kParams) + "TAB1 = 無し\n");
    EXPECT_EQ(vq::RunProgram({program, "IN=" + book, "PRM=" + dir.File("q.prm")}, 60000), 1);
    vqtest::WriteCp932File(dir.File("q.prm"), std::string(kParams) + "PAGE1 = 9\n");
    EXPECT_EQ(vq::RunProgram({program, "IN=" + book, "PRM=" + dir.File("q.prm")}, 60000), 1);
    EXPECT_EQ(vq::RunProgram({program, "IN=" + book, "OUT=/proc/out.csv", prm}, 60000), 1);
}

// Started without a book, by hand, the program shows how it is started.
TEST_F(SheetreaderRun, WithoutABookTheProgramPrintsItsCommandLine) {
    vqtest::ScopedEnv noDisplay("DISPLAY", "");
    ::unsetenv("DISPLAY");
    const std::string program = VARNQUIL_SHEETREADER_PROGRAM;
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{program}, {program, "OUT=" + dir.File("out.csv")}}) {
        EXPECT_EQ(vq::RunProgram(argv, 60000, {}, dir.File("stderr.txt")), 1);
        const std::string printed = vq::ReadWholeFile(dir.File("stderr.txt")).value_or("");
        EXPECT_EQ(printed.rfind("usage: Sheetreader IN=<book .xlsx or .xls> [OUT=<sheet .csv>] "
                                "[PRM=<layout file>]\n",
                                0),
                  0u)
            << printed;
    }
    EXPECT_FALSE(vq::FileExists(dir.File("out.csv")));
}

// A layout file that is named must give a layout: read with the defaults instead, the book would
// become a sheet without project, home and step numbers. One that is missing, no regular file,
// or holds no key of a layout (only lines that nearly are) stops the program before the book is
// read, with a message naming it and why; the CSV of an earlier run stays as it was.
TEST_F(SheetreaderRun, ALayoutFileThatGivesNoLayoutIsRefusedNamingIt) {
    vqtest::ScopedEnv noDisplay("DISPLAY", "");
    ::unsetenv("DISPLAY");
    const std::string program = VARNQUIL_SHEETREADER_PROGRAM;
    const std::string book = vqtest::CopyBook("reader.xlsx", dir);
    std::string binary = "\x89PNG\r\n\x1a\n";
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(0x80 + i % 0x80);
    std::filesystem::create_directory(dir.File("folder.prm"));
    vqtest::WriteCp932File(dir.File("empty.prm"), "");
    ASSERT_TRUE(vq::WriteFileAtomically(dir.File("binary.prm"), binary));
    vqtest::WriteCp932File(dir.File("near.prm"),
                           "# HEAD1 = 3\nHEAD 1 = 3\nHEAD4 = 3\nNAME1 =\nMACHINE-FILE = a.mcn\n");
    const std::string unreadable = "加工指示書のレイアウトファイルが読み込めません。\n";
    const std::string noKey = "加工指示書のレイアウトファイルにレイアウトのキー";
    const struct {
        const char* file;
        std::string message;
    } cases[] = {
        {"nosuch.prm", unreadable + "ファイルが見つかりません。\n"},
        {"folder.prm", unreadable + "ファイルではないため読み込めません。（フォルダ）\n"},
        {"empty.prm", noKey},
        {"binary.prm", noKey},
        {"near.prm", noKey},
    };
    const std::string old = "AN EARLIER RUN'S SHEET\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(vq::WriteFileAtomically(dir.File("out.csv"), old));
        const std::string prm = dir.File(c.file);
        EXPECT_EQ(
            vq::RunProgram({program, "IN=" + book, "OUT=" + dir.File("out.csv"), "PRM=" + prm},
                           60000, {}, dir.File("stderr.txt")),
            1);
        const std::string printed = vq::ReadWholeFile(dir.File("stderr.txt")).value_or("");
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        EXPECT_NE(printed.find("[ " + prm + " ]"), std::string::npos) << printed;
        EXPECT_EQ(vq::ReadWholeFile(dir.File("out.csv")), old);
    }
}

// A layout file the user may not read is refused the same way (root reads every file: the run
// gives its rights up first).
TEST_F(SheetreaderRun, ALayoutFileThatCannotBeReadIsRefusedNamingIt) {
    vqtest::WriteCp932File(dir.File("p.prm"), kParams);
    ASSERT_EQ(::chmod(dir.File("p.prm").c_str(), 0), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    const std::vector<std::string> args = {"IN=" + vqtest::CopyBook("reader.xlsx", dir),
                                           "OUT=" + dir.File("out.csv"),
                                           "PRM=" + dir.File("p.prm")};
    EXPECT_TRUE(vqtest::RunInChild(
        [] { return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0); },
        [&] { return Sheetreader(ParseSheetreaderArgs(args)).Run(); }, Sheetreader::kExitFailed,
        {"加工指示書のレイアウトファイルが読み込めません。\n"
         "読み取りが許可されていないため読み込めません。\n[ " +
         dir.File("p.prm") + " ]"}));
    EXPECT_FALSE(vq::FileExists(dir.File("out.csv")));
}

}  // namespace
