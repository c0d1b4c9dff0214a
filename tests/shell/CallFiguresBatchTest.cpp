// The figures a user plans with, for programs that call sub-programs, in both sub-program
// modes, run by the real program: the lengths and times of the project report and the load
// reports against what the test works out itself from the programs' end points and feeds. A
// called program starts where its caller left the tool, and the caller goes on from where the
// called program left it. Beside them, the cases whose words or state once were wrong in such
// runs: a step set to check only, a rapid into the stock that the run turns into a feed, a
// holder and a shank collision, and a program whose lines give no move.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "shell/app/KvAgreement.h"
#include "tests/support/BatchProject.h"
#include "tests/support/BatchRun.h"
#include "tests/support/CalcTestTools.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"
#include "tooling/KvHolderLibrary.h"

namespace {

using vqtest::BatchProject;
using vqtest::BatchRun;

constexpr double kRapidFeed = 10000;           // G00-FEED of the test's machine, mm/min
const std::array<double, 3> kStart{0, 0, 50};  // the project's start position

std::string ReadFiguresFile(const std::string& path) {
    return vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(path).value_or(""));
}

std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(at, start);
        std::string part = text.substr(start, end - start);
        if (!part.empty() && part.back() == '\r') part.pop_back();
        parts.push_back(part);
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// ---- The test's own walk over the programs: straight G00 and G01 moves in absolute
// millimetres, F words, O numbers, M98 P calls and M99 returns.

struct Figures {
    double rapidLength = 0, feedLength = 0;
    double rapidMinutes = 0, feedMinutes = 0;
};

class Walk {
public:
    explicit Walk(const std::vector<BatchProject::Process>& processes) {
        for (const BatchProject::Process& process : processes) {
            const int number = Number(process.lines.front(), 'O');
            if (number > 0) byNumber_[number] = &process.lines;
        }
    }

    // Walks the program from the position, following its calls; the position ends where the
    // tool does. Each program's own moves go into its figures (by its first line).
    void Run(const std::vector<std::string>& lines, std::array<double, 3>& at) {
        Figures& own = figures_[lines.front()];
        int motion = 0;
        double feed = 0;
        for (const std::string& line : lines) {
            if (Has(line, "M99") || Has(line, "M30")) return;
            if (Has(line, "M98")) {
                const int called = Number(line, 'P');
                if (!firstCall_.count(called)) firstCall_[called] = at;
                Run(*byNumber_.at(called), at);
                continue;
            }
            if (Has(line, "G00") || Has(line, "G0 ")) motion = 0;
            if (Has(line, "G01")) motion = 1;
            if (const std::optional<double> f = Word(line, 'F')) feed = *f;
            std::array<double, 3> to = at;
            bool moves = false;
            for (int axis = 0; axis < 3; ++axis) {
                if (const std::optional<double> v = Word(line, "XYZ"[axis])) {
                    to[static_cast<std::size_t>(axis)] = *v;
                    moves = true;
                }
            }
            if (!moves) continue;
            const double length = std::hypot(to[0] - at[0], to[1] - at[1], to[2] - at[2]);
            if (motion == 0) {
                own.rapidLength += length;
                own.rapidMinutes += length / kRapidFeed;
            } else {
                own.feedLength += length;
                own.feedMinutes += length / feed;
            }
            at = to;
        }
    }

    const Figures& Of(const std::vector<std::string>& lines) { return figures_[lines.front()]; }
    // Where the first call of the program was made.
    std::optional<std::array<double, 3>> CallPoint(int number) const {
        const auto found = firstCall_.find(number);
        if (found == firstCall_.end()) return std::nullopt;
        return found->second;
    }
    static int Number(const std::string& line, char letter) {
        const std::optional<double> v = Word(line, letter);
        return v ? static_cast<int>(*v) : 0;
    }

private:
    static bool Has(const std::string& line, const std::string& word) {
        return line.find(word) != std::string::npos;
    }
    static std::optional<double> Word(const std::string& line, char letter) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] != letter ||
                (i > 0 && std::isalpha(static_cast<unsigned char>(line[i - 1]))))
                continue;
            return std::atof(line.c_str() + i + 1);
        }
        return std::nullopt;
    }

    std::map<int, const std::vector<std::string>*> byNumber_;
    std::map<std::string, Figures> figures_;
    std::map<int, std::array<double, 3>> firstCall_;
};

