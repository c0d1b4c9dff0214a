// The README's sheet commands: the built sample sheet and sample book, each in a fresh copy, run
// through the programs of the build as a user calls them (the run folder prepared by
// VarnquilRunSetup, the main program in its build folder finding Sheetreader beside it), with
// the settings the README names and nothing else. The results written back into the sheet's copy
// are held against the run's project report and against times and lengths worked out here from
// the optimised programs themselves.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/KvMsgFormat.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "tests/support/BatchRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextLines.h"
#include "tests/support/XlsxBook.h"

namespace {

namespace fs = std::filesystem;

// The values of a list line of the project report ("KEY,v1,v2,...").
std::vector<std::string> ReportRow(const std::vector<std::string>& report, const std::string& key) {
    for (const std::string& line : report) {
        if (line.starts_with(key + ",")) {
            std::vector<std::string> values = vqtest::CommaFields(line);
            values.erase(values.begin());
            return values;
        }
    }
    return {};
}

// The settings lines of the README's sheet section: its indented "KEY = value" lines.
std::vector<std::string> ReadmeSheetSettings() {
    const std::vector<std::string> readme = vqtest::FileLines(VARNQUIL_README);
    std::vector<std::string> settings;
    bool inSection = false;
    for (const std::string& line : readme) {
        if (line.starts_with("## "))
            inSection = line == "## From an instruction sheet to optimised programs";
        if (inSection && (line.starts_with("    CSV-") || line.starts_with("    MACHINE-"))) {
            settings.push_back(line.substr(4));
        }
    }
    return settings;
}

// The settings lines of a settings file, without its comments.
std::vector<std::string> SettingsLines(const std::string& path) {
    std::vector<std::string> settings;
    for (const std::string& line : vqtest::FileLines(path)) {
        if (!line.empty() && line[0] != '#') settings.push_back(line);
    }
    return settings;
}

std::string CrLfFile(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return vq::Utf8ToCp932(text).value();
}

// Rapid and cutting length (mm) and time (minutes) of a program of straight moves, worked out
// from its text: absolute coordinates, G00 at the machine's rapid feed, G01 at the modal F. A
// sub-program call (M98 P<number>) moves the tool through the program of that number in the
// folder, whose moves are its own step's and not counted here: the caller goes on from where it
// ends.
struct MoveTotals {
    double rapidLength = 0, rapidMinutes = 0, cutLength = 0, cutMinutes = 0;
};

struct ProgramWalk {
    std::string folder;
    double rapidFeed = 0;
    std::array<double, 3> at{};
    int motion = 0;
    double feed = 0;

    // The file of the folder whose first line is the program's number ("O4100 ...").
    std::string ProgramFile(int number) const {
        const std::string head = FormatText("O%04d", {number});
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::vector<std::string> lines = vqtest::FileLines(entry.path().string());
            if (!lines.empty() && lines[0].starts_with(head)) return entry.path().string();
        }
        ADD_FAILURE() << "no program " << head << " in " << folder;
        return {};
    }

    void Walk(const std::string& path, MoveTotals* totals) {
        for (std::string line : vqtest::FileLines(path)) {
            const std::size_t comment = line.find('(');
            if (comment != std::string::npos) line.erase(comment);
            if (line.find("G02") != std::string::npos || line.find("G03") != std::string::npos) {
                ADD_FAILURE() << "an arc, which this count does not take: " << line;
            }
            std::array<double, 3> to = at;
            bool moved = false;
            int m = -1;
            int p = 0;
            for (std::size_t i = 0; i < line.size(); ++i) {
                const char letter = line[i];
                if (!std::isalpha(static_cast<unsigned char>(letter))) continue;
                std::size_t used = 0;
                const double value = std::stod(line.substr(i + 1), &used);
                i += used;
                if (letter == 'G' && (value == 0 || value == 1)) motion = static_cast<int>(value);
                if (letter == 'F') feed = value;
                if (letter == 'M') m = static_cast<int>(value);
                if (letter == 'P') p = static_cast<int>(value);
                if (letter >= 'X' && letter <= 'Z') {
                    to[static_cast<std::size_t>(letter - 'X')] = value;
                    moved = true;
                }
            }
            if (m == 98) Walk(ProgramFile(p), nullptr);
            if (!moved) continue;
            const double length = std::hypot(to[0] - at[0], to[1] - at[1], to[2] - at[2]);
            at = to;
            if (!totals) continue;
            if (motion == 0) {
                totals->rapidLength += length;
                totals->rapidMinutes += length / rapidFeed;
            } else {
                totals->cutLength += length;
                totals->cutMinutes += length / feed;
            }
        }
    }
};

