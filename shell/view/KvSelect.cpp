/*
 * Highlights a picked move, surface triangle or path, and measures between two picks. Each
 * Set...Pick method stores the kind, the measuring points and the pick point, then Compile records
 * the drawing in a display list. For a measurement the first pick is saved with StoreFirstPick
 * before the next one replaces it, and MinDistance then compares the two. KvTempGeom draws a line
 * labelled with its length.
 */
#include "shell/view/KvSelect.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/KvGLCalls.h"
#include "nc/program/KvNCBlock.h"
#include "nc/program/KvNCViewData.h"

namespace {

// These equal the OpenGL primitive numbers for points, lines, line loop and line strip, so they
// must not be renumbered.
constexpr int kPoints = 0;
constexpr int kLines = 1;
constexpr int kLineLoop = 2;
constexpr int kLineStrip = 3;

// Drawing is in metres while boxes, picks and distances stay in millimetres: 25 mm is sent as
// 0.025.
void SendMetres(KvBase& object, const Vec3d& p) {
    object.Vertex(p[0] / 1000.0, p[1] / 1000.0, p[2] / 1000.0);
}

Vec3d Minus(const Vec3d& a, const Vec3d& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

double Dot(const Vec3d& a, const Vec3d& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

// Red is in the lowest byte and blue in the third, so 0x0000FF gives {1, 0, 0}.
std::array<float, 3> ColorOf(int color) {
    return {static_cast<float>(color & 0xFF) / 255.0f,
            static_cast<float>((color >> 8) & 0xFF) / 255.0f,
            static_cast<float>((color >> 16) & 0xFF) / 255.0f};
}

// Without a GL interface or a list number the drawing is skipped, but the pick still becomes valid
// and visible and can be measured.
void KvSelect::Compile(int mode, std::span<const Vec3d> points, const Vec3d& dot) {
    ResetBox();
    for (const Vec3d& p : points) ExtendBox(p[0], p[1], p[2]);
    const unsigned list = NewDisplayList(gl_);
    if (KvGLCalls* gl = GL(); gl && list != 0) {
        gl->NewList(list);
        ResetPrimitive();
        const auto red = ColorOf(0x0000FF);
        gl->Color3fv(red.data());
        gl->LineWidth(static_cast<float>(kLineWidth));
        Begin(mode);
        for (const Vec3d& p : points) SendMetres(*this, p);
        End();
        Begin(kPoints);
        SendMetres(*this, dot);
        End();
        // Line width is GL state that outlasts the list, so it is put back for whatever is drawn
        // next.
        gl->LineWidth(1.0f);
        gl->EndList();
    }
    SetValid(1);
    SetVisible(1);
}

void KvSelect::SetSegmentPick(const Vec3d& p, const Vec3d& q) {
    kind_ = kMove;
    geometry_ = {p, q, Vec3d{}};
    point_ = q;
    Compile(kLines, std::span(geometry_).first(2), q);
}

void KvSelect::SetSurfacePick(const Vec3d& a, const Vec3d& b, const Vec3d& c) {
    kind_ = kSurface;
    geometry_ = {a, b, c};
    for (int i = 0; i < 3; ++i) point_[i] = (a[i] + b[i] + c[i]) / 3.0;
    Compile(kLineLoop, geometry_, point_);
}

void KvSelect::SetPathPick(const KvPathPick& hit) {
    // A hit without a block leaves the previous pick in place.
    if (!hit.block) return;
    const KvNCBlock& block = *hit.block;
    std::vector<Vec3d> points{{hit.segment[0], hit.segment[1], hit.segment[2]}};
    points.reserve(static_cast<std::size_t>(block.PieceCount()) + 1);
    for (int i = 0; i < block.PieceCount(); ++i) {
        const KvSubSegment& piece = block.GetSegment(i < block.SegCount() ? i : -1);
        // Axes the block programs are shown with the work offset; the others stay where the
        // program started, as the search placed them.
        KvCoordPoint p = OffsetPosition(hit.workOffset, ToMillimetres(piece.Point()));
        for (int axis = 0; axis < 3; ++axis) {
            // With axisMask 3, X and Y keep the offset position and only Z is replaced.
            if (!(block.axisMask & (1 << axis))) p[axis] = piece.Point()[axis] + hit.start[axis];
        }
        points.push_back({p[0].mm, p[1].mm, p[2].mm});
    }
    kind_ = kMove;
    point_ = points.back();
    // The whole path is drawn, but only its two ends are kept for measuring.
    geometry_ = {points.front(), point_, Vec3d{}};
    Compile(kLineStrip, points, point_);
}

int KvSelect::GetPickPoint(Vec3d& point) const {
    if (!IsVisible() || kind_ == kNone) {
        point = {0, 0, 0};
        return 0;
    }
    point = point_;
    return 1;
}

bool KvSelect::StoreFirstPick() {
    if (!IsVisible() || kind_ == kNone) return false;
    firstKind_ = kind_;
    first_ = {geometry_[0], geometry_[1]};
    return true;
}

// The stored points remain; clearing both kinds is what makes the query methods refuse them.
void KvSelect::ResetPicks() {
    SetVisible(0);
    kind_ = kNone;
    firstKind_ = kNone;
}

double KvSelect::Distance(const Vec3d& p, const Vec3d& q) {
    const Vec3d d = Minus(p, q);
    return std::sqrt(Dot(d, d));
}

// Projects p onto the segment's direction and clamps to the ends. For a segment from (0,0,0) to
// (10,0,0), the point (4,3,0) gives t = 0.4, nearest (4,0,0) and distance 3. Segments under 1e-6
// count as a point, which avoids dividing by a zero length.
double KvSelect::PointToSegment(const Vec3d& p, const std::array<Vec3d, 2>& segment,
                                Vec3d& nearest) {
    const Vec3d& a = segment[0];
    const Vec3d& b = segment[1];
    const double length = Distance(a, b);
    if (length < 1e-6) {
        nearest = a;
        return Distance(p, a);
    }
    const Vec3d ab = Minus(b, a);
    const Vec3d u{ab[0] / length, ab[1] / length, ab[2] / length};
    const double pa = Dot(a, u), pb = Dot(b, u), pp = Dot(p, u);
    if (pp >= pb) {
        nearest = b;
    } else if (pp <= pa) {
        nearest = a;
    } else {
        const double t = (pp - pa) / (pb - pa);
        for (int i = 0; i < 3; ++i) nearest[i] = a[i] + ab[i] * t;
    }
    return Distance(p, nearest);
}

// Returns false with pair and distance untouched unless both picks exist. The current pick's point
// comes first in pair, except when the last loop wins, where the first pick's does. On a tie the
// earlier candidate stays.
bool KvSelect::MinDistance(std::array<Vec3d, 2>& pair, double& distance) const {
    if (kind_ == kNone || firstKind_ == kNone) return false;
    // The counts come from the numeric values of the kinds, so renumbering the kinds changes how
    // many points are compared.
    const int nc = 2 - kind_;
    const int nf = 2 - firstKind_;
    distance = 1e10;
    auto keep = [&](const Vec3d& a, const Vec3d& b, double d) {
        if (d < distance) {
            distance = d;
            pair = {a, b};
        }
    };
    for (int i = 0; i < nc; ++i) {
        for (int j = 0; j < nf; ++j)
            keep(geometry_[i], first_[j], Distance(geometry_[i], first_[j]));
    }
    if (kind_ == kSurface && firstKind_ == kSurface) return true;
    Vec3d nearest{};
    if (firstKind_ == kMove) {
        for (int i = 0; i < nc; ++i) {
            const double d = PointToSegment(geometry_[i], first_, nearest);
            keep(geometry_[i], nearest, d);
        }
    }
    if (kind_ == kMove) {
        const std::array<Vec3d, 2> segment{geometry_[0], geometry_[1]};
        for (int j = 0; j < nf; ++j) {
            const double d = PointToSegment(first_[j], segment, nearest);
            keep(first_[j], nearest, d);
        }
    }
    return true;
}

void KvTempGeom::SetLine(const Vec3d& p, const Vec3d& q, int color) {
    line_ = {p, q};
    ResetBox();
    ExtendBox(p[0], p[1], p[2]);
    ExtendBox(q[0], q[1], q[2]);
    const unsigned list = NewDisplayList(gl_);
    if (KvGLCalls* gl = GL(); gl && list != 0) {
        gl->NewList(list);
        ResetPrimitive();
        const auto rgb = ColorOf(color);
        gl->Color3fv(rgb.data());
        gl->LineWidth(1.0f);
        Begin(kLines);
        SendMetres(*this, p);
        SendMetres(*this, q);
        End();
        Begin(kPoints);
        SendMetres(*this, q);
        End();
        gl->EndList();
    }
    SetValid(1);
    SetVisible(1);
    // Done outside the GL block, so the label is set even when nothing could be drawn.
    SetLengthLabel(q, KvSelect::Distance(p, q), color);
}

void KvTempGeom::SetLabel(const Vec3d& at, const std::string& text, int color) {
    labelAt_ = at;
    label_ = text;
    labelColor_ = color;
}

void KvTempGeom::SetLengthLabel(const Vec3d& at, double length, int color) {
    char text[64];
    // Three decimals, so 12.5 becomes "12.500"; snprintf cuts longer text to fit the buffer.
    std::snprintf(text, sizeof text, "%.3lf", length);
    SetLabel(at, text, color);
}