// ---- The reports

// The project report's lists: key -> values, one per step.
std::map<std::string, std::vector<std::string>> ReportLists(const std::string& path) {
    std::map<std::string, std::vector<std::string>> lists;
    for (const std::string& line : Split(ReadFiguresFile(path), '\n')) {
        std::vector<std::string> cells = Split(line, ',');
        if (cells.size() < 2) continue;
        const std::string key = cells.front();
        cells.erase(cells.begin());
        lists.emplace(key, cells);
    }
    return lists;
}

double Value(const std::map<std::string, std::vector<std::string>>& lists, const std::string& key,
             std::size_t step) {
    const auto found = lists.find(key);
    if (found == lists.end() || step >= found->second.size()) return std::nan("");
    return std::atof(found->second[step].c_str());
}

// The load report's last running time (seconds) and distance (mm).
std::optional<std::array<double, 2>> LoadReportTotals(const std::string& path) {
    std::optional<std::array<double, 2>> last;
    for (const std::string& line : Split(ReadFiguresFile(path), '\n')) {
        const std::vector<std::string> cells = Split(line, ',');
        if (cells.size() < 6 || cells[0].empty() ||
            !std::isdigit(static_cast<unsigned char>(cells[0][0])))
            continue;
        last = std::array<double, 2>{std::atof(cells[0].c_str()), std::atof(cells[1].c_str())};
    }
    return last;
}

class CallFigures : public testing::Test {
protected:
    CallFigures() {
        std::filesystem::copy_file(VARNQUIL_MAIN_PROGRAM, program_);
        AcceptAgreement();
    }

    BatchRun Run() {
        job_.Write(folder_.File("job"));
        // The machine's rapid feed, which the test's times use.
        BatchProject::WriteLines(
            vq::AppendPath(job_.ToolFolder(), "mill.mcn"),
            {"#", "# Machine File", "#", "SEGMENT GENERAL", "ATC-NUM = 10", "G00-FEED = 10000",
             "SAVE-SAME-NCF = 1", "SAVE-SAME-NCN = 0", "SAVE-NC-NAME = -OPT", "SEGMENT END"});
        // The holder's one part has a name, which a collision of it says.
        KvHolderLibrary holders;
        holders.PartNames().count = 1;
        holders.PartNames().names[0] = "ナット";
        holders.AddHolder(vqtest::StraightHolder("BT40"));
        EXPECT_EQ(holders.WriteFile(vq::AppendPath(job_.ToolFolder(), "Varnquil.hld"), true), 1);
        BatchProject::WriteLines(folder_.File("Varnquil.ini"),
                                 {"#", "# Parameter File", "#", "PROJECT-FOLDER = 0",
                                  "HTML-ERROR = 0", "ERROR-ADD = 0"});
        return vqtest::RunWithoutDisplay({program_, job_.ProjectPath()},
                                         folder_.File("stderr.txt"));
    }
    std::string Report() const { return ReadFiguresFile(job_.ReportPath()); }
    std::map<std::string, std::vector<std::string>> ProjectReport() const {
        return ReportLists(job_.File("job-OPT.csv"));
    }

    vqtest::TestContext context_;
    vqtest::TempFolder folder_;
    vqtest::ScopedEnv registry_{"VARNQUIL_REGISTRY_DIR", folder_.File("registry")};
    std::string program_ = folder_.File("Varnquil");
    BatchProject job_;
};

const std::vector<std::string> kOptimiseCalls = {"OPT-CALC-MODE = 1", "OPT-FEED-MODE = 1",
                                                 "OPT-FEED-MAX = 3000", "OPT-FEED-MIN = 100"};

