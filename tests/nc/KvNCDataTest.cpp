/*
 * Checks the program object and the run state mostly on their own, with one real load from a file
 * in between. Most tests build a KvNCData directly, change its fields, blocks or text, and then
 * look at what construction, clearing or growth left standing. The fixture plants the marker value
 * 4321 in the settings' optFeedMax, so a test can tell whether a program carries the defaults it
 * was handed. The test of the work offset needs no program and compares the run state's sum with a
 * plain quantised addition.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "nc/program/KvNCBlock.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCLoad.h"
#include "nc/program/KvNCNumber.h"
#include "nc/program/KvNCRunEnv.h"
#include "nc/program/KvNCState.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "tests/support/TempFolder.h"

namespace {

// Programs get everything they read handed in: an empty application context is installed, so
// nothing could be found there.
class KvNCDataTest : public ::testing::Test {
protected:
    KvNCDataTest() { settings.calcDefaults.optFeedMax = 4321; }

    // The scope is built from this context and must be destroyed before it, so the context has to
    // be declared first. The settings come last and are therefore made while the empty context is
    // already installed.
    vq::AppContext empty;
    vq::ScopedContext scope{empty};
    KvParam settings{KvParam::DefaultsOnly{}};
};

TEST_F(KvNCDataTest, ANewProgramIsEmpty) {
    const KvNCData program(7, settings.calcDefaults);
    EXPECT_EQ(program.slot, 7);
    EXPECT_EQ(program.BlockCapacity(), 0);  // nothing reserved before a load
    EXPECT_EQ(program.blockCount, 0);
    // The value is -1 and not 0, because 0 is itself a slot that programs are loaded into;
    // ClearProgram goes back to the same value.
    EXPECT_EQ(program.firstSlot, -1);
    EXPECT_EQ(program.flags.active, 1);
    // A new program is active and visible but not yet valid.
    EXPECT_EQ(program.IsValid(), 0);
    EXPECT_EQ(program.IsVisible(), 1);
    EXPECT_EQ(program.startPoint, QuantizePoint({0, 0, 0}));
    EXPECT_EQ(program.calc.optFeedMax, 4321);  // the settings' defaults
}

// The machine's number unit, the settings' calculation defaults and the run state reach the
// program through its constructor and the run environment; making a program leaves the run
// state alone.
TEST_F(KvNCDataTest, AProgramLoadsWithWhatItIsHanded) {
    KvMachineSettings machine;
    machine.general.decimalType = 1;  // tenths of a micrometre
    KvNCState state;
    state.workOffset = QuantizePoint({10, 20, 30});
    // The environment refers to these locals and must not outlive them. The load's change of
    // subProgramMode is read back from state further down, and the machine is altered after the
    // environment was made.
    const KvNCRunEnv env{.state = state, .machine = &machine, .settings = &settings};
    vqtest::TempFolder folder;
    const std::string path = folder.File("main.nc");
    // X100000 has no point and counts in the machine's unit: 100000 x 0.0001 mm = 10 mm. Y25. has
    // a point and is 25 mm whatever the unit is.
    ASSERT_TRUE(vq::WriteFileAtomically(path, "G00 X100000 Y25. Z0\r\nM98 P100\r\nM30\r\n"));

    KvNCData program(0, settings.calcDefaults);
    EXPECT_EQ(state.workOffset, QuantizePoint({10, 20, 30}));
    // An assertion rather than an expectation, since the lines below index the blocks that only a
    // successful load provides.
    ASSERT_EQ(LoadProgram(program, env, path, 0, -1, 10, 0), 1);
    EXPECT_EQ(program.blocks[0].x.mm(), 10.0);
    EXPECT_EQ(program.blocks[0].y.mm(), 25.0);
    EXPECT_EQ(program.calc.optFeedMax, 4321);
    EXPECT_EQ(state.subProgramMode, 1);  // slot 0 called a sub-program

    double value = 0;
    // The unit comes from the machine in the environment: 15 x 0.0001 mm = 0.0015 mm.
    EXPECT_EQ(ParseNCNumber(env, "15", value), 1);
    EXPECT_DOUBLE_EQ(value, 0.0015);
    // Entry 0 holds the offset of G54, the first work offset code.
    machine.work.offsets[0] = {1, 2, 3};
    EXPECT_EQ(state.SetWorkOffset(54, &machine), 1);
    EXPECT_EQ(state.workOffset, QuantizePoint({1, 2, 3}));
    // Without a machine there is no table to take the offset from, and the call answers 0.
    EXPECT_EQ(state.SetWorkOffset(54, nullptr), 0);
}

// A piece's position under the work offset is its end plus the offset, quantised, with or
// without an offset (zero, minus zero, or one of any size, its halves agreeing or not).
TEST(KvNCState, OffsetPositionsAreTheQuantisedSums) {
    const KvCoordOffset offsets[] = {{0, 0, 0},       {-0.0, 0, -0.0},     {0, 0, 12.5},
                                     {10, -20, 30.5}, {-0.001, 0.0005, 0}, {1e9, -1e9, -0.0125}};
    // The last end holds the largest and smallest signed 32-bit values, counted in thousandths of
    // a millimetre. With an offset of 1e9 the sum goes far beyond them, and the test asks only
    // that both ways of adding agree there too.
    const KvCoordOffset ends[] = {{0, 0, 0},
                                  {6.1, -12.164, 0.001},
                                  {-0.0004, 0.0006, -1},
                                  {2147483.647, -2147483.648, 1234.567}};
    for (const KvCoordOffset& offset : offsets) {
        KvNCState state;
        state.workOffset = QuantizePoint(offset);
        for (int k = 0; k < 3; ++k) {
            // signbit also catches -0.0, which a comparison with zero would miss. The raw value is
            // written to the millimetre half alone, so for -0.0125, which is no whole number of
            // thousandths, the two halves of the offset need not agree.
            if (std::signbit(offset[k])) state.workOffset[k].mm = offset[k];
        }
        for (const KvCoordOffset& end : ends) {
            KvSubSegment piece;
            piece.SetPoint(QuantizePoint(end));
            // The sum is made from the values as the piece and the state hold them, after their
            // own quantisation, and is then quantised once more. Adding the raw table values
            // instead could round to another thousandth.
            const KvCoordPoint expected = QuantizePoint({piece.x.mm() + state.workOffset[0].mm,
                                                         piece.y.mm() + state.workOffset[1].mm,
                                                         piece.z.mm() + state.workOffset[2].mm});
            EXPECT_EQ(state.OffsetByWorkOffset(piece), expected)
                << offset[0] << " " << offset[1] << " " << offset[2] << " / " << end[0];
        }
    }
}

TEST_F(KvNCDataTest, ClearProgramKeepsTheSourceFile) {
    KvNCData program(0, settings.calcDefaults);
    program.SetFileName("/nc/part-L000001.nc");
    program.SetValid(1);
    program.sourceFile = "/nc/part.nc";
    program.toolName = "FLAT-10L50";
    program.holderName = "BT40";
    program.programNo = 100;
    program.firstSlot = 3;
    program.flags.simulated = 1;
    program.flags.active = 0;
    ASSERT_TRUE(program.ReserveBlocks(2));
    program.blockCount = 2;
    program.blocks[0].SetMove(kMotionLinear, QuantizePoint({1, 2, 3}), 1.0, 500);
    // Gives the block segment storage of its own, so that the capacity of 0 checked below shows
    // that clearing releases it.
    program.blocks[0].ReserveSegments(4);
    program.calc.optFeedMax = 1;

    program.ClearProgram(false);
    EXPECT_EQ(program.blockCount, 0);
    // The block is still read although blockCount is 0: clearing resets the blocks in place and
    // keeps their storage.
    EXPECT_EQ(program.blocks[0].valid, 0);
    EXPECT_EQ(program.blocks[0].SegCapacity(), 0);
    EXPECT_EQ(program.programNo, 0);
    EXPECT_EQ(program.firstSlot, -1);
    EXPECT_EQ(program.toolName, "");
    EXPECT_EQ(program.holderName, "");
    EXPECT_EQ(program.sourceFile, "/nc/part.nc");
    EXPECT_EQ(program.flags.simulated, 0);
    EXPECT_EQ(program.flags.active, 1);
    EXPECT_EQ(program.FilePath(), "");
    EXPECT_EQ(program.IsValid(), 0);
    EXPECT_EQ(program.calc.optFeedMax, 1);  // kept without the flag

    program.ClearProgram(true);
    // With the flag set, the changed value 1 gives way to the default the program was constructed
    // with.
    EXPECT_EQ(program.calc.optFeedMax, 4321);
}

TEST_F(KvNCDataTest, GrowingTheBlocksKeepsThem) {
    KvNCData program(0, settings.calcDefaults);
    const char line[] = "G01 X5";
    ASSERT_TRUE(program.ReserveBlocks(1));
    program.blockCount = 1;
    KvNCBlock& block = program.blocks[0];
    // The text is a pointer to characters outside the program, so growing the blocks has to carry
    // over the same address, and the check below compares addresses.
    block.text = line;
    block.ReserveSegments(1);
    block.SetSegment(0, kMotionLinear, QuantizePoint({2, 0, 0}), 2.0, 800);
    block.SetMove(kMotionLinear, QuantizePoint({5, 0, 0}), 3.0, 800);
    block.AddNote(kNoteSubCall, 9, 90, 1);

    ASSERT_TRUE(program.ReserveBlocks(5000));
    EXPECT_EQ(program.BlockCapacity(), 5000);
    // Fetched anew, because growing may move the blocks and leave the earlier reference dangling.
    const KvNCBlock& moved = program.blocks[0];
    EXPECT_EQ(moved.text, line);
    EXPECT_EQ(moved.SegCount(), 1);
    // The length of a block is the sum over its pieces: 2.0 for the sub-segment and 3.0 for the
    // block's own end.
    EXPECT_DOUBLE_EQ(moved.GetLength(), 5.0);
    ASSERT_NE(moved.FindNote(kNoteSubCall), nullptr);
    EXPECT_EQ(program.blocks[4999].motion, kMotionNone);
    // Capacity and use are separate: 5000 blocks are reserved, but only the first blockCount of
    // them count as used.
    EXPECT_EQ(program.UsedBlocks().size(), 1u);

    EXPECT_TRUE(program.ReserveBlocks(10));  // smaller: nothing to do
    EXPECT_EQ(program.BlockCapacity(), 5000);
    EXPECT_FALSE(program.ReserveBlocks(-1));
}

TEST_F(KvNCDataTest, GrowingTheTextDropsThePointersIntoIt) {
    KvNCData program(0, settings.calcDefaults);
    ASSERT_TRUE(program.GrowText(16));
    // Eight characters and the terminating NUL take 9 of the 16 bytes.
    std::strcpy(program.text.data(), "G00 Z50.");
    ASSERT_TRUE(program.ReserveBlocks(1));
    program.blockCount = 1;
    program.blocks[0].text = program.text.data();

    ASSERT_TRUE(program.GrowText(8));  // holds it already: content and pointers stay
    EXPECT_STREQ(program.blocks[0].text, "G00 Z50.");

    // Larger text needs new storage, where the old addresses mean nothing. The blocks' pointers
    // are set to null instead of being left dangling, so whoever grows the text has to set them
    // again.
    ASSERT_TRUE(program.GrowText(4096));
    EXPECT_EQ(program.text.size(), 4096u);
    EXPECT_EQ(program.blocks[0].text, nullptr);
}

TEST_F(KvNCDataTest, StartPositions) {
    KvNCData program(0, settings.calcDefaults);
    // Points are held in steps of 0.001 mm, so 1.00049 becomes 1. The last argument decides
    // whether the tool's initial position in the calculation settings follows; here it must not.
    program.SetStartPosition(1.00049, -2.5, 100, false);
    EXPECT_EQ(program.startPoint, QuantizePoint({1, -2.5, 100}));
    EXPECT_EQ(program.calc.toolInitSx, settings.calcDefaults.toolInitSx);

    program.SetStartCoord(QuantizePoint({3, 4, 5}), true);
    EXPECT_EQ(program.startPoint, QuantizePoint({3, 4, 5}));
    EXPECT_EQ(program.calc.toolInitSx, 3.0);
    EXPECT_EQ(program.calc.toolInitSy, 4.0);
    EXPECT_EQ(program.calc.toolInitSz, 5.0);
}

}  // namespace
