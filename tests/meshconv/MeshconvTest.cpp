// Meshconv run as callers run it: models written here by Open CASCADE, converted by the real
// program, and the STL it wrote read back by the suite's own STL reader.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRep_Builder.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Writer.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <STEPControl_Writer.hxx>
#include <TopoDS_Compound.hxx>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gp_Ax2.hxx>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/KvStlMesh.h"
#include "meshconv/MeshconvConverter.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Process.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr int kTimeoutMs = 60'000;

// kIges: trimmed surfaces, as most CAD systems write IGES, faces without a solid around them;
// kIgesSolid: the solids themselves (shells of faces of loops), as some write it.
enum class ModelFormat { kStep, kIges, kIgesSolid };

bool WriteModel(const TopoDS_Shape& shape, ModelFormat format, const std::string& path) {
    Message::DefaultMessenger()->ChangePrinters().Clear();
    if (format == ModelFormat::kStep) {
        STEPControl_Writer writer;
        return writer.Transfer(shape, STEPControl_AsIs) == IFSelect_RetDone &&
               writer.Write(path.c_str()) == IFSelect_RetDone;
    }
    IGESControl_Controller::Init();
    IGESControl_Writer writer("MM", format == ModelFormat::kIgesSolid ? 1 : 0);
    return writer.AddShape(shape) && writer.Write(path.c_str());
}

