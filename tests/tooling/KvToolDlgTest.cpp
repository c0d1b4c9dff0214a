/*
 * Checks the tool window with its pages for tools, holder sets and holders. The fixture writes a
 * .tld and a .hld file, loads them into two libraries and opens the window on these; the tests
 * then drive the controls and look at the pages' libraries, the saved files, the preview shapes
 * and the calls kept by FakeToolWindow. SetSelectMode decides what OK does: assign a tool to a
 * program slot, hand a name to the on/off dialog, or not be offered. Messages and file choices
 * must be announced before the click that raises them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KvCalcSetData.h"
#include "platform/DataExchange.h"
#include "platform/DialogDriver.h"
#include "tests/support/ToolWindowRecords.h"
#include "tests/tooling/ToolFolderFixture.h"
#include "tooling/KvToolDlg.h"

namespace {

using W = KvToolDlg;
using D = KvToolSetDlg;
using Names = std::vector<std::string>;

KvToolRecord Tool(const std::string& name, int no, double diam, const std::string& holder = {}) {
    return vqtest::WindowTool(name, no, diam, holder);
}

constexpr auto ToolDlgHolder = vqtest::WindowHolder;

// The project, the view and the shell as the window reaches them, recording what it is asked.
class FakeToolWindow : public KvToolWindowServices {
public:
    // Only slot 3 has a program block. Tests that need program settings use that slot; for another
    // slot the window gets null.
    KvCalcSetData* GetProgramBlock(int slot) override { return slot == 3 ? &block : nullptr; }
    std::string GetProgramHolderName(int) const override { return {}; }
    // Slot, name and flag go into one string, so a single comparison such as "SetTool:3:B:1"
    // checks all three and the order of calls.
    void SetTool(int slot, const KvToolRecord& tool, int flag) override {
        calls.push_back("SetTool:" + std::to_string(slot) + ":" + tool.name + ":" +
                        std::to_string(flag));
    }
    int GetRadiusCentre() const override { return 0; }
    double GetHeadAngle(double angle) const override { return angle; }
    // The slot indexes the array directly and must lie between 0 and kPrograms - 1.
    int GetProgramVisible(int slot) const override { return visible[slot]; }
    void SetProgramVisible(int slot, int shown) override { visible[slot] = shown; }
    void SetOnOffToolName(const std::string& name) override { calls.push_back("OnOff:" + name); }
    void SetDisplayFlags(int work, int product, int nc, int preview) override {
        // The order is work, product, nc, preview, so {1, 0, 1, 1} means that only the product is
        // hidden.
        flags = {work, product, nc, preview};
    }
    void Redraw() override {}

    KvCalcSetData block;
    std::vector<std::string> calls;
    std::array<int, W::kPrograms> visible{};
    std::array<int, 4> flags{};
};

class KvToolDlgTest : public vqtest::ToolFolderFixture {
protected:
    // Writes the shared tool and holder files with these tools and holders.
    void WriteLibraries(const std::vector<KvToolRecord>& tools,
                        const std::vector<KvHolder>& holders, const std::string& base = {}) {
        // An empty base means the shared files in the tool folder; otherwise the two files take
        // this path with their own endings.
        const std::string stem = base.empty() ? param_.toolFolder + "/Varnquil" : base;
        vq::CreateFolders(vq::FolderOf(stem));
        KvToolLibrary library;
        for (KvToolRecord tool : tools) {
            const int number = tool.no;
            ASSERT_TRUE(library.AppendTool(tool));
            // The wanted number is set again after AppendTool, so the file holds it whatever
            // number the append gave.
            library.Tools().back().no = number;
        }
        ASSERT_EQ(library.WriteToolFile(stem + ".tld", true), 1);
        KvHolderLibrary holderLibrary;
        for (const KvHolder& holder : holders) ASSERT_GE(holderLibrary.AddHolder(holder), 0);
        // SET1 goes into each holder file written here, whatever holders were passed. Merging two
        // such files therefore meets a clash on the set, and a tool may name SET1 without further
        // setup.
        KvHolderGroup set;
        set.name = "SET1";
        set.count = 1;
        set.holders[0] = "H1";
        set.heights[0] = 40;
        holderLibrary.AddGroup(set);
        ASSERT_EQ(holderLibrary.WriteFile(stem + ".hld", true), 1);
    }

    // Opens the window on the libraries loaded from the place, as the program holds them.
    W& Open() {
        // The old window goes before the libraries it was built on are loaded again, as a test may
        // call Open more than once.
        window.reset();
        LoadLibraries();
        window =
            std::make_unique<W>(param_, KvToolWindowEnv{.shell = ctx_.shell, .window = &services},
                                Place(), library, holderLibrary);
        window->Create();
        // Both drivers are bound to one window and its tool page, so they have to be renewed with
        // it.
        ui = std::make_unique<vq::DialogDriver>(*window);
        tools = std::make_unique<vq::DialogDriver>(window->ToolPage());
        return *window;
    }

    // Kept apart from Open so that a test can load the libraries and then build a window of its
    // own.
    void LoadLibraries() {
        library.LoadToolFile(Place());
        holderLibrary.LoadHolderFile(Place());
    }

    // Reads the library of the tool page, where edits, merges and imports show, not the fixture's
    // own.
    Names ToolNames() const {
        Names names;
        for (const KvToolRecord& tool : window->ToolPage().Library().Tools()) {
            names.push_back(tool.name);
        }
        return names;
    }

    // Members are destroyed in reverse order: the drivers first, then the window, then the
    // libraries and the services it was given.
    FakeToolWindow services;
    KvToolLibrary library;
    KvHolderLibrary holderLibrary;
    std::unique_ptr<W> window;
    std::unique_ptr<vq::DialogDriver> ui;
    std::unique_ptr<vq::DialogDriver> tools;
};

TEST_F(KvToolDlgTest, ThreePagesOnTheirTabs) {
    Open();
    EXPECT_EQ(ui->Items(W::kTabs), (Names{"工具", "ホルダセット", "チャック・ホルダ"}));
    EXPECT_TRUE(window->ToolPage().IsVisible());
    EXPECT_FALSE(window->HolderPage().IsVisible());
    vq::DialogDriver(window->ToolPage()).Click(D::kMarkOnMode);
    EXPECT_EQ(window->StatusText(1), "マーク On モード");
    ui->Select(W::kTabs, W::kHolderTab);
    EXPECT_EQ(window->StatusText(1), "");  // a change of tab ends the mark mode
    EXPECT_EQ(window->CurrentTab(), W::kHolderTab);
    EXPECT_TRUE(window->HolderPage().IsVisible());
    EXPECT_FALSE(window->ToolPage().IsVisible());
    EXPECT_FALSE(window->SetPage().IsVisible());
}

TEST_F(KvToolDlgTest, EachModeShowsItsTextAndItsButtons) {
    WriteLibraries({Tool("A", 1, 10), Tool("B", 2, 6)}, {});
    Open();
    struct Case {
        int slot;
        const char* label;
        const char* text;
    };
    // The text shows the slot plus one, so slot 4 reads "No.5". The "T=" part appears only with a
    // label: the third case passes 7 as well and shows none. For the on/off dialog the number too
    // appears only with a label.
    const Case cases[] = {
        {W::kRegistration, "", "工具登録モード"},
        {4, "P1", "工具選択モード : No.5  [ P1 ]  T=7"},
        {4, "", "工具選択モード : No.5"},
        {W::kOnOffDialog, "", "工具選択モード"},
        {W::kOnOffDialog, "P2", "工具選択モード : No.-1  [ P2 ]  T=7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        window->SetSelectMode(c.slot, "B", c.label, 7, 0, 0, 0);
        EXPECT_EQ(window->StatusText(0), c.text);
        const bool selecting = c.slot != W::kRegistration;
        EXPECT_EQ(ui->IsVisible(vq::IdOk), selecting);
        EXPECT_EQ(ui->IsVisible(vq::IdCancel), selecting);
        EXPECT_EQ(ui->IsVisible(W::kClose), !selecting);
        if (selecting) {
            EXPECT_EQ(window->ToolPage().EditedRecord().name, "B");
        }
    }
    // Registration offers no OK: the Enter key leaves the window open.
    window->SetSelectMode(W::kRegistration, "", "", 0, 0, 0, 0);
    ui->PressEnter();
    EXPECT_FALSE(ui->HasEnded());
    // No call to the shell shows that Enter did not hand control to another window either.
    EXPECT_TRUE(ctx_.shell.calls.empty());
}

TEST_F(KvToolDlgTest, OkAssignsTheSelectedToolToTheSlotThroughTheProject) {
    WriteLibraries({Tool("A", 1, 10), Tool("B", 2, 6)}, {});
    Open();
    window->SetSelectMode(3, "", "P", 1, 0, 0, 0);
    // With nothing selected, OK only warns: no tool is assigned and the window stays open for
    // another try.
    tools->SelectRows(D::kList, {});
    ctx_.Messages().Expect("工具が選択されていません", vq::IdOk);
    ui->Click(vq::IdOk);
    EXPECT_TRUE(services.calls.empty());
    EXPECT_FALSE(ui->HasEnded());

    // A toolAngleUse of 1 makes OK ask about the tilt angle of the calculation dialog. After Yes
    // the tool is handed over with flag 1 and the block's toolAngleUse is back at 0.
    services.block.toolAngleUse = 1;
    tools->SelectRows(D::kList, {1});
    ctx_.Messages().Expect("計算ダイアログの傾斜角度を使用しますか？", vq::IdYes);
    ui->Click(vq::IdOk);
    EXPECT_EQ(services.calls, Names{"SetTool:3:B:1"});
    EXPECT_EQ(services.block.toolAngleUse, 0);
    EXPECT_EQ(ctx_.shell.calls.back(), "ActivatePrevious");
}

TEST_F(KvToolDlgTest, OkForTheOnOffDialogHandsTheToolNameOver) {
    WriteLibraries({Tool("A", 1, 10), Tool("B", 2, 6)}, {});
    Open();
    window->SetSelectMode(W::kOnOffDialog, "", "", 0, 0, 0, 0);
    // The holder tab is brought up first to show that OK still takes the tool page's selection and
    // switches back to that page.
    ui->Select(W::kTabs, W::kHolderTab);
    tools->SelectRows(D::kList, {0});
    ui->Click(vq::IdOk);
    EXPECT_EQ(services.calls, Names{"OnOff:A"});
    EXPECT_EQ(window->CurrentTab(), W::kToolTab);
}

TEST_F(KvToolDlgTest, ClosingSavesEachLibraryIntoTheFileItWasLoadedFrom) {
    vq::CreateFolders(dir_.File("work"));
    ctx_.project.path = dir_.File("work/p1.prj");
    // With ownToolFile set, the libraries belong to the project: p1.prj leads to p1.tld and p1.hld
    // in the same folder.
    ctx_.project.ownToolFile = 1;
    WriteLibraries({Tool("A", 1, 10)}, {ToolDlgHolder("H1", 30)}, dir_.File("work/p1"));
    Open();
    ASSERT_EQ(ToolNames(), Names{"A"});
    // A change reaches the library in three steps: kEdit opens the record, the text is set, and
    // kAddUpdate takes it over.
    tools->Click(D::kEdit).SetText(D::kName, "NEW").Click(D::kAddUpdate);
    ui->Click(W::kClose);
    EXPECT_NE(Read(dir_.File("work/p1.tld")).find("NAME = NEW"), std::string::npos);
    EXPECT_NE(Read(dir_.File("work/p1.hld")).find("NAME = H1"), std::string::npos);
    // Close also leaves the two Max files beside the project's own, and nothing appears in the
    // shared tool folder.
    EXPECT_EQ(Files(), (Names{"work/p1.hld", "work/p1.tld", "work/p1Max.hld", "work/p1Max.tld"}));
    EXPECT_EQ(services.flags, (std::array<int, 4>{1, 0, 1, 0}));
    EXPECT_EQ(ctx_.shell.calls.back(), "ActivatePrevious");
}

TEST_F(KvToolDlgTest, HidingSavesAProjectsOwnLibrariesBesideTheProjectOnly) {
    vq::CreateFolders(dir_.File("work"));
    ctx_.project.path = dir_.File("work/p1.prj");
    ctx_.project.ownToolFile = 1;
    WriteLibraries({Tool("A", 1, 10)}, {ToolDlgHolder("H1", 30)}, dir_.File("work/p1"));
    Open();
    window->ShowPanel();
    tools->Click(D::kEdit).SetText(D::kName, "NEW").Click(D::kAddUpdate);
    // Hiding is enough to save; Close is not needed.
    window->HidePanel();
    EXPECT_NE(Read(dir_.File("work/p1.tld")).find("NAME = NEW"), std::string::npos);
    EXPECT_FALSE(vq::FileExists(param_.toolFolder + "/Varnquil.tld"));
    EXPECT_FALSE(vq::FileExists(param_.toolFolder + "/Varnquil.hld"));
}

TEST_F(KvToolDlgTest, ASlotShowsOnlyItsProgramUntilTheWindowHides) {
    WriteLibraries({Tool("A", 1, 10)}, {ToolDlgHolder("H1", 30)});
    Open();
    // One program is hidden beforehand, so that putting the old state back can be told from simply
    // showing everything.
    services.visible.fill(1);
    services.visible[7] = 0;
    window->SetSelectMode(5, "A", "", 0, 0, 0, 0);
    window->ShowPanel();
    EXPECT_EQ(services.visible[5], 1);
    EXPECT_EQ(services.visible[4], 0);
    EXPECT_EQ(services.flags, (std::array<int, 4>{1, 0, 1, 1}));
    // Hiding restores what was noted before: program 4 is shown again and program 7 stays hidden.
    // It also saves, here into the shared files because the project has none of its own.
    window->HidePanel();
    EXPECT_EQ(services.visible[4], 1);
    EXPECT_EQ(services.visible[7], 0);
    EXPECT_NE(Read(param_.toolFolder + "/Varnquil.tld").find("NAME = A"), std::string::npos);
}

TEST_F(KvToolDlgTest, LeavingAsksBeforeAToolOrRowEditIsDropped) {
    WriteLibraries({Tool("A", 1, 10)}, {ToolDlgHolder("H1", 30)});
    Open();
    tools->Click(D::kEdit);
    // Changing the tab neither asks nor ends the edit. CanLeavePanel asks, and on No it brings
    // back the tab whose edit is still open.
    ui->Select(W::kTabs, W::kSetTab);
    ctx_.Messages().Expect("工具を編集中です。編集を破棄しますか？", vq::IdNo);
    EXPECT_EQ(window->CanLeavePanel(), 0);
    EXPECT_EQ(window->CurrentTab(), W::kToolTab);
    EXPECT_TRUE(window->ToolPage().IsEditing());

    vq::DialogDriver holders{window->HolderPage()};
    holders.SelectRows(KvHolderSetDlg::kHolderList, {0})
        .SelectRows(KvHolderSetDlg::kRowList, {0})
        .Click(KvHolderSetDlg::kEditRow);
    // The tool question comes first and its Yes takes effect at once, so the tool edit is gone
    // even though the No about the holder row then refuses the leaving.
    ctx_.Messages().Expect("工具を編集中です。編集を破棄しますか？", vq::IdYes);
    ctx_.Messages().Expect("ホルダーを編集中です。編集を破棄しますか？", vq::IdNo);
    EXPECT_EQ(window->CanLeavePanel(), 0);
    EXPECT_FALSE(window->ToolPage().IsEditing());
    EXPECT_EQ(window->CurrentTab(), W::kHolderTab);
    // Only the holder question is left, since the tool edit was dropped in the round before.
    ctx_.Messages().Expect("ホルダーを編集中です。編集を破棄しますか？", vq::IdYes);
    EXPECT_EQ(window->CanLeavePanel(), 1);
    EXPECT_EQ(window->HolderPage().RowEditMode(), KvHolderSetDlg::kRowView);

    // Close stops when leaving is refused.
    tools->Click(D::kEdit);
    ctx_.Messages().Expect("工具を編集中です。編集を破棄しますか？", vq::IdNo);
    ui->Click(W::kClose);
    // These are the two files the test wrote itself; a refused Close adds none.
    EXPECT_EQ(Files(), (Names{"tools/Varnquil.hld", "tools/Varnquil.tld"}));
}

TEST_F(KvToolDlgTest, PlaceToolOnAxisPutsTheCornerOnThePoint) {
    struct Case {
        double diam, radius;
        std::array<double, 3> normal;
        std::array<double, 3> expected;
    };
    // The arc centre lies at the point plus radius × normal, the axis a further diam / 2 - radius
    // along the normal's horizontal direction, and the tip one radius below the centre. For the
    // second case x is 1 + 2 + 3 = 6 and z is 3 - 2 = 1. With radius 5 the tool is a ball and the
    // sideways part vanishes; with radius 0 the shift is 5 × (0.6, 0.8) = (3, 4).
    const Case cases[] = {
        {10, 2, {0, 0, 1}, {1, 2, 3}},
        {10, 2, {1, 0, 0}, {6, 2, 1}},
        {10, 5, {0, -1, 0}, {1, -3, -2}},
        {10, 0, {0.6, 0.8, 0}, {4, 6, 3}},
    };
    for (const Case& c : cases) {
        KvToolRecord tool = Tool("T", 1, c.diam);
        tool.rad = c.radius;
        // The library is rewritten and the window reopened for each case, so the window works with
        // that case's tool.
        WriteLibraries({tool}, {});
        Open();
        const auto [nx, ny, nz] = c.normal;
        const std::array<double, 3> at = window->PlaceToolOnAxis(nx, ny, nz, 1, 2, 3, 0);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(at[k], c.expected[k], 1e-9) << k;
        // The position field must show the same value as the one returned.
        EXPECT_EQ(ui->Text(W::kPositionX), vq::FormatDialogDouble(c.expected[0]));
    }
}

TEST_F(KvToolDlgTest, RedisplayBuildsTheToolAndItsHolderAndReportsABadShankTaper) {
    KvToolRecord taper = Tool("TAPER", 2, 6, "H1");
    taper.tType = KvToolRecord::kTaperShank;
    taper.tDiam = 10;
    taper.tUpdiam = 10;
    taper.tStart = 15;
    taper.tpNoseLen = 20;
    WriteLibraries({Tool("PLAIN", 1, 10, "H1"), taper}, {ToolDlgHolder("H1", 30)});
    Open();
    // With 1 as the last argument, the previews are expected right after this call, without a
    // click on the redisplay button.
    window->SetToolPosition(0, 0, 0, 1);
    const KvToolPreview& toolPreview = window->ToolPage().Preview();
    const KvToolPreview& holderPreview = window->HolderPage().Preview();
    ASSERT_FALSE(toolPreview.Triangles().empty());
    EXPECT_TRUE(toolPreview.IsVisible());
    EXPECT_FALSE(holderPreview.Triangles().empty());
    // The holder sits at the stick-out above the tip, where the tool's shank ends.
    EXPECT_NEAR(holderPreview.BoxMin()[2], 30, 1e-3);
    EXPECT_NEAR(toolPreview.BoxMax()[2], 30, 1e-3);

    struct Case {
        const char* angle;
        const char* message;
    };
    // The two bad angles are told apart: 0 is reported as too small, 120 as wrong.
    const Case cases[] = {{"0", "テーパ角が小さ過ぎます。"},
                          {"120", "テーパ角度が間違っています。"}};
    tools->SelectRows(D::kList, {1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        const std::size_t before = toolPreview.Triangles().size();
        // The page is not in edit mode, so the text is put straight into the field. Redisplay
        // works from the field, without kAddUpdate having stored it in the record.
        window->ToolPage().Item(D::kShankAngle).SetText(c.angle);
        ctx_.Messages().Expect(c.message, vq::IdOk);
        ui->Click(W::kRedisplay);
        EXPECT_EQ(toolPreview.Triangles().size(), before);  // the last preview stays
    }
    // A taper of 30 raises no message, and the tool again ends at the stick-out of 30.
    window->ToolPage().Item(D::kShankAngle).SetText("30");
    ui->Click(W::kRedisplay);
    EXPECT_NEAR(toolPreview.BoxMax()[2], 30, 1e-3);
}

TEST_F(KvToolDlgTest, InBatchModeTheHolderLinkQuestionIsAnsweredAndLogged) {
    // No holder or set in the file is called LOST, so the link check has something to ask about.
    WriteLibraries({Tool("A", 1, 10, "LOST")}, {ToolDlgHolder("H1", 30)});
    std::vector<std::string> log;
    vq::BatchMessageService batch;
    batch.SetSink([&log](const std::string& text) { log.push_back(text); });
    // The batch service must be in place before the window is constructed, because the link
    // question comes up during construction. Nobody answers it: the service replies No by itself
    // and logs the question and the reply as two entries.
    ctx_.Context().SetMessages(&batch);
    ctx_.Context().batchMode = true;
    LoadLibraries();
    W batchWindow(param_, ToolEnv(), Place(), library, holderLibrary);
    // Both settings are put back before the first ASSERT, which would leave the test at once with
    // the context still pointing at the local batch service.
    ctx_.Context().batchMode = false;
    ctx_.Context().SetMessages(&ctx_.Messages());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("LOST"), std::string::npos);
    EXPECT_EQ(log[1], "回答: いいえ");
    // The automatic No leaves the broken link as it is.
    EXPECT_EQ(batchWindow.ToolPage().Library().Tools()[0].holder, "LOST");
}

TEST_F(KvToolDlgTest, MergingAFileWithClashesAnsweredNoKeepsEveryoneAndAddsTheRest) {
    WriteLibraries({Tool("A", 1, 10), Tool("B", 2, 6)}, {ToolDlgHolder("H1", 30)});
    Open();
    // The other file uses 99 as diameter and numbers from 11, so each later check can tell which
    // version was kept.
    KvToolRecord changedA = Tool("A", 11, 99);
    WriteLibraries({changedA, Tool("B", 12, 99), Tool("C", 13, 8)},
                   {ToolDlgHolder("H1", 99), ToolDlgHolder("H2", 20)}, dir_.File("other/lib"));
    // A, B, H1 and SET1 all clash, yet the question is expected once: the first No holds for the
    // rest of the merge.
    ctx_.Messages().Expect(
        "同じ名称の工具があります。上書きしますか。\nはい：上書き　いいえ：元のまま　キャンセル：読"
        "み込み中断",
        vq::IdNo);
    ctx_.Messages().Expect("1 本の工具、 1 本のホルダ、 0 本のホルダセットを追加・変更しました。",
                           vq::IdOk);
    // The result is the sum from the message: tool C, holder H2 and no set make 2. Naming the .hld
    // file is enough to have the matching .tld merged as well.
    EXPECT_EQ(window->MergeToolFile(dir_.File("other/lib.hld"), true), 2);
    EXPECT_EQ(ToolNames(), (Names{"A", "B", "C"}));
    EXPECT_DOUBLE_EQ(window->ToolPage().Library().Tools()[0].diam, 10);
    EXPECT_EQ(window->ToolPage().Library().Tools()[2].no, 13);
    const KvHolderLibrary& holders = window->HolderPage().Library();
    ASSERT_EQ(holders.HolderCount(), 2);
    EXPECT_DOUBLE_EQ(holders.Holders()[0].baseDiameter, 30);
    EXPECT_EQ(ctx_.shell.calls.back(), "RefreshCalcDialogs:0");
    EXPECT_EQ(tools->RowCount(D::kList), 3);

    // Without the interactive flag every clash is overwritten, silently.
    EXPECT_EQ(window->MergeToolFile(dir_.File("other/lib.tld"), false), 6);
    // The 6 above counts A, B, C, H1, H2 and SET1. Overwriting also takes over the number from the
    // file, so A changes from 1 to 11.
    EXPECT_DOUBLE_EQ(window->ToolPage().Library().Tools()[0].diam, 99);
    EXPECT_EQ(window->ToolPage().Library().Tools()[0].no, 11);
    EXPECT_DOUBLE_EQ(holders.Holders()[0].baseDiameter, 99);

    // A file that is neither .tld nor .hld gives -1 without a message, while a missing tool file
    // gives -2 and a message in interactive mode.
    EXPECT_EQ(window->MergeToolFile(dir_.File("list.csv"), true), -1);
    ctx_.Messages().Expect("工具ファイルが読み込めません。", vq::IdOk);
    EXPECT_EQ(window->MergeToolFile(dir_.File("missing.tld"), true), -2);
}

TEST_F(KvToolDlgTest, ToolCsvLinesBecomeToolsWithTheirHolders) {
    WriteLibraries({Tool("OLD", 7, 3)}, {});
    // Set for the shank check below: SQUARE has 0 in its shank column and gets a tDiam of 10 - 2 ×
    // 0.5 = 9.
    param_.koralSlimShank = 0.5;
    Open();
    std::string nine;  // nine rows of 20 -> 22 over 5 mm each, then three more numbers
    // Three numbers describe one holder step: lower diameter, upper diameter and height. The count
    // before them, 12 for NINE, says how many steps follow.
    for (int k = 0; k < 12; ++k) nine += ",20,22,5";
    // Besides ordinary tools the lines try a count of -1, an unknown type 99, a count above nine,
    // a line with neither number nor name, and a name already in the library. The first line is a
    // header and gives no tool.
    const std::string csv =
        "no,name,type,d,r,shank,neck,taperEnd,length,edge,point,inner,stickOut,rows\n"
        "1,SQUARE,1,10,0,0,0,0,70,5,0,6,30,1,16,20,30\n"
        "2,BALL6,2,6,3,0,0,0,50,10,0,0,25,0\n"
        "3,DRILL-FLAT,6,8,0,0,0,0,50,10,0.05,0,25,-1,40,40,40\n"
        "4,DRILL,6,8,0,0,0,0,50,1,118,0,25,0\n"
        "5,ODD,99,8,0,0,0,0,50,1,0,0,25,2,10,10,10,10,10,10\n"
        "6,NINE,1,10,0,0,0,0,50,10,0,0,25,12" +
        nine +
        "\n"
        ",,1,10\n"
        "7,OLD,1,12,0,0,0,0,50,10,0,0,25,0\n";
    const std::string path = WriteFile("tools.csv", csv);
    EXPECT_EQ(window->ImportToolCsv(path), 5);  // OLD stays as it was and does not count
    EXPECT_EQ(ToolNames(), (Names{"OLD", "SQUARE", "BALL6", "DRILL-FLAT", "DRILL", "NINE"}));
    const auto lib = window->ToolPage().Library().Tools();
    EXPECT_DOUBLE_EQ(lib[0].diam, 3);

    const KvToolRecord& square = lib[1];
    EXPECT_EQ(square.type, KvToolRecord::kSquareInsert);
    // The inner diameter of 6 makes type 1 an insert cutter, and the insert is as wide as the ring
    // it leaves: (10 - 6) / 2 = 2.
    EXPECT_DOUBLE_EQ(square.chipW, 2);
    EXPECT_DOUBLE_EQ(square.centerD, 1);
    EXPECT_DOUBLE_EQ(square.tDiam, 9);
    EXPECT_DOUBLE_EQ(square.length, 70);
    // The holder is named after its tool with "-H" added, which is how the link between the two is
    // made.
    EXPECT_EQ(square.holder, "SQUARE-H");
    // The CSV has no columns for flutes and spindle speed, so these values are filled in by the
    // import.
    EXPECT_EQ(square.flute, 2);
    EXPECT_EQ(square.volSpin, 3000);
    EXPECT_EQ(lib[2].type, KvToolRecord::kBall);
    EXPECT_DOUBLE_EQ(lib[2].length, 50);
    EXPECT_EQ(lib[3].type, KvToolRecord::kFlat);  // a drill without a point angle
    EXPECT_EQ(lib[4].type, KvToolRecord::kDrill);
    EXPECT_DOUBLE_EQ(lib[4].ang, 118);
    // Half of 118 degrees is 59, and 4 / tan 59° is about 2.403, which rounds up to 2.41. The edge
    // column gives only 1, shorter than the point itself.
    EXPECT_NEAR(lib[4].edge, 2.41, 1e-9);  // the point's length, rounded up to 0.01

    const KvHolderLibrary& holders = window->HolderPage().Library();
    KvHolder holder;
    ASSERT_TRUE(holders.FindHolder("SQUARE-H", holder));
    ASSERT_EQ(holder.RowCount(), 2);
    // The triple 16, 20, 30 gives two rows: diameter 16 at the foot and 20 at height 30.
    EXPECT_DOUBLE_EQ(holder.rows[1].z, 30);
    EXPECT_DOUBLE_EQ(holder.rows[1].diameter, 20);
    ASSERT_TRUE(holders.FindHolder("NINE-H", holder));
    EXPECT_EQ(holder.RowCount(), 18);  // a count of 12 reads nine rows
    // Nine steps of 5 mm each, stacked on one another.
    EXPECT_DOUBLE_EQ(holder.height, 45);
    ASSERT_TRUE(holders.FindHolder("DRILL-FLAT-H", holder));
    EXPECT_EQ(holder.RowCount(), 0);                   // a count of -1 reads none
    EXPECT_TRUE(holders.FindHolder("ODD-H", holder));  // an unknown type keeps its holder only
    EXPECT_EQ(tools->RowCount(D::kList), 6);

    // With overwriting on, a known tool takes the line's sizes and keeps its number.
    param_.koralToolOw = 1;
    const std::string again = WriteFile("again.csv", "header\n7,OLD,1,12,0,0,0,0,50,10,0,0,25,0\n");
    // The switch was set after the window was opened and still takes effect, so the window looks
    // at param_ when it imports.
    EXPECT_EQ(window->ImportToolCsv(again), 1);
    EXPECT_DOUBLE_EQ(window->ToolPage().Library().Tools()[0].diam, 12);
    EXPECT_EQ(window->ToolPage().Library().Tools()[0].no, 7);
    // The import itself only returns -1 for a missing file; the message is shown by the button
    // that calls it.
    EXPECT_EQ(window->ImportToolCsv(dir_.File("missing.csv")), -1);
}

TEST_F(KvToolDlgTest, AFullLibraryCountsOnlyTheToolsItTookFromACsvFile) {
    // The limit of two tools has to be set before Open, which loads the file into this library and
    // builds the window from it.
    library = KvToolLibrary(2);
    WriteLibraries({Tool("OLD", 7, 3)}, {});
    Open();
    const std::string csv = WriteFile("full.csv",
                                      "header\n"
                                      "1,A,1,10,0,0,0,0,50,10,0,0,25,0\n"
                                      "2,B,1,8,0,0,0,0,50,10,0,0,25,0\n");
    EXPECT_EQ(window->ImportToolCsv(csv), 1);  // B finds no room and is not counted
    EXPECT_EQ(ToolNames(), (Names{"OLD", "A"}));

    // Full, with overwriting on: the known tool is replaced under its number, the new one dropped.
    param_.koralToolOw = 1;
    // The unknown tool C comes first, so the test also shows that a line without room does not
    // stop the lines after it.
    const std::string again = WriteFile("again.csv",
                                        "header\n"
                                        "3,C,1,6,0,0,0,0,50,10,0,0,25,0\n"
                                        "4,OLD,1,12,0,0,0,0,50,10,0,0,25,0\n");
    EXPECT_EQ(window->ImportToolCsv(again), 1);
    EXPECT_EQ(ToolNames(), (Names{"OLD", "A"}));
    EXPECT_DOUBLE_EQ(window->ToolPage().Library().Tools()[0].diam, 12);
    // Unlike a merge, the import keeps the library's number 7 and ignores the 4 in the line.
    EXPECT_EQ(window->ToolPage().Library().Tools()[0].no, 7);
}

TEST_F(KvToolDlgTest, TheAddToolsButtonMergesAToolFileOrImportsACsvFile) {
    WriteLibraries({Tool("A", 1, 10)}, {ToolDlgHolder("H1", 30)});
    // Tool B and holder H2 are new, but SET1 is in both files, so the set is the only clash and
    // brings its own question.
    WriteLibraries({Tool("B", 5, 6)}, {ToolDlgHolder("H2", 20)}, dir_.File("other/lib"));
    Open();
    ctx_.Choosers().ExpectFiles({dir_.File("other/lib.tld")});
    ctx_.Messages().Expect(
        "同じ名称のホルダセットがあります。上書きしますか。\nはい：上書き　いいえ：元のまま　キャン"
        "セル：読み込み中断",
        vq::IdCancel);
    ui->Click(W::kAddTools);
    EXPECT_EQ(ctx_.Choosers().FileRequests().back().filter,
              "工具 File (*.tld)|*.tld|CSV File (*.csv)|*.csv|All Files (*.*)|*.*|");
    // The cancel came at the set: the tool and the holder merged before it stay.
    EXPECT_EQ(ToolNames(), (Names{"A", "B"}));
    // The merge goes tools, holders, sets, and a cancel does not undo what was already taken.
    EXPECT_EQ(window->HolderPage().Library().HolderCount(), 2);

    // The same button handles both kinds of file, and the ending .csv leads to the import instead
    // of the merge.
    const std::string csv = WriteFile("list.csv", "header\n1,NEW,1,10,0,0,0,0,50,10,0,0,25,0\n");
    ctx_.Choosers().ExpectFiles({csv});
    ctx_.Messages().Expect("1 本の工具を読み込みました。", vq::IdOk);
    ui->Click(W::kAddTools);
    EXPECT_EQ(ToolNames(), (Names{"A", "B", "NEW"}));

    ctx_.Choosers().ExpectFiles({dir_.File("gone.csv")});
    ctx_.Messages().Expect("ファイルが開けません。", vq::IdOk);
    ui->Click(W::kAddTools);
    // An empty choice stands for a cancelled file dialog: no message is expected.
    ctx_.Choosers().ExpectFiles({});
    ui->Click(W::kAddTools);
}

TEST_F(KvToolDlgTest, AToolInAHolderSetIsPreviewedWithTheSet) {
    // The holder field of the tool names a set here, not a single holder.
    WriteLibraries({Tool("A", 1, 10, "SET1")}, {ToolDlgHolder("H1", 30)});
    Open();
    ASSERT_EQ(window->ToolPage().Library().Tools()[0].holderSet, 1);  // the link check set it
    window->SetToolPosition(0, 0, 0, 0);
    tools->SelectRows(D::kList, {0});
    // The tool at index 0 is linked to a set, so this brings SET1 into the set page for the
    // preview to use.
    EXPECT_EQ(window->ShowToolHolder(0), 1);
    EXPECT_EQ(window->SetPage().EditedSet().name, "SET1");
    ui->Click(W::kRedisplay);
    const KvToolPreview& holderPreview = window->HolderPage().Preview();
    ASSERT_FALSE(holderPreview.Triangles().empty());
    std::array<double, 6> box{};
    // The box holds the three minimum coordinates first and then the three maximum ones, so index
    // 2 is the lowest z and index 5 the highest.
    window->GetPreviewBounds(box);
    EXPECT_NEAR(box[2], 0, 1e-3);   // the tool's tip
    EXPECT_NEAR(box[5], 70, 1e-3);  // the set's top: stick-out 30 + 40
}

TEST_F(KvToolDlgTest, TheOnOffDialogsStickOutPlacesTheHolder) {
    WriteLibraries({Tool("A", 1, 10, "H1")}, {ToolDlgHolder("H1", 30), ToolDlgHolder("H2", 20)});
    Open();
    window->SetSelectMode(W::kOnOffDialog, "A", "", 0, 0, 0, 0);
    // The arguments are the holder-set flag, the holder name, the override flag and the stick-out.
    // An empty name keeps the tool's own link, so H1 remains and only its height changes to 45.
    window->SetPreviewHolder(0, "", 1, 45);
    EXPECT_EQ(window->HolderPage().EditedHolder().name, "H1");
    ui->Click(W::kRedisplay);
    EXPECT_NEAR(window->HolderPage().Preview().BoxMin()[2], 45, 1e-3);

    // A named holder is taken as a holder set; without the override the stick-out counts.
    window->SetPreviewHolder(0, "", 0, 45);
    ui->Click(W::kRedisplay);
    EXPECT_NEAR(window->HolderPage().Preview().BoxMin()[2], 30, 1e-3);
    window->SetPreviewHolder(1, "SET1", 0, 0);
    EXPECT_EQ(window->SetPage().EditedSet().name, "SET1");
    // Choosing a set here also switches the edited record over to a holder set.
    EXPECT_EQ(window->ToolPage().EditedRecord().holderSet, 1);
}

TEST_F(KvToolDlgTest, ASlotsProgramMayGiveItsOwnStickOutAndHolderSet) {
    WriteLibraries({Tool("A", 1, 10, "H1")}, {ToolDlgHolder("H1", 30)});
    Open();
    window->SetSelectMode(3, "A", "", 0, 0, 0, 0);
    // The block is filled after SetSelectMode and still counts, because it is read again on
    // Redisplay. Its 55 then replaces the tool's stick-out of 30.
    services.block.calcToolUse = 1;
    services.block.calcToolL = 55;
    ui->Click(W::kRedisplay);
    EXPECT_NEAR(window->HolderPage().Preview().BoxMin()[2], 55, 1e-3);
    EXPECT_EQ(window->ToolPage().EditedRecord().holderSet, 0);

    // With calcToolHchg set, the program's holder name replaces the tool's H1 as well. SET1 is 40
    // high, so its top lies at 55 + 40 = 95.
    services.block.calcToolHchg = 1;
    services.block.calcToolHname.SetText("SET1");
    ui->Click(W::kRedisplay);
    EXPECT_EQ(window->SetPage().EditedSet().name, "SET1");
    EXPECT_NEAR(window->HolderPage().Preview().BoxMax()[2], 55 + 40, 1e-3);
}

TEST_F(KvToolDlgTest, ReloadingReadsBothFilesAgainAndChecksTheLinks) {
    WriteLibraries({Tool("A", 1, 10)}, {ToolDlgHolder("H1", 30)});
    Open();
    WriteLibraries({Tool("A", 1, 10), Tool("B", 2, 6, "SET1")}, {ToolDlgHolder("H2", 20)});
    // ReloadData must come first: it brings in the libraries, and RefreshLists then fills the
    // lists on the pages from them.
    window->ReloadData();
    window->RefreshLists();
    EXPECT_EQ(ToolNames(), (Names{"A", "B"}));
    EXPECT_EQ(window->HolderPage().Library().Holders()[0].name, "H2");
    EXPECT_EQ(window->ToolPage().Library().Tools()[1].holderSet, 1);  // SET1 names a set
    EXPECT_EQ(tools->RowCount(D::kList), 2);
    // The cell shows that the visible list follows, not only the library behind it.
    EXPECT_EQ(vq::DialogDriver(window->HolderPage()).Cell(KvHolderSetDlg::kHolderList, 0, 1), "H2");
}

TEST_F(KvToolDlgTest, TheSelectionsAnglesTiltTheHolderInPlaceOfItsOwn) {
    WriteLibraries({Tool("A", 1, 10, "H1")}, {ToolDlgHolder("H1", 30)});
    Open();
    window->SetSelectMode(3, "A", "", 0, 0, 0, 0);
    ui->Click(W::kRedisplay);
    const KvToolPreview& holder = window->HolderPage().Preview();
    // The larger of the holder's spans across the axis.
    auto width = [&holder] {
        // The larger of the two spans is taken, so the result does not depend on which way the
        // holder leans. The box is read anew on each call, after each redisplay.
        return std::max(holder.BoxMax()[0] - holder.BoxMin()[0],
                        holder.BoxMax()[1] - holder.BoxMin()[1]);
    };
    EXPECT_NEAR(width(), 30, 0.05);  // upright: the holder's diameter

    // The fifth argument switches the angles on and the sixth is the tilt of 30 degrees.
    window->SetSelectMode(3, "A", "", 0, 1, 30, 0);
    ui->Click(W::kRedisplay);
    // A cylinder 40 high and 30 across leaning by 30 degrees spans 40 × sin 30° + 30 × cos 30°,
    // about 46, against 30 when upright.
    EXPECT_GT(width(), 45);  // leaning 30 degrees, its top 70 mm above the tip
    // Registration gets the same angles but belongs to no selection, so they are ignored and the
    // holder stands upright again.
    window->SetSelectMode(W::kRegistration, "", "", 0, 1, 30, 0);
    ui->Click(W::kRedisplay);
    EXPECT_NEAR(width(), 30, 0.05);
}

}  // namespace
