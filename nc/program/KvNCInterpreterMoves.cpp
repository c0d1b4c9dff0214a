// The moves the interpreter makes of a block once its words are read: arcs, coordinate
// setting (G92), straight moves with their pieces and move class, and canned cycles.

#include <algorithm>
#include <cmath>

#include "nc/program/KvNCCycle.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCInterpreter.h"

namespace {

// Moves shorter than this in X and Y are Z-only moves, mm.
constexpr double kAxisEpsilon = 1e-6;
// Arcs of more chords wait to be cut until the whole program is known to stay within its piece
// limit: a few thousand arcs of metres would otherwise make millions of pieces before the limit
// refuses them. What a waiting arc keeps is a small share of what its chords take.
constexpr int kChordsCutAtOnce = 256;

// A divide length of a few micrometres on a move of metres is bounded by the limit.
int DividedPieces(double length, double divideLength, int most) {
    if (!(divideLength > 0)) return 1;
    const double pieces = length / divideLength + 0.999;
    return static_cast<int>(std::clamp(pieces, 1.0, static_cast<double>(std::max(most, 1))));
}

KvCoordOffset Difference(const KvCoordOffset& to, const KvCoordOffset& from) {
    return {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
}

}  // namespace

std::span<KvNCBlock> KvNCInterpreter::Blocks() {
    return {program_.blocks.data(), static_cast<std::size_t>(program_.blockCount)};
}

void KvNCInterpreter::EndFirstMove() {
    if (!firstMove_) return;
    if (distanceMode_ == 91) distanceMode_ = 92;
    firstMove_ = false;
}

void KvNCInterpreter::MakeMove(int index, const BlockWords& w) {
    KvNCBlock& block = Blocks()[static_cast<std::size_t>(index)];
    block.axisMask = 7;
    const bool arc = (motion_ == 2 || motion_ == 3) && (w.centreWords > 0 || w.hasRadius);
    if (w.dataSetting) {
        // G10, G52: the axis words were data; the tool stays, an active cycle does not repeat.
    } else if (arc && ArcRadius(w) > program_.limits.maxArcRadius) {
        // Read as a G02 without centre: a straight move to the end. A calculation run refuses
        // the program, whose author meant something else.
        block.warnings |= kWarnArcRadius;
        program_.flags.refused = 1;
        MakeStraight(index);
        EndFirstMove();
    } else if (arc) {
        MakeArc(index, w);
        EndFirstMove();
    } else if (w.coordinateSetting && w.axisWords > 0) {
        // G92: the position is taken as it is, without a move.
        block.motionCode = 92;
        block.SetPoint(programmed_);
        lastEnd_ = programmed_;
        if (distanceMode_ == 92) distanceMode_ = 91;
        firstMove_ = false;
    } else if (motion_ < 73 && motion_ != -1 && w.axisWords > 0) {
        MakeStraight(index);
        EndFirstMove();
    } else if (InCycle()) {
        MakeCycle(index, w);
    }
    // A block without a move ends where the next move starts (an "O" line or an arc in error
    // may have moved that point).
    if (!block.valid && block.motionCode != 92) block.SetPoint(lastEnd_);
    block.compMode = static_cast<std::uint8_t>(comp_.mode);
    comp_.EndBlock();
}

void KvNCInterpreter::MakeArc(int index, const BlockWords& w) {
    KvNCBlock& block = Blocks()[static_cast<std::size_t>(index)];
    const KvCoordOffset start = ToMillimetres(lastEnd_);
    const KvCoordOffset end = ToMillimetres(programmed_);
    const double offset = comp_.ArcOffset(motion_, plane_);
    KvArcGeometry geometry;
    const int result = w.hasRadius ? ArcByRadius(block, motion_, plane_, w.axisWords, start, end,
                                                 w.radius, offset, geometry, feed_)
                                   : ArcByCentre(block, motion_, plane_, start, end,
                                                 CentreOffsets(w, start), offset, geometry, feed_);
    if (result == -1) {
        radiusError_ = true;
    } else if (result == -2) {
        compensationError_ = true;
    } else {
        comp_.JoinArc(Blocks(), index, start, geometry, offset, plane_);
        CutArc(index, geometry.chords);
    }
    block.motionCode = static_cast<std::uint8_t>(motion_);
    lastEnd_ = programmed_;
}

void KvNCInterpreter::CutArc(int index, const KvArcChords& chords) {
    if (chords.pieces <= kChordsCutAtOnce) {
        MakeChords(Blocks()[static_cast<std::size_t>(index)], chords);
        return;
    }
    laterArcs_.push_back({index, chords});
    pieces_ += chords.pieces - 1;
}

double KvNCInterpreter::ArcRadius(const BlockWords& w) const {
    if (w.hasRadius) return std::abs(w.radius);
    const KvCoordOffset ijk = CentreOffsets(w, ToMillimetres(lastEnd_));
    switch (plane_) {
        case 18:
            return std::hypot(ijk[2], ijk[0]);
        case 19:
            return std::hypot(ijk[1], ijk[2]);
        default:
            return std::hypot(ijk[0], ijk[1]);
    }
}

KvCoordOffset KvNCInterpreter::CentreOffsets(const BlockWords& w,
                                             const KvCoordOffset& start) const {
    // A conversational C brings its offsets from the CC block; I, J, K only need converting.
    if (!centreAbsolute_ || program_.dialect == kDialectConversational) return w.ijk;
    KvCoordOffset offsets{};
    // A centre word left out keeps the start's coordinate, as an offset of 0 does.
    for (int axis = 0; axis < 3; ++axis) {
        if (w.centreMask & (1 << axis)) offsets[axis] = w.ijk[axis] - start[axis];
    }
    return offsets;
}

void KvNCInterpreter::MakeStraight(int index) {
    KvNCBlock& block = Blocks()[static_cast<std::size_t>(index)];
    const KvNCCompensation::Line line =
        comp_.Straight(Blocks(), index, ToMillimetres(lastEnd_), ToMillimetres(programmed_));
    if (distanceMode_ == 91 && motion_ == 1) program_.flags.incrementalFeed = 1;
    const KvCoordOffset delta = Difference(line.end, line.start);
    const double length = std::hypot(delta[0], delta[1], delta[2]);
    const int threshold = program_.rapidThreshold;

    int pieces = 1;
    if ((motion_ == 1 && length > program_.divideLength) || line.corner) {
        // Compensated moves are divided once their ends are joined (SubdivideMoves), and moves
        // at rapid feed are not divided here.
        const bool keepWhole = (comp_.mode != KvNCCompensation::kOff && comp_.counter == 1) ||
                               comp_.mode == KvNCCompensation::kLeft ||
                               comp_.mode == KvNCCompensation::kRight ||
                               (threshold > 0 && feed_ >= threshold);
        if (!keepWhole) {
            pieces = DividedPieces(length, program_.divideLength, program_.limits.maxMovePieces);
        }
        if (pieces > 1 || line.corner) {
            block.MakeSegments(pieces - 1 + (line.corner ? 1 : 0), program_.pieceArena);
            int next = 0;
            if (line.corner) {
                block.SetSegment(next++, motion_, QuantizePoint(line.cornerPoint),
                                 line.cornerLength, feed_);
            }
            for (int k = 1; k < pieces; ++k) {
                const double f = static_cast<double>(k) / pieces;
                block.SetSegment(
                    next++, motion_,
                    QuantizePoint({line.start[0] + f * delta[0], line.start[1] + f * delta[1],
                                   line.start[2] + f * delta[2]}),
                    length / pieces, feed_);
            }
        }
    }
    const int moveClass = MoveClass(index, delta);
    block.SetMove(motion_, QuantizePoint(line.end), length / pieces, feed_);
    block.moveClass = static_cast<std::uint8_t>(moveClass);
    block.motionCode = static_cast<std::uint8_t>(motion_);
    lastEnd_ = programmed_;
}

int KvNCInterpreter::MoveClass(int index, const KvCoordOffset& delta) {
    const int threshold = program_.rapidThreshold;
    const bool fast = motion_ == 0 || (threshold >= 1 && feed_ >= threshold);
    int moveClass = KvNCBlock::kClass3D;
    if (std::abs(delta[0]) < kAxisEpsilon && std::abs(delta[1]) < kAxisEpsilon) {
        if (delta[2] >= 0) {
            moveClass = fast ? KvNCBlock::kClassZUpRapid : KvNCBlock::kClassZUpFeed;
        } else {
            moveClass = fast ? KvNCBlock::kClassZDownRapid : KvNCBlock::kClassZDownFeed;
            // A traverse after a retract that is followed by a plunge.
            if (previousClass_ == KvNCBlock::kClassTraverse && traverseBlock_ >= 0)
                Blocks()[static_cast<std::size_t>(traverseBlock_)].moveClass =
                    KvNCBlock::kClassClearTraverse;
        }
    } else if (std::abs(delta[2]) >= kAxisEpsilon) {
        moveClass = KvNCBlock::kClass3D;
    } else if (!fast) {
        moveClass = KvNCBlock::kClassXYFeed;
    } else if (previousClass_ == KvNCBlock::kClassZUpRapid ||
               previousClass_ == KvNCBlock::kClassZUpFeed) {
        moveClass = KvNCBlock::kClassTraverse;
        traverseBlock_ = index;
    } else {
        moveClass = KvNCBlock::kClassXYRapid;
    }
    previousClass_ = moveClass;
    return moveClass;
}

void KvNCInterpreter::MakeCycle(int index, const BlockWords& w) {
    std::span<KvNCBlock> blocks = Blocks();
    KvNCBlock& block = blocks[static_cast<std::size_t>(index)];
    if (index > 0) {
        KvNCBlock& previous = blocks[static_cast<std::size_t>(index - 1)];
        const KvCalcSetData& calc = program_.calc;
        if (previous.moveClass == KvNCBlock::kClassTraverse &&
            (calc.autoClearMode || calc.cycleMode))
            previous.moveClass = KvNCBlock::kClassClearTraverse;
    }
    if (w.noCycle) return;
    KvCannedCycle cycle;
    cycle.from = ToMillimetres(lastEnd_);
    cycle.x = programmed_[0].mm;
    cycle.y = programmed_[1].mm;
    cycle.rLevel = cycleR_;
    cycle.bottom = cycleBottom_;
    cycle.returnLevel = returnMode_ == 99 ? cycleR_ : cycle.from[2];
    cycle.feed = feed_;
    MakeCannedCycle(block, cycle, program_.pieceArena);
    ++program_.cycleCount;
    block.motionCode = static_cast<std::uint8_t>(motion_);
    // Every hole is a cycle block, also those that only give X and Y.
    block.moveClass = KvNCBlock::kClassCycle;
    previousClass_ = -1;
    programmed_[2] = KvCoordValue::Quantize(cycle.returnLevel);
    lastEnd_ = programmed_;
}
