#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "platform/Path.h"
#include "project/KvFileNameTags.h"
#include "tests/support/TempFolder.h"

namespace {

struct TagCase {
    const char* name;
    int axis;
    bool k;
    double value;
    bool offset;
    double xy, z;
};

// Names with and without tags, tags at either end, tags that look alike.
const TagCase kTags[] = {
    {"MM_1_XY2.5Z1.stl", 1, false, 1, true, 2.5, 1},
    {"MM_1_XY2.5.stl", 1, false, 1, true, 2.5, 2.5},
    {"MM_1_XY0.stl", 1, false, 1, false, 0, 0},
    {"MM_1_XY3Z0.stl", 1, false, 1, true, 3, 3},
    {"MM_XY2Zq.stl", 1, false, 0, true, 2, 2},     // a "Z" without a number keeps the XY value
    {"Zone/MM_XY2.stl", 1, false, 0, true, 2, 2},  // no Z after the tag: the folder's is not read
    {"A_FC_0.5.igs", 0, false, 0.5, false, 0, 0},
    {"A_FC_", 0, false, 0, false, 0, 0},           // the value ends the name
    {"_FC_1.5", 0, false, 1.5, false, 0, 0},       // the tag starts the name
    {"A_FC_x_12.igs", 0, false, 12, false, 0, 0},  // no number after "_FC_": the next "_" one
    {"A_FC.igs", 0, false, 10, false, 0, 0},
    {"A_F2.igs", 0, false, 10, false, 0, 0},
    {"A_12.igs", 0, false, 12, false, 0, 0},
    {"A_x_-3.igs", 0, false, -3, false, 0, 0},  // the first "_" that starts a number
    {"A.igs", 0, false, 0, false, 0, 0},
    {"A_", 0, false, 0, false, 0, 0},  // "_" at the very end reads nothing
    {"_Y_K", 2, true, 0, false, 0, 0},
    {"B_X", 1, false, 0, false, 0, 0},
    {"", 0, false, 0, false, 0, 0},
};

TEST(KvFileNameTags, TagTable) {
    for (const TagCase& c : kTags) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetAxisTag(c.name), c.axis);
        EXPECT_EQ(HasKTag(c.name), c.k);
        EXPECT_DOUBLE_EQ(GetTagValue(c.name), c.value);
        double xy = -1, z = -1;
        EXPECT_EQ(GetOffsetTag(c.name, xy, z), c.offset);
        EXPECT_DOUBLE_EQ(xy, c.xy);
        EXPECT_DOUBLE_EQ(z, c.z);
    }
}

TEST(KvFileNameTags, LongNamesAreReadWhole) {
    // A name far longer than any fixed room still finds a tag at its end.
    const std::string name = std::string(2000, 'a') + "_XY1.5Z0.5.stl";
    double xy = 0, z = 0;
    EXPECT_TRUE(GetOffsetTag(name, xy, z));
    EXPECT_DOUBLE_EQ(xy, 1.5);
    EXPECT_DOUBLE_EQ(z, 0.5);
    const std::vector<std::string> list{std::string(300, 'b')};
    EXPECT_TRUE(IsNameInList(std::string(300, 'B') + ".stl", list));
}

TEST(KvFileNameTags, NameInListWithoutExtensionAndCase) {
    const std::vector<std::string> list{"part1", "Part2"};
    EXPECT_TRUE(IsNameInList("PART1.stl", list));
    EXPECT_TRUE(IsNameInList("part2.igs", list));
    EXPECT_FALSE(IsNameInList("part1.stl.bak", list));
    EXPECT_FALSE(IsNameInList("abc", {std::vector<std::string>{""}}));
    EXPECT_TRUE(IsNameInList(".stl", {std::vector<std::string>{""}}));
}

class KvFileSearchTest : public ::testing::Test {
protected:
    void Make(const std::string& name) {
        ASSERT_TRUE(vq::WriteFileAtomically(folder.File(name), "x"));
    }
    // The folder's own listing order of the names.
    std::vector<std::string> Listed() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder.Path())) {
            if (e.is_regular_file()) names.push_back(folder.File(e.path().filename().string()));
        }
        return names;
    }
    vqtest::TempFolder folder;
};

TEST_F(KvFileSearchTest, WildcardsFindOnlyMatchingFilesInTheFolderOrder) {
    for (const char* name : {"MM_1.stl", "MM_22.stl", "mm_3.stl", "MM_4.igs", "XMM_5.stl"})
        Make(name);
    std::filesystem::create_directory(folder.File("MM_dir.stl"));
    std::vector<std::string> expected;
    for (const std::string& path : Listed()) {
        const std::string file = vq::FileNameOf(path);
        if (file == "MM_1.stl" || file == "MM_22.stl") expected.push_back(path);
    }
    std::string title;
    EXPECT_EQ(FindFiles(folder.File("MM_*.stl"), 10, &title), expected);
    EXPECT_EQ(title, vq::SplitPath(expected.front()).name);

    const std::vector<std::string> one = FindFiles(folder.File("MM_*.stl"), 1, &title);
    EXPECT_EQ(one, std::vector<std::string>{expected.front()});
    EXPECT_EQ(FindFiles(folder.File("MM_?.stl"), 10),
              std::vector<std::string>{folder.File("MM_1.stl")});
    EXPECT_TRUE(FindFiles(folder.File("none*.stl"), 10).empty());
    EXPECT_TRUE(FindFiles(folder.File("no/such/*.stl"), 10).empty());
}

TEST_F(KvFileSearchTest, FirstFileKeepsTheGivenFolder) {
    Make("DM_top.stl");
    EXPECT_EQ(FindFirstFile("", folder.Path() + "/", "DM_*.stl"), folder.File("DM_top.stl"));
    EXPECT_EQ(FindFirstFile("", folder.Path() + "/", "AAC_*.stl"), "");
}

}  // namespace
