// The mouse layouts, drags, box zoom and keys of the 3-D view, against a recording window.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/KvParam.h"
#include "shell/view/KvViewInput.h"

namespace {

// Sends button, motion, wheel and key events into a KvViewInput and checks what comes out: the
// fields of the real KvView it drives and the calls it makes on its four interfaces. One recorder
// implements all four, so a single list keeps the order of calls across them, while redisplay
// requests, tracking and visibility go into plain fields. Tests set the settings and the
// recorder's answers first, then send events; a drag is a press, its motions and a release, in
// that order.
class RecordingActions : public KvViewSurface,
                         public KvViewShapes,
                         public KvViewPicks,
                         public KvViewKeys {
public:
    void Redisplay() override { ++redisplays; }
    void DrawNow() override { calls.push_back("DrawNow"); }
    void TrackMotion(bool on) override { tracking = on; }
    int Modifiers() override { return modifiers; }
    int WorkVisible() override { return work; }
    int OutlineVisible() override { return outline; }
    // Writes the fields that WorkVisible and OutlineVisible read back, so input code that hides
    // the shapes for a drag and restores them afterwards sees its own change.
    void SetShapeVisibility(int shapes, int o) override {
        work = shapes;
        outline = o;
    }
    int PickMode() override { return pickMode; }
    bool PickPoint(int x, int y, int kind) override {
        calls.push_back("Pick " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(kind));
        return pickFinds;
    }
    void StoreFirstPick() override { calls.push_back("StoreFirstPick"); }
    bool HasFirstPick() override { return hasFirst; }
    void MeasureBetweenPicks() override { calls.push_back("MeasureBetweenPicks"); }
    void SetMeasureLine(const Vec3d& a, const Vec3d& b) override {
        from = a;
        to = b;
        calls.push_back("SetMeasureLine");
    }
    void HideMeasureLine() override { calls.push_back("HideMeasureLine"); }
    void RefreshZMapEditRange() override { calls.push_back("RefreshZMapEditRange"); }
    void SetPaneText(int pane, const char* text) override {
        calls.push_back("Pane " + std::to_string(pane) + " '" + text + "'");
    }
    void DrawRubberBand(int, int, int, int) override { calls.push_back("DrawRubberBand"); }
    void ConfirmQuit() override { calls.push_back("ConfirmQuit"); }
    void SetAllProgramsVisible(bool v) override { calls.push_back(v ? "ShowAll" : "HideAll"); }
    void ToggleProgram(int i) override { calls.push_back("Toggle " + std::to_string(i)); }
    void ToggleErrorDisplay() override { calls.push_back("Errors"); }
    void CycleNcDisplay(int kind) override { calls.push_back("CycleNc " + std::to_string(kind)); }
    void CycleWorkDisplay() override { calls.push_back("CycleWork"); }
    void ToggleOutline() override { calls.push_back("Outline"); }

    int redisplays = 0;
    bool tracking = false;
    int modifiers = 0;
    int work = 1, outline = 0;
    int pickMode = 0;
    bool pickFinds = true;
    bool hasFirst = false;
    Vec3d from{}, to{};
    std::vector<std::string> calls;
};

class KvViewInputTest : public ::testing::Test {
protected:
    KvViewInputTest() { view.Reshape(600, 400); }

    void Press(int button, int x, int y) { input.Mouse(button, KvViewInput::kDown, x, y); }
    void Release(int button, int x, int y) { input.Mouse(button, KvViewInput::kUp, x, y); }

