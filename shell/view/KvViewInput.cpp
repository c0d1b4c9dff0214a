/*
 * Turns mouse and key events into changes of a KvView and calls on four window interfaces. Mouse
 * chooses the layout from the settings and ends in Standard or SecondLayout. A press that starts a
 * drag records start values in view_.drag and switches motion tracking on, Motion recomputes the
 * view from them, and the release stops tracking. The bits in held_ tell which presses are still
 * open, while savedWork_ and savedOutline_ carry the shapes' visibility from press to release, so
 * Begin has to run before HideShapes.
 */
#include "shell/view/KvViewInput.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "foundation/KvParam.h"

namespace {

constexpr int kViewInputButtonCodes[3] = {1, 2,
                                          4};  // left, middle, right as the assignment codes them

// The standard layout's combination of each assignable operation, in the settings' order:
// zoom, pan, rotate, view reset, pick.
struct Assigned {
    int button;
    int modifiers;
};
constexpr Assigned kStandardOf[5] = {
    {KvViewInput::kLeft, KvViewInput::kCtrl},
    {KvViewInput::kLeft, KvViewInput::kShift},
    {KvViewInput::kLeft, 0},
    {KvViewInput::kMiddle, 0},
    {KvViewInput::kRight, 0},
};

// Brings a sum of an angle and a drag into 0 .. 359 by one turn at most, as one motion event
// may move it.
int WrapOnce(int angle) {
    if (angle >= 360) return angle - 360;
    if (angle < 0) return angle + 360;
    return angle;
}

enum class KeyAction {
    kQuit,
    kHideAll,
    kShowAll,
    kToggleProgram,
    kErrors,
    kMoveFilter,
    kProgramChoice,
    kWorkDisplay,
    kOutline,
    kRedraw
};

struct KeyRow {
    const char* keys;
    KeyAction action;
};

constexpr KeyRow kKeys[] = {
    {"\x1bQq", KeyAction::kQuit},      {"0", KeyAction::kHideAll},
    {"9", KeyAction::kShowAll},        {"12345678", KeyAction::kToggleProgram},
    {"Ee", KeyAction::kErrors},        {"Gg", KeyAction::kMoveFilter},
    {"Nn", KeyAction::kProgramChoice}, {"Ss", KeyAction::kWorkDisplay},
    {"Ww", KeyAction::kOutline},       {"Yt", KeyAction::kRedraw},
};

}  // namespace

KvViewInput::KvViewInput(KvView& view, KvParam& settings, const KvViewInputEnv& env)
    : view_(view),
      settings_(settings),
      surface_(env.surface),
      shapes_(env.shapes),
      picks_(env.picks),
      keys_(env.keys) {}

int KvViewInput::MapMouseButton(int& button, int& modifiers) const {
    if (button < kLeft || button > kRight) return 2;
    // The button code sits above the low byte: Ctrl with the middle button is 2 * 256 + 2 = 514.
    // If the first setting, zoom, holds 514, the press becomes the standard layout's left button
    // with Ctrl.
    const int code = kViewInputButtonCodes[button] * 256 + modifiers;
    const std::array<int, 5> assigned{settings_.mouseStatus1, settings_.mouseStatus2,
                                      settings_.mouseStatus3, settings_.mouseStatus4,
                                      settings_.mouseStatus5};
    // The index found here selects the row of kStandardOf, so both lists must keep the same order;
    // for a combination assigned twice the first operation wins.
    const auto it = std::find(assigned.begin(), assigned.end(), code);
    if (it == assigned.end()) return 2;
    const Assigned& standard = kStandardOf[it - assigned.begin()];
    button = standard.button;
    modifiers = standard.modifiers;
    return 0;
}

void KvViewInput::Mouse(int button, int state, int x, int y) {
    int modifiers = surface_.Modifiers();
    switch (settings_.mouseMode) {
        case 1:
            SecondLayout(button == kLeft ? kRight : button, state, x, y);
            return;
        case 2:
            if (MapMouseButton(button, modifiers) != 0) return;
            break;
        default:
            break;
    }
    Standard(button, state, modifiers, x, y);
}

void KvViewInput::Begin(int x, int y) {
    view_.drag.startX = x;
    view_.drag.startY = y;
    savedWork_ = shapes_.WorkVisible();
    savedOutline_ = shapes_.OutlineVisible();
}

// During a drag only the light outline is drawn.
void KvViewInput::HideShapes() {
    shapes_.SetShapeVisibility(0, 1);
}

void KvViewInput::RestoreShapes() {
    shapes_.SetShapeVisibility(savedWork_, savedOutline_);
}

