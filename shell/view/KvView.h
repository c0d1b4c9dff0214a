#pragma once

// The state of the 3-D view and its arithmetic: an orthographic view along a camera that never
// moves, in front of which the scene is panned, turned about X and then Z, and scaled. The
// matrices are computed here in KvMatrix4 (row vectors, translation in the fourth row: the same
// sixteen numbers OpenGL reads in its column order), so the drawing code only loads them and
// the arithmetic can be checked without a window.
//
// Scene units are metres; model coordinates in millimetres are divided by 1000 when drawn.

#include <array>
#include <functional>
#include <optional>

#include "geometry/KvMatrix4.h"
#include "geometry/Vec3.h"

class KvParam;

// One entry of the view history.
struct KvViewRecord {
    int angleX = 0;
    int angleZ = 0;
    int panX = 0;
    int panY = 0;
    float zoom = 0.0f;
    bool operator==(const KvViewRecord&) const = default;
};

// What the mouse drag that is running tells the view (the mouse rules own it).
struct KvDragState {
    enum Kind { kNone = 0, kZoom = 1, kRotate = 2, kPan = 3, kMeasure = 4 };
    int kind = kNone;
    int startX = 0, startY = 0;
    int panStartX = 0, panStartY = 0;
    int angleXStart = 0, angleZStart = 0;
    float zoomStart = 1.0f;
};

// The box of what is shown, for fitting and re-centring.
struct KvDisplayBounds {
    Vec3f centre{0.0f, 0.0f, 0.0f};
    double size = 0.0;
};

class KvView {
public:
    static constexpr float kMinZoom = 0.1f;
    static constexpr float kMaxZoom = 1000.0f;
    static constexpr int kHistoryDepth = 20;
    static constexpr float kWheelStep = 1.1f;
    // Plane rules of ScreenToModel.
    enum PlaneRule { kNoPlane = 0, kPlaneXY = 2, kPlaneZ = 3 };

    // settings: REV-WHEEL is read and the window size is written back on reshape. redisplay:
    // posts a redraw of the window (nothing when empty).
    explicit KvView(KvParam& settings, std::function<void()> redisplay = {});

    static float ClampZoom(float zoom);

    // The projection for the current frame (orthographic, with the camera at (0, 0, 10) looking
    // at the origin folded in); while a zoom drag runs, first moves the pan so that the drag's
    // start point keeps its place on the screen.
    const KvMatrix4& SetProjection();
    // The model-view matrix of the frame: pan, turn about X, then Z, then the rotation centre
    // moved to the origin. Stored for picking and labels.
    const KvMatrix4& SetModelView();
    // The translation of the pan in scene units.
    Vec3d PanOffset() const;

    // The window's new size. The stored size is at least 1 x 1 (a minimised window reports
    // 0 x 0, and the projection divides by it); the settings keep the last real size. Returns the
    // provisional projection used until the next frame.
    KvMatrix4 Reshape(int width, int height);

    void ViewTop() { StandardView(0, 0); }
    void ViewBottom() { StandardView(180, 180); }
    void ViewFront() { StandardView(270, 0); }
    void ViewRight() { StandardView(270, 90); }
    void ViewIso() { StandardView(300, 315); }

    KvViewRecord Current() const { return {angleX, angleZ, panX, panY, zoom}; }
    void PushViewHistory();
    void ViewBack();
    void ViewForward();
    int BackCount() const { return backCount_; }
    int ForwardCount() const { return forwardCount_; }

    // A wheel step; ignored while a mouse button is held.
    void WheelZoom(int delta, bool buttonHeld);

    // Fits the view to the box (none: an empty scene). No redisplay.
    void FitView(const std::optional<KvDisplayBounds>& bounds);

    // Where a model point (millimetres) lies in the window, in pixels from the top-left corner,
    // with the matrices of the last frame.
    std::array<double, 2> ToWindow(const Vec3d& model) const;
    // The window point as a model point in millimetres, slid onto a plane by the rule.
    Vec3d ScreenToModel(int x, int y, int planeRule) const;

    // Prepares the rotation about the picked point (or, with none, the middle of what is
    // shown); the next drag applies it.
    void CenterViewOnPick(const std::optional<Vec3f>& pick,
                          const std::optional<KvDisplayBounds>& bounds);
    // Applies a prepared re-centring at the start of a drag's motion; false when none was.
    bool ApplyPendingCentre();
    // The smaller of the projection's first two scale entries (1 when it is degenerate): scene
    // units across half the shorter window side.
    double ProjectionScale() const;

    int width = 200, height = 200;
    int angleX = 300, angleZ = 315;
    int panX = 0, panY = 0;
    float zoom = 10.0f;
    float defaultZoom = 10.0f;
    Vec3f centre{0.0f, 0.0f, 0.0f};
    KvMatrix4 projection;
    KvMatrix4 modelView;
    KvDragState drag;

    Vec3f pendingCentre{0.0f, 0.0f, 0.0f};
    int pendingPanX = 0, pendingPanY = 0;
    bool pending = false;

private:
    void StandardView(int ax, int az);
    void Step(std::array<KvViewRecord, kHistoryDepth>& from, int& fromCount,
              std::array<KvViewRecord, kHistoryDepth>& to, int& toCount);
    void Redisplay() const;
    KvParam& settings_;
    std::function<void()> redisplay_;
    std::array<KvViewRecord, kHistoryDepth> back_{}, forward_{};
    int backCount_ = 0, forwardCount_ = 0;
};

// A GL-style orthographic projection with the fixed camera folded in, for row vectors.
KvMatrix4 KvOrthoCamera(double halfWidth, double halfHeight, double nearPlane, double farPlane);
