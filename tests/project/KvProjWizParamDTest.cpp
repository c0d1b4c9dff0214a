// The wizard's parameter dialog: locked on opening, unlocked only by the lock code, and OK
// writing Varnquil.wiz while Cancel leaves record and file alone.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/KvParam.h"
#include "platform/DialogDriver.h"
#include "platform/FileIo.h"
#include "project/KvInputDlg.h"
#include "project/KvProjWizParamD.h"
#include "project/KvWizParam.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using WizD = KvProjWizParamD;

class KvProjWizParamDTest : public ::testing::Test {
protected:
    // This folder is what the dialog later shows as the base folder when no wizard file exists
    // yet.
    KvProjWizParamDTest() : settings_(KvParam::DefaultsOnly{}) { settings_.zmpFolder = "/jobs"; }

    // Answers the password question: the text and OK, or Cancel when nullopt.
    void ExpectAnswer(std::optional<std::string> answer) {
        // The question opens while the start button's click is being handled, so this has to be
        // called before that click. The answer is captured by value because the handler runs after
        // this function has returned.
        ctx_.Dialogs().ExpectModal(KvInputDlg::kTemplateId, [answer](vq::DialogDriver& ask) {
            EXPECT_EQ(ask.Target().Title(), "パスワード入力");
            EXPECT_EQ(ask.Text(KvInputDlg::kPrompt), "編集開始のパスワードを入力してください。");
            if (!answer) {
                // A right code is typed before closing, so the test shows that Cancel counts and
                // not the text left in the field.
                ask.SetText(KvInputDlg::kInput, "wib").Close();
                return;
            }
            ask.SetText(KvInputDlg::kInput, *answer).Click(vq::IdOk);
        });
    }
    // True only when each of the listed edits is read-only and the folder button is disabled; one
    // open field is enough for false.
    static bool Locked(vq::DialogDriver& ui) {
        for (int id : WizD::kLockedEdits) {
            if (!ui.Item(id).HasStyle(vq::ReadOnly)) return false;
        }
        return !ui.IsEnabled(WizD::kChooseBaseFolder);
    }
    bool FileWritten() const { return vq::FileExists(KvWizParam::GetFilePath(data_.Path())); }

    vqtest::TestContext ctx_;
    vqtest::TempFolder data_;
    KvParam settings_;
};

// The rule the table spells out: the answer must begin with the code, written entirely in lower or
// entirely in upper case. Anything may follow, so "wibble" and "WIB-1" unlock, while "Wib", a
// shortened code, a leading space or an empty answer do not.
struct WizLockCase {
    const char* code;  // the setting
    std::optional<std::string> answer;
    bool unlocks;
};

// clang-format off
const WizLockCase kWizLocks[] = {
    {"wib", "wib",        true},
    {"wib", "WIB",        true},
    {"wib", "wibble",     true},
    {"wib", "WIB-1",      true},
    {"wib", "Wib",        false},
    {"wib", "wi",         false},
    {"wib", "",           false},
    {"wib", " wib",       false},
    {"wib", std::nullopt, false},
    {"abc", "wib",        false},
    {"abc", "ABC",        true},
};
// clang-format on

TEST_F(KvProjWizParamDTest, OnlyTheLockCodeInOneCaseUnlocksTheFields) {
    EXPECT_EQ(settings_.wizLockCode, "wib");
    for (const WizLockCase& c : kWizLocks) {
        SCOPED_TRACE(std::string(c.code) + " / " + c.answer.value_or("(cancel)"));
        KvWizParam wiz(settings_, data_.Path());
        WizD dialog(wiz, c.code);
        ctx_.Dialogs().ExpectModal(WizD::kTemplateId, [&](vq::DialogDriver& ui) {
            EXPECT_TRUE(Locked(ui));
            // The driver refuses to type into a read-only edit, as a user could not, and reports
            // it by throwing.
            EXPECT_THROW(ui.SetText(WizD::kCam0TimeCell, "5"), vq::DriverError);
            ExpectAnswer(c.answer);
            ui.Click(WizD::kStartEditing);
            EXPECT_EQ(Locked(ui), !c.unlocks);
            ui.Close();
        });
        dialog.DoModal();
        // Closing the dialog writes nothing, even in the cases that unlocked the fields.
        EXPECT_FALSE(FileWritten());
    }
}

