// Meshconv run as callers run it: models written here by Open CASCADE, converted by the real
// program, and the STL it wrote read back by the suite's own STL reader.

#include <gtest/gtest.h>

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Writer.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <STEPControl_Writer.hxx>
#include <cmath>
#include <gp_Ax2.hxx>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/KvStlMesh.h"
#include "meshconv/MeshconvConverter.h"
#include "platform/FileIo.h"
#include "platform/Process.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr int kTimeoutMs = 60'000;

enum class ModelFormat { kStep, kIges };

bool WriteModel(const TopoDS_Shape& shape, ModelFormat format, const std::string& path) {
    Message::DefaultMessenger()->ChangePrinters().Clear();
    if (format == ModelFormat::kStep) {
        STEPControl_Writer writer;
        return writer.Transfer(shape, STEPControl_AsIs) == IFSelect_RetDone &&
               writer.Write(path.c_str()) == IFSelect_RetDone;
    }
    // Trimmed surfaces, as most CAD systems write IGES: faces without a solid around them.
    IGESControl_Controller::Init();
    IGESControl_Writer writer("MM", 0);
    return writer.AddShape(shape) && writer.Write(path.c_str());
}

int RunMeshconv(const std::vector<std::string>& args) {
    std::vector<std::string> argv{VARNQUIL_MESHCONV_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return vq::RunProgram(argv, kTimeoutMs);
}

// The command line every caller writes; the log goes beside the STL unless named. (Never
// /dev/null: the converter replaces its log whole, and run as root it would replace the device.)
int Convert(const std::string& model, const std::string& stl, double chord, double angle,
            std::string log = {}) {
    if (log.empty()) log = stl + ".log";
    char srf[32];
    char crv[32];
    std::snprintf(srf, sizeof srf, "%.3f", chord);
    std::snprintf(crv, sizeof crv, "%.3f", angle);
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
    ASSERT_EQ(Convert(model, stl, 0.1, 0.5, folder.File("ブロック.log")), 0);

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

// A cylinder of radius 20: no edge of a side facet lies farther inside the surface than the chord
// tolerance, nor spans a larger turn than the angle tolerance allows.
TEST(MeshconvTest, MeshesCurvedFacesWithinTheChordAndAngleTolerances) {
    struct Case {
        double chord;
        double angle;
    };
    const Case cases[] = {{0.05, 3.0}, {2.0, 0.2}, {0.5, 0.5}};
    constexpr double kRadius = 20;
    vqtest::TempFolder folder;
    const std::string model = folder.File("cylinder.stp");
    const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(kRadius, 10).Shape();
    ASSERT_TRUE(WriteModel(cylinder, ModelFormat::kStep, model));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chord " << c.chord << " angle " << c.angle);
        const std::string stl = folder.File("cylinder.stl");
        ASSERT_EQ(Convert(model, stl, c.chord, c.angle), 0);
        KvStlMesh mesh;
        ASSERT_EQ(mesh.ReadFile(stl), KvStlMesh::kRead);
        double worstSag = 0;
        double widestTurn = 0;
        for (int i = 0; i < mesh.TriangleCount(); ++i) {
            if (std::abs(mesh.Triangle(i).normal[2]) > 0.5) continue;  // the caps are flat
            const auto& v = mesh.Triangle(i).vertices;
            for (int e = 0; e < 3; ++e) {
                const Vec3d& a = v[e];
                const Vec3d& b = v[(e + 1) % 3];
                const double turn = std::abs(std::remainder(
                    std::atan2(a[1], a[0]) - std::atan2(b[1], b[0]), 2 * std::numbers::pi));
                widestTurn = std::max(widestTurn, turn);
                worstSag = std::max(worstSag, kRadius - std::hypot(a[0] + b[0], a[1] + b[1]) / 2);
            }
        }
        EXPECT_LE(worstSag, c.chord * 1.01);
        EXPECT_LE(widestTurn, c.angle * 1.01);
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
}

TEST(MeshconvTest, RefusesABadCommandLine) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-i", "a.igs"},
        {"-i", "a.igs", "-o", "a.stl", "-srf_fineness", "0"},
        {"-i", "a.igs", "-o", "a.stl", "-srf_fineness", "abc"},
        {"-i", "a.igs", "-o", "a.stl", "-crv_fineness", "7"},
        {"-i", "a.igs", "-o", "a.stl", "-xtunits", "1"},
        {"-i", "a.igs", "-o", "a.stl", "-ascii_stl"},
        {"-i", "a.igs", "-o"},
    };
    for (const auto& args : cases) EXPECT_EQ(RunMeshconv(args), kMeshconvBadArguments);
}

}  // namespace
