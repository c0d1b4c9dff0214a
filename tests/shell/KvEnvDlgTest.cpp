// The environment window: its tabs, closing, the general page's colour buttons, programs,
// folders and mouse assignment, and the window opened from the dialog manager's menu.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "foundation/KvMaterialTable.h"
#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "platform/DialogDriver.h"
#include "platform/FileIo.h"
#include "platform/TextCatalog.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvEnvDlg.h"
#include "shell/panels/KvOptionMouseDlg.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using E = KvEnvDlg;
using O = KvOptionDlg;

class KvEnvDlgTest : public ::testing::Test {
protected:
    // The settings path points to a file that does not exist yet, so a test can tell whether
    // anything wrote it. The body runs after the member initialisers, so the registry variable is
    // already redirected when SetSystemFolder is called.
    KvEnvDlgTest() {
        settings.path = data.File("Varnquil.ini");
        settings.toolFolder = tools.Path();
        SetSystemFolder(data.Path());
    }
    // Builds the window from the settings as they stand at the call, so a test that needs special
    // values sets them first. The reference is good until the next Open or the end of the fixture.
    E& Open() {
        KvEnvDlgEnv env;
        env.mainProgram = data.File("Varnquil");
        env.pump = [] {};
        // Notes the folder at the moment of the call, which proves that the settings were changed
        // before the tools were reloaded, not after.
        env.hooks.reloadTools = [this] {
            ++toolReloads;
            reloadedFrom = settings.toolFolder;
        };
        env.hooks.redisplay = [this] { ++redisplays; };
        window = std::make_unique<E>(settings, materials, std::move(env));
        window->Create();
        return *window;
    }
    // Makes a small script in the data folder with the execute permission that the viewer check
    // asks for.
    std::string MakeProgram(const std::string& name) {
        const std::string path = data.File(name);
        std::ofstream(path) << "#!/bin/sh\n";
        ::chmod(path.c_str(), 0755);
        return path;
    }

    vqtest::TestContext ctx;
    vqtest::TempFolder registry;
    // Follows the folder whose path it takes; in reverse order of destruction it also goes before
    // that folder does.
    vqtest::ScopedEnv env{"VARNQUIL_REGISTRY_DIR", registry.Path()};
    vqtest::TempFolder data;
    vqtest::TempFolder tools;
    KvParam settings{KvParam::DefaultsOnly{}};
    KvMaterialTable materials;
    // Declared after settings and materials, which the window is built with, so it is destroyed
    // before them.
    std::unique_ptr<E> window;
    int toolReloads = 0;
    std::string reloadedFrom;
    int redisplays = 0;
};

TEST_F(KvEnvDlgTest, TabsShowOnePageAndClosingDropsWhatWasNotApplied) {
    E& w = Open();
    vq::DialogDriver ui(w);
    EXPECT_EQ(ui.Items(E::kTabs),
              (std::vector<std::string>{"動作環境", "最適化設定", "材質登録", "オプション"}));
    EXPECT_EQ(ui.Selection(E::kTabs), 0);
    EXPECT_TRUE(w.GeneralPage().IsVisible());
    EXPECT_FALSE(w.CalcPage().IsVisible());

    // Typed but not applied: this 900 and the 60 below must be gone once the window closes.
    vq::DialogDriver(w.GeneralPage()).SetText(O::kDivPolygon, "900");
    ui.Select(E::kTabs, E::kCalcPage);
    EXPECT_TRUE(w.CalcPage().IsVisible());
    EXPECT_FALSE(w.GeneralPage().IsVisible());
    vq::DialogDriver(w.CalcPage()).SetText(KvOptionCalcD::kEdgeAng, "60");
    ui.Select(E::kTabs, E::kMaterialPage);
    // The material page has a vq::IdOk of its own, which takes the entry at once; the window's
    // button with the same id, clicked below, closes.
    vq::DialogDriver(w.MaterialPage())
        .SetText(KvMaterialDlg::kName, "S50C")
        .SetText(KvMaterialDlg::kSpin, "0.5")
        .Click(vq::IdOk);

    ui.Click(vq::IdOk);
    EXPECT_FALSE(w.IsVisible());
    // Closing puts the stored values back into the controls, so reopening would not show abandoned
    // edits.
    EXPECT_EQ(w.GeneralPage().Item(O::kDivPolygon).Text(), "500");
    EXPECT_EQ(w.CalcPage().Item(KvOptionCalcD::kEdgeAng).Text(), "75");
    EXPECT_EQ(settings.divPolygon, 500);
    EXPECT_FALSE(vq::FileExists(settings.path)) << "closing writes no settings";
    // The material edits are kept in the tool folder's material file.
    KvMaterialTable saved;
    ASSERT_EQ(saved.LoadDefaultFile(tools.Path()), 1);
    ASSERT_TRUE(saved.FindRatios("S50C"));
    EXPECT_EQ((*saved.FindRatios("S50C"))[KvMaterialEntry::kSpin], 0.5);
    EXPECT_EQ(w.CurrentPage(), E::kMaterialPage) << "the page stays as the user left it";
}

