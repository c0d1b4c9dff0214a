// The work scripts the project writes: their file names, their command lines and the processes
// that get them, and the scripts that are refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nc/program/KvNCData.h"
#include "platform/FileIo.h"
#include "tests/project/ProjectTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

// The fixture base comes first in the list of bases and the temporary folder stands before the
// project among the members, because the project is built from both: Env() hands out pointers to
// the base's settings, maps and shell, which must exist before the project and outlive it.
class KvWorkScriptWriterTest : public vqtest::ProjectFixture, public ::testing::Test {
protected:
    // A work change is given only a name, and its script lands beside the project file, so the
    // project must have a path inside the temporary folder before a script is written.
    KvWorkScriptWriterTest() { project.SetPath(folder.File("job.prb")); }

    // The command lines of a script: its lines after the "#" header, each with its CRLF.
    static std::string Commands(const std::string& path) {
        const vq::LimitedRead read = vq::ReadFileUpTo(path, 1 << 16);
        std::string commands;
        std::size_t start = 0;
        while (start < read.bytes.size()) {
            std::size_t end = read.bytes.find('\n', start);
            // One past the line feed keeps the CRLF in the compared text, so a script with bare
            // line feeds would not match. A last line without a line feed ends at the end of the
            // bytes.
            end = end == std::string::npos ? read.bytes.size() : end + 1;
            // A line is dropped for its first character wherever it stands, not just at the top of
            // the script.
            if (read.bytes[start] != '#') commands += read.bytes.substr(start, end - start);
            start = end;
        }
        return commands;
    }

    vqtest::TempFolder folder;
    KvProject project{Env()};
};

// One script that gets written. What the values mean depends on the type: a turn takes three and
// uses the last as the stock height, a check takes a single number, and a work change takes a list
// of work numbers that a negative value ends.
struct ScriptCase {
    const char* name;
    int type;
    std::vector<double> values;
    const char* target;  // the name for a work change, else ignored (the temporary folder)
    const char* file;
    const char* commands;
};

class KvWorkScriptWriterCaseTest : public KvWorkScriptWriterTest,
                                   public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(KvWorkScriptWriterCaseTest, WritesTheScriptAndGivesTheProcessItsPath) {
    const ScriptCase& c = GetParam();
    // The target is a bare name for a work change but an existing folder for a turn or a check,
    // whose file names come from the script itself.
    const std::string target = c.type == KvProject::kWorkChangeScript ? c.target : folder.Path();
    // The process index counts from zero; the refusals below show it, as index 300 is reported to
    // the user as 301. The compared file path belongs to this same index.
    ASSERT_EQ(project.WriteWorkScript(c.type, c.values, target, 4), 1);
    EXPECT_EQ(project.Process(4).FilePath(), folder.File(c.file));
    EXPECT_EQ(Commands(folder.File(c.file)), c.commands);
}

// The list has no negative value at its end, so a reader of it must stop by its own limit.
std::vector<double> Works(int count) {
    std::vector<double> works;
    for (int i = 1; i <= count; ++i) works.push_back(i);
    return works;
}

