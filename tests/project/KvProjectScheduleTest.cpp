// The schedule import: stages with their start height, head and five-axis exclusion, program
// lines out of range, the option lines' tool and optimisation switch, a tool missing from the
// library, and the schedules that are refused and leave the open project as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nc/program/KvNCData.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "tests/project/ProjectTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tooling/KvToolLibrary.h"

namespace {

// Imports small schedules written to a temporary folder and checks the processes they produce, or
// that a refused one changes nothing. Import turns the lines into a file and hands it to the
// project, and the tests then read the process slots, where program N lands in slot N - 1. The
// members depend on their order: path is built from folder, and project takes the address of tools
// through ScheduleEnv. The refused cases reuse this fixture with a list of parameters.
class KvProjectScheduleTest : public vqtest::ProjectFixture, public ::testing::Test {
protected:
    KvProjectScheduleTest() {
        settings.csvNcPos = 1;
        // The row's two words pick out five-axis stages: "5ax finish tilt" holds both and is
        // excluded, while "finish U" holds neither.
        settings.AddScheduleRow("5ax,tilt");
        KvToolRecord tool;
        // The name is what an option line's ftn value is looked up by, so "ftn=12" finds this tool
        // and "ftn=7" finds none.
        tool.name = "12";
        tool.diam = 8;
        // The project was built before this line and still finds the tool, because its environment
        // holds a pointer to the library and not a copy.
        tools.AppendTool(tool);
    }

    KvProjectEnv ScheduleEnv() {
        KvProjectEnv env = Env();
        env.tools = &tools;
        return env;
    }

    int Import(const std::vector<std::string>& lines) {
        // The schedule goes to disk as CP932 with CRLF line ends, so the UTF-8 test text is
        // converted first. The write is checked with EXPECT_TRUE because ASSERT_TRUE cannot be
        // used in a function that returns a value.
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        EXPECT_TRUE(vq::WriteFileAtomically(path, vq::Utf8ToCp932(text).value()));
        return project.ImportSchedule(path);
    }

