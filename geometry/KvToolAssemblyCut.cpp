// Cutting and measuring one move with the tool assembly: the solids are swept into the
// assembly's tables and the kernel presses the tables into the Z-map. Runs for every move of
// every NC program: the tables are cleared, never freed, and everything else lives on the
// stack.

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <optional>
#include <type_traits>
#include <utility>

#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"

namespace {

// A move with less XY travel than this (|dx| + |dy|) is vertical: the solids are placed at its
// end instead of being swept.
constexpr float kVerticalTravel = 0.001f;
// A move steeper than this (XY length over height change, about 75 degrees) is measured as a
// plunge.
constexpr double kPlungeSlope = 0.268;
constexpr double kNoLength = 1e-6;
constexpr float kNoVolume = 1e-6f;
// Whether a move has no XY travel to speak of: its solids are placed at its end.
bool Vertical(const Vec3f& start, const Vec3f& end) {
    return std::fabs(end[0] - start[0]) + std::fabs(end[1] - start[1]) <= kVerticalTravel;
}
// An axis that moves less than this in a rapid with independent axes does not make a dog-leg.
constexpr float kStillAxis = 0.001f;
constexpr std::uint32_t kPartBits = 0xFFFF0000u;

// What a contact of the holder, clearance or body adds to the flag word: the part bits of the
// triangles that touched, or the plain holder bit when they carry none.
std::uint32_t ContactFlags(std::uint32_t kernelFlags) {
    const std::uint32_t parts = kernelFlags & kPartBits;
    return parts != 0 ? parts : KvToolAssembly::kFlagHolderTouch;
}

// The scan limit of the tool's sweep: the top of the map, raised by the magnitude of a
// negative tolerance (which also counts cells lying that far below the tool).
float ToolLimit(float maxZ, float tolerance) {
    return tolerance < 0 ? maxZ + std::fabs(tolerance) : maxZ;
}

Vec3f ToFloat(const Vec3d& p) {
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

// The grid cells from trunc((low - origin) / pitch) (at least 0) up to, not including,
// min(count, trunc((high - origin) / pitch + 0.5)).
struct CellRange {
    int first;
    int end;
};

// Vertices are placed in float, and a swept edge's far end is the vertex moved by the move
// and then placed: allowance for the rounding.
constexpr double kPlacedRounding = 1e-3;

// The lowest point the solid's vertices reach along the move (a little below it).
double LowestAlong(const KvPolyTool& solid, const Vec3f& start, const Vec3f& end) {
    return std::min(start[2], end[2]) + static_cast<double>(solid.VertexReach().low) -
           kPlacedRounding;
}

// True when every vertex of the solid stays at or above the limit along the move.
bool StaysAbove(const KvPolyTool& solid, const Vec3f& start, const Vec3f& end, float limit) {
    return KvToolAssembly::Shortcuts() && LowestAlong(solid, start, end) >= limit;
}

// An upper bound of the map's cells that the solid's vertices can reach over along the move,
// from the tiles as they stand (none is read again).
float HighestUnder(KvZmap2& map, const KvPolyTool& solid, const Vec3f& start, const Vec3f& end) {
    const KvPolyTool::Reach& reach = solid.VertexReach();
    return map.HighestInBox(std::min(start[0], end[0]) + reach.minX,
                            std::min(start[1], end[1]) + reach.minY,
                            std::max(start[0], end[0]) + reach.maxX,
                            std::max(start[1], end[1]) + reach.maxY, map.GetMaxZ());
}

// A stick-out probe counts a cell only when it lies more than this above the surface pressed
// in (the kernel's least tolerance, less the rounding of adding it in double).
constexpr double kProbeTolerance = static_cast<double>(1e-4f) - 1e-9;
// The slope (dz over the distance in XY) up to which a probe's triangle is left out when it
// reaches no cell above the ramp of the solid's profile; a steeper one (a wall, or an edge
// swept nearly along itself) is always pressed in.
constexpr double kSteepSlope = 16.0;

// Whether the upright solid, raised by the stick-out and swept along the move as
// StickOutVolume sweeps it, meets no cell at all, from the solid's radial lower profile: every
// triangle of the sweep comes from a face or an edge of the solid placed along the move, so it
// lies within the face's reach of the move's XY segment, and the kernel compares the cells
// under it with a surface never below its lowest vertex, so never below the face's. Cells no
// higher than the profile allows at their distance are then never counted. No cell in the
// solid's reach stands above top.
bool FloorProvesClear(const KvPolyTool& solid, double stickOut, KvZmap2& map, const Vec3f& start,
                      const Vec3f& end, float top, std::vector<KvZmap2::FloorStep>& floor,
                      KvZmap2::CellsAbove& above) {
    above.complete = false;
    if (!KvToolAssembly::Shortcuts()) return false;
    const KvPolyTool::RadialProfile& profile = solid.LowerProfile();
    if (profile.steps.empty()) return false;
    // Raised along Z only: the move's XY stays as it is.
    const auto fromZ = static_cast<float>(start[2] + stickOut);
    const auto toZ = static_cast<float>(end[2] + stickOut);
    // The sweep places each vertex by float additions (a swept edge's far end after adding
    // the move): a few roundings of the largest coordinate involved at most.
    const double e = profile.extent;
    const double zRounding = kPlacedRounding + (e + std::fabs(fromZ) + std::fabs(toZ)) * 0x1p-20;
    const double xyRounding = (e + std::max({std::fabs(start[0]), std::fabs(start[1]),
                                             std::fabs(end[0]), std::fabs(end[1])})) *
                              0x1p-20;
    const double low = std::min(fromZ, toZ) - zRounding + kProbeTolerance;
    floor.clear();
    // No cell in reach stands above top: a step at or above it holds anyway, and so do those
    // beyond it.
    for (const KvPolyTool::RadialStep& step : profile.steps) {
        if (low + step.z >= top) break;
        floor.push_back({step.radius + xyRounding, low + step.z});
    }
    if (map.NoCellAboveFloor(start[0], start[1], end[0], end[1], floor)) return true;
    if (profile.ramp.empty() || !map.HasGrid()) return false;
    // The cells above the steps, held to the ramp instead, for the triangles no steeper than
    // kSteepSlope: the kernel takes such a triangle's cells on its plane, within the rounding
    // of its steps along the edges and rows, a few units in the last place of the heights per
    // row or column (as RowEndsMargin allows), taken twice over.
    const KvZmapHeader& h = map.Header();
    const KvPolyTool::Reach& reach = solid.VertexReach();
    const double columns =
        (reach.maxX - reach.minX + std::fabs(end[0] - start[0])) / h.pitchX + 2.0;
    const double rows = (reach.maxY - reach.minY + std::fabs(end[1] - start[1])) / h.pitchY + 2.0;
    const double heights =
        std::max(std::fabs(fromZ), std::fabs(toZ)) + 3.0 * e + std::fabs(toZ - fromZ);
    const double base = low - 2.0 * (rows + columns + 8.0) * heights * 0x1p-20;
    // Rings of the ramp: a cell beyond one ring is held to the ramp where the ring ends (the
    // ramp never falls), its distance taken short by the rounding of the placed vertices.
    // Rings of one height are one; the floor takes so many steps at most.
    constexpr double kRampStep = KvPolyTool::RadialProfile::kRampStep;
    const double beyondTop = top + kSteepSlope * 1.5 * std::max(h.pitchX, h.pitchY);
    for (double ring = 0.25; ring <= 4.0; ring *= 2.0) {
        floor.clear();
        double inner = 0.0;
        for (;;) {
            const double at = std::max(0.0, inner - xyRounding - 1e-6);
            const auto j = static_cast<std::size_t>(at / kRampStep);
            if (j >= profile.ramp.size()) break;  // no face reaches beyond
            const double z = base + profile.ramp[j];
            if (z >= beyondTop) break;  // no cell in reach stands that high
            if (!floor.empty() && floor.back().z == z) {
                floor.back().radius = inner + ring;
            } else {
                floor.push_back({inner + ring, z});
            }
            inner += ring;
        }
        if (floor.size() <= KvZmap2::kMaxFloorSteps) {
            map.ListCellsAboveFloor(start[0], start[1], end[0], end[1], floor, kSteepSlope, above);
            return false;
        }
    }
    return false;
}

CellRange RangeOf(float low, float high, float origin, float pitch, int count) {
    auto clampIndex = [count](double v) {
        if (!(v > 0)) return 0;
        return v < count ? static_cast<int>(v) : count;
    };
    return {clampIndex((low - origin) / pitch), clampIndex((high - origin) / pitch + 0.5)};
}

}  // namespace

std::uint32_t KvToolAssembly::PressHolder(KvZmap2& map, const KvPolFile& table, std::uint32_t code,
                                          int holderMode, float* holderDepthOut, float depthFloor,
                                          float& volume) {
    std::uint32_t flags = 0;
    volume = map.CutTriangles(table, code, holderMode, 0.0f, holderDepthOut, &flags, nullptr,
                              nullptr, nullptr, depthFloor);
    return flags;
}

KvToolAssembly::MoveResult KvToolAssembly::CutMove(KvZmap2& map, const MoveRequest& request,
                                                   const Vec3f& start, const Vec3f& end) {
    MoveResult result;
    if (!tool_) return result;  // an unknown tool type has nothing to cut with
    if (request.moveMode == kMoveRapidAxes) return CheckRapidAxes(map, request, start, end);
    const bool cutting = request.moveMode == kMoveCut;  // any other mode is a straight rapid
    const std::uint32_t cutCode = request.cutCode;
    const bool holderChecks = request.holderMode != kHolderChecksOff;
    const int holderMode = holderChecks ? request.holderMode : 0;
    float* const holderDepthOut = request.measureHolderDepth ? &result.holderDepth : nullptr;
    const float floor = request.holderDepthFloor;

    // 1. Sweep the solids into the tables.
    toolTable_.Clear();
    holderTable_.Clear();
    bodyTable_.Clear();
    const float maxZ = map.GetMaxZ();
    float toolLimit = ToolLimit(maxZ, request.tolerance);
    float holderLimit = maxZ;
    if (holderDepthOut && holderMode != 0) {
        holderLimit = maxZ + holderMargin_;
        toolLimit = std::max(toolLimit, holderLimit);
    }
    const bool neck = tool_->HasNeck();
    bool plunge = false;
    if (Vertical(start, end)) {
        if (!(end[2] < start[2])) return result;  // straight up or standing: nothing to meet
        tool_->SweepPlunge(toolTable_, end, toolLimit, false);
        bool bodyPlaced = false;
        if (holderChecks) {
            if (cutCode == 0) {
                clearance_->SweepPlunge(holderTable_, end, holderLimit, true);
            } else {
                if (holder_) holder_->SweepPlunge(holderTable_, end, holderLimit, false);
                if (neck && body_) {
                    body_->SweepPlunge(bodyTable_, end, holderLimit, false);
                    bodyPlaced = true;
                }
            }
        }
        plunge = !bodyPlaced;
    } else {
        // A classed cut reports no depth, only what it removed and touched: the part of the
        // tool above every cell it passes over finds nothing there and need not be swept.
        if (cutting && KvToolAssembly::Shortcuts() && ClassedLength(request, start, end) > 0) {
            toolLimit = std::min(
                toolLimit, ToolLimit(HighestUnder(map, *tool_, start, end), request.tolerance));
        }
        SweepBelow(*tool_, toolTable_, start, end, toolLimit);
        if (holderChecks) {
            if (cutCode == 0) {
                // The whole clearance solid goes to the table; a kernel mode that passes over
                // triangles at or above the top of the map leaves one above it untouched.
                const bool bounded =
                    holderMode == KvZmap2::kCutNormal || holderMode == KvZmap2::kCutExactTolerance;
                if (!(bounded &&
                      StaysAbove(*clearance_, start, end, std::max(holderLimit, maxZ)))) {
                    clearance_->Sweep(holderTable_, start, end, holderLimit, true);
                }
            } else if (holder_) {
                SweepBelow(*holder_, holderTable_, start, end, holderLimit);
            }
        }
    }

    // 2. How far the tool must stick out of the holder part and the taper.
    if (cutting && ZmapCode::CutRecodes(cutCode)) FindStickOuts(map, start, end);

    // 3. The holder (or the body placed at the end) against the work; the holder's cells are
    // marked, never lowered.
    const std::uint32_t holderCode = cutCode != 0 ? cutCode | ZmapCode::kHolderMark : 0;
    if (!plunge && holder_ && holderChecks) {
        const bool body = bodyTable_.HasData();
        if (body) plunge = true;
        float volume;
        const std::uint32_t local = PressHolder(map, body ? bodyTable_ : holderTable_, holderCode,
                                                holderMode, holderDepthOut, floor, volume);
        if (volume > 0) result.flags = ContactFlags(local);
    }

    // 4. The tool itself.
    if (cutting) {
        CutWithTool(map, request, holderMode, start, end, result);
    } else {
        // A rapid move marks what it touches and reports the touch; its volume is no cut.
        const std::uint32_t rapidCode = cutCode != 0 ? cutCode | ZmapCode::kRapidMark : 0;
        const float volume = map.CutTriangles(toolTable_, rapidCode, KvZmap2::kCutNormal, 0.0f,
                                              &result.depth, nullptr, nullptr, nullptr, nullptr);
        if (volume > 0) result.flags |= kFlagRapidTouch;
        result.clearUnderTool = !(volume > 0);
    }

    // 5. Plunges and insert cutters: the holder, and the body placed at the end.
    if ((neck || plunge) && holder_ && holderChecks) {
        std::uint32_t local = 0;
        float volume;
        local |=
            PressHolder(map, holderTable_, holderCode, holderMode, holderDepthOut, floor, volume);
        float sum = volume;
        if (neck && body_ && !bodyTable_.HasData()) {
            body_->SweepPlunge(bodyTable_, end, holderLimit, false);
            float bodyDepth;
            local |= PressHolder(map, bodyTable_, holderCode, holderMode,
                                 holderDepthOut ? &bodyDepth : nullptr, floor, volume);
            // The holder's depth stands unless the body reached deeper.
            if (holderDepthOut && bodyDepth > *holderDepthOut) *holderDepthOut = bodyDepth;
            sum += volume;
        }
        if (sum > 0) result.flags |= ContactFlags(local);
    }
    return result;
}

double KvToolAssembly::ClassedLength(const MoveRequest& request, const Vec3f& start,
                                     const Vec3f& end) {
    const float dx = end[0] - start[0];
    const float dy = end[1] - start[1];
    const float dz = end[2] - start[2];
    const double length = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    if (!request.classify || (std::fabs(dz) > 1e-6 && length / std::fabs(dz) < kPlungeSlope)) {
        return 0.0;
    }
    return length >= kNoLength ? length : 0.0;
}

void KvToolAssembly::ClassedStats(const MoveRequest& request, const Vec3f& start, const Vec3f& end,
                                  double length, KvCutStats& stats) const {
    const float dx = end[0] - start[0];
    const float dy = end[1] - start[1];
    stats[KvCutStats::kStartX] = start[0];
    stats[KvCutStats::kStartY] = start[1];
    stats[KvCutStats::kDirX] = static_cast<float>(dx / length);
    stats[KvCutStats::kDirY] = static_cast<float>(dy / length);
    stats[KvCutStats::kHalfBand] = static_cast<float>(tool_->Radius() / 2.0);
    stats.layersWanted = request.statsWanted;
    if (request.statsWanted) {
        stats[KvCutStats::kCallerValue] = request.layerValue0;
        stats[KvCutStats::kLayerThickness] = request.layerValue1;
    }
}

void KvToolAssembly::TakeClassedCut(const KvCutStats& stats, const MoveRequest& request,
                                    std::uint32_t flags, std::int32_t contact, MoveResult& result) {
    const float half = result.volume / 2.0f;
    if (result.volume <= kNoVolume || stats[KvCutStats::kRightVolume] >= half) {
        result.cutClass = kClassRight;
    } else if (stats[KvCutStats::kLeftVolume] >= half) {
        result.cutClass = kClassLeft;
    } else {
        result.cutClass = kClassCentre;
    }
    if (request.statsWanted) {
        std::copy_n(&stats.values[KvCutStats::kFirstLayer], kLayerStatsSize, result.layers.begin());
    } else {
        result.layers[kLayerStatsSize - 1] = stats[KvCutStats::kMaxDepth];
    }
    TakeTouches(flags, contact, result);
}

void KvToolAssembly::CutWithTool(KvZmap2& map, const MoveRequest& request, int holderMode,
                                 const Vec3f& start, const Vec3f& end, MoveResult& result) {
    const double length = ClassedLength(request, start, end);
    std::uint32_t local = 0;
    std::int32_t contact = 0;
    if (length >= kNoLength) {
        KvCutStats stats;
        ClassedStats(request, start, end, length, stats);
        if (KvToolAssembly::Shortcuts()) ScreenToolTable(map, request.tolerance, start, end);
        // A classed move's largest depth comes with the statistics: the kernel need not look
        // for the depth, and passes over what lies above the material.
        result.volume =
            map.CutTriangles(toolTable_, request.cutCode, KvZmap2::kCutNormal, request.tolerance,
                             nullptr, &local, &stats, &contact, &result.hardCount);
        TakeClassedCut(stats, request, local, contact, result);
        return;
    }
    float depth;
    result.volume = map.CutTriangles(toolTable_, request.cutCode, holderMode, request.tolerance,
                                     &depth, &local, nullptr, &contact, &result.hardCount);
    result.cutClass = kClassPlunge;
    result.depth = depth;
    TakeTouches(local, contact, result);
}

void KvToolAssembly::TakeTouches(std::uint32_t flags, std::int32_t contact, MoveResult& result) {
    result.flags |= flags;
    if (contact == 1) result.cutClass |= kClassContact;
    // A fixture is marked, never cut away: it still stands where the tool touched it.
    result.clearUnderTool = (flags & KvZmap2::kFlagJigTouched) == 0;
}

KvToolAssembly::ToolMove KvToolAssembly::ToolMoveOf(const MoveRequest& request, const Vec3f& start,
                                                    const Vec3f& end) {
    if (Vertical(start, end)) return end[2] < start[2] ? ToolMove::kPlunge : ToolMove::kNothing;
    return ClassedLength(request, start, end) >= kNoLength ? ToolMove::kClassed : ToolMove::kPlunge;
}

bool KvToolAssembly::CutsInBands(const MoveRequest& request) const {
    return tool_ && !holder_ && !body_ && !holderPart_ && !taper_ && request.moveMode == kMoveCut &&
           KvToolAssembly::Shortcuts();
}

bool KvToolAssembly::ToolAloneCuts(KvZmap2& map, const MoveRequest& request, const Vec3f& start,
                                   const Vec3f& end) {
    if (!tool_ || request.moveMode != kMoveCut || request.cutCode == 0 || tool_->HasNeck() ||
        body_) {
        return false;
    }
    if (request.holderMode == kHolderChecksOff || !holder_) return true;
    // Other holder modes raise the tool's sweep by the holder's margin.
    if (request.holderMode != 0) return false;
    // The holder swept as CutMove sweeps it, and pressed in without marking anything.
    const float maxZ = map.GetMaxZ();
    holderTable_.Clear();
    if (Vertical(start, end)) {
        if (!(end[2] < start[2])) return true;
        holder_->SweepPlunge(holderTable_, end, maxZ, false);
    } else {
        SweepBelow(*holder_, holderTable_, start, end, maxZ);
    }
    if (!holderTable_.HasData()) return true;
    // Measured, so that no cell is marked, each triangle once: those that give a cut its holder
    // depth for their touch and depth, the clearance solid's (which touch and mark in a cut but
    // leave its depth alone) for their touch.
    proofTable_.Clear();
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < holderTable_.Count(); ++i) {
        const KvPolTriangle t = holderTable_.Record(i);
        if (KvZmap2::RaisesCutDepth(static_cast<std::uint32_t>(t.attribute))) {
            holderTable_.Record(kept++) = t;
        } else if (KvPolTriangle* record = proofTable_.AppendRecord()) {
            *record = t;
        } else {
            return false;  // no memory to tell
        }
    }
    holderTable_.KeepFirst(kept);
    const float floor = request.holderDepthFloor;
    float volume = 0.0f;
    float depth = kNoDepth;
    if (kept > 0 && (PressHolder(map, holderTable_, 0, 0, &depth, floor, volume) != 0 ||
                     volume > 0 || depth > floor)) {
        return false;
    }
    return !proofTable_.HasData() ||
           (PressHolder(map, proofTable_, 0, 0, nullptr, floor, volume) == 0 && !(volume > 0));
}

