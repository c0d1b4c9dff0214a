// The work display's other file kinds: STL meshes, polygon files, pictures and point grids, each
// loaded onto a recording GL context, and what a file that cannot be shown leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/KvPalette.h"
#include "geometry/KvPolFile.h"
#include "platform/FileIo.h"
#include "project/KvWorkDrawing.h"
#include "tests/project/ProjectTestSupport.h"
#include "tests/support/BitmapFiles.h"
#include "tests/support/RecordingGLCalls.h"
#include "tests/support/StlBoxFiles.h"
#include "tests/support/TempFolder.h"

namespace {

using vqtest::PutLe32;

// A 24-bit picture whose pixel (row, column) has red 40 x row, green 40 x column and blue 7.
std::string ReliefPicture(int width, int height) {
    return vqtest::Bitmap24(width, height, [](int row, int column) {
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(40 * row),
                                           static_cast<std::uint8_t>(40 * column), 7};
    });
}

// A polygon file of the records: the 256-byte header (format, header length, count), then the
// 52-byte records as they lie in memory.
std::string PolygonFileBytes(const std::vector<KvPolTriangle>& records) {
    std::string bytes(KvPolFile::kHeaderLength, '\0');
    PutLe32(bytes, 0, KvPolFile::kFormatId);
    PutLe32(bytes, 4, KvPolFile::kHeaderLength);
    PutLe32(bytes, 8, static_cast<std::uint32_t>(records.size()));
    for (const KvPolTriangle& t : records) {
        char raw[sizeof t];
        std::memcpy(raw, &t, sizeof t);
        bytes.append(raw, sizeof raw);
    }
    return bytes;
}

// Two triangles of colour codes 1 and 12 (palette entries 1 and 2) on a 100 x 50 footprint.
const std::vector<KvPolTriangle> kTwoPolygons = {
    {1, {0, 0, 0}, {100, 0, 0}, {0, 50, 0}, {0, 0, 1}},
    {12, {100, 0, 0}, {100, 50, 20}, {0, 50, 0}, {0, -0.6f, 0.8f}},
};

// Two grids of one work file: the first 2 rows x 3 columns with its last point invalid (a
// direction beyond 100 makes it a filled point), the second 3 x 3 with its first point invalid.
const char* const kTwoGrids =
    "* gear flank\r\n"
    "1 1 0 0 10\r\n1 2 10 0 11\r\n1 3 20 0 12\r\n"
    "2 1 0 5 10\r\n2 2 10 5 11\r\n2 3 20 5 12 500 0 1\r\n"
    "1 1 0 0 -5 500 0 1\r\n1 2 10 0 -5\r\n1 3 20 0 -5\r\n"
    "2 1 0 5 -5\r\n2 2 10 5 -5\r\n2 3 20 5 -5\r\n"
    "3 1 0 30 -5\r\n3 2 10 30 -5\r\n3 3 40 30 -5\r\n";

class WorkFilesTest : public vqtest::ProjectFixture, public ::testing::Test {
protected:
    WorkFilesTest() { display.AttachDrawing(glContext.MakeHandle(), nullptr, nullptr); }
    // The lists go while the GL calls that made them still exist.
    ~WorkFilesTest() override { display.ClearAll(); }

    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = folder.File(name);
        EXPECT_TRUE(vq::WriteFileAtomically(path, bytes));
        return path;
    }
    bool Sent(const std::string& call) const {
        return std::find(gl.calls.begin(), gl.calls.end(), call) != gl.calls.end();
    }
    // The calls from the first of the prefix on.
    std::vector<std::string> From(const std::string& call) const {
        return {std::find(gl.calls.begin(), gl.calls.end(), call), gl.calls.end()};
    }
    void ExpectBox(const KvBase& object, std::array<double, 3> lo, std::array<double, 3> hi) {
        EXPECT_EQ(object.BoxMin(), lo);
        EXPECT_EQ(object.BoxMax(), hi);
    }
    void ExpectShown(const std::string& path, int kind) {
        EXPECT_EQ(display.kind, kind);
        EXPECT_EQ(display.FilePath(), path);
        EXPECT_EQ(display.IsValid(), 1);
        EXPECT_EQ(display.IsVisible(), 1);
        EXPECT_EQ(display.outline.IsValid(), 1);
        EXPECT_EQ(display.outline.IsVisible(), 1);
        EXPECT_NE(display.DisplayList(), 0u);
        EXPECT_NE(display.outline.DisplayList(), 0u);
    }

    vqtest::TempFolder folder;
    vqtest::RecordingGLCalls gl;
    KvGLContext glContext{gl};
    KvWorkData display{settings, &maps, &shell};
};