    KvParam settings{KvParam::DefaultsOnly{}};
    KvView view{settings};
    RecordingActions actions;
    // Takes the view, the settings and the recorder, so it must stay declared below them: members
    // are initialised in declaration order.
    KvViewInput input{view, settings, {actions, actions, actions, actions}};
};

// Angles are worked out from the press position and the angles held then, not from the previous
// motion: Z is 315 + (500 - 100) = 715, less one turn 355, and X is 300 + (150 - 100) = 350. At
// most one turn comes off, so a long drag can leave an angle above 360.
TEST_F(KvViewInputTest, RotateDragWrapsOncePerMotion) {
    view.angleZ = 315;
    view.angleX = 300;
    Press(KvViewInput::kLeft, 100, 100);
    EXPECT_TRUE(actions.tracking);
    EXPECT_EQ(actions.work, 0) << "shapes hidden";
    EXPECT_EQ(actions.outline, 1) << "outline shown";
    input.Motion(500, 150);
    EXPECT_EQ(view.angleZ, 355);
    EXPECT_EQ(view.angleX, 350);
    input.Motion(900, 100);  // 315 + 800 = 1115: one turn off leaves 755
    EXPECT_EQ(view.angleZ, 755);
    input.Motion(0, 0);  // 300 - 100 = 200
    EXPECT_EQ(view.angleX, 200);
    Release(KvViewInput::kLeft, 0, 0);
    EXPECT_FALSE(actions.tracking);
    EXPECT_EQ(actions.work, 1);
    EXPECT_EQ(actions.outline, 0);
    EXPECT_EQ(view.drag.kind, KvDragState::kNone);
    // The three motions share one entry, so a single step back undoes the whole drag.
    EXPECT_EQ(view.BackCount(), 1);
}

TEST_F(KvViewInputTest, PanAndVerticalZoomDrags) {
    actions.modifiers = KvViewInput::kShift;
    Press(KvViewInput::kLeft, 100, 100);
    // Window y grows downwards but the pan grows upwards: 100 - 80 gives 20, while x gives 130 -
    // 100 = 30.
    input.Motion(130, 80);
    EXPECT_EQ(view.panX, 30);
    EXPECT_EQ(view.panY, 20);
    Release(KvViewInput::kLeft, 130, 80);
    EXPECT_EQ(view.BackCount(), 1);

    actions.modifiers = KvViewInput::kCtrl | KvViewInput::kAlt;
    Press(KvViewInput::kLeft, 300, 200);
    EXPECT_EQ(view.BackCount(), 1) << "a zoom drag records no history";
    // The zoom is scaled by the start y over the present y: 10 * 200 / 100 = 20. At y = 0 the
    // divisor is taken as 1, and 10 * 200 / 1 = 2000 is cut to the upper limit.
    input.Motion(300, 100);
    EXPECT_FLOAT_EQ(view.zoom, 20.0f);
    input.Motion(300, 0);  // y counts as 1
    EXPECT_FLOAT_EQ(view.zoom, KvView::kMaxZoom);
    Release(KvViewInput::kLeft, 300, 0);
    EXPECT_EQ(actions.calls,
              (std::vector<std::string>{"RefreshZMapEditRange", "HideMeasureLine", "Pane 0 ''"}));
}

struct BoxCase {
    const char* name;
    int x0, y0, x1, y1;
    float zoom;
    int panX, panY;
};

// The factor is the smaller of 600 / width and 400 / height; a box drawn to the left divides by
// it. The pan brings the box's middle to (300, 200), scaled alike. First row: factor 4, zoom 40,
// middle (175, 150), so (300 - 175) * 4 = 500 and (150 - 200) * 4 = -200. Second row: 31.25 and
// -12.5 lose their fractions. Third row: 400 / 200 = 2 decides. Last row: the zoom limit cuts the
// factor from 400 to 100, and the pan follows the cut one: 200 * 100 = 20000.
TEST_F(KvViewInputTest, BoxZoomInAndOut) {
    settings.mouse2pZoom = 1;
    const BoxCase cases[] = {
        {"drawn to the right zooms in", 100, 100, 250, 200, 40.0f, 500, -200},
        {"drawn to the left zooms out", 250, 100, 100, 200, 2.5f, 31, -12},
        {"no width counts as a pixel", 300, 100, 300, 300, 20.0f, 0, 0},
        {"clamped", 100, 100, 100, 101, 1000.0f, 20000, -10000},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each release leaves its zoom and pan behind, and the expected numbers hold only from
        // this start.
        view.zoom = 10.0f;
        view.panX = view.panY = 0;
        actions.modifiers = KvViewInput::kCtrl;
        Press(KvViewInput::kLeft, c.x0, c.y0);
        input.Motion(c.x1, c.y1);
        EXPECT_EQ(actions.calls.back(), "DrawRubberBand");
        Release(KvViewInput::kLeft, c.x1, c.y1);
        EXPECT_FLOAT_EQ(view.zoom, c.zoom);
        EXPECT_EQ(view.panX, c.panX);
        EXPECT_EQ(view.panY, c.panY);
        EXPECT_EQ(view.drag.kind, KvDragState::kNone);
    }
}

// The middle is (100 + 201) / 2 = 150, fraction dropped, and 125. The second box, drawn back to
// the left, has the same middle, so a pick there would raise the count to 2. No motion is sent:
// the far corner comes from the release itself.
TEST_F(KvViewInputTest, AutoZoomPicksTheCentreOfABoxDrawnToTheRight) {
    settings.mouse2pZoom = 1;
    settings.autoZoom = 1;
    actions.modifiers = KvViewInput::kCtrl;
    Press(KvViewInput::kLeft, 100, 100);
    Release(KvViewInput::kLeft, 201, 150);
    Press(KvViewInput::kLeft, 201, 150);
    Release(KvViewInput::kLeft, 100, 100);
    EXPECT_EQ(std::count(actions.calls.begin(), actions.calls.end(), "Pick 150 125 2"), 1);
}

TEST_F(KvViewInputTest, UserAssignmentTranslatesIntoTheStandardLayout) {
    struct Case {
        int button, modifiers;
        int result, mappedButton, mappedModifiers;
    };
    // The defaults: zoom left+Ctrl, pan left+Shift, rotate left, reset middle+Alt, pick right.
    const Case cases[] = {
        {KvViewInput::kLeft, KvViewInput::kCtrl, 0, KvViewInput::kLeft, KvViewInput::kCtrl},
        {KvViewInput::kLeft, KvViewInput::kShift, 0, KvViewInput::kLeft, KvViewInput::kShift},
        {KvViewInput::kLeft, 0, 0, KvViewInput::kLeft, 0},
        {KvViewInput::kMiddle, KvViewInput::kAlt, 0, KvViewInput::kMiddle, 0},
        {KvViewInput::kRight, 0, 0, KvViewInput::kRight, 0},
        {KvViewInput::kMiddle, 0, 2, KvViewInput::kMiddle, 0},
        {KvViewInput::kRight, KvViewInput::kShift, 2, KvViewInput::kRight, KvViewInput::kShift},
    };
    for (const Case& c : cases) {
        // MapMouseButton rewrites both arguments in place, so it gets copies. It returns 0 for an
        // assigned combination and 2 for an unassigned one, whose values come back unchanged.
        int button = c.button, modifiers = c.modifiers;
        EXPECT_EQ(input.MapMouseButton(button, modifiers), c.result);
        EXPECT_EQ(button, c.mappedButton);
        EXPECT_EQ(modifiers, c.mappedModifiers);
    }
    // The setting holds a button number times 256 plus a modifier mask. The answer is left without
    // modifiers, which is how the standard layout expresses rotate.
    settings.mouseStatus3 = 4 * 256 + KvViewInput::kCtrl;  // rotate on Ctrl+right
    int button = KvViewInput::kRight, modifiers = KvViewInput::kCtrl;
    EXPECT_EQ(input.MapMouseButton(button, modifiers), 0);
    EXPECT_EQ(button, KvViewInput::kLeft);
    EXPECT_EQ(modifiers, 0);
}

// An ignored press must leave no history entry, or a later step back would seem to do nothing.
TEST_F(KvViewInputTest, UnassignedCombinationDoesNothing) {
    settings.mouseMode = 2;
    actions.modifiers = 0;
    const KvViewRecord before = view.Current();
    Press(KvViewInput::kMiddle, 10, 10);
    Release(KvViewInput::kMiddle, 10, 10);
    EXPECT_EQ(view.Current(), before);
    EXPECT_EQ(view.BackCount(), 0);
    EXPECT_EQ(actions.redisplays, 0);
    EXPECT_TRUE(actions.calls.empty());

    actions.modifiers = KvViewInput::kAlt;  // the assigned view reset
    view.angleX = 10;
    Press(KvViewInput::kMiddle, 10, 10);
    EXPECT_EQ(view.angleX, 300);
    EXPECT_EQ(view.BackCount(), 1);
}

// The earlier pick is stored before the new one is looked for, and the measurement follows only if
// something is found: with pickFinds false the same press stops after two calls.
TEST_F(KvViewInputTest, PickingAndMeasuringWithTheRightButton) {
    actions.pickMode = 4;
    actions.hasFirst = true;
    Press(KvViewInput::kRight, 40, 50);
    EXPECT_EQ(actions.calls,
              (std::vector<std::string>{"StoreFirstPick", "Pick 40 50 3", "MeasureBetweenPicks"}));
    actions.calls.clear();
    actions.pickFinds = false;
    Press(KvViewInput::kRight, 40, 50);
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"StoreFirstPick", "Pick 40 50 3"}));

    // Mode 3 measures straight up the screen on the Z rule.
    actions.calls.clear();
    actions.pickMode = 3;
    // Nothing draws here, so the matrices for turning window points into model points are built by
    // hand, and only after the view is chosen, since they depend on its angles.
    view.ViewFront();
    view.SetProjection();
    view.SetModelView();
    Press(KvViewInput::kRight, 300, 300);
    EXPECT_EQ(view.drag.kind, KvDragState::kMeasure);
    input.Motion(400, 100);
    EXPECT_NEAR(actions.to[0], actions.from[0], 1e-9);
    EXPECT_GT(actions.to[2], actions.from[2]);
    Release(KvViewInput::kRight, 400, 100);
    EXPECT_EQ(actions.calls.back(), "SetMeasureLine") << "the line stays";
    EXPECT_FALSE(actions.tracking) << "as the release left it";
}

