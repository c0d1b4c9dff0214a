#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/KvAlterSettings.h"
#include "foundation/KvPalette.h"
#include "geometry/KvZmap2.h"
#include "geometry/KvZmapPolygon.h"
#include "platform/FileIo.h"
#include "project/KvWorkDrawing.h"
#include "tests/project/ProjectTestSupport.h"
#include "tests/support/RecordingGLCalls.h"
#include "tests/support/TempFolder.h"

namespace {

// Hands out the items it was given and records which mesh was asked for.
class FakeMeshBuilder : public KvWorkMeshBuilder {
public:
    std::span<const KvWorkItem> BuildMesh(KvZmap2&, const KvMeshWindow& window,
                                          bool topOnly) override {
        calls.push_back("BuildMesh step " + std::to_string(window.step) +
                        (topOnly ? " top" : " all"));
        return items;
    }
    std::span<const KvWorkItem> BuildCompareMesh(KvZmap2&, KvZmap2&, int side, int, float,
                                                 const KvMeshWindow&) override {
        calls.push_back("BuildCompareMesh side " + std::to_string(side));
        return items;
    }
    std::vector<KvWorkItem> items;
    std::vector<std::string> calls;
};

class KvWorkDataTest : public vqtest::ProjectFixture, public ::testing::Test {
protected:
    KvWorkDataTest() {
        // 3 x 2 cells of 10 mm from (5, 5): stock 20 high, one empty cell.
        KvZmap2 map;
        map.CreateBox(1, 30, 20, 20, 10, 0, 0, 0, 0);
        map.Codes()[4] = 0;
        map.Save(path);
    }

    int Load(int mode, const std::string& file) {
        KvWorkData::ZmapLoad load;
        load.alter = &alter;
        load.mode = mode;
        return display.LoadZMapData(file, load);
    }

    vqtest::TempFolder folder;
    std::string path = folder.File("work.zmp");
    KvAlterSettings alter;
    KvWorkData display{settings, &maps, &shell};
};

TEST_F(KvWorkDataTest, AWorkMapLoadsWithoutAWindow) {
    ASSERT_EQ(Load(KvWorkData::kWork, path), 1);
    EXPECT_EQ(display.kind, KvWorkData::kZmap);
    EXPECT_EQ(display.IsValid(), 1);
    EXPECT_EQ(display.IsVisible(), 1);
    EXPECT_EQ(display.outline.IsValid(), 1);
    EXPECT_EQ(display.outline.IsVisible(), 0);
    EXPECT_EQ(display.FilePath(), path);
    EXPECT_EQ(display.DisplayList(), 0u);  // no GL context: no lists
    EXPECT_EQ(work.Header().nx, 3);
    // The profiles run over the cell centres, empty cells at the base.
    EXPECT_EQ(display.outline.BoxMin()[0], 5);
    EXPECT_EQ(display.outline.BoxMax()[0], 25);
    EXPECT_EQ(display.outline.BoxMax()[2], 20);
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"Pane0:" + path + " 読み込み中", "Pane0:"}));
}

TEST_F(KvWorkDataTest, AHiddenProductIsNeitherReadNorShown) {
    settings.cadWork = 0;
    ASSERT_EQ(Load(KvWorkData::kProduct, path), 1);
    EXPECT_EQ(display.kind, KvWorkData::kZmap);
    EXPECT_EQ(display.IsValid(), 0);
    EXPECT_EQ(display.IsVisible(), 0);
    EXPECT_EQ(display.FilePath(), path);
    EXPECT_FALSE(product.HasGrid());
}

TEST_F(KvWorkDataTest, TheProductShownAlreadyIsNotReadAgain) {
    settings.cadWork = 1;
    ASSERT_EQ(Load(KvWorkData::kProduct, path), 1);
    ASSERT_TRUE(product.HasGrid());
    std::filesystem::remove(path);
    EXPECT_EQ(Load(KvWorkData::kProduct, path), 1);
    EXPECT_EQ(display.IsValid(), 1);
}

TEST_F(KvWorkDataTest, AnUnreadableMapIsReportedAndTheDisplayStaysAsItWas) {
    ASSERT_EQ(Load(KvWorkData::kWork, path), 1);
    display.ExtendBox(1, 2, 3);  // as the surface list built it
    const std::string missing = folder.File("missing.zmp");
    ctx.Messages().Expect("ワークが読み込めません。\n" + missing, vq::IdOk);
    EXPECT_EQ(Load(KvWorkData::kWork, missing), 0);
    EXPECT_EQ(display.IsValid(), 1);
    EXPECT_EQ(display.FilePath(), path);
    EXPECT_EQ(display.BoxMax()[0], 1);
    EXPECT_EQ(shell.calls.back(), "Pane0:");
}