int RunMeshconv(const std::vector<std::string>& args) {
    std::vector<std::string> argv{VARNQUIL_MESHCONV_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return vq::RunProgram(argv, kTimeoutMs);
}

// The command line every caller writes, the fineness values in micrometres; the log goes beside
// the STL unless named. (Never /dev/null: the converter replaces its log whole, and run as root
// it would replace the device.)
int Convert(const std::string& model, const std::string& stl, double surface, double curve,
            std::string log = {}) {
    if (log.empty()) log = stl + ".log";
    char srf[32];
    char crv[32];
    std::snprintf(srf, sizeof srf, "%.3f", surface);
    std::snprintf(crv, sizeof crv, "%.3f", curve);
    return RunMeshconv({"-log", log, "-xtunits", "2", "-binary_stl", "-i", model, "-o", stl,
                        "-srf_fineness", srf, "-crv_fineness", crv});
}

Vec3d Cross(const Vec3d& a, const Vec3d& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double Area(const KvStlTriangle& t) {
    const auto& v = t.vertices;
    const Vec3d n = Cross({v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]},
                          {v[2][0] - v[0][0], v[2][1] - v[0][1], v[2][2] - v[0][2]});
    return 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

// Volume by the divergence theorem: exact for a closed mesh whose facets face outwards.
double SignedVolume(const KvStlMesh& mesh) {
    double volume = 0;
    for (int i = 0; i < mesh.TriangleCount(); ++i) {
        const auto& v = mesh.Triangle(i).vertices;
        const Vec3d c = Cross(v[1], v[2]);
        volume += (v[0][0] * c[0] + v[0][1] * c[1] + v[0][2] * c[2]) / 6;
    }
    return volume;
}

class MeshconvBoxTest : public ::testing::TestWithParam<ModelFormat> {};

TEST_P(MeshconvBoxTest, ConvertsABoxIntoAClosedMeshOfItsSizeAndArea) {
    vqtest::TempFolder folder;
    const std::string model =
        folder.File(GetParam() == ModelFormat::kStep ? "ブロック.step" : "ブロック.igs");
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(-5, 10, 2), 40, 20, 30).Shape();
    ASSERT_TRUE(WriteModel(box, GetParam(), model));

    const std::string stl = folder.File("ブロック.stl");
    ASSERT_EQ(Convert(model, stl, 1.5, 0.6, folder.File("ブロック.log")), 0);

    std::FILE* file = std::fopen(stl.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(KvStlMesh::IsBinaryFile(file));
    std::fclose(file);
    KvStlMesh mesh;
    ASSERT_EQ(mesh.ReadFile(stl), KvStlMesh::kRead);
    const KvStlBox bounds = mesh.GetBounds();
    const KvStlBox expected{-5, 10, 2, 35, 30, 32};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(bounds[i], expected[i], 1e-4) << i;
    double area = 0;
    for (int i = 0; i < mesh.TriangleCount(); ++i) area += Area(mesh.Triangle(i));
    EXPECT_NEAR(area, 2 * (40 * 20 + 40 * 30 + 20 * 30), 1e-2);
    // Facing outwards, as stamping from above needs.
    EXPECT_NEAR(SignedVolume(mesh), 40 * 20 * 30, 1e-1);
    EXPECT_TRUE(vq::FileExists(folder.File("ブロック.log")));
}

INSTANTIATE_TEST_SUITE_P(Formats, MeshconvBoxTest,
                         ::testing::Values(ModelFormat::kStep, ModelFormat::kIges),
                         [](const auto& info) {
                             return info.param == ModelFormat::kStep ? "Step" : "Iges";
                         });

// The farthest a facet of a cylinder's side lies inside the surface, in millimetres: the sag of
// its edges' midpoints, where a chord strays most. The caps are flat.
double WorstCylinderSag(const KvStlMesh& mesh, double radius) {
    double worst = 0;
    for (int i = 0; i < mesh.TriangleCount(); ++i) {
        if (std::abs(mesh.Triangle(i).normal[2]) > 0.5) continue;
        const auto& v = mesh.Triangle(i).vertices;
        for (int e = 0; e < 3; ++e) {
            const Vec3d& a = v[e];
            const Vec3d& b = v[(e + 1) % 3];
            worst = std::max(worst, radius - std::hypot(a[0] + b[0], a[1] + b[1]) / 2);
        }
    }
    return worst;
}

// The farthest a facet of a sphere about the origin lies inside it: the sphere's radius less the
// distance from the centre of the nearest of points spread over the facet (a facet's plane alone
// would make a sliver near a pole look deep).
double WorstSphereSag(const KvStlMesh& mesh, double radius) {
    constexpr int kSteps = 8;
    double worst = 0;
    for (int i = 0; i < mesh.TriangleCount(); ++i) {
        const auto& v = mesh.Triangle(i).vertices;
        for (int a = 0; a <= kSteps; ++a) {
            for (int b = 0; a + b <= kSteps; ++b) {
                const double u = double(a) / kSteps;
                const double w = double(b) / kSteps;
                const double t = 1 - u - w;
                const double x = u * v[0][0] + w * v[1][0] + t * v[2][0];
                const double y = u * v[0][1] + w * v[1][1] + t * v[2][1];
                const double z = u * v[0][2] + w * v[1][2] + t * v[2][2];
                worst = std::max(worst, radius - std::sqrt(x * x + y * y + z * z));
            }
        }
    }
    return worst;
}

// Both fineness values are distances in micrometres: a cylinder's rims are cut into chords that
// stray no farther from the circle than the curve fineness, and its side no farther than the
// larger of the two; and not needlessly finer.
TEST(MeshconvTest, MeshesCurvedFacesWithinTheirDeviationsInMicrometres) {
    struct Case {
        double surface;
        double curve;
    };
    const Case cases[] = {{50, 200}, {400, 20}, {8, 4}};
    constexpr double kRadius = 20;
    vqtest::TempFolder folder;
    const std::string model = folder.File("cylinder.stp");
    ASSERT_TRUE(
        WriteModel(BRepPrimAPI_MakeCylinder(kRadius, 10).Shape(), ModelFormat::kStep, model));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "surface " << c.surface << " curve " << c.curve);
        const std::string stl = folder.File("cylinder.stl");
        ASSERT_EQ(Convert(model, stl, c.surface, c.curve), 0);
        KvStlMesh mesh;
        ASSERT_EQ(mesh.ReadFile(stl), KvStlMesh::kRead);
        const double allowed = std::max(c.surface, c.curve) / 1000;
        const double sag = WorstCylinderSag(mesh, kRadius);
        EXPECT_LE(sag, allowed * 1.01 + 1e-5);
        // The rims' chords stray about as far as they may: the mesh is not needlessly fine.
        EXPECT_GE(sag, c.curve / 1000 / 4);
    }
}

