// The machine exists once for the whole program: what the machine panel edits, the machine file
// it chooses and the tool changer the calculation panel registers are the machine the NC
// loading, the calculation and its outputs work with, on the real main object and its dialog
// manager.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/KvMachineDlg.h"
#include "foundation/KvMachinePages.h"
#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "platform/DialogDriver.h"
#include "platform/FileIo.h"
#include "project/KvProject.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvCalcDlg.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/CalcFixtureProject.h"
#include "tooling/KvCalcTool.h"

namespace {

using G = KvMachineGeneralPage;

// The feed fields (programmed and optimised) of the load report's line of an NC block.
std::vector<std::string> FeedsOfBlock(const std::string& report, const std::string& block) {
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("," + block + ",") == std::string::npos) continue;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ',')) fields.push_back(cell);
        if (fields.size() > 5) return {fields[4], fields[5]};
    }
    return {};
}

class OneMachineTest : public testing::Test {
protected:
    OneMachineTest() {
        fixture.Write(f.folder.File("job"));
        KvParam& settings = f.Main().Settings();
        fixture.UseToolFolder(settings);
        // The load reports beside their programs.
        settings.projectFolder = 0;
        menu = std::make_unique<KvGLMenu>(f.Main(), settings, KvGLMenuEnv{});
        machine = dynamic_cast<KvMachineDlg*>(menu->Panel(KvPanel::kMachine));
    }

    void OpenProject() {
        f.ctx.Choosers().ExpectFiles({fixture.ProjectPath()});
        menu->OnMenuCommand(KvCmd::kProjectOpen);
        ASSERT_EQ(f.Main().Project().GetPath(), fixture.ProjectPath());
    }

    vqtest::ShellFixture f;
    vqtest::CalcFixture fixture;
    std::unique_ptr<KvGLMenu> menu;
    KvMachineDlg* machine = nullptr;
};

// The rapid feed typed into the panel and stored with "更新" is the one the run reports the
// rapid moves at, not the machine file's default of 12000.
TEST_F(OneMachineTest, TheRunUsesTheRapidFeedStoredInThePanel) {
    OpenProject();
    menu->OnMenuCommand(KvCmd::kMachine);
    ASSERT_NE(machine, nullptr);
    ASSERT_EQ(menu->Active(), machine);
    vq::DialogDriver(machine->GeneralPage()).SetText(G::kG00Feed, "7777");
    vq::DialogDriver(*machine).Click(vq::IdOk);
    EXPECT_EQ(f.Main().Machine().general.GetRapidFeed(), 7777);

    menu->OnMenuCommand(KvCmd::kCalc);
    KvCalcDlg* calc = menu->CalcPanel();
    ASSERT_NE(calc, nullptr);
    vq::DialogDriver(*calc).Click(vq::IdOk);
    const std::string report =
        vq::ReadWholeFile(vqtest::CalcFixture::Optimized(fixture.NcPath("pocket.nc"), ".csv"))
            .value_or("");
    ASSERT_FALSE(report.empty()) << calc->StatusText();
    // The pocket's first move and its last one are rapid moves.
    EXPECT_EQ(FeedsOfBlock(report, "3"), (std::vector<std::string>{"7777", "7777"})) << report;
    EXPECT_EQ(FeedsOfBlock(report, "10"), (std::vector<std::string>{"7777", "7777"})) << report;
}

