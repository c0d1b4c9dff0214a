/*
 * Checks how a parameter file becomes up to three sheet layouts and how one of them is chosen. The
 * first tests pin down the two parsers, one for cell references and one for the digit of a key.
 * The fixture tests then write small parameter files into a temporary folder and read them back
 * through KvSheetParams or ChooseSheetLayout. Keys that are absent or refused leave the defaults
 * standing, so many expected values below are simply those defaults.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/DialogDriver.h"
#include "sheet/KvSheetLayout.h"
#include "sheet/SheetreaderDlg.h"
#include "tests/sheet/SheetTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using D = SheetreaderDlg;

// A code is the zero-based column plus 1000 times the zero-based row, plus 1000000 when the text
// opens with a parenthesis. "(AB12)" gives 27 + 11 * 1000 + 1000000 = 1011027.
TEST(ParseCellRef, ReferencesBecomeCellCodes) {
    struct Case {
        const char* text;
        int code;
    };
    // The edges: a missing row or row 0 counts as row 1, and only two row digits are read, so A123
    // means row 12. The closing parenthesis may be absent. Up to seven letters pass with just the
    // first two counting, while eight are refused, as are lower case and a leading blank.
    const Case cases[] = {
        {"C", 2},          {"A", 0},          {"Z", 25},          {"AB", 27},
        {"AA", 26},        {"AZ", 51},        {"ZZ", 701},        {"B3", 2001},
        {"B1", 1},         {"B0", 1},         {"A99", 98000},     {"A123", 11000},
        {"(B3)", 1002001}, {"(A1)", 1000000}, {"(B3", 1002001},   {"(AB12)", 1011027},
        {"()", -1},        {"(", -1},         {"c", -1},          {" C", -1},
        {"-C", -1},        {"", -1},          {"3B", -1},         {"(b3)", -1},
        {"ABCDEFG", 27},   {"ABCDEFGH", -1},  {"(ABCDEFGH)", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseCellRef(c.text), c.code) << c.text;
}

// The second argument is the length of the key word, so the digit is expected right at that
// offset. The result is a zero-based layout index; -2 marks a digit past the third layout, and -1
// a line whose spacing or value is not as required.
TEST(ParseKeyIndex, TheDigitAfterTheWordNamesTheLayout) {
    EXPECT_EQ(ParseKeyIndex("HEAD1 = 5", 4), 0);
    EXPECT_EQ(ParseKeyIndex("HEAD3 = 5", 4), 2);
    EXPECT_EQ(ParseKeyIndex("HEAD4 = 5", 4), -2);
    EXPECT_EQ(ParseKeyIndex("HEAD 1 = 5", 4), -1);
    EXPECT_EQ(ParseKeyIndex("HEAD1= 5", 4), -1);
    EXPECT_EQ(ParseKeyIndex("HEAD1 =", 4), -1);
}

class SheetParamsTest : public ::testing::Test {
protected:
    KvSheetParams Read(const std::string& text) {
        vqtest::WriteCp932File(dir.File("Sheetreader.prm"), text);
        KvSheetParams params;
        mask = params.ReadFile(dir.File("Sheetreader.prm"));
        return params;
    }

    vqtest::TestContext ctx;
    vqtest::TempFolder dir;
    // Result of the last Read: the labels found, as bits.
    int mask = 0;
};

TEST_F(SheetParamsTest, DefaultsReadEverySheetWithTheNameInCAndTheToolInD) {
    const KvSheetLayout layout;
    EXPECT_EQ(layout.tab, "");
    EXPECT_EQ(layout.head, 1);
    EXPECT_EQ(layout.data, 1);
    EXPECT_EQ(layout.page, -1);
    EXPECT_EQ(layout.no, -1);
    EXPECT_EQ(layout.name, 2);
    EXPECT_EQ(layout.tool, 3);
    EXPECT_EQ(layout.toolA, -1);
    EXPECT_EQ(layout.toolB, -1);
    EXPECT_EQ(layout.prj, 1);
    EXPECT_EQ(layout.homeZ, 1);
    int column = 0, row = 0;
    // A plain code names only a column here, so FixedCell refuses it. With the 1000000 mark it
    // splits the code into one-based numbers: 1002001 becomes column 2, row 3.
    EXPECT_FALSE(KvSheetLayout::FixedCell(layout.prj, column, row));
    EXPECT_TRUE(KvSheetLayout::FixedCell(1002001, column, row));
    EXPECT_EQ(column, 2);
    EXPECT_EQ(row, 3);
}

TEST_F(SheetParamsTest, KeysSetTheLayoutOfTheirDigit) {
    const KvSheetParams params = Read(
        "# comment\n"
        "\n"
        "SELECT1 = 標準\n"
        "SELECT2 = 別形式\n"
        "HEAD1 = 5\n"
        "NAME1 = B\n"
        "NO1 = A\n"
        "TOOLA1 = E\n"
        "TOOLB1 = F\n"
        "TOOLS1 = -\n"
        "TOOLT1 = R\n"
        "PRJ1 = (B2)\n"
        "WORK1 = B2\n"
        "HOMEX1 = (C3)\n"
        "TAB2 = 加工指示書   \n"
        "PAGE2 = 2\n"
        "HEAD2 = 7\n"
        "DATA2 = 9\n"
        "HEAD4 = 7\n"
        "HEAD 1 = 8\n"
        "PAGE3 = x\n"
        "NAME3 = \n");
    // SELECT1 and SELECT2 are present and SELECT3 is not: 1 + 2 = 3.
    EXPECT_EQ(mask, 3);
    EXPECT_EQ(params.selects[0], "標準");
    EXPECT_EQ(params.selects[1], "別形式");
    EXPECT_EQ(params.selects[2], "");
    const KvSheetLayout& one = params.layouts[0];
    // Still 5, because the later "HEAD 1 = 8" has a blank before its digit and is ignored.
    EXPECT_EQ(one.head, 5);
    EXPECT_EQ(one.name, 1);
    EXPECT_EQ(one.no, 0);
    // The default: TOOLA1, TOOLB1, TOOLS1 and TOOLT1 must not be mistaken for TOOL1.
    EXPECT_EQ(one.tool, 3);
    EXPECT_EQ(one.toolA, 4);
    EXPECT_EQ(one.toolB, 5);
    EXPECT_EQ(one.tools, "-");
    EXPECT_EQ(one.toolt, "R");
    EXPECT_EQ(one.prj, 1001001);
    EXPECT_EQ(one.work, 1001);
    EXPECT_EQ(one.homeX, 1002002);
    const KvSheetLayout& two = params.layouts[1];
    EXPECT_EQ(two.tab, "加工指示書");
    EXPECT_EQ(two.page, 2);
    EXPECT_EQ(two.head, 7);
    EXPECT_EQ(two.data, 9);
    // A value that is no number, or is blank, keeps the default instead of overwriting it.
    EXPECT_EQ(params.layouts[2].page, -1);
    EXPECT_EQ(params.layouts[2].name, 2);
}

TEST_F(SheetParamsTest, AMissingFileChangesNothing) {
    KvSheetParams params;
    EXPECT_EQ(params.ReadFile(dir.File("none.prm")), -1);
    EXPECT_EQ(params.layouts[0].head, 1);
}

// Only the first two labels decide. SELECT2 alone picks the second layout, whereas SELECT3 neither
// picks the third nor brings up the dialog beside SELECT1.
TEST_F(SheetParamsTest, WithoutTwoLabelsTheLayoutIsTakenWithoutADialog) {
    struct Case {
        const char* file;
        int head;
    };
    const Case cases[] = {
        {"HEAD1 = 5\nNAME1 = B\n", 5},
        {"SELECT2 = b\nHEAD1 = 5\nHEAD2 = 6\n", 6},
        {"SELECT3 = c\nHEAD1 = 5\nHEAD3 = 7\n", 5},
        {"SELECT1 = a\nSELECT3 = c\nHEAD1 = 5\nHEAD3 = 7\n", 5},
    };
    for (const Case& c : cases) {
        vqtest::WriteCp932File(dir.File("p.prm"), c.file);
        const std::optional<KvSheetLayout> layout = ChooseSheetLayout(dir.File("p.prm"), "b.xlsx");
        ASSERT_TRUE(layout) << c.file;
        EXPECT_EQ(layout->head, c.head) << c.file;
    }
    // A missing file or an empty path still yields a layout, the default one.
    EXPECT_EQ(ChooseSheetLayout(dir.File("none.prm"), "b.xlsx")->head, 1);
    EXPECT_EQ(ChooseSheetLayout("", "b.xlsx")->name, 2);
}

TEST_F(SheetParamsTest, TwoLabelsLetTheUserPickALayout) {
    vqtest::WriteCp932File(dir.File("p.prm"), "SELECT1 = 標準\nSELECT2 = 別形式\nHEAD2 = 9\n");
    // The script has to be registered before ChooseSheetLayout is called, since it runs while that
    // call waits on the dialog.
    ctx.Dialogs().ExpectModal(D::kTemplateId, [](vq::DialogDriver& ui) {
        EXPECT_EQ(ui.Text(D::kFileName), "b.xlsx");
        EXPECT_EQ(ui.Text(D::kLayout1), "標準");
        EXPECT_EQ(ui.Text(D::kLayout2), "別形式");
        EXPECT_TRUE(ui.IsEnabled(D::kLayout2));
        EXPECT_FALSE(ui.IsEnabled(D::kLayout3));
        EXPECT_EQ(ui.Checked(D::kLayout1), 1);
        ui.Click(D::kLayout2).Click(vq::IdOk);
    });
    EXPECT_EQ(ChooseSheetLayout(dir.File("p.prm"), "b.xlsx")->head, 9);

    // OK without a click takes the preselected first layout, whose head stays 1 because the file
    // sets only HEAD2.
    ctx.Dialogs().ExpectModal(D::kTemplateId, [](vq::DialogDriver& ui) { ui.Click(vq::IdOk); });
    EXPECT_EQ(ChooseSheetLayout(dir.File("p.prm"), "b.xlsx")->head, 1);

    ctx.Dialogs().ExpectModal(D::kTemplateId, [](vq::DialogDriver& ui) { ui.Click(vq::IdCancel); });
    // Cancel gives an empty optional, which callers must tell apart from a default layout.
    EXPECT_FALSE(ChooseSheetLayout(dir.File("p.prm"), "b.xlsx"));
}

}  // namespace