MoveTotals TotalsOfProgram(const std::string& path, std::array<double, 3> at, double rapidFeed) {
    ProgramWalk walk{vq::FolderOf(path), rapidFeed, at};
    MoveTotals totals;
    walk.Walk(path, &totals);
    return totals;
}

std::string ClockText(int seconds) {
    return FormatText("%2.2d:%2.2d:%2.2d", {seconds / 3600, seconds / 60 % 60, seconds % 60});
}

class SampleSheetRun : public testing::Test {
protected:
    SampleSheetRun() {
        fs::copy(VARNQUIL_SAMPLE_SHEET_DIR, sheetFolder_, fs::copy_options::recursive);
        // The data folder that comes with the sheet, holding the settings the README names.
        EXPECT_TRUE(
            vq::WriteFileAtomically(vq::AppendPath(data_, "Varnquil.ini"), CrLfFile(settings_)));
    }

    // Prepares the run folder as scripts/run does, then runs the main program of the build on
    // the file of the sheet's folder.
    vqtest::BatchRun Run(const std::string& name) {
        const vqtest::BatchRun setup = vqtest::RunWithoutDisplay({VARNQUIL_RUNSETUP_PROGRAM, data_},
                                                                 folder_.File("setup.txt"));
        EXPECT_EQ(setup.exitCode, 0) << setup.errors;
        return vqtest::RunWithoutDisplay({VARNQUIL_MAIN_PROGRAM, Sheet(name)},
                                         folder_.File("errors.txt"));
    }

    std::string Sheet(const std::string& name) const { return vq::AppendPath(sheetFolder_, name); }