TEST_F(KvProjWizParamDTest, UnlockedEditsGoIntoTheRecordAndTheFileOnOk) {
    KvWizParam wiz(settings_, data_.Path());
    WizD dialog(wiz, settings_.wizLockCode);
    ctx_.Dialogs().ExpectModal(WizD::kTemplateId, [&](vq::DialogDriver& ui) {
        // No wizard file exists yet, so these are the record's starting values, the base folder
        // coming from the settings.
        EXPECT_EQ(ui.Text(WizD::kBaseFolder), "/jobs");
        EXPECT_EQ(ui.Text(WizD::kProjectFolder), "10-Varnquil");
        EXPECT_EQ(ui.Text(WizD::kCam1LenCell), "23");
        ExpectAnswer("WIB");
        ui.Click(WizD::kStartEditing);
        // The folder chooser opens inside the click, so its answer has to be ready beforehand.
        ctx_.Choosers().ExpectFolder("/jobs/2027");
        ui.Click(WizD::kChooseBaseFolder);
        EXPECT_EQ(ui.Text(WizD::kBaseFolder), "/jobs/2027");
        ui.SetText(WizD::kNc1Folder, "12-最適化").SetText(WizD::kCam0TimeCell, "40");
        ui.Click(vq::IdOk);
    });
    EXPECT_EQ(dialog.DoModal(), vq::IdOk);
    EXPECT_EQ(wiz.nc1Fname, "12-最適化");
    EXPECT_EQ(wiz.cam0TimeCell, 40);

    // A second record built from the same data folder can know the new values only from the file,
    // so this proves that they were written and read back, Japanese text included.
    const KvWizParam back(settings_, data_.Path());
    EXPECT_EQ(back.baseFolder, "/jobs/2027");
    EXPECT_EQ(back.nc1Fname, "12-最適化");
    EXPECT_EQ(back.cam0TimeCell, 40);

    // Each opening starts locked again.
    WizD again(wiz, settings_.wizLockCode);
    // The same record with the same code opens locked: unlocking belongs to one opening of the
    // dialog and is not remembered.
    ctx_.Dialogs().ExpectModal(WizD::kTemplateId, [&](vq::DialogDriver& ui) {
        EXPECT_TRUE(Locked(ui));
        ui.Close();
    });
    again.DoModal();
}

TEST_F(KvProjWizParamDTest, OkWhileLockedWritesTheValuesAsTheyWere) {
    KvWizParam wiz(settings_, data_.Path());
    // The value is set in memory only, so finding it in a newly read record shows that OK writes
    // the file even when nothing could be edited.
    wiz.toolFname = "工具";
    WizD dialog(wiz, settings_.wizLockCode);
    ctx_.Dialogs().ExpectModal(WizD::kTemplateId, [](vq::DialogDriver& ui) { ui.Click(vq::IdOk); });
    dialog.DoModal();
    EXPECT_EQ(KvWizParam(settings_, data_.Path()).toolFname, "工具");
}

TEST_F(KvProjWizParamDTest, CancelKeepsTypedValuesOutButAChosenBaseFolderStays) {
    KvWizParam wiz(settings_, data_.Path());
    WizD dialog(wiz, settings_.wizLockCode);
    ctx_.Dialogs().ExpectModal(WizD::kTemplateId, [&](vq::DialogDriver& ui) {
        ExpectAnswer("wib");
        ui.Click(WizD::kStartEditing);
        ctx_.Choosers().ExpectFolder("/elsewhere");
        ui.Click(WizD::kChooseBaseFolder);
        ui.SetText(WizD::kWorkFolder, "changed");
        ui.Close();
    });
    // The chosen folder goes into the record at once, whereas typed text waits in its field until
    // OK. Cancel therefore drops "changed" but leaves "/elsewhere" in memory, and neither reaches
    // the file.
    EXPECT_EQ(dialog.DoModal(), vq::IdCancel);
    EXPECT_EQ(wiz.baseFolder, "/elsewhere");
    EXPECT_EQ(wiz.workFname, "1-MODEL");
    EXPECT_FALSE(FileWritten());
}

TEST_F(KvProjWizParamDTest, AFileThatCannotBeWrittenIsReported) {
    // The data folder is never created, so the write must fail. The message names the full path,
    // and the dialog still ends with OK.
    KvWizParam wiz(settings_, data_.File("missing-folder"));
    WizD dialog(wiz, settings_.wizLockCode);
    ctx_.Dialogs().ExpectModal(WizD::kTemplateId, [](vq::DialogDriver& ui) { ui.Click(vq::IdOk); });
    ctx_.Messages().Expect("ウィザード設定ファイルを書き込めません。\n" + wiz.FilePath(), vq::IdOk);
    EXPECT_EQ(dialog.DoModal(), vq::IdOk);
}

}  // namespace
