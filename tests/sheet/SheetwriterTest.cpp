/*
 * Exercises both directions of Sheetwriter: modes 0, 1 and 2 load rows of a workbook into a CSV
 * file, while modes 10 and 11 write a results CSV back into the workbook. Argument and field
 * parsing are checked alone first, then the application runs in process on private copies of
 * generated books, and the built program is started last for its exit codes and usage text.
 * Written .xlsx books are read back through openpyxl, so the writer is not judged by its own
 * reader; the .xls round trip goes through a small soffice script and is read with KvExcelBook. A
 * message box has to be announced to ctx before the run that shows it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "platform/Process.h"
#include "sheet/KvExcelBook.h"
#include "sheet/SheetJob.h"
#include "sheet/SheetwriterApp.h"
#include "sheet/XlsWriteBack.h"
#include "tests/sheet/SheetTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"
#include "tests/support/XlsxBook.h"

namespace {

// The third argument makes the arguments complete even when it is no number: "x" gives complete
// with mode 1, the same mode as when it is missing. Columns fall back to 0 instead, and -1 has to
// survive parsing because the write-back takes it as "leave this pair out".
TEST(SheetwriterArgs, ModeAndColumnsAreReadAsNumbers) {
    struct Case {
        std::vector<std::string> args;
        bool complete;
        int mode, time, length;
    };
    const Case cases[] = {
        {{"b.xlsx", "c.csv"}, false, 1, 0, 0},
        {{"b.xlsx", "c.csv", "0"}, true, 0, 0, 0},
        {{"b.xlsx", "c.csv", "x"}, true, 1, 0, 0},
        {{"b.xlsx", "c.csv", "10", "5", "-1"}, true, 10, 5, -1},
        {{"b.xlsx", "c.csv", "11", "y"}, true, 11, 0, 0},
    };
    for (const Case& c : cases) {
        const SheetwriterArgs parsed = ParseSheetwriterArgs(c.args);
        EXPECT_EQ(parsed.complete, c.complete) << c.args.size();
        EXPECT_EQ(parsed.mode, c.mode) << c.args.size();
        EXPECT_EQ(parsed.timeColumn, c.time) << c.args.size();
        EXPECT_EQ(parsed.lengthColumn, c.length) << c.args.size();
    }
}

TEST(SheetwriterArgs, CsvFieldsAreTrimmedAndLimited) {
    struct Case {
        const char* line;
        int index;
        bool taken;
        const char* field;
    };
    // One character more than the 31 that a field may hold.
    const std::string longField(32, '7');
    // The index counts from 0, so index 1 of "1, 8, a" is "8". Quotes are stripped but do not
    // protect a comma: "q, r" in quotes gives q for index 2. A line end closes the record, so the
    // a after CR LF is not found, and an empty or quoted empty field counts as not taken.
    const Case cases[] = {
        {"1, 8, a", 1, true, "8"},        {"1, 8, a", 2, true, "a"},
        {"1, 8, \"q, r\"", 2, true, "q"}, {"1, 8, \"quoted\"", 2, true, "quoted"},
        {"1, 8, x \"", 2, true, "x"},     {"1, , a", 1, false, ""},
        {"1, \"\", a", 1, false, ""},     {"1, 8\r\n, a", 2, false, ""},
        {"1, 8", 5, false, ""},           {"1, 8", 1000, false, ""},
    };
    for (const Case& c : cases) {
        // Starting from "old" shows that a field that is not taken is emptied and does not keep
        // the caller's earlier text.
        std::string field = "old";
        EXPECT_EQ(GetCsvField(c.line, c.index, field), c.taken) << c.line << " " << c.index;
        EXPECT_EQ(field, c.field) << c.line << " " << c.index;
    }
    std::string field;
    // An overlong field is reported as not taken, yet its first 31 characters are still handed
    // over, unlike the other refusals, which leave an empty string.
    EXPECT_FALSE(GetCsvField("1, " + longField, 1, field));
    EXPECT_EQ(field, longField.substr(0, 31));
}

// Runs Sheetwriter inside the test process, with a fresh message context and fresh folders for
// each test.
class SheetwriterRun : public ::testing::Test {
protected:
    // Goes through ParseSheetwriterArgs as a command line would, so tests pass columns and modes
    // as text; the result is the exit code.
    int Run(const std::vector<std::string>& args) {
        return Sheetwriter(ParseSheetwriterArgs(args)).Run();
    }

    // Stores the results in CP932 with CRLF and returns the path, ready to be the second argument
    // of a write-back run.
    std::string SaveFile(const std::string& text) {
        const std::string path = dir.File("XLS-Save.csv");
        vqtest::WriteCp932File(path, text);
        return path;
    }

    vqtest::TestContext ctx;
    vqtest::TempFolder dir;
    // Holds the dumps of the openpyxl side, apart from the books and CSV files in dir.
    vqtest::TempFolder scratch;
};

TEST_F(SheetwriterRun, LoadType0TakesTheProgramRowsOfTheInstructionSheets) {
    const std::string book = vqtest::CopyBook("writer.xlsx", dir);
    ASSERT_EQ(Run({book, dir.File("XLS-Load.csv"), "0"}), Sheetwriter::kExitDone);
    // Each line begins with the sheet number and the row, the pair by which a write-back finds the
    // row again: "3, 3" is row 3 of the third sheet. Cells without a value leave their field
    // empty, so the later fields keep their places.
    EXPECT_EQ(vqtest::ReadCp932File(dir.File("XLS-Load.csv")),
              "1, 8, O1001.nc, 10, 20.5, -5, 3, NONE\n"
              "1, 12, 12345, , , , 4, NONE\n"
              "3, 3, P2001.nc, , , , 7, NONE\n");
    // Looks at the raw bytes, since ReadCp932File drops the CR. The first line has 37 characters,
    // all of one byte, so its line end sits at offsets 37 and 38.
    EXPECT_EQ(vq::ReadWholeFile(dir.File("XLS-Load.csv")).value().substr(37, 2), "\r\n");

    // A book without such sheets says which sheets were looked for.
    ctx.Messages().Expect(kSheetwriterNoInstructionSheetText, vq::IdOk);
    EXPECT_EQ(Run({vqtest::CopyBook("type1.xlsx", dir), dir.File("none.csv"), "0"}),
              Sheetwriter::kExitFailed);
    EXPECT_FALSE(vq::FileExists(dir.File("none.csv")));
}

TEST_F(SheetwriterRun, LoadType1TakesTheFirstSheetWithTheOriginOfG2) {
    const std::string book = vqtest::CopyBook("type1.xlsx", dir);
    ASSERT_EQ(Run({book, dir.File("XLS-Load.csv"), "1"}), Sheetwriter::kExitDone);
    EXPECT_EQ(vqtest::ReadCp932File(dir.File("XLS-Load.csv")),
              "1, 3, N0001.nc, 10.500000, -20.000000, 30.000000, 5, φ10\n"
              "1, 5, N0002.nc, 10.500000, -20.000000, 30.000000, 6, \n");
    // Same book, but mode 2 leaves the origin at zero where mode 1 took it from G2. The compared
    // 48 characters reach through the "5," of the first line.
    ASSERT_EQ(Run({book, dir.File("XLS-Load.csv"), "2"}), Sheetwriter::kExitDone);
    EXPECT_EQ(vqtest::ReadCp932File(dir.File("XLS-Load.csv")).substr(0, 48),
              "1, 3, N0001.nc, 0.000000, 0.000000, 0.000000, 5,");
}

// G2 as the book shows it: fractions read as the values they stand for; a text that is no
// three numbers stops the load, naming the cell, and leaves the load file of an earlier run.
TEST_F(SheetwriterRun, TheOriginOfG2IsReadWholeOrRefused) {
    struct Case {
        const char* g2;  // null: G2 empty
        bool taken;
        double x, y, z;
    };
    // A sign may stand apart from its fraction ("- 3/8" is -0.375) and the parentheses may be
    // missing. An empty G2 means origin 0, 0, 0 and is no error, whereas a unit, two or four
    // numbers, or text after the closing parenthesis refuse the whole origin.
    const Case cases[] = {
        {"(100 1/4, 0 1/2, - 3/8)", true, 100 + 1.0 / 4, 1.0 / 2, -3.0 / 8},
        {"(10.5,-20,30)", true, 10.5, -20, 30},
        {"1/8, 2 3/4, 7", true, 1.0 / 8, 2 + 3.0 / 4, 7},
        {nullptr, true, 0, 0, 0},
        {"(12mm, 0, 0)", false, 0, 0, 0},
        {"(100 1/4, 0 1/2)", false, 0, 0, 0},
        {"(1, 2, 3, 4)", false, 0, 0, 0},
        {"(1, 2, 3) Z", false, 0, 0, 0},
    };
    const std::string csv = dir.File("XLS-Load.csv");
    const std::string earlier = "1, 3, earlier.nc, 1.000000, 2.000000, 3.000000, 5, \n";
    for (const Case& c : cases) {
        const std::string label = c.g2 ? c.g2 : "empty";
        const std::string book = dir.File("origin.xlsx");
        // Row 3 is the smallest row that loads: D3 gives the name and J3 the field after the
        // origin, so the line reads "1, 3, N0001.nc, ..., 5, ".
        std::vector<std::string> cells = {"D3=N0001.nc", "J3=5"};
        if (c.g2) cells.push_back(std::string("G2=") + c.g2);
        ASSERT_TRUE(vqtest::WriteXlsxBook(book, "Sheet1", cells));
        // Written anew for each case, since the case before may have replaced it; a refused load
        // must leave exactly this text.
        vqtest::WriteCp932File(csv, earlier);
        if (!c.taken) {
            // c.g2 cannot be null here, as the case with an empty G2 is a taken one.
            ctx.Messages().Expect(
                std::string("指示書のセル G2 は原点 X, Y, Z の数値ではありません (\"") + c.g2 +
                    "\")。読み込みを中止します。\n[ " + book + " ]",
                vq::IdOk);
            EXPECT_EQ(Run({book, csv, "1"}), Sheetwriter::kExitFailed) << label;
            EXPECT_EQ(vqtest::ReadCp932File(csv), earlier) << label;
            continue;
        }
        ASSERT_EQ(Run({book, csv, "1"}), Sheetwriter::kExitDone) << label;
        char origin[128];
        // The load file carries six decimals, so 100 1/4 is expected as 100.250000 and - 3/8 as
        // -0.375000.
        std::snprintf(origin, sizeof origin, "%.6f, %.6f, %.6f", c.x, c.y, c.z);
        EXPECT_EQ(vqtest::ReadCp932File(csv), std::string("1, 3, N0001.nc, ") + origin + ", 5, \n")
            << label;
    }
}

TEST_F(SheetwriterRun, WriteBackPutsResultsHeadersAndSummaryBesideTheRows) {
    // The save lines cover several rules at once: the comment and blank lines are skipped, the
    // line with an empty sheet field belongs to the sheet of the line before it (row 12 of sheet
    // 1), and sheet 9 does not exist.
    const std::string book = vqtest::CopyBook("writer.xlsx", dir);
    const std::string save = SaveFile(
        "# results\n"
        "1, 8, O1001.nc, 10, 20.5, -5, 3, NONE, 0:05:30, 12.5, 0:04:10, 11.25, 30.5, 11.2, 28, "
        "9.8\n"
        ", 12, 12345, , , , 4, NONE, 0:01:00, 1.5, 0:00:50, 1.25\n"
        "9, 3, X, , , , , NONE, 1:00:00, 2, 0:50:00, 2\n"
        "\n"
        "3, 3, P2001.nc, , , , 7, NONE, 0:02:00, 3, 0:01:40, 2.75\n");
    ctx.Messages().Expect(
        "加工指示書にワークシート [9] がありません。その行の結果は書き込みません。", vq::IdOk);
    // One line without its sheet makes the run end as failed, but the other lines are still
    // written, as the cells below show.
    EXPECT_EQ(Run({book, save, "10", "22", "23"}), Sheetwriter::kExitFailed);

    // Columns 22 and 23 are V and W for the original time and length; the new values go two
    // columns further, to X and Y. Headers stand one row above the first result row 8, the summary
    // title, headings and totals in rows 3, 4 and 5. The last four fields come as length before
    // time: 30.5 goes to W5, 11.2 to V5, 28 to Y5 and 9.8 to X5.
    vqtest::ExpectCells(book, "指示書1",
                        {{"V7", "text:元時間(h/m/s)"}, {"W7", "text:元切削長(m)"},
                         {"X7", "text:時間(h/m/s)"},   {"Y7", "text:切削長(m)"},
                         {"V8", "text:0:05:30"},       {"V8.format", "0.00"},
                         {"W8", "number:12.5"},        {"X8", "text:0:04:10"},
                         {"Y8", "number:11.25"},       {"V12", "text:0:01:00"},
                         {"W12", "number:1.5"},        {"X12", "text:0:00:50"},
                         {"Y12", "number:1.25"},       {"W3", "text:Varnquil 最適化情報"},
                         {"V4", "text:元総時間(min)"}, {"W4", "text:元総切削長(m)"},
                         {"X4", "text:総時間(min)"},   {"Y4", "text:総切削長(m)"},
                         {"V5", "number:11.2"},        {"W5", "number:30.5"},
                         {"X5", "number:9.8"},         {"Y5", "number:28.0"}},
                        scratch);
    vqtest::ExpectCells(book, "指示書2",
                        {{"V2", "text:元時間(h/m/s)"},
                         {"Y2", "text:切削長(m)"},
                         {"V3", "text:0:02:00"},
                         {"Y3", "number:2.75"}},
                        scratch);
    // Nothing of the missing sheet's line went elsewhere.
    vqtest::ExpectCells(book, "加工指示書", {{"V3", "none:"}}, scratch);
}

TEST_F(SheetwriterRun, WriteBackWithoutSummaryAndWithOnePairOff) {
    const std::string book = vqtest::CopyBook("writer.xlsx", dir);
    const std::string save =
        SaveFile("1, 8, O, , , , , NONE, 0:05:30, 12.5, 0:04:10, 11.25, 30.5, 11.2, 28, 9.8\n");
    // Column 33 is AG, so the new time lands in AI. With -1 neither length column is filled, not
    // even the usual W, and mode 11 leaves out the summary although the line carries the totals.
    EXPECT_EQ(Run({book, save, "11", "33", "-1"}), Sheetwriter::kExitDone);
    vqtest::ExpectCells(book, "指示書1",
                        {{"AG7", "text:元時間(h/m/s)"},
                         {"AG8", "text:0:05:30"},
                         {"AI8", "text:0:04:10"},
                         {"AH8", "none:"},
                         {"W8", "none:"},
                         {"W3", "none:"}},
                        scratch);
}

// The first row 3 leaves no room for the summary above it: only the cells inside are written.
TEST_F(SheetwriterRun, SummaryCellsAboveTheSheetAreLeftOut) {
    const std::string book = vqtest::CopyBook("writer.xlsx", dir);
    // With row 3 first, the title would belong in row -2, the headings in -1 and the totals in 0.
    // No columns are given here, so their value 0 selects V and W.
    const std::string save =
        SaveFile("3, 3, P, , , , , NONE, 0:02:00, 3, 0:01:40, 2.75, 30.5, 11.2, 28, 9.8\n");
    EXPECT_EQ(Run({book, save, "10"}), Sheetwriter::kExitDone);
    vqtest::ExpectCells(book, "指示書2",
                        {{"V2", "text:元時間(h/m/s)"}, {"V3", "text:0:02:00"}, {"W1", "none:"}},
                        scratch);
}

TEST_F(SheetwriterRun, FailuresAreToldAndEndWithExitCodeOne) {
    const std::string book = vqtest::CopyBook("writer.xlsx", dir);
    // Compared at the end, so that none of the failing runs, loads or write-back, may have changed
    // the book.
    const std::string before = vq::ReadWholeFile(book).value();
    EXPECT_EQ(Run({book, "x.csv"}), Sheetwriter::kExitFailed);
    ctx.Messages().Expect(WorkbookErrorText(WorkbookError::kMissing, {}), vq::IdOk);
    EXPECT_EQ(Run({dir.File("none.xlsx"), dir.File("l.csv"), "0"}), Sheetwriter::kExitFailed);
    ctx.Messages().Expect(kSheetwriterLoadFailedText, vq::IdOk);
    EXPECT_EQ(Run({book, dir.File("no/such/l.csv"), "0"}), Sheetwriter::kExitFailed);
    ctx.Messages().Expect(kSheetwriterNoSaveFileText, vq::IdOk);
    EXPECT_EQ(Run({book, dir.File("none.csv"), "10"}), Sheetwriter::kExitFailed);
    EXPECT_EQ(vq::ReadWholeFile(book), before);
}

// .xls books are written back through the converter; here a stand-in that converts with the
// generator's own tools.
class XlsWriteBackRun : public SheetwriterRun {
protected:
    // The script picks its arguments by position, so it depends on the order in its second line.
    // For xlsx it copies the ready writer.xlsx instead of converting the source; for xls it really
    // converts, so the written results come through. Each call is appended to the file "calls".
    // The ASSERT checks leave only this helper, not the test calling it.
    void InstallFakeConverter() {
        const std::string script = bin.File("soffice");
        const std::string text =
            "#!/bin/sh\n"
            "# soffice -env:... --headless --convert-to FORMAT --outdir FOLDER SOURCE\n"
            "format=$4; folder=$6; source=$7\n"
            "name=$(basename \"$source\"); mkdir -p \"$folder\"\n"
            "echo \"$@\" >> \"" +
            bin.File("calls") +
            "\"\n"
            "case $format in\n"
            "  xlsx) cp \"" +
            vqtest::GeneratedBooks() +
            "/writer.xlsx\" \"$folder/${name%.*}.xlsx\";;\n"
            "  xls) " +
            vqtest::kPython + " \"" + vqtest::BooksScript() +
            "\" toxls \"$source\" \"$folder/${name%.*}.xls\";;\n"
            "esac\n";
        ASSERT_TRUE(vq::WriteFileAtomically(script, text));
        ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    }

    // Serves as the program folder in PATH; it has no soffice until InstallFakeConverter has run.
    vqtest::TempFolder bin;
};

TEST_F(XlsWriteBackRun, XlsBookIsWrittenThroughTheConverter) {
    InstallFakeConverter();
    // The search has to pass the relative entry before it reaches bin. The script itself needs the
    // system folders for basename, mkdir and cp.
    vqtest::ScopedEnv path("PATH", "relative:" + bin.Path() + ":/usr/bin:/bin");
    const std::string book = vqtest::CopyBook("writer.xls", dir);
    const std::string save =
        SaveFile("1, 8, O, , , , , NONE, 0:05:30, 12.5, 0:04:10, 11.25, 30.5, 11.2, 28, 9.8\n");
    ASSERT_EQ(Run({book, save, "10"}), Sheetwriter::kExitDone);

    KvExcelBook back;
    ASSERT_EQ(back.StartExcel(), 1);
    ASSERT_EQ(back.OpenBook(book), 1);
    ASSERT_EQ(back.SelectSheet(1), 1);
    // Keys are column first, then row: {22, 8} is V8. Cell {1, 8} still shows O1001.nc although
    // the save line names it O, so the name field is not written to the book.
    const std::map<std::pair<int, int>, std::string> expected = {{{22, 8}, "0:05:30"},
                                                                 {{23, 8}, "12.5"},
                                                                 {{24, 8}, "0:04:10"},
                                                                 {{22, 7}, "元時間(h/m/s)"},
                                                                 {{23, 3}, "Varnquil 最適化情報"},
                                                                 {{1, 8}, "O1001.nc"}};
    for (const auto& [cell, text] : expected) {
        std::string shown;
        back.ReadCell(cell.first, cell.second, shown, 256);
        EXPECT_EQ(shown, text) << cell.first << "," << cell.second;
    }
    EXPECT_EQ(back.GetSheetName(3), "指示書2");
    // Each conversion ran with a profile of its own, off the user's.
    const std::string calls = vq::ReadWholeFile(bin.File("calls")).value();
    EXPECT_NE(calls.find("--headless --convert-to xlsx"), std::string::npos);
    // The space after xls matters, since without it the earlier call with xlsx would match too.
    EXPECT_NE(calls.find("--headless --convert-to xls "), std::string::npos);
    EXPECT_NE(calls.find("-env:UserInstallation=file:///"), std::string::npos);
}

TEST_F(XlsWriteBackRun, WithoutTheConverterTheXlsBookStaysAsItWas) {
    // PATH holds only the empty bin folder, so a converter installed on the machine is not found
    // there.
    vqtest::ScopedEnv path("PATH", bin.Path());
    const std::string book = vqtest::CopyBook("writer.xls", dir);
    const std::string before = vq::ReadWholeFile(book).value();
    const std::string save = SaveFile("1, 8, O, , , , , NONE, 0:05:30, 12.5, 0:04:10, 11.25\n");
    // The message has two parts, the general save failure and below it the reason, here the
    // missing converter.
    ctx.Messages().Expect(std::string(kSheetwriterSaveFailedText) + "\n" +
                              WorkbookErrorText(WorkbookError::kNoConverter, {}),
                          vq::IdOk);
    EXPECT_EQ(Run({book, save, "11"}), Sheetwriter::kExitFailed);
    EXPECT_EQ(vq::ReadWholeFile(book), before);
}

// The program itself, without a display.
TEST_F(SheetwriterRun, ProgramEndsWithItsExitCodes) {
    // The unsetenv after this leaves the program with no DISPLAY at all, not with an empty one.
    vqtest::ScopedEnv noDisplay("DISPLAY", "");
    ::unsetenv("DISPLAY");
    const std::string program = VARNQUIL_SHEETWRITER_PROGRAM;
    const std::string book = vqtest::CopyBook("writer.xlsx", dir);
    EXPECT_EQ(vq::RunProgram({program, book, dir.File("XLS-Load.csv")}, 60000), 1);
    EXPECT_EQ(vq::RunProgram({program, book, dir.File("XLS-Load.csv"), "0"}, 60000), 0);
    // 38 characters are the 37 of the first line plus the "\n" that remains of its CR LF.
    EXPECT_EQ(vqtest::ReadCp932File(dir.File("XLS-Load.csv")).substr(0, 38),
              "1, 8, O1001.nc, 10, 20.5, -5, 3, NONE\n");
    // Mode 10 reads the CSV, so a missing one is a failure; a load would have created it.
    EXPECT_EQ(vq::RunProgram({program, book, dir.File("none.csv"), "10"}, 60000), 1);
}

// Started with too few arguments, by hand, the program shows how it is started.
TEST_F(SheetwriterRun, WithTooFewArgumentsTheProgramPrintsItsCommandLine) {
    vqtest::ScopedEnv noDisplay("DISPLAY", "");
    ::unsetenv("DISPLAY");
    const std::string program = VARNQUIL_SHEETWRITER_PROGRAM;
    const std::string book = vqtest::CopyBook("writer.xlsx", dir);
    // No arguments at all, and one too few: a book and a CSV without the mode.
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{program}, {program, book, dir.File("XLS-Load.csv")}}) {
        EXPECT_EQ(vq::RunProgram(argv, 60000, {}, dir.File("stderr.txt")), 1);
        const std::string printed = vq::ReadWholeFile(dir.File("stderr.txt")).value_or("");
        // rfind with position 0 can match only at the very start, so the usage line must come
        // before anything else printed.
        EXPECT_EQ(printed.rfind("usage: Sheetwriter <book .xlsx or .xls> <csv> <mode> "
                                "[<time column> <length column>]\n",
                                0),
                  0u)
            << printed;
        EXPECT_NE(printed.find("mode 10 and above"), std::string::npos) << printed;
    }
    EXPECT_FALSE(vq::FileExists(dir.File("XLS-Load.csv")));
}

}  // namespace
