// The wizard's tool table ToolTable.csv: its sections, the rows it drops, a read-only file, the
// same file read by the NC interpreter's table, and the mapping of sheet NC names to tools.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "foundation/KvRegistry.h"
#include "foundation/KvToolTable.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "project/KvWizToolTable.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"
#include "tests/support/WithoutWriteRights.h"

namespace {

class KvWizToolTableTest : public ::testing::Test {
protected:
    std::string Write(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        const std::string path = folder_.File(KvWizToolTable::kFileName);
        EXPECT_TRUE(vq::WriteFileAtomically(path, vq::Utf8ToCp932Lenient(text)));
        return path;
    }

    vqtest::TestContext ctx_;
    vqtest::TempFolder folder_;
};

std::vector<std::string> ToolRows(const KvWizToolTable& table) {
    std::vector<std::string> rows;
    for (const KvWizToolTable::Tool& tool : table.Tools()) {
        rows.push_back(tool.key + "," + std::to_string(tool.material) + "," + tool.name);
    }
    return rows;
}

TEST_F(KvWizToolTableTest, SectionsGiveMaterialsAndToolsAndBadRowsAreDropped) {
    const std::string path = Write({
        "# parameters first, nothing uses them",
        "0,22,23",
        "1,33,34",
        "MATERIAL",
        "1,S50C",
        "2,SKD11",
        "0,ゼロ番",     // a number must lie above 0
        "3,",           // and a name is needed
        "x,名前のみ",   // and a number
        "4,\"NAK80\"",  // quoted as spreadsheets export it
        "TOOL",
        "D10,-1,FLAT10",
        "D10R,2,BALL10R",
        "D6,,ANY6",         // every material
        "D8,SKD11焼入,F8",  // the last material whose name begins the cell
        "D8,S45C,F8X",      // no such material: dropped
        ",1,NOKEY",         // no key: dropped
        "D12,1,",           // no tool: dropped
        "",
        "MATERIAL",
        "5,後から",
    });
    KvWizToolTable table;
    ASSERT_TRUE(table.ReadFile(path));
    EXPECT_EQ(ToolRows(table), (std::vector<std::string>{"D10,-1,FLAT10", "D10R,2,BALL10R",
                                                         "D6,-1,ANY6", "D8,2,F8"}));
    ASSERT_EQ(table.Materials().size(), 4u);
    EXPECT_EQ(table.Materials()[2].name, "NAK80");
    EXPECT_EQ(table.MaterialAt(4)->name, "後から");
    EXPECT_EQ(table.MaterialAt(2)->number, 2);
    EXPECT_EQ(table.MaterialAt(0), nullptr);
    EXPECT_EQ(table.MaterialAt(5), nullptr);

    // Only materials, or no file: false, and nothing kept from before.
    EXPECT_FALSE(table.ReadFile(Write({"MATERIAL", "1,S50C"})));
    EXPECT_EQ(table.Materials().size(), 1u);
    EXPECT_FALSE(table.ReadFile(folder_.File("none.csv")));
    EXPECT_TRUE(table.Materials().empty());
}

TEST_F(KvWizToolTableTest, ReadingStopsAtAThousandToolsAndMaterialsPastFiftyAreDropped) {
    std::vector<std::string> lines{"MATERIAL"};
    for (int i = 1; i <= 60; ++i) lines.push_back(std::to_string(i) + ",M" + std::to_string(i));
    lines.push_back("TOOL");
    for (int i = 0; i < 1100; ++i) lines.push_back("K" + std::to_string(i) + ",,T");
    KvWizToolTable table;
    ASSERT_TRUE(table.ReadFile(Write(lines)));
    EXPECT_EQ(table.Materials().size(), 50u);
    EXPECT_EQ(table.Tools().size(), 1000u);
    EXPECT_EQ(table.Tools().back().key, "K999");
}

// A user who may not write the shared tool folder still gets its table.
TEST_F(KvWizToolTableTest, AReadOnlyFileIsRead) {
    const std::string path = Write({"MATERIAL", "1,S50C", "TOOL", "D10,1,FLAT10"});
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_TRUE(vqtest::RunWithoutWriteRights(
        folder_.Path(),
        [&] {
            KvWizToolTable table;
            return table.ReadFile(path) ? static_cast<int>(table.Tools().size()) : 0;
        },
        1, {}));
}

// With the tool folder in the data folder both tables read one file.
TEST_F(KvWizToolTableTest, TheInterpretersRowsAndTheWizardsSectionsShareOneFile) {
    SetSystemFolder(folder_.Path() + "/");
    Write({"MODE,1", "0,10,0,1,,BT40,BT40-HOLDER", "0,20,0,2,,,ANY-HOLDER", "MATERIAL", "1,S50C",
           "TOOL", "D10,1,FLAT10", "D6,,ANY6"});
    KvWizToolTable wizard;
    ASSERT_TRUE(wizard.ReadFile(folder_.File(KvWizToolTable::kFileName)));
    EXPECT_EQ(ToolRows(wizard), (std::vector<std::string>{"D10,1,FLAT10", "D6,-1,ANY6"}));
    EXPECT_EQ(wizard.Materials().size(), 1u);

    const KvToolTable interpreter(128);
    EXPECT_EQ(interpreter.Count(), 2);
    EXPECT_EQ(interpreter.Mode(), 1);
    EXPECT_EQ(*interpreter.FindName(5, 0.5, "BT40"), "BT40-HOLDER");
}

TEST(KvWizToolTableMap, SheetNamesMapToTheBestToolOfTheMaterial) {
    vqtest::TempFolder folder;
    const std::string path = folder.File("ToolTable.csv");
    ASSERT_TRUE(vq::WriteFileAtomically(
        path,
        "MATERIAL\r\n2,S50C\r\n3,SKD11\r\nTOOL\r\nD10,-1,FLAT10\r\nD10R,3,BALL10R\r\n"
        "D10R,3,SECOND\r\nE5,2,E5-S50C\r\nE5,-1,E5-ANY\r\n"));
    KvWizToolTable table;
    ASSERT_TRUE(table.ReadFile(path));
    struct Case {
        const char* name;
        int material;
        int result;
        const char* tool;
    };
    const Case cases[] = {
        {"AB-12-D10R05-UP2.nc", 3, 1, "BALL10R"},  // the row of the material wins, first of equals
        {"AB-12-D10R05-UP2.nc", 2, 1, "FLAT10"},   // only the row for every material is left
        {"AB-12.nc", 3, 0, "AB-12.nc"},            // too short
        {"ABCDEFGH-12.nc", 3, 0, "ABCDEFGH-12.nc"},  // one "-" only
        {"A-B-D10", 3, 0, "A-B-D10"},                // 7 characters
        {"AB-12-X99-UP.nc", 3, 1, "X99"},            // no row: the tool part itself
        {"AB-12-D10.nc", 2, 1, "FLAT10"},            // no "-UP": the key is a prefix all the same
        {"AB-12-E5-UP1-UP2.nc", 2, 1, "E5-S50C"},    // cut at the first "-UP"
        {"AB-12-E5-UP1.nc", 9, 1, "E5-ANY"},         // a material no row names
    };
    for (const Case& c : cases) {
        std::string out = "old";
        EXPECT_EQ(table.MapToolName(c.name, c.material, out), c.result) << c.name;
        EXPECT_EQ(out, c.tool) << c.name << " " << c.material;
    }
}

}  // namespace
