#pragma once

// One tool in its holder as the simulation sees it: the solids built from the tool's type and
// sizes and from the holder's sections, the triangle tables that receive their sweeps, and the
// operations that cut or measure one NC move on a Z-map through the cutting kernel.
//
// Per move CutMove takes a request (what to do with the move) and reports in a result the
// removed volume, the depth reached, the depth reached by the holder, a cutting class and a
// flag word: 0x100 the tool touched material in a rapid move, 0x400 the holder or body touched
// material (with no part bits), the part bits of the holder sections, 0x10000 (clearance
// solid) and 0x4000000 (insert-cutter body) for what touched, and from the kernel 0x800 jig
// touched and 0x8000 a cut cell carried the steep-wall mark.
//
// The solids are built once; every table is reused (cleared, never freed), so nothing is
// allocated per move once the tables have grown to the largest move.

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "geometry/KvHolderSection.h"
#include "geometry/KvPolFile.h"
#include "geometry/KvPolyTool.h"
#include "geometry/KvToolType.h"
#include "geometry/KvZmap2.h"
#include "geometry/Vec3.h"

// The highest height of each block of 4 x 4 cells of a rectangle of the map, taken once for
// the many small questions of one move: whether any cell of a range lies above a height.
class CellBlockTops {
public:
    static constexpr int kShift = 2;

    // Over the cells x0 .. x1, y0 .. y1, inside the grid.
    void Take(const KvZmap2& map, int x0, int y0, int x1, int y1);
    // True when no cell of x0 .. x1, y0 .. y1 lies above the height; false as well when the
    // range leaves the rectangle taken.
    bool NoneAbove(int x0, int y0, int x1, int y1, double height) const {
        if (x0 < x0_ || y0 < y0_ || x1 > x1_ || y1 > y1_) return false;
        const int bx0 = (x0 - x0_) >> kShift, bx1 = (x1 - x0_) >> kShift;
        const int by1 = (y1 - y0_) >> kShift;
        for (int by = (y0 - y0_) >> kShift; by <= by1; ++by) {
            const float* tops = tops_.data() + static_cast<std::ptrdiff_t>(by) * rowBlocks_;
            for (int bx = bx0; bx <= bx1; ++bx) {
                if (tops[bx] > height) return false;
            }
        }
        return true;
    }

    // The highest cell of the rectangle.
    float Top() const { return top_; }

private:
    int x0_ = 0;
    int y0_ = 0;
    int x1_ = -1;
    int y1_ = -1;
    int rowBlocks_ = 0;
    float top_ = 0.0f;
    std::vector<float> tops_;
    std::vector<float> columns_;  // the column tops of one row of blocks
};

class KvToolAssembly {
public:
    // Tool types of the tool record.
    using enum KvToolType::Code;

    // Move modes of CutMove; any other value is a straight rapid.
    static constexpr int kMoveCut = 0;
    static constexpr int kMoveRapid = 1;
    static constexpr int kMoveRapidAxes = -1;  // a rapid whose axes move independently
    // The holder mode that switches every holder, clearance and body check off.
    static constexpr int kHolderChecksOff = 10;

    // Cutting classes, with the contact bit added when material touched the tool.
    static constexpr int kClassRight = 0;  // material right of the path (or nothing removed)
    static constexpr int kClassLeft = 1;
    static constexpr int kClassCentre = 2;
    static constexpr int kClassPlunge = 3;
    static constexpr int kClassContact = 0x10;

    // Bits of the flag word set here (the kernel adds 0x800 and 0x8000 and the part bits).
    static constexpr std::uint32_t kFlagRapidTouch = 0x100;
    static constexpr std::uint32_t kFlagHolderTouch = 0x400;
    static constexpr std::uint32_t kClearanceId = 0x10000;
    static constexpr std::uint32_t kBodyId = 0x4000000;

