// Starting a new project and creating its file: the path the project panel, the new-project
// panel, the menu and the wizard take.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/FileIo.h"
#include "tests/project/ProjectTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr char kClose[] = "現在のプロジェクトを閉じて良いですか";
constexpr char kCloseWizard[] = "現在のプロジェクトを閉じて良いですか\n[いいえ]　：　項目の編集";

class KvProjectNewTest : public vqtest::ProjectFixture, public ::testing::Test {
protected:
    KvProjectNewTest() {
        settings.projectFolder = 0;
        settings.zmpFolder = folder.File("zmp");
    }

    KvProject project{Env()};
    vqtest::TempFolder folder;
};

// What makes the question come, with and without the wizard's wider test; an empty project is
// replaced without one.
TEST_F(KvProjectNewTest, AsksOnlyWhenTheProjectHoldsSomething) {
    struct Case {
        const char* what;
        std::function<void(KvProject&)> fill;
        bool wizardCheck;
        const char* question;  // nullptr: none
    };
    const Case cases[] = {
        {"empty", [](KvProject&) {}, false, nullptr},
        {"empty, wizard", [](KvProject&) {}, true, nullptr},
        {"modified", [](KvProject& p) { p.naming.modified = 1; }, false, kClose},
        {"an NC line", [](KvProject& p) { p.AddNCName("a.nc"); }, false, kClose},
        {"an NC line, wizard", [](KvProject& p) { p.AddNCName("a.nc"); }, true, kCloseWizard},
        {"work display", [](KvProject& p) { p.WorkDisplay().SetFileName("w.zmp"); }, false, kClose},
        {"work display, wizard", [](KvProject& p) { p.WorkDisplay().SetFileName("w.zmp"); }, true,
         nullptr},
        {"sheet", [](KvProject& p) { p.wizard.sheet = "s.csv"; }, false, nullptr},
        {"sheet, wizard", [](KvProject& p) { p.wizard.sheet = "s.csv"; }, true, kCloseWizard},
        {"base folder, wizard", [](KvProject& p) { p.wizard.baseFolder = "/b"; }, true,
         kCloseWizard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KvProject fresh(Env());
        fresh.naming.name = "Old";
        c.fill(fresh);
        if (c.question) {
            // No keeps the project as it was.
            ctx.Messages().Expect(c.question, vq::IdNo);
            EXPECT_EQ(fresh.NewProject(c.wizardCheck), 0);
            EXPECT_EQ(fresh.naming.name, "Old");
            ctx.Messages().Expect(c.question, vq::IdYes);
        }
        EXPECT_EQ(fresh.NewProject(c.wizardCheck), 1);
        EXPECT_EQ(fresh.naming.name, "");
        EXPECT_TRUE(ctx.Messages().AllAnswered());
    }
}

TEST_F(KvProjectNewTest, TheNewProjectIsEmptyUnnamedAndInTheWorkFolder) {
    project.AddNCName("a.nc");
    project.WorkDisplay().SetFileName("w.zmp");
    project.naming = {"Old", "/old", "/old/Old.prj", 1};
    ASSERT_EQ(project.WriteFile(folder.File("Old.prj")), 1);
    ctx.Messages().Expect(kClose, vq::IdYes);
    ASSERT_EQ(project.NewProject(false), 1);
    EXPECT_TRUE(project.NcListLines().empty());
    EXPECT_EQ(project.WorkDisplay().FilePath(), "");
    EXPECT_EQ(project.GetPath(), "");
    EXPECT_EQ(project.naming.name, "");
    EXPECT_EQ(project.naming.folder, settings.zmpFolder);
    EXPECT_EQ(project.naming.openedPath, "");
    EXPECT_EQ(project.naming.modified, 0);
    EXPECT_EQ(shell.calls.back(), "Title:New Project");
}

// The project in memory is written under the new name and folder, never over the file it came
// from; without a name it is "NewProject", in a folder of its own with PROJECT-FOLDER.
TEST_F(KvProjectNewTest, CreatingWritesTheProjectUnderTheNewNameAndFolder) {
    project.AddNCName("a.nc");
    ASSERT_EQ(project.WriteFile(folder.File("Old.prj")), 1);
    const std::optional<std::string> old = vq::ReadWholeFile(folder.File("Old.prj"));

    ASSERT_EQ(project.CreateProject("", folder.Path()), 1);
    EXPECT_EQ(project.GetPath(), folder.File("NewProject.prj"));
    EXPECT_TRUE(vq::FileExists(folder.File("NewProject.prj")));
    EXPECT_EQ(vq::ReadWholeFile(folder.File("Old.prj")), old);
    EXPECT_EQ(project.NcListLines().size(), 1u) << "the project in memory is what is written";

    settings.projectFolder = 1;
    ASSERT_EQ(project.CreateProject("", folder.Path()), 1);
    EXPECT_TRUE(vq::FileExists(folder.File("NewProject/NewProject.prj")));

    settings.projectFolder = 0;
    ASSERT_EQ(project.CreateProject("A12", folder.Path()), 1);
    EXPECT_EQ(project.GetPath(), folder.File("A12.prj"));
    EXPECT_EQ(settings.recentProjects[0], folder.File("A12.prj"));

    // An existing file is not replaced unasked; declining writes nothing.
    ctx.Messages().Expect("[ A12 ] 同じ名称のプロジェクトファイルが存在します。上書きしますか",
                          vq::IdNo);
    EXPECT_EQ(project.CreateProject("A12", folder.Path()), 0);
}

}  // namespace