// At the settings' defaults (1.5, 0.6, both taken as 4) a model comes out within a tenth of the
// 0.1 mm of the finest maps: the curved surface of a ball, and the rims of a wide cylinder, where a
// chord of an angle's worth strays the most.
TEST(MeshconvTest, TheDefaultsMeshWithinATenthOfTheFinestPitch) {
    constexpr double kFinest = 0.1;
    // Small, for the mesh of a larger one takes long: the sag a surface fineness allows is
    // reached on any radius.
    constexpr double kBall = 8;
    constexpr double kFloorMicrons = 4;  // where values below it are taken
    vqtest::TempFolder folder;
    const std::string ball = folder.File("ball.stp");
    ASSERT_TRUE(WriteModel(BRepPrimAPI_MakeSphere(kBall).Shape(), ModelFormat::kStep, ball));
    const std::string drum = folder.File("drum.stp");
    ASSERT_TRUE(WriteModel(BRepPrimAPI_MakeCylinder(67, 5).Shape(), ModelFormat::kStep, drum));
    KvStlMesh ballMesh;
    ASSERT_EQ(Convert(ball, folder.File("ball.stl"), 1.5, 0.6), 0);
    ASSERT_EQ(ballMesh.ReadFile(folder.File("ball.stl")), KvStlMesh::kRead);
    // Both defaults lie below the floor. The mesher measures the surface fineness at its points;
    // between them a facet strays about twice as far, still inside the tenth.
    EXPECT_LE(WorstSphereSag(ballMesh, kBall), 2.2 * kFloorMicrons / 1000);
    EXPECT_GE(WorstSphereSag(ballMesh, kBall), kFloorMicrons / 1000 / 2);
    EXPECT_LE(WorstSphereSag(ballMesh, kBall), kFinest / 10);
    KvStlMesh drumMesh;
    ASSERT_EQ(Convert(drum, folder.File("drum.stl"), 1.5, 0.6), 0);
    ASSERT_EQ(drumMesh.ReadFile(folder.File("drum.stl")), KvStlMesh::kRead);
    EXPECT_LE(WorstCylinderSag(drumMesh, 67), kFinest / 10);
}

// Finer than 4 micrometres costs time and memory a map cannot show: such values are taken as 4,
// and so are the defaults of a command line without them, as the log tells and the mesh shows:
// a cylinder's rims are cut to stray about as far as 4 micrometres allow, far more than the 0.6
// of the defaults themselves.
TEST(MeshconvTest, FinenessBelowItsFloorIsTakenAtTheFloorGivenOrNot) {
    constexpr double kFloorMicrons = 4;
    constexpr double kRadius = 20;
    const std::vector<std::vector<std::string>> cases = {
        {"-srf_fineness", "0", "-crv_fineness", "0.0001"},
        {},
    };
    vqtest::TempFolder folder;
    const std::string model = folder.File("cylinder.stp");
    ASSERT_TRUE(
        WriteModel(BRepPrimAPI_MakeCylinder(kRadius, 10).Shape(), ModelFormat::kStep, model));
    for (const auto& fineness : cases) {
        SCOPED_TRACE(fineness.empty() ? "no fineness given" : "fineness below the floor");
        const std::string log = folder.File("cylinder.log");
        const std::string stl = folder.File("cylinder.stl");
        std::vector<std::string> args{"-log", log, "-i", model, "-o", stl};
        args.insert(args.end(), fineness.begin(), fineness.end());
        ASSERT_EQ(RunMeshconv(args), 0);
        const std::string text = vq::ReadWholeFile(log).value_or("");
        EXPECT_NE(text.find("srf_fineness = 4.0000"), std::string::npos) << text;
        EXPECT_NE(text.find("crv_fineness = 4.0000"), std::string::npos) << text;
        KvStlMesh mesh;
        ASSERT_EQ(mesh.ReadFile(stl), KvStlMesh::kRead);
        const double sag = WorstCylinderSag(mesh, kRadius);
        EXPECT_LE(sag, kFloorMicrons / 1000 * 1.01 + 1e-5);
        EXPECT_GE(sag, kFloorMicrons / 1000 / 4);
    }
}

