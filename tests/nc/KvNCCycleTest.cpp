#include <gtest/gtest.h>

#include <string>

#include "nc/program/KvNCData.h"
#include "tests/nc/NcTestSupport.h"

namespace {

using nctest::Dump;

class KvNCCycleTest : public nctest::NcFixture {};

TEST_F(KvNCCycleTest, DrillingWithReturnLevelsAndRepeats) {
    const KvNCData& p = Load({"G90 G00 X0 Y0 Z50.", "G98 G81 X10. Y0 R2. Z-10. F100", "X20.",
                              "G99 X30.", "X40. L0", "M05", "G80", "G00 X50."});
    EXPECT_EQ(Dump(p),
              "0: G0 0 0 50 /1\n"
              "1.0: G0 10 0 50\n1.1: G0 10 0 2\n1.2: G1 10 0 -10\n1: G0 10 0 50 /70\n"
              "2.0: G0 20 0 50\n2.1: G0 20 0 2\n2.2: G1 20 0 -10\n2: G0 20 0 50 /70\n"
              // G99 returns to the R level.
              "3.0: G0 30 0 50\n3.1: G0 30 0 2\n3.2: G1 30 0 -10\n3: G0 30 0 2 /70\n"
              // L0 drills nothing; any later block with words drills at the position.
              "5.0: G0 40 0 2\n5.1: G0 40 0 2\n5.2: G1 40 0 -10\n5: G0 40 0 2 /70\n"
              "7: G0 50 0 2 /2\n");
    EXPECT_EQ(p.cycleCount, 4);
    EXPECT_EQ(p.lastCycleCode, 81);
    EXPECT_EQ(p.flags.cycleUsed, 1);
    EXPECT_EQ(p.blocks[1].motionCode, 81);
    // Each piece is as long as the way it travels.
    const KvNCBlock& hole = p.blocks[1];
    const double lengths[] = {10, 48, 12, 60};
    for (int k = 0; k < 4; ++k)
        EXPECT_DOUBLE_EQ(hole.GetSegment(k < 3 ? k : -1).length, lengths[k]);
    EXPECT_EQ(hole.GetSegment(2).feed, 100);
}

TEST_F(KvNCCycleTest, EveryCycleKindMakesTheSamePieces) {
    const std::string expected =
        "1.0: G0 10 0 50\n1.1: G0 10 0 2\n1.2: G1 10 0 -10\n1: G0 10 0 50 /70\n";
    for (const char* code : {"G73", "G83", "G84", "G89"}) {
        const KvNCData& p =
            Load({"G00 Z50.", std::string("G98 ") + code + " X10. R2. Z-10. Q3. F100"});
        EXPECT_EQ(Dump(p).substr(16), expected) << code;
    }
}

TEST_F(KvNCCycleTest, RelativeReferenceLevelAndIncrementalBottom) {
    // With INC-REF the R word counts from where the tool is; in incremental mode the bottom
    // counts from the programmed Z, which is the return level after a hole.
    machine.general.incRef = 1;
    const KvNCData& p = Load({"G00 Z50.", "G98 G81 X10. R-48. Z-10. F100", "G91 X5. Z-3."});
    EXPECT_EQ(Dump(p).substr(16),
              "1.0: G0 10 0 50\n1.1: G0 10 0 2\n1.2: G1 10 0 -10\n1: G0 10 0 50 /70\n"
              "2.0: G0 15 0 50\n2.1: G0 15 0 2\n2.2: G1 15 0 47\n2: G0 15 0 50 /70\n");
}

TEST_F(KvNCCycleTest, TraverseBeforeACycle) {
    const std::vector<std::string> lines = {"G00 Z50.", "X10.", "G81 X10. R2. Z-10. F100"};
    EXPECT_EQ(Load(lines).blocks[1].moveClass, KvNCBlock::kClassTraverse);
    // When clearances are raised or cycles rewritten, the traverse is a clearance traverse.
    settings.calcDefaults.cycleMode = 1;
    EXPECT_EQ(Load(lines).blocks[1].moveClass, KvNCBlock::kClassClearTraverse);
}

}  // namespace
