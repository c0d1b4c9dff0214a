/*
 * Checks how a colour button paints itself and where its colours come from. A recording surface
 * turns each drawing call into a string, so the tests compare both the content and the order of
 * the calls. The button is drawn directly through DrawItem, and also through the control it is
 * attached to.
 */
#include <gtest/gtest.h>

#include "foundation/KvColorButton.h"
#include "foundation/KvParam.h"
#include "tests/support/RecordingSurface.h"
#include "tests/support/TestContext.h"

namespace {

TEST(KvColorButton, DrawsFaceEdgeFocusAndDisabledLabelByState) {
    vqtest::TestContext ctx;
    KvColorButton button;
    button.faceColor = vq::MakeColorRef(255, 255, 0);
    const vq::Rect r{0, 0, 80, 24};
    // The recorded colour has blue in its high byte, so red 255, green 255, blue 0 reads 00FFFF.
    const std::string fill = "fill 00FFFF 0,0,80,24";
    const std::string label = "text 000000 0,0,80,24 レポート 37";
    const std::string grey = "text 808080 0,0,80,24 レポート 37";
    // The focus frame lies 4 inside each edge: 80 - 8 = 72 wide and 24 - 8 = 16 high.
    const std::string focus = "focus 4,4,72,16";
    struct Case {
        bool focused, pressed, disabled;
        std::vector<std::string> calls;
    };
    // The raised button is painted in every state. Pressed repeats fill and label under a sunken
    // edge, disabled puts the grey label over the normal one, and focus comes last.
    const Case cases[] = {
        {false, false, false, {fill, label, "raised 0,0,80,24"}},
        {true,
         true,
         false,
         {fill, label, "raised 0,0,80,24", fill, label, "sunken 0,0,80,24", focus}},
        {true, false, false, {fill, label, "raised 0,0,80,24", focus}},
        {false, false, true, {fill, label, "raised 0,0,80,24", grey}},
    };
    for (const Case& c : cases) {
        vqtest::RecordingSurface surface;
        button.DrawItem(surface, "レポート", {r, c.focused, c.pressed, c.disabled});
        EXPECT_EQ(surface.calls, c.calls) << c.focused << c.pressed << c.disabled;
    }
}

TEST(KvColorButton, FaceColourComesFromTheSettingsWhenThereAreAny) {
    vqtest::TestContext ctx;
    EXPECT_EQ(KvColorButton().faceColor, 0xF0F0F0u);
    KvParam settings{KvParam::DefaultsOnly{}};
    settings.btnColor = 0x00C8D0D4;
    ctx.Context().Provide<KvPanelSettings>(&settings);
    // Built after Provide, since the test expects the provided colour without any further call on
    // the button.
    KvColorButton button;
    EXPECT_EQ(button.faceColor, 0x00C8D0D4u);
    EXPECT_EQ(button.textColor, 0u);
    EXPECT_EQ(button.disabledTextColor, 0x808080u);
}

TEST(KvColorButton, AnOwnerDrawnControlIsDrawnByItsButtonWithItsCaption) {
    vqtest::TestContext ctx;
    vq::Dialog dlg({970, "", 100, 40, {{1978, vq::ControlKind::PushButton, "レポート表示"}}});
    dlg.Create();
    KvColorButton button;
    ASSERT_TRUE(button.Attach(1978, dlg));
    dlg.Item(1978).ModifyStyle(vq::OwnerDraw, 0);
    const vq::Control& control = dlg.Item(1978);
    // Must hold before the Draw below, which goes through this pointer.
    ASSERT_EQ(control.Widget(), &button);
    vqtest::RecordingSurface surface;
    control.Widget()->Draw(surface, control, {{0, 0, 60, 20}});
    EXPECT_EQ(surface.calls.at(1), "text 000000 0,0,60,20 レポート表示 37");
}

}  // namespace
