/*
 * Drives the shape file converter end to end and judges it by its exit code, its message and the
 * files it leaves. Shape files are written into a temporary folder that also holds the program
 * path, so the holder file (.hld) and tool file (.tld) land there too. The expected message is
 * registered before each in-process run, and the holder file is then read back from disk. Cases
 * that depend on file rights run with reduced rights, and the last two start the real executable.
 */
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

// A shape line is radius then height, so "15 20" becomes z 20, diameter 30. The radius steps from
// 10 to 15 at height 20, which needs two rows at z 20 and makes four rows in all.
constexpr const char* kWidening = "#1 4\n10 0\n10 20\n15 20\n15 50\n";
// The radius drops from 10 to 8 at height 20, but the holder does not follow it: diameter 20 runs
// on to z 30, which leaves two rows.
constexpr const char* kNarrowing = "#1 4\n10 0\n10 20\n8 20\n8 30\n";
// The start of a picture file: no line of it begins with two numbers.
const std::string kBinary = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18);
// Heads the list of files that gave no holder. Each entry below it is a reason line followed by
// the path as "[ path ]".
constexpr const char* kPassedOver = "ホルダーに変換できなかったファイル：\n";
constexpr const char* kNoPoint = "ホルダー形状の点（半径 高さ）がありません。\n";

class ClampconvRun : public ::testing::Test {
protected:
    // Writes the text as CP932 and returns the full path. The name without its extension becomes
    // the holder's name, so "A.txt" is looked up later as "A".
    std::string Shape(const std::string& name, const std::string& text) {
        const std::string path = dir.File(name);
        // EXPECT and not ASSERT, because ASSERT macros return without a value and do not compile
        // in a function that returns one.
        EXPECT_TRUE(vq::WriteFileAtomically(path, vq::Utf8ToCp932(text).value()));
        return path;
    }

    // A run of the program in the test's folder; the message it is expected to end with.
    int Run(const std::vector<std::string>& shapeFiles, const std::string& message) {
        // The expectation has to be in place before the app runs, since the message comes up
        // during Run.
        ctx.Messages().Expect(message, vq::IdOk);
        // A new app for each run: what a second run knows of the first comes from the files in the
        // folder.
        ClampconvApp app(program);
        return app.Run(shapeFiles);
    }

    // The last number is the total in the holder file after the run, not the sum of the first two:
    // replacing one of two holders is Result(0, 1, 2).
    static std::string Result(int added, int replaced, int saved) {
        return ClampconvResultText({added, replaced}, saved);
    }

    // Reads the file anew on each call, so a check after a second run sees that run's result.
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
    // Members are initialised in the order of their declaration, so this must stay below dir,
    // whose File it calls.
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
    // B was replaced in place: the count would be 3 if the second drop had appended it.
    EXPECT_EQ(Saved().HolderCount(), 2);
}

// A shape file that gives no holder is passed over and named below the counts with why: missing,
// no regular file, or no point in it (comments only, or bytes of another kind of file).
TEST_F(ClampconvRun, ShapeFilesThatGiveNoHolderAreNamedWithWhy) {
    const std::string a = Shape("A.txt", kWidening);
    const std::string empty = Shape("E.txt", "# no points\n");
    const std::string b = Shape("B.txt", kNarrowing);
    const std::string binary = dir.File("R.png");
    ASSERT_TRUE(vq::WriteFileAtomically(binary, kBinary));
    // A folder with a shape file's extension: the name alone does not make it readable as one.
    const std::string folder = dir.File("F.txt");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string missing = dir.File("missing.txt");
    // The good files stand first and last, so a bad one in between must not stop the run. The bad
    // ones are listed in the order given, and the last entry has no line break after it.
    EXPECT_EQ(Run({a, missing, empty, folder, binary, b},
                  Result(2, 0, 2) + "\n\n" + kPassedOver + "ファイルが見つかりません。\n[ " +
                      missing + " ]\n" + kNoPoint + "[ " + empty + " ]\n" +
                      "ファイルではないため読み込めません。（フォルダ）\n[ " + folder + " ]\n" +
                      kNoPoint + "[ " + binary + " ]"),
              ClampconvApp::kExitDone);
    EXPECT_EQ(Saved().HolderCount(), 2);
    EXPECT_EQ(Saved().FindHolderIndex("E"), -1);
}

