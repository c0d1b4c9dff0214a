/*
 * Converts small RUZ grid files and compares the resulting maps with the functions that generated
 * the grids. The fixture's Convert writes a grid to a temporary folder, converts it and loads the
 * result, so a test needs only the returned status and the loaded map. Thinning follows from the X
 * pitch and the column count, and its factor is then applied to both axes. Refusal tests write raw
 * bytes themselves, since they need files that a valid grid description cannot give, and they also
 * check that an existing output survives.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "blankmaker/RuzConversion.h"
#include "geometry/KvZmap2.h"
#include "platform/FileIo.h"
#include "tests/blankmaker/BlankmakerTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using vqtest::RuzGrid;

// A height that tells the cell it came from.
float CellMark(int ix, int iy) {
    // Marks differ from one another for columns 0 to 999 and are whole numbers small enough for a
    // float to hold exactly. Starting at 1 keeps every cell above the base of 0, so none is taken
    // for empty.
    return static_cast<float>(1 + ix + 1000 * iy);
}

RuzGrid MarkedGrid(int nx, int ny, float pitch) {
    RuzGrid grid;
    grid.nx = nx;
    grid.ny = ny;
    grid.pitchX = grid.pitchY = pitch;
    grid.originX = -3.5f;
    grid.originY = 7.25f;
    grid.baseZ = 0.0f;
    // The announced lowest and highest Z deliberately differ from the range of the marks, which
    // starts at 1, so a copied header value can be told from a recomputed one.
    grid.minZ = -1.0f;
    grid.maxZ = 2e6f;
    grid.height = CellMark;
    return grid;
}

class RuzConversion : public ::testing::Test {
protected:
    // Converts the grid from in.ruz; the result, and the map written (without grid if none).
    int Convert(const RuzGrid& grid, double tolerance = kRuzDefaultTolerance,
                const std::string& output = {}) {
        grid.Write(dir.File("in.ruz"));
        // The path is filled in for failures too, so the load below looks where this conversion
        // would have written. With an empty output name it is the input's path ending in .zmp.
        const int result = ConvertRuz(output, written, dir.File("in.ruz"), tolerance);
        map = vqtest::LoadMap(written);
        return result;
    }

    vqtest::TempFolder dir;
    std::string written;
    std::unique_ptr<KvZmap2> map;
};

TEST(RuzThinning, FactorIsTheToleranceInPitchesWhenItLeavesTenCells) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        float pitch;
        int nx;
        double tolerance;
        int k;
    };
    // The factor is the tolerance divided by the pitch, rounded down, and counts only while it is
    // below nx / 10 in whole numbers. For 99 columns that limit is 9, so a factor of 9 is refused
    // and 1 is used. 1e300 gives a quotient no int can hold, so the range has to be tested before
    // converting. A tolerance that is negative or not a number also means no thinning.
    const Case cases[] = {
        {0.25f, 50, 1.0, 4},       {0.25f, 49, 1.0, 1},  // 4 is not below 49 / 10
        {0.1f, 100, 1.0, 9},                             // 0.1 as a float is a little above 0.1
        {0.1f, 99, 1.0, 1},        {0.1f, 1000, 0.15, 1},      {0.5f, 1005, 5.0, 10},
        {0.0001f, 100000, 1.0, 1}, {0.0002f, 99999, 1e300, 1}, {0.25f, 50, nan, 1},
        {0.25f, 50, -1.0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RuzThinningFactor(c.pitch, c.nx, c.tolerance), c.k)
            << c.pitch << " " << c.nx << " " << c.tolerance;
    }
}

TEST_F(RuzConversion, ThinnedGridTakesEveryKthCellFromTheSameOrigin) {
    // The factor is 1 / 0.25 = 4. Counts are divided and rounded down, 50 / 4 = 12 and 21 / 4 = 5,
    // so the last source row used is 16 and row 20 is left out although it is a multiple of 4.
    ASSERT_EQ(Convert(MarkedGrid(50, 21, 0.25f)), kRuzConverted);
    EXPECT_EQ(written, dir.File("in.zmp"));
    ASSERT_TRUE(map->HasGrid());
    const KvZmapHeader& h = map->Header();
    EXPECT_EQ(h.nx, 12);
    EXPECT_EQ(h.ny, 5);
    EXPECT_EQ(h.pitchX, 1.0f);
    EXPECT_EQ(h.pitchY, 1.0f);
    EXPECT_EQ(h.originX, -3.5f);
    EXPECT_EQ(h.originY, 7.25f);
    EXPECT_EQ(h.minZ, -1.0f);  // taken over, not recomputed
    EXPECT_EQ(h.maxZ, 2e6f);
    EXPECT_EQ(h.defaultCode, 1);
    // The grid file carries 77 in a header word; the conversion does not hand it on.
    EXPECT_EQ(h.gridFileWord, 0);
    for (int iy = 0; iy < h.ny; ++iy) {
        for (int ix = 0; ix < h.nx; ++ix) {
            EXPECT_EQ(map->Heights()[map->Index(ix, iy)], CellMark(4 * ix, 4 * iy));
        }
    }

    // One column fewer lowers the limit to 4, so the factor 4 no longer qualifies and the grid is
    // taken over whole, down to its last cell.
    ASSERT_EQ(Convert(MarkedGrid(49, 21, 0.25f)), kRuzConverted);
    EXPECT_EQ(map->Header().nx, 49);
    EXPECT_EQ(map->Header().ny, 21);
    EXPECT_EQ(map->Header().pitchX, 0.25f);
    EXPECT_EQ(map->Heights()[map->Index(48, 20)], CellMark(48, 20));
}

TEST_F(RuzConversion, PitchOfATenthThinsByNineAndATightToleranceNotAtAll) {
    ASSERT_EQ(Convert(MarkedGrid(100, 20, 0.1f)), kRuzConverted);
    EXPECT_EQ(map->Header().nx, 11);
    EXPECT_EQ(map->Header().ny, 2);
    // Compared with the product in float arithmetic, since 0.9f need not be the same number.
    EXPECT_EQ(map->Header().pitchX, 0.1f * 9.0f);
    EXPECT_EQ(map->Heights()[map->Index(10, 1)], CellMark(90, 9));

    // Fewer rows than the step: the first row stays.
    ASSERT_EQ(Convert(MarkedGrid(100, 3, 0.1f)), kRuzConverted);
    // 3 / 9 is 0 in whole numbers, but a map needs at least one row. The row count has no say in
    // the factor.
    EXPECT_EQ(map->Header().ny, 1);
    EXPECT_EQ(map->Heights()[map->Index(10, 0)], CellMark(90, 0));

    ASSERT_EQ(Convert(MarkedGrid(100, 3, 0.1f), 0.15), kRuzConverted);
    EXPECT_EQ(map->Header().nx, 100);
}

TEST_F(RuzConversion, LastColumnsAndRowsThatMakeNoWholeStepAreDropped) {
    // The factor is 5 / 0.5 = 10. Columns 1000 to 1004 and rows 500 to 502 start a step they
    // cannot complete, so the last cell taken is (990, 490).
    ASSERT_EQ(Convert(MarkedGrid(1005, 503, 0.5f), 5.0, dir.File("out.zmp")), kRuzConverted);
    EXPECT_EQ(written, dir.File("out.zmp"));
    EXPECT_EQ(map->Header().nx, 100);
    EXPECT_EQ(map->Header().ny, 50);
    EXPECT_EQ(map->Header().pitchY, 5.0f);
    EXPECT_EQ(map->Heights()[map->Index(99, 49)], CellMark(990, 490));
}

TEST_F(RuzConversion, ClassBytesBecomeCellCodesAndTheBaseIsEmpty) {
    // Cell ix has the class byte of column ix at height 5; row 1 stands at or below the base.
    const std::uint8_t bytes[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0A, 0xFF};
    // 0x0A agrees with 0x02 in its low three bits, and 0xFF with 0x07; each pair gets the same
    // code.
    const std::uint16_t codes[] = {0, 1, 1, 3, 3, 4, 5, 6, 1, 6};
    RuzGrid grid;
    grid.nx = 10;
    grid.ny = 2;
    grid.baseZ = 1.0f;
    // Row 1 alternates between exactly the base height and half of it. Both count as empty
    // whatever the class byte says, so the comparison with the base must include equality.
    grid.height = [](int ix, int iy) { return iy == 0 ? 5.0f : (ix % 2 ? 1.0f : 0.5f); };
    grid.cellClass = [&](int ix, int) { return bytes[ix]; };
    ASSERT_EQ(Convert(grid), kRuzConverted);
    for (int ix = 0; ix < 10; ++ix) {
        EXPECT_EQ(map->Codes()[map->Index(ix, 0)], codes[ix]) << ix;
        EXPECT_EQ(map->Codes()[map->Index(ix, 1)], 0) << ix;
    }
}

TEST_F(RuzConversion, RefusedInputsLeaveTheOutputAsItWas) {
    struct Case {
        const char* what;
        std::function<std::string()> bytes;
        int expected;
        RuzProblem::What problem;
    };
    // Without cells only the header is built, so a test can announce huge counts without
    // allocating them. The header-only file with nx 100000 is reported for its counts, not as
    // short, so the counts are judged before the file's length.
    auto sized = [](int nx, int ny, bool cells = true) {
        RuzGrid grid;
        grid.nx = nx;
        grid.ny = ny;
        return grid.Bytes(cells);
    };
    // A grid of 3 x 2 cells a pitch apart, changed.
    auto with = [](const std::function<void(RuzGrid&)>& change) {
        RuzGrid grid;
        grid.nx = 3;
        grid.ny = 2;
        change(grid);
        return grid.Bytes();
    };
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"header cut short", [&] { return sized(2, 2).substr(0, 1000); }, kRuzUnreadable,
         RuzProblem::kShort},
        {"one class byte missing",
         [&] {
             std::string b = sized(2, 2);
             b.pop_back();
             return b;
         },
         kRuzUnreadable, RuzProblem::kShort},
        // Announces almost 40 GB of cells in a file of a few bytes.
        {"99999 x 99999 cells announced", [&] { return sized(99999, 99999, false); },
         kRuzUnreadable, RuzProblem::kShort},
        {"nx 100000", [&] { return sized(100000, 1, false); }, kRuzBadSize,
         RuzProblem::kCellCounts},
        {"nx 0", [&] { return sized(0, 3); }, kRuzBadSize, RuzProblem::kCellCounts},
        {"ny negative", [&] { return sized(3, -1, false); }, kRuzBadSize, RuzProblem::kCellCounts},
        // Numbers the main program cannot use: refused as a parameter file's PITCH is.
        {"pitch X not a number", [&] { return with([](RuzGrid& g) { g.pitchX = nan; }); },
         kRuzBadSize, RuzProblem::kHeaderValues},
        {"pitch Y below 0.000001", [&] { return with([](RuzGrid& g) { g.pitchY = 5e-7f; }); },
         kRuzBadSize, RuzProblem::kHeaderValues},
        {"pitch of 1e30 mm", [&] { return with([](RuzGrid& g) { g.pitchX = 1e30f; }); },
         kRuzBadSize, RuzProblem::kHeaderValues},
        {"last cell past 1,000,000 mm",
         [&] { return with([](RuzGrid& g) { g.originY = 999'999.5f; }); }, kRuzBadSize,
         RuzProblem::kHeaderValues},
        {"highest Z not a number", [&] { return with([](RuzGrid& g) { g.maxZ = nan; }); },
         kRuzBadSize, RuzProblem::kHeaderValues},
        // Heights that are no numbers are no material: not a work the main program could cut.
        {"every height not a number",
         [&] { return with([](RuzGrid& g) { g.height = [](int, int) { return nan; }; }); },
         kRuzBadSize, RuzProblem::kBadHeight},
        {"the last height infinite",
         [&] {
             // Only the very last cell, (2, 1), is bad, so a check that stops early or samples the
             // heights would miss it.
             return with([](RuzGrid& g) {
                 g.height = [](int ix, int iy) {
                     return ix == 2 && iy == 1 ? std::numeric_limits<float>::infinity() : 5.0f;
                 };
             });
         },
         kRuzBadSize, RuzProblem::kBadHeight},
    };
    const std::string out = dir.File("out.zmp");
    // The old content stands in for an earlier result: a refused conversion may neither empty nor
    // replace it.
    ASSERT_TRUE(vq::WriteFileAtomically(out, "old"));
    for (const Case& c : cases) {
        ASSERT_TRUE(vq::WriteFileAtomically(dir.File("bad.ruz"), c.bytes()));
        // New for every row, so a reason left by the row before cannot make this one pass.
        RuzProblem problem;
        EXPECT_EQ(ConvertRuz(out, written, dir.File("bad.ruz"), 1.0, &problem), c.expected)
            << c.what;
        EXPECT_EQ(problem.what, c.problem) << c.what;
        EXPECT_EQ(written, out);
        EXPECT_EQ(vq::ReadWholeFile(out), "old") << c.what;
    }
    // Called without a problem record, which is optional; the status and the output name are still
    // given.
    EXPECT_EQ(ConvertRuz({}, written, dir.File("none.ruz"), 1.0), kRuzUnreadable);
    EXPECT_EQ(written, dir.File("none.zmp"));
    EXPECT_FALSE(vq::FileExists(written));
    // A named pipe would hold the reader in its open for ever.
    ASSERT_EQ(::mkfifo(dir.File("pipe.ruz").c_str(), 0600), 0);
    RuzProblem problem;
    // The pipe is recognised by its kind and refused before it is opened for reading, and the
    // caller learns that kind along with the reason.
    EXPECT_EQ(ConvertRuz({}, written, dir.File("pipe.ruz"), 1.0, &problem), kRuzUnreadable);
    EXPECT_EQ(problem.what, RuzProblem::kNotOpened);
    EXPECT_EQ(problem.kind, vq::InputKind::kPipe);
    EXPECT_FALSE(vq::FileExists(written));
}

// The farthest grid taken: its last cell exactly 1,000,000 mm from the origin.
TEST_F(RuzConversion, GridReachingItsLimitIsTaken) {
    RuzGrid grid;
    grid.nx = 3;
    grid.ny = 2;
    // At pitch 1 the third column lies at 999,998 + 2 = 1,000,000, so the limit itself is
    // included; the refused grid above ends half a millimetre beyond it.
    grid.originX = 999'998.0f;
    ASSERT_EQ(Convert(grid), kRuzConverted);
    EXPECT_EQ(map->Header().originX, 999'998.0f);
}

TEST_F(RuzConversion, WidestGridIsTakenAndAnUnwritableOutputRefused) {
    RuzGrid widest;
    // One below the refused count of 100000. With pitch 1 the default tolerance gives no thinning,
    // so all columns have to arrive.
    widest.nx = 99999;
    ASSERT_EQ(Convert(widest), kRuzConverted);
    EXPECT_EQ(map->Header().nx, 99999);

    // The same grid was just converted, so the missing folder is the only cause of the failure;
    // the path is reported all the same.
    EXPECT_EQ(Convert(widest, 1.0, dir.File("missing/out.zmp")), kRuzSaveFailed);
    EXPECT_EQ(written, dir.File("missing/out.zmp"));
}

}  // namespace
