#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "geometry/KvZmap2.h"

namespace {

// A map of pitch 1 with the cell (0, 0) centred at the origin, every cell filled from the
// tables (row by row, y growing).
void MakeMap(KvZmap2& map, int nx, int ny, const std::vector<float>& heights,
             const std::vector<std::uint16_t>& codes, float baseZ = 0) {
    KvZmapHeader& h = map.Header();
    h.nx = nx;
    h.ny = ny;
    h.pitchX = h.pitchY = 1;
    h.baseZ = baseZ;
    h.defaultCode = 1;
    ASSERT_EQ(map.Allocate(0, 0, 0), 1);
    std::copy(heights.begin(), heights.end(), map.Heights().begin());
    std::copy(codes.begin(), codes.end(), map.Codes().begin());
}

std::vector<float> HeightsOf(const KvZmap2& map) {
    return {map.Heights().begin(), map.Heights().end()};
}

std::vector<std::uint16_t> CodesOf(const KvZmap2& map) {
    return {map.Codes().begin(), map.Codes().end()};
}

TEST(ZmapBoxTest, CreateBox) {
    KvZmap2 map;
    ASSERT_EQ(map.CreateBox(3, 10, 4, 5, 1, 0, 0, -2, 0), 1);
    const KvZmapHeader& h = map.Header();
    EXPECT_EQ(h.nx, 10);
    EXPECT_EQ(h.ny, 4);
    EXPECT_EQ(h.originX, 0.5f);
    EXPECT_EQ(h.baseZ, -2);
    EXPECT_EQ(h.minZ, -2);
    EXPECT_EQ(h.maxZ, 3);
    EXPECT_EQ(h.defaultCode, 3);
    EXPECT_EQ(HeightsOf(map), std::vector<float>(40, 3.0f));
    EXPECT_EQ(CodesOf(map), std::vector<std::uint16_t>(40, 3));

    ASSERT_EQ(map.CreateBox(300, 10, 10, 5, 1, 0, 0, 0, 1), 1);
    EXPECT_EQ(h.nx, 12);
    EXPECT_EQ(h.originX, -0.5f);
    EXPECT_EQ(h.originY, -0.5f);
    for (int iy = 0; iy < 12; ++iy) {
        for (int ix = 0; ix < 12; ++ix) {
            const bool rim = ix == 0 || iy == 0 || ix == 11 || iy == 11;
            EXPECT_EQ(map.Heights()[map.Index(ix, iy)], rim ? 0.0f : 5.0f);
            EXPECT_EQ(map.Codes()[map.Index(ix, iy)], 300);
        }
    }
}

TEST(ZmapBoxTest, TooSmallOrHostileBoxLeavesTheMapAsItWas) {
    const struct {
        float lengthX, pitch;
    } cases[] = {{1.4f, 1},
                 {10, 0},
                 {10, -1},
                 {1e30f, 1e-30f},
                 {10, std::numeric_limits<float>::quiet_NaN()}};
    for (const auto& c : cases) {
        KvZmap2 map;
        ASSERT_EQ(map.CreateBox(1, 4, 4, 1, 1, 0, 0, 0, 0), 1);
        const KvZmapHeader before = map.Header();
        EXPECT_EQ(map.CreateBox(1, c.lengthX, 10, 1, c.pitch, 0, 0, 0, 1), 0) << c.lengthX;
        EXPECT_EQ(map.Header(), before);
        EXPECT_TRUE(map.HasGrid());
    }
}

TEST(ZmapOpsTest, UpdateMinMax) {
    KvZmap2 map;
    MakeMap(map, 3, 1, {5, 7, -0.1f}, {0, 0, 0}, 0);
    map.UpdateMinMax();
    EXPECT_EQ(map.GetMaxZ(), -1000000);
    EXPECT_EQ(map.GetMinZ(), 1000000);

    MakeMap(map, 3, 1, {5, 7, -0.1f}, {1, 2, 1}, 0);
    map.UpdateMinMax();
    EXPECT_EQ(map.GetMaxZ(), 7);
    EXPECT_EQ(map.GetMinZ(), -0.1f);
    EXPECT_EQ(CodesOf(map), (std::vector<std::uint16_t>{1, 2, 0}));
}

// The height range over maps whose extremes sit in every place of a group of four cells and in
// the cells after the last group, with ties of 0 and -0 and heights that are not numbers: the
// same bits as one pass in cell order taking std::max and std::min over the cells of material.
TEST(ZmapOpsTest, UpdateMinMaxFindsWhatAPassInCellOrderFinds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> heights;
        std::vector<std::uint16_t> codes;
        float highest, lowest;  // by hand
    };
    const std::vector<Case> cases = {
        // The first zero in the fifth place, the other sign in the first place of the next
        // group of eight, and the other way round.
        {{-1, -1, -1, -1, 0.0f, -1, -1, -1, -0.0f, -1, -1, -1, -1, -1, -1, -1},
         std::vector<std::uint16_t>(16, 1),
         0.0f,
         -1},
        {{1, 1, 1, 1, -0.0f, 1, 1, 1, 0.0f, 1, 1, 1, 1, 1, 1, 1, 2},
         std::vector<std::uint16_t>(17, 1),
         2,
         -0.0f},
        {{-0.0f, 0.0f, 3, -2, 0.0f, 1}, {1, 1, 0, 0, 1, 0}, -0.0f, -0.0f},
        {{nan, 2, nan, 1, nan, 4, -1}, {1, 1, 1, 1, 1, 1, 1}, 4, -1},
        {{1, 2, 3, 9, 1, 1, 1, 1, -7}, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, -7},
        {{5, 6, 7}, {0, 0, 0}, -1000000, 1000000},
        // Empty cells above and below the material, in both halves of a group of eight.
        {{1, 9, 1, 1, 8, -8, 8, 8, 2}, {1, 0, 1, 1, 0, 0, 0, 0, 1}, 2, 1},
        // Taken in the range before they go below the base.
        {{-1, -1, -1, -1, 0.0f, -1, -1, -1, -0.0f, 7}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, 0.0f, -1},
    };
    auto bits = [](float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        KvZmap2 map;
        // Every cell above the base but in the last case, where the base takes them all.
        MakeMap(map, static_cast<int>(c.heights.size()), 1, c.heights, c.codes,
                k + 1 == cases.size() ? 100.0f : -100.0f);
        map.UpdateMinMax();
        EXPECT_EQ(bits(map.GetMaxZ()), bits(c.highest)) << "case " << k;
        EXPECT_EQ(bits(map.GetMinZ()), bits(c.lowest)) << "case " << k;
    }

