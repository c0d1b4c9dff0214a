/*
 * Checks the material table: loading and saving CP932 files, lookup by exact name, changes and
 * removals by name, and merging a second file into a filled table. LoadFile and the save methods
 * return 1 for success and 0 for failure, whereas AddFile returns the number of merged materials
 * or one of two special codes. The merge tests share a table that holds A and B, and they script
 * the user's answer through the test context before calling AddFile.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KvMaterialTable.h"
#include "foundation/KvParam.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "tests/support/OversizedTextFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"
#include "tests/support/WithoutWriteRights.h"

namespace {

const std::string kMaterialTableDataDir = VARNQUIL_TEST_DATA_DIR;
const std::string kMaterialFile = kMaterialTableDataDir + "/Varnquil.mtr";
// Expected once per merge, even where the file brings three duplicates: the first answer holds for
// the rest of the file.
constexpr const char* kOverwriteQuestion =
    "同じ名称の材質があります。上書きしますか。\n"
    "はい：上書き　いいえ：元のまま　キャンセル：読み込み中断";

KvMaterialEntry Entry(const std::string& name, double feed0) {
    // Ratios that are not set here keep the defaults of KvMaterialEntry. kFeed0 is index 0, which
    // is why tests can read the value back with at(0).
    KvMaterialEntry entry{name};
    entry.ratios[KvMaterialEntry::kFeed0] = feed0;
    return entry;
}

std::vector<std::string> Names(const KvMaterialTable& table) {
    return table.Names();
}

class KvMaterialTableTest : public ::testing::Test {
protected:
    // A material file from UTF-8 lines, CP932 on disk.
    std::string WriteFile(const std::string& name, const std::string& utf8) {
        const std::string path = dir_.File(name);
        EXPECT_TRUE(vq::WriteFileAtomically(path, vq::Utf8ToCp932(utf8).value()));
        return path;
    }

    // The fallback text makes a lost file show up as a difference in the comparison instead of an
    // exception from an empty optional.
    std::string Read(const std::string& path) {
        return vq::ReadWholeFile(path).value_or("<missing>");
    }

    vqtest::TestContext ctx_;
    vqtest::TempFolder dir_;
};

TEST_F(KvMaterialTableTest, TheFileIsReadLookedUpAndSavedBackInTheSameBytes) {
    KvMaterialTable table;
    ASSERT_EQ(table.LoadFile(kMaterialFile), 1);
    EXPECT_EQ(table.GetFileName(), kMaterialFile);
    EXPECT_EQ(Names(table), (std::vector<std::string>{"S50C", "ＳＫＤ１１", "アルミ A5052"}));
    EXPECT_EQ(table.FindIndex("ＳＫＤ１１"), 1);
    EXPECT_EQ(table.FindRatios("ＳＫＤ１１"), (KvMaterialRatios{0.6, 0.5, 0.45, 0.4, 0.3, 0.8}));
    // Names are compared exactly.
    EXPECT_EQ(table.FindRatios("s50c"), std::nullopt);
    // Lookup does not trim, so a trailing blank makes another name.
    EXPECT_EQ(table.FindRatios("S50C "), std::nullopt);
    EXPECT_EQ(table.FindIndex("none"), -1);

    // The comparison is byte for byte, so the order of materials, the line ends, the encoding and
    // the number format must all survive a load and save.
    ASSERT_EQ(table.SaveFile(dir_.File("saved.mtr")), 1);
    EXPECT_EQ(Read(dir_.File("saved.mtr")), Read(kMaterialFile));
}

TEST_F(KvMaterialTableTest, TheDefaultFileLiesInTheToolFolder) {
    ASSERT_TRUE(vq::WriteFileAtomically(dir_.File("Varnquil.mtr"), Read(kMaterialFile)));
    KvMaterialTable table;
    ASSERT_EQ(table.LoadDefaultFile(dir_.Path()), 1);
    EXPECT_EQ(table.Count(), 3);
    table.ChangeOrAdd(Entry("SUS304", 0.7));
    ASSERT_EQ(table.SaveDefaultFile(dir_.Path()), 1);
    KvMaterialTable read;
    ASSERT_EQ(read.LoadDefaultFile(dir_.Path()), 1);
    EXPECT_EQ(read.Entries(), table.Entries());
}

// The table reads only the folder it is handed: it works in a program that has installed no
// application context and provides no settings.
TEST(KvMaterialTableWithoutContext, TheDefaultFileIsReadAndSavedInTheFolderHandedIn) {
    // Guards the premise of the test: settings left installed by another test would make its
    // result meaningless. For the same reason it uses TEST and not the fixture, which installs a
    // context.
    ASSERT_EQ(vq::Context().Find<KvPanelSettings>(), nullptr);
    vqtest::TempFolder dir;
    ASSERT_TRUE(vq::WriteFileAtomically(dir.File("Varnquil.mtr"),
                                        vq::ReadWholeFile(kMaterialFile).value()));
    KvMaterialTable table;
    ASSERT_EQ(table.LoadDefaultFile(dir.Path()), 1);
    EXPECT_EQ(table.GetFileName(), dir.File("Varnquil.mtr"));
    EXPECT_EQ(table.FindRatios("ＳＫＤ１１"), (KvMaterialRatios{0.6, 0.5, 0.45, 0.4, 0.3, 0.8}));
    table.ChangeOrAdd(Entry("SUS304", 0.7));
    ASSERT_EQ(table.SaveDefaultFile(dir.Path()), 1);
    KvMaterialTable read;
    ASSERT_EQ(read.LoadFile(dir.File("Varnquil.mtr")), 1);
    EXPECT_EQ(read.FindRatios("SUS304"), table.FindRatios("SUS304"));
    // Three materials come from the file and SUS304 is the fourth.
    EXPECT_EQ(read.Count(), 4);
}

TEST_F(KvMaterialTableTest, TheAnnouncedCountLimitsWhatIsRead) {
    // The limit is the announced count plus kReadAllowance: 2 + 16 = 18, so all five names fit.
    std::string five = "SEGMENT MATERIAL\nFEED0 = 9\nNUM-MATERAL = 2\n";
    for (int i = 1; i <= 5; ++i)
        five += "NAME = M" + std::to_string(i) + "\nSPIN = " + std::to_string(i) + "\n";
    // Reading stops at SEGMENT END. If it went on, "after" would be a sixth material.
    five += "SEGMENT END\nNAME = after\n";
    KvMaterialTable table;
    ASSERT_EQ(table.LoadFile(WriteFile("five.mtr", five)), 1);
    ASSERT_EQ(table.Count(), 5);  // two announced, sixteen more allowed
    EXPECT_EQ(table.Entries()[4].ratios[KvMaterialEntry::kSpin], 5);
    EXPECT_EQ(table.Entries()[0].ratios[KvMaterialEntry::kFeed0], 1);  // FEED0 before any NAME

    // Zero is a valid announcement: the limit is 0 + 16, so M0 to M15 are kept and M16 to M19
    // dropped. The lines are read without any SEGMENT line around them.
    std::string many = "NUM-MATERAL = 0\n";
    for (int i = 0; i < 20; ++i) many += "NAME = M" + std::to_string(i) + "\n";
    ASSERT_EQ(table.LoadFile(WriteFile("many.mtr", many)), 1);
    EXPECT_EQ(table.Count(), KvMaterialTable::kReadAllowance);

    // With no count line at all, not even the allowance applies: the load succeeds but takes no
    // material.
    ASSERT_EQ(table.LoadFile(WriteFile("none.mtr", "SEGMENT MATERIAL\nNAME = A\nSEGMENT END\n")),
              1);
    EXPECT_EQ(table.Count(), 0);
}

TEST_F(KvMaterialTableTest, AnAnnouncedCountOutOfRangeIsRefused) {
    // One value below the range, one just above it, and the largest 32-bit int, to which the
    // allowance of 16 could not be added without overflow.
    for (const char* bad : {"-100", "4097", "2147483647"}) {
        const std::string path =
            WriteFile("bad.mtr", std::string("NUM-MATERAL = ") + bad + "\nNAME = A\nFEED0 = 2\n");
        ctx_.Messages().Expect(std::string("材質ファイルの材質数 [ ") + bad +
                                   " ] が範囲外です。 (0 - 4096)\n[ " + path + " ]",
                               vq::IdOk);
        KvMaterialTable table;
        // A refused count is reported to the user but is not a failed load: the result is still 1,
        // with an empty table.
        EXPECT_EQ(table.LoadFile(path), 1);
        EXPECT_EQ(table.Count(), 0) << bad;
    }
}

TEST_F(KvMaterialTableTest, AMissingFileLeavesAnEmptyTable) {
    KvMaterialTable table;
    // Filled first, so that the count of 0 below proves the failed load emptied the table.
    ASSERT_EQ(table.LoadFile(kMaterialFile), 1);
    EXPECT_EQ(table.LoadFile(dir_.File("missing.mtr")), 0);
    EXPECT_EQ(table.Count(), 0);
}

TEST_F(KvMaterialTableTest, ChangesAndDeletionsActOnTheFirstMaterialOfTheName) {
    KvMaterialTable table;
    // Two of one name can come from a hand-edited file.
    ASSERT_EQ(table.LoadFile(WriteFile("dup.mtr",
                                       "NUM-MATERAL = 3\nNAME = A\nNAME = B\nNAME = A\n"
                                       "FEED0 = 3\n")),
              1);
    // The result is the index of the material written. Only the first A changes, and the one at
    // index 2 keeps its 3.
    EXPECT_EQ(table.ChangeOrAdd(Entry("A", 5)), 0);
    EXPECT_EQ(table.FindRatios("A")->at(0), 5);
    EXPECT_EQ(table.Entries()[2].ratios[0], 3);
    EXPECT_EQ(Names(table), (std::vector<std::string>{"A", "B", "A"}));  // order kept

    // An empty name is refused with -1 and adds nothing, so the next new material gets index 3.
    EXPECT_EQ(table.ChangeOrAdd(Entry("", 9)), -1);
    EXPECT_EQ(table.ChangeOrAdd(Entry("C", 9)), 3);

    // Removing the first A closes the gap and leaves B, A, C, so a lookup of "A" now reaches the
    // later one with ratio 3.
    EXPECT_TRUE(table.Remove("A"));
    EXPECT_EQ(Names(table), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(table.FindRatios("A")->at(0), 3);
    EXPECT_FALSE(table.Remove("Z"));
    EXPECT_TRUE(table.Remove("B"));
    EXPECT_TRUE(table.Remove("A"));
    EXPECT_TRUE(table.Remove("C"));
    EXPECT_EQ(table.Count(), 0);
}

// Sets up a merge in which each kind of entry occurs. In file order the names are new, existing,
// repeated and existing, so the first material is appended before any question comes up.
class MaterialMergeTest : public KvMaterialTableTest {
protected:
    MaterialMergeTest() {
        table_.ChangeOrAdd(Entry("A", 1));
        table_.ChangeOrAdd(Entry("B", 1));
        // The file holds a new name twice and both old names.
        added_ = WriteFile("added.mtr",
                           "SEGMENT MATERIAL\nNUM-MATERAL = 4\n"
                           "NAME = 新\nFEED0 = 2\nNAME = A\nFEED0 = 3\n"
                           "NAME = 新\nFEED0 = 4\nNAME = B\nFEED0 = 5\nSEGMENT END\n");
    }

    // value() throws for an unknown name, so a material lost in the merge fails the test.
    double Feed0(const std::string& name) { return table_.FindRatios(name).value()[0]; }

    KvMaterialTable table_;
    std::string added_;
};

TEST_F(MaterialMergeTest, YesOverwritesEveryDuplicate) {
    ctx_.Messages().Expect(kOverwriteQuestion, vq::IdYes);
    ctx_.Messages().Expect("4 個の材質を追加・変更しました。", vq::IdOk);
    // One material appended and three overwritten make 4; an entry counts each time it is written,
    // so "新" counts twice.
    EXPECT_EQ(table_.AddFile(added_), 4);
    // The second "新" is a duplicate of the first one appended, not a second material.
    EXPECT_EQ(Names(table_), (std::vector<std::string>{"A", "B", "新"}));
    EXPECT_EQ(Feed0("A"), 3);
    EXPECT_EQ(Feed0("B"), 5);
    // The first "新" brought 2, and the second one overwrote it with 4.
    EXPECT_EQ(Feed0("新"), 4);
    EXPECT_EQ(ctx_.Messages().Shown()[0].type, vq::MbYesNoCancel | vq::MbIconQuestion);
}

TEST_F(MaterialMergeTest, NoKeepsEveryExistingMaterialAndCountsOnlyNewOnes) {
    ctx_.Messages().Expect(kOverwriteQuestion, vq::IdNo);
    ctx_.Messages().Expect("1 個の材質を追加・変更しました。", vq::IdOk);
    // Only the first "新" is written. The second one meets it as an existing material, so No also
    // protects the 2 that this same merge has just added.
    EXPECT_EQ(table_.AddFile(added_), 1);
    EXPECT_EQ(Names(table_), (std::vector<std::string>{"A", "B", "新"}));
    EXPECT_EQ(Feed0("A"), 1);
    EXPECT_EQ(Feed0("B"), 1);
    EXPECT_EQ(Feed0("新"), 2);
}

TEST_F(MaterialMergeTest, CancelStopsAtOnceKeepingWhatWasMerged) {
    ctx_.Messages().Expect(kOverwriteQuestion, vq::IdCancel);
    // Cancel ends the merge without the closing count message, so none is announced here.
    EXPECT_EQ(table_.AddFile(added_), KvMaterialTable::kAddCancelled);
    // "新" stands before A in the file, so it was already appended when A raised the question, and
    // cancelling does not take it back.
    EXPECT_EQ(Names(table_), (std::vector<std::string>{"A", "B", "新"}));
    EXPECT_EQ(Feed0("A"), 1);
}

TEST_F(MaterialMergeTest, AnUnreadableFileIsReportedAndChangesNothing) {
    ctx_.Messages().Expect("材質ファイルが読み込めません。", vq::IdOk);
    // Unlike LoadFile, which empties the table when the file is missing, a failed merge keeps A
    // and B.
    EXPECT_EQ(table_.AddFile(dir_.File("missing.mtr")), KvMaterialTable::kAddUnreadable);
    EXPECT_EQ(Names(table_), (std::vector<std::string>{"A", "B"}));
}

TEST_F(KvMaterialTableTest, ASaveIntoAReadOnlyFolderFailsAndKeepsTheOldFile) {
    const std::string file = dir_.File("Varnquil.mtr");
    ASSERT_TRUE(vq::WriteFileAtomically(file, Read(kMaterialFile)));
    KvMaterialTable table;
    ASSERT_EQ(table.LoadFile(file), 1);
    // The table now differs from the file, so a save that got through would change the bytes
    // compared at the end.
    table.ChangeOrAdd(Entry("新しい材質", 2));
    const std::string message = file + " が作成できません。";
    EXPECT_TRUE(vqtest::RunWithoutWriteRights(
        dir_.Path(), [&] { return table.SaveDefaultFile(dir_.Path()); }, 0, {message}));
    EXPECT_EQ(Read(file), Read(kMaterialFile));
}

TEST_F(KvMaterialTableTest, AFilePastTheReadersLimitsKeepsTheTableWhereAMissingOneEmptiesIt) {
    KvMaterialTable table;
    ASSERT_EQ(table.LoadFile(kMaterialFile), 1);
    const std::string huge = dir_.File("huge.mtr");
    ASSERT_TRUE(vqtest::WriteTooManyBytes(huge));
    ctx_.Messages().Expect(vqtest::TooManyBytesMessage(huge), vq::IdOk);
    // Both failures return 0, so the result alone does not tell a caller whether the old materials
    // are still there. The oversized file also gives a message and leaves the file name as it was.
    EXPECT_EQ(table.LoadFile(huge), 0);
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(table.GetFileName(), kMaterialFile);

    EXPECT_EQ(table.LoadFile(dir_.File("none.mtr")), 0);
    EXPECT_EQ(table.Count(), 0);
}

}  // namespace