    // The copy of the sheet holds each step's line with the time and length the run's report
    // gives its optimised program, and that the optimised program's own moves give; steps
    // without an optimised program hold none.
    void ExpectResultsWrittenBack(const std::string& name,
                                  std::optional<std::array<double, 3>> home = std::nullopt) {
        const std::vector<std::string> sheet = vqtest::FileLines(Sheet(name + ".csv"));
        const std::vector<std::string> copy = vqtest::FileLines(Sheet(name + "-ZVK.csv"));
        // The README: the project goes into a folder of the sheet's name beside it.
        ASSERT_TRUE(vq::FileExists(Sheet(name + "/" + name + ".prj")));
        const std::vector<std::string> report =
            vqtest::FileLines(Sheet(name + "/" + name + "-OPT.csv"));
        const std::vector<std::string> programs = ReportRow(report, "OPT-NC-NAME");
        const std::vector<std::string> g00 = ReportRow(report, "OPT-G00-TIME");
        const std::vector<std::string> g01 = ReportRow(report, "OPT-G01-TIME");
        const std::vector<std::string> g00Length = ReportRow(report, "OPT-G00-LENGTH");
        const std::vector<std::string> g01Length = ReportRow(report, "OPT-G01-LENGTH");
        constexpr std::size_t kHeaderLines = 3;
        constexpr std::size_t kSteps = 5;
        ASSERT_EQ(sheet.size(), kHeaderLines + kSteps);
        ASSERT_EQ(copy.size(), sheet.size());
        ASSERT_EQ(programs.size(), kSteps);
        for (std::size_t line = 0; line < kHeaderLines; ++line) EXPECT_EQ(copy[line], sheet[line]);
        // The start the sheet gives (unless the caller worked it out from the book's cells) and
        // the machine's rapid feed (sample.mcn: G00-FEED).
        const std::vector<std::string> sheetHome = vqtest::CommaFields(sheet[2]);
        const std::array<double, 3> start = home.value_or(std::array<double, 3>{
            std::stod(sheetHome[1]), std::stod(sheetHome[2]), std::stod(sheetHome[3])});
        constexpr double kRapidFeed = 20000;
        int optimised = 0;
        for (std::size_t step = 0; step < kSteps; ++step) {
            const std::string& line = copy[kHeaderLines + step];
            SCOPED_TRACE(line);
            const std::string prefix = sheet[kHeaderLines + step] + ",Varnquil,";
            ASSERT_TRUE(line.starts_with(prefix));
            const std::vector<std::string> results =
                vqtest::CommaFields(line.substr(prefix.size()));
            ASSERT_GE(results.size(), 2u);
            if (programs[step].empty() || programs[step] == " ") {
                EXPECT_EQ(results[0], "");
                EXPECT_EQ(results[1], "");
                continue;
            }
            ++optimised;
            const double minutes = std::stod(g00[step]) + std::stod(g01[step]);
            EXPECT_EQ(results[0], ClockText(static_cast<int>(minutes * 60 + 0.5)));
            EXPECT_EQ(results[1], FormatText("%.3lf", {std::stod(g00Length[step]) +
                                                       std::stod(g01Length[step])}));
            const MoveTotals own =
                TotalsOfProgram(Sheet("nc/" + programs[step]), start, kRapidFeed);
            const int seconds =
                (std::stoi(results[0].substr(0, 2)) * 60 + std::stoi(results[0].substr(3, 2))) *
                    60 +
                std::stoi(results[0].substr(6, 2));
            EXPECT_NEAR((own.rapidMinutes + own.cutMinutes) * 60, seconds, 0.5 + 1e-3);
            EXPECT_NEAR(own.rapidLength + own.cutLength, std::stod(results[1]), 1e-3);
        }
        // The step-cutting main program, the pocket and the ball finish are optimised.
        EXPECT_EQ(optimised, 3);
    }

    vqtest::TempFolder folder_;
    vqtest::ScopedEnv registry_{"VARNQUIL_REGISTRY_DIR", folder_.File("registry")};
    const std::string sheetFolder_ = folder_.File("sheet");
    const std::string data_ = vq::AppendPath(sheetFolder_, "data");
    const std::vector<std::string> settings_ = ReadmeSheetSettings();
};

TEST_F(SampleSheetRun, TheReadmesSettingsAreTheSampleSheets) {
    EXPECT_FALSE(settings_.empty());
    EXPECT_EQ(settings_,
              SettingsLines(std::string(VARNQUIL_SAMPLE_SHEET_DIR) + "/data/Varnquil.ini"));
    const std::string readme = vq::ReadWholeFile(VARNQUIL_README).value_or("");
    for (const char* file : {"job.csv", "book.xlsx"}) {
        EXPECT_NE(readme.find(std::string("    scripts/run sample/sheet/") + file),
                  std::string::npos)
            << file;
        EXPECT_TRUE(vq::FileExists(std::string(VARNQUIL_SAMPLE_SHEET_DIR) + "/" + file)) << file;
    }
}

TEST_F(SampleSheetRun, TheSheetsStepsAreCalculatedAndTheirTimesWrittenBack) {
    const vqtest::BatchRun run = Run("job.csv");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ExpectResultsWrittenBack("job");
}

TEST_F(SampleSheetRun, TheBookGoesThroughSheetreaderIntoTheSameSheet) {
    const vqtest::BatchRun run = Run("book.xlsx");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(vq::ReadWholeFile(Sheet("book.csv")), vq::ReadWholeFile(Sheet("job.csv")));
    ExpectResultsWrittenBack("book");
}

