/*
 * Drives a hint-carrying picture button on a small dialog and checks where its popup opens, what
 * it paints and when it goes away. The fixture creates the dialog first, attaches the button to
 * the dialog's control, then gives it the hint text; hover and leave events reach the button
 * through the dialog driver. The tests share one rule for the popup's place, worked out from the
 * control's current screen rectangle, so moving the dialog changes the expected result.
 */
#include <gtest/gtest.h>

#include "foundation/KvHintBtn.h"
#include "foundation/ScaleDpi.h"
#include "platform/DialogDriver.h"
#include "tests/support/RecordingSurface.h"
#include "tests/support/TestContext.h"

namespace {

using vq::ControlKind;

constexpr int kButton = 1688;

const vq::DialogTemplate kTemplate{
    960, "", 200, 100, {{kButton, ControlKind::PushButton, "", {20, 16, 16, 16}}}};

// A panel on a 1920-pixel screen with one picture button carrying a hint.
class HintButton : public ::testing::Test {
protected:
    void SetUp() override {
        ctx.Context().screenWidth = 1920;
        ctx.Context().screenHeight = 1080;
        dlg.Create();
        ASSERT_TRUE(button.Attach(kButton, dlg));
        // "On " gives 3 bytes and the four Japanese characters 2 bytes each, which makes the 11
        // used by the Expected calls.
        button.SetHint("On のみ表示", &dlg);  // 11 CP932 bytes
    }

    // The popup's place by the rule: below the button, 6.5 pixels per byte plus 2, 16 high.
    vq::Rect Expected(int bytes) const {
        const vq::Rect b = dlg.ItemScreenRect(kButton);
        // The width is cut to a whole number before scaling. For 11 bytes, 73.5 becomes 73, which
        // 144 DPI turns into 109; scaling 73.5 directly would give 110.
        return {b.x, b.Bottom() + 4, ScaleDpi(static_cast<int>(bytes * 6.5 + 2)), ScaleDpi(16)};
    }

    vqtest::TestContext ctx;
    vq::Dialog dlg{kTemplate};
    KvHintBtn button;
    vq::DialogDriver ui{dlg};
};

TEST_F(HintButton, HoverShowsTheHintBelowTheButtonAndFocusesThePanel) {
    ctx.Context().screenDpi = 144;
    dlg.MoveTo(300, 200);
    ui.Hover(kButton);
    ASSERT_NE(button.GetHintWnd(), nullptr);
    EXPECT_TRUE(button.IsHintShown());
    const vq::Rect popup = button.GetHintWnd()->Placement();
    EXPECT_EQ(popup, Expected(11));
    EXPECT_EQ(popup.width, 109);  // int(11 x 6.5 + 2) = 73, at 144 DPI
    EXPECT_TRUE(button.GetHintWnd()->IsTopmost());
    EXPECT_EQ(ctx.Dialogs().ActiveWindow(), &dlg);

    vqtest::RecordingSurface surface;
    button.GetHintWnd()->Paint(surface);
    EXPECT_EQ(surface.calls,
              (std::vector<std::string>{"font ＭＳ ゴシック 9", "fill D2F0F0 0,0,109,24",
                                        "text 000000 0,0,109,24 On のみ表示 37"}));
}

TEST_F(HintButton, ThePopupIsKeptOnTheScreen) {
    // Past the right edge: shifted left, still below the button.
    dlg.MoveTo(1900, 10);
    ui.Hover(kButton);
    vq::Rect popup = button.GetHintWnd()->Placement();
    EXPECT_EQ(popup.Right(), 1920);
    EXPECT_EQ(popup.y, Expected(11).y);
    ui.Leave(kButton);

    // Past the left edge: shifted right.
    dlg.MoveTo(-100, 10);
    ui.Hover(kButton);
    popup = button.GetHintWnd()->Placement();
    EXPECT_EQ(popup.x, 0);
    EXPECT_EQ(popup.y, Expected(11).y);
    EXPECT_EQ(popup.width, Expected(11).width);
    ui.Leave(kButton);

    // Past the bottom: above the button, the gap between them.
    dlg.MoveTo(300, 1060);
    ui.Hover(kButton);
    popup = button.GetHintWnd()->Placement();
    const vq::Rect b = dlg.ItemScreenRect(kButton);
    // Proves that the place below the button really runs off the 1080-pixel screen; without this
    // the check for the place above could pass for the wrong reason.
    ASSERT_GT(b.Bottom() + 4 + popup.height, 1080);
    EXPECT_EQ(popup.Bottom(), b.y - 4);
    EXPECT_EQ(popup.x, b.x);
}

TEST_F(HintButton, TheSamePopupComesBackAtTheNewPlaceAfterTheMouseLeft) {
    ui.Hover(kButton);
    KvHintWnd* first = button.GetHintWnd();
    dlg.MoveTo(50, 60);
    ui.Hover(kButton);  // still shown: nothing happens
    // Expected follows the moved dialog, so the difference shows that the popup stayed at its old
    // place.
    EXPECT_NE(first->Placement(), Expected(11));

    ui.Leave(kButton);
    EXPECT_FALSE(first->IsVisible());
    EXPECT_FALSE(button.IsHintShown());
    ui.Hover(kButton);
    EXPECT_EQ(button.GetHintWnd(), first);
    EXPECT_TRUE(first->IsVisible());
    EXPECT_EQ(first->Placement(), Expected(11));

    button.CloseHint();
    EXPECT_EQ(button.GetHintWnd(), nullptr);
    // The popup must leave the window list as well, not just be hidden as it is after Leave.
    EXPECT_EQ(ctx.Dialogs().Windows(), (std::vector<vq::Window*>{&dlg}));
}

TEST_F(HintButton, WithoutAHintNothingOpensAndANullHintKeepsTheOldText) {
    KvHintBtn plain;
    ASSERT_TRUE(plain.Attach(kButton, dlg));
    ui.Hover(kButton);
    EXPECT_EQ(plain.GetHintWnd(), nullptr);
    // The fixture's button has a hint on the same control, yet it does not react either: a shown
    // hint would have made the panel the active window.
    EXPECT_EQ(ctx.Dialogs().ActiveWindow(), nullptr);

    vq::Window other;
    button.SetHint(nullptr, &other);
    EXPECT_EQ(button.GetHintText(), "On のみ表示");
    EXPECT_EQ(button.GetHintLength(), 11);
    EXPECT_FALSE(button.Attach(4242, dlg));
}

}  // namespace
