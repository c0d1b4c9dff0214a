// Saving the project file and exporting the project's tools: the path the project panel, the
// menu, the end of a calculation run and batch mode all take.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/FileIo.h"
#include "tests/project/ProjectTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WithoutWriteRights.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"
#include "tooling/KvToolRecord.h"

namespace {

namespace fs = std::filesystem;

// Checks where a project is saved, when saving asks or complains, and what a tool export leaves
// behind. The save tests fill project.naming, whose folder and name decide the target path, then
// call SaveProject in one of its modes and compare the result with the disk, the naming fields and
// the messages shown. An expected message is registered before the call that raises it. The export
// test builds a second project, because its libraries go in through the environment at
// construction.
constexpr char kNoName[] = "プロジェクト名が入力されていません。";
constexpr char kOverwriteA12[] =
    "[ A12 ] 同じ名称のプロジェクトファイルが存在します。上書きしますか";

class KvProjectSaveTest : public vqtest::ProjectFixture, public ::testing::Test {
protected:
    // This body runs after project has been constructed, so the tests depend on the project seeing
    // later changes to settings.
    KvProjectSaveTest() { settings.projectFolder = 0; }

    KvProject project{Env()};
    vqtest::TempFolder folder;
};

// folder and target bring their own leading slash, because they are appended directly to the
// temporary folder's path.
struct TargetCase {
    const char* name;
    int projectFolder;
    const char* folder;  // below the temporary folder
    const char* projectName;
    const char* target;  // below the temporary folder; "" for none
};

class KvProjectSaveTargetTest : public KvProjectSaveTest,
                                public ::testing::WithParamInterface<TargetCase> {};

TEST_P(KvProjectSaveTargetTest, BuildsThePathFromFolderAndName) {
    const TargetCase& c = GetParam();
    settings.projectFolder = c.projectFolder;
    project.naming.folder = folder.Path() + c.folder;
    project.naming.name = c.projectName;
    // An empty target has to stay empty; with the temporary folder put in front, the test would
    // expect that folder instead of no path.
    EXPECT_EQ(project.SaveTargetPath(),
              std::string(c.target).empty() ? std::string() : folder.Path() + c.target);
}

// With the rule on, a folder whose last part already equals the name gets no second level. That
// match ignores case but keeps the folder's spelling, so a12 stays in the path and only the file
// is called A12.prj.
const TargetCase kTargets[] = {
    {"OwnFolderBelowTrailingSeparator", 1, "/jobs/", "A12", "/jobs/A12/A12.prj"},
    {"FolderAlreadyNamedAfterProject", 1, "/jobs/A12", "A12", "/jobs/A12/A12.prj"},
    {"FolderNameComparedWithoutCase", 1, "/jobs/a12/", "A12", "/jobs/a12/A12.prj"},
    {"NoOwnFolderWithoutTheRule", 0, "/jobs/", "A12", "/jobs/A12.prj"},
    {"NoNameNoPathWithTheRule", 1, "/jobs/", "", ""},
    {"NoNameStillAPathWithoutTheRule", 0, "/jobs", "", "/jobs/.prj"},
};

INSTANTIATE_TEST_SUITE_P(Targets, KvProjectSaveTargetTest, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KvProjectSaveTest, ANewProjectGetsItsOwnFolderAndIsWritten) {
    settings.projectFolder = 1;
    project.naming.folder = folder.Path() + "/";
    project.naming.name = "A12";
    project.naming.modified = 1;
    ASSERT_EQ(project.SaveProject(KvProject::kSaveReport), 1);
    const std::string saved = folder.File("A12/A12.prj");
    EXPECT_TRUE(vq::FileExists(saved));
    EXPECT_EQ(project.GetPath(), saved);
    EXPECT_EQ(project.naming.modified, 0);
    EXPECT_EQ(shell.calls.back(), "Title:" + saved);
}

TEST_F(KvProjectSaveTest, AMissingNameIsReportedOnlyOnAnExplicitSave) {
    project.naming.folder = folder.Path();
    // With projectFolder 0 an empty name still builds a path ending in "/.prj", so the missing
    // name has to be caught by itself and not by an empty target path.
    EXPECT_EQ(project.SaveProject(KvProject::kSaveSilent), 0);
    EXPECT_EQ(project.SaveProject(KvProject::kSaveQuiet), 0);
    EXPECT_TRUE(ctx.Messages().Shown().empty());
    ctx.Messages().Expect(kNoName, vq::IdOk);
    EXPECT_EQ(project.SaveProject(KvProject::kSaveReport), 0);
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

TEST_F(KvProjectSaveTest, OverwritingAnExistingFileIsAskedUnlessSilent) {
    project.naming.folder = folder.Path();
    project.naming.name = "A12";
    const std::string path = folder.File("A12.prj");
    ASSERT_TRUE(vq::WriteFileAtomically(path, "old"));

    // kSaveQuiet says nothing about a missing name but does ask before overwriting; only
    // kSaveSilent replaces the file unasked.
    ctx.Messages().Expect(kOverwriteA12, vq::IdNo);
    EXPECT_EQ(project.SaveProject(KvProject::kSaveQuiet), 0);
    EXPECT_EQ(vq::ReadWholeFile(path), "old");
    EXPECT_EQ(project.GetPath(), "");

    EXPECT_EQ(project.SaveProject(KvProject::kSaveSilent), 1);
    EXPECT_NE(vq::ReadWholeFile(path), "old");

    // The silent save has already made this file the project's own, and an explicit save asks all
    // the same.
    ctx.Messages().Expect(kOverwriteA12, vq::IdYes);
    EXPECT_EQ(project.SaveProject(KvProject::kSaveReport), 1);
    EXPECT_TRUE(ctx.Messages().AllAnswered());
}

TEST_F(KvProjectSaveTest, ASaveIntoAReadOnlyFolderReportsItAndKeepsTheOldFile) {
    project.naming.folder = folder.Path();
    project.naming.name = "A12";
    project.naming.modified = 1;
    ASSERT_EQ(project.SaveProject(KvProject::kSaveSilent), 1);
    const std::string path = folder.File("A12.prj");
    // The marker text replaces what the first save wrote, so any later write to the file would
    // show. That save also cleared modified, which is why it is set again below.
    ASSERT_TRUE(vq::WriteFileAtomically(path, "old"));
    project.naming.modified = 1;
    EXPECT_TRUE(vqtest::RunWithoutWriteRights(
        folder.Path(),
        [&] {
            const int saved = project.SaveProject(KvProject::kSaveSilent);
            return saved == 0 && project.naming.modified == 1 ? 0 : 1;
        },
        0, {"プロジェクトファイルが作成できません。\n[ " + path + " ]"}));
    EXPECT_EQ(vq::ReadWholeFile(path), "old");
}

TEST_F(KvProjectSaveTest, ExportWritesTheMarkedToolsAndUsedHoldersBesideTheProject) {
    KvToolLibrary tools;
    KvHolderLibrary holders;
    KvToolRecord marked, other;
    marked.name = "D10-FLAT";
    other.name = "D6-BALL";
    ASSERT_TRUE(tools.AppendTool(marked));
    ASSERT_TRUE(tools.AppendTool(other));
    KvToolRecord copy;
    // The call is made for its last argument, which marks the tool for export; the copied record
    // itself is not used.
    ASSERT_TRUE(tools.GetToolByName("D10-FLAT", copy, 1));
    KvProjectEnv env = Env();
    env.tools = &tools;
    env.holders = &holders;
    KvProject withTools(env);

    EXPECT_EQ(withTools.ExportProjectTools(), 0);  // no project file yet
    ASSERT_EQ(withTools.WriteFile(folder.File("job.prj")), 1);
    ASSERT_EQ(withTools.ExportProjectTools(), 1);

    KvToolLibrary exported;
    ASSERT_EQ(exported.ReadToolFile(folder.File("job.tld")), 1);
    ASSERT_EQ(exported.Tools().size(), 1u);
    EXPECT_EQ(exported.Tools()[0].name, "D10-FLAT");
    // A successful export clears the marks, so the next one starts with no tools chosen.
    EXPECT_EQ(tools.CountExportFlags(), 0);
}

}  // namespace
