// The real program given the instruction sheet of each family that keeps its shapes beside the
// sheet, and a schedule, in batch mode: the project is built with the work and product those
// files give, saved, calculated; a family that needs an answer no batch run can give is not
// opened.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "geometry/KvZmap2.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "shell/app/KvAgreement.h"
#include "tests/support/BatchProject.h"
#include "tests/support/BatchRun.h"
#include "tests/support/StlBoxFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"
#include "tests/support/XlsxBook.h"
#include "tooling/KvHolderLibrary.h"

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
    // Further lines (keys, blocks) follow the common ones.
    void WriteSettings(int variant, std::vector<std::string> further = {}) {
        further.insert(
            further.begin(),
            {"#", "# Parameter File", "#", "PROJECT-FOLDER = 0",
             "TOOL-FOLDER = " + job_.ToolFolder(), "MACHINE-FILE = mill.mcn",
             "CSV-TYPE = " + std::to_string(variant), "CSV-WINDOW = 0", "CSV-AUTO-CALC = 1",
             "CSV-HEADER = 1", "CSV-NO-POS = 0", "CSV-NC-POS = 1", "CSV-TOOL-POS = 2",
             "CSV-HOMEZ-POS = 1000002", "CSV-NC-USE = 1", "CSV-NC-PATH = .\\nc"});
        vqtest::BatchProject::WriteLines(folder_.File("Varnquil.ini"), further);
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

    // The tool and holder library files the run leaves, decoded.
    std::string Libraries() const {
        std::string text;
        for (const char* name : {"tools/Varnquil.tld", "tools/Varnquil.hld"}) {
            text += vq::Cp932ToUtf8Lenient(vq::ReadFileUpTo(folder_.File(name), 1 << 20).bytes);
        }
        return text;
    }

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
    // Settings of the family's columns, and lines the library files hold after the run.
    std::vector<std::string> settings;
    std::vector<std::string> libraryLines;
};

class SheetFamilyBatch : public SheetFamiliesBatch,
                         public testing::WithParamInterface<FamilyCase> {};

TEST_P(SheetFamilyBatch, BuildsTheProjectWithItsShapes) {
    const FamilyCase& c = GetParam();
    AcceptAgreement();
    WriteSettings(c.variant, c.settings);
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
    const std::string libraries = Libraries();
    for (const std::string& line : c.libraryLines) {
        EXPECT_NE(libraries.find(line + "\r\n"), std::string::npos) << line << "\n" << libraries;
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
                   {"ZMP-FILE = .\\\\job.zmp", "NC-FILE = .\\nc\\\\slot.nc"},
                   {},
                   {}},
        // Without it the STL of the sheet's name becomes that Z-map.
        FamilyCase{"WorkFromTheStlOfItsName",
                   1,
                   {{"job.stl", 20}},
                   false,
                   {"1,slot.nc,D10-FLAT"},
                   0,
                   {"job.zmp"},
                   {"ZMP-FILE = .\\\\job.zmp"},
                   {},
                   {}},
        // The product from the first DM_ model with a check of the work against it as the last
        // step; the work merged from the MM_ models, one of them dilated by its offset tag.
        FamilyCase{"ShapeFolderFamily",
                   9,
                   {{"DM_part.stl", 12}, {"MM_base.stl", 20}, {"MM_top_XY2Z1.stl", 15}},
                   false,
                   {"1,slot.nc,D10-FLAT"},
                   0,
                   {"job.zmp", "job-A.zmp", "Check0.scr"},
                   {"ZMP-FILE = .\\\\job.zmp", "Check0.scr"},
                   {},
                   {}},
        // Batch runs ask no options: nothing is mirrored, and a program with "X" as its fourth
        // character is taken as it is (no optimisation, feed, clearance, added path or air cut).
        FamilyCase{"MirroredFamilyTakesMarkedProgramsAsTheyAre",
                   10,
                   {{"MM_base.stl", 20}},
                   false,
                   {"1,slot.nc,D10-FLAT", "2,ABCX01.nc,D10-FLAT"},
                   0,
                   {"job.zmp"},
                   {"NC-FILE = .\\nc\\\\ABCX01.nc", "OPT-CALC-MODE = 0"},
                   {},
                   {}},
        // The sub-folder family needs the user to choose the folder: nothing is opened.
        FamilyCase{
            "SubfolderFamilyNeedsAChoice", 5, {}, false, {"1,slot.nc,D10-FLAT"}, 1, {}, {}, {}, {}},
        // A new tool from the row's sizes, in the holder its holder columns describe (one group:
        // 30 mm across from 0 to 20, then 40 mm up to 50); both are kept in the libraries and the
        // step is calculated with them.
        FamilyCase{"HolderColumnsBuildTheToolsHolder",
                   1,
                   {},
                   true,
                   {"1,slot.nc,D12-SHEET,12,0,40,HLD-SHEET,40,30,50,20,0"},
                   0,
                   {},
                   {"TOOLNAME = D12-SHEET"},
                   {"CSV-TOOL-ADD = 1", "CSV-DIAM-POS = 3", "CSV-RADI-POS = 4", "SEGMENT COLUMN",
                    "CSV-TOOL-USE-LEN = F", "CSV-TOOL-EDGE-LEN = F", "CSV-HOLDER-NAME = G",
                    "CSV-HOLDER-COUNT = 1", "SEGMENT END"},
                   {"NAME = D12-SHEET", "HOLDER = HLD-SHEET", "NAME = HLD-SHEET"}}),
    [](const auto& info) { return std::string(info.param.name); });

