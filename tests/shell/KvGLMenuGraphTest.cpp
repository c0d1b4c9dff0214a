// The dialog manager's load graph and error list on a main object: a saved project whose program
// has a CSV load report, reached from the menu and from the calculation panel, picked, and
// recalculated; the error list as the calculation run fills and saves it.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/KvParam.h"
#include "nc/optimise/KvNCOutput.h"
#include "nc/optimise/KvNCWrite.h"
#include "nc/program/KvNCData.h"
#include "nc/reports/KvErrorFile.h"
#include "nc/run/KvCalcRunServices.h"
#include "platform/AppContext.h"
#include "platform/DialogDriver.h"
#include "platform/FileIo.h"
#include "project/KvProject.h"
#include "project/KvProjectCalc.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvCalcDlg.h"
#include "shell/panels/KvGraphCalcDlg.h"
#include "shell/panels/KvGraphDlg.h"
#include "shell/panels/KvNCErrorDlg.h"
#include "shell/view/KvView.h"
#include "tests/shell/ShellTestSupport.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"

namespace {

using vqtest::ShellFixture;
using G = KvGraphDlg;

class KvGLMenuGraphTest : public testing::Test {
protected:
    KvGLMenuGraphTest() {
        KvParam& settings = f.Main().Settings();
        settings.htmlError = 0;
        settings.createCsv = 0;
        settings.calcCsv = 0;
        settings.projectFolder = 0;
        settings.graphSmooth = 0.0;
        KvGLMenuEnv env;
        env.view = &view;
        env.markProgramLine = [this](int slot, int index) {
            marked.emplace_back(slot, index);
            return true;
        };
        env.markSegment = [this](const std::array<double, 3>& from,
                                 const std::array<double, 3>& to) {
            segments.push_back({from, to});
        };
        // The machine panel is built from MACHINE-FILE, which the test folder lacks.
        f.ctx.Messages().Expect("加工機ファイルが見つかりません。\n[ ./default.mcn ]", vq::IdOk);
        menu = std::make_unique<KvGLMenu>(f.Main(), settings, env);
        // The tool file is saved here (the machine file was looked for before).
        settings.toolFolder = f.folder.Path();
    }

    // A saved project with one program of tool BALL-6, and the program's load report: three
    // moves of 10 mm, the second twice as loaded as the others.
    void SaveProjectWithReport() {
        VarnquilGL& main = f.Main();
        const std::string program = f.Write(
            "P1.nc", {"G00X0Y0Z10", "G01Z-1F500", "G01X10F1000", "G01X20", "G01X30", "M30"});
        ASSERT_EQ(main.LoadNCFile(program, false, true, false, 0), 1);
        KvNCData& nc = main.Project().Process(0);
        nc.toolName = "BALL-6";
        nc.targetVolume = 0.5;
        KvToolRecord ball;
        ball.name = "BALL-6";
        ball.cutVolume = 0.5;
        main.Tools().AppendTool(ball);
        ASSERT_EQ(main.Project().WriteFile(f.folder.File("P.prj")), 1);
        csv = GetCsvName(nc, ProjectOutputNaming(main.Project(), main.Settings(), main.Machine()),
                         nullptr);
        ASSERT_TRUE(
            vq::WriteFileAtomically(csv,
                                    "time,distance,volume,optimised,feed,optimised feed,line,NC\r\n"
                                    "0.600,10.000,1.000000,0.500000,1000,2000,3,A,(1 0 0)\r\n"
                                    "1.200,20.000,2.000000,1.000000,1000,2000,4,B,(2 0 0)\r\n"
                                    "1.800,30.000,1.000000,0.500000,1000,2000,5,C,(3 0 0)\r\n"));
    }

    KvGraphDlg& Graph() { return *menu->GraphPanel(); }

