// One machining job taken through the whole project wizard as a user takes it: the job folder,
// the two shapes, the instruction sheet and its material, and the run, on the dialog manager of
// the real main object with the real Sheetwriter and the real calculation. The job's project is
// made, calculated, and the sheet holds the results; a Sheetwriter that fails stops the run.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "nc/program/KvNCData.h"
#include "platform/DialogDriver.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "project/KvProject.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvCalcDlg.h"
#include "shell/panels/KvProjWiz.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/CalcTestTools.h"
#include "tests/support/StlBoxFiles.h"
#include "tests/support/WizardJob.h"
#include "tests/support/XlsxBook.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"

namespace {

namespace fs = std::filesystem;
using P0 = KvProjWizP0;
using P1 = KvProjWizP1;
using P2 = KvProjWizP2;
using P3 = KvProjWizP3;

constexpr char kDone[] = "計算終了しました。";
constexpr char kStopped[] = "エラー中断しました。";
constexpr char kSheetwriterFailed[] = "変換プログラムがエラーで終了しました。（終了コード 1）";

// The job A12 in its folder of the wizard's default layout: a stock box and a product box in
// 1-MODEL with the instruction sheet of two steps, their programs in 2-NC and the tools of the
// material S50C in 11-Tool/S50C; the settings' tool folder holds the machine and the tool table.
class KvProjWizRunTest : public testing::Test {
protected:
    KvProjWizRunTest() {
        KvParam& settings = f.Main().Settings();
        job_ = f.folder.File("jobs/A12");
        for (const char* sub : {"1-MODEL", "2-NC", "11-Tool/S50C"}) {
            fs::create_directories(vq::AppendPath(job_, sub));
        }
        for (const char* folder : {"tools", "data"}) fs::create_directory(f.folder.File(folder));
        EXPECT_EQ(SetSystemFolder(f.folder.File("data")), 1);
        settings.toolFolder = f.folder.File("tools");
        settings.zmpFolder = f.folder.File("jobs");
        settings.machineFile = "mill.mcn";
        EXPECT_EQ(KvMachineSettings().SaveFile(f.folder.File("tools/mill.mcn")), 1);
        f.Write("tools/ToolTable.csv",
                {"MATERIAL", "1,S50C", "TOOL", "D10R,1,BALL10R", "D6,,D6-BALL"});
        WriteJobTools();
        EXPECT_TRUE(vqtest::WriteAsciiStlBox(Model("stock.stl"), {-20, -20, -10}, {220, 170, 5}));
        EXPECT_TRUE(vqtest::WriteAsciiStlBox(Model("product.stl"), {-20, -20, -10}, {220, 170, 0}));
        EXPECT_TRUE(vqtest::WriteXlsxBook(
            Model("sheet.xlsx"), "指示書1",
            {"A1=NC", "A2=A12-01-D10R05-UP1.nc", "B2=1", "Q2=50", "A3=A12-02-D6-UP.nc", "B3=2"}));
        f.Write("jobs/A12/2-NC/A12-01-D10R05-UP1.nc", vqtest::WizardCutProgram("X200.", 100));
        f.Write("jobs/A12/2-NC/A12-02-D6-UP.nc", vqtest::WizardCutProgram("Y150.", 50));
        menu = std::make_unique<KvGLMenu>(f.Main(), settings, KvGLMenuEnv{});
    }

    std::string Model(const std::string& name) const {
        return vq::AppendPath(vq::AppendPath(job_, "1-MODEL"), name);
    }
    std::string ProjectFile(const std::string& name) const {
        return vq::AppendPath(vq::AppendPath(job_, "10-Varnquil"), name);
    }

    void WriteJobTools() { vqtest::WriteWizardJobTools(vq::AppendPath(job_, "11-Tool/S50C")); }

    // Sheetwriter where the main program looks for it: the real one, or a script that fails in
    // the given mode (its third argument: the sheet type, 10 and more for the write-back) and
    // hands the other one to the real program.
    void InstallSheetwriter(const std::string& failingMode = "") {
        const std::string path = f.folder.File("Sheetwriter");
        fs::remove(path);
        if (failingMode.empty()) {
            fs::copy_file(VARNQUIL_SHEETWRITER_PROGRAM, path);
            return;
        }
        ASSERT_TRUE(vq::WriteFileAtomically(
            path, "#!/bin/sh\ncase \"$3\" in " + failingMode + ") exit 1;; esac\nexec \"" +
                      std::string(VARNQUIL_SHEETWRITER_PROGRAM) + "\" \"$@\"\n"));
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }

    KvProjWiz& Wizard() { return dynamic_cast<KvProjWiz&>(*menu->Panel(KvPanel::kWizard)); }
    vq::DialogDriver PageUi(int index) { return vq::DialogDriver(Wizard().Page(index)); }

    // The user's way from the wizard command to the run's page.
    void ToRunPage() {
        menu->OnMenuCommand(KvCmd::kWizard);
        f.ctx.Choosers().ExpectFolder(job_);
        PageUi(0).Click(P0::kChooseWorkFolder).Click(vq::IdOk);
        f.ctx.Choosers().ExpectFiles({Model("stock.stl")});
        f.ctx.Choosers().ExpectFiles({Model("product.stl")});
        PageUi(1).Click(P1::kChooseWork).Click(P1::kChooseProduct).Click(vq::IdOk);
        f.ctx.Choosers().ExpectFiles({Model("sheet.xlsx")});
        PageUi(2).Click(P2::kChooseSheet).Select(P2::kMaterial, 0).Click(vq::IdOk);
        ASSERT_EQ(Wizard().ShownPage(), 3);
    }

    // Row by row, the cells AG to AJ of the book's sheet (times and lengths before and after).
    std::string ResultCells() {
        return vqtest::WizardResultCells(Model("sheet.xlsx"), f.folder.File("cells"));
    }

