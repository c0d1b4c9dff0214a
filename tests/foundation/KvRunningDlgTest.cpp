/*
 * Drives the progress dialog through DialogDriver, which presses its buttons and answers the
 * message boxes they raise. A confirmed cancel is kept as a request until TakeCancelRequest
 * collects it or Show starts a new run. An answer has to be queued before the click that raises
 * its question. Settings and catalogue texts come from the test context and must be provided
 * before Create.
 */
#include <gtest/gtest.h>

#include "foundation/KvCatalogTexts.h"
#include "foundation/KvMsgCatalog.h"
#include "foundation/KvParam.h"
#include "foundation/KvRunningDlg.h"
#include "platform/DialogDriver.h"
#include "tests/support/TestContext.h"

namespace {

using vq::DialogDriver;

constexpr const char* kQuestion = "計算を中断しますか？";
constexpr const char* kPending = "中断処理中です。しばらくお待ちください。";

class RunningDialog : public ::testing::Test {
protected:
    void SetUp() override {
        dlg.Create();
        dlg.Show(0, "計算中");
    }

    vqtest::TestContext ctx;
    KvRunningDlg dlg;
    // Holds on to dlg, so it is declared after it.
    DialogDriver ui{dlg};
};

TEST_F(RunningDialog, ACancelConfirmedDuringAnUpdateStopsThePollingLoop) {
    for (int answer : {vq::IdYes, vq::IdNo}) {
        int pumps = 0;
        // The user presses cancel while the 50th update pumps the window messages.
        ctx.Context().SetPump([&] {
            // The press comes from inside the 50th SetPos, so the TakeCancelRequest that follows
            // in the same step sees it and the loop ends at 50. With No there is no request and it
            // runs to 200.
            if (++pumps == 50) {
                ui.AnswerMessage(kQuestion, answer).Click(vq::IdCancel);
            }
        });
        dlg.Show(0, nullptr);
        int steps = 0;
        for (int i = 1; i <= 200; ++i) {
            // Integer division ends at 200 * 98 / 200 = 98, below 99, where a cancel would close
            // the window without asking.
            dlg.SetPos(i * 98 / 200);
            ++steps;
            if (dlg.TakeCancelRequest()) break;
        }
        EXPECT_EQ(steps, answer == vq::IdYes ? 50 : 200);
        // Equal counts mean one pump for each SetPos and none from Show, which ran with the pump
        // already set.
        EXPECT_EQ(pumps, steps);
        // The pump refers to locals of this round, so it is cleared before they go out of scope.
        ctx.Context().SetPump({});
    }
}

TEST_F(RunningDialog, ShowSetsTheCancelButtonAndForgetsAnOldRequest) {
    EXPECT_EQ(dlg.Title(), "計算中");
    ui.AnswerMessage(kQuestion, vq::IdYes).Click(vq::IdCancel);
    // The request confirmed just above is still uncollected here; Show has to drop it, or the next
    // run would stop at once.
    dlg.Show(1, nullptr);
    EXPECT_FALSE(ui.IsVisible(vq::IdCancel));
    EXPECT_EQ(dlg.Title(), "計算中");  // no title given: kept
    EXPECT_EQ(dlg.TakeCancelRequest(), 0);

    dlg.Show(0, "変換中");
    EXPECT_TRUE(ui.IsVisible(vq::IdCancel));
    EXPECT_TRUE(dlg.IsVisible());
    ui.AnswerMessage(kQuestion, vq::IdYes).Click(vq::IdCancel);
    EXPECT_EQ(dlg.TakeCancelRequest(), 1);
    EXPECT_EQ(dlg.TakeCancelRequest(), 0);
}

TEST_F(RunningDialog, RepeatedPressesWaitAndRaiseThePositionUntilItCloses) {
    // From 97 the two repeated presses give 98 and 99, the position at which a further press
    // closes the window.
    dlg.SetPos(97);
    ui.AnswerMessage(kQuestion, vq::IdYes).Click(vq::IdCancel);
    // The operation does not react: the next press says so and asks again; No keeps the request.
    ui.AnswerMessage(kPending, vq::IdOk).AnswerMessage(kQuestion, vq::IdNo).Click(vq::IdCancel);
    EXPECT_EQ(dlg.GetPos(), 98);
    EXPECT_EQ(ui.Item(KvRunningDlg::kProgressBar).Pos(), 97);  // the bar is not redrawn
    ui.AnswerMessage(kPending, vq::IdOk).AnswerMessage(kQuestion, vq::IdNo).Click(vq::IdCancel);
    EXPECT_EQ(dlg.GetPos(), 99);
    ui.Click(vq::IdCancel);  // at 99 the window just closes, without a question
    EXPECT_FALSE(dlg.IsVisible());
    // Neither the two No answers nor the closing withdraws the request confirmed by the first
    // press.
    EXPECT_EQ(dlg.TakeCancelRequest(), 1);
}

TEST_F(RunningDialog, PositionAndTextReachTheControls) {
    dlg.SetText("[1 / 3] 読み込み中");
    dlg.SetPos(40);
    EXPECT_EQ(ui.Text(KvRunningDlg::kTextLine), "[1 / 3] 読み込み中");
    EXPECT_EQ(ui.Pos(KvRunningDlg::kProgressBar), 40);
    // Past 99, so the click below needs no queued answer.
    dlg.SetPos(100);
    ui.Click(vq::IdCancel);
    EXPECT_FALSE(dlg.IsVisible());
}

TEST(RunningDialogSettings, KeepInFrontComesFromAndGoesToTheSettings) {
    vqtest::TestContext ctx;
    KvParam settings{KvParam::DefaultsOnly{}};
    settings.runFront = 1;
    // The dialog writes back through this pointer: the click on the check box turns runFront from
    // 1 to 0.
    ctx.Context().Provide<KvPanelSettings>(&settings);
    KvRunningDlg dlg;
    dlg.Create();
    DialogDriver ui(dlg);
    EXPECT_EQ(ui.Checked(KvRunningDlg::kKeepInFront), 1);
    EXPECT_TRUE(dlg.IsTopmost());
    ui.Click(KvRunningDlg::kKeepInFront);
    EXPECT_EQ(settings.runFront, 0);
    EXPECT_FALSE(dlg.IsTopmost());
}

TEST(RunningDialogSettings, TheCatalogueRelabelsTheDialogAndWordsTheQuestion) {
    vqtest::TestContext ctx;
    KvRunningDlg plain;
    // Created before a catalogue is provided, so it shows the built-in wording.
    plain.Create();
    EXPECT_EQ(plain.Title(), "計算中．．．");
    EXPECT_EQ(plain.Item(vq::IdCancel).Text(), "強制終了");

    KvMsgCatalog catalog(VARNQUIL_TEST_DATA_DIR);
    ASSERT_TRUE(catalog.IsComplete());
    ctx.Context().Provide<KvMsgSource>(&catalog);
    ctx.Context().ProvideOwned<vq::TextCatalog>(std::make_unique<KvCatalogTexts>());
    KvRunningDlg relabelled;
    relabelled.Create();
    relabelled.Show(0, nullptr);
    EXPECT_EQ(relabelled.Title(), "計算中です");
    DialogDriver ui(relabelled);
    EXPECT_EQ(ui.Text(vq::IdCancel), "中止");
    ui.AnswerMessage("中断しますか？", vq::IdYes).Click(vq::IdCancel);
    EXPECT_EQ(relabelled.TakeCancelRequest(), 1);
}

}  // namespace