TEST_F(WorkFilesTest, AnStlBoxOfEitherFormIsDrawnWhiteFacingUpWithItsWireFrame) {
    using Writer =
        std::function<bool(const std::string&, const vqtest::StlPoint&, const vqtest::StlPoint&)>;
    const std::pair<const char*, Writer> forms[] = {{"ascii.stl", vqtest::WriteAsciiStlBox},
                                                    {"binary.STL", vqtest::WriteBinaryStlBox}};
    for (const auto& [name, write] : forms) {
        SCOPED_TRACE(name);
        gl.calls.clear();
        display.polygonCount = 77;
        const std::string path = folder.File(name);
        ASSERT_TRUE(write(path, {10, 20, 0}, {40, 60, 30}));
        ASSERT_EQ(display.LoadStl(path), KvWorkData::kShown);
        ExpectShown(path, KvWorkData::kMesh);
        ExpectBox(display, {10, 20, 0}, {40, 60, 30});
        ExpectBox(display.outline, {10, 20, 0}, {40, 60, 30});
        EXPECT_EQ(display.polygonCount, 77);  // a mesh load leaves it
        EXPECT_EQ(gl.VerticesIn(workgl::kTriangles), 36);
        EXPECT_TRUE(Sent("Material 1032 5634 1 1 1"));
        // The bottom's facets face down: drawn turned over, upwards, vertices 1, 3, 2. The sides
        // (normals across) keep the top's facing, as stored.
        const std::vector<std::string> bottom = From("Begin 4");
        ASSERT_GE(bottom.size(), 5u);
        EXPECT_EQ(bottom[1], "Normal -0 -0 1");
        EXPECT_EQ(bottom[2], "VertexF 0.01 0.02 0");
        EXPECT_EQ(bottom[3], "VertexF 0.04 0.06 0");
        EXPECT_EQ(bottom[4], "VertexF 0.01 0.06 0");
        EXPECT_EQ(gl.Count("Normal 0 0 -1") + gl.Count("Normal -0 -0 -1"), 0);
        EXPECT_EQ(gl.Count("Normal 0 -1 0"), 2);
        // The frame: two loops of four corners and four upright edges.
        EXPECT_EQ(gl.VerticesIn(workgl::kLineLoop), 8);
        EXPECT_EQ(gl.VerticesIn(workgl::kLines), 8);
        EXPECT_TRUE(Sent("Vertex 0.04 0.06 0.03"));
    }
}

