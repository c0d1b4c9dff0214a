#include <gtest/gtest.h>

#include "foundation/ResolveRelativePath.h"

namespace {

TEST(ResolveRelativePath, TakesDotPathsRelativeToTheBaseFolder) {
    struct Case {
        const char* base;
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"/w/proj/p.prj", ".\\nc\\a.nc", "/w/proj/nc/a.nc"},
        {"/w/proj/p.prj", "./a.nc", "/w/proj/a.nc"},
        {"/w/proj/p.prj", ".\\..\\..\\b.zmp", "/b.zmp"},
        {"/w/proj/p.prj", "./../lib/t.tld", "/w/lib/t.tld"},
        {"/w/proj/p.prj", "/abs/x.nc", "/abs/x.nc"},
        {"/w/proj/p.prj", "C:\\x\\y.nc", "C:/x/y.nc"},
        {"/w/proj/p.prj", "sub\\x.nc", "sub/x.nc"},
        {"p.prj", ".\\x.nc", "x.nc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveRelativePath(c.base, c.path), c.expected) << c.path;
}

}  // namespace
