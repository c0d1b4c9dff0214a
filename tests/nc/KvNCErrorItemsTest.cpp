/*
 * Checks the list of run errors and its text file. Saving and loading both take the name of the
 * report and derive the list's own name from it, so a test hands over the .lst name and looks for
 * the .els file beside it. Loading replaces the items only once a file has been found.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "nc/reports/KvNCErrorItems.h"
#include "platform/FileIo.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

TEST(KvNCErrorItemsTest, ListFileNamesReplaceTheLastThreeCharacters) {
    EXPECT_EQ(KvNCErrorItems::ListFileName("a.lst"), "a.els");
    EXPECT_EQ(KvNCErrorItems::ListFileName("a.htm"), "a.els");
    // Exactly three characters leave nothing in front of the ending; fewer give an empty name,
    // which saving and loading both refuse with 0.
    EXPECT_EQ(KvNCErrorItems::ListFileName("abc"), "els");
    EXPECT_EQ(KvNCErrorItems::ListFileName("ab"), "");
    KvNCErrorItems items;
    EXPECT_EQ(items.SaveErrorList("ab"), 0);
    EXPECT_EQ(items.LoadErrorList("ab"), 0);
}

TEST(KvNCErrorItemsTest, SavedListLoadsAgainEqual) {
    vqtest::TestContext ctx;
    vqtest::TempFolder dir;
    KvNCErrorItems items;
    // As the run's report tells them, their lines counted from 1.
    items.AddError(0, 13, 0x20u, {1.5f, -2.25f, 3}, {4, 5, -6.125f});
    // Process 299 is the last of the 300 slots, and the code has its top bit set, so it has to
    // survive the text form as an unsigned value.
    items.AddError(299, 1, 0x80000001u, {0, 0, 0}, {10, 20, 30});
    // This overload takes the finished item with its line as it is; together with the two above,
    // 72 items are saved.
    for (int i = 0; i < 70; ++i) items.AddError({i % 300, i, 4, {1, 2, 3}, {4, 5, 6}});
    const std::string report = dir.File("proj.lst");
    ASSERT_EQ(items.SaveErrorList(report), 1);

    const auto bytes = vq::ReadWholeFile(dir.File("proj.els"));
    ASSERT_TRUE(bytes);
    EXPECT_NE(bytes->find("COUNT = 72"), std::string::npos);
    EXPECT_NE(bytes->find("ERROR = 0, 12, 32, 1.500000, -2.250000, 3.000000, 4.000000, "
                          "5.000000, -6.125000"),
              std::string::npos);

    KvNCErrorItems loaded;
    loaded.AddError({5, 5, 5, {}, {}});  // replaced by the file's items
    ASSERT_EQ(loaded.LoadErrorList(report), 1);
    EXPECT_EQ(loaded.Items(), items.Items());
}

TEST(KvNCErrorItemsTest, BadLinesAndProcessesOutsideTheProjectAreDropped) {
    vqtest::TestContext ctx;
    vqtest::TempFolder dir;
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before it is loaded.
    std::ofstream(dir.File("p.els"))
        << "# Error List\r\n"
           "COUNT = 9\r\n"
           "ERROR = 1, 2, 3, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0\r\n"
           "ERROR = 1, 2, 3, 1.0, 2.0\r\n"  // too few values
           "ERROR = x, 2, 3, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0\r\n"
           "ERROR = 300, 2, 3, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0\r\n"  // past the 300 slots
           "ERROR = -1, 2, 3, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0\r\n"
           "error = 1, 2, 3, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0\r\n"
           "ERROR = 299, 7, 8, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0\r\n";
    KvNCErrorItems items;
    ASSERT_EQ(items.LoadErrorList(dir.File("p.lst")), 1);
    // Two of the seven item lines remain. The COUNT of 9 does not have to match, the key is
    // case-sensitive, and dropped lines do not make the load fail.
    ASSERT_EQ(items.Count(), 2);
    EXPECT_EQ(items.Items()[0], (KvNCErrorItem{1, 2, 3, {1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(items.Items()[1].process, 299);

    // A missing file keeps the list as it was.
    EXPECT_EQ(items.LoadErrorList(dir.File("none.lst")), 0);
    EXPECT_EQ(items.Count(), 2);
}

}  // namespace