// The sample book as an office leaves it once changed: home Y and Z typed as 0.5 and 100.25 in
// a fraction's format (shown " 1/2" and "100 1/4", and so written into the sheet) and the drill
// moved into a sub-folder of the NC folder. The project starts every step at the cells' values
// and takes the drill from its sub-folder.
TEST_F(SampleSheetRun, ABookOfFractionsAndASubFolderProgramRunsAtTheCellsValues) {
    const double homeY = 1.0 / 2;
    const double homeZ = 100 + 1.0 / 4;
    fs::create_directory(Sheet("nc/sub"));
    fs::rename(Sheet("nc/drill.nc"), Sheet("nc/sub/drill.nc"));
    fs::remove(Sheet("book.xlsx"));
    ASSERT_TRUE(vqtest::WriteXlsxBook(Sheet("book.xlsx"), "指示書",
                                      {"A1=工番", "B1=SAMPLE",          "A2=原点",
                                       "B2=0",    "C2|# ?/?=0.5",       "D2|# ?/?=100.25",
                                       "A3=No",   "B3=プログラム",      "C3=工具",
                                       "A4=1",    "B4=step-main.nc",    "C4=D10-FLAT",
                                       "A5=2",    "B5=step-sub.nc",     "C5=D10-FLAT",
                                       "A6=3",    "B6=pocket-rough.nc", "C6=D10-FLAT",
                                       "A7=4",    "B7=ball-finish.nc",  "C7=D6-BALL",
                                       "A8=5",    "B8=sub\\drill.nc",   "C8=D8-DRILL"}));

    const vqtest::BatchRun run = Run("book.xlsx");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(vqtest::FileLines(Sheet("book.csv")).at(2), "HOME,0, 1/2,100 1/4");
    // The start of every step, and where the first (which is no sub-program's) starts from.
    const std::vector<std::string> project = vqtest::FileLines(Sheet("book/book.prj"));
    EXPECT_NE(std::find(project.begin(), project.end(), FormatText("TOOL-INIT-Y = %.6lf", {homeY})),
              project.end());
    EXPECT_NE(std::find(project.begin(), project.end(), FormatText("TOOL-INIT-Z = %.6lf", {homeZ})),
              project.end());
    const std::vector<std::string> report = vqtest::FileLines(Sheet("book/book-OPT.csv"));
    ASSERT_EQ(ReportRow(report, "HOME-Y").size(), 5u);
    EXPECT_DOUBLE_EQ(std::stod(ReportRow(report, "HOME-Y")[0]), homeY);
    EXPECT_DOUBLE_EQ(std::stod(ReportRow(report, "HOME-Z")[0]), homeZ);
    ASSERT_EQ(ReportRow(report, "NC-FILE").size(), 5u);
    EXPECT_EQ(ReportRow(report, "NC-FILE")[4], Sheet("nc/sub/drill.nc"));
    ExpectResultsWrittenBack("book", std::array<double, 3>{0, homeY, homeZ});
}