    // Larger maps of zeros of both signs, a few numbers and empty cells, some below the base
    // and some on it.
    std::mt19937 random(75);
    const float values[] = {0.0f, -0.0f, -0.5f, -0.0f, -1.0f, 2.5f, nan, -3.0f};
    for (int nx : {37, 64, 131}) {
        std::vector<float> heights;
        std::vector<std::uint16_t> codes;
        for (int i = 0; i < nx * 5; ++i) {
            heights.push_back(values[random() % 8]);
            codes.push_back(static_cast<std::uint16_t>(random() % 3));
        }
        float highest = -1000000, lowest = 1000000;
        std::vector<std::uint16_t> after = codes;
        for (std::size_t i = 0; i < heights.size(); ++i) {
            if (codes[i] == 0) continue;
            highest = std::max(highest, heights[i]);
            lowest = std::min(lowest, heights[i]);
            if (heights[i] < -0.5f) after[i] = 0;
        }
        KvZmap2 map;
        MakeMap(map, nx, 5, heights, codes, -0.5f);
        map.UpdateMinMax();
        EXPECT_EQ(bits(map.GetMaxZ()), bits(highest)) << nx;
        EXPECT_EQ(bits(map.GetMinZ()), bits(lowest)) << nx;
        EXPECT_EQ(CodesOf(map), after) << nx;
    }
}

