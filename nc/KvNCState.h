#pragma once

// The state the NC core keeps for the whole run rather than per program: the current work
// offset that positions are shown and simulated with, the sub-program mode flag, the one
// sub-program registry and the chain of nested sub-program calls being followed. The main
// object owns the one of the run and hands the registry to the machine settings for their
// sub-program list; the NC code gets it handed in (KvNCRunEnv, KvNCViewEnv).

#include "geometry/KvCoordValue.h"
#include "nc/KvSubCallChain.h"
#include "nc/KvSubProRegistry.h"

class KvMachineSettings;
struct KvSubSegment;

struct KvNCState {
    // The current work offset (G54..G59 of the machine, or zero).
    KvCoordPoint workOffset = QuantizePoint({0, 0, 0});
    // Set when the program of slot 0 calls a sub-program, and by the NC loading of the main
    // object; while it is clear, programs of other slots may not call sub-programs.
    int subProgramMode = 0;
    KvSubProRegistry subPrograms;
    KvSubCallChain subCalls;

    void ClearWorkOffset() { workOffset = QuantizePoint({0, 0, 0}); }
    // Takes the machine's work offset of G54..G59 (quantised) and returns 1; any other code, or
    // no machine settings, clears the offset and returns 0.
    int SetWorkOffset(int gCode, const KvMachineSettings* machine);
    // The piece's end point plus the current work offset, quantised.
    KvCoordPoint OffsetByWorkOffset(const KvSubSegment& piece) const;
};
