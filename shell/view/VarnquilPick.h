#pragma once

// Picking in the 3-D view: a click picks the NC move nearest to the pointer, or else the point
// of the shown work or product surface under it, tells what was hit in status pane 0 (and on the
// clipboard when INFO-CLIP asks), highlights it, prepares the rotation about it and, while a
// panel follows picks, moves the tool preview there. Also the pick mode of the menu, the shortest
// distance between two picked shapes and the narrowing of the work-edit panel's range after a
// zoom.
//
// Everything is computed from the view's stored matrices, so a pick can be checked without a
// window.

#include <functional>
#include <optional>
#include <string>

#include "geometry/Vec3.h"
#include "shell/view/KvView.h"

class KvDisplayState;
class KvParam;
class KvProject;
class KvSelect;
class KvTempGeom;
class KvToolDlg;
class KvZmap2;
class KvZmapMeshBuilder;
struct KvNCState;

// The panels that follow picks with the tool preview (the tool dialog, the display on/off
// panel); provided through the application context by the panels that exist.
class KvPickPanels {
public:
    virtual ~KvPickPanels() = default;
    // The tool dialog is the active panel, or the display on/off panel is active.
    virtual bool FollowsPicks() = 0;
    // The end of a picked move.
    virtual void SetToolPosition(const Vec3d& point) = 0;
    // A picked surface point and the surface's normal there.
    virtual void PlaceToolOnAxis(const Vec3d& point, const Vec3d& normal) = 0;
};

// The work-edit panel's display range; provided through the application context by the panel.
class KvZMapEditRange {
public:
    virtual ~KvZMapEditRange() = default;
    // Range option 0, the controls refreshed and the panel redrawn.
    virtual void ResetRange() = 0;
    // The range around the point, scaled by the factor, and the panel redrawn.
    virtual void SetDisplayRange(const Vec3d& centre, double factor) = 0;
};

// What the picks read and write.
struct VarnquilPickEnv {
    KvParam& settings;
    KvView& view;
    KvDisplayState& state;
    KvProject& project;
    KvNCState& nc;
    KvSelect& select;
    KvTempGeom& measure;
    // The meshes last built for the maps, and the maps: the work, the product and the work's
    // reverse side (the second map of the work's comparison mesh).
    const KvZmapMeshBuilder& meshes;
    const KvZmap2& work;
    const KvZmap2& product;
    const KvZmap2& reference;
    std::function<void(int pane, const std::string& text)> pane;
    std::function<void(const std::string& text)> clipboard;
    std::function<void()> redisplay;
    // The work-edit panel whose range follows the picks; none while there is no such panel.
    KvZMapEditRange* editRange = nullptr;
    // The tool window, whose preview counts in the shown box while it is shown; empty or none:
    // no preview.
    std::function<const KvToolDlg*()> toolWindow = {};
};

// The box of what is shown (the tool preview's box when it is shown and there is a tool window,
// the work display's box for the work or the product, the programs' boxes for the NC paths);
// none when nothing is.
std::optional<KvDisplayBounds> GetDisplayBounds(const KvDisplayState& state, KvProject& project,
                                                const KvToolDlg* tools = nullptr);

class VarnquilPick {
public:
    // Pick modes of the menu.
    enum Mode { kShapeInfo = 0, kViewPlane = 1, kPlaneXY = 2, kVertical = 3, kTwoShapes = 4 };
    // Kinds of PickPoint: the work surface only, or moves and then the shown surfaces.
    enum Kind { kWorkSurface = 2, kEverything = 3 };
    // Results of PickPoint.
    enum Result { kNothing = 0, kMove = 1, kSurface = 2 };
    // The pick radius in pixels.
    static constexpr double kRadiusPixels = 10.0;

    explicit VarnquilPick(VarnquilPickEnv env);

    // The panels that follow the picks: the dialog manager's, once it exists (null when it goes).
    void SetPanels(KvPickPanels* panels) { panels_ = panels; }
    // The work-edit panel whose range follows the zoom drags (none: no panel follows).
    void SetEditRange(KvZMapEditRange* range) { env_.editRange = range; }

    // -1 hides the measure line (the mode stays), 0 hides the highlight, others set the mode.
    void SetPickMode(int mode);
    int PickMode() const { return mode_; }

    // Picks at a point of the 3-D area; see Result.
    int PickPoint(int x, int y, int kind);
    // The shortest distance between the kept first pick and the current one as the measure
    // line; both picks are then forgotten.
    void MeasureBetweenPicks();
    // The picks of a project that is gone: the highlight and the measure line hidden, both
    // picks forgotten and status pane 0 emptied; the pick mode stays.
    void ForgetPicks();
    // After a zoom: the work-edit panel's range follows the picked point, or is reset when
    // nothing is picked or the view zoomed out.
    void RefreshZMapEditRange();

    // A move named from outside the view (a column of the load graph): block `index` of the
    // program in slot `slot` is shown as the picked move from the end of the block before (or
    // the slot's start position), its data go to the first pane (and with INFO-CLIP to the
    // clipboard), and the view is prepared to turn about it. The program is shown when it was
    // hidden. False, with nothing done, when there is no such block.
    bool MarkProgramLine(int slot, int index);
    // An error move of the error list: the segment is highlighted, the tool preview is
    // switched on, and the view is prepared to turn about the segment's end.
    void MarkSegment(const Vec3d& from, const Vec3d& to);

private:
    void CentreOnPick();

    bool PickMove(const Vec3d& point, const KvMatrix4& turn, double radius, std::string& text);
    bool PickSurface(const Vec3d& point, const KvMatrix4& turn, double radius, int kind,
                     std::string& text);

    VarnquilPickEnv env_;
    KvPickPanels* panels_ = nullptr;
    int mode_ = kShapeInfo;
};
