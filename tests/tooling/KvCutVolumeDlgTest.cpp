/*
 * Checks the dialog that works out the feed and the cut volume for one tooth, both by typing into
 * its fields and by setting its members and calling Calculate. Feed per tooth is feed / spindle /
 * flutes, and the volume is that times both depths. Results are rounded before they are shown or
 * kept.
 */
#include <gtest/gtest.h>

#include "platform/DialogDriver.h"
#include "tests/support/TestContext.h"
#include "tooling/KvCutVolumeDlg.h"

namespace {

using C = KvCutVolumeDlg;

const char kNoVolume[] = "１刃あたりの切削量が計算できません。";

class KvCutVolumeDlgTest : public ::testing::Test {
protected:
    KvCutVolumeDlgTest() { dlg.Create(); }

    // Declared before the dialog so that the test's message service is in place first and goes
    // last.
    vqtest::TestContext ctx;
    C dlg;
    vq::DialogDriver ui{dlg};
};

TEST(KvCutVolumeDlgRounding, KeepsAboutFourSignificantDigits) {
    struct Case {
        double value, rounded;
    };
    // Very large and very small values come back unchanged, as do zero and short values such as
    // 0.5.
    const Case cases[] = {
        {-2.34567, -2.346},
        {123.456, 123.5},
        {2000000.123, 2000000.123},
        {1000.0 / 7000 / 3, 0.04762},
        {0.00123456, 0.0012346},
        {0.5, 0.5},
        {0.0, 0.0},
        {1e-7, 1e-7},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(C::RoundSignificant(c.value), c.rounded) << c.value;
    }
}

TEST_F(KvCutVolumeDlgTest, LeavingAnInputShowsFeedAndVolumePerTooth) {
    ui.SetText(C::kSpindle, "3000").SetText(C::kFeed, "1200").SetText(C::kFlutes, "2");
    // Moving the focus away from the last input triggers the calculation: 1200 / 3000 / 2 = 0.2,
    // and 0.2 * 5 * 2 = 2.
    ui.SetText(C::kAxialDepth, "5").SetText(C::kRadialDepth, "2").Focus(C::kSpindle);
    EXPECT_EQ(ui.Text(C::kFeedPerTooth), "0.2");
    EXPECT_EQ(ui.Text(C::kVolumePerTooth), "2");
    EXPECT_FALSE(ui.Target().UserType(C::kVolumePerTooth, "9"));  // read-only
    ui.Click(vq::IdOk);
    EXPECT_EQ(ui.EndCode(), vq::IdOk);
    EXPECT_DOUBLE_EQ(dlg.feedPerTooth, 0.2);
    EXPECT_DOUBLE_EQ(dlg.volumePerTooth, 2.0);
}

TEST_F(KvCutVolumeDlgTest, OkRecalculatesAndRefusesWithoutAVolume) {
    dlg.spindle = 7000;
    dlg.feed = 1000;
    dlg.flutes = 3;
    dlg.axialDepth = 0;
    dlg.radialDepth = 1;
    EXPECT_FALSE(dlg.Calculate());
    // A zero depth spoils only the volume; the feed is still 1000 / 7000 / 3, rounded to 0.04762.
    EXPECT_DOUBLE_EQ(dlg.feedPerTooth, 0.04762);
    EXPECT_EQ(dlg.volumePerTooth, 0);
    // The members were set directly, so the window is made again to show them.
    dlg.Destroy();
    dlg.Create();

    ctx.Messages().Expect(kNoVolume, vq::IdOk);
    ui.Click(vq::IdOk);
    EXPECT_FALSE(ui.HasEnded());

    ui.SetText(C::kAxialDepth, "1").Focus(C::kSpindle);
    EXPECT_EQ(ui.Text(C::kVolumePerTooth), "0.04762");
    // Leaving the flute count does not recalculate, but OK does.
    ui.SetText(C::kFlutes, "1").Focus(C::kSpindle);
    EXPECT_EQ(ui.Text(C::kVolumePerTooth), "0.04762");
    ui.Click(vq::IdOk);
    EXPECT_EQ(ui.EndCode(), vq::IdOk);
    // With one flute the feed is 1000 / 7000 = 0.14286, and both depths of 1 leave the volume
    // equal to it.
    EXPECT_DOUBLE_EQ(dlg.feedPerTooth, 0.14286);
    EXPECT_DOUBLE_EQ(dlg.volumePerTooth, 0.14286);

    // A zero spindle speed would be a divisor, so both results are set to 0 instead of keeping the
    // previous ones.
    dlg.spindle = 0;
    EXPECT_FALSE(dlg.Calculate());
    EXPECT_EQ(dlg.feedPerTooth, 0);
    EXPECT_EQ(dlg.volumePerTooth, 0);
}

}  // namespace
