// The panels as they reach each other through the dialog manager: an opened project starts the
// load graph, the error list, the tool preview and the view's NC display over, whichever way it
// was opened; a new project shows its programs as read; and the error on show brings its tool
// into the tool window's preview.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KvParam.h"
#include "nc/optimise/KvNCWrite.h"
#include "nc/program/KvNCData.h"
#include "platform/DialogDriver.h"
#include "platform/FileIo.h"
#include "project/KvProjectCalc.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvCalcDlg.h"
#include "shell/panels/KvGraphDlg.h"
#include "shell/panels/KvNCErrorDlg.h"
#include "shell/panels/KvProjDlg.h"
#include "shell/panels/KvProjectNewDlg.h"
#include "shell/view/KvDisplayState.h"
#include "shell/view/KvView.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/CalcFixtureProject.h"
#include "tooling/KvToolDlg.h"

namespace {

using G = KvGraphDlg;
using Point = std::array<double, 3>;

constexpr const char* kGraphCleared = "クリックした箇所の NC プログラムを表示します";

KvNCErrorItem Error(int process, int block, const Point& from, const Point& to) {
    KvNCErrorItem item;
    item.process = process;
    item.block = block;
    item.code = 3;
    for (std::size_t i = 0; i < 3; ++i) {
        item.from[i] = static_cast<float>(from[i]);
        item.to[i] = static_cast<float>(to[i]);
    }
    return item;
}

// The main object's view as far as a run reaches it: the display state it switches.
class DisplayView : public VarnquilView {
public:
    explicit DisplayView(KvDisplayState& display) : display_(display) {}
    void SetPaneText(int, const std::string&) override {}
    void SetTitle(const std::string&) override {}
    void Redraw() override {}
    void FitView() override {}
    KvGLHandle GL() override { return {}; }
    KvWorkMeshBuilder* Meshes() override { return nullptr; }
    void SetToolMode(int bit, bool on) override { display_.SetToolMode(bit, on); }
    void SetNcMode(int mode) override { display_.SetNcMode(mode); }
    void HidePicks() override {}

private:
    KvDisplayState& display_;
};

class KvGLMenuLinksTest : public testing::Test {
protected:
    KvGLMenuLinksTest() {
        KvGLMenuEnv env;
        env.view = &view;
        env.programPath = f.folder.File("Varnquil");
        env.display = &display;
        env.markSegment = [this](const Point& from, const Point& to) {
            segments.push_back({from, to});
        };
        f.Main().SetView(&mainView);
        // The machine panel is built from MACHINE-FILE, which the test folder lacks.
        f.ctx.Messages().Expect("加工機ファイルが見つかりません。\n[ ./default.mcn ]", vq::IdOk);
        menu = std::make_unique<KvGLMenu>(f.Main(), f.Main().Settings(), env);
        fixture.Write(f.folder.File("job"));
    }
    ~KvGLMenuLinksTest() override {
        menu.reset();
        f.Main().SetView(nullptr);
    }

    KvProject& Project() { return f.Main().Project(); }
    KvToolDlg* Tools() const { return dynamic_cast<KvToolDlg*>(menu->Panel(KvPanel::kTools)); }

    void OpenThroughMenu() {
        f.ctx.Choosers().ExpectFiles({fixture.ProjectPath()});
        menu->OnMenuCommand(KvCmd::kProjectOpen);
        ASSERT_EQ(menu->Active(), menu->ProjectPanel());
    }

    // A load report of three moves for the first process, so that the graph draws it.
    void WriteLoadReport() {
        KvNCData& nc = Project().Process(0);
        const std::string csv = GetCsvName(
            nc, ProjectOutputNaming(Project(), f.Main().Settings(), f.Main().Machine()), nullptr);
        ASSERT_TRUE(
            vq::WriteFileAtomically(csv,
                                    "time,distance,volume,optimised,feed,optimised feed,line,NC\r\n"
                                    "0.600,10.000,1.000000,0.500000,1000,2000,3,A,(1 0 0)\r\n"
                                    "1.200,20.000,2.000000,1.000000,1000,2000,4,B,(2 0 0)\r\n"
                                    "1.800,30.000,1.000000,0.500000,1000,2000,5,C,(3 0 0)\r\n"));
    }

