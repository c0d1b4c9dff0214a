/*
 * Drives the compact calculation panel through a dialog driver, on a project whose slots hold a
 * three-line NC program. The fixture is also the panel's owner, so what the panel asks of its
 * owner arrives in the fixture's vectors and counters. The tests load their slots before Open()
 * and then compare what the controls show with what the steps store.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "nc/program/KvNCData.h"
#include "nc/program/KvNCLoad.h"
#include "nc/program/KvNCRunEnv.h"
#include "platform/DialogDriver.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "shell/panels/KvCalcMiniDlg.h"
#include "tests/project/ProjectTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using M = KvCalcMiniDlg;

class KvCalcMiniDlgTest : public ::testing::Test,
                          public vqtest::ProjectFixture,
                          public KvCalcMiniOwner {
protected:
    KvCalcMiniDlgTest() {
        project.emplace(Env());
        project->Reset();
        program = folder.File("p1.nc");
        EXPECT_TRUE(vq::WriteFileAtomically(
            program, *vq::Utf8ToCp932("G90 G00 X0 Y0 Z20.\r\nG01 Z0 F500\r\nX10.\r\n")));
    }
    // Clears active so that a later 1 can only come from the panel. processCount only grows:
    // Load(0) followed by Load(25) leaves at least 26.
    KvNCData& Load(int slot) {
        KvNCData& step = project->Process(slot);
        EXPECT_GE(LoadProgram(step, project->NCRunEnv(), program, slot, -1, 10, 0), 1);
        step.toolName = "D10";
        step.flags.active = 0;
        step.calc.optFeedMaxp = 120;
        project->processCount = std::max(project->processCount, slot + 1);
        return step;
    }
    // The project is handed over before Create(), and the driver comes last because it works on a
    // dialog that already exists.
    void Open() {
        dlg.emplace(settings, this);
        dlg->SetProject(&*project);
        dlg->Create();
        dlg->ActivatePanel();
        ui.emplace(*dlg);
    }

    // The calculation panel: records what the steps held when the run started.
    void StartCalculation() override {
        // Samples slot 0 once per start, so a one-element vector in a test also proves that the
        // run started exactly once.
        startedWith.push_back(project->Process(0).calc.optFeedMaxp);
        startedActive.push_back(project->Process(0).flags.active);
    }
    void ShowReport() override { ++reports; }
    void ShowDetails() override { ++details; }

    vqtest::TempFolder folder;
    std::optional<KvProject> project;
    std::string program;
    // Members are destroyed in reverse order: the driver goes before the dialog, and the dialog
    // before the project it was given.
    std::optional<M> dlg;
    std::optional<vq::DialogDriver> ui;
    std::vector<int> startedWith, startedActive;
    int reports = 0, details = 0;
};

TEST_F(KvCalcMiniDlgTest, StartRunsWithTheValuesJustTyped) {
    settings.calcParam = 2;  // "最大F %"
    Load(0);
    Open();
    EXPECT_EQ(ui->Text(M::kFirstFile), "p1.nc");
    EXPECT_EQ(ui->Text(M::kFirstTool), "D10");
    EXPECT_EQ(ui->Text(M::kFirstValue), "120");
    // 149.6 is rounded to 150 and stored before the owner is called; a later store would leave 120
    // and an inactive step in the vectors.
    ui->SetText(M::kFirstValue, "149.6").Click(vq::IdOk);
    EXPECT_EQ(startedWith, std::vector<int>{150});
    EXPECT_EQ(startedActive, std::vector<int>{1});
    ui->Click(M::kReport).Click(M::kDetails);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(details, 1);
}

TEST_F(KvCalcMiniDlgTest, UnchangedRowsLeaveTheStepsAlone) {
    settings.calcParam = 9;  // out of range: the first entry
    KvNCData& step = Load(0);
    step.calc.optFeedZero.SetValue(300, "$F/2");
    Open();
    EXPECT_EQ(ui->Selection(M::kColumn), 0);
    // The row shows the number 300, not its expression. Writing it back on OK would replace "$F/2"
    // with plain text, so an untouched row must not be stored.
    ui->SelectItem(M::kColumn, "ｾﾞﾛｶｯﾄF");
    EXPECT_EQ(settings.calcParam, 4);
    EXPECT_EQ(ui->Text(M::kFirstValue), "300");
    ui->Click(vq::IdOk);
    EXPECT_EQ(step.calc.optFeedZero.Text(), "$F/2");
    EXPECT_EQ(step.flags.active, 0);
}

TEST_F(KvCalcMiniDlgTest, SwitchingTheColumnStoresTheEditsFirst) {
    settings.calcParam = 0;
    KvNCData& step = Load(0);
    step.calc.calcToolD = 8;
    Open();
    // 0.05 belongs to the old column. Stored after the switch, it would land in calcToolD and the
    // row would not show 8.
    ui->SetText(M::kFirstValue, "0.05").SelectItem(M::kColumn, "計算工具D");
    EXPECT_DOUBLE_EQ(step.calc.toolzTol, 0.05);
    EXPECT_EQ(ui->Text(M::kFirstValue), "8");
}

TEST_F(KvCalcMiniDlgTest, AllOnTicksLoadedRowsAndSetsEveryPage) {
    Load(0);
    // Slot 25 is not on the page shown first, so it proves that the buttons reach hidden rows too.
    Load(25);
    project->Process(0).calc.aircutMode = 0;
    project->Process(25).calc.aircutMode = 0;
    Open();
    ui->Click(M::kAircutOn);
    EXPECT_EQ(ui->Checked(M::kFirstAircut), 1);
    EXPECT_EQ(ui->Checked(M::kFirstAircut + 1), 0);
    EXPECT_EQ(project->Process(25).calc.aircutMode, 1);
    ui->Click(M::kAircutOff);
    EXPECT_EQ(project->Process(25).calc.aircutMode, 0);

    // A page change stores the page and shows the next one.
    ui->Click(M::kFirstFeed);
    // Read from the control, since the test does not set the loaded feed mode.
    const int feed = ui->Checked(M::kFirstFeed);
    // Pages hold ten rows: page 2 starts at slot 20, shown as 21, and slot 25 is its row 5.
    ui->Select(M::kTabs, 2);
    EXPECT_EQ(project->Process(0).calc.optFeedMode, feed);
    EXPECT_EQ(ui->Text(M::kFirstNumber), "21");
    EXPECT_EQ(ui->Text(M::kFirstFile + 5), "p1.nc");
}

}  // namespace