bool KvToolAssembly::CutToolInBand(KvZmap2& map, const MoveRequest& request, const Vec3f& start,
                                   const Vec3f& end, KvZmap2::BandCut& band, float highest) {
    if (!CutsInBands(request)) return false;
    toolTable_.Clear();
    // Every band sweeps the same table, below the same limit rather than below the highest
    // cell under the move, which would read every band's cells: the bands then name its
    // triangles alike. The whole cut's own table is this one less triangles that lie above
    // every cell and count nothing. Each band then leaves out what lies above its own rows.
    const float maxZ = map.GetMaxZ();
    const int holderMode = request.holderMode != kHolderChecksOff ? request.holderMode : 0;
    float toolLimit = ToolLimit(maxZ, request.tolerance);
    if (request.measureHolderDepth && holderMode != 0) {
        toolLimit = std::max(toolLimit, maxZ + holderMargin_);
    }
    const ToolMove kind = ToolMoveOf(request, start, end);
    if (kind == ToolMove::kNothing) {
        // Straight up: the share of a move that meets nothing.
        band.places.clear();
        map.CutTrianglesInBand(toolTable_, request.cutCode, KvZmap2::kCutNormal, request.tolerance,
                               false, false, KvZmap2::kNoDepthFloor, band);
        return true;
    }
    if (kind == ToolMove::kPlunge) {
        // A plunge reports the depth it reached, or how far it stayed above the material: the
        // whole table, as the whole cut sweeps it, unscreened.
        if (Vertical(start, end)) {
            tool_->SweepPlunge(toolTable_, end, toolLimit, false);
        } else {
            SweepBelow(*tool_, toolTable_, start, end, toolLimit);
        }
        band.places.clear();
        map.CutTrianglesInBand(toolTable_, request.cutCode, holderMode, request.tolerance, true,
                               true, KvZmap2::kNoDepthFloor, band);
        return true;
    }
    if (highest < maxZ) toolLimit = std::min(toolLimit, ToolLimit(highest, request.tolerance));
    SweepBelow(*tool_, toolTable_, start, end, toolLimit);
    band.places.resize(static_cast<std::size_t>(toolTable_.Count()));
    std::iota(band.places.begin(), band.places.end(), 0);
    DropClearTriangles(map, request.tolerance, start, end, band.firstRow, band.lastRow,
                       &band.places);
    map.CutTrianglesInBand(toolTable_, request.cutCode, KvZmap2::kCutNormal, request.tolerance,
                           false, true, KvZmap2::kNoDepthFloor, band);
    return true;
}