    // The list file of the project's last calculation, beside its report.
    void WriteErrorList(const std::vector<KvNCErrorItem>& items) {
        KvNCErrorItems list;
        for (const KvNCErrorItem& item : items) list.AddError(item);
        ASSERT_EQ(list.SaveErrorList(Project().GetErrorFilePath()), 1);
    }

    std::string ListFile() {
        const std::string report = Project().GetErrorFilePath();
        return report.substr(0, report.size() - 3) + "els";
    }

    // The start position the project panel shows, where the tool preview stands after opening.
    Point PanelStart() {
        vq::DialogDriver ui(*menu->ProjectPanel());
        return {std::stod(ui.Text(KvProjDlg::kStartX)), std::stod(ui.Text(KvProjDlg::kStartY)),
                std::stod(ui.Text(KvProjDlg::kStartZ))};
    }

    vqtest::ShellFixture f;
    KvView view{f.Main().Settings()};
    KvDisplayState display{f.Main().Settings(), [](int, const std::string&) {}};
    DisplayView mainView{display};
    std::unique_ptr<KvGLMenu> menu;
    vqtest::CalcFixture fixture;
    std::vector<std::array<Point, 2>> segments;
};

// Every way of opening a project replaces what the panels kept of the project on show: the
// graph it drew, the errors of its calculation, the tool preview's place and the view's choice
// of programs (the move filter stays).
TEST_F(KvGLMenuLinksTest, EveryWayOfOpeningAProjectStartsThePanelsOver) {
    OpenThroughMenu();
    const Point start = PanelStart();
    // Made after the first opening, the tool window starts at that project's start.
    menu->OnMenuCommand(KvCmd::kTools);
    ASSERT_NE(Tools(), nullptr);
    EXPECT_EQ(Tools()->Position(), start);
    menu->Activate(nullptr, true);
    WriteLoadReport();
    const std::vector<KvNCErrorItem> saved{Error(0, 3, {20, 20, 30}, {20, 20, 8}),
                                           Error(1, 2, {20, 20, 8}, {50, 20, 7})};

    struct Case {
        const char* way;
        bool listFile;
    };
    const Case cases[] = {{"menu", true}, {"recent", true}, {"drop", true}, {"menu", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.way) + (c.listFile ? " with list" : " without list"));
        std::filesystem::remove(ListFile());
        if (c.listFile) WriteErrorList(saved);
        // What the project on show left: a drawn graph, an error of its own, the optimised
        // programs with the cutting moves, the tool preview elsewhere.
        menu->OnMenuCommand(KvCmd::kGraph);
        vq::DialogDriver graph(*menu->GraphPanel());
        graph.Select(G::kProcessList, 0);
        ASSERT_EQ(menu->GraphPanel()->Process(), 1);
        menu->ErrorPanel()->AddError(Error(7, 9, {0, 0, 0}, {1, 1, 1}));
        display.SetNcMode(KvDisplayState::kOptimized | KvDisplayState::kCuttingOnly << 2);
        Tools()->SetToolPosition(1, 2, 3, 0);

        const std::string way = c.way;
        if (way == "menu") {
            OpenThroughMenu();
        } else if (way == "recent") {
            f.Main().Settings().recentProjects[0] = fixture.ProjectPath();
            menu->OnMenuCommand(KvCmd::kRecentFirst);
        } else {
            menu->OnDropFiles({fixture.ProjectPath()});
        }

        EXPECT_EQ(menu->GraphPanel()->Process(), 0);
        EXPECT_EQ(graph.Text(G::kInfo), kGraphCleared);
        EXPECT_EQ(menu->ErrorPanel()->Errors().Items(),
                  c.listFile ? saved : std::vector<KvNCErrorItem>{});
        EXPECT_EQ(display.Programs(), KvDisplayState::kOriginal);
        EXPECT_EQ(display.MoveFilter(), KvDisplayState::kCuttingOnly);
        EXPECT_EQ(Tools()->Position(), start);
    }
}

