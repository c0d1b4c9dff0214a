#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "nc/program/KvMoveSet.h"

namespace {

using Moves = std::vector<KvMoveEnds>;

// A zigzag raster at 0.1 mm over rows 0.084 mm apart, the tool's tip on a wavy floor: the moves
// a finishing program lists by the hundred thousand, many of them the same step.
Moves Raster(int rows, int points) {
    Moves moves;
    const auto floor = [](int i) { return 31000 + (i * 37) % 400; };
    for (int row = 0; row < rows; ++row) {
        const std::int32_t y = 18500 + 84 * row;
        for (int k = 1; k < points; ++k) {
            const int to = row % 2 ? points - 1 - k : k;
            const int from = row % 2 ? to + 1 : to - 1;
            moves.push_back({23500 + 100 * from, y, floor(from), 23500 + 100 * to, y, floor(to)});
        }
    }
    return moves;
}

// Moves anywhere, steps past the range of one coordinate included, each added twice.
Moves Scattered(int count) {
    std::mt19937 random(51);
    constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max();
    std::uniform_int_distribution<std::int32_t> any(kLow, kHigh);
    std::uniform_int_distribution<std::int32_t> near(-2000, 2000);
    Moves moves;
    for (int i = 0; i < count; ++i) {
        KvMoveEnds move{};
        for (int axis = 0; axis < 3; ++axis) {
            move[axis] = i % 3 == 0 ? any(random) : near(random);
            move[axis + 3] = i % 5 == 0 ? any(random) : move[axis] / 2 + near(random);
        }
        moves.push_back(move);
        moves.push_back(move);
    }
    moves.push_back({kLow, kLow, kLow, kHigh, kHigh, kHigh});
    moves.push_back({kHigh, kHigh, kHigh, kLow, kLow, kLow});
    return moves;
}

// Moves over a machine's metre of travel: short cuts from anywhere, and a quarter of them rapids
// to anywhere else.
Moves Travel(int count) {
    std::mt19937 random(17);
    std::uniform_int_distribution<std::int32_t> anywhere(-500000, 500000);
    std::uniform_int_distribution<std::int32_t> near(-2000, 2000);
    Moves moves;
    for (int i = 0; i < count; ++i) {
        KvMoveEnds move{};
        for (int axis = 0; axis < 3; ++axis) {
            move[axis] = anywhere(random);
            move[axis + 3] = i % 4 == 0 ? anywhere(random) : move[axis] + near(random);
        }
        moves.push_back(move);
    }
    return moves;
}

Moves Joined(const Moves& first, const Moves& second) {
    Moves moves = first;
    moves.insert(moves.end(), second.begin(), second.end());
    return moves;
}

// Every move added is found; no move differing from all of them in one end by a unit is.
void ExpectExactly(const KvMoveSet& set, const Moves& added) {
    const std::set<KvMoveEnds> reference(added.begin(), added.end());
    int wrong = 0;
    for (const KvMoveEnds& move : added) {
        if (!set.Contains(move)) ++wrong;
        for (int field = 0; field < 6; ++field) {
            for (const int by : {-1, 1}) {
                KvMoveEnds other = move;
                const std::int64_t value = static_cast<std::int64_t>(other[field]) + by;
                if (value < std::numeric_limits<std::int32_t>::min() ||
                    value > std::numeric_limits<std::int32_t>::max()) {
                    continue;
                }
                other[field] = static_cast<std::int32_t>(value);
                // A neighbour that was added is asked for as a move of its own.
                if (set.Contains(other) && !reference.contains(other)) ++wrong;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(KvMoveSetTest, FindsExactlyTheMovesAdded) {
    struct Case {
        const char* name;
        Moves moves;
    };
    // Past one chunk the moves are sorted in several runs and merged on sealing; the runs of one
    // set may span very different ranges, and a move may come again in a later run.
    const Case cases[] = {
        {"one move", Moves{{1, 2, 3, 4, 5, 6}}},
        {"a short raster", Raster(3, 11)},
        {"one row of nine moves: a full block and a block of one", Raster(1, 10)},
        {"a raster of many chunks", Raster(90, 531)},
        {"scattered moves, each twice", Scattered(20000)},
        {"moves over a machine's travel", Travel(20000)},
        {"a chunk of raster, then moves far from it", Joined(Raster(32, 531), Travel(4000))},
        {"a raster added again a chunk later", Joined(Raster(20, 531), Raster(20, 531))},
        {"a raster of more runs than are merged one by one", Raster(260, 531)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvMoveSet set;
        for (const KvMoveEnds& move : c.moves) set.Add(move);
        set.Seal();
        EXPECT_FALSE(set.empty());
        ExpectExactly(set, c.moves);
    }
}

TEST(KvMoveSetTest, SealingAgainTakesTheMovesAddedSinceBesideTheEarlierOnes) {
    const Moves raster = Raster(40, 531);
    const Moves scattered = Scattered(5000);
    KvMoveSet set;
    for (const KvMoveEnds& move : raster) set.Add(move);
    set.Seal();
    for (const KvMoveEnds& move : scattered) set.Add(move);
    // Not yet sealed: the earlier moves still answer, the new ones not yet.
    EXPECT_TRUE(set.Contains(raster.back()));
    EXPECT_FALSE(set.Contains(scattered.front()));
    set.Seal();
    Moves both = raster;
    both.insert(both.end(), scattered.begin(), scattered.end());
    ExpectExactly(set, both);
}

TEST(KvMoveSetTest, ASealedRasterTakesAFewBytesAMove) {
    const Moves raster = Raster(90, 531);
    KvMoveSet set;
    for (const KvMoveEnds& move : raster) set.Add(move);
    set.Seal();
    // What the set is for: it lives beside the program, whose moves take 24 bytes each in full.
    EXPECT_LT(set.Bytes(), raster.size() * 5);
}

TEST(KvMoveSetTest, AnEmptyOrClearedSetFindsNothing) {
    KvMoveSet set;
    EXPECT_TRUE(set.empty());
    set.Seal();
    EXPECT_FALSE(set.Contains({0, 0, 0, 0, 0, 0}));
    const Moves raster = Raster(30, 531);
    for (const KvMoveEnds& move : raster) set.Add(move);
    EXPECT_FALSE(set.empty());
    set.Seal();
    ASSERT_TRUE(set.Contains(raster[100]));
    set.Clear();
    EXPECT_TRUE(set.empty());
    EXPECT_EQ(set.Bytes(), 0u);
    EXPECT_FALSE(set.Contains(raster[100]));
}

}  // namespace