// Only a file another program may still be writing is tried again: the wait writes its missing
// cells, as that program would. Other files are refused at the first try.
TEST_F(KvWorkDataTest, AMapIsTriedAgainOnlyWhileWaitingCanHelp) {
    const std::string whole = vq::ReadWholeFile(path).value();
    const std::string copy = folder.File("copy.zmp");
    int waits = 0;
    display.SetRetryWait([&] {
        ++waits;
        ASSERT_TRUE(vq::WriteFileAtomically(copy, whole));
    });
    ASSERT_TRUE(vq::WriteFileAtomically(copy, whole.substr(0, whole.size() - 5)));
    EXPECT_EQ(Load(KvWorkData::kWork, copy), 1);
    EXPECT_EQ(waits, 1);

    struct Case {
        const char* what;
        std::string bytes;
        const char* why;
    };
    std::string badHeader = whole;
    badHeader[0] ^= 0x55;  // the format id
    // A height that is no number: the map is whole, and no wait mends it.
    std::string nanHeight = whole;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(nanHeight.data() + KvZmapHeader::kSize, &nan, sizeof nan);
    const char* const notZmap = "Z マップのファイルではありません。";
    const Case cases[] = {
        {"no Z-map header", badHeader, notZmap},
        {"no Z-map at all", std::string(2000, 'x'), notZmap},
        {"a header cut short", whole.substr(0, 100), notZmap},
        {"a height that is no number", nanHeight, "有限の数値でないセルの高さがあります。"},
    };
    for (const Case& c : cases) {
        waits = 0;
        const std::string bad = folder.File("bad.zmp");
        ASSERT_TRUE(vq::WriteFileAtomically(bad, c.bytes));
        ctx.Messages().Expect("ワークが読み込めません。\n" + bad + "\n" + c.why, vq::IdOk);
        EXPECT_EQ(Load(KvWorkData::kWork, bad), 0) << c.what;
        EXPECT_EQ(waits, 0) << c.what;
    }
}

TEST_F(KvWorkDataTest, ItemColoursFollowTheCodeTheMapAndTheAlterationView) {
    const auto rgba = [](const float* m) { return std::array<float, 4>{m[0], m[1], m[2], m[3]}; };
    const std::array<float, 4> red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1},
        grey{0.6f, 0.6f, 0.6f, 1}, olive{0.6f, 0.6f, 0, 1};
    const auto check = settings.GetCheckColorsGL();
    struct Case {
        std::uint16_t code;
        int mode, mapKind;
        bool alterView, quad;
        KvItemColor::Kind kind;
        std::array<float, 4> rgba;
    };
    const Case cases[] = {
        {1, 0, 0, false, false, KvItemColor::kRgba, blue},
        {0x81, 0, 0, false, false, KvItemColor::kRgba, blue},  // steep wall
        {2, 0, 0, false, false, KvItemColor::kRgba, green},
        {3, 0, 0, false, false, KvItemColor::kRgba, green},
        {110, 0, 0, false, false, KvItemColor::kRgba, grey},
        {111, 0, 0, false, false, KvItemColor::kRgba, olive},
        {4, 0, 0, false, false, KvItemColor::kRgba, rgba(GetPaletteMaterial(0))},
        {14, 0, 0, false, false, KvItemColor::kRgba, rgba(GetPaletteMaterial(0))},
        {24, 0, 0, false, false, KvItemColor::kRgba, rgba(GetPaletteMaterial(0))},
        {0, 0, 0, false, false, KvItemColor::kNone, {}},
        {0x101, 0, 0, false, false, KvItemColor::kRgba, red},  // cut stock
        {0x101, 0, 2, false, false, KvItemColor::kRgba, check[0]},
        {3, 0, 2, false, false, KvItemColor::kRgba, check[2]},
        {7, 0, 2, false, false, KvItemColor::kRgba, grey},
        {7, 0, 2, false, true, KvItemColor::kNone, {}},
        {1, 1, 0, false, false, KvItemColor::kPassMaterial, {}},
        {0x101, 2, 0, false, false, KvItemColor::kPassMaterial, {}},
        {115, 0, 0, true, false, KvItemColor::kRgba, rgba(GetPaletteMaterial(4))},
        {0x101, 0, 0, true, false, KvItemColor::kRgba, rgba(GetPaletteMaterial(6))},
    };
    for (const Case& c : cases) {
        KvColorRule rule;
        rule.mode = c.mode;
        rule.mapKind = c.mapKind;
        rule.alterView = c.alterView;
        rule.alterColor = 7;
        rule.burrColor = 5;
        rule.quad = c.quad;
        rule.settings = &settings;
        const KvItemColor color = ItemColor(c.code, rule);
        EXPECT_EQ(color.kind, c.kind) << c.code << " mode " << c.mode << " kind " << c.mapKind;
        if (c.kind == KvItemColor::kRgba) {
            EXPECT_EQ(color.rgba, c.rgba) << c.code;
        }
    }
    KvColorRule erased;
    erased.alterView = true;
    erased.alterColor = 7;
    erased.burrErase = 1;
    EXPECT_EQ(ItemColor(115, erased).kind, KvItemColor::kNone);
}