TEST_F(KvGLMenuLinksTest, ANewProjectShowsItsProgramsAsRead) {
    OpenThroughMenu();
    KvParam& settings = f.Main().Settings();
    settings.toolFolder = fixture.ToolFolder();
    settings.machineFile = "mill.mcn";
    display.SetNcMode(KvDisplayState::kOriginal | KvDisplayState::kOptimized);
    f.ctx.Messages().Expect("現在のプロジェクトを閉じて良いですか", vq::IdYes);
    menu->OnMenuCommand(KvCmd::kProjectNew);
    ASSERT_TRUE(Project().NcListLines().empty());
    EXPECT_EQ(display.Programs(), KvDisplayState::kOriginal);

    // Declined, the project on show stays as it is shown.
    Project().AddNCName("a.nc");
    display.SetNcMode(KvDisplayState::kOptimized);
    f.ctx.Messages().Expect("現在のプロジェクトを閉じて良いですか", vq::IdNo);
    menu->OnMenuCommand(KvCmd::kProjectNew);
    EXPECT_EQ(display.Programs(), KvDisplayState::kOptimized);
}

// A sheet of the machine-check family asks for its machine in a second new-project dialog:
// anything but its OK leaves the project imported but neither saved nor loaded. The material
// family ends with the stock settings panel active.
TEST_F(KvGLMenuLinksTest, SheetFamiliesConfirmTheirMachineOrShowTheStockSettings) {
    KvParam& settings = f.Main().Settings();
    settings.toolFolder = fixture.ToolFolder();
    settings.machineFile = "mill.mcn";
    settings.csvType = 6;
    ASSERT_TRUE(vq::WriteFileAtomically(f.folder.File("slot.nc"), "G00X0Y0Z10\r\nM30\r\n"));
    ASSERT_TRUE(vq::WriteFileAtomically(f.folder.File("J6.csv"), "1,slot.nc,D10-FLAT\r\n"));
    f.ctx.Dialogs().ExpectModal(KvProjectNewDlg::kTemplateId, [](vq::DialogDriver& ui) {
        EXPECT_EQ(ui.Text(KvProjectNewDlg::kName), "J6");
        ui.Click(vq::IdCancel);
    });
    EXPECT_EQ(f.Main().OpenFile(f.folder.File("J6.csv"), true, VarnquilGL::kReportCheck, false),
              VarnquilGL::kOpenNotDone);
    EXPECT_EQ(Project().Process(0).FilePath(), f.folder.File("slot.nc"));
    EXPECT_FALSE(Project().Process(0).IsValid());
    EXPECT_TRUE(Project().GetPath().empty());

    f.ctx.Dialogs().ExpectModal(KvProjectNewDlg::kTemplateId,
                                [](vq::DialogDriver& ui) { ui.Click(vq::IdOk); });
    EXPECT_EQ(f.Main().OpenFile(f.folder.File("J6.csv"), true, VarnquilGL::kReportCheck, false),
              VarnquilGL::kOpenDone);
    EXPECT_TRUE(Project().Process(0).IsValid());
    EXPECT_TRUE(Project().GetPath().starts_with(f.folder.Path())) << Project().GetPath();
    EXPECT_TRUE(vq::FileExists(Project().GetPath()));

    // The material family names its machine itself.
    std::filesystem::copy_file(vq::AppendPath(fixture.ToolFolder(), "mill.mcn"),
                               vq::AppendPath(fixture.ToolFolder(), "default.mcn"));
    settings.csvType = 4;
    ASSERT_TRUE(vq::WriteFileAtomically(f.folder.File("J4.csv"), "1,slot.nc\r\n"));
    EXPECT_EQ(f.Main().OpenFile(f.folder.File("J4.csv"), true, VarnquilGL::kReportCheck, false),
              VarnquilGL::kOpenDone);
    EXPECT_EQ(menu->Active(), menu->Panel(KvPanel::kStockSettings));
    EXPECT_TRUE(f.ctx.Messages().AllAnswered());
    EXPECT_TRUE(f.ctx.Dialogs().AllRun());
}