KvToolAssembly::MoveResult KvToolAssembly::MergeToolCuts(
    const KvZmap2& map, const MoveRequest& request, const Vec3f& start, const Vec3f& end,
    std::span<const KvZmap2::BandCut> bands) const {
    MoveResult result;
    std::uint32_t flags = 0;
    std::int32_t contact = 0;
    switch (ToolMoveOf(request, start, end)) {
        case ToolMove::kNothing:
            break;
        case ToolMove::kPlunge: {
            float depth = 0.0f;
            result.volume =
                map.MergeBandCuts(bands, &depth, &flags, nullptr, &contact, &result.hardCount);
            result.cutClass = kClassPlunge;
            result.depth = depth;
            TakeTouches(flags, contact, result);
            break;
        }
        case ToolMove::kClassed: {
            KvCutStats stats;
            ClassedStats(request, start, end, ClassedLength(request, start, end), stats);
            result.volume =
                map.MergeBandCuts(bands, nullptr, &flags, &stats, &contact, &result.hardCount);
            TakeClassedCut(stats, request, flags, contact, result);
            break;
        }
    }
    return result;
}

void CellBlockTops::Take(const KvZmap2& map, int x0, int y0, int x1, int y1) {
    x0_ = x0;
    y0_ = y0;
    x1_ = x1;
    y1_ = y1;
    const int width = x1 - x0 + 1;
    rowBlocks_ = ((width - 1) >> kShift) + 1;
    const int blockRows = ((y1 - y0) >> kShift) + 1;
    tops_.resize(static_cast<std::size_t>(rowBlocks_) * blockRows);
    top_ = -INFINITY;
    columns_.resize(static_cast<std::size_t>(rowBlocks_) << kShift);
    const float* heights = map.Heights().data();
    float* columns = columns_.data();
    for (int by = 0; by < blockRows; ++by) {
        std::fill_n(columns, width, -INFINITY);
        const int rowEnd = std::min(y1, y0 + ((by + 1) << kShift) - 1);
        for (int iy = y0 + (by << kShift); iy <= rowEnd; ++iy) {
            // Column by column, without a chain from one to the next: vector compares. A cell
            // that is not a number is never above anything, and is passed over.
            const float* cells = heights + map.Index(x0, iy);
            for (int i = 0; i < width; ++i) columns[i] = std::max(columns[i], cells[i]);
        }
        // The columns beyond the rectangle in the last block stay at minus infinity.
        std::fill(columns + width, columns + (rowBlocks_ << kShift), -INFINITY);
        float* tops = tops_.data() + static_cast<std::ptrdiff_t>(by) * rowBlocks_;
        // Blocks of 4 x 4 cells: measured against 2 x 2 and 8 x 8, the finer screen costs more
        // than it leaves out, and the coarser leaves out too little.
        static_assert(kShift == 2, "a block's top is taken over four columns");
        for (int b = 0; b < rowBlocks_; ++b) {
            const float* c = columns + (b << kShift);
            tops[b] = std::max(std::max(c[0], c[1]), std::max(c[2], c[3]));
            top_ = std::max(top_, tops[b]);
        }
    }
}

