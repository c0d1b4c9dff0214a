// The real program given an instruction sheet (as a CSV or as a book through Sheetreader) that it
// calculates at once without a window: the results go back into a copy of the sheet, each step's
// run time and optimised length as the run's report has them, and a kill -9 while the copy is
// written leaves it whole, old or new. A schedule is rewritten with its backup kept.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/KvMsgFormat.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "shell/app/KvAgreement.h"
#include "tests/support/BatchProject.h"
#include "tests/support/BatchRun.h"
#include "tests/support/ProcessState.h"
#include "tests/support/StlBoxFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"
#include "tests/support/XlsxBook.h"

namespace {

namespace fs = std::filesystem;

using vqtest::BatchRun;

const std::vector<std::string> kSlot{"%",
                                     "O0001",
                                     "G90 G00 X20. Y20. Z30. S8000",
                                     "G01 Z8. F400",
                                     "X50. F800",
                                     "Y40.",
                                     "X20.",
                                     "Y20.",
                                     "G00 Z30.",
                                     "M30",
                                     "%"};
const std::vector<std::string> kHoles{"%",
                                      "O0002",
                                      "G90 G00 X30. Y30. Z30. S6000",
                                      "G01 Z5. F200",
                                      "G00 Z30.",
                                      "X60.",
                                      "G01 Z5. F200",
                                      "G00 Z30.",
                                      "M30",
                                      "%"};

std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> LinesOf(const std::string& path) {
    return SplitCrLf(vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(path).value_or("")));
}

std::string CrLf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return vq::Utf8ToCp932(text).value();
}

