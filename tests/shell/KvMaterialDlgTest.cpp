/*
 * Drives the material dialog over a table of two materials, once by merging a second file and once
 * by editing single entries by name. The fixture fills the table and writes the file, Open puts a
 * new dialog on that table, and Merge supplies the file and clicks the button. Message boxes are
 * answered from expectations, which must be set before the click that raises them. Results are
 * read both from the table and from the list on screen.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "platform/DialogDriver.h"
#include "shell/panels/KvMaterialDlg.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using MD = KvMaterialDlg;

const char kOverwrite[] =
    "同じ名称の材質があります。上書きしますか。\nはい：上書き　いいえ：元のまま　キャンセル："
    "読み込み中断";

// The dialog works on the fixture's table, so dlg is declared after it and is destroyed first.
class KvMaterialDlgTest : public ::testing::Test {
protected:
    KvMaterialDlgTest() {
        table.ChangeOrAdd({"S50C", {1, 1, 1, 1, 1, 1}});
        table.ChangeOrAdd({"SKD11", {0.5, 1, 1, 1, 1, 1}});
        // The other file: both registered names with new ratios, and one new name.
        std::ofstream(other.File("add.mtr"))
            << "NUM-MATERAL = 3\nNAME = S50C\nFEED0 = 2\nNAME = SKD11\nFEED0 = 3\n"
               "NAME = NAK80\nFEED0 = 4\nSEGMENT END\n";
    }
    vq::DialogDriver Open() {
        dlg.emplace(table);
        dlg->Create();
        return vq::DialogDriver(*dlg);
    }
    void Merge(vq::DialogDriver& ui) {
        // The file chooser's answer has to be waiting before the click, because the click opens
        // the chooser.
        ctx.Choosers().ExpectFiles({other.File("add.mtr")});
        ui.Click(MD::kAddFile);
    }
    // Only for names that are registered: the result of the lookup is dereferenced directly.
    double Feed0(const std::string& name) {
        return (*table.FindRatios(name))[KvMaterialEntry::kFeed0];
    }

    vqtest::TestContext ctx;
    vqtest::TempFolder other;
    KvMaterialTable table;
    std::optional<MD> dlg;
};

TEST_F(KvMaterialDlgTest, MergeAnsweredYesOverwritesEveryDuplicate) {
    auto ui = Open();
    // The file repeats two names, but the question is expected once: one Yes covers both. The
    // count of 3 is two overwritten entries plus the new NAK80.
    ctx.Messages().Expect(kOverwrite, vq::IdYes);
    ctx.Messages().Expect("3 個の材質を追加・変更しました。", vq::IdOk);
    Merge(ui);
    EXPECT_EQ(Feed0("S50C"), 2);
    EXPECT_EQ(Feed0("SKD11"), 3);
    EXPECT_EQ(ui.RowCount(MD::kList), 3);
    EXPECT_EQ(ui.Cell(MD::kList, 2, 0), "NAK80");
    EXPECT_EQ(ui.Cell(MD::kList, 0, 1), "2.000");
}

TEST_F(KvMaterialDlgTest, MergeAnsweredNoKeepsDuplicatesAndAddsNewNames) {
    auto ui = Open();
    ctx.Messages().Expect(kOverwrite, vq::IdNo);
    // Only NAK80 counts, as the two kept duplicates are not changes.
    ctx.Messages().Expect("1 個の材質を追加・変更しました。", vq::IdOk);
    Merge(ui);
    EXPECT_EQ(Feed0("S50C"), 1);
    EXPECT_EQ(Feed0("SKD11"), 0.5);
    EXPECT_EQ(ui.RowCount(MD::kList), 3);
}

TEST_F(KvMaterialDlgTest, MergeCancelledStopsAtTheFirstDuplicate) {
    auto ui = Open();
    // S50C comes first in the file, so the merge ends before NAK80 is reached and the table stays
    // at two entries. No closing message is expected either.
    ctx.Messages().Expect(kOverwrite, vq::IdCancel);
    Merge(ui);
    EXPECT_EQ(Feed0("S50C"), 1);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(ui.RowCount(MD::kList), 2);
}

TEST_F(KvMaterialDlgTest, ChangeAddAndDeleteByName) {
    auto ui = Open();
    ui.Select(MD::kList, 1);
    EXPECT_EQ(ui.Text(MD::kName), "SKD11");
    // The OK button acts on the name in the edit field: a registered name changes its row, an
    // unknown one such as A5052 adds a row.
    ui.SetText(MD::kSpin, "0.8").Click(vq::IdOk);
    EXPECT_EQ(ui.Cell(MD::kList, 1, 6), "0.800");
    ui.SetText(MD::kName, "A5052").Click(vq::IdOk);
    EXPECT_EQ(ui.RowCount(MD::kList), 3);
    // The cancel id is the delete button here. Removing S50C moves SKD11 up to row 0.
    ui.SetText(MD::kName, "S50C").Click(vq::IdCancel);
    EXPECT_EQ(ui.Cell(MD::kList, 0, 0), "SKD11");
    ctx.Messages().Expect("材質名が登録されていません。", vq::IdOk);
    ui.SetText(MD::kName, "none").Click(vq::IdCancel);
    EXPECT_EQ(ui.RowCount(MD::kList), 2);
}

}  // namespace