class KvWorkDataGLTest : public KvWorkDataTest {
protected:
    KvWorkDataGLTest() { display.AttachDrawing(glContext.MakeHandle(), &mesh, nullptr); }
    // The lists go while the GL calls that made them still exist.
    ~KvWorkDataGLTest() override { display.ClearAll(); }
    int Count(const std::string& prefix) const { return gl.Count(prefix); }
    int VerticesIn(int mode) const { return gl.VerticesIn(mode); }
    vqtest::RecordingGLCalls gl;
    KvGLContext glContext{gl};
    FakeMeshBuilder mesh;
};

TEST_F(KvWorkDataGLTest, TheSurfaceIsOnePrimitivePerKindAtAThousandthOfTheMap) {
    KvWorkItem top{{0, 1, 4, 3}, {0, 0, 0, 0}, 1, 1};
    KvWorkItem wall{{0, 1, 1}, {0, 0, 1}, 2, 0};
    KvWorkItem side{{1, 2, 2}, {0, 0, 1}, 2, 0};
    mesh.items = {wall, top, side};
    settings.divPolygon = 500;

    ASSERT_EQ(Load(KvWorkData::kWork, path), 1);
    EXPECT_EQ(mesh.calls, std::vector<std::string>{"BuildMesh step 500 all"});
    EXPECT_EQ(display.polygonCount, 3);
    // 11 + 11 closed profiles of 13 points each.
    EXPECT_EQ(Count("Vertex "), 22 * 13);
    // The surface is drawn from its arrays: nothing of it is compiled at the load.
    EXPECT_EQ(Count("VertexF"), 0);
    EXPECT_EQ(display.DisplayList(), 0u);
    EXPECT_EQ(display.BoxMax()[2], 20);
    EXPECT_EQ(display.BoxMin()[2], 0);

    gl.calls.clear();
    display.Draw();
    EXPECT_EQ(Count("DrawArrays 4"), 1);  // triangles
    EXPECT_EQ(Count("DrawArrays 7"), 1);  // quads
    EXPECT_EQ(VerticesIn(4) + VerticesIn(7), 10);
    // The edges follow, as lines, unlit.
    const auto lines = std::find_if(gl.calls.begin(), gl.calls.end(), [](const std::string& c) {
        return c.rfind("DrawArrays 1 ", 0) == 0;
    });
    ASSERT_NE(lines, gl.calls.end());
    EXPECT_EQ(*std::prev(lines, 2), "Disable 2896");
    EXPECT_GT(VerticesIn(1), 0);
    EXPECT_NE(std::find(lines, gl.calls.end(), "Enable 2896"), gl.calls.end());
    // Vertex (cell 1, on the base) of the first wall: (15, 5, 0) mm.
    EXPECT_NE(std::find(gl.calls.begin(), gl.calls.end(), "VertexF 0.015 0.005 0"), gl.calls.end());
    EXPECT_NE(std::find(gl.calls.begin(), gl.calls.end(), "VertexF 0.015 0.005 0.02"),
              gl.calls.end());

    // Hidden or invalid, it draws nothing.
    gl.calls.clear();
    display.SetVisible(0);
    display.Draw();
    EXPECT_TRUE(gl.calls.empty());
}

