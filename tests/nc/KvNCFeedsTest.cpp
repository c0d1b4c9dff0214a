#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "nc/optimise/KvFeedStage.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCFeedGroups.h"
#include "nc/program/KvNCInterpreter.h"
#include "tests/nc/NcTestSupport.h"

namespace {

using nctest::Dump;

class KvNCFeedsTest : public nctest::NcFixture {
protected:
    // Appends a move block of the given motion, feed and length (its end on the X axis).
    KvNCBlock& Add(KvNCData& p, int motion, int feed, double length) {
        p.ReserveBlocks(p.blockCount + 1);
        KvNCBlock& block = p.blocks[static_cast<std::size_t>(p.blockCount++)];
        block = KvNCBlock{};
        block.SetMove(motion, QuantizePoint({length, 0, 0}), length, feed);
        block.axisMask = 7;
        block.motionCode = static_cast<std::uint8_t>(motion);
        return block;
    }

    int Collect(KvNCData& p, int n = 8) {
        feeds.fill(-1);
        lengths.fill(-1);
        return CollectFeeds(p, n, feeds, lengths, baseIndex);
    }

    std::array<int, 8> feeds{};
    std::array<double, 8> lengths{};
    int baseIndex = -1;
};

TEST_F(KvNCFeedsTest, FeedsWithinFiftyCountTogether) {
    KvNCData& p = NewProgram(0);
    Add(p, kMotionLinear, 1000, 40);
    Add(p, kMotionArcCw, 1040, 30);
    Add(p, kMotionLinear, 1200, 30);
    EXPECT_EQ(Collect(p), 1);
    EXPECT_EQ(feeds[0], 1000);
    EXPECT_DOUBLE_EQ(lengths[0], 70);
    EXPECT_EQ(feeds[1], 1200);
    EXPECT_DOUBLE_EQ(lengths[1], 30);
    EXPECT_EQ(feeds[2], 0);
    // 30 mm is not more than half of 70 mm.
    EXPECT_EQ(p.baseFeed, 1000);
    EXPECT_EQ(baseIndex, 0);
}

TEST_F(KvNCFeedsTest, ALittleFasterFeedCuttingLongEnoughIsTheBase) {
    struct Case {
        int second;
        int base, index;
    } cases[] = {{1500, 1500, 1}, {2000, 1000, 0}, {900, 1000, 0}};
    for (const Case& c : cases) {
        KvNCData& p = NewProgram(0);
        Add(p, kMotionLinear, 1000, 100);
        Add(p, kMotionLinear, c.second, 60);
        EXPECT_EQ(Collect(p), 1);
        EXPECT_EQ(p.baseFeed, c.base) << c.second;
        EXPECT_EQ(baseIndex, c.index) << c.second;
    }
}

TEST_F(KvNCFeedsTest, OnlyCuttingPiecesCount) {
    settings.calcDefaults.rapidFCam = 5000;
    KvNCData& p = NewProgram(0);
    Add(p, kMotionRapid, 800, 50);
    Add(p, kMotionLinear, 5000, 50);
    Add(p, 60, 800, 50);
    EXPECT_EQ(Collect(p), 0);
    EXPECT_EQ(p.baseFeed, 0);

    // Sub-segments count with their block; groups beyond n are left out.
    KvNCBlock& split = Add(p, kMotionLinear, 300, 5);
    split.SetSegment(0, kMotionLinear, QuantizePoint({1, 0, 0}), 7, 300);
    Add(p, kMotionLinear, 100, 1);
    Add(p, kMotionLinear, 700, 1);
    EXPECT_EQ(Collect(p, 2), 1);
    EXPECT_EQ(feeds[0], 300);
    EXPECT_DOUBLE_EQ(lengths[0], 12);
    EXPECT_EQ(feeds[1], 100);
    EXPECT_EQ(feeds[2], -1);  // beyond n: untouched
}

TEST_F(KvNCFeedsTest, SecondDivisionOfLongMoves) {
    KvNCData& p = NewProgram(0);  // divide length 10
    Add(p, kMotionRapid, 0, 0);
    Add(p, kMotionLinear, 100, 30.005);
    EXPECT_EQ(KvNCInterpreter::SubdivideMoves(p, 10), p.blockCount);
    // 3.0005 divide lengths make 3 pieces.
    EXPECT_EQ(p.blocks[1].SegCount(), 2);
    EXPECT_NEAR(p.blocks[1].GetSegment(0).x.mm(), 10.002, 0.0005);
    EXPECT_NEAR(p.blocks[1].length, 30.005 / 3, 1e-9);
    EXPECT_EQ(p.blocks[1].GetSegment(0).feed, 100);

    // The first move, and a move after one without all axes, are not divided.
    KvNCData& q = NewProgram(0);
    Add(q, kMotionLinear, 100, 30);
    Add(q, kMotionRapid, 0, 0).axisMask = 3;
    Add(q, kMotionLinear, 100, 30);
    KvNCInterpreter::SubdivideMoves(q, 10);
    EXPECT_EQ(q.blocks[0].SegCount(), 0);
    EXPECT_EQ(q.blocks[2].SegCount(), 0);
}

// The piece count is rounded up, short of a thousandth of the divide length: 21 mm is 2.1
// divide lengths and 3 pieces, 10.5 mm 2 pieces, and 20 mm exactly 2.
TEST_F(KvNCFeedsTest, SecondDivisionRoundsThePieceCountUp) {
    struct Case {
        double length;
        int pieces;
    } cases[] = {{21, 3}, {10.5, 2}, {20, 2}, {20.02, 3}};
    for (const Case& c : cases) {
        KvNCData& p = NewProgram(0);  // divide length 10
        Add(p, kMotionRapid, 0, 0);
        Add(p, kMotionLinear, 100, c.length);
        KvNCInterpreter::SubdivideMoves(p, 10);
        EXPECT_EQ(p.blocks[1].PieceCount(), c.pieces) << c.length;
        EXPECT_NEAR(p.blocks[1].length, c.length / c.pieces, 1e-9) << c.length;
    }
}

TEST_F(KvNCFeedsTest, SecondDivisionKeepsACornerPiece) {
    KvNCData& p = NewProgram(0);
    Add(p, kMotionRapid, 0, 0);
    KvNCBlock& corner = Add(p, kMotionLinear, 100, 21);
    corner.SetSegment(0, kMotionLinear, QuantizePoint({1, 0, 0}), 1.5, 100);
    KvNCInterpreter::SubdivideMoves(p, 10);
    EXPECT_EQ(Dump(p), "0: G0 0 0 0\n1.0: G1 1 0 0\n1.1: G1 11 0 0\n1: G1 21 0 0\n");
    EXPECT_DOUBLE_EQ(corner.GetSegment(0).length, 1.5);
    EXPECT_DOUBLE_EQ(corner.length, 10);
}

TEST_F(KvNCFeedsTest, SecondDivisionStartsWhereTheMoveStarts) {
    // After G92 the move starts at the set position, not at the last move's end.
    const KvNCData& p = Load({"G00 X0", "G92 X100.", "G01 X125. F100"});
    EXPECT_EQ(Dump(p),
              "0: G0 0 0 0 /1\n1: G92 100 0 0\n2.0: G1 108.333 0 0\n2.1: G1 116.667 0 0\n2: G1 125 "
              "0 0 /12\n");
}

}  // namespace
