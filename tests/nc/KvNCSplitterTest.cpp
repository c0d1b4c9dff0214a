#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nc/KvNCData.h"
#include "nc/KvNCLoad.h"
#include "nc/KvNCSplitter.h"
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
    ExpectParts(parts, {{0, 4, 1, 1, "two-L000001.nc"}, {4, 5, 2, 2, "two-L000005.nc"}});
    EXPECT_EQ(Content("two-L000001.nc"), "O1\r\nT1\r\nG00 X0\r\nM30\r\n");
}

TEST_F(KvNCSplitterTest, EveryNewToolStartsAStep) {
    const std::string path =
        WriteFile("t.nc", {"T1", "G00 X0", "T2 (T9)", "G00 X1.", "T1", "G00 X2."});
    EXPECT_EQ(SplitNcFile(env, path, 1, parts), 1003);
    ExpectParts(
        parts,
        {{0, 2, 1, 1, "t-L000001.nc"}, {2, 2, 2, 2, "t-L000003.nc"}, {4, 2, 3, 1, "t-L000005.nc"}});
    // Without tool numbers only program ends split.
    EXPECT_EQ(SplitNcFile(env, path, 1, parts, KvSplitNumbers::kPrograms), 1);
}

TEST_F(KvNCSplitterTest, AFileUsedAsItStands) {
    const std::string path = WriteFile("one.nc", {"O5", "T1", "G00 X0", "M30", "%"});
    EXPECT_EQ(SplitNcFile(env, path, 1, parts), 1);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].fileName, path);
    EXPECT_EQ(parts[0].lineCount, 5);
    EXPECT_EQ(parts[0].programNo, 5);
    EXPECT_EQ(parts[0].toolNo, 1);

    // Not asked to split, or not told about program numbers: never split.
    const std::string two = WriteFile("two.nc", {"O1", "M30", "O2", "M30"});
    EXPECT_EQ(SplitNcFile(env, two, 0, parts), 1);
    EXPECT_EQ(parts[0].lineCount, 4);
    EXPECT_EQ(SplitNcFile(env, two, 1, parts, KvSplitNumbers::kNone), 1);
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
    EXPECT_EQ(SplitNcFile(env, path, 1, parts), 1299);
    ASSERT_EQ(parts.size(), 299u);
    EXPECT_EQ(parts[0].lineCount, 1);
    EXPECT_EQ(parts[298].firstLine, 298);
    EXPECT_EQ(parts[298].lineCount, 1);
    EXPECT_FALSE(vq::FileExists(folder.File("many-L000300.nc")));
}

TEST_F(KvNCSplitterTest, APartThatCannotBeWritten) {
    const std::string path = WriteFile("two.nc", {"O1", "M30", "O2", "M30"});
    EXPECT_TRUE(vqtest::RunWithoutWriteRights(
        folder.Path(), [&] { return SplitNcFile(env, path, 1, parts); }, -2, {}));
}

}  // namespace
