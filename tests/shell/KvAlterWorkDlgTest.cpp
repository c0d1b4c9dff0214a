// The reverse-side dialog from the project panel of the real main object: the proposal it makes
// from the work, "作成" writing the turned-over work beside the work file, OK storing the display
// settings, and the refusals and the failed save that change nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "platform/DialogDriver.h"
#include "platform/FileIo.h"
#include "project/KvProject.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/panels/KvAlterWorkDlg.h"
#include "shell/panels/KvProjDlg.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/WithoutWriteRights.h"
#include "tests/support/ZmapText.h"

namespace {

using AD = KvAlterWorkDlg;
using AlterScript = std::function<void(vq::DialogDriver&)>;

// 4 x 2 cells between base 1 and top 6, origin (10, -4).
constexpr char kAlterWork[] = "pitch 2 2\norigin 10 -4\nz 1 1 6\nrows\n5 3 . 6\nj4 . 2 6\n";

constexpr char kAlterNoMachine[] = "加工機ファイル default.mcn 読み込み時にエラーが発生しました。";

class KvAlterWorkDlgTest : public testing::Test {
protected:
    KvAlterWorkDlgTest() {
        f.ctx.Messages().Expect("加工機ファイルが見つかりません。\n[ ./default.mcn ]", vq::IdOk);
        menu = std::make_unique<KvGLMenu>(f.Main(), f.Main().Settings(), KvGLMenuEnv{});
    }
    ~KvAlterWorkDlgTest() override { EXPECT_TRUE(f.ctx.Messages().AllAnswered()); }

    // part.zmp of the folder opened as the work.
    void OpenWork() {
        KvZmap2 work;
        ASSERT_TRUE(vqtest::ReadZmapText(kAlterWork, work));
        ASSERT_EQ(work.Save(f.folder.File("part.zmp")), 1);
        ASSERT_EQ(f.Main().OpenFile(f.folder.File("part.zmp"), true, VarnquilGL::kNoCheck, false),
                  VarnquilGL::kOpenDone);
        ASSERT_EQ(Project().workPath, f.folder.File("part.zmp"));
    }
    // The dialog from the project panel's button, run by the script.
    void Run(const AlterScript& script) {
        f.ctx.Dialogs().ExpectModal(AD::kTemplateId, script);
        KvProjDlg* panel = menu->ProjectPanel();
        // The panel reads the settings' machine, which these tests do without.
        f.ctx.Messages().Expect(kAlterNoMachine, vq::IdOk);
        menu->Activate(panel, true);
        vq::DialogDriver(*panel).Click(KvProjDlg::kReverseSide);
        EXPECT_EQ(f.ctx.Dialogs().ModalsRun().back(), AD::kTemplateId);
    }
    KvProject& Project() { return f.Main().Project(); }

    vqtest::ShellFixture f;
    std::unique_ptr<KvGLMenu> menu;
};

TEST_F(KvAlterWorkDlgTest, CreateWritesTheTurnedWorkAndOkStoresTheDisplay) {
    OpenWork();
    const std::string reverse = f.folder.File("part-R.zmp");
    Run([&](vq::DialogDriver& ui) {
        EXPECT_EQ(ui.Text(AD::kFileName), "part-R");
        EXPECT_EQ(ui.Text(AD::kCentreX), "10");
        EXPECT_EQ(ui.Text(AD::kCentreY), "-4");
        EXPECT_EQ(ui.Text(AD::kCentreZ), "3.5");
        EXPECT_FALSE(ui.IsEnabled(AD::kCentreY));
        EXPECT_EQ(ui.Checked(AD::kMirrorX), 1);
        f.ctx.Messages().Expect(reverse + " を作成しました。", vq::IdOk);
        ui.Click(AD::kCreate);
        EXPECT_EQ(ui.Text(AD::kReverseMap), f.folder.File("part-R-00.zmp"));
        EXPECT_EQ(ui.Checked(AD::kShowReverse), 1);
        ui.SetText(AD::kColour, "3").Click(vq::IdOk);
    });
    KvZmap2 made;
    ASSERT_EQ(made.Load(reverse), 1);
    // Turned about the proposed centre: the stock fills the old height, mirrored from x = 4.
    EXPECT_EQ(vqtest::ZmapText(made),
              "pitch 2 2\norigin 4 -4\nz 1 1 6\nturn 1 10 -4 3.5\nrows\n6 . 6 6\n6 6 . j6\n");
    EXPECT_EQ(Project().alter.zmpFile, f.folder.File("part-R-00.zmp"));
    EXPECT_EQ(Project().alter.view, 1);
    EXPECT_EQ(Project().alter.color, 3);
    // The defaults take the display, never the project's file.
    const KvAlterSettings& defaults = f.Main().Settings().alterSettings;
    EXPECT_EQ(defaults.color, 3);
    EXPECT_EQ(defaults.view, 1);
    EXPECT_TRUE(defaults.zmpFile.empty());
}

// Cancel keeps the settings whatever "作成" proposed.
TEST_F(KvAlterWorkDlgTest, CancelStoresNothing) {
    OpenWork();
    const KvAlterSettings before = Project().alter;
    Run([&](vq::DialogDriver& ui) {
        f.ctx.Messages().Expect(f.folder.File("part-R.zmp") + " を作成しました。", vq::IdOk);
        ui.Click(AD::kCreate).Click(vq::IdCancel);
    });
    EXPECT_EQ(Project().alter, before);
}

// Without a work, without a name, or when the file cannot be written, the dialog says why and
// proposes no reverse-side map.
TEST_F(KvAlterWorkDlgTest, RefusalsAndAFailedSaveChangeNothing) {
    Run([&](vq::DialogDriver& ui) {
        EXPECT_EQ(ui.Text(AD::kFileName), "");
        f.ctx.Messages().Expect("プロジェクトのワークが作成されていません。", vq::IdOk);
        ui.SetText(AD::kFileName, "back").Click(AD::kCreate);
        ui.Click(vq::IdCancel);
    });
    OpenWork();
    Run([&](vq::DialogDriver& ui) {
        f.ctx.Messages().Expect("ファイル名が入力されていません。", vq::IdOk);
        ui.SetText(AD::kFileName, "").Click(AD::kCreate);
        ui.SetText(AD::kFileName, "part-R");
        const std::string output = f.folder.File("part-R.zmp");
        EXPECT_TRUE(vqtest::RunWithoutWriteRights(f.folder.Path(),
                                                  [&] {
                                                      ui.Click(AD::kCreate);
                                                      return ui.Text(AD::kReverseMap).empty() &&
                                                             ui.Checked(AD::kShowReverse) == 0;
                                                  },
                                                  true, {output + " が作成できません。"}));
        EXPECT_FALSE(vq::FileExists(output));
        ui.Click(vq::IdCancel);
    });
    EXPECT_TRUE(Project().alter.zmpFile.empty());
}

}  // namespace
