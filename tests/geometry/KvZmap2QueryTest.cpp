#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "geometry/KvZmap2.h"

namespace {

void MakeGrid(KvZmap2& map, int nx, int ny, float pitchX, float pitchY, float originX,
              float originY, float baseZ = 0) {
    KvZmapHeader& h = map.Header();
    h.nx = nx;
    h.ny = ny;
    h.pitchX = pitchX;
    h.pitchY = pitchY;
    h.originX = originX;
    h.originY = originY;
    h.baseZ = baseZ;
    h.minZ = -7;
    h.maxZ = 50;
    ASSERT_EQ(map.Allocate(1, 0, baseZ), 1);
}

void SetCell(KvZmap2& map, int ix, int iy, float height, std::uint16_t code) {
    map.Heights()[map.Index(ix, iy)] = height;
    map.Codes()[map.Index(ix, iy)] = code;
}

KvCoordPoint At(double x, double y) {
    return QuantizePoint({x, y, 0});
}

TEST(ZmapQueryTest, IsOutside) {
    KvZmap2 map;
    MakeGrid(map, 11, 6, 1, 2, 100, 50);  // centres x 100 .. 110, y 50 .. 60
    const struct {
        double x, y;
        float margin;
        int axes;
        bool outside;
    } cases[] = {
        {104, 55, 5, 1, true},   {105, 55, 5, 1, false},  {106, 55, 5, 1, true},
        {104, 55, 5, 0, false},  {99.9, 40, 0, 0, false}, {105, 60.5, 0, 1, false},
        {105, 60.5, 0, 2, true}, {105, 49, 0, 3, true},   {110, 60, 0, 3, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(map.IsOutside(At(c.x, c.y), c.margin, c.axes), c.outside)
            << c.x << " " << c.y << " axes " << c.axes;
    }
}

TEST(ZmapQueryTest, MaxHeightInRectLeavesOutItsUpperEnds) {
    KvZmap2 map;
    MakeGrid(map, 6, 6, 1, 1, 0, 0);
    SetCell(map, 1, 1, 3, 1);
    SetCell(map, 2, 2, 8, 1);
    SetCell(map, 3, 3, 20, 1);
    SetCell(map, 4, 1, 30, 0);  // empty: not material whatever its height
    float h = 0;
    EXPECT_FALSE(map.GetMaxHeightInRect(0, At(2, 2), At(2, 2), h));
    EXPECT_EQ(h, -1000000);
    EXPECT_TRUE(map.GetMaxHeightInRect(0, At(1, 1), At(3, 3), h));  // cells 1..2
    EXPECT_EQ(h, 8);
    EXPECT_TRUE(map.GetMaxHeightInRect(1, At(2, 2), At(2, 2), h));  // cells 1..2 again
    EXPECT_EQ(h, 8);
    EXPECT_TRUE(map.GetMaxHeightInRect(0.4, At(4.2, 1), At(0, 4.4), h));  // cells 0..3
    EXPECT_EQ(h, 20);
    EXPECT_TRUE(map.GetMaxHeightInRect(100, At(0, 0), At(0, 0), h));  // cells 0..4 at most
    EXPECT_EQ(h, 20);
}

TEST(ZmapQueryTest, InterpolatedHeightIsExactOnAPlane) {
    KvZmap2 map;
    MakeGrid(map, 8, 6, 0.5f, 0.25f, 1, 2);
    auto plane = [](double x, double y) { return 3 + 0.25 * x - 0.5 * y; };
    for (int iy = 0; iy < 6; ++iy) {
        for (int ix = 0; ix < 8; ++ix) {
            SetCell(map, ix, iy, static_cast<float>(plane(1 + 0.5 * ix, 2 + 0.25 * iy)), 1);
        }
    }
    const std::pair<float, float> points[] = {{1, 2},        {1.125f, 2},        {2.75f, 2.0625f},
                                              {4.5f, 3.25f}, {3.3125f, 2.9375f}, {1.25f, 3.0f}};
    for (const auto& [x, y] : points) {
        float h;
        std::uint16_t code = 0;
        EXPECT_EQ(map.GetHeightAt(x, y, h, code), 1) << x << " " << y;
        EXPECT_EQ(h, static_cast<float>(plane(x, y))) << x << " " << y;
        EXPECT_EQ(code, 1);
    }
}

TEST(ZmapQueryTest, InterpolatedHeightAtEmptyCellsAndOutside) {
    KvZmap2 map;
    MakeGrid(map, 4, 3, 2, 2, 0, 0);  // min z -7, all empty
    SetCell(map, 1, 1, 10, 5);
    const struct {
        float x, y;
        int result;
        float height;
        std::uint16_t code;
    } cases[] = {
        {2, 2, 1, 10, 5},               // on a material centre
        {2.01f, 1.99f, 1, 10, 5},       // within 0.01 of it
        {4, 2, -1, -7, 0},              // on an empty centre: min z
        {3, 2, 1, (10 - 7) / 2.0f, 5},  // half way to an empty cell
        {-1, 2, 0, 1, 0},               // 0.5 pitch before the first column: 1 mm out
        {-0.4f, 2, 0, -7, 0},           // u = -0.2: cells -1 (outside) and 0 (empty)
        {4, 9, 0, 2.5f * 2, 0},         // v = 4.5: 2.5 rows beyond the last, in pitch x
    };
    for (const auto& c : cases) {
        float h = 0;
        std::uint16_t code = 99;
        EXPECT_EQ(map.GetHeightAt(c.x, c.y, h, code), c.result) << c.x << " " << c.y;
        EXPECT_FLOAT_EQ(h, c.height) << c.x << " " << c.y;
        EXPECT_EQ(code, c.code) << c.x << " " << c.y;
    }
}

TEST(ZmapQueryTest, SnapPointsPacksTheHits) {
    KvZmap2 map;
    MakeGrid(map, 4, 4, 1, 1, 10, 20);
    SetCell(map, 0, 0, 5, 1);
    SetCell(map, 3, 2, 8, 1);
    const std::array<Vec3d, 3> in{{{8.6, 19.9, 7}, {11, 21, 0}, {13.2, 22.4, 1}}};
    std::array<Vec3d, 3> out{};
    double diff = 99;
    EXPECT_EQ(map.SnapPoints(in, out, diff), 2);  // the second lies over an empty cell
    EXPECT_EQ(out[0], (Vec3d{10, 20, 5}));        // 1.4 pitches before the first centre: cell 0
    EXPECT_EQ(out[1], (Vec3d{13, 22, 8}));
    EXPECT_EQ(diff, -7);
}

TEST(ZmapQueryTest, GrowToBox) {
    KvZmap2 map;
    MakeGrid(map, 3, 2, 1, 1, 0, 0, 1);
    SetCell(map, 0, 0, 4, 1);
    SetCell(map, 2, 1, 6, 2);
    map.Header().maxZ = 6;
    ASSERT_EQ(map.GrowToBox({0.2, 0.3, -5, 1.8, 0.7, 9}), 1);  // inside
    EXPECT_EQ(map.Header().nx, 3);
    EXPECT_EQ(map.Header().baseZ, -5);
    EXPECT_EQ(map.Header().maxZ, 9);

    ASSERT_EQ(map.GrowToBox({-2.2, 0, 0, 2, 3.4, 0}), 1);
    const KvZmapHeader& h = map.Header();
    EXPECT_EQ(h.nx, 5);
    EXPECT_EQ(h.ny, 4);
    EXPECT_EQ(h.originX, -2);
    EXPECT_EQ(h.originY, 0);
    EXPECT_EQ(map.Heights()[map.Index(2, 0)], 4);
    EXPECT_EQ(map.Codes()[map.Index(4, 1)], 2);
    EXPECT_EQ(map.Codes()[map.Index(0, 3)], 0);
    EXPECT_EQ(map.Heights()[map.Index(0, 3)], -5);  // new cells: empty at base z

    const KvZmapHeader before = map.Header();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(map.GrowToBox({-1e12, 0, 0, 1e12, 0, 0}), 0);
    EXPECT_EQ(map.GrowToBox({nan, 0, 0, 0, 0, 0}), 0);
    EXPECT_EQ(map.Header(), before);
    KvZmap2 none;
    EXPECT_EQ(none.GrowToBox({0, 0, 0, 1, 1, 1}), 0);
}

TEST(ZmapQueryTest, MergeTwoMaps) {
    KvZmap2 a, b;
    MakeGrid(a, 4, 3, 1, 1, 0, 0, 0);
    MakeGrid(b, 3, 3, 1.0005f, 1, 2, 1, -1);
    for (int iy = 0; iy < 3; ++iy) {
        for (int ix = 0; ix < 4; ++ix) SetCell(a, ix, iy, 5, 1);
        for (int ix = 0; ix < 3; ++ix) SetCell(b, ix, iy, ix == 1 ? 3.0f : 7.0f, 2);
    }
    SetCell(b, 2, 2, 9, 0);  // empty in b: merges nothing
    b.Header().maxZ = 7;
    ASSERT_EQ(a.Merge(b), 1);
    const KvZmapHeader& h = a.Header();
    EXPECT_EQ(h.nx, 5);
    EXPECT_EQ(h.ny, 4);
    EXPECT_EQ(h.baseZ, -1);
    EXPECT_EQ(h.maxZ, 50);
    // b's cells land from (2, 1); rows y = 3 down to 0: s stock at 5, J jig at 7, j jig at 3,
    // . empty. b's low column stays under a's stock, and fills only where a had nothing.
    const char* rows[] = {"..Jj.", "ssJsJ", "ssJsJ", "ssss."};
    for (int iy = 0; iy < 4; ++iy) {
        for (int ix = 0; ix < 5; ++ix) {
            const char want = rows[3 - iy][ix];
            const float height = a.Heights()[a.Index(ix, iy)];
            const std::uint16_t code = a.Codes()[a.Index(ix, iy)];
            switch (want) {
                case 's':
                    EXPECT_TRUE(code == 1 && height == 5) << ix << "," << iy;
                    break;
                case 'J':
                    EXPECT_TRUE(code == 2 && height == 7) << ix << "," << iy;
                    break;
                case 'j':
                    EXPECT_TRUE(code == 2 && height == 3) << ix << "," << iy;
                    break;
                default:
                    EXPECT_EQ(code, 0) << ix << "," << iy;
            }
        }
    }
}

TEST(ZmapQueryTest, MergeRefusesOtherPitchesAndGridsTooLargeAndCopiesIntoAnEmptyMap) {
    KvZmap2 a, b;
    MakeGrid(a, 2, 2, 1, 1, 0, 0);
    MakeGrid(b, 3, 1, 1.01f, 1, 0, 0);
    const KvZmapHeader before = a.Header();
    EXPECT_EQ(a.Merge(b), -1);
    EXPECT_EQ(a.Header(), before);
    // 300 million columns from a's first to the far map's last, one row: past the 2^28 cells a
    // grid may have, which is told apart from memory running out.
    KvZmap2 far;
    MakeGrid(far, 3, 1, 1, 1, 3.0e8f, 0);
    EXPECT_EQ(a.Merge(far), KvZmap2::kMergeTooLarge);
    EXPECT_EQ(a.Header(), before);

    KvZmap2 empty;
    SetCell(b, 1, 0, 4, 3);
    ASSERT_EQ(empty.Merge(b), 1);
    EXPECT_EQ(empty.Header(), b.Header());
    EXPECT_EQ(empty.Codes()[1], 3);
}

// ---- The offset map ----

// The offset map cell by cell, as its rules are written: every material source cell in index
// order lifts every cell of its kernel that is empty or lower; a jig cell is copied into its
// own target when higher.
std::unique_ptr<KvZmap2> PlainOffsetMap(const KvZmap2& src, float a, float b) {
    const KvZmapHeader& s = src.Header();
    const int r = static_cast<int>(static_cast<double>(a / s.pitchX) + 0.5);
    auto map = std::make_unique<KvZmap2>();
    KvZmapHeader& h = map->Header();
    h = s;
    h.nx = s.nx + 2 * r;
    h.ny = s.ny + 2 * r;
    h.originX = s.originX - r * s.pitchX;
    h.originY = s.originY - r * s.pitchY;
    map->Allocate(1, 0, s.baseZ);
    const double aa = static_cast<double>(a) * a;
    for (int iy = 0; iy < s.ny; ++iy) {
        for (int ix = 0; ix < s.nx; ++ix) {
            const std::uint16_t c = src.Codes()[src.Index(ix, iy)];
            const float z = src.Heights()[src.Index(ix, iy)];
            if (c == 0) continue;
            if (c == 2) {
                const std::ptrdiff_t t = map->Index(ix + r, iy + r);
                if (z > map->Heights()[t]) {
                    map->Heights()[t] = z;
                    map->Codes()[t] = c;
                }
                continue;
            }
            for (int ky = -r; ky <= r; ++ky) {
                for (int kx = -r; kx <= r; ++kx) {
                    const double px = kx * static_cast<double>(s.pitchX);
                    const double py = ky * static_cast<double>(s.pitchY);
                    const double q = aa - px * px - py * py;
                    if (q < 0) continue;
                    const float v = z + static_cast<float>(std::sqrt(q) * b / a);
                    const std::ptrdiff_t t = map->Index(ix + r + kx, iy + r + ky);
                    if (map->Codes()[t] == 0 || v > map->Heights()[t]) {
                        map->Heights()[t] = v;
                        map->Codes()[t] = c;
                    }
                }
            }
        }
    }
    return map;
}

void ExpectSameMap(const KvZmap2& got, const KvZmap2& want) {
    ASSERT_EQ(got.Header(), want.Header());
    ASSERT_EQ(got.Heights().size(), want.Heights().size());
    EXPECT_EQ(std::memcmp(got.Heights().data(), want.Heights().data(),
                          want.Heights().size() * sizeof(float)),
              0);
    EXPECT_TRUE(std::equal(got.Codes().begin(), got.Codes().end(), want.Codes().begin()));
}

TEST(ZmapOffsetTest, SingleCellWithASphereOfOnePitchGivesACross) {
    KvZmap2 map;
    MakeGrid(map, 3, 3, 1, 1, 0, 0, -1);
    SetCell(map, 1, 1, 0, 1);
    std::unique_ptr<KvZmap2> offset = map.CreateOffsetMap(1, 1, 0, nullptr);
    ASSERT_NE(offset, nullptr);
    const KvZmapHeader& h = offset->Header();
    EXPECT_EQ(h.nx, 5);
    EXPECT_EQ(h.originX, -1);
    for (int iy = 0; iy < 5; ++iy) {
        for (int ix = 0; ix < 5; ++ix) {
            const int d = std::abs(ix - 2) + std::abs(iy - 2);
            const bool cross = d == 0 || (d == 1);
            EXPECT_EQ(offset->Codes()[offset->Index(ix, iy)], cross ? 1 : 0);
            EXPECT_EQ(offset->Heights()[offset->Index(ix, iy)], d == 0 ? 1.0f : (cross ? 0 : -1));
        }
    }
}

TEST(ZmapOffsetTest, SingleCellMatchesTheEllipsoid) {
    const float a = 2.5f, b = 1.5f, pitch = 0.5f, top = 3;
    KvZmap2 map;
    MakeGrid(map, 1, 1, pitch, pitch, 0, 0, -10);
    SetCell(map, 0, 0, top, 1);
    std::unique_ptr<KvZmap2> offset = map.CreateOffsetMap(a, b, 0, nullptr);
    ASSERT_NE(offset, nullptr);
    ASSERT_EQ(offset->Header().nx, 11);
    for (int iy = 0; iy < 11; ++iy) {
        for (int ix = 0; ix < 11; ++ix) {
            const double dx = (ix - 5) * pitch, dy = (iy - 5) * pitch;
            const double d2 = dx * dx + dy * dy;
            const std::ptrdiff_t i = offset->Index(ix, iy);
            if (d2 > a * a) {
                EXPECT_EQ(offset->Codes()[i], 0);
                EXPECT_EQ(offset->Heights()[i], -10);
            } else {
                // z = top + b sqrt(1 - d^2 / a^2): the upper half of the ellipsoid.
                EXPECT_EQ(offset->Codes()[i], 1);
                EXPECT_NEAR(offset->Heights()[i], top + b * std::sqrt(1 - d2 / (a * a)), 1e-5);
            }
        }
    }
}

TEST(ZmapOffsetTest, NoOffsetForATinyRadiusOrAHugeReach) {
    KvZmap2 map;
    MakeGrid(map, 3, 3, 1, 1, 0, 0);
    EXPECT_EQ(map.CreateOffsetMap(0.0009f, 1, 0, nullptr), nullptr);
    EXPECT_EQ(map.CreateOffsetMap(std::numeric_limits<float>::quiet_NaN(), 1, 0, nullptr), nullptr);
    EXPECT_EQ(map.CreateOffsetMap(1e9f, 1, 0, nullptr), nullptr);
    KvZmap2 none;
    EXPECT_EQ(none.CreateOffsetMap(1, 1, 0, nullptr), nullptr);
}

// A map with flat stock, a pocket, a ramp, equal heights, marks, empty cells and, when asked,
// jig cells scattered over it.
void MakeVariedMap(KvZmap2& map, int nx, int ny, unsigned seed, bool jig = true) {
    MakeGrid(map, nx, ny, 0.5f, 0.625f, -3, 7, 1);
    std::mt19937 random(seed);
    const std::uint16_t codes[] = {1, 1, 1, 3, 0x401, 110, std::uint16_t(jig ? 2 : 0x802), 0};
    for (int iy = 0; iy < ny; ++iy) {
        for (int ix = 0; ix < nx; ++ix) {
            float z = 20;
            std::uint16_t code = 1;
            if (ix > nx / 3 && ix < nx / 2 && iy > 3 && iy < ny - 3) z = 12;  // pocket
            if (ix >= nx / 2) z = 10 + 0.25f * (ix - nx / 2) + 0.125f * iy;   // ramp
            if (random() % 7 == 0) {
                code = codes[random() % 8];
                // Low spots, or other codes level with the stock's top.
                z = random() % 2 ? 20.0f : static_cast<float>(random() % 5);
            }
            SetCell(map, ix, iy, z, code);
        }
    }
}

TEST(ZmapOffsetTest, SameResultAsCellByCellWhateverTheThreads) {
    // A flat offset (b = 0) makes many equal values, where the first source must win.
    const struct {
        int nx, ny;
        float a, b;
        bool jig;
    } cases[] = {
        {23, 17, 1.3f, 1.3f, true},  {40, 31, 2.6f, 0.7f, true},   {210, 120, 4.1f, 4.1f, false},
        {30, 12, 1.9f, -2.0f, true}, {150, 60, 2.1f, 0.0f, false}, {150, 60, 2.1f, 0.0f, true},
    };
    unsigned seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nx);
        KvZmap2 map;
        MakeVariedMap(map, c.nx, c.ny, seed++, c.jig);
        std::unique_ptr<KvZmap2> want = PlainOffsetMap(map, c.a, c.b);
        for (unsigned threads : {0u, 1u, 3u}) {
            std::unique_ptr<KvZmap2> got = map.CreateOffsetMap(c.a, c.b, 0, nullptr, threads);
            ASSERT_NE(got, nullptr);
            ExpectSameMap(*got, *want);
        }
    }
}

