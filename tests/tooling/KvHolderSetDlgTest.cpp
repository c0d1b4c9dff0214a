/*
 * Exercises a page for editing holders, together with the modal input aid it opens, through a
 * driver that types, clicks and reads controls. The page owns a library and an edited copy of one
 * holder: row changes go into the copy, and the add/update button carries them into the library.
 * Selecting a holder again therefore discards unsaved row changes, which several tests use as a
 * reset. Expected messages and modal dialogs are registered before the click that raises them,
 * since they are answered while that click runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/DialogDriver.h"
#include "tests/support/WithoutWriteRights.h"
#include "tests/tooling/ToolFolderFixture.h"
#include "tooling/KvHolderSetDlg.h"

namespace {

using H = KvHolderSetDlg;
using I = KvHolderInp;
using Rows = std::vector<std::pair<double, double>>;  // (z, diameter)

// An empty row list is allowed and gives a holder without rows, which some tests need.
KvHolder HolderOfRows(const std::string& name, const Rows& rows) {
    KvHolder holder;
    holder.name = name;
    for (auto [z, diameter] : rows) {
        KvHolderSegment row;
        row.z = z;
        row.diameter = diameter;
        holder.rows.push_back(row);
    }
    holder.UpdateSize();
    return holder;
}

class KvHolderSetDlgTest : public vqtest::ToolFolderFixture {
protected:
    // Opens the page on the holders, the first one selected, with two part names.
    void Open(const std::vector<KvHolder>& holders) {
        for (const KvHolder& holder : holders) ASSERT_GE(page.Library().AddHolder(holder), 0);
        // Two of the ten names are filled, so the lists also have unnamed entries to show.
        KvPartNames& names = page.Library().PartNames();
        names.count = 2;
        names.names[0] = "チャック";
        names.names[1] = "ナット";
        page.Create();
        page.ShowPanel();
        // Selecting the list row loads that holder into the page as the edited one. With no
        // holders nothing is selected.
        if (!holders.empty()) ui.SelectRows(H::kHolderList, {0});
    }

    Rows EditedRows() const {
        Rows rows;
        for (const KvHolderSegment& row : page.EditedHolder().rows) {
            rows.emplace_back(row.z, row.diameter);
        }
        return rows;
    }

    // Runs the input aid with the fields given, answering its first message when one is named.
    void RunInputAid(const std::vector<std::pair<int, std::string>>& fields, int part,
                     const std::string& message = {}) {
        // The handler is stored here and runs inside the click at the end, while the modal dialog
        // is open. That is why the page reports a modal child within it.
        ctx_.Dialogs().ExpectModal(I::kTemplateId, [&](vq::DialogDriver& aid) {
            EXPECT_EQ(page.GetModalChild(), 1);
            EXPECT_EQ(aid.Items(I::kPart),
                      (std::vector<std::string>{"[ 1] チャック", "[ 2] ナット"}));
            for (const auto& [id, text] : fields) aid.SetText(id, text);
            // A negative part leaves the list without a choice, which brings up the message about
            // the missing part name.
            if (part >= 0) aid.Select(I::kPart, part);
            if (!message.empty()) {
                ctx_.Messages().Expect(message, vq::IdOk);
                aid.Click(vq::IdOk);
                EXPECT_FALSE(aid.HasEnded());
                // After a refusal the aid stays open, so it has to be cancelled for the click that
                // opened it to return.
                aid.Click(vq::IdCancel);
            } else {
                aid.Click(vq::IdOk);
                EXPECT_EQ(aid.EndCode(), vq::IdOk);
            }
        });
        ui.Click(H::kInputAid);
    }

    // The last argument is the read-only flag; with false the holders can be edited.
    H page{param_, ToolEnv(), Place(), false};
    vq::DialogDriver ui{page};
};

TEST_F(KvHolderSetDlgTest, ListsHoldersRowsAndPartNames) {
    KvHolder odd = HolderOfRows("ODD", {{0, 30}, {20, 30}});
    odd.rows[1].part = 11;
    odd.rows[1].kind = KvHolderSegment::kRectangle;
    odd.rows[1].ySize = 12;
    // The rows were changed after the builder had computed the sizes, so they are computed again.
    odd.UpdateSize();
    Open({odd});
    EXPECT_EQ(ui.Cell(H::kHolderList, 0, 0), "    1");
    EXPECT_EQ(ui.Cell(H::kHolderList, 0, 1), "ODD");
    EXPECT_EQ(ui.Cell(H::kHolderList, 0, 2), "30.000");
    EXPECT_EQ(ui.Cell(H::kHolderList, 0, 4), "20.000");
    EXPECT_EQ(ui.Cell(H::kRowList, 0, 0), "[ 1] チャック");
    EXPECT_EQ(ui.Cell(H::kRowList, 0, 3), "");
    // Part index 11 lies beyond the ten names, so the cell shows an error text in place of a name.
    EXPECT_EQ(ui.Cell(H::kRowList, 1, 0), "ERROR !");
    EXPECT_EQ(ui.Cell(H::kRowList, 1, 3), "12.000");
    const std::vector<std::string> names = ui.Items(H::kPartNames);
    // The list has ten entries whatever the count; those beyond the count show just their number.
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names[1], "[ 2] ナット");
    EXPECT_EQ(names[2], "[ 3]");
    EXPECT_EQ(names[9], "[10]");
}

TEST_F(KvHolderSetDlgTest, AddRowPutsTheEditedRowRightAfterTheSelectedOne) {
    Open({HolderOfRows("H1", {{0, 40}, {10, 40}, {30, 20}})});
    // Open selected a holder but no row, so there is no place to insert after and the page stays
    // in view mode.
    ctx_.Messages().Expect("データを挿入する行が指定されていません。", vq::IdOk);
    ui.Click(H::kAddRow);
    EXPECT_EQ(page.RowEditMode(), H::kRowView);

    ui.SelectRows(H::kRowList, {1}).Click(H::kAddRow);
    EXPECT_EQ(page.RowEditMode(), H::kRowAdd);
    // While a row is being edited the lists and the library buttons are locked, so the selected
    // holder and row cannot change under the edit.
    for (int id : {H::kHolderList, H::kRowList, H::kAddUpdate, H::kDelete}) {
        EXPECT_FALSE(ui.IsEnabled(id)) << id;
    }
    EXPECT_FALSE(ui.IsVisible(H::kAddRow));
    EXPECT_TRUE(ui.IsVisible(H::kUpdateRow));
    EXPECT_FALSE(ui.IsEnabled(H::kYSize));  // a circle has no Y size
    ui.SetText(H::kZ, "50").SetText(H::kDiameter, "25").Click(H::kUpdateRow);
    // The new row follows the selected one at index 1 although its z of 50 is larger than the 30
    // after it. Here the selection decides the place, unlike in InsertRow, which sorts by z.
    EXPECT_EQ(EditedRows(), (Rows{{0, 40}, {10, 40}, {50, 25}, {30, 20}}));
    EXPECT_EQ(page.RowEditMode(), H::kRowView);
    EXPECT_TRUE(ui.IsEnabled(H::kRowList));
    EXPECT_EQ(ui.Cell(H::kRowList, 2, 1), "50.000");
    // Nothing reaches the library before "追加・更新".
    EXPECT_EQ(page.Library().Holders()[0].RowCount(), 3);
    ui.Click(H::kAddUpdate);
    EXPECT_EQ(page.Library().Holders()[0].RowCount(), 4);
    // One refresh is recorded, so the row edits before it caused none.
    EXPECT_EQ(ctx_.shell.calls, std::vector<std::string>{"RefreshCalcDialogs:1"});

    // Editing a row replaces it; a rectangle takes a Y size.
    ui.SelectRows(H::kRowList, {0}).Click(H::kEditRow);
    ui.Select(H::kKind, KvHolderSegment::kRectangle);
    EXPECT_TRUE(ui.IsEnabled(H::kYSize));
    ui.SetText(H::kYSize, "8").Click(H::kUpdateRow);
    EXPECT_EQ(page.EditedHolder().rows[0].kind, KvHolderSegment::kRectangle);
    EXPECT_DOUBLE_EQ(page.EditedHolder().rows[0].ySize, 8);
    EXPECT_EQ(page.EditedHolder().rows[0].part, 0);
}

TEST_F(KvHolderSetDlgTest, InsertRowKeepsTheRowsInOrderAndAsksAboutAnEqualRow) {
    struct Case {
        double z, diameter;
        int answer;  // to the overwrite question; 0 when none is asked
        int result;
        Rows rows;
    };
    // A row with an existing z but another diameter is not equal: (10, 30) goes in behind (10, 20)
    // without a question. For an equal row, Cancel changes nothing and returns 0, No keeps both
    // rows, and Yes replaces the old one.
    const Case cases[] = {
        {10, 30, 0, 1, {{0, 30}, {10, 20}, {10, 30}, {20, 30}}},
        {5, 10, 0, 1, {{0, 30}, {5, 10}, {10, 20}, {20, 30}}},
        {25, 10, 0, 1, {{0, 30}, {10, 20}, {20, 30}, {25, 10}}},
        {10, 20, vq::IdCancel, 0, {{0, 30}, {10, 20}, {20, 30}}},
        {10, 20, vq::IdNo, 1, {{0, 30}, {10, 20}, {10, 20}, {20, 30}}},
        {10, 20, vq::IdYes, 1, {{0, 30}, {10, 20}, {20, 30}}},
    };
    Open({HolderOfRows("H1", {{0, 30}, {10, 20}, {20, 30}})});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.z << " " << c.diameter << " " << c.answer);
        // Loads the three stored rows again, so a case does not see what the one before inserted.
        page.SelectHolder(0);
        if (c.answer != 0) {
            ctx_.Messages().Expect("No.2 に同じデータがあります。上書きしますか？", c.answer);
        }
        // The part is counted from 1 here, so 2 is stored as part index 1.
        EXPECT_EQ(page.InsertRow(2, c.z, c.diameter), c.result);
        EXPECT_EQ(EditedRows(), c.rows);
        EXPECT_EQ(ui.RowCount(H::kRowList), static_cast<int>(c.rows.size()));
    }
    // The overwritten row belongs to the new part.
    EXPECT_EQ(page.EditedHolder().rows[1].part, 1);
}

TEST_F(KvHolderSetDlgTest, TheInputAidAddsTheRowsOfACylinderOrATaperedOne) {
    struct Case {
        const char* tip;
        const char* taperHeight;
        Rows rows;
    };
    // With height 50 and diameter 40, a tip of 20 over a taper of 10 gives the tip, the taper's
    // end and the top. A taper height of 0 leaves a plain cylinder of two rows. A taper as high as
    // the holder ends at the top, so the row at 50 appears once.
    const Case cases[] = {
        {"20", "10", {{0, 20}, {10, 40}, {50, 40}}},
        {"0", "0", {{0, 40}, {50, 40}}},
        {"20", "50", {{0, 20}, {50, 40}}},
    };
    Open({HolderOfRows("H1", {})});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taperHeight);
        page.SelectHolder(0);
        RunInputAid({{I::kZ, "0"},
                     {I::kHeight, "50"},
                     {I::kDiameter, "40"},
                     {I::kTipDiameter, c.tip},
                     {I::kTaperHeight, c.taperHeight}},
                    1);
        EXPECT_EQ(EditedRows(), c.rows);
        for (const KvHolderSegment& row : page.EditedHolder().rows) EXPECT_EQ(row.part, 1);
    }
}

TEST_F(KvHolderSetDlgTest, TheInputAidRefusesWhatItCannotBuildAndAddsNothing) {
    Open({HolderOfRows("H1", {})});
    RunInputAid({{I::kHeight, "50"}, {I::kDiameter, "0.5"}}, 0, "外形が小さすぎます。");
    // A taper of 60 does not fit into a height of 50; one that equals the height is accepted, as
    // the test above shows.
    RunInputAid({{I::kHeight, "50"}, {I::kDiameter, "40"}, {I::kTaperHeight, "60"}}, 0,
                "テーパー高さが大きすぎます。");
    RunInputAid({{I::kHeight, "50"}, {I::kDiameter, "40"}}, -1, "部位名が選択されていません。");
    EXPECT_TRUE(page.EditedHolder().rows.empty());
}

TEST_F(KvHolderSetDlgTest, DeletingRowsBySelectionOrByTheFields) {
    Open({HolderOfRows("H1", {{0, 40}, {10, 30}, {20, 20}})});
    // Both indices refer to the list as it is now. Removing the first row moves the last one up,
    // so the deletion has to allow for that shift to leave just the middle row.
    ui.SelectRows(H::kRowList, {0, 2});
    ctx_.Messages().Expect("選択したデータを消去しますか？", vq::IdYes);
    ui.Click(H::kDeleteRows);
    EXPECT_EQ(EditedRows(), (Rows{{10, 30}}));
    EXPECT_EQ(page.SelectedRow(), -1);

    // Without a selection the fields name the row.
    page.SelectHolder(0);
    // Selecting the row fills the fields with 10 and 30, and clearing the selection leaves them
    // there. The deletion then searches for those values and finds the second row.
    ui.SelectRows(H::kRowList, {1}).SelectRows(H::kRowList, {});
    ctx_.Messages().Expect("2 番目のデータを消去しますか？", vq::IdYes);
    ui.Click(H::kDeleteRows);
    EXPECT_EQ(EditedRows(), (Rows{{0, 40}, {20, 20}}));
    // The fields still hold the deleted row's values, so the same click now finds no match.
    ctx_.Messages().Expect("該当データがありません。", vq::IdOk);
    ui.Click(H::kDeleteRows);
}

TEST_F(KvHolderSetDlgTest, StoringDeletingAndSortingHolders) {
    Open(
        {HolderOfRows("B", {{0, 50}}), HolderOfRows("C", {{0, 30}}), HolderOfRows("A", {{0, 40}})});
    // The page holds B's data, so storing it under the name C overwrites C: its base diameter goes
    // from 30 to 50 and the number of holders stays 3.
    ui.SetText(H::kName, "C");
    ctx_.Messages().Expect("No.2 に同じ名称のホルダがあります。上書きしますか？", vq::IdYes);
    ui.Click(H::kAddUpdate);
    EXPECT_EQ(page.Library().HolderCount(), 3);
    EXPECT_DOUBLE_EQ(page.Library().Holders()[1].baseDiameter, 50);

    auto names = [this] {
        std::string text;
        for (const KvHolder& holder : page.Library().Holders()) text += holder.name;
        return text;
    };
    // The first click on the name column sorts upwards and each further click turns the order
    // round. The library's own order changes, not just the display.
    ui.ClickColumn(H::kHolderList, 1);
    EXPECT_EQ(names(), "ABC");
    ui.ClickColumn(H::kHolderList, 1);
    EXPECT_EQ(names(), "CBA");
    ui.ClickColumn(H::kHolderList, 1);
    EXPECT_EQ(names(), "ABC");
    EXPECT_EQ(ui.Cell(H::kHolderList, 0, 1), "A");

    ui.SetText(H::kName, "X");
    ctx_.Messages().Expect("ホルダ [ X ] がありません。", vq::IdOk);
    ui.Click(H::kDelete);
    ui.SetText(H::kName, "B");
    // The number in the question is the place after sorting: with A, B, C in the list, B is the
    // second.
    ctx_.Messages().Expect("No.2 [ B ] を消去しますか？", vq::IdYes);
    ui.Click(H::kDelete);
    EXPECT_EQ(names(), "AC");
    EXPECT_EQ(ui.RowCount(H::kHolderList), 2);
}

TEST_F(KvHolderSetDlgTest, AFullLibraryStillUpdatesItsHoldersButTakesNoNewOne) {
    // Fills the library to its limit. AddHolder refuses even a replacement in a full library, so
    // the page cannot rely on it alone to update a holder.
    for (int k = 0; k < KvHolderLibrary::kDefaultCapacity; ++k) {
        ASSERT_GE(page.Library().AddHolder(HolderOfRows("H" + std::to_string(k), {{0, 10}})), 0);
    }
    Open({});
    // Storing a selected holder under its own name asks no overwrite question, so no message is
    // expected here.
    ui.SelectRows(H::kHolderList, {5}).SetText(H::kMinClamp, "12").Click(H::kAddUpdate);
    EXPECT_DOUBLE_EQ(page.Library().Holders()[5].minClamp, 12);
    ui.SetText(H::kName, "NEW");
    ctx_.Messages().Expect("ホルダの本数の上限を超えました。", vq::IdOk);
    ui.Click(H::kAddUpdate);
    EXPECT_EQ(page.Library().FindHolderIndex("NEW"), -1);
}

TEST_F(KvHolderSetDlgTest, SavingKeepsTheEarlierFileAsTheBackupAndWritesTheLibrary) {
    const std::string file = param_.toolFolder + "/Varnquil.hld";
    const std::string backup = param_.toolFolder + "/VarnquilMax.hld";
    ASSERT_TRUE(vq::WriteFileAtomically(file, "old"));
    Open({HolderOfRows("H1", {{0, 40}, {50, 40}})});
    EXPECT_EQ(page.SaveHolderFile(Place()), 1);
    EXPECT_EQ(Read(backup), "old");
    EXPECT_NE(Read(file).find("NAME = H1"), std::string::npos);

    // The part names go with the holders.
    KvHolderLibrary again;
    ASSERT_EQ(again.ReadFile(file), 1);
    EXPECT_EQ(again.HolderCount(), 1);
    EXPECT_EQ(again.PartNames().names[1], "ナット");
}

TEST_F(KvHolderSetDlgTest, AFailedSaveIsReportedAndTheOldFileStaysWhole) {
    const std::string file = param_.toolFolder + "/Varnquil.hld";
    ASSERT_TRUE(vq::WriteFileAtomically(file, "old"));
    Open({HolderOfRows("H1", {{0, 40}})});
    EXPECT_TRUE(vqtest::RunWithoutWriteRights(param_.toolFolder,
                                              [&] { return page.SaveHolderFile(Place()); }, 0,
                                              {file + " が作成できません。"}));
    EXPECT_EQ(Read(file), "old");
}

TEST_F(KvHolderSetDlgTest, ThePreviewIsBuiltAsTrianglesAboveTheToolTip) {
    Open({HolderOfRows("H1", {{0, 40}, {30, 40}, {50, 20}}), HolderOfRows("EMPTY", {})});
    const double top = page.BuildPreview(100, 0, 5, 20, 0, "");
    // The sum of the third argument, the fourth and the holder's height.
    EXPECT_DOUBLE_EQ(top, 5 + 20 + 50);
    const KvToolPreview& preview = page.Preview();
    ASSERT_FALSE(preview.Triangles().empty());
    EXPECT_TRUE(preview.IsVisible());
    EXPECT_TRUE(preview.IsValid());
    EXPECT_EQ(preview.Triangles().front().material, 3);
    // The box is in the holder's own millimetres, the corners moved and in view units.
    EXPECT_NEAR(preview.BoxMin()[2], 20, 1e-3);
    // The holder starts at the fourth argument, 20, and is 50 high. The 5 from the third argument
    // does not enter the box.
    EXPECT_NEAR(preview.BoxMax()[2], 70, 1e-3);
    EXPECT_NEAR(preview.BoxMax()[0], 20, 1e-3);
    float maxX = -1e9f;
    for (const auto& t : preview.Triangles()) {
        for (const auto& corner : t.corners) maxX = std::max(maxX, corner[0]);
    }
    // The first argument moves the holder by 100 in x and its radius adds 20. The resulting 120 mm
    // are 0.12 in view units, a factor of 1/1000.
    EXPECT_NEAR(maxX, 0.12, 1e-5);

    // An extra holder stacks on top; a holder without rows builds nothing.
    const std::size_t alone = preview.Triangles().size();
    page.BuildPreview(0, 0, 0, 20, 0, "H1");
    EXPECT_GT(preview.Triangles().size(), alone);
    // The extra H1 starts where the first one ends: 20 + 50 + 50.
    EXPECT_NEAR(preview.BoxMax()[2], 120, 1e-3);
    ui.SelectRows(H::kHolderList, {1});
    // Without rows the third argument comes back alone; the 20 is not added.
    EXPECT_DOUBLE_EQ(page.BuildPreview(0, 0, 7, 20, 0, ""), 7);
}

TEST_F(KvHolderSetDlgTest, PartNamesAreEditedInTheirList) {
    Open({HolderOfRows("H1", {{0, 40}})});
    ui.Select(H::kPartNames, 3);
    EXPECT_EQ(ui.Text(H::kPartNameText), "");
    ui.SetText(H::kPartNameText, "コレット").Click(H::kPartNameUpdate);
    EXPECT_EQ(page.Library().PartNames().count, 4);
    EXPECT_EQ(ui.Items(H::kPartNames)[3], "[ 4] コレット");
    // Naming the fourth entry raised the count from 2 to 4. The third now lies within the count
    // and shows an empty name after its number, hence the trailing blank that was not there
    // before.
    EXPECT_EQ(ui.Items(H::kPartNames)[2], "[ 3] ");
}

TEST_F(KvHolderSetDlgTest, AReadOnlyPageStillOffersTheInputAidAndRowEditing) {
    H viewer{param_, ToolEnv(), Place(), true};
    viewer.Create();
    vq::DialogDriver view{viewer};
    // The buttons that store, delete or insert are hidden rather than disabled.
    for (int id : {H::kAddUpdate, H::kDelete, H::kDeleteRows, H::kAddRow, H::kPartNameUpdate}) {
        EXPECT_FALSE(view.IsVisible(id)) << id;
    }
    EXPECT_TRUE(view.IsVisible(H::kInputAid));
    EXPECT_TRUE(view.IsVisible(H::kEditRow));
    // The name field stays visible to show the holder but takes no input.
    EXPECT_FALSE(view.IsEnabled(H::kName));
}

}  // namespace