TEST_F(KvEnvDlgTest, ADataFolderWithSettingsReloadsEveryPageAndTheToolsFollowIt) {
    vqtest::TempFolder other;
    KvParam there{KvParam::DefaultsOnly{}};
    // These values differ from the ones the window opens with, so seeing them on the other pages
    // proves that those pages were loaded again.
    there.edgeAng = 60;
    there.transSrf = 2.5;
    there.useToolF = 0;
    // A decoy: if the folder key of the loaded file were taken over, this path would show up in
    // the checks below.
    there.toolFolder = "/elsewhere";
    ASSERT_EQ(there.WriteFile(other.File("Varnquil.ini")), 1);
    E& w = Open();
    vq::DialogDriver general(w.GeneralPage());

    // The answers are queued before the click because the chooser and the question run inside it.
    ctx.Choosers().ExpectFolder(other.Path());
    ctx.Messages().Expect("工具データを読み込みますか？", vq::IdYes);
    general.Click(O::kChooseSystem);
    EXPECT_EQ(w.CalcPage().Item(KvOptionCalcD::kEdgeAng).Text(), "60");
    EXPECT_EQ(w.OptionPage().Item(KvOptionSet::kTransSrf).Text(), "2.5");
    // Without a tool folder of its own the tool folder is the data folder, not the file's.
    EXPECT_EQ(general.Text(O::kToolFolder), other.Path());
    EXPECT_EQ(settings.toolFolder, other.Path());
    EXPECT_EQ(toolReloads, 1);
    EXPECT_EQ(reloadedFrom, other.Path());
    EXPECT_GT(redisplays, 0);

    // Answered No, only the edit changes.
    vqtest::TempFolder third;
    ctx.Choosers().ExpectFolder(third.Path());
    // The third folder has no settings file, so a question about saving comes before the one about
    // the tools.
    ctx.Messages().Expect("初期設定ファイルがありません。現在の設定を保存しますか？", vq::IdNo);
    ctx.Messages().Expect("工具データを読み込みますか？", vq::IdNo);
    general.Click(O::kChooseSystem);
    EXPECT_EQ(general.Text(O::kToolFolder), third.Path());
    // The edit and the settings now differ on purpose: No leaves the stored tool folder, and the
    // tools in use, at the previous choice.
    EXPECT_EQ(settings.toolFolder, other.Path());
    EXPECT_EQ(toolReloads, 1);
}

