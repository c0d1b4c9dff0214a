/*
 * Stamps box-shaped STL models into height maps and checks the grid, heights and cell codes that
 * result. A test writes a box to a file, reads it into the mesh, lets the mesh bounds set the
 * origin and size fields, and passes both to StampModel with either an empty map or an existing
 * work. Single cells are then looked up by their position. The cases cover new maps, turned
 * models, models added to a work, kept grids and the limits of pitch and depth.
 */
#include <gtest/gtest.h>

#include <string>

#include "geometry/KvStlMesh.h"
#include "geometry/KvZmap2.h"
#include "project/KvModelStamp.h"
#include "tests/support/StlBoxFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ZmapVolume.h"

namespace {

using vqtest::StlPoint;

struct Cell {
    float height;
    std::uint16_t code;
};

// Finds the cell whose centre is nearest to the point, which must lie within the map. With the
// origin at -2.5 and a pitch of 0.5, x = 5 gives column 7.5 / 0.5 = 15.
Cell At(const KvZmap2& map, double x, double y) {
    const KvZmapHeader& h = map.Header();
    const int ix = static_cast<int>(std::lround((x - h.originX) / h.pitchX));
    const int iy = static_cast<int>(std::lround((y - h.originY) / h.pitchY));
    EXPECT_TRUE(ix >= 0 && ix < h.nx && iy >= 0 && iy < h.ny) << x << ", " << y;
    const std::ptrdiff_t i = map.Index(ix, iy);
    return {map.Heights()[i], map.Codes()[i]};
}

class Stamping : public ::testing::Test {
protected:
    // The box read back from an STL file of the form asked for.
    void ReadBox(bool binary, const StlPoint& lo, const StlPoint& hi) {
        const std::string path = folder.File(binary ? "box-b.stl" : "box-a.stl");
        ASSERT_TRUE(binary ? vqtest::WriteBinaryStlBox(path, lo, hi)
                           : vqtest::WriteAsciiStlBox(path, lo, hi));
        ASSERT_EQ(mesh.ReadFile(path), KvStlMesh::kRead);
        // The flip flags are read here, not only when stamping, so a test has to set them before
        // it calls ReadBox.
        SetSizeFromBounds(mesh.GetBounds(), fields);
    }

    vqtest::TempFolder folder;
    KvStlMesh mesh;
    KvStampFields fields;
    KvZmap2 map;
};

TEST_F(Stamping, AsciiAndBinaryBoxMakeANewMapOfTheirSizeAndVolume) {
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        // Both passes share the fixture's mesh, so it is emptied before it takes the next box.
        mesh.TruncateTo(0);
        ReadBox(binary, {-2.2, 3.3, 5}, {17.8, 13.3, 35});
        fields.pitch = 0.5;
        fields.material = "SKD61";
        KvZmap2 stamped;
        ASSERT_EQ(StampModel(mesh, fields, 0, stamped), KvStampResult::kStamped);
        const KvZmapHeader& h = stamped.Header();
        // The origin goes down to a whole pitch: -2.2 becomes -2.5 and 3.3 becomes 3.0. The base
        // is the underside of the box.
        EXPECT_FLOAT_EQ(h.originX, -2.5f);
        EXPECT_FLOAT_EQ(h.originY, 3.0f);
        EXPECT_FLOAT_EQ(h.baseZ, 5.0f);
        // In x this is 21.299 / 0.5, cut to 42 cells, whose last centre lies at -2.5 + 41 * 0.5 =
        // 18.0, just past the box's side at 17.8. In y 11.299 / 0.5 gives 22 cells.
        EXPECT_EQ(h.nx, static_cast<int>((17.8 + 2.5 + 0.999) / 0.5));
        EXPECT_EQ(h.ny, static_cast<int>((13.3 - 3.0 + 0.999) / 0.5));
        EXPECT_FLOAT_EQ(h.maxZ, 35.0f);
        EXPECT_EQ(std::string(h.materialName.data()), "SKD61");
        const Cell inside = At(stamped, 5, 8);
        EXPECT_FLOAT_EQ(inside.height, 35.0f);
        EXPECT_EQ(inside.code, ZmapCode::kStock);
        // The first column's centre at -2.5 is outside the box, which begins at -2.2, so the cell
        // stays empty.
        EXPECT_EQ(At(stamped, -2.5, 8).code, ZmapCode::kEmpty);
        // Within a pitch all round the box's outline.
        const double volume = 20 * 10 * 30;
        // Cells are wholly in or out, so the outline may be off by one pitch: 60 * 0.5 * 30 = 900
        // either way on a volume of 6000.
        EXPECT_NEAR(vqtest::MaterialVolume(stamped), volume, 2 * (20 + 10) * 0.5 * 30);
    }
}

