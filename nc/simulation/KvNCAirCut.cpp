/*
 * Finds stretches of an NC program in which the tool cuts nothing and marks the middle of the long
 * ones for deletion, with a traverse height to cross at. The tracker takes the pieces in program
 * order and collects a run until a piece cuts or the program ends. A long enough run is then
 * trimmed at both ends, measured against the work and either marked by notes and cut states or
 * kept as air. An accepted run can be reopened and joined with the air that follows it. Clearance
 * heights are a second kind of note on the same blocks, and those inside a deleted part are
 * removed.
 */
#include "nc/simulation/KvNCAirCut.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCData.h"

namespace {

constexpr float kNCAirCutNoVolume = 1e-6f;  // mm3: less counts as no cut
// Lies above kNCAirCutNoVolume, so a feed piece given this volume counts as cutting in the
// tracker, while one given its negative counts as air.
constexpr float kKeptVolume = 2e-6f;
constexpr double kLevelRunLength = 50.0;  // mm: shorter level runs stay as they are
constexpr int kToEnd = 100;               // blocks past the last: to the end of the program
constexpr int kFlagOnReference = 1;       // the traverse needs no change of Z
constexpr int kFlagShort = 2;             // the run's ends lie closer than AIRCUT-G01-CLEAR

// A position may name a piece past its block's last: that is the block's own piece.
int PieceIndex(const KvNCBlock& block, int piece) {
    // Pieces are numbered 0 to SegCount(), the last being the block's own. With a SegCount() of 3,
    // piece 7 becomes 3.
    return std::min(piece, block.SegCount());
}

// Calls fn(block index, piece index, block, piece) for every piece of the range in program
// order.
template <typename Program, typename Fn>
void ForRange(Program& p, int startBlock, int startPiece, int endBlock, int endPiece, Fn fn) {
    // The block range is clamped to the program, so callers may pass an end block beyond it. From
    // (4, 2) to (6, 1) the walk takes block 4 from piece 2 on, all of block 5, and pieces 0 and 1
    // of block 6.
    const int last = std::min(endBlock, p.blockCount - 1);
    for (int b = std::max(startBlock, 0); b <= last; ++b) {
        auto& block = p.blocks[static_cast<std::size_t>(b)];
        if (!block.valid) continue;
        const int first = b == startBlock ? std::max(startPiece, 0) : 0;
        const int stop = b == endBlock && endPiece < block.SegCount() ? endPiece : block.SegCount();
        for (int k = first; k <= stop; ++k) fn(b, k, block, block.GetSegment(k));
    }
}

void KeepAir(const KvNCBlock& block, KvSubSegment& piece) {
    // A volume of kKeptVolume or more is left alone, because a rejected run is marked up to and
    // including the piece that cut and ended it. Z-up feed blocks keep their volume too and only
    // get the cut state.
    if (piece.volume < kKeptVolume && block.moveClass != KvNCBlock::kClassZUpFeed) {
        piece.volume = piece.calcVolume = -kKeptVolume;
    }
    piece.cutState = 1;
}

bool IsAbsoluteFeed(const KvNCBlock& block) {
    return block.distanceMode == 90 && block.motion == kMotionLinear;
}

}  // namespace

bool KvNCData::StepBack(int& block, int& piece) const {
    if (block < 0 || block >= blockCount) return false;
    const int own = blocks[static_cast<std::size_t>(block)].SegCount();
    if (piece > 0) {
        // A piece number past the block's own is pulled back first: 9 with a SegCount() of 3
        // becomes 2. In a block without sub-pieces the result is -1, and the search goes on
        // through the earlier blocks.
        piece = std::min(piece, own) - 1;
        if (piece >= 0) return true;
    }
    for (int b = block - 1; b >= 0; --b) {
        // Blocks that are not valid are stepped over, and the earlier block is entered at its end,
        // on its own piece.
        if (!blocks[static_cast<std::size_t>(b)].valid) continue;
        block = b;
        piece = blocks[static_cast<std::size_t>(b)].SegCount();
        return true;
    }
    return false;
}