TEST(ZmapOpsTest, MaterialNameAndCoefficients) {
    KvZmap2 map;
    map.SetMaterialCoefs({0.00005, 2, 1000.5, std::numeric_limits<double>::quiet_NaN(), 1e-4, 1});
    EXPECT_FALSE(map.ValidateMaterial());
    const std::array<float, 6> expected{1, 2, 1, 1, 1e-4f, 1};
    EXPECT_EQ(map.Header().materialCoefs, expected);
    EXPECT_TRUE(map.ValidateMaterial());

    const std::string exact(32, 'A');
    map.SetMaterialName(exact);
    EXPECT_FALSE(map.ValidateMaterial());  // 32 bytes count as too long, and stay
    EXPECT_STREQ(map.Header().materialName.data(), exact.c_str());

    map.SetMaterialName(exact + "BC");
    EXPECT_STREQ(map.Header().materialName.data(), exact.c_str());
    // A double-byte character that would straddle byte 32 is left out whole.
    const std::string kanji = "\x8a\xbf";  // one CP932 character
    map.SetMaterialName(std::string(31, 'S') + kanji);
    EXPECT_EQ(std::strlen(map.Header().materialName.data()), 31u);
    map.SetMaterialName("S50C");
    EXPECT_STREQ(map.Header().materialName.data(), "S50C");
    EXPECT_TRUE(map.ValidateMaterial());
}

TEST(ZmapOpsTest, CollisionMarks) {
    KvZmap2 map;
    MakeMap(map, 4, 1, {1, 1, 1, 1}, {0x401, 0x802, 0x81, 0x100});
    EXPECT_EQ(map.CountCutCells(), 3);
    map.ClearCutMarks();
    EXPECT_EQ(CodesOf(map), (std::vector<std::uint16_t>{1, 2, 0x81, 0}));
    EXPECT_EQ(map.CountCutCells(), 0);
    map.ClearSteepMarks();
    EXPECT_EQ(CodesOf(map), (std::vector<std::uint16_t>{1, 2, 1, 0}));
    KvZmap2 empty;
    EXPECT_EQ(empty.CountCutCells(), 0);
}

TEST(ZmapOpsTest, JigAndHardFilters) {
    const std::vector<std::uint16_t> codes{1, 2, 110, 111, 0x802, 3, 0x180};
    KvZmap2 map;
    MakeMap(map, 7, 1, std::vector<float>(7, 1), codes);
    map.KeepJigAndHard();
    EXPECT_EQ(CodesOf(map), (std::vector<std::uint16_t>{0, 2, 110, 111, 0x802, 0, 0}));
    MakeMap(map, 7, 1, std::vector<float>(7, 1), codes);
    map.RemoveJigAndHard();
    EXPECT_EQ(CodesOf(map), (std::vector<std::uint16_t>{1, 0, 0, 0, 0, 3, 0x180}));
}

TEST(ZmapOpsTest, InvertForStl) {
    KvZmap2 map;
    MakeMap(map, 4, 1, {9, 2, 3, 4}, {0, 1, 0x82, 110}, 5);
    map.InvertForStl();
    EXPECT_EQ(HeightsOf(map), (std::vector<float>{-5, -2, -3, -4}));
    EXPECT_EQ(CodesOf(map), (std::vector<std::uint16_t>{4, 1, 6, 1}));
}

// A 7 x 5 block of stock at height 10 whose columns 4..6 are a step at height 5; a jig cell
// at (2, 2) and an empty cell at (1, 1).
void MakeSteppedBlock(KvZmap2& map) {
    std::vector<float> heights;
    std::vector<std::uint16_t> codes;
    for (int iy = 0; iy < 5; ++iy) {
        for (int ix = 0; ix < 7; ++ix) {
            heights.push_back(ix >= 4 ? 5.0f : 10.0f);
            codes.push_back(ix == 2 && iy == 2 ? 2 : 1);
        }
    }
    codes[1 + 7] = 0;
    MakeMap(map, 7, 5, heights, codes);
}

