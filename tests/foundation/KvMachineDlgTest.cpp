/*
 * Runs the machine settings panel and its three pages against real machine files in a temporary
 * tool folder. A test usually writes abc.mcn, opens the panel over a freshly loaded machine, types
 * or clicks through dialog drivers, and then looks at the machine in memory or reads the file
 * back. Page edits reach the machine when a page's data is exchanged, for example on a tab switch
 * or on OK, and OK then writes the file. Message boxes have to be announced to the test context
 * before the action that raises them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/KvMachineDlg.h"
#include "foundation/KvParam.h"
#include "platform/DataExchange.h"
#include "platform/DialogDriver.h"
#include "platform/FileIo.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using A = KvMachineATC;
using G = KvMachineGeneralPage;
using M = KvMachineDlg;
using W = KvMachineWorkPage;

const char kAtcApply[] = "ATC の本数は更新ボタンを押した後に反映されます。";
const char kBothSame[] = "「同じフォルダ」「同じファイル名」は、どちらかを OFF にして下さい。";
const char kNoSuffix[] = "付加文字が入力されていません。 \"-1\" を指定します。";

// Stands in for the tool selection window: it hands back a preset answer, where an empty optional
// means that the user cancelled, and counts its runs so that a test can prove it was not opened.
class FakePicker : public KvToolPicker {
public:
    std::optional<std::string> PickTool() override {
        ++runs;
        return answer;
    }
    std::optional<std::string> answer;
    int runs = 0;
};

class FakeHolders : public KvHolderNameSource {
public:
    std::vector<std::string> HolderNames() const override { return names; }
    std::vector<std::string> names;
};

class KvMachineDlgTest : public ::testing::Test {
protected:
    KvMachineDlgTest() {
        // Just the place and name are set here. A test that needs the file must call WriteMachine
        // before Open, because the panel's machine is read at opening.
        param.toolFolder = tools.Path();
        param.machineFile = "abc.mcn";
    }

    // Writes abc.mcn into the tool folder with the pocket count and named pockets.
    void WriteMachine(int pockets, const std::vector<std::string>& names = {}) {
        KvMachineSettings machine;
        machine.general.atcNum = pockets;
        machine.atc.SetCount(pockets);
        // Names must not outnumber the pockets, since GetEntry has no entry past the count. D
        // values rise with the index: the first named pocket gets 1, the second 2.
        for (std::size_t i = 0; i < names.size(); ++i) {
            machine.atc.GetEntry(static_cast<int>(i))->toolName = names[i];
            machine.atc.GetEntry(static_cast<int>(i))->dValue = 1.0 + static_cast<double>(i);
        }
        ASSERT_EQ(machine.SaveFile(tools.File("abc.mcn")), 1);
    }

    // The machine file as the next start-up reads it.
    KvMachineSettings Saved(const std::string& name = "abc.mcn") {
        KvMachineSettings machine;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(machine.LoadFile(tools.File(name)), 1);
        return machine;
    }

    // A panel over a machine of its own, as at start-up.
    KvMachineDlg& Open(KvMachineDlgEnv env = {}) {
        // The old panel goes before the machine it was built over is replaced, so a second Open
        // never leaves a panel on a destroyed machine.
        dlg.reset();
        machine.emplace();
        dlg.emplace(param, *machine, env);
        dlg->SetToolPicker(&picker);
        dlg->Create();
        dlg->ShowPanel();
        return *dlg;
    }

    std::string Read(const std::string& name) {
        // An unreadable file turns into a marker text, so a comparison fails with a clear message
        // instead of throwing.
        return vq::ReadWholeFile(tools.File(name)).value_or("<missing>");
    }

    vqtest::TestContext ctx;
    vqtest::TempFolder tools;
    KvParam param{KvParam::DefaultsOnly{}};
    FakePicker picker;
    std::optional<KvMachineSettings> machine;
    // Declared last and therefore destroyed first, while the machine, the parameters and the
    // picker it was given still exist.
    std::optional<KvMachineDlg> dlg;
};

TEST_F(KvMachineDlgTest, TwentyFivePocketsMakeThreeTabsAndAShortLastPage) {
    WriteMachine(25, {"T1"});
    vq::DialogDriver atc(Open().AtcPage());
    // Ten rows go on a page, so 25 pockets need three tabs and the last one holds five.
    EXPECT_EQ(atc.Items(A::kTabs), (std::vector<std::string>{"1 - 10", "11 - 20", "21 - 25"}));
    EXPECT_EQ(atc.Text(A::kFirstNumber), "1");
    EXPECT_EQ(atc.Text(A::kFirstName), "T1");
    EXPECT_EQ(atc.Text(A::kFirstDValue), "1");

    atc.SetText(A::kFirstDValue, "2.5").Select(A::kTabs, 2);
    EXPECT_DOUBLE_EQ(dlg->Machine().atc.GetEntry(0)->dValue, 2.5);  // stored on leaving
    for (int row = 0; row < A::kRows; ++row) {
        // On the third page rows 0 to 4 show pockets 21 to 25; rows without a pocket show 0.
        EXPECT_EQ(atc.Text(A::kFirstNumber + row), row < 5 ? std::to_string(21 + row) : "0");
    }
    // Leaving the short page stores only its five pockets.
    for (int row = 0; row < A::kRows; ++row) atc.SetText(A::kFirstDValue + row, "7");
    atc.Select(A::kTabs, 0);
    // Row 4 of the third page is index 2 x 10 + 4 = 24, the last pocket. The sevens typed into the
    // five rows below it must not make the table grow.
    EXPECT_DOUBLE_EQ(dlg->Machine().atc.GetEntry(24)->dValue, 7);
    EXPECT_EQ(dlg->Machine().atc.GetCount(), 25);
}

TEST_F(KvMachineDlgTest, AClearedNameIsGoneAfterATabSwitchButATypedOneIsNotTaken) {
    WriteMachine(20, {"D10-FLAT", "BALL-6.0"});
    Open();
    vq::DialogDriver atc(dlg->AtcPage());
    // Two edits of opposite kinds before one switch: clearing a name counts, while a name typed
    // into an empty pocket is dropped, as names are given through the picker.
    atc.SetText(A::kFirstName, "").SetText(A::kFirstName + 2, "TYPED").Select(A::kTabs, 1);
    EXPECT_EQ(dlg->Machine().atc.GetEntry(0)->toolName, "");
    EXPECT_EQ(dlg->Machine().atc.GetEntry(1)->toolName, "BALL-6.0");
    EXPECT_EQ(dlg->Machine().atc.GetEntry(2)->toolName, "");

    vq::DialogDriver(*dlg).Click(vq::IdOk);
    EXPECT_FALSE(dlg->IsVisible());
    KvMachineSettings saved = Saved();
    EXPECT_EQ(saved.atc.GetEntry(0)->toolName, "");
    EXPECT_EQ(saved.atc.GetEntry(1)->toolName, "BALL-6.0");
}

TEST_F(KvMachineDlgTest, TheDValueOnTheShownTabIsSavedWithoutATabSwitch) {
    WriteMachine(20);
    Open();
    // Tab switches store the D values, so OK has to store the shown page by itself or this edit
    // would be lost.
    vq::DialogDriver(dlg->AtcPage()).SetText(A::kFirstDValue + 3, "4.25");
    vq::DialogDriver(*dlg).Click(vq::IdOk);
    EXPECT_DOUBLE_EQ(Saved().atc.GetEntry(3)->dValue, 4.25);
}

TEST_F(KvMachineDlgTest, ARefusedDValueKeepsItsTab) {
    WriteMachine(20);
    vq::DialogDriver atc(Open().AtcPage());
    atc.SetText(A::kFirstDValue, "x");
    ctx.Messages().Expect(vq::NotNumberMessage(), vq::IdOk);
    atc.Select(A::kTabs, 1);
    // The tab control must go back to the first tab together with the rows; otherwise the tab and
    // the pockets on show would disagree.
    EXPECT_EQ(atc.Selection(A::kTabs), 0);
    EXPECT_EQ(dlg->AtcPage().ShownPage(), 0);
    EXPECT_EQ(atc.Text(A::kFirstNumber), "1");
}

TEST_F(KvMachineDlgTest, ThePickerNamesTheToolOfAPocketOnly) {
    WriteMachine(15);
    Open();
    vq::DialogDriver atc(dlg->AtcPage());
    atc.Select(A::kTabs, 1).SetText(A::kFirstDValue, "3");

    picker.answer = "BALL-6.0";
    // The second page of 15 pockets starts at pocket 11, so row 7 would be pocket 18 and the click
    // must not even open the picker.
    atc.Click(A::kFirstSelect + 7);  // pocket 18 does not exist
    EXPECT_EQ(picker.runs, 0);

    atc.Click(A::kFirstSelect + 1);
    EXPECT_EQ(atc.Text(A::kFirstName + 1), "BALL-6.0");
    // Row 1 of the second page is index 10 + 1 = 11.
    EXPECT_EQ(dlg->Machine().atc.GetEntry(11)->toolName, "BALL-6.0");
    EXPECT_EQ(atc.Text(A::kFirstDValue), "3");  // the typed D value survives the refresh

    picker.answer.reset();  // cancelled
    atc.Click(A::kFirstSelect + 1);
    EXPECT_EQ(dlg->Machine().atc.GetEntry(11)->toolName, "BALL-6.0");
    // The cancelled run counts too; the click on the row without a pocket does not.
    EXPECT_EQ(picker.runs, 2);
}

TEST_F(KvMachineDlgTest, ToolRadiusOffsetsDisableTheDEdits) {
    WriteMachine(10);
    vq::DialogDriver atc(Open().AtcPage());
    EXPECT_TRUE(atc.IsEnabled(A::kFirstDValue));
    atc.Click(A::kOffsetRadius);
    EXPECT_EQ(dlg->Machine().atc.offsetRad, 1);
    // The last row is checked here, after the first one was seen enabled, to show that the switch
    // reaches down the whole page.
    EXPECT_FALSE(atc.IsEnabled(A::kFirstDValue + 9));
}

TEST_F(KvMachineDlgTest, ANewPocketCountWaitsForUpdate) {
    WriteMachine(20);
    Open();
    vq::DialogDriver ui(*dlg);
    vq::DialogDriver general(dlg->GeneralPage());
    general.SetText(G::kAtcNum, "35");
    // Leaving the general page with a count other than the table's brings up this notice, but the
    // switch still goes through.
    ctx.Messages().Expect(kAtcApply, vq::IdOk);
    ui.Select(M::kTabs, M::kAtcPage);
    EXPECT_EQ(dlg->CurrentPage(), M::kAtcPage);
    EXPECT_TRUE(dlg->AtcPage().IsVisible());
    EXPECT_FALSE(dlg->GeneralPage().IsVisible());
    EXPECT_EQ(dlg->Machine().atc.GetCount(), 20);
    // The table keeps its 20 pockets until OK, hence two tabs; afterwards 35 pockets give four,
    // the last being 31 to 35.
    EXPECT_EQ(vq::DialogDriver(dlg->AtcPage()).Items(A::kTabs).size(), 2u);

    ui.Click(vq::IdOk);
    EXPECT_EQ(dlg->Machine().atc.GetCount(), 35);
    EXPECT_EQ(vq::DialogDriver(dlg->AtcPage()).Items(A::kTabs).back(), "31 - 35");
    EXPECT_EQ(Saved().atc.GetCount(), 35);

    // ATC-NUM 0 keeps the count: nothing is pending.
    ui.Select(M::kTabs, M::kGeneralPage);
    general.SetText(G::kAtcNum, "0");
    // No message is announced for this switch, since a count of 0 asks for no change to the 35
    // pockets.
    ui.Select(M::kTabs, M::kWorkPage);
    EXPECT_EQ(dlg->CurrentPage(), M::kWorkPage);
}

TEST_F(KvMachineDlgTest, BothSameOptionsAreRefusedAndTheFileStaysAsItWas) {
    WriteMachine(10);
    // The bytes are kept from before the panel opens, so the later comparison also notices a file
    // that was rewritten with equal settings but another layout.
    const std::string before = Read("abc.mcn");
    Open();
    vq::DialogDriver ui(*dlg);
    vq::DialogDriver general(dlg->GeneralPage());
    EXPECT_FALSE(general.IsEnabled(G::kFolder));  // SAVE-SAME-NCF is on by default
    general.Click(G::kSameName);
    EXPECT_FALSE(general.IsEnabled(G::kSuffix));
    // Moves away from the general page first; otherwise the jump back to it after the refusal
    // could not be seen.
    ui.Select(M::kTabs, M::kWorkPage);

    ctx.Messages().Expect(kBothSame, vq::IdOk);
    ui.Click(vq::IdOk);
    EXPECT_EQ(Read("abc.mcn"), before);
    EXPECT_TRUE(dlg->IsVisible());
    EXPECT_EQ(dlg->CurrentPage(), M::kGeneralPage);
    EXPECT_EQ(ui.Selection(M::kTabs), M::kGeneralPage);
}

TEST_F(KvMachineDlgTest, AnEmptySuffixIsRefusedAndSetToMinusOne) {
    WriteMachine(10);
    Open();
    vq::DialogDriver general(dlg->GeneralPage());
    general.SetText(G::kSuffix, "");
    ctx.Messages().Expect(kNoSuffix, vq::IdOk);
    vq::DialogDriver(*dlg).Click(vq::IdOk);
    // The refusal puts the default suffix into the edit itself, which is why the second OK passes
    // without further typing.
    EXPECT_EQ(general.Text(G::kSuffix), "-1");
    EXPECT_TRUE(dlg->IsVisible());

    vq::DialogDriver(*dlg).Click(vq::IdOk);  // now it saves
    EXPECT_FALSE(dlg->IsVisible());
}

TEST_F(KvMachineDlgTest, FeedChangeTakesWholePercentsFromOneToTenThousand) {
    WriteMachine(10);
    Open();
    vq::DialogDriver general(dlg->GeneralPage());
    // One value just under the lower limit, one just over the upper limit and one negative.
    for (const char* bad : {"0.5", "10001", "-3"}) {
        general.SetText(G::kFeedAcc, bad);
        ctx.Messages().Expect(vq::IntRangeMessage(1, 10000), vq::IdOk);
        EXPECT_FALSE(dlg->GeneralPage().UpdateData(true)) << bad;
    }
    // The whole part, 10000, is what the range check looks at, so the value passes and keeps its
    // fraction.
    general.SetText(G::kFeedAcc, "10000.5");
    EXPECT_TRUE(dlg->GeneralPage().UpdateData(true));
    EXPECT_DOUBLE_EQ(dlg->Machine().general.feedAcc, 10000.5);
}

TEST_F(KvMachineDlgTest, IgnoreListsFollowTheirTexts) {
    WriteMachine(10);
    Open();
    vq::DialogDriver(dlg->GeneralPage()).SetText(G::kIgnoreG, "119");
    ASSERT_TRUE(dlg->GeneralPage().UpdateData(true));
    // CheckIgnoreList answers 0 for a code that is on the list and 1 for one that is not. 118 was
    // on the default list, so its 1 shows that the old ranges were replaced.
    EXPECT_EQ(dlg->Machine().general.CheckIgnoreList(KvMachineGeneral::kListG, 119), 0);
    EXPECT_EQ(dlg->Machine().general.CheckIgnoreList(KvMachineGeneral::kListG, 118), 1);
}

TEST_F(KvMachineDlgTest, CancelRestoresTheFileOrKeepsTheEditsWithoutOne) {
    WriteMachine(10);
    Open();
    vq::DialogDriver work(dlg->WorkPage());
    work.SetText(W::kFirstZ + 2, "-12.5");
    // Stores the edit in the machine first, so that Cancel has a change in memory to undo and not
    // just text in a field.
    ASSERT_TRUE(dlg->WorkPage().UpdateData(true));
    vq::DialogDriver(*dlg).Click(vq::IdCancel);
    EXPECT_FALSE(dlg->IsVisible());
    EXPECT_EQ(dlg->Machine().work.offsets[2].z, 0);
    EXPECT_EQ(work.Text(W::kFirstZ + 2), "0");

    // With no file to read back, Cancel has nothing to restore from and the edit must survive.
    std::filesystem::remove(tools.File("abc.mcn"));
    dlg->ShowPanel();
    work.SetText(W::kFirstZ + 2, "-12.5");
    ASSERT_TRUE(dlg->WorkPage().UpdateData(true));
    vq::DialogDriver(*dlg).Click(vq::IdCancel);
    EXPECT_EQ(dlg->Machine().work.offsets[2].z, -12.5);
}

TEST_F(KvMachineDlgTest, AMachineChosenElsewhereIsSavedIntoTheToolFolder) {
    WriteMachine(10);
    vqtest::TempFolder elsewhere;
    KvMachineSettings other;
    other.general.atcNum = 30;
    other.general.g00Feed = 8000;
    ASSERT_EQ(other.SaveFile(elsewhere.File("mill.2.mcn")), 1);

    Open();
    vq::DialogDriver ui(*dlg);
    ctx.Choosers().ExpectFiles({elsewhere.File("mill.2.mcn")});
    ui.Click(M::kSelectMachine);
    EXPECT_EQ(ctx.Choosers().FileRequests().at(0).initialFolder, tools.Path());
    EXPECT_EQ(ui.Text(M::kMachineName), "mill.2");
    // The parameter keeps the full path of the chosen file, although OK writes to the tool folder
    // under the same base name.
    EXPECT_EQ(param.machineFile, elsewhere.File("mill.2.mcn"));
    EXPECT_EQ(vq::DialogDriver(dlg->GeneralPage()).Text(G::kG00Feed), "8000");
    // The 30 pockets of the chosen machine replace the 10 of abc.mcn at once, without waiting for
    // OK.
    EXPECT_EQ(vq::DialogDriver(dlg->AtcPage()).Items(A::kTabs).size(), 3u);

    ui.Click(vq::IdOk);
    // The whole name, dots included, names the file in the tool folder.
    EXPECT_EQ(Saved("mill.2.mcn").general.g00Feed, 8000);
    // Cutting the name at its first dot would have written mill.mcn.
    EXPECT_FALSE(vq::FileExists(tools.File("mill.mcn")));
    EXPECT_EQ(dlg->ReloadFile(), 1);
}

TEST_F(KvMachineDlgTest, AMissingMachineFileIsReported) {
    // WriteMachine is left out on purpose. The message comes up while Open runs, so it has to be
    // announced before.
    ctx.Messages().Expect("加工機ファイルが見つかりません。\n[ " + tools.File("abc.mcn") + " ]",
                          vq::IdOk);
    Open();
    EXPECT_EQ(dlg->GetMachineName(), "abc");
    EXPECT_EQ(dlg->Machine().atc.GetCount(), KvMachineDlg::kPockets);
    EXPECT_EQ(vq::DialogDriver(*dlg).Items(M::kTabs),
              (std::vector<std::string>{"基本設定", "ATC", "座標系"}));
}

TEST_F(KvMachineDlgTest, HeadNamesComeFromTheHolderLibraryAndTheFirstItemClears) {
    WriteMachine(10);
    {
        // This local hides the fixture's machine of the same name; the file is changed on disk
        // before the panel reads it.
        KvMachineSettings machine = Saved();
        machine.work.headSetName = "HEAD-B";
        ASSERT_EQ(machine.SaveFile(tools.File("abc.mcn")), 1);
    }
    FakeHolders holders;
    holders.names = {"HEAD-A", "HEAD-B"};
    Open({.heads = &holders});
    vq::DialogDriver work(dlg->WorkPage());
    EXPECT_EQ(work.Items(W::kHeadName),
              (std::vector<std::string>{"ヘッド名消去", "HEAD-A", "HEAD-B"}));
    // Item 0 is the clearing entry, so library names are shifted by one: HEAD-B, index 1 in the
    // library, is item 2.
    EXPECT_EQ(work.Selection(W::kHeadName), 2);

    work.Select(W::kHeadName, 1);
    ASSERT_TRUE(dlg->WorkPage().UpdateData(true));
    EXPECT_EQ(dlg->Machine().work.headSetName, "HEAD-A");
    work.Select(W::kHeadName, 0);
    // The clearing entry does not stay selected. The list ends with no selection, which is then
    // stored as an empty name.
    EXPECT_EQ(work.Selection(W::kHeadName), -1);
    ASSERT_TRUE(dlg->WorkPage().UpdateData(true));
    EXPECT_EQ(dlg->Machine().work.headSetName, "");
}

TEST_F(KvMachineDlgTest, WithoutTheToolWindowTheHeadNameStays) {
    WriteMachine(10);
    {
        KvMachineSettings machine = Saved();
        machine.work.headSetName = "HEAD-B";
        ASSERT_EQ(machine.SaveFile(tools.File("abc.mcn")), 1);
    }
    Open();
    // Without a name source the list is empty and so has no selection. OK must not take that for a
    // cleared head name.
    EXPECT_EQ(vq::DialogDriver(dlg->WorkPage()).Items(W::kHeadName).size(), 0u);
    vq::DialogDriver(*dlg).Click(vq::IdOk);
    EXPECT_EQ(Saved().work.headSetName, "HEAD-B");
}

}  // namespace