void KvViewInput::StartDrag(int kind) {
    // Motion works from these start values and not from the last event, so rounding does not build
    // up. The start position is left to the caller.
    KvDragState& d = view_.drag;
    switch (kind) {
        case KvDragState::kRotate:
            d.angleXStart = view_.angleX;
            d.angleZStart = view_.angleZ;
            break;
        case KvDragState::kZoom:
            d.panStartX = view_.panX;
            d.panStartY = view_.panY;
            d.zoomStart = view_.zoom;
            break;
        case KvDragState::kPan:
            d.panStartX = view_.panX;
            d.panStartY = view_.panY;
            break;
        default:
            break;
    }
    d.kind = kind;
    surface_.TrackMotion(true);
}

void KvViewInput::Standard(int button, int state, int modifiers, int x, int y) {
    if (button == kLeft && state == kDown) {
        Begin(x, y);
        held_ |= kHeldLeft;
        if (modifiers == 0) {
            view_.PushViewHistory();
            HideShapes();
            StartDrag(KvDragState::kRotate);
        } else if (modifiers & kCtrl) {
            // Ctrl is tested before Shift, so both together zoom. For a box zoom the scene is
            // drawn now, before the shapes are hidden, because the band goes over the last frame.
            if (settings_.mouse2pZoom) surface_.DrawNow();
            HideShapes();
            StartDrag(KvDragState::kZoom);
        } else if (modifiers & kShift) {
            view_.PushViewHistory();
            HideShapes();
            StartDrag(KvDragState::kPan);
        }
        return;
    }
    if (button == kLeft && state == kUp) {
        // The box is applied while the drag still counts as a zoom; BoxZoom then leaves kMeasure
        // as the kind, which still enters the refresh branch below.
        if (view_.drag.kind == KvDragState::kZoom && settings_.mouse2pZoom == 1) BoxZoom(x, y);
        if (held_ & kHeldLeft) RestoreShapes();
        held_ &= ~kHeldLeft;
        surface_.TrackMotion(false);
        if (view_.drag.kind == KvDragState::kZoom || view_.drag.kind == KvDragState::kMeasure) {
            shapes_.RefreshZMapEditRange();
            picks_.HideMeasureLine();
            surface_.SetPaneText(0, "");
        }
        surface_.Redisplay();
        view_.drag.kind = KvDragState::kNone;
        return;
    }
    if (button == kMiddle && state == kDown) {
        // ViewIso does not record the view it replaces, so it is pushed here for ViewBack.
        view_.PushViewHistory();
        view_.ViewIso();
        return;
    }
    if (button == kRight && state == kDown) {
        const int mode = picks_.PickMode();
        if (mode >= 1 && mode <= 3) {
            surface_.DrawNow();
            view_.drag.startX = x;
            view_.drag.startY = y;
            StartDrag(KvDragState::kMeasure);
            return;
        }
        // The earlier pick has to be stored before PickPoint makes a new one. The first click thus
        // finds nothing to measure against, and the second measures between the first pick and its
        // own.
        if (mode == 4) picks_.StoreFirstPick();
        const bool found = picks_.PickPoint(x, y, 3);
        if (mode == 4 && found && picks_.HasFirstPick()) picks_.MeasureBetweenPicks();
        return;
    }
    if (button == kRight && state == kUp && view_.drag.kind == KvDragState::kMeasure) {
        // The measurement stays as the release left it: the pointer moving on no longer
        // changes it.
        surface_.TrackMotion(false);
    }
}

void KvViewInput::SecondLayout(int button, int state, int x, int y) {
    if (button == kRight) {
        if (state == kDown) {
            held_ |= kHeldRight;
            if (held_ & kHeldMiddle) {
                // With the middle button down the running drag changes kind: pan, then rotate
                // while this button is held, then zoom after its release. Each change starts
                // afresh at the pointer, and Begin is not called because the shapes are already
                // hidden and their visibility is saved.
                view_.drag.startX = x;
                view_.drag.startY = y;
                StartDrag(KvDragState::kRotate);
            }
        } else {
            held_ &= ~kHeldRight;
            if (held_ & kHeldMiddle) {
                view_.drag.startX = x;
                view_.drag.startY = y;
                StartDrag(KvDragState::kZoom);
            }
        }
        return;
    }
    if (button != kMiddle) return;
    if (state == kDown) {
        held_ |= kHeldMiddle;
        Begin(x, y);
        view_.PushViewHistory();
        HideShapes();
        StartDrag((held_ & kHeldRight) ? KvDragState::kRotate : KvDragState::kPan);
        return;
    }
    // Tested because OnMouseMove may already have supplied this release.
    if (held_ & kHeldMiddle) RestoreShapes();
    held_ &= ~kHeldMiddle;
    surface_.TrackMotion(false);
    shapes_.RefreshZMapEditRange();
    surface_.Redisplay();
}