TEST(MeshconvTest, RefusesParasolidAndAcisNamingTheFormatsItReads) {
    vqtest::TempFolder folder;
    for (const char* name : {"part.x_t", "part.X_B", "part.sat", "part.sab"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(vq::WriteFileAtomically(folder.File(name), "**PART1;\n"));
        const std::string log = folder.File("part.log");
        EXPECT_EQ(Convert(folder.File(name), folder.File("part.stl"), 1.5, 0.6, log),
                  kMeshconvRefusedFormat);
        EXPECT_FALSE(vq::FileExists(folder.File("part.stl")));
        const std::optional<std::string> text = vq::ReadWholeFile(log);
        ASSERT_TRUE(text);
        EXPECT_NE(text->find("IGES"), std::string::npos);
        EXPECT_NE(text->find("STEP"), std::string::npos);
    }
}

// A failed conversion leaves the STL that was there alone; callers tell a stale one by its time.
TEST(MeshconvTest, ReportsModelsItCannotMeshAndWritesNoStl) {
    struct Case {
        const char* name;
        const char* content;
        int exitCode;
    };
    const Case cases[] = {
        {"broken.step", "ISO-10303-21;\nHEADER;\nthis is not STEP\n", kMeshconvUnreadable},
        {"notes.dat", "just some text\n", kMeshconvUnreadable},
        {"empty.step",
         "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('','',(''),(''),'','',"
         "'');\nFILE_SCHEMA(('AUTOMOTIVE_DESIGN'));\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n",
         kMeshconvUnreadable},
    };
    vqtest::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(vq::WriteFileAtomically(folder.File(c.name), c.content));
        ASSERT_TRUE(vq::WriteFileAtomically(folder.File("old.stl"), "solid old\nendsolid old\n"));
        EXPECT_EQ(Convert(folder.File(c.name), folder.File("old.stl"), 1.5, 0.6), c.exitCode);
        EXPECT_EQ(vq::ReadWholeFile(folder.File("old.stl")), "solid old\nendsolid old\n");
    }
    // A named pipe, by its extension or its content, and a folder: refused before any reader
    // opens them (a pipe would keep the reader waiting for ever).
    ASSERT_EQ(mkfifo(folder.File("pipe.step").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(folder.File("pipe.dat").c_str(), 0600), 0);
    ASSERT_TRUE(std::filesystem::create_directory(folder.File("folder.igs")));
    for (const char* name : {"pipe.step", "pipe.dat", "folder.igs"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Convert(folder.File(name), folder.File("old.stl"), 1.5, 0.6),
                  kMeshconvUnreadable);
        EXPECT_EQ(vq::ReadWholeFile(folder.File("old.stl")), "solid old\nendsolid old\n");
        const std::optional<std::string> log = vq::ReadWholeFile(folder.File("old.stl.log"));
        ASSERT_TRUE(log);
        EXPECT_NE(log->find(folder.File(name)), std::string::npos);
    }
}

const char* FormatName(ModelFormat format) {
    switch (format) {
        case ModelFormat::kStep:
            return "STEP";
        case ModelFormat::kIges:
            return "IGES";
        case ModelFormat::kIgesSolid:
            return "IGES of solids";
    }
    return "";
}

// Where the line after the one that holds byte `at` begins (past the end: the text's size).
std::size_t NextLine(const std::string& text, std::size_t at) {
    const std::size_t end = text.find('\n', at);
    return end == std::string::npos ? text.size() : end + 1;
}

// Where the last line begins, its line end not counted.
std::size_t LastLine(const std::string& text) {
    const std::size_t end = text.find_last_not_of('\n');
    const std::size_t before = text.rfind('\n', end);
    return before == std::string::npos ? 0 : before + 1;
}

// An STL left by an earlier conversion, which a failed one leaves as it was.
constexpr std::string_view kOldStl = "solid old\nendsolid old\n";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// A model file broken off (a download or a copy that stopped) is refused before it is read, with
// exit code 3 and a message naming it, and the old STL stays: cut inside a record or line at a
// tenth, half and nine tenths of its bytes, and at a line end. Read as far as it goes, a cut IGES
// file of solids faulted inside the reader and one of trimmed surfaces became a partial model.
// A whole file converts in every form writers give it: with CRLF line ends, without a line end
// after its last line, an IGES file without any line ends or with a Ctrl-Z after its last record,
// a STEP file with blank lines and a comment after its end.
TEST(MeshconvCutFile, AModelFileCutShortIsRefusedAndAWholeOneConvertsWhateverItsLineEnds) {
    using Edit = std::function<std::string(const std::string&)>;
    struct Case {
        const char* what;
        Edit edit;
        bool whole;
    };
    const auto upTo = [](double fraction) -> Edit {
        return [fraction](const std::string& text) {
            return text.substr(0, static_cast<std::size_t>(text.size() * fraction));
        };
    };
    const std::vector<Case> common = {
        {"a tenth", upTo(0.1), false},
        {"half", upTo(0.5), false},
        {"nine tenths", upTo(0.9), false},
        {"half, at a line end",
         [](const std::string& text) { return text.substr(0, NextLine(text, text.size() / 2)); },
         false},
        {"all but its last line",
         [](const std::string& text) { return text.substr(0, LastLine(text)); }, false},
        {"as written", [](const std::string& text) { return text; }, true},
        {"CRLF", [](const std::string& text) { return Replaced(text, "\n", "\r\n"); }, true},
        {"no line end after the last line",
         [](const std::string& text) { return text.substr(0, text.find_last_not_of('\n') + 1); },
         true},
        {"CRLF, none after the last line",
         [](const std::string& text) {
             return Replaced(text.substr(0, text.find_last_not_of('\n') + 1), "\n", "\r\n");
         },
         true},
    };
    const std::vector<Case> iges = {
        // The Terminate record counts a P record the file no longer has.
        {"a record missing before the Terminate record",
         [](const std::string& text) {
             const std::size_t last = LastLine(text);
             const std::size_t before = LastLine(text.substr(0, last));
             return text.substr(0, before) + text.substr(last);
         },
         false},
        {"the Terminate record cut",
         [](const std::string& text) { return text.substr(0, text.size() - 3); }, false},
        {"no line ends at all", [](const std::string& text) { return Replaced(text, "\n", ""); },
         true},
        {"a Ctrl-Z after the last record", [](const std::string& text) { return text + "\x1a"; },
         true},
    };
    const std::vector<Case> step = {
        {"END-ISO-10303-21 without its semicolon",
         [](const std::string& text) { return text.substr(0, text.rfind(';')); }, false},
        {"blank lines and a comment after its end",
         [](const std::string& text) { return text + "\n\n/* checked 2024-05-01 */\n  \n"; }, true},
    };

    vqtest::TempFolder folder;
    const KvStlBox expected{-5, 10, 2, 35, 30, 32};
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(-5, 10, 2), 40, 20, 30).Shape();
    for (const ModelFormat format :
         {ModelFormat::kIges, ModelFormat::kIgesSolid, ModelFormat::kStep}) {
        const std::string ext = format == ModelFormat::kStep ? ".stp" : ".igs";
        const std::string written = folder.File("written" + ext);
        ASSERT_TRUE(WriteModel(box, format, written));
        const std::string text = vq::ReadWholeFile(written).value_or("");
        ASSERT_FALSE(text.empty());
        std::vector<Case> cases = common;
        const std::vector<Case>& own = format == ModelFormat::kStep ? step : iges;
        cases.insert(cases.end(), own.begin(), own.end());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(FormatName(format)) + ", " + c.what);
            const std::string model = folder.File("部品" + ext);
            const std::string stl = folder.File("部品.stl");
            const std::string log = folder.File("部品.log");
            const std::string output = folder.File("output.txt");
            ASSERT_TRUE(vq::WriteFileAtomically(model, c.edit(text)));
            ASSERT_TRUE(vq::WriteFileAtomically(stl, kOldStl));
            const int code =
                vq::RunProgram({VARNQUIL_MESHCONV_PROGRAM, "-log", log, "-i", model, "-o", stl},
                               kTimeoutMs, {}, output);
            const std::string printed = vq::ReadWholeFile(output).value_or("");
            const std::string logged = vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(log).value_or(""));
            if (!c.whole) {
                EXPECT_EQ(code, kMeshconvUnreadable) << printed;
                EXPECT_TRUE(vq::ReadWholeFile(stl) == kOldStl) << "the old STL was replaced";
                for (const std::string& told : {printed, logged}) {
                    EXPECT_NE(told.find("途中で切れています"), std::string::npos) << told;
                    EXPECT_NE(told.find(model), std::string::npos) << told;
                }
                continue;
            }
            ASSERT_EQ(code, kMeshconvDone) << printed;
            KvStlMesh mesh;
            ASSERT_EQ(mesh.ReadFile(stl), KvStlMesh::kRead);
            const KvStlBox bounds = mesh.GetBounds();
            for (int i = 0; i < 6; ++i) EXPECT_NEAR(bounds[i], expected[i], 1e-4) << i;
        }
    }
}