// The turn shifts by half the third value, 40 / 2 = 20, downwards. In a sum the first work is
// loaded, the others are added and WorkStockR comes last: {3, 5, -1, 7} gives 03 and 05, and 7 is
// not reached. Works(25) stops after Work-20. The targets stocks, STOCKs and STOCKS all lead to a
// sum, while Work-07 with no values loads one work. Case names become test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Scripts, KvWorkScriptWriterCaseTest,
    ::testing::Values(
        ScriptCase{"TurnHalvesTheStockHeight",
                   KvProject::kTurnScript,
                   {100, 80, 40},
                   "",
                   "Turn.scr",
                   "WORK TURN X 0 0 -20.000000\r\n"},
        ScriptCase{"CheckBelowHalfIsSideA",
                   KvProject::kCheckScript,
                   {0.4},
                   "",
                   "Check0.scr",
                   "WORK CHECK A\r\n"},
        ScriptCase{
            "CheckOneIsSideB", KvProject::kCheckScript, {1}, "", "Check1.scr", "WORK CHECK B\r\n"},
        ScriptCase{"CheckHalfRoundsUpToSideB",
                   KvProject::kCheckScript,
                   {0.5},
                   "",
                   "Check1.scr",
                   "WORK CHECK B\r\n"},
        ScriptCase{"ChangeLoadsTheNamedWork",
                   KvProject::kWorkChangeScript,
                   {},
                   "Work-07",
                   "Work-07.scr",
                   "WORK LOAD Work-07\r\n"},
        ScriptCase{"StockSumAddsUpToTheNegativeValue",
                   KvProject::kWorkChangeScript,
                   {3, 5, -1, 7},
                   "stocks",
                   "stocks.scr",
                   "WORK LOAD Work-03\r\nWORK ADD Work-05\r\nWORK ADD WorkStockR\r\n"},
        // Work 0 is a work; numbers are rounded half up (2.5 to 3, 6.4 to 6).
        ScriptCase{"StockSumStartsAtWorkZeroAndRoundsTheNumbers",
                   KvProject::kWorkChangeScript,
                   {0, 2.5, 6.4, -1, 8},
                   "STOCKs",
                   "STOCKs.scr",
                   "WORK LOAD Work-00\r\nWORK ADD Work-03\r\nWORK ADD Work-06\r\nWORK ADD "
                   "WorkStockR\r\n"},
        ScriptCase{"StockSumTakesTwentyWorks", KvProject::kWorkChangeScript, Works(25), "STOCKS",
                   "STOCKS.scr",
                   "WORK LOAD Work-01\r\nWORK ADD Work-02\r\nWORK ADD Work-03\r\nWORK ADD "
                   "Work-04\r\nWORK ADD Work-05\r\nWORK ADD Work-06\r\nWORK ADD Work-07\r\nWORK "
                   "ADD Work-08\r\nWORK ADD Work-09\r\nWORK ADD Work-10\r\nWORK ADD "
                   "Work-11\r\nWORK ADD Work-12\r\nWORK ADD Work-13\r\nWORK ADD Work-14\r\nWORK "
                   "ADD Work-15\r\nWORK ADD Work-16\r\nWORK ADD Work-17\r\nWORK ADD "
                   "Work-18\r\nWORK ADD Work-19\r\nWORK ADD Work-20\r\nWORK ADD WorkStockR\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KvWorkScriptWriterTest, TheTurnShowsTheTurnedWork) {
    // View and side start at the opposite of what is expected, so each check fails if the turn
    // leaves its value alone.
    project.alter.view = 0;
    project.alter.side = 1;
    const std::vector<double> stock{100, 80, 40};
    ASSERT_EQ(project.WriteWorkScript(KvProject::kTurnScript, stock, folder.Path(), 0), 1);
    EXPECT_EQ(project.alter.view, 1);
    EXPECT_EQ(project.alter.side, 0);
}

// One call that must return 0. The process is again an index from zero, which is why 300 and -1
// lie just outside the range on either side.
struct RefusedScript {
    const char* name;
    int type;
    int process;
    const char* target;   // below the temporary folder for turns and checks
    const char* message;  // "{folder}" stands for the temporary folder; "" for none
};

class KvWorkScriptWriterRefusedTest : public KvWorkScriptWriterTest,
                                      public ::testing::WithParamInterface<RefusedScript> {};

// A refused script writes no file and leaves the process as it was.
TEST_P(KvWorkScriptWriterRefusedTest, NothingIsWrittenAndTheProcessKeepsItsPath) {
    const RefusedScript& c = GetParam();
    // An index out of range has no process to look at, so process 0 is watched instead: 300 and -1
    // become 0, while 2 stays 2.
    const int kept = c.process >= 0 && c.process < KvProject::kMaxProcesses ? c.process : 0;
    project.Process(kept).SetFileName("kept.nc");
    // For a turn, "missing" becomes a subfolder that nobody creates, so opening the script there
    // fails. A work change gets its name unaltered, since the name itself is what is refused.
    const std::string target =
        c.type == KvProject::kWorkChangeScript ? std::string(c.target) : folder.File(c.target);
    std::string message = c.message;
    // The temporary folder's path is known only at run time, so the table holds a mark of 8
    // characters and its first occurrence is replaced here.
    if (const std::size_t at = message.find("{folder}"); at != std::string::npos) {
        message.replace(at, 8, folder.Path());
    }
    // The expectation must be queued before the call that raises the message. The unknown kind has
    // an empty text and queues nothing: it is refused silently.
    if (!message.empty()) ctx.Messages().Expect(message, vq::IdOk);
    const std::vector<double> values{100, 80, 40};
    EXPECT_EQ(project.WriteWorkScript(c.type, values, target, c.process), 0);
    EXPECT_EQ(project.Process(kept).FilePath(), "kept.nc");
    EXPECT_TRUE(ctx.Messages().AllAnswered());
    EXPECT_FALSE(vq::FileExists(folder.File("Turn.scr")));
}

// The messages count processes from 1, so they name the index plus one: 300 gives 301 and -1 gives
// 0. Type 3 is none of the three known kinds.
INSTANTIATE_TEST_SUITE_P(
    Refused, KvWorkScriptWriterRefusedTest,
    ::testing::Values(RefusedScript{"ProcessAbove300", KvProject::kTurnScript, 300, "",
                                    "工程番号 301 は使用できません。工程は 1 から 300 までです。"},
                      RefusedScript{"NegativeProcess", KvProject::kCheckScript, -1, "",
                                    "工程番号 0 は使用できません。工程は 1 から 300 までです。"},
                      RefusedScript{"NameWithAFolder", KvProject::kWorkChangeScript, 2, "..\\..\\x",
                                    "スクリプト名が正しくありません。\n[ ..\\..\\x ]"},
                      RefusedScript{"AbsoluteName", KvProject::kWorkChangeScript, 2, "/tmp/x",
                                    "スクリプト名が正しくありません。\n[ /tmp/x ]"},
                      RefusedScript{
                          "FolderThatCannotBeWritten", KvProject::kTurnScript, 2, "missing",
                          "スクリプトファイルが作成できません。\n[ {folder}/missing/Turn.scr ]"},
                      RefusedScript{"UnknownKind", 3, 2, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a project folder the script would land wherever the program was started.
TEST_F(KvWorkScriptWriterTest, AWorkChangeOfAProjectNotSavedYetIsRefused) {
    // This undoes the path the fixture's constructor has set.
    project.SetPath("");
    project.Process(2).SetFileName("kept.nc");
    ctx.Messages().Expect("プロジェクトが保存されていないため、スクリプトを作成できません。",
                          vq::IdOk);
    const std::vector<double> values{-1};
    EXPECT_EQ(project.WriteWorkScript(KvProject::kWorkChangeScript, values, "STOCK1", 2), 0);
    EXPECT_EQ(project.Process(2).FilePath(), "kept.nc");
    // The name is relative, so this looks in the directory the test program runs in.
    EXPECT_FALSE(vq::FileExists("STOCK1.scr"));
}

}  // namespace
