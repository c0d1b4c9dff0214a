// Every designed dialog and page of the main program as the host draws it, in a main window of the
// default size and in a large one, each on screens of 96, 100, 120 and 144 dots per inch: each
// caption fits its control in the font in use, no control lies over another, each picture a
// control names is there, each control lies inside its window and each window inside the main
// window's work area, where the user can reach it.

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "blankmaker/BlankmakerDlg.h"
#include "blankmaker/KvBlankParam.h"
#include "foundation/KvCalcSetData.h"
#include "foundation/KvMachineDlg.h"
#include "foundation/KvParam.h"
#include "foundation/KvRunningDlg.h"
#include "meshrelay/MeshrelayDlg.h"
#include "meshrelay/MeshrelayServer.h"
#include "meshrelay/RQEnvDlg.h"
#include "nc/program/KvNCData.h"
#include "platform/AppContext.h"
#include "platform/ColorChooserDialog.h"
#include "platform/DialogTemplate.h"
#include "platform/Encoding.h"
#include "platform/FileChooserDialog.h"
#include "platform/FolderChooserDialog.h"
#include "platform/MessageBoxDialog.h"
#include "platform/TextMeasure.h"
#include "platform/gui/GuiHost.h"
#include "project/KvFolderSelD.h"
#include "project/KvInputDlg.h"
#include "project/KvProjWizParamD.h"
#include "project/KvProject.h"
#include "project/KvWizParam.h"
#include "setup/CZVKInstDlg.h"
#include "setup/KvAppDateD.h"
#include "setup/SetupEnvironment.h"
#include "setup/ZVKDriverDlg.h"
#include "setup/ZVKFolder.h"
#include "sheet/SheetreaderDlg.h"
#include "shell/app/KvConfirmDlg.h"
#include "shell/app/KvSubProDlg.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenu32.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvCalcChangeDlg.h"
#include "shell/panels/KvCalcSetDlg.h"
#include "shell/panels/KvCalcSmallDlgs.h"
#include "shell/panels/KvGraphCalcDlg.h"
#include "shell/panels/KvHeadDlg.h"
#include "shell/panels/KvOptionMouseDlg.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainProgramParts.h"
#include "tests/support/FakeHostServices.h"
#include "tests/support/TempFolder.h"
#include "tooling/KvCalcTool.h"
#include "tooling/KvCutVolumeDlg.h"
#include "tooling/KvHolderSetDlg.h"
#include "tooling/KvToolDlg2.h"
#include "tooling/KvToolNoDlg.h"
#include "tooling/KvToolSetMultiDlg.h"

