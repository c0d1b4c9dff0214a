/*
 * Turns a click, or a move named by its slot and block, into a highlighted pick, a status text and
 * a view ready to turn about it. PickPoint converts the screen point and a pixel radius into model
 * terms, then tries the moves first and the surfaces after them. A hit goes into the shared select
 * object, from which CentreOnPick reads the point back, so the pick has to be stored before the
 * view is centred. GetDisplayBounds supplies the box of what is shown for that centring.
 */
#include "shell/view/VarnquilPick.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "geometry/KvZmap2.h"
#include "geometry/KvZmapPolygon.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCState.h"
#include "project/KvProject.h"
#include "project/KvWorkData.h"
#include "shell/view/KvDisplayState.h"
#include "shell/view/KvSelect.h"
#include "shell/view/KvZmapMeshBuilder.h"
#include "tooling/KvToolDlg.h"

namespace {

// The work surface is picked with a fifth of the radius: its polygons lie close together, and a
// move beside it is meant more often than the surface under the move.
constexpr double kWorkRadiusShare = 0.2;
// Below this share of the zoom at the drag's start the view counts as zoomed out.
constexpr double kZoomedOutShare = 0.9;

// Output beyond 1023 bytes is cut. The arguments go straight to a C format, so a std::string has
// to be passed as c_str().
std::string Format(const char* format, auto... values) {
    char text[1024];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

std::optional<KvDisplayBounds> GetDisplayBounds(const KvDisplayState& state, KvProject& project,
                                                const KvToolDlg* tools) {
    // The box starts inverted, with the minimum above the maximum, so the first part merged sets
    // it outright and the rest can only widen it.
    std::array<double, 6> box{KvBase::kEmptyMin, KvBase::kEmptyMin, KvBase::kEmptyMin,
                              KvBase::kEmptyMax, KvBase::kEmptyMax, KvBase::kEmptyMax};
    if (tools && (state.flags & KvDisplayState::kToolPreview)) {
        // A preview without a tool has an empty box, which widens nothing.
        std::array<double, 6> preview{};
        tools->GetPreviewBounds(preview);
        for (int i = 0; i < 3; ++i) {
            box[i] = std::min(box[i], preview[i]);
            box[i + 3] = std::max(box[i + 3], preview[i + 3]);
        }
    }
    // The work's box also frames the product alone: both come from maps of the same grid.
    if (state.flags & (KvDisplayState::kWork | KvDisplayState::kProduct)) {
        project.WorkDisplay().MergeBoxInto(box);
    }
    if (state.flags & KvDisplayState::kNcPaths) {
        for (int i = 0; i < KvProject::kMaxProcesses; ++i) project.Process(i).MergeBoxInto(box);
    }
    // With nothing merged the x extent is not positive and there are no bounds; the negated
    // comparison rejects NaN as well.
    if (!(box[3] - box[0] > 0)) return std::nullopt;
    KvDisplayBounds bounds;
    // The size is the longest edge: a box from (0, 0, -20) to (100, 50, 0) gives the centre (50,
    // 25, -10) and the size 100.
    double size = 0;
    for (int i = 0; i < 3; ++i) {
        bounds.centre[i] = static_cast<float>((box[i] + box[i + 3]) / 2);
        size = std::max(size, box[i + 3] - box[i]);
    }
    bounds.size = size;
    return bounds;
}

VarnquilPick::VarnquilPick(VarnquilPickEnv env) : env_(std::move(env)) {}

void VarnquilPick::SetPickMode(int mode) {
    if (mode == -1) {
        env_.measure.SetVisible(0);
    } else {
        if (mode == kShapeInfo) env_.select.SetVisible(0);
        mode_ = mode;
    }
    // The frame is redrawn only for the two values that hide something; the other modes are just
    // stored.
    if (mode == -1 || mode == kShapeInfo) env_.redisplay();
}

bool VarnquilPick::PickMove(const Vec3d& point, const KvMatrix4& turn, double radius,
                            std::string& text) {
    const int programs = env_.state.Programs();
    KvPathPick pick;
    pick.point = point;
    pick.workOffset = env_.nc.workOffset;
    // The radius is the first distance to beat, so a move farther from the pointer than that is
    // not found.
    pick.best = radius;
    int slot = -1, index = -1;
    KvPathPick hit;
    for (int i = 0; i < KvProject::kMaxProcesses; ++i) {
        if (!env_.project.Process(i).IsVisible()) continue;
        env_.project.GetStartPosition(i, pick.start);
        for (KvNCData* program : {&env_.project.Process(i), &env_.project.Optimized(i)}) {
            const bool optimised = program != &env_.project.Process(i);
            if (!(programs & (optimised ? KvDisplayState::kOptimized : KvDisplayState::kOriginal)))
                continue;
            if (optimised && !program->IsValid()) continue;
            // Each search starts from the best distance so far: the nearest move of all wins.
            const int found = program->PickSegment(turn, pick);
            if (found >= 0) {
                slot = i;
                index = found;
                // Kept as a copy, because the loop goes on to change pick: the next visible slot
                // overwrites its start position.
                hit = pick;
            }
        }
    }
    if (slot < 0) return false;
    env_.select.SetPathPick(hit);
    const KvNCBlock& block = *hit.block;
    const auto& s = hit.segment;
    // Slot and block count from 0 inside and from 1 in the text: slot 0, index 4 reads 1:5.
    text = Format("データ %d:%d [%s]  ( %.4lf %.4lf %.4lf )->( %.4lf %.4lf %.4lf ) F%d %.3lfmm",
                  slot + 1, index + 1, block.text ? block.text : "", s[0], s[1], s[2], s[3], s[4],
                  s[5], static_cast<int>(block.feed), block.GetLength());
    if (panels_ && panels_->FollowsPicks()) panels_->SetToolPosition({s[3], s[4], s[5]});
    return true;
}

bool VarnquilPick::PickSurface(const Vec3d& point, const KvMatrix4& turn, double radius, int kind,
                               std::string& text) {
    const int flags = env_.state.flags;
    const KvZmap2* map = nullptr;
    const KvZmap2* second = nullptr;
    // The work comes before the product when both are shown, and kWorkSurface picks it even while
    // its display flag is off.
    if (kind == kWorkSurface || (flags & KvDisplayState::kWork)) {
        map = &env_.work;
        radius *= kWorkRadiusShare;
    } else if (flags & KvDisplayState::kProduct) {
        map = &env_.product;
    }
    const KvZmapPolygon* mesh = map ? env_.meshes.MeshOf(*map) : nullptr;
    if (!mesh) return false;
    if (map == &env_.work && mesh->IsCompare()) second = &env_.reference;
    double depth = radius;
    std::array<Vec3d, 3> triangle{};
    std::uint16_t code = 0;
    if (!mesh->Pick(second, turn, point, depth, triangle, code)) return false;

    env_.select.SetSurfacePick(triangle[0], triangle[1], triangle[2]);
    Vec3d picked{};
    env_.select.GetPickPoint(picked);
    std::array<Vec3d, 3> snapped{};
    double difference = 0;
    const int count = env_.product.SnapPoints(triangle, snapped, difference);
    const KvZmapHeader& h = env_.work.Header();
    // The product can be picked before the work has had a mesh; the pitch then reads 0.0000.
    const KvZmapPolygon* workMesh = env_.meshes.MeshOf(env_.work);
    const double meshPitch = workMesh ? workMesh->CellSize() : 0.0;
    if (count > 0) {
        text = Format(
            "ワーク [%d] ( %.4lf %.4lf %.4lf : 製品との差 %.4lf ) : ピッチ %.4f 元ピッチ %.4f",
            static_cast<int>(h.gridFileWord), picked[0], picked[1], picked[2], difference,
            meshPitch, static_cast<double>(h.pitchX));
    } else {
        text = Format("ワーク [%d] ( %.4lf %.4lf %.4lf ) : ピッチ %.4f 元ピッチ %.4f",
                      static_cast<int>(h.gridFileWord), picked[0], picked[1], picked[2], meshPitch,
                      static_cast<double>(h.pitchX));
    }
    if (panels_ && panels_->FollowsPicks()) {
        const std::array<double, 3> n = CalcTriangleNormal(triangle[0], triangle[1], triangle[2]);
        panels_->PlaceToolOnAxis(picked, {n[0], n[1], n[2]});
    }
    return true;
}

int VarnquilPick::PickPoint(int x, int y, int kind) {
    KvView& view = env_.view;
    const Vec3d point = view.ScreenToModel(x, y, KvView::kNoPlane);
    KvMatrix4 turn;
    KvMatrix4::Copy(turn, view.modelView);
    const double m = std::max(view.width, view.height);
    // The pixel radius as a model distance: an 800 x 600 view gives 2 * 10 / 800 * 1000 = 25,
    // divided by the projection scale, so at scale 2.5 it is 10. The longer side counts, and the
    // radius shrinks in the model as the scale grows.
    const double radius = 2.0 * kRadiusPixels / m * 1000.0 / view.ProjectionScale();

    std::string text;
    int result = kNothing;
    // Bit 0 asks for moves: kEverything (3) has it, kWorkSurface (2) does not. A move in reach
    // ends the search, even if a surface is nearer.
    if ((kind & 1) && PickMove(point, turn, radius, text)) {
        result = kMove;
    } else if (PickSurface(point, turn, radius, kind, text)) {
        result = kSurface;
    } else {
        env_.select.SetVisible(0);
        env_.pane(0, {});
    }
    // A miss leaves the text empty, so the clipboard keeps what it had.
    if (!text.empty()) {
        if (env_.settings.infoClip != 0) env_.clipboard(text);
        env_.pane(0, text);
    }
    CentreOnPick();
    return result;
}

void VarnquilPick::CentreOnPick() {
    Vec3d picked{};
    std::optional<Vec3f> centre;
    if (env_.select.GetPickPoint(picked)) {
        centre = Vec3f{static_cast<float>(picked[0]), static_cast<float>(picked[1]),
                       static_cast<float>(picked[2])};
    }
    env_.view.CenterViewOnPick(
        centre,
        GetDisplayBounds(env_.state, env_.project, env_.toolWindow ? env_.toolWindow() : nullptr));
    env_.redisplay();
}

bool VarnquilPick::MarkProgramLine(int slot, int index) {
    if (slot < 0 || slot >= KvProject::kMaxProcesses) return false;
    KvNCData& program = env_.project.Process(slot);
    if (index < 0 || index >= program.blockCount) return false;
    if (!program.IsVisible()) program.SetVisible(1);
    KvPathPick hit;
    env_.project.GetStartPosition(slot, hit.start);
    hit.workOffset = env_.nc.workOffset;
    // Ends placed as the display places them: programmed axes with the work offset, the others
    // where the program started.
    const auto endOf = [&](const KvNCBlock& block) {
        const KvSubSegment& last = block.GetSegment(-1);
        KvCoordPoint p = OffsetPosition(hit.workOffset, ToMillimetres(last.Point()));
        for (int axis = 0; axis < 3; ++axis) {
            // With axisMask 1 only X is programmed: X keeps the offset position, while Y and Z
            // become the segment's value plus the start position, without the work offset.
            if (!(block.axisMask & (1 << axis))) p[axis] = last.Point()[axis] + hit.start[axis];
        }
        return p;
    };
    const std::span<const KvNCBlock> blocks = program.UsedBlocks();
    const KvNCBlock& block = blocks[static_cast<std::size_t>(index)];
    const KvCoordPoint from =
        index > 0 ? endOf(blocks[static_cast<std::size_t>(index - 1)]) : hit.start;
    const KvCoordPoint to = endOf(block);
    hit.point = {to[0].mm, to[1].mm, to[2].mm};
    hit.segment = {from[0].mm, from[1].mm, from[2].mm, to[0].mm, to[1].mm, to[2].mm};
    hit.block = &block;
    env_.select.SetPathPick(hit);
    const auto& m = hit.segment;
    // The catalogue's word stands in for "データ" at the front.
    const std::string data = MsgText(MsgOf("GRAPH-DLG", "DATA"), "データ");
    const std::string text =
        Format("%s %d:%d [%s]  ( %.4lf %.4lf %.4lf )->( %.4lf %.4lf %.4lf ) F%d %.3lfmm",
               data.c_str(), slot + 1, index + 1, block.text ? block.text : "", m[0], m[1], m[2],
               m[3], m[4], m[5], static_cast<int>(block.feed), block.GetLength());
    if (env_.settings.infoClip != 0) env_.clipboard(text);
    env_.pane(0, text);
    CentreOnPick();
    return true;
}

void VarnquilPick::MarkSegment(const Vec3d& from, const Vec3d& to) {
    // Switched on before the view is centred, so the bounds and the redraw in CentreOnPick already
    // take the preview into account.
    env_.state.SetToolMode(KvDisplayState::kToolPreview, true);
    env_.select.SetSegmentPick(from, to);
    CentreOnPick();
}

void VarnquilPick::MeasureBetweenPicks() {
    std::array<Vec3d, 2> pair{};
    double distance = 0;
    if (env_.select.MinDistance(pair, distance)) {
        env_.measure.SetLine(pair[0], pair[1], env_.settings.infoColor);
    }
    // Forgotten even when no distance was found, so the next measurement starts with a fresh first
    // pick.
    env_.select.ResetPicks();
}

void VarnquilPick::ForgetPicks() {
    env_.select.ResetPicks();
    env_.measure.SetVisible(0);
    env_.pane(0, "");
    env_.redisplay();
}

void VarnquilPick::RefreshZMapEditRange() {
    const KvView& view = env_.view;
    // The zoom is a divisor below, so a value near zero ends the call here.
    if (env_.settings.autoZoom == 0 || view.zoom < 1e-10f) return;
    KvZMapEditRange* panel = env_.editRange;
    if (!panel) return;
    Vec3d picked{};
    // A drag that began at zoom 2 counts as zoomed out below 1.8; a smaller decrease still sets
    // the range.
    if (!env_.select.GetPickPoint(picked) || view.zoom < kZoomedOutShare * view.drag.zoomStart) {
        panel->ResetRange();
    } else {
        // The factor falls as the view zooms in: a default zoom of 1 and a zoom of 4 give 0.25.
        panel->SetDisplayRange(picked, view.defaultZoom / view.zoom);
    }
}
