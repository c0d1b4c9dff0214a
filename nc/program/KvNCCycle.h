#pragma once

// Canned drilling cycles (G73, G74, G76, G81 to G89) as moves: whatever the kind of cycle, a
// hole is a rapid to its X, Y at the current height, a rapid down to the R level, a feed to the
// bottom and a rapid up to the return level (the starting height with G98, the R level with
// G99). The pecking and dwelling of the particular cycles do not change the path.

#include "geometry/KvCoordValue.h"

class KvNCBlock;
class KvPieceArena;

struct KvCannedCycle {
    KvCoordOffset from{};  // where the tool is (its Z is the starting height)
    double x = 0;          // the hole
    double y = 0;
    double rLevel = 0;
    double bottom = 0;
    double returnLevel = 0;
    int feed = 0;
};

// The four pieces of one hole: three sub-segments (from the arena) and the block itself as the
// rapid back up. Each piece's length is the distance it travels.
void MakeCannedCycle(KvNCBlock& block, const KvCannedCycle& cycle, KvPieceArena& arena);