TEST_F(Stamping, TurnedModelStandsOnItsOtherSide) {
    struct Case {
        bool flipX;
        bool flipY;
        std::array<double, 3> origin;
    };
    // A turn about X negates y and z, so y 0..10 becomes -10..0 and z 5..35 becomes -35..-5. A
    // turn about Y does the same to x and z. The size stays 20 x 10 x 30 throughout.
    const Case cases[] = {
        {false, false, {0, 0, 5}},
        {true, false, {0, -10, -35}},
        {false, true, {-20, 0, -35}},
        {true, true, {0, -10, -35}},  // the turn about X wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flipX << c.flipY);
        fields.flipX = c.flipX;
        fields.flipY = c.flipY;
        mesh.TruncateTo(0);
        ReadBox(true, {0, 0, 5}, {20, 10, 35});
        EXPECT_EQ(fields.origin, c.origin);
        EXPECT_EQ(fields.size, (std::array<double, 3>{20, 10, 30}));
        fields.pitch = 1;
        KvZmap2 stamped;
        ASSERT_EQ(StampModel(mesh, fields, 0, stamped), KvStampResult::kStamped);
        const Cell top = At(stamped, c.origin[0] + 10, c.origin[1] + 5);
        // The top is the new origin plus the height: 35 for the model as read, -5 once it is
        // turned.
        EXPECT_FLOAT_EQ(top.height, static_cast<float>(c.origin[2] + 30));
        EXPECT_FLOAT_EQ(stamped.Header().baseZ, static_cast<float>(c.origin[2]));
    }
}

TEST_F(Stamping, JigAndHardMaterialCodeOnlyTheStampedCells) {
    struct Case {
        bool jig;
        bool hard;
        std::uint16_t stamped;
    };
    const Case cases[] = {{false, false, ZmapCode::kStock},
                          {true, false, ZmapCode::kJig},
                          {false, true, ZmapCode::kHard}};
    ReadBox(false, {5, 5, 0}, {15, 15, 25});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamped);
        // The work: a stock block of 20 x 20 x 10 with its first cell centre at 0.5, 0.5.
        KvZmap2 work;
        // The work is made anew for each case, since stamping changes it in place and the codes of
        // the case before would remain.
        ASSERT_EQ(work.CreateBox(ZmapCode::kStock, 20, 20, 10, 1, 0, 0, 0, 0), 1);
        fields.addToWork = true;
        fields.jig = c.jig;
        fields.hard = c.hard;
        ASSERT_EQ(StampModel(mesh, fields, 0, work), KvStampResult::kStamped);
        const Cell raised = At(work, 10.5, 10.5);
        EXPECT_FLOAT_EQ(raised.height, 25.0f);
        EXPECT_EQ(raised.code, c.stamped);
        // This cell is outside the box at 5..15, so it must keep the work's own height and code
        // whatever the model is stamped as.
        const Cell stock = At(work, 1.5, 1.5);
        EXPECT_FLOAT_EQ(stock.height, 10.0f);
        EXPECT_EQ(stock.code, ZmapCode::kStock);
        EXPECT_FLOAT_EQ(work.Header().maxZ, 25.0f);
    }
}

