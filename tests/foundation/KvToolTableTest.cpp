/*
 * Checks how KvToolTable is filled, from AddRow or from a CSV file, and which row a lookup picks.
 * The table's constructor reads ToolTable.csv from the system folder, which the fixture sets to a
 * temporary one, so a test must put its file there before making the table. A lookup needs both
 * values inside the row's ranges; a row with the same key wins, otherwise the last fitting row
 * with an empty key.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "foundation/KvRegistry.h"
#include "foundation/KvToolTable.h"
#include "platform/FileIo.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

const std::string kFixture = std::string(VARNQUIL_TEST_DATA_DIR) + "/ToolTable.csv";

class KvToolTableTest : public ::testing::Test {
protected:
    // The body runs after the members are initialised, so env_ already points the registry at
    // registry_ and the folder setting is written there.
    KvToolTableTest() { SetSystemFolder(data_.Path() + "/"); }

    std::string Name(const KvToolTable& table, double v1, double v2, const std::string& key) {
        const std::string* name = table.FindName(v1, v2, key);
        return name ? *name : "<none>";
    }

    vqtest::TestContext ctx_;
    vqtest::TempFolder registry_;
    vqtest::ScopedEnv env_{"VARNQUIL_REGISTRY_DIR", registry_.Path()};
    vqtest::TempFolder data_;
};

TEST_F(KvToolTableTest, AKeyedRowWinsOverTheLastRowForAnyKey) {
    KvToolTable table(8);  // no file in the data folder
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.FindRow(5, 0.5, "A"), -1);
    // The keyed row goes in first, so its win for "A" cannot come from being last. For "B" the
    // last unkeyed row, T3 at index 2, is taken.
    ASSERT_EQ(table.AddRow(0, 10, 0, 1, "A", "T1"), 1);
    ASSERT_EQ(table.AddRow(0, 10, 0, 1, "", "T2"), 1);
    ASSERT_EQ(table.AddRow(0, 10, 0, 1, "", "T3"), 1);

    EXPECT_EQ(Name(table, 5, 0.5, "A"), "T1");
    EXPECT_EQ(Name(table, 5, 0.5, "B"), "T3");
    EXPECT_EQ(Name(table, 10, 1, "A"), "T1");  // bounds are inclusive
    EXPECT_EQ(Name(table, 10.001, 1, "A"), "<none>");
    EXPECT_EQ(Name(table, 5, 1.001, "B"), "<none>");
    EXPECT_EQ(table.FindRow(0, 0, "B"), 2);
}

TEST_F(KvToolTableTest, TheDataFolderFileIsReadWithItsModeLine) {
    std::filesystem::copy_file(kFixture, data_.File("ToolTable.csv"));
    const KvToolTable table(128);

    EXPECT_EQ(table.Count(), 5);           // the row without a name is not stored
    EXPECT_EQ(table.Mode(), 1);            // the MODE line after the rows
    EXPECT_EQ(table.RowAt(2).low1, 10.5);  // quoted cells
    EXPECT_EQ(table.RowAt(2).high2, 2);
    EXPECT_EQ(table.RowAt(3).low1, 0);  // empty cells are 0
    EXPECT_EQ(table.RowAt(3).high1, 5);

    EXPECT_EQ(Name(table, 5, 0.5, "BT40"), "BT40-φ10以下");
    EXPECT_EQ(Name(table, 5, 0.5, "X"), "小径");  // the last row in range with an empty key
    EXPECT_EQ(Name(table, 15, 1, "BT40"), "BT40-大径");
    EXPECT_EQ(Name(table, 5.5, 0.5, "ＨＳＫ"), "全角キー");
    EXPECT_EQ(Name(table, 5.5, 0.5, "HSK"), "汎用ホルダ");  // its own row had no name
    EXPECT_EQ(Name(table, 30, 1, "BT40"), "<none>");
}

TEST_F(KvToolTableTest, AReadOnlyFileIsRead) {
    const std::string file = data_.File("ToolTable.csv");
    std::filesystem::copy_file(kFixture, file);
    // Opening the file for writing would now fail for an ordinary user, so the table may ask only
    // for read access.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    EXPECT_EQ(KvToolTable(128).Count(), 5);
}

TEST_F(KvToolTableTest, RowsBeyondTheCapacityAreDropped) {
    std::string text = "MODE,0\r\n";
    // Row i fits only the first value i, so a lookup tells which rows were kept: 0 to 127 of the
    // 200.
    for (int i = 0; i < 200; ++i) {
        text +=
            std::to_string(i) + "," + std::to_string(i) + ",0,1,,,N" + std::to_string(i) + "\r\n";
    }
    text += "MODE,3\r\n";  // after the table filled up: never reached
    ASSERT_TRUE(vq::WriteFileAtomically(data_.File("ToolTable.csv"), text));
    const KvToolTable table(128);
    EXPECT_EQ(table.Count(), 128);
    EXPECT_EQ(table.Mode(), 0);
    EXPECT_EQ(Name(table, 127, 0, ""), "N127");
    EXPECT_EQ(Name(table, 128, 0, ""), "<none>");
}

TEST_F(KvToolTableTest, AMissingFileOrAnOverlongKeyGivesNoRow) {
    KvToolTable table(4);
    EXPECT_EQ(table.ReadFile(data_.File("missing.csv")), 0);
    // A key may have 127 characters at most: this one of 128 gets its row refused, while substr(1)
    // is just short enough. The key is the sixth cell, after the two ranges and an empty cell.
    const std::string longKey(128, 'K');
    ASSERT_TRUE(vq::WriteFileAtomically(
        data_.File("t.csv"),
        "0,1,0,1,," + longKey + ",N\r\n0,1,0,1,," + longKey.substr(1) + ",M\r\n"));
    EXPECT_EQ(table.ReadFile(data_.File("t.csv")), 1);
    // A key cut short would have matched any holder word; the row is refused instead.
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table.RowAt(0).name, "M");
    EXPECT_EQ(Name(table, 0.5, 0.5, "other"), "<none>");
}

}  // namespace
