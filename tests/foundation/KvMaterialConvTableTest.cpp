/*
 * Checks a table that turns the material names of a sheet into registered names, using
 * "name=registered" rows from a CP932 file. The fixture points the system folder at a temporary
 * folder, so a default-constructed table reads the Varnquil.mtb placed there, while other tests
 * pass a path. A name without a row gives nullopt and a message, so each test announces that
 * message to the context before it calls Convert.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/KvMaterialConvTable.h"
#include "foundation/KvMaterialTable.h"
#include "foundation/KvRegistry.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

const std::string kMaterialConvTableDataDir = VARNQUIL_TEST_DATA_DIR;

// Convert quotes the name in the form it searched for, so "S50C  " is reported as "S50C" and an
// expected name must be given without trailing blanks.
std::string NotInTable(const std::string& name) {
    return "材質 [" + name + "] が変換テーブルにありません。";
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

class KvMaterialConvTableTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so system_ already exists although it is declared
    // last.
    KvMaterialConvTableTest() { SetSystemFolder(system_.Path()); }

    std::string WriteTable(const std::string& utf8) {
        // This is also the name a default-constructed table looks for in the system folder.
        const std::string path = system_.File("Varnquil.mtb");
        EXPECT_TRUE(vq::WriteFileAtomically(path, vq::Utf8ToCp932(utf8).value()));
        return path;
    }

    vqtest::TestContext ctx_;
    vqtest::TempFolder registry_;
    // It must stay below registry_: members are built in declaration order, and this one needs the
    // folder's path.
    vqtest::ScopedEnv env_{"VARNQUIL_REGISTRY_DIR", registry_.Path()};
    vqtest::TempFolder system_;
};

TEST_F(KvMaterialConvTableTest, SheetNamesAreConvertedByTheFirstMatchingRow) {
    ASSERT_TRUE(vq::WriteFileAtomically(
        system_.File("Varnquil.mtb"),
        vq::ReadWholeFile(kMaterialConvTableDataDir + "/Varnquil.mtb").value()));
    const KvMaterialConvTable table;  // the data folder's file
    EXPECT_EQ(table.Count(), 6);
    struct Case {
        const char* sheetName;
        const char* registered;
    } cases[] = {
        {"材質Ａ", "S50C"},              // the first of two rows of that name
        {"SKD11 \t\r\n", "ＳＫＤ１１"},  // trailing blanks and line ends of both sides go
        {"ＳＫＤ１１", "ＳＫＤ１１"},
        {"AL", " アルミ A5052"},  // leading blanks stay
        {" 材質Ｃ", "アルミ A5052"},
    };
    for (const Case& c : cases) EXPECT_EQ(table.Convert(c.sheetName), c.registered) << c.sheetName;

    // Leading blanks belong to the name: " 材質Ｃ" was found above, but "材質Ｃ" is not.
    for (const char* missing : {"材質Ｃ", "#材質Ｂ", "行に等号なし", "s50c"}) {
        ctx_.Messages().Expect(NotInTable(missing), vq::IdOk);
        EXPECT_EQ(table.Convert(missing), std::nullopt) << missing;
    }
}

TEST_F(KvMaterialConvTableTest, ConvertedNamesAreLookedUpInTheMaterialTable) {
    const KvMaterialConvTable table(kMaterialConvTableDataDir + "/Varnquil.mtb");
    KvMaterialTable materials;
    ASSERT_EQ(materials.LoadFile(kMaterialConvTableDataDir + "/Varnquil.mtr"), 1);
    // The converted name is the key for the second table, so both files must spell it the same
    // way.
    EXPECT_EQ(materials.FindRatios(table.Convert("材質Ａ").value()),
              (KvMaterialRatios{1.0, 0.8, 0.75, 0.5, 1.0, 1.0}));
    // Blanks around "=" give a registered name with a leading blank, which no material has.
    EXPECT_EQ(materials.FindRatios(table.Convert("AL").value()), std::nullopt);
}

TEST_F(KvMaterialConvTableTest, AMissingFileConvertsNothing) {
    const KvMaterialConvTable table;
    EXPECT_EQ(table.Count(), 0);
    ctx_.Messages().Expect(NotInTable("S50C"), vq::IdOk);
    EXPECT_EQ(table.Convert("S50C  "), std::nullopt);
}

TEST_F(KvMaterialConvTableTest, NamesAreCutTo63BytesOnCharacterBoundaries) {
    // 40 double-byte characters: the cut keeps 31 of them (62 bytes).
    const std::string longName = Repeat("鋼", 40);
    const KvMaterialConvTable table(WriteTable(longName + "=" + Repeat("材", 40) + "\n"));
    EXPECT_EQ(table.Convert(longName), Repeat("材", 31));
    EXPECT_EQ(table.Convert(Repeat("鋼", 31)), Repeat("材", 31));
    // The first 31 characters agree and the difference starts at the 36th, beyond the cut, so the
    // row still matches.
    EXPECT_EQ(table.Convert(Repeat("鋼", 35) + "違う"), Repeat("材", 31));
    // Thirty characters are 60 bytes and are not cut. They are only a prefix of the stored 31, and
    // a prefix is no match.
    ctx_.Messages().Expect(NotInTable(Repeat("鋼", 30)), vq::IdOk);
    EXPECT_EQ(table.Convert(Repeat("鋼", 30)), std::nullopt);
}

TEST_F(KvMaterialConvTableTest, RowsBeyondTheCapacityAreIgnored) {
    std::string rows;
    // Six rows too many, numbered from 0, so with a capacity of 1024 the last row kept is M1023.
    for (int i = 0; i < KvMaterialConvTable::kCapacity + 6; ++i) {
        rows += "M" + std::to_string(i) + "=R" + std::to_string(i) + "\r\n";
    }
    const KvMaterialConvTable table(WriteTable(rows));
    EXPECT_EQ(table.Count(), KvMaterialConvTable::kCapacity);
    EXPECT_EQ(table.Convert("M1023"), "R1023");
    ctx_.Messages().Expect(NotInTable("M1024"), vq::IdOk);
    EXPECT_EQ(table.Convert("M1024"), std::nullopt);
}

}  // namespace
