// The new-project panel on the dialog manager: the new-project command, the machine and folder
// buttons and the project file it creates; and the sheet import's machine confirmation.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "platform/DialogDriver.h"
#include "platform/FileIo.h"
#include "project/KvProject.h"
#include "project/KvStlConversion.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvProjectNewDlg.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

using PND = KvProjectNewDlg;

constexpr char kClose[] = "現在のプロジェクトを閉じて良いですか";
constexpr char kFolderQuestion[] = "規定フォルダに変更しますか";
constexpr char kNoName[] = "プロジェクト名が入力されていません。";
constexpr char kNoFolder[] = "フォルダ名が入力されていません。";

// A main object whose tool folder holds the machines "mill" (the settings' one) and "M-5", and
// the dialog manager over it.
class KvProjectNewDlgTest : public testing::Test {
protected:
    KvProjectNewDlgTest() {
        KvParam& settings = f.Main().Settings();
        std::filesystem::create_directory(f.folder.File("tools"));
        std::filesystem::create_directory(f.folder.File("work"));
        settings.toolFolder = f.folder.File("tools");
        settings.zmpFolder = f.folder.File("work");
        settings.machineFile = "mill.mcn";
        settings.projectFolder = 0;
        WriteMachine("mill", 20);
        WriteMachine("M-5", 30);
        KvGLMenuEnv env;
        env.menuChanged = [this] { ++menuRebuilt; };
        menu = std::make_unique<KvGLMenu>(f.Main(), settings, env);
    }

    void WriteMachine(const std::string& name, int pockets) {
        KvMachineSettings machine;
        machine.general.atcNum = pockets;
        machine.atc.SetCount(pockets);
        ASSERT_EQ(machine.SaveFile(f.folder.File("tools/" + name + ".mcn")), 1);
    }

    PND& Panel() { return dynamic_cast<PND&>(*menu->Panel(KvPanel::kProjectNew)); }
    KvProject& Project() { return f.Main().Project(); }

    vqtest::ShellFixture f;
    std::unique_ptr<KvGLMenu> menu;
    int menuRebuilt = 0;
};

// The whole way of a new project: the command closes the current one, the panel takes a name,
// another machine and a chosen folder, and "作成" writes the project file there.
TEST_F(KvProjectNewDlgTest, ANewProjectIsCreatedInTheChosenFolderWithItsMachine) {
    Project().AddNCName("a.nc");
    ASSERT_TRUE(menu->IsCommandEnabled(KvCmd::kProjectNew));
    f.ctx.Messages().Expect(kClose, vq::IdYes);
    menu->OnMenuCommand(KvCmd::kProjectNew);
    ASSERT_EQ(menu->Active(), &Panel());
    EXPECT_TRUE(Panel().IsVisible());
    EXPECT_TRUE(Project().NcListLines().empty());
    vq::DialogDriver ui(Panel());
    EXPECT_EQ(Panel().Title(), "新規プロジェクト");
    EXPECT_EQ(ui.Text(PND::kMachineName), "mill");
    EXPECT_EQ(ui.Text(PND::kFolder), f.folder.File("work"));

    // Another machine, read from the tool folder.
    const std::string m5 = f.folder.File("tools/M-5.mcn");
    f.ctx.Choosers().ExpectFiles({m5});
    ui.SetText(PND::kName, "A12").Click(PND::kMachine);
    const vq::FileChooserRequest& files = f.ctx.Choosers().FileRequests().at(0);
    EXPECT_EQ(files.filter, "Machine File (*.mcn)|*.mcn|All Files (*.*)|*.*|");
    EXPECT_EQ(files.initialFolder, f.folder.File("tools"));
    EXPECT_EQ(ui.Text(PND::kMachineName), "M-5");
    EXPECT_EQ(ui.Text(PND::kName), "A12") << "the typed name survives the refresh";
    EXPECT_EQ(Project().machineFile, "M-5");
    EXPECT_EQ(f.Main().Machine().atc.GetCount(), 30) << "the NC core reads the same machine";
    EXPECT_EQ(f.Main().Settings().machineFile, m5);

    // The question's middle button chooses a folder.
    const std::string jobs = f.folder.File("jobs");
    std::filesystem::create_directory(jobs);
    f.ctx.Messages().Expect(kFolderQuestion, vq::IdNo);
    f.ctx.Choosers().ExpectFolder(jobs);
    ui.Click(PND::kFolderButton);
    const vq::MessageBoxRequest& question = f.ctx.Messages().Shown().back();
    EXPECT_EQ(question.type, vq::MbYesNoCancel | vq::MbIconQuestion);
    EXPECT_EQ(question.buttonLabels, (std::vector<std::string>{"", "フォルダ選択", ""}));
    EXPECT_EQ(f.ctx.Choosers().FolderRequests().at(0).initialFolder, f.folder.File("work"));
    EXPECT_EQ(ui.Text(PND::kFolder), jobs);

    ui.Click(vq::IdOk);
    const std::string prj = jobs + "/A12.prj";
    ASSERT_TRUE(vq::FileExists(prj));
    EXPECT_EQ(Project().GetPath(), prj);
    EXPECT_EQ(f.Main().Settings().recentProjects[0], prj);
    EXPECT_EQ(menuRebuilt, 1);
    EXPECT_FALSE(Panel().IsVisible());

    // The file names its machine: the project read back has it.
    struct : KvStlConverter {
        KvStlResult ConvertStl(const KvStlRequest&) override { return KvStlResult::kUnavailable; }
    } noConversion;
    KvProjectEnv env{.ncState = f.Main().NCState(), .stlConverter = noConversion};
    env.settings = &f.Main().Settings();
    KvProject reread(env);
    ASSERT_EQ(reread.ReadFile(prj), 1);
    EXPECT_EQ(reread.machineFile, "M-5");
}