// The sample sheet with a diameter column (CSV-DIAM-POS = 3): a diameter below 0 stops the run
// at its cell, whether the sheet only names its tools or also adds them to the library
// (CSV-TOOL-ADD = 1, where the sheet's sizes are written into the data folder's shared tool
// file); the tool and holder files stay as they were, and no project is written. Dashes for
// diameters the sheet leaves open read as empty cells: that sheet runs as it did before its
// number cells were read whole.
TEST_F(SampleSheetRun, ANegativeToolSizeStopsTheRunAndLeavesTheToolFile) {
    const std::string toolFile = vq::AppendPath(data_, "Varnquil.tld");
    const std::string holderFile = vq::AppendPath(data_, "Varnquil.hld");
    const std::optional<std::string> tools = vq::ReadWholeFile(toolFile);
    const std::optional<std::string> holders = vq::ReadWholeFile(holderFile);
    ASSERT_TRUE(tools && holders);
    const std::vector<std::string> sheet = vqtest::FileLines(Sheet("job.csv"));
    ASSERT_EQ(sheet.size(), 8u);
    auto writeSheet = [&](const std::vector<std::string>& diameters) {
        std::vector<std::string> lines = sheet;
        for (std::size_t step = 0; step < diameters.size(); ++step) {
            lines[3 + step] += "," + diameters[step];
        }
        ASSERT_TRUE(vq::WriteFileAtomically(Sheet("job.csv"), CrLfFile(lines)));
    };
    for (const bool addTools : {false, true}) {
        SCOPED_TRACE(addTools ? "CSV-TOOL-ADD = 1" : "CSV-TOOL-ADD = 0");
        std::vector<std::string> settings = settings_;
        settings.push_back("CSV-DIAM-POS = 3");
        if (addTools) settings.push_back("CSV-TOOL-ADD = 1");
        ASSERT_TRUE(
            vq::WriteFileAtomically(vq::AppendPath(data_, "Varnquil.ini"), CrLfFile(settings)));
        writeSheet({"10", "10", "10", "-6", "8"});

        const vqtest::BatchRun run = Run("job.csv");
        EXPECT_EQ(run.exitCode, 1);
        const std::string said =
            "指示書のセル D7 (CSV-DIAM-POS) の工具の寸法が負の値です (\"-6\")。読み込みを中止し"
            "ます。\n[ " +
            Sheet("job.csv") + " ]";
        EXPECT_NE(run.errors.find(said), std::string::npos) << run.errors;
        EXPECT_EQ(vq::ReadWholeFile(toolFile), tools);
        EXPECT_EQ(vq::ReadWholeFile(holderFile), holders);
        EXPECT_FALSE(vq::FileExists(Sheet("job/job.prj")));
    }

    std::vector<std::string> settings = settings_;
    settings.push_back("CSV-DIAM-POS = 3");
    ASSERT_TRUE(vq::WriteFileAtomically(vq::AppendPath(data_, "Varnquil.ini"), CrLfFile(settings)));
    writeSheet({"10", "-", "10", "－", "8"});
    const vqtest::BatchRun run = Run("job.csv");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ExpectResultsWrittenBack("job");
    EXPECT_EQ(vq::ReadWholeFile(toolFile), tools);
}

// A book's cell that the sheet import refuses is named as the book has it: its sheet and cell,
// with the book in the brackets, not the cell of the CSV Sheetreader made of it (home B2 of the
// book is B3 of the CSV, whose B3 of the book is the heading "プログラム"). A program above the
// NC folder but in the sheet's folder names the NC folder it lies outside of.
TEST_F(SampleSheetRun, ARefusedCellOfTheBookIsNamedAsTheBookHasIt) {
    const std::string ncFolder = Sheet("nc");
    fs::copy_file(Sheet("nc/drill.nc"), Sheet("drill.nc"));
    const struct {
        std::string changed;  // a cell of the book, in the book's notation
        std::string said;
        std::string notSaid;
    } cases[] = {
        {"B2=abc",
         "指示書のシート 指示書 のセル B2 は数値ではありません (\"abc\")。読み込みを中止します。"
         "\n[ " +
             Sheet("book.xlsx") + " ]",
         "セル B3"},
        {"B8=..\\drill.nc",
         "指示書のシート 指示書 のセル B8 の NC ファイル (\"..\\drill.nc\") が NC フォルダ [ " +
             ncFolder + " ] の外を指しています。読み込みを中止します。\n[ " + Sheet("book.xlsx") +
             " ]",
         "[ " + Sheet("book.csv") + " ]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.changed);
        // clang-format off
        std::vector<std::string> cells = {
            "A1=工番", "B1=SAMPLE",          "A2=原点",     "B2=0", "C2=0", "D2=100",
            "A3=No",   "B3=プログラム",      "C3=工具",
            "A4=1",    "B4=step-main.nc",    "C4=D10-FLAT",
            "A5=2",    "B5=step-sub.nc",     "C5=D10-FLAT",
            "A6=3",    "B6=pocket-rough.nc", "C6=D10-FLAT",
            "A7=4",    "B7=ball-finish.nc",  "C7=D6-BALL",
            "A8=5",    "B8=drill.nc",        "C8=D8-DRILL"};
        // clang-format on
        const std::string at = c.changed.substr(0, c.changed.find('=') + 1);
        for (std::string& cell : cells) {
            if (cell.starts_with(at)) cell = c.changed;
        }
        fs::remove(Sheet("book.xlsx"));
        ASSERT_TRUE(vqtest::WriteXlsxBook(Sheet("book.xlsx"), "指示書", cells));

        const vqtest::BatchRun run = Run("book.xlsx");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find(c.notSaid), std::string::npos) << run.errors;
        EXPECT_FALSE(vq::FileExists(Sheet("book/book.prj")));
    }
}

