// kill -9 at random moments of a batch run of a small project: afterwards every output of the
// run is the one of the last run or the complete new one, never cut, emptied or lost, and the
// error report of the last run stays whole until a complete one replaces it. A later run that
// ends cleans up what the killed ones left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "platform/FileIo.h"
#include "tests/shell/BatchRunFolder.h"
#include "tests/support/BatchRun.h"
#include "tests/support/CalcFixtureProject.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKills = 24;
constexpr int kMostRounds = 8 * kKills;

using Files = std::map<std::string, std::string>;

bool IsTemporary(const std::string& name) {
    return name.find(".tmp") != std::string::npos;
}

// Every file below the folder by its path inside it, with its bytes; temporaries apart.
Files FilesBelow(const std::string& folder, bool temporaries = false) {
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = fs::relative(entry.path(), folder).string();
        if (IsTemporary(name) != temporaries) continue;
        files[name] = vq::ReadWholeFile(entry.path().string()).value_or("<unreadable>");
    }
    return files;
}

// The bytes of an output with the date and time a run writes into its headers left out, so
// that two complete runs give the same.
std::string WithoutDates(const std::string& bytes) {
    static const std::regex kDate(
        R"(\d{4}/\d{2}/\d{2}[- ]\d{2}:\d{2}:\d{2}|DATE,\d+,\d+,\d+,\d+,\d+,\d+)");
    return std::regex_replace(bytes, kDate, "<date>");
}

class BatchKill : public testing::Test {
protected:
    BatchKill() { fixture_.Write(project_); }

    int Start() {
        return vqtest::StartWithoutDisplay({VARNQUIL_MAIN_PROGRAM, fixture_.ProjectPath()},
                                           folder_.File("stderr.txt"));
    }
    vqtest::BatchRun Wait(int pid) { return vqtest::WaitForRun(pid, folder_.File("stderr.txt")); }

    vqtest::BatchRunFolder folder_;
    vqtest::CalcFixture fixture_;
    std::string project_ = folder_.File("calc");
};

TEST_F(BatchKill, EveryOutputIsTheLastRunsOrTheCompleteNewOneAfterAKillAtAnyMoment) {
    const Files inputs = FilesBelow(project_);
    const vqtest::BatchRun complete = Wait(Start());
    ASSERT_EQ(complete.exitCode, 0) << complete.errors;

    // The new outputs, and the last run's in their place: each marked as old.
    Files fresh;
    Files old;
    for (const auto& [name, bytes] : FilesBelow(project_)) {
        if (inputs.contains(name)) {
            ASSERT_TRUE(bytes == inputs.at(name)) << name << " is an input the run changed";
            continue;
        }
        fresh[name] = WithoutDates(bytes);
        old[name] = "THE LAST RUN'S " + name + "\r\n";
    }
    ASSERT_TRUE(fresh.contains("job.htm")) << "the error report";
    ASSERT_TRUE(fresh.contains("job-OPT.csv")) << "the project report";

    // The kills fall at random moments up to a little past the shortest run seen: a run that
    // ended before its kill shows the runs have got quicker than the first (which paid for a cold
    // start), and the moments close in on its length. Rounds go on past kKills until enough
    // kills have landed during a run and one before the report was replaced, so that how busy
    // the machine is decides only how many rounds that takes.
    std::mt19937 random(20261213);
    double longest = 1.1 * complete.seconds;
    int killed = 0;
    int round = 0;
    std::map<std::string, int> keptOld;
    auto enough = [&] { return killed >= kKills / 2 && keptOld["job.htm"] > 0; };
    for (; round < kMostRounds && (round < kKills || !enough()); ++round) {
        for (const auto& [name, bytes] : old) {
            ASSERT_TRUE(vq::WriteFileAtomically(project_ + "/" + name, bytes));
        }
        const double moment = std::uniform_real_distribution<double>(0.0, longest)(random);
        const int pid = Start();
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::duration<double>(moment));
        ::kill(pid, SIGKILL);
        const vqtest::BatchRun run = Wait(pid);
        if (run.signal == SIGKILL) {
            ++killed;
        } else {
            ASSERT_EQ(run.exitCode, 0) << run.errors;
            longest = std::min(longest, 1.1 * moment);
        }

        const Files now = FilesBelow(project_);
        for (const auto& [name, bytes] : now) {
            SCOPED_TRACE(name + " after round " + std::to_string(round));
            if (inputs.contains(name)) {
                EXPECT_TRUE(bytes == inputs.at(name)) << "an input changed";
            } else if (!old.contains(name)) {
                ADD_FAILURE() << "a file no complete run makes";
            } else if (bytes == old.at(name)) {
                ++keptOld[name];
            } else {
                EXPECT_TRUE(WithoutDates(bytes) == fresh.at(name)) << "neither old nor complete";
            }
        }
        for (const auto& [name, bytes] : old) EXPECT_TRUE(now.contains(name)) << name << " lost";
    }
    // Enough kills must land while the program runs, or nothing was shown.
    EXPECT_GE(killed, kKills / 2);
    EXPECT_GT(keptOld["job.htm"], 0) << "no kill came before the report was replaced";
    std::printf(
        "a run takes %.2f s; %d of %d kills during the run; the last run's error report "
        "kept %d times\n",
        complete.seconds, killed, round, keptOld["job.htm"]);

    // A run to its end leaves the complete outputs and no temporary of the killed ones.
    const vqtest::BatchRun last = Wait(Start());
    ASSERT_EQ(last.exitCode, 0) << last.errors;
    for (const auto& [name, bytes] : FilesBelow(project_)) {
        if (!inputs.contains(name)) {
            EXPECT_TRUE(WithoutDates(bytes) == fresh.at(name)) << name;
        }
    }
    EXPECT_EQ(FilesBelow(project_, true), Files{});
}

}  // namespace