    ShellFixture f;
    KvView view{f.Main().Settings()};
    std::unique_ptr<KvGLMenu> menu;
    std::string csv;
    std::vector<std::pair<int, int>> marked;
    std::vector<std::array<std::array<double, 3>, 2>> segments;
};

TEST_F(KvGLMenuGraphTest, TheGraphOpensFromTheMenuAndFromTheCalculationPanel) {
    ASSERT_NE(menu->GraphPanel(), nullptr);
    ASSERT_TRUE(menu->IsCommandEnabled(KvCmd::kGraph));
    SaveProjectWithReport();

    menu->OnMenuCommand(KvCmd::kGraph);
    ASSERT_EQ(menu->Active(), menu->GraphPanel());
    vq::DialogDriver ui(Graph());
    ASSERT_EQ(ui.Items(G::kProcessList), std::vector<std::string>{"[1] P1.nc ( BALL-6 )"});
    ui.Select(G::kProcessList, 0);
    EXPECT_EQ(ui.Text(G::kOriginalMax), "2.00");
    EXPECT_EQ(ui.Text(G::kOptimisedMax), "1.00");
    EXPECT_EQ(Graph().Tool().name, "BALL-6");
    // The smoothing length is kept in the settings.
    ui.SetText(G::kSmoothing, "0.5").Click(G::kRedraw);
    EXPECT_EQ(f.Main().Settings().graphSmooth, 0.5);

    // From the calculation panel the graph comes with the panel on the back stack; "閉じる"
    // goes back to it.
    menu->OnMenuCommand(KvCmd::kCalc);
    ASSERT_EQ(menu->Active(), menu->CalcPanel());
    vq::DialogDriver(*menu->CalcPanel()).Click(KvCalcDlg::kGraph);
    EXPECT_EQ(menu->Active(), menu->GraphPanel());
    EXPECT_EQ(menu->Previous(), menu->CalcPanel());
    ui.Click(vq::IdCancel);
    EXPECT_EQ(menu->Active(), menu->CalcPanel());
}

TEST_F(KvGLMenuGraphTest, AClickOnThePictureNamesTheLineBehindTheCurve) {
    SaveProjectWithReport();
    menu->OnMenuCommand(KvCmd::kGraph);
    vq::DialogDriver ui(Graph());
    ui.Select(G::kProcessList, 0);
    const KvLoadGraph& graph = Graph().Graph();
    // The column of the second move (20 of 30 mm), on top of the picture.
    const int column = 20 * graph.Width() / 30;
    ASSERT_NE(graph.Pixel(0, column, 0), static_cast<vq::ColorRef>(f.Main().Settings().btnColor));
    ui.ClickPicture(G::kPicture, 1 + column, 1);
    // The report's line 4 is the fourth block of the program.
    ASSERT_EQ(marked, (std::vector<std::pair<int, int>>{{0, 3}}));
    const KvNCBlock& block = f.Main().Project().Process(0).UsedBlocks()[3];
    EXPECT_EQ(ui.Text(G::kInfo).rfind(std::string("4 行目 [ ") + block.text + " ] : 長さ ", 0), 0u)
        << ui.Text(G::kInfo);
    // Beside the curves, on the empty background below the first move, nothing is picked.
    ui.ClickPicture(G::kPicture, 1 + 5, graph.Height() / 2);
    EXPECT_EQ(marked.size(), 1u);
}

TEST_F(KvGLMenuGraphTest, RecalculatingAppendsToTheRunsReport) {
    SaveProjectWithReport();
    VarnquilGL& main = f.Main();
    KvNCData& nc = main.Project().Process(0);
    // As after a run: the program was simulated, and the run left its report.
    nc.flags.simulated = 1;
    const std::string reportPath = main.Project().GetErrorFilePath();
    const std::string runReport = "RUN REPORT\r\n";
    ASSERT_TRUE(vq::WriteFileAtomically(reportPath, runReport));
    const std::string output = MakeOutputName(
        nc, kOutputOptimized, ProjectOutputNaming(main.Project(), main.Settings(), main.Machine()),
        nullptr);

    menu->OnMenuCommand(KvCmd::kGraph);
    vq::DialogDriver ui(Graph());
    ui.Select(G::kProcessList, 0);
    f.ctx.Dialogs().ExpectModal(KvGraphCalcDlg::kTemplateId, [&](vq::DialogDriver& calc) {
        EXPECT_EQ(calc.Text(KvGraphCalcDlg::kNewVolume), "1");  // half the scale of 2
        f.ctx.Messages().Expect("NC プログラムを更新しました。\n[ " + output + " ]", vq::IdOk);
        calc.Click(KvGraphCalcDlg::kRecalculate);
        EXPECT_TRUE(calc.HasEnded());
    });
    ui.MoveSlider(G::kLoadSlider, 50);

    // The library tool and the program take the new volume; the tool file is saved.
    KvToolRecord ball;
    ASSERT_TRUE(main.Tools().GetToolByName("BALL-6", ball, 0));
    EXPECT_EQ(ball.cutVolume, 1.0);
    EXPECT_EQ(nc.targetVolume, 1.0);
    EXPECT_TRUE(vq::FileExists(f.folder.File("Varnquil.tld")));
    // The run's report is still there, with the recalculation after it.
    const auto report = vq::ReadWholeFile(reportPath);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->rfind(runReport, 0), 0u);
    EXPECT_GT(report->size(), runReport.size());
    EXPECT_EQ(main.Project().ErrorFile(), nullptr) << "closed again";
}