// Nothing came of the files: the run ends with exit code 2 and leaves the holder and tool files
// as they were, there or not.
TEST_F(ClampconvRun, WhenNoShapeFileGivesAHolderBothFilesStayAsTheyWere) {
    const std::string empty = Shape("E.txt", "# no points\n");
    const std::string missing = dir.File("missing.txt");
    const std::string noHolder = std::string(kClampconvNoHolderText) + "\n\n" + kPassedOver +
                                 kNoPoint + "[ " + empty + " ]\nファイルが見つかりません。\n[ " +
                                 missing + " ]";
    // First round: neither file exists yet, and a run without a result must not create them.
    EXPECT_EQ(Run({empty, missing}, noHolder), ClampconvApp::kExitNoHolder);
    EXPECT_FALSE(vq::FileExists(dir.File("Clampconv.hld")));
    EXPECT_FALSE(vq::FileExists(dir.File("Clampconv.tld")));

    ASSERT_EQ(Run({Shape("A.txt", kWidening)}, Result(1, 0, 1)), ClampconvApp::kExitDone);
    // The text is not a valid tool file on purpose: any rewrite by the next run would change these
    // bytes.
    ASSERT_TRUE(vq::WriteFileAtomically(dir.File("Clampconv.tld"), "THE USER'S TOOLS\r\n"));
    const std::string holders = vq::ReadWholeFile(dir.File("Clampconv.hld")).value();
    EXPECT_EQ(Run({empty, missing}, noHolder), ClampconvApp::kExitNoHolder);
    EXPECT_EQ(vq::ReadWholeFile(dir.File("Clampconv.hld")), holders);
    EXPECT_EQ(vq::ReadWholeFile(dir.File("Clampconv.tld")), "THE USER'S TOOLS\r\n");

    // A file the user may not read (root reads every file: the run gives its rights up first).
    const std::string locked = Shape("L.txt", kWidening);
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    // The folder is opened to everyone so that the child can still reach the file under its new
    // user. What stops it is then the mode of the shape file alone.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    // The first function gives up root, the second is the run itself, then come the expected exit
    // code and messages. The group must be changed before the user, because without root setgid
    // would be refused.
    EXPECT_TRUE(vqtest::RunInChild(
        [] { return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0); },
        [&] { return ClampconvApp(program).Run(std::vector<std::string>{locked}); },
        ClampconvApp::kExitNoHolder,
        {std::string(kClampconvNoHolderText) + "\n\n" + kPassedOver +
         "読み取りが許可されていないため読み込めません。\n[ " + locked + " ]"}));
    EXPECT_EQ(vq::ReadWholeFile(dir.File("Clampconv.hld")), holders);
}

TEST_F(ClampconvRun, WithoutShapeFilesItTellsHowToUseItAndWritesNothing) {
    EXPECT_EQ(Run({}, ClampconvUsageText()), ClampconvApp::kExitDone);
    EXPECT_EQ(ctx.Messages().Shown().back().caption, "Clampconv");
    // No shape file is written here, so an empty folder rules out a holder file, a tool file and
    // leftovers alike.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(ClampconvRun, ToolFileIsWrittenEvenWithoutToolsAndKeepsItsTools) {
    ASSERT_EQ(Run({Shape("A.txt", kWidening)}, Result(1, 0, 1)), ClampconvApp::kExitDone);
    // The time stamp is compared byte for byte, so the clock must stand still during this test.
    // The file is written with COUNT = 0 although a holder was just added: holders are not counted
    // as tools.
    EXPECT_EQ(vq::ReadWholeFile(dir.File("Clampconv.tld")),
              "#\r\n# Tool File\r\n# 2026/12/13-09:05:07\r\n#\r\nVERSION = 1000\r\nCOUNT = 0\r\n");

    KvToolLibrary tools;
    KvToolRecord tool;
    tool.name = "BALL-6.0";
    tool.diam = 6;
    // A tool refers to its holder by name. The next run adds holder B and must leave this
    // reference to A intact.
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
        // One holder is called A so that a shape file can match it; the others, H1 and up, only
        // fill the library to its limit.
        holder.name = i == 0 ? "A" : "H" + std::to_string(i);
        holder.rows.emplace_back().diameter = 10;
        ASSERT_EQ(full.AddHolder(holder), 0);
    }
    ASSERT_EQ(full.WriteFile(dir.File("Clampconv.hld"), true), 1);

    // New.txt comes first: finding no room for it must not keep A.txt from replacing its own
    // holder. Nothing is added, one is replaced and the total stays at 256.
    EXPECT_EQ(Run({Shape("New.txt", kWidening), Shape("A.txt", kNarrowing)}, Result(0, 1, 256)),
              ClampconvApp::kExitDone);
    EXPECT_EQ(Saved().FindHolderIndex("New"), -1);
    EXPECT_EQ(RowsOf("A"), (Rows{{0, 20}, {30, 20}}));
}

