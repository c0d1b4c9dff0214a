/*
 * Checks how a cut volume proposed from the load graph is rounded, stored in the tool library and
 * used to optimise a program again. GraphCalcFixture supplies a program, a tool record and a fake
 * service that logs the calls it gets. A test calls Setup first, then queues the expected message
 * box, and only then runs the action that raises it. The later cases drive the real dialog window
 * through a script handed over before DoModal, because DoModal returns only once the dialog has
 * ended.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/KvCalcSetData.h"
#include "nc/program/KvNCData.h"
#include "platform/DialogDriver.h"
#include "shell/panels/KvGraphCalc.h"
#include "shell/panels/KvGraphCalcDlg.h"
#include "tests/support/TestContext.h"
#include "tooling/KvToolLibrary.h"

namespace {

// The decimals follow from the first significant digit, capped at nine: 0.0123456 with 5 digits
// keeps six decimals and gives 0.012346, while 0.000000000123 falls below the ninth decimal and
// becomes 0. Whole digits are kept even beyond the requested count, so 123456.7 gives 123457 and
// not 123460. Halves go away from zero (-2.5 to -3), and 5e9 does not fit a 32-bit integer.
TEST(RoundSignificantTest, KeepsTheGivenDigitsAndAtMostNineDecimals) {
    const struct {
        double value;
        int digits;
        double expected;
    } cases[] = {
        {1.23456, 5, 1.2346},
        {123.456, 5, 123.46},
        {0.0123, 5, 0.0123},
        {0.0123456, 5, 0.012346},
        {23456.7, 5, 23457},
        {123456.7, 5, 123457},
        {-1.23456, 5, -1.2346},
        {0.000000000123, 5, 0},
        {1.5, 1, 2},
        {-2.5, 1, -3},
        {0.000012345678, 5, 0.000012346},
        {0.000012345678, 3, 0.0000123},
        {0, 5, 0},
        {5e9, 5, 5e9},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(RoundSignificant(c.value, c.digits), c.expected)
            << c.value << " / " << c.digits;
    }
}

// Stands in for the tool library, the tool file and the optimiser. An update overwrites the first
// record with an equal name and reports false when there is none, which is how the tests make a
// tool go missing.
class FakeCalcServices : public KvGraphCalcServices {
public:
    bool UpdateToolByName(const KvToolRecord& tool) override {
        for (KvToolRecord& t : library) {
            if (t.name == tool.name) {
                t = tool;
                return true;
            }
        }
        return false;
    }
    bool SaveToolFile() override {
        ++saves;
        return saveWorks;
    }
    std::string OptimizeProcess(int process, KvNCData& nc) override {
        optimized.push_back(process);
        // The target is copied at the moment of the call, so a test can tell that it was written
        // before the optimisation and not after it.
        targetSeen = nc.targetVolume;
        return "/work/opt/P1.nc";
    }

    std::vector<KvToolRecord> library;
    int saves = 0;
    bool saveWorks = true;
    std::vector<int> optimized;
    double targetSeen = 0;
};

// Program, tool record and library start out agreeing on BALL-6 at 0.02, so a differing value
// afterwards comes from the dialog. Members are destroyed in reverse order, so the test context
// and the defaults outlive the program and the dialog.
struct GraphCalcFixture {
    GraphCalcFixture() {
        nc = std::make_unique<KvNCData>(3, defaults);
        nc->toolName = "BALL-6";
        nc->targetVolume = 0.02;
        nc->flags.simulated = 1;
        tool.name = "BALL-6";
        tool.cutVolume = 0.02;
        KvToolRecord other;
        other.name = "FLAT-10";
        other.cutVolume = 0.5;
        // The library holds copies: FLAT-10 at index 0, BALL-6 at index 1. Later edits to the
        // fixture's tool do not reach them.
        services.library = {other, tool};
    }
    vqtest::TestContext ctx;
    KvCalcSetData defaults;
    std::unique_ptr<KvNCData> nc;
    KvToolRecord tool;  // the graph's record
    FakeCalcServices services;
    KvGraphCalc dlg;
};

TEST(KvGraphCalcTest, SetupProposesTheRoundedLevel) {
    GraphCalcFixture f;
    f.nc->calc.optFeedMax = 2500;
    // 0.0123456 is proposed with five significant digits, hence 0.012346 below.
    f.dlg.Setup(&f.tool, 0.0123456, f.nc.get(), 2);
    EXPECT_EQ(f.dlg.toolName, "BALL-6");
    EXPECT_DOUBLE_EQ(f.dlg.currentVolume, 0.02);
    EXPECT_DOUBLE_EQ(f.dlg.newVolume, 0.012346);
    EXPECT_EQ(f.dlg.feedMax, 2500);
    EXPECT_EQ(f.dlg.result, KvGraphCalc::kNothing);
}

TEST(KvGraphCalcTest, ChangeToolStoresTheVolumeInTheLibraryTool) {
    GraphCalcFixture f;
    f.dlg.Setup(&f.tool, 0.03, f.nc.get(), 2);
    f.ctx.Messages().Expect("工具ファイルを更新しました。", vq::IdOk);
    EXPECT_TRUE(f.dlg.ChangeTool(f.services));
    EXPECT_EQ(f.dlg.result, KvGraphCalc::kToolFile);
    EXPECT_DOUBLE_EQ(f.services.library[1].cutVolume, 0.03);
    // FLAT-10 keeps its volume, which shows that the update went by name.
    EXPECT_DOUBLE_EQ(f.services.library[0].cutVolume, 0.5);
    EXPECT_EQ(f.services.saves, 1);
    EXPECT_DOUBLE_EQ(f.nc->targetVolume, 0.02);  // the program is left alone
}

TEST(KvGraphCalcTest, WithoutALibraryToolNothingChangesAndTheDialogStays) {
    // The library lost the tool, and the graph holds an emptied record: neither may reach
    // another tool or the tool file.
    for (const std::string name : {"BALL-6", ""}) {
        // A new fixture for each name keeps the first round's state out of the second.
        GraphCalcFixture f;
        f.services.library.resize(1);  // only FLAT-10 is left
        f.tool.name = name;
        f.dlg.Setup(&f.tool, 0.03, f.nc.get(), 2);
        f.ctx.Messages().Expect("工具ファイルを変更できません。", vq::IdOk);
        EXPECT_FALSE(f.dlg.ChangeTool(f.services));
        // Both actions report the failure themselves, so a second answer is queued.
        f.ctx.Messages().Expect("工具ファイルを変更できません。", vq::IdOk);
        EXPECT_FALSE(f.dlg.Recalculate(f.services));
        EXPECT_EQ(f.dlg.result, KvGraphCalc::kNothing);
        EXPECT_EQ(f.services.saves, 0);
        EXPECT_DOUBLE_EQ(f.services.library[0].cutVolume, 0.5);
        EXPECT_TRUE(f.services.optimized.empty());
        EXPECT_TRUE(f.ctx.Messages().AllAnswered());
    }
}

TEST(KvGraphCalcTest, AutomaticToolsAreRefused) {
    GraphCalcFixture f;
    // Set on the graph's record only; the library copy made by the fixture is unchanged. The
    // refusal therefore comes from the record given to Setup.
    f.tool.autoCv = 1;
    f.dlg.Setup(&f.tool, 0.03, f.nc.get(), 2);
    EXPECT_EQ(f.dlg.autoCv, 1);
    for (int i = 0; i < 2; ++i) {
        f.ctx.Messages().Expect("自動が ON の工具は１刃切削量が変更できません。", vq::IdOk);
    }
    EXPECT_FALSE(f.dlg.ChangeTool(f.services));
    EXPECT_FALSE(f.dlg.Recalculate(f.services));
    EXPECT_EQ(f.services.saves, 0);
    EXPECT_DOUBLE_EQ(f.services.library[1].cutVolume, 0.02);
}

// The full path: the library tool gets the new volume, the program gets the limits and the target,
// then process 2 alone is optimised.
TEST(KvGraphCalcTest, RecalculateWritesTheLimitsAndOptimisesTheOneProcess) {
    GraphCalcFixture f;
    f.dlg.Setup(&f.tool, 0.03, f.nc.get(), 2);
    f.dlg.feedZero = 150;
    f.dlg.feedMin = 80;
    f.ctx.Messages().Expect("NC プログラムを更新しました。\n[ /work/opt/P1.nc ]", vq::IdOk);
    EXPECT_TRUE(f.dlg.Recalculate(f.services));
    EXPECT_EQ(f.dlg.result, KvGraphCalc::kRecalculated);
    EXPECT_EQ(f.nc->calc.optFeedZero.value, 150);
    // The zero feed carries a text beside its number, and both have to follow the edit.
    EXPECT_EQ(f.nc->calc.optFeedZero.Text(), "150");
    EXPECT_EQ(f.nc->calc.optFeedMin, 80);
    EXPECT_DOUBLE_EQ(f.nc->targetVolume, 0.03);
    // The optimiser already saw 0.03, so the target has to be written before it is called.
    EXPECT_DOUBLE_EQ(f.services.targetSeen, 0.03);
    EXPECT_EQ(f.services.optimized, std::vector<int>{2});
    EXPECT_DOUBLE_EQ(f.services.library[1].cutVolume, 0.03);
}

// The tool file is saved before the program's simulated flag stops the run. The call returns
// false, yet the result is kToolFile because that save stands; the program's target stays at 0.02.
TEST(KvGraphCalcTest, RecalculateBeforeAnyRunKeepsTheToolFileAndStays) {
    GraphCalcFixture f;
    f.nc->flags.simulated = 0;
    f.dlg.Setup(&f.tool, 0.03, f.nc.get(), 2);
    f.ctx.Messages().Expect(
        "ファイルを読み込んでから最適化計算がされていません。\n計算ダイアログで計算を開始してくださ"
        "い。",
        vq::IdOk);
    EXPECT_FALSE(f.dlg.Recalculate(f.services));
    EXPECT_EQ(f.dlg.result, KvGraphCalc::kToolFile);
    EXPECT_EQ(f.services.saves, 1);
    EXPECT_DOUBLE_EQ(f.nc->targetVolume, 0.02);
    EXPECT_TRUE(f.services.optimized.empty());
}

TEST(KvGraphCalcTest, TheGraphsRecordIsEmptiedWhenTheLibraryLacksTheTool) {
    vqtest::TestContext ctx;
    KvToolLibrary library;
    KvToolRecord ball;
    ball.name = "BALL-6";
    ball.cutVolume = 0.04;
    ASSERT_TRUE(library.AppendTool(ball));
    // One record serves both calls, so the second has to clear what the first left in it.
    KvToolRecord record;
    TakeGraphTool(library, "BALL-6", record);
    EXPECT_EQ(record.name, "BALL-6");
    EXPECT_DOUBLE_EQ(record.cutVolume, 0.04);
    // The next process's tool is gone from the library: the record must not keep BALL-6.
    TakeGraphTool(library, "FLAT-10", record);
    EXPECT_EQ(record.name, "");
    EXPECT_DOUBLE_EQ(record.cutVolume, 0);
}

using GCD = KvGraphCalcDlg;

// A failed change must leave the window open, so the script still has to cancel it. The new volume
// field shows 0.0234567 as 0.023457, the same five-digit rounding as in Setup.
TEST(KvGraphCalcDlgTest, ChangeToolWithoutALibraryToolStaysOpenThenCancels) {
    GraphCalcFixture f;
    f.services.library.resize(1);
    KvGraphCalcDlg dlg(f.services);
    dlg.Setup(&f.tool, 0.0234567, f.nc.get(), 0);
    f.ctx.Dialogs().ExpectModal(GCD::kTemplateId, [&](vq::DialogDriver& ui) {
        EXPECT_EQ(ui.Text(GCD::kToolName), "BALL-6");
        EXPECT_EQ(ui.Text(GCD::kNewVolume), "0.023457");
        // The answer is queued before the click, since the message appears while the click is
        // being handled.
        ui.AnswerMessage("工具ファイルを変更できません。", vq::IdOk).Click(vq::IdOk);
        EXPECT_FALSE(ui.HasEnded());
        ui.Click(vq::IdCancel);
    });
    EXPECT_EQ(dlg.DoModal(), vq::IdCancel);
    EXPECT_EQ(dlg.Result(), KvGraphCalc::kNothing);
}

// The typed 0.05 has to replace the proposed 0.03, and process 4 has to reach the optimiser
// unchanged. A successful recalculation closes the window with IdOk although another button was
// clicked.
TEST(KvGraphCalcDlgTest, TypedLimitsReachTheRecalculation) {
    GraphCalcFixture f;
    KvGraphCalcDlg dlg(f.services);
    dlg.Setup(&f.tool, 0.03, f.nc.get(), 4);
    f.ctx.Dialogs().ExpectModal(GCD::kTemplateId, [&](vq::DialogDriver& ui) {
        ui.SetText(GCD::kFeedZero, "150").SetText(GCD::kNewVolume, "0.05");
        ui.AnswerMessage("NC プログラムを更新しました。\n[ /work/opt/P1.nc ]", vq::IdOk);
        ui.Click(GCD::kRecalculate);
    });
    EXPECT_EQ(dlg.DoModal(), vq::IdOk);
    EXPECT_EQ(dlg.Result(), KvGraphCalc::kRecalculated);
    EXPECT_EQ(f.nc->calc.optFeedZero.Text(), "150");
    EXPECT_DOUBLE_EQ(f.nc->targetVolume, 0.05);
    EXPECT_EQ(f.services.optimized, std::vector<int>{4});
}

}  // namespace