    // The layer values of a cutting move: 51 layer volumes and the largest depth.
    static constexpr int kLayerStatsSize = 52;
    // The depth of a solid that was not measured or had no material under it.
    static constexpr float kNoDepth = -1000000.0f;

    // What to do with one move, apart from its path: a caller keeps one for each kind of move it
    // makes and hands it in with every path.
    struct MoveRequest {
        int moveMode = kMoveCut;
        // 0 measures only; otherwise the class and marks that cut cells take.
        std::uint32_t cutCode = 0;
        // The kernel mode of the holder, clearance and body checks and of a plunge's measurement;
        // kHolderChecksOff switches those checks off.
        int holderMode = 0;
        float tolerance = 0.0f;  // the kernel's tolerance for the tool's cut
        // Class a cutting move by where its material lay. Without it the move is measured as a
        // plunge: the kernel runs in the holder mode and the depth reached is reported.
        bool classify = true;
        // Measure the depth the holder reaches. In a holder mode other than 0 the holder margin
        // then raises the scan limit, so that the depth also tells how near the holder came.
        bool measureHolderDepth = true;
        // The holder's depths at or below this need not be found (the caller keeps the
        // largest): the result's holder depth is exact above it, and otherwise at most it.
        float holderDepthFloor = KvZmap2::kNoDepthFloor;
        // Layer statistics: the two layer values go to the statistics as the caller's value and
        // the layer thickness, and the result gets every layer.
        bool statsWanted = false;
        float layerValue0 = 0.0f;
        float layerValue1 = 0.0f;
    };

    // What one move did.
    struct MoveResult {
        std::uint32_t flags = 0;  // the flag word (see the top of this file)
        float volume = 0.0f;      // removed by a cutting move; a rapid's touch is no cut
        // A rapid's or a plunge's largest height of material above the tool (negative: the
        // clearance); 0 for a classed cutting move, whose largest depth is the last layer value.
        float depth = 0.0f;
        float holderDepth = kNoDepth;  // the same for the holder
        int cutClass = kClassRight;    // with kClassContact when material touched the tool
        std::int32_t hardCount = 0;    // hard cells cut or measured by the tool
        // The tool's own sweep along the straight move was pressed into the map and no cell
        // under it stands above it any more: a cut that met no fixture, or a rapid that met
        // nothing. Pressing the same sweep again then finds nothing.
        bool clearUnderTool = false;
        // With statistics every layer value; without, only the largest depth (the last value).
        std::array<float, kLayerStatsSize> layers{};
    };

    // The tool's type and sizes as the assembly is built from them.
    struct Shape {
        int type = kFlat;
        double diameter = 0.0;     // D
        double secondSize = 0.0;   // s: corner or ball radius
        double angle = 0.0;        // c: point, chamfer or taper angle, degrees
        double cuttingLength = 0;  // L
        double insertHeight = 0;   // e
        double insertWidth = 0;    // f
        double barrelHeight = 0;
        double barrelRadius = 0;
        double lensRadius = 0;
        double pivotZ = 0;
        double tiltAngle = 0;
        double turnAngle = 0;
        double tolerance = 0;  // t: chord tolerance of the cutter solids
        double offsetU = 0;    // the inner cutter is 1.05 u smaller in radius
        double offsetV = 0;    // the enlarged cutter is v larger
        double offsetW = 0;    // the reduced cutter is w smaller
        int referenceFlag = 0;
        double baseZ = 0;
        std::uint32_t faceId = 0;
    };

    // Builds the cutter solids: nominal, inner, reduced, enlarged and clearance (and the body
    // of an insert cutter). An unknown type gives an assembly without solids, which must not
    // cut.
    explicit KvToolAssembly(const Shape& shape);
    ~KvToolAssembly();
    KvToolAssembly(const KvToolAssembly&) = delete;
    KvToolAssembly& operator=(const KvToolAssembly&) = delete;

