/*
 * Drives the full calculation parameter dialog on one loaded step, on a tool's block, and through
 * its small sub-dialogs. The fixture prepares a step whose base feed, limits and colours agree,
 * and OpenOnStep() gives it to the dialog before creating the controls. Message boxes are
 * announced with their answer before the click that raises them, so the order of the Expect()
 * calls follows the order of the boxes. The tests then check what reached the step, the settings
 * or the tool library, and whether the dialog stayed open.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "nc/program/KvNCData.h"
#include "nc/program/KvNCLoad.h"
#include "nc/program/KvNCRunEnv.h"
#include "platform/DialogDriver.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "shell/panels/KvCalcSetDlg.h"
#include "tests/project/ProjectTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tooling/KvToolLibrary.h"

namespace {

using CSD = KvCalcSetDlg;
namespace I = KvCalcSetIds;

const char kDivideTooSmall[] = "G01 分割長さが小さすぎます。";
const char kRedrawLater[] = "ダイアログを閉じた後、再表示します";

// Stands in for the program around the dialog: it does no work and only notes the calls in order,
// so a test can check both that a service was asked and how often.
class FakeServices : public KvCalcSetServices {
public:
    void RedisplayStep(KvNCData&) override { calls.push_back("RedisplayStep"); }
    void BulkChange(const KvCalcSetData&) override { calls.push_back("BulkChange"); }
    std::vector<std::string> calls;
};

class KvCalcSetDlgTest : public ::testing::Test, public vqtest::ProjectFixture {
protected:
    KvCalcSetDlgTest() {
        project.emplace(Env());
        project->Reset();
        const std::string path = folder.File("s.nc");
        EXPECT_TRUE(vq::WriteFileAtomically(
            path, *vq::Utf8ToCp932("G90 G00 X0 Y0 Z20.\r\nG01 Z0 F1000\r\nX10.\r\n")));
        KvNCData& s = project->Process(2);
        EXPECT_GE(LoadProgram(s, project->NCRunEnv(), path, 2, -1, 10, 0), 1);
        s.toolName = "D10";
        // The same 1000 is the F word of the program, the feed of the step and the base of the
        // block. An untouched OK therefore starts from derived values that already match their
        // base.
        s.baseFeed = 1000;
        s.flags.active = 0;
        // A block as the loading leaves it: the base feed and the colours derived from it.
        s.calc.optFeedOrigcut = 1000;
        s.calc.SetFeedLimits(1000);
        s.calc.SetColorFeeds(1000);
        step = &s;
        dlg.emplace(settings, &services);
    }
    // Anything else the dialog needs, such as a tool library, has to be set before this call,
    // because it creates the controls right away.
    void OpenOnStep() {
        dlg->SetStepData(step);
        dlg->Create();
        ui.emplace(*dlg);
    }

    vqtest::TempFolder folder;
    std::optional<KvProject> project;
    // Points into the project's slot, so it is valid only as long as that project is not replaced.
    KvNCData* step = nullptr;
    // Declared before the dialog that is constructed with it, so it is destroyed after it.
    FakeServices services;
    std::optional<CSD> dlg;
    std::optional<vq::DialogDriver> ui;
};

TEST_F(KvCalcSetDlgTest, EachModeSwitchEnablesItsFields) {
    // Every first-level switch starts at 0, so that the first click on it below turns it on.
    step->calc.optFeedMode = 0;
    step->calc.aircutMode = 0;
    step->calc.addPath = 0;
    step->calc.addApproach = 0;
    step->calc.autoClearMode = 0;
    step->calc.g00ToG01 = 0;
    step->calc.cycleMode = 0;
    step->calc.calcToolUse = 0;
    OpenOnStep();
    struct Case {
        int sw;
        std::vector<int> fields;
    };
    // Lists a selection of the fields for each switch, not the full set.
    const Case cases[] = {
        {CSD::kFeedMode, {I::kFeedPer, I::kFeedOrig, I::kFeedOrigMin, I::kEdgeMode, I::kFeedZero}},
        {CSD::kClearance, {I::kClearUp, I::kClearSpace, I::kClearPath}},
        {CSD::kG00ToG01, {I::kG00Space, I::kG00Feed}},
        {CSD::kAddPath, {I::kAddMax, I::kAddCut, I::kMinAircut}},
        {CSD::kAircut, {I::kAircutRest, I::kG01Clear, I::kAppFeed}},
        {CSD::kCalcTool, {I::kCalcToolD, I::kCalcToolR, I::kCalcToolL}},
        {CSD::kCycle, {I::kRefWork, I::kRChg, I::kZChg}},
    };
    for (const Case& c : cases) {
        for (int id : c.fields) EXPECT_FALSE(ui->IsEnabled(id)) << c.sw << " " << id;
        ui->Click(c.sw);
        for (int id : c.fields) EXPECT_TRUE(ui->IsEnabled(id)) << c.sw << " " << id;
        // The second click goes back to the all-off state, so a field of the next case cannot be
        // enabled because of this one.
        ui->Click(c.sw);
    }
    // Second-level switches.
    ui->Click(CSD::kCycle);
    EXPECT_FALSE(ui->IsEnabled(I::kRVal));
    ui->Click(I::kRChg);
    EXPECT_TRUE(ui->IsEnabled(I::kRVal));
    EXPECT_FALSE(ui->IsVisible(CSD::kS));
    EXPECT_FALSE(ui->IsVisible(CSD::kAppChange));
    EXPECT_TRUE(ui->IsVisible(CSD::kBulk));
}

TEST_F(KvCalcSetDlgTest, PercentLimitsFollowTheBaseFeedAsTyped) {
    // Percentages on and the reference feed off: the base is then the step's own 1000, and the
    // absolute limits are computed instead of typed.
    step->calc.optFeedMode = 1;
    step->calc.optFeedPer = 1;
    step->calc.optFeedUse = 0;
    step->calc.optFeedOrig = 0;
    step->calc.optFeedOrigmin = 0;
    OpenOnStep();
    EXPECT_EQ(ui->Text(I::kBaseFeedEdit), "1000");
    EXPECT_FALSE(ui->IsEnabled(I::kMaxFeed));
    // The limits follow while typing, before OK: 150 percent of 1000 is 1500 and 50 percent is
    // 500.
    ui->SetText(I::kMaxPercent, "150").SetText(I::kMinPercent, "50");
    EXPECT_EQ(ui->Text(I::kMaxFeed), "1500");
    EXPECT_EQ(ui->Text(I::kMinFeed), "500");
    // Bounding by the original feed brings the maximum down to the base, 1000, and locks its
    // percentage. The minimum keeps its 500, as the stored values below show.
    ui->Click(I::kFeedOrig);
    EXPECT_EQ(ui->Text(I::kMaxFeed), "1000");
    EXPECT_FALSE(ui->IsEnabled(I::kMaxPercent));
    ui->Click(vq::IdOk);
    EXPECT_EQ(step->calc.optFeedMax, 1000);
    EXPECT_EQ(step->calc.optFeedMin, 500);
    EXPECT_EQ(step->flags.active, 1);
}

TEST_F(KvCalcSetDlgTest, RefusesOutOfRangeAndTooShortDivisions) {
    // Manual colours, so that the colour feeds can be typed. The copy is taken after this line, or
    // the final comparison would report the test's own change.
    step->calc.ncAutocolor = 0;
    const KvCalcSetData before = step->calc;
    OpenOnStep();
    ctx.Messages().Expect("0 から 100000 までの整数を入力してください。", vq::IdOk);
    ui->SetText(I::kColFeed0, "100001").Click(vq::IdOk);
    EXPECT_FALSE(ui->HasEnded());
    ctx.Messages().Expect("0 から 100000 までの整数を入力してください。", vq::IdOk);
    // Each attempt repairs the previous field and spoils another, so each refusal is caused by one
    // field: first the colour feed, then the rapid feed, then the division length.
    ui->SetText(I::kColFeed0, "10").SetText(CSD::kCamRapid, "-1").Click(vq::IdOk);
    EXPECT_FALSE(ui->HasEnded());
    ctx.Messages().Expect(kDivideTooSmall, vq::IdOk);
    ui->SetText(CSD::kCamRapid, "0").SetText(CSD::kDivide, "0.0005").Click(vq::IdOk);
    EXPECT_FALSE(ui->HasEnded());
    // The division is still 0.0005, and registering applies the same check as OK.
    ctx.Messages().Expect(kDivideTooSmall, vq::IdOk);
    ui->Click(CSD::kRegister);
    // Several fields held good values during the refused attempts; none of them may have reached
    // the step.
    EXPECT_TRUE(before.IsEqual(step->calc));
    EXPECT_EQ(step->flags.active, 0);
}

TEST_F(KvCalcSetDlgTest, OkWithoutChangesLeavesTheCalculationFlag) {
    OpenOnStep();
    ui->Click(vq::IdOk);
    EXPECT_EQ(ui->EndCode(), vq::IdOk);
    EXPECT_EQ(step->flags.active, 0);

    // Any compared change switches the step on, unless it is excluded.
    for (int excluded : {1, 0}) {
        step->flags.excluded = static_cast<std::uint8_t>(excluded);
        dlg->Destroy();
        dlg->SetStepData(step);
        dlg->Create();
        ui.emplace(*dlg);
        // The two rounds type different values. If the first one stored its 0.5, typing that again
        // would be no change.
        ui->SetText(CSD::kToolxTol, excluded ? "0.5" : "0.6").Click(vq::IdOk);
        EXPECT_EQ(step->flags.active, excluded ? 0 : 1);
    }
}

TEST_F(KvCalcSetDlgTest, CancelAfterRedisplayRestoresTheStep) {
    const double tolerance = step->calc.toolzTol;
    const std::string zero = step->calc.optFeedZero.Text();
    OpenOnStep();
    // Answered with No, the redisplay is requested at once, while the dialog is still open.
    ctx.Messages().Expect(kRedrawLater, vq::IdNo);
    ui->SetText(CSD::kToolzTol, "0.25").SetText(I::kFeedZero, "$F/3").Click(CSD::kRedisplay);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"RedisplayStep"}));
    EXPECT_DOUBLE_EQ(step->calc.toolzTol, 0.25);  // the view shows the edits meanwhile
    // The edits are already in the step by now, so cancelling has to put back the number, the
    // expression text and the flag rather than just skip the store.
    ui->Click(vq::IdCancel);
    EXPECT_EQ(ui->EndCode(), vq::IdCancel);
    EXPECT_DOUBLE_EQ(step->calc.toolzTol, tolerance);
    EXPECT_EQ(step->calc.optFeedZero.Text(), zero);
    EXPECT_EQ(step->flags.active, 0);
}

TEST_F(KvCalcSetDlgTest, RegisterStoresADefaultWithoutTilt) {
    // The tilt belongs to this step; registering a default copies the other conditions but sets
    // the tilt switch and angle to 0.
    step->calc.toolAngleUse = 1;
    step->calc.toolAngle1 = 30;
    OpenOnStep();
    ctx.Messages().Expect("新規プロジェクト作成時に、この条件を使用するようにしますか？",
                          vq::IdYes);
    ui->SetText(CSD::kToolxTol, "0.07").Click(CSD::kRegister);
    EXPECT_FALSE(ui->HasEnded());
    EXPECT_DOUBLE_EQ(settings.calcDefaults.toolxTol, 0.07);
    EXPECT_EQ(settings.calcDefaults.toolAngleUse, 0);
    EXPECT_EQ(settings.calcDefaults.toolAngle1, 0);
}

TEST_F(KvCalcSetDlgTest, ToolModeEditsTheToolsBlockAndItsTexts) {
    KvCalcSetData tool;
    tool.optFeedZero.SetText("$D*10");
    // Both a step and a tool's block are given. The tool's block is the one edited, as the text
    // "$D*10" shows.
    dlg->SetStepData(step);
    dlg->SetToolData(&tool);
    dlg->Create();
    ui.emplace(*dlg);
    EXPECT_EQ(ui->Text(I::kFeedZero), "$D*10");
    EXPECT_FALSE(ui->IsVisible(CSD::kRegister));
    ui->SetText(CSD::kToolzTol, "0.3").Click(vq::IdOk);
    EXPECT_DOUBLE_EQ(tool.toolzTol, 0.3);
}

TEST_F(KvCalcSetDlgTest, SmallDialogsWriteBackOnlyOnOk) {
    KvCalcSetData block;
    block.calcToolHname.SetText("H1");
    {
        // The block keeps "H1" until OK, so the typed name must vanish when the dialog is
        // cancelled.
        KvCalcSetToolDlg tool(block);
        tool.Create();
        vq::DialogDriver t(tool);
        t.SetText(KvCalcSetToolDlg::kHolderName, "H2").Click(vq::IdCancel);
    }
    EXPECT_EQ(block.calcToolHname.Text(), "H1");
    {
        KvCalcSetToolDlg tool(block);
        tool.Create();
        vq::DialogDriver t(tool);
        t.Click(KvCalcSetToolDlg::kHolderChange).SetText(KvCalcSetToolDlg::kHolderName, "H2");
        t.SetText(KvCalcSetToolDlg::kHolderExt, "12.5").Click(vq::IdOk);
    }
    EXPECT_EQ(block.calcToolHname.Text(), "H2");
    EXPECT_EQ(block.calcToolHchg, 1);
    EXPECT_DOUBLE_EQ(block.calcToolExt, 12.5);

    // The click below toggles the box, so it needs a known start to end at 1.
    block.addApproach = 0;
    KvCalcOptionDlg option(block);
    option.Create();
    vq::DialogDriver o(option);
    o.Click(KvCalcOptionDlg::kAddApproach)
        .SetText(KvCalcOptionDlg::kSmallAreaXy, "0.8")
        .Click(vq::IdOk);
    EXPECT_EQ(block.addApproach, 1);
    EXPECT_DOUBLE_EQ(block.smallAreaXy, 0.8);
}

TEST_F(KvCalcSetDlgTest, OriginalFeedsListTheProgrammedFeedsWithTheBaseMarked) {
    OpenOnStep();
    // The cutting moves at F1000 go from Z20 to Z0 and then to X10: 20 mm plus 10 mm makes the
    // 30.000. The opening G00 move is not counted, and the star marks the feed equal to the base.
    ctx.Messages().Expect("選択\tF\t全長(mm)\n   *\t1000\t30.000", vq::IdOk);
    ui->Click(CSD::kOrigFeeds);
}

TEST_F(KvCalcSetDlgTest, RegisterInToolStoresTheCopyAndSwitchesTheToolsBlockOn) {
    KvToolLibrary tools;
    KvToolRecord d10;
    d10.name = "D10";
    // The tool's own block starts switched off, which is what brings up the extra message at the
    // end.
    d10.calcData = 0;
    tools.AppendTool(d10);
    dlg->SetToolLibrary(&tools);
    OpenOnStep();
    // An empty name and an unknown tool are refused before any question is asked. The third try
    // reaches the question but is answered with No, which leaves the stored tool as it was.
    ctx.Messages().Expect("工具が指定されていません。", vq::IdOk);
    ui->SetText(CSD::kToolName, "").Click(CSD::kRegisterTool);
    ctx.Messages().Expect("工具 [ D12 ] が登録されていません。", vq::IdOk);
    ui->SetText(CSD::kToolName, "D12").Click(CSD::kRegisterTool);
    ctx.Messages().Expect("工具 [ D10 ] の計算パラメータに登録しますか。", vq::IdNo);
    ui->SetText(CSD::kToolName, "D10").SetText(CSD::kToolzTol, "0.04").Click(CSD::kRegisterTool);
    KvToolRecord stored;
    ASSERT_TRUE(tools.GetToolByName("D10", stored, 0));
    EXPECT_EQ(stored.calcData, 0);
    // Yes leads to a second box, because the tool's block was off and is switched on along with
    // the copy.
    ctx.Messages().Expect("工具 [ D10 ] の計算パラメータに登録しますか。", vq::IdYes);
    ctx.Messages().Expect("工具 [ D10 ] は計算パラメータが OFF ですので、ON に変更します。",
                          vq::IdOk);
    // The fields still hold D10 and 0.04 from the declined attempt, so the same edits are
    // registered now.
    ui->Click(CSD::kRegisterTool);
    ASSERT_TRUE(tools.GetToolByName("D10", stored, 0));
    EXPECT_EQ(stored.calcData, 1);
    EXPECT_DOUBLE_EQ(stored.calc.toolzTol, 0.04);
}

}  // namespace
