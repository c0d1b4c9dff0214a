// Where the real program, given an instruction sheet in batch mode, puts what the import makes:
// the turned work's product sides beside the project file that its check and turn scripts read
// them from, under either rule of project folders; and a work map made where the settings keep
// Z-maps never replacing the map of another project that names it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ResolveRelativePath.h"
#include "geometry/KvZmap2.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "shell/app/KvAgreement.h"
#include "tests/support/BatchProject.h"
#include "tests/support/BatchRun.h"
#include "tests/support/StlBoxFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

const char* const kPlacesFinished = "計算を終了しました。";
const char* const kPlacesCannotRead = "ワークファイルが読み込めません。";

// A slot along X from x to x + 30 at Y 20, 5 mm deep into a work whose top is at Z top.
std::vector<std::string> PlacesSlot(double top, int x = 20) {
    const std::string depth = std::to_string(top - 5);
    return {"%",
            "O0001",
            "G90 G00 X" + std::to_string(x) + ". Y20. Z60. S8000",
            "G01 Z" + depth + " F400",
            "X" + std::to_string(x + 30) + ". F800",
            "G00 Z60.",
            "M30",
            "%"};
}

std::string PlacesText(const std::string& path) {
    return vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(path).value_or(""));
}

// The value of a key line of a project file, resolved against it; empty when it has none.
std::string PlacesNamedPath(const std::string& project, const std::string& key) {
    const std::string text = PlacesText(project);
    const std::string start = key + " = ";
    std::size_t at = text.rfind("\n" + start);
    if (at == std::string::npos) return {};
    at += 1 + start.size();
    const std::string value = text.substr(at, text.find('\r', at) - at);
    return std::filesystem::path(ResolveRelativePath(project, value)).lexically_normal().string();
}

float PlacesTop(const std::string& map) {
    KvZmap2 header;
    if (header.LoadHeader(map) != 1) return -1;
    return header.Header().maxZ;
}

class SheetImportPlaces : public testing::Test {
protected:
    SheetImportPlaces() {
        std::filesystem::copy_file(VARNQUIL_MAIN_PROGRAM, program_);
        tools_.withWork = false;
        tools_.Write(folder_.File("data"));
        AcceptAgreement();
    }

    // The data folder beside the program, with the settings: a sheet is calculated at once
    // without a window, its project in a folder of the project's name beside the sheet (the
    // default PROJECT-FOLDER 1), the error report as text.
    void WriteSettings(const std::vector<std::string>& further) {
        std::vector<std::string> lines{"#",
                                       "# Parameter File",
                                       "#",
                                       "TOOL-FOLDER = " + tools_.ToolFolder(),
                                       "MACHINE-FILE = mill.mcn",
                                       "HTML-ERROR = 0",
                                       "CSV-WINDOW = 0",
                                       "CSV-AUTO-CALC = 1",
                                       "CSV-PRJ-FOLDER = 1",
                                       "CSV-NO-POS = 0",
                                       "CSV-NC-POS = 1",
                                       "CSV-TOOL-POS = 2"};
        lines.insert(lines.end(), further.begin(), further.end());
        vqtest::BatchProject::WriteLines(folder_.File("Varnquil.ini"), lines);
    }

    static void WriteCp932(const std::string& path, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        std::filesystem::create_directories(vq::FolderOf(path));
        ASSERT_TRUE(vq::WriteFileAtomically(path, vq::Utf8ToCp932(text).value()));
    }

    vqtest::BatchRun Run(const std::string& sheet) {
        return vqtest::RunWithoutDisplay({program_, sheet}, folder_.File("stderr.txt"));
    }

    vqtest::TestContext context_;
    vqtest::TempFolder folder_;
    vqtest::ScopedEnv registry_{"VARNQUIL_REGISTRY_DIR", folder_.File("registry")};
    vqtest::BatchProject tools_;
    std::string program_ = folder_.File("Varnquil");
};