// The error on show puts its program's tool at the error's end point into the preview, made on
// first use; the tool window on show leaves first, so that the programs it hid come back.
TEST_F(KvGLMenuLinksTest, TheErrorOnShowPutsItsToolAtItsEndPoint) {
    OpenThroughMenu();
    // Copied: opening again replaces the programs.
    const std::string pocketTool = Project().Process(0).toolName;
    ASSERT_FALSE(pocketTool.empty());
    WriteErrorList({Error(0, 3, {20, 20, 30}, {20, 20, 8}),
                    Error(250, 1, {0, 0, 0}, {9, 9, 9}),  // a slot that holds no program
                    Error(1, 2, {20, 20, 8}, {50, 20, 7})});
    OpenThroughMenu();
    ASSERT_EQ(menu->ErrorPanel()->Errors().Count(), 3);
    EXPECT_EQ(Tools(), nullptr);

    menu->OnMenuCommand(KvCmd::kTools);
    ASSERT_NE(Tools(), nullptr);
    ASSERT_EQ(menu->Active(), Tools());
    display.SetToolMode(KvDisplayState::kToolPreview, false);

    menu->ShowErrorList();
    ASSERT_EQ(menu->Active(), menu->ErrorPanel());
    EXPECT_EQ(Tools()->Slot(), 0);
    EXPECT_EQ(Tools()->ToolPage().EditedRecord().name, pocketTool);
    EXPECT_EQ(Tools()->Position(), (Point{20, 20, 8}));
    EXPECT_TRUE(display.flags & KvDisplayState::kToolPreview);
    EXPECT_FALSE(Tools()->IsVisible());
    for (const KvNcListLine& line : Project().NcListLines()) {
        EXPECT_TRUE(Project().Process(line.slot).IsVisible()) << line.slot;
    }
    ASSERT_EQ(segments.size(), 1u);

    // An error of an empty slot has no tool: the preview stays; its move is still marked.
    vq::DialogDriver ui(*menu->ErrorPanel());
    ui.Click(KvNCErrorDlg::kNext);
    EXPECT_EQ(Tools()->Slot(), 0);
    EXPECT_EQ(Tools()->Position(), (Point{20, 20, 8}));
    EXPECT_EQ(segments.size(), 2u);
    ui.Click(KvNCErrorDlg::kNext);
    EXPECT_EQ(Tools()->Slot(), 1);
    EXPECT_EQ(Tools()->ToolPage().EditedRecord().name, Project().Process(1).toolName);
    EXPECT_EQ(Tools()->Position(), (Point{50, 20, 7}));
}

// A run started from the calculation panel brings the optimised programs on show in the view.
TEST_F(KvGLMenuLinksTest, ARunFromTheCalculationPanelShowsTheOptimisedProgramsInTheView) {
    OpenThroughMenu();
    ASSERT_EQ(display.Programs(), KvDisplayState::kOriginal);
    menu->OnMenuCommand(KvCmd::kCalc);
    ASSERT_EQ(menu->Active(), menu->CalcPanel());
    vq::DialogDriver(*menu->CalcPanel()).Click(vq::IdOk);
    EXPECT_EQ(display.Programs(), KvDisplayState::kOptimized);
}

}  // namespace