// The values of a list line of the report ("KEY,v1,v2,...").
std::vector<double> ReportList(const std::vector<std::string>& report, const std::string& key) {
    std::vector<double> values;
    for (const std::string& line : report) {
        if (!line.starts_with(key + ",")) continue;
        std::size_t start = key.size() + 1;
        while (start <= line.size()) {
            const std::size_t comma = line.find(',', start);
            values.push_back(std::stod(line.substr(start, comma - start)));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    return values;
}

// One step a line, its number, NC program, tool and home Z in its first four cells.
const std::vector<std::string> kPlainSettings{
    "CSV-TYPE = 1",      "CSV-HEADER = 0", "CSV-NO-POS = 0",     "CSV-TOOL-POS = 2",
    "CSV-HOMEZ-POS = 3", "CSV-NC-USE = 1", "CSV-NC-PATH = .\\nc"};

class SheetWriteBackBatch : public testing::Test {
protected:
    SheetWriteBackBatch() {
        AcceptAgreement();
        fs::copy_file(VARNQUIL_MAIN_PROGRAM, program_);
        job_.processes = {{"slot.nc", "", kSlot, {}}, {"holes.nc", "", kHoles, {}}};
        job_.Write(folder_.Path());
        fs::rename(job_.WorkPath(), folder_.File("job.zmp"));
        WriteSettings(kPlainSettings);
    }

    // The sheet job.csv with remark lines after its steps.
    std::string WriteSheet(std::vector<std::string> lines, int remarks) {
        for (int i = 0; i < remarks; ++i) lines.push_back("メモ " + std::to_string(i));
        const std::string path = folder_.File("job.csv");
        EXPECT_TRUE(vq::WriteFileAtomically(path, CrLf(lines)));
        return path;
    }

    void WriteSettings(const std::vector<std::string>& own) {
        std::vector<std::string> settings{"#",
                                          "# Parameter File",
                                          "#",
                                          "PROJECT-FOLDER = 0",
                                          "TOOL-FOLDER = " + job_.ToolFolder(),
                                          "MACHINE-FILE = mill.mcn",
                                          "CSV-WINDOW = 0",
                                          "CSV-AUTO-CALC = 1",
                                          "CSV-NC-POS = 1"};
        settings.insert(settings.end(), own.begin(), own.end());
        vqtest::BatchProject::WriteLines(folder_.File("Varnquil.ini"), settings);
    }

    BatchRun Run(const std::string& file) {
        return vqtest::RunWithoutDisplay({program_, file}, folder_.File("stderr.txt"));
    }

    // The lines of the two steps in the copy are the sheet's lines with the step's run time
    // and optimised length as the run's report has them; every other line is the sheet's.
    void ExpectStepResults(const std::vector<std::string>& sheet,
                           const std::vector<std::string>& copy,
                           const std::vector<std::size_t>& stepLines) {
        const std::vector<std::string> report = LinesOf(folder_.File("job-OPT.csv"));
        const std::vector<double> g00 = ReportList(report, "OPT-G00-TIME");
        const std::vector<double> g01 = ReportList(report, "OPT-G01-TIME");
        const std::vector<double> g00Length = ReportList(report, "OPT-G00-LENGTH");
        const std::vector<double> g01Length = ReportList(report, "OPT-G01-LENGTH");
        ASSERT_EQ(g01.size(), 2u);
        ASSERT_EQ(stepLines.size(), 2u);
        ASSERT_EQ(copy.size(), sheet.size());
        for (std::size_t line = 0; line < sheet.size(); ++line) {
            if (std::find(stepLines.begin(), stepLines.end(), line) == stepLines.end()) {
                EXPECT_EQ(copy[line], sheet[line]) << "line " << line;
            }
        }
        for (std::size_t step = 0; step < 2; ++step) {
            const int seconds = static_cast<int>((g01[step] + g00[step]) * 60 + 0.5);
            EXPECT_GT(seconds, 0);
            const std::string time =
                FormatText("%2.2d:%2.2d:%2.2d", {seconds / 3600, seconds / 60 % 60, seconds % 60});
            const std::string length = FormatText("%.3lf", {g00Length[step] + g01Length[step]});
            const std::size_t line = stepLines[step];
            EXPECT_TRUE(
                copy[line].starts_with(sheet[line] + ",Varnquil," + time + "," + length + ","))
                << copy[line];
        }
    }

    vqtest::TestContext context_;
    vqtest::TempFolder folder_;
    vqtest::ScopedEnv registry_{"VARNQUIL_REGISTRY_DIR", folder_.File("registry")};
    vqtest::BatchProject job_;
    std::string program_ = folder_.File("Varnquil");
};

struct SheetCase {
    const char* name;
    std::vector<std::string> settings;  // besides the fixture's
    std::vector<std::string> sheet;
    std::vector<std::string> data;  // the steps' data file the sheet names, when not empty
    std::vector<std::size_t> stepLines;
};

// The results go on the line each step's record starts on, and nowhere else: not on a step's
// second line, a heading, an empty row, a row without a program or one naming a program again.
// Steps kept in a data file get their results in that file's copy.
TEST_F(SheetWriteBackBatch, TheSheetsCopyHoldsEachStepsRunTimeAndLengthOnItsOwnLine) {
    const std::vector<SheetCase> cases{
        {"one line a step",
         {},
         {"1,slot.nc,D10-FLAT,50", "2,holes.nc,D6-BALL,50", "メモ"},
         {},
         {0, 1}},
        {"two lines a step, headings skipped",
         {"CSV-LINE = 2", "CSV-KORAL = 1"},
         {"No,NC,TOOL,Z", "1,slot.nc,D10-FLAT,50", "荒加工,,,", "Remark", "2,holes.nc,D6-BALL,50",
          "仕上げ,,,"},
         {},
         {1, 4}},
        {"rows the import skips",
         {},
         {"1,slot.nc,D10-FLAT,50", "", "メモ,,,", "2,-,,50", "2,holes.nc,D6-BALL,50",
          "3,slot.nc,D10-FLAT,50"},
         {},
         {0, 4}},
        {"steps in a data file",
         {"CSV-HEADER = 2", "SEGMENT COLUMN", "DATA-CSV = steps.csv", "SEGMENT END"},
         {"PROJECT,job", "HOME,,,50"},
         {"1,slot.nc,D10-FLAT,50", "2,holes.nc,D6-BALL,50"},
         {0, 1}},
    };
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> settings = kPlainSettings;
        settings.insert(settings.end(), c.settings.begin(), c.settings.end());
        WriteSettings(settings);
        const std::string source = WriteSheet(c.sheet, 0);
        const std::string data = folder_.File("steps.csv");
        fs::remove(data);
        if (!c.data.empty()) {
            ASSERT_TRUE(vq::WriteFileAtomically(data, CrLf(c.data)));
        }
        for (const char* copy : {"job-ZVK.csv", "steps-ZVK.csv"}) fs::remove(folder_.File(copy));

        const BatchRun run = Run(source);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(vq::ReadWholeFile(source), CrLf(c.sheet));
        if (c.data.empty()) {
            ExpectStepResults(c.sheet, LinesOf(folder_.File("job-ZVK.csv")), c.stepLines);
            continue;
        }
        EXPECT_EQ(vq::ReadWholeFile(data), CrLf(c.data));
        ExpectStepResults(c.data, LinesOf(folder_.File("steps-ZVK.csv")), c.stepLines);
        // The sheet's own lines hold no step: it has no copy.
        EXPECT_FALSE(vq::FileExists(folder_.File("job-ZVK.csv")));
    }
}

// The tool angles of a step's cells (E and F here) are the step's own through the run: the run's
// report lists each step's first and second angle as the sheet gave them.
TEST_F(SheetWriteBackBatch, TheStepsToolAnglesComeFromTheirOwnCells) {
    std::vector<std::string> settings = kPlainSettings;
    settings.insert(settings.end(), {"SEGMENT COLUMN", "CSV-TOOL-ANGLE1 = E", "CSV-TOOL-ANGLE2 = F",
                                     "SEGMENT END"});
    WriteSettings(settings);
    const std::string source =
        WriteSheet({"1,slot.nc,D10-FLAT,50,3.5,12", "2,holes.nc,D6-BALL,50,7,1.25"}, 0);
    const BatchRun run = Run(source);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<std::string> report = LinesOf(folder_.File("job-OPT.csv"));
    EXPECT_EQ(ReportList(report, "NC-TOOL-ANGLE-USE"), (std::vector<double>{1, 1}));
    EXPECT_EQ(ReportList(report, "NC-TOOL-ANGLE-1"), (std::vector<double>{3.5, 7}));
    EXPECT_EQ(ReportList(report, "NC-TOOL-ANGLE-2"), (std::vector<double>{12, 1.25}));
}

// The whole loop a shop runs: the book goes through Sheetreader into the sheet CSV, the work
// Z-map is made of the STL of the sheet's name, the project is calculated and its results go
// into the copy of the CSV Sheetreader wrote, on the lines of the steps.
TEST_F(SheetWriteBackBatch, ABooksStepsGetTheirResultsFromSheetreaderThroughTheRun) {
    fs::copy_file(VARNQUIL_SHEETREADER_PROGRAM, folder_.File("Sheetreader"));
    fs::remove(folder_.File("job.zmp"));
    ASSERT_TRUE(vqtest::WriteBinaryStlBox(folder_.File("job.stl"), {0, 0, 0}, {100, 60, 20}));
    WriteSettings({"CSV-TYPE = 1", "CSV-HEADER = 3", "CSV-PROJ-POS = 1000001",
                   "CSV-HOMEZ-POS = 1002003", "CSV-NO-POS = 0", "CSV-TOOL-POS = 2",
                   "CSV-NC-USE = 1", "CSV-NC-PATH = .\\nc"});
    ASSERT_TRUE(vq::WriteFileAtomically(folder_.File("Sheetreader.prm"),
                                        CrLf({"HEAD1 = 3", "NO1 = A", "NAME1 = B", "TOOL1 = C",
                                              "PRJ1 = (B1)", "HOMEZ1 = (D2)", "TAB1 = 指示書1"})));
    const std::string book = folder_.File("job.xlsx");
    ASSERT_TRUE(vqtest::WriteXlsxBook(book, "指示書1",
                                      {"B1=job", "D2=50", "A3=No", "A4=1", "B4=slot.nc",
                                       "C4=D10-FLAT", "A5=2", "B5=holes.nc", "C5=D6-BALL"}));
    const std::string bookBytes = vq::ReadWholeFile(book).value();

    const BatchRun run = Run(book);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(vq::FileExists(folder_.File("job.zmp"))) << run.errors;
    EXPECT_EQ(vq::ReadWholeFile(book), bookBytes);
    const std::string sheetBytes = vq::ReadWholeFile(folder_.File("job.csv")).value_or("");
    const std::vector<std::string> sheet = LinesOf(folder_.File("job.csv"));
    const std::vector<std::string> copy = LinesOf(folder_.File("job-ZVK.csv"));
    // Sheetreader's three header lines (project, work, home) stay; the two steps follow.
    ASSERT_EQ(sheet.size(), 5u) << sheetBytes;
    ExpectStepResults(sheet, copy, {3, 4});
}

// A schedule opened, calculated and written back by the program: it names the optimised
// programs the run wrote, and its backup holds the bytes it came with.
TEST_F(SheetWriteBackBatch, AScheduleNamesTheRunsOptimisedProgramsAndKeepsItsBackup) {
    vqtest::BatchProject::WriteLines(folder_.File("slot.nc"), kSlot);
    vqtest::BatchProject::WriteLines(folder_.File("holes.nc"), kHoles);
    job_.CopyTool("D10-FLAT", "10");
    job_.CopyTool("D6-BALL", "6");
    const std::string schedule = folder_.File("job.SCHD");
    const std::string original = CrLf({"progress: 荒加工 T40", "program1:slot.nc", "(ftn=10)",
                                       "program2:holes.nc", "(ftn=6)", "work:A-100", "work:A-101"});
    ASSERT_TRUE(vq::WriteFileAtomically(schedule, original));

    const BatchRun run = Run(schedule);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The names the schedule takes are those of the programs the run wrote, as its report has
    // them.
    const std::vector<std::string> report = LinesOf(folder_.File("job-OPT.csv"));
    EXPECT_NE(std::find(report.begin(), report.end(), "OPT-NC-NAME,slot-OPT.nc,holes-OPT.nc"),
              report.end());
    for (const char* written : {"slot-OPT.nc", "holes-OPT.nc"}) {
        EXPECT_TRUE(vq::FileExists(folder_.File(written))) << written << "\n" << run.errors;
    }
    EXPECT_EQ(
        vq::ReadWholeFile(schedule),
        CrLf({"progress: 荒加工 T40", "program1:slot-OPT.nc", "(ftn=10)", "program2:holes-OPT.nc",
              "(ftn=6)", "work:■■■Varnquil処理済み", "work:A-100", "work:A-101"}));
    EXPECT_EQ(vq::ReadWholeFile(folder_.File("job-BACKUP.SCHD")), original);
    EXPECT_FALSE(vq::FileExists(folder_.File("job-s.SCHD")));
}

// The sheet's steps start from the sheet's home, as the project it saved does when it is run
// again: both runs report the same figures, and no move of the first program runs from the
// origin through the work.
TEST_F(SheetWriteBackBatch, TheStepsRunFromTheSheetsHomeAsTheSavedProjectDoes) {
    // The first move goes sideways at the height it starts from: from the origin, level with
    // the foot of the work, the tool's shank would run through the work's side.
    vqtest::BatchProject::WriteLines(
        job_.NcPath("side.nc"), {"%", "O0003", "G90 G00 X-10. Y30. S8000", "Z20.", "G01 Z5. F300",
                                 "X50. F800", "G00 Z30.", "M30", "%"});
    const std::string source = WriteSheet({"1,side.nc,D10-FLAT,50", "2,holes.nc,D6-BALL,50"}, 0);
    const BatchRun sheetRun = Run(source);
    ASSERT_EQ(sheetRun.exitCode, 0) << sheetRun.errors;
    const std::vector<std::string> fromSheet = LinesOf(folder_.File("job-OPT.csv"));
    EXPECT_EQ(ReportList(fromSheet, "HOME-Z"), (std::vector<double>{50, 50}));
    EXPECT_EQ(ReportList(fromSheet, "ERROR-BLOCK"), (std::vector<double>{0, 0}));

    fs::copy_file(folder_.File("job.prj"), folder_.File("again.prb"));
    const BatchRun projectRun = Run(folder_.File("again.prb"));
    ASSERT_EQ(projectRun.exitCode, 0) << projectRun.errors;
    const std::vector<std::string> fromProject = LinesOf(folder_.File("again-OPT.csv"));
    for (const char* key : {"G00-LENGTH", "G00-TIME", "G01-LENGTH", "G01-TIME", "OPT-G00-LENGTH",
                            "OPT-G01-TIME", "ERROR-BLOCK"}) {
        EXPECT_EQ(ReportList(fromSheet, key), ReportList(fromProject, key)) << key;
    }
}

TEST_F(SheetWriteBackBatch, AKillWhileTheCopyIsWrittenLeavesItWholeOldOrNew) {
    // Many lines without a step make the copy large enough for its writing to be caught.
    constexpr int kRemarks = 150000;
    const std::vector<std::string> sheet{"1,slot.nc,D10-FLAT,50", "2,holes.nc,D6-BALL,50"};
    const std::string source = WriteSheet(sheet, kRemarks);
    const std::string copy = folder_.File("job-ZVK.csv");
    const BatchRun full = Run(source);
    ASSERT_EQ(full.exitCode, 0) << full.errors;
    const std::string newBytes = vq::ReadWholeFile(copy).value();
    const std::string oldBytes = "THE COPY OF THE LAST RUN\r\n";
    // A run whose writing slips between two looks is let finish and the next one watched: how
    // busy the machine is decides how many runs that takes, not whether the kill lands.
    constexpr int kMostRuns = 10;
    bool caught = false;
    for (int runs = 0; runs < kMostRuns && !caught; ++runs) {
        ASSERT_TRUE(vq::WriteFileAtomically(copy, oldBytes));
        const int pid = vqtest::StartWithoutDisplay({program_, source}, folder_.File("stderr.txt"));
        ASSERT_GT(pid, 0);
        for (int polls = 0; polls < 80000 && !caught && vqtest::IsProcessAlive(pid); ++polls) {
            for (const auto& entry : fs::directory_iterator(folder_.Path())) {
                caught = caught || entry.path().filename().string().starts_with("job-ZVK.csv.tmp");
            }
            if (!caught) std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
        ::kill(pid, SIGKILL);
        vqtest::WaitForRun(pid, folder_.File("stderr.txt"));
        const std::string after = vq::ReadWholeFile(copy).value_or("<missing>");
        EXPECT_TRUE(after == oldBytes || after == newBytes) << after.size();
    }
    EXPECT_TRUE(caught) << "the copy's temporary never showed";
}

}  // namespace
