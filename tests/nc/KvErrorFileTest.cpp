/*
 * Drives the error report through real files in a temporary folder and checks the return codes,
 * the file contents and the entries handed on to the NC error list. The usual order is open, title
 * and tool list, a section for each NC program, its errors, then Finish, after which the report is
 * read back under its own name. The first fixture calls the report directly, while the second
 * loads NC blocks and lets ReportErrors turn their flags into report lines. Reports are stored in
 * CP932, so tests that look for Japanese text convert it to UTF-8 first.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "geometry/KvHolderSection.h"
#include "nc/program/KvNCData.h"
#include "nc/reports/KvErrorFile.h"
#include "nc/reports/KvNCReports.h"
#include "platform/FileIo.h"
#include "tests/nc/NcTestSupport.h"
#include "tests/support/HtmlPage.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"
#include "tests/support/WithoutWriteRights.h"
#include "tooling/KvPartNames.h"
#include "tooling/KvToolRecord.h"

namespace {

// Folder of the golden reports; the build has to define the macro.
const std::string kDataDir = VARNQUIL_TEST_DATA_DIR;

using Point = std::array<float, 3>;

// Keeps a copy of each forwarded error in call order, so a test can see errors that reached the
// list although the report wrote no line for them.
class RecordingErrorList : public KvNCErrorList {
public:
    struct Entry {
        int step, line;
        std::uint32_t flags;
        Point start, end;
    };
    std::vector<Entry> entries;

    void AddError(int step, int line, std::uint32_t flags, const Point& start,
                  const Point& end) override {
        entries.push_back({step, line, flags, start, end});
    }
};

struct ErrorCase {
    int line;
    std::uint32_t flags;
    const char* text;
};

class KvErrorFileTest : public ::testing::Test {
protected:
    KvErrorFileTest() {
        partNames.count = 2;
        partNames.names[0] = "ホルダ1";
        partNames.names[1] = "ホルダ2";
    }

    KvErrorFileServices Services() {
        // The services point into the fixture, and the clock reads seconds at the time of the
        // call. A test therefore moves the time by assigning seconds, even after the report was
        // opened.
        return {.errorList = &errorList, .partNames = &partNames, .seconds = [this] {
                    return seconds;
                }};
    }
    std::unique_ptr<KvErrorFile> OpenReport(const std::string& name,
                                            const KvErrorReportSettings& settings) {
        std::unique_ptr<KvErrorFile> report =
            KvErrorFile::Open(folder.File(name), settings, Services());
        // An ASSERT_ macro needs a function returning void, so this one only records the failure
        // and a caller has to check for null itself.
        EXPECT_NE(report, nullptr);
        return report;
    }
    std::string Read(const std::string& name) const {
        // An absent file reads as "<missing>", which keeps it apart from an empty one.
        return vq::ReadWholeFile(folder.File(name)).value_or("<missing>");
    }
    // Each error moves from (line, 0, 0) to (line, 1, 0).
    static int Add(KvErrorFile& report, const ErrorCase& e) {
        const float x = static_cast<float>(e.line);
        // The result is 1 for a written line, 0 for an error past the line limit and -1 when its
        // shape file could not be made.
        return report.AddError(0, e.line, e.flags, e.text, {x, 0, 0}, {x, 1, 0});
    }

    vqtest::TestContext ctx;
    vqtest::TempFolder folder;
    KvPartNames partNames;
    RecordingErrorList errorList;
    double seconds = 10.0;
};

// Seven errors with ERROR-MAX 5: five lines, then the summary; with the tool list and a timing.
TEST_F(KvErrorFileTest, GoldenTextAndHtmlReports) {
    for (const std::string name : {"error-report.txt", "error-report.html"}) {
        SCOPED_TRACE(name);
        // Both passes share the fixture, so the entries and the clock of the text pass are reset;
        // otherwise the count of 8 below would fail for HTML.
        errorList.entries.clear();
        seconds = 10.0;
        KvErrorReportSettings settings;
        settings.html = name.ends_with(".html") ? 1 : 0;
        settings.maxLines = 5;
        settings.verbose = 1;
        settings.toolFolder = "/data/工具";
        std::unique_ptr<KvErrorFile> report = OpenReport(name, settings);
        ASSERT_NE(report, nullptr);

        EXPECT_EQ(report->WriteTitle("/data/加工.prj"), 1);
        KvToolRecord tool;
        tool.name = "BALL-6.0";
        tool.realLen = 30;
        tool.holder = "BT40";
        KvHolderSection rows[2];
        rows[0].sizeA = 6;
        rows[0].z = 30;
        rows[0].partBits = 0x10000;
        rows[1].sizeA = 40;
        rows[1].z = 80;
        rows[1].partBits = 0x20000;
        // The one tool has two rows: its count stands here, the rows themselves lie in one flat
        // array.
        const int rowCounts[] = {2};
        EXPECT_EQ(report->WriteToolList(1, {&tool, 1}, rowCounts, rows, 2), 1);

        EXPECT_EQ(report->BeginNcSection(1, "/data/p1.nc", ""), 1);
        const ErrorCase errors[] = {
            {3, 0x100, "G00 X10. Y0"},   {4, 0x20000000, "G00 Z-1."}, {5, 0x20000100, "G00 Z-2."},
            {6, 0x200, "G01 Z-3. F100"}, {7, 0x30400, "G01 X20."},    {8, 0x800, "G01 Y5."},
            {9, 0x40000000, "G01 Y6."},
        };
        std::vector<int> results;
        for (const ErrorCase& e : errors) results.push_back(Add(*report, e));
        // With a limit of 5 the first five errors give a line and the last two return 0.
        EXPECT_EQ(results, (std::vector<int>{1, 1, 1, 1, 1, 0, 0}));
        // Moves the clock on by 2.5 seconds before the timing is written.
        seconds = 12.5;
        EXPECT_EQ(report->WriteTiming("Sim", 1, true), 1);

        EXPECT_EQ(report->BeginNcSection(2, "/data/p2.nc", ""), 1);
        // The limit starts afresh with each section: this error gets its line although the first
        // program had used up its five.
        EXPECT_EQ(Add(*report, {1, 0x800, "G01 X5."}), 1);
        EXPECT_EQ(report->WorstLevel(), 2);
        EXPECT_TRUE(report->Finish());

        // The golden file is read as an optional, so a missing one compares unequal and fails the
        // test.
        EXPECT_EQ(Read(name), vq::ReadWholeFile(kDataDir + "/" + name));
        // Every error reached the NC error list, those past ERROR-MAX too.
        ASSERT_EQ(errorList.entries.size(), 8u);
        // Index 6 is the seventh error, one of the two without a line. The eighth entry comes from
        // the second program.
        EXPECT_EQ(errorList.entries[6].line, 9);
        EXPECT_EQ(errorList.entries[6].end, (Point{9, 1, 0}));
    }
}

TEST_F(KvErrorFileTest, EveryErrorIsCountedAndOnlyErrorMaxLinesAreWritten) {
    struct Case {
        int maxLines, errors, written;
        bool summary;
    };
    // A limit of 0 means no limit, so all seven errors are written. The summary appears only when
    // an error was left out: five errors with a limit of 5 have none, two with a limit of 1 do.
    const Case cases[] = {{0, 7, 7, false}, {5, 7, 5, true}, {5, 5, 5, false}, {1, 2, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxLines);
        KvErrorReportSettings settings;
        settings.html = 0;
        settings.maxLines = c.maxLines;
        std::unique_ptr<KvErrorFile> report = OpenReport("limit.txt", settings);
        ASSERT_NE(report, nullptr);
        int written = 0;
        // Add returns 1 or 0 here, so the sum is the number of lines written.
        for (int line = 1; line <= c.errors; ++line) written += Add(*report, {line, 0x800, "X"});
        EXPECT_EQ(written, c.written);
        EXPECT_TRUE(report->Finish());
        const std::string text = vq::Cp932ToUtf8Lenient(Read("limit.txt"));
        EXPECT_EQ(text.find("件表示しました") != std::string::npos, c.summary) << text;
    }
}

// Two programs in a row, each with its own ERROR-NC file: the second starts with its
// positioning moves although its first error line follows the last one of the first program.
TEST_F(KvErrorFileTest, ErrorNcTraceOfTwoProgramsInARow) {
    KvErrorReportSettings settings;
    settings.shapes = 1;
    // Type 0 writes the error moves as an NC program, type 1 as IGES lines.
    settings.shapeType = 0;
    std::unique_ptr<KvErrorFile> report = OpenReport("run.html", settings);
    ASSERT_NE(report, nullptr);
    report->BeginNcSection(1, "a.nc", folder.File("a-err.nc"));
    for (int line : {3, 4, 8}) EXPECT_EQ(Add(*report, {line, 0x100, "G00"}), 1);
    report->BeginNcSection(2, "b.nc", folder.File("b-err.nc"));
    for (int line : {9, 10}) EXPECT_EQ(Add(*report, {line, 0x100, "G00"}), 1);
    EXPECT_TRUE(report->Finish());

    EXPECT_EQ(Read("a-err.nc"),
              "%\r\n(====ERROR-NC====)\r\nG90\r\n"
              "G00X3.000Y0.000\r\nZ0.000\r\nG01X3.000Y1.000Z0.000F100\r\n"
              "G01X4.000Y1.000Z0.000F100\r\n"
              "G00Z100.000\r\nX8.000Y0.000\r\nZ0.000\r\nG01X8.000Y1.000Z0.000F100\r\n"
              "G00Z100.000\r\nX0.Y0.\r\nM30\r\n%\r\n");
    EXPECT_EQ(Read("b-err.nc"),
              "%\r\n(====ERROR-NC====)\r\nG90\r\n"
              "G00X9.000Y0.000\r\nZ0.000\r\nG01X9.000Y1.000Z0.000F100\r\n"
              "G01X10.000Y1.000Z0.000F100\r\n%\r\n");
}

TEST_F(KvErrorFileTest, IgesErrorShapesOneFilePerProgram) {
    KvErrorReportSettings settings;
    settings.shapes = 1;
    settings.shapeType = 1;
    std::unique_ptr<KvErrorFile> report = OpenReport("run.txt", settings);
    ASSERT_NE(report, nullptr);
    report->BeginNcSection(1, "a.nc", folder.File("a.igs"));
    Add(*report, {3, 0x100, "G00"});
    Add(*report, {5, 0x100, "G00"});
    // The same path goes on in the same file; another one closes it.
    report->BeginNcSection(2, "b.nc", folder.File("a.igs"));
    // Goes into a.igs as its third line, although it belongs to the second program.
    Add(*report, {2, 0x100, "G00"});
    report->BeginNcSection(3, "c.nc", folder.File("c.igs"));
    EXPECT_TRUE(vq::FileExists(folder.File("a.igs")));
    EXPECT_FALSE(vq::FileExists(folder.File("c.igs")));  // made by its first error only
    EXPECT_TRUE(report->Finish());

    const std::string iges = Read("a.igs");
    // Three red line entities: six directory lines.
    EXPECT_NE(iges.find("     110       0       2       1       0"), std::string::npos);
    EXPECT_NE(iges.find("D      6P"), std::string::npos) << iges;
}

TEST_F(KvErrorFileTest, ColourLevelsRaiseTheWorstLevelOnly) {
    KvErrorReportSettings settings;
    std::unique_ptr<KvErrorFile> report = OpenReport("levels.html", settings);
    ASSERT_NE(report, nullptr);
    // Colour 6 raises the worst level to 1 and -2 raises it to 3. The calls with 2 and 1 still
    // write their colours but cannot lower it again.
    report->SetColor(6);
    EXPECT_EQ(report->WorstLevel(), 1);
    report->SetColor(-2);
    EXPECT_EQ(report->WorstLevel(), 3);
    report->SetColor(2);
    report->SetColor(1);
    EXPECT_EQ(report->WorstLevel(), 3);
    EXPECT_TRUE(report->Finish());
    // A colour is closed when the next one is set, and the last one by Finish, so the tags stay
    // paired. Both -2 and 2 come out as the same red.
    EXPECT_EQ(Read("levels.html"),
              " <font color=\"#808000\"></font>\r\n <font color=\"#FF0000\"></font>\r\n"
              " <font color=\"#FF0000\"></font>\r\n <font color=\"#0000FF\"></font>\r\n");
}

// A browser shows the HTML report as written: one valid page whatever the texts, whichever
// programs have sections, and however many runs ERROR-ADD appends to it.
TEST_F(KvErrorFileTest, TheHtmlReportIsOneValidPageAlsoWithAppendedRuns) {
    KvErrorReportSettings settings;
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        // The first run starts the file and the later two append to it.
        settings.append = run > 1 ? 1 : 0;
        std::unique_ptr<KvErrorFile> report = OpenReport("runs.html", settings);
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->WriteTitle("/data/A&B <1>.prj"), 1);
        // Programs 1 and 3 only: the one between has no section.
        EXPECT_EQ(report->BeginNcSection(1, "/data/p<1>.nc", ""), 1);
        EXPECT_EQ(Add(*report, {3, 0x100, "G00 X10. (A&B <C>)"}), 1);
        EXPECT_EQ(report->AddText(0, "最適化 NC : /data/p1-OPT.nc"), 1);
        EXPECT_EQ(report->BeginNcSection(3, "/data/p3.nc", ""), 1);
        EXPECT_EQ(report->AddText(6, "注意 & 確認"), 1);
        report->SetColor(1);  // a colour the run leaves open
        report->WriteText("計算を終了しました。\n");
        EXPECT_TRUE(report->Finish());
        // Checked after each run, because every appended run has to leave a complete page again.
        // An empty string means no faults.
        EXPECT_EQ(vqtest::HtmlPageFaults(folder.File("runs.html"), folder.File("faults.txt")), "");
    }
    const std::string page = vq::Cp932ToUtf8Lenient(Read("runs.html"));
    EXPECT_NE(page.find("[1] /data/p&lt;1&gt;.nc"), std::string::npos) << page;
    EXPECT_NE(page.find("ERROR 3 行目 [G00 X10. (A&amp;B &lt;C&gt;)]"), std::string::npos);
    // Each section leads back to the one before it and on to the place of the next.
    EXPECT_NE(page.find("<A NAME=\"NC3\"></A>[3] /data/p3.nc <A HREF=\"#NC1\">前へ</A> "
                        "<A HREF=\"#NEXT3\">次へ</A>"),
              std::string::npos);
    // Anchors of the third run carry the prefix R3-, so they differ from the same sections of
    // earlier runs. The place after section 1 falls together with section 3, since section 2 is
    // absent.
    EXPECT_NE(page.find("<A NAME=\"R3-NEXT1\"></A><A NAME=\"R3-NC3\"></A>"), std::string::npos);
}

// The report is a log: each operation reaches the file at once; ERROR-ADD appends.
TEST_F(KvErrorFileTest, WrittenAsTheRunGoesBesideTheReportAndAppendedWithErrorAdd) {
    KvErrorReportSettings settings;
    settings.html = 0;
    // The log of the run so far: the one temporary beside the report.
    auto runningLog = [this] {
        std::vector<std::string> temporaries;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            const std::string name = entry.path().filename().string();
            // Matched by its beginning, as the rest of the temporary's name is not fixed here.
            if (name.starts_with("log.txt.tmp")) temporaries.push_back(name);
        }
        // Any number of temporaries other than one comes back as text with the count, so a
        // leftover or absent log shows in the failed comparison.
        return temporaries.size() == 1 ? Read(temporaries[0])
                                       : "<" + std::to_string(temporaries.size()) + " logs>";
    };
    {
        std::unique_ptr<KvErrorFile> report = OpenReport("log.txt", settings);
        ASSERT_NE(report, nullptr);
        report->BeginNcSection(1, "a.nc", "");
        Add(*report, {3, 0x100, "G00"});
        // Read before Finish, which shows that the lines are already in the file and not held back
        // in memory.
        EXPECT_EQ(vq::Cp932ToUtf8Lenient(runningLog()),
                  "\r\n[1] a.nc\r\n    ERROR 3 行目 [G00] : G00 が干渉しました。\r\n");
        // The report's own name appears only with Finish.
        EXPECT_EQ(Read("log.txt"), "<missing>");
        EXPECT_TRUE(report->Finish());
    }
    const std::string first = Read("log.txt");
    EXPECT_EQ(runningLog(), "<0 logs>");

    // The report of the last run stays whole while the next one is written, also with ERROR-ADD.
    settings.append = 1;
    {
        std::unique_ptr<KvErrorFile> report = OpenReport("log.txt", settings);
        ASSERT_NE(report, nullptr);
        report->BeginNcSection(1, "b.nc", "");
        // The appending run works on a temporary that begins with the old text; the report itself
        // changes only at Finish.
        EXPECT_EQ(Read("log.txt"), first);
        EXPECT_EQ(runningLog(), first + "\r\n[1] b.nc\r\n");
        EXPECT_TRUE(report->Finish());
    }
    EXPECT_EQ(Read("log.txt"), first + "\r\n[1] b.nc\r\n");
    settings.append = 0;
    {
        std::unique_ptr<KvErrorFile> report = OpenReport("log.txt", settings);
        // Opening without append leaves the old report in place too. Finish then replaces it, here
        // with an empty file, since this run wrote nothing.
        EXPECT_EQ(Read("log.txt"), first + "\r\n[1] b.nc\r\n");
        report->Finish();
    }
    EXPECT_EQ(Read("log.txt"), "");
}

TEST_F(KvErrorFileTest, AReportThatCannotBeWrittenGivesNoObjectAndSaysSo) {
    KvErrorReportSettings settings;
    const std::string path = folder.File("locked/report.html");
    // The folder has to exist before its write rights are taken away.
    ASSERT_TRUE(vq::CreateFolders(folder.File("locked")));
    EXPECT_TRUE(vqtest::RunWithoutWriteRights(
        folder.File("locked"),
        [&] {
            std::string why;
            // The body answers with a number: 0 if Open gave a report or no reason, or if
            // OpenRunReport gave a report, and 1 if both refused. The call expects 1 together with
            // the message kCannotOpenReport.
            if (KvErrorFile::Open(path, settings, Services(), &why) || why.empty()) return 0;
            return OpenRunReport(path, "title", settings, Services(), vq::Context().Messages()) ? 0
                                                                                                : 1;
        },
        1, {kCannotOpenReport}));
    EXPECT_FALSE(vq::FileExists(path));

    // A full disk: the title does not reach the file, and the run gets no report.
    const std::string full = folder.File("full.html");
    EXPECT_TRUE(vqtest::RunOnFullDisk(
        [&] {
            return OpenRunReport(full, "title", settings, Services(), vq::Context().Messages()) ? 0
                                                                                                : 1;
        },
        1, {kCannotOpenReport}));
    // The failed attempt leaves no file under the report's name.
    EXPECT_FALSE(vq::FileExists(full));
}

TEST_F(KvErrorFileTest, ShapeFileThatCannotBeMadeFailsTheErrorAndTheFinish) {
    KvErrorReportSettings settings;
    settings.shapes = 1;
    settings.shapeType = 0;
    std::unique_ptr<KvErrorFile> report = OpenReport("run.txt", settings);
    ASSERT_NE(report, nullptr);
    // The folder "missing" does not exist. The section still begins, because the shape file is
    // made by the first error and not here.
    report->BeginNcSection(1, "a.nc", folder.File("missing/a-err.nc"));
    EXPECT_EQ(Add(*report, {3, 0x100, "G00"}), -1);
    // The failure is remembered: Finish returns false even though the text report itself could be
    // written.
    EXPECT_FALSE(report->Finish());
}

// Adds a report to the NC program fixture, so that flags on loaded blocks can be followed through
// ReportErrors into the file and the recording list. The reports get no part names and no clock.
class KvNCErrorReportTest : public nctest::NcFixture {
protected:
    // A text report whose errors also go to the recording error list.
    std::unique_ptr<KvErrorFile> OpenTextReport() {
        KvErrorReportSettings settings;
        settings.html = 0;
        KvErrorFileServices services;
        services.errorList = &list;
        return KvErrorFile::Open(out.File("r.txt"), settings, services);
    }

    vqtest::TempFolder out;
    RecordingErrorList list;
};

// Holder-part bits are reported only where the run's tool assembly can set them.
TEST_F(KvNCErrorReportTest, BlockFlagsBecomeReportLines) {
    KvNCData& p = Load({"G00 X1. Y2. Z3.", "G01 X4. F100", "X5.", "Y6."});
    p.blocks[1].errorFlags = 0x100 | 0x40000;
    p.blocks[2].errorFlags = 0x40000;
    p.blocks[3].errorFlags = 0x20000 | 0x200;
    // The mask 0x30000 lets the holder bit 0x20000 through and drops 0x40000. The bits 0x100 and
    // 0x200 are reported without being in it.
    p.errorMask = 0x10000 | 0x20000;
    std::unique_ptr<KvErrorFile> report = OpenTextReport();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(ReportErrors(p, 4, *report), 1);
    // Blocks 1 and 3 count. Block 2 has nothing but the masked bit 0x40000, so it gives neither a
    // line nor an entry.
    EXPECT_EQ(p.errorBlockCount, 2);
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].step, 4);
    EXPECT_EQ(list.entries[0].line, 2);
    EXPECT_EQ(list.entries[0].flags, 0x100u);
    // The start is the end of the block before, and Y and Z carry over because the line names only
    // X.
    EXPECT_EQ(list.entries[0].start, (Point{1, 2, 3}));
    EXPECT_EQ(list.entries[0].end, (Point{4, 2, 3}));
    EXPECT_EQ(list.entries[1].line, 4);
    // 0x20000 and 0x200 of one block arrive together in one entry.
    EXPECT_EQ(list.entries[1].flags, 0x20200u);
    // Counts the bits asked for whatever the mask says: 0x40000 is set on blocks 1 and 2.
    EXPECT_EQ(CountErrorBlocks(p, 0x40000), 2);
    EXPECT_EQ(p.errorBlockCount, 2);
}

// A line that sets data has no error to report, yet the report says how its numbers were read.
TEST_F(KvNCErrorReportTest, BlockWarningsAreNamedInTheReportWithoutCountingAsErrors) {
    KvNCData& p = Load({"G52 G90 X1. Y2.", "G01 X3. F100"});
    std::unique_ptr<KvErrorFile> report = OpenTextReport();
    ASSERT_NE(report, nullptr);
    // The result is 1 here too, with no error found, so it does not tell whether the program has
    // errors.
    EXPECT_EQ(ReportErrors(p, 0, *report), 1);
    EXPECT_EQ(p.errorBlockCount, 0);
    EXPECT_TRUE(list.entries.empty());
    ASSERT_TRUE(report->Finish());
    // The report must be finished before this read; value() throws if the file is absent.
    const std::string text = vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(out.File("r.txt")).value());
    EXPECT_NE(text.find("1 行目 [G52 G90 X1. Y2.] : データ設定 (G10, G11, G52) "
                        "の軸の値は設定値として読み、工具は移動しません。"),
              std::string::npos)
        << text;
}

}  // namespace
