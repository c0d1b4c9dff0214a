/*
 * Computes the matrices of an orthographic 3-D view and converts between window pixels and model
 * millimetres. Zoom, pan, angles and rotation centre are shared fields; SetProjection and
 * SetModelView turn them into the two matrices that ToWindow, ScreenToModel and CenterViewOnPick
 * read, so those three answer for the last frame computed. SetProjection has to run before
 * SetModelView, because during a zoom drag it changes the pan that SetModelView uses. A
 * re-centring is prepared first and takes effect only when ApplyPendingCentre is called.
 */
#include "shell/view/KvView.h"

#include <algorithm>
#include <cmath>

#include "foundation/KvParam.h"

namespace {

// The camera sits at (0, 0, 10) and looks at the origin; the frame's depth range lies around it.
constexpr double kCameraDistance = 10.0;
constexpr double kNear = 5.0;
constexpr double kFar = 15.0;
constexpr double kProvisionalFar = 100.0;

// OpenGL turns counter-clockwise seen from the axis' positive end, KvMatrix4 clockwise.
KvMatrix4 GlRotation(double degrees, int axis) {
    KvMatrix4 r;
    r.SetRotation(-degrees, axis);
    return r;
}

KvMatrix4 Translation(double x, double y, double z) {
    KvMatrix4 t;
    t.SetTranslation({x, y, z});
    return t;
}

}  // namespace

KvMatrix4 KvOrthoCamera(double halfWidth, double halfHeight, double nearPlane, double farPlane) {
    KvMatrix4 ortho;
    ortho.m[0][0] = 1.0 / halfWidth;
    ortho.m[1][1] = 1.0 / halfHeight;
    ortho.m[2][2] = -2.0 / (farPlane - nearPlane);
    ortho.m[3][2] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    KvMatrix4 camera = Translation(0.0, 0.0, -kCameraDistance);
    camera.Multiply(ortho);
    return camera;
}

KvView::KvView(KvParam& settings, std::function<void()> redisplay)
    : settings_(settings), redisplay_(std::move(redisplay)) {}

float KvView::ClampZoom(float value) {
    return std::clamp(value, kMinZoom, kMaxZoom);
}

void KvView::Redisplay() const {
    if (redisplay_) redisplay_();
}

const KvMatrix4& KvView::SetProjection() {
    // The shorter window side spans 2 / zoom scene units and the longer one proportionally more:
    // 200 x 400 pixels at zoom 10 give half extents of 0.1 and 0.2.
    const double h = 1.0 / zoom;
    double halfWidth = h;
    double halfHeight = h;
    if (width < height) {
        halfHeight = h * height / width;
    } else {
        halfWidth = h * width / height;
    }
    projection = KvOrthoCamera(halfWidth, halfHeight, kNear, kFar);
    if (drag.kind == KvDragState::kZoom) {
        // Computed from the drag's start values, so repeated frames do not add up. With width 200,
        // a start at x 150, no pan and the zoom doubled, panX becomes (0 - 50) * 2 + 50 = -50, and
        // the grabbed point stays 50 pixels right of the middle.
        const float ratio = zoom / drag.zoomStart;
        const int offsetX = drag.startX - width / 2;
        const int offsetY = height / 2 - drag.startY;
        panX = static_cast<int>((drag.panStartX - offsetX) * ratio + offsetX);
        panY = static_cast<int>((drag.panStartY - offsetY) * ratio + offsetY);
    }
    return projection;
}

Vec3d KvView::PanOffset() const {
    const int m = std::min(width, height);
    return {2.0 * panX / m / zoom, 2.0 * panY / m / zoom, 0.0};
}

const KvMatrix4& KvView::SetModelView() {
    // Row vectors: the first factor acts first, so the order is the reverse of the GL calls.
    modelView = Translation(-centre[0] / 1000.0, -centre[1] / 1000.0, -centre[2] / 1000.0);
    modelView.Multiply(GlRotation(angleZ, 3));
    modelView.Multiply(GlRotation(angleX, 1));
    const Vec3d pan = PanOffset();
    modelView.Multiply(Translation(pan[0], pan[1], pan[2]));
    return modelView;
}