// Faces take the material of the last item that sets one, in the order they are sent; those
// before the first (an empty cell's) take the material in force where the surface is drawn.
TEST_F(KvWorkDataGLTest, FacesKeepTheMaterialOfTheItemBeforeThem) {
    KvWorkItem empty{{0, 1, 1}, {0, 0, 1}, ZmapCode::kEmpty, 0};
    KvWorkItem stock{{1, 2, 2}, {0, 0, 1}, ZmapCode::kStock, 0};
    KvWorkItem top{{0, 1, 4, 3}, {0, 0, 0, 0}, ZmapCode::kEmpty, 1};
    mesh.items = {empty, stock, empty, top};
    ASSERT_EQ(Load(KvWorkData::kWork, path), 1);
    gl.calls.clear();
    display.Draw();

    char blue[64];
    std::snprintf(blue, sizeof blue, "Material 1032 5634 %g %g %g", workgl::kBlue[0],
                  workgl::kBlue[1], workgl::kBlue[2]);
    std::vector<std::string> sent;
    for (const std::string& call : gl.calls) {
        if (call.rfind("DrawArrays", 0) == 0 || call.rfind("Material", 0) == 0) {
            sent.push_back(call);
        }
    }
    const std::vector<std::string> expected = {
        "DrawArrays 4 3",  // the first empty cell's wall: no material of its own
        "DrawArrays 4 6",
        blue,  // the stock's wall and the empty cell's after it
        "DrawArrays 7 4",
        blue,  // the quads go on in the last material
        "DrawArrays 1 " + std::to_string(VerticesIn(1)),
    };
    EXPECT_EQ(sent, expected);
}

// A mesh large enough that its normals and box are found in parts, and its triangles filled
// beside its quads: the box is the one of all its corners, the vertices are sent triangles
// first, each item's corners in their order, at a thousandth of the map.
TEST_F(KvWorkDataGLTest, ALargeMeshIsDrawnAndBoxedAsItsItemsSayInTheirOrder) {
    // 400 x 200 cells of 0.5 mm from (-30, 12), at heights of 1 to 26 mm over a base at 0.
    KvZmap2 map;
    ASSERT_EQ(map.CreateBox(1, 200, 100, 5, 0.5f, -30, 12, 0, 0), 1);
    const KvZmapHeader& h = map.Header();
    const auto cells = static_cast<std::int32_t>(h.CellCount());
    for (std::int32_t i = 0; i < cells; ++i) {
        map.Heights()[static_cast<std::size_t>(i)] = 1.0f + static_cast<float>((i * 37) % 101) / 4;
    }
    const std::string large = folder.File("large.zmp");
    ASSERT_EQ(map.Save(large), 1);
    // Walls down to the base and tops, alternating, from cells along the first rows.
    mesh.items.clear();
    for (std::int32_t i = 0; mesh.items.size() < 70000; ++i) {
        if (i % h.nx == h.nx - 1) continue;
        mesh.items.push_back({{i, i + 1, i + h.nx}, {0, 0, 1}, ZmapCode::kStock, 0});
        mesh.items.push_back(
            {{i, i + 1, i + 1 + h.nx, i + h.nx}, {0, 0, 0, 0}, ZmapCode::kStock, 1});
    }
    ASSERT_EQ(Load(KvWorkData::kWork, large), 1);

    auto corner = [&](const KvWorkItem& item, int k) {
        const std::int32_t cell = item.cell[static_cast<std::size_t>(k)];
        const double x = h.originX + (cell % h.nx) * static_cast<double>(h.pitchX);
        const double y = h.originY + (cell / h.nx) * static_cast<double>(h.pitchY);
        const double z = item.lower[static_cast<std::size_t>(k)]
                             ? h.baseZ
                             : map.Heights()[static_cast<std::size_t>(cell)];
        return std::array<double, 3>{x, y, z};
    };
    std::array<double, 3> low{1e30, 1e30, 1e30}, high{-1e30, -1e30, -1e30};
    std::vector<std::string> expected;
    for (const bool quads : {false, true}) {
        for (const KvWorkItem& item : mesh.items) {
            if ((item.quad != 0) != quads) continue;
            for (int k = 0; k < (quads ? 4 : 3); ++k) {
                const auto p = corner(item, k);
                for (std::size_t a = 0; a < 3; ++a) {
                    low[a] = std::min(low[a], p[a]);
                    high[a] = std::max(high[a], p[a]);
                }
                char text[96];
                std::snprintf(text, sizeof text, "VertexF %g %g %g",
                              static_cast<float>(p[0] / 1000), static_cast<float>(p[1] / 1000),
                              static_cast<float>(p[2] / 1000));
                expected.emplace_back(text);
            }
        }
    }
    for (std::size_t a = 0; a < 3; ++a) {
        EXPECT_EQ(display.BoxMin()[a], low[a]) << a;
        EXPECT_EQ(display.BoxMax()[a], high[a]) << a;
    }
    EXPECT_EQ(low[2], 0);
    EXPECT_EQ(high[2], 26);

    gl.calls.clear();
    display.Draw();
    std::vector<std::string> sent;
    for (const std::string& call : gl.calls) {
        if (call.rfind("DrawArrays 1 ", 0) == 0) break;  // the edges
        if (call.rfind("VertexF", 0) == 0) sent.push_back(call);
    }
    ASSERT_EQ(sent.size(), expected.size());
    EXPECT_TRUE(sent == expected);
}

