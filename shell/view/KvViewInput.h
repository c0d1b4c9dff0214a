#pragma once

// The mouse and keys of the 3-D view: button presses and releases become drags (zoom, rotate,
// pan, measure), view resets and picks; while a drag runs, the pointer's motion changes the
// view; single keys toggle what is shown and quit. Three mouse layouts: the standard one, a
// second fixed one (left acts as right, rotating and panning with the middle button), and the
// user's assignment of five operations to button and modifier combinations, which is
// translated into the standard layout.
//
// Coordinates are pixels of the 3-D area, y down. What the drags do to the view is KvView's
// arithmetic; what they ask of the rest of the window goes through the
// four interfaces below, each named by the functions that use it.

#include <cstdint>

#include "geometry/Vec3.h"
#include "shell/view/KvView.h"

class KvParam;

// What the drags ask of the window's surface: drawing, motion tracking, the modifier keys, the
// status bar and the box zoom's band.
class KvViewSurface {
public:
    virtual ~KvViewSurface() = default;
    virtual void Redisplay() = 0;
    // Draws the scene at once (before a measure drag or a box zoom's band).
    virtual void DrawNow() = 0;
    // Motion events are delivered only while a drag runs.
    virtual void TrackMotion(bool on) = 0;
    // Shift 1, Ctrl 2, Alt 4.
    virtual int Modifiers() = 0;
    virtual void SetPaneText(int pane, const char* text) = 0;
    // The box zoom's band, one pixel wide, over the last frame.
    virtual void DrawRubberBand(int x0, int y0, int x1, int y1) = 0;
};

// The shapes a drag hides while it moves the view and shows again when it ends.
class KvViewShapes {
public:
    virtual ~KvViewShapes() = default;
    // The work display's visibility and that of its outline.
    virtual int WorkVisible() = 0;
    virtual int OutlineVisible() = 0;
    // The work and product shapes take the first, the work outline the second.
    virtual void SetShapeVisibility(int shapes, int outline) = 0;
    virtual void RefreshZMapEditRange() = 0;
};

// Picking points in the view and the measure line between them.
class KvViewPicks {
public:
    virtual ~KvViewPicks() = default;
    virtual int PickMode() = 0;
    // Picks at a window point (kind 2 the work surface, 3 everything); true when found.
    virtual bool PickPoint(int x, int y, int kind) = 0;
    // Keeps the current pick as the first of two.
    virtual void StoreFirstPick() = 0;
    virtual bool HasFirstPick() = 0;
    // Shows the shortest distance between the two picks as the measure line and forgets them.
    virtual void MeasureBetweenPicks() = 0;
    virtual void SetMeasureLine(const Vec3d& from, const Vec3d& to) = 0;
    virtual void HideMeasureLine() = 0;
};

// What the single keys toggle, and quitting.
class KvViewKeys {
public:
    virtual ~KvViewKeys() = default;
    virtual void ConfirmQuit() = 0;
    virtual void SetAllProgramsVisible(bool visible) = 0;
    virtual void ToggleProgram(int index) = 0;  // 0 .. 7
    virtual void ToggleErrorDisplay() = 0;
    virtual void CycleNcDisplay(int kind) = 0;
    virtual void CycleWorkDisplay() = 0;
    virtual void ToggleOutline() = 0;
};

struct KvViewInputEnv {
    KvViewSurface& surface;
    KvViewShapes& shapes;
    KvViewPicks& picks;
    KvViewKeys& keys;
};

class KvViewInput {
public:
    // GLUT's button and state numbers.
    enum Button { kLeft = 0, kMiddle = 1, kRight = 2 };
    enum State { kDown = 0, kUp = 1 };
    enum Modifier { kShift = 1, kCtrl = 2, kAlt = 4 };
    // Held-button bits.
    enum Held { kHeldLeft = 1, kHeldMiddle = 2, kHeldRight = 4 };

    KvViewInput(KvView& view, KvParam& settings, const KvViewInputEnv& env);

    void Mouse(int button, int state, int x, int y);
    void Motion(int x, int y);
    // Keys ignored here return false.
    bool Keyboard(unsigned char key);
    // Every pointer move; keyState 0: no button nor Shift nor Ctrl held.
    void OnMouseMove(int keyState);
    void Wheel(int delta) { view_.WheelZoom(delta, held_ != 0); }

    // The user's assignment: 0 with button and modifiers replaced by the standard layout's
    // combination of the operation, 2 when no operation is assigned to the combination.
    int MapMouseButton(int& button, int& modifiers) const;

    int Held() const { return held_; }

private:
    void Standard(int button, int state, int modifiers, int x, int y);
    void SecondLayout(int button, int state, int x, int y);
    void BoxZoom(int x, int y);
    void Begin(int x, int y);
    void HideShapes();
    void RestoreShapes();
    void StartDrag(int kind);

    KvView& view_;
    KvParam& settings_;
    KvViewSurface& surface_;
    KvViewShapes& shapes_;
    KvViewPicks& picks_;
    KvViewKeys& keys_;
    int held_ = 0;
    int savedWork_ = 0;
    int savedOutline_ = 0;
};
