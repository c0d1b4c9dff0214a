/*
 * Checks how an entry name from a package becomes a path below the target folder without leaving
 * it. SplitEntryName first turns the name into levels or refuses it by its text alone.
 * TargetFolder then checks those levels against the disk, where a link could lead elsewhere. Both
 * steps are needed, as a harmless name can still run through a link.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/FileIo.h"
#include "setup/TargetFolder.h"
#include "tests/support/TempFolder.h"

namespace {

using vqsetup::SplitEntryName;
using vqsetup::TargetFolder;
using Levels = std::vector<std::string>;

// Both slashes separate levels, and empty and "." levels drop out, so "a//./b/" leaves a and b. A
// name that leaves no level is refused, and so is ".." anywhere, even in "a/../b", which would end
// inside the folder.
TEST(SplitEntryName, NamesBecomeLevelsOrAreRefused) {
    struct Case {
        std::string name;
        std::optional<Levels> levels;
    };
    const Case cases[] = {
        {"Varnquil", Levels{"Varnquil"}},
        {"Data\\Tools\\標準.tld", Levels{"Data", "Tools", "標準.tld"}},
        // A CP932 trail byte that looks like "\" is gone once the name is UTF-8.
        {"ソフト\\表.csv", Levels{"ソフト", "表.csv"}},
        {"a//./b/", Levels{"a", "b"}},
        {"", std::nullopt},
        {".", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"\\x", std::nullopt},
        {"C:\\x", std::nullopt},
        {"c:x", std::nullopt},
        {"..", std::nullopt},
        {"../x", std::nullopt},
        {"a\\..\\..\\x", std::nullopt},
        {"a/../b", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitEntryName(c.name), c.levels) << c.name;
    EXPECT_EQ(SplitEntryName("..x/x..")->front(), "..x");  // only a whole ".." level is refused
}

TEST(SplitEntryName, ThePlainFileNameOfTheMainProgram) {
    EXPECT_TRUE(vqsetup::IsPlainFileName("Varnquil"));
    EXPECT_TRUE(vqsetup::IsPlainFileName("..Varnquil"));
    // Unlike an entry name, a plain file name may not hold a separator at all.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "/x"}) {
        EXPECT_FALSE(vqsetup::IsPlainFileName(bad)) << bad;
    }
}

class TargetFolderTest : public ::testing::Test {
protected:
    // Lays out a real folder, a link leading out of the target, a link to a file that does not
    // exist and a link to a folder inside the target.
    void SetUp() override {
        std::filesystem::create_directories(dir_.File("target/sub"));
        std::filesystem::create_directories(dir_.File("outside"));
        std::filesystem::create_symlink(dir_.File("outside"), dir_.File("target/link"));
        std::filesystem::create_symlink(dir_.File("outside/x"), dir_.File("target/dangling"));
        std::filesystem::create_symlink(dir_.File("target/sub"), dir_.File("target/alias"));
    }

    vqtest::TempFolder dir_;
    // Built before SetUp makes the folder, so constructing a TargetFolder must not need the base
    // to exist. The closing slash must not show up doubled in the paths.
    TargetFolder target_{dir_.File("target/")};
};

TEST_F(TargetFolderTest, EntriesLandBelowRealFoldersOfTheBase) {
    EXPECT_EQ(target_.EntryPath(Levels{"a.txt"}), dir_.File("target/a.txt"));
    EXPECT_EQ(target_.EntryPath(Levels{"sub", "a.txt"}), dir_.File("target/sub/a.txt"));
    // A missing level is not made for a file; a link is never walked through.
    EXPECT_EQ(target_.EntryPath(Levels{"missing", "a.txt"}), std::nullopt);
    EXPECT_EQ(target_.EntryPath(Levels{"link", "a.txt"}), std::nullopt);
    EXPECT_EQ(target_.EntryPath(Levels{"alias", "a.txt"}), std::nullopt) << "even one inside";
    // The last level may be a link: the installer replaces it, it never writes through it.
    EXPECT_EQ(target_.EntryPath(Levels{"link"}), dir_.File("target/link"));
}

TEST_F(TargetFolderTest, FoldersAreMadeOneLevelAndNeverThroughLinks) {
    EXPECT_TRUE(target_.MakeFolder(Levels{"Tools"}));
    EXPECT_TRUE(vq::FolderExists(dir_.File("target/Tools")));
    EXPECT_TRUE(target_.MakeFolder(Levels{"Tools"}));  // already there
    // Only the last level may be made. "a" is missing, so the call fails and, as checked below,
    // leaves no "a" behind.
    EXPECT_FALSE(target_.MakeFolder(Levels{"a", "b"}));
    // The link leads to an existing folder, yet it does not count as a folder that is already
    // there.
    EXPECT_FALSE(target_.MakeFolder(Levels{"link"}));
    EXPECT_FALSE(target_.MakeFolder(Levels{"link", "made"}));
    EXPECT_FALSE(target_.MakeFolder(Levels{"dangling"}));
    // Shows that the refused calls made neither "made" through the link nor "x" through the
    // dangling one.
    EXPECT_TRUE(std::filesystem::is_empty(dir_.File("outside")));
    EXPECT_FALSE(std::filesystem::exists(dir_.File("target/a")));
}

TEST_F(TargetFolderTest, ExistsCountsLinksWithoutFollowingThem) {
    EXPECT_TRUE(target_.Exists(Levels{"sub"}));
    // The link itself is there although its target is not. A check that follows links would report
    // the name as free.
    EXPECT_TRUE(target_.Exists(Levels{"dangling"}));
    EXPECT_FALSE(target_.Exists(Levels{"new.ini"}));
    EXPECT_FALSE(target_.Exists(Levels{"link", "x"}));
}

// The ban on links holds for the levels below the base, not for the base itself.
TEST(TargetFolder, ALinkedBaseIsTheUsersChoice) {
    vqtest::TempFolder dir;
    std::filesystem::create_directories(dir.File("real/sub"));
    std::filesystem::create_symlink(dir.File("real"), dir.File("base"));
    TargetFolder target(dir.File("base"));
    // The path keeps the base as it was given and is not resolved to "real".
    EXPECT_EQ(target.EntryPath(Levels{"sub", "x"}), dir.File("base/sub/x"));
    // A missing base gives no path, even for a single level.
    EXPECT_FALSE(TargetFolder(dir.File("missing")).EntryPath(Levels{"x"}));
}

}  // namespace