TEST_F(KvEnvDlgTest, ChoosingTheToolFolderReloadsTheToolsOnlyOnYes) {
    vqtest::TempFolder other;
    E& w = Open();
    vq::DialogDriver general(w.GeneralPage());
    // An unrelated edit, left unapplied, to find out how much of the page a Yes stores.
    general.SetText(O::kDivPolygon, "800");
    ctx.Choosers().ExpectFolder(other.Path());
    ctx.Messages().Expect("工具データを読み込みますか？", vq::IdNo);
    general.Click(O::kChooseTool);
    EXPECT_EQ(general.Text(O::kToolFolder), other.Path());
    EXPECT_EQ(toolReloads, 0);
    // After No the chosen folder is only text on the page.
    EXPECT_EQ(settings.toolFolder, tools.Path());

    // The same folder is chosen again: the question returns although the edit already shows that
    // path.
    ctx.Choosers().ExpectFolder(other.Path());
    ctx.Messages().Expect("工具データを読み込みますか？", vq::IdYes);
    general.Click(O::kChooseTool);
    EXPECT_EQ(reloadedFrom, other.Path());
    EXPECT_EQ(settings.divPolygon, 800) << "the whole page is stored";
    EXPECT_FALSE(vq::FileExists(settings.path)) << "without writing the file";
}

TEST_F(KvEnvDlgTest, ColourButtonsStartOnTheStoredColourAndStoreWithApply) {
    E& w = Open();
    KvOptionDlg& page = w.GeneralPage();
    vq::DialogDriver general(page);
    EXPECT_TRUE(page.Item(O::kBgColor).HasStyle(vq::OwnerDraw));
    EXPECT_EQ(page.ButtonColor(O::kBgColor), 0x606060u);

    ctx.Choosers().ExpectColor(0x00FF00);
    general.Click(O::kBgColor);
    EXPECT_EQ(page.ButtonColor(O::kBgColor), 0x00FF00u);
    // The choice lives in the page until it is applied; settings keep the old colour.
    EXPECT_EQ(settings.bgColor, 0x606060);
    // Again: the chooser starts on the stored colour; cancelling keeps the chosen one.
    ctx.Choosers().ExpectColor(std::nullopt);
    general.Click(O::kBgColor);
    // Request 1 is the second one, counted from 0. It starts on the stored 0x606060, not on the
    // green already shown on the button.
    EXPECT_EQ(ctx.Choosers().ColorRequests().at(1).initial, 0x606060u);
    EXPECT_EQ(page.ButtonColor(O::kBgColor), 0x00FF00u);

    ctx.Choosers().ExpectColor(0x0000FF);
    // The button colour brings a notice of its own, which the background colour did not.
    ctx.Messages().Expect(O::kButtonColorRestartText, vq::IdOk);
    general.Click(O::kBtnColor);

    // On the general page vq::IdOk applies: it copies the page to the settings and writes the
    // file, which is read back below.
    general.Click(vq::IdOk);
    EXPECT_EQ(settings.bgColor, 0x00FF00);
    EXPECT_EQ(settings.btnColor, 0x0000FF);
    KvParam saved{KvParam::DefaultsOnly{}};
    ASSERT_EQ(saved.LoadFile(settings.path, true), 1);
    EXPECT_EQ(saved.bgColor, 0x00FF00);

    // A colour chosen but not applied is dropped by the next load.
    ctx.Choosers().ExpectColor(0x123456);
    general.Click(O::kCadColor);
    // Loading replaces the pending colour with the stored one, here still the default white.
    w.LoadPages(settings);
    EXPECT_EQ(page.ButtonColor(O::kCadColor), 0xFFFFFFu);
}