namespace {

// The kernel takes the cell centres a twentieth of a cell beyond a triangle, and the ends of
// its rows drift from the edges by the rounding of its steps: it reaches no cell beyond this.
constexpr float kCellReach = 1.1f;
// Grid coordinates (in cells) within which that drift and the rounding of the coordinates in
// float stay far below kCellReach.
constexpr float kNearCells = 65536.0f;
// Below the tolerance (or the surface) by this much a cell is surely not counted.
constexpr double kClearMargin = 1e-5;
// How far beyond a triangle the kernel takes cell centres, with room for the rounding of the
// coordinates in cells.
constexpr double kScanReach = 0.1;

// The least and the greatest of a triangle's three coordinates on an axis, the first of equal
// ones as std::min and std::max of a list give them, in two compares each.
float LeastOf(const KvPolTriangle& t, int axis) {
    return std::min(std::min(t.p0[axis], t.p1[axis]), t.p2[axis]);
}
float GreatestOf(const KvPolTriangle& t, int axis) {
    return std::max(std::max(t.p0[axis], t.p1[axis]), t.p2[axis]);
}

// The first and last cell a coordinate (in cells) can reach, rounded outwards.
int FirstReached(float c) {
    return static_cast<int>(c - kCellReach + kNearCells) - static_cast<int>(kNearCells);
}
int LastReached(float c) {
    return static_cast<int>(c + kCellReach + kNearCells) - static_cast<int>(kNearCells) + 1;
}

// The rectangle (in cells) under the triangles within a box (in mm), when kCellReach covers the
// kernel's drift over it: none for a box that is not finite or lies too far out.
struct TableCells {
    float u0, u1, v0, v1;
};
std::optional<TableCells> CellsOfBox(float lowX, float lowY, float highX, float highY,
                                     const KvZmapHeader& h) {
    const float scaleX = 1.0f / h.pitchX, scaleY = 1.0f / h.pitchY;
    const TableCells cells{(lowX - h.originX) * scaleX, (highX - h.originX) * scaleX,
                           (lowY - h.originY) * scaleY, (highY - h.originY) * scaleY};
    constexpr float kNear = kNearCells / 2;
    if (!(cells.u0 > -kNear && cells.u1 < kNear && cells.v0 > -kNear && cells.v1 < kNear)) {
        return std::nullopt;
    }
    // The kernel's rows drift by a unit in the last place of the largest coordinate per row at
    // most: a table too long for kCellReach to cover that has none.
    const double largest = std::max({-cells.u0, cells.u1, -cells.v0, cells.v1, 1.0f});
    if (kScanReach + (cells.v1 - cells.v0 + 2.0) * largest * 0x1p-22 >= kCellReach - 0.05) {
        return std::nullopt;
    }
    return cells;
}

// The rectangle under a table of triangles: none for a table whose corners are not finite.
std::optional<TableCells> CellsUnder(const KvPolTriangle* records, std::int32_t n,
                                     const KvZmapHeader& h) {
    float lowX = INFINITY, lowY = INFINITY, highX = -INFINITY, highY = -INFINITY;
    for (std::int32_t i = 0; i < n; ++i) {
        const KvPolTriangle& t = records[i];
        const float sum =
            t.p0[0] + t.p0[1] + t.p0[2] + t.p1[0] + t.p1[1] + t.p1[2] + t.p2[0] + t.p2[1] + t.p2[2];
        if (!std::isfinite(sum)) return std::nullopt;
        lowX = std::min(lowX, LeastOf(t, 0));
        highX = std::max(highX, GreatestOf(t, 0));
        lowY = std::min(lowY, LeastOf(t, 1));
        highY = std::max(highY, GreatestOf(t, 1));
    }
    return CellsOfBox(lowX, lowY, highX, highY, h);
}

// A rectangle holding that of every table a sweep of a solid with this reach along the move
// can write, told without reading the table: each vertex is placed within the solid's reach
// about the move's ends, up to a rounding far below a cell, which kCellReach covers. None for
// ends whose placed corners could fail to be finite.
std::optional<TableCells> CellsUnderSweep(const KvPolyTool::Reach& reach, const Vec3f& start,
                                          const Vec3f& end, const KvZmapHeader& h) {
    constexpr float kFarHeight = 1e30f;
    if (!(std::fabs(start[2]) < kFarHeight && std::fabs(end[2]) < kFarHeight)) return std::nullopt;
    return CellsOfBox(
        std::min(start[0], end[0]) + reach.minX, std::min(start[1], end[1]) + reach.minY,
        std::max(start[0], end[0]) + reach.maxX, std::max(start[1], end[1]) + reach.maxY, h);
}

}  // namespace