KvMatrix4 KvView::Reshape(int newWidth, int newHeight) {
    if (newWidth > 0 && newHeight > 0) {
        settings_.windowWidth = newWidth;
        settings_.windowHeight = newHeight;
    }
    width = std::max(newWidth, 1);
    height = std::max(newHeight, 1);
    double halfWidth = 1.0;
    double halfHeight = 1.0;
    if (width < height) {
        halfHeight = static_cast<double>(height) / width;
    } else {
        halfWidth = static_cast<double>(width) / height;
    }
    return KvOrthoCamera(halfWidth, halfHeight, kNear, kProvisionalFar);
}

void KvView::StandardView(int ax, int az) {
    angleX = ax;
    angleZ = az;
    zoom = defaultZoom;
    // A zoom drag left active would make the next SetProjection overwrite the pan cleared below.
    drag.kind = KvDragState::kNone;
    panX = 0;
    panY = 0;
    Redisplay();
}

namespace {

// Puts the record on top of the stack; the oldest entry falls off a full stack.
void PushRecord(std::array<KvViewRecord, KvView::kHistoryDepth>& stack, int& count,
                const KvViewRecord& record) {
    std::copy_backward(stack.begin(), stack.end() - 1, stack.end());
    stack[0] = record;
    count = std::min(count + 1, KvView::kHistoryDepth);
}

KvViewRecord PopRecord(std::array<KvViewRecord, KvView::kHistoryDepth>& stack, int& count) {
    const KvViewRecord top = stack[0];
    std::copy(stack.begin() + 1, stack.end(), stack.begin());
    stack.back() = {};
    --count;
    return top;
}

}  // namespace

void KvView::PushViewHistory() {
    PushRecord(back_, backCount_, Current());
    forwardCount_ = 0;
}

// Moves one step through the history: the current view goes on top of the other stack.
void KvView::Step(std::array<KvViewRecord, kHistoryDepth>& from, int& fromCount,
                  std::array<KvViewRecord, kHistoryDepth>& to, int& toCount) {
    if (fromCount == 0) return;
    // Saved before the fields are overwritten, so the opposite command can return here. The
    // rotation centre is not part of a record and stays as it is.
    PushRecord(to, toCount, Current());
    const KvViewRecord r = PopRecord(from, fromCount);
    angleX = r.angleX;
    angleZ = r.angleZ;
    panX = r.panX;
    panY = r.panY;
    zoom = r.zoom;
    Redisplay();
}

void KvView::ViewBack() {
    Step(back_, backCount_, forward_, forwardCount_);
}

void KvView::ViewForward() {
    Step(forward_, forwardCount_, back_, backCount_);
}

void KvView::WheelZoom(int delta, bool buttonHeld) {
    if (buttonHeld) return;
    if (settings_.revWheel != 0) delta = -delta;
    // Pan is in pixels, so it has to grow with the zoom to keep the same model point in the middle
    // of the window: 100 pixels at zoom 10 become 110 at zoom 11.
    const float ratioX = panX / zoom;
    const float ratioY = panY / zoom;
    PushViewHistory();
    zoom = ClampZoom(delta > 0 ? zoom * kWheelStep : zoom / kWheelStep);
    panX = static_cast<int>(zoom * ratioX + 0.5f);
    panY = static_cast<int>(zoom * ratioY + 0.5f);
    Redisplay();
}

void KvView::FitView(const std::optional<KvDisplayBounds>& bounds) {
    panX = 0;
    panY = 0;
    if (bounds) {
        centre = bounds->centre;
        // The shorter window side shows 2000 / zoom millimetres, so this makes it 1.3 times the
        // box size: size 100 gives a zoom of about 15.4 and 130 mm across.
        zoom = bounds->size > 1.0 ? static_cast<float>(2000.0 / bounds->size / 1.3) : 10.0f;
    } else {
        centre = {0.0f, 0.0f, 0.0f};
        zoom = 10.0f;
    }
    defaultZoom = zoom;
}

