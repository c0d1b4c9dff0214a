/*
 * Checks the bookkeeping that ties sub-program calls to the programs they enter, and the ranges of
 * numbers that count as built in. A call waits with its caller, mode, tool and position until
 * AddProgram registers the number it names; that step takes the waiting calls out, hands back mode
 * and tool, and keeps the position for the start and call point lookups. The order therefore
 * matters: a call added after its program is registered no longer sets the start. The built-in
 * ranges live apart from calls and programs, and Clear leaves them alone.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "foundation/KvMachineGeneral.h"
#include "nc/program/KvNCState.h"
#include "nc/program/KvSubProRegistry.h"
#include "tests/support/TestContext.h"

namespace {

using Ranges = std::vector<KvSubProRegistry::Range>;

// A fresh registry for each list keeps one case's ranges out of the next.
Ranges RangesOf(const std::string& list) {
    KvSubProRegistry registry;
    registry.SetBuiltinList(list);
    return registry.Ranges();
}

// A number without a dash is a range of one, 8000 to 8000, while "7-" reads its missing end as 0:
// the range 7 to 0 is empty because its start lies above its end.
TEST(KvSubProRegistry, BuiltinLists) {
    struct Case {
        const char* list;
        Ranges expected;
    } cases[] = {
        {"9000-9999", {{9000, 9999}}},
        {"9000-9999,8000", {{9000, 9999}, {8000, 8000}}},
        {"0-100", {}},  // a first number of 0 adds nothing
        {"", {}},
        {",,5,", {{5, 5}}},
        {" 12 x, 3 - 4", {{12, 12}, {3, 4}}},   // other characters are ignored
        {"7-", {{7, 0}}},                       // kept; it holds no number
        {"99999999999", {{INT_MAX, INT_MAX}}},  // saturates
    };
    for (const Case& c : cases) EXPECT_EQ(RangesOf(c.list), c.expected) << '"' << c.list << '"';

    // 120 separate numbers go in and 100 ranges come out: the list is cut at the limit, not
    // refused as a whole.
    std::string many;
    for (int i = 1; i <= 120; ++i) many += std::to_string(i) + ",";
    EXPECT_EQ(RangesOf(many).size(), 100u);
}

TEST(KvSubProRegistry, BuiltinRangesIncludeTheirEnds) {
    KvSubProRegistry registry;
    registry.SetBuiltinList("9000-9999,8000");
    // The result is inverted: 0 means built in, 1 means not. 8999 and 10000 lie just outside the
    // range, 9000 and 9999 are its ends.
    for (int n : {9000, 9500, 9999, 8000}) EXPECT_EQ(registry.IsNotBuiltin(n), 0) << n;
    for (int n : {8999, 10000, 8001, 100}) EXPECT_EQ(registry.IsNotBuiltin(n), 1) << n;

    registry.SetBuiltinList("100");  // replaces the ranges
    EXPECT_EQ(registry.IsNotBuiltin(9000), 1);
    EXPECT_EQ(registry.IsNotBuiltin(100), 0);
    // Unlike SetBuiltinList this appends, so 100 to 100 and 1 to 2 are both held.
    EXPECT_EQ(registry.AddBuiltinRange(1, 2), 1);
    EXPECT_EQ(registry.Ranges().size(), 2u);
}

TEST(KvSubProRegistry, CallsWaitUntilTheirProgramIsLoaded) {
    KvSubProRegistry registry;
    // The main program calls P100 twice: one waiting call.
    EXPECT_EQ(registry.AddCall(0, 100, 91, 5, 10, 20, 30), 1);
    // Same caller and same number as the waiting call, so it is dropped although its position
    // differs; the start read below is still 10, 20, 30, not 11, 21, 31.
    EXPECT_EQ(registry.AddCall(0, 100, 91, 5, 11, 21, 31), 0);
    EXPECT_EQ(registry.Calls().size(), 1u);

    KvCoordPoint start;
    EXPECT_EQ(registry.GetProgramStart(100, start), 0);

    int tool = -1;
    EXPECT_EQ(registry.AddProgram(100, tool), 91);
    EXPECT_EQ(tool, 5);
    EXPECT_TRUE(registry.Calls().empty());
    EXPECT_EQ(registry.GetProgramStart(100, start), 1);
    EXPECT_EQ(start, QuantizePoint({10, 20, 30}));

    // A call to a registered program is not a waiting call; registering twice is refused.
    EXPECT_EQ(registry.AddCall(0, 100, 90, 5, 0, 0, 0), 0);
    // 0 is also the result for a program registered without a waiting call, so only the table's
    // size shows that this one was refused.
    EXPECT_EQ(registry.AddProgram(100, tool), 0);
    EXPECT_EQ(registry.Programs().size(), 1u);

    // A program nobody waits for starts at 0.
    EXPECT_EQ(registry.AddProgram(200, tool), 0);
    EXPECT_EQ(tool, 0);
    EXPECT_EQ(registry.GetProgramStart(200, start), 1);
    EXPECT_EQ(start, QuantizePoint({0, 0, 0}));
}

// Only a program that a call placed has a call point, and only the one whose slot registered
// the number: another program of the same number is not the one the calls enter.
TEST(KvSubProRegistry, CallPointOnlyOfTheProgramTheCallResolved) {
    KvSubProRegistry registry;
    int tool = 0;
    EXPECT_EQ(registry.AddProgram(100, tool, 0), 0);
    EXPECT_EQ(registry.AddCall(100, 200, 90, 1, 10, 20, 30), 1);
    EXPECT_EQ(registry.AddProgram(200, tool, 3), 90);

    // The odd start value shows that a refused lookup leaves the caller's point untouched.
    KvCoordPoint start = QuantizePoint({7, 7, 7});
    EXPECT_EQ(registry.GetCallPoint(100, 0, start), 0) << "registered without a call";
    EXPECT_EQ(start, QuantizePoint({7, 7, 7}));
    EXPECT_EQ(registry.GetCallPoint(200, 5, start), 0) << "another program of the number";
    EXPECT_EQ(registry.GetCallPoint(200, 3, start), 1);
    EXPECT_EQ(start, QuantizePoint({10, 20, 30}));
    ASSERT_NE(registry.CalledProgram(200, 3), nullptr);
    EXPECT_EQ(registry.CalledProgram(200, 3)->callMode, 90);
}

// Callers 0 and 7 both wait for 300, and the later call wins with mode 92 and tool 4. Registering
// 300 removes both calls, while caller 7's call to 301 stays. The position is kept quantized:
// 6.0006 compares equal to 6.001.
TEST(KvSubProRegistry, TheLastWaitingCallGivesTheStart) {
    KvSubProRegistry registry;
    EXPECT_EQ(registry.AddCall(0, 300, 90, 1, 1.0004, 2, 3), 1);
    EXPECT_EQ(registry.AddCall(7, 300, 92, 4, 4, 5, 6.0006), 1);  // another caller
    EXPECT_EQ(registry.AddCall(7, 301, 90, 4, 0, 0, 0), 1);
    int tool = 0;
    EXPECT_EQ(registry.AddProgram(300, tool), 92);
    EXPECT_EQ(tool, 4);
    ASSERT_EQ(registry.Calls().size(), 1u);
    EXPECT_EQ(registry.Calls()[0].called, 301);
    KvCoordPoint start;
    registry.GetProgramStart(300, start);
    EXPECT_EQ(start, QuantizePoint({4, 5, 6.001}));
}

TEST(KvSubProRegistry, FullTablesRefuse) {
    KvSubProRegistry registry;
    for (int i = 0; i < KvSubProRegistry::kMaxCalls; ++i) {
        // The called numbers all differ, so none is dropped as a repeat, and 9999 is not among
        // them: its refusal below comes from the full table.
        ASSERT_EQ(registry.AddCall(1, 5000 + i, 90, 0, 0, 0, 0), 1);
    }
    EXPECT_EQ(registry.AddCall(1, 9999, 90, 0, 0, 0, 0), 0);

    int tool = 0;
    for (int i = 0; i < KvSubProRegistry::kMaxPrograms; ++i) {
        // Programs 1 to 100 match none of the waiting calls, so each returns 0 and the call table
        // stays full.
        ASSERT_EQ(registry.AddProgram(1 + i, tool), 0);
    }
    EXPECT_EQ(registry.Programs().size(), 100u);
    // The 101st program is not registered and its calls keep waiting.
    EXPECT_EQ(registry.AddProgram(5000, tool), 0);
    EXPECT_EQ(registry.Programs().size(), 100u);
    EXPECT_EQ(registry.Calls().size(), 1024u);

    registry.SetBuiltinList("1-2");
    registry.Clear();
    EXPECT_TRUE(registry.Programs().empty());
    EXPECT_TRUE(registry.Calls().empty());
    EXPECT_EQ(registry.Ranges().size(), 1u);  // the machine's ranges stay
}

// Caller 0 is written as MAIN, and numbers are padded to four digits but never cut. A non-empty
// text ends with two blanks after the last line end; without calls it is empty.
TEST(KvSubProRegistry, MappingText) {
    KvSubProRegistry registry;
    EXPECT_EQ(registry.MakeMappingText(), "");
    registry.AddCall(0, 100, 90, 0, 0, 0, 0);
    registry.AddCall(1, 200, 90, 0, 0, 0, 0);
    EXPECT_EQ(registry.MakeMappingText(), "MAIN  -> P0100\r\nO0001 -> P0200\r\n  ");

    // Five-digit numbers make longer lines; each keeps its own line end.
    KvSubProRegistry wide;
    wide.AddCall(12345, 67890, 90, 0, 0, 0, 0);
    wide.AddCall(0, 10000, 90, 0, 0, 0, 0);
    wide.AddCall(2, 3, 90, 0, 0, 0, 0);
    EXPECT_EQ(wide.MakeMappingText(),
              "O12345 -> P67890\r\nMAIN  -> P10000\r\nO0002 -> P0003\r\n  ");
}

TEST(KvSubProRegistry, MappingTextShowsTheFirst999Calls) {
    KvSubProRegistry registry;
    // 1010 calls still fit the table of 1024, so the limit of 999 seen below belongs to the text
    // alone.
    for (int i = 1; i <= 1010; ++i) registry.AddCall(1, i, 90, 0, 0, 0, 0);
    const std::string text = registry.MakeMappingText();
    int lines = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 999);
    EXPECT_NE(text.find("O0001 -> P0999\r\n"), std::string::npos);
    EXPECT_EQ(text.find("P1000"), std::string::npos);
}

TEST(KvNCState, MachineFilesReachTheRegistryTheyAreHanded) {
    vqtest::TestContext ctx;
    KvNCState state;

    KvMachineGeneral general;
    general.subproList = "9000-9999";
    // The registry belongs to the state; the machine settings only get its address, and the list
    // reaches it through ApplySubprogramList.
    general.SetSubProgramRegistry(&state.subPrograms);
    EXPECT_EQ(general.ApplySubprogramList(), 1);
    EXPECT_EQ(state.subPrograms.IsNotBuiltin(9001), 0);
    EXPECT_EQ(state.subPrograms.IsNotBuiltin(100), 1);

    state.workOffset = QuantizePoint({1, 2, 3});
    state.ClearWorkOffset();
    EXPECT_EQ(state.workOffset, QuantizePoint({0, 0, 0}));
}

}  // namespace