// The turned work: a 100 x 60 x 20 stock from the header, a product model 10 mm thick at the
// stock's bottom, one step on each side. The import turns it into the step on side A, the check
// against side A, the turn, the step on side B and the check against side B.
struct TurnedPlacesCase {
    const char* name;
    int projectFolder;        // PROJECT-FOLDER
    const char* projectPath;  // the project file, in the sheet's folder
};

class TurnedWorkPlaces : public SheetImportPlaces,
                         public testing::WithParamInterface<TurnedPlacesCase> {};

TEST_P(TurnedWorkPlaces, TheChecksReadTheProductSidesBesideTheProject) {
    const TurnedPlacesCase& c = GetParam();
    WriteSettings({"PROJECT-FOLDER = " + std::to_string(c.projectFolder), "CSV-TYPE = 3",
                   "CSV-HEADER = 2", "CSV-HOMEZ-POS = 1000002", "CSV-IGES-POS = 1000001"});
    const std::string sheet = folder_.File("sheet/job.csv");
    // Header: the product model and the home height; the NC folder and the stock X, Y and Z.
    WriteCp932(sheet, {"加工指示書,part.stl,60", "nc,,100,,60,,,,,,20", "1,sideA.nc,D10-FLAT",
                       "1,sideB.nc,D10-FLAT"});
    std::filesystem::create_directories(folder_.File("sheet/nc"));
    // The stock's top is at Z 0, its bottom at Z -20; turned over about Y it lies at X -100..0.
    vqtest::BatchProject::WriteLines(folder_.File("sheet/nc/sideA.nc"), PlacesSlot(0, 20));
    vqtest::BatchProject::WriteLines(folder_.File("sheet/nc/sideB.nc"), PlacesSlot(0, -80));
    ASSERT_TRUE(
        vqtest::WriteBinaryStlBox(folder_.File("sheet/part.stl"), {0, 0, -20}, {100, 60, -10}));

    const vqtest::BatchRun run = Run(sheet);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string project = folder_.File(c.projectPath);
    ASSERT_TRUE(vq::FileExists(project)) << run.errors;
    const std::string folder = vq::FolderOf(project);
    // The turned work's error report goes beside its sheet.
    const std::string report = PlacesText(folder_.File("sheet/job.lst"));
    EXPECT_EQ(report.find(kPlacesCannotRead), std::string::npos) << report;
    EXPECT_NE(report.find(kPlacesFinished), std::string::npos) << report;
    EXPECT_EQ(report.find("(エラーあり)"), std::string::npos) << report;
    EXPECT_EQ(run.errors.find(kPlacesCannotRead), std::string::npos) << run.errors;

    // The sides and the turned work lie beside the project file, named after it, and nowhere
    // else; the project shows the turned work from there.
    for (const char* side : {"job-A.zmp", "job-B.zmp", "job-R.zmp"}) {
        EXPECT_TRUE(vq::FileExists(vq::AppendPath(folder, side))) << side;
        if (folder != vq::FolderOf(sheet)) {
            EXPECT_FALSE(vq::FileExists(folder_.File(std::string("sheet/") + side))) << side;
        }
    }
    EXPECT_EQ(PlacesNamedPath(project, "ALTER-ZMP"), vq::AppendPath(folder, "job-R.zmp"));
    EXPECT_EQ(PlacesNamedPath(project, "ZMP-FILE"), vq::AppendPath(folder, "job.zmp"));
    // Steps 2 and 5 are the checks: each left the work compared with its side.
    for (const char* check : {"job-02.zmp", "job-05.zmp"}) {
        KvZmap2 checked;
        ASSERT_EQ(checked.LoadHeader(vq::AppendPath(folder, check)), 1) << check;
        EXPECT_EQ(checked.Header().mapKind, 2) << check << " is a comparison map";
    }

    // Without its side A the same project runs to its end (a step's failure is a result of the
    // run, exit code 0) and its report says which step could not read what, and that the run
    // ended with errors.
    const std::string batch = vq::AppendPath(folder, "job.prb");
    std::filesystem::copy_file(project, batch);
    std::filesystem::remove(vq::AppendPath(folder, "job-A.zmp"));
    const vqtest::BatchRun again = Run(batch);
    ASSERT_EQ(again.exitCode, 0) << again.errors;
    const std::string failed = PlacesText(vq::AppendPath(folder, "job.lst"));
    EXPECT_NE(failed.find("ERROR : " + std::string(kPlacesCannotRead) + " [NO:2 " +
                          vq::AppendPath(folder, "job-A.zmp") + "]"),
              std::string::npos)
        << failed;
    EXPECT_NE(failed.find("計算を終了しました。 (エラーあり)"), std::string::npos) << failed;
}