TEST(ZmapOffsetTest, JigIsCopiedOnlyAboveWhatItsCellHoldsThen) {
    // One row, base z 1, a flat offset of one pitch (b = 0: every lift is 0). Cell 0 is jig
    // below the base: its own cell is still empty then, so it is not copied, and the stock
    // beside it fills the cell. Cell 3 is jig level with the stock before it: not copied
    // either. Cell 5 is jig above everything around it: copied.
    KvZmap2 map;
    MakeGrid(map, 6, 1, 1, 1, 0, 0, 1);
    const float heights[] = {0.5f, 0, 3, 3, 0, 4};
    const std::uint16_t codes[] = {2, 1, 3, 2, 1, 2};
    for (int ix = 0; ix < 6; ++ix) SetCell(map, ix, 0, heights[ix], codes[ix]);
    std::unique_ptr<KvZmap2> got = map.CreateOffsetMap(1, 0, 0, nullptr, 1);
    ASSERT_NE(got, nullptr);
    ExpectSameMap(*got, *PlainOffsetMap(map, 1, 0));
    auto cell = [&](int ix) { return got->Index(ix + 1, 1); };
    EXPECT_EQ(got->Heights()[cell(0)], 0);
    EXPECT_EQ(got->Codes()[cell(0)], 1);
    EXPECT_EQ(got->Heights()[cell(3)], 3);
    EXPECT_EQ(got->Codes()[cell(3)], 3);
    EXPECT_EQ(got->Heights()[cell(5)], 4);
    EXPECT_EQ(got->Codes()[cell(5)], 2);
}

