// Hostile NC input: programs that would grow without end are refused whole at a stated limit
// with a message, and numbers no machine has stay bounded. The limits are lowered here so that
// each refusal comes after a few thousand pieces; the real limits are the same code with larger
// numbers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "nc/program/KvNCData.h"
#include "nc/program/KvNCMerger.h"
#include "platform/FileIo.h"
#include "tests/nc/NcTestSupport.h"

namespace {

std::int64_t PiecesOf(const KvNCData& program) {
    std::int64_t pieces = 0;
    for (const KvNCBlock& block : program.UsedBlocks()) pieces += block.SegCount() + block.valid;
    return pieces;
}

class KvNCLimitsTest : public nctest::NcFixture {
protected:
    KvNCLimitsTest() {
        settings.calcDefaults.g01Divide = 10;
        ctx.project.atcTable.SetCount(1);
        ctx.project.atcTable.GetEntry(0)->dValue = 1;
    }
};

TEST_F(KvNCLimitsTest, ProgramsPastThePieceLimitAreRefusedWhole) {
    // Each long move or large arc is cut into 10,000 pieces, three of them reach the limit.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
    } cases[] = {
        {"full circles of 60 m radius", std::vector<std::string>(20, "G02 X0 Y0 I60000. J0")},
        {"straight moves of 100 m", {"G01 X100000. F100", "X0", "X100000.", "X0", "X100000."}},
        // Compensated moves are divided once compensation is done, after the last block.
        {"compensated moves of 100 m",
         {"G41 D1 G01 X100000. Y0 F100", "Y1.", "X0", "Y2.", "X100000.", "Y3.", "X0", "Y4.",
          "X100000.", "G40 Y5."}},
    };
    limits.maxPieces = 30'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ctx.Messages().Expect(
            "NC の移動の分割数が上限の 30000 を超えるため、読み込みません。 [ " + NextPath() + " ]",
            vq::IdOk);
        const KvNCData& p = Load(c.lines);
        EXPECT_EQ(loadResult, 0);
        EXPECT_TRUE(p.flags.refused);
        EXPECT_FALSE(p.IsValid());
        EXPECT_EQ(p.pieceArena.Count(), 0u);
        for (int i = 0; i < p.blockCount; ++i) {
            EXPECT_EQ(p.blocks[i].valid, 0) << "block " << i;
            EXPECT_EQ(p.blocks[i].SegCapacity(), 0) << "block " << i;
        }
    }
}

TEST_F(KvNCLimitsTest, ArcsOfManyChordsAreCutOnceTheirProgramIsKnownToFit) {
    // Full circles of 60 m radius (10,000 pieces) and 10 m (about 4,400) are counted first and
    // cut after the last block, or after the block where interpretation stops; small arcs at
    // once.
    const std::vector<std::string> arcs = {"G02 X0 Y0 I60000. J0", "G03 X10. Y0 R5.",
                                           "G02 X10. Y0 I-10000. J0", "G01 X20. F100"};
    for (const bool stops : {false, true}) {
        SCOPED_TRACE(stops ? "stopped by a macro line" : "whole");
        std::vector<std::string> lines = arcs;
        if (stops) {
            lines.push_back("IF [#1 GT 0] GOTO 10");
            lines.push_back("G02 X20. Y0 I60000. J0");
            ctx.Messages().Expect("マクロが使用されています。 [IF [#1 GT 0] GOTO 10]", vq::IdOk);
        }
        const KvNCData& p = Load(lines);
        EXPECT_EQ(loadResult, stops ? 0 : 1);
        EXPECT_FALSE(p.flags.refused);
        const struct {
            int block;
            double centreX;
            double radius;
        } circles[] = {{0, 60000, 60000}, {2, -9990, 10000}};
        for (const auto& circle : circles) {
            const KvNCBlock& block = p.blocks[circle.block];
            ASSERT_EQ(block.valid, 1) << circle.block;
            EXPECT_GT(block.SegCount(), 4000) << circle.block;
            for (int k = 0; k < block.SegCount(); k += 997) {
                const KvCoordOffset point = ToMillimetres(block.GetSegment(k).Point());
                EXPECT_NEAR(std::hypot(point[0] - circle.centreX, point[1]), circle.radius, 0.01)
                    << circle.block << " chord " << k;
            }
        }
        EXPECT_GT(p.blocks[1].SegCount(), 0);
        EXPECT_LE(p.blocks[1].SegCount(), 256);
        EXPECT_EQ(PiecesOf(p), static_cast<std::int64_t>(p.pieceArena.Count()) + 4);
    }
}

TEST_F(KvNCLimitsTest, SubProgramsCallingThemselvesAreNotMergedPastTheLimit) {
    // 109 bytes: the sub-program calls itself twelve times, so every level of nesting writes
    // twelve times as much as the one above.
    std::vector<std::string> lines = {"O1", "M98P2", "M30", "O2"};
    lines.insert(lines.end(), 12, "M98P2");
    lines.push_back("M99");
    limits.maxMergedBytes = 1 << 20;
    KvNCData& main = Load(lines);
    ASSERT_EQ(vq::ReadWholeFile(programs.back()->FilePath())->size(), 109u);

    const std::string path = folder.File("Merge.ncd");
    ASSERT_TRUE(vq::WriteFileAtomically(path, "old merge\r\n"));
    ctx.Messages().Expect(
        "サブプロを展開したプログラムが上限の 1 MB を超えるため、作成できません。 [ " + path + " ]",
        vq::IdOk);
    KvNCData* programList[] = {&main};
    EXPECT_EQ(MergeSubprograms(path, programList), -1);
    EXPECT_EQ(*vq::ReadWholeFile(path), "old merge\r\n");

    // The same text written directly stops once it holds more than the limit.
    std::vector<KvSubprogramEntry> entries;
    ListSubprograms(main, kMaxMergedSubprograms, entries);
    std::string merged;
    EXPECT_EQ(WriteMergedProgram(main, merged, 0, 0, entries, 0, 4096), -1);
    EXPECT_GT(merged.size(), 4096u);
    EXPECT_LT(merged.size(), 4096u + 64);
}

TEST_F(KvNCLimitsTest, ArcsOfRadiiNoMachineHasStayBounded) {
    // The angle of one chord rounds to 0, which once asked for infinitely many pieces.
    const char* lines[] = {"G02 X1. Y0 R1000000000000000.", "G03 X1. Y0 I1000000000000000. J0",
                           "G02 X1. Y0 R99999999999999999999999999999999."};
    for (const char* line : lines) {
        const KvNCData& p = Load({line});
        EXPECT_EQ(loadResult, 1) << line;
        EXPECT_EQ(p.blocks[0].valid, 1) << line;
        EXPECT_LE(p.blocks[0].PieceCount(), 10'000) << line;
    }
}

}  // namespace
