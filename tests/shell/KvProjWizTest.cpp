// The project wizard on the dialog manager, driven as a user drives it: the wizard command, the
// four pages with what each asks before it is left, and the flags that make the next run take
// a shape or the sheet again.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "platform/DialogDriver.h"
#include "platform/FileIo.h"
#include "project/KvProjWizParamD.h"
#include "project/KvProject.h"
#include "project/KvWizParam.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvProjWiz.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

using W = KvProjWiz;
using P0 = KvProjWizP0;
using P1 = KvProjWizP1;
using P2 = KvProjWizP2;
using P3 = KvProjWizP3;

constexpr char kNoWorkFolder[] = "作業フォルダが指定されていません。";
constexpr char kSameFolders[] =
    "NC フォルダと保存フォルダが同じです。変更しますか。\n[いいえ]　：　後で変更する。";
constexpr char kNoSheet[] =
    "加工指示書が指定されていません。指定しますか。\n[いいえ]　：　後で指定する。";
constexpr char kNoWorkShape[] =
    "加工前形状が指定されていません。指定しますか。\n[いいえ]　：　後で指定する。";

// A main object whose tool folder holds the settings' machine and a tool table of two
// materials, the dialog manager over it, and the wizard opened through its command.
class KvProjWizTest : public testing::Test {
protected:
    KvProjWizTest() {
        KvParam& settings = f.Main().Settings();
        for (const char* folder : {"tools", "work", "data", "jobs"}) {
            std::filesystem::create_directory(f.folder.File(folder));
        }
        EXPECT_EQ(SetSystemFolder(f.folder.File("data")), 1);
        settings.toolFolder = f.folder.File("tools");
        settings.zmpFolder = f.folder.File("work");
        settings.machineFile = "mill.mcn";
        KvMachineSettings machine;
        EXPECT_EQ(machine.SaveFile(f.folder.File("tools/mill.mcn")), 1);
        f.Write("tools/ToolTable.csv",
                {"MATERIAL", "1,S50C", "2,FC250", "TOOL", "D10,-1,FLAT10", "D10R,S50C,BALL10R"});
        menu = std::make_unique<KvGLMenu>(f.Main(), settings, KvGLMenuEnv{});
        menu->OnMenuCommand(KvCmd::kWizard);
    }

    W& Wizard() { return dynamic_cast<W&>(*menu->Panel(KvPanel::kWizard)); }
    vq::DialogDriver PageUi(int index) { return vq::DialogDriver(Wizard().Page(index)); }
    KvWizParam& Record() { return Wizard().Record(); }

    // Page 0 left for page 2 with the job folder chosen (the project is made there).
    void ToPageTwo(const std::string& job) {
        std::filesystem::create_directories(job);
        f.ctx.Choosers().ExpectFolder(job);
        PageUi(0).Click(P0::kChooseWorkFolder).Click(vq::IdOk);
        f.ctx.Messages().Expect(kNoWorkShape, vq::IdNo);
        PageUi(1).Click(vq::IdOk);
        ASSERT_EQ(Wizard().ShownPage(), 2);
    }

    vqtest::ShellFixture f;
    std::unique_ptr<KvGLMenu> menu;
};

TEST_F(KvProjWizTest, TheCommandShowsTheFirstPageOfTheFourTabs) {
    EXPECT_TRUE(menu->IsCommandEnabled(KvCmd::kWizard));
    ASSERT_EQ(menu->Active(), &Wizard());
    EXPECT_EQ(Wizard().Title(), "新規プロジェクト");
    vq::DialogDriver ui(Wizard());
    EXPECT_EQ(ui.Items(W::kTabs), (std::vector<std::string>{"フォルダ指定", "STL 読み込み",
                                                            "NC 入出力", "実行・確認"}));
    EXPECT_EQ(Wizard().ShownPage(), 0);
    EXPECT_EQ(ui.Selection(W::kTabs), 0);
    for (int n = 0; n < W::kPageCount; ++n) {
        EXPECT_EQ(Wizard().Page(n).IsVisible(), n == 0) << n;
        EXPECT_EQ(Wizard().Page(n).TemplateId(), 250 + n);
    }
}

// Without a work folder there is no job: neither "次へ" nor a tab leaves the first page.
TEST_F(KvProjWizTest, TheFirstPageStaysWithoutAWorkFolder) {
    f.ctx.Messages().Expect(kNoWorkFolder, vq::IdOk);
    PageUi(0).Click(vq::IdOk);
    EXPECT_EQ(Wizard().ShownPage(), 0);
    f.ctx.Messages().Expect(kNoWorkFolder, vq::IdOk);
    vq::DialogDriver(Wizard()).Select(W::kTabs, 3);
    EXPECT_EQ(Wizard().ShownPage(), 0);
    EXPECT_EQ(vq::DialogDriver(Wizard()).Selection(W::kTabs), 0) << "the tab goes back";
    EXPECT_TRUE(f.Main().Project().GetPath().empty());
}

