/*
 * Checks the behaviour panels inherit from KvDialogBase: showing and hiding, moving the focus, and
 * the flag that is set while a modal child runs. It also checks how MoveWindowInScreen places a
 * window. The Panel class opens a child from a button, so the flag can be watched through a real
 * click.
 */
#include <gtest/gtest.h>

#include "foundation/KvDialogBase.h"
#include "platform/DialogDriver.h"
#include "tests/support/TestContext.h"

namespace {

using vq::ControlKind;

const vq::DialogTemplate kPanelTemplate{950,
                                        "パネル",
                                        100,
                                        80,
                                        {{vq::kStaticId, ControlKind::Static, "名称"},
                                         {10, ControlKind::Edit, ""},
                                         {11, ControlKind::Edit, ""},
                                         {12, ControlKind::PushButton, "子"}}};
const vq::DialogTemplate kChildTemplate{
    951, "子", 50, 30, {{vq::IdOk, ControlKind::PushButton, "OK"}}};

class Panel : public KvDialogBase {
public:
    Panel() : KvDialogBase(kPanelTemplate) {
        // Runs inside the click and returns only when the child has closed, so childResult is set
        // by the time Click returns.
        On(vq::Notify::Click, 12, [this] { childResult = RunModalChild(child); });
    }
    vq::Dialog child{kChildTemplate, this};
    int childResult = 0;
};

TEST(KvDialogBase, PanelOperationsShowHideAndAllowLeaving) {
    vqtest::TestContext ctx;
    Panel panel;
    panel.Create();
    EXPECT_EQ(panel.ShowPanel(), 1);
    EXPECT_TRUE(panel.IsVisible());
    EXPECT_EQ(panel.ActivatePanel(), 1);
    EXPECT_EQ(panel.CanLeavePanel(), 1);
    EXPECT_EQ(panel.HidePanel(), 1);
    EXPECT_FALSE(panel.IsVisible());
    EXPECT_EQ(panel.GetModalChild(), 0);

    // The static text takes no focus: the first step lands on 10, two more reach 12, and the next
    // wraps to 10. Going back from 10 wraps to 12.
    panel.NextControl();
    EXPECT_EQ(panel.FocusId(), 10);
    panel.NextControl();
    panel.NextControl();
    EXPECT_EQ(panel.FocusId(), 12);
    panel.NextControl();
    EXPECT_EQ(panel.FocusId(), 10);
    panel.PrevControl();
    EXPECT_EQ(panel.FocusId(), 12);
}

TEST(KvDialogBase, ModalChildFlagIsSetOnlyWhileTheChildRuns) {
    vqtest::TestContext ctx;
    Panel panel;
    panel.Create();
    // Starts at -1, so a child that never ran cannot pass for a flag of 0 or 1.
    int flagDuringChild = -1;
    // Registered before the click, because the child opens and closes within it. The driver's
    // click on OK ends the child and supplies the result checked below.
    ctx.Dialogs().ExpectModal(951, [&](vq::DialogDriver& ui) {
        flagDuringChild = panel.GetModalChild();
        ui.Click(vq::IdOk);
    });
    vq::DialogDriver(panel).Click(12);
    EXPECT_EQ(flagDuringChild, 1);
    EXPECT_EQ(panel.childResult, vq::IdOk);
    EXPECT_EQ(panel.GetModalChild(), 0);

    {
        // The flag must last until the outermost scope ends. If the inner scope simply cleared it,
        // the panel would report no child while the outer one was still running.
        KvDialogBase::ModalChildScope outer(panel);
        { KvDialogBase::ModalChildScope inner(panel); }
        EXPECT_EQ(panel.GetModalChild(), 1);  // a nested child leaves the outer one's flag
    }
    EXPECT_EQ(panel.GetModalChild(), 0);
}

TEST(KvDialogBase, MoveWindowInScreenKeepsTheSizeAndShiftsLeftAndUp) {
    struct Case {
        int x, y, width, height;  // arguments
        int windowWidth, windowHeight;
        int expectedX, expectedY;
    };
    // A position is limited to the area's size minus the window's: 1920 - 300 = 1620 across and
    // 1080 - 200 = 880 down. A width and height of 0 select the screen; with 1700 given, the limit
    // is 1700 - 300 = 1400. An oversized window gets 1920 - 2500 = -580.
    const Case cases[] = {
        {100, 50, 0, 0, 300, 200, 100, 50},       // fits the screen
        {1800, 5, 0, 0, 300, 200, 1620, 5},       // right edge kept at the screen's
        {10, 1000, 0, 0, 300, 200, 10, 880},      // bottom edge likewise
        {1500, 5, 1700, 900, 300, 200, 1400, 5},  // the given area instead of the screen
        {0, 0, 0, 0, 2500, 1300, -580, -220},     // larger than the screen: negative
        {-40, -10, 0, 0, 300, 200, -40, -10},     // no lower bound
    };
    vqtest::TestContext ctx;
    ctx.Context().screenWidth = 1920;
    ctx.Context().screenHeight = 1080;
    for (const Case& c : cases) {
        vq::Window window;
        window.SetPlacement({0, 0, c.windowWidth, c.windowHeight});
        MoveWindowInScreen(window, c.x, c.y, c.width, c.height);
        EXPECT_EQ(window.Placement(),
                  (vq::Rect{c.expectedX, c.expectedY, c.windowWidth, c.windowHeight}))
            << c.x << "," << c.y;
    }
}

}  // namespace
