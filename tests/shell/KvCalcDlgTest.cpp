/*
 * Drives the calculation panel through a dialog driver and checks what a user would see, what
 * lands in the project and which services the panel calls. A fixture supplies a project, a stock
 * map and a D10 tool, puts recording fakes in place of the other panels and the main shell, and
 * acts as the panel's run starter. Pressing start therefore goes from the panel into the fixture,
 * which builds a real calculation run whose feed optimisation is faked. Steps and settings are
 * prepared first, then the panel is opened, then controls are clicked. Modal dialogs and message
 * boxes have to be announced before the click that raises them, because they are answered while
 * the click is still being handled.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/KvBusyGate.h"
#include "foundation/KvMachineATC.h"
#include "foundation/KvMachineDlg.h"
#include "foundation/KvPalette.h"
#include "geometry/KvZmap2.h"
#include "nc/optimise/KvNCOutput.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCLoad.h"
#include "nc/reports/KvErrorFile.h"
#include "nc/run/KvCalcRun.h"
#include "platform/DialogDriver.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "shell/panels/KvCalcDlg.h"
#include "tests/project/ProjectTestSupport.h"
#include "tests/support/CalcTestTools.h"
#include "tests/support/StlBoxFiles.h"
#include "tests/support/TempFolder.h"
#include "tooling/KvHolder.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"

namespace {

using D = KvCalcDlg;
// Height of the stock box. The programs written by Step feed down to Z8, which is 2 below this
// top, so they do remove material.
constexpr float kTop = 10.0f;
// A tool number as a step holds it, counted from one. The tool changer table is indexed from zero,
// so this tool sits in entry 4.
constexpr int kD10Pocket = 5;

// The panel's projects have a work and no work scripts: neither service is asked for.
class NoScripts : public KvSimScript {
public:
    void RunScriptLine(KvNCData&, int, const std::string&) override {}
};
class NoMaterials : public KvCalcMaterials {
public:
    std::optional<std::string> ConvertMaterial(const std::string&) const override {
        return std::nullopt;
    }
    std::optional<std::array<double, 6>> FindRatios(const std::string&) const override {
        return std::nullopt;
    }
};

// Logs the panel's requests as text in call order, arguments included, so a test can compare the
// whole sequence at once and thereby also prove that nothing else was asked for. Colours go to a
// separate field and stay out of that sequence.
class FakePanels : public KvCalcDlgPanels {
public:
    bool PreviousIsWizard() const override { return previousIsWizard; }
    void ActivatePrevious() override { calls.push_back("ActivatePrevious"); }
    void SetOtherReportButtons(vq::ColorRef text, vq::ColorRef face) override {
        otherButtons = {text, face};
    }
    void SelectTool(const KvToolSelectRequest& request) override {
        calls.push_back("SelectTool:" + std::to_string(request.step) + ":" + request.toolName +
                        ":" + request.fileName + ":T" + std::to_string(request.toolNo));
    }
    // Samples the panel's modal child state while the editor would be open. The panel has to set
    // it before this call and clear it afterwards, so it can't be observed from outside the call.
    void EditStepParameters(int step) override {
        calls.push_back("EditStepParameters:" + std::to_string(step));
        modalChildDuringEdit = dialog->GetModalChild();
        if (onEdit) onEdit(step);
    }
    // Changes the block it is given, as the real window might. The row test then finds the step's
    // tilt box ticked, which shows that the panel passes the step's own data and refreshes the row
    // afterwards.
    void ShowProcessInfo(int step, KvCalcSetData& block) override {
        calls.push_back("ShowProcessInfo:" + std::to_string(step));
        block.toolAngleUse = 1;
    }
    void EditHeads(int step) override { calls.push_back("EditHeads:" + std::to_string(step)); }
    void ShowErrors() override { calls.push_back("ShowErrors"); }
    void EditCommonParameters(KvCalcComData&) override {
        calls.push_back("EditCommonParameters");
        modalChildDuringEdit = dialog->GetModalChild();
    }
    void ShowLoadGraph() override { calls.push_back("ShowLoadGraph"); }
    void ShowCompactPanel() override { calls.push_back("ShowCompactPanel"); }
    void ShowStockDialog() override { calls.push_back("ShowStockDialog"); }
    void ShowProjectDetails() override { calls.push_back("ShowProjectDetails"); }

    // Filled in by the fixture once the panel exists, since the panel's environment needs this
    // object first. The two parameter editors dereference it without a check.
    D* dialog = nullptr;
    bool previousIsWizard = false;
    std::vector<std::string> calls;
    std::pair<vq::ColorRef, vq::ColorRef> otherButtons{1, 1};
    // Starts at -1 so that an editor that was never opened differs from one opened with the modal
    // child state at 0 or 1.
    int modalChildDuringEdit = -1;
    std::function<void(int step)> onEdit;
};

// Stands in for the main shell. File and redraw requests are only logged, so a test that expects a
// file to be opened sees the path but no change in the project.
class FakeShell : public KvCalcDlgShell {
public:
    explicit FakeShell(KvZmap2& work) : work_(work) {}
    int OpenFile(const std::string& path) override {
        calls.push_back("OpenFile:" + path);
        return 1;
    }
    int LoadNCFile(const std::string& path) override {
        calls.push_back("LoadNCFile:" + path);
        return 1;
    }
    void RedrawView() override { calls.push_back("RedrawView"); }
    // Hands out the fixture's own stock map, the same one StartRun calculates on. A colour clear
    // made through the panel can therefore be checked on that map and on the file saved from it.
    KvZmap2& WorkMap() override { return work_; }
    void RebuildWorkDisplay() override { calls.push_back("RebuildWorkDisplay"); }
    // Keeps the command line apart from the logged calls, so starting a text viewer leaves the
    // call list as it was.
    bool StartViewer(const std::vector<std::string>& argv) override {
        viewerArgv = argv;
        return true;
    }
    KvDocumentStart OpenDocument(const std::string& path) override {
        calls.push_back("OpenDocument:" + path);
        return documentStart;
    }

    std::vector<std::string> calls;
    std::vector<std::string> viewerArgv;
    // The answer OpenDocument gives. Tests change it to walk the panel through a missing opener
    // and a failing one.
    KvDocumentStart documentStart = KvDocumentStart::kOpened;

private:
    KvZmap2& work_;
};

// The panel on a project whose steps the tests load, with fakes of the dialog manager and the
// main object, and a run environment around the real calculation run: the project's programs,
// a D10 tool with its holder, a box of stock and a feed optimisation that only reports the
// level a test asks for.
class KvCalcDlgTest : public ::testing::Test,
                      public vqtest::ProjectFixture,
                      public KvCalcRunStarter,
                      public KvCalcRunPrograms,
                      public KvCalcFeedSteps {
protected:
    // Builds the parts in order of dependence: the machine file before the machine dialog, the
    // stock and tools before the panel, and the panel before the driver that wraps it. Checks here
    // are EXPECT, because the fatal ASSERT macros can't be used in a constructor.
    KvCalcDlgTest() {
        settings.toolFolder = folder.File("tools");
        vq::CreateFolders(settings.toolFolder);
        KvMachineSettings saved;
        // Twenty pockets, the same count the project's table gets below. The tool name test relies
        // on it: tool number 25 lies beyond the table.
        saved.general.atcNum = 20;
        EXPECT_EQ(saved.SaveFile(settings.toolFolder + "/mill.mcn"), 1);
        settings.checkInitPos = 0;
        settings.calcCsv = 0;
        settings.optCheck = 0;
        settings.spinSet = 0;
        machineDlg.emplace(settings, machine, KvMachineDlgEnv{});
        project.emplace(Env());
        project->Reset();
        project->atcTable.SetCount(20);

        EXPECT_EQ(work.CreateBox(1, 100, 60, kTop, 0.5f, 0, 0, 0, 0), 1);
        // The stock is saved under this path and the project gets the same path, so that tests can
        // compare the file's bytes before and after a command.
        ctx.project.workPath = folder.File("work.zmp");
        EXPECT_EQ(work.Save(ctx.project.workPath), 1);
        project->workPath = ctx.project.workPath;
        KvToolRecord tool = vqtest::CalcTestTool("D10", KvToolRecord::kFlat, 10, 0, "H1");
        tools.AppendTool(tool);
        holders.AddHolder(vqtest::StraightHolder("H1"));
        naming.machine = &machine.general;
        naming.projectPath = folder.File("P.prj");
        // A made-up clock that moves on 100 ms at each reading, giving 100, 200, 300 and so on.
        // Elapsed times then don't depend on the speed of the computer.
        sim.clockMs = [this] { return clock += 100; };

        // The panel gets the fakes by pointer and the fixture itself as starter, so its start
        // command ends up in StartRun.
        dlg.emplace(KvCalcDlgEnv{.settings = settings,
                                 .machine = *machineDlg,
                                 .gate = gate,
                                 .project = ctx.project,
                                 .toolWindow = {.shell = ctx.shell},
                                 .viewRun = ctx.shell,
                                 .tools = &tools,
                                 .panels = &panels,
                                 .shell = &shellFake,
                                 .starter = this});
        panels.dialog = &*dlg;
        ui.emplace(*dlg);
    }

    // Creates the window, attaches the project and shows it, in that order. Tests that depend on
    // maxProc, csvType or btnColor set them before this call, and most load their steps before it
    // too.
    void Open() {
        dlg->Create();
        dlg->SetProject(&*project);
        dlg->ShowPanel();
    }

    // A pocket of the D10 at the step, loaded into the project.
    KvNCData& Step(int step, const std::string& tool = "D10") {
        // Goes down to Z8 at X30 Y20, cuts round a rectangle of 30 by 20 and retracts. The file
        // name carries the slot number, for example s31.nc, which lets the tests tell which step a
        // row shows.
        const std::string path = Write(
            "s" + std::to_string(step) + ".nc",
            {"G90 G00 X30. Y20. Z20.", "G01 Z8. F500", "X60.", "Y40.", "X30.", "Y20.", "G00 Z20."});
        return LoadStep(step, path, tool);
    }
    KvNCData& LoadStep(int step, const std::string& path, const std::string& tool) {
        KvNCData& program = project->Process(step);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and this method has to
        // return a reference. A failed load is reported with its path and the test goes on.
        EXPECT_GE(LoadProgram(program, project->NCRunEnv(), path, step, -1, 10, 0), 1) << path;
        program.toolName = tool;
        program.startPoint = QuantizePoint({0, 0, 50});
        // The count reaches to the highest slot in use, not the number of loaded programs. Loading
        // slots 0 and 31 gives 32, with empty slots between them.
        project->processCount = std::max(project->processCount, step + 1);
        ++ctx.project.programCount;
        return program;
    }
    // Writes the lines with CR LF endings in code page 932. The conversion result is dereferenced
    // unchecked, so the text must be representable in that code page.
    std::string Write(const std::string& name, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        const std::string path = folder.File(name);
        EXPECT_TRUE(vq::WriteFileAtomically(path, *vq::Utf8ToCp932(text)));
        return path;
    }

    // Reads the boxes on the page now shown, one value for each of its ten rows. These are the
    // displayed ticks; the steps' active flags are separate and are checked on their own.
    std::vector<int> Ticks() const {
        std::vector<int> ticks;
        for (int id : D::kCalcChecks) ticks.push_back(ui->Checked(id));
        return ticks;
    }

    // KvCalcRunStarter: the real run around the panel's parts.
    KvCalcRunResult StartRun(const KvCalcRunParts& parts) override {
        // Counted before the run begins, so a cancelled run counts too and a refused start leaves
        // the number unchanged.
        ++starts;
        const KvNCRunEnv nc = project->NCRunEnv();
        // Joins the panel's dialogs, progress window and tool picker, which come in through parts,
        // with the fixture's data. The fixture serves as both the program source and the feed
        // optimiser, so the run calls back into the overrides below.
        KvCalcRunEnv env{.settings = settings,
                         .machine = &machine,
                         .tools = tools,
                         .holders = holders,
                         .project = ctx.project.RunProject(),
                         .messages = ctx.project,
                         .programs = *this,
                         .feeds = *this,
                         .work = work,
                         .nc = nc,
                         .view = {.state = state, .machine = &machine},
                         .sim = sim,
                         .scripts = scripts,
                         .materials = materials,
                         .options = {},
                         .projectPath = naming.projectPath,
                         .projectName = "P",
                         .naming = naming,
                         .shell = &parts.shell,
                         .dialog = &parts.dialog,
                         .toolPicker = &parts.toolPicker,
                         .progress = &parts.progress,
                         .batchMode = false};
        KvCalcRun run(env);
        lastResult = run.Run();
        // The report exists once the run has asked for it through OpenErrorFile. Without that call
        // the pointer can still be null, hence the test.
        if (report) report->Finish();
        return lastResult;
    }
    // KvCalcRunPrograms
    KvNCData& Process(int step) override { return project->Process(step); }
    KvNCData& Optimized(int step) override { return project->Optimized(step); }
    // The same point that LoadStep gives each program as its start.
    void GetStartPosition(int, KvCoordPoint& out) const override {
        out = QuantizePoint({0, 0, 50});
    }
    // The run gets a bare pointer while the fixture keeps ownership, so the report is still there
    // for StartRun to finish. The next run that opens a report replaces it.
    KvErrorFile* OpenErrorFile() override {
        KvErrorReportSettings reportSettings;
        reportSettings.html = 0;
        report = KvErrorFile::Open(folder.File("run.lst"), reportSettings, {});
        return report.get();
    }
    int LoadOptimizedNC(int step, const std::string& path) override {
        return project->LoadOptimizedNC(step, path);
    }
    // KvCalcFeedSteps
    void SetupTool(KvNCData&, const KvToolRecord&, int) override {}
    void SetFeedFactors(KvNCData&, std::array<float, 6>&) override {}
    void SetFeedFactorsD(KvNCData&, std::array<double, 6>&) override {}
    int SetupFeedLimits(KvNCData&) override { return 1; }
    void ApplyConstantFeed(KvNCData&, double) override {}
    int Optimize(KvNCData&, int step, KvErrorFile* errorFile, const KvCoordPoint&,
                 std::vector<KvNCRoute>*, bool) override {
        // Records the slots in the order the run reaches them, which is how a test sees which
        // steps were calculated.
        optimized.push_back(step);
        // The report's colour of a level raises the run's outcome to it.
        if (reportColour != 0 && errorFile) {
            errorFile->SetColor(reportColour);
            // Going back to colour 1 makes sure the outcome follows the level once reached and not
            // the colour set last.
            errorFile->SetColor(1);
        }
        if (onOptimize) onOptimize();
        return 1;
    }

    // Members are destroyed in reverse order of declaration. The folder comes first so that it
    // outlives everything working on its files, while the panel and its driver come last so that
    // they go before the fakes, gate and libraries the panel was given.
    vqtest::TempFolder folder;
    std::optional<KvMachineDlg> machineDlg;
    std::optional<KvProject> project;
    KvBusyGate gate;
    KvToolLibrary tools;
    KvHolderLibrary holders;
    FakePanels panels;
    // The map belongs to a base class, which is constructed before the members, so the reference
    // is valid here.
    FakeShell shellFake{work};
    KvSimEnv sim;
    NoScripts scripts;
    NoMaterials materials;
    KvOutputNaming naming;
    std::unique_ptr<KvErrorFile> report;
    std::int64_t clock = 0;
    int starts = 0;
    KvCalcRunResult lastResult;
    std::vector<int> optimized;
    int reportColour = 0;
    std::function<void()> onOptimize;
    // Optional because the panel can't be built until the constructor body has prepared the
    // machine dialog, the project and the fakes.
    std::optional<D> dlg;
    std::optional<vq::DialogDriver> ui;
};

TEST_F(KvCalcDlgTest, PagesFollowMaxProcUpToTheThreeHundredSteps) {
    struct Case {
        int maxProc;
        int pages;
        std::string last;  // the last tab's label
    };
    // A page holds ten steps and the steps stop at 300. So 305 and 10000 both give 30 tabs ending
    // in 291-300, 100 gives 10, and 9 doesn't fill a page and gives no tab at all.
    const Case cases[] = {
        {305, 30, "291-300"}, {100, 10, "91-100"}, {9, 0, ""}, {10000, 30, "291-300"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxProc);
        settings.maxProc = c.maxProc;
        dlg->Create();
        const std::vector<std::string> tabs = ui->Items(D::kTabs);
        ASSERT_EQ(static_cast<int>(tabs.size()), c.pages);
        if (c.pages > 0) {
            EXPECT_EQ(tabs.front(), "1-10");
            EXPECT_EQ(tabs.back(), c.last);
        }
        // Holds for the case without tabs as well: the first page is current and its tenth row is
        // numbered 10.
        EXPECT_EQ(dlg->CurrentPage(), 0);
        EXPECT_EQ(ui->Text(D::kFirstNumber + 9), "10");
        // The next case needs a fresh Create to build its tabs from the new maxProc.
        dlg->Destroy();
    }
}

TEST_F(KvCalcDlgTest, ARowShowsItsStepAndThePageChangeKeepsTheTicks) {
    settings.maxProc = 300;
    Step(0);
    // Slot 31 lies on page 3, row 1, since 3 * 10 + 1 = 31. Its row shows the number 32, as rows
    // count from one.
    KvNCData& second = Step(31);
    second.holderName = "AT301";
    second.programNo = 1234;
    Open();
    EXPECT_EQ(ui->Text(D::kWorkName), "work.zmp");
    EXPECT_EQ(ui->Text(D::kFirstFile), "s0.nc");
    EXPECT_EQ(ui->Text(D::kFirstToolText), "D10");
    EXPECT_EQ(Ticks(), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The row's tick is stored into its step when the page changes.
    ui->Click(D::kCalcChecks[0]);
    ui->Select(D::kTabs, 3);
    EXPECT_EQ(project->Process(0).flags.active, 0);
    EXPECT_EQ(dlg->CurrentPage(), 3);
    EXPECT_EQ(ui->Text(D::kFirstNumber + 1), "32");
    EXPECT_EQ(ui->Text(D::kFirstFile + 1), "s31.nc");
    EXPECT_EQ(ui->Text(D::kFirstONumber + 1), "1234");
    EXPECT_EQ(ui->Text(D::kFirstToolText + 1), "D10 : AT301");
    EXPECT_EQ(dlg->RowButton(1).faceColor, GetPaletteColor(31));

    // The second row's buttons work on step 32; the first row's step is not loaded.
    ui->Click(D::kFirstNumber);
    ui->Click(D::kFirstNumber + 1);
    ui->Click(D::kFirstCalcParams + 1);
    // The typed text is what the tool request carries: the part before the colon, B6, and not the
    // D10 stored in the step.
    ui->Focus(D::kFirstToolText + 1).SetText(D::kFirstToolText + 1, "B6 : AT301");
    ui->Click(D::kFirstToolChange + 1);
    EXPECT_EQ(panels.calls, (std::vector<std::string>{"ShowProcessInfo:31", "EditStepParameters:31",
                                                      "SelectTool:31:B6:s31.nc:T0"}));
    EXPECT_EQ(ui->Checked(D::kFirstTilt + 1), 1);
    EXPECT_EQ(panels.modalChildDuringEdit, 1);
    EXPECT_EQ(dlg->GetModalChild(), 0);
    EXPECT_EQ(dlg->FocusedRow(), 1);
    // The heads button belongs to no row and uses the focused one: page 3, row 1, hence step 31.
    ui->Click(D::kHeads);
    EXPECT_EQ(panels.calls.back(), "EditHeads:31");
}

TEST_F(KvCalcDlgTest, ToolNamesOfTheRowsAndTheToolChangerFollowEachOther) {
    struct Case {
        const char* name;
        std::string tool;
        int toolNo;
        std::string pocketBefore;
        std::string rowAfter;
        std::string pocketAfter;
    };
    // The name travels both ways between a row and the pocket of its tool number. A name in the
    // row wins and overwrites OLD in pocket 5, and an empty row takes B6 from the pocket. Number 0
    // and number 25, which lies beyond the 20 pockets, touch neither side.
    const Case cases[] = {
        {"named row names its pocket", "D10", kD10Pocket, "OLD", "D10", "D10"},
        {"unnamed row takes the pocket's tool", "", kD10Pocket, "B6", "B6", "B6"},
        {"no tool number leaves the table", "D10", 0, "OLD", "D10", "OLD"},
        {"number beyond the table", "", 25, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvNCData& step = Step(0, c.tool);
        step.toolNo = c.toolNo;
        // Tool number 5 means entry 4 here; the same offset gives entry 6 for tool number 7
        // further down.
        project->atcTable.GetEntry(kD10Pocket - 1)->toolName = c.pocketBefore;
        Open();
        EXPECT_EQ(ui->Text(D::kFirstToolText), c.rowAfter);
        EXPECT_EQ(step.toolName, c.rowAfter);
        EXPECT_EQ(project->atcTable.GetEntry(kD10Pocket - 1)->toolName, c.pocketAfter);
        dlg->Destroy();
    }
    // A changed tool number takes the tool into its new pocket at the next refresh.
    Step(0, "D10").toolNo = 7;
    Open();
    EXPECT_EQ(ui->Text(D::kFirstTNumber), "7");
    EXPECT_EQ(project->atcTable.GetEntry(6)->toolName, "D10");
}

TEST_F(KvCalcDlgTest, RowToolNameIsTheTextBeforeItsColon) {
    // The blank before the colon must go as well: both "D10 : AT301" and "D10:AT301" give D10
    // without a trailing space. Text without a colon is taken whole.
    const std::pair<std::string, std::string> cases[] = {
        {"D10 : AT301", "D10"}, {"D10:AT301", "D10"}, {"D10", "D10"}, {"", ""}};
    Open();
    for (const auto& [text, name] : cases) {
        ui->SetText(D::kFirstToolText, text);
        dlg->ReadPageSelections();
        EXPECT_EQ(dlg->GetRowToolName(0), name) << text;
    }
}

// Uses a normal step, an excluded one, a loaded but inactive one and a row with no step, so that
// each way a tick can respond to the two buttons appears on one page.
TEST_F(KvCalcDlgTest, AllOnLeavesExcludedAndEmptyStepsOffAndAllOffClearsEveryTick) {
    Step(0);
    Step(1).flags.excluded = 1;
    Step(2).flags.active = 0;
    Open();
    EXPECT_EQ(project->Process(1).flags.active, 0);  // an excluded step is never selected
    ui->Click(D::kCalcChecks[5]);                    // a row without a step
    ui->Click(D::kAllOn);
    // Row 2 is switched on by the button, row 1 stays off because it is excluded, and row 5 keeps
    // the tick clicked by hand because the button passes over rows without a step.
    EXPECT_EQ(Ticks(), (std::vector<int>{1, 0, 1, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(project->Process(2).flags.active, 1);
    EXPECT_EQ(project->Process(1).flags.active, 0);
    ui->Click(D::kAllOff);
    EXPECT_EQ(Ticks(), std::vector<int>(10, 0));
    EXPECT_EQ(project->Process(0).flags.active, 0);
}

TEST_F(KvCalcDlgTest, ARunFromThePanelCalculatesTheTickedStepsAndReportsOnThePanel) {
    Step(0);
    Step(1);
    Step(2);
    Open();
    // Marks the picker as changed, so that finding it unchanged after the run proves the run has
    // refreshed it.
    dlg->InvalidateToolPicker();
    ui->Click(D::kCalcChecks[1]);  // step 2 is left out
    ui->Click(vq::IdOk);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(dlg->ToolPicker().IsChanged(), 0);  // the run read the tool files again
    EXPECT_EQ(lastResult.status, KvCalcRunStatus::kFinished);
    EXPECT_EQ(optimized, (std::vector<int>{0, 2}));
    EXPECT_EQ(ui->Text(D::kStatus), "計算を終了しました。");
    // The calculated steps are done: their ticks come back clear; the skipped one stays clear.
    EXPECT_EQ(Ticks(), std::vector<int>(10, 0));
    EXPECT_FALSE(dlg->IsBusy());
    EXPECT_FALSE(gate.IsBusy());
    EXPECT_FALSE(dlg->ProgressDialog().IsVisible());
    // Slot 2 is step 3 in the numbers the rows show, and the stock file is looked up under that
    // number.
    EXPECT_TRUE(std::filesystem::exists(MakeNumberedPath(ctx.project.workPath, 3)));
    // The errors it found, if any, are shown next.
    ASSERT_FALSE(panels.calls.empty());
    EXPECT_EQ(panels.calls.back(), "ShowErrors");
}

// A first step that calls a sub-program switches the interpreter to sub-program mode; the panel
// shows the mode the project was saved in.
TEST_F(KvCalcDlgTest, TheModeShownIsTheOneTheProjectHolds) {
    Step(0);
    // The project's mode and the interpreter's mode are set against each other, first 0 and 1,
    // then 1 and 0. A panel that read the interpreter would show the wrong choice both times.
    project->subProgramMode = 0;
    project->NCRunEnv().state.subProgramMode = 1;
    Open();
    EXPECT_EQ(ui->Checked(D::kContinuousMode), 1);
    EXPECT_EQ(ui->Checked(D::kSubProgramMode), 0);
    project->subProgramMode = 1;
    project->NCRunEnv().state.subProgramMode = 0;
    dlg->SetProject(&*project);
    dlg->ShowPanel();
    EXPECT_EQ(ui->Checked(D::kSubProgramMode), 1);
}

TEST_F(KvCalcDlgTest, ReportButtonTakesTheColoursOfTheRunsOutcome) {
    struct Case {
        int reportColour;  // the report's colour the optimisation writes in
        vq::ColorRef text;
        vq::ColorRef face;
        const char* status;
    };
    // Colour 0 makes the faked optimisation write no colour, which leaves the button in its normal
    // face. The other three go through the report and end as yellow, red, or white on black, with
    // the error note in the status.
    const Case cases[] = {
        {0, D::kBlack, 0xC0C0C0, "計算を終了しました。"},
        {6, D::kBlack, D::kYellow, "計算を終了しました。 (エラーあり)"},
        {2, D::kBlack, D::kRed, "計算を終了しました。 (エラーあり)"},
        {-2, D::kWhite, D::kBlack, "計算を終了しました。 (エラーあり)"},
    };
    settings.btnColor = 0xC0C0C0;
    Step(0);
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reportColour);
        reportColour = c.reportColour;
        // A finished run clears the step's tick. Each round sets the flag again and copies it to
        // the row, as otherwise the next start would find the step switched off.
        project->Process(0).flags.active = 1;
        dlg->WritePageSelections();
        ui->Click(vq::IdOk);
        EXPECT_EQ(dlg->ReportButton().textColor, c.text);
        EXPECT_EQ(dlg->ReportButton().faceColor, c.face);
        EXPECT_EQ(panels.otherButtons, std::make_pair(c.text, c.face));
        EXPECT_EQ(ui->Text(D::kStatus), c.status);
    }
    dlg->ResetReport();
    EXPECT_EQ(dlg->ReportButton().faceColor, 0xC0C0C0u);
    EXPECT_EQ(dlg->ReportButton().textColor, D::kBlack);
    EXPECT_EQ(ui->Text(D::kStatus), "");
}

TEST_F(KvCalcDlgTest, WhileARunPumpsMessagesEveryCommandButCloseIsRefused) {
    Step(0);
    Step(1);
    Open();
    const std::string workBefore = *vq::ReadWholeFile(ctx.project.workPath);
    bool tried = false;
    // The pump is called while the run lets messages through, so the clicks inside it arrive in
    // the middle of a calculation. It acts once, and only when the panel is already busy.
    ctx.Context().SetPump([&] {
        if (tried || !dlg->IsBusy()) return;
        // Set before the clicks, because a command that pumped messages itself would enter this
        // function again.
        tried = true;
        EXPECT_TRUE(gate.IsBusy());
        // A second start, the tool changer, colour clear, display reset, the merge, a page
        // change and the ticks: none may run under the calculation. An unexpected dialog or
        // message box would fail the test.
        ui->Click(vq::IdOk);
        ui->Click(D::kToolHolder);
        ui->Click(D::kClearColor);
        ui->Click(D::kResetDisplay);
        ui->Click(D::kReport);
        ui->Click(D::kGraph);
        ui->Click(D::kAllOff);
        ui->Click(D::kFirstCalcParams);
        dlg->UserCommand(D::kMergeSubprograms);
        ui->Select(D::kTabs, 1);
        dlg->OnStart();
        // The refused page change has to put the tab selection back to the page still shown, and
        // the refused button leaves the second step active.
        EXPECT_EQ(ui->Selection(D::kTabs), 0);
        EXPECT_EQ(project->Process(1).flags.active, 1);
        // "閉じる" asks the progress window to stop the run.
        ctx.Messages().Expect("計算を中断しますか？", vq::IdYes);
        ui->Click(vq::IdCancel);
    });
    ui->Click(vq::IdOk);
    EXPECT_TRUE(tried);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(panels.calls.empty());
    EXPECT_TRUE(shellFake.calls.empty());
    EXPECT_EQ(lastResult.status, KvCalcRunStatus::kCancelled);
    EXPECT_EQ(ui->Text(D::kStatus), "計算を中断しました。");
    // A cancelled run must leave the stock file byte for byte as it was.
    EXPECT_EQ(*vq::ReadWholeFile(ctx.project.workPath), workBefore);
    EXPECT_TRUE(dlg->IsVisible());
    EXPECT_FALSE(gate.IsBusy());
    // The window host lets the user reach only "閉じる" of the panel while a run pumps.
    for (const vq::Control& control : dlg->Items()) {
        EXPECT_EQ(control.HasStyle(vq::WhileBusy), control.Id() == vq::IdCancel) << control.Id();
    }
    // After the run the panel takes its commands again.
    ui->Click(D::kCompact);
    EXPECT_EQ(panels.calls, std::vector<std::string>{"ShowCompactPanel"});
}

TEST_F(KvCalcDlgTest, AnotherOperationHoldingTheGateKeepsTheRunAndThePanelWaiting) {
    Step(0);
    Open();
    {
        // Holds the gate to the end of this block, as another operation would. The same clicks are
        // repeated after it is released, which shows that the gate alone was holding them back.
        KvBusyGate::Hold hold(gate);
        ui->Click(vq::IdOk);
        ui->Click(vq::IdCancel);
        ui->Click(D::kCommonParams);
    }
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(panels.calls.empty());
    EXPECT_TRUE(dlg->IsVisible());
    ui->Click(D::kCommonParams);
    ui->Click(vq::IdCancel);
    EXPECT_EQ(panels.calls, (std::vector<std::string>{"EditCommonParameters", "ActivatePrevious"}));
    EXPECT_EQ(panels.modalChildDuringEdit, 1);
    EXPECT_FALSE(dlg->IsVisible());
}

TEST_F(KvCalcDlgTest, GraphNeedsASavedProjectAndStockSettingsTheSheetVariantFour) {
    Open();
    EXPECT_FALSE(ui->IsVisible(D::kStock));
    ctx.Messages().Expect("プロジェクトが作成されていません。", vq::IdOk);
    ui->Click(D::kGraph);
    // The graph needs a project file on disk. The first click gives only the message, so
    // ShowLoadGraph appears once in the list although the button is clicked twice.
    ASSERT_EQ(project->WriteFile(folder.File("P.prj")), 1);
    ui->Click(D::kGraph);
    // The panel is built again with the other csvType, and the stock button that was hidden before
    // can now be clicked.
    dlg->Destroy();
    settings.csvType = 4;
    Open();
    ui->Click(D::kStock);
    EXPECT_EQ(panels.calls, (std::vector<std::string>{"ShowLoadGraph", "ShowStockDialog"}));
}

TEST_F(KvCalcDlgTest, StartIsOffWhenTheWizardRunsTheCalculation) {
    Open();
    // The panel asks who was active before it each time it is activated, so the start button has
    // to change in both directions.
    panels.previousIsWizard = true;
    dlg->ActivatePanel();
    EXPECT_FALSE(ui->IsEnabled(vq::IdOk));
    panels.previousIsWizard = false;
    dlg->ActivatePanel();
    EXPECT_TRUE(ui->IsEnabled(vq::IdOk));
}

TEST_F(KvCalcDlgTest, ToolChangerRecomputesOnlyTheCompensatedProgramsWhoseRadiusChanged) {
    // Entry 1 belongs to D2, which the program calls in its G41 line. It is set before loading
    // because the load takes the radius from the table into compRadius.
    project->atcTable.GetEntry(1)->dValue = 5;
    const std::string compensated = Write(
        "g41.nc",
        {"G90 G00 X0. Y0. Z20.", "G41 D2 G01 X20. Y0. F500", "Y20.", "X0.", "G40 G00 X-10. Y-10."});
    LoadStep(0, compensated, "D10");
    Step(1);
    KvNCData& plain = project->Process(1);
    ASSERT_EQ(project->Process(0).compRadius, 5);
    const int plainBlocks = plain.blockCount;
    Open();

    // Cancelled: nothing changes.
    ctx.Dialogs().ExpectModal(KvCalcTool::kTemplateId,
                              [](vq::DialogDriver& tool) { tool.Close(); });
    ui->Click(D::kToolHolder);
    EXPECT_EQ(project->atcTable.GetEntry(1)->dValue, 5);

    ctx.Dialogs().ExpectModal(KvCalcTool::kTemplateId, [&](vq::DialogDriver& tool) {
        // The D values sit on a page inside the tool changer dialog, so that page needs its own
        // driver. Offset 1 is again D2, changed from 5 to 4.
        vq::DialogDriver atc(dlg->ToolChangerDialog().AtcPage());
        atc.SetText(KvMachineATC::kFirstDValue + 1, "4");
        tool.Click(vq::IdOk);
    });
    ctx.Messages().Expect("径補正を変更した NC プログラムを再計算しました。", vq::IdOk);
    ui->Click(D::kToolHolder);
    EXPECT_EQ(project->atcTable.GetEntry(1)->dValue, 4);
    EXPECT_EQ(project->Process(0).compRadius, 4);
    EXPECT_EQ(plain.blockCount, plainBlocks);
    EXPECT_EQ(shellFake.calls, std::vector<std::string>{"RedrawView"});

    // The same table again: nothing to recompute, nothing said.
    ctx.Dialogs().ExpectModal(KvCalcTool::kTemplateId,
                              [](vq::DialogDriver& tool) { tool.Click(vq::IdOk); });
    ui->Click(D::kToolHolder);
    EXPECT_EQ(shellFake.calls.size(), 1u);
}

TEST_F(KvCalcDlgTest, ColourClearMakesEveryCellStockAndSavesOnlyWhenAsked) {
    Open();
    // A code and map kind that differ from the cleared state, so that the codes of 1 and the kind
    // 0 found later must come from the command.
    work.SetAllCodes(300);
    work.Header().mapKind = 2;
    project->WorkDisplay().SetFileName(ctx.project.workPath);
    const std::string before = *vq::ReadWholeFile(ctx.project.workPath);
    // Answering No still clears the colours in memory and redraws them. The question concerns the
    // file alone, whose bytes stay the same.
    ctx.Messages().Expect("ワークファイルを上書きして良いですか？", vq::IdNo);
    ui->Click(D::kClearColor);
    EXPECT_EQ(shellFake.calls, (std::vector<std::string>{"RebuildWorkDisplay", "RedrawView"}));
    EXPECT_EQ(*vq::ReadWholeFile(ctx.project.workPath), before);

    ctx.Messages().Expect("ワークファイルを上書きして良いですか？", vq::IdYes);
    ui->Click(D::kClearColor);
    // Read back into a separate map, so the checks see what was written to disk and not the map in
    // memory.
    KvZmap2 saved;
    ASSERT_EQ(saved.Load(ctx.project.workPath), 1);
    EXPECT_EQ(saved.Header().mapKind, 0);
    const auto codes = saved.Codes();
    EXPECT_TRUE(std::all_of(codes.begin(), codes.end(), [](std::uint16_t c) { return c == 1; }));

    // Without a work path the command stops at the message and never reaches the overwrite
    // question; an unannounced box would fail the test.
    project->workPath.clear();
    ctx.Messages().Expect("プロジェクトが作成されていません。", vq::IdOk);
    ui->Click(D::kClearColor);
}

// A model shown in the work's place is the file the colour clear would write the map over.
TEST_F(KvCalcDlgTest, ColourClearLeavesAModelShownInTheWorksPlace) {
    Open();
    const std::string model = folder.File("model.stl");
    ASSERT_TRUE(vqtest::WriteAsciiStlBox(model, {0, 0, 0}, {10, 10, 10}));
    // The display now holds a model and no height map. The command has to refuse before rebuilding
    // or redrawing anything, which the empty call list confirms.
    ASSERT_EQ(project->WorkDisplay().LoadStl(model), KvWorkData::kShown);
    const std::string before = *vq::ReadWholeFile(model);
    ctx.Messages().Expect("表示中のワークは Z マップではありません。", vq::IdOk);
    ui->Click(D::kClearColor);
    EXPECT_TRUE(shellFake.calls.empty());
    EXPECT_EQ(*vq::ReadWholeFile(model), before);
}

TEST_F(KvCalcDlgTest, DisplayResetOpensTheWorkAsStoredOnlyWhenAsked) {
    Open();
    ctx.Messages().Expect("計算前のワークを表示しますか？", vq::IdNo);
    ui->Click(D::kResetDisplay);
    ctx.Messages().Expect("計算前のワークを表示しますか？", vq::IdYes);
    ui->Click(D::kResetDisplay);
    // Two clicks but one entry: answering No opens nothing.
    EXPECT_EQ(shellFake.calls, std::vector<std::string>{"OpenFile:" + ctx.project.workPath});
}

TEST_F(KvCalcDlgTest, ReportOpensInTheViewerOfTheSettings) {
    settings.htmlError = 0;
    ASSERT_EQ(project->WriteFile(folder.File("P.prj")), 1);
    // The path depends on htmlError, so it is asked for again once the setting changes to the HTML
    // form.
    const std::string reportPath = project->GetErrorFilePath();
    Open();
    ctx.Messages().Expect("レポートファイルが見つかりません。\n[ " + reportPath + " ]", vq::IdOk);
    ui->Click(D::kReport);

    ASSERT_TRUE(vq::WriteFileAtomically(reportPath, "report"));
    // A viewer that is not there: the message names it and says where to set another.
    settings.textProg.clear();
    ctx.Messages().Expect("表示プログラムが指定されていません。(notepad を使用します)", vq::IdOk);
    ctx.Messages().Expect(
        "表示プログラムが実行できません。\n[ C:\\WINDOWS\\system32\\notepad.exe ]\n"
        "環境設定の「プログラム」にレポートを表示するプログラムを指定してください。",
        vq::IdOk);
    ui->Click(D::kReport);

    settings.textProg = "/bin/cat";
    ui->Click(D::kReport);
    EXPECT_EQ(shellFake.viewerArgv, (std::vector<std::string>{"/bin/cat", reportPath}));

    // The HTML report opens in the desktop's browser, whatever the text viewer.
    settings.htmlError = 1;
    const std::string htmlPath = project->GetErrorFilePath();
    ASSERT_TRUE(vq::WriteFileAtomically(htmlPath, "<html></html>"));
    ui->Click(D::kReport);
    EXPECT_EQ(shellFake.calls, std::vector<std::string>{"OpenDocument:" + htmlPath});

    // Without the desktop's opener, or with nothing to open HTML, the message says what to
    // install or set.
    shellFake.documentStart = KvDocumentStart::kNoOpener;
    ctx.Messages().Expect(
        "表示プログラムが実行できません。\nHTML のレポートは xdg-open で開きます。"
        "xdg-utils をインストールしてください。",
        vq::IdOk);
    ui->Click(D::kReport);
    shellFake.documentStart = KvDocumentStart::kOpenerFailed;
    ctx.Messages().Expect(
        "表示プログラムが実行できません。\nxdg-open が HTML を開くプログラムを見つけられません"
        "でした。ブラウザーをインストールするか、環境設定の「HTML 形式」を外して「プログラム」の"
        "テキスト表示にしてください。",
        vq::IdOk);
    ui->Click(D::kReport);
}

TEST_F(KvCalcDlgTest, MergeWritesTheProgramWithItsSubProgramsAndLoadsItInstead) {
    ASSERT_EQ(project->WriteFile(folder.File("P.prj")), 1);
    // The main program calls O0100 with M98, and the second step holds that sub-program. Merging
    // has to find it among the loaded steps by its O number.
    const std::string main = Write("main.nc", {"O0001", "G90 G00 X0. Y0. Z20.", "M98P0100", "M30"});
    const std::string sub = Write("sub.nc", {"O0100", "G01 X10. F500", "M99"});
    LoadStep(0, main, "D10");
    LoadStep(1, sub, "D10");
    Open();
    ctx.Messages().Expect("サブプロを結合して再読み込みしますか？", vq::IdYes);
    const std::string merged = folder.File("Merge.ncd");
    ctx.Messages().Expect(merged + " (6行) を作成しました。", vq::IdOk);
    dlg->UserCommand(D::kMergeSubprograms);
    const std::string text = vq::Cp932ToUtf8Lenient(*vq::ReadWholeFile(merged));
    // The sub-program's lines take their place in the main program, with the O number turned into
    // a comment in parentheses.
    EXPECT_NE(text.find("(O0100)\r\nG01 X10. F500\r\n"), std::string::npos) << text;
    // The sub-program's own step is emptied, as its contents are now part of the merged program.
    // The reload itself shows up only as a logged call, because the shell is a fake.
    EXPECT_FALSE(project->Process(1).IsValid());
    EXPECT_EQ(shellFake.calls, std::vector<std::string>{"LoadNCFile:" + merged});
    EXPECT_EQ(panels.calls, std::vector<std::string>{"ShowProjectDetails"});
}

}  // namespace
