/*
 * Drives the option dialog by simulated edits and clicks and checks what reaches the settings
 * object, the settings file and the controls. The fixture points one KvParam at a file in a
 * temporary data folder, and Open loads a fresh dialog from it. Message boxes and folder choices
 * are queued on the test context before the click that raises them. Saved files are read back into
 * a second KvParam, so a value left only in memory cannot pass for a stored one.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "platform/DialogDriver.h"
#include "platform/FileIo.h"
#include "shell/panels/KvOptionDlg.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using O = KvOptionDlg;
const char kRestart[] = "最大工程数は再起動後、有効となります。";

class KvOptionDlgTest : public ::testing::Test {
protected:
    KvOptionDlgTest() { settings.path = data.File("Varnquil.ini"); }
    // The driver works on dlg itself, so a later LoadFromParam shows through it. Another call
    // replaces the dialog under an earlier driver.
    vq::DialogDriver Open() {
        dlg.emplace();
        dlg->Create();
        dlg->LoadFromParam(settings);
        return vq::DialogDriver(*dlg);
    }
    vqtest::TestContext ctx;
    vqtest::TempFolder registry;
    // Members are built in order, so registry must stay above env, which takes its path.
    vqtest::ScopedEnv env{"VARNQUIL_REGISTRY_DIR", registry.Path()};
    vqtest::TempFolder data;
    KvParam settings{KvParam::DefaultsOnly{}};
    std::optional<O> dlg;
};

TEST_F(KvOptionDlgTest, MaxProcIsStoredRoundedAndAChangeNeedsARestart) {
    auto ui = Open();
    ctx.Messages().Expect(kRestart, vq::IdOk);
    ui.SetText(O::kMaxProc, "150").Click(vq::IdOk);
    EXPECT_EQ(settings.maxProc, 200);
    EXPECT_EQ(ui.Text(O::kMaxProc), "200");
    KvParam saved{KvParam::DefaultsOnly{}};
    ASSERT_EQ(saved.LoadFile(settings.path, true), 1);
    EXPECT_EQ(saved.maxProc, 200);

    // Rounding to the nearest hundred would give 100 here; 120 goes up to 200, as 150 did.
    ui.SetText(O::kMaxProc, "120").Click(vq::IdOk);  // no message: still 200
    EXPECT_EQ(settings.maxProc, 200);
}

TEST_F(KvOptionDlgTest, AnUnappliedEditIsDroppedOnReload) {
    auto ui = Open();
    ui.SetText(O::kDivPolygon, "900");
    dlg->LoadFromParam(settings);
    EXPECT_EQ(ui.Text(O::kDivPolygon), "500");
    EXPECT_EQ(settings.divPolygon, 500);
}

TEST_F(KvOptionDlgTest, AnotherDataFolderWithoutASettingsFile) {
    vqtest::TempFolder other;
    auto ui = Open();
    // Applying 900 first lets the file made in the other folder be told from one holding the
    // default 500.
    ui.SetText(O::kDivPolygon, "900").Click(vq::IdOk);
    ctx.Choosers().ExpectFolder(other.Path());
    ctx.Messages().Expect("初期設定ファイルがありません。現在の設定を保存しますか？", vq::IdYes);
    ui.Click(O::kChooseSystem);
    EXPECT_EQ(ui.Text(O::kSystemFolder), other.Path());
    EXPECT_EQ(settings.path, other.File("Varnquil.ini"));
    KvParam saved{KvParam::DefaultsOnly{}};
    ASSERT_EQ(saved.LoadFile(other.File("Varnquil.ini"), true), 1);
    EXPECT_EQ(saved.divPolygon, 900);
}

TEST_F(KvOptionDlgTest, BackupCopiesAFolderOfMoreThanAThousandFiles) {
    vqtest::TempFolder tools;
    vqtest::TempFolder backup;
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // the copy.
    for (int i = 0; i < 1100; ++i) std::ofstream(tools.File("t" + std::to_string(i) + ".tol")) << i;
    SetSystemFolder(data.Path());
    auto ui = Open();
    ui.SetText(O::kToolFolder, tools.Path()).SetText(O::kBackupFolder, backup.Path());
    ui.SetText(O::kSystemFolder, data.Path());
    const std::string target = backup.File("20261213");
    ctx.Messages().Expect("登録データのバックアップをしますか\nフォルダ [ " + target + " ]",
                          vq::IdYes);
    ctx.Messages().Expect("フォルダ　：　" + target + "\n\t1100 個のファイルを保存しました。",
                          vq::IdOk);
    ui.Click(O::kBackup);
    EXPECT_TRUE(vq::FileExists(target + "/Tool/t1099.tol"));
}

TEST_F(KvOptionDlgTest, EnablingFollowsTheChecks) {
    auto ui = Open();
    EXPECT_FALSE(ui.IsEnabled(O::kErrorTypeNc));
    ui.Click(O::kErrorOut);
    EXPECT_TRUE(ui.IsEnabled(O::kErrorTypeIges));
    EXPECT_TRUE(ui.IsEnabled(O::kToolFolder));
    ui.Click(O::kUseToolFolder);
    EXPECT_FALSE(ui.IsEnabled(O::kChooseTool));
}

}  // namespace