TEST_F(WorkFilesTest, AFileThatCannotBeShownLeavesTheDisplayAsItWas) {
    const std::string shown = folder.File("box.stl");
    ASSERT_TRUE(vqtest::WriteAsciiStlBox(shown, {0, 0, 0}, {5, 5, 5}));
    ASSERT_EQ(display.LoadStl(shown), KvWorkData::kShown);
    std::string shortBinary(84, '\0');
    PutLe32(shortBinary, 80, 3);  // three facets announced, none there
    std::string countPastTheEnd = PolygonFileBytes(kTwoPolygons);
    PutLe32(countPastTheEnd, 8, 3);
    std::string rle = ReliefPicture(3, 2);
    PutLe32(rle, 30, 1);
    using Loader = std::function<int(KvWorkData&, const std::string&)>;
    struct Case {
        const char* name;
        std::string bytes;
        Loader load;
    };
    const Loader stl = [](KvWorkData& d, const std::string& p) { return d.LoadStl(p); };
    const Loader pol = [](KvWorkData& d, const std::string& p) { return d.LoadPolFile(p) ? 1 : 0; };
    const Loader bmp = [](KvWorkData& d, const std::string& p) { return d.LoadBitmap(p); };
    const Loader txt = [](KvWorkData& d, const std::string& p) { return d.LoadGridText(p); };
    const Case cases[] = {
        {"empty.stl", "solid empty\nendsolid empty\n", stl},
        {"short.stl", shortBinary, stl},
        {"none.pol", PolygonFileBytes({}), pol},
        {"cut.pol", countPastTheEnd, pol},
        {"headless.pol", "", pol},
        {"rle.bmp", rle, bmp},
        {"text.bmp", "not a picture", bmp},
        {"notes.txt", "just some notes\r\nno points here\r\n", txt},
        {"holes.txt", "1 1 0 0 0\r\n1 2 1 0 0\r\n2 1 0 1 0\r\n", txt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.bytes);
        ctx.Messages().Expect("ワークが読み込めません。\n" + path, vq::IdOk);
        const std::size_t calls = gl.calls.size();
        EXPECT_EQ(c.load(display, path), KvWorkData::kNotShown);
        EXPECT_EQ(gl.calls.size(), calls) << "nothing drawn";
        EXPECT_EQ(display.FilePath(), shown);
        EXPECT_EQ(display.kind, KvWorkData::kMesh);
        ExpectBox(display, {0, 0, 0}, {5, 5, 5});
    }
    // A file that cannot be opened is the caller's to report.
    for (const auto& load : {stl, bmp, txt}) {
        EXPECT_EQ(load(display, folder.File("gone")), KvWorkData::kCannotOpen);
    }
    // The polygon reader does not tell a missing file from an empty one: both are told here.
    ctx.Messages().Expect("ワークが読み込めません。\n" + folder.File("gone.pol"), vq::IdOk);
    EXPECT_FALSE(display.LoadPolFile(folder.File("gone.pol")));
    EXPECT_EQ(display.FilePath(), shown);
}

TEST_F(WorkFilesTest, APolygonFileIsDrawnInItsPaletteColoursWithItsNormals) {
    const std::string path = Write("shape.pol", PolygonFileBytes(kTwoPolygons));
    ASSERT_TRUE(display.LoadPolFile(path));
    ExpectShown(path, KvWorkData::kMesh);
    ExpectBox(display, {0, 0, 0}, {100, 50, 20});
    EXPECT_EQ(gl.VerticesIn(workgl::kTriangles), 6);
    auto material = [](int entry) {
        const float* m = GetPaletteMaterial(entry);
        char text[96];
        std::snprintf(text, sizeof text, "Material 1032 5634 %g %g %g", m[0], m[1], m[2]);
        return std::string(text);
    };
    const std::vector<std::string> faces = From("Begin 4");
    ASSERT_GE(faces.size(), 10u);
    EXPECT_EQ(faces[1], material(1));
    EXPECT_EQ(faces[2], "Normal 0 0 1");
    EXPECT_EQ(faces[6], material(2));  // code 12
    EXPECT_EQ(faces[7], "Normal 0 -0.6 0.8");
    // Green, unlit lines: each normal from its centroid, then the box's four upright edges.
    EXPECT_TRUE(Sent("Color 0 1 0"));
    EXPECT_EQ(gl.Count("Disable 2896"), 1);
    const std::vector<std::string> normals = From("Vertex 0.0333333 0.0166667 0");
    ASSERT_GE(normals.size(), 2u);
    EXPECT_EQ(normals[1], "Vertex 0.0333333 0.0166667 0.001");
    EXPECT_TRUE(Sent("Vertex 0.1 0.05 0.02"));
    // The lines in the surface's list and the frame in the outline's.
    EXPECT_EQ(gl.VerticesIn(workgl::kLines), 2 * 2 + 8 + 8);
}