// The box becomes the window: drawn to the right it zooms in, drawn to the left it zooms out
// by the same ratio.
void KvViewInput::BoxZoom(int x, int y) {
    KvDragState& d = view_.drag;
    const int cx = (d.startX + x) / 2;
    const int cy = (d.startY + y) / 2;
    const bool toTheLeft = d.startX > x;
    if (settings_.autoZoom == 1 && !toTheLeft) picks_.PickPoint(cx, cy, 2);
    // Leaving kZoom keeps SetProjection from replacing the pan computed below with its own drag
    // pan.
    d.kind = KvDragState::kMeasure;
    // A click without motion counts as a 1 x 1 box, which avoids dividing by zero. The smaller of
    // the two ratios is used so that the whole box fits: 100 x 50 pixels in a 200 x 200 window
    // give 2, or 0.5 when drawn to the left.
    const int dx = std::max(1, std::abs(d.startX - x));
    const int dy = std::max(1, std::abs(d.startY - y));
    double ratio =
        std::min(static_cast<double>(view_.width) / dx, static_cast<double>(view_.height) / dy);
    if (toTheLeft) ratio = 1.0 / ratio;
    view_.PushViewHistory();
    const auto wanted = static_cast<float>(d.zoomStart * ratio);
    view_.zoom = KvView::ClampZoom(wanted);
    // A clamped zoom changes the true ratio, and the pan must follow that one.
    if (view_.zoom != wanted) ratio = view_.zoom / d.zoomStart;
    // Brings the box's middle to the window's middle: with height 200, cy 75, no earlier pan and
    // ratio 2, panY is (0 - 100 + 75) * 2 = -50.
    view_.panX = static_cast<int>((view_.width / 2 - cx + d.panStartX) * ratio);
    view_.panY = static_cast<int>((d.panStartY - view_.height / 2 + cy) * ratio);
}

void KvViewInput::Motion(int x, int y) {
    // Comes first because it also moves the pan start that the cases below use.
    view_.ApplyPendingCentre();
    KvDragState& d = view_.drag;
    switch (d.kind) {
        case KvDragState::kZoom:
            if (settings_.mouse2pZoom) {
                surface_.DrawRubberBand(d.startX, d.startY, x, y);
                return;
            }
            // Moving up magnifies: going from y 200 to y 100 doubles the zoom. The lower limit of
            // 1 covers a pointer at or above the top edge, where the quotient would be infinite or
            // negative.
            view_.zoom = KvView::ClampZoom(static_cast<float>(d.startY) * d.zoomStart /
                                           static_cast<float>(std::max(y, 1)));
            break;
        case KvDragState::kRotate:
            view_.angleZ = WrapOnce(d.angleZStart + (x - d.startX));
            view_.angleX = WrapOnce(d.angleXStart + (y - d.startY));
            break;
        case KvDragState::kPan:
            view_.panX = d.panStartX + (x - d.startX);
            // Pixels count downwards and the pan upwards, hence the reversed difference.
            view_.panY = d.panStartY + (d.startY - y);
            break;
        case KvDragState::kMeasure: {
            const int rule = picks_.PickMode();
            // The pick mode doubles as the plane rule: 2 slides both ends onto z = 0, 3 onto an
            // upright plane, and 1 matches no rule and leaves them unslid.
            const Vec3d from = view_.ScreenToModel(d.startX, d.startY, rule);
            // Mode 3 measures heights: straight up the screen from the start.
            const Vec3d to = view_.ScreenToModel(rule == 3 ? d.startX : x, y, rule);
            picks_.SetMeasureLine(from, to);
            break;
        }
        default:
            return;
    }
    surface_.Redisplay();
}

void KvViewInput::OnMouseMove(int keyState) {
    // A middle release the window missed must not leave a second-layout drag running.
    if (keyState == 0 && (held_ & kHeldMiddle)) Mouse(kMiddle, kUp, 0, 0);
}

bool KvViewInput::Keyboard(unsigned char key) {
    const KeyRow* row = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const KeyRow& r) {
        for (const char* k = r.keys; *k; ++k) {
            if (static_cast<unsigned char>(*k) == key) return true;
        }
        return false;
    });
    if (row == std::end(kKeys)) return false;
    switch (row->action) {
        case KeyAction::kQuit:
            keys_.ConfirmQuit();
            break;
        case KeyAction::kHideAll:
            keys_.SetAllProgramsVisible(false);
            break;
        case KeyAction::kShowAll:
            keys_.SetAllProgramsVisible(true);
            break;
        case KeyAction::kToggleProgram:
            // The table row admits only '1' to '8', so the index is 0 to 7.
            keys_.ToggleProgram(key - '1');
            break;
        case KeyAction::kErrors:
            keys_.ToggleErrorDisplay();
            break;
        case KeyAction::kMoveFilter:
            keys_.CycleNcDisplay(1);
            break;
        case KeyAction::kProgramChoice:
            keys_.CycleNcDisplay(0);
            break;
        case KeyAction::kWorkDisplay:
            keys_.CycleWorkDisplay();
            break;
        case KeyAction::kOutline:
            keys_.ToggleOutline();
            break;
        case KeyAction::kRedraw:
            break;
    }
    surface_.Redisplay();
    return true;
}