void KvToolAssembly::KeepTrianglesNear(const KvZmap2& map, KvPolFile& table,
                                       std::span<const std::array<int, 2>> cells,
                                       double slopeLimit) {
    const std::int32_t n = table.Count();
    if (n == 0 || n > KvPolFile::kBlockRecords || !map.HasGrid()) return;
    KvPolTriangle* records = table.FirstBlock();
    const KvZmapHeader& h = map.Header();
    const float scaleX = 1.0f / h.pitchX, scaleY = 1.0f / h.pitchY;
    // Without a rectangle under the table (corners not finite, or too far out) it stays as it is.
    if (!CellsUnder(records, n, h)) return;
    // The rectangle of the listed cells: most triangles lie clear of it.
    int cellX0 = INT_MAX, cellY0 = INT_MAX, cellX1 = INT_MIN, cellY1 = INT_MIN;
    for (const std::array<int, 2>& c : cells) {
        cellX0 = std::min(cellX0, c[0]);
        cellX1 = std::max(cellX1, c[0]);
        cellY0 = std::min(cellY0, c[1]);
        cellY1 = std::max(cellY1, c[1]);
    }
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const KvPolTriangle& t = records[i];
        // The plane's slope from its normal, with room for the rounding of its sums.
        const Vec3d normal = t.CornerNormal();
        const double limit = slopeLimit * normal[2];
        const bool steep =
            !((normal[0] * normal[0] + normal[1] * normal[1]) * (1.0 + 1e-6) <= limit * limit);
        bool keep = steep;
        if (!keep && !cells.empty()) {
            const int x0 = FirstReached((LeastOf(t, 0) - h.originX) * scaleX);
            const int x1 = LastReached((GreatestOf(t, 0) - h.originX) * scaleX);
            const int y0 = FirstReached((LeastOf(t, 1) - h.originY) * scaleY);
            const int y1 = LastReached((GreatestOf(t, 1) - h.originY) * scaleY);
            keep = x0 <= cellX1 && x1 >= cellX0 && y0 <= cellY1 && y1 >= cellY0 &&
                   std::any_of(cells.begin(), cells.end(), [&](const std::array<int, 2>& c) {
                       return c[0] >= x0 && c[0] <= x1 && c[1] >= y0 && c[1] <= y1;
                   });
        }
        if (!keep) continue;
        if (kept != i) records[kept] = t;
        ++kept;
    }
    table.KeepFirst(kept);
}