TEST_F(WorkFilesTest, APictureBecomesAColouredReliefOnTheUnitSquare) {
    const std::string path = Write("relief.bmp", ReliefPicture(4, 3));
    ASSERT_EQ(display.LoadBitmap(path), KvWorkData::kShown);
    ExpectShown(path, KvWorkData::kPicture);
    ExpectBox(display, {0, 0, 0}, {1000, 1000, 1000});
    // The last row and column of pixels are not drawn: 3 x 2 cells of two triangles.
    EXPECT_EQ(display.polygonCount, 12);
    EXPECT_EQ(gl.VerticesIn(workgl::kTriangles), 36);
    // Pixel (row 1, column 2) colours the cell from (0.5, 0.25); its corner's height is that of
    // the first relief pattern there.
    EXPECT_TRUE(Sent("Material 1032 5634 0.156863 0.313726 0.027451"));
    EXPECT_TRUE(Sent("Color 0.156863 0.313726 0.027451"));
    char corner[64];
    std::snprintf(corner, sizeof corner, "VertexF 0.5 0.25 %g", ReliefHeight(0.5, 0.25, 0));
    EXPECT_TRUE(Sent(corner));
    // The frame through the centres of the corner pixels, at z 0.5.
    const std::vector<std::string> frame = From("Begin 3");
    ASSERT_GE(frame.size(), 7u);
    const std::vector<std::string> corners(frame.begin() + 1, frame.begin() + 6);
    EXPECT_EQ(corners, (std::vector<std::string>{"Vertex 0 0 0.5", "Vertex 0.75 0 0.5",
                                                 "Vertex 0.75 0.5 0.5", "Vertex 0 0.5 0.5",
                                                 "Vertex 0 0 0.5"}));

    // A single pixel: its frame only.
    gl.calls.clear();
    ASSERT_EQ(display.LoadBitmap(Write("dot.bmp", ReliefPicture(1, 1))), KvWorkData::kShown);
    EXPECT_EQ(display.polygonCount, 0);
    EXPECT_EQ(gl.VerticesIn(workgl::kTriangles), 0);
    EXPECT_EQ(gl.VerticesIn(workgl::kLineStrip), 5);
    ExpectBox(display, {0, 0, 0}, {1000, 1000, 1000});
}

TEST_F(WorkFilesTest, EachPictureLoadTakesTheNextOfFiveReliefPatterns) {
    struct Case {
        int pattern;
        double x, y, height;
    };
    const Case heights[] = {
        {0, 0.5, 0.5, 1.0}, {1, 0.5, 0.5, 0.8125},   {2, 0.5, 0.5, 0.625}, {3, 0.5, 0.5, 1.0},
        {3, 0, 0, 0.5},     {3, 0.25, 0.25, 0.8125}, {4, 0.5, 0.5, 0.5},   {5, 0.5, 0.5, 1.0},
        {0, 0, 1, 0.5},     {1, 0.5, 0, 0.5625},     {2, 0, 0.5, 0.5625},
    };
    for (const Case& c : heights) {
        EXPECT_DOUBLE_EQ(ReliefHeight(c.x, c.y, c.pattern), c.height)
            << c.pattern << " at " << c.x << ", " << c.y;
    }
    // Three pixels square: the middle corner lies at (1/3, 1/3).
    const std::string path = Write("relief.bmp", ReliefPicture(3, 3));
    const std::string gone = folder.File("gone.bmp");
    EXPECT_EQ(display.LoadBitmap(gone), KvWorkData::kCannotOpen);  // it takes a pattern too
    for (int load = 1; load <= 6; ++load) {
        gl.calls.clear();
        ASSERT_EQ(display.LoadBitmap(path), KvWorkData::kShown);
        EXPECT_EQ(display.reliefPattern, load);
        char corner[64];
        std::snprintf(corner, sizeof corner, "VertexF 0.333333 0.333333 %g",
                      static_cast<float>(ReliefHeight(1.0 / 3, 1.0 / 3, load % 5)));
        EXPECT_TRUE(Sent(corner)) << load;
    }
}

