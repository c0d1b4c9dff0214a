#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "clampconv/ClampconvApp.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Process.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"
#include "tests/support/WithoutWriteRights.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"

namespace {

using Rows = std::vector<std::pair<double, double>>;  // z, diameter

constexpr const char* kWidening = "#1 4\n10 0\n10 20\n15 20\n15 50\n";
constexpr const char* kNarrowing = "#1 4\n10 0\n10 20\n8 20\n8 30\n";

class ClampconvRun : public ::testing::Test {
protected:
    std::string Shape(const std::string& name, const std::string& text) {
        const std::string path = dir.File(name);
        EXPECT_TRUE(vq::WriteFileAtomically(path, vq::Utf8ToCp932(text).value()));
        return path;
    }

    // A run of the program in the test's folder; the message it is expected to end with.
    int Run(const std::vector<std::string>& shapeFiles, const std::string& message) {
        ctx.Messages().Expect(message, vq::IdOk);
        ClampconvApp app(program);
        return app.Run(shapeFiles);
    }

    static std::string Result(int added, int replaced, int saved) {
        return ClampconvResultText({added, replaced}, saved);
    }

    KvHolderLibrary Saved() const {
        KvHolderLibrary library;
        library.ReadFile(dir.File("Clampconv.hld"));
        return library;
    }

    Rows RowsOf(const std::string& name) const {
        KvHolder holder;
        EXPECT_TRUE(Saved().FindHolder(name, holder)) << name;
        Rows rows;
        for (const KvHolderSegment& row : holder.rows) rows.emplace_back(row.z, row.diameter);
        return rows;
    }