struct CallCase {
    const char* name;
    int subProgramMode;
    std::vector<BatchProject::Process> processes;
};

// Programs whose moves leave no axis to the position before them, so that the expectations
// need no modal rules beyond absolute coordinates; the calls are made, and return, away from
// where the tool goes next.
std::vector<CallCase> CallCases() {
    const BatchProject::Process main{
        "main.nc",
        "D10-FLAT",
        {"O0001", "G90 G00 X-8. Y20. Z30. S8000", "M98 P1000", "G00 X-8. Y40. Z30.",
         "G01 X-8. Y40. Z8. F300", "G01 X108. Y40. Z8. F600", "G00 X108. Y40. Z30.", "M30"},
        kOptimiseCalls};
    const BatchProject::Process sub{"sub.nc",
                                    "D10-FLAT",
                                    {"O1000", "G01 X-8. Y20. Z8. F400", "G01 X108. Y20. Z8. F800",
                                     "G00 X108. Y20. Z30.", "M99"},
                                    kOptimiseCalls};
    // A later main program: in sub-program mode it goes on from where the first one ended.
    const BatchProject::Process later{"later.nc",
                                      "D10-FLAT",
                                      {"O2000", "G00 X50. Y55. Z30.", "G01 X50. Y55. Z8. F500",
                                       "G01 X20. Y55. Z8. F700", "G00 X20. Y55. Z30.", "M30"},
                                      kOptimiseCalls};
    // Nested: the sub-program calls another, which ends away from where the first returns to.
    const BatchProject::Process outer{"outer.nc",
                                      "D10-FLAT",
                                      {"O1000", "G01 X-8. Y20. Z8. F400", "M98 P1100",
                                       "G01 X108. Y10. Z8. F800", "G00 X108. Y10. Z30.", "M99"},
                                      kOptimiseCalls};
    const BatchProject::Process inner{
        "inner.nc",
        "D10-FLAT",
        {"O1100", "G01 X40. Y20. Z8. F900", "G01 X40. Y30. Z8. F450", "M99"},
        kOptimiseCalls};
    return {{"continuous", 0, {main, sub, later}},
            {"sub-programs", 1, {main, sub, later}},
            {"nested", 1, {main, outer, inner, later}}};
}

TEST_F(CallFigures, LengthsAndTimesFollowTheToolThroughCallsInBothModes) {
    for (const CallCase& c : CallCases()) {
        SCOPED_TRACE(c.name);
        job_.subProgramMode = c.subProgramMode;
        job_.processes = c.processes;
        const BatchRun run = Run();
        ASSERT_EQ(run.exitCode, 0) << run.errors << Report();

        // Main programs start at the start position, or in sub-program mode where the main
        // program before them ended; called programs where they are called.
        Walk walk(c.processes);
        std::array<double, 3> at = kStart;
        for (const BatchProject::Process& process : c.processes) {
            if (walk.CallPoint(Walk::Number(process.lines.front(), 'O'))) continue;
            if (c.subProgramMode == 0) at = kStart;
            walk.Run(process.lines, at);
        }
        const auto report = ProjectReport();
        for (std::size_t step = 0; step < c.processes.size(); ++step) {
            const BatchProject::Process& process = c.processes[step];
            SCOPED_TRACE(process.file);
            const Figures& expected = walk.Of(process.lines);
            EXPECT_NEAR(Value(report, "G00-LENGTH", step), expected.rapidLength, 1e-3);
            EXPECT_NEAR(Value(report, "G01-LENGTH", step), expected.feedLength, 1e-3);
            EXPECT_NEAR(Value(report, "G00-TIME", step), expected.rapidMinutes, 1e-5);
            EXPECT_NEAR(Value(report, "G01-TIME", step), expected.feedMinutes, 1e-5);
            // The load report of a program the run wrote walks its pieces at the programmed
            // feeds: rapid and feed moves together.
            const std::string loadReport = job_.Optimized(process.file, ".csv");
            if (!vq::FileExists(loadReport)) continue;
            const std::optional<std::array<double, 2>> totals = LoadReportTotals(loadReport);
            ASSERT_TRUE(totals) << ReadFiguresFile(loadReport);
            EXPECT_NEAR((*totals)[1], expected.rapidLength + expected.feedLength, 2e-3);
            EXPECT_NEAR((*totals)[0], (expected.rapidMinutes + expected.feedMinutes) * 60, 2e-3);
        }
    }
}