// The project goes where the README says: with CSV-PRJ-FOLDER = 1 into a folder of the sheet's
// name beside the sheet, or beside it with PROJECT-FOLDER = 0; with 0 below ZMP-FOLDER, by
// default the data folder.
TEST_F(SampleSheetRun, TheProjectGoesWhereTheReadmeSays) {
    const struct {
        std::vector<std::string> settings;  // besides the README's
        std::string project;
    } cases[] = {
        {{}, Sheet("job/job.prj")},
        {{"PROJECT-FOLDER = 0"}, Sheet("job.prj")},
        {{"CSV-PRJ-FOLDER = 0"}, data_ + "/job/job.prj"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project);
        std::vector<std::string> settings = settings_;
        std::erase(settings, "CSV-PRJ-FOLDER = 1");
        settings.insert(settings.end(), c.settings.begin(), c.settings.end());
        if (!std::count(settings.begin(), settings.end(), "CSV-PRJ-FOLDER = 0")) {
            settings.push_back("CSV-PRJ-FOLDER = 1");
        }
        ASSERT_TRUE(
            vq::WriteFileAtomically(vq::AppendPath(data_, "Varnquil.ini"), CrLfFile(settings)));
        for (const std::string& made :
             {Sheet("job/job.prj"), Sheet("job.prj"), data_ + "/job/job.prj"}) {
            fs::remove(made);
        }
        const vqtest::BatchRun run = Run("job.csv");
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_TRUE(vq::FileExists(c.project));
    }
}