TEST_F(KvEnvDlgTest, OnlyAnExecutableFileBecomesTheReportViewer) {
    E& w = Open();
    vq::DialogDriver general(w.GeneralPage());
    EXPECT_EQ(general.Text(O::kTextProg), "");
    const std::string text = data.File("notes.txt");
    // Created without execute permission, so the file exists but cannot serve as the viewer.
    std::ofstream(text) << "x";
    ctx.Choosers().ExpectFiles({text});
    ctx.Messages().Expect("プログラム (" + text + ") が実行できません。", vq::IdOk);
    general.Click(O::kChooseProgram);
    EXPECT_EQ(general.Text(O::kTextProg), "");
    EXPECT_EQ(ctx.Choosers().FileRequests().at(0).filter,
              "Exe File (*.exe)|*.exe|All Files (*.*)|*.*|");

    const std::string viewer = MakeProgram("viewer");
    ctx.Choosers().ExpectFiles({viewer});
    general.Click(O::kChooseProgram);
    EXPECT_EQ(general.Text(O::kTextProg), viewer);
    general.Click(vq::IdOk);
    EXPECT_EQ(settings.textProg, viewer);

    // A path typed in is held to the same rule, and nothing is stored.
    general.SetText(O::kTextProg, text).SetText(O::kDivPolygon, "900");
    ctx.Messages().Expect("プログラム (" + text + ") が実行できません。", vq::IdOk);
    general.Click(vq::IdOk);
    EXPECT_EQ(settings.textProg, viewer);
    EXPECT_EQ(settings.divPolygon, 500);
}

TEST_F(KvEnvDlgTest, ADuplicateMouseAssignmentIsRefusedAndTheCustomOneStoredStraightAway) {
    using M = KvOptionMouseDlg;
    // Each value is a modifier (0, 1, 2 or 4) plus a button (256, 512 or 1024). Zoom starts as 0 +
    // 256 and pan as 1 + 256, so giving zoom modifier 1 makes both 257 and is refused. Moving zoom
    // to the second button gives 1 + 512 = 513, which is unique.
    settings.mouseStatus1 = 256;
    settings.mouseStatus2 = 1 + 256;
    settings.mouseStatus3 = 2 + 256;
    settings.mouseStatus4 = 4 + 256;
    settings.mouseStatus5 = 1024;
    E& w = Open();
    vq::DialogDriver general(w.GeneralPage());
    // The script is handed over before the click that opens the modal window, since that click
    // returns only after the window has ended.
    ctx.Dialogs().ExpectModal(M::kTemplateId, [](vq::DialogDriver& mouse) {
        // Zoom takes pan's Shift with the left button.
        mouse.Select(M::kFirstModifier, 1);
        mouse.AnswerMessage("同じ操作の機能があります。", vq::IdOk).Click(vq::IdOk);
        // The refusal keeps the window open, so the user can correct the assignment instead of
        // entering it again.
        EXPECT_FALSE(mouse.HasEnded());
        mouse.Select(M::kFirstButton, 1).Click(vq::IdOk);
    });
    general.Click(O::kMouseCustom);
    // The assignment is stored when the mouse window ends, without an apply on the page; only the
    // mode waits for that.
    EXPECT_EQ(settings.mouseStatus1, 1 + 512);
    EXPECT_EQ(settings.mouseStatus2, 1 + 256);
    EXPECT_EQ(general.Checked(O::kMouseUser), 1);
    EXPECT_EQ(settings.mouseMode, 0) << "the mode waits for 更新";
    general.Click(vq::IdOk);
    EXPECT_EQ(settings.mouseMode, 2);
}

TEST_F(KvEnvDlgTest, TheCatalogueRelabelsTheWindowAndItsPages) {
    ctx.Context().ProvideOwned<vq::TextCatalog>(
        std::make_unique<vq::FunctionCatalog>([](std::string_view group, std::string_view member) {
            return std::string(group) + "/" + std::string(member);
        }));
    E& w = Open();
    EXPECT_EQ(
        w.Item(E::kTabs).Items(),
        (std::vector<std::string>{"PARAM-BASE-DLG/TAB-COMMON", "PARAM-BASE-DLG/TAB-CALC",
                                  "PARAM-BASE-DLG/TAB-MATERIAL", "PARAM-BASE-DLG/TAB-OPTION"}));
    EXPECT_EQ(w.Item(vq::IdOk).Text(), "COMMON/CLOSE");
    EXPECT_EQ(w.GeneralPage().Item(2144).Text(), "PARAM-COMMON-DLG/BG-COLOR");
    EXPECT_EQ(w.GeneralPage().Item(O::kChooseSystem).Text(), "COMMON/SYSTEM");
    EXPECT_EQ(w.CalcPage().Item(2133).Text(), "COMMON/FEED");
    EXPECT_EQ(w.CalcPage().Item(KvOptionCalcD::kLimitClear).Text(), "PARAM-CALC-DLG/PROJ-AUTOSAVE");
    EXPECT_EQ(w.OptionPage().Item(KvOptionSet::kChooseProgram).Text(), "PARAM-COMMON-DLG/PROGRAM");
    EXPECT_EQ(w.MaterialPage().Item(vq::IdCancel).Text(), "MATERIAL-DLG/DELETE");
    // Column 1 is the second one, counted from 0.
    EXPECT_EQ(w.MaterialPage().Item(KvMaterialDlg::kList).Columns()[1].header,
              "MATERIAL-DLG/FEED-RATIO");
}