TEST(ZmapOpsTest, SteepWallsOfASteppedBlock) {
    // Angle 75, depth 2 and pitch 1 reach trunc(tan 15 deg * 2 + 0.5) = 1 cell; an angle out of
    // 45 .. 90 is taken as 75; a deeper drop reaches further along the rows.
    const struct {
        double angle, depth;
        const char* marked;  // rows from y = 4 down to 0; x marked, - not, J jig, o empty
    } cases[] = {
        {75, 2,
         "xxxxxxx"
         "x--x--x"
         "xxJx--x"
         "xoxx--x"
         "xxxxxxx"},
        {30, 2,
         "xxxxxxx"
         "x--x--x"
         "xxJx--x"
         "xoxx--x"
         "xxxxxxx"},
        {75, 6,
         "xxxxxxx"
         "x-----x"
         "xxJ---x"
         "xox---x"
         "xxxxxxx"},  // nothing lies 6 below 10
        {45, 2,
         "xxxxxxx"
         "x-xx--x"
         "xxJx--x"
         "xoxx--x"
         "xxxxxxx"},  // reach 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        KvZmap2 map;
        MakeSteppedBlock(map);
        map.Codes()[map.Index(3, 3)] |= ZmapCode::kSteepMark;  // an old mark is cleared first
        EXPECT_EQ(map.MarkSteepWalls(c.angle, c.depth), 1);
        for (int iy = 0; iy < 5; ++iy) {
            for (int ix = 0; ix < 7; ++ix) {
                const char want = c.marked[(4 - iy) * 7 + ix];
                const std::uint16_t code = map.Codes()[map.Index(ix, iy)];
                EXPECT_EQ((code & ZmapCode::kSteepMark) != 0, want == 'x') << ix << "," << iy;
                if (want == 'J') {
                    EXPECT_EQ(code, 2);
                }
                if (want == 'o') {
                    EXPECT_EQ(code, 0);
                }
            }
        }
    }
}

TEST(ZmapOpsTest, FillHoles) {
    // An empty cell between four material cells at 5, 5, 6, 6.
    KvZmap2 map;
    MakeMap(map, 3, 3, {9, 5, 9, 5, 0, 6, 9, 6, 9}, {1, 1, 1, 1, 0, 1, 1, 1, 1});
    EXPECT_EQ(map.FillHoles(), 1);
    EXPECT_EQ(map.Heights()[4], 5.5f);
    EXPECT_EQ(map.Codes()[4], 1);

    // Two adjacent holes: each has an empty neighbour, neither is filled. A spike more than
    // ten pitches below all its neighbours is a hole too.
    MakeMap(map, 4, 3, {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1});
    EXPECT_EQ(map.FillHoles(), 0);
    MakeMap(map, 3, 3, {20, 20, 20, 20, 9.9f, 20, 20, 20, 20}, std::vector<std::uint16_t>(9, 1));
    EXPECT_EQ(map.FillHoles(), 1);
    EXPECT_EQ(map.Heights()[4], 20);
}

TEST(ZmapOpsTest, EachFilledHoleTakesTheCodeOfItsOwnLeftNeighbour) {
    // Row 1: stock | hole | stock | jig | hole | jig. The later hole beside jig must not turn
    // the earlier one beside stock into jig.
    const std::vector<std::uint16_t> row0(6, 1), row2(6, 1);
    std::vector<std::uint16_t> codes = row0;
    for (std::uint16_t c : {1, 0, 1, 2, 0, 2}) codes.push_back(c);
    codes.insert(codes.end(), row2.begin(), row2.end());
    KvZmap2 map;
    MakeMap(map, 6, 3, std::vector<float>(18, 4), codes);
    EXPECT_EQ(map.FillHoles(), 2);
    EXPECT_EQ(map.Codes()[map.Index(1, 1)], 1);
    EXPECT_EQ(map.Codes()[map.Index(4, 1)], 2);
}

