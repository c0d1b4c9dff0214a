/*
 * Checks both directions between full paths and the relative, backslashed form stored in project
 * files. Each stored form is resolved again from the same base, so a change to one function that
 * the other does not follow fails here.
 */
#include <gtest/gtest.h>

#include "foundation/ResolveRelativePath.h"

namespace {

TEST(ResolveRelativePath, TakesDotPathsRelativeToTheBaseFolder) {
    struct Case {
        const char* base;
        const char* path;
        const char* expected;
    };
    // The base is a file, so its last part is dropped first: from /w/proj, two climbs reach the
    // root and give /b.zmp. A path without leading dots, such as sub/x.nc, is not joined to the
    // base; only its separators change.
    const Case cases[] = {
        {"/w/proj/p.prj", ".\\nc\\a.nc", "/w/proj/nc/a.nc"},
        {"/w/proj/p.prj", "./a.nc", "/w/proj/a.nc"},
        {"/w/proj/p.prj", ".\\..\\..\\b.zmp", "/b.zmp"},
        {"/w/proj/p.prj", "./../lib/t.tld", "/w/lib/t.tld"},
        {"/w/proj/p.prj", "/abs/x.nc", "/abs/x.nc"},
        {"/w/proj/p.prj", "C:\\x\\y.nc", "C:/x/y.nc"},
        {"/w/proj/p.prj", "sub\\x.nc", "sub/x.nc"},
        {"p.prj", ".\\x.nc", "x.nc"},
        // The forms the project file writes: a doubled separator before the name, levels to
        // climb without a leading ".\", more levels than the base has.
        {"/a/b/p.prj", ".\\\\w.zmp", "/a/b/w.zmp"},
        {"/a/b/p.prj", "..\\c\\\\w.zmp", "/a/c/w.zmp"},
        {"/a/b/p.prj", "..\\..\\..\\..\\w.zmp", "/w.zmp"},
        {"/a/b/p.prj", ".\\d\\e\\\\w.zmp", "/a/b/d/e/w.zmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveRelativePath(c.base, c.path), c.expected) << c.path;
}

TEST(MakeRelativePath, StoresPathsRelativeToTheBaseFolderAndBack) {
    struct Case {
        const char* path;
        const char* stored;
    };
    // From /a/b, /x/w.zmp needs two climbs, then x, then the doubled separator before the name.
    const Case cases[] = {
        {"/a/b/w.zmp", ".\\\\w.zmp"},           {"/a/c/w.zmp", "..\\c\\\\w.zmp"},
        {"/a/b/d/e/w.zmp", ".\\d\\e\\\\w.zmp"}, {"/x/w.zmp", "..\\..\\x\\\\w.zmp"},
        {"/w.zmp", "..\\..\\\\w.zmp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeRelativePath("/a/b/p.prj", c.path), c.stored) << c.path;
        EXPECT_EQ(ResolveRelativePath("/a/b/p.prj", c.stored), c.path) << c.stored;
    }
    // Nothing to relate: kept as it is.
    EXPECT_EQ(MakeRelativePath("/a/b/p.prj", ""), "");
    // Here the path has no folder; in the next check the base has none.
    EXPECT_EQ(MakeRelativePath("/a/b/p.prj", "w.zmp"), "w.zmp");
    EXPECT_EQ(MakeRelativePath("p.prj", "/a/w.zmp"), "/a/w.zmp");
}

}  // namespace
