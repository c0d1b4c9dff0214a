// The options asked before a mirrored-program sheet is read: which controls mirroring enables,
// the three leading characters it insists on, the folder browser, and the settings the check
// boxes and the shank value write.

#include <gtest/gtest.h>

#include <string>

#include "foundation/KvParam.h"
#include "platform/DialogDriver.h"
#include "project/KvMirrorNCDlg.h"
#include "tests/support/TestContext.h"

namespace {

using M = KvMirrorNCDlg;

class KvMirrorNCDlgTest : public ::testing::Test {
protected:
    KvMirrorNCDlgTest() {
        settings.koralToolOw = 0;
        settings.koralLoadAttach = 0;
    }

    vqtest::TestContext ctx;
    KvParam settings{KvParam::DefaultsOnly{}};
    KvMirrorNCDlg dialog{"/jobs/A12/K-100.csv", settings};
};

TEST_F(KvMirrorNCDlgTest, MirroringEnablesItsControlsAndTheChoicesGoIntoTheSettings) {
    ctx.Choosers().ExpectFolder("/jobs/mirrored");
    ctx.Dialogs().ExpectModal(M::kTemplateId, [](vq::DialogDriver& ui) {
        EXPECT_EQ(ui.Text(M::kCsvName), "K-100");
        EXPECT_EQ(ui.Text(M::kFolder), "/jobs/A12/");
        for (int id : {M::kChooseFolder, M::kFolder, M::kManagement, M::kLeading}) {
            EXPECT_FALSE(ui.IsEnabled(id)) << id;
        }
        ui.Click(M::kMirror);
        for (int id : {M::kChooseFolder, M::kFolder, M::kManagement, M::kLeading}) {
            EXPECT_TRUE(ui.IsEnabled(id)) << id;
        }
        ui.Click(M::kChooseFolder);
        EXPECT_EQ(ui.Text(M::kFolder), "/jobs/mirrored");
        ui.SetText(M::kManagement, "M7").SetText(M::kLeading, "KAB");
        ui.Click(M::kToolOverwrite).Click(M::kLoadAttachment).SetText(M::kSlimShank, "0.5");
        ui.Click(vq::IdOk);
    });
    ASSERT_EQ(dialog.DoModal(), vq::IdOk);
    EXPECT_EQ(settings.koralMirrorNc, 1);
    EXPECT_EQ(settings.koralToolOw, 1);
    EXPECT_EQ(settings.koralLoadAttach, 1);
    EXPECT_DOUBLE_EQ(settings.koralSlimShank, 0.5);
    EXPECT_EQ(dialog.folder, "/jobs/mirrored");
    EXPECT_EQ(dialog.management, "M7");
    EXPECT_EQ(dialog.leading, "KAB");
}

// With mirroring the names begin with exactly three bytes as they stand on disk (a Japanese
// character counts two); the dialog stays open until they do.
TEST_F(KvMirrorNCDlgTest, MirroringNeedsThreeLeadingBytes) {
    ctx.Dialogs().ExpectModal(M::kTemplateId, [](vq::DialogDriver& ui) {
        ui.Click(M::kMirror);
        for (const char* refused : {"AB", "ABCD", "アイ"}) {
            ui.SetText(M::kLeading, refused);
            ui.AnswerMessage(M::kLeadingLengthText, vq::IdOk).Click(vq::IdOk);
            EXPECT_FALSE(ui.HasEnded()) << refused;
        }
        ui.SetText(M::kLeading, "アB").Click(vq::IdOk);
    });
    ASSERT_EQ(dialog.DoModal(), vq::IdOk);
    EXPECT_EQ(dialog.leading, "アB");
}

TEST_F(KvMirrorNCDlgTest, WithoutMirroringAnyLeadingTextIsTakenAndCancelEndsWithCancel) {
    ctx.Dialogs().ExpectModal(M::kTemplateId, [](vq::DialogDriver& ui) { ui.Click(vq::IdOk); });
    EXPECT_EQ(dialog.DoModal(), vq::IdOk);
    EXPECT_EQ(settings.koralMirrorNc, 0);

    KvMirrorNCDlg cancelled("/jobs/A12/K-100.csv", settings);
    ctx.Dialogs().ExpectModal(
        M::kTemplateId, [](vq::DialogDriver& ui) { ui.Click(M::kMirror).Click(vq::IdCancel); });
    EXPECT_EQ(cancelled.DoModal(), vq::IdCancel);
}

}  // namespace
