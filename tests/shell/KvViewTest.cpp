// The view's arithmetic without a window: wheel zoom and its clamps, the history, fitting,
// window points back to model points, re-centring and tiny windows.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/KvParam.h"
#include "shell/view/KvView.h"

namespace {

// Carries model points through the view's own matrices into window pixels and uses them to check
// fitting, re-centring, zoom drags and ScreenToModel; the zoom steps and the history are checked
// on the view's fields directly. The matrices are a snapshot, so Frame must run after a change of
// size, angle, pan, zoom or centre and before ToWindow or ScreenToModel. The view shares the
// fixture's settings, which tests change while it lives, and asks for redraws through a callback
// that counts them.
class KvViewTest : public ::testing::Test {
protected:
    // The view uses the settings and its callback the counter, so both are declared above it and
    // exist before it is constructed.
    KvViewTest() : view(settings, [this] { ++redraws; }) {}

    // Where a model point (millimetres) lands in the window, as the drawing would put it.
    std::array<double, 2> ToWindow(const Vec3d& model) const {
        Vec3d p{model[0] / 1000.0, model[1] / 1000.0, model[2] / 1000.0};
        view.modelView.MapPoint(p);
        view.projection.MapPoint(p);
        // The matrices give -1 to 1 on both axes with y upwards, while window y runs downwards: 1
        // lands at 0 and -1 at the full height.
        return {(p[0] + 1.0) / 2.0 * view.width, view.height - (p[1] + 1.0) / 2.0 * view.height};
    }

    void Frame() {
        view.SetProjection();
        view.SetModelView();
    }

    KvParam settings{KvParam::DefaultsOnly{}};
    int redraws = 0;
    KvView view;
};

// Each step records the view it leaves, zooms[0] to zooms[20], but there is room for 20, so
// zooms[0] is dropped. Twenty steps back then end at zooms[1], and a further one changes nothing.
TEST_F(KvViewTest, TwentyOneWheelStepsKeepTwentyAndBackWalksThemAll) {
    std::vector<float> zooms{view.zoom};
    for (int i = 0; i < 21; ++i) {
        view.WheelZoom(120, false);
        zooms.push_back(view.zoom);
    }
    EXPECT_EQ(view.BackCount(), 20);
    for (int i = 0; i < 20; ++i) view.ViewBack();
    // The very first view fell off the full stack: back stops at the second one.
    EXPECT_FLOAT_EQ(view.zoom, zooms[1]);
    EXPECT_EQ(view.BackCount(), 0);
    view.ViewBack();
    EXPECT_FLOAT_EQ(view.zoom, zooms[1]);
    EXPECT_EQ(view.ForwardCount(), 20);

    for (int i = 0; i < 20; ++i) view.ViewForward();
    EXPECT_FLOAT_EQ(view.zoom, zooms[21]);
    view.ViewForward();
    EXPECT_FLOAT_EQ(view.zoom, zooms[21]);

    view.ViewBack();
    view.ViewBack();
    EXPECT_EQ(view.ForwardCount(), 2);
    // A new step taken after going back discards the two views that lay ahead.
    view.WheelZoom(-120, false);
    EXPECT_EQ(view.ForwardCount(), 0);
}

struct WheelCase {
    const char* name;
    float zoomBefore;
    int delta;
    int revWheel;
    float zoomAfter;
};

// A step multiplies or divides by 1.1, and only a delta above zero counts as forward, which
// revWheel then reverses. At the limits, 999 * 1.1 = 1098.9 is cut to 1000, and 0.105 / 1.1 =
// 0.095 is raised to 0.1.
TEST_F(KvViewTest, WheelStepsAndClamps) {
    const WheelCase cases[] = {
        {"in", 10.0f, 120, 0, 11.0f},
        {"out", 11.0f, -120, 0, 10.0f},
        {"zero delta zooms out", 11.0f, 0, 0, 10.0f},
        {"reversed wheel zooms out", 11.0f, 120, 1, 10.0f},
        {"reversed wheel zooms in", 10.0f, -120, 1, 11.0f},
        {"upper clamp", 999.0f, 120, 0, 1000.0f},
        {"lower clamp", 0.105f, -120, 0, 0.1f},
    };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(c.name);
        settings.revWheel = c.revWheel;
        view.zoom = c.zoomBefore;
        view.WheelZoom(c.delta, false);
        EXPECT_NEAR(view.zoom, c.zoomAfter, 1e-4f);
    }
    settings.revWheel = 0;
    view.zoom = 1000.0f;
    // About 97 steps lead from 1000 down to 0.1, so the remaining ones push against the lower
    // limit.
    for (int i = 0; i < 200; ++i) view.WheelZoom(-120, false);
    EXPECT_FLOAT_EQ(view.zoom, KvView::kMinZoom);
}