namespace {

// Whether a table of n triangles can be screened against the map: one block of them, over a
// grid.
bool Screenable(std::int32_t n, const KvZmap2& map) {
    return n > 0 && n <= KvPolFile::kBlockRecords && map.HasGrid();
}

}  // namespace

void KvToolAssembly::DropClearTriangles(const KvZmap2& map, float tolerance, const Vec3f& start,
                                        const Vec3f& end, int firstRow, int lastRow,
                                        std::vector<std::int32_t>* places) {
    const std::int32_t n = toolTable_.Count();
    if (!Screenable(n, map)) return;
    KvPolTriangle* records = toolTable_.FirstBlock();
    const KvZmapHeader& h = map.Header();
    const float scaleX = 1.0f / h.pitchX, scaleY = 1.0f / h.pitchY;
    // A rectangle under the whole table, told from the tool's reach: a small tool's table holds
    // a hundred triangles a move, and reading them all for the rectangle cost a sixth of the
    // screen. Without one the table stays as it is.
    const std::optional<TableCells> under = CellsUnderSweep(tool_->VertexReach(), start, end, h);
    if (!under) return;
    const int x0 = std::max(0, FirstReached(under->u0));
    const int x1 = std::min(h.nx - 1, LastReached(under->u1));
    const int gridY0 = std::max(0, FirstReached(under->v0));
    const int gridY1 = std::min(h.ny - 1, LastReached(under->v1));
    if (x0 > x1 || gridY0 > gridY1) return;
    const int y0 = std::max(gridY0, firstRow);
    const int y1 = std::min(gridY1, lastRow);
    if (y0 > y1) {
        // None of the rows asked about lies under the table: it meets nothing there.
        toolTable_.KeepFirst(0);
        toolTable_.MarkScreened();
        if (places) places->clear();
        return;
    }
    blockTops_.Take(map, x0, y0, x1, y1);
    // A cell counts when it lies more than the tolerance (at most 0 here: the kernel's own
    // is positive unless the move asks for a negative one) above the surface, which is never
    // below the triangle's lowest corner.
    const double counted = std::min(0.0, static_cast<double>(tolerance)) - kClearMargin;
    // The loop without places when there are none: the run's own screen pays nothing for them.
    auto keep = [&](auto withPlaces) {
        std::int32_t kept = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            const KvPolTriangle& t = records[i];
            const float a0 = (LeastOf(t, 0) - h.originX) * scaleX;
            const float a1 = (GreatestOf(t, 0) - h.originX) * scaleX;
            const float b0 = (LeastOf(t, 1) - h.originY) * scaleY;
            const float b1 = (GreatestOf(t, 1) - h.originY) * scaleY;
            const double low = LeastOf(t, 2);
            if (blockTops_.Top() <= low + counted) continue;
            if (blockTops_.NoneAbove(std::max(x0, FirstReached(a0)), std::max(y0, FirstReached(b0)),
                                     std::min(x1, LastReached(a1)), std::min(y1, LastReached(b1)),
                                     low + counted)) {
                continue;
            }
            if (kept != i) {
                records[kept] = t;
                if constexpr (decltype(withPlaces)::value) (*places)[kept] = (*places)[i];
            }
            ++kept;
        }
        return kept;
    };
    const std::int32_t kept = places ? keep(std::true_type{}) : keep(std::false_type{});
    toolTable_.KeepFirst(kept);
    if (places) places->resize(static_cast<std::size_t>(kept));
    toolTable_.MarkScreened();
}

namespace {

// The moves screened before the screen's worth is judged, and the moves that then go
// unscreened where it left out too little: one move in eight is still screened, so that the
// screen comes back within a few hundred moves where the tool reaches less material.
constexpr int kScreenWindow = 32;
constexpr int kScreenPause = 224;

}  // namespace

void KvToolAssembly::ScreenToolTable(const KvZmap2& map, float tolerance, const Vec3f& start,
                                     const Vec3f& end) {
    ScreenTally& tally = screenTally_;
    const std::int32_t before = toolTable_.Count();
    if (tally.pausedMoves > 0) {
        --tally.pausedMoves;
        // Nor need the kernel ask the tiles: they would pass over as little as the screen.
        if (Screenable(before, map)) toolTable_.MarkScreened();
        return;
    }
    DropClearTriangles(map, tolerance, start, end);
    if (!toolTable_.Screened()) return;  // too large, or no rectangle under it
    tally.triangles += before;
    tally.dropped += before - toolTable_.Count();
    if (++tally.windowMoves < kScreenWindow) return;
    // Leaving a triangle out saves the kernel about what screening four costs.
    const bool pays = tally.dropped * 4 >= tally.triangles;
    tally = ScreenTally{};
    if (!pays) tally.pausedMoves = kScreenPause;
}

KvToolAssembly::MoveResult KvToolAssembly::CutMoveD(KvZmap2& map, const MoveRequest& request,
                                                    const Vec3d& start, const Vec3d& end) {
    return CutMove(map, request, ToFloat(start), ToFloat(end));
}

