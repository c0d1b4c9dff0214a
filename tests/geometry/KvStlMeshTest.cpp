/*
 * Checks KvStlMesh by writing STL files, binary and ASCII, reading them back and comparing result
 * codes, triangles and bounds with what went in. A cube built in memory is the usual source:
 * BinaryStl and AsciiStl turn facets into bytes, the fixture's Write puts them in its folder, and
 * ExpectFacets compares the mesh with the facets expected. Tests of bad input alter the facets,
 * the claimed count or the finished bytes before the write. The last test uses no file and adds
 * triangles straight to the store.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geometry/KvStlMesh.h"
#include "tests/support/TempFolder.h"

namespace {

using Facet = KvStlTriangle;

// The unit cube as 12 facets with outward normals.
std::vector<Facet> UnitCube() {
    // The corners run counterclockwise seen from outside, so the winding of both triangles cut
    // from a face agrees with its normal.
    struct Face {
        Vec3d normal;
        Vec3d corners[4];
    };
    const Face faces[] = {
        {{0, 0, -1}, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}},
        {{0, 0, 1}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
        {{0, -1, 0}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}},
        {{0, 1, 0}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}},
        {{-1, 0, 0}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}},
        {{1, 0, 0}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}},
    };
    std::vector<Facet> facets;
    // Each face is split along the diagonal from corner 0 to corner 2, so face k gives facets 2k
    // and 2k+1. Tests pick facets by these positions, for example facet 4 as the first of the y =
    // 0 face; reordering the faces breaks them.
    for (const Face& f : faces) {
        facets.push_back({f.normal, {f.corners[0], f.corners[1], f.corners[2]}});
        facets.push_back({f.normal, {f.corners[0], f.corners[2], f.corners[3]}});
    }
    return facets;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // Binary mode keeps newlines and zero bytes as given on every platform; a translated newline
    // would change the file's size. The stream closes on return, so the file is complete before it
    // is read.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void PutFloat(std::string& out, float v) {
    char raw[4];
    // Copies the float in the host's own byte order, which is the order binary STL wants on a
    // little-endian host.
    std::memcpy(raw, &v, 4);
    out.append(raw, 4);
}

// A binary STL of the facets; the header starts with the given text and the count may be
// given other than the number of facets.
std::string BinaryStl(const std::vector<Facet>& facets, const std::string& header = "binary",
                      std::int64_t count = -1) {
    std::string out = header;
    // Pads a short header, or cuts a long one, to exactly 80 bytes, so the count starts at offset
    // 80 and the facets at 84.
    out.resize(80, ' ');
    // A negative count means the true number of facets. The parameter is 64 bits wide so that
    // 0xFFFFFFFF arrives as a positive count and not as -1.
    const std::uint32_t n = static_cast<std::uint32_t>(count < 0 ? facets.size() : count);
    // Lowest byte first whatever the host: a count of 12 becomes 0C 00 00 00.
    for (int k = 0; k < 4; ++k) out += static_cast<char>((n >> (8 * k)) & 0xFF);
    for (const Facet& f : facets) {
        for (double v : f.normal) PutFloat(out, static_cast<float>(v));
        for (const Vec3d& p : f.vertices) {
            for (double v : p) PutFloat(out, static_cast<float>(v));
        }
        // The two attribute bytes complete a 50-byte record: 12 floats of 4 bytes, plus 2. The
        // whole cube is then 84 + 12 * 50 = 684 bytes.
        out += std::string(2, '\0');
    }
    return out;
}

std::string AsciiStl(const std::vector<Facet>& facets, const std::string& name = "cube") {
    std::string out = "solid " + name + "\n";
    for (const Facet& f : facets) {
        // std::to_string writes six decimals, enough for the cube's zeros and ones to come back
        // exactly.
        out += "facet normal " + std::to_string(f.normal[0]) + " " + std::to_string(f.normal[1]) +
               " " + std::to_string(f.normal[2]) + "\n outer loop\n";
        for (const Vec3d& p : f.vertices) {
            out += "  vertex " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " +
                   std::to_string(p[2]) + "\n";
        }
        out += " endloop\nendfacet\n";
    }
    return out + "endsolid " + name + "\n";
}

void ExpectFacets(const KvStlMesh& mesh, const std::vector<Facet>& facets) {
    // A wrong count leaves this helper before facets is indexed past its end, but the calling test
    // goes on.
    ASSERT_EQ(mesh.TriangleCount(), static_cast<int>(facets.size()));
    for (int i = 0; i < mesh.TriangleCount(); ++i) {
        // Compared exactly and in file order, which works because the tests use values that single
        // precision and six decimals both hold without loss.
        EXPECT_EQ(mesh.Triangle(i).normal, facets[i].normal) << i;
        EXPECT_EQ(mesh.Triangle(i).vertices, facets[i].vertices) << i;
    }
}

class StlFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        // A name used twice in one test overwrites the earlier file, so each read has to follow
        // its own Write.
        const std::string path = folder_.File(name);
        WriteFile(path, bytes);
        return path;
    }
    vqtest::TempFolder folder_;
};

TEST_F(StlFileTest, AsciiAndBinaryCubesGiveTheSameTriangles) {
    const std::vector<Facet> cube = UnitCube();
    KvStlMesh ascii, binary;
    ASSERT_EQ(ascii.ReadFile(Write("a.stl", AsciiStl(cube))), KvStlMesh::kRead);
    ASSERT_EQ(binary.ReadFile(Write("b.stl", BinaryStl(cube))), KvStlMesh::kRead);
    ExpectFacets(ascii, cube);
    ExpectFacets(binary, cube);
    // The box lists the three low sides first, then the three high sides.
    EXPECT_EQ(ascii.GetBounds(), (KvStlBox{0, 0, 0, 1, 1, 1}));
}

TEST_F(StlFileTest, AsciiCubeWithAJapaneseSolidNameIsReadAsAscii) {
    const std::string path = std::string(VARNQUIL_TEST_DATA_DIR) + "/cube_sjis.stl";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // Stops here when the data file is absent, before a null handle reaches IsBinaryFile or
    // fclose.
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(KvStlMesh::IsBinaryFile(file));
    std::fclose(file);
    KvStlMesh mesh;
    ASSERT_EQ(mesh.ReadFile(path), KvStlMesh::kRead);
    ExpectFacets(mesh, UnitCube());
}

TEST_F(StlFileTest, BinaryFormIsTakenFromTheSizeWhateverTheHeaderSays) {
    const std::vector<Facet> cube = UnitCube();
    // A header that starts with "solid" and a size that matches the count.
    KvStlMesh mesh;
    // The count of 12 calls for 684 bytes and the file has just that many, which outweighs the
    // leading "solid" of an ASCII file.
    ASSERT_EQ(mesh.ReadFile(Write("solid.stl", BinaryStl(cube, "solid cube"))), KvStlMesh::kRead);
    ExpectFacets(mesh, cube);
}

TEST_F(StlFileTest, BadBinaryFilesAreRefusedAndChangeNothing) {
    const std::vector<Facet> cube = UnitCube();
    // The cuts below leave 664 and 634 bytes of these 684, while the count still says 12.
    const std::string whole = BinaryStl(cube, "solid cube");
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated mid-facet", whole.substr(0, whole.size() - 20)},
        {"one facet short", whole.substr(0, whole.size() - 50)},
        {"count far beyond the file", BinaryStl(cube, "binary", 0xFFFFFFFFu)},
        {"header only, count 5", BinaryStl({}, "binary", 5)},
        {"shorter than a header", std::string("\x01\x02\x03", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KvStlMesh mesh;
        // A good file is read first, so that a refusal can be seen to leave the earlier triangles
        // in place.
        ASSERT_EQ(mesh.ReadFile(Write("good.stl", BinaryStl(cube))), KvStlMesh::kRead);
        EXPECT_EQ(mesh.ReadFile(Write("bad.stl", c.bytes)), KvStlMesh::kRefused);
        ExpectFacets(mesh, cube);
        // Starts from values that are neither zero nor the empty box, so the check below shows
        // that a refused ReadBounds resets the box.
        KvStlBox box{1, 2, 3, 4, 5, 6};
        EXPECT_EQ(mesh.ReadBounds(folder_.File("bad.stl"), box), KvStlMesh::kRefused);
        EXPECT_EQ(box, (KvStlBox{1e6, 1e6, 1e6, -1e6, -1e6, -1e6}));
    }
}

TEST_F(StlFileTest, ASparseFileAsLongAsItsHugeCountIsRefusedBeforeItIsRead) {
    // A billion facets claimed, the file as long as they need (50 GB) but holding nothing: the
    // count is refused at once, not read until memory runs out.
    constexpr std::uint32_t kClaimed = 1'000'000'000;
    const std::string path = Write("sparse.stl", BinaryStl(UnitCube(), "binary", kClaimed));
    // Widening to uintmax_t matters: 50 * 1,000,000,000 does not fit in 32 bits. The length then
    // agrees with the count, so a comparison of sizes alone would accept the file.
    std::filesystem::resize_file(path, 84 + 50 * std::uintmax_t{kClaimed});
    KvStlMesh mesh;
    EXPECT_EQ(mesh.ReadFile(path), KvStlMesh::kRefused);
    EXPECT_EQ(mesh.TriangleCount(), 0);
    EXPECT_EQ(mesh.BlockCount(), 0);
    KvStlBox box{};
    EXPECT_EQ(mesh.ReadBounds(path, box), KvStlMesh::kRefused);
}

TEST_F(StlFileTest, BytesPastTheCountedFacetsAreNotRead) {
    const std::vector<Facet> cube = UnitCube();
    KvStlMesh mesh;
    // Two facets need 184 bytes and the file has 690. A file longer than its count is read, while
    // a shorter one is refused.
    ASSERT_EQ(mesh.ReadFile(Write("tail.stl", BinaryStl(cube, "binary", 2) + "\x01 tail")),
              KvStlMesh::kRead);
    ExpectFacets(mesh, {cube[0], cube[1]});
}

TEST_F(StlFileTest, AsciiVariants) {
    KvStlMesh lower;
    ASSERT_EQ(lower.ReadFile(Write("lower.stl",
                                   "solid x\nfacet normal 0 0 1\nouter loop\n"
                                   "vertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                                   "endloop\nendfacet\nendsolid x\n")),
              KvStlMesh::kRead);
    ExpectFacets(lower, {{{0, 0, 1}, {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}}});

    // Without facet lines every three vertices make a triangle with a zero normal; a vertex
    // line whose numbers do not parse is skipped, as is a facet with a value that is no number.
    KvStlMesh bare;
    // The line with x y z is dropped, so 7 8 9 completes the first triangle. The nan line still
    // counts as a corner: it takes the next two vertices with it, and the last vertex is left over
    // and makes nothing. Were the nan line dropped too, the last three vertices would form a
    // second triangle.
    ASSERT_EQ(bare.ReadFile(Write("bare.stl",
                                  "SOLID\r\nVERTEX 1 2 3\r\nVERTEX 4 5 6\r\n"
                                  "VERTEX x y z\r\nVERTEX 7 8 9\r\n"
                                  "VERTEX 1 1 nan\r\nVERTEX 0 0 0\r\n"
                                  "VERTEX 0 0 1\r\nVERTEX 1 1 +1e0\r\n")),
              KvStlMesh::kRead);
    ExpectFacets(bare, {{{0, 0, 0}, {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}}});
}

TEST_F(StlFileTest, BinaryFacetsWithNonFiniteValuesAreSkipped) {
    std::vector<Facet> facets = UnitCube();
    facets[1].vertices[2][0] = std::numeric_limits<double>::infinity();
    facets[3].normal[1] = std::numeric_limits<double>::quiet_NaN();
    KvStlMesh mesh;
    ASSERT_EQ(mesh.ReadFile(Write("nan.stl", BinaryStl(facets))), KvStlMesh::kRead);
    std::vector<Facet> expected = UnitCube();
    // The later facet goes first; erasing index 1 before it would shift facet 3 to index 2.
    expected.erase(expected.begin() + 3);
    expected.erase(expected.begin() + 1);
    ExpectFacets(mesh, expected);
    // The vertex is named for callers that must not place a model without it; a normal that is
    // no number is no bad vertex.
    ASSERT_TRUE(mesh.FirstBadVertex());
    // Facets and corners are counted from 1, so vertices[2] of facets[1] is corner 3 of facet 2.
    EXPECT_EQ(mesh.FirstBadVertex()->facet, 2);
    EXPECT_EQ(mesh.FirstBadVertex()->corner, 3);
}

// A vertex farther than a kilometre from the origin is kept but named, in either form of the
// file and by the bounds reader too; one at the limit is not.
TEST_F(StlFileTest, FarVerticesAreNamedTheFirstOfThem) {
    struct Case {
        const char* what;
        double x;  // of facet 5's second vertex, and facet 7's first
        bool named;
    };
    // The limit is on the magnitude, hence the negative values. -1,000,000.5 is exact in single
    // precision, so the binary file stays past the limit as well.
    const Case cases[] = {{"1e30", 1e30, true},
                          {"just past the limit", -1'000'000.5, true},
                          {"at the limit", -1'000'000, false}};
    for (const Case& c : cases) {
        std::vector<Facet> facets = UnitCube();
        facets[4].vertices[1][0] = c.x;
        // A second far vertex later in the file, which must not replace the first one as the
        // vertex named.
        facets[6].vertices[0][0] = c.x;
        for (const std::string& bytes : {BinaryStl(facets), AsciiStl(facets)}) {
            const std::string path = Write("far.stl", bytes);
            KvStlMesh mesh;
            ASSERT_EQ(mesh.ReadFile(path), KvStlMesh::kRead) << c.what;
            EXPECT_EQ(mesh.TriangleCount(), 12) << c.what;
            KvStlBox box;
            // A mesh of its own, so that its bad vertex can only come from ReadBounds and not from
            // the ReadFile before.
            KvStlMesh bounds;
            ASSERT_EQ(bounds.ReadBounds(path, box), KvStlMesh::kRead) << c.what;
            for (const KvStlMesh* read : {&mesh, &bounds}) {
                ASSERT_EQ(read->FirstBadVertex().has_value(), c.named) << c.what;
                // With no vertex named the optional is empty and must not be dereferenced below.
                if (!c.named) continue;
                EXPECT_EQ(read->FirstBadVertex()->facet, 5) << c.what;
                EXPECT_EQ(read->FirstBadVertex()->corner, 2) << c.what;
                // As the file holds it: in single precision when binary.
                EXPECT_NEAR(read->FirstBadVertex()->point[0], c.x, std::fabs(c.x) * 1e-7) << c.what;
            }
        }
    }
}

TEST_F(StlFileTest, TransformMovesVerticesAndOnlyTurnsNormals) {
    // A quarter turn about Z (x' = -y, y' = x) and a shift by (10, 20, 30).
    const std::array<double, 16> m{0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1};
    const std::string path = Write("cube.stl", BinaryStl(UnitCube()));
    KvStlMesh mesh;
    // Set once before any reading; ReadFile and both ReadBounds calls below are expected to apply
    // it.
    mesh.SetTransform(m);
    ASSERT_EQ(mesh.ReadFile(path), KvStlMesh::kRead);
    const Facet& bottom = mesh.Triangle(0);
    EXPECT_EQ(bottom.normal, (Vec3d{0, 0, -1}));
    // x' = -1 + 10 = 9, y' = 0 + 20 = 20, z' = 0 + 30 = 30.
    EXPECT_EQ(bottom.vertices[1], (Vec3d{9, 20, 30}));  // (0, 1, 0)
    const Facet& front = mesh.Triangle(4);              // normal (0, -1, 0)
    // The turn takes (0, -1, 0) to (1, 0, 0); with the shift added it would be (11, 20, 30).
    EXPECT_EQ(front.normal, (Vec3d{1, 0, 0}));
    // x' = 10 - y spans 9 to 10, y' = 20 + x spans 20 to 21, and z' spans 30 to 31.
    const KvStlBox expected{9, 20, 30, 10, 21, 31};
    EXPECT_EQ(mesh.GetBounds(), expected);
    KvStlBox box{};
    ASSERT_EQ(mesh.ReadBounds(path, box), KvStlMesh::kRead);
    EXPECT_EQ(box, expected);
    ASSERT_EQ(mesh.ReadBounds(Write("cube.txt", AsciiStl(UnitCube())), box), KvStlMesh::kRead);
    EXPECT_EQ(box, expected);
}

TEST_F(StlFileTest, MissingFileCannotBeOpened) {
    KvStlMesh mesh;
    KvStlBox box{};
    EXPECT_EQ(mesh.ReadFile(folder_.File("none.stl")), KvStlMesh::kCannotOpen);
    EXPECT_EQ(mesh.ReadBounds(folder_.File("none.stl"), box), KvStlMesh::kCannotOpen);
    EXPECT_EQ(mesh.TriangleCount(), 0);
}

TEST_F(StlFileTest, CorruptedFilesAreReadOrRefusedCleanly) {
    // Random bytes overwritten, cut off or appended: whatever the reader makes of it, it either
    // refuses the file with nothing stored or keeps only finite triangles.
    const std::string sources[] = {BinaryStl(UnitCube()), AsciiStl(UnitCube())};
    // A fixed seed, so a failing round can be repeated; the round number is printed with the
    // failure.
    std::mt19937 random(12);
    for (int round = 0; round < 300; ++round) {
        // Even rounds damage the binary cube and odd rounds the ASCII one, each starting from an
        // undamaged copy.
        std::string bytes = sources[round % 2];
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits; ++e) {
            switch (random() % 3) {
                case 0:
                    bytes[random() % bytes.size()] = static_cast<char>(random());
                    break;
                case 1:
                    bytes.resize(random() % bytes.size());
                    break;
                default:
                    bytes.append(random() % 60, static_cast<char>(random()));
            }
            // A cut may leave nothing, and the next edit would then take a remainder by a size of
            // zero.
            if (bytes.empty()) bytes = "s";
        }
        KvStlMesh mesh;
        const int result = mesh.ReadFile(Write("fuzz.stl", bytes));
        // The file has just been written, so kCannotOpen counts as a failure here.
        ASSERT_TRUE(result == KvStlMesh::kRead || result == KvStlMesh::kRefused) << round;
        if (result == KvStlMesh::kRefused) {
            ASSERT_EQ(mesh.TriangleCount(), 0);
        }
        for (int i = 0; i < mesh.TriangleCount(); ++i) {
            for (const Vec3d& v : mesh.Triangle(i).vertices) {
                ASSERT_TRUE(std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]));
            }
        }
    }
}

TEST(StlMeshTest, EmptyStoreAndBlocks) {
    KvStlMesh mesh;
    EXPECT_EQ(mesh.GetBounds(), (KvStlBox{1e6, 1e6, 1e6, -1e6, -1e6, -1e6}));
    const std::array<Vec3d, 3> v{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    // Fills the first block to its last place, so the triangle added after the loop is the one
    // that must open a second block.
    for (int i = 0; i < KvStlMesh::kBlockSize; ++i) ASSERT_TRUE(mesh.AddTriangle(nullptr, v));
    EXPECT_EQ(mesh.BlockCount(), 1);
    const std::array<Vec3d, 3> last{{{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}};
    ASSERT_TRUE(mesh.AddTriangle(nullptr, last));
    EXPECT_EQ(mesh.BlockCount(), 2);
    EXPECT_EQ(mesh.TriangleCount(), KvStlMesh::kBlockSize + 1);
    // Indexes start at 0, so kBlockSize is the first place in the second block.
    EXPECT_EQ(mesh.Triangle(KvStlMesh::kBlockSize).vertices, last);
}

}  // namespace
