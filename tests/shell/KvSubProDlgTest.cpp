/*
 * Drives the dialog that lists subprogram calls still waiting for their program, and checks what
 * its buttons make the shell do. Calls and programs go into the registry, and UpdateList turns the
 * waiting ones into the text shown. OK and Cancel then end in a recorded sequence of shell calls,
 * compared whole and in order. A refused question must leave that record empty and the dialog
 * open.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DialogDriver.h"
#include "shell/app/KvSubProDlg.h"
#include "tests/support/TestContext.h"

namespace {

using Calls = std::vector<std::string>;

const char kMissing[] = "サブプロが足りませんが、読み込みを終了しますか？";
const char kClear[] = "NC ファイルをクリアしますか？";

class SubProDlgTest : public ::testing::Test {
protected:
    SubProDlgTest() {
        dlg.Create();
        dlg.ShowPanel();
    }

    vqtest::TestContext ctx;
    KvSubProRegistry registry;
    // Declared after the registry and context it is built on, and before the driver that works on
    // it.
    KvSubProDlg dlg{registry, ctx.shell};
    vq::DialogDriver ui{dlg};
};

TEST_F(SubProDlgTest, Template) {
    EXPECT_EQ(dlg.TemplateId(), 155);
    EXPECT_EQ(dlg.Template().caption, "サブプロ確認");
    const vq::Control& text = ui.Item(KvSubProDlg::kMappingText);
    EXPECT_EQ(text.Kind(), vq::ControlKind::Edit);
    EXPECT_TRUE(text.HasStyle(vq::MultiLine));
    EXPECT_FALSE(ui.Target().UserType(KvSubProDlg::kMappingText, "x"));  // read-only
    EXPECT_EQ(ui.Text(vq::IdOk), "OK");
    EXPECT_EQ(ui.Text(vq::IdCancel), "キャンセル");
}

TEST_F(SubProDlgTest, ListShowsTheWaitingCalls) {
    registry.AddCall(0, 100, 90, 0, 0, 0, 0);
    registry.AddCall(12, 34567, 90, 0, 0, 0, 0);
    dlg.UpdateList();
    // Caller 0 is written as MAIN, others as O with four digits. Called numbers are padded to four
    // digits too, but 34567 keeps all five. Two blanks follow the last line break.
    EXPECT_EQ(ui.Text(KvSubProDlg::kMappingText), "MAIN  -> P0100\r\nO0012 -> P34567\r\n  ");
    EXPECT_EQ(dlg.MappingText(), ui.Text(KvSubProDlg::kMappingText));

    int tool = 0;
    // Registering a program ends the wait of the calls to it, so the list empties once both are
    // known.
    registry.AddProgram(100, tool);
    registry.AddProgram(34567, tool);
    dlg.UpdateList();
    EXPECT_EQ(ui.Text(KvSubProDlg::kMappingText), "");
}

TEST_F(SubProDlgTest, OkWithoutWaitingCallsClosesWithoutAsking) {
    ui.Click(vq::IdOk);
    EXPECT_FALSE(dlg.IsVisible());
    EXPECT_EQ(ctx.shell.calls, (Calls{"RecalcStartPositions", "FitView", "RedrawView"}));
}

TEST_F(SubProDlgTest, OkWithWaitingCallsAsksFirst) {
    registry.AddCall(0, 100, 90, 0, 0, 0, 0);
    dlg.UpdateList();

    ctx.Messages().Expect(kMissing, vq::IdNo);
    ui.Click(vq::IdOk);
    EXPECT_TRUE(dlg.IsVisible());
    EXPECT_TRUE(ctx.shell.calls.empty());

    ctx.Messages().Expect(kMissing, vq::IdYes);
    // Enter takes the same path as a click on OK, question included.
    ui.PressEnter();
    EXPECT_FALSE(dlg.IsVisible());
    EXPECT_EQ(ctx.shell.calls, (Calls{"RecalcStartPositions", "FitView", "RedrawView"}));
}

TEST_F(SubProDlgTest, CancelClearsTheProgramsOnlyWhenConfirmed) {
    ctx.Messages().Expect(kClear, vq::IdNo);
    ui.Click(vq::IdCancel);
    EXPECT_TRUE(dlg.IsVisible());
    EXPECT_TRUE(ctx.shell.calls.empty());

    ctx.Messages().Expect(kClear, vq::IdYes);
    ui.Close();  // the close box is Cancel
    EXPECT_FALSE(dlg.IsVisible());
    // Here the programs are closed in place of the start position recalculation that OK asks for.
    EXPECT_EQ(ctx.shell.calls, (Calls{"CloseAllNC", "FitView", "RedrawView"}));
}

TEST(KvSubProDlg, TheMainObjectConfirmsBeforeTheWindowExists) {
    vqtest::TestContext ctx;
    KvSubProRegistry registry;
    KvSubProDlg dlg(registry, ctx.shell);
    dlg.UpdateList();  // no controls yet: only the text is kept
    dlg.OnOK();
    EXPECT_EQ(ctx.shell.calls, (Calls{"RecalcStartPositions", "FitView", "RedrawView"}));

    registry.AddCall(0, 7, 90, 0, 0, 0, 0);
    // The text is built before the window exists, so Create has to put the kept text into the new
    // control.
    dlg.UpdateList();
    dlg.Create();
    EXPECT_EQ(dlg.Item(KvSubProDlg::kMappingText).Text(), "MAIN  -> P0007\r\n  ");
}

}  // namespace