TEST_F(KvWorkDataGLTest, TheReverseSideIsComparedOnlyWithTheLastWorkUnderAlterLast) {
    KvZmap2 back;
    back.CreateBox(1, 30, 20, 5, 10, 0, 0, 0, 0);
    alter.view = 1;
    alter.last = 1;
    alter.zmpFile = folder.File("back.zmp");
    back.Save(alter.zmpFile);

    ASSERT_EQ(Load(KvWorkData::kWork, path), 1);
    EXPECT_EQ(mesh.calls.back(), "BuildMesh step 500 all");

    KvWorkData::ZmapLoad load;
    load.alter = &alter;
    load.lastWorkPath = path;
    ASSERT_EQ(display.LoadZMapData(path, load), 1);
    EXPECT_EQ(mesh.calls.back(), "BuildCompareMesh side 0");

    KvZmap2 other;  // another grid size: the plain mesh, no message
    other.CreateBox(1, 50, 20, 5, 10, 0, 0, 0, 0);
    other.Save(alter.zmpFile);
    ASSERT_EQ(display.LoadZMapData(path, load), 1);
    EXPECT_EQ(mesh.calls.back(), "BuildMesh step 500 all");
}

// A machined block (a pocket floor, a ramp, a clamp's cells, marked cells, a corner of no
// material) drawn with its flat quads joined covers, face by face, the same ground in the same
// normal and material as its quads do, with fewer faces, each turned the way it is lit, and no
// corner of one face inside the side of another (where a picture would show a crack).
TEST_F(KvWorkDataGLTest, JoinedFlatQuadsCoverTheSameGroundWithoutCracks) {
    KvZmap2 map;
    ASSERT_EQ(map.CreateBox(ZmapCode::kStock, 24, 16, 20, 1, 0, 0, 0, 0), 1);
    const KvZmapHeader& h = map.Header();
    for (int iy = 0; iy < h.ny; ++iy) {
        for (int ix = 0; ix < h.nx; ++ix) {
            const std::size_t i = static_cast<std::size_t>(map.Index(ix, iy));
            if (ix >= 4 && ix < 12 && iy >= 3 && iy < 11) map.Heights()[i] = 8;  // pocket
            if (ix >= 14 && ix < 20) map.Heights()[i] = 20 - 1.5f * static_cast<float>(ix - 13);
            if (ix < 4 && iy >= 12) map.Codes()[i] = ZmapCode::kJig;
            if (ix >= 21 && iy < 3) map.Codes()[i] = ZmapCode::kEmpty;
        }
    }
    map.Codes()[static_cast<std::size_t>(map.Index(7, 6))] |= ZmapCode::kHolderMark;
    map.Codes()[static_cast<std::size_t>(map.Index(16, 9))] |= ZmapCode::kHolderMark;
    ASSERT_EQ(map.Save(path), 1);
    KvZmapPolygon polygons(map);
    ASSERT_GT(polygons.BuildMesh({}, false), 0);
    mesh.items.clear();
    for (const KvZmapItem& item : polygons.Items()) {
        mesh.items.push_back({item.cell, item.lower, item.code, item.quad});
    }

    struct Face {
        std::vector<std::array<double, 3>> corners;
        std::array<float, 3> normal;
        std::array<float, 4> rgba;
    };
    const auto facesDrawn = [&](bool join) {
        display.joinFlatQuads = join;
        EXPECT_EQ(Load(KvWorkData::kWork, path), 1);
        gl.arrayVertices.clear();
        display.Draw();
        std::vector<Face> faces;
        const auto& v = gl.arrayVertices;
        for (std::size_t i = 0; i < v.size();) {
            const int mode = v[i].mode;
            const std::size_t corners = mode == workgl::kQuads       ? 4
                                        : mode == workgl::kTriangles ? 3
                                                                     : 0;
            if (corners == 0) break;  // the edges
            Face face{{}, v[i + corners - 1].normal, v[i + corners - 1].rgba};
            for (std::size_t k = 0; k < corners; ++k, ++i) {
                EXPECT_EQ(v[i].normal, face.normal) << "a face lit one way";
                EXPECT_EQ(v[i].rgba, face.rgba) << "a face of one material";
                face.corners.push_back({v[i].xyz[0], v[i].xyz[1], v[i].xyz[2]});
            }
            faces.push_back(std::move(face));
        }
        return faces;
    };
    const auto cross = [](const std::array<double, 3>& a, const std::array<double, 3>& b,
                          const std::array<double, 3>& c) {
        const std::array<double, 3> u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const std::array<double, 3> w{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        return std::array<double, 3>{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                     u[0] * w[1] - u[1] * w[0]};
    };
    // The area of each kind of face (normal and material), and the check of each face's turn.
    using Kind = std::pair<std::array<float, 3>, std::array<float, 4>>;
    const auto areas = [&](const std::vector<Face>& faces) {
        std::map<Kind, double> area;
        for (const Face& face : faces) {
            std::array<double, 3> sum{};
            for (std::size_t k = 1; k + 1 < face.corners.size(); ++k) {
                const auto n = cross(face.corners[0], face.corners[k], face.corners[k + 1]);
                for (std::size_t a = 0; a < 3; ++a) sum[a] += n[a] / 2;
            }
            const double length = std::hypot(sum[0], sum[1], sum[2]);
            area[{face.normal, face.rgba}] += length;
            if (length > 0) {
                const double turn =
                    (sum[0] * face.normal[0] + sum[1] * face.normal[1] + sum[2] * face.normal[2]) /
                    length;
                // A quad's normal is the mean of its halves': a bent one lies off its area's.
                EXPECT_GT(turn, 0.5) << "a face turned against its normal";
            }
        }
        return area;
    };

    const std::vector<Face> quads = facesDrawn(false);
    const std::vector<Face> joined = facesDrawn(true);
    ASSERT_FALSE(quads.empty());
    const auto triangles = [](const std::vector<Face>& faces) {
        std::size_t count = 0;
        for (const Face& face : faces) count += face.corners.size() - 2;
        return count;
    };
    EXPECT_LT(triangles(joined) * 3, triangles(quads) * 2) << triangles(joined);
    const auto quadAreas = areas(quads);
    const auto joinedAreas = areas(joined);
    ASSERT_EQ(joinedAreas.size(), quadAreas.size());
    for (const auto& [kind, area] : quadAreas) {
        ASSERT_EQ(joinedAreas.count(kind), 1u);
        EXPECT_NEAR(joinedAreas.at(kind), area, 1e-9 + area * 1e-6);
    }
    // The ground is the map's: 24 x 16 cells of 1 mm, seen from above (the walls' normals lie
    // flat) on the top and from below on the base, less the corner without material.
    double up = 0, down = 0;
    for (const auto& [kind, area] : joinedAreas) {
        if (kind.first[2] > 0.5f) up += area;
        if (kind.first[2] < -0.5f) down += area;
    }
    const double ground = (h.nx - 1.0) * (h.ny - 1.0) * 1e-6;
    EXPECT_GT(up, 0.9 * ground);
    EXPECT_LT(down, ground);

    // No corner lies inside the side of another face.
    std::vector<std::array<double, 3>> corners;
    for (const Face& face : joined) {
        corners.insert(corners.end(), face.corners.begin(), face.corners.end());
    }
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    int cracks = 0;
    for (const Face& face : joined) {
        for (std::size_t k = 0; k < face.corners.size(); ++k) {
            const auto& a = face.corners[k];
            const auto& b = face.corners[(k + 1) % face.corners.size()];
            const double length2 = (b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                                   (b[2] - a[2]) * (b[2] - a[2]);
            for (const auto& p : corners) {
                if (p == a || p == b) continue;
                const double t = ((p[0] - a[0]) * (b[0] - a[0]) + (p[1] - a[1]) * (b[1] - a[1]) +
                                  (p[2] - a[2]) * (b[2] - a[2])) /
                                 length2;
                if (t <= 0 || t >= 1) continue;
                const auto off = cross(a, b, p);
                if (std::hypot(off[0], off[1], off[2]) < 1e-7 * std::sqrt(length2)) ++cracks;
            }
        }
    }
    EXPECT_EQ(cracks, 0);
}

}  // namespace