class ShapeFolderBatch : public SheetFamiliesBatch, public testing::WithParamInterface<int> {};

// The attachment model beside the sheet becomes a polygon holder, the head of every step, and
// the family's Tool.csv brings the tool the sheet names: both kept in the library files, and the
// step calculated with them.
TEST_P(ShapeFolderBatch, TakesTheAttachmentAndTheToolListBesideTheSheet) {
    AcceptAgreement();
    WriteSettings(GetParam());
    WriteBlock("MM_base.stl", 20);
    // The attachment: a block 40 mm high, sliced every 10 mm.
    ASSERT_TRUE(
        vqtest::WriteBinaryStlBox(folder_.File("AAC_head.stl"), {-40, -40, 0}, {40, 40, 40}));
    // A flat end mill of 10 mm sticking out 40 mm, with one holder row 30 mm across.
    WriteCp932(folder_.File("Tool.csv"),
               {"No,Name,Kind,D,R,Shank,TaperStart,TaperEnd,Length,Edge,Angle,Inner,StickOut,"
                "Rows,Lower,Upper,Height",
                "1,T-CSV,1,10,0,0,0,0,60,30,0,0,40,1,30,30,40"});
    WriteCp932(folder_.File("job.csv"), {"加工指示書,,50", "1,slot.nc,T-CSV"});
    const BatchRun run = Run("job.csv");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(vq::FileExists(job_.Optimized("slot.nc"))) << run.errors;
    const std::string project = Project();
    for (const char* line : {"TOOLNAME = T-CSV\r\n", "HEADNAME = AAC_head\r\n"}) {
        EXPECT_NE(project.find(line), std::string::npos) << line << "\n" << project;
    }
    const std::string libraries = Libraries();
    for (const char* line : {"NAME = T-CSV\r\n", "HOLDER = T-CSV-H\r\n", "NAME = T-CSV-H\r\n",
                             "NAME = AAC_head\r\n", "DATA = アッタチメント\r\n"}) {
        EXPECT_NE(libraries.find(line), std::string::npos) << line << "\n" << libraries;
    }
    // Five levels from 0 to 40, each the block's outline.
    KvHolderLibrary holders;
    ASSERT_EQ(holders.ReadFile(folder_.File("tools/Varnquil.hld")), 1);
    KvHolder head;
    ASSERT_TRUE(holders.FindHolder("AAC_head", head));
    ASSERT_EQ(head.RowCount(), 5);
    for (const KvHolderSegment& row : head.rows) {
        EXPECT_EQ(row.kind, KvHolderSegment::kPolygon);
        EXPECT_EQ(row.part, 5);
        EXPECT_GE(row.PointCount(), 4);
    }
    EXPECT_DOUBLE_EQ(head.rows.back().z, 40);
}

INSTANTIATE_TEST_SUITE_P(Families, ShapeFolderBatch, testing::Values(9, 10));

// An attachment model without a surface is told; the steps keep their own heads and are
// calculated.
TEST_F(SheetFamiliesBatch, AnAttachmentWithoutASurfaceIsToldAndLeftOut) {
    AcceptAgreement();
    WriteSettings(9);
    WriteBlock("MM_base.stl", 20);
    // A binary STL of no facets: its header and a count of 0.
    ASSERT_TRUE(vq::WriteFileAtomically(folder_.File("AAC_empty.stl"), std::string(84, '\0')));
    WriteCp932(folder_.File("job.csv"), {"加工指示書,,50", "1,slot.nc,D10-FLAT"});
    const BatchRun run = Run("job.csv");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find("ファイルが使用できません。"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("AAC_empty.stl"), std::string::npos) << run.errors;
    EXPECT_EQ(Project().find("HEADNAME = AAC_empty"), std::string::npos);
    EXPECT_TRUE(vq::FileExists(job_.Optimized("slot.nc"))) << run.errors;
}

