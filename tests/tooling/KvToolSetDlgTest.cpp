/*
 * Drives the tool page through its control ids, as a user would, and checks the list, the fields,
 * the library behind them and the messages. Open fills the library, creates the page and shows it;
 * a typical test then clicks Edit, changes fields and clicks the add/update button, which is the
 * step that writes the fields to the library. Message boxes and modal dialogs are answered by a
 * script, so each expectation has to be set before the click that raises it. The fixture's page
 * works with a scripted parameter editor and without a holder library; tests that need holders or
 * a read-only page build their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KvCatalogTexts.h"
#include "foundation/KvMsgCatalog.h"
#include "foundation/ScaleDpi.h"
#include "platform/DialogDriver.h"
#include "tests/support/WithoutWriteRights.h"
#include "tests/tooling/ToolFolderFixture.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolNoDlg.h"
#include "tooling/KvToolSetDlg.h"

namespace {

using D = KvToolSetDlg;
using Names = std::vector<std::string>;

// A ball gets half its diameter as radius, so that it starts out consistent with its type. The
// number given here reaches the library only through Open, which restores it after appending.
KvToolRecord Tool(const std::string& name, int no, int type, double diam, int mark = 0) {
    KvToolRecord tool;
    tool.name = name;
    tool.no = no;
    tool.type = type;
    tool.diam = diam;
    tool.rad = type == KvToolRecord::kBall ? diam / 2 : 0;
    tool.flute = 2;
    tool.mark = mark;
    return tool;
}

// The type radio buttons have consecutive ids in the order of the type numbers, so the type serves
// as the offset.
int TypeRadio(int type) {
    return D::kTypeFirst + type;
}

// The calculation window's parameter editor, scripted: it changes one key of the block it gets
// and answers OK or Cancel.
class FakeCalcParamEditor : public KvToolCalcParamEditor {
public:
    bool EditToolBlock(KvCalcSetData& block, KvDialogBase& owner) override {
        // The owner's state is noted during the call, because the page resets it once the editor
        // returns. The block is changed even when the answer is Cancel, so the page has to look at
        // the answer.
        modalChild = owner.GetModalChild();
        block.toolAngleUse = 1;
        return answerOk;
    }
    bool answerOk = true;
    int modalChild = 0;
};

class KvToolSetDlgTest : public vqtest::ToolFolderFixture {
protected:
    // Opens the page on the tools, listed in their order.
    void Open(const std::vector<KvToolRecord>& tools) {
        for (KvToolRecord tool : tools) {
            // The number is put back after appending, so the library carries the one the test
            // asked for, duplicates and gaps included, whatever appending does to it.
            const int number = tool.no;
            dlg.Library().AppendTool(tool);
            dlg.Library().Tools().back().no = number;
        }
        // The library is filled by now, so the page builds its list from the tools and shows the
        // first one.
        dlg.Create();
        dlg.ShowPanel();
    }

    // Reads what the list shows. With a filter on, this is a part of what LibraryNames returns,
    // and tests compare the two to tell a view change from a library change.
    Names ListedNames() const {
        Names names;
        for (int row = 0; row < ui.RowCount(D::kList); ++row) {
            names.push_back(ui.Cell(D::kList, row, D::kColName));
        }
        return names;
    }

    Names LibraryNames() const {
        Names names;
        for (const KvToolRecord& tool : dlg.Library().Tools()) names.push_back(tool.name);
        return names;
    }

    // Members are built in this order: the page takes the editor's address and the driver refers
    // to the page, so the three must not be swapped.
    FakeCalcParamEditor editor;
    // The null pointer stands for no holder library, and the last argument, false, makes the page
    // editable.
    D dlg{param_, {.shell = ctx_.shell, .editor = &editor}, nullptr, false};
    vq::DialogDriver ui{dlg};
};

TEST_F(KvToolSetDlgTest, ListShowsEveryToolWithItsCells) {
    Open({Tool("F10", 3, KvToolRecord::kFlat, 10, 1), Tool("B6", 12, KvToolRecord::kBall, 6)});
    const vq::Control& list = ui.Item(D::kList);
    EXPECT_TRUE(list.HasStyle(vq::FullRowSelect | vq::MultiSelect));
    ASSERT_EQ(list.Columns().size(), 8u);
    EXPECT_EQ(list.Columns()[0].header, "*");
    EXPECT_EQ(list.Columns()[2].header, "名称");
    EXPECT_EQ(list.Columns()[2].width, ScaleDpi(166));
    ASSERT_EQ(ui.RowCount(D::kList), 2);
    // Numbers are padded to five characters and measures to six with three decimals, so the
    // leading spaces are part of the expected text.
    const std::vector<std::string> row0{"*",      "    3",  "F10",    "フラット",
                                        "10.000", " 0.000", " 0.000", " 0.000"};
    for (int column = 0; column < 8; ++column) {
        EXPECT_EQ(ui.Cell(D::kList, 0, column), row0[column]) << column;
    }
    EXPECT_EQ(ui.Cell(D::kList, 1, D::kColMark), "");
    EXPECT_EQ(ui.Cell(D::kList, 1, D::kColType), "ボール");
    // Row 0 is shown, and the page is viewing.
    EXPECT_EQ(ui.Text(D::kName), "F10");
    EXPECT_TRUE(ui.IsVisible(D::kEdit));
    EXPECT_FALSE(ui.IsVisible(D::kAddUpdate));
    EXPECT_FALSE(ui.IsEnabled(D::kName));
}

TEST_F(KvToolSetDlgTest, AddsABallToolWhoseRadiusFollowsItsDiameter) {
    Open({Tool("F10", 1, KvToolRecord::kFlat, 10)});
    // Edit starts from the tool shown, F10, and locks the list so the selection cannot move away
    // during the edit. The new name below is what turns the edit into an added tool.
    ui.Click(D::kEdit);
    EXPECT_TRUE(dlg.IsEditing());
    EXPECT_FALSE(ui.IsEnabled(D::kList));
    ui.SetText(D::kName, "BALL-6").Click(TypeRadio(KvToolRecord::kBall));
    // The radius is updated when the focus leaves the diameter field, hence the move to another
    // field before the check.
    ui.SetText(D::kDiameter, "6").Focus(D::kFlutes);
    EXPECT_EQ(ui.Text(D::kRadius), "3");
    ui.SetText(D::kFlutes, "2").Click(D::kAddUpdate);

    ASSERT_EQ(dlg.Library().Count(), 2);
    const KvToolRecord& ball = dlg.Library().Tools()[1];
    EXPECT_EQ(ball.name, "BALL-6");
    EXPECT_EQ(ball.type, KvToolRecord::kBall);
    EXPECT_DOUBLE_EQ(ball.diam, 6);
    EXPECT_DOUBLE_EQ(ball.rad, 3);
    EXPECT_EQ(ball.no, 2);  // the edited number 1 is taken by F10
    EXPECT_FALSE(dlg.IsEditing());
    EXPECT_EQ(ListedNames(), (Names{"F10", "BALL-6"}));
    // The added tool becomes the selected row, and the shell is asked once to refresh the
    // calculation dialogs.
    EXPECT_EQ(ui.SelectedRows(D::kList), std::vector<int>{1});
    EXPECT_EQ(ctx_.shell.calls, Names{"RefreshCalcDialogs:0"});
}

TEST_F(KvToolSetDlgTest, DiameterAndRadiusOfABallFollowEachOther) {
    Open({Tool("B10", 1, KvToolRecord::kBall, 10)});
    ui.Click(D::kEdit);
    // The field edited last leads: diameter 12 gives radius 6, then radius 4 gives diameter 8. The
    // name is unchanged, so the button updates this tool instead of adding one.
    ui.SetText(D::kDiameter, "12").Focus(D::kRadius);
    EXPECT_EQ(ui.Text(D::kRadius), "6");
    ui.SetText(D::kRadius, "4").Focus(D::kDiameter);
    EXPECT_EQ(ui.Text(D::kDiameter), "8");
    ui.Click(D::kAddUpdate);
    EXPECT_DOUBLE_EQ(dlg.Library().Tools()[0].diam, 8);
    EXPECT_DOUBLE_EQ(dlg.Library().Tools()[0].rad, 4);
}

TEST_F(KvToolSetDlgTest, ToolsFailingTheirTypeChecksAreRefusedAndTheEditStaysOpen) {
    struct Case {
        int type;
        const char* diam;
        const char* radius;
        const char* angle;
        const char* edge;
        const char* message;
    };
    // The first row has a radius of 5 and an angle of 45 degrees, which leaves room for an edge of
    // 5 / tan(45) = 5, so 6 is too long. In the third row the corner radius 5.5 is more than half
    // of 10.
    const Case cases[] = {
        {KvToolRecord::kChamfer, "10", "0", "45", "6", "刃長が長すぎます。"},
        {KvToolRecord::kChamfer, "10", "0", "90", "1", "テーパー角度が大きすぎます。"},
        {KvToolRecord::kCornerRadius, "10", "5.5", "0", "1", "入力数値が間違っています。"},
        {KvToolRecord::kDrill, "10", "0", "0", "1", "入力数値が間違っています。"},
        {KvToolRecord::kRoundInsert, "10", "0.05", "0", "1", "刃先 R が小さすぎます。"},
        {KvToolRecord::kFlat, "0", "0", "0", "1", "入力数値が間違っています。"},
    };
    Open({Tool("F10", 1, KvToolRecord::kFlat, 10)});
    // Edit is clicked only once: a refused tool leaves the edit open, so each row goes on from the
    // fields of the one before.
    ui.Click(D::kEdit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Name, type and all four measures are set for every row, as leftovers from the previous
        // row could trigger a different message.
        ui.SetText(D::kName, "NEW").Click(TypeRadio(c.type));
        dlg.Item(D::kDiameter).SetText(c.diam);
        dlg.Item(D::kRadius).SetText(c.radius);
        dlg.Item(D::kAngle).SetText(c.angle);
        dlg.Item(D::kEdge).SetText(c.edge);
        ctx_.Messages().Expect(c.message, vq::IdOk);
        ui.Click(D::kAddUpdate);
        EXPECT_EQ(LibraryNames(), Names{"F10"});
        EXPECT_TRUE(dlg.IsEditing());
    }
    // A chamfer whose edge stays within its radius passes.
    dlg.Item(TypeRadio(KvToolRecord::kChamfer)).SetCheck(1);
    // The last row left the flat button checked, so it is cleared by hand. The name NEW and the
    // radius 0 also come from that row.
    dlg.Item(TypeRadio(KvToolRecord::kFlat)).SetCheck(0);
    dlg.Item(D::kDiameter).SetText("10");
    dlg.Item(D::kAngle).SetText("45");
    dlg.Item(D::kEdge).SetText("4");
    ui.Click(D::kAddUpdate);
    EXPECT_EQ(LibraryNames(), (Names{"F10", "NEW"}));
}

TEST_F(KvToolSetDlgTest, HeaderClicksSortAscendingThenDescendingByCp932Bytes) {
    // CP932 orders these B, Ａ, あ, ア, ｱ; their UTF-8 bytes would order them otherwise.
    Open({Tool("ア", 1, 0, 1), Tool("ｱ", 2, 0, 2), Tool("B", 3, 0, 3), Tool("あ", 4, 0, 4),
          Tool("Ａ", 5, 0, 5)});
    // A tool in the middle is selected first, to show that the selection follows the tool and not
    // the row: it moves from row 3 to row 2.
    ui.SelectRows(D::kList, {3});
    ASSERT_EQ(ui.Text(D::kName), "あ");

    ui.ClickColumn(D::kList, D::kColName);
    EXPECT_EQ(ListedNames(), (Names{"B", "Ａ", "あ", "ア", "ｱ"}));
    // Sorting reorders the library itself, not just the view, so any index into it taken before
    // the sort may point to another tool.
    EXPECT_EQ(LibraryNames(), ListedNames());
    EXPECT_EQ(ui.SelectedRows(D::kList), std::vector<int>{2});
    ui.ClickColumn(D::kList, D::kColName);
    EXPECT_EQ(ListedNames(), (Names{"ｱ", "ア", "あ", "Ａ", "B"}));
    // Repeated clicks on one column alternate between the two directions, so the third click sorts
    // ascending again.
    ui.ClickColumn(D::kList, D::kColName);
    EXPECT_EQ(ListedNames(), (Names{"B", "Ａ", "あ", "ア", "ｱ"}));
    EXPECT_EQ(dlg.Library().Tools()[dlg.SelectedIndex()].name, "あ");

    // A different column starts with ascending order, whatever direction the last one had.
    ui.ClickColumn(D::kList, D::kColNumber);
    EXPECT_EQ(ListedNames(), (Names{"ア", "ｱ", "B", "あ", "Ａ"}));
    ui.ClickColumn(D::kList, D::kColMark);  // no sort on this column
    EXPECT_EQ(ListedNames(), (Names{"ア", "ｱ", "B", "あ", "Ａ"}));
}

TEST_F(KvToolSetDlgTest, SortByTypeOrdersTypesThenDiameters) {
    Open({Tool("B6", 1, KvToolRecord::kBall, 6), Tool("F10", 2, KvToolRecord::kFlat, 10),
          Tool("B2", 3, KvToolRecord::kBall, 2), Tool("F3", 4, KvToolRecord::kFlat, 3)});
    // The type is the first key and the diameter the second: the flats 3 and 10 come before the
    // balls 2 and 6.
    ui.ClickColumn(D::kList, D::kColType);
    EXPECT_EQ(ListedNames(), (Names{"F3", "F10", "B2", "B6"}));
}

TEST_F(KvToolSetDlgTest, FilterThenDeleteRemovesOnlyTheToolsTheSelectedRowsShow) {
    Open({Tool("A", 1, 0, 1), Tool("B", 2, 0, 2, 1), Tool("C", 3, 0, 3), Tool("D", 4, 0, 4, 1),
          Tool("E", 5, 0, 5, 1)});
    ui.Click(D::kShowMarked);
    // The filter choice is stored in the shared parameters, not just in the page.
    EXPECT_EQ(param_.toolViewMode, D::kShowMarkedTools);
    EXPECT_EQ(ListedNames(), (Names{"B", "D", "E"}));

    // Row 1 of the filtered list is D, which has index 3 in the library. Using the row number as
    // an index would delete B.
    ui.SelectRows(D::kList, {1});
    ctx_.Messages().Expect("No.4 [ D ] を消去しますか？", vq::IdNo);
    ui.Click(D::kDelete);
    EXPECT_EQ(LibraryNames(), (Names{"A", "B", "C", "D", "E"}));
    ctx_.Messages().Expect("No.4 [ D ] を消去しますか？", vq::IdYes);
    ui.Click(D::kDelete);
    EXPECT_EQ(LibraryNames(), (Names{"A", "B", "C", "E"}));
    // The list is rebuilt under the same filter, so only the marked tools that remain are shown.
    EXPECT_EQ(ListedNames(), (Names{"B", "E"}));

    // Two rows are asked about together, by count instead of by name. They stand for library
    // indices 1 and 3, so A and C must survive although C lies between them.
    ui.SelectRows(D::kList, {0, 1});
    ctx_.Messages().Expect("2 本の工具を削除しますか。", vq::IdYes);
    ui.Click(D::kDelete);
    EXPECT_EQ(LibraryNames(), (Names{"A", "C"}));
    EXPECT_EQ(ui.RowCount(D::kList), 0);

    // Deleting the last marked tools left the list empty and nothing selected, which gives a
    // message instead of a question.
    ctx_.Messages().Expect("工具が選択されていません。", vq::IdOk);
    ui.Click(D::kDelete);
    ui.Click(D::kShowUnmarked);
    EXPECT_EQ(ListedNames(), (Names{"A", "C"}));
}

TEST_F(KvToolSetDlgTest, MarkModesMarkTheRowsClicked) {
    Open({Tool("A", 1, 0, 1), Tool("B", 2, 0, 2), Tool("C", 3, 0, 3)});
    ui.Click(D::kMarkOnMode);
    EXPECT_EQ(dlg.StatusText(), "マーク On モード");
    // In this mode selecting a row is enough to mark its tool; library and list cell change
    // together.
    ui.SelectRows(D::kList, {1});
    EXPECT_EQ(dlg.Library().Tools()[1].mark, 1);
    EXPECT_EQ(ui.Cell(D::kList, 1, D::kColMark), "*");
    // Row 1 is still selected from the step before, so going through row 0 makes selecting it a
    // real change. Row 0 had no mark and stays that way.
    ui.Click(D::kMarkOffMode).SelectRows(D::kList, {0}).SelectRows(D::kList, {1});
    EXPECT_EQ(dlg.Library().Tools()[1].mark, 0);
    ui.Click(D::kMarkModeEnd);
    EXPECT_EQ(dlg.StatusText(), "");

    // Marking everything cannot be undone row by row with ease, so it asks first. The modes above
    // act without a question.
    ctx_.Messages().Expect("マーク(*) をすべて On にしても良いですか？", vq::IdYes);
    ui.Click(D::kAllMarksOn);
    for (const KvToolRecord& tool : dlg.Library().Tools()) EXPECT_EQ(tool.mark, 1);
    EXPECT_EQ(ui.Cell(D::kList, 2, D::kColMark), "*");
}

TEST_F(KvToolSetDlgTest, ANewToolKeepsItsNumberUnlessAnotherToolCarriesIt) {
    Open({Tool("A", 7, 0, 1), Tool("B", 3, 0, 2)});
    // The edit starts from A and copies its number 7. A still exists under that number, so C gets
    // 8 instead of a duplicate.
    ui.Click(D::kEdit).SetText(D::kName, "C").Click(D::kAddUpdate);
    EXPECT_EQ(dlg.Library().Tools()[2].no, 8);  // A carries 7

    // With A gone nobody carries its number, which the edit copied.
    ui.SelectRows(D::kList, {0});
    ctx_.Messages().Expect("No.7 [ A ] を消去しますか？", vq::IdYes);
    ui.Click(D::kDelete);
    ui.Click(D::kEdit).SetText(D::kName, "D").Click(D::kAddUpdate);
    EXPECT_EQ(LibraryNames(), (Names{"B", "C", "D"}));
    // D takes the free number 7 and not one above C's 8, so numbers are not handed out by counting
    // upwards alone.
    EXPECT_EQ(dlg.Library().Tools()[2].no, 7);
}

TEST_F(KvToolSetDlgTest, RenamingToAnotherToolsNameAsksBeforeOverwritingIt) {
    Open({Tool("A", 1, 0, 1), Tool("B", 2, 0, 2)});
    // The edit starts from A, but the name typed belongs to B, so B is the tool at risk and the
    // one the question names.
    ui.Click(D::kEdit);
    ui.SetText(D::kName, "B").SetText(D::kDiameter, "9");
    ctx_.Messages().Expect("No.2 に同じ名称の工具があります。上書きしますか？", vq::IdNo);
    ui.Click(D::kAddUpdate);
    // After No, B keeps its diameter and the edit stays open, which is why the button can be
    // clicked again without a new Edit.
    EXPECT_DOUBLE_EQ(dlg.Library().Tools()[1].diam, 2);
    ctx_.Messages().Expect("No.2 に同じ名称の工具があります。上書きしますか？", vq::IdYes);
    ui.Click(D::kAddUpdate);
    // After Yes, B is overwritten in place. A, where the edit began, is neither renamed nor
    // changed.
    EXPECT_EQ(LibraryNames(), (Names{"A", "B"}));
    EXPECT_DOUBLE_EQ(dlg.Library().Tools()[1].diam, 9);
    EXPECT_DOUBLE_EQ(dlg.Library().Tools()[0].diam, 1);
}

TEST_F(KvToolSetDlgTest, AFullLibraryStillUpdatesItsToolsButTakesNoNewOne) {
    std::vector<KvToolRecord> tools;
    // Every tool needs its own name here, as the name decides between updating a tool and adding
    // one.
    for (int k = 0; k < KvToolLibrary::kDefaultCapacity; ++k) {
        tools.push_back(Tool("T" + std::to_string(k), k + 1, 0, 1));
    }
    Open(tools);
    ASSERT_TRUE(dlg.Library().IsFull());
    // The name stays the same, so this is an update and the capacity does not matter.
    ui.SelectRows(D::kList, {5}).Click(D::kEdit).SetText(D::kFlutes, "6").Click(D::kAddUpdate);
    EXPECT_EQ(dlg.Library().Tools()[5].flute, 6);
    EXPECT_FALSE(dlg.IsEditing());

    // A name that no tool carries would need one more place. The page refuses with a message and
    // keeps the edit open, so the input is not lost.
    ui.Click(D::kEdit).SetText(D::kName, "NEW");
    ctx_.Messages().Expect("工具の本数の上限を超えました。", vq::IdOk);
    ui.Click(D::kAddUpdate);
    EXPECT_EQ(dlg.Library().Count(), KvToolLibrary::kDefaultCapacity);
    EXPECT_EQ(dlg.Library().FindTool("NEW"), -1);
    EXPECT_TRUE(dlg.IsEditing());
}

TEST_F(KvToolSetDlgTest, AFailedSaveIsReportedAndTheOldFileStaysWhole) {
    Open({Tool("A", 1, 0, 1)});
    const std::string file = param_.toolFolder + "/Varnquil.tld";
    // The old file gets known contents, so a save that emptied or half wrote it before failing
    // would be noticed.
    ASSERT_TRUE(vq::WriteFileAtomically(file, "old"));
    EXPECT_TRUE(vqtest::RunWithoutWriteRights(param_.toolFolder,
                                              [&] { return dlg.SaveToolFile(Place()); }, 0,
                                              {"工具ファイルを変更できません。\n" + file}));
    EXPECT_EQ(Read(file), "old");
    // The same call succeeds with the write rights back, so the failure above was due to the
    // rights alone.
    EXPECT_EQ(dlg.SaveToolFile(Place()), 1);
    EXPECT_NE(Read(file).find("NAME = A"), std::string::npos);
}

TEST_F(KvToolSetDlgTest, AReadOnlyPageOffersNoEditing) {
    // The last argument makes this page read-only. The fixture's own page is editable, so a second
    // one with its own driver is needed.
    D viewer{param_, ToolEnv(), nullptr, true};
    viewer.Create();
    vq::DialogDriver view{viewer};
    for (int id : {D::kEdit, D::kDelete, D::kAddUpdate, D::kCancelEdit}) {
        EXPECT_FALSE(view.IsVisible(id)) << id;
    }
    // Hiding the buttons is not enough: the fields and type buttons must be locked as well.
    EXPECT_FALSE(view.IsEnabled(D::kName));
    EXPECT_FALSE(view.IsEnabled(D::kTypeFirst));
}

TEST_F(KvToolSetDlgTest, TheCutAmountCalculatorTakesAndGivesBackTheToolsInputs) {
    KvToolRecord tool = Tool("F10", 1, 0, 10);
    tool.flute = 0;
    tool.volSpin = 3000;
    tool.volFeed = 1200;
    tool.volAd = 5;
    tool.volRd = 2;
    Open({tool});
    ui.Click(D::kEdit);
    // The feed per tooth is divided by the number of flutes, so with 0 flutes the calculator does
    // not open and a message appears instead.
    ctx_.Messages().Expect("刃数が入力されていません。", vq::IdOk);
    ui.Click(D::kFeedPerTooth);

    ui.SetText(D::kFlutes, "2");
    // Feed per tooth is 1200 / (3000 * 2) = 0.2, and volume per tooth is 5 * 2 * 0.2 = 2. With a
    // radial depth of 1 it becomes 5 * 1 * 0.2 = 1, the value the page shows afterwards.
    ctx_.Dialogs().ExpectModal(KvCutVolumeDlg::kTemplateId, [](vq::DialogDriver& calc) {
        EXPECT_EQ(calc.Text(KvCutVolumeDlg::kFeedPerTooth), "0.2");
        EXPECT_EQ(calc.Text(KvCutVolumeDlg::kVolumePerTooth), "2");
        calc.SetText(KvCutVolumeDlg::kRadialDepth, "1").Click(vq::IdOk);
    });
    ui.Click(D::kFeedPerTooth);
    EXPECT_EQ(ui.Text(D::kCutVolume), "1");
    // The calculator's OK fills the page only. The tool receives the new volume and radial depth
    // with this click.
    ui.Click(D::kAddUpdate);
    EXPECT_DOUBLE_EQ(dlg.Library().Tools()[0].cutVolume, 1.0);
    EXPECT_DOUBLE_EQ(dlg.Library().Tools()[0].volRd, 1.0);
}

TEST_F(KvToolSetDlgTest, AToolDescriptionAddsANewToolOrUpdatesTheLastOfItsName) {
    Open({Tool("A", 4, 0, 1)});
    const std::string xml =
        WriteFile("ball.xml",
                  "<tool><tooth_number>4</tooth_number><geometry type=\"ball\"><height>30</height>"
                  "<cutting_height>12</cutting_height><diameter>6</diameter></geometry></tool>");
    EXPECT_EQ(dlg.AddToolFromXml(xml), 1);
    const KvToolRecord& added = dlg.Library().Tools()[1];
    EXPECT_EQ(added.name, "BALL-6.0");
    // The description brings no usable number, so the library gives the next one after A's 4.
    // Switch and spindle speed are set by the page, as the description has neither.
    EXPECT_EQ(added.no, 5);
    EXPECT_EQ(added.autoCv, 1);
    EXPECT_EQ(added.volSpin, 3000);
    EXPECT_EQ(ui.RowCount(D::kList), 2);

    // The reference is used again after the second import. That works because the import updates
    // this tool in place and appends nothing.
    KvToolRecord& tool = dlg.Library().Tools()[1];
    tool.diam = 7;
    tool.realLen = 1;
    tool.flute = 1;
    tool.cutVolume = 0.5;
    tool.volSpin = 100;
    EXPECT_EQ(dlg.AddToolFromXml(xml), 1);
    EXPECT_EQ(dlg.Library().Count(), 2);
    // The tool is found by the name BALL-6.0, not by its size, and its diameter 7 stays although
    // the file says 6. Stick-out, edge and flutes are taken from the file; the spindle speed 100
    // is kept.
    EXPECT_DOUBLE_EQ(tool.diam, 7);
    EXPECT_DOUBLE_EQ(tool.realLen, 30);
    EXPECT_DOUBLE_EQ(tool.edge, 12);
    EXPECT_EQ(tool.flute, 4);
    EXPECT_EQ(tool.volSpin, 100);
    EXPECT_EQ(dlg.EditedRecord().name, "BALL-6.0");

    // A description that cannot be opened gives -1 and adds no tool.
    EXPECT_EQ(dlg.AddToolFromXml(dir_.File("missing.xml")), -1);
    EXPECT_EQ(dlg.Library().Count(), 2);
}

TEST_F(KvToolSetDlgTest, TheCatalogueRelabelsHeadersButtonsAndMessages) {
    KvMsgCatalog catalog(std::string(VARNQUIL_TEST_DATA_DIR) + "/../../foundation/data");
    ASSERT_TRUE(catalog.IsComplete());
    // The page object already exists here, but its texts are looked up later, so providing the
    // catalogue before Open is early enough.
    ctx_.Context().Provide<KvMsgSource>(&catalog);
    ctx_.Context().ProvideOwned<vq::TextCatalog>(std::make_unique<KvCatalogTexts>());
    // The library is filled to capacity only to raise the message about too many tools, whose
    // catalogue wording differs from the built-in one.
    std::vector<KvToolRecord> tools;
    for (int k = 0; k < KvToolLibrary::kDefaultCapacity; ++k) {
        tools.push_back(Tool("T" + std::to_string(k), k + 1, 0, 1));
    }
    Open(tools);
    const vq::Control& list = ui.Item(D::kList);
    EXPECT_EQ(list.Columns()[0].header, "*");
    EXPECT_EQ(list.Columns()[2].header, "name のラベル");
    EXPECT_EQ(list.Columns()[3].header, "type のラベル");
    EXPECT_EQ(ui.Text(D::kEdit), "edit のラベル");
    ui.Click(D::kEdit).SetText(D::kName, "NEW");
    ctx_.Messages().Expect("工具が多すぎます。", vq::IdOk);
    ui.Click(D::kAddUpdate);
}

TEST_F(KvToolSetDlgTest, TheHolderChoiceListsSetsFirstAndHoldersWhenTheSettingsSaySo) {
    KvHolderLibrary holders;
    AddSetAndHolder(holders);
    // A fatal failure in the helper ends only the helper, so the test has to stop itself before it
    // works with an incomplete library.
    if (HasFatalFailure()) return;

    // The setting is made before the page is created, because the choice is filled at that point.
    // With 0 the list offers sets only.
    param_.holderList = 0;
    D setsOnly{param_, ToolEnv(), &holders, false};
    setsOnly.Create();
    EXPECT_EQ(setsOnly.Item(D::kHolder).Items(), Names{"SET1"});

    param_.holderList = 1;
    D page{param_, ToolEnv(), &holders, false};
    KvToolRecord tool = Tool("A", 1, 0, 1);
    page.Library().AppendTool(tool);
    page.Create();
    vq::DialogDriver view{page};
    EXPECT_EQ(view.Items(D::kHolder), (Names{"SET1", "HOLDER1"}));
    // Sets and holders share one list, so the tool keeps holderSet beside the name to tell them
    // apart: 1 for SET1, and 0 again once HOLDER1 is chosen.
    view.Click(D::kEdit).SelectItem(D::kHolder, "SET1").Click(D::kAddUpdate);
    EXPECT_EQ(page.Library().Tools()[0].holder, "SET1");
    EXPECT_EQ(page.Library().Tools()[0].holderSet, 1);
    view.Click(D::kEdit).SelectItem(D::kHolder, "HOLDER1").Click(D::kAddUpdate);
    EXPECT_EQ(page.Library().Tools()[0].holder, "HOLDER1");
    EXPECT_EQ(page.Library().Tools()[0].holderSet, 0);
}

TEST_F(KvToolSetDlgTest, RenumberingNumbersEveryToolInListOrderAndKeepsTheSelection) {
    Open({Tool("A", 9, 0, 1), Tool("B", 2, 0, 2), Tool("C", 5, 0, 3)});
    ui.SelectRows(D::kList, {1});
    // The page reports an open modal child as long as the number dialog runs. Start 10 and step 5
    // give 10, 15 and 20 from the top of the list, regardless of the old numbers 9, 2 and 5.
    ctx_.Dialogs().ExpectModal(KvToolNoDlg::kTemplateId, [&](vq::DialogDriver& no) {
        EXPECT_EQ(dlg.GetModalChild(), 1);
        no.SetText(KvToolNoDlg::kStart, "10").SetText(KvToolNoDlg::kStep, "5").Click(vq::IdOk);
    });
    ui.Click(D::kRenumber);
    std::vector<int> numbers;
    for (const KvToolRecord& tool : dlg.Library().Tools()) numbers.push_back(tool.no);
    EXPECT_EQ(numbers, (std::vector<int>{10, 15, 20}));
    EXPECT_EQ(ui.Cell(D::kList, 2, D::kColNumber), "   20");
    EXPECT_EQ(ui.SelectedRows(D::kList), std::vector<int>{1});
    // The field of the selected tool must show the new number too; otherwise the next edit would
    // begin with the old one.
    EXPECT_EQ(ui.Text(D::kNumber), "15");

    // Cancel leaves every number as it was.
    ctx_.Dialogs().ExpectModal(KvToolNoDlg::kTemplateId,
                               [](vq::DialogDriver& no) { no.Click(vq::IdCancel); });
    ui.Click(D::kRenumber);
    EXPECT_EQ(dlg.Library().Tools()[0].no, 10);
}

TEST_F(KvToolSetDlgTest, CalculationParametersEditTheToolsBlockAndSwitchItOnAfterOk) {
    Open({Tool("A", 1, 0, 1)});
    ui.Click(D::kEdit);

    // The fake changes the block before it answers Cancel, and the page must still leave the
    // switch for the tool's own parameters off.
    editor.answerOk = false;
    ui.Click(D::kCalcParams);
    EXPECT_EQ(ui.Checked(D::kCalcData), 0);

    editor.answerOk = true;
    ui.SetText(D::kFlutes, "4").Click(D::kCalcParams);
    // The page counts as having a modal child only while the editor runs, and the state is back to
    // 0 afterwards.
    EXPECT_EQ(editor.modalChild, 1);
    EXPECT_EQ(dlg.GetModalChild(), 0);
    EXPECT_EQ(ui.Checked(D::kCalcData), 1);
    // The changed block and the switch reach the library with this click, together with the other
    // fields.
    ui.Click(D::kAddUpdate);
    const KvToolRecord& tool = dlg.Library().Tools()[0];
    EXPECT_EQ(tool.calcData, 1);
    EXPECT_EQ(tool.calc.toolAngleUse, 1);
    EXPECT_EQ(tool.flute, 4);  // the fields typed before the editor ran are kept
}

}  // namespace
