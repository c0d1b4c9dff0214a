// An instruction sheet that became the project shows the panel CSV-WINDOW names (the project
// panel, the calculation panel or the compact one), whether it came from the command line, was
// dropped on the window or chosen in the open dialog; with CSV-AUTO-CALC the calculation runs
// first through the calculation panel's own start, so its status line tells the run's end. On
// the real main object and its dialog manager, with the real calculation.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "platform/FileIo.h"
#include "project/KvProject.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvCalcDlg.h"
#include "shell/panels/KvCalcMiniDlg.h"
#include "shell/panels/KvProjDlg.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/CalcFixtureProject.h"

namespace {

enum class Entry { kCommandLine, kDrop, kOpenDialog };

struct PanelCase {
    int window;  // CSV-WINDOW
    int autoCalc;
    Entry entry;
    KvPanel shown;
};

constexpr char kRunEnded[] = "計算を終了しました。";

class ImportedProjectPanelsTest : public testing::TestWithParam<PanelCase> {
protected:
    ImportedProjectPanelsTest() {
        fixture.Write(f.folder.File("job"));
        KvParam& settings = f.Main().Settings();
        fixture.UseToolFolder(settings);
        f.Main().ReloadToolLibrary();
        // Variant 1: a header line with the tool's start height, then a line per step with its
        // number, NC file and tool; the work is the Z-map of the sheet's name beside it.
        settings.csvType = 1;
        settings.csvHeader = 1;
        settings.csvHomezPos = 1000002;
        sheet = fixture.NcPath("J1.csv");
        EXPECT_TRUE(vq::WriteFileAtomically(sheet, "J1,,50\r\n1,pocket.nc,D10-FLAT\r\n"));
        std::filesystem::copy_file(fixture.WorkPath(), fixture.NcPath("J1.zmp"));
        menu = std::make_unique<KvGLMenu>(f.Main(), settings, KvGLMenuEnv{});
    }

    void Open(Entry entry) {
        switch (entry) {
            case Entry::kCommandLine:
                EXPECT_EQ(f.Main().OpenFile(sheet, true, VarnquilGL::kReportCheck, true),
                          VarnquilGL::kOpenDone);
                break;
            case Entry::kDrop:
                menu->OnDropFiles({sheet});
                break;
            case Entry::kOpenDialog:
                f.ctx.Choosers().ExpectFiles({sheet});
                menu->OnMenuCommand(KvCmd::kProjectOpen);
                break;
        }
    }

    vqtest::ShellFixture f;
    vqtest::CalcFixture fixture;
    std::string sheet;
    std::unique_ptr<KvGLMenu> menu;
};

TEST_P(ImportedProjectPanelsTest, TheSheetShowsThePanelItsSettingsNameAfterItsRun) {
    const PanelCase& c = GetParam();
    KvParam& settings = f.Main().Settings();
    settings.csvWindow = c.window;
    settings.csvAutoCalc = c.autoCalc;
    Open(c.entry);

    ASSERT_TRUE(f.Main().Project().Process(0).IsValid());
    ASSERT_NE(menu->Panel(c.shown), nullptr);
    EXPECT_EQ(menu->Active(), menu->Panel(c.shown));
    EXPECT_TRUE(menu->Panel(c.shown)->IsVisible());
    KvCalcDlg* calc = menu->CalcPanel();
    ASSERT_NE(calc, nullptr);
    const std::string optimized = vqtest::CalcFixture::Optimized(fixture.NcPath("pocket.nc"));
    if (c.autoCalc == 1) {
        EXPECT_EQ(calc->StatusText(), kRunEnded);
        EXPECT_TRUE(vq::FileExists(optimized));
    } else {
        EXPECT_EQ(calc->StatusText(), "");
        EXPECT_FALSE(vq::FileExists(optimized));
    }
    // The panels on show work on the project the sheet became.
    EXPECT_EQ(calc->Project(), &f.Main().Project());
    EXPECT_TRUE(f.ctx.Messages().AllAnswered());
}

INSTANTIATE_TEST_SUITE_P(WindowSettings, ImportedProjectPanelsTest,
                         testing::Values(PanelCase{1, 1, Entry::kCommandLine, KvPanel::kProject},
                                         PanelCase{2, 1, Entry::kDrop, KvPanel::kCalc},
                                         PanelCase{3, 1, Entry::kOpenDialog, KvPanel::kCalcMini},
                                         PanelCase{2, 0, Entry::kOpenDialog, KvPanel::kCalc}));

}  // namespace