TEST_F(WorkFilesTest, TwoPointGridsShowTheirPointsByStateAndTheirCellsFacingApart) {
    const std::string path = Write("flank.txt", kTwoGrids);
    display.polygonCount = 99;
    ASSERT_EQ(display.LoadGridText(path), KvWorkData::kShown);
    ExpectShown(path, KvWorkData::kPicture);
    ExpectBox(display, {0, 0, -5}, {40, 30, 12});
    ExpectBox(display.outline, {0, 0, -5}, {40, 30, 12});
    // 2 x 3 points give 1 x 2 cells, 3 x 3 give 2 x 2: two triangles each.
    EXPECT_EQ(display.polygonCount, 12);
    EXPECT_EQ(gl.VerticesIn(workgl::kTriangles), 36);
    EXPECT_EQ(gl.VerticesIn(workgl::kPoints), 15);
    // Measured points white (first grid) and yellow (second); filled ones cyan and green. The
    // second grid has more points and is coloured by its own states.
    const std::vector<std::string> points = From("Begin 0");
    auto colourBefore = [&](const std::string& vertex) {
        const auto at = std::find(points.begin(), points.end(), vertex);
        const auto colour =
            std::find_if(std::make_reverse_iterator(at), points.rend(),
                         [](const std::string& c) { return c.rfind("Color", 0) == 0; });
        return colour == points.rend() ? std::string() : *colour;
    };
    EXPECT_EQ(colourBefore("Vertex 0 0 0.01"), "Color 1 1 1");
    EXPECT_EQ(colourBefore("Vertex 0.02 0.005 0.012"), "Color 0 1 1");
    EXPECT_EQ(colourBefore("Vertex 0 0 -0.005"), "Color 0 1 0");
    EXPECT_EQ(colourBefore("Vertex 0.04 0.03 -0.005"), "Color 1 1 0");
    // The first grid's cells in green wound A, B, C; the second's in yellow wound A, C, B.
    const std::vector<std::string> faces = From("Begin 4");
    ASSERT_GE(faces.size(), 6u);
    EXPECT_EQ(faces[1], "Material 1032 5634 0 1 0");
    EXPECT_EQ(faces[3], "VertexF 0 0 0.01");
    EXPECT_EQ(faces[4], "VertexF 0.01 0 0.011");
    EXPECT_EQ(faces[5], "VertexF 0 0.005 0.01");
    const auto second = std::find(faces.begin(), faces.end(), "Material 1032 5634 1 1 0");
    ASSERT_GE(faces.end() - second, 5);
    EXPECT_EQ(second[2], "VertexF 0 0 -0.005");
    EXPECT_EQ(second[3], "VertexF 0 0.005 -0.005");
    EXPECT_EQ(second[4], "VertexF 0.01 0 -0.005");
}

TEST_F(WorkFilesTest, AGridOfOneRowOrAFileOfOneGridStillShowsItsPoints) {
    const std::string row = Write("row.txt", "1 1 0 0 0\r\n1 2 10 0 0\r\n1 3 20 0 1\r\n");
    ASSERT_EQ(display.LoadGridText(row), KvWorkData::kShown);
    EXPECT_EQ(display.polygonCount, 0);
    EXPECT_EQ(gl.VerticesIn(workgl::kTriangles), 0);
    EXPECT_EQ(gl.VerticesIn(workgl::kPoints), 3);
    ExpectBox(display, {0, 0, 0}, {20, 0, 1});

    gl.calls.clear();
    const std::string one =
        Write("one.txt", "1 1 0 0 0\r\n1 2 1 0 0\r\n2 1 0 1 0\r\n2 2 1 1 0\r\n");
    ASSERT_EQ(display.LoadGridText(one), KvWorkData::kShown);
    EXPECT_EQ(display.polygonCount, 2);
    EXPECT_EQ(gl.VerticesIn(workgl::kPoints), 4);
}

TEST_F(WorkFilesTest, WithoutAWindowTheFilesAreReadAndNothingIsDrawn) {
    KvWorkData batch{settings, &maps, &shell};
    const std::string stl = folder.File("box.stl");
    ASSERT_TRUE(vqtest::WriteBinaryStlBox(stl, {1, 2, 3}, {4, 5, 6}));
    ASSERT_EQ(batch.LoadStl(stl), KvWorkData::kShown);
    EXPECT_EQ(batch.kind, KvWorkData::kMesh);
    ExpectBox(batch, {1, 2, 3}, {4, 5, 6});
    ASSERT_EQ(batch.LoadGridText(Write("flank.txt", kTwoGrids)), KvWorkData::kShown);
    EXPECT_EQ(batch.kind, KvWorkData::kPicture);
    EXPECT_EQ(batch.polygonCount, 12);
    EXPECT_EQ(batch.DisplayList(), 0u);
    EXPECT_TRUE(gl.calls.empty());
}

}  // namespace
