// An instruction sheet dropped on the main window (a real drag and drop of the X server) becomes
// the project, is calculated through the calculation panel's own start and leaves the compact
// calculation panel on show, as the settings' CSV-AUTO-CALC and CSV-WINDOW 3 ask.

#include <gtest/gtest.h>

#include <string>

#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCData.h"
#include "platform/FileIo.h"
#include "project/KvProject.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/panels/KvCalcDlg.h"
#include "shell/panels/KvCalcMiniDlg.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainProgramParts.h"
#include "tests/gui/XDragSource.h"

namespace {

class ImportedSheetGui : public testing::Test, protected vqtest::MainProgramParts {
protected:
    ImportedSheetGui() : MainProgramParts("sheet", 1280, 900) {}
};

TEST_F(ImportedSheetGui, ADroppedSheetIsCalculatedAndShowsTheCompactPanel) {
    KvParam& settings = main.Settings();
    // Variant 1: a header line with the tool's start height, then the step's number, NC file and
    // tool; the work is the Z-map of the sheet's name beside it.
    settings.csvType = 1;
    settings.csvHeader = 1;
    settings.csvHomezPos = 1000002;
    settings.csvWindow = 3;
    settings.csvAutoCalc = 1;
    const std::string sheet = folder.File("J1.csv");
    ASSERT_TRUE(vq::WriteFileAtomically(sheet, "J1,,50\r\n1,slot.nc,D10-FLAT\r\n"));
    ASSERT_TRUE(vq::WriteFileAtomically(
        folder.File("slot.nc"),
        "G90 G00 X20. Y20. Z30. S8000\r\nG01 Z8. F400\r\nX50. F800\r\nG00 Z30.\r\nM30\r\n"));
    KvZmap2 work;
    ASSERT_EQ(work.CreateBox(1, 100, 60, 10.0f, 0.5f, 0, 0, 0, 0), 1);
    ASSERT_EQ(work.Save(folder.File("J1.zmp")), 1);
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

}  // namespace