TEST_F(Stamping, AddedModelGrowsTheWorkUnlessItKeepsItsSize) {
    ReadBox(false, {15, 0, 0}, {30, 5, 12});
    for (bool keep : {false, true}) {
        KvZmap2 work;
        ASSERT_EQ(work.CreateBox(ZmapCode::kStock, 20, 20, 10, 1, 0, 0, 0, 0), 1);
        fields.addToWork = true;
        fields.keepSize = keep;
        ASSERT_EQ(StampModel(mesh, fields, 0, work), KvStampResult::kStamped);
        if (keep) {
            EXPECT_EQ(work.Header().nx, 20);
        } else {
            // The work's last centre was at 19.5 and the model reaches x = 30, so the grid must
            // have grown past 29. With the size kept, the part beyond the old edge is lost, while
            // the overlap at 17.5 is raised to 12 in both cases.
            EXPECT_GT(work.Header().originX + (work.Header().nx - 1) * 1.0, 29.0);
            EXPECT_EQ(At(work, 28.5, 2.5).code, ZmapCode::kStock);
        }
        EXPECT_FLOAT_EQ(At(work, 17.5, 2.5).height, 12.0f);
    }
}

// Types 3 and 4 keep the work's grid (its origin x mirrored for 4) and take only the pitch.
TEST_F(Stamping, KeptGridTypesTakeTheWorksGrid) {
    ReadBox(false, {0, 0, 0}, {5, 5, 8});
    fields.pitch = 1;
    struct Case {
        int type;
        float originX;
    };
    // The ten centres run from -2 to -2 + 9 = 7. Mirroring negates them, so the lowest is now -7,
    // the new origin.
    for (const Case& c : {Case{kStampKeepGrid, -2.0f}, Case{kStampMirrorGrid, -7.0f}}) {
        KvZmap2 work;
        ASSERT_EQ(work.CreateBox(ZmapCode::kStock, 10, 6, 3, 1, -2.5f, -0.5f, 0, 0), 1);
        // The block starts at -2.5 and its first centre lies half a pitch further in.
        ASSERT_FLOAT_EQ(work.Header().originX, -2.0f);
        ASSERT_EQ(StampModel(mesh, fields, c.type, work), KvStampResult::kStamped);
        EXPECT_EQ(work.Header().nx, 10) << c.type;
        EXPECT_EQ(work.Header().ny, 6) << c.type;
        EXPECT_FLOAT_EQ(work.Header().originX, c.originX) << c.type;
    }
}

TEST(StampGrid, OriginOnAWholePitchBelowTheBox) {
    struct Case {
        double min;
        double origin;
    };
    // The expected origins follow from cutting toward zero and going one pitch lower when the
    // result is negative: -2.5 cuts to -2 and becomes -3, -2 also becomes -3, while -0.3 cuts to 0
    // and stays there.
    for (const Case& c : {Case{0.7, 0}, Case{-0.3, 0}, Case{-2, -3}, Case{-2.5, -3}}) {
        EXPECT_DOUBLE_EQ(StampGridAxis(c.min, 10, 1).origin, c.origin) << c.min;
    }
    EXPECT_EQ(StampGridAxis(0, 10, 1).cells, 10);
}

TEST_F(Stamping, GridPastTheLimitIsRefusedAndAPitchOfZeroIsRaised) {
    ReadBox(true, {0, 0, 0}, {1000, 1000, 10});
    fields.pitch = 0.01;  // 10^10 cells
    KvZmap2 stamped;
    EXPECT_EQ(StampModel(mesh, fields, 0, stamped), KvStampResult::kNoGrid);

    mesh.TruncateTo(0);
    ReadBox(true, {0, 0, 0}, {0.01, 0.01, 1});
    // A pitch of zero would give no finite cell count, so it is raised to 0.001. The box is tiny
    // so that the grid at that pitch has only about a thousand cells each way.
    fields.pitch = 0;
    ASSERT_EQ(StampModel(mesh, fields, 0, stamped), KvStampResult::kStamped);
    EXPECT_FLOAT_EQ(stamped.Header().pitchX, 0.001f);
}

TEST_F(Stamping, ModelWhollyBelowMinus2000LeavesANewMapEmpty) {
    ReadBox(true, {0, 0, -2020}, {10, 10, -2010});
    fields.pitch = 1;
    KvZmap2 stamped;
    // Stamping still succeeds; the model simply leaves no mark, as its top at -2010 is under the
    // depth limit.
    ASSERT_EQ(StampModel(mesh, fields, 0, stamped), KvStampResult::kStamped);
    for (std::uint16_t code : stamped.Codes()) EXPECT_EQ(code, ZmapCode::kEmpty);
}

}  // namespace
