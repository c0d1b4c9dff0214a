#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "geometry/KvGridSurface.h"
#include "tests/support/TempFolder.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

class GridSurfaceTest : public ::testing::Test {
protected:
    FilePtr Open(const std::string& text) {
        const std::string path = folder_.File("grid.txt");
        std::ofstream(path, std::ios::binary) << text;
        return FilePtr(std::fopen(path.c_str(), "rb"));
    }
    vqtest::TempFolder folder_;
};

void ExpectPoint(const KvGridPoint& p, double x, double y, double z, int state) {
    EXPECT_DOUBLE_EQ(p.x, x);
    EXPECT_DOUBLE_EQ(p.y, y);
    EXPECT_DOUBLE_EQ(p.z, z);
    EXPECT_EQ(p.state, state);
}

TEST_F(GridSurfaceTest, WorkFileWithTwoGrids) {
    const std::string path = std::string(VARNQUIL_TEST_DATA_DIR) + "/two_grids.txt";
    FilePtr file(std::fopen(path.c_str(), "rb"));
    ASSERT_TRUE(file);
    KvGridSurface first(file.get(), false);
    ASSERT_EQ(first.Rows(), 3);
    ASSERT_EQ(first.Cols(), 4);
    ASSERT_EQ(first.Points().size(), 12u);
    ExpectPoint(first.At(3, 3), 2, 2, 5, KvGridPoint::kMeasured);
    KvGridSurface second(file.get(), false);
    ASSERT_EQ(second.Rows(), 2);
    ASSERT_EQ(second.Cols(), 2);
    ExpectPoint(second.At(2, 2), 11, 11, 2, KvGridPoint::kMeasured);

    std::array<double, 6> box{};
    first.GetBounds(box, 1);
    EXPECT_EQ(box, (std::array<double, 6>{0, 0, 0, 3, 2, 5}));
    second.GetBounds(box, 0);
    EXPECT_EQ(box, (std::array<double, 6>{0, 0, 0, 11, 11, 5}));
    second.GetBounds(box, 2);
    EXPECT_EQ(box, (std::array<double, 6>{0, 0, 0, 11, 11, 2}));
}

TEST_F(GridSurfaceTest, PointLines) {
    FilePtr file = Open(
        "1 1 0 0 0 0 0 1\n"
        "1 2 1 0 2 0 0 1\n"
        "1 3 999 999 999 999 0 1\n"  // invalid (a = 999): the row goes on by its last step
        "2 1 7 8 9 999 0 1\n"        // invalid in the first column: kept as read
        "2 2 10 20 30\n"             // five numbers: direction 0, 0, 1
        "2 3 5 5 5 0.5 0.5 -1\n");   // c below 0: invalid in a plain grid
    KvGridSurface grid(file.get(), false);
    ASSERT_EQ(grid.Points().size(), 6u);
    ExpectPoint(grid.At(1, 3), 2, 0, 4, KvGridPoint::kFilled);
    EXPECT_EQ(grid.At(1, 3).a, 0);  // the previous point's direction
    ExpectPoint(grid.At(2, 1), 7, 8, 9, KvGridPoint::kFilled);
    ExpectPoint(grid.At(2, 2), 10, 20, 30, KvGridPoint::kMeasured);
    EXPECT_EQ(grid.At(2, 2).c, 1);
    ExpectPoint(grid.At(2, 3), 13, 32, 51, KvGridPoint::kFilled);
}

TEST_F(GridSurfaceTest, IncompleteOrHostileGridsAreRefused) {
    const char* cases[] = {
        "1 1 0 0 0\n1 2 0 0 0\n2 1 0 0 0\n",  // (2, 2) has no line
        "1 1 0 0 0\n100000 100000 0 0 0\n",   // a count no file line backs
        "* nothing but a comment\n",
        "",
    };
    for (const char* text : cases) {
        FilePtr file = Open(text);
        KvGridSurface grid(file.get(), false);
        EXPECT_TRUE(grid.Points().empty()) << text;
        EXPECT_EQ(grid.Rows() * grid.Cols(), 0) << text;
        EXPECT_EQ(std::ftell(file.get()), 0) << text;
    }
}