    // The holder lofted through the sections (heights above the tool's tip), and the same
    // outline widened by the clearances stacked on the clearance cutter. 0 without sections.
    int BuildHolder(std::span<const KvHolderSection> sections, float holderMargin, double clearance,
                    double extraClearance, double pivotZ, double tiltAngle, double turnAngle);
    // The holder sections alone, based at the tool's tip, for the stick-out search.
    int BuildHolderPart(std::span<const KvHolderSection> sections, double clearance, double pivotZ);
    // A tapered shank, for the stick-out search.
    int BuildTaper(double topDiameter, double height, double clearance, double pivotZ);
    // A second assembly built as this one was, with its stick-outs and edge check: it cuts,
    // measures and searches as this one does, for another thread.
    std::unique_ptr<KvToolAssembly> Rebuilt() const;
    // The stick-outs of an assembly built alike (Rebuilt), where its searches have raised them.
    void TakeStickOuts(const KvToolAssembly& other) {
        holderPartStickOut_ = other.holderPartStickOut_;
        taperStickOut_ = other.taperStickOut_;
    }

    // Cuts (mode 0) or checks (rapid modes) one move from start to end. Allocates nothing
    // once the tables have grown to the largest move.
    MoveResult CutMove(KvZmap2& map, const MoveRequest& request, const Vec3f& start,
                       const Vec3f& end);
    // Whether CutToolInBand takes the moves of the request: cutting moves, shortcuts on, of an
    // assembly of the tool alone (no holder, body or stick-out parts).
    bool CutsInBands(const MoveRequest& request) const;
    // Whether CutMove of this move over the map, or over the map once later moves have cut it
    // further, does nothing but what an assembly of the tool alone (built from ToolShape()) does,
    // the stick-out search aside: a cutting move of a tool without neck or body, in a holder
    // mode that does not raise the tool's sweep, whose holder (if checked) touches no cell and
    // comes no deeper than the request's holder depth floor. Cuts only lower cells, so what the
    // holder clears now it clears then.
    bool ToolAloneCuts(KvZmap2& map, const MoveRequest& request, const Vec3f& start,
                       const Vec3f& end);
    // A band's share of a move whose request CutsInBands takes, cut into the band's rows
    // (KvZmap2::BandCut). A classed cut sweeps the tool below the top of the map, or below
    // `highest` where that is lower, and leaves out what lies above the band's rows; a plunge (or a
    // move measured as one) sweeps the tool as the whole cut does, for its depth; a move straight
    // up meets nothing. `highest` must lie at or above every cell under the move, and be the same
    // for every band of the move (a bound read before any of them cut it will do: cells are only
    // ever lowered). False, with nothing cut, for any other move.
    bool CutToolInBand(KvZmap2& map, const MoveRequest& request, const Vec3f& start,
                       const Vec3f& end, KvZmap2::BandCut& band,
                       float highest = std::numeric_limits<float>::infinity());
    // The move's result from the shares of bands that together hold every row, given in the
    // order of their rows: CutMove's for the same move, bit for bit.
    MoveResult MergeToolCuts(const KvZmap2& map, const MoveRequest& request, const Vec3f& start,
                             const Vec3f& end, std::span<const KvZmap2::BandCut> bands) const;
    // CutMove with start and end in millimetres as the NC positions hold them.
    MoveResult CutMoveD(KvZmap2& map, const MoveRequest& request, const Vec3d& start,
                        const Vec3d& end);
    // A rapid whose axes move independently (the request's mode and tolerance are not used):
    // the cells above its lower end within its XY box, and both dog-leg paths at that height.
    MoveResult CheckRapidAxes(KvZmap2& map, const MoveRequest& request, const Vec3f& start,
                              const Vec3f& end);
    // The enlarged cutter lowered 1 mm onto the point; 1.
    int CutAtPoint(KvZmap2& map, std::uint32_t cutCode, float tolerance, const Vec3d& point,
                   float* volumeOut, std::int32_t* hardCountOut);
    // Measures the move with a variant: 0 the inner cutter, < 0 the reduced cutter (both
    // lifted by the inner offset, measuring only), > 0 the nominal cutter cutting with the
    // variant as cut code; 1.
    int MeasureVariant(KvZmap2& map, int variant, const Vec3d& start, const Vec3d& end,
                       float* volumeOut, std::int32_t* hardCountOut);
    // Raises the holder part's and the taper's stick-outs until they clear the move; 1.
    int FindStickOuts(KvZmap2& map, const Vec3f& start, const Vec3f& end);
    // Whether the stick-out search over this map would leave both stick-outs as they are: the
    // search runs, and the stick-outs are put back. Cuts only lower cells, so over a copy of the
    // map taken before later moves were cut every cell stands at least as high: what clears a
    // move over the copy clears it over the map, and the search there changes nothing either.
    // sameMap: the map is the one the assembly's next searches ask about, and what the tiles
    // showed is kept for them (it holds while the tiles stay as they were).
    bool StickOutsClear(KvZmap2& map, const Vec3f& start, const Vec3f& end, bool sameMap = false);
    // 1 when the stick-out clears the move, 0 when 2000 mm were not enough.
    int FindStickOut(KvPolyTool* solid, double& stickOut, KvZmap2& map, const Vec3f& start,
                     const Vec3f& end);
    // How far the tip lies below the base point.
    double GetTipOffset() const;

