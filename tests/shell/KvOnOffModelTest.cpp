/*
 * Tests the logic behind the on/off panel without any window: mapping list entries to processes,
 * drawing one process alone, and naming the work file of a state. The programs are a fake whose
 * processes have a file name or an empty one, and which records what is written or shown.
 * Processes count from 0 in the calls but from 1 in the list texts.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/panels/KvOnOffModel.h"

namespace {

// Processes by number from 0, each with a file or without a program.
class FakePrograms : public KvOnOffPrograms {
public:
    explicit FakePrograms(int count) : files(static_cast<std::size_t>(count)) {}
    int ProcessCount() const override { return static_cast<int>(files.size()); }
    bool IsLoaded(int p) const override { return !files[static_cast<std::size_t>(p)].empty(); }
    std::string FileName(int p) const override { return files[static_cast<std::size_t>(p)]; }
    void SetShown(int p, bool on) override {
        if (on)
            shown.insert(p);
        else
            shown.erase(p);
    }
    void WriteToolChoices(int p, const KvOnOffToolChoices& c) override { written[p] = c; }
    bool IsShown(int p) const override { return shown.count(p) > 0; }
    // Shares one set with SetShown, so a process counts as drawn after whichever call came last.
    void SetOriginalShown(int p, bool on) override { SetShown(p, on); }

    std::vector<std::string> files;
    std::set<int> shown;
    std::map<int, KvOnOffToolChoices> written;
};

TEST(KvOnOffModelTest, TheToolPageWritesIntoTheProcessOfTheEntryAcrossAGap) {
    FakePrograms programs(300);
    programs.files[0] = "a.nc";
    programs.files[2] = "c.nc";  // process 2 (the second) is empty
    programs.files[249] = "z.nc";
    KvOnOffToolEntries entries;
    // Processes without a program get no entry, so positions and process numbers drift apart:
    // entry 1 is process 2, shown as [3]. Either lookup answers -1 when there is no match, as for
    // the empty process 1 or position 3 of three entries.
    entries.Fill(programs);
    EXPECT_EQ(entries.Texts(), (std::vector<std::string>{"[1] a.nc", "[3] c.nc", "[250] z.nc"}));
    EXPECT_EQ(entries.ProcessOf(1), 2);
    EXPECT_EQ(entries.EntryOf(249), 2);
    EXPECT_EQ(entries.EntryOf(1), -1);
    EXPECT_EQ(entries.ProcessOf(3), -1);

    KvOnOffToolChoices choices;
    choices.toolName = "BALL-6.0";
    choices.holderChange = true;
    choices.holderName = "BT40-H1";
    EXPECT_EQ(entries.WriteChoices(programs, 1, choices), 2);
    EXPECT_EQ(entries.WriteChoices(programs, 2, choices), 249);
    // Checked before the lookup below, because operator[] on a map would itself add a missing
    // entry.
    ASSERT_EQ(programs.written.size(), 2u);
    EXPECT_EQ(programs.written[2].holderName, "BT40-H1");
    EXPECT_EQ(programs.written.count(1), 0u);  // the list position is not the process
    EXPECT_EQ(entries.WriteChoices(programs, 5, choices), -1);
}

TEST(KvOnOffModelTest, OneProcessModeLeavesOnlyThatProcessDrawnOnEveryTab) {
    FakePrograms programs(300);
    for (int p : {0, 4, 120, 249}) programs.files[static_cast<std::size_t>(p)] = "p.nc";
    // Process 4 starts undrawn and three others drawn, so the call has to switch on as well as
    // off, up to process 249.
    programs.shown = {0, 120, 249};
    KvShowOnlyProcess(programs, 4);
    EXPECT_EQ(programs.shown, (std::set<int>{4}));
    KvShowOnlyProcess(programs, 249);
    EXPECT_EQ(programs.shown, (std::set<int>{249}));
}

TEST(KvOnOffModelTest, WorkStatesAreTheNumberedWorkFiles) {
    // The state after a process is the state before the next one: reference 2 gives 02 before and
    // 03 after. State 0 is the plain file without a number.
    struct Case {
        int reference;
        bool after;
        const char* file;
    } cases[] = {
        {2, true, "/p/work-03.zmp"},
        {2, false, "/p/work-02.zmp"},
        {0, false, "/p/work.zmp"},
        {0, true, "/p/work-01.zmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KvWorkStateFile("/p/work.zmp", c.reference, c.after), c.file)
            << c.reference << c.after;
}

}  // namespace