TEST_F(KvProjWizTest, AChosenWorkFolderNamesTheNcAndSaveFoldersAndTheWorkMap) {
    const std::string job = f.folder.File("jobs/A12");
    std::filesystem::create_directories(job);
    f.ctx.Choosers().ExpectFolder(job);
    PageUi(0).Click(P0::kChooseWorkFolder);
    // The browser starts in the base folder, the work folder of the settings while none is set.
    EXPECT_EQ(f.ctx.Choosers().FolderRequests().at(0).initialFolder, f.folder.File("work"));
    EXPECT_EQ(PageUi(0).Text(P0::kWorkFolder), job);
    EXPECT_EQ(PageUi(2).Text(P2::kNcFolder), job + "/2-NC");
    EXPECT_EQ(PageUi(2).Text(P2::kSaveFolder), job + "/12-NC");
    EXPECT_EQ(PageUi(1).Text(P1::kWorkMapName), "A12");
    EXPECT_EQ(PageUi(1).Text(P1::kProductMapName), "PRODUCT");

    // Leaving the page puts the project into the job's folder.
    PageUi(0).Click(vq::IdOk);
    EXPECT_EQ(Wizard().ShownPage(), 1);
    EXPECT_EQ(f.Main().Project().GetPath(), job + "/10-Varnquil/A12.prj");
    EXPECT_TRUE(vq::FileExists(job + "/10-Varnquil/A12.prj"));
}

TEST_F(KvProjWizTest, TheParametersButtonRunsTheLockedParameterDialog) {
    f.ctx.Dialogs().ExpectModal(KvProjWizParamD::kTemplateId, [](vq::DialogDriver& ui) {
        EXPECT_EQ(ui.Text(KvProjWizParamD::kNc0Folder), "2-NC");
        EXPECT_FALSE(ui.IsEnabled(KvProjWizParamD::kChooseBaseFolder));
        ui.Close();
    });
    PageUi(0).Click(P0::kParameters);
    EXPECT_TRUE(f.ctx.Dialogs().AllRun());
    EXPECT_EQ(Wizard().GetModalChild(), 0);
}

TEST_F(KvProjWizTest, LeavingTheSheetPageAsksForEachMissingOrEqualFolderInTurn) {
    ToPageTwo(f.folder.File("jobs/A12"));
    vq::DialogDriver ui = PageUi(2);
    ui.SetText(P2::kSaveFolder, ui.Text(P2::kNcFolder));
    // Yes: the user changes them now, the page stays.
    f.ctx.Messages().Expect(kSameFolders, vq::IdYes);
    ui.Click(vq::IdOk);
    EXPECT_EQ(Wizard().ShownPage(), 2);
    EXPECT_TRUE(f.ctx.Messages().AllAnswered());
    // No to each: the next question, then the page is left.
    f.ctx.Messages().Expect(kSameFolders, vq::IdNo);
    f.ctx.Messages().Expect(kNoSheet, vq::IdNo);
    ui.Click(vq::IdOk);
    EXPECT_EQ(Wizard().ShownPage(), 3);
    EXPECT_EQ(f.Main().Project().wizard.saveFolder, Record().ncFolder) << "kept in the project";
}