// Each stop of the loop says what to set: a sheet that gives no step says which setting passed
// over which lines, a step number that is no whole number names its cell and text, a home the
// header does not reach says so, a missing work names the files the sheet's family looks for
// and the setting that chooses the family, and a tool missing from the library names the tool
// file.
TEST_F(SampleSheetRun, EachStopSaysWhatToSet) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> settings;  // setting and its new line
        std::vector<std::pair<std::string, std::string>> sheet;     // a sheet line and its new text
        const char* removed;                                        // a file of the sheet's folder
        std::vector<std::string> said;
        const char* notSaid = nullptr;  // a message that would point elsewhere
    };
    const std::string folder = sheetFolder_ + "/";
    const std::vector<Case> cases{
        {"steps without numbers",
         {},
         {{"1,step-main.nc,D10-FLAT", ",step-main.nc,D10-FLAT"},
          {"2,step-sub.nc,D10-FLAT", ",step-sub.nc,D10-FLAT"},
          {"3,pocket-rough.nc,D10-FLAT", ",pocket-rough.nc,D10-FLAT"},
          {"4,ball-finish.nc,D6-BALL", ",ball-finish.nc,D6-BALL"},
          {"5,drill.nc,D8-DRILL", "-,drill.nc,D8-DRILL"}},
         nullptr,
         {"指示書から工程を 1 つも読み込めませんでした。\n[ " + Sheet("job.csv") + " ]",
          "5 行は工程番号のセル (CSV-NO-POS = 0) が数値ではありません。"
          "番号のない指示書は CSV-NO-POS = -1 で読みます。"},
         "プロジェクトのワークが指定されていません。"},
        {"a step number that is no whole number",
         {},
         {{"3,pocket-rough.nc,D10-FLAT", "3 1/2,pocket-rough.nc,D10-FLAT"}},
         nullptr,
         {"指示書のセル A6 は数値ではありません (\"3 1/2\")。読み込みを中止します。\n[ " +
          Sheet("job.csv") + " ]"}},
        {"home past the header",
         {{"CSV-HEADER = 3", "CSV-HEADER = 2"}},
         {},
         nullptr,
         {"原点のセル (CSV-HOMEX-POS = 1002001, CSV-HOMEY-POS = 1002002, CSV-HOMEZ-POS = 1002003)"
          " は 3 行目にありますが、見出しは 2 行 (CSV-HEADER) なので読みません。"
          "原点は X 0.000 Y 0.000 Z 0.000 のままです。"}},
        {"a family that takes no work",
         {{"CSV-TYPE = 1", "CSV-TYPE = -1"}},
         {},
         nullptr,
         {"プロジェクトのワークが指定されていません。\n"
          "指示書 (CSV-TYPE = -1) はワークを探しません。"
          "指示書の横の job.zmp は CSV-TYPE が 1 か 2 のときに読み込まれます。\n[ " +
          folder + " ]"}},
        {"no work beside the sheet",
         {},
         {},
         "job.zmp",
         {"ワークファイルが見つかりません。\n"
          "指示書 (CSV-TYPE = 1) のワークは、指示書の横の job.zmp、なければ job.stl、"
          "フォルダの最初の *.stl、job.igs から作ります。\n[ " +
          folder + " ]"}},
        {"a tool the library lacks",
         {},
         {{"4,ball-finish.nc,D6-BALL", "4,ball-finish.nc,D6-LONG"}},
         nullptr,
         {"工具が登録されていません。 [NO:4 工具名:D6-LONG]\n工具ファイル [ " + data_ +
          "/Varnquil.tld ]"}},
    };
    const std::string sheetBytes = vq::ReadWholeFile(Sheet("job.csv")).value();
    const std::string work = vq::ReadWholeFile(Sheet("job.zmp")).value();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> settings = settings_;
        for (const auto& [from, to] : c.settings) {
            std::replace(settings.begin(), settings.end(), from, to);
        }
        ASSERT_TRUE(
            vq::WriteFileAtomically(vq::AppendPath(data_, "Varnquil.ini"), CrLfFile(settings)));
        ASSERT_TRUE(vq::WriteFileAtomically(Sheet("job.csv"), sheetBytes));
        std::vector<std::string> sheet = vqtest::FileLines(Sheet("job.csv"));
        for (const auto& [from, to] : c.sheet) std::replace(sheet.begin(), sheet.end(), from, to);
        ASSERT_TRUE(vq::WriteFileAtomically(Sheet("job.csv"), CrLfFile(sheet)));
        ASSERT_TRUE(vq::WriteFileAtomically(Sheet("job.zmp"), work));
        if (c.removed) fs::remove(Sheet(c.removed));

        const vqtest::BatchRun run = Run("job.csv");
        EXPECT_EQ(run.exitCode, 1);
        for (const std::string& said : c.said) {
            EXPECT_NE(run.errors.find(said), std::string::npos) << said << "\n---\n" << run.errors;
        }
        if (c.notSaid) {
            EXPECT_EQ(run.errors.find(c.notSaid), std::string::npos) << run.errors;
        }
    }
}

}  // namespace