namespace {

// The load graph's recalculation dialog is only looked at here: it stores nothing.
class NoRecalculation : public KvGraphCalcServices {
public:
    bool UpdateToolByName(const KvToolRecord&) override { return false; }
    bool SaveToolFile() override { return false; }
    std::string OptimizeProcess(int, KvNCData&) override { return {}; }
};

struct WindowSize {
    int width;
    int height;
    int dpi = 96;
};

// One failure for each fault, with the caption as it reads.
void ExpectNoFaults(const std::vector<vq::LayoutFault>& faults, const std::string& where) {
    for (const vq::LayoutFault& f : faults) {
        ADD_FAILURE() << where << ": template " << f.templateId << ", control " << f.control
                      << " \"" << f.text << "\" " << f.problem;
    }
}

// The dialog font at a screen's resolution, worked out from IPA Gothic's metrics: 9 points in
// whole pixels (12.5 at 100 dpi draws as 13); half-width glyphs half an em, each advance in
// whole pixels (6.5 as 7); the cell the ascent 1802 and the descent 401 of the 2048 units to the
// em, each in whole pixels (at 13: 11.44 as 11 and 2.55 as 3).
struct FontAtResolution {
    int dpi;
    int halfWidth;
    int cell;
};

constexpr FontAtResolution kFonts[] = {
    {90, 6, 12}, {96, 6, 13}, {100, 7, 14}, {110, 7, 15}, {120, 8, 16}, {144, 9, 20},
};

// Dialog units are quarters of the font's half-width character and eighths of its cell at any
// resolution, so that a caption takes its count of CP932 bytes in character widths whatever the
// screen: the templates give 4 units a byte.
TEST(DialogUnitsGui, FollowTheFontDrawnAtEveryResolution) {
    const std::string captions[] = {
        "計算パラメータ",
        "CAM のアプローチ F 値",
        "工具底トレランス (mm)",
        "G01 クリアランス長 (mm)",
        "ゼロカット速度 (F値)",
        "センター深さ (mm)",
        "No.91-100",
    };
    for (const FontAtResolution& font : kFonts) {
        const vqtest::ScopedEnv dpi("VARNQUIL_GUI_DPI", std::to_string(font.dpi));
        vq::AppContext context;
        vq::ScopedContext scope(context);
        vq::GuiHost host(context, {"units", 320, 200});
        EXPECT_EQ(vq::DialogUnitsToPixels({4, 8, 40, 16}),
                  (vq::Rect{font.halfWidth, font.cell, 10 * font.halfWidth, 2 * font.cell}))
            << font.dpi << " dpi";
        for (const std::string& caption : captions) {
            const int units = 4 * static_cast<int>(vq::Cp932ByteLength(caption));
            const vq::Rect room = vq::DialogUnitsToPixels({0, 0, units, 8});
            const vq::TextExtent text = host.MeasureText(caption, 0);
            EXPECT_LE(text.width, room.width) << caption << " at " << font.dpi << " dpi";
            EXPECT_LE(text.height, room.height) << caption << " at " << font.dpi << " dpi";
        }
    }
}

// The main program's parts as it composes them, in a main window of the test's size.
class DialogLayoutGui : public testing::TestWithParam<WindowSize>,
                        private vqtest::ScreenDpi,
                        protected vqtest::MainProgramParts {
protected:
    DialogLayoutGui()
        : ScreenDpi(GetParam().dpi),
          MainProgramParts("layout", GetParam().width, GetParam().height) {}

    void Settle() {
        int frames = 0;
        vqtest::RunUntil(host, [&] { return ++frames > 3; });
    }

    // Whether the screen holds in dialog units what the smallest one the layouts are made for,
    // 800 x 600 at 96 dpi, holds. On a smaller one (800 x 600 at a higher resolution) a window
    // larger than the work area shows in part and scrolls, its buttons too.
    bool HoldsTheLayouts() const {
        const vq::Rect smallest = vq::DialogUnitsToPixels({0, 0, 800 * 4 / 6, 600 * 8 / 13});
        return GetParam().width >= smallest.width && GetParam().height >= smallest.height;
    }

    std::vector<vq::LayoutFault> Faults(const vq::Window& window) {
        std::vector<vq::LayoutFault> faults = host.CheckLayout(window);
        if (!HoldsTheLayouts()) {
            std::erase_if(faults, [](const vq::LayoutFault& f) { return f.scrolledTo; });
        }
        return faults;
    }

    // The shown window as the user sees it, and again on every tab of its tab controls.
    void ExpectWhole(vq::Dialog& dialog, const std::string& name) {
        Settle();
        ExpectNoFaults(Faults(dialog), name);
        std::vector<int> tabControls;
        for (const vq::Control& c : dialog.Items()) {
            if (c.Kind() == vq::ControlKind::TabControl && c.IsVisible()) {
                tabControls.push_back(c.Id());
            }
        }
        for (int id : tabControls) {
            for (int tab = 0; tab < dialog.Item(id).ItemCount(); ++tab) {
                dialog.UserSelect(id, tab);
                Settle();
                ExpectNoFaults(Faults(dialog), name + ", tab " + std::to_string(tab));
            }
        }
    }

    // A modal dialog of the program, shown as a window of its own for the look.
    void ExpectWholeDialog(vq::Dialog& dialog, const std::string& name) {
        dialog.Create();
        const vq::Rect work = host.WorkArea();
        dialog.MoveTo(work.x + (work.width - dialog.Placement().width) / 2,
                      work.y + (work.height - dialog.Placement().height) / 2);
        dialog.Show(true);
        ExpectWhole(dialog, name);
        dialog.Destroy();
    }
};

TEST_P(DialogLayoutGui, EveryPanelAndItsPagesShowEveryTextWholeInsideTheWindow) {
    // The tool window is made on first use.
    menu->OnMenuCommand(KvCmd::kTools);
    int panels = 0;
    for (int slot = 0; slot < static_cast<int>(KvPanel::kCount); ++slot) {
        KvDialogBase* panel = menu->Panel(static_cast<KvPanel>(slot));
        if (!panel) continue;
        ++panels;
        menu->Activate(panel, true);
        ExpectWhole(*panel, "panel " + std::to_string(panel->TemplateId()));
    }
    EXPECT_GE(panels, 11);

    KvSubProDlg& subPrograms = main.SubProgramDialog();
    if (!subPrograms.IsCreated()) subPrograms.Create();
    subPrograms.Show(true);
    ExpectWhole(subPrograms, "sub-programs");
    subPrograms.Destroy();

    KvMenu32 bar(*menu, main.Settings(), KvMenu32Env{[] { return 0; }, [] {}});
    bar.CreateBar();
    bar.FitWidth(host.ViewArea().width);
    bar.MoveTo(host.ViewArea().x + 4, host.ViewArea().y + 4);
    ExpectWhole(bar, "tool bar");
}

TEST_P(DialogLayoutGui, EveryModalDialogShowsEveryTextWholeInsideTheWindow) {
    KvParam& settings = main.Settings();
    KvCalcSetData block;
    const KvLibraryPlace place{nullptr, settings.toolFolder};
    KvToolLibrary tools;
    KvToolRecord record;
    tools.AppendTool(record);
    tools.AppendTool(record);
    vqtest::FakeShellServices shell;
    const KvToolWindowEnv toolEnv{.shell = shell};
    KvHolderSetDlg holders(settings, toolEnv, place, false);
    const std::vector<std::string> folders{"A", "B"};
    NoRecalculation recalculation;
    auto* machine = dynamic_cast<KvMachineDlg*>(menu->Panel(KvPanel::kMachine));
    ASSERT_NE(machine, nullptr);
    const vqtest::TempFolder wizData;
    KvWizParam wizParams(settings, wizData.Path());

    const struct {
        const char* name;
        std::function<std::unique_ptr<vq::Dialog>()> make;
    } dialogs[] = {
        {"usage agreement",
         [&] { return std::make_unique<KvConfirmDlg>(false, main.DocumentOpener()); }},
        {"usage agreement to read",
         [&] { return std::make_unique<KvConfirmDlg>(true, main.DocumentOpener()); }},
        {"calculation parameters",
         [&] { return std::make_unique<KvCalcSetDlg>(settings, nullptr); }},
        {"calculation tool", [&] { return std::make_unique<KvCalcSetToolDlg>(block); }},
        {"calculation options", [&] { return std::make_unique<KvCalcOptionDlg>(block); }},
        {"bulk change", [&] { return std::make_unique<KvCalcChangeDlg>(0, nullptr, host); }},
        {"common parameters", [&] { return std::make_unique<KvCalcCommonDlg>(settings); }},
        {"process tilt", [&] { return std::make_unique<KvCalcBtToolDlg>(block); }},
        {"heads", [&] { return std::make_unique<KvHeadDlg>(main.Project(), std::nullopt, [] {}); }},
        {"load recalculation", [&] { return std::make_unique<KvGraphCalcDlg>(recalculation); }},
        {"tool renumbering", [] { return std::make_unique<KvToolNoDlg>(); }},
        {"cut amount", [] { return std::make_unique<KvCutVolumeDlg>(); }},
        {"bulk tool edit",
         [&] {
             return std::make_unique<KvToolSetMultiDlg>(record, tools, std::vector{0, 1},
                                                        &holders.Library());
         }},
        {"holder input aid", [&] { return std::make_unique<KvHolderInp>(holders); }},
        {"tool picker", [&] { return std::make_unique<KvToolDlg2>(settings, toolEnv, place); }},
        {"machine tools",
         [&] { return std::make_unique<KvCalcTool>(*machine, main.Project(), nullptr); }},
        {"mouse assignment",
         [] { return std::make_unique<KvOptionMouseDlg>(KvOptionMouseDlg::Values{}); }},
        {"progress", [] { return std::make_unique<KvRunningDlg>(); }},
        {"folder choice", [&] { return std::make_unique<KvFolderSelD>(folders); }},
        {"wizard parameters",
         [&] { return std::make_unique<KvProjWizParamD>(wizParams, settings.wizLockCode); }},
        {"wizard lock code",
         [] {
             return std::make_unique<KvInputDlg>("パスワード入力",
                                                 "編集開始のパスワードを入力してください。");
         }},
        {"file chooser",
         [&] { return std::make_unique<vq::FileChooserDialog>(vq::FileChooserRequest{}); }},
        {"folder chooser",
         [&] { return std::make_unique<vq::FolderChooserDialog>(vq::FolderChooserRequest{}); }},
        {"colour chooser",
         [] { return std::make_unique<vq::ColorChooserDialog>(vq::ColorChooserRequest{}); }},
        {"message box",
         [&] {
             return std::make_unique<vq::MessageBoxDialog>(
                 vq::MessageBoxRequest{
                     "加工機ファイルが見つかりません。\n[ /home/user/Documents/Varnquil/machines/"
                     "five-axis/DMU-65-monoBLOCK-with-a-long-name/default.mcn ]",
                     "",
                     vq::MbYesNoCancel | vq::MbIconWarning,
                     {"", "フォルダ選択"}},
                 host);
         }},
    };
    for (const auto& d : dialogs) {
        std::unique_ptr<vq::Dialog> dialog = d.make();
        ExpectWholeDialog(*dialog, d.name);
    }
}

// The panel a project opens first fits the main window whole, without scrolling.
TEST_P(DialogLayoutGui, TheProjectPanelFitsTheWindowWithoutScrolling) {
    if (!HoldsTheLayouts()) GTEST_SKIP() << "a screen smaller than the layouts are made for";
    KvDialogBase* project = menu->Panel(KvPanel::kProject);
    ASSERT_NE(project, nullptr);
    menu->Activate(project, true);
    Settle();
    const vq::Rect work = host.WorkArea();
    const vq::Rect client = project->ScreenRect();
    EXPECT_GE(client.y, work.y);
    EXPECT_LE(client.Bottom(), work.Bottom());
    EXPECT_LE(client.Right(), work.Right());
    EXPECT_GE(client.x, work.x);
}

// Panels lined up against the right edge follow it when the window changes its size, and stay
// inside the window.
TEST_P(DialogLayoutGui, PanelsFollowTheRightEdgeWhenTheWindowIsResized) {
    if (!HoldsTheLayouts()) GTEST_SKIP() << "a screen smaller than the layouts are made for";
    KvDialogBase* panel = menu->Panel(KvPanel::kCalc);
    ASSERT_NE(panel, nullptr);
    menu->Activate(panel, true);
    Settle();
    // The frame's distance: where the panel scrolls, its scroll bar lies between its client and
    // the edge.
    const int fromRight = host.WorkArea().Right() - host.FrameOf(*panel).Right();
    ASSERT_GE(fromRight, 0);
    vqtest::XInput x(host);
    // The panels grow with the dialog units: so do the sizes tried.
    const vq::Rect unit = vq::DialogUnitsToPixels({0, 0, 4, 8});
    const auto grown = [&](int width, int height) {
        return WindowSize{width * unit.width / 6, height * unit.height / 13};
    };
    for (const WindowSize size : {grown(700, 560), grown(1400, 900), GetParam()}) {
        ASSERT_TRUE(
            x.Run({"windowsize", "%w", std::to_string(size.width), std::to_string(size.height)}));
        ASSERT_TRUE(vqtest::RunUntil(host, [&] { return host.WindowArea().width == size.width; }));
        Settle();
        EXPECT_EQ(host.WorkArea().Right() - host.FrameOf(*panel).Right(), fromRight) << size.width;
        ExpectNoFaults(Faults(*panel), std::to_string(size.width) + " wide");
    }
}

// The companion programs' dialogs, each in the window of its own program as large as the
// dialog: looked at here in the same host.
TEST_P(DialogLayoutGui, EveryCompanionProgramDialogShowsEveryTextWholeInsideTheWindow) {
    KvBlankParam blank;
    // Without settings of its own the server watches the user's data folder, which its dialog
    // makes: here one in the test's folder.
    const vqtest::ScopedEnv data("XDG_DATA_HOME", folder.File("data"));
    MeshrelayServer server(folder.File("Meshrelay"));
    SetupEnvironment setup;
    setup.setupFolder = folder.Path() + "/";
    setup.homeFolder = folder.Path();
    const struct {
        const char* name;
        std::function<std::unique_ptr<vq::Dialog>()> make;
    } dialogs[] = {
        {"Blankmaker", [&] { return std::make_unique<BlankmakerDlg>(blank); }},
        {"Meshrelay", [&] { return std::make_unique<MeshrelayDlg>(server, host.Timers()); }},
        {"Meshrelay settings", [&] { return std::make_unique<RQEnvDlg>(server.Settings()); }},
        {"Sheetreader", [] { return std::make_unique<SheetreaderDlg>("", "book.xlsx"); }},
        {"setup", [&] { return std::make_unique<CZVKInstDlg>(setup); }},
        {"setup folders", [&] { return std::make_unique<ZVKFolder>(setup); }},
        {"runtime installer", [&] { return std::make_unique<ZVKDriverDlg>(setup.setupFolder); }},
        {"file dates", [] { return std::make_unique<KvAppDateD>("Varnquil", std::time_t{0}); }},
    };
    for (const auto& d : dialogs) {
        std::unique_ptr<vq::Dialog> dialog = d.make();
        ExpectWholeDialog(*dialog, d.name);
    }
}

// The default main window and a large one, each on screens of 96, 100 (a virtual screen's
// default), 120 and 144 dots per inch.
const WindowSize kWindowSizes[] = {
    {800, 600},      {1600, 1000},      {800, 600, 100}, {1600, 1000, 100},
    {800, 600, 120}, {1600, 1000, 120}, {800, 600, 144}, {1600, 1000, 144},
};

INSTANTIATE_TEST_SUITE_P(WindowSizes, DialogLayoutGui, testing::ValuesIn(kWindowSizes),
                         [](const testing::TestParamInfo<WindowSize>& size) {
                             const std::string dpi =
                                 size.param.dpi == 96
                                     ? std::string()
                                     : "at" + std::to_string(size.param.dpi) + "dpi";
                             return std::to_string(size.param.width) + "x" +
                                    std::to_string(size.param.height) + dpi;
                         });

}  // namespace