// A machine file chosen in the panel, and the tool changer the calculation panel registers in
// the machine, are the program's machine at once.
TEST_F(OneMachineTest, TheChosenMachineAndTheRegisteredToolChangerAreTheProgramsMachine) {
    const std::string other = vq::AppendPath(fixture.ToolFolder(), "other.mcn");
    ASSERT_TRUE(vq::WriteFileAtomically(
        other, "SEGMENT GENERAL\r\nG00-FEED = 5555\r\nATC-NUM = 12\r\nSEGMENT END\r\n"));
    menu->OnMenuCommand(KvCmd::kMachine);
    f.ctx.Choosers().ExpectFiles({other});
    vq::DialogDriver(*machine).Click(KvMachineDlg::kSelectMachine);
    EXPECT_EQ(f.Main().Machine().general.GetRapidFeed(), 5555);
    EXPECT_EQ(f.Main().Machine().GetMachineName(), "other");

    OpenProject();
    // The project's machine replaced the chosen one; the panel shows it.
    EXPECT_EQ(f.Main().Machine().GetMachineName(), "mill");
    EXPECT_EQ(vq::DialogDriver(*machine).Text(KvMachineDlg::kMachineName), "mill");
    KvProject& project = f.Main().Project();
    menu->OnMenuCommand(KvCmd::kCalc);
    ASSERT_NE(project.atcTable.GetEntry(2), nullptr);
    project.atcTable.GetEntry(2)->toolName = "D8-DRILL";
    project.atcTable.GetEntry(2)->dValue = 4.25;
    f.ctx.Dialogs().ExpectModal(KvCalcTool::kTemplateId, [&](vq::DialogDriver& ui) {
        f.ctx.Messages().Expect("加工機 [ mill ] の ATCに登録しますか。", vq::IdYes);
        ui.Click(KvCalcTool::kRegisterMachine);
        ui.Click(vq::IdCancel);
    });
    vq::DialogDriver(*menu->CalcPanel()).Click(KvCalcDlg::kToolHolder);
    EXPECT_TRUE(f.ctx.Messages().AllAnswered());
    const KvAtcEntry* pocket = f.Main().Machine().atc.GetEntry(2);
    ASSERT_NE(pocket, nullptr);
    EXPECT_EQ(pocket->toolName, "D8-DRILL");
    EXPECT_DOUBLE_EQ(pocket->dValue, 4.25);
    // A new project takes its tool changer from that machine.
    project.atcTable.SetCount(1);
    f.ctx.Messages().Expect("現在のプロジェクトを閉じて良いですか", vq::IdYes);
    menu->OnMenuCommand(KvCmd::kProjectNew);
    ASSERT_NE(project.atcTable.GetEntry(2), nullptr);
    EXPECT_EQ(project.atcTable.GetEntry(2)->toolName, "D8-DRILL");
}

// A project's programs are read with the machine it names, not with the one that was current
// before it: with DECIMAL-TYPE 2 a number without a point counts in millimetres.
TEST_F(OneMachineTest, AProjectsProgramsAreReadWithItsOwnMachine) {
    ASSERT_TRUE(vq::WriteFileAtomically(
        vq::AppendPath(fixture.ToolFolder(), "coarse.mcn"),
        "SEGMENT GENERAL\r\nDECIMAL-TYPE = 2\r\nSAVE-NC-NAME = -OPT\r\nSEGMENT END\r\n"));
    std::string project = vq::ReadWholeFile(fixture.ProjectPath()).value_or("");
    const std::string key = "MACHINE-FILE = mill.mcn";
    ASSERT_NE(project.find(key), std::string::npos);
    project.replace(project.find(key), key.size(), "MACHINE-FILE = coarse.mcn");
    // The machine is looked for in the settings' tool folder, the same folder here.
    const std::string ownFolder = "WIZ-TOOL-FOLDER = .\\tools\\\\\r\n";
    ASSERT_NE(project.find(ownFolder), std::string::npos);
    project.erase(project.find(ownFolder), ownFolder.size());
    ASSERT_TRUE(vq::WriteFileAtomically(fixture.ProjectPath(), project));
    ASSERT_TRUE(vq::WriteFileAtomically(fixture.NcPath("pocket.nc"),
                                        "%\r\nO0001\r\nG90 G00 X20 Y35 Z30\r\nM30\r\n%\r\n"));

    OpenProject();
    EXPECT_EQ(f.Main().Machine().GetMachineName(), "coarse");
    const KvCoordPoint& end = f.Main().Project().Process(0).endPoint;
    EXPECT_DOUBLE_EQ(end[0].mm, 20.0);
    EXPECT_DOUBLE_EQ(end[1].mm, 35.0);
    EXPECT_DOUBLE_EQ(end[2].mm, 30.0);
}

}  // namespace
