// The cutting simulation of one NC program: every piece of every move is cut into the work with
// the step's tool assembly, in program order, following sub-program calls. Per piece it records
// the removed volume, the cut state, the contact kind and the flags of collisions and over-deep
// cuts; it raises clearance moves and splits rapid moves that plunge into material.
//
// Runs for millions of pieces: one request value per kind of cut is built at entry, the layer
// statistics are asked for only when added paths use them, and the cancel button (which pumps
// the window messages) is asked at most every KvSimEnv::kCancelPollMs.
//
// With more than one thread, the run looks ahead from a cutting piece: as long as the coming
// pieces are plain cuts of the tool alone (no rapid, call or clearance traverse, the holder
// clear of the work and the stick-outs clear), their moves are cut at once by bands of the work
// on the threads (KvBandRun), and the pieces then take their results in order. Nothing else of
// the run changes. What reads the work while pieces are recorded (the air-cut evaluation) reads a
// copy brought to the piece being recorded, and a cancelled run leaves the work as its recorded
// pieces did.

#include "nc/simulation/KvNCSimulation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "geometry/KvBandRun.h"
#include "geometry/KvMoveResults.h"
#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCTokenizer.h"
#include "nc/simulation/KvNCAirCut.h"
#include "platform/WorkerThreads.h"

namespace {

using Request = KvToolAssembly::MoveRequest;
using Result = KvToolAssembly::MoveResult;

constexpr double kNoMove = 1e-5;                // mm: a shorter piece removes nothing
constexpr float kNCSimulationNoVolume = 1e-6f;  // mm3: less counts as no cut
constexpr float kCompensatedAir = 2e-6f;
constexpr float kReducedToolVolume = 1.1e-6f;
constexpr int kMaxNotesWalked = 10;
constexpr int kLayers = KvLayerTable::kLayers;
constexpr std::uint32_t kCheckCutCode = 516;  // the step's class with the second-table mark
// Moves cut ahead at once: fewer are not worth the threads' start. A raster's lines step across
// the rows, and the bands share out the rows a span's moves reach, so a long span keeps more
// bands busy.
constexpr std::size_t kMinAheadMoves = 256;
constexpr std::size_t kMaxAheadMoves = 65536;
// What the moves cut ahead may hold at once: their ends and results here and in the band run.
// A project's whole run stays within a few times this; results with their layer statistics
// (added paths) make the look shorter.
constexpr std::size_t kAheadBytes = std::size_t{6} << 20;
// After this many short looks in a row, the next waits 2^kMaxShortLooks moves.
constexpr std::size_t kMaxShortLooks = 10;

// The simulation of one program: what stays fixed for the run and what it carries from piece
// to piece.
class Simulation {
public:
    Simulation(KvNCData& program, KvErrorFile* errorFile, const KvSimEnv& env,
               KvToolAssembly& assembly, KvZmap2& work, int stepIndex,
               std::array<double, 6>& checkPositions)
        : p_(program),
          calc_(program.calc),
          errorFile_(errorFile),
          env_(env),
          set_(env.settings),
          tool_(assembly),
          work_(work),
          step_(stepIndex),
          checkPositions_(checkPositions),
          airCut_(program, work, assembly, env.settings, errorFile) {}
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    int Run(KvCoordPoint& position);

private:
    void Enter(const KvCoordPoint& position);
    // M06 or a T word that takes effect.
    static bool ChangesTool(const KvNCBlock& block);
    // False when the block carries a call or a tool word and is not simulated itself; a
    // cancelled call stops everything through the result.
    bool WalkNotes(KvNCBlock& block, KvCoordPoint& position, int& stop);
    // The block's pieces; kSimCheckFailed, or 0.
    int SimulateBlock(int index, KvNCBlock& block, KvCoordPoint& position,
                      std::uint32_t& collected);
    int SimulatePiece(int index, KvNCBlock& block, KvSubSegment& piece, KvCoordPoint& position,
                      std::uint32_t& collected, bool& endOfPieces);
    KvCoordPoint Target(const KvNCBlock& block, const KvSubSegment& piece);
    std::uint32_t ClearanceMove(int index, KvNCBlock& block, const Vec3d& from, const Vec3d& to,
                                float& volume, Result& cut);
    // position: where the piece starts (from, as the grid holds it).
    std::uint32_t NormalCut(int index, KvNCBlock& block, KvSubSegment& piece,
                            const KvCoordPoint& position, const Vec3d& from, const Vec3d& to,
                            float& volume, Result& cut);
    // The tool's cut of a piece's move with the cut request: taken from the moves cut ahead, or
    // cut now (after looking ahead from it, when threads may).
    Result Cut(int index, int pieceIndex, const KvCoordPoint& position, const Vec3d& from,
               const Vec3d& to);
    // The move's end as the run reaches it, with the work offset given.
    KvCoordPoint TargetOf(const KvNCBlock& block, const KvSubSegment& piece,
                          const KvCoordOffset& offset) const;
    // The coming pieces' moves, from the piece index/pieceIndex starting at position, as long as
    // each is a plain cut of the tool alone: into ahead_.
    void LookAhead(int index, int pieceIndex, KvCoordPoint position);
    // The block's notes as the walk would take them, as far as they change the moves: false at a
    // call; simulated false when the block is not simulated itself.
    bool PlainNotes(const KvNCBlock& block, KvCoordOffset& offset, bool& simulated) const;
    // Whether the tool alone cuts the move as the assembly (the run's own or a copy of it) would
    // over the work, or over the work once later moves have cut it further (holder and
    // stick-outs clear).
    bool ProvenAlone(KvToolAssembly& tool, const Vec3f& start, const Vec3f& end);
    // Proves the moves looked ahead, over the work as it stands before them, with copies of the
    // assembly on several threads, a run of moves at a time: how many are proven in order, up to
    // the first that is not.
    class Provers;
    // Cuts the moves looked ahead into the work on the threads, as far as they are proven;
    // false when too few are, or the copy of the work they need could not be made (nothing
    // cut).
    bool CutAhead();
    // The work as the pieces recorded so far left it.
    KvZmap2& RecordedWork();
    // Leaves the work as the recorded pieces left it, dropping the moves cut ahead.
    void SettleWork();
    int CheckCut(const Vec3d& from, const Vec3d& to, double length, float& volume);
    // On a check run: the source's run reported this rapid move as meeting material.
    bool ReportedBySource(const KvMoveEnds& move) const;
    // On a check run: the source's run cleared everything under the tool along this move, so
    // the check's measurement of it, on the work the source left, finds nothing.
    bool ClearedBySource(const KvMoveEnds& move) const;
    // start and end: where the block's move began and ended.
    void SplitRapid(int index, KvNCBlock& block, const KvCoordPoint& start,
                    const KvCoordPoint& end);
    float Hard(float volume, std::int32_t hardCount, KvSubSegment* piece) const;
    void RecordPiece(KvNCBlock& block, KvSubSegment& piece, float volume, int cutClass,
                     std::uint32_t& flags);
    // Polls the cancel button and moves the bar; true when the user cancelled.
    bool Progress(int index);
    // Polls the cancel button (at most every KvSimEnv::kCancelPollMs); true once the user
    // cancelled.
    bool CancelAsked();

