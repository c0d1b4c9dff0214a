/*
 * Checks two small parameter dialogs against plain data, without a project or an NC program. The
 * common dialog works on a copy taken by LoadFrom() and writes the project back on OK, while its
 * register button writes to the settings. The tilt dialog is bound to its block directly and
 * changes it only on OK.
 */
#include <gtest/gtest.h>

#include "foundation/KvCalcSetData.h"
#include "foundation/KvParam.h"
#include "platform/DialogDriver.h"
#include "shell/panels/KvCalcSmallDlgs.h"
#include "tests/support/TestContext.h"

namespace {

using K = KvCalcCommonDlg;
using B = KvCalcBtToolDlg;

class KvCalcCommonDlgTest : public ::testing::Test {
protected:
    vqtest::TestContext ctx;
    KvParam settings{KvParam::DefaultsOnly{}};
    KvCalcComData project;
};

TEST_F(KvCalcCommonDlgTest, WorkFileSwitchGovernsTheErrorsAndOkWritesTheProject) {
    project.toolInitX = 12.5;
    project.ballCenter = 1;
    K dlg(settings);
    dlg.LoadFrom(project);
    dlg.Create();
    vq::DialogDriver ui(dlg);
    EXPECT_TRUE(ui.IsEnabled(K::kAddError));
    EXPECT_FALSE(ui.IsVisible(K::kInitX));
    // Turns the work file off, which leaves the error option without use and disables it.
    ui.Click(K::kWorkSave);
    EXPECT_FALSE(ui.IsEnabled(K::kAddError));
    ui.Click(K::kClearColor).Click(vq::IdOk);
    EXPECT_EQ(project.workSave, 0);
    EXPECT_EQ(project.clearColor, 1);
    // What the dialog does not show passes through.
    EXPECT_EQ(project.toolInitX, 12.5);
    EXPECT_EQ(project.ballCenter, 1);

    // Reopened, both are enabled again until the first click.
    dlg.Destroy();
    // The stored switch is 0 now, so the enabled error option shows that opening does not apply
    // the rule.
    dlg.LoadFrom(project);
    dlg.Create();
    EXPECT_TRUE(ui.IsEnabled(K::kAddError));
}

TEST_F(KvCalcCommonDlgTest, RegisterKeepsTheDefaultsAndCancelTheProject) {
    const KvCalcComData before = project;
    K dlg(settings);
    dlg.LoadFrom(project);
    dlg.Create();
    vq::DialogDriver ui(dlg);
    ui.Click(K::kAddError).Click(K::kRegister);
    EXPECT_FALSE(ui.HasEnded());
    // The first click flipped the error option; registering puts that flip into the settings while
    // the project stays as it was until OK.
    EXPECT_EQ(settings.commonData.addError, 1 - before.addError);
    ui.Click(vq::IdCancel);
    EXPECT_TRUE(project == before);
}

TEST(KvCalcBtToolDlgTest, OkWritesTheTiltAndCancelNothing) {
    vqtest::TestContext ctx;
    KvCalcSetData block;
    block.toolAngleUse = 0;
    {
        B dlg(block);
        dlg.Create();
        vq::DialogDriver ui(dlg);
        ui.Click(B::kTilted).SetText(B::kAngle1, "30").Click(vq::IdCancel);
    }
    EXPECT_EQ(block.toolAngleUse, 0);
    B dlg(block);
    dlg.Create();
    vq::DialogDriver ui(dlg);
    // No range is enforced on the angles: -400 is stored unchanged.
    ui.Click(B::kTilted).SetText(B::kAngle1, "30").SetText(B::kAngle2, "-400").Click(vq::IdOk);
    EXPECT_EQ(block.toolAngleUse, 1);
    EXPECT_EQ(block.toolAngle1, 30);
    EXPECT_EQ(block.toolAngle2, -400);  // taken as it is
}

}  // namespace
