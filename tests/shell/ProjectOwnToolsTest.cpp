// A project that keeps its tools and holders beside its file (TOOL-FOLDER 1) is opened with
// them, whichever way it is opened: from the recent-project menu and the open dialog of the
// window's dialog manager, and by the real program in batch mode, whose run finds its tools
// there. A project opened after it goes back to the shared tools.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "project/KvProject.h"
#include "shell/app/KvAgreement.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/BatchRun.h"
#include "tests/support/CalcFixtureProject.h"
#include "tests/support/CalcTestTools.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"

namespace {

namespace fs = std::filesystem;

// The fixture's job with its tool and holder files moved beside the project file (job.tld,
// job.hld) and TOOL-FOLDER 1; its machine stays in the shared tool folder, whose libraries hold
// other tools and holders. A second project, shared.prb, names the same programs with the shared
// tools.
class ProjectOwnToolsTest : public testing::Test {
protected:
    ProjectOwnToolsTest() {
        fixture.Write(f.folder.File("job"));
        const std::string tools = fixture.ToolFolder();
        fs::rename(vq::AppendPath(tools, "Varnquil.tld"), Beside("job.tld"));
        fs::rename(vq::AppendPath(tools, "Varnquil.hld"), Beside("job.hld"));
        KvToolLibrary shared;
        KvToolRecord tool = vqtest::CalcTestTool("D4-SHARED", KvToolRecord::kFlat, 4, 0, "HSK");
        shared.AppendTool(tool);
        EXPECT_EQ(shared.WriteToolFile(vq::AppendPath(tools, "Varnquil.tld"), true), 1);
        KvHolderLibrary sharedHolders;
        sharedHolders.AddHolder(vqtest::StraightHolder("HSK"));
        EXPECT_EQ(sharedHolders.WriteFile(vq::AppendPath(tools, "Varnquil.hld"), true), 1);
        std::string text = vq::ReadWholeFile(fixture.ProjectPath()).value_or("");
        Replace(text, "WIZ-TOOL-FOLDER = .\\tools\\\\\r\n", "");
        EXPECT_TRUE(vq::WriteFileAtomically(Beside("shared.prb"), text));
        Replace(text, "TOOL-FOLDER = 0", "TOOL-FOLDER = 1");
        EXPECT_TRUE(vq::WriteFileAtomically(fixture.ProjectPath(), text));
    }

    std::string Beside(const std::string& name) const {
        return vq::AppendPath(fixture.folder, name);
    }
    static void Replace(std::string& text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    // The window's main object and dialog manager, on the shared tool folder.
    KvGLMenu& Menu() {
        KvParam& settings = f.Main().Settings();
        fixture.UseToolFolder(settings);
        menu = std::make_unique<KvGLMenu>(f.Main(), settings, KvGLMenuEnv{});
        return *menu;
    }
    bool HasOwnTools() {
        return f.Main().Tools().FindTool("D6-BALL") >= 0 &&
               f.Main().Holders().FindHolderIndex("BT40") >= 0;
    }

    vqtest::ShellFixture f;
    vqtest::CalcFixture fixture;
    std::unique_ptr<KvGLMenu> menu;
};

TEST_F(ProjectOwnToolsTest, TheRecentMenuAndTheOpenDialogOpenItWithItsOwnTools) {
    KvGLMenu& menu = Menu();
    ASSERT_FALSE(HasOwnTools());
    f.Main().Settings().recentProjects[0] = fixture.ProjectPath();
    menu.OnMenuCommand(KvCmd::kRecentFirst);
    ASSERT_EQ(f.Main().Project().GetPath(), fixture.ProjectPath());
    EXPECT_TRUE(HasOwnTools());
    // Its programs were read with their tools' diameters (10 mm when a tool is unknown).
    EXPECT_EQ(f.Main().Project().Process(2).toolDiameter, 6.0);

    f.ctx.Choosers().ExpectFiles({Beside("shared.prb")});
    menu.OnMenuCommand(KvCmd::kProjectOpen);
    ASSERT_EQ(f.Main().Project().GetPath(), Beside("shared.prb"));
    EXPECT_FALSE(HasOwnTools());

    f.ctx.Choosers().ExpectFiles({fixture.ProjectPath()});
    menu.OnMenuCommand(KvCmd::kProjectOpen);
    ASSERT_EQ(f.Main().Project().GetPath(), fixture.ProjectPath());
    EXPECT_TRUE(HasOwnTools());
}

// The real program calculates it with its own tools: the run finds every step's tool.
TEST_F(ProjectOwnToolsTest, ABatchRunCalculatesItWithItsOwnTools) {
    const std::string program = f.folder.File("Varnquil");
    fs::copy_file(VARNQUIL_MAIN_PROGRAM, program);
    ASSERT_TRUE(vq::WriteFileAtomically(f.folder.File("Varnquil.ini"),
                                        "#\r\n# Parameter File\r\n#\r\nPROJECT-FOLDER = 0\r\n"
                                        "TOOL-FOLDER = " +
                                            fixture.ToolFolder() +
                                            "\r\nMACHINE-FILE = mill.mcn\r\n"));
    AcceptAgreement();
    const vqtest::BatchRun run =
        vqtest::RunWithoutDisplay({program, fixture.ProjectPath()}, f.folder.File("stderr.txt"));
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(vq::FileExists(vqtest::CalcFixture::Optimized(fixture.NcPath("finish.nc"))))
        << run.errors;
}

}  // namespace
