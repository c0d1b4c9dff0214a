/*
 * Checks where setup finds the user's folders: in user-dirs.dirs below XDG_CONFIG_HOME, and
 * otherwise in default places below the home. Both variables point into a scratch folder, so the
 * result does not depend on who runs the tests. The environment is a snapshot and has to be taken
 * again after the file changes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/FileIo.h"
#include "setup/SetupEnvironment.h"
#include "tests/support/TempFolder.h"

namespace {

class XdgFolders : public ::testing::Test {
protected:
    void WriteUserDirs(const std::string& text) {
        std::filesystem::create_directories(dir_.File("config"));
        ASSERT_TRUE(vq::WriteFileAtomically(dir_.File("config/user-dirs.dirs"), text));
    }
    std::string Home() const { return dir_.File("home"); }

    // Must stay the first member, since the two variables below take their values from it.
    vqtest::TempFolder dir_;
    vqtest::ScopedEnv home_{"HOME", dir_.File("home")};
    vqtest::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.File("config")};
};

TEST_F(XdgFolders, UserDirsGiveTheFoldersAsXdgUserDirDoes) {
    // Covers a comment, a repeated and indented key, escaped quotes, $HOME alone, a relative path
    // and a missing closing quote.
    WriteUserDirs(
        "# comment\n"
        "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
        "  XDG_DOCUMENTS_DIR=\"$HOME/書類\"\n"
        "XDG_MUSIC_DIR=\"/srv/music \\\"live\\\"\"\n"
        "XDG_VIDEOS_DIR=\"$HOME\"\n"
        "XDG_PICTURES_DIR=\"pictures\"\n"
        "XDG_TEMPLATES_DIR=\"$HOME/unclosed\n");
    EXPECT_EQ(ReadXdgUserDir("DOCUMENTS", Home()), Home() + "/書類");  // the last line counts
    EXPECT_EQ(ReadXdgUserDir("MUSIC", Home()), "/srv/music \"live\"");
    EXPECT_EQ(ReadXdgUserDir("VIDEOS", Home()), Home());
    EXPECT_EQ(ReadXdgUserDir("PICTURES", Home()), std::nullopt);  // neither $HOME nor absolute
    EXPECT_EQ(ReadXdgUserDir("TEMPLATES", Home()), std::nullopt);
    EXPECT_EQ(ReadXdgUserDir("DOWNLOAD", Home()), std::nullopt);
}

TEST_F(XdgFolders, TheEnvironmentFallsBackToTheHomeFolders) {
    // Neither user-dirs.dirs nor the home folder exists yet. The documents folder is still named,
    // while a desktop folder has to exist.
    SetupEnvironment env = SetupEnvironment::FromSystem();
    EXPECT_EQ(env.homeFolder, Home());
    EXPECT_EQ(env.documentsFolder, Home() + "/Documents");
    EXPECT_EQ(env.desktopFolder, "") << "a desktop folder that is not there is not known";
    EXPECT_EQ(env.DefaultProgramFolder(), Home() + "/.local/opt/Varnquil");
    EXPECT_EQ(env.DefaultDataFolder(), Home() + "/Documents/Varnquil");
    EXPECT_TRUE(env.setupFolder.ends_with("/"));

    WriteUserDirs("XDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\nXDG_DOCUMENTS_DIR=\"/data/文書\"\n");
    // Without this folder the desktop would stay empty, although the file names it.
    std::filesystem::create_directories(Home() + "/デスクトップ");
    env = SetupEnvironment::FromSystem();
    EXPECT_EQ(env.desktopFolder, Home() + "/デスクトップ");
    EXPECT_EQ(env.DefaultDataFolder(), "/data/文書/Varnquil");
}

}  // namespace