TEST_F(KvViewTest, WheelKeepsTheCentreAndIsIgnoredWithAButtonHeld) {
    view.panX = 100;
    view.panY = -40;
    view.WheelZoom(120, false);
    // The pan grows with the zoom, which keeps the same model point in the middle: 100 * 1.1 + 0.5
    // = 110.5, cut to 110.
    EXPECT_EQ(view.panX, 110);
    EXPECT_EQ(view.panY, -43);  // -44 + 0.5 truncates towards zero
    const int before = redraws;
    view.WheelZoom(120, true);
    EXPECT_NEAR(view.zoom, 11.0f, 1e-4f);
    EXPECT_EQ(view.BackCount(), 1);
    EXPECT_EQ(redraws, before);
}

TEST_F(KvViewTest, StandardViewsReturnToTheDefaultZoomWithoutHistory) {
    view.defaultZoom = 4.0f;
    view.zoom = 9.0f;
    view.panX = 7;
    view.drag.kind = KvDragState::kRotate;
    view.ViewRight();
    EXPECT_EQ(view.Current(), (KvViewRecord{270, 90, 0, 0, 4.0f}));
    EXPECT_EQ(view.drag.kind, KvDragState::kNone);
    view.ViewBottom();
    EXPECT_EQ(view.angleX, 180);
    EXPECT_EQ(view.angleZ, 180);
    EXPECT_EQ(view.BackCount(), 0);
}

TEST_F(KvViewTest, FitFillsTheShorterSideByOneOverOnePointThree) {
    view.Reshape(600, 400);
    view.panX = 30;
    view.FitView(KvDisplayBounds{{10.0f, 20.0f, 30.0f}, 200.0});
    // The shorter side shows 2000 / zoom millimetres. A size of 200 gives a zoom of 7.69, so 400
    // pixels show 260 mm, and the 100 mm from the middle to the top point take 200 / 1.3 = 153.8
    // pixels.
    EXPECT_FLOAT_EQ(view.zoom, static_cast<float>(2000.0 / 200.0 / 1.3));
    EXPECT_FLOAT_EQ(view.defaultZoom, view.zoom);
    EXPECT_EQ(view.panX, 0);
    view.ViewTop();
    Frame();
    const auto top = ToWindow({10.0, 120.0, 30.0});
    const auto middle = ToWindow({10.0, 20.0, 30.0});
    EXPECT_NEAR(middle[0], 300.0, 1e-6);
    EXPECT_NEAR(middle[1], 200.0, 1e-6);
    EXPECT_NEAR(middle[1] - top[1], 200.0 / 1.3, 1e-3);

    // Sizes up to 1 fall back to zoom 10; the formula would give 2000 / 1 / 1.3 = 1538, beyond the
    // upper limit.
    for (double size : {0.5, 1.0}) {
        view.FitView(KvDisplayBounds{{1.0f, 1.0f, 1.0f}, size});
        EXPECT_FLOAT_EQ(view.zoom, 10.0f);
    }
    view.FitView(std::nullopt);
    EXPECT_FLOAT_EQ(view.zoom, 10.0f);
    EXPECT_EQ(view.centre, (Vec3f{0.0f, 0.0f, 0.0f}));
}

TEST_F(KvViewTest, ScreenToModelRoundTripsPointsOnThePlane) {
    struct Pose {
        int width, height, angleX, angleZ, panX, panY;
        float zoom;
    };
    const Pose poses[] = {
        {800, 600, 300, 315, 0, 0, 10.0f},
        {400, 700, 300, 315, 25, -60, 4.0f},
        {640, 480, 0, 0, -100, 30, 20.0f},
        {500, 500, 330, 45, 10, 10, 2.5f},
    };
    view.centre = {12.0f, -8.0f, 5.0f};
    for (const Pose& pose : poses) {
        view.Reshape(pose.width, pose.height);
        view.angleX = pose.angleX;
        view.angleZ = pose.angleZ;
        view.panX = pose.panX;
        view.panY = pose.panY;
        view.zoom = pose.zoom;
        Frame();
        // Millimetres per pixel, set by the shorter side: 2000 / 600 / 10 = 0.33 for the first
        // pose.
        const double pixel = 2000.0 / std::min(pose.width, pose.height) / pose.zoom;
        for (const Vec3d& model : {Vec3d{0.0, 0.0, 0.0}, Vec3d{35.0, -20.0, 0.0}}) {
            const auto w = ToWindow(model);
            ASSERT_GT(w[0], 0.0);
            ASSERT_LT(w[0], pose.width);
            const Vec3d back =
                view.ScreenToModel(static_cast<int>(std::lround(w[0])),
                                   static_cast<int>(std::lround(w[1])), KvView::kPlaneXY);
            // A whole pixel seen at a slant spans up to twice its size on the plane.
            EXPECT_NEAR(back[0], model[0], 2.0 * pixel);
            EXPECT_NEAR(back[1], model[1], 2.0 * pixel);
            EXPECT_NEAR(back[2], 0.0, 1e-9);
        }
    }
    // From the front the depth axis is Y: the Z rule slides onto y = 0.
    view.ViewFront();
    view.Reshape(400, 400);
    view.zoom = 10.0f;
    Frame();
    const auto w = ToWindow({20.0, 0.0, 7.0});
    const Vec3d back = view.ScreenToModel(static_cast<int>(std::lround(w[0])),
                                          static_cast<int>(std::lround(w[1])), KvView::kPlaneZ);
    EXPECT_NEAR(back[0], 20.0, 0.5);
    EXPECT_NEAR(back[1], 0.0, 1e-9);
    EXPECT_NEAR(back[2], 7.0, 0.5);
}

