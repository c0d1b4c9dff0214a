// The second division of long G01 moves, run after interpretation: cutter compensation has
// moved the ends of its moves by then, so their pieces are made from the final positions. A
// move starts where the block before it ends, whether that block moved or not.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "nc/KvNCData.h"
#include "nc/KvNCInterpreter.h"

namespace {

double Distance(const KvCoordOffset& a, const KvCoordOffset& b) {
    return std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
}

// Replaces the block's sub-segments by `first` (when given) and the points from + k (to - from)
// / n for k = 1 .. n - 1, each length / n long; the block itself becomes the last n-th.
void Divide(KvNCBlock& block, const KvSubSegment* first, const KvCoordOffset& from,
            const KvCoordOffset& to, double length, int n, KvPieceArena& arena) {
    const KvSubSegment kept = first ? *first : KvSubSegment{};
    block.MakeSegments(n - 1 + (first ? 1 : 0), arena);
    int next = 0;
    if (first) block.SetSegment(next++, kMotionLinear, kept.Point(), kept.length, block.feed);
    for (int k = 1; k < n; ++k) {
        const double f = static_cast<double>(k) / n;
        block.SetSegment(
            next++, kMotionLinear,
            QuantizePoint({from[0] + f * (to[0] - from[0]), from[1] + f * (to[1] - from[1]),
                           from[2] + f * (to[2] - from[2])}),
            length / n, block.feed);
    }
    block.length = length / n;
}

// The pieces the program's limit counts: a moving block's own and its sub-segments.
std::int64_t PiecesOf(const KvNCBlock& block) {
    return block.SegCount() + block.valid;
}

}  // namespace

int KvNCInterpreter::SubdivideMoves(KvNCData& program, double toolDiameter) {
    const double divide = program.calc.GetDivideLength(toolDiameter);
    std::int64_t pieces = 0;
    for (const KvNCBlock& block : program.UsedBlocks()) pieces += PiecesOf(block);
    KvCoordOffset previous = ToMillimetres(program.startPoint);
    int previousMask = 0;
    for (int index = 0; index < program.blockCount; ++index) {
        KvNCBlock& block = program.blocks[static_cast<std::size_t>(index)];
        // Blocks the interpreter did not reach hold no position.
        if (block.axisMask == 0) continue;
        const KvCoordOffset end = ToMillimetres(block.Point());
        if (!block.valid) {
            // No move, but the next one starts here (after G92, an "O" line and the like).
            previous = end;
            continue;
        }
        if (previousMask == 7 && block.motionCode == kMotionLinear && divide > 0) {
            const bool cornerFirst = block.SegCount() == 1;
            const KvCoordOffset from =
                cornerFirst ? ToMillimetres(block.GetSegment(0).Point()) : previous;
            const double length = Distance(from, end);
            const int n = static_cast<int>(
                std::clamp(length / divide + 0.999, 0.0,
                           static_cast<double>(std::max(program.limits.maxMovePieces, 1))));
            if (n > 1) {
                // The corner point stays in front of the n pieces.
                const std::int64_t after = pieces - PiecesOf(block) + n + (cornerFirst ? 1 : 0);
                if (after > program.limits.maxPieces) return index;
                pieces = after;
                const KvSubSegment first = block.GetSegment(0);
                Divide(block, cornerFirst ? &first : nullptr, from, end, length, n,
                       program.pieceArena);
            }
        }
        previous = end;
        previousMask = block.axisMask;
    }
    return program.blockCount;
}