// The counterpart of StepBack: from a block's own piece it enters the next valid block at piece 0.
// When there is none it returns false and leaves the position as it was, which the walks below use
// to stop.
bool KvNCData::StepForward(int& block, int& piece) const {
    if (block < 0 || block >= blockCount) return false;
    if (piece < blocks[static_cast<std::size_t>(block)].SegCount()) {
        ++piece;
        return true;
    }
    for (int b = block + 1; b < blockCount; ++b) {
        if (!blocks[static_cast<std::size_t>(b)].valid) continue;
        block = b;
        piece = 0;
        return true;
    }
    return false;
}

namespace {

// Ranges run from the first position to the second, both included; an end piece at or past its
// block's SegCount() means the block's own piece.

// Every piece of the range is kept as air (cut state 1, a small negative volume).
void MarkIntervalCut(KvNCData& program, int startBlock, int startPiece, int endBlock,
                     int endPiece) {
    ForRange(program, startBlock, startPiece, endBlock, endPiece,
             [](int, int, KvNCBlock& block, KvSubSegment& piece) { KeepAir(block, piece); });
}

// Leaves the volumes alone. Run over part of a range that MarkIntervalCut has just treated, it
// singles out the deleted part by its cut state.
void ClearCutState(KvNCData& program, int startBlock, int startPiece, int endBlock, int endPiece) {
    ForRange(program, startBlock, startPiece, endBlock, endPiece,
             [](int, int, KvNCBlock&, KvSubSegment& piece) { piece.cutState = 0; });
}

// The range's length; its volumes and cut states become 0 and the marks of an earlier evaluation
// (when marks[0] >= 0 and marks[2] > 1) are removed, so that it joins the next.
double SumIntervalLength(KvNCData& program, const std::array<int, 4>& marks, int startBlock,
                         int startPiece, int endBlock, int endPiece) {
    double length = 0.0;
    ForRange(program, startBlock, startPiece, endBlock, endPiece,
             [&](int, int, KvNCBlock&, KvSubSegment& piece) {
                 length += piece.length;
                 piece.volume = piece.calcVolume = 0.0f;
                 piece.cutState = 0;
             });
    if (marks[0] >= 0 && marks[2] > 1 && marks[0] < program.blockCount &&
        marks[2] < program.blockCount) {
        KvNCBlock& first = program.blocks[static_cast<std::size_t>(marks[0])];
        // The marks hold the position as it was found, so the piece number goes through PieceIndex
        // just as it did when the note was added.
        first.RemoveNote(kNoteAirCutStart, PieceIndex(first, marks[1]));
        KvNCBlock& last = program.blocks[static_cast<std::size_t>(marks[2])];
        last.RemoveNote(kNoteAirCutEnd, PieceIndex(last, marks[3]));
    }
    return length;
}

}  // namespace

// Both end pieces count with their full length. The result is 0 unless both ends were met, so a
// reversed range or an end in a block that is not valid reads as too short; a point that was not
// met keeps the caller's value.
double SumLengthBetween(const KvNCData& program, int startBlock, int startPiece, int endBlock,
                        int endPiece, KvCoordPoint& startPoint, KvCoordPoint& endPoint) {
    double length = 0.0;
    bool first = false, last = false;
    ForRange(program, startBlock, startPiece, endBlock, endPiece,
             [&](int b, int k, const KvNCBlock& block, const KvSubSegment& piece) {
                 length += piece.length;
                 if (b == startBlock && k == PieceIndex(block, startPiece)) {
                     startPoint = piece.Point();
                     first = true;
                 }
                 if (b == endBlock && k == PieceIndex(block, endPiece)) {
                     endPoint = piece.Point();
                     last = true;
                 }
             });
    return first && last ? length : 0.0;
}