    vqtest::TempFolder folder;
    const std::string path = folder.File("job.SCHD");
    KvToolLibrary tools;
    KvProject project{ScheduleEnv()};
};

TEST_F(KvProjectScheduleTest, BuildsTheStagesProgramsToolsAndOptions) {
    // Programs 1 to 4 fill slots 0 to 3, while numbers 0 and 301 are passed over without failing
    // the import. T12.5 becomes the start height and U2 the head AT302; both carry on into the
    // second stage, which gives neither. The option line belongs to the program just before it,
    // c.nc in slot 2.
    ASSERT_EQ(Import({"work:ignored", "progress:rough T12.5 U2", "program1:a.nc  comment",
                      "program2:b.nc", "program0:zero.nc", "program301:far.nc",
                      "progress:5ax finish tilt", "program3:c.nc", "(ftn=12 sgi=1)",
                      "progress:finish U", "program4:d.nc"}),
              1);
    EXPECT_EQ(project.processCount, 4);
    EXPECT_EQ(project.importedKind, 16);
    EXPECT_EQ(project.importedSource, path);
    EXPECT_EQ(project.common.initSepa, 1);
    const char* files[] = {"a.nc", "b.nc", "c.nc"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const KvNCData& process = project.Process(i);
        EXPECT_EQ(process.FilePath(), folder.File(files[i]));
        EXPECT_DOUBLE_EQ(process.calc.toolInitSz, 12.5);  // the stage without T keeps it
        EXPECT_EQ(process.holderName, "AT302");
    }
    EXPECT_EQ(project.Process(0).flags.excluded, 0);
    EXPECT_EQ(project.Process(1).flags.excluded, 0);
    const KvNCData& fiveAxis = project.Process(2);
    EXPECT_EQ(fiveAxis.flags.excluded, 1);
    EXPECT_EQ(fiveAxis.flags.active, 0);
    EXPECT_EQ(fiveAxis.toolName, "12");
    EXPECT_EQ(fiveAxis.calc.optCalcMode, 0);
    EXPECT_EQ(fiveAxis.calc.optFeedMode, 0);
    EXPECT_EQ(fiveAxis.calc.autoClearMode, 0);
    EXPECT_EQ(fiveAxis.calc.aircutMode, 0);
    // Process 1 has no option line and keeps a nonzero mode, so the zeros above come from the
    // import and not from the defaults.
    EXPECT_NE(project.Process(1).calc.optFeedMode, 0);
    // The next stage is no five-axis stage and names no head.
    const KvNCData& after = project.Process(3);
    EXPECT_EQ(after.flags.excluded, 0);
    EXPECT_EQ(after.holderName, "");
    EXPECT_DOUBLE_EQ(after.calc.toolInitSz, 12.5);
    // Slot 299 is where program 300 would go; it stays empty, so 301 was dropped and not moved to
    // the nearest valid number.
    EXPECT_EQ(project.Process(300 - 1).FilePath(), "");
}

TEST_F(KvProjectScheduleTest, AToolMissingFromTheLibraryNamesTheLastProgramWithAWarning) {
    ctx.Messages().Expect("スケジュールの工具が工具ライブラリに登録されていません [7]", vq::IdOk);
    // The last program line is the lower process: the name goes to it, not to the highest.
    ASSERT_EQ(Import({"program2:b.nc", "program1:a.nc", "(ftn=7)"}), 1);
    EXPECT_TRUE(ctx.Messages().AllAnswered());
    EXPECT_EQ(project.Process(0).toolName, "7");
    EXPECT_EQ(project.Process(1).toolName, "");
}

// A program in a sub-folder of the schedule's folder is taken, with either separator and with
// "." and ".." that stay inside; one through a link out of the folder is refused.
TEST_F(KvProjectScheduleTest, ProgramsInSubFoldersAreTakenAndLinksOutRefused) {
    std::filesystem::create_directories(folder.File("sub/deeper"));
    // None of these program files exists, so the import accepts names without opening them. The
    // stored path is the resolved one: "sub/deeper/../mill.nc" becomes sub/mill.nc.
    ASSERT_EQ(Import({"program1:sub\\drill.nc", "program2:sub/deeper/../mill.nc",
                      "program3:.\\sub\\deeper\\finish.nc"}),
              1);
    EXPECT_EQ(project.processCount, 3);
    EXPECT_EQ(project.Process(0).FilePath(), folder.File("sub/drill.nc"));
    EXPECT_EQ(project.Process(1).FilePath(), folder.File("sub/mill.nc"));
    EXPECT_EQ(project.Process(2).FilePath(), folder.File("sub/deeper/finish.nc"));

    vqtest::TempFolder elsewhere;
    // The text "out\x.nc" stays inside the folder, so only a check that follows the link can tell
    // that it leads elsewhere.
    std::filesystem::create_directory_symlink(elsewhere.Path(), folder.File("out"));
    ctx.Messages().Expect(
        "スケジュールのプログラムがスケジュールのフォルダの外を指しています。"
        "読み込みを中止します。\n[ out\\x.nc ]",
        vq::IdOk);
    EXPECT_EQ(Import({"program1:sub\\drill.nc", "program2:out\\x.nc"}), 0);
    EXPECT_TRUE(ctx.Messages().AllAnswered());
    // Slot 1 still holds the program of the earlier import. Slot 0 would prove nothing, since both
    // schedules name the same file there.
    EXPECT_EQ(project.Process(1).FilePath(), folder.File("sub/mill.nc"));
}

struct RefusedSchedule {
    const char* name;
    std::vector<std::string> lines;
    const char* message;  // "{path}" stands for the schedule's path
    bool noNcColumn = false;
    bool missing = false;
};

class KvProjectScheduleRefusedTest : public KvProjectScheduleTest,
                                     public ::testing::WithParamInterface<RefusedSchedule> {};

TEST_P(KvProjectScheduleRefusedTest, TheOpenProjectStaysAsItWas) {
    const RefusedSchedule& c = GetParam();
    project.Process(0).SetFileName(folder.File("kept.nc"));
    project.Process(0).toolName = "KEPT";
    project.processCount = 1;
    // The snapshot is taken once the project holds something worth losing and before the import,
    // so a difference in the second file can only come from the refused import.
    ASSERT_EQ(project.WriteFile(folder.File("before.prj")), 1);
    if (c.noNcColumn) settings.csvNcPos = -1;
    std::string message = c.message;
    // The path is known only at run time, so the parameters carry a placeholder of 6 characters;
    // messages without it pass through unchanged.
    if (const std::size_t at = message.find("{path}"); at != std::string::npos) {
        message.replace(at, 6, path);
    }
    ctx.Messages().Expect(message, vq::IdOk);

    // For the missing case the schedule is never written, so the import meets a path with no file
    // behind it.
    const int result = c.missing ? project.ImportSchedule(path) : Import(c.lines);

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(ctx.Messages().AllAnswered());
    ASSERT_EQ(project.WriteFile(folder.File("after.prj")), 1);
    EXPECT_EQ(vq::ReadFileUpTo(folder.File("after.prj"), 1 << 20).bytes,
              vq::ReadFileUpTo(folder.File("before.prj"), 1 << 20).bytes);
}

// ProgramClimbsOut puts a valid program in front of the refused one. If the import applied lines
// as it read them, a.nc would replace kept.nc in slot 0 and the saved files would differ.
INSTANTIATE_TEST_SUITE_P(
    Refused, KvProjectScheduleRefusedTest,
    ::testing::Values(
        RefusedSchedule{
            "Missing", {}, "スケジュールファイルが読み込めません。\n[ {path} ]", false, true},
        RefusedSchedule{"NoNcColumn",
                        {"program1:a.nc"},
                        "NC指定列が間違っています。（環境設定ダイアログ）",
                        true},
        RefusedSchedule{"ProgramClimbsOut",
                        {"program1:a.nc", "program2:..\\..\\x.nc"},
                        "スケジュールのプログラムがスケジュールのフォルダの外を指しています。"
                        "読み込みを中止します。\n[ ..\\..\\x.nc ]"},
        RefusedSchedule{"ProgramAbsolute",
                        {"program1:/etc/passwd"},
                        "スケジュールのプログラムがスケジュールのフォルダの外を指しています。"
                        "読み込みを中止します。\n[ /etc/passwd ]"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
