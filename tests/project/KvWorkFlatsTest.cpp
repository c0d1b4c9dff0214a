#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "project/KvWorkFlats.h"

namespace {

using Quad = KvFlatJoiner::Quad;
using Face = KvFlatJoiner::Face;

constexpr std::int32_t kNx = 12;
constexpr std::int32_t kNy = 10;
constexpr std::array<float, 3> kUp{0, 0, 1};
constexpr std::array<float, 3> kDown{0, 0, -1};

std::int32_t Cell(std::int32_t x, std::int32_t y) {
    return x + y * kNx;
}

// A mesh of top quads one cell each, counter-clockwise from above, as the map's mesh has them.
struct Mesh {
    std::vector<KvWorkItem> items;
    std::vector<Quad> quads;
    std::vector<std::array<float, 3>> normals;

    // The quad of block (x, y) to (x + w, y + h), its level and material.
    void Add(std::int32_t x, std::int32_t y, float level, std::int32_t material, std::int32_t w = 1,
             std::int32_t h = 1, bool lower = false) {
        const std::uint8_t l = lower ? 1 : 0;
        const KvWorkItem item{
            {Cell(x, y), Cell(x + w, y), Cell(x + w, y + h), Cell(x, y + h)}, {l, l, l, l}, 1, 1};
        const std::array<float, 3> normal = lower ? kDown : kUp;
        Quad quad = KvFlatJoiner::Flat(item, {x, x + w, x + w, x}, {y, y, y + h, y + h},
                                       {level, level, level, level}, normal);
        quad.material = material;
        items.push_back(item);
        quads.push_back(quad);
        normals.push_back(normal);
    }
    void Area(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1, float level,
              std::int32_t material = 0, bool lower = false) {
        for (std::int32_t y = y0; y < y1; ++y) {
            for (std::int32_t x = x0; x < x1; ++x) Add(x, y, level, material, 1, 1, lower);
        }
    }
    KvFlatJoiner Join() const {
        KvFlatJoiner joiner;
        joiner.Join(quads, normals, kNx, kNy);
        return joiner;
    }
};

// A face as the map's cells it spans: columns and rows of its corners.
std::string Span(const KvFlatJoiner& joiner, const Face& face) {
    const auto x = joiner.GridX();
    const auto y = joiner.GridY();
    return std::to_string(x[static_cast<std::size_t>(face.x0)]) + "-" +
           std::to_string(x[static_cast<std::size_t>(face.x1)]) + " x " +
           std::to_string(y[static_cast<std::size_t>(face.y0)]) + "-" +
           std::to_string(y[static_cast<std::size_t>(face.y1)]) + (face.lower ? " lower" : "");
}

std::vector<std::string> Spans(const KvFlatJoiner& joiner) {
    std::vector<std::string> spans;
    for (const Face& face : joiner.Faces()) spans.push_back(Span(joiner, face));
    return spans;
}

int JoinedCount(const KvFlatJoiner& joiner) {
    int count = 0;
    for (const std::uint8_t joined : joiner.Joined()) count += joined;
    return count;
}

// Which items lie flat on one block: the corners of a block in any order, level, with a normal
// straight up or down.
TEST(KvFlatJoinerTest, OnlyALevelQuadOverTheCornersOfOneBlockIsFlat) {
    struct Case {
        const char* what;
        KvWorkItem item;
        std::array<std::int32_t, 4> x, y;
        std::array<float, 4> z;
        std::array<float, 3> normal;
        bool flat;
    };
    const KvWorkItem top{{0, 1, 13, 12}, {0, 0, 0, 0}, 1, 1};
    const KvWorkItem triangle{{0, 1, 13, 0}, {0, 0, 0, 0}, 1, 0};
    const KvWorkItem mixed{{0, 1, 13, 12}, {0, 0, 1, 1}, 1, 1};
    const std::array<float, 3> tilted{0, 0.1f, 0.995f};
    const Case cases[] = {
        {"a block counter-clockwise", top, {0, 1, 1, 0}, {0, 0, 1, 1}, {2, 2, 2, 2}, kUp, true},
        {"clockwise, facing down", top, {0, 0, 1, 1}, {0, 1, 1, 0}, {2, 2, 2, 2}, kDown, true},
        {"a coarse block of 3 x 2", top, {0, 3, 3, 0}, {0, 0, 2, 2}, {2, 2, 2, 2}, kUp, true},
        {"one corner higher", top, {0, 1, 1, 0}, {0, 0, 1, 1}, {2, 2, 2.5f, 2}, kUp, false},
        {"a normal not straight up", top, {0, 1, 1, 0}, {0, 0, 1, 1}, {2, 2, 2, 2}, tilted, false},
        {"a triangle", triangle, {0, 1, 1, 0}, {0, 0, 1, 0}, {2, 2, 2, 2}, kUp, false},
        {"top and lower corners", mixed, {0, 1, 1, 0}, {0, 0, 1, 1}, {2, 2, 2, 2}, kUp, false},
        {"a corner twice", top, {0, 1, 1, 1}, {0, 0, 1, 1}, {2, 2, 2, 2}, kUp, false},
        {"a corner off the block", top, {0, 1, 1, 0}, {0, 0, 2, 1}, {2, 2, 2, 2}, kUp, false},
        {"no width", top, {1, 1, 1, 1}, {0, 0, 1, 1}, {2, 2, 2, 2}, kUp, false},
    };
    for (const Case& c : cases) {
        const Quad quad = KvFlatJoiner::Flat(c.item, c.x, c.y, c.z, c.normal);
        EXPECT_EQ(!std::isnan(quad.level), c.flat) << c.what;
        if (c.flat) {
            EXPECT_EQ(quad.level, 2.0f) << c.what;
        }
    }
}

// Level ground of one material becomes as few faces as the greedy columns give; where the rim of a
// face would cost as many triangles as its quads (one block across, two by two), the quads stay.
TEST(KvFlatJoinerTest, LevelGroundJoinsWhereTheRimCostsLessThanTheQuads) {
    struct Case {
        const char* what;
        void (*build)(Mesh&);
        std::vector<std::string> faces;
        int joined;
    };
    const Case cases[] = {
        {"4 x 3 of one level", [](Mesh& m) { m.Area(2, 6, 1, 4, 5); }, {"2-6 x 1-4"}, 12},
        {"a strip one block across", [](Mesh& m) { m.Area(0, 8, 0, 1, 5); }, {}, 0},
        {"2 x 2", [](Mesh& m) { m.Area(0, 2, 0, 2, 5); }, {}, 0},
        {"3 x 2", [](Mesh& m) { m.Area(0, 3, 0, 2, 5); }, {"0-3 x 0-2"}, 6},
        {"two levels side by side",
         [](Mesh& m) {
             m.Area(0, 3, 0, 3, 5);
             m.Area(3, 6, 0, 3, 6);
         },
         {"0-3 x 0-3", "3-6 x 0-3"},
         18},
        {"two materials side by side",
         [](Mesh& m) {
             m.Area(0, 3, 0, 3, 5, 0);
             m.Area(3, 6, 0, 3, 5, 1);
         },
         {"0-3 x 0-3", "3-6 x 0-3"},
         18},
        {"an L: the tall columns first, then the foot",
         [](Mesh& m) {
             m.Area(0, 6, 0, 3, 5);
             m.Area(0, 2, 3, 6, 5);
         },
         {"0-2 x 0-6", "2-6 x 0-3"},
         24},
        {"top and base over the same blocks",
         [](Mesh& m) {
             m.Area(0, 4, 0, 3, 5);
             m.Area(0, 4, 0, 3, 0, 0, true);
         },
         {"0-4 x 0-3", "0-4 x 0-3 lower"},
         24},
        {"quads without a material of their own",
         [](Mesh& m) { m.Area(0, 4, 0, 4, 5, -1); },
         {},
         0},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        c.build(mesh);
        const KvFlatJoiner joiner = mesh.Join();
        EXPECT_EQ(Spans(joiner), c.faces) << c.what;
        EXPECT_EQ(JoinedCount(joiner), c.joined) << c.what;
        // What a face covers is joined, and nothing else.
        for (const Face& face : joiner.Faces()) {
            const Quad& first = mesh.quads[face.item];
            EXPECT_EQ(first.block[0], joiner.GridX()[static_cast<std::size_t>(face.x0)]) << c.what;
            EXPECT_EQ(first.block[2], joiner.GridY()[static_cast<std::size_t>(face.y0)]) << c.what;
        }
    }
}

// The grid is the blocks' own: a coarse mesh's blocks join as its cells do, while a quad over
// two blocks of the grid, and two quads in one block, stay as they are.
TEST(KvFlatJoinerTest, BlocksJoinOnTheirOwnGridAndOddQuadsStay) {
    Mesh coarse;
    for (std::int32_t y = 0; y < 9; y += 3) {
        for (std::int32_t x = 0; x < 8; x += 2) coarse.Add(x, y, 5, 0, 2, 3);
    }
    KvFlatJoiner joiner = coarse.Join();
    EXPECT_EQ(Spans(joiner), std::vector<std::string>{"0-8 x 0-9"});
    EXPECT_EQ(JoinedCount(joiner), 12);

    Mesh odd;
    odd.Area(0, 4, 0, 4, 5);
    // Over columns 4 to 6, where the grid has a line at 5 (the quads below it).
    odd.Add(4, 0, 5, 0, 2, 1);
    odd.Area(4, 6, 1, 2, 5);
    // A second quad in block (2, 2).
    odd.Add(2, 2, 5, 0);
    joiner = odd.Join();
    EXPECT_EQ(Spans(joiner), std::vector<std::string>{"0-2 x 0-4"});
    EXPECT_EQ(JoinedCount(joiner), 8);
    EXPECT_EQ(joiner.Joined()[16], 0) << "the quad over two blocks";
    EXPECT_EQ(joiner.Joined()[10], 0) << "a quad sharing its block";
    EXPECT_EQ(joiner.Joined()[19], 0) << "the other quad of the block";
}

}  // namespace
