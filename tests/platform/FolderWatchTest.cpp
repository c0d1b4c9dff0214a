/*
 * Tests a folder watch and a timer queue, both of which are asked for news and do not call back on
 * their own. TakeChange reports what has happened since the last call and clears it, so the pairs
 * of calls expect true and then false. The timer tests pass made-up times to RunDue, so nothing
 * has to sleep.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/FileIo.h"
#include "platform/FolderWatch.h"
#include "platform/Timer.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace vq;

TEST(FolderWatch, ReportsEntriesThatComeChangeAndGoOncePerChange) {
    vqtest::TempFolder dir;
    FolderWatch watch;
    ASSERT_TRUE(watch.Open(dir.Path()));
    EXPECT_FALSE(watch.TakeChange());

    ASSERT_TRUE(WriteFileAtomically(dir.File("a.req"), "FILE = x"));
    // An atomic write touches the folder more than once, with a temporary and then the target, yet
    // one call takes all of it.
    EXPECT_TRUE(watch.TakeChange());
    EXPECT_FALSE(watch.TakeChange());

    std::FILE* f = std::fopen(dir.File("a.req").c_str(), "ab");
    ASSERT_TRUE(f);
    std::fputs("\n", f);
    std::fclose(f);
    EXPECT_TRUE(watch.TakeChange());

    ASSERT_EQ(std::rename(dir.File("a.req").c_str(), dir.File("a.end").c_str()), 0);
    EXPECT_TRUE(watch.TakeChange());
    EXPECT_FALSE(watch.TakeChange());
}

// Other machines' changes on a share come without events; the folder's time shows them.
TEST(FolderWatch, ReportsAChangedFolderTimeWithoutEvents) {
    vqtest::TempFolder dir;
    FolderWatch watch;
    ASSERT_TRUE(watch.Open(dir.Path()));
    // The new time lies far in the past, so any difference has to count, not just a later time.
    const timespec times[2] = {{1000000, 0}, {1000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.Path().c_str(), times, 0), 0);
    EXPECT_TRUE(watch.TakeChange());
    EXPECT_FALSE(watch.TakeChange());
}

TEST(FolderWatch, FolderThatIsMissingOrGoneCannotBeWatched) {
    vqtest::TempFolder dir;
    FolderWatch watch;
    EXPECT_FALSE(watch.Open(dir.File("missing")));
    EXPECT_FALSE(watch.IsOpen());
    ASSERT_TRUE(WriteFileAtomically(dir.File("file"), "x"));
    EXPECT_FALSE(watch.Open(dir.File("file")));

    ASSERT_TRUE(CreateFolders(dir.File("gone")));
    ASSERT_TRUE(watch.Open(dir.File("gone")));
    ASSERT_EQ(::rmdir(dir.File("gone").c_str()), 0);
    // The removal of the watched folder itself is reported as a change.
    EXPECT_TRUE(watch.TakeChange());
}

TEST(TimerQueue, RunsDueTimersOncePerPeriodUntilKilled) {
    TimerQueue timers;
    int ticks = 0;
    const auto start = TimerQueue::Clock::now();
    const int id = timers.SetTimer(1000, [&] { ++ticks; });
    EXPECT_NE(id, 0);
    EXPECT_EQ(timers.MillisecondsToNext(start + std::chrono::seconds(2)), 0);
    EXPECT_GT(timers.MillisecondsToNext(start), 900);

    timers.RunDue(start);
    EXPECT_EQ(ticks, 0);
    // Five whole periods have passed by then, but the timer runs once.
    const auto late = start + std::chrono::milliseconds(5500);
    timers.RunDue(late);  // missed periods are not made up
    EXPECT_EQ(ticks, 1);
    timers.RunDue(late);
    EXPECT_EQ(ticks, 1);
    // One period after the late run the timer is due again, so the delay does not stop it.
    timers.RunDue(late + std::chrono::seconds(1));
    EXPECT_EQ(ticks, 2);

    timers.KillTimer(id);
    timers.RunDue(late + std::chrono::seconds(10));
    EXPECT_EQ(ticks, 2);
    // With no timer left the answer is -1, distinct from 0, which means that one is due now.
    EXPECT_EQ(timers.MillisecondsToNext(), -1);
}

TEST(TimerQueue, TickMayKillItsOwnTimer) {
    TimerQueue timers;
    int ticks = 0;
    int id = 0;
    // The tick captures id by reference because SetTimer returns it only after the lambda exists;
    // by the time RunDue calls the tick, it is set.
    id = timers.SetTimer(1, [&] {
        ++ticks;
        timers.KillTimer(id);
    });
    const auto later = TimerQueue::Clock::now() + std::chrono::seconds(1);
    timers.RunDue(later);
    timers.RunDue(later + std::chrono::seconds(1));
    EXPECT_EQ(ticks, 1);
}

}  // namespace
