// An instruction sheet dropped on the main window (a real drag and drop of the X server) becomes
// the project, is calculated through the calculation panel's own start and leaves the compact
// calculation panel on show, as the settings' CSV-AUTO-CALC and CSV-WINDOW 3 ask.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCData.h"
#include "platform/FileIo.h"
#include "project/KvProject.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/panels/KvCalcDlg.h"
#include "shell/panels/KvCalcMiniDlg.h"
#include "shell/window/VarnquilGuiView.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainProgramParts.h"
#include "tests/gui/XDragSource.h"

namespace {

class ImportedSheetGui : public testing::Test, protected vqtest::MainProgramParts {
protected:
    ImportedSheetGui() : MainProgramParts("sheet", 1280, 900) {}

    // Variant 1: a header line with the tool's start height, then the step's number, NC file and
    // tool; the work is the Z-map of the sheet's name beside it, a 100 x 60 mm block. The sheet
    // J1.csv, its slot.nc (one slot at Z 8) and its work are written; the sheet's path.
    std::string WriteSlotSheet(int window, int autoCalc) {
        KvParam& settings = main.Settings();
        settings.csvType = 1;
        settings.csvHeader = 1;
        settings.csvHomezPos = 1000002;
        settings.csvWindow = window;
        settings.csvAutoCalc = autoCalc;
        const std::string sheet = folder.File("J1.csv");
        EXPECT_TRUE(vq::WriteFileAtomically(sheet, "J1,,50\r\n1,slot.nc,D10-FLAT\r\n"));
        EXPECT_TRUE(vq::WriteFileAtomically(
            folder.File("slot.nc"),
            "G90 G00 X20. Y20. Z30. S8000\r\nG01 Z8. F400\r\nX50. F800\r\nG00 Z30.\r\nM30\r\n"));
        KvZmap2 work;
        EXPECT_EQ(work.CreateBox(1, 100, 60, 10.0f, 0.5f, 0, 0, 0, 0), 1);
        EXPECT_EQ(work.Save(folder.File("J1.zmp")), 1);
        return sheet;
    }
};

TEST_F(ImportedSheetGui, ADroppedSheetIsCalculatedAndShowsTheCompactPanel) {
    const std::string sheet = WriteSlotSheet(3, 1);
    ASSERT_FALSE(HasFailure());
    // Whatever the run has to say goes to standard error: no box waits in the loop.
    context.SetMessages(&quiet);

    vqtest::XDragSource source(host.NativeWindow(), "file://" + sheet + "\r\n");
    ASSERT_TRUE(source.Started());
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return source.Step(); }));
    EXPECT_TRUE(source.FinishedWithSuccess());
    ASSERT_TRUE(vqtest::RunUntil(host, [&] { return menu->Active() == menu->CompactPanel(); }));

    EXPECT_TRUE(menu->CompactPanel()->IsVisible());
    EXPECT_TRUE(main.Project().Process(0).IsValid());
    EXPECT_TRUE(main.Project().Optimized(0).IsValid());
    EXPECT_EQ(menu->CalcPanel()->StatusText(), "計算を終了しました。");
}

// A sheet opened again over the project file it made (はい to the overwrite question) shows its
// programs whole: the view is fitted to what the new project shows, as after every sheet, though
// its programs now reach far past the block on both sides.
TEST_F(ImportedSheetGui, ASheetOpenedAgainShowsItsProgramsWhole) {
    const std::string sheet = WriteSlotSheet(0, 0);
    ASSERT_FALSE(HasFailure());
    const std::string program = folder.File("slot.nc");
    std::vector<std::string> asked;
    quiet.SetSink([&](const std::string& text) { asked.push_back(text); });
    context.SetMessages(&quiet);
    ASSERT_EQ(main.OpenFile(sheet, true, VarnquilGL::kReportCheck, false), VarnquilGL::kOpenDone);
    host.RunUntil([] { return true; });

    ASSERT_TRUE(
        vq::WriteFileAtomically(program,
                                "G90 G00 X-300. Y20. Z30. S8000\r\nG01 Z8. F400\r\nX50. F800\r\n"
                                "G00 Z30.\r\nX400. Y200.\r\nM30\r\n"));
    asked.clear();
    // The batch service answers the question with its default, はい.
    ASSERT_EQ(main.OpenFile(sheet, true, VarnquilGL::kReportCheck, false), VarnquilGL::kOpenDone);
    quiet.SetSink({});
    EXPECT_EQ(asked, std::vector<std::string>{
                         "[ J1 ] 同じ名称のプロジェクトファイルが存在します。上書きしますか"});
    int frames = 0;
    host.RunUntil([&] { return ++frames > 3; });
    const vq::Rect area = host.ViewArea();
    const KvView& view = window.View()->View();
    // The block's corners and the ends of the rapid moves.
    for (const Vec3d& point : std::vector<Vec3d>{
             {0, 0, 0}, {100, 60, 10}, {0, 60, 10}, {100, 0, 0}, {-300, 20, 30}, {400, 200, 30}}) {
        const auto at = view.ToWindow(point);
        EXPECT_TRUE(at[0] >= 0 && at[0] <= area.width && at[1] >= 0 && at[1] <= area.height)
            << point[0] << ", " << point[1] << ", " << point[2] << " lies at " << at[0] << ", "
            << at[1] << " of " << area.width << " x " << area.height;
    }
}

}  // namespace