    // Whether moves skip the work that cannot change their outcome (on from the start): solids
    // that stay above the material are not swept, the others are swept from a compact copy of
    // their meshes, the stick-out search bisects between its steps and asks the map's tile
    // maxima and the cells under the shank's lower profile before it presses a shank in, and
    // the kernel passes over triangles above the material. Off, every move runs in full; the
    // results are the same bit for bit.
    static void SetShortcuts(bool on) {
        shortcuts_ = on;
        KvZmap2::SetSkipAbove(on);
        KvPolyTool::SetCompactSweep(on);
    }
    static bool Shortcuts() { return shortcuts_; }

    bool HasSolids() const { return tool_ != nullptr; }
    // The type and sizes the assembly was built from.
    const Shape& ToolShape() const { return shape_; }
    bool HasNeck() const { return tool_ && tool_->HasNeck(); }
    double ToolRadius() const { return tool_ ? tool_->Radius() : 0.0; }
    double CuttingLength() const { return cuttingLength_; }
    // Whether cuts deeper than the cutting length are errors (on from construction). A tool far
    // wider than its shank (a face mill on a thin arbor) may cut deeper than its edge.
    bool EdgeCheck() const { return edgeCheck_; }
    void SetEdgeCheck(bool on) { edgeCheck_ = on; }
    float HolderMargin() const { return holderMargin_; }
    double HolderPartStickOut() const { return holderPartStickOut_; }
    double TaperStickOut() const { return taperStickOut_; }