// The sheet-loaded flag stands for the sheet read with the material, type and NC folder of the
// time: changing any of them makes the next run read the sheet again.
TEST_F(KvProjWizTest, ChangingWhatTheSheetIsReadWithClearsTheLoadedFlag) {
    ToPageTwo(f.folder.File("jobs/A12"));
    vq::DialogDriver ui = PageUi(2);
    EXPECT_EQ(ui.Items(P2::kMaterial), (std::vector<std::string>{"1 : S50C", "2 : FC250"}));
    EXPECT_EQ(ui.Selection(P2::kMaterial), -1) << "no material chosen yet";
    const std::string other = f.folder.File("jobs/other-nc");
    std::filesystem::create_directories(other);
    const struct {
        const char* change;
        std::function<void()> act;
    } changes[] = {
        {"material", [&] { ui.Select(P2::kMaterial, 1); }},
        {"sheet type", [&] { ui.Click(P2::kStructureSheet); }},
        {"NC folder",
         [&] {
             f.ctx.Choosers().ExpectFolder(other);
             ui.Click(P2::kChooseNcFolder);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        Record().sheetLoaded = 1;
        Wizard().RefreshPages();
        EXPECT_EQ(ui.Checked(P2::kSheetLoaded), 1);
        c.act();
        EXPECT_EQ(Record().sheetLoaded, 0);
        EXPECT_EQ(ui.Checked(P2::kSheetLoaded), 0);
    }
    EXPECT_EQ(Record().workType, 2);
    EXPECT_EQ(Record().xlsType, 1);
    EXPECT_EQ(Record().ncFolder, other);
    // Structure-part sheets name no tools: the material is not asked for.
    EXPECT_FALSE(ui.IsEnabled(P2::kMaterial));
    ui.Click(P2::kShapeSheet);
    EXPECT_TRUE(ui.IsEnabled(P2::kMaterial));
    EXPECT_EQ(ui.Selection(P2::kMaterial), 1);
    // The save folder is not read with the sheet.
    Record().sheetLoaded = 1;
    Wizard().RefreshPages();
    f.ctx.Choosers().ExpectFolder(other);
    ui.Click(P2::kChooseSaveFolder);
    EXPECT_EQ(Record().sheetLoaded, 1);
}

// A shape converted with one shift is converted again once the shift changed, by its edits or
// by its switch, also when the switch was clicked before the page was left.
TEST_F(KvProjWizTest, AChangedShiftMakesTheShapeConvertAgain) {
    const std::string job = f.folder.File("jobs/A12");
    std::filesystem::create_directories(job);
    f.ctx.Choosers().ExpectFolder(job);
    PageUi(0).Click(P0::kChooseWorkFolder).Click(vq::IdOk);
    vq::DialogDriver ui = PageUi(1);
    EXPECT_FALSE(ui.IsEnabled(P1::kWorkShiftX)) << "no shift while the switch is off";
    Record().work.path = job + "/work.stl";
    Record().work.converted = 1;
    Record().product.path = job + "/product.stl";
    Record().product.converted = 1;
    Wizard().RefreshPages();
    ui.Click(P1::kWorkShift).SetText(P1::kWorkShiftZ, "5");
    EXPECT_TRUE(ui.IsEnabled(P1::kWorkShiftX));
    ui.Click(vq::IdOk);
    ASSERT_EQ(Wizard().ShownPage(), 2);
    EXPECT_EQ(Record().work.converted, 0);
    EXPECT_EQ(Record().product.converted, 1) << "the product did not move";
    EXPECT_EQ(f.Main().Project().wizard.transWork1, 0);

    // Back on the page, nothing changed: the flag set by a conversion stays.
    Record().work.converted = 1;
    Wizard().RefreshPages();
    f.ctx.Messages().Expect(kNoSheet, vq::IdNo);
    vq::DialogDriver(Wizard()).Select(W::kTabs, 1);
    ASSERT_EQ(Wizard().ShownPage(), 1);
    ui.Click(vq::IdOk);
    EXPECT_EQ(Record().work.converted, 1);
}

// The comparison needs both shapes in the job's Z-maps: without them it is not run at all, and
// the shapes' page comes up.
TEST_F(KvProjWizTest, TheComparisonWaitsForBothShapes) {
    ToPageTwo(f.folder.File("jobs/A12"));
    f.ctx.Messages().Expect(kNoSheet, vq::IdNo);
    PageUi(2).Click(vq::IdOk);
    ASSERT_EQ(Wizard().ShownPage(), 3);
    Record().work.converted = 1;
    Wizard().RefreshPages();
    f.ctx.Messages().Expect("加工前形状・製品形状が読み込まれていません。", vq::IdOk);
    PageUi(3).Click(P3::kCompare);  // a comparison run would show its own box
    EXPECT_EQ(Wizard().ShownPage(), 1);
}

// "次プロジェクト" ends the job once the user lets the project go; "終了" keeps the job in the
// project and closes the wizard.
TEST_F(KvProjWizTest, TheNextProjectClearsTheJobAndFinishKeepsIt) {
    const std::string job = f.folder.File("jobs/A12");
    ToPageTwo(job);
    f.ctx.Messages().Expect(kNoSheet, vq::IdNo);
    PageUi(2).Click(vq::IdOk);
    constexpr char kClose[] = "現在のプロジェクトを閉じて良いですか\n[いいえ]　：　項目の編集";
    f.ctx.Messages().Expect(kClose, vq::IdNo);
    PageUi(3).Click(P3::kNextProject);
    EXPECT_EQ(Wizard().ShownPage(), 0);
    EXPECT_EQ(Record().workFolder, job) << "the job stays for editing";

    f.ctx.Messages().Expect(kClose, vq::IdYes);
    vq::DialogDriver(Wizard()).Select(W::kTabs, 3);
    PageUi(3).Click(P3::kNextProject);
    EXPECT_EQ(Wizard().ShownPage(), 0);
    EXPECT_TRUE(Record().workFolder.empty());
    EXPECT_TRUE(Record().ncFolder.empty());
    EXPECT_TRUE(f.Main().Project().GetPath().empty());
    EXPECT_EQ(Record().work1Name, "PRODUCT") << "the settings stay";

    // A new job on the run page, then "終了": the project keeps it.
    f.ctx.Choosers().ExpectFolder(job);
    PageUi(0).Click(P0::kChooseWorkFolder);
    Wizard().SelectPage(3, false);
    PageUi(3).Click(P3::kFinish);
    EXPECT_EQ(menu->Active(), nullptr);
    EXPECT_FALSE(Wizard().IsVisible());
    EXPECT_EQ(f.Main().Project().wizard.baseFolder, job);
}

}  // namespace
