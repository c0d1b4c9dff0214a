/*
 * Checks which local paths PathsOfUriList takes from the text of a dropped URI list, and which
 * lines it passes over.
 */
#include <gtest/gtest.h>

#include "platform/gui/UriList.h"

namespace {

using Paths = std::vector<std::string>;

TEST(UriList, GivesTheLocalFilesInTheirOrder) {
    struct Case {
        const char* what;
        const char* list;
        Paths paths;
    };
    // In the escapes case %E5%B7%A5 is three bytes of one UTF-8 character and %20 a space. A bad
    // escape drops its whole line instead of giving a shortened path: %2 lacks a digit, zz is not
    // hexadecimal.
    const Case cases[] = {
        {"lines end in CR LF",
         "file:///tmp/a.nc\r\nfile:///tmp/b.prj\r\n",
         {"/tmp/a.nc", "/tmp/b.prj"}},
        {"the last line may lack its end", "file:///w/x.zmp", {"/w/x.zmp"}},
        {"escapes are decoded, UTF-8 kept",
         "file:///tmp/%E5%B7%A5%E5%85%B7%201.tld\n",
         {"/tmp/工具 1.tld"}},
        {"localhost is this machine", "file://localhost/a/b\n", {"/a/b"}},
        {"comments, other hosts and schemes are skipped",
         "# dragged\nfile://far/a\nhttp://x/y\nfile:///ok\n",
         {"/ok"}},
        {"a broken escape or a zero byte names no file",
         "file:///a%2\nfile:///b%00c\nfile:///c%zz\n",
         {}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(vq::PathsOfUriList(c.list), c.paths) << c.what;
}

}  // namespace
