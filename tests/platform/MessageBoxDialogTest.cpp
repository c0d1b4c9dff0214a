/*
 * Runs message boxes against a scripted user: each ExpectModal stores a callback that plays the
 * user in a coming dialog, so it has to be registered before the Show that opens the box. The
 * callbacks are used in the order they were added, and Show returns the id of the button that
 * ended the dialog.
 */
#include <gtest/gtest.h>

#include "platform/MessageBoxDialog.h"
#include "tests/support/TestContext.h"

namespace {

using vq::DialogDriver;
using vq::MessageBoxDialog;

int Show(vq::MessageBoxRequest request) {
    vq::DialogMessageService service(vq::Cp932TextMeasure());
    return service.Show(request);
}

TEST(MessageBoxDialog, ButtonsFollowTheTypeWithOwnLabelsAndTheDefaultButtonFocused) {
    vqtest::TestContext ctx;
    ctx.Dialogs().ExpectModal(MessageBoxDialog::kTemplateId, [](DialogDriver& ui) {
        EXPECT_EQ(ui.Text(vq::IdYes), "はい");
        EXPECT_EQ(ui.Text(vq::IdNo), "フォルダ選択");
        EXPECT_EQ(ui.Text(vq::IdCancel), "キャンセル");
        EXPECT_EQ(ui.Item(MessageBoxDialog::kIcon).Image(), static_cast<int>(vq::MbIconQuestion));
        EXPECT_EQ(ui.FocusId(), vq::IdNo);
        ui.PressEnter();
    });
    // Own labels go by position: the empty first one keeps はい, the second renames the No button,
    // and the missing third leaves キャンセル. Enter then presses the focused second button.
    EXPECT_EQ(Show({"保存先は?",
                    "新規",
                    vq::MbYesNoCancel | vq::MbIconQuestion | vq::MbDefButton2,
                    {"", "フォルダ選択"}}),
              vq::IdNo);
}

TEST(MessageBoxDialog, EscapeAnswersOnlyWhereTheBoxHasAWayOut) {
    vqtest::TestContext ctx;
    ctx.Dialogs().ExpectModal(MessageBoxDialog::kTemplateId, [](DialogDriver& ui) {
        ui.Close();
        EXPECT_FALSE(ui.HasEnded());  // Yes/No has no Cancel
        ui.Click(vq::IdYes);
    });
    // Closing a box that has only OK answers OK, and one with Cancel answers Cancel.
    ctx.Dialogs().ExpectModal(MessageBoxDialog::kTemplateId, [](DialogDriver& ui) { ui.Close(); });
    ctx.Dialogs().ExpectModal(MessageBoxDialog::kTemplateId, [](DialogDriver& ui) { ui.Close(); });
    EXPECT_EQ(Show({"計算を中断しますか？", "", vq::MbYesNo, {}}), vq::IdYes);
    EXPECT_EQ(Show({"完了", "", vq::MbOk, {}}), vq::IdOk);
    EXPECT_EQ(Show({"再試行?", "", vq::MbRetryCancel, {}}), vq::IdCancel);
}

TEST(MessageBoxDialog, BoxesThatCannotBeShownTakeTheDefaultAnswer) {
    // This context has no dialogs to show the box with, so the answer comes from the type: the
    // second button of Yes/No.
    vq::AppContext bare;
    vq::ScopedContext scope(bare);
    EXPECT_EQ(Show({"上書きしますか？", "", vq::MbYesNo | vq::MbDefButton2, {}}), vq::IdNo);
}

TEST(MessageBoxDialog, TabsBecomeColumnsOfEightHalfWidthCharacters) {
    EXPECT_EQ(vq::ExpandTabs("a\tb"), "a       b");
    // Full-width letters take two columns: ＡＢ fills four and the tab adds four. The count restarts
    // after the line break, so x gets seven blanks.
    EXPECT_EQ(vq::ExpandTabs("ＡＢ\tc\nx\ty"), "ＡＢ    c\nx       y");
    EXPECT_EQ(vq::ExpandTabs("\t"), "        ");

    vqtest::TestContext ctx;
    ctx.Dialogs().ExpectModal(MessageBoxDialog::kTemplateId, [](DialogDriver& ui) {
        EXPECT_EQ(ui.Text(MessageBoxDialog::kText), "No.     工具\n1       T1");
        ui.PressEnter();
    });
    Show({"No.\t工具\n1\tT1", "", vq::MbOk, {}});
}

}  // namespace