// The window from the dialog manager's menu: loaded from the settings as they are now and
// shown on its first tab.
TEST(KvEnvDlgMenuTest, TheMenuOpensTheWindowOnItsFirstTab) {
    vqtest::ShellFixture f;
    // Queued before the menu is built, because its constructor already looks for the machine file.
    f.ctx.Messages().Expect("加工機ファイルが見つかりません。\n[ ./default.mcn ]", vq::IdOk);
    KvGLMenu menu(f.Main(), f.Main().Settings(), {});
    ASSERT_TRUE(menu.IsCommandEnabled(KvCmd::kEnvironment));
    auto* window = dynamic_cast<KvEnvDlg*>(menu.Panel(KvPanel::kEnvironment));
    ASSERT_NE(window, nullptr);
    // Changed after the panel exists, so finding 700 in the edit proves that the page is loaded on
    // opening and not just on construction.
    f.Main().Settings().divPolygon = 700;

    menu.OnMenuCommand(KvCmd::kEnvironment);
    EXPECT_EQ(menu.Active(), window);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(window->Item(KvEnvDlg::kTabs).Selection(), 0);
    EXPECT_TRUE(window->GeneralPage().IsVisible());
    EXPECT_FALSE(window->OptionPage().IsVisible());
    EXPECT_EQ(window->GeneralPage().Item(O::kDivPolygon).Text(), "700");
}

// "工具・加工機" answered Yes: the run's tool library is read from the chosen folder.
TEST(KvEnvDlgMenuTest, AnotherToolFolderReloadsTheRunsTools) {
    vqtest::ShellFixture f;
    vqtest::TempFolder tools;
    const auto library =
        vq::ReadWholeFile(std::string(VARNQUIL_TEST_DATA_DIR) + "/../../tooling/data/Varnquil.tld");
    // Stops the test if the library cannot be read; the next line dereferences the result.
    ASSERT_TRUE(library);
    ASSERT_TRUE(vq::WriteFileAtomically(tools.File("Varnquil.tld"), *library));
    f.ctx.Messages().Expect("加工機ファイルが見つかりません。\n[ ./default.mcn ]", vq::IdOk);
    KvGLMenu menu(f.Main(), f.Main().Settings(), {});
    // Taken before the reload, as the final check is relative: the test needs the library to hold
    // more tools than the run started with, not a fixed number.
    const int before = f.Main().Tools().Count();
    menu.OnMenuCommand(KvCmd::kEnvironment);
    auto* window = dynamic_cast<KvEnvDlg*>(menu.Panel(KvPanel::kEnvironment));
    ASSERT_NE(window, nullptr);

    f.ctx.Choosers().ExpectFolder(tools.Path());
    f.ctx.Messages().Expect("工具データを読み込みますか？", vq::IdYes);
    vq::DialogDriver(window->GeneralPage()).Click(O::kChooseTool);
    EXPECT_EQ(f.Main().Settings().toolFolder, tools.Path());
    // The path shows where the tools came from, which a higher count alone would not.
    EXPECT_EQ(f.Main().Tools().FilePath(), tools.File("Varnquil.tld"));
    EXPECT_GT(f.Main().Tools().Count(), before);
}

}  // namespace
