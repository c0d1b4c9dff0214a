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
                if (set.Contains(other) != reference.contains(other)) ++wrong;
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
    // Past one chunk the moves are sorted in several runs and merged on sealing.
    const Case cases[] = {{"one move", Moves{{1, 2, 3, 4, 5, 6}}},
                          {"a short raster", Raster(3, 11)},
                          {"a raster of many chunks", Raster(90, 531)},
                          {"scattered moves, each twice", Scattered(20000)}};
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