// In both modes the same moves cut the same length: a mode changes where a program starts and
// which programs are rewritten, never what the cutting moves measure.
TEST_F(CallFigures, BothModesCutTheSameLength) {
    std::vector<double> totals;
    for (int mode : {0, 1}) {
        job_.subProgramMode = mode;
        job_.processes = CallCases()[0].processes;
        ASSERT_EQ(Run().exitCode, 0) << Report();
        const auto report = ProjectReport();
        double sum = 0;
        for (std::size_t step = 0; step < job_.processes.size(); ++step) {
            sum += Value(report, "G01-LENGTH", step);
        }
        totals.push_back(sum);
    }
    // 22 + 116 (main), 22 + 116 (sub), 22 + 30 (later)
    EXPECT_NEAR(totals[0], 328, 1e-3);
    EXPECT_NEAR(totals[1], 328, 1e-3);
}

// A called program's row carries the stick-out its step needs, never the mark of a depth no run
// measured.
TEST_F(CallFigures, CalledProgramsRowCarriesItsStepsStickOut) {
    job_.processes = CallCases()[0].processes;
    ASSERT_EQ(Run().exitCode, 0) << Report();
    const auto report = ProjectReport();
    for (const char* key : {"TOOL-LEN", "TOOL2-LEN"}) {
        SCOPED_TRACE(key);
        EXPECT_DOUBLE_EQ(Value(report, key, 1), Value(report, key, 0));
        EXPECT_GE(Value(report, key, 1), 0.0);
        EXPECT_LT(Value(report, key, 1), 1000.0);
    }
}

// What the run says of a step: each case with the words its report must hold and the exit code.
struct SayCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> calc;
    std::vector<std::string> said;     // in the error report
    std::vector<std::string> notSaid;  // nowhere in the error report
    std::string state;                 // OPT-NC-STATE of the step
};

TEST_F(CallFigures, EachKindOfStepIsToldForWhatItIs) {
    const std::vector<SayCase> cases{
        {"check only",
         {"G90 G00 X20. Y20. Z30. S8000", "G01 Z8. F400", "X80. F800", "G00 Z30.", "M30"},
         {"OPT-CALC-MODE = 0"},
         {},
         {"ERROR"},
         "check only: optimisation off for the step"},
        // 3 mm into the 10 mm stock at the rapid: turned into a feed that the written program's
        // own check accepts.
        {"rapid into the stock",
         {"G90 G00 X50. Y30. Z30. S8000", "G00 Z7.", "G01 X60. F400", "G00 Z30.", "M30"},
         kOptimiseCalls,
         {"G00 の干渉箇所を G01 に変更しました。"},
         {"システム・エラー", "ERROR"},
         ""},
        // The cutter clears the stock's edge by 1 mm; its holder, 20 mm in radius from 40 mm
        // above the tip, reaches over it.
        {"holder",
         {"G90 G00 X-6. Y30. Z50. S8000", "G01 Z-35. F300", "G00 Z50.", "M30"},
         kOptimiseCalls,
         {"ERROR 2 行目 [G01 Z-35. F300] : ナット が干渉しました。"},
         {"エラーコード"},
         ""},
        // Along the stock's side 25 mm down with a 20 mm edge: the shank rubs the wall's top
        // 5 mm.
        {"shank",
         {"G90 G00 X-10. Y30. Z30. S8000", "G01 Z-15. F300", "G01 X50. F300", "G00 Z30.", "M30"},
         kOptimiseCalls,
         {"ERROR 3 行目 [G01 X50. F300] : シャンク が干渉しました。"},
         {"エラーコード"},
         ""},
        // Lower-case words are no words: nothing of it moves, so nothing of it is checked.
        {"no move",
         {"g0 x50. y30. z30.", "g1 z-15. f300", "m30"},
         kOptimiseCalls,
         {"工具を動かす行がないため、この NC はチェックされていません。"},
         {"切削しない NC"},
         ""},
    };
    for (const SayCase& c : cases) {
        SCOPED_TRACE(c.name);
        job_.processes = {{"step.nc", "D10-FLAT", c.lines, c.calc}};
        const BatchRun run = Run();
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        const std::string report = Report();
        for (const std::string& text : c.said) {
            EXPECT_NE(report.find(text), std::string::npos) << text << "\n" << report;
        }
        for (const std::string& text : c.notSaid) {
            EXPECT_EQ(report.find(text), std::string::npos) << text << "\n" << report;
        }
        const auto lists = ProjectReport();
        ASSERT_TRUE(lists.count("OPT-NC-STATE")) << ReadFiguresFile(job_.File("job-OPT.csv"));
        const std::string state = lists.at("OPT-NC-STATE").at(0);
        EXPECT_EQ(state == " " ? "" : state, c.state);
    }
}

