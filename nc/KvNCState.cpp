/*
 * Keeps one quantised work offset for the run: SetWorkOffset replaces it, and OffsetByWorkOffset
 * adds it to piece end points.
 */
#include "nc/KvNCState.h"

#include "foundation/KvMachineSettings.h"
#include "nc/KvNCBlock.h"

int KvNCState::SetWorkOffset(int gCode, const KvMachineSettings* machine) {
    // A missing machine and an unknown code both end as null, so a failed call cannot leave the
    // previous offset in force.
    const KvWorkOffset* offset = machine ? machine->work.GetWorkOffset(gCode) : nullptr;
    if (!offset) {
        ClearWorkOffset();
        return 0;
    }
    workOffset = QuantizePoint({offset->x, offset->y, offset->z});
    return 1;
}

KvCoordPoint KvNCState::OffsetByWorkOffset(const KvSubSegment& piece) const {
    return QuantizePoint({piece.x.mm() + workOffset[0].mm, piece.y.mm() + workOffset[1].mm,
                          piece.z.mm() + workOffset[2].mm});
}
