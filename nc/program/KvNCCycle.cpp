/*
 * Writes one drilled hole into a single block: MakeSegments makes room for three pieces,
 * SetSegment fills them in order of travel, and SetMove makes the retract the block's own move.
 */
#include "nc/program/KvNCCycle.h"

#include <cmath>

#include "nc/program/KvNCBlock.h"

void MakeCannedCycle(KvNCBlock& block, const KvCannedCycle& c, KvPieceArena& arena) {
    const double top = c.from[2];
    block.MakeSegments(3, arena);
    block.SetSegment(0, kMotionRapid, QuantizePoint({c.x, c.y, top}),
                     std::hypot(c.x - c.from[0], c.y - c.from[1]), c.feed);
    // Heights 50, R 2, bottom -10 and return 50 give lengths 48, 12 and 60.
    block.SetSegment(1, kMotionRapid, QuantizePoint({c.x, c.y, c.rLevel}), std::abs(top - c.rLevel),
                     c.feed);
    block.SetSegment(2, kMotionLinear, QuantizePoint({c.x, c.y, c.bottom}),
                     std::abs(c.rLevel - c.bottom), c.feed);
    block.SetMove(kMotionRapid, QuantizePoint({c.x, c.y, c.returnLevel}),
                  std::abs(c.returnLevel - c.bottom), c.feed);
}