TEST_F(ClampconvRun, UnwritableHolderFileIsToldAndTheOldOneKept) {
    ASSERT_EQ(Run({Shape("A.txt", kWidening)}, Result(1, 0, 1)), ClampconvApp::kExitDone);
    const std::string before = vq::ReadWholeFile(dir.File("Clampconv.hld")).value();
    // The shape file has to be written now, while the folder still accepts new files.
    const std::string b = Shape("B.txt", kNarrowing);
    // The helper takes the expected exit code and message itself, so the fixture's Run is not used
    // here.
    EXPECT_TRUE(vqtest::RunWithoutWriteRights(
        dir.Path(), [&] { return ClampconvApp(program).Run(std::vector<std::string>{b}); },
        ClampconvApp::kExitNotSaved, {kClampconvNotSavedText}));
    EXPECT_EQ(vq::ReadWholeFile(dir.File("Clampconv.hld")), before);
}

// A holder file that is there but cannot be read is not replaced by this run's holders alone.
TEST_F(ClampconvRun, UnreadableHolderFileIsNotReplaced) {
    // The content only has to be recognisable afterwards; the run never gets to read it.
    ASSERT_TRUE(vq::WriteFileAtomically(dir.File("Clampconv.hld"), "precious"));
    ASSERT_EQ(::chmod(dir.File("Clampconv.hld").c_str(), 0), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    const std::string b = Shape("B.txt", kNarrowing);
    const pid_t pid = ::fork();
    // The child reports through its exit status: 0 for the expected outcome, 1 for another code or
    // message, 2 if it could not give up root. It leaves by _exit so that it neither carries on
    // with the tests nor destroys the fixture it shares with the parent.
    if (pid == 0) {
        // Root reads any file: the child gives its rights up first.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        // The child collects its messages itself, because whatever it recorded in its copy of ctx
        // would be lost to the parent.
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
    // WEXITSTATUS means something only after a normal exit, so a child ended by a signal fails
    // here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Mode 0644 was set again just before, since a user other than root could not read the file
    // back otherwise.
    EXPECT_EQ(vq::ReadWholeFile(dir.File("Clampconv.hld")), "precious");
}

// The program itself, copied into a folder of its own: no display, so its message goes to
// standard error, and the files appear beside it.
TEST_F(ClampconvRun, ProgramRunsWithoutADisplayAndWritesBesideItself) {
    const char* display = std::getenv("DISPLAY");
    // Copied into a string because the pointer from getenv need not stay valid once the variable
    // is removed.
    const std::string savedDisplay = display ? display : "";
    ::unsetenv("DISPLAY");
    // The program writes beside itself, so it has to be copied into the test's folder to keep its
    // output there.
    std::filesystem::copy_file(VARNQUIL_CLAMPCONV_PROGRAM, program);
    const std::string a = Shape("A.txt", kWidening);
    EXPECT_EQ(vq::RunProgram({program, a}, 60000), ClampconvApp::kExitDone);
    EXPECT_EQ(RowsOf("A"), (Rows{{0, 20}, {20, 20}, {20, 30}, {50, 30}}));
    EXPECT_TRUE(vq::FileExists(dir.File("Clampconv.tld")));
    std::filesystem::remove(dir.File("Clampconv.hld"));
    // A folder under the holder file's name blocks saving even for root, which a change of mode
    // would not.
    ASSERT_TRUE(std::filesystem::create_directory(dir.File("Clampconv.hld")));
    EXPECT_EQ(vq::RunProgram({program, a}, 60000), ClampconvApp::kExitNotSaved);
    if (display) ::setenv("DISPLAY", savedDisplay.c_str(), 1);
}

// The program itself given only files that give no holder: it names them on standard error,
// ends with exit code 2 and writes nothing beside itself.
TEST_F(ClampconvRun, ProgramNamesTheFilesThatGaveNoHolderAndEndsWithTwo) {
    vqtest::ScopedEnv noDisplay("DISPLAY", "");
    ::unsetenv("DISPLAY");
    std::filesystem::copy_file(VARNQUIL_CLAMPCONV_PROGRAM, program);
    // A file of zero bytes gets the same reason as one with comments only.
    const std::string empty = Shape("E.txt", "");
    const std::string missing = dir.File("missing.txt");
    // The last argument names the file that receives standard error.
    EXPECT_EQ(vq::RunProgram({program, missing, empty}, 60000, {}, dir.File("stderr.txt")),
              ClampconvApp::kExitNoHolder);
    const std::string printed = vq::ReadWholeFile(dir.File("stderr.txt")).value_or("");
    // Searched for and not compared whole, so other output on standard error does no harm. Unlike
    // the message text in the tests above, the last entry ends with a line break here.
    EXPECT_NE(printed.find(std::string(kClampconvNoHolderText) + "\n\n" + kPassedOver +
                           "ファイルが見つかりません。\n[ " + missing + " ]\n" + kNoPoint + "[ " +
                           empty + " ]\n"),
              std::string::npos)
        << printed;
    EXPECT_FALSE(vq::FileExists(dir.File("Clampconv.hld")));
    EXPECT_FALSE(vq::FileExists(dir.File("Clampconv.tld")));
}

}  // namespace