    const KvPolyTool* Tool() const { return tool_.get(); }
    // The cutter solid, for callers that stack a shank on it (the tool preview).
    KvPolyTool* MutableTool() { return tool_.get(); }
    const KvPolyTool* InnerTool() const { return inner_.get(); }
    // Whether the inner cutter, moved sideways by up to `shift`, still lies inside the tool,
    // facets included: an untilted ball or flat end mill whose inner offset covers the shift
    // and the facets' tolerance. Only then does a move the tool has cleared leave nothing for
    // the inner cutter to find along it.
    bool InnerInsideShifted(double shift) const { return shift <= innerRoom_; }
    const KvPolyTool* ReducedTool() const { return reduced_.get(); }
    const KvPolyTool* EnlargedTool() const { return enlarged_.get(); }
    const KvPolyTool* Clearance() const { return clearance_.get(); }
    const KvPolyTool* Holder() const { return holder_.get(); }
    const KvPolyTool* HolderPart() const { return holderPart_.get(); }
    const KvPolyTool* Taper() const { return taper_.get(); }
    const KvPolyTool* Body() const { return body_.get(); }
    const KvPolFile& ToolTable() const { return toolTable_; }
    const KvPolFile& HolderTable() const { return holderTable_; }
    const KvPolFile& BodyTable() const { return bodyTable_; }

private:
    void BuildCutters(const Shape& shape);
    // The holder's lowest section as a solid of its own, based at z.
    std::unique_ptr<KvPolyTool> MakeHolderBase(const KvHolderSection& first, double sizeA,
                                               float baseZ) const;
    // Stacks the section on the solid with the half sizes, at z above the solid's base.
    void StackSection(KvPolyTool& solid, const KvHolderSection& section, double halfA, double halfB,
                      double z, bool polygonAsCircle) const;
    // Applies the holder's tilt to a part of it (holder part, taper).
    void FollowHolderTilt(KvPolyTool& solid, double pivotZ) const;
    // The holder's (or body's) table pressed into the map; its depth as the kernel finds it
    // above the floor.
    std::uint32_t PressHolder(KvZmap2& map, const KvPolFile& table, std::uint32_t code,
                              int holderMode, float* holderDepthOut, float depthFloor,
                              float& volume);
    // What a cutting move of the tool does: nothing (straight up or standing), a cut classed
    // by where its material lay, or a plunge that reports its depth.
    enum class ToolMove { kNothing, kClassed, kPlunge };
    static ToolMove ToolMoveOf(const MoveRequest& request, const Vec3f& start, const Vec3f& end);
    // The XY length of a cutting move that is classed by where its material lay; 0 for one
    // measured as a plunge (not classed, too steep or without XY travel).
    static double ClassedLength(const MoveRequest& request, const Vec3f& start, const Vec3f& end);
    // Step 4 of a cutting move: the tool's sweep pressed into the map, classed or measured
    // as a plunge.
    void CutWithTool(KvZmap2& map, const MoveRequest& request, int holderMode, const Vec3f& start,
                     const Vec3f& end, MoveResult& result);
    // Leaves out of the tool's table (its sweep along start..end) the triangles of a classed
    // cut under which no cell of the rows firstRow..lastRow lies above their lowest corner: the
    // kernel would find nothing there to count or touch.
    // The places of the table's triangles, when given, go with them.
    void DropClearTriangles(const KvZmap2& map, float tolerance, const Vec3f& start,
                            const Vec3f& end, int firstRow = 0,
                            int lastRow = std::numeric_limits<int>::max(),
                            std::vector<std::int32_t>* places = nullptr);
    // The statistics a classed cut of the XY length hands the kernel, in fresh statistics.
    void ClassedStats(const MoveRequest& request, const Vec3f& start, const Vec3f& end,
                      double length, KvCutStats& stats) const;
    // A classed cut's class, layers, flags and fixture touch from what the kernel gave (the
    // volume and hard count already in the result).
    static void TakeClassedCut(const KvCutStats& stats, const MoveRequest& request,
                               std::uint32_t flags, std::int32_t contact, MoveResult& result);
    // The flags, the contact and the fixture touch of the tool's cut.
    static void TakeTouches(std::uint32_t flags, std::int32_t contact, MoveResult& result);
    // DropClearTriangles where it pays. A window of moves is screened; where it left out fewer
    // than a quarter of their triangles (a small flat end mill's sweep reaches the material
    // with nearly all of them), the moves after it go unscreened for a while, their tables
    // marked as screened so that the kernel does not ask the tiles about them either. The
    // kernel's results are the same either way.
    void ScreenToolTable(const KvZmap2& map, float tolerance, const Vec3f& start, const Vec3f& end);
    // Sweeps the solid unless every vertex stays at or above the limit along the move, where
    // the sweep would write nothing.
    static void SweepBelow(KvPolyTool& solid, KvPolFile& table, const Vec3f& start,
                           const Vec3f& end, float zLimit);
    // The volume of material the solid meets swept along the move, raised by the stick-out;
    // no cell the solid passes over lies above zLimit. Given the complete list of the cells
    // above the ramp of the solid's profile at this stick-out, only the steep triangles and
    // those reaching a listed cell are pressed in.
    float StickOutVolume(KvPolyTool& solid, const Vec3d& axis, double stickOut, KvZmap2& map,
                         const Vec3f& start, const Vec3f& end, float zLimit,
                         const KvZmap2::CellsAbove* above = nullptr);
    // Leaves out of the table the triangles no steeper than the slope limit (dz over the
    // distance in XY) whose cells reach none of the cells listed; the rest keep their order.
    static void KeepTrianglesNear(const KvZmap2& map, KvPolFile& table,
                                  std::span<const std::array<int, 2>> cells, double slopeLimit);
    // The stick-out search a step at a time, as the volumes ask.
    int StepStickOut(KvPolyTool& solid, const Vec3d& axis, double& stickOut, KvZmap2& map,
                     const Vec3f& start, const Vec3f& end);
    // The same search for an upright solid: the map's tile maxima, or the cells in reach held
    // to the solid's lower profile, prove a stick-out clear without pressing the solid in, and
    // the steps between one that meets material and one proven clear are bisected (a raised
    // solid only meets less).
    // `bound`: what the tiles showed under the solid at the last move.
    int SearchStickOut(KvPolyTool& solid, double& stickOut, KvZmap2& map, const Vec3f& start,
                       const Vec3f& end, KvZmap2::BoxBound& bound);

