// The display flags and NC display mode with the status texts that name them.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/KvParam.h"
#include "shell/view/KvDisplayState.h"

namespace {

class KvDisplayStateTest : public ::testing::Test {
protected:
    // Declared before state, which is built on it. The tests change cadWork after construction and
    // expect state to follow.
    KvParam settings{KvParam::DefaultsOnly{}};
    // Holds the latest text per pane number: 1 for the work display, 2 for the NC mode.
    std::map<int, std::string> panes;
    KvDisplayState state{settings,
                         [this](int pane, const std::string& text) { panes[pane] = text; }};
};

TEST_F(KvDisplayStateTest, NcModeTexts) {
    struct Case {
        int mode;
        int errors;
        int stored;
        const char* text;
    };
    // The rows share one state, so their order matters. Bits 1 and 2 choose the programs, 4 and 8
    // the moves. Mode 1 names no moves, so the 8 left by the row before is added and 9 is stored.
    const Case cases[] = {
        {13, 0, 13, "元 NC 表示"},
        {2 | 4, 0, 6, "最適化 NC 表示(G00)"},
        {3 | 8, 1, 11, "元＋最適化 NC 表示(G01)＋エラー"},
        {1, 0, 9, "元 NC 表示(G01)"},  // filter kept from the previous mode
        {0, 1, 8, ""},                 // no programs: empty, even with errors shown
    };
    for (const Case& c : cases) {
        state.errors = c.errors;
        state.SetNcMode(c.mode);
        EXPECT_EQ(state.ncMode, c.stored) << c.mode;
        EXPECT_EQ(panes[2], c.text) << c.mode;
    }
}

TEST_F(KvDisplayStateTest, CyclesAndTheProductWithoutCadWork) {
    settings.cadWork = 1;
    const char* const shapes[] = {"加工ワーク", "製品形状", "製品形状＋加工ワーク", ""};
    for (const char* text : shapes) {
        state.CycleWorkDisplay();
        EXPECT_EQ(panes[1], text);
    }
    settings.cadWork = 0;
    // Four steps are a full round of the cycle above, so the product would show up if it were
    // still offered.
    for (int i = 0; i < 4; ++i) {
        state.CycleWorkDisplay();
        EXPECT_EQ(state.flags & KvDisplayState::kProduct, 0);
        EXPECT_EQ(panes[1].find("製品"), std::string::npos);
    }
    // Asking for the product directly is no way round cadWork: its bit is dropped and the other
    // bit kept.
    state.SetToolMode(KvDisplayState::kProduct | KvDisplayState::kNcPaths, true);
    EXPECT_EQ(state.flags & KvDisplayState::kProduct, 0);
    EXPECT_NE(state.flags & KvDisplayState::kNcPaths, 0);

    // 13 is 1 + 4 + 8, the original program with all moves; argument 1 then steps through the move
    // filters.
    state.ncMode = 13;
    state.CycleNcDisplay(1);
    EXPECT_EQ(state.MoveFilter(), KvDisplayState::kCuttingOnly);
    state.CycleNcDisplay(1);
    EXPECT_EQ(state.MoveFilter(), KvDisplayState::kRapidOnly);
    state.CycleNcDisplay(1);
    EXPECT_EQ(state.MoveFilter(), KvDisplayState::kAllMoves);
    // Argument 0 steps the choice of programs instead; from the original alone, three steps arrive
    // at none.
    state.CycleNcDisplay(0);
    state.CycleNcDisplay(0);
    state.CycleNcDisplay(0);
    EXPECT_EQ(state.Programs(), 0);
    EXPECT_EQ(panes[2], "");
}

}  // namespace