// A model whose file is whole in form but whose reading faults inside Open CASCADE: an IGES file
// of solids whose writer stopped early but closed the file, the last fifth of its parameter
// records missing and its Terminate record counting what is there. The fault ends the
// conversion with exit code 3 and a message, never by the signal, and no STL is written, also
// where Open CASCADE goes on without the solid that faulted (of two boxes, the second).
TEST(MeshconvFault, AFaultWhileReadingEndsWithExitCodeThreeAndNoStl) {
    TopoDS_Compound two;
    BRep_Builder builder;
    builder.MakeCompound(two);
    builder.Add(two, BRepPrimAPI_MakeBox(40, 20, 30).Shape());
    builder.Add(two, BRepPrimAPI_MakeBox(gp_Pnt(100, 0, 0), 10, 10, 10).Shape());
    struct Case {
        const char* what;
        TopoDS_Shape shape;
    };
    const Case cases[] = {{"one box", BRepPrimAPI_MakeBox(40, 20, 30).Shape()}, {"two boxes", two}};
    vqtest::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string model = folder.File("solids.igs");
        ASSERT_TRUE(WriteModel(c.shape, ModelFormat::kIgesSolid, model));
        // The records by section, the Terminate record left out.
        std::vector<std::string> records;
        const std::string text = vq::ReadWholeFile(model).value_or("");
        for (std::size_t at = 0; at < text.size(); at = NextLine(text, at)) {
            const std::string line = text.substr(at, NextLine(text, at) - at - 1);
            if (line.size() == 80 && line[72] != 'T') records.push_back(line);
        }
        const auto parameters = std::count_if(records.begin(), records.end(),
                                              [](const std::string& r) { return r[72] == 'P'; });
        ASSERT_GT(parameters, 10);
        records.resize(records.size() - static_cast<std::size_t>(parameters / 5));
        std::string kept;
        int counts[4] = {};
        for (const std::string& record : records) {
            kept += record + "\n";
            ++counts[std::string_view("SGDP").find(record[72])];
        }
        char terminate[81];
        std::snprintf(terminate, sizeof terminate, "S%07dG%07dD%07dP%07d%40sT%07d", counts[0],
                      counts[1], counts[2], counts[3], "", 1);
        ASSERT_TRUE(vq::WriteFileAtomically(model, kept + terminate + "\n"));

        const std::string stl = folder.File("solids.stl");
        const std::string log = folder.File("solids.log");
        const std::string output = folder.File("output.txt");
        ASSERT_TRUE(vq::WriteFileAtomically(stl, kOldStl));
        const int code =
            vq::RunProgram({VARNQUIL_MESHCONV_PROGRAM, "-log", log, "-i", model, "-o", stl},
                           kTimeoutMs, {}, output);
        const std::string printed = vq::ReadWholeFile(output).value_or("");
        EXPECT_EQ(code, kMeshconvUnreadable) << printed;
        EXPECT_TRUE(vq::ReadWholeFile(stl) == kOldStl) << "the old STL was replaced";
        const std::string logged = vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(log).value_or(""));
        for (const std::string& told : {printed, logged}) {
            EXPECT_NE(told.find("モデルが読めません: " + model), std::string::npos) << told;
            EXPECT_NE(told.find("読み込みの途中で異常"), std::string::npos) << told;
        }
    }
}

