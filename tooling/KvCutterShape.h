#pragma once

// What a tool record describes of its cutter and shank, as the solids are built from it: the
// cutter's shape and the shank's profile above the cutting length. The calculation run cuts with
// them and the tool window shows them, each placing the tool its own way (tolerance, offsets of
// the cutter variants, face ids), so the preview shows the tool the run cuts with.

#include <cstdint>
#include <vector>

#include "geometry/KvHolderSection.h"
#include "geometry/KvToolAssembly.h"

class KvToolRecord;

// How the caller places and builds the cutter.
struct KvCutterPlacement {
    // The length the cutter cuts with; the cutter's solid is held to the stick-out.
    double cuttingLength = 0;
    double tiltAngle = 0;
    double turnAngle = 0;
    double tolerance = 0;   // chord tolerance of the cutter solids
    double offsetU = 0;     // the inner cutter's offset
    double offsetV = 0;     // the enlarged cutter's offset
    double offsetW = 0;     // the reduced cutter's offset
    int referenceFlag = 0;  // 1: the program gives the radius centre
    double baseZ = 0;
    std::uint32_t faceId = 0;
};

// A cutter as its solids are built: the shape and the shank rows above its cutting length.
struct KvCutterOutline {
    KvToolAssembly::Shape shape;
    std::vector<KvHolderSection> shank;
};

// The cutter of the record in the placement. A radius tool without a radius is a flat one.
KvToolAssembly::Shape MakeCutterShape(const KvToolRecord& tool, const KvCutterPlacement& placement);

// The diameter of the shank right above the cutting edge: the cutter's top diameter, or the
// straight shank's own diameter when it differs, or a taper shank's lower diameter above 1 mm.
double ShankDiameter(const KvToolRecord& tool);

// The shank profile rows of the tool below its holder (size, height above the tip, part bits
// 0x10000), from the cutting length up to the stick-out; empty when the cutting length reaches
// the stick-out. False when the taper angle is too small to stack the taper.
bool BuildShankProfile(const KvToolRecord& tool, double cuttingLength,
                       std::vector<KvHolderSection>& rows);