TEST(ZmapOffsetTest, HeightsThatAreNoNumbersFollowTheCellRules) {
    KvZmap2 map;
    MakeVariedMap(map, 25, 20, 9);
    SetCell(map, 5, 5, std::numeric_limits<float>::quiet_NaN(), 1);
    SetCell(map, 12, 9, -std::numeric_limits<float>::infinity(), 3);
    SetCell(map, 13, 9, std::numeric_limits<float>::quiet_NaN(), 2);
    std::unique_ptr<KvZmap2> want = PlainOffsetMap(map, 1.6f, 1);
    for (unsigned threads : {1u, 2u}) {
        std::unique_ptr<KvZmap2> got = map.CreateOffsetMap(1.6f, 1, 0, nullptr, threads);
        ASSERT_NE(got, nullptr);
        ExpectSameMap(*got, *want);
    }
}

TEST(ZmapOffsetTest, ProgressPercentages) {
    const struct {
        int ny, mode;
        unsigned threads;
        std::vector<int> calls;
    } cases[] = {
        {4, 0, 1, {25, 50, 75, 75}},
        {4, 1, 1, {50, 57, 65, 72}},
        {1, 0, 1, {0}},
    };
    for (const auto& c : cases) {
        KvZmap2 map;
        MakeGrid(map, 3, c.ny, 1, 1, 0, 0);
        std::vector<int> calls;
        ASSERT_NE(map.CreateOffsetMap(
                      1, 1, c.mode, [&](int p) { calls.push_back(p); }, c.threads),
                  nullptr);
        EXPECT_EQ(calls, c.calls) << c.ny << " " << c.mode;
    }
    // With threads the calls are the same, in the same order.
    KvZmap2 map;
    MakeVariedMap(map, 60, 137, 3);
    std::vector<int> expected;
    int last = 0;
    for (int iy = 0; iy < 137; ++iy) {
        const int p = 100 * iy / 137;
        if (p != last) expected.push_back(last = p);
    }
    expected.push_back(last);
    std::vector<int> calls;
    ASSERT_NE(map.CreateOffsetMap(
                  2, 1, 0, [&](int p) { calls.push_back(p); }, 4),
              nullptr);
    EXPECT_EQ(calls, expected);
}

}  // namespace