    vqtest::TestContext ctx;
    vqtest::TempFolder dir;
    std::string program = dir.File("Clampconv");
};

TEST_F(ClampconvRun, ShapeFilesBecomeHoldersInTheFileBesideTheProgram) {
    const std::string a = Shape("A.txt", kWidening);
    const std::string b = Shape("B.txt", kNarrowing);
    EXPECT_EQ(Run({a, b}, Result(2, 0, 2)), ClampconvApp::kExitDone);
    EXPECT_EQ(RowsOf("A"), (Rows{{0, 20}, {20, 20}, {20, 30}, {50, 30}}));
    EXPECT_EQ(RowsOf("B"), (Rows{{0, 20}, {30, 20}}));

    // Dropped again: replaced, not added.
    EXPECT_EQ(Run({b}, Result(0, 1, 2)), ClampconvApp::kExitDone);
    EXPECT_EQ(Saved().HolderCount(), 2);
}

TEST_F(ClampconvRun, UnopenableAndEmptyShapeFilesArePassedOver) {
    const std::string a = Shape("A.txt", kWidening);
    const std::string empty = Shape("E.txt", "# no points\n");
    const std::string b = Shape("B.txt", kNarrowing);
    EXPECT_EQ(Run({a, dir.File("missing.txt"), empty, b}, Result(2, 0, 2)),
              ClampconvApp::kExitDone);
    EXPECT_EQ(Saved().FindHolderIndex("E"), -1);

    // Nothing to hold: no holder file at all.
    vqtest::TempFolder other;
    program = other.File("Clampconv");
    EXPECT_EQ(Run({empty}, Result(0, 0, 0)), ClampconvApp::kExitDone);
    EXPECT_FALSE(vq::FileExists(other.File("Clampconv.hld")));
    EXPECT_TRUE(vq::FileExists(other.File("Clampconv.tld")));
}

TEST_F(ClampconvRun, WithoutShapeFilesItTellsHowToUseItAndWritesNothing) {
    EXPECT_EQ(Run({}, ClampconvUsageText()), ClampconvApp::kExitDone);
    EXPECT_EQ(ctx.Messages().Shown().back().caption, "Clampconv");
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(ClampconvRun, ToolFileIsWrittenEvenWithoutToolsAndKeepsItsTools) {
    ASSERT_EQ(Run({Shape("A.txt", kWidening)}, Result(1, 0, 1)), ClampconvApp::kExitDone);
    EXPECT_EQ(vq::ReadWholeFile(dir.File("Clampconv.tld")),
              "#\r\n# Tool File\r\n# 2026/12/13-09:05:07\r\n#\r\nVERSION = 1000\r\nCOUNT = 0\r\n");

    KvToolLibrary tools;
    KvToolRecord tool;
    tool.name = "BALL-6.0";
    tool.diam = 6;
    tool.holder = "A";
    ASSERT_TRUE(tools.AppendTool(tool));
    ASSERT_EQ(tools.WriteToolFile(dir.File("Clampconv.tld"), true), 1);
    ASSERT_EQ(Run({Shape("B.txt", kNarrowing)}, Result(1, 0, 2)), ClampconvApp::kExitDone);
    KvToolLibrary back;
    ASSERT_EQ(back.ReadToolFile(dir.File("Clampconv.tld")), 1);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Tools()[0].name, "BALL-6.0");
    EXPECT_EQ(back.Tools()[0].holder, "A");
}

TEST_F(ClampconvRun, FullHolderFileTakesNoNewHolderButReplacesItsOwn) {
    KvHolderLibrary full;
    for (int i = 0; i < ClampconvApp::kMaxHolders; ++i) {
        KvHolder holder;
        holder.name = i == 0 ? "A" : "H" + std::to_string(i);
        holder.rows.emplace_back().diameter = 10;
        ASSERT_EQ(full.AddHolder(holder), 0);
    }
    ASSERT_EQ(full.WriteFile(dir.File("Clampconv.hld"), true), 1);

    EXPECT_EQ(Run({Shape("New.txt", kWidening), Shape("A.txt", kNarrowing)}, Result(0, 1, 256)),
              ClampconvApp::kExitDone);
    EXPECT_EQ(Saved().FindHolderIndex("New"), -1);
    EXPECT_EQ(RowsOf("A"), (Rows{{0, 20}, {30, 20}}));
}

TEST_F(ClampconvRun, UnwritableHolderFileIsToldAndTheOldOneKept) {
    ASSERT_EQ(Run({Shape("A.txt", kWidening)}, Result(1, 0, 1)), ClampconvApp::kExitDone);
    const std::string before = vq::ReadWholeFile(dir.File("Clampconv.hld")).value();
    const std::string b = Shape("B.txt", kNarrowing);
    EXPECT_TRUE(vqtest::RunWithoutWriteRights(
        dir.Path(), [&] { return ClampconvApp(program).Run(std::vector<std::string>{b}); },
        ClampconvApp::kExitNotSaved, {kClampconvNotSavedText}));
    EXPECT_EQ(vq::ReadWholeFile(dir.File("Clampconv.hld")), before);
}

// A holder file that is there but cannot be read is not replaced by this run's holders alone.
TEST_F(ClampconvRun, UnreadableHolderFileIsNotReplaced) {
    ASSERT_TRUE(vq::WriteFileAtomically(dir.File("Clampconv.hld"), "precious"));
    ASSERT_EQ(::chmod(dir.File("Clampconv.hld").c_str(), 0), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    const std::string b = Shape("B.txt", kNarrowing);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Root reads any file: the child gives its rights up first.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        vq::BatchMessageService messages;
        std::vector<std::string> shown;
        messages.SetSink([&shown](const std::string& text) { shown.push_back(text); });
        vq::Context().SetMessages(&messages);
        const int code = ClampconvApp(program).Run(std::vector<std::string>{b});
        ::_exit(code == ClampconvApp::kExitNotSaved &&
                        shown == std::vector<std::string>{kClampconvNotSavedText}
                    ? 0
                    : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::chmod(dir.File("Clampconv.hld").c_str(), 0644);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(vq::ReadWholeFile(dir.File("Clampconv.hld")), "precious");
}

// The program itself, copied into a folder of its own: no display, so its message goes to
// standard error, and the files appear beside it.
TEST_F(ClampconvRun, ProgramRunsWithoutADisplayAndWritesBesideItself) {
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display ? display : "";
    ::unsetenv("DISPLAY");
    std::filesystem::copy_file(VARNQUIL_CLAMPCONV_PROGRAM, program);
    const std::string a = Shape("A.txt", kWidening);
    EXPECT_EQ(vq::RunProgram({program, a}, 60000), ClampconvApp::kExitDone);
    EXPECT_EQ(RowsOf("A"), (Rows{{0, 20}, {20, 20}, {20, 30}, {50, 30}}));
    EXPECT_TRUE(vq::FileExists(dir.File("Clampconv.tld")));
    std::filesystem::remove(dir.File("Clampconv.hld"));
    ASSERT_TRUE(std::filesystem::create_directory(dir.File("Clampconv.hld")));
    EXPECT_EQ(vq::RunProgram({program, a}, 60000), ClampconvApp::kExitNotSaved);
    if (display) ::setenv("DISPLAY", savedDisplay.c_str(), 1);
}

}  // namespace