double KvView::ProjectionScale() const {
    // The smaller entry belongs to the longer window side, which is why the callers pair it with
    // max(width, height); 200 x 400 pixels at zoom 10 give 5.
    const double s = std::min(projection.m[0][0], projection.m[1][1]);
    return s < 1e-12 ? 1.0 : s;
}

std::array<double, 2> KvView::ToWindow(const Vec3d& model) const {
    Vec3d p{model[0] / 1000.0, model[1] / 1000.0, model[2] / 1000.0};
    modelView.MapPoint(p);
    projection.MapPoint(p);
    return {(p[0] + 1.0) / 2.0 * width, height - (p[1] + 1.0) / 2.0 * height};
}

Vec3d KvView::ScreenToModel(int x, int y, int planeRule) const {
    const double m = std::max(width, height);
    const double s = ProjectionScale();
    // The model-view translation is taken off here, in normalised window units, so that only the
    // rotation is left to undo. The depth 0 is arbitrary, as every point on the line of sight
    // projects to the same pixel.
    Vec3d point{(x - width / 2.0) * 2.0 / m - modelView.m[3][0] * s,
                (height / 2.0 - y) * 2.0 / m - modelView.m[3][1] * s, 0.0};
    KvMatrix4 inverse;
    KvMatrix4::Copy(inverse, modelView);
    inverse.Invert();
    inverse.RotateVector(point);
    for (double& v : point) v *= 1000.0 / s;
    // The viewing direction in model coordinates: where the inverse takes the depth axis.
    const Vec3d look{inverse.m[2][0], inverse.m[2][1], inverse.m[2][2]};
    auto slide = [&](int axis) {
        const double t = point[axis] / look[axis];
        for (int i = 0; i < 3; ++i) point[i] -= look[i] * t;
        point[axis] = 0.0;
    };
    if (planeRule == kPlaneXY) {
        if (std::fabs(look[2]) > 1e-6) slide(2);
    } else if (planeRule == kPlaneZ) {
        // Of the upright planes x = 0 and y = 0, the one facing the viewer more is taken. Looking
        // straight along Z neither is usable, and the point is not slid.
        if (std::fabs(look[0]) > std::fabs(look[1])) {
            if (std::fabs(look[0]) > 1e-6) slide(0);
        } else if (std::fabs(look[1]) > 1e-6) {
            slide(1);
        }
    }
    return point;
}

void KvView::CenterViewOnPick(const std::optional<Vec3f>& pick,
                              const std::optional<KvDisplayBounds>& bounds) {
    const double m = std::max(width, height);
    const double s = ProjectionScale();
    KvMatrix4 matrix;
    KvMatrix4::Copy(matrix, modelView);
    if (pick) {
        pendingCentre = *pick;
    } else if (bounds) {
        pendingCentre = bounds->centre;
    }
    Vec3d oldCentre{centre[0], centre[1], centre[2]};
    Vec3d newCentre{pendingCentre[0], pendingCentre[1], pendingCentre[2]};
    matrix.RotateVector(oldCentre);
    matrix.RotateVector(newCentre);
    // Changing the centre alone would shift the picture by this rotated difference, so the pan
    // takes it back in pixels: 20 mm at scale 10 in a 200-pixel window are 20 pixels.
    const double dx = std::trunc(oldCentre[0] - newCentre[0]);
    const double dy = std::trunc(oldCentre[1] - newCentre[1]);
    pendingPanX = panX - static_cast<int>(dx * s * m / 1000.0 * 0.5);
    pendingPanY = panY - static_cast<int>(dy * s * m / 1000.0 * 0.5);
    pending = true;
}

bool KvView::ApplyPendingCentre() {
    if (!pending) return false;
    pending = false;
    // Centre and pan change together so that the picture does not jump. The drag's start values
    // move too, since pan and zoom drags compute the pan from them.
    panX = drag.panStartX = pendingPanX;
    panY = drag.panStartY = pendingPanY;
    centre = pendingCentre;
    return true;
}
