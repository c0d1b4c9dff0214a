// The real program given the instruction sheet of each family that keeps its shapes beside the
// sheet, and a schedule, in batch mode: the project is built with the work and product those
// files give, saved, calculated; a family that needs an answer no batch run can give is not
// opened.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "shell/app/KvAgreement.h"
#include "tests/support/BatchProject.h"
#include "tests/support/BatchRun.h"
#include "tests/support/StlBoxFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"
#include "tests/support/XlsxBook.h"

namespace {

using vqtest::BatchRun;
using vqtest::RunWithoutDisplay;

const std::vector<std::string> kSlotProgram{"%",
                                            "O0001",
                                            "G90 G00 X20. Y20. Z30. S8000",
                                            "G01 Z8. F400",
                                            "X50. F800",
                                            "Y40.",
                                            "X20.",
                                            "Y20.",
                                            "G00 Z30.",
                                            "M30",
                                            "%"};

class SheetFamiliesBatch : public testing::Test {
protected:
    SheetFamiliesBatch() {
        std::filesystem::copy_file(VARNQUIL_MAIN_PROGRAM, program_);
        job_.processes = {{"slot.nc", "", kSlotProgram, {}}, {"ABCX01.nc", "", kSlotProgram, {}}};
        job_.withWork = false;
        job_.Write(folder_.Path());
    }

    // Settings that calculate a sheet at once without a window: one header line with the home
    // height, steps of number, NC file (in nc/ beside the sheet) and tool.
    void WriteSettings(int variant) {
        vqtest::BatchProject::WriteLines(
            folder_.File("Varnquil.ini"),
            {"#", "# Parameter File", "#", "PROJECT-FOLDER = 0",
             "TOOL-FOLDER = " + job_.ToolFolder(), "MACHINE-FILE = mill.mcn",
             "CSV-TYPE = " + std::to_string(variant), "CSV-WINDOW = 0", "CSV-AUTO-CALC = 1",
             "CSV-HEADER = 1", "CSV-NO-POS = 0", "CSV-NC-POS = 1", "CSV-TOOL-POS = 2",
             "CSV-HOMEZ-POS = 1000002", "CSV-NC-USE = 1", "CSV-NC-PATH = .\\nc"});
    }

    void WriteCp932(const std::string& path, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        ASSERT_TRUE(vq::WriteFileAtomically(path, vq::Utf8ToCp932(text).value()));
    }

    // A block below the programs' cut (they cut down to Z 8 inside X 20..50, Y 20..40).
    void WriteBlock(const std::string& name, double top) {
        ASSERT_TRUE(vqtest::WriteBinaryStlBox(folder_.File(name), {0, 0, 0}, {100, 60, top}));
    }

    std::string Project() const { return vq::ReadFileUpTo(folder_.File("job.prj"), 1 << 20).bytes; }

    BatchRun Run(const std::string& file) {
        return RunWithoutDisplay({program_, folder_.File(file)}, folder_.File("stderr.txt"));
    }

