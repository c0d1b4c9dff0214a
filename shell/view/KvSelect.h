#pragma once

// The pick highlight and the measure line of the 3-D view. The highlight remembers what was
// picked (a move as two points, a surface as a triangle) and one earlier pick, so that the
// shortest distance between two picked shapes can be measured. The measure line is a line
// between two model points with its length as a label at its end.
//
// Points are millimetres; the display lists get them in metres, as the scene is drawn.

#include <array>
#include <span>
#include <string>
#include <utility>

#include "foundation/KvBase.h"
#include "geometry/Vec3.h"

struct KvPathPick;

class KvSelect : public KvBase {
public:
    enum Kind { kNone = -1, kMove = 0, kSurface = 1 };

    // Draws into the view's GL context.
    explicit KvSelect(KvGLHandle gl) : gl_(std::move(gl)) {}

    void SetSegmentPick(const Vec3d& p, const Vec3d& q);
    void SetSurfacePick(const Vec3d& a, const Vec3d& b, const Vec3d& c);
    // A picked NC move: the line from the hit's start through the block's pieces to its end,
    // each piece placed as the search placed it; the block's end is the picked point.
    void SetPathPick(const KvPathPick& hit);
    // 1 and the picked point while the highlight is shown, else 0 and the origin.
    int GetPickPoint(Vec3d& point) const;
    // Keeps the current pick as the first of two; false when none is shown.
    bool StoreFirstPick();
    bool HasFirstPick() const { return firstKind_ != kNone; }
    // Hides the highlight and forgets both picks.
    void ResetPicks();
    // The closest pair between the current and the first pick (a move counts with both ends
    // and its segment, a surface with its first corner); false when either is missing.
    bool MinDistance(std::array<Vec3d, 2>& pair, double& distance) const;

    static double Distance(const Vec3d& p, const Vec3d& q);
    // The point of the segment a-b nearest to p, and the distance to it.
    static double PointToSegment(const Vec3d& p, const std::array<Vec3d, 2>& segment,
                                 Vec3d& nearest);

    int PickKind() const { return kind_; }

    static constexpr double kPointSize = 5.0;
    static constexpr double kLineWidth = 3.0;

private:
    void Compile(int mode, std::span<const Vec3d> points, const Vec3d& dot);

    KvGLHandle gl_;
    int kind_ = kNone;
    Vec3d point_{0, 0, 0};
    std::array<Vec3d, 3> geometry_{};
    int firstKind_ = kNone;
    std::array<Vec3d, 2> first_{};
};

class KvTempGeom : public KvBase {
public:
    // Draws into the view's GL context.
    explicit KvTempGeom(KvGLHandle gl) : gl_(std::move(gl)) {}

    // The line from p to q in the colour (red in the low byte), labelled with its length at q.
    void SetLine(const Vec3d& p, const Vec3d& q, int color);
    void SetLabel(const Vec3d& at, const std::string& text, int color);
    // "%.3lf" of the length.
    void SetLengthLabel(const Vec3d& at, double length, int color);

    const Vec3d& LabelPosition() const { return labelAt_; }
    const std::string& LabelText() const { return label_; }
    int LabelColor() const { return labelColor_; }
    const std::array<Vec3d, 2>& Line() const { return line_; }

private:
    KvGLHandle gl_;
    Vec3d labelAt_{0, 0, 0};
    std::string label_;
    int labelColor_ = 0;
    std::array<Vec3d, 2> line_{};
};

// A colour value (red in the low byte) as three floats of 0 .. 1.
std::array<float, 3> ColorOf(int color);
