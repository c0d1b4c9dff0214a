/*
 * Checks a whole machine, made up of general settings, pocket table and work offsets, as it is
 * loaded from, saved to and found in files. Two stored sample files fix the format: one holds the
 * defaults, the other a full machine whose values are checked field by field. A load fills the
 * parts block by block and keeps what the file does not name, with some exceptions tested here. A
 * save first runs the naming check, sizes the table to the pocket count and hands on the
 * sub-program list. Failing loads and saves must leave the memory or the old file as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KvMachineSettings.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "tests/support/OversizedTextFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"
#include "tests/support/WithoutWriteRights.h"

namespace {

// The build passes the folder of the sample files in as a macro, so the tests do not depend on the
// working directory.
const std::string kDataDir = VARNQUIL_TEST_DATA_DIR;
const std::string kFullFile = kDataDir + "/machine-full.mcn";

// The file without its date line (the third line of the header).
std::string WithoutDate(const std::string& bytes) {
    // Steps past two line ends to the start of the third line and cuts up to and including its
    // line end: "a\nb\ndate\nc" becomes "a\nb\nc". The text must have at least three line ends.
    std::size_t start = 0;
    for (int line = 0; line < 2; ++line) start = bytes.find('\n', start) + 1;
    const std::size_t end = bytes.find('\n', start);
    return bytes.substr(0, start) + bytes.substr(end + 1);
}

// Records the lists passed on by loads and saves, so that a test can tell one hand-over from
// several.
class MachineSettingsRecordingRegistry : public KvSubProgramRegistry {
public:
    void SetBuiltinList(const std::string& list) override { lists.push_back(list); }
    std::vector<std::string> lists;
};

class KvMachineSettingsTest : public ::testing::Test {
protected:
    std::string Read(const std::string& path) {
        return vq::ReadWholeFile(path).value_or("<missing>");
    }

    vqtest::TestContext ctx_;
    vqtest::TempFolder tools_;
};

TEST_F(KvMachineSettingsTest, DefaultsAreWrittenInGoldenBytes) {
    KvMachineSettings machine;
    // The table starts at its default size although ATC-NUM is 0, because 0 means that the count
    // is left as it is.
    EXPECT_EQ(machine.atc.GetCount(), KvMachineSettings::kDefaultPockets);
    EXPECT_EQ(machine.general.atcNum, 0);
    EXPECT_EQ(machine.general.saveSameNcf, 1);
    EXPECT_EQ(machine.work.angleDir, 1);
    ASSERT_EQ(machine.SaveFile(tools_.File("default.mcn")), 1);
    EXPECT_EQ(Read(tools_.File("default.mcn")), Read(kDataDir + "/machine-default.mcn"));
}

TEST_F(KvMachineSettingsTest, AFullFileReadsAndWritesBackEqualButForTheDate) {
    KvMachineSettings machine;
    ASSERT_EQ(machine.LoadFile(kFullFile), 1);
    const std::string saved = tools_.File("full.mcn");
    ASSERT_EQ(machine.SaveFile(saved), 1);
    // Comparing the bytes also covers key order, line ends and encoding, which a comparison of the
    // fields would not notice.
    EXPECT_EQ(WithoutDate(Read(saved)), WithoutDate(Read(kFullFile)));
    EXPECT_NE(Read(saved), Read(kFullFile));  // the date is today's

    // Members hold their own keys' values.
    const KvMachineGeneral& g = machine.general;
    EXPECT_EQ(g.cncType, 2);
    EXPECT_EQ(g.g00Feed, 24000);
    EXPECT_EQ(g.decimalType, 1);
    EXPECT_EQ(g.atcMode, 2);
    EXPECT_EQ(g.atcCode, "M06 (交換)");
    EXPECT_EQ(g.feedAcc, 35.5);
    EXPECT_EQ(g.saveNcFolder, "$PROJ/最適化ＮＣ");
    EXPECT_EQ(g.saveNcName, "-最適");
    EXPECT_EQ(g.saveNcErr, "-ERR2");
    EXPECT_EQ(g.ncHeadCode, "O1000");
    EXPECT_EQ(g.ncTailCode, "M30");
    EXPECT_EQ(g.CheckIgnoreList(KvMachineGeneral::kListG, 6), 0);
    EXPECT_EQ(g.CheckIgnoreList(KvMachineGeneral::kListT, 99), 0);
    EXPECT_EQ(g.GetOutputDigits(), -4);

    const KvMachineWork& w = machine.work;
    EXPECT_EQ(w.offsets[0], (KvWorkOffset{0, 0, -0.5}));
    EXPECT_EQ(w.offsets[5], (KvWorkOffset{-501.25, 250.625, -5.5}));
    EXPECT_EQ(w.angleDir, 0);
    EXPECT_EQ(w.angleYp, 90.5);
    EXPECT_EQ(w.autoHeadSet, 1);
    EXPECT_EQ(w.headSetName, "アングルヘッド Ａ");
}

TEST_F(KvMachineSettingsTest, TheAtcBlockFillsTwentyFivePockets) {
    KvMachineSettings machine;
    ASSERT_EQ(machine.LoadFile(kFullFile), 1);
    const KvAtcTable& atc = machine.atc;
    EXPECT_EQ(atc.GetCount(), 25);
    // A smaller count does not shrink the capacity, so the table can grow back up to the default
    // size.
    EXPECT_EQ(atc.GetCapacity(), KvMachineSettings::kDefaultPockets);
    EXPECT_EQ(atc.GetEntry(0)->toolName, "ボールＲ３-1");
    EXPECT_EQ(atc.GetEntry(0)->dValue, 0.5);
    EXPECT_EQ(atc.GetEntry(1)->toolName, "フラット φ10-2");
    EXPECT_EQ(atc.GetEntry(3)->toolName, "");  // pocket 4 holds no tool
    EXPECT_EQ(atc.GetEntry(24)->toolName, "ボールＲ３-25");
    EXPECT_EQ(atc.GetEntry(24)->dValue, 12.5);
    // Indexes start at 0, so 25 is the first one past the last pocket.
    EXPECT_EQ(atc.GetEntry(25), nullptr);
    // D6 of a program: pocket 6, written in the exponent form.
    EXPECT_EQ(atc.GetRadiusOffset(5, 10), 0.0005);
}

TEST_F(KvMachineSettingsTest, APocketCountOfZeroKeepsTheTable) {
    KvMachineSettings machine;
    ASSERT_EQ(machine.LoadFile(kFullFile), 1);
    const std::string file = tools_.File("zero.mcn");
    ASSERT_TRUE(vq::WriteFileAtomically(file,
                                        "SEGMENT GENERAL\r\nATC-NUM = 0\r\nSEGMENT END\r\n"
                                        "SEGMENT ATC\r\nTOOL-NO = 24\r\nR-OFFSET = 7\r\n"
                                        "TOOL-NO = 25\r\nR-OFFSET = 8\r\nSEGMENT END\r\n"));
    // The table still has 25 pockets from the first load, and the 0 in this file must not empty
    // it. TOOL-NO counts from 1, so the entries for 24 and 25 land at indexes 23 and 24.
    ASSERT_EQ(machine.LoadFile(file), 1);
    EXPECT_EQ(machine.atc.GetCount(), 25);
    EXPECT_EQ(machine.atc.GetEntry(24)->dValue, 7);
    // The full file had set O1000 here, and the short general block has no such key.
    EXPECT_EQ(machine.general.ncHeadCode, "");  // emptied by every general block
}

TEST_F(KvMachineSettingsTest, AMissingFileChangesNothing) {
    KvMachineSettings machine;
    machine.general.g00Feed = 5000;
    // A plain LoadFile answers 0 and no message is announced; the start-up load tested below does
    // report a file it cannot find.
    EXPECT_EQ(machine.LoadFile(tools_.File("none.mcn")), 0);
    EXPECT_EQ(machine.general.g00Feed, 5000);
}

TEST_F(KvMachineSettingsTest, StartUpLoadsTheMachineOfTheSettingsFromTheToolFolder) {
    ASSERT_TRUE(vq::WriteFileAtomically(tools_.File("立形.mcn"), Read(kFullFile)));
    // MACHINE-FILE may name a file elsewhere: only its base name counts.
    MachineSettingsRecordingRegistry registry;
    KvMachineSettings machine;
    machine.general.SetSubProgramRegistry(&registry);
    // Backslashes count as separators on the test platform too: the folder and the extension are
    // dropped and the tool folder takes their place.
    EXPECT_EQ(machine.LoadNamedMachine(tools_.Path(), "C:\\machines\\立形.mcn"), 1);
    EXPECT_EQ(machine.GetMachineName(), "立形");
    EXPECT_EQ(machine.atc.GetCount(), 25);
    // The registry handed in takes the sub-program list of the start-up read.
    EXPECT_EQ(registry.lists, std::vector<std::string>{"8000-8999,9500"});

    ctx_.Messages().Expect("加工機ファイルが見つかりません。\n[ " + tools_.File("無い.mcn") + " ]",
                           vq::IdOk);
    KvMachineSettings missing;
    EXPECT_EQ(missing.LoadNamedMachine(tools_.Path(), "/else/無い.mcn"), 0);
    // The name is taken over even though the load failed, so the machine keeps the name it was
    // asked for, with the default table.
    EXPECT_EQ(missing.GetMachineName(), "無い");
    EXPECT_EQ(missing.atc.GetCount(), KvMachineSettings::kDefaultPockets);
}

TEST_F(KvMachineSettingsTest, FilePathsAreMadeInTheToolFolder) {
    EXPECT_EQ(KvMachineSettings::MakeFilePath(tools_.Path(), "abc"), tools_.File("abc.mcn"));
    EXPECT_EQ(KvMachineSettings::MakeFilePath(tools_.Path(), "/x/y/abc.mcn"),
              tools_.File("abc.mcn"));
    EXPECT_EQ(KvMachineSettings::MakeFilePath(tools_.Path(), "D:\\x\\横形.MCN"),
              tools_.File("横形.mcn"));
}

TEST_F(KvMachineSettingsTest, ReloadDropsEditsWhenTheFileExists) {
    ASSERT_TRUE(vq::WriteFileAtomically(tools_.File("m1.mcn"), Read(kFullFile)));
    KvMachineSettings machine;
    ASSERT_EQ(machine.LoadNamedMachine(tools_.Path(), "m1"), 1);
    machine.general.g00Feed = 1;
    // The pocket has no tool in the file, so the reload has to empty pockets as well; merging in
    // the named ones would leave "picked" behind.
    machine.atc.GetEntry(3)->toolName = "picked";  // an empty pocket in the file
    EXPECT_EQ(machine.ReloadFile(tools_.Path()), 1);
    EXPECT_EQ(machine.general.g00Feed, 24000);
    EXPECT_EQ(machine.atc.GetEntry(3)->toolName, "");

    // Just the base name is kept, so the reload looks for gone.mcn in the tool folder. It answers
    // 0 and the edit below stays.
    machine.SetMachineName("/x/gone.mcn");
    machine.general.g00Feed = 1;
    EXPECT_EQ(machine.ReloadFile(tools_.Path()), 0);
    EXPECT_EQ(machine.general.g00Feed, 1);
}

TEST_F(KvMachineSettingsTest, SavingSizesTheTableAndHandsOnTheSubprogramList) {
    MachineSettingsRecordingRegistry registry;
    KvMachineSettings machine;
    machine.general.SetSubProgramRegistry(&registry);
    machine.general.atcNum = 12;
    machine.general.subproList = "8000-8999";
    ASSERT_EQ(machine.SaveFile(tools_.File("m.mcn")), 1);
    // The save itself brings the table from its default size to the 12 pockets of ATC-NUM, so the
    // count and the table written to the file agree.
    EXPECT_EQ(machine.atc.GetCount(), 12);
    EXPECT_EQ(registry.lists, std::vector<std::string>{"8000-8999"});

    // A fresh object, so the count of 12 can only come from the file.
    KvMachineSettings read;
    ASSERT_EQ(read.LoadFile(tools_.File("m.mcn")), 1);
    EXPECT_EQ(read.atc.GetCount(), 12);
}

TEST_F(KvMachineSettingsTest, ASaveRefusedByTheNamingCheckWritesNothing) {
    KvMachineSettings machine;
    machine.general.saveSameNcn = 1;  // with "same folder" on as well
    ctx_.Messages().Expect("「同じフォルダ」「同じファイル名」は、どちらかを OFF にして下さい。",
                           vq::IdOk);
    EXPECT_EQ(machine.SaveFile(tools_.File("refused.mcn")), 0);
    // The check runs before the file is opened, so a refusal does not leave an empty file behind
    // either.
    EXPECT_FALSE(vq::FileExists(tools_.File("refused.mcn")));
}

TEST_F(KvMachineSettingsTest, ASaveIntoAReadOnlyFolderFailsAndKeepsTheOldFile) {
    const std::string file = tools_.File("old.mcn");
    ASSERT_TRUE(vq::WriteFileAtomically(file, "OLD\r\n"));
    KvMachineSettings machine;
    const std::string message = "加工機ファイルに保存できません。\n[ " + file + " ]";
    // The helper takes the folder, the save to run, the result it should give and the messages it
    // should raise.
    EXPECT_TRUE(vqtest::RunWithoutWriteRights(tools_.Path(), [&] { return machine.SaveFile(file); },
                                              0, {message}));
    // A failed save must not cut short or empty the file that was there before.
    EXPECT_EQ(Read(file), "OLD\r\n");
}

TEST_F(KvMachineSettingsTest, HeadAnglesAndWorkOffsets) {
    KvMachineSettings machine;
    machine.work.angleYp = 30;
    struct Case {
        int dir;
        double angle, expected;
    } cases[] = {{1, 45, 75}, {0, 45, -15}, {2, -10, 20}};
    // Direction 0 subtracts the angle from ANGLE-YP, the others here add it: 30 - 45 = -15, 30 +
    // 45 = 75, and 30 + (-10) = 20 for direction 2.
    for (const Case& c : cases) {
        machine.work.angleDir = c.dir;
        EXPECT_EQ(machine.GetHeadAngle(c.angle), c.expected) << c.dir << " " << c.angle;
    }

    machine.work.offsets[1] = {1, 2, 3};
    // Codes 54 to 59 stand for the six offsets, so 55 is index 1. The codes just outside, 53 and
    // 60, give a null pointer that a caller has to check for.
    ASSERT_NE(machine.work.GetWorkOffset(55), nullptr);
    EXPECT_EQ(*machine.work.GetWorkOffset(55), (KvWorkOffset{1, 2, 3}));
    EXPECT_NE(machine.work.GetWorkOffset(59), nullptr);
    EXPECT_EQ(machine.work.GetWorkOffset(53), nullptr);
    EXPECT_EQ(machine.work.GetWorkOffset(60), nullptr);
}

TEST_F(KvMachineSettingsTest, WorkOffsetNumbersOutOfRangeAreIgnored) {
    const std::string file = tools_.File("w.mcn");
    ASSERT_TRUE(
        vq::WriteFileAtomically(file,
                                "SEGMENT WORK\nWORKC-NO = 6\nX = 9\nWORKC-NO = -1\nY = 9\n"
                                "WORKC-NO = 2\nZ = -12.5\nSEGMENT END\n"
                                "SEGMENT HEAD\nHEAD-SET-NAME = \nANGLE-YP = x\nSEGMENT END\n"));
    KvMachineSettings machine;
    machine.work.headSetName = "old";
    machine.work.angleYp = 4;
    // WORKC-NO counts from 0 here, so 6 and -1 name no offset and the values after them are
    // dropped instead of landing in the offset chosen before. The 2 that follows is valid again.
    ASSERT_EQ(machine.LoadFile(file), 1);
    for (int i = 0; i < KvMachineWork::kOffsetCount; ++i) {
        EXPECT_EQ(machine.work.offsets[i], (KvWorkOffset{0, 0, i == 2 ? -12.5 : 0})) << i;
    }
    // An empty text is a value and replaces the old name, while a number that cannot be read
    // leaves the old 4.
    EXPECT_EQ(machine.work.headSetName, "");
    EXPECT_EQ(machine.work.angleYp, 4);
}

TEST_F(KvMachineSettingsTest, AMachineFilePastTheReadersLimitsIsRefusedAndChangesNothing) {
    KvMachineSettings machine;
    ASSERT_EQ(machine.LoadFile(kFullFile), 1);
    // The saved file serves as a picture of the whole state, so the comparison at the end covers
    // every stored setting without naming them.
    ASSERT_EQ(machine.SaveFile(tools_.File("before.mcn")), 1);
    const std::string blank = tools_.File("blank.mcn");
    // The file opens with a valid block whose CNC-TYPE differs from the 2 already loaded, so a
    // load that stopped halfway would show up in the second save.
    ASSERT_TRUE(vqtest::WriteTooManyLines(blank, "SEGMENT GENERAL\r\nCNC-TYPE = 1\r\n"));
    ctx_.Messages().Expect(vqtest::TooManyLinesMessage(blank), vq::IdOk);
    EXPECT_EQ(machine.LoadFile(blank), 0);
    ASSERT_EQ(machine.SaveFile(tools_.File("after.mcn")), 1);
    EXPECT_EQ(Read(tools_.File("after.mcn")), Read(tools_.File("before.mcn")));
}

}  // namespace
