/*
 * Checks that the calculation options travel from the settings to the dialog and back only when
 * the update button is clicked. Open loads the dialog from the settings, so a test changes fields
 * before calling it. A click on OK stores the values and writes the file, which Saved reads into a
 * fresh object to compare.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "foundation/KvParam.h"
#include "platform/DialogDriver.h"
#include "shell/panels/KvOptionCalcD.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using OCD = KvOptionCalcD;

class KvOptionCalcDTest : public ::testing::Test {
protected:
    // The settings file lies in the temporary folder, so applying writes there.
    KvOptionCalcDTest() { settings.path = folder.File("Varnquil.ini"); }
    vq::DialogDriver Open() {
        dlg.emplace();
        dlg->Create();
        dlg->LoadFromParam(settings);
        return vq::DialogDriver(*dlg);
    }
    std::unique_ptr<KvParam> Saved() {
        auto saved = std::make_unique<KvParam>(KvParam::DefaultsOnly{});
        EXPECT_EQ(saved->LoadFile(settings.path, true), 1);
        return saved;
    }
    vqtest::TestContext ctx;
    vqtest::TempFolder folder;
    KvParam settings{KvParam::DefaultsOnly{}};
    std::optional<OCD> dlg;
};

TEST_F(KvOptionCalcDTest, ApplyStoresTheChecksNumbersAndPitchTypeAndWritesTheFile) {
    auto ui = Open();
    EXPECT_EQ(ui.Text(OCD::kEdgeAng), "75");
    EXPECT_EQ(ui.Checked(OCD::kPitchDivide), 1);
    // Clicking a check box toggles it: blockFeed ends at 1 and optLoad at 0.
    ui.SetText(OCD::kSmoothArea, "2.5").Click(OCD::kBlockFeed).Click(OCD::kOptLoad);
    // The fixed pitch replaces the divided one ticked at the start and is stored as type 0.
    ui.Click(OCD::kPitchFixed).SetText(OCD::kWorkPitchVal, "0.5");
    EXPECT_EQ(settings.smoothArea, 5.0) << "nothing is stored before 更新";
    ui.Click(vq::IdOk);
    const auto saved = Saved();
    EXPECT_EQ(saved->smoothArea, 2.5);
    EXPECT_EQ(saved->blockFeed, 1);
    EXPECT_EQ(saved->optLoad, 0);
    EXPECT_EQ(saved->workPitchType, 0);
    EXPECT_EQ(saved->workPitchVal, 0.5);
}

TEST_F(KvOptionCalcDTest, ToolDataSpeedFollowsUpdateSpeedButKeepsItsValue) {
    settings.spinSet = 1;
    settings.spinData = 1;
    auto ui = Open();
    EXPECT_TRUE(ui.IsEnabled(OCD::kSpinData));
    // Unticking the first box only disables the second. Its tick stays and is stored as 1, so the
    // choice is not lost.
    ui.Click(OCD::kSpinSet);
    EXPECT_FALSE(ui.IsEnabled(OCD::kSpinData));
    EXPECT_EQ(ui.Checked(OCD::kSpinData), 1);
    ui.Click(vq::IdOk);
    EXPECT_EQ(settings.spinSet, 0);
    EXPECT_EQ(settings.spinData, 1);
}

TEST_F(KvOptionCalcDTest, TheHiddenCsvFlagPassesThroughAndATextInANumberStoresNothing) {
    settings.createCsv = 0;
    auto ui = Open();
    EXPECT_FALSE(ui.IsVisible(OCD::kCreateCsv));
    ui.SetText(OCD::kHolderTol, "7").Click(vq::IdOk);
    EXPECT_EQ(settings.createCsv, 0);
    EXPECT_EQ(Saved()->createCsv, 0);

    // The first number is valid and the second is not. Neither is stored: holderTol stays at the 7
    // applied before, so the input is checked as a whole before anything is written.
    ui.SetText(OCD::kHolderTol, "8").SetText(OCD::kToolViewTol, "abc");
    ctx.Messages().Expect("数値を入力してください。", vq::IdOk);
    ui.Click(vq::IdOk);
    EXPECT_EQ(settings.holderTol, 7.0);
    EXPECT_EQ(settings.toolViewTol, 0.02);
}

}  // namespace