TEST_F(KvGLMenuGraphTest, TheRunFillsEmptiesAndSavesTheErrorList) {
    KvNCErrorDlg* panel = menu->ErrorPanel();
    ASSERT_NE(panel, nullptr);
    SaveProjectWithReport();
    // The run's report hands its errors to the list the manager attached to the project, and the
    // calculation panel's runs empty and save the list through the shell services it was made
    // with.
    KvNCErrorList* list = f.Main().Project().ErrorList();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(menu->CalcPanel(), nullptr);
    KvCalcRunShellServices* shell = &menu->CalcPanel()->RunServices();
    list->AddError(7, 9, 3, {1, 2, 3}, {4, 5, 6});
    shell->ClearErrors();
    EXPECT_EQ(panel->Errors().Count(), 0);
    list->AddError(0, 2, 3, {1, 2, 3}, {4, 5, 6});
    list->AddError(0, 4, 5, {4, 5, 6}, {7, 8, 9});
    shell->SaveErrorList(f.folder.File("P.prj"));
    ASSERT_EQ(panel->Errors().Count(), 2);

    // The list file lies beside the report; loaded again it gives the same errors.
    KvNCErrorItems again;
    ASSERT_EQ(again.LoadErrorList(f.Main().Project().GetErrorFilePath()), 1);
    EXPECT_EQ(again.Items(), panel->Errors().Items());

    // Shown, the first error names the program and marks its move.
    menu->ShowErrorList();
    EXPECT_EQ(menu->Active(), panel);
    vq::DialogDriver ui(*panel);
    EXPECT_EQ(ui.Text(KvNCErrorDlg::kFile), "P1.nc");
    EXPECT_EQ(ui.Text(KvNCErrorDlg::kBlock), "2");
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0][1], (std::array<double, 3>{4, 5, 6}));

    // A holder part's interference is named with the part names of the run's holder file.
    KvPartNames& parts = f.Main().Holders().PartNames();
    parts.count = 2;
    parts.names[1] = "ナット";
    list->AddError(0, 6, 0x40000 | 0x400, {1, 2, 3}, {4, 5, 6});
    ui.Click(KvNCErrorDlg::kNext).Click(KvNCErrorDlg::kNext);
    EXPECT_EQ(ui.Text(KvNCErrorDlg::kBlock), "6");
    EXPECT_EQ(ui.Text(KvNCErrorDlg::kCause), "ナット ホルダ が干渉しました。");
}

}  // namespace