namespace {

// Steps of the evaluation.
int KeepCompensatedEnds(KvNCData& program, KvPiecePos& start, KvPiecePos& end) {
    int moved = 0;
    auto keep = [&program](int b) {
        KvNCBlock& block = program.blocks[static_cast<std::size_t>(b)];
        for (int k = 0; k < block.PieceCount(); ++k) {
            KvSubSegment& piece = block.GetSegment(k);
            piece.cutState = 1;
            // Exactly kKeptVolume: KeepAir replaces only smaller volumes, so these pieces stay
            // positive when the whole run is marked afterwards.
            piece.volume = piece.calcVolume = kKeptVolume;
        }
    };
    if (program.blocks[static_cast<std::size_t>(start.block)].compMode != 0) {
        int b = start.block;
        int after = -1;
        for (; b <= end.block && b < program.blockCount; ++b) {
            const KvNCBlock& block = program.blocks[static_cast<std::size_t>(b)];
            if (!block.valid) continue;
            if (block.compMode == 0) {
                after = b;
                break;
            }
            keep(b);
        }
        // When no plain block follows within the run, the start stays where it was, although bit 1
        // is still reported.
        if (after >= 0) start = {after, 0};
        moved |= 1;
    }
    if (program.blocks[static_cast<std::size_t>(end.block)].compMode != 0) {
        int b = end.block;
        for (; b >= start.block && b >= 0; --b) {
            const KvNCBlock& block = program.blocks[static_cast<std::size_t>(b)];
            if (!block.valid) continue;
            if (block.compMode == 0) break;
            keep(b);
        }
        int piece = 0;
        // Stepping back from piece 0 of the following block lands on the own piece of the last
        // valid block up to b. With compMode set in blocks 10 to 12 and block 9 plain, an end in
        // block 12 moves to the end of block 9.
        int before = b + 1;
        if (program.StepBack(before, piece)) end = {before, piece};
        moved |= 2;
    }
    return moved;
}

// Only a linear block in absolute mode may be divided by a mark. In other blocks the start goes to
// the block's own piece, and an end inside the block falls back to the previous valid one: (8, 2)
// in an arc of 5 sub-pieces becomes the end of block 7.
void AdjustEnds(const KvNCData& program, KvPiecePos& start, KvPiecePos& end) {
    const KvNCBlock& first = program.blocks[static_cast<std::size_t>(start.block)];
    if (!IsAbsoluteFeed(first)) start.piece = first.SegCount();
    const KvNCBlock& last = program.blocks[static_cast<std::size_t>(end.block)];
    if (!IsAbsoluteFeed(last) && end.piece < last.SegCount() && end.block > 0) {
        int piece = 0;
        program.StepBack(end.block, piece);
        end.piece = piece;
    }
}

bool IsLevelRun(const KvNCData& program, KvPiecePos start, KvPiecePos end) {
    // Begins one piece earlier, so that the Z from which the first move sets out is compared as
    // well. Neighbouring pieces are compared, not the two ends, so a slow drift below 0.001 per
    // piece still counts as level.
    program.StepBack(start.block, start.piece);
    auto z = [&program](const KvPiecePos& p) {
        const KvNCBlock& block = program.blocks[static_cast<std::size_t>(p.block)];
        return block.GetSegment(PieceIndex(block, p.piece)).z.mm();
    };
    double previous = z(start);
    while (start < end) {
        if (!program.StepForward(start.block, start.piece)) break;
        const double here = z(start);
        if (std::fabs(here - previous) > 0.001) return false;
        previous = here;
    }
    return true;
}

// The budget of AIRCUT-REST taken from the pieces walking from the position: the piece that uses
// it up, or the position itself when it never is (or the first piece only touched).
template <typename Step>
KvPiecePos AfterRest(const KvNCData& p, KvPiecePos from, KvPiecePos limit, float rest, Step step) {
    auto piece = [&p](const KvPiecePos& pos) -> const KvSubSegment& {
        const KvNCBlock& block = p.blocks[static_cast<std::size_t>(pos.block)];
        return block.GetSegment(PieceIndex(block, pos.piece));
    };
    float budget = piece(from).cutState == 2 ? 0.0f : rest;
    if (budget <= 0.0f) return from;
    KvPiecePos at = from;
    while (true) {
        // Pieces are not divided here: with a rest of 5 and lengths 2, 2 and 3 the budget falls to
        // 3, 1 and -2, and the third piece is returned.
        budget -= static_cast<float>(piece(at).length);
        if (budget <= 0.0f) return at;
        if (at == limit || !step(at)) return from;
    }
}

// Evaluates the run from the first piece that cut nothing to the piece that ended it (end piece
// -1: the run reaches the end of the program, endBlock its last simulated block): 1 when its
// middle was marked for deletion (marks: the start mark's and the deleted part's last position),
// 0 when it stays as it is. Measures with the assembly on the work.
int EvaluateAirCut(KvNCData& program, KvZmap2& work, KvToolAssembly& assembly, int startBlock,
                   int startPiece, int endBlock, int endPiece, const KvSimSettings& settings,
                   std::array<int, 4>& marks, KvErrorFile* /*errorFile*/) {
    marks = {-1, -1, -1, -1};
    const bool open = endPiece == -1;
    // With a rest of 5 and a minimum of 20 this is 30. The tracker tests the raw run against the
    // same sum; here the length is tested again after trimming, and must exceed it.
    const double threshold = 2 * program.calc.aircutRest + program.calc.minAircut;
    const KvPiecePos s0{startBlock, startPiece};
    KvPiecePos e0{endBlock, open ? 0 : endPiece};
    // Steps off the piece that ended the run, so that the trimming from the end starts on the
    // piece before it.
    if (program.blocks[static_cast<std::size_t>(e0.block)].motionCode != 0)
        program.StepBack(e0.block, e0.piece);

    const float rest = static_cast<float>(program.calc.aircutRest);
    KvPiecePos s = AfterRest(program, s0, e0, rest, [&program](KvPiecePos& p) {
        return program.StepForward(p.block, p.piece);
    });
    KvPiecePos e = AfterRest(program, e0, s0, rest, [&program](KvPiecePos& p) {
        return program.StepBack(p.block, p.piece);
    });
    const int moved = KeepCompensatedEnds(program, s, e);
    if (s == e) return 0;
    KvCoordPoint p{}, q{};
    // Settles short runs before the measuring on the work, which is the costly part.
    if (SumLengthBetween(program, s.block, s.piece, e.block, e.piece, p, q) <= threshold) return 0;

    KvPiecePos m = s;
    if (!(moved & 2)) program.StepBack(m.block, m.piece);
    const KvNCBlock& endOwn = program.blocks[static_cast<std::size_t>(e.block)];
    // The deleted part then ends one piece earlier, and the last piece of the linear move stays in
    // the program as the way to the cut. The next test takes it back into the deleted part when a
    // Z-down feed is to be replaced.
    if (endOwn.motion == kMotionLinear) program.StepBack(e.block, e.piece);
    if (program.calc.aircutAppChg == 1 &&
        program.blocks[static_cast<std::size_t>(e.block)].moveClass == KvNCBlock::kClassZDownFeed) {
        program.StepForward(e.block, e.piece);
    }
    const KvNCBlock& startOwn = program.blocks[static_cast<std::size_t>(s.block)];
    if (startOwn.motion == kMotionRapid && startOwn.moveClass == KvNCBlock::kClassZUpRapid &&
        !(moved & 2)) {
        program.StepBack(s.block, s.piece);
    }
    AdjustEnds(program, s, e);

    // What is measured: from the interval's first piece when the marker lies inside it, else
    // from the marker (the last piece that cut).
    double measured = 0.0;
    // With no rest to walk, s equals s0 and m is the piece before it, so the mark goes there. If
    // the rest moved s from block 10 to block 12, m lies in block 11 and the mark goes to s0.
    const KvPiecePos markAt = m < s0 ? m : s0;
    if (!(s.block == e.block && !(s.piece < e.piece))) {
        measured = SumLengthBetween(program, markAt.block, markAt.piece, e.block, e.piece, p, q);
    }
    if (measured <= threshold) return 0;
    // Both ends stand at the same X and Y, so there is no traverse to replace.
    if (std::fabs(p[1].mm - q[1].mm) + std::fabs(p[0].mm - q[0].mm) < 0.001 && moved == 0) {
        return 0;
    }
    if (measured < kLevelRunLength && IsLevelRun(program, s, e)) return 0;

    // The traverse height.
    const double u = p[2].mm, v0 = q[2].mm, zmin = std::min(u, v0);
    const double xyDistance = std::hypot(p[0].mm - q[0].mm, p[1].mm - q[1].mm);
    // Both points go to the lower of the two heights, so the traverse is first measured as a level
    // move at its deepest.
    p[2] = q[2] = KvCoordValue::Quantize(zmin);
    const double radius = assembly.ToolRadius();
    const double space = program.calc.autoClearSpace.value;
    const double gap = static_cast<float>(assembly.GetTipOffset() + space + 1);
    const double maxZ = work.GetMaxZ();
    double height = 0.0;
    float found = 0.0f;
    if (program.calc.autoClearWork == 1) {
        height = maxZ + gap;
    } else if (program.calc.autoClearWork == 2) {
        // The rectangle between the ends is widened by the tool radius and the set XY clearance.
        // When no height is found in it, the highest point of the whole work is used instead.
        height = (work.GetMaxHeightInRect(program.calc.autoClearSpxy.value + radius, p, q, found)
                      ? found
                      : maxZ) +
                 gap;
    } else if (settings.outerWork == 1 && (work.IsOutside(p, static_cast<float>(radius), 3) ||
                                           work.IsOutside(q, static_cast<float>(radius), 3))) {
        height = maxZ + gap;
    } else {
        KvToolAssembly::MoveRequest request;
        request.moveMode =
            settings.g00Type != 0 ? KvToolAssembly::kMoveRapid : KvToolAssembly::kMoveRapidAxes;
        request.cutCode = 0;
        request.holderMode = 1;
        auto measure = [&](const KvCoordPoint& a, const KvCoordPoint& b) {
            const KvToolAssembly::MoveResult r = assembly.CutMoveD(
                work, request, {a[0].mm, a[1].mm, a[2].mm}, {b[0].mm, b[1].mm, b[2].mm});
            // The deeper of cutter and holder contact decides. With a low end of 10, a space of 5
            // and a tip offset of 0 the gap is 6: a depth of 4 gives 20, while a level move
            // without contact gives 15.
            const double depth = std::max(r.depth, r.holderDepth);
            const double low = std::min(a[2].mm, b[2].mm);
            return depth == 0 && a[2].mm == b[2].mm ? low + space : depth + low + gap;
        };
        height = measure(p, q);
        KvCoordPoint a{}, b{};
        // Measured a second time between the deleted part's own ends at their programmed heights,
        // because the first measurement began at the mark and was levelled. The higher result
        // wins.
        SumLengthBetween(program, s.block, s.piece, e.block, e.piece, a, b);
        height = std::max(height, measure(a, b));
    }

    // The height of the marks.
    const double zs = program.startPoint[2].mm;
    double v = v0;
    double j = 0.0;
    if (open) {
        // The final height of an open run is the program's start Z. A greater need, such as 120
        // over a start Z of 100, only shows in the limited flag set below.
        const double larger = std::max(u, height);
        j = zs < larger ? larger : zs;
    } else if (std::fabs(u - v) < 0.001) {
        // With both ends at 50, a height of 30 leaves the traverse at 50, and a height of 70 gives
        // 69, which takes off the extra 1 contained in the gap.
        j = height < u ? u : height - 1;
    } else {
        if (program.calc.aircutAppLen.value > 0 && program.calc.autoClearWork == 0)
            v += program.calc.aircutAppLen.value;
        // From 50 down to 10 with an approach length of 5, v is 15: a height of 40 gives 50, and a
        // height of 61 gives 60.
        if (height < u) {
            j = u >= v ? u : v;
        } else {
            j = height < v ? v : height - 1;
        }
    }
    // Must be taken before the cap on the next line, which would hide that the needed height lay
    // above the program's start Z.
    const bool limited = j > zs;
    j = std::min(j, zs);
    auto flagsOn = [&](double reference) {
        int f = 0;
        if (std::fabs(j - std::min(reference, zs)) <= 1e-6 || limited) f |= kFlagOnReference;
        if (xyDistance < program.calc.aircutG01Clear && !open) f |= kFlagShort;
        return f;
    };
    const int endFlags = flagsOn(v);
    // The start is compared with its own Z only when the mark lies before the run; a mark on the
    // run's first piece shares the flags of the end.
    const int startFlags = markAt == s0 ? endFlags : flagsOn(u);
    // The note field is an integer, so the height travels as the bit pattern of a float, and a
    // reader has to cast it back the same way. Clearance notes differ: they hold thousandths.
    const std::int32_t bits = std::bit_cast<std::int32_t>(static_cast<float>(j));

    KvNCBlock& markBlock = program.blocks[static_cast<std::size_t>(markAt.block)];
    markBlock.AddSegmentNote(PieceIndex(markBlock, markAt.piece), kNoteAirCutStart, open ? 1 : 0,
                             bits, startFlags);
    marks[0] = markAt.block;
    marks[1] = markAt.piece;
    if (!open) {
        KvNCBlock& endBlockRef = program.blocks[static_cast<std::size_t>(e.block)];
        endBlockRef.AddSegmentNote(PieceIndex(endBlockRef, e.piece), kNoteAirCutEnd, 0, bits,
                                   endFlags);
    }

    // This order matters: the whole run is first kept as air, then the part to delete is cleared
    // again. The other way round nothing would stay marked for deletion.
    MarkIntervalCut(program, s0.block, s0.piece, e0.block, e0.piece);
    ClearCutState(program, s.block, s.piece, open ? e.block + kToEnd : e.block, e.piece);
    marks[2] = e.block;
    marks[3] = e.piece;

    // Clearances inside the deleted part are not written.
    for (int b = s.block; b <= e.block && b < program.blockCount; ++b) {
        KvNCBlock& block = program.blocks[static_cast<std::size_t>(b)];
        const KvNCAnnotation* note = block.FindNote(kNoteClearance);
        if (!note) continue;
        // Read before the note is removed, since the pointer may no longer be valid afterwards.
        // Role 32 is the one RaiseClearance gives to the traverse block; when the deleted part
        // starts there, the clearance on the block just before it goes as well.
        const bool traverse = note->b == 32;
        block.RemoveNote(kNoteClearance);
        if (b == s.block && traverse && b > 0) {
            program.blocks[static_cast<std::size_t>(b - 1)].RemoveNote(kNoteClearance);
        }
    }
    return 1;
}

}  // namespace