KvToolAssembly::MoveResult KvToolAssembly::CheckRapidAxes(KvZmap2& map, const MoveRequest& request,
                                                          const Vec3f& start, const Vec3f& end) {
    MoveRequest rapid = request;
    rapid.moveMode = kMoveRapid;
    rapid.tolerance = 0.0f;
    if (std::fabs(start[0] - end[0]) < kStillAxis || std::fabs(start[1] - end[1]) < kStillAxis) {
        return CutMove(map, rapid, start, end);
    }

    // The material above the lower end within the move's XY box. Empty cells hold nothing to
    // hit; touched cells are marked as the kernel marks them.
    const float low = std::min(start[2], end[2]);
    MoveResult result;
    double boxDepths = 0.0;
    if (map.HasGrid()) {
        const KvZmapHeader& h = map.Header();
        const CellRange xs = RangeOf(std::min(start[0], end[0]), std::max(start[0], end[0]),
                                     h.originX, h.pitchX, h.nx);
        const CellRange ys = RangeOf(std::min(start[1], end[1]), std::max(start[1], end[1]),
                                     h.originY, h.pitchY, h.ny);
        const std::uint32_t cutCode = request.cutCode;
        const std::uint32_t mark = cutCode | ZmapCode::kRapidMark;
        const float* heights = std::as_const(map).Heights().data();
        std::uint16_t* codes = map.Codes().data();
        for (int iy = ys.first; iy < ys.end; ++iy) {
            for (int ix = xs.first; ix < xs.end; ++ix) {
                const std::ptrdiff_t index = map.Index(ix, iy);
                std::uint16_t& code = codes[index];
                if (code == ZmapCode::kEmpty || !(heights[index] > low)) continue;
                const float d = heights[index] - low;
                if (d > result.depth) result.depth = d;
                boxDepths += d;
                if (cutCode == 0) continue;
                if (ZmapCode::ClassOf(code) == ZmapCode::kJig) {
                    result.flags |= KvZmap2::kFlagJigTouched;
                }
                code = ZmapCode::CodeAfterCut(code, mark);
            }
        }
        boxDepths *= static_cast<double>(h.pitchX) * h.pitchY;
    }
    result.volume = static_cast<float>(boxDepths);
    if (result.volume > 0) result.flags |= kFlagRapidTouch;

    // Both dog-leg paths at the lower height, after the descent to it.
    const Vec3f below{start[0], start[1], low};
    const Vec3f cornerY{start[0], end[1], low};
    const Vec3f cornerX{end[0], start[1], low};
    const Vec3f target{end[0], end[1], low};
    struct Leg {
        const Vec3f& from;
        const Vec3f& to;
    };
    const Leg legs[] = {
        {start, below}, {below, cornerY}, {cornerY, target}, {below, cornerX}, {cornerX, target}};
    for (std::size_t i = 0; i < std::size(legs); ++i) {
        if (i == 0 && !(start[2] - low > kStillAxis)) continue;
        const MoveResult leg = CutMove(map, rapid, legs[i].from, legs[i].to);
        result.flags |= leg.flags;
        result.depth = std::max(result.depth, leg.depth);
        result.holderDepth = std::max(result.holderDepth, leg.holderDepth);
    }
    return result;
}

int KvToolAssembly::CutAtPoint(KvZmap2& map, std::uint32_t cutCode, float tolerance,
                               const Vec3d& point, float* volumeOut, std::int32_t* hardCountOut) {
    KvPolyTool* solid = enlarged_ ? enlarged_.get() : tool_.get();
    if (volumeOut) *volumeOut = 0.0f;
    if (!solid) return 1;
    toolTable_.Clear();
    const Vec3f above{static_cast<float>(point[0]), static_cast<float>(point[1]),
                      static_cast<float>(point[2] + 1.0)};
    solid->Sweep(toolTable_, above, ToFloat(point), ToolLimit(map.GetMaxZ(), tolerance), false);
    const float volume = map.CutTriangles(toolTable_, cutCode, KvZmap2::kCutNormal, tolerance,
                                          nullptr, nullptr, nullptr, nullptr, hardCountOut);
    if (volumeOut) *volumeOut = volume;
    return 1;
}

int KvToolAssembly::MeasureVariant(KvZmap2& map, int variant, const Vec3d& start, const Vec3d& end,
                                   float* volumeOut, std::int32_t* hardCountOut) {
    KvPolyTool* solid = tool_.get();
    std::uint32_t code = 0;
    float tolerance = 0.0f;
    double lift = innerOffset_;
    if (variant == 0) {
        solid = inner_.get();
        tolerance = 0.02f;  // the kernel's normal mode takes it as 1e-4
    } else if (variant < 0) {
        solid = reduced_.get();
        tolerance = 1e-4f;
    } else {
        code = static_cast<std::uint32_t>(variant);
        lift = 0.0;
    }
    if (volumeOut) *volumeOut = 0.0f;
    if (!solid) return 1;
    toolTable_.Clear();
    const Vec3f from{static_cast<float>(start[0]), static_cast<float>(start[1]),
                     static_cast<float>(start[2] + lift)};
    const Vec3f to{static_cast<float>(end[0]), static_cast<float>(end[1]),
                   static_cast<float>(end[2] + lift)};
    solid->Sweep(toolTable_, from, to, map.GetMaxZ(), false);
    const float volume = map.CutTriangles(toolTable_, code, KvZmap2::kCutNormal, tolerance, nullptr,
                                          nullptr, nullptr, nullptr, hardCountOut);
    if (volumeOut) *volumeOut = volume;
    return 1;
}

int KvToolAssembly::FindStickOuts(KvZmap2& map, const Vec3f& start, const Vec3f& end) {
    FindStickOut(holderPart_.get(), holderPartStickOut_, map, start, end);
    FindStickOut(taper_.get(), taperStickOut_, map, start, end);
    return 1;
}

bool KvToolAssembly::StickOutsClear(KvZmap2& map, const Vec3f& start, const Vec3f& end,
                                    bool sameMap) {
    const double holderPart = holderPartStickOut_, taper = taperStickOut_;
    // What the tiles showed belongs to the map the next search asks about.
    const KvZmap2::BoxBound holderPartBound = holderPartBound_, taperBound = taperBound_;
    FindStickOuts(map, start, end);
    const bool clear = holderPartStickOut_ == holderPart && taperStickOut_ == taper;
    holderPartStickOut_ = holderPart;
    taperStickOut_ = taper;
    if (!sameMap) {
        holderPartBound_ = holderPartBound;
        taperBound_ = taperBound;
    }
    return clear;
}

int KvToolAssembly::FindStickOut(KvPolyTool* solid, double& stickOut, KvZmap2& map,
                                 const Vec3f& start, const Vec3f& end) {
    if (!solid) return 0;
    if (shortcuts_ && !solid->TiltOn()) {
        KvZmap2::BoxBound other;
        KvZmap2::BoxBound& bound = solid == holderPart_.get() ? holderPartBound_
                                   : solid == taper_.get()    ? taperBound_
                                                              : other;
        return SearchStickOut(*solid, stickOut, map, start, end, bound);
    }
    Vec3d axis{0.0, 0.0, 1.0};
    if (solid->TiltOn()) {
        const KvMatrix4& m = solid->TiltMatrix();
        axis = {m.m[2][0], m.m[2][1], m.m[2][2]};
    }
    return StepStickOut(*solid, axis, stickOut, map, start, end);
}

