#include "nc/program/KvNCState.h"

#include "foundation/KvMachineSettings.h"
#include "nc/program/KvNCBlock.h"

int KvNCState::SetWorkOffset(int gCode, const KvMachineSettings* machine) {
    const KvWorkOffset* offset = machine ? machine->work.GetWorkOffset(gCode) : nullptr;
    if (!offset) {
        ClearWorkOffset();
        return 0;
    }
    workOffset = QuantizePoint({offset->x, offset->y, offset->z});
    return 1;
}

KvCoordPoint KvNCState::OffsetByWorkOffset(const KvSubSegment& piece) const {
    // Without an offset (most machines keep G54 at zero) the piece's end stands as it is: its
    // millimetres are its units / 1000 already, and quantising them gives the same value.
    if (workOffset[0].mm == 0 && workOffset[1].mm == 0 && workOffset[2].mm == 0) {
        return piece.Point();
    }
    return QuantizePoint({piece.x.mm() + workOffset[0].mm, piece.y.mm() + workOffset[1].mm,
                          piece.z.mm() + workOffset[2].mm});
}