// Models it must not try: one larger than it can read in its memory, refused before reading,
// and one so far from the origin that the STL's 32-bit numbers would fold its facets; one of the
// same size nearer the origin converts.
TEST(MeshconvTest, RefusesModelsItCannotConvertFaithfullyWithTheirReason) {
    vqtest::TempFolder folder;
    const std::string huge = folder.File("huge.step");
    ASSERT_TRUE(vq::WriteFileAtomically(huge, "ISO-10303-21;\n"));
    std::filesystem::resize_file(huge, kMaxModelBytes + 1);
    EXPECT_EQ(Convert(huge, folder.File("huge.stl"), 1.5, 0.6, folder.File("huge.log")),
              kMeshconvTooLarge);
    // The log is in the code page of the programs that read it.
    EXPECT_NE(vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(folder.File("huge.log")).value_or(""))
                  .find("大きすぎます"),
              std::string::npos);

    struct Case {
        double distance;
        int exitCode;
    };
    for (const Case c : {Case{1e15, kMeshconvTooFar}, Case{5000, kMeshconvDone}}) {
        SCOPED_TRACE(c.distance);
        const std::string model = folder.File("far.stp");
        const std::string stl = folder.File("far.stl");
        std::filesystem::remove(stl);
        ASSERT_TRUE(WriteModel(BRepPrimAPI_MakeBox(gp_Pnt(c.distance, 0, 0), 40, 20, 30).Shape(),
                               ModelFormat::kStep, model));
        EXPECT_EQ(Convert(model, stl, 1.5, 0.6), c.exitCode);
        EXPECT_EQ(vq::FileExists(stl), c.exitCode == kMeshconvDone);
    }
}