void KvToolAssembly::SweepBelow(KvPolyTool& solid, KvPolFile& table, const Vec3f& start,
                                const Vec3f& end, float zLimit) {
    if (!StaysAbove(solid, start, end, zLimit)) solid.Sweep(table, start, end, zLimit, false);
}

float KvToolAssembly::StickOutVolume(KvPolyTool& solid, const Vec3d& axis, double stickOut,
                                     KvZmap2& map, const Vec3f& start, const Vec3f& end,
                                     float zLimit, const KvZmap2::CellsAbove* above) {
    stickOutTable_.Clear();
    Vec3f from, to;
    for (int k = 0; k < 3; ++k) {
        from[k] = static_cast<float>(start[k] + stickOut * axis[k]);
        to[k] = static_cast<float>(end[k] + stickOut * axis[k]);
    }
    if (above && above->complete) {
        // Nothing above the ramp and no steep triangle to write: every triangle would be left
        // out, and an empty table meets nothing.
        if (above->cells.empty() && !solid.SweepMayBeSteep(from, to, zLimit, kSteepSlope)) {
            return 0.0f;
        }
        solid.Sweep(stickOutTable_, from, to, zLimit, false);
        KeepTrianglesNear(map, stickOutTable_, above->cells, kSteepSlope);
    } else {
        solid.Sweep(stickOutTable_, from, to, zLimit, false);
    }
    return map.CutTriangles(stickOutTable_, 0, KvZmap2::kCutNormal, 0.0f, nullptr, nullptr, nullptr,
                            nullptr, nullptr);
}

namespace {

constexpr double kGiveUpStickOut = 2000.0;
constexpr float kLargeVolume = 10000.0f;

// The step after a stick-out whose volume is the given one (below kLargeVolume: a step that
// follows from the stick-out alone).
double NextStickOut(double stickOut, float volume) {
    if (volume > kLargeVolume) {
        // Deep in the material: large steps, at most 50 mm.
        return stickOut + std::min(static_cast<double>(volume) / kLargeVolume, 50.0);
    }
    if (stickOut < 200.0) return stickOut + 0.1;
    if (stickOut < 500.0) return stickOut + 0.2;
    return stickOut + 1.0;
}

}  // namespace

int KvToolAssembly::StepStickOut(KvPolyTool& solid, const Vec3d& axis, double& stickOut,
                                 KvZmap2& map, const Vec3f& start, const Vec3f& end) {
    for (;;) {
        const float volume = StickOutVolume(solid, axis, stickOut, map, start, end, map.GetMaxZ());
        if (volume < kNoVolume) return 1;
        if (stickOut >= kGiveUpStickOut) return 0;
        stickOut = NextStickOut(stickOut, volume);
    }
}

int KvToolAssembly::SearchStickOut(KvPolyTool& solid, double& stickOut, KvZmap2& map,
                                   const Vec3f& start, const Vec3f& end, KvZmap2::BoxBound& bound) {
    const Vec3d up{0.0, 0.0, 1.0};
    const KvPolyTool::Reach& reach = solid.VertexReach();
    const float x0 = std::min(start[0], end[0]) + reach.minX;
    const float x1 = std::max(start[0], end[0]) + reach.maxX;
    const float y0 = std::min(start[1], end[1]) + reach.minY;
    const float y1 = std::max(start[1], end[1]) + reach.maxY;
    // The lowest point at a stick-out of 0; the map's cells in the box reach at most `top`.
    const double lowest = LowestAlong(solid, start, end);
    float top = 0.0f;
    auto provenClear = [&](double s) { return top <= lowest + s; };
    // The stick-out whose floor listed the cells above its ramp.
    double listed = NAN;
    // Closer: the cells in reach, each against the solid's profile at its distance.
    auto floorClear = [&](double s) {
        listed = s;
        return FloorProvesClear(solid, s, map, start, end, top, floorSteps_, cellsAbove_);
    };
    // A probe need not sweep what lies above every cell in the box: it meets nothing there;
    // nor press in a triangle of gentle slope that reaches none of the cells the floor found
    // above its ramp at that stick-out.
    auto volumeAt = [&](double s) {
        return StickOutVolume(solid, up, s, map, start, end, std::min(top, map.GetMaxZ()),
                              s == listed ? &cellsAbove_ : nullptr);
    };

    // Large steps while the solid is deep in the material, each as its volume says.
    float volume = 0.0f;
    // A raster's next move asks about nearly the same box: the first question reads only the
    // tiles the box gained since, unless they or the bound kept stand in the way.
    bool first = true;
    for (;;) {
        const auto enough = static_cast<float>(lowest + stickOut);
        top = first ? map.HighestInBox(x0, y0, x1, y1, enough, bound)
                    : map.HighestInBox(x0, y0, x1, y1, enough);
        first = false;
        if (provenClear(stickOut) || floorClear(stickOut)) return 1;
        volume = volumeAt(stickOut);
        if (volume < kNoVolume) return 1;
        if (stickOut >= kGiveUpStickOut) return 0;
        if (!(volume > kLargeVolume)) break;
        stickOut = NextStickOut(stickOut, volume);
    }

    // The small steps up to the first proven clear or the last one tried, the first of them
    // known to meet material: the volume only falls as the solid rises, so the first clear
    // one lies where the volume falls below the limit.
    std::vector<double>& steps = stickOutSteps_;
    steps.assign(1, stickOut);
    while (steps.back() < kGiveUpStickOut && !provenClear(steps.back())) {
        steps.push_back(NextStickOut(steps.back(), volume));
    }
    std::size_t met = 0;
    std::size_t clear = steps.size() - 1;
    if (!provenClear(steps[clear]) && !floorClear(steps[clear]) &&
        volumeAt(steps[clear]) >= kNoVolume) {
        stickOut = steps[clear];
        return 0;
    }
    while (clear - met > 1) {
        const std::size_t mid = met + (clear - met) / 2;
        if (floorClear(steps[mid]) || volumeAt(steps[mid]) < kNoVolume) {
            clear = mid;
        } else {
            met = mid;
        }
    }
    stickOut = steps[clear];
    return 1;
}
