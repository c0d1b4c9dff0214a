// The calculation run as a user starts it from the calculation panel of the dialog manager, on a
// project opened through the open-file dispatch: the project keeps its mode over runs that save
// it, a run that finds errors opens the NC error list, which the menu reaches too, and work
// scripts run in the panel's run and when the project runs its scripts again.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/KvBase.h"
#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "platform/DialogDriver.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "project/KvProject.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvCalcDlg.h"
#include "shell/panels/KvNCErrorDlg.h"
#include "shell/view/KvView.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/BatchProject.h"
#include "tests/support/CalcFixtureProject.h"

namespace {

using D = KvCalcDlg;

class CalcPanelRun : public testing::Test {
protected:
    CalcPanelRun() {
        KvParam& settings = f.Main().Settings();
        settings.htmlError = 0;
        settings.projectFolder = 0;
        KvGLMenuEnv env;
        env.view = &view;
        // The machine panel is built from MACHINE-FILE, which the test folder lacks.
        f.ctx.Messages().Expect("加工機ファイルが見つかりません。\n[ ./default.mcn ]", vq::IdOk);
        menu = std::make_unique<KvGLMenu>(f.Main(), settings, env);
    }

    // Opens the project as a user does and starts the run from the panel; its status line.
    void Open() { Open(fixture.ProjectPath()); }
    void Open(const std::string& project) {
        ASSERT_EQ(f.Main().OpenFile(project, false, VarnquilGL::kReportCheck, false),
                  VarnquilGL::kOpenDone);
        menu->OnMenuCommand(KvCmd::kCalc);
        ASSERT_EQ(menu->Active(), menu->CalcPanel());
    }
    std::string Start() {
        vq::DialogDriver ui(*menu->CalcPanel());
        ui.Click(vq::IdOk);
        return ui.Text(D::kStatus);
    }
    std::string Report() {
        return vq::Cp932ToUtf8Lenient(
            vq::ReadWholeFile(f.Main().Project().GetErrorFilePath()).value_or(""));
    }

    vqtest::ShellFixture f;
    KvView view{f.Main().Settings()};
    std::unique_ptr<KvGLMenu> menu;
    vqtest::CalcFixture fixture;
};

// The first program calls its sub-program, which switches the interpreter to sub-program mode;
// the project keeps the mode it was saved in, run after run, and either mode runs without
// errors. The sub-program was calculated inside its caller: its tick is cleared with the others,
// so that a run never takes it alone.
TEST_F(CalcPanelRun, TheProjectKeepsItsModeOverRunsThatSaveIt) {
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        vqtest::CalcFixture job;
        job.subProgramMode = mode;
        job.Write(f.folder.File("calc" + std::to_string(mode)));
        Open(job.ProjectPath());
        const auto projectFile = [&job] {
            return vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(job.ProjectPath()).value_or(""));
        };
        vq::DialogDriver ui(*menu->CalcPanel());
        EXPECT_EQ(ui.Checked(D::kContinuousMode), mode == 0 ? 1 : 0);
        EXPECT_EQ(ui.Checked(D::kSubProgramMode), mode);
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            ui.Click(D::kAllOn);
            EXPECT_EQ(Start(), "計算を終了しました。") << Report();
            EXPECT_NE(projectFile().find("SUB-PRO = " + std::to_string(mode)), std::string::npos)
                << projectFile();
            EXPECT_EQ(ui.Checked(D::kSubProgramMode), mode);
            for (int row = 0; row < 5; ++row) EXPECT_EQ(ui.Checked(D::kCalcChecks[row]), 0) << row;
        }
        EXPECT_EQ(menu->Active(), menu->CalcPanel()) << "no errors, no error list";
    }
}

TEST_F(CalcPanelRun, ARunThatFindsErrorsShowsThemInTheErrorList) {
    fixture.Write(f.folder.File("calc"));
    // Two rapid moves through the stock.
    ASSERT_TRUE(vq::WriteFileAtomically(fixture.NcPath("pocket.nc"),
                                        "%\r\nO0001\r\nG90 G00 X-10. Y20. Z30. S8000\r\nZ5.\r\n"
                                        "X110.\r\nY40.\r\nX-10.\r\nG01 X-20. F400\r\n"
                                        "G00 Z30.\r\nM30\r\n%\r\n"));
    Open();
    EXPECT_EQ(Start(), "計算を終了しました。 (エラーあり)");
    KvNCErrorDlg* errors = menu->ErrorPanel();
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(menu->Active(), errors);
    EXPECT_EQ(errors->Errors().Count(), 2);
    // The list names the block the report names.
    EXPECT_NE(Report().find("ERROR 5 行目 [X110.]"), std::string::npos) << Report();
    vq::DialogDriver list(*errors);
    EXPECT_EQ(list.Text(KvNCErrorDlg::kBlock), "5");

    menu->OnMenuCommand(KvCmd::kCalc);
    EXPECT_TRUE(menu->IsCommandEnabled(KvCmd::kErrorList));
    menu->OnMenuCommand(KvCmd::kErrorList);
    EXPECT_EQ(menu->Active(), errors);
}

TEST_F(CalcPanelRun, WorkScriptsRunInThePanelsRunAndWhenRunAgain) {
    vqtest::BatchProject job;
    job.processes = {
        {"slot.nc",
         "D10-FLAT",
         {"G90 G00 X20. Y20. Z30. S8000", "G01 Z8. F400", "X80. F800", "G00 Z30.", "M30"},
         {}},
        {"check.scr", "", {"WORK CHECK A"}, {}}};
    job.Write(f.folder.File("job"));
    vqtest::BatchProject::WriteBox(job.File("work-A.zmp"), vqtest::BatchProject::kTop - 2);
    const std::string checked = MakeNumberedPath(job.WorkPath(), 2);
    const auto kindOf = [&checked] {
        KvZmap2 map;
        return map.Load(checked) == 1 ? map.Header().mapKind : -1;
    };
    f.Main().Settings().toolFolder = job.ToolFolder();
    Open(job.ProjectPath());
    vq::DialogDriver(*menu->CalcPanel()).Click(D::kAllOn);
    EXPECT_EQ(Start(), "計算を終了しました。") << Report();
    EXPECT_EQ(kindOf(), 2) << "saved as a comparison map";

    ASSERT_TRUE(std::filesystem::remove(checked));
    EXPECT_EQ(f.Main().Project().RunScriptProcesses(), 1);
    EXPECT_EQ(kindOf(), 2) << "the script ran again";
}

}  // namespace