// Records a clearance height on the retract before the given block, on the block itself and on the
// plunge after it. All neighbours are looked up before the first note is written, so a result of 0
// means that nothing was changed.
int RaiseClearance(KvNCData& program, int blockIndex, double height) {
    auto nearest = [&program](int from, int direction, auto accept) {
        for (int b = from + direction; b >= 0 && b < program.blockCount; b += direction) {
            const KvNCBlock& block = program.blocks[static_cast<std::size_t>(b)];
            if (block.valid && accept(block)) return b;
        }
        return -1;
    };
    const int retract = nearest(blockIndex, -1, [](const KvNCBlock& b) {
        return b.moveClass == KvNCBlock::kClassZUpRapid || b.moveClass == KvNCBlock::kClassZUpFeed;
    });
    if (retract < 0) return 0;
    const int before = nearest(retract, -1, [](const KvNCBlock&) { return true; });
    if (before < 0) return 0;
    int plunge = blockIndex;
    // With cycleUsed the given block stands in for the plunge as well, and the height is taken as
    // passed, without being raised to the neighbours' Z.
    if (!program.flags.cycleUsed) {
        plunge = nearest(blockIndex, 1, [](const KvNCBlock& b) {
            return b.moveClass == KvNCBlock::kClassZDownRapid ||
                   b.moveClass == KvNCBlock::kClassZDownFeed;
        });
        if (plunge < 0) return 0;
        for (const int b : {before, plunge}) {
            const KvNCBlock& block = program.blocks[static_cast<std::size_t>(b)];
            const double z = block.z.mm() + ((block.axisMask & 4) ? 0.0 : program.startPoint[2].mm);
            height = std::max(height, z);
        }
    }
    // Stored in thousandths, rounded: 12.3456 becomes 12346.
    const std::int32_t a = static_cast<std::int32_t>(height * 1000 + 0.5);
    const std::pair<int, std::int32_t> roles[] = {{retract, 1}, {blockIndex, 32}, {plunge, 13}};
    for (const auto& [b, role] : roles) {
        KvNCBlock& block = program.blocks[static_cast<std::size_t>(b)];
        KvNCAnnotation* note = block.FindNote(kNoteClearance);
        if (!note) {
            // A block that already has a clearance takes the new height and role only if the
            // stored height is lower, so repeated calls keep the highest.
            block.AddNote(kNoteClearance, a, role, 0);
        } else if (static_cast<float>(note->a) / 1000.0f < height) {
            note->a = a;
            note->b = role;
        }
    }
    return 1;
}