TEST(ZmapOpsTest, TurnOverARow) {
    KvZmap2 map;
    MakeMap(map, 3, 1, {1, 2, 3}, {1, 2, 3});
    map.Header().baseZ = 0;
    map.Header().maxZ = 3;
    map.TurnOver();
    EXPECT_EQ(HeightsOf(map), (std::vector<float>{-3, -2, -1}));
    EXPECT_EQ(CodesOf(map), (std::vector<std::uint16_t>{3, 2, 1}));
    EXPECT_EQ(map.Header().baseZ, -3);
    EXPECT_EQ(map.Header().minZ, -3);
    EXPECT_EQ(map.Header().maxZ, -1);
    EXPECT_EQ(map.Header().originX, -2);  // the last centre, 2, mirrored about 0
}

TEST(ZmapOpsTest, TurningOverTwiceRestoresTheMap) {
    KvZmap2 map;
    MakeMap(map, 5, 2, {4, 6, 0, 8, 5, 1, 2, 3, 7, 2}, {1, 2, 0, 0x401, 110, 1, 1, 0, 3, 1});
    KvZmapHeader& h = map.Header();
    h.originX = 12.5f;
    h.baseZ = 1;
    h.maxZ = 8;
    h.pivotX = 20;
    h.pivotZ = 2.5f;
    const std::vector<float> heights = HeightsOf(map);
    const std::vector<std::uint16_t> codes = CodesOf(map);
    map.TurnOver();
    EXPECT_EQ(map.Header().originX, 40 - (12.5f + 4));
    EXPECT_EQ(map.Heights()[map.Index(4, 0)], 5 - 4.0f);  // cell 0 mirrored
    EXPECT_EQ(map.Heights()[map.Index(2, 0)], 5 - 8.0f);  // empty: the new base
    map.MirrorAboutPivot();
    EXPECT_EQ(map.Header().originX, 12.5f);
    EXPECT_EQ(CodesOf(map), codes);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] != 0) {
            EXPECT_EQ(map.Heights()[i], heights[i]) << i;
        }
    }
}

TEST(ZmapOpsTest, TurnOverBlock) {
    KvZmap2 map;
    MakeMap(map, 3, 1, {4, 9, 6}, {0, 2, 0x401});
    KvZmapHeader& h = map.Header();
    h.baseZ = 1;
    h.maxZ = 9;
    h.defaultCode = 7;
    const KvZmapHeader before = h;
    map.TurnOverBlock(1, 0, 0);  // about Y: unchanged
    EXPECT_EQ(map.Header(), before);
    EXPECT_EQ(HeightsOf(map), (std::vector<float>{4, 9, 6}));

    map.TurnOverBlock(0, 10, 3);
    EXPECT_EQ(HeightsOf(map), (std::vector<float>{5, 5, -3}));  // top 6 - 1; base 6 - 9
    EXPECT_EQ(CodesOf(map), (std::vector<std::uint16_t>{7, 7, 0}));
    EXPECT_EQ(map.Header().maxZ, 5);
    EXPECT_EQ(map.Header().baseZ, -3);
    EXPECT_EQ(map.Header().minZ, -3);
    EXPECT_EQ(map.Header().originX, 20 - 2.0f);
}

TEST(ZmapOpsTest, OperationsOnAMapWithoutGridDoNothing) {
    KvZmap2 map;
    map.Header().nx = 5;  // a header without arrays, as after LoadHeader
    map.Header().ny = 5;
    const KvZmapHeader before = map.Header();
    map.UpdateMinMax();
    map.TurnOver();
    map.TurnOverBlock(0, 1, 1);
    EXPECT_EQ(map.FillHoles(), 0);
    EXPECT_EQ(map.MarkSteepWalls(75, 1), 1);
    EXPECT_EQ(map.CountCutCells(), 0);
    map.InvertForStl();
    EXPECT_EQ(map.Header(), before);
}

}  // namespace