    vqtest::TestContext context_;
    vqtest::TempFolder folder_;
    vqtest::ScopedEnv registry_{"VARNQUIL_REGISTRY_DIR", folder_.File("registry")};
    vqtest::BatchProject job_;
    std::string program_ = folder_.File("Varnquil");
};

struct FamilyCase {
    const char* name;
    int variant;
    // STL blocks beside the sheet: file name and top height.
    std::vector<std::pair<std::string, double>> models;
    bool workBeside;  // job.zmp lies beside the sheet
    std::vector<std::string> steps;
    int exitCode;
    // Files the run leaves beside the sheet, and lines of the project file.
    std::vector<std::string> files;
    std::vector<std::string> projectLines;
};

class SheetFamilyBatch : public SheetFamiliesBatch,
                         public testing::WithParamInterface<FamilyCase> {};

TEST_P(SheetFamilyBatch, BuildsTheProjectWithItsShapes) {
    const FamilyCase& c = GetParam();
    AcceptAgreement();
    WriteSettings(c.variant);
    for (const auto& [name, top] : c.models) WriteBlock(name, top);
    if (c.workBeside) vqtest::BatchProject::WriteBox(folder_.File("job.zmp"), 20);
    std::vector<std::string> sheet{"加工指示書,,50"};
    sheet.insert(sheet.end(), c.steps.begin(), c.steps.end());
    WriteCp932(folder_.File("job.csv"), sheet);
    const BatchRun run = Run("job.csv");
    ASSERT_EQ(run.exitCode, c.exitCode) << run.errors;
    for (const std::string& file : c.files) {
        EXPECT_TRUE(vq::FileExists(folder_.File(file))) << file << "\n" << run.errors;
    }
    const std::string project = Project();
    for (const std::string& line : c.projectLines) {
        EXPECT_NE(project.find(line + "\r\n"), std::string::npos) << line << "\n" << project;
    }
    if (c.exitCode == 0) {
        EXPECT_TRUE(vq::FileExists(job_.Optimized("slot.nc"))) << run.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Families, SheetFamilyBatch,
    testing::Values(
        // The work Z-map of the sheet's name beside it is the work as it is.
        FamilyCase{"WorkBesideTheSheet",
                   1,
                   {},
                   true,
                   {"1,slot.nc,D10-FLAT"},
                   0,
                   {},
                   {"ZMP-FILE = .\\\\job.zmp", "NC-FILE = .\\nc\\\\slot.nc"}},
        // Without it the STL of the sheet's name becomes that Z-map.
        FamilyCase{"WorkFromTheStlOfItsName",
                   1,
                   {{"job.stl", 20}},
                   false,
                   {"1,slot.nc,D10-FLAT"},
                   0,
                   {"job.zmp"},
                   {"ZMP-FILE = .\\\\job.zmp"}},
        // The product from the first DM_ model with a check of the work against it as the last
        // step; the work merged from the MM_ models, one of them dilated by its offset tag.
        FamilyCase{"ShapeFolderFamily",
                   9,
                   {{"DM_part.stl", 12}, {"MM_base.stl", 20}, {"MM_top_XY2Z1.stl", 15}},
                   false,
                   {"1,slot.nc,D10-FLAT"},
                   0,
                   {"job.zmp", "job-A.zmp", "Check0.scr"},
                   {"ZMP-FILE = .\\\\job.zmp", "Check0.scr"}},
        // Batch runs ask no options: nothing is mirrored, and a program with "X" as its fourth
        // character is taken as it is (no optimisation, feed, clearance, added path or air cut).
        FamilyCase{"MirroredFamilyTakesMarkedProgramsAsTheyAre",
                   10,
                   {{"MM_base.stl", 20}},
                   false,
                   {"1,slot.nc,D10-FLAT", "2,ABCX01.nc,D10-FLAT"},
                   0,
                   {"job.zmp"},
                   {"NC-FILE = .\\nc\\\\ABCX01.nc", "OPT-CALC-MODE = 0"}},
        // The sub-folder family needs the user to choose the folder: nothing is opened.
        FamilyCase{"SubfolderFamilyNeedsAChoice", 5, {}, false, {"1,slot.nc,D10-FLAT"}, 1, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SheetFamiliesBatch, AMissingProgramIsNamedAndNothingIsCalculated) {
    AcceptAgreement();
    WriteSettings(1);
    vqtest::BatchProject::WriteBox(folder_.File("job.zmp"), 20);
    WriteCp932(folder_.File("job.csv"),
               {"加工指示書,,50", "1,slot.nc,D10-FLAT", "2,gone.nc,D10-FLAT"});
    const BatchRun run = Run("job.csv");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("CSV ファイルで指定している NC ファイルがありません。"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("No.2 ["), std::string::npos) << run.errors;
    EXPECT_FALSE(vq::FileExists(job_.Optimized("slot.nc")));
}

TEST_F(SheetFamiliesBatch, AScheduleBecomesAProjectThatIsCalculated) {
    AcceptAgreement();
    WriteSettings(1);
    vqtest::BatchProject::WriteLines(folder_.File("slot.nc"), kSlotProgram);
    vqtest::BatchProject::WriteBox(folder_.File("job.zmp"), 20);
    // Schedules name their tools by number.
    job_.CopyTool("D10-FLAT", "10");
    WriteCp932(folder_.File("job.SCHD"), {"progress: ROUGH T40", "program1:slot.nc", "(ftn=10)"});
    const BatchRun run = Run("job.SCHD");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(vq::FileExists(folder_.File("slot-OPT.nc"))) << run.errors;
    const std::string project = Project();
    for (const char* line : {"NC-FILE = .\\\\slot.nc\r\n", "ZMP-FILE = .\\\\job.zmp\r\n",
                             "TOOLNAME = 10\r\n", "TOOL-INIT-SZ = 40.000000\r\n"}) {
        EXPECT_NE(project.find(line), std::string::npos) << line << "\n" << project;
    }
}

// The book as a user keeps it: Sheetreader beside the program turns it into the sheet CSV with
// the layout of the data folder's Sheetreader.prm, and the project is made of that CSV.
TEST_F(SheetFamiliesBatch, ABookGoesThroughSheetreaderIntoTheProject) {
    AcceptAgreement();
    std::filesystem::copy_file(VARNQUIL_SHEETREADER_PROGRAM, folder_.File("Sheetreader"));
    vqtest::BatchProject::WriteLines(
        folder_.File("Varnquil.ini"),
        {"#", "# Parameter File", "#", "PROJECT-FOLDER = 0", "TOOL-FOLDER = " + job_.ToolFolder(),
         "MACHINE-FILE = mill.mcn", "CSV-TYPE = 1", "CSV-WINDOW = 0", "CSV-AUTO-CALC = 1",
         "CSV-HEADER = 3", "CSV-PROJ-POS = 1000001", "CSV-HOMEZ-POS = 1002003", "CSV-NO-POS = 0",
         "CSV-NC-POS = 1", "CSV-TOOL-POS = 2", "CSV-NC-USE = 1", "CSV-NC-PATH = .\\nc"});
    WriteCp932(folder_.File("Sheetreader.prm"),
               {"HEAD1 = 3", "NO1 = A", "NAME1 = B", "TOOL1 = C", "PRJ1 = (B1)", "WORK1 = (D1)",
                "HOMEX1 = (B2)", "HOMEY1 = (C2)", "HOMEZ1 = (D2)", "TAB1 = 指示書1"});
    const std::string book = folder_.File("job.xlsx");
    ASSERT_TRUE(vqtest::WriteXlsxBook(
        book, "指示書1",
        {"B1=job", "B2=0", "C2=0", "D2=50", "A3=No", "A4=1", "B4=slot.nc", "C4=D10-FLAT"}));
    vqtest::BatchProject::WriteBox(folder_.File("job.zmp"), 20);

    const BatchRun run = Run("job.xlsx");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(vq::FileExists(folder_.File("job.csv")));
    EXPECT_TRUE(vq::FileExists(job_.Optimized("slot.nc"))) << run.errors;
    const std::string project = Project();
    for (const char* line : {"TOOL-INIT-Z = 50.000000\r\n", "TOOLNAME = D10-FLAT\r\n",
                             "ZMP-FILE = .\\\\job.zmp\r\n"}) {
        EXPECT_NE(project.find(line), std::string::npos) << line << "\n" << project;
    }
}

}  // namespace