int KvNCClearanceNotes::RaiseClearance(KvNCData& program, int blockIndex, double height) {
    // The leading :: selects the free function; without it the call would find this member and
    // recurse without end.
    return ::RaiseClearance(program, blockIndex, height);
}

KvAirCutTracker::KvAirCutTracker(KvNCData& program, KvZmap2& work, KvToolAssembly& assembly,
                                 const KvSimSettings& settings, KvErrorFile* errorFile)
    : p_(program), work_(work), assembly_(assembly), settings_(settings), errorFile_(errorFile) {}

double KvAirCutTracker::Threshold() const {
    return 2 * p_.calc.aircutRest + p_.calc.minAircut;
}

// Clears only the run being collected. The saved run and its marks stay, because the next air
// piece may still reopen them.
void KvAirCutTracker::Forget() {
    start_ = {};
    length_ = 0.0;
}

void KvAirCutTracker::Piece(int blockIndex, int pieceIndex, const KvSubSegment& piece, int cutClass,
                            bool& resume) {
    if (p_.calc.aircutMode == 0) return;
    // A rapid move belongs to the run whatever volume it has.
    const bool air = piece.volume < kNCAirCutNoVolume || piece.motion == kMotionRapid;
    if (air) {
        if (resume && start_.block < 0 && saved_.block >= 0) {
            // The run accepted before goes on: both are one run again.
            start_ = saved_;
            // Removes the notes of the accepted run and zeroes its pieces up to this one, so that
            // the joined run is evaluated afresh as a whole.
            length_ += savedLength_ + SumIntervalLength(p_, marks_, saved_.block, saved_.piece,
                                                        blockIndex, pieceIndex);
            saved_ = {};
            marks_ = {-1, -1, -1, -1};
            return;
        }
        length_ += piece.length;
        if (start_.block < 0) start_ = {blockIndex, pieceIndex};
        return;
    }
    if (start_.block < 0) return;
    bool accepted = false;
    if (length_ >= Threshold()) {
        accepted = EvaluateAirCut(p_, RecordedWork(), assembly_, start_.block, start_.piece,
                                  blockIndex, pieceIndex, settings_, marks_, errorFile_) == 1;
    }
    if (accepted) {
        saved_ = start_;
        savedLength_ = length_;
        // An accepted run may be reopened only when the piece that ended it has no contact class.
        // The flag is the caller's and carries over to the next call.
        if (!(cutClass & KvToolAssembly::kClassContact)) resume = true;
    } else {
        MarkIntervalCut(p_, start_.block, start_.piece, blockIndex, pieceIndex);
        resume = false;
    }
    Forget();
}

// Closes the run still being collected after the last piece; without this call air at the end of
// the program would be neither marked nor kept. The end piece -1 tells the evaluation that no cut
// follows, so it writes a start note without an end note.
void KvAirCutTracker::Finish(int lastBlock) {
    if (p_.calc.aircutMode == 0 || start_.block < 0 || lastBlock < 0) return;
    const bool accepted = length_ >= Threshold() &&
                          EvaluateAirCut(p_, RecordedWork(), assembly_, start_.block, start_.piece,
                                         lastBlock, -1, settings_, marks_, errorFile_) == 1;
    if (!accepted) MarkIntervalCut(p_, start_.block, start_.piece, lastBlock + kToEnd, 0);
    Forget();
}
