/*
 * Checks the rules behind the calculation parameter editors without opening a dialog: which
 * controls a block enables, how feed limits are derived, and how edits are copied into project
 * steps. The first tests work on bare blocks and plain values. The step tests load slots from a
 * short program, apply a bulk change or a compact page, and look at both the stored values and the
 * active flag. User-facing step numbers start at 1 while project slots start at 0, so ranges shift
 * by one between input and check.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "nc/program/KvNCData.h"
#include "nc/program/KvNCLoad.h"
#include "nc/program/KvNCRunEnv.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "shell/panels/KvCalcParamEdits.h"
#include "tests/project/ProjectTestSupport.h"
#include "tests/support/TempFolder.h"

namespace I = KvCalcSetIds;

namespace {

// Puts the list into a map so that two results compare regardless of their order. If an id
// occurred twice, its last state would count.
std::map<int, bool> Enabled(const KvCalcSetData& block) {
    std::map<int, bool> states;
    for (auto [id, on] : CalcSetEnableStates(block)) states[id] = on;
    return states;
}

// Each switch of the block enables exactly its own fields: switching it on from the all-off
// block turns on these controls and no other.
TEST(KvCalcSetEnableTest, EachSwitchEnablesItsFields) {
    KvCalcSetData off;
    // The colour fields work the other way round: they are enabled when this is 0, so the all-off
    // block needs 1 here.
    off.ncAutocolor = 1;
    for (int* sw : {&off.calcToolUse, &off.optFeedUse, &off.optFeedMode, &off.optFeedOrig,
                    &off.optFeedOrigmin, &off.optFeedPer, &off.optFeedEdgeMode, &off.autoClearMode,
                    &off.addPath, &off.g00ToG01, &off.aircutMode, &off.addApproach, &off.cycleMode,
                    &off.cycleRefz, &off.cycleRChg, &off.cycleZChg}) {
        *sw = 0;
    }
    off.autoClearWork = 0;
    for (auto [id, on] : CalcSetEnableStates(off)) EXPECT_FALSE(on) << id;

    // The switches are pointers to members, so one row can be applied to any copy of the block.
    // The enabled list is complete: an id left out of it is expected to be off.
    struct Case {
        const char* name;
        std::vector<int KvCalcSetData::*> switches;
        std::vector<int> enabled;
    };
    // Some fields depend on more than one switch. The feed mode offers the absolute limits, the
    // percent switch swaps them for the percentages, and the two original-feed switches together
    // take both pairs away. A second-level switch does nothing alone: the edge feed needs the feed
    // mode, and the R value needs the cycle mode.
    const std::vector<Case> cases = {
        {"nothing switched on", {}, {}},
        {"CALC-TOOL-USE",
         {&KvCalcSetData::calcToolUse},
         {I::kCalcToolD, I::kCalcToolR, I::kCalcToolL}},
        {"OPT-FEED-USE", {&KvCalcSetData::optFeedUse}, {I::kBaseFeedEdit}},
        {"OPT-FEED-MODE",
         {&KvCalcSetData::optFeedMode},
         {I::kFeedPer, I::kFeedZero, I::kFeedOrig, I::kFeedOrigMin, I::kMaxFeed, I::kMinFeed,
          I::kEdgeMode}},
        {"OPT-FEED-MODE with %",
         {&KvCalcSetData::optFeedMode, &KvCalcSetData::optFeedPer},
         {I::kFeedPer, I::kFeedZero, I::kFeedOrig, I::kFeedOrigMin, I::kMaxPercent, I::kMinPercent,
          I::kEdgeMode}},
        {"OPT-FEED-MODE bounded by the original",
         {&KvCalcSetData::optFeedMode, &KvCalcSetData::optFeedOrig, &KvCalcSetData::optFeedOrigmin},
         {I::kFeedPer, I::kFeedZero, I::kFeedOrig, I::kFeedOrigMin, I::kEdgeMode}},
        {"edge deceleration",
         {&KvCalcSetData::optFeedMode, &KvCalcSetData::optFeedEdgeMode},
         {I::kFeedPer, I::kFeedZero, I::kFeedOrig, I::kFeedOrigMin, I::kMaxFeed, I::kMinFeed,
          I::kEdgeMode, I::kEdgeFeed}},
        {"edge switch alone", {&KvCalcSetData::optFeedEdgeMode}, {}},
        {"AUTO-CLEAR-MODE",
         {&KvCalcSetData::autoClearMode},
         {I::kClearUp, I::kClearSpace, I::kClearPath, I::kClearWork, I::kClearArea}},
        {"ADD-PATH",
         {&KvCalcSetData::addPath},
         {I::kClearSpace, I::kClearPath, I::kClearWork, I::kClearArea, I::kAddMax, I::kAddCut,
          I::kMinAircut, I::kAppLen}},
        {"G00-TO-G01", {&KvCalcSetData::g00ToG01}, {I::kG00Space, I::kG00Feed}},
        {"AIRCUT-MODE",
         {&KvCalcSetData::aircutMode},
         {I::kFeedZero, I::kMinAircut, I::kAircutRest, I::kAppLen, I::kAppFeed, I::kG01Clear}},
        {"ADD-APPROACH", {&KvCalcSetData::addApproach}, {I::kAppFeed}},
        {"CYCLE-MODE",
         {&KvCalcSetData::cycleMode},
         {I::kRefWork, I::kRefPrevG, I::kRChg, I::kZChg}},
        {"CYCLE-REFZ",
         {&KvCalcSetData::cycleMode, &KvCalcSetData::cycleRefz},
         {I::kRefWork, I::kRefPrevG, I::kRefG, I::kRChg, I::kZChg}},
        {"R and Z changes",
         {&KvCalcSetData::cycleMode, &KvCalcSetData::cycleRChg, &KvCalcSetData::cycleZChg},
         {I::kRefWork, I::kRefPrevG, I::kRChg, I::kRVal, I::kZChg, I::kZVal}},
        {"R change without cycles", {&KvCalcSetData::cycleRChg}, {}},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the switches of one row from leaking into the next.
        KvCalcSetData block = off;
        for (auto sw : c.switches) block.*sw = 1;
        std::map<int, bool> expected;
        // Starts from every id the function reports, all false, and then raises the listed ones.
        // Comparing whole maps also catches an id that is missing or reported only in some states.
        for (auto [id, on] : CalcSetEnableStates(off)) expected[id] = false;
        for (int id : c.enabled) expected[id] = true;
        EXPECT_EQ(Enabled(block), expected) << c.name;
    }

    KvCalcSetData manual = off;
    manual.ncAutocolor = 0;
    const auto colours = Enabled(manual);
    // at() throws for an absent id, so a control that is no longer reported fails the test instead
    // of reading as disabled.
    EXPECT_TRUE(colours.at(I::kColFeed0) && colours.at(I::kColFeed1) && colours.at(I::kColFeed2));

    KvCalcSetData area = off;
    area.autoClearMode = 1;
    // The free work clearance field needs the value 2 here; the AUTO-CLEAR-MODE case above, with
    // 0, leaves kClearSpxy off.
    area.autoClearWork = 2;
    EXPECT_TRUE(Enabled(area).at(I::kClearSpxy));
}

// The base feed follows the step's programmed feed unless the reference feed is switched on (or
// a tool is edited), and the limits follow the percentages of it.
TEST(KvCalcSetEnableTest, FeedLimitsFollowTheBaseFeed) {
    // The first two lines are the inputs, the last one the expected base feed and limits.
    struct Case {
        bool stepMode;
        int use, orig, maxp;
        int base, max, min;
    };
    // With 150 and 50 percent, a step's own feed of 1000 gives 1500 and 500. The reference feed of
    // 2000 gives 3000 and 1000, either because it is switched on or because no step is edited. The
    // original-feed switch holds the maximum at the base, 1000, while the minimum stays 500. A
    // maximum percentage of 0 leaves both limits as they were, even though the minimum percentage
    // is 50.
    for (const Case& c :
         {Case{true, 0, 0, 150, 1000, 1500, 500}, Case{true, 1, 0, 150, 2000, 3000, 1000},
          Case{false, 0, 0, 150, 2000, 3000, 1000}, Case{true, 0, 1, 150, 1000, 1000, 500},
          Case{true, 0, 0, 0, 1000, 7, 7}}) {
        KvCalcSetData block;
        block.optFeedPer = 1;
        block.optFeedOrigcut = 1000;
        block.optFeedBase = 2000;
        block.optFeedUse = c.use;
        block.optFeedOrig = c.orig;
        block.optFeedMaxp = c.maxp;
        block.optFeedMinp = 50;
        // 7 is a marker that none of the percentages produces, so it shows that a limit was not
        // written.
        block.optFeedMax = block.optFeedMin = 7;
        EXPECT_EQ(RefreshEditorFeeds(block, c.stepMode), c.base);
        EXPECT_EQ(block.optFeedMax, c.max) << c.base << " " << c.maxp;
        EXPECT_EQ(block.optFeedMin, c.min) << c.base << " " << c.maxp;
    }
}

TEST(KvHeadRangeTest, RangesOutside1To300OrReversedAreRefused) {
    // Without the range switch the two numbers are ignored: 0 and 0 would be refused otherwise,
    // yet the result is all 300 slots. With it, number 14 becomes slot 13.
    EXPECT_EQ(HeadSlotRange(false, 0, 0), (std::pair{0, 299}));
    EXPECT_EQ(HeadSlotRange(true, 1, 300), (std::pair{0, 299}));
    EXPECT_EQ(HeadSlotRange(true, 14, 14), (std::pair{13, 13}));
    // Too low at the start, too high at the end, reversed, and both ends too high.
    for (auto [first, last] :
         {std::pair{0, 5}, std::pair{5, 301}, std::pair{5, 3}, std::pair{301, 301}}) {
        EXPECT_EQ(HeadSlotRange(true, first, last), std::nullopt) << first << ".." << last;
    }
}

TEST(KvHeadRangeTest, EraseEntryClearsAndLongNamesStayValidText) {
    // Picking the erase entry yields an empty name; other entries pass through unchanged.
    EXPECT_EQ(HeadNameFromList("ヘッド名消去", "ヘッド名消去"), "");
    EXPECT_EQ(HeadNameFromList("HEAD-A", "ヘッド名消去"), "HEAD-A");
    std::string longName;
    for (int i = 0; i < 50; ++i) longName += "ヘ";  // 150 bytes
    const std::string cut = HeadNameFromList(longName, "ヘッド名消去");
    // Each character takes three bytes, so the longest valid cut within 127 bytes is 126, or 42
    // characters. A cut at 127 would split a character, and the conversion to CP932 below would
    // fail.
    EXPECT_LE(cut.size(), 127u);
    EXPECT_EQ(cut.size() % 3, 0u);
    EXPECT_TRUE(vq::Utf8ToCp932(cut).has_value());
}

// Steps of a project: slots are loaded from a short program so that they count as loaded.
class KvCalcStepsTest : public ::testing::Test, public vqtest::ProjectFixture {
protected:
    KvCalcStepsTest() {
        project.emplace(Env());
        project->Reset();
        const std::string path = folder.File("s.nc");
        EXPECT_TRUE(vq::WriteFileAtomically(
            path, *vq::Utf8ToCp932("G90 G00 X0 Y0 Z20.\r\nG01 Z0 F500\r\nX10.\r\n")));
        program = path;
    }
    // Fills one slot and clears its active flag, so that the tests can tell whether the call under
    // test set it.
    KvNCData& Load(int slot) {
        KvNCData& step = project->Process(slot);
        EXPECT_GE(LoadProgram(step, project->NCRunEnv(), program, slot, -1, 10, 0), 1);
        step.flags.active = 0;
        project->processCount = std::max(project->processCount, slot + 1);
        return step;
    }

    vqtest::TempFolder folder;
    std::optional<KvProject> project;
    std::string program;
};

TEST_F(KvCalcStepsTest, BulkChangeCopiesOnlyFlaggedKeysIntoTheRange) {
    for (int slot = 1; slot <= 6; ++slot) Load(slot);
    // Slot 3 lies inside the changed range. Exclusion does not stop the values from being copied,
    // it only keeps the step from being switched on.
    project->Process(3).flags.excluded = 1;
    // One copy can stand for all six slots because they were loaded from the same program.
    const KvCalcSetData before = project->Process(2).calc;

    KvCalcSetData block;
    block.optFeedMax = 4321;
    block.optFeedMaxp = 77;
    block.toolzTol = 0.5;  // not flagged
    block.optFeedZero.SetText("$F*2");
    KvCalcChangeFlags flags{};
    // One flag can cover several keys: 10 carries both optFeedMax and optFeedMaxp, which is why 77
    // arrives without a flag of its own.
    flags[10] = 1;  // "最大値 (F値)"
    flags[9] = 1;   // "ゼロカット速度 (F値)"
    ASSERT_EQ(ApplyBulkChange(*project, block, flags, KvBulkRange::kSteps, 3, 5),
              KvBulkChangeResult::kChanged);

    for (int slot = 1; slot <= 6; ++slot) {
        const KvNCData& step = project->Process(slot);
        // Steps 3 to 5 are slots 2 to 4; the slots on either side check that neither end is off by
        // one.
        const bool inRange = slot >= 2 && slot <= 4;  // steps 3..5
        EXPECT_EQ(step.calc.optFeedMax, inRange ? 4321 : before.optFeedMax) << slot;
        EXPECT_EQ(step.calc.optFeedMaxp, inRange ? 77 : before.optFeedMaxp) << slot;
        EXPECT_EQ(step.calc.optFeedZero.Text(), inRange ? "$F*2" : before.optFeedZero.Text())
            << slot;
        EXPECT_EQ(step.calc.toolzTol, before.toolzTol) << slot;
        EXPECT_EQ(step.flags.active, inRange && slot != 3 ? 1 : 0) << slot;
    }
}

TEST_F(KvCalcStepsTest, BulkChangeRefusesWithoutChangingAnything) {
    KvCalcSetData block;
    block.optFeedMax = 4321;
    KvCalcChangeFlags flags{};
    flags[10] = 1;
    // No slot is loaded yet, so even a flagged block and the full range are refused.
    EXPECT_EQ(ApplyBulkChange(*project, block, flags, KvBulkRange::kAll, 1, 1),
              KvBulkChangeResult::kNoPrograms);

    Load(2);
    // Far from slot 2, so that a later range can reach this one and leave the other alone.
    Load(255);
    const int oldMax = project->Process(2).calc.optFeedMax;
    // A reversed range and a start below 1 are both refused, and so is a valid range with no flag
    // set. Slot 2 must come out of all three calls untouched.
    EXPECT_EQ(ApplyBulkChange(*project, block, flags, KvBulkRange::kSteps, 5, 3),
              KvBulkChangeResult::kBadRange);
    EXPECT_EQ(ApplyBulkChange(*project, block, flags, KvBulkRange::kSteps, 0, 3),
              KvBulkChangeResult::kBadRange);
    EXPECT_EQ(ApplyBulkChange(*project, block, KvCalcChangeFlags{}, KvBulkRange::kAll, 1, 1),
              KvBulkChangeResult::kNothingFlagged);
    EXPECT_EQ(project->Process(2).calc.optFeedMax, oldMax);
    EXPECT_EQ(project->Process(2).flags.active, 0);

    // Steps 250 to 260 are slots 249 to 259, of which only 255 is loaded. Empty slots in the
    // range, or an end past the last loaded step, do not make the call fail.
    EXPECT_EQ(ApplyBulkChange(*project, block, flags, KvBulkRange::kSteps, 250, 260),
              KvBulkChangeResult::kChanged);
    EXPECT_EQ(project->Process(255).calc.optFeedMax, 4321);
    EXPECT_EQ(project->Process(2).calc.optFeedMax, oldMax);
}

TEST(KvCalcChangeButtonsTest, EveryKeyOfTheButtonsExists) {
    ASSERT_EQ(CalcChangeButtons().size(), 37u);
    for (const KvCalcChangeButton& b : CalcChangeButtons()) {
        for (const char* key : b.keys) {
            // A button with fewer keys than its array has room for leaves the rest null.
            if (key) {
                EXPECT_NE(KvCalcSetData::FindKey(key), nullptr) << b.caption << " " << key;
            }
        }
    }
}

TEST_F(KvCalcStepsTest, CompactColumnRoundsAndKeepsUnchangedExpressions) {
    KvNCData& step = Load(0);
    step.calc.optFeedMaxp = 120;
    step.calc.optFeedZero.SetValue(300, "$F/2");

    // The return value tells whether the step changed. 120.00005 counts as the stored 120, while
    // 149.6 is a change and is kept as the integer 150.
    EXPECT_FALSE(StoreMiniColumnValue(step.calc, 2, 120.00005));
    EXPECT_TRUE(StoreMiniColumnValue(step.calc, 2, 149.6));
    EXPECT_EQ(step.calc.optFeedMaxp, 150);

    // The comparison is with the value of the expression, not its text. An equal 300 keeps "$F/2",
    // whereas 450 replaces the text and the value together.
    EXPECT_FALSE(StoreMiniColumnValue(step.calc, 4, 300));
    EXPECT_EQ(step.calc.optFeedZero.Text(), "$F/2");
    EXPECT_TRUE(StoreMiniColumnValue(step.calc, 4, 450));
    EXPECT_EQ(step.calc.optFeedZero.Text(), "450");
    EXPECT_EQ(step.calc.optFeedZero.value, 450);

    // This column keeps its fraction, unlike the percentage above.
    EXPECT_TRUE(StoreMiniColumnValue(step.calc, 5, 6.25));
    EXPECT_DOUBLE_EQ(MiniColumnValue(step.calc, 5), 6.25);
    // A column choice outside the list falls back to the first entry.
    EXPECT_EQ(MiniColumnChoice(9), 0);
    EXPECT_EQ(MiniColumnChoice(7), 7);
}

TEST_F(KvCalcStepsTest, CompactPageStoresIntoItsStepsAndSwitchesThemOn) {
    Load(10);
    Load(11);
    KvMiniPage rows;
    // Page 1 covers slots 10 to 19, so rows 0 and 1 are the loaded steps and row 2 is the empty
    // slot 12.
    rows.page = 1;
    rows.choice = 2;
    LoadMiniPage(*project, rows);
    EXPECT_EQ(rows.values[2], 0);  // not loaded

    const KvCalcSetData unloaded = project->Process(12).calc;
    rows.values[0] = 149.6;               // changed value
    // Flips whatever was loaded. Row 1 keeps its value, so its active flag shows that a changed
    // switch alone is enough to turn a step on.
    rows.aircut[1] = 1 - rows.aircut[1];  // changed switch
    rows.values[2] = 55;                  // empty slot
    StoreMiniPage(*project, rows);
    EXPECT_EQ(project->Process(10).calc.optFeedMaxp, 150);
    EXPECT_EQ(project->Process(10).flags.active, 1);
    EXPECT_EQ(project->Process(11).flags.active, 1);
    EXPECT_EQ(project->Process(12).calc.optFeedMaxp, unloaded.optFeedMaxp);

    // Reads back through a fresh page, so the values must have come from the project and not from
    // the edited rows.
    KvMiniPage again;
    again.page = 1;
    again.choice = 2;
    LoadMiniPage(*project, again);
    EXPECT_EQ(again.values[0], 150);
    EXPECT_EQ(again.aircut[1], rows.aircut[1]);
}

TEST_F(KvCalcStepsTest, SnapshotUndoesWhatWasStoredMeanwhile) {
    KvNCData& step = Load(4);
    step.calc.toolzTol = 0.02;
    // Taken after the tolerance is 0.02 and while active is still 0; both the block and the flag
    // must return to this state.
    const KvCalcStepSnapshot snapshot(step);
    step.calc.toolzTol = 0.3;
    step.flags.active = 1;
    snapshot.Restore(step);
    EXPECT_EQ(step.calc.toolzTol, 0.02);
    EXPECT_EQ(step.flags.active, 0);
}

}  // namespace