TEST_F(KvProjectNewDlgTest,
       MissingNameOrFolderKeepThePanelOpenAndTheQuestionLeavesOtherBoxesAlone) {
    menu->OnMenuCommand(KvCmd::kProjectNew);
    ASSERT_EQ(menu->Active(), &Panel());
    vq::DialogDriver ui(Panel());

    // Yes goes back to the work folder; Cancel changes nothing.
    Panel().folder = f.folder.Path();
    Panel().RefreshControls();
    f.ctx.Messages().Expect(kFolderQuestion, vq::IdCancel);
    ui.Click(PND::kFolderButton);
    EXPECT_EQ(ui.Text(PND::kFolder), f.folder.Path());
    f.ctx.Messages().Expect(kFolderQuestion, vq::IdYes);
    ui.Click(PND::kFolderButton);
    EXPECT_EQ(ui.Text(PND::kFolder), f.folder.File("work"));

    f.ctx.Messages().Expect(kNoName, vq::IdOk);
    ui.Click(vq::IdOk);
    EXPECT_TRUE(f.ctx.Messages().Shown().back().buttonLabels.empty())
        << "a later box has its own buttons";
    Panel().folder.clear();
    Panel().RefreshControls();
    f.ctx.Messages().Expect(kNoFolder, vq::IdOk);  // only the folder's message
    ui.SetText(PND::kName, "A12").Click(vq::IdOk);
    EXPECT_TRUE(Panel().IsVisible());
    EXPECT_EQ(Project().GetPath(), "");

    // A machine that cannot be read leaves the names as they were.
    f.ctx.Choosers().ExpectFiles({f.folder.File("elsewhere/none.mcn")});
    ui.Click(PND::kMachine);
    EXPECT_EQ(ui.Text(PND::kMachineName), "mill");
    EXPECT_EQ(Project().machineFile, "mill");
    EXPECT_EQ(f.Main().Settings().machineFile, "mill.mcn");

    ui.Click(vq::IdCancel);
    EXPECT_FALSE(Panel().IsVisible());
}

// The copy caption, and the panel's own creation without a name for the open-file dispatch.
TEST_F(KvProjectNewDlgTest, CopyModeCaptionAndACreationWithoutAName) {
    Panel().SetMode(PND::kCopy);
    EXPECT_EQ(Panel().Title(), "コピープロジェクト");
    Panel().SetMode(PND::kNew);
    EXPECT_EQ(Panel().Title(), "新規プロジェクト");

    f.Main().Settings().projectFolder = 1;
    EXPECT_EQ(Panel().CreateProject(), 1);
    EXPECT_EQ(Project().GetPath(), f.folder.File("work/NewProject/NewProject.prj"));
    EXPECT_TRUE(vq::FileExists(Project().GetPath()));
}

// The sheet import's second panel only confirms the machine: it shows the machine at once and
// "作成" closes it without writing a project file.
TEST_F(KvProjectNewDlgTest, TheMachineConfirmationShowsTheMachineAndWritesNothing) {
    std::vector<std::string> loaded;
    KvProjectNewEnv env;
    env.loadMachine = [&loaded](const std::string& path) -> std::optional<std::string> {
        loaded.push_back(path);
        return std::string("M-5");
    };
    env.projectCreated = [] { ADD_FAILURE() << "nothing is created"; };
    PND confirm(Project(), f.Main().Settings(), env);
    confirm.SetMode(PND::kMachineCheck);
    confirm.projectName = "S1";
    const std::string m5 = f.folder.File("tools/M-5.mcn");
    f.ctx.Dialogs().ExpectModal(PND::kTemplateId, [&](vq::DialogDriver& ui) {
        f.ctx.Choosers().ExpectFiles({m5});
        ui.Click(PND::kMachine);
        EXPECT_EQ(ui.Text(PND::kMachineName), "M-5");
        EXPECT_EQ(loaded, std::vector<std::string>{m5}) << "read before OK";
        ui.Click(vq::IdOk);
    });
    EXPECT_EQ(confirm.DoModal(), vq::IdOk);
    EXPECT_EQ(confirm.machineName, "M-5");
    EXPECT_EQ(Project().GetPath(), "");
    EXPECT_TRUE(std::filesystem::is_empty(f.folder.File("work")));
}

}  // namespace