    Shape shape_;
    // The holder, holder part and taper builds, in order, as Rebuilt repeats them.
    std::vector<std::function<void(KvToolAssembly&)>> builds_;
    std::unique_ptr<KvPolyTool> tool_;
    std::unique_ptr<KvPolyTool> inner_;
    std::unique_ptr<KvPolyTool> reduced_;
    std::unique_ptr<KvPolyTool> enlarged_;
    std::unique_ptr<KvPolyTool> holder_;
    std::unique_ptr<KvPolyTool> clearance_;
    std::unique_ptr<KvPolyTool> holderPart_;
    std::unique_ptr<KvPolyTool> taper_;
    std::unique_ptr<KvPolyTool> body_;
    KvPolFile toolTable_;
    KvPolFile holderTable_;
    KvPolFile bodyTable_;
    KvPolFile stickOutTable_;
    KvPolFile proofTable_;  // the holder's clearance triangles, while ToolAloneCuts asks
    int referenceFlag_;
    float holderMargin_ = 0.0f;
    double tolerance_;
    double holderTolerance_;
    double innerOffset_;
    double innerRoom_ = -1.0;  // the sideways shift the inner cutter has room for; none below 0
    double holderPartStickOut_ = 0.0;
    double taperStickOut_ = 0.0;
    double cuttingLength_;
    bool edgeCheck_ = true;
    std::vector<double> stickOutSteps_;           // the search's candidates, kept for the next move
    std::vector<KvZmap2::FloorStep> floorSteps_;  // the search's floor under a probe
    KvZmap2::CellsAbove cellsAbove_;              // what that floor found above its ramp
    KvZmap2::BoxBound holderPartBound_;           // the tiles under the holder part's last box
    KvZmap2::BoxBound taperBound_;                // and under the taper's
    CellBlockTops blockTops_;                     // of the map under the tool's table
    // What the screen of the tool's table left out over the current window of moves.
    struct ScreenTally {
        int pausedMoves = 0;  // moves left that go unscreened
        int windowMoves = 0;  // moves screened in the window
        std::int64_t triangles = 0;
        std::int64_t dropped = 0;
    };
    ScreenTally screenTally_;
    static inline bool shortcuts_ = true;
};