// The rapid that met the stock becomes a rapid down to 10 mm above where it met it and a feed
// at G00-APP-FEED2; the work holds the hole of that feed, which the load report measures.
TEST_F(CallFigures, RapidIntoTheStockIsWrittenAsAFeedThatKeepsItsEnd) {
    job_.processes = {
        {"step.nc",
         "D10-FLAT",
         {"G90 G00 X50. Y30. Z30. S8000", "G00 Z7.", "G01 X60. F400", "G00 Z30.", "M30"},
         kOptimiseCalls}};
    const BatchRun run = Run();
    ASSERT_EQ(run.exitCode, 0) << run.errors << Report();
    const std::string optimized = ReadFiguresFile(job_.Optimized("step.nc"));
    // It met the stock's top (10) 3 mm above its end: the rapid stops at 7 + 3 + 10.
    EXPECT_NE(optimized.find("G00Z20."), std::string::npos) << optimized;
    EXPECT_NE(optimized.find("G01Z7.F200"), std::string::npos) << optimized;
    // (0,0,50) -> (50,30,30), down to 20, 13 mm at the feed, 10 mm along X, 23 mm up.
    const std::optional<std::array<double, 2>> totals =
        LoadReportTotals(job_.Optimized("step.nc", ".csv"));
    ASSERT_TRUE(totals);
    const double first = std::hypot(50.0, 30.0, 20.0);
    EXPECT_NEAR((*totals)[1], first + 10 + 13 + 10 + 23, 2e-3);
}

// The feed part of a rapid the run split was programmed as a rapid: the load report times it at
// the rapid feed, not at the F that an earlier G01 left in force.
TEST_F(CallFigures, RapidIntoTheStockIsTimedAsARapid) {
    job_.processes = {{"step.nc",
                       "D10-FLAT",
                       {"G90 G00 X50. Y30. Z30. S8000", "G01 Z25. F400", "G00 Z7.", "G01 X60.",
                        "G00 Z30.", "M30"},
                       kOptimiseCalls}};
    const BatchRun run = Run();
    ASSERT_EQ(run.exitCode, 0) << run.errors << Report();
    const std::string optimized = ReadFiguresFile(job_.Optimized("step.nc"));
    ASSERT_NE(optimized.find("G00Z20."), std::string::npos) << optimized;
    Walk walk(job_.processes);
    std::array<double, 3> at = kStart;
    walk.Run(job_.processes.front().lines, at);
    const Figures& expected = walk.Of(job_.processes.front().lines);
    const std::optional<std::array<double, 2>> totals =
        LoadReportTotals(job_.Optimized("step.nc", ".csv"));
    ASSERT_TRUE(totals);
    EXPECT_NEAR((*totals)[1], expected.rapidLength + expected.feedLength, 2e-3);
    EXPECT_NEAR((*totals)[0], (expected.rapidMinutes + expected.feedMinutes) * 60, 2e-3);
}

}  // namespace
