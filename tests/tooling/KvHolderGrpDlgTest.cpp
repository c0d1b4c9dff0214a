/*
 * Drives a dialog page that composes sets of stacked holders and compares its controls, its edited
 * set and the library behind it. The fixture fills a library and attaches it to the page, with a
 * preview, before the page is created; Open then creates and shows the page. The tests choose
 * holders in the slot lists, store and delete sets by name, and build a preview whose returned
 * height is a sum that can be checked by hand. The last test uses a page that was never attached.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DialogDriver.h"
#include "tests/tooling/ToolFolderFixture.h"
#include "tooling/KvHolderGrpDlg.h"
#include "tooling/KvToolPreview.h"

namespace {

using G = KvHolderGrpDlg;
using Names = std::vector<std::string>;

// Two rows of equal diameter, at z 0 and at top, make a cylinder as high as top. UpdateSize works
// from the rows, so it comes after they are filled.
KvHolder HolderAtTop(const std::string& name, double top, double angle1 = 0) {
    KvHolder holder;
    holder.name = name;
    for (double z : {0.0, top}) {
        KvHolderSegment row;
        row.z = z;
        row.diameter = 30;
        holder.rows.push_back(row);
    }
    holder.angle1 = angle1;
    holder.UpdateSize();
    return holder;
}

class KvHolderGrpDlgTest : public vqtest::ToolFolderFixture {
protected:
    KvHolderGrpDlgTest() {
        for (const KvHolder& holder : {HolderAtTop("A", 20), HolderAtTop("B", 15),
                                       HolderAtTop("C", 65), HolderAtTop("TILT", 40, 30)}) {
            library.AddHolder(holder);
        }
        page.Attach(&library, &preview);
    }

    void Open() {
        page.Create();
        page.ShowPanel();
    }

    // The holder each slot's list shows.
    Names SlotNames() const {
        Names names;
        // Walks the unused slots too, so the result has kMaxHolders entries and an empty slot
        // shows as "".
        for (int slot = 0; slot < KvHolderGroup::kMaxHolders; ++slot) {
            const vq::Control& combo = ui.Item(G::kHolderFirst + slot);
            const int chosen = combo.Selection();
            names.push_back(chosen >= 0 ? combo.ItemText(chosen) : "");
        }
        return names;
    }

    // The page is given the addresses of library and preview. Declared before it, they are
    // destroyed after it.
    KvHolderLibrary library;
    KvToolPreview preview;
    G page{param_};
    vq::DialogDriver ui{page};
};

TEST_F(KvHolderGrpDlgTest, ChoosingAHolderTakesItsHeightAndATiltedOnesAngles) {
    Open();
    EXPECT_EQ(ui.Items(G::kHolderFirst + 4), (Names{"A", "B", "C", "TILT"}));
    ui.SelectItem(G::kHolderFirst, "C");
    EXPECT_EQ(page.EditedSet().holders[0], "C");
    EXPECT_EQ(ui.Text(G::kHeightFirst), "65");
    EXPECT_DOUBLE_EQ(page.EditedSet().angle1, 0);
    ui.SelectItem(G::kHolderFirst + 1, "TILT");
    EXPECT_DOUBLE_EQ(page.EditedSet().heights[1], 40);
    EXPECT_EQ(ui.Text(G::kAngle1), "30");
    EXPECT_DOUBLE_EQ(page.EditedSet().angle1, 30);
}

TEST_F(KvHolderGrpDlgTest, StoringCompactsTheSlotsAndListsTheSummedHeight) {
    Open();
    ui.SetText(G::kName, "SET1");
    // Slot 1 stays empty between A and B, so storing has a gap to close: B and its height 15 move
    // from slot 2 to slot 1.
    ui.SelectItem(G::kHolderFirst, "A").SelectItem(G::kHolderFirst + 2, "B");
    ui.Click(G::kRegister);
    ASSERT_EQ(library.SetCount(), 1);
    const KvHolderGroup& set = library.Sets()[0];
    EXPECT_EQ(set.count, 2);
    EXPECT_EQ(set.holders[0], "A");
    EXPECT_EQ(set.holders[1], "B");
    EXPECT_DOUBLE_EQ(set.heights[1], 15);
    EXPECT_EQ(SlotNames(), (Names{"A", "B", "", "", ""}));
    EXPECT_EQ(ui.Text(G::kHeightFirst + 2), "0");
    ASSERT_EQ(ui.RowCount(G::kSetList), 1);
    EXPECT_EQ(ui.Cell(G::kSetList, 0, 0), "    1");
    EXPECT_EQ(ui.Cell(G::kSetList, 0, 1), "SET1");
    EXPECT_EQ(ui.Cell(G::kSetList, 0, 2), "A");
    EXPECT_EQ(ui.Cell(G::kSetList, 0, 3), "2");
    // The summed height of the stored slots: 20 + 15.
    EXPECT_EQ(ui.Cell(G::kSetList, 0, 4), "35.000");

    // "クリア" keeps the name; storing then empties the set.
    ui.Click(G::kClear);
    EXPECT_EQ(ui.Text(G::kName), "SET1");
    EXPECT_EQ(SlotNames(), (Names{"", "", "", "", ""}));
    // The name still matches, so the stored set is replaced by the empty one and the count stays
    // 1.
    ui.Click(G::kRegister);
    ASSERT_EQ(library.SetCount(), 1);
    EXPECT_EQ(library.Sets()[0].count, 0);
    EXPECT_EQ(ui.Cell(G::kSetList, 0, 4), " 0.000");
}

TEST_F(KvHolderGrpDlgTest, SelectingDeletingAndTheDeleteOfAnUnknownName) {
    KvHolderGroup set;
    set.name = "S";
    set.count = 2;
    set.holders = {"C", "B", "", "", ""};
    set.heights = {65, 15, 0, 0, 0};
    library.AddGroup(set);
    Open();
    ui.SelectRows(G::kSetList, {0});
    EXPECT_EQ(ui.Text(G::kName), "S");
    EXPECT_EQ(SlotNames(), (Names{"C", "B", "", "", ""}));
    EXPECT_EQ(ui.Text(G::kHeightFirst + 1), "15");

    ui.SetText(G::kName, "NONE");
    ctx_.Messages().Expect("ホルダセット [ NONE ] が消去できません。", vq::IdOk);
    ui.Click(G::kDelete);
    EXPECT_EQ(library.SetCount(), 1);
    ui.SetText(G::kName, "S").Click(G::kDelete);
    EXPECT_EQ(library.SetCount(), 0);
    EXPECT_EQ(ui.RowCount(G::kSetList), 0);
    EXPECT_FALSE(ui.HasEnded());  // the delete button is not the dialog's Cancel
}

TEST_F(KvHolderGrpDlgTest, ThePreviewStacksTheSetAndTheExtraHolder) {
    Open();
    // Without holders the result is the third plus the fourth argument, 5 + 10.
    EXPECT_DOUBLE_EQ(page.BuildPreview(0, 0, 5, 10, 0, ""), 15);  // an empty set: no sections
    EXPECT_FALSE(preview.IsVisible());

    ui.SelectItem(G::kHolderFirst, "A").SelectItem(G::kHolderFirst + 1, "B");
    EXPECT_DOUBLE_EQ(page.BuildPreview(0, 0, 5, 10, 0, ""), 5 + 10 + 35);
    EXPECT_TRUE(preview.IsVisible());
    EXPECT_TRUE(preview.IsValid());
    const std::size_t plain = preview.Triangles().size();
    // The last argument names a holder that is not in the set; its 65 goes on top, giving 115.
    EXPECT_DOUBLE_EQ(page.BuildPreview(0, 0, 5, 10, 0, "C"), 5 + 10 + 35 + 65);
    EXPECT_GT(preview.Triangles().size(), plain);

    // Starting at -1 shows that both angles are written even when they are 0.
    double angle1 = -1;
    double angle2 = -1;
    EXPECT_EQ(page.GetEditedAngles(angle1, angle2), 1);
    EXPECT_DOUBLE_EQ(angle1, 0);
    EXPECT_DOUBLE_EQ(angle2, 0);
}

TEST_F(KvHolderGrpDlgTest, WithoutALibraryThePageDoesNothing) {
    G lonely{param_};
    lonely.Create();
    vq::DialogDriver view{lonely};
    view.SetText(G::kName, "X").Click(G::kRegister).Click(G::kDelete);
    EXPECT_EQ(view.RowCount(G::kSetList), 0);
    // With no library even the 10 is left out, unlike the 15 for an empty set in an attached page.
    EXPECT_DOUBLE_EQ(lonely.BuildPreview(0, 0, 3, 10, 0, ""), 3);
}

}  // namespace