    vqtest::ShellFixture f;
    std::string job_;
    std::unique_ptr<KvGLMenu> menu;
};

TEST_F(KvProjWizRunTest, TheJobIsMadeCalculatedAndItsResultsWrittenIntoTheSheet) {
    InstallSheetwriter();
    ToRunPage();
    PageUi(3).Click(P3::kStart);
    EXPECT_EQ(PageUi(3).Text(P3::kStatus), kDone);

    // The project of the job, in its folder, with the sheet's steps and tools.
    KvProject& project = f.Main().Project();
    EXPECT_EQ(project.GetPath(), ProjectFile("A12.prj"));
    EXPECT_TRUE(vq::FileExists(ProjectFile("A12.prj")));
    ASSERT_EQ(project.processCount, 2);
    EXPECT_EQ(project.Process(0).toolName, "BALL10R");
    EXPECT_EQ(project.Process(1).toolName, "D6-BALL");
    EXPECT_EQ(project.common.toolInitZ, 50);
    // Both shapes in the job's Z-maps, the work the one the calculation cut.
    EXPECT_EQ(project.workPath, ProjectFile("A12.zmp"));
    EXPECT_EQ(project.ProductDisplay().FilePath(), ProjectFile("PRODUCT.zmp"));
    EXPECT_EQ(project.wizard.transWork1, 1);
    EXPECT_EQ(project.wizard.transSheet, 1);
    // Calculated: each step has its optimised program.
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(project.Optimized(k).IsValid()) << k;

    // The sheet holds each step's time and length before the optimisation (a 10 mm plunge at
    // F1000 and the cut), and after it.
    const std::string cells = ResultCells();
    EXPECT_TRUE(cells.starts_with("0:02:00,0.2,")) << cells;
    EXPECT_NE(cells.find("\n0:03:00,0.2,"), std::string::npos) << cells;
    EXPECT_EQ(cells.find("None"), std::string::npos) << cells;
}

// In the wizard's own sheet family (CSV-TYPE 7) the run the wizard starts writes the optimised
// programs into the wizard's save folder under their own names and the reports beside the
// project, whatever the machine says (here, by default, the programs' folders with the suffix
// "-1"): the project report is the project's name with ".csv", a load report the program's name
// with ".csv" added. A run started from the calculation panel names them by the machine again.
TEST_F(KvProjWizRunTest, TheWizardsOwnSheetFamilyWritesIntoTheWizardsFolders) {
    f.Main().Settings().csvType = 7;
    InstallSheetwriter();
    ToRunPage();
    PageUi(3).Click(P3::kStart);
    EXPECT_EQ(PageUi(3).Text(P3::kStatus), kDone);

    const std::string saved = vq::AppendPath(job_, "12-NC");
    const std::string cam = vq::AppendPath(job_, "2-NC");
    KvProject& project = f.Main().Project();
    for (const char* name : {"A12-01-D10R05-UP1", "A12-02-D6-UP"}) {
        SCOPED_TRACE(name);
        const std::string program = std::string(name) + ".nc";
        EXPECT_TRUE(vq::FileExists(vq::AppendPath(saved, program)));
        EXPECT_TRUE(vq::FileExists(ProjectFile(program + ".csv")));
        EXPECT_FALSE(vq::FileExists(vq::AppendPath(cam, std::string(name) + "-1.nc")));
        EXPECT_FALSE(vq::FileExists(vq::AppendPath(cam, std::string(name) + "-1.csv")));
    }
    EXPECT_EQ(project.Optimized(0).FilePath(), vq::AppendPath(saved, "A12-01-D10R05-UP1.nc"));
    EXPECT_TRUE(vq::FileExists(ProjectFile("A12.csv")));
    EXPECT_FALSE(vq::FileExists(ProjectFile("A12-1.csv")));

    menu->OnMenuCommand(KvCmd::kCalc);
    ASSERT_NE(menu->CalcPanel(), nullptr);
    vq::DialogDriver(*menu->CalcPanel()).Click(KvCalcDlg::kAllOn);
    ASSERT_EQ(menu->CalcPanel()->OnStart(), KvCalcRunStatus::kFinished);
    EXPECT_TRUE(vq::FileExists(ProjectFile("A12-1.csv")));
    EXPECT_TRUE(vq::FileExists(vq::AppendPath(cam, "A12-01-D10R05-UP1-1.nc")));
}

// Sheetwriter failing on the load or on the write-back: told, the run stops there and does not
// claim its end; a failed load calculates nothing.
struct FailingSheetwriter {
    const char* failingMode;
    bool calculated;
};

class KvProjWizFailingRunTest : public KvProjWizRunTest,
                                public testing::WithParamInterface<FailingSheetwriter> {};

TEST_P(KvProjWizFailingRunTest, TheRunStopsWithoutClaimingItsEnd) {
    InstallSheetwriter(GetParam().failingMode);
    ToRunPage();
    f.ctx.Messages().Expect(kSheetwriterFailed, vq::IdOk);
    PageUi(3).Click(P3::kStart);
    EXPECT_EQ(PageUi(3).Text(P3::kStatus), kStopped);
    EXPECT_TRUE(f.ctx.Messages().AllAnswered());
    EXPECT_EQ(f.Main().Project().Optimized(0).IsValid(), GetParam().calculated);
    EXPECT_EQ(ResultCells(), "None,None,None,None\nNone,None,None,None\n");
}

INSTANTIATE_TEST_SUITE_P(LoadAndWriteBack, KvProjWizFailingRunTest,
                         testing::Values(FailingSheetwriter{"0|1", false},
                                         FailingSheetwriter{"10|11", true}));

}  // namespace
