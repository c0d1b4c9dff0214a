/*
 * Tests the folder dialog against a scripted chooser. A test queues the answer first, a folder or
 * a cancel, then browses, and afterwards looks at the recorded request or the path copied out.
 * Browsing returns 1 for a chosen folder, 2 for a cancel and -1 for a start folder that cannot be
 * resolved.
 */
#include <gtest/gtest.h>

#include "foundation/CBrowseFolderDialog.h"
#include "tests/support/TestContext.h"

namespace {

TEST(CBrowseFolderDialog, BrowseFromPathStartsThereAndReturnsTheChosenFolder) {
    vqtest::TestContext ctx;
    CBrowseFolderDialog browser(1, nullptr, 0);
    ctx.Choosers().ExpectFolder("/work/NC出力");
    ASSERT_EQ(browser.BrowseFromPath("/work/out"), 1);
    EXPECT_EQ(ctx.Choosers().FolderRequests().at(0).initialFolder, "/work/out");
    EXPECT_EQ(ctx.Choosers().FolderRequests().at(0).rootFolder, "");
    std::string path;
    // With 1 the whole path is returned, with 0 only its last part.
    browser.GetPath(path, 1);
    EXPECT_EQ(path, "/work/NC出力");
    browser.GetPath(path, 0);
    EXPECT_EQ(path, "NC出力");

    ctx.Choosers().ExpectFolder("/");
    ASSERT_EQ(browser.BrowseFromPath(nullptr), 1);  // no path: from the top
    EXPECT_EQ(ctx.Choosers().FolderRequests().at(1).initialFolder, "");
}

TEST(CBrowseFolderDialog, CancelLeavesNothingToCopy) {
    vqtest::TestContext ctx;
    CBrowseFolderDialog browser;
    ctx.Choosers().ExpectFolder("/a");
    ASSERT_EQ(browser.Browse(), 1);
    ctx.Choosers().ExpectFolder(std::nullopt);
    EXPECT_EQ(browser.BrowseFromPath("/a"), 2);
    char buffer[16] = "xx";
    // The cancel also drops the earlier choice "/a": the buffer is emptied, not left at "xx".
    EXPECT_EQ(browser.GetPathBuffer(buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(CBrowseFolderDialog, PathBufferCopiesWholeCharactersAndTerminates) {
    vqtest::TestContext ctx;
    CBrowseFolderDialog browser;
    ctx.Choosers().ExpectFolder("/Data/データ");
    ASSERT_EQ(browser.Browse(), 1);
    struct Case {
        std::size_t capacity;
        int which;
        const char* copied;
    };
    // One byte goes to the terminator and each kana takes three in UTF-8. Capacity 10 leaves 9
    // bytes, room for "/Data/" (6) and one kana; capacity 9 leaves 8, and the kana is dropped
    // whole rather than split.
    const Case cases[] = {{4, 1, "/Da"},       {64, 1, "/Data/データ"},
                          {10, 1, "/Data/デ"}, {9, 1, "/Data/"},
                          {4, 0, "デ"},        {1, 1, ""}};
    for (const Case& c : cases) {
        // Filled with 'x' so that a missing terminator would show.
        std::vector<char> buffer(c.capacity, 'x');
        EXPECT_EQ(browser.GetPathBuffer(buffer, c.which), static_cast<int>(strlen(c.copied)));
        EXPECT_STREQ(buffer.data(), c.copied) << c.capacity;
    }
}

TEST(CBrowseFolderDialog, SpecialFoldersOtherThanTheTopCannotBeResolved) {
    vqtest::TestContext ctx;
    CBrowseFolderDialog browser;
    EXPECT_EQ(browser.BrowseFromFolder(5), -1);
    CBrowseFolderDialog rooted(1, "出力先", 5);
    EXPECT_EQ(rooted.Browse(), -1);  // no chooser was shown: nothing was expected
}

TEST(CBrowseFolderDialog, TheTitleIsShownCutTo255Bytes) {
    vqtest::TestContext ctx;
    const std::string title(300, 't');
    CBrowseFolderDialog browser(1, title.c_str(), 0);
    // A cancel is enough, since the request with its title is recorded either way.
    ctx.Choosers().ExpectFolder(std::nullopt);
    browser.Browse();
    EXPECT_EQ(ctx.Choosers().FolderRequests().at(0).title, title.substr(0, 255));
}

}  // namespace
