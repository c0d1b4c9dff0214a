/*
 * Runs SplitNcFile on small NC programs written to the test's folder and checks the returned code
 * together with the list of parts it fills. A file that was split gives 1000 plus the number of
 * parts, a file used as it stands gives 1, and a missing source or a part that cannot be written
 * gives -2. The fixture keeps one list of parts, which a test may pass to several calls, and its
 * helpers compare that list or read a part back from disk. Line numbers in the expectations count
 * from 0, those in the part names from 1.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "nc/program/KvNCData.h"
#include "nc/program/KvNCLoad.h"
#include "nc/program/KvNCSplitter.h"
#include "platform/FileIo.h"
#include "tests/nc/NcTestSupport.h"
#include "tests/support/WithoutWriteRights.h"

namespace {

using nctest::Dump;

struct Expected {
    int firstLine, lineCount, programNo, toolNo;
    std::string name;  // file name of the part, without the folder
};

class KvNCSplitterTest : public nctest::NcFixture {
protected:
    void ExpectParts(const std::vector<KvNCPart>& parts, const std::vector<Expected>& expected) {
        // A fatal check, because the loop indexes both lists with the same i. It leaves only this
        // helper; the calling test goes on.
        ASSERT_EQ(parts.size(), expected.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].firstLine, expected[i].firstLine) << i;
            EXPECT_EQ(parts[i].lineCount, expected[i].lineCount) << i;
            EXPECT_EQ(parts[i].programNo, expected[i].programNo) << i;
            EXPECT_EQ(parts[i].toolNo, expected[i].toolNo) << i;
            EXPECT_EQ(parts[i].fileName, folder.File(expected[i].name)) << i;
        }
    }
    std::string Content(const std::string& name) { return *vq::ReadWholeFile(folder.File(name)); }

    // Holds the result of the latest split only: a new call replaces the old entries, which the
    // loops and repeated calls below depend on.
    std::vector<KvNCPart> parts;
};

TEST_F(KvNCSplitterTest, ThreeToolsBecomeThreeSteps) {
    machine.general.atcMode = 1;
    const std::string path =
        WriteFile("job.nc", {"%", "O1000", "G90 G54", "T1 M06", "G00 X0 Y0", "T2 M06 (DRILL)",
                             "G01 X10. F100", "T3 M6", "G01 X20.", "M30", "%"});
    EXPECT_EQ(SplitNcFile(env, path, 1, parts), 1003);
    ExpectParts(parts, {{0, 5, 1000, 1, "job-L000001.nc"},
                        {5, 2, 2, 2, "job-L000006.nc"},
                        {7, 4, 3, 3, "job-L000008.nc"}});
    EXPECT_EQ(Content("job-L000008.nc"), "T3 M6\r\nG01 X20.\r\nM30\r\n%\r\n");

    // Each part loads as a program of its own.
    KvNCData& second = NewProgram(1);
    EXPECT_EQ(LoadProgram(second, env, parts[1].fileName, 1, 0, 10, 0), 1);
    EXPECT_EQ(second.toolNo, 2);
    EXPECT_EQ(second.firstSlot, 0);
    EXPECT_EQ(Dump(second), "1: G1 10 0 0 /12\n");
}

TEST_F(KvNCSplitterTest, TwoProgramsBecomeTwoSteps) {
    const std::string path =
        WriteFile("two.nc", {"O1", "T1", "G00 X0", "M30", "O2", "T2", "G00 X1.", "M30", "%"});
    EXPECT_EQ(SplitNcFile(env, path, 1, parts), 1002);
    // The cut comes after M30, so O2 opens the second part. The "%" behind the last M30 starts no
    // third part; it makes the second one five lines long.
    ExpectParts(parts, {{0, 4, 1, 1, "two-L000001.nc"}, {4, 5, 2, 2, "two-L000005.nc"}});
    EXPECT_EQ(Content("two-L000001.nc"), "O1\r\nT1\r\nG00 X0\r\nM30\r\n");
}

TEST_F(KvNCSplitterTest, EveryNewToolStartsAStep) {
    const std::string path =
        WriteFile("t.nc", {"T1", "G00 X0", "T2 (T9)", "G00 X1.", "T1", "G00 X2."});
    EXPECT_EQ(SplitNcFile(env, path, 1, parts), 1003);
    // A step starts where the tool differs from the one before, not where it is new to the file:
    // T1 comes back at index 4 and opens a third part. The T9 in the comment is ignored.
    ExpectParts(
        parts,
        {{0, 2, 1, 1, "t-L000001.nc"}, {2, 2, 2, 2, "t-L000003.nc"}, {4, 2, 3, 1, "t-L000005.nc"}});
    // Without tool numbers only program ends split.
    EXPECT_EQ(SplitNcFile(env, path, 1, parts, KvSplitNumbers::kPrograms), 1);
}

// What a line says once its leading blanks and comments are gone: the program ends (M30, M99,
// M199 anywhere in it), program numbers and tool words; comments in Shift-JIS included, and a
// line of 128 characters or more examined as it stands.
TEST_F(KvNCSplitterTest, LinesAreReadWithoutTheirComments) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::pair<int, int>> parts;  // first line and tool of each part
    } cases[] = {
        {{"O1", "T1", "M99", "O2", "T2", "M199", "O3", "T3", "M300", "T4"},
         {{0, 1}, {3, 2}, {6, 3}}},  // what follows the last end belongs to the program before
        {{"T1", "G00 X0 (M30)", "T2 (工具 T5)", "G00 X1.", "  \tT3", "G00 (T4"},
         {{0, 1}, {2, 2}, {4, 3}}},
        {{"T1", "(工具) T2", "（全角） T2", "G01 X1. (M99) M30", "T3 T4", "G00 T"},
         {{0, 1}, {1, 2}}},
        {{"T1", "G00 X0 (" + std::string(100, ' ') + "T6)", "G00 X1.",
          "(" + std::string(140, 'x') + "T7)"},
         {{0, 1}, {3, 7}}},
        {{"  O5 (FIRST)", "T1", "M30", "  (O7)", "O8", "T2", "M30"}, {{0, 1}, {3, 2}}},
    };
    // Case 3 shows the length limit: T6 sits in a line of 111 characters and stays hidden by its
    // parentheses, while the line with T7 has 144 and yields the part {3, 7}. In case 4 the second
    // part begins right after M30, at the "(O7)" line, although its tool only follows at index 5.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = WriteFile("c" + std::to_string(i) + ".nc", cases[i].lines);
        SplitNcFile(env, path, 1, parts);
        std::vector<std::pair<int, int>> found;
        for (const KvNCPart& part : parts) found.emplace_back(part.firstLine, part.toolNo);
        EXPECT_EQ(found, cases[i].parts) << "case " << i;
    }
}

TEST_F(KvNCSplitterTest, AFileUsedAsItStands) {
    const std::string path = WriteFile("one.nc", {"O5", "T1", "G00 X0", "M30", "%"});
    EXPECT_EQ(SplitNcFile(env, path, 1, parts), 1);
    ASSERT_EQ(parts.size(), 1u);
    // The part names the source itself rather than a copy with a line number in its name.
    EXPECT_EQ(parts[0].fileName, path);
    EXPECT_EQ(parts[0].lineCount, 5);
    EXPECT_EQ(parts[0].programNo, 5);
    EXPECT_EQ(parts[0].toolNo, 1);

    // Not asked to split, or not told about program numbers: never split.
    const std::string two = WriteFile("two.nc", {"O1", "M30", "O2", "M30"});
    EXPECT_EQ(SplitNcFile(env, two, 0, parts), 1);
    EXPECT_EQ(parts[0].lineCount, 4);
    EXPECT_EQ(SplitNcFile(env, two, 1, parts, KvSplitNumbers::kNone), 1);
    // Neither call above may leave a part file behind; a split at the first M30 would have created
    // this one.
    EXPECT_FALSE(vq::FileExists(folder.File("two-L000001.nc")));

    EXPECT_EQ(SplitNcFile(env, folder.File("missing.nc"), 1, parts), -2);
}

TEST_F(KvNCSplitterTest, MoreStepsThanSlotsAreCutAndReported) {
    // With an empty tool-change code every line changes the tool.
    machine.general.atcMode = 2;
    machine.general.atcCode = "";
    const std::string path = WriteFile("many.nc", std::vector<std::string>(400, "G00 X1."));
    ctx.Messages().Expect(
        "NC ファイルの工程が 299 を超えるため、それ以降は読み込みません。 [ " + path + " ]",
        vq::IdOk);
    // Each of the 400 lines would be a step of its own; 299 are kept, hence 1000 + 299.
    EXPECT_EQ(SplitNcFile(env, path, 1, parts), 1299);
    ASSERT_EQ(parts.size(), 299u);
    EXPECT_EQ(parts[0].lineCount, 1);
    EXPECT_EQ(parts[298].firstLine, 298);
    EXPECT_EQ(parts[298].lineCount, 1);
    EXPECT_FALSE(vq::FileExists(folder.File("many-L000300.nc")));
}

TEST_F(KvNCSplitterTest, APartThatCannotBeWritten) {
    // Two programs, so that there are parts to write; the source is created before the folder
    // loses its write rights.
    const std::string path = WriteFile("two.nc", {"O1", "M30", "O2", "M30"});
    EXPECT_TRUE(vqtest::RunWithoutWriteRights(
        folder.Path(), [&] { return SplitNcFile(env, path, 1, parts); }, -2, {}));
}

}  // namespace