TEST_F(KvViewTest, RecentringKeepsThePickedPointInPlace) {
    view.Reshape(600, 400);
    view.ViewTop();
    view.centre = {0.0f, 0.0f, 0.0f};
    view.panX = 15;
    Frame();
    const Vec3f pick{40.0f, -25.0f, 3.0f};
    const auto before = ToWindow({40.0, -25.0, 3.0});
    // This only notes the new centre. ApplyPendingCentre moves the centre and changes the pan to
    // make up for it, then reports false until another is pending. The pan is in whole pixels,
    // hence the tolerance of one.
    view.CenterViewOnPick(pick, std::nullopt);
    EXPECT_TRUE(view.pending);
    EXPECT_TRUE(view.ApplyPendingCentre());
    EXPECT_FALSE(view.ApplyPendingCentre());
    EXPECT_EQ(view.centre, pick);
    // The drag's starting pan moves along, so a pan in progress goes on from the new value without
    // a jump.
    EXPECT_EQ(view.drag.panStartX, view.panX);
    Frame();
    const auto after = ToWindow({40.0, -25.0, 3.0});
    EXPECT_NEAR(after[0], before[0], 1.0);
    EXPECT_NEAR(after[1], before[1], 1.0);

    // Nothing picked and nothing shown: the last pending centre serves again.
    view.CenterViewOnPick(std::nullopt, std::nullopt);
    EXPECT_EQ(view.pendingCentre, pick);
}

TEST_F(KvViewTest, TinyWindowsStillGiveAProjection) {
    settings.windowWidth = 800;
    settings.windowHeight = 600;
    for (auto [w, h] :
         {std::array{0, 0}, std::array{1, 1}, std::array{1, 900}, std::array{900, 1}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const KvMatrix4 provisional = view.Reshape(w, h);
        EXPECT_GE(view.width, 1);
        EXPECT_GE(view.height, 1);
        const KvMatrix4& p = view.SetProjection();
        for (const KvMatrix4* m : {&provisional, &p}) {
            for (const auto& row : m->m) {
                for (double v : row) EXPECT_TRUE(std::isfinite(v));
            }
        }
        Frame();
        const Vec3d centre = view.ScreenToModel(0, 0, KvView::kPlaneXY);
        for (double v : centre) EXPECT_TRUE(std::isfinite(v));
    }
    // A minimised window does not become the size the next start opens with.
    EXPECT_EQ(settings.windowWidth, 900);
    EXPECT_EQ(settings.windowHeight, 1);
    view.Reshape(0, 0);
    EXPECT_EQ(settings.windowWidth, 900);
}

TEST_F(KvViewTest, ZoomDragKeepsItsStartPointOnTheScreen) {
    view.Reshape(600, 400);
    view.ViewTop();
    Frame();
    view.drag = {KvDragState::kZoom, 450, 100, 0, 0, 0, 0, view.zoom};
    // Must be read with the matrices from before the zoom changes. The point lies 150 pixels right
    // of the middle and 100 above it; tripling the zoom about the middle alone would throw it to
    // (750, -100), outside the window.
    const Vec3d under = view.ScreenToModel(450, 100, KvView::kPlaneXY);
    view.zoom *= 3.0f;
    Frame();
    const auto w = ToWindow(under);
    EXPECT_NEAR(w[0], 450.0, 1.5);
    EXPECT_NEAR(w[1], 100.0, 1.5);
}

}  // namespace