TEST_F(KvViewInputTest, SecondLayoutNeverPicksAndDragsWithTheMiddleButton) {
    settings.mouseMode = 1;
    actions.pickMode = 0;
    Press(KvViewInput::kLeft, 10, 10);
    Release(KvViewInput::kLeft, 10, 10);
    EXPECT_TRUE(actions.calls.empty());

    Press(KvViewInput::kMiddle, 100, 100);
    EXPECT_EQ(view.drag.kind, KvDragState::kPan);
    Press(KvViewInput::kLeft, 100, 100);  // acts as right: rotate from here
    EXPECT_EQ(view.drag.kind, KvDragState::kRotate);
    Release(KvViewInput::kRight, 100, 100);
    // With the middle button still down the drag carries on as a zoom, not as the pan it began
    // with.
    EXPECT_EQ(view.drag.kind, KvDragState::kZoom);
    // A middle release the window missed ends the drag on the next move without buttons.
    input.OnMouseMove(0);
    EXPECT_EQ(input.Held(), 0);
    EXPECT_FALSE(actions.tracking);
    EXPECT_EQ(actions.work, 1);
}

TEST_F(KvViewInputTest, WheelIsIgnoredWhileAButtonIsHeld) {
    Press(KvViewInput::kLeft, 10, 10);
    input.Wheel(120);
    EXPECT_FLOAT_EQ(view.zoom, 10.0f);
    Release(KvViewInput::kLeft, 10, 10);
    input.Wheel(120);
    // One notch multiplies the zoom by 1.1; had the ignored notch been kept for later, this would
    // be 12.1.
    EXPECT_FLOAT_EQ(view.zoom, 11.0f);
}