// The sheet's tool offset (hundredths of a millimetre) raises the tool: the slot the program
// cuts down to Z 8 ends 2.5 mm higher in the step's work.
TEST_F(SheetFamiliesBatch, TheToolOffsetColumnRaisesTheCut) {
    AcceptAgreement();
    WriteSettings(1, {"SEGMENT COLUMN", "CSV-TOOL-OFFSET = D", "SEGMENT END"});
    vqtest::BatchProject::WriteBox(folder_.File("job.zmp"), 20);
    WriteCp932(folder_.File("job.csv"), {"加工指示書,,50", "1,slot.nc,D10-FLAT,250"});
    const BatchRun run = Run("job.csv");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    KvZmap2 step;
    ASSERT_EQ(step.LoadHeader(folder_.File("job-01.zmp")), 1) << run.errors;
    EXPECT_FLOAT_EQ(step.Header().minZ, 10.5f);
}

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

// A data folder without a layout file: Sheetreader reads the book with its default layout
// (every sheet from row 2, the program from column C, the tool from D, no step numbers), and
// the project is made of that. A layout file that is there but gives no layout stops the run
// with Sheetreader's message naming it, before any sheet is written.
class BookLayoutBatch : public SheetFamiliesBatch {
protected:
    void SetUp() override {
        AcceptAgreement();
        std::filesystem::copy_file(VARNQUIL_SHEETREADER_PROGRAM, folder_.File("Sheetreader"));
        vqtest::BatchProject::WriteLines(
            folder_.File("Varnquil.ini"),
            {"#", "# Parameter File", "#", "PROJECT-FOLDER = 0",
             "TOOL-FOLDER = " + job_.ToolFolder(), "MACHINE-FILE = mill.mcn", "CSV-TYPE = 1",
             "CSV-WINDOW = 0", "CSV-AUTO-CALC = 1", "CSV-HEADER = 3", "CSV-NO-POS = -1",
             "CSV-NC-POS = 1", "CSV-TOOL-POS = 2", "CSV-NC-USE = 1", "CSV-NC-PATH = .\\nc",
             // The default layout reads no home: the programs start from their own first move.
             "CHECK-INIT-POS = 0"});
        ASSERT_TRUE(vqtest::WriteXlsxBook(folder_.File("job.xlsx"), "Sheet1",
                                          {"C1=Program", "D1=Tool", "C2=slot.nc", "D2=D10-FLAT"}));
        vqtest::BatchProject::WriteBox(folder_.File("job.zmp"), 20);
    }
};

TEST_F(BookLayoutBatch, WithoutALayoutFileTheBookIsReadWithTheDefaultLayout) {
    const BatchRun run = Run("job.xlsx");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(vq::ReadWholeFile(folder_.File("job.csv")),
              "PROJECT,\r\nWORK,\r\nHOME,,,\r\n,slot.nc,D10-FLAT\r\n");
    EXPECT_TRUE(vq::FileExists(job_.Optimized("slot.nc"))) << run.errors;
    EXPECT_NE(Project().find("TOOLNAME = D10-FLAT\r\n"), std::string::npos) << Project();
}

TEST_F(BookLayoutBatch, ALayoutFileThatGivesNoLayoutStopsTheRunNamingIt) {
    ASSERT_TRUE(vq::WriteFileAtomically(folder_.File("Sheetreader.prm"), ""));
    const BatchRun run = Run("job.xlsx");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("加工指示書のレイアウトファイルにレイアウトのキー"),
              std::string::npos)
        << run.errors;
    // The file as the main program names it, in the data folder with the separators it keeps.
    const std::size_t at = run.errors.find("[ ");
    ASSERT_NE(at, std::string::npos) << run.errors;
    const std::string named = run.errors.substr(at + 2, run.errors.find(" ]", at) - at - 2);
    EXPECT_EQ(std::filesystem::path(named).lexically_normal(),
              std::filesystem::path(folder_.File("Sheetreader.prm")))
        << run.errors;
    EXPECT_FALSE(vq::FileExists(folder_.File("job.csv")));
    EXPECT_FALSE(vq::FileExists(job_.Optimized("slot.nc")));
}

}  // namespace