INSTANTIATE_TEST_SUITE_P(ProjectFolders, TurnedWorkPlaces,
                         testing::Values(TurnedPlacesCase{"FolderOfItsName", 1,
                                                          "sheet/job/job.prj"},
                                         TurnedPlacesCase{"BesideTheSheet", 0, "sheet/job.prj"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two sheets wk.csv in their own folders, each with its own model wk.stl: both works are made
// where the settings keep Z-maps (the data folder), by the model's name.
TEST_F(SheetImportPlaces, ASecondSheetOfTheSameNameKeepsTheFirstProjectsWork) {
    WriteSettings({"CSV-TYPE = 1", "CSV-HEADER = 1", "CSV-HOMEZ-POS = 1000002"});
    const std::vector<std::pair<std::string, double>> sheets{{"a", 20}, {"b", 15}};
    for (const auto& [name, top] : sheets) {
        WriteCp932(folder_.File(name + "/wk.csv"), {"加工指示書,,60", "1,slot.nc,D10-FLAT"});
        vqtest::BatchProject::WriteLines(folder_.File(name + "/slot.nc"), PlacesSlot(top));
        ASSERT_TRUE(
            vqtest::WriteBinaryStlBox(folder_.File(name + "/wk.stl"), {0, 0, 0}, {100, 60, top}));
    }
    const std::string projectA = folder_.File("a/wk/wk.prj");
    const std::string projectB = folder_.File("b/wk/wk.prj");
    const std::string shared = folder_.File("wk.zmp");

    vqtest::BatchRun run = Run(folder_.File("a/wk.csv"));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(PlacesNamedPath(projectA, "ZMP-FILE"), shared);
    run = Run(folder_.File("b/wk.csv"));
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    // The first project's work and the work after its step are as its own run left them.
    EXPECT_EQ(PlacesNamedPath(projectA, "ZMP-FILE"), shared);
    EXPECT_FLOAT_EQ(PlacesTop(shared), 20);
    EXPECT_FLOAT_EQ(PlacesTop(folder_.File("wk-01.zmp")), 20);
    // The second project has a work of its own, from its own model.
    const std::string workB = PlacesNamedPath(projectB, "ZMP-FILE");
    EXPECT_NE(workB, shared);
    EXPECT_EQ(vq::FolderOf(workB), vq::FolderOf(shared));
    EXPECT_FLOAT_EQ(PlacesTop(workB), 15);

    // Each sheet run again makes its own work again, under the name its project gives it.
    for (const auto& [name, top] : sheets) {
        const std::string project = folder_.File(name + "/wk/wk.prj");
        const std::string before = PlacesNamedPath(project, "ZMP-FILE");
        run = Run(folder_.File(name + "/wk.csv"));
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(PlacesNamedPath(project, "ZMP-FILE"), before) << name;
        EXPECT_FLOAT_EQ(PlacesTop(before), static_cast<float>(top)) << name;
    }
    EXPECT_FALSE(vq::FileExists(folder_.File("wk_3.zmp")));
}

}  // namespace
