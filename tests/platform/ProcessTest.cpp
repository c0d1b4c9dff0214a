/*
 * Starts real programs and checks how they are run, waited for and ended. Many tests drive a
 * helper program whose first argument picks what it does, such as echo, exit, say or sleep; others
 * write small shell scripts into a temporary folder. Results come back through exit codes, files
 * and process ids. Where a test waits for a file to fill, it polls up to a deadline, so the loop
 * ends even if the output does not come.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "platform/FileIo.h"
#include "platform/NumberText.h"
#include "platform/Process.h"
#include "tests/support/ProcessState.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace vq;

const std::string kProbe = std::string(VARNQUIL_TEST_HELPER_DIR) + "/ProcessProbe";

TEST(Process, PassesArgumentsWithSpacesAndQuotesUnchanged) {
    vqtest::TempFolder dir;
    const std::string out = dir.File("args.txt");
    // A shell that saw this unquoted would split it at the blanks, strip the quotes, run the
    // $(...) part and end the command at the semicolon. The empty last argument accounts for the
    // second newline expected below.
    const std::string tricky = "a b \"c\" 'd' $(echo e) ; f";
    EXPECT_EQ(RunProgram({kProbe, "echo", out, tricky, ""}, 10000), 0);
    EXPECT_EQ(ReadWholeFile(out), tricky + "\n\n");
}

TEST(Process, ReportsExitCodes) {
    for (int code : {0, 3}) {
        EXPECT_EQ(RunProgram({kProbe, "exit", std::to_string(code)}, 10000), code);
    }
}

// A program whose lines are no messages of ours (an outside converter's) writes them into the
// file named for them, standard output and error both, and not into ours.
TEST(Process, AChildsOutputGoesIntoTheFileNamedForIt) {
    vqtest::TempFolder dir;
    const std::string out = dir.File("output.txt");
    // Older content shows that the file is replaced and not appended to.
    ASSERT_TRUE(WriteFileAtomically(out, "an older run's lines\n"));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunProgram({kProbe, "say", "convert a -> b", "a warning"}, 10000, {}, out), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::string written = ReadWholeFile(out).value_or("");
    EXPECT_NE(written.find("convert a -> b\n"), std::string::npos) << written;
    EXPECT_NE(written.find("a warning\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("older"), std::string::npos) << written;
}

TEST(Process, EndsAChildThatOutlivesItsTimeoutAndKeepsPumping) {
    ChildProcess child;
    ASSERT_TRUE(child.Start({kProbe, "sleep", "60000"}));
    int pumps = 0;
    auto start = std::chrono::steady_clock::now();
    // A wait that times out returns false and leaves the child running; ending it takes the
    // separate Terminate call.
    EXPECT_FALSE(child.Wait(200, [&] { ++pumps; }));
    EXPECT_TRUE(child.Running());
    child.Terminate();
    EXPECT_FALSE(child.Running());
    EXPECT_GT(pumps, 0);
    // The child would sleep for 60 seconds, so staying under 30 shows that it was cut short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(RunProgram({kProbe, "sleep", "60000"}, 100), -1);
}

// A script that leaves a helper of its own running, as converters started through a script do.
TEST(Process, EndingAChildOfItsOwnGroupEndsTheHelpersItStarted) {
    vqtest::TempFolder dir;
    const std::string script = dir.File("spawner.sh");
    const std::string pidFile = dir.File("helper.pid");
    // The script writes the process id of its background sleep to the file given as $1, then waits
    // for it, so the script is still there to be ended when Terminate is called.
    ASSERT_TRUE(WriteFileAtomically(script, "#!/bin/sh\nsleep 60 &\necho $! > \"$1\"\nwait\n"));
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);

    ChildProcess child;
    ASSERT_TRUE(child.Start({script, pidFile}, {}, true));
    int helper = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The file may be missing or still empty at first, so it is read again until it yields a
    // positive number.
    while (helper <= 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ScanInt(ReadWholeFile(pidFile).value_or(""), helper);
    }
    ASSERT_GT(helper, 0);
    // Without this check, a helper that had ended early would pass the last one too.
    EXPECT_TRUE(vqtest::IsProcessAlive(helper));
    child.Terminate();
    EXPECT_FALSE(child.Running());
    EXPECT_TRUE(vqtest::AllEnded({helper}));
}

TEST(Process, RefusesProgramsThatAreMissingOrNotExecutable) {
    vqtest::TempFolder dir;
    ASSERT_TRUE(WriteFileAtomically(dir.File("plain.txt"), "#!/bin/sh\nexit 0\n"));
    ChildProcess child;
    EXPECT_FALSE(child.Start({dir.File("plain.txt")}));
    EXPECT_FALSE(child.Start({dir.File("missing")}));
    EXPECT_FALSE(child.Start({"sh"}));  // no search of PATH
    EXPECT_FALSE(child.Start({}));
}

// A viewer started for the user runs on by itself: it is no child of ours to wait for.
TEST(Process, ADetachedProgramRunsWithItsArgumentsAndIsNoChildOfOurs) {
    vqtest::TempFolder dir;
    const std::string out = dir.File("detached.txt");
    const std::string tricky = "name with spaces; $(rm -rf x).txt";
    ASSERT_TRUE(StartDetached({kProbe, "echo", out, tricky}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ReadWholeFile(out) != tricky + "\n" && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(ReadWholeFile(out), tricky + "\n");
    // waitpid gives -1 when there are no children and 0 when some still run; a positive result
    // would mean an ended child was left to reap.
    EXPECT_LE(::waitpid(-1, nullptr, WNOHANG), 0) << "nothing is left for us to reap";

    EXPECT_FALSE(StartDetached({dir.File("missing")}));
    EXPECT_FALSE(StartDetached({"sh"}));
}

TEST(Process, ProgramsAreFoundInThePathFoldersOnlyByPlainName) {
    vqtest::TempFolder dir;
    const std::string tool = dir.File("vq-tool");
    ASSERT_TRUE(WriteFileAtomically(tool, "#!/bin/sh\nexit 0\n"));
    ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
    ASSERT_TRUE(WriteFileAtomically(dir.File("vq-plain"), "text"));
    // The first folder does not exist, so the search has to go on past it.
    vqtest::ScopedEnv path("PATH", "/nonexistent:" + dir.Path());
    EXPECT_EQ(FindProgramInPath("vq-tool"), tool);
    EXPECT_EQ(FindProgramInPath("vq-plain"), "") << "not executable";
    EXPECT_EQ(FindProgramInPath("../vq-tool"), "") << "names with a folder are not looked up";
    EXPECT_EQ(FindProgramInPath("missing-tool"), "");
}

}  // namespace
