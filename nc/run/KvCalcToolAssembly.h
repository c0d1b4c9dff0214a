#pragma once

// The tool assembly of one calculation step: the cutter of the step's tool record with its shank
// profile and the holder rows stacked above it, as the simulation and the traverse checks cut
// with it.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "geometry/KvHolderSection.h"
#include "geometry/KvToolAssembly.h"
#include "tooling/KvCutterShape.h"

class KvCalcRunMessages;
class KvCalcSetData;
class KvErrorFile;
class KvMachineSettings;
class KvParam;
class KvToolRecord;

// What the assembly reads of its surroundings besides the step.
struct KvToolAssemblyEnv {
    const KvParam& settings;
    // Null: the head value is the turn angle itself.
    const KvMachineSettings* machine = nullptr;
    // Shows the assembly's messages (a line of the error report in batch mode); null: none.
    KvCalcRunMessages* messages = nullptr;
};

// The assembly and the part bits its contacts may set (the step's error mask), with the cutter
// and shank it was built from.
struct KvBuiltToolAssembly {
    std::unique_ptr<KvToolAssembly> assembly;
    std::uint32_t partMask = 0;
    KvCutterOutline cutter;
    explicit operator bool() const { return assembly != nullptr; }
};

// The chord tolerance of a run's assemblies: the work's X pitch times TOOL-CAL-TOL (held within
// 0.01 .. 0.5), at least 0.01 mm.
double CalcAssemblyTolerance(double pitch, double toolCalTol);

// Builds the step's assembly. A radius tool without a radius is stored as a flat one in the
// record. No assembly (after "テーパ角度が間違っています。" is told) when the
// shank's taper angle is too small to stack the taper.
KvBuiltToolAssembly BuildToolAssembly(const KvToolAssemblyEnv& env, KvToolRecord& tool,
                                      std::span<const KvHolderSection> holderRows, double tiltAngle,
                                      double headValue, double tolerance, double pitch,
                                      const KvCalcSetData& calcBlock, int centreFlag, double baseZ,
                                      KvErrorFile* errorFile);

// The length the assembly's cutter cuts with: EDGE, reaching the added paths' depths when they
// are on. The shank profile above it is BuildShankProfile's.
double AssemblyCuttingLength(const KvToolRecord& tool, const KvCalcSetData& block);
