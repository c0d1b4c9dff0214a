/*
 * Checks the path helpers with tables of text and with real files. Splitting, joining and
 * appending are compared as plain strings, so those paths need not exist. The lookup without
 * regard to case and the inside-a-folder check work on files, folders and a symbolic link made in
 * a temporary folder of the test's own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/FileIo.h"
#include "platform/Path.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace vq;

TEST(Path, SplitsStoredAndNativePaths) {
    struct Case {
        const char* path;
        const char* drive;
        const char* folder;
        const char* name;
        const char* ext;
    };
    // Backslashes come back as slashes, the folder keeps its closing slash and the extension its
    // dot. The last dot of the file name splits: "a.b.c.nc" gives "a.b.c" and ".nc", while the dot
    // in "dir.v2/name" belongs to the folder and leaves the extension empty.
    const Case cases[] = {
        {".\\sub\\a.nc", "", "./sub/", "a", ".nc"},
        {"..\\x.nc", "", "../", "x", ".nc"},
        {"C:\\x\\y.prj", "C:", "/x/", "y", ".prj"},
        {"C:\\x\\", "C:", "/x/", "", ""},
        {"/home/u/data/", "", "/home/u/data/", "", ""},
        {"a.b.c.nc", "", "", "a.b.c", ".nc"},
        {"dir.v2/name", "", "dir.v2/", "name", ""},
        {"mixed/sep\\f.NC", "", "mixed/sep/", "f", ".NC"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        PathParts p = SplitPath(c.path);
        EXPECT_EQ(p.drive, c.drive) << c.path;
        EXPECT_EQ(p.folder, c.folder) << c.path;
        EXPECT_EQ(p.name, c.name) << c.path;
        EXPECT_EQ(p.ext, c.ext) << c.path;
    }
}

TEST(Path, JoinsPartsAndAddsMissingSeparators) {
    EXPECT_EQ(JoinPath("C:", "/x/", "y", ".prj"), "C:/x/y.prj");
    // A missing slash after the folder and a missing dot before the extension are both supplied;
    // with both parts empty, as in the next case, neither is added.
    EXPECT_EQ(JoinPath("", "/x", "y", "prj"), "/x/y.prj");
    EXPECT_EQ(JoinPath("", "", "y", ""), "y");
    EXPECT_EQ(JoinPath(SplitPath("/a/b.c/d.e.f")), "/a/b.c/d.e.f");
    EXPECT_EQ(AppendPath("/a/", "b"), "/a/b");
    EXPECT_EQ(AppendPath("/a", "\\b\\c"), "/a/b/c");
    EXPECT_EQ(ToNativePath("C:\\work\\p.prj"), "/work/p.prj");
    EXPECT_EQ(FolderOf("D:\\w\\p.prj"), "D:/w/");
    EXPECT_EQ(FileNameOf("..\\x.nc"), "x.nc");
}

TEST(Path, FindsAFileExactlyFirstThenWithoutRegardToCase) {
    vqtest::TempFolder dir;
    ASSERT_TRUE(WriteFileAtomically(dir.File("Job.PRB"), "x"));
    // This name differs from the one above only in case, so the test needs a case-sensitive file
    // system; the exact match must win over Job.PRB.
    ASSERT_TRUE(WriteFileAtomically(dir.File("job.prb"), "y"));
    ASSERT_TRUE(WriteFileAtomically(dir.File("Other.NC"), "z"));
    EXPECT_EQ(FindFileNoCase(dir.File("job.prb")), dir.File("job.prb"));
    EXPECT_EQ(FindFileNoCase(dir.File("other.nc")), dir.File("Other.NC"));
    EXPECT_FALSE(FindFileNoCase(dir.File("missing.nc")));
    EXPECT_FALSE(FindFileNoCase(dir.Path() + "/nofolder/a.nc"));
}

TEST(Path, APathIsInsideAFolderOnlyBelowItOnceDotsAndLinksAreResolved) {
    vqtest::TempFolder dir;
    const std::string project = dir.File("proj");
    ASSERT_TRUE(CreateFolders(project + "/nc"));
    ASSERT_TRUE(CreateFolders(dir.File("proj-other")));
    // The link leads back to the parent of proj, so proj/up/a.nc starts with the project's path
    // yet resolves to a.nc beside proj.
    std::filesystem::create_directory_symlink(dir.Path(), project + "/up");
    const struct {
        std::string path;
        std::string folder;
        bool inside;
    } cases[] = {
        {project + "/nc/a.nc", project, true},
        {project + "/a.nc", project + "/", true},
        {project + "/nc/../a.nc", project, true},
        {project + "/new/b.nc", project, true},  // a folder not made yet
        {project, project, false},
        {project + "/../a.nc", project, false},
        {project + "/nc/../../a.nc", project, false},
        {dir.File("proj-other/a.nc"), project, false},  // a name that only starts alike
        {project + "/up/a.nc", project, false},         // a link out of the folder
        {"/etc/passwd", project, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsInsideFolder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
    }
}

}  // namespace