TEST_F(GridSurfaceTest, OnlyTheGridsOwnRowsAndColumnsAreStored) {
    // Column 0 is counted but belongs to no point; the line "2 2 x" is counted but does not
    // parse. Reading must stop where the grid ends and leave the next grid whole.
    FilePtr file = Open(
        "1 0 5 5 5\n"
        "1 2 1 2 3\n"
        "2 1 4 5 6\n"
        "2 2 x\n"
        "1 1 10 10 10\n");
    KvGridSurface grid(file.get(), false);
    ASSERT_EQ(grid.Points().size(), 4u);
    EXPECT_EQ(grid.At(1, 1).state, KvGridPoint::kNoLine);
    ExpectPoint(grid.At(1, 2), 1, 2, 3, KvGridPoint::kMeasured);
    EXPECT_EQ(grid.At(2, 2).state, KvGridPoint::kNoLine);
    KvGridSurface next(file.get(), false);
    ASSERT_EQ(next.Points().size(), 1u);
    ExpectPoint(next.At(1, 1), 10, 10, 10, KvGridPoint::kMeasured);
}

TEST_F(GridSurfaceTest, PinionGridIsTurnedAndItsGapsExtrapolated) {
    // One row of 12 points on z = l^3; the columns 5, 6 and 8 (from 0) are invalid. Three-point
    // extrapolation P(l) = 3 P(l - j) - 3 P(l - 2j) + P(l - 3j) is not exact on a cubic, so the
    // spacing j shows: 1 for columns 5 and 6, 2 for column 8 (from 6, 4 and 2).
    std::string text = "* PINION gear\n";
    for (int l = 0; l < 12; ++l) {
        const bool bad = l == 5 || l == 6 || l == 8;
        text += "1 " + std::to_string(l + 1) + " " + std::to_string(l) + " 1 " +
                std::to_string(l * l * l) + (bad ? " 500 0 -1\n" : " 0 0 -1\n");
    }
    FilePtr file = Open(text);
    KvGridSurface grid(file.get(), false);
    ASSERT_TRUE(grid.Pinion());
    ASSERT_EQ(grid.Cols(), 12);
    const double p5 = 3 * 64 - 3 * 27 + 8;   // 119
    const double p6 = 3 * p5 - 3 * 64 + 27;  // 192
    const double p8 = 3 * p6 - 3 * 64 + 8;   // 392
    for (int l = 0; l < 12; ++l) {
        SCOPED_TRACE(l);
        const bool bad = l == 5 || l == 6 || l == 8;
        const double z = l == 5 ? p5 : l == 6 ? p6 : l == 8 ? p8 : l * l * l;
        const KvGridPoint& p = grid.At(1, l + 1);
        // (x, y, z) becomes (-z, y, x) and (a, b, c) becomes (-c, b, a); c below 0 is valid in a
        // pinion grid.
        ExpectPoint(p, -z, 1, l, bad ? KvGridPoint::kExtrapolated : KvGridPoint::kMeasured);
        EXPECT_EQ(p.a, 1);
        EXPECT_EQ(p.c, 0);
    }
}

TEST_F(GridSurfaceTest, CorruptedWorkFilesAreReadOrRefusedCleanly) {
    std::ifstream in(std::string(VARNQUIL_TEST_DATA_DIR) + "/two_grids.txt", std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string original = whole.str();
    const char pieces[] = "0123456789 -+.*\nPINIONe";
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        std::string text = original;
        for (int e = 0; e < 6; ++e) {
            text[random() % text.size()] = pieces[random() % (sizeof pieces - 1)];
        }
        FilePtr file = Open(text);
        for (int grid = 0; grid < 2; ++grid) {
            KvGridSurface surface(file.get(), false);
            const std::size_t points = static_cast<std::size_t>(surface.Rows()) * surface.Cols();
            ASSERT_EQ(surface.Points().size(), points) << round;
            for (const KvGridPoint& p : surface.Points()) {
                ASSERT_GE(p.state, KvGridPoint::kNoLine);
                ASSERT_LE(p.state, KvGridPoint::kMeasured);
            }
        }
    }
}

}  // namespace