TEST_F(KvViewInputTest, KeyTable) {
    const std::pair<unsigned char, const char*> keys[] = {
        {27, "ConfirmQuit"}, {'q', "ConfirmQuit"}, {'0', "HideAll"}, {'9', "ShowAll"},
        {'1', "Toggle 0"},   {'8', "Toggle 7"},    {'E', "Errors"},  {'g', "CycleNc 1"},
        {'N', "CycleNc 0"},  {'s', "CycleWork"},   {'W', "Outline"},
    };
    for (const auto& [key, call] : keys) {
        actions.calls.clear();
        const int before = actions.redisplays;
        EXPECT_TRUE(input.Keyboard(key));
        EXPECT_EQ(actions.calls, std::vector<std::string>{call}) << key;
        EXPECT_EQ(actions.redisplays, before + 1);
    }
    actions.calls.clear();
    EXPECT_TRUE(input.Keyboard('t'));
    // Upper and lower case differ for these two letters: 't' and 'Y' are accepted without a
    // recorded call, while 'T' and 'y' are refused below.
    EXPECT_TRUE(input.Keyboard('Y'));
    EXPECT_TRUE(actions.calls.empty());
    for (unsigned char key : {'y', 'T', 'a', ' '}) EXPECT_FALSE(input.Keyboard(key)) << key;
}

}  // namespace