    KvNCData& p_;
    KvCalcSetData& calc_;
    KvErrorFile* errorFile_;
    const KvSimEnv& env_;
    const KvSimSettings& set_;
    KvToolAssembly& tool_;
    KvZmap2& work_;
    int step_;
    std::array<double, 6>& checkPositions_;

    int toleranceMode_ = 0;
    float pointTolerance_ = 0.0f;
    KvCoordOffset fill_{};
    KvCoordOffset workOffset_{};
    int entryHolderMode_ = 0;
    float addMax_ = 0.0f;
    float addCut_ = 0.0f;
    Request cutRequest_;
    Request measureRequest_;
    bool compensationCut_ = false;
    bool resume_ = true;
    double checkSum_ = 0.0;
    int lastPos_ = -1;
    std::int64_t lastPoll_ = 0;
    bool cancelled_ = false;
    KvAirCutTracker airCut_;
    int lastCutClass_ = 0;  // of the piece simulated last
    int previousDistanceMode_ = 90;
    int lastSimulated_ = -1;
    // Whether the moves the tool cleared are listed for the check that follows: not on a work
    // with a fixture, which the tool marks and leaves standing where a later check may find it.
    bool listCleared_ = false;

    // Moves cut ahead on the threads (none with one thread), and their results.
    std::unique_ptr<KvBandRun> bandRun_;
    std::vector<KvBandRun::Move> ahead_;
    KvMoveResults aheadResults_;
    std::size_t aheadNext_ = 0;  // the next result to take
    Request aheadRequest_;
    Request proofRequest_;  // the cut request of the moves looked ahead, for their proofs
    std::vector<std::unique_ptr<KvToolAssembly>> proofTools_;  // the provers' own assemblies
    // The work as it stood before the moves cut ahead, with the first recordedAt_ of them cut.
    KvZmap2 beforeAhead_;
    std::size_t recordedAt_ = 0;
    // Cuts to make one at a time before looking ahead again: past where the last look ended
    // short, and further after every look in a row that did (a holder that keeps coming down
    // to the work would have each move proven over and over).
    std::size_t unplannedCuts_ = 0;
    std::size_t shortLooks_ = 0;
};

bool HasFixture(const KvZmap2& work) {
    const std::span<const std::uint16_t> codes = work.Codes();
    return std::any_of(codes.begin(), codes.end(), [](std::uint16_t code) {
        return ZmapCode::ClassOf(code) == ZmapCode::kJig;
    });
}

Vec3d ToVec(const KvCoordPoint& p) {
    return {p[0].mm, p[1].mm, p[2].mm};
}

KvMoveEnds MoveEnds(const KvCoordPoint& from, const KvCoordPoint& to) {
    return {from[0].units, from[1].units, from[2].units, to[0].units, to[1].units, to[2].units};
}

double NCSimulationDistance(const Vec3d& a, const Vec3d& b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float Quantized(double mm) {
    return static_cast<float>(KvCoordValue::Quantize(mm).mm);
}

void Simulation::Enter(const KvCoordPoint& position) {
    p_.startPoint = QuantizePoint(ToMillimetres(position));
    checkPositions_.fill(0.0);
    ClearTouchedBlocks(p_);
    p_.sim.reportedRapids.clear();
    p_.sim.clearedMoves.Clear();
    listCleared_ = p_.sim.listCleared && p_.sim.calcMode == 0 && !HasFixture(work_);
    if (calc_.toolzTol > 1e-5 || calc_.toolxTol > 1e-5) toleranceMode_ = 1;
    if (calc_.aircutMode != 0 && (calc_.toolzTol < -1e-5 || calc_.toolxTol < -1e-5)) {
        toleranceMode_ = -1;
    }
    pointTolerance_ = static_cast<float>(std::min(-calc_.toolzTol, 0.0));
    ++p_.sim.simulationCount;
    fill_ = ToMillimetres(p_.startPoint);
    work_.UpdateMinMax();

    if (env_.progress) {
        char text[600];
        std::snprintf(text, sizeof text,
                      p_.sim.calcMode == 0 ? "[%d / %d] %s" : "[%d / %d] %s チェック", step_ + 1,
                      set_.programCount, p_.GetFileName().c_str());
        env_.progress->SetText(text);
        env_.progress->SetPos(p_.sim.progressStart);
        lastPos_ = p_.sim.progressStart;
    }
    if (env_.clockMs) lastPoll_ = env_.clockMs();

    addMax_ = static_cast<float>(calc_.addMax.value);
    addCut_ = static_cast<float>(calc_.addCut.value);
    p_.flags.toolBody = tool_.Body() != nullptr ? 1 : 0;
    entryHolderMode_ =
        calc_.calcToolLen == 1 && set_.optShankError == 1 ? KvToolAssembly::kHolderChecksOff : 0;
    if (calc_.optFeedMode != 0 && calc_.optFeedEdgeMode != 0) {
        work_.MarkSteepWalls(set_.edgeAngle, set_.edgeHeight);
    }
    p_.flags.allAir = set_.aircutNc == 1 ? 0 : 1;

    cutRequest_.cutCode = static_cast<std::uint32_t>(step_ % 100 + 4);
    cutRequest_.statsWanted = calc_.addPath != 0;
    cutRequest_.layerValue0 = addMax_;
    cutRequest_.layerValue1 = addCut_;
    measureRequest_.cutCode = 0;
    measureRequest_.holderMode = entryHolderMode_;

    // Only plain cuts are cut ahead: a check run and the tolerance modes measure the work after
    // every move.
    if (env_.threads > 1 && p_.sim.calcMode == 0 && toleranceMode_ == 0 && tool_.HasSolids()) {
        bandRun_ = std::make_unique<KvBandRun>(tool_.ToolShape(), env_.threads);
        airCut_.SetRecordedWork([this]() -> KvZmap2& { return RecordedWork(); });
    }
}

bool Simulation::ChangesTool(const KvNCBlock& block) {
    if (block.endFlags & kEndToolChange) return true;
    const KvNCAnnotation* tool = block.FindNote(kNoteToolWord);
    return tool && tool->a >= 0;
}

bool Simulation::WalkNotes(KvNCBlock& block, KvCoordPoint& position, int& stop) {
    bool simulated = true;
    const int n = std::min(static_cast<int>(block.Notes().size()), kMaxNotesWalked);
    for (int k = 0; k < n; ++k) {
        KvNCAnnotation& note = block.Notes()[static_cast<std::size_t>(k)];
        if (note.key != kNoteClearance) airCut_.Forget();
        if (note.key == kNoteSubCall) {
            simulated = false;
            if (!env_.subPrograms) continue;
            int callIndex = 0;
            KvNCData* sub = env_.subPrograms->PushSubCall(note.a, callIndex);
            if (!sub) continue;
            if (sub->flags.doneAsSubProgram) {
                // Entered but not simulated again: the call is left at once, or the chain of
                // calls would fill with calls that never return.
                env_.subPrograms->PopSubCall();
                continue;
            }
            sub->spindle = p_.spindle;
            sub->teeth = p_.teeth;
            if (calc_.optFeedMode != 0 && calc_.optFeedEdgeMode != 0) work_.ClearSteepMarks();
            std::array<double, 6> scratch{};
            const int result =
                SimulateCutting(*sub, errorFile_, env_, position, tool_, work_, callIndex, scratch);
            sub->flags.doneAsSubProgram = 1;
            if (result >= 0 && (result & SimFlag::kCancelled)) {
                stop = result;
                return false;
            }
        } else if (note.key == kNoteToolWord) {
            simulated = false;
            if (note.a == -1) {
                // An S word: the spindle speed the optimised program will carry, on this note
                // (a T word's note of the same line keeps its own values).
                const float factor = p_.feedFactors[5] > 0.001f ? p_.feedFactors[5] : 1.0f;
                note.c = static_cast<std::int32_t>(p_.spindle * factor + 0.5);
            }
        } else if (note.key == kNoteWorkOffset) {
            const int g = std::clamp(note.a - 54, 0, 5);
            workOffset_ = set_.workOffsets[static_cast<std::size_t>(g)];
        }
    }
    return simulated;
}

KvCoordPoint Simulation::TargetOf(const KvNCBlock& block, const KvSubSegment& piece,
                                  const KvCoordOffset& offset) const {
    const KvPieceCoord* axes[3] = {&piece.x, &piece.y, &piece.z};
    KvCoordOffset mm{};
    for (int k = 0; k < 3; ++k) {
        const bool known = (block.axisMask >> k) & 1;
        mm[k] = (known ? axes[k]->mm() : fill_[k]) + offset[k];
    }
    return QuantizePoint(mm);
}

KvCoordPoint Simulation::Target(const KvNCBlock& block, const KvSubSegment& piece) {
    if (block.axisMask & 4) p_.sim.highestZ = std::max(p_.sim.highestZ, piece.z.mm());
    return TargetOf(block, piece, workOffset_);
}

float Simulation::Hard(float volume, std::int32_t hardCount, KvSubSegment* piece) const {
    const float ratio = p_.feedFactors[4];
    if (hardCount <= 0 || !(ratio > 0.001f)) return volume;
    if (piece) piece->simFlag = 1;
    return volume / ratio;
}

std::uint32_t Simulation::ClearanceMove(int index, KvNCBlock& block, const Vec3d& from,
                                        const Vec3d& to, float& volume, Result& cut) {
    const KvZmapHeader& h = work_.Header();
    const double radius = tool_.ToolRadius();
    const float maxZ = work_.GetMaxZ();
    KvCoordPoint a = QuantizePoint({from[0], from[1], from[2]});
    KvCoordPoint b = QuantizePoint({to[0], to[1], to[2]});
    if (calc_.autoClearWork == 1) {
        a[2] = b[2] = KvCoordValue::Quantize(h.baseZ);
    }
    std::uint32_t flags = 0;
    double height = 0.0;
    float found = 0.0f;
    if (calc_.autoClearWork == 2) {
        if (work_.GetMaxHeightInRect(calc_.autoClearSpxy.value + radius, a, b, found)) {
            height = found;
        } else {
            height = maxZ;
            flags = SimFlag::kClearance;
        }
    } else if (set_.outerWork == 1 && (work_.IsOutside(a, static_cast<float>(radius), 3) ||
                                       work_.IsOutside(b, static_cast<float>(radius), 3))) {
        height = maxZ;
    } else {
        const Result m = tool_.CutMoveD(work_, measureRequest_, ToVec(a), ToVec(b));
        if (calc_.autoClearWork == 1) {
            height = maxZ;
        } else {
            height = std::max(m.depth, m.holderDepth) + h.baseZ;
            if (m.flags != 0) flags = SimFlag::kClearance;
        }
        if (work_.GetMaxHeightInRect(radius, a, b, found) && found > height) height = found;
    }
    // Safe heights are given in whole tenths of a millimetre, rounded up.
    double clearZ =
        std::floor((tool_.GetTipOffset() + height + calc_.autoClearSpace.value) * 10.0 + 0.99999) *
        0.1;
    if (set_.limitClear == 1) clearZ = std::min(clearZ, p_.startPoint[2].mm);
    if ((calc_.autoClearUp == 0 || from[2] < clearZ) && env_.clearance) {
        env_.clearance->RaiseClearance(p_, index, clearZ);
    }
    if (!(from[2] < height)) return 0;
    Request request = cutRequest_;
    request.holderMode = entryHolderMode_;
    cut = tool_.CutMoveD(work_, request, from, to);
    volume = Hard(cut.volume, cut.hardCount, &block);
    if (cut.flags & KvToolAssembly::kFlagRapidTouch) {
        block.errorFlags |= SimFlag::kClearance;
        return SimFlag::kClearance;
    }
    return flags;
}

std::uint32_t Simulation::NormalCut(int index, KvNCBlock& block, KvSubSegment& piece,
                                    const KvCoordPoint& position, const Vec3d& from,
                                    const Vec3d& to, float& volume, Result& cut) {
    bool reduced = false;
    if (toleranceMode_ == -1) {
        // The reduced tool runs the move lowered by the (negative) tolerance, that is raised
        // by its size: a move that finds no material for it only skims the work and cuts
        // nothing.
        const double raise = -calc_.toolzTol;
        float v = 0.0f;
        std::int32_t hard = 0;
        tool_.MeasureVariant(work_, -1, {from[0], from[1], from[2] + raise},
                             {to[0], to[1], to[2] + raise}, &v, &hard);
        v = Hard(v, hard, &piece);
        if (v < 1e-12f) {
            volume = v;
            return 0;
        }
        reduced = true;
    }
    cut = Cut(index, block.IndexOf(piece), position, from, to);
    std::uint32_t flags = cut.flags;
    // The depth check reads the layer output, which a straight plunge does not fill: a drill or
    // a plunging cutter goes to its depth by design, and the shank above it is checked by the
    // clearance solid.
    const std::array<float, kLayers + 1>& layers = cut.layers;
    const float largest = layers[kLayers];
    if (calc_.depthCkMode == 1) {
        // Under added paths every layer is one ADD-CUT deep: 51 of them is the deepest a move
        // may reach.
        const double limit =
            calc_.addPath != 0 ? calc_.addCut.value * kLayers + 0.1 : calc_.depthCk.value;
        if (largest > limit) flags |= SimFlag::kDepth;
    }
    if (p_.flags.cycleUsed && to[2] < from[2] && cut.depth > block.TopHeight()) {
        block.SetTopHeight(static_cast<float>(cut.depth + to[2]));
    }
    volume = Hard(cut.volume, cut.hardCount, &piece);
    const double pass = block.StoreLayers(block.IndexOf(piece), calc_.addPath != 0, addMax_,
                                          addCut_, std::span<const float, kLayers + 1>(layers));
    if (tool_.EdgeCheck() && tool_.CuttingLength() > 0 && pass > tool_.CuttingLength() &&
        calc_.edgeCkMode != 0) {
        flags |= SimFlag::kShank;
    }
    if (reduced) volume = std::max(volume, kReducedToolVolume);
    if (piece.motion == kMotionRapid && std::fabs(to[0] - from[0]) < 1e-4 &&
        std::fabs(to[1] - from[1]) < 1e-4 && cut.depth > 0) {
        block.SetRapidCutDepth(static_cast<float>(cut.depth));
    }
    return flags;
}

Vec3f MovePoint(const Vec3d& p) {
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

// Whether two requests cut a move of the tool alone alike: the holder's depth floor only
// bounds what the holder finds.
bool SameToolCut(const Request& a, const Request& b) {
    return a.moveMode == b.moveMode && a.cutCode == b.cutCode && a.holderMode == b.holderMode &&
           a.tolerance == b.tolerance && a.classify == b.classify &&
           a.measureHolderDepth == b.measureHolderDepth && a.statsWanted == b.statsWanted &&
           a.layerValue0 == b.layerValue0 && a.layerValue1 == b.layerValue1;
}

Result Simulation::Cut(int index, int pieceIndex, const KvCoordPoint& position, const Vec3d& from,
                       const Vec3d& to) {
    if (aheadNext_ < ahead_.size()) {
        const KvBandRun::Move& move = ahead_[aheadNext_];
        // The look ahead follows the run's own walk; a piece it did not foresee would find the
        // work already cut by moves that come later. The cut sees the ends as floats.
        if (move.start != MovePoint(from) || move.end != MovePoint(to) ||
            !SameToolCut(cutRequest_, aheadRequest_)) {
            throw std::logic_error("the simulation met a move it had not cut ahead");
        }
        return aheadResults_.Get(aheadNext_++);
    }
    if (bandRun_ && !cancelled_) {
        if (unplannedCuts_ == 0) {
            LookAhead(index, pieceIndex, position);
            if (ahead_.size() >= kMinAheadMoves && CutAhead()) {
                shortLooks_ = 0;
                return aheadResults_.Get(aheadNext_++);
            }
            shortLooks_ = std::min<std::size_t>(shortLooks_ + 1, kMaxShortLooks);
            unplannedCuts_ = ahead_.size() + (std::size_t{1} << shortLooks_);
            ahead_.clear();
        }
        --unplannedCuts_;
    }
    return tool_.CutMoveD(work_, cutRequest_, from, to);
}

bool Simulation::PlainNotes(const KvNCBlock& block, KvCoordOffset& offset, bool& simulated) const {
    const int n = std::min(static_cast<int>(block.Notes().size()), kMaxNotesWalked);
    for (int k = 0; k < n; ++k) {
        const KvNCAnnotation& note = block.Notes()[static_cast<std::size_t>(k)];
        if (note.key == kNoteSubCall) return false;
        if (note.key == kNoteToolWord) simulated = false;
        if (note.key == kNoteWorkOffset) {
            offset = set_.workOffsets[static_cast<std::size_t>(std::clamp(note.a - 54, 0, 5))];
        }
    }
    return true;
}

void Simulation::LookAhead(int index, int pieceIndex, KvCoordPoint position) {
    ahead_.clear();
    aheadNext_ = 0;
    proofRequest_ = cutRequest_;
    proofRequest_.moveMode = KvToolAssembly::kMoveCut;
    const bool layers = cutRequest_.statsWanted;
    const std::size_t limit =
        std::min(kMaxAheadMoves,
                 kAheadBytes / (sizeof(KvBandRun::Move) + KvMoveResults::BytesPerResult(layers) +
                                KvBandRun::BytesPerMove(layers)));
    KvCoordOffset offset = workOffset_;
    // The run's walk over the blocks and their pieces, without recording anything.
    for (int i = index; i < p_.blockCount; ++i) {
        const KvNCBlock& block = p_.blocks[static_cast<std::size_t>(i)];
        int k = 0;
        if (i == index) {
            // The walk takes the block's own piece last, after its sub-segments: a look from
            // it starts past them, not at the first of them again.
            k = pieceIndex < 0 ? block.SegCount() : pieceIndex;
        } else {
            bool simulated = true;
            if (!PlainNotes(block, offset, simulated)) return;
            if (!simulated || !block.valid) continue;
        }
        for (; k < block.PieceCount(); ++k) {
            const KvSubSegment& piece = block.GetSegment(k);
            if (piece.motion == kMotionEndOfPieces) break;
            const KvCoordPoint target = TargetOf(block, piece, offset);
            const Vec3d from = ToVec(position);
            const Vec3d to = ToVec(target);
            if (NCSimulationDistance(from, to) < kNoMove || piece.motion == kMotionNone ||
                (block.forceCut & 1)) {
                position = target;
                continue;
            }
            if (piece.motion == kMotionRapid ||
                (calc_.autoClearMode == 1 && block.moveClass == KvNCBlock::kClassClearTraverse)) {
                return;
            }
            // The first moves are proven here, over the work as it stands (the moves before each
            // only lower it); the others on several threads before any is cut (Provers).
            if (ahead_.size() < kMinAheadMoves &&
                !ProvenAlone(tool_, MovePoint(from), MovePoint(to))) {
                return;
            }
            ahead_.push_back({MovePoint(from), MovePoint(to)});
            if (ahead_.size() == limit) return;
            position = target;
        }
    }
}

bool Simulation::ProvenAlone(KvToolAssembly& tool, const Vec3f& start, const Vec3f& end) {
    return tool.ToolAloneCuts(work_, proofRequest_, start, end) &&
           tool.StickOutsClear(work_, start, end, true);
}

class Simulation::Provers {
public:
    // The moves looked ahead from `first` on are to be proven.
    Provers(Simulation& sim, std::size_t first)
        : sim_(sim), first_(first), end_(sim.ahead_.size()), proven_(first) {
        runs_.assign((end_ - first_ + kRun - 1) / kRun, kNotYet);
        closed_ = runs_.empty();
    }

    // Proves runs of moves with the assembly until no run is left or a move was not proven.
    void Prove(KvToolAssembly& tool) {
        for (;;) {
            std::size_t run = 0;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (closed_ || next_ >= runs_.size()) return;
                run = next_++;
            }
            const std::size_t from = first_ + run * kRun;
            const std::size_t to = std::min(end_, from + kRun);
            std::size_t proven = 0;
            try {
                while (from + proven < to && !closed_.load(std::memory_order_relaxed) &&
                       sim_.ProvenAlone(tool, sim_.ahead_[from + proven].start,
                                        sim_.ahead_[from + proven].end)) {
                    ++proven;
                }
            } catch (...) {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (!error_) error_ = std::current_exception();
            }
            Record(run, proven);
        }
    }

    // The moves from the first on that are proven, every one before each included.
    std::size_t Proven() const { return proven_; }
    std::exception_ptr Error() const { return error_; }

private:
    static constexpr std::size_t kRun = 64;
    static constexpr std::size_t kNotYet = ~std::size_t{0};

    // The run's outcome, and the proven moves carried on over the runs in order: through every
    // move of a run proven whole, up to the first move not proven of one that is not (where
    // proving ends).
    void Record(std::size_t run, std::size_t proven) {
        const std::lock_guard<std::mutex> lock(mutex_);
        runs_[run] = proven;
        while (!closed_ && passed_ < runs_.size() && runs_[passed_] != kNotYet) {
            const std::size_t from = first_ + passed_ * kRun;
            proven_ = from + runs_[passed_];
            ++passed_;
            if (proven_ < std::min(end_, from + kRun) || passed_ == runs_.size()) closed_ = true;
        }
    }

    Simulation& sim_;
    const std::size_t first_;
    const std::size_t end_;
    std::mutex mutex_;
    std::vector<std::size_t> runs_;  // by run: the moves proven from its first, or kNotYet
    std::size_t next_ = 0;           // the next run to take
    std::size_t passed_ = 0;         // the runs counted into proven_
    std::size_t proven_;
    std::atomic<bool> closed_{false};
    std::exception_ptr error_;
};

bool Simulation::CutAhead() {
    // The moves past those proven already are proven first, on every thread, each with a copy
    // of the assembly (built once, its stick-outs those of the run's own as they stand now): the
    // bands then share out the rows of the moves proven, and none waits for a proof.
    std::size_t proven = std::min(ahead_.size(), kMinAheadMoves);
    if (proven < ahead_.size()) {
        proofTools_.resize(static_cast<std::size_t>(env_.threads));
        for (std::unique_ptr<KvToolAssembly>& tool : proofTools_) {
            if (!tool) tool = tool_.Rebuilt();
            tool->TakeStickOuts(tool_);
        }
        work_.SettleTiles();  // read, never written, by every prover
        Provers provers(*this, proven);
        std::vector<std::thread> threads;
        for (std::size_t k = 1; k < proofTools_.size(); ++k) {
            const bool started = vq::StartWorker(
                threads, [&provers, tool = proofTools_[k].get()] { provers.Prove(*tool); });
            if (!started) break;  // the threads there are will do
        }
        provers.Prove(*proofTools_[0]);
        for (std::thread& thread : threads) thread.join();
        if (provers.Error()) std::rethrow_exception(provers.Error());
        proven = provers.Proven();
    }
    ahead_.resize(proven);
    if (proven < kMinAheadMoves || !beforeAhead_.CopyFrom(work_)) return false;
    recordedAt_ = 0;
    aheadRequest_ = cutRequest_;
    aheadRequest_.moveMode = KvToolAssembly::kMoveCut;
    aheadResults_.Reset(ahead_.size(), aheadRequest_.statsWanted);
    // The cancel button is asked while the moves are cut: a cancelled run stops them, and the
    // work goes back to what it was before them; the piece at hand is then cut alone, and the
    // run ends after its block.
    struct Cancelled {};
    try {
        bandRun_->CutMoves(work_, aheadRequest_, ahead_,
                           [this](std::size_t i, const Result& result) {
                               aheadResults_.Put(i, result);
                               if (CancelAsked()) throw Cancelled{};
                           });
    } catch (const Cancelled&) {
        work_.CopyFrom(beforeAhead_);
        ahead_.clear();
        return false;
    }
    aheadNext_ = 0;
    return true;
}

KvZmap2& Simulation::RecordedWork() {
    if (aheadNext_ >= ahead_.size()) return work_;
    if (recordedAt_ < aheadNext_) {
        bandRun_->CutMoves(
            beforeAhead_, aheadRequest_,
            std::span<const KvBandRun::Move>(ahead_).subspan(recordedAt_, aheadNext_ - recordedAt_),
            [](std::size_t, const Result&) {});
        recordedAt_ = aheadNext_;
    }
    return beforeAhead_;
}

void Simulation::SettleWork() {
    if (aheadNext_ >= ahead_.size()) return;
    work_.CopyFrom(RecordedWork());
    ahead_.clear();
    aheadNext_ = 0;
}

bool Simulation::ReportedBySource(const KvMoveEnds& move) const {
    const std::vector<KvMoveEnds>& excused = p_.sim.excusedRapids;
    return std::binary_search(excused.begin(), excused.end(), move);
}

bool Simulation::ClearedBySource(const KvMoveEnds& move) const {
    if (!KvToolAssembly::Shortcuts()) return false;
    // The first check measures with the inner cutter, the move lengthened by a cell and its
    // ends placed on the grid units; the others press the tool itself.
    if (p_.sim.calcMode == 1 &&
        !tool_.InnerInsideShifted(work_.Header().pitchX + 1.0 / KvCoordValue::kResolution)) {
        return false;
    }
    return p_.sim.clearedBySource.Contains(move);
}

int Simulation::CheckCut(const Vec3d& from, const Vec3d& to, double length, float& volume) {
    const double radius = tool_.ToolRadius();
    const double area = 3.14 * radius * radius;
    float v = 0.0f;
    std::int32_t hard = 0;
    if (p_.sim.calcMode == 1) {
        // The move lengthened by a cell at each end in XY, so that its own ends do not count
        // as material left over. Never by more, however long the move: a line the writer
        // merged from many pieces ends where the last of them ended, and a longer reach would
        // measure the material beyond the groove that the original never cut.
        Vec3d a = from, b = to;
        const double dx = to[0] - from[0], dy = to[1] - from[1], dz = to[2] - from[2];
        const double l = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double r = work_.Header().pitchX;
        if (l >= 2 * r + 0.01) {
            for (int k = 0; k < 2; ++k) {
                const double u = (k == 0 ? dx : dy) / l;
                a[k] = Quantized(a[k] - r * u);
                b[k] = Quantized(b[k] + r * u);
            }
        }
        a[2] = from[2] + 0.001;
        b[2] = to[2] + 0.001;
        tool_.MeasureVariant(work_, 0, a, b, &v, &hard);
        if (v > 0.001f) {
            Request request = cutRequest_;
            request.cutCode = static_cast<std::uint32_t>(step_ % 100) + kCheckCutCode;
            request.statsWanted = false;
            const Result w = tool_.CutMoveD(work_, request, a, b);
            v = request.moveMode == KvToolAssembly::kMoveRapidAxes ? std::max(v, w.volume)
                                                                   : std::min(v, w.volume);
        }
        checkPositions_ = {from[0], from[1], from[2], to[0], to[1], to[2]};
        if (v > 0.000125f) {
            if (v > 0.01 * (2 * radius * length + area)) checkSum_ += v;
            const double limit = radius >= 0.5 ? 0.2 * area : area;
            if (checkSum_ > limit) return kSimCheckFailed;
        }
    } else {
        // The step's own class, as every cut of the step marks: a larger code would reach the
        // steep bit and the mark-only bits of the cells.
        tool_.MeasureVariant(work_, static_cast<int>(cutRequest_.cutCode), from, to, &v, &hard);
        v = Hard(v, hard, nullptr);
        if (v > 0.001f) {
            checkPositions_ = {from[0], from[1], from[2], to[0], to[1], to[2]};
            if (v > 0.2 * (2 * radius * length + area)) checkSum_ += v;
            if (checkSum_ > 5 * area) return kSimCheckFailed;
        }
    }
    volume = v;
    return 0;
}

void Simulation::RecordPiece(KvNCBlock& block, KvSubSegment& piece, float volume, int cutClass,
                             std::uint32_t& flags) {
    if (piece.motion == kMotionRapid) {
        piece.volume = piece.calcVolume = 0.0f;
        piece.cutState = 0;
        return;
    }
    piece.volume = piece.calcVolume = volume;
    if (flags & SimFlag::kSteepWall) {
        piece.contactKind = 5;
        flags &= ~SimFlag::kSteepWall;
    } else {
        const int side = cutClass & 0x0F;
        if (side >= 1 && side <= 3) piece.contactKind = static_cast<std::uint8_t>(side + 1);
    }
    if (calc_.aircutAppChg == 1 && block.moveClass == KvNCBlock::kClassZDownFeed) {
        piece.volume = piece.calcVolume = 0.0f;
        piece.cutState = 0;
        return;
    }
    if (volume < kNCSimulationNoVolume) {
        piece.cutState = 0;
    } else if (cutClass & KvToolAssembly::kClassContact) {
        piece.cutState = 1;
        p_.flags.allAir = 0;
    } else if (set_.useTolCut != 0) {
        piece.cutState = 1;
        p_.flags.allAir = 0;
        resume_ = false;
    } else {
        piece.cutState = 2;
    }
}

int Simulation::SimulatePiece(int index, KvNCBlock& block, KvSubSegment& piece,
                              KvCoordPoint& position, std::uint32_t& collected, bool& endOfPieces) {
    block.ClearLayers(block.IndexOf(piece));
    const KvCoordPoint target = Target(block, piece);
    const Vec3d from = ToVec(position);
    const Vec3d to = ToVec(target);
    const double d = NCSimulationDistance(from, to);
    if (piece.motion == kMotionEndOfPieces) {
        endOfPieces = true;
        return 0;
    }
    lastCutClass_ = 0;
    if (d < kNoMove || piece.motion == kMotionNone || (block.forceCut & 1)) {
        if (d < kNoMove) piece.length = d;
        piece.volume = piece.calcVolume = 0.0f;
        piece.cutState =
            (block.forceCut & 1) && d >= kNoMove && piece.motion != kMotionNone ? 1 : 0;
        position = target;
        return 0;
    }

    const bool rapid = piece.motion == kMotionRapid;
    cutRequest_.moveMode = !rapid              ? KvToolAssembly::kMoveCut
                           : set_.g00Type == 1 ? KvToolAssembly::kMoveRapid
                                               : KvToolAssembly::kMoveRapidAxes;
    cutRequest_.holderMode = p_.flags.cycleUsed ? 1 : entryHolderMode_;
    // Only a holder depth beyond the largest so far changes what the run keeps.
    cutRequest_.holderDepthFloor = p_.sim.largestHolderDepth;
    measureRequest_.moveMode = cutRequest_.moveMode;

    float volume = 0.0f;
    Result cut;
    std::uint32_t flags = 0;
    const KvMoveEnds move = MoveEnds(position, target);
    if (calc_.autoClearMode == 1 && block.moveClass == KvNCBlock::kClassClearTraverse) {
        flags = ClearanceMove(index, block, from, to, volume, cut);
    } else if (rapid && ReportedBySource(move)) {
        // A rapid move removes nothing: the same move on the work the source left meets the
        // material the source's run reported, and is that report, not a fault of this program.
    } else if (p_.sim.calcMode == 0) {
        flags = NormalCut(index, block, piece, position, from, to, volume, cut);
        if (listCleared_ && cut.clearUnderTool) p_.sim.clearedMoves.Add(move);
    } else if (ClearedBySource(move)) {
        // Nothing to measure: cells are only ever lowered, and the check's cutter lies inside
        // the tool that cleared this move.
    } else if (CheckCut(from, to, piece.length, volume) == kSimCheckFailed) {
        return kSimCheckFailed;
    }

    if (volume < kNCSimulationNoVolume) {
        if (block.compMode != 0 && compensationCut_) volume = kCompensatedAir;
    } else {
        resume_ = false;
        if (block.compMode != 0) compensationCut_ = true;
    }
    const bool retract = volume < kNCSimulationNoVolume && std::fabs(to[0] - from[0]) < 1e-6 &&
                         std::fabs(to[1] - from[1]) < 1e-6 && to[2] > from[2] &&
                         calc_.rapidFCam > 0 && piece.feed >= calc_.rapidFCam;
    int cutClass = cut.cutClass;
    if (toleranceMode_ == 1 && !retract) {
        // The volume is what the enlarged cutter still finds at the end (and the middle) of the
        // move after the real cut: material left within the tolerance.
        float v = 0.0f;
        std::int32_t hard = 0;
        tool_.CutAtPoint(work_, 0, pointTolerance_, to, &v, &hard);
        volume = Hard(v, hard, &piece);
        if (piece.length > 2 * tool_.ToolRadius()) {
            const Vec3d mid{(from[0] + to[0]) / 2, (from[1] + to[1]) / 2, (from[2] + to[2]) / 2};
            float m = 0.0f;
            tool_.CutAtPoint(work_, 0, pointTolerance_, mid, &m, &hard);
            m = Hard(m, hard, &piece);
            if (calc_.optFeedWork == 0 && volume < kNCSimulationNoVolume &&
                m >= kNCSimulationNoVolume)
                cutClass = 0;
            if (m > kNCSimulationNoVolume && calc_.toolxTol > 1e-5) resume_ = false;
            volume += m;
        }
        if (calc_.aircutAppChg == 1 && block.moveClass == KvNCBlock::kClassZDownFeed) volume = 0;
    }
    RecordPiece(block, piece, volume, cutClass, flags);
    lastCutClass_ = cutClass;

    if (cut.holderDepth > p_.sim.largestHolderDepth && cut.holderDepth < 1e6f) {
        p_.sim.largestHolderDepth = cut.holderDepth;
    }
    collected |= flags;
    if ((collected & KvToolAssembly::kFlagRapidTouch) && block.RapidCutDepth() > 0.001f &&
        calc_.g00ToG01 == 1) {
        collected = (collected & ~KvToolAssembly::kFlagRapidTouch) | SimFlag::kRapidSplit;
    }
    if (rapid && (flags & collected & KvToolAssembly::kFlagRapidTouch)) {
        p_.sim.reportedRapids.push_back(move);
    }
    position = target;
    return 0;
}

void Simulation::SplitRapid(int index, KvNCBlock& block, const KvCoordPoint& start,
                            const KvCoordPoint& end) {
    // A full list only stops the listing: the move is split all the same.
    AddTouchedBlock(p_, index);
    // The rapid stops G00-SPACE above where it met the material; the rest runs at the feed.
    block.ReserveSegments(1);
    block.SetSegment(0, kMotionRapid, block.Point(), block.length, block.feed);
    block.CopyOwnPieceTo(0);
    KvSubSegment& rapid = block.GetSegment(0);
    rapid.motion = kMotionRapid;
    rapid.optFeed = -1;
    rapid.z = KvCoordValue::Quantize(block.RapidCutDepth() + block.z.mm() + calc_.g00Space.value);
    block.motion = kMotionRetreat;
    block.optFeed = calc_.g00AppFeed2.value;
    // A rapid only marks what it meets; the optimised program cuts it with the feed part. So
    // the feed part cuts here too, from where the rapid part ends: the work then holds the hole
    // that the optimised program's feed move makes (its check meets no material the source
    // left), and the move's volume is what it removes.
    Request request = cutRequest_;
    request.moveMode = KvToolAssembly::kMoveCut;
    request.statsWanted = false;
    const Vec3d to = ToVec(end);
    // In the work's frame, as the end: the work offset applies to both.
    const Vec3d above{to[0], to[1], to[2] + (rapid.z.mm() - block.z.mm())};
    const Result cut = tool_.CutMoveD(work_, request, above, to);
    block.volume = block.calcVolume = cut.volume;
    block.cutState = cut.volume < kNCSimulationNoVolume ? 0 : 1;
    if (block.cutState != 0) p_.flags.allAir = 0;
    // Each part's own length, for the times and distances of the reports.
    rapid.length = NCSimulationDistance(ToVec(start), above);
    block.length = NCSimulationDistance(above, to);
}

bool Simulation::CancelAsked() {
    if (cancelled_) return true;
    KvSimProgress* dialog = env_.progress;
    if (!dialog || !env_.clockMs) return false;
    const std::int64_t now = env_.clockMs();
    if (now - lastPoll_ >= KvSimEnv::kCancelPollMs) {
        lastPoll_ = now;
        cancelled_ = dialog->TakeCancelRequest();
    }
    return cancelled_;
}

bool Simulation::Progress(int index) {
    KvSimProgress* dialog = env_.progress;
    if (!dialog) return false;
    if (CancelAsked()) return true;
    const int pos = p_.sim.progressStart + p_.sim.progressSpan * (index + 1) / p_.blockCount;
    if (pos != lastPos_) {
        lastPos_ = pos;
        dialog->SetPos(pos);
    }
    return false;
}

int Simulation::SimulateBlock(int index, KvNCBlock& block, KvCoordPoint& position,
                              std::uint32_t& collected) {
    bool endOfPieces = false;
    for (int k = 0; k < block.PieceCount() && !endOfPieces; ++k) {
        KvSubSegment& piece = block.GetSegment(k);
        const std::size_t rapidsBefore = p_.sim.reportedRapids.size();
        if (SimulatePiece(index, block, piece, position, collected, endOfPieces) ==
            kSimCheckFailed) {
            return kSimCheckFailed;
        }
        if (endOfPieces) continue;
        if (p_.sim.reportedRapids.size() != rapidsBefore) {
            // A rapid that met material is an error of the program, not air: deleting it would
            // hide the fault and move the tool elsewhere, so no air run reaches over it.
            airCut_.Forget();
            resume_ = false;
        } else {
            airCut_.Piece(index, k, piece, lastCutClass_, resume_);
        }
    }
    return 0;
}

int Simulation::Run(KvCoordPoint& position) {
    Enter(position);
    std::uint32_t all = 0;
    for (int i = 0; i < p_.blockCount; ++i) {
        KvNCBlock& block = p_.blocks[static_cast<std::size_t>(i)];
        if (block.compMode == 0) compensationCut_ = false;
        if (ChangesTool(block)) {
            // No air run, open or accepted, reaches over a tool change: its route would carry
            // one tool's moves over to the next.
            airCut_.Forget();
            resume_ = false;
        }
        int stop = 0;
        if (!WalkNotes(block, position, stop)) {
            if (stop != 0) return static_cast<int>(all | static_cast<std::uint32_t>(stop));
            continue;
        }
        // Air runs do not carry over into incremental moves.
        if (previousDistanceMode_ == 90 && block.distanceMode == 91) airCut_.Forget();
        previousDistanceMode_ = block.distanceMode;
        if (!block.valid) continue;
        lastSimulated_ = i;
        std::uint32_t collected = 0;
        const KvCoordPoint blockStart = position;
        if (SimulateBlock(i, block, position, collected) == kSimCheckFailed) return kSimCheckFailed;
        if (collected & SimFlag::kRapidSplit) SplitRapid(i, block, blockStart, position);
        block.errorFlags |= collected;
        all |= collected;
        if (Progress(i)) {
            SettleWork();
            return static_cast<int>(all | SimFlag::kCancelled);
        }
    }
    if (aheadNext_ < ahead_.size()) {
        throw std::logic_error("the simulation ended before the moves it had cut ahead");
    }
    airCut_.Finish(lastSimulated_);
    p_.flags.simulated = 1;
    if (env_.subPrograms) env_.subPrograms->PopSubCall();
    return static_cast<int>(all);
}

}  // namespace

int SimulateCutting(KvNCData& program, KvErrorFile* errorFile, const KvSimEnv& env,
                    KvCoordPoint& position, KvToolAssembly& assembly, KvZmap2& work, int stepIndex,
                    std::array<double, 6>& checkPositions) {
    // An assembly that could not be built has nothing to cut with: the step fails its check
    // before anything is cut or recorded.
    if (!assembly.HasSolids()) return kSimCheckFailed;
    Simulation simulation(program, errorFile, env, assembly, work, stepIndex, checkPositions);
    return simulation.Run(position);
}