// A model that takes the mesher long at the fineness floor: a torus's one curved face, a third
// of a million facets that take most of a minute and about 700 MB (a box takes a fraction of a
// second and some 30 MB).
TopoDS_Shape SlowModel() {
    return BRepPrimAPI_MakeTorus(50, 20).Shape();
}

// A conversion ends inside the limits given on its command line: past the time limit or the
// memory ceiling it stops with the limit's own exit code and says so on the terminal and in the
// log, and writes no STL (an old one stays as it was); within them the same command line
// converts a small model.
TEST(MeshconvTest, ConversionPastItsLimitEndsWithTheLimitsCodeAndMessageAndNoStl) {
    struct Case {
        const char* what;
        std::vector<std::string> limit;
        int exitCode;
        const char* message;
        bool smallConverts;
    };
    // Far below what the slow model needs; but for the last, enough for the small one.
    const Case cases[] = {
        // A few seconds: the small model, with the program's start, must fit on a loaded machine.
        {"time limit", {"-time_limit", "5"}, kMeshconvTimeLimit, "制限時間 (5 秒)", true},
        {"memory ceiling",
         {"-memory_limit", "300", "-time_limit", "200"},
         kMeshconvMemoryLimit,
         "メモリが上限 (300 MB)",
         true},
        {"memory ceiling below any process",
         {"-memory_limit", "0.5"},
         kMeshconvMemoryLimit,
         "メモリが上限 (0.5 MB)",
         false},
    };
    vqtest::TempFolder folder;
    const std::string slow = folder.File("torus.igs");
    ASSERT_TRUE(WriteModel(SlowModel(), ModelFormat::kIges, slow));
    const std::string small = folder.File("block.igs");
    ASSERT_TRUE(WriteModel(BRepPrimAPI_MakeBox(10, 10, 10).Shape(), ModelFormat::kIges, small));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stl = folder.File("torus.stl");
        const std::string log = folder.File("torus.log");
        const std::string output = folder.File("output.txt");
        ASSERT_TRUE(vq::WriteFileAtomically(stl, "solid old\nendsolid old\n"));
        std::vector<std::string> argv{
            VARNQUIL_MESHCONV_PROGRAM, "-log", log, "-i", slow, "-o", stl};
        argv.insert(argv.end(), c.limit.begin(), c.limit.end());
        EXPECT_EQ(vq::RunProgram(argv, kTimeoutMs * 4, {}, output), c.exitCode);
        EXPECT_EQ(vq::ReadWholeFile(stl), "solid old\nendsolid old\n");
        const std::string printed = vq::ReadWholeFile(output).value_or("");
        EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        const std::string logged = vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(log).value_or(""));
        EXPECT_NE(logged.find("result = " + std::to_string(c.exitCode) + " "), std::string::npos)
            << logged;
        EXPECT_NE(logged.find(c.message), std::string::npos) << logged;

        if (!c.smallConverts) continue;
        std::vector<std::string> within{"-i", small, "-o", folder.File("block.stl")};
        within.insert(within.end(), c.limit.begin(), c.limit.end());
        EXPECT_EQ(RunMeshconv(within), kMeshconvDone);
    }
}

TEST(MeshconvTest, RefusesABadCommandLine) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-i", "a.igs"},
        {"-i", "a.igs", "-o", "a.stl", "-srf_fineness", "abc"},
        {"-i", "a.igs", "-o", "a.stl", "-crv_fineness", "nan"},
        {"-i", "a.igs", "-o", "a.stl", "-xtunits", "1"},
        {"-i", "a.igs", "-o", "a.stl", "-ascii_stl"},
        {"-i", "a.igs", "-o"},
        {"-i", "a.igs", "-o", "a.stl", "-time_limit", "0"},
        {"-i", "a.igs", "-o", "a.stl", "-time_limit", "-5"},
        {"-i", "a.igs", "-o", "a.stl", "-time_limit", "inf"},
        {"-i", "a.igs", "-o", "a.stl", "-memory_limit", "abc"},
        {"-i", "a.igs", "-o", "a.stl", "-memory_limit", "nan"},
    };
    for (const auto& args : cases) EXPECT_EQ(RunMeshconv(args), kMeshconvBadArguments);
}

}  // namespace
