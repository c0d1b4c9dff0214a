/*
 * Builds the cutter, shank, holder and taper of one calculation step into a single assembly. The
 * shank profile comes first and can refuse the build; the holder rows are then lifted onto the
 * tool length, and the stacked rows move down by the radius when coordinates refer to its centre.
 * The part mask gathers contact bits along the way. The caller's tool record may be changed, its
 * holder rows are not.
 */
#include "nc/run/KvCalcToolAssembly.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/KvCalcSetData.h"
#include "foundation/KvMachineSettings.h"
#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "nc/reports/KvErrorFile.h"
#include "nc/run/KvCalcRunServices.h"
#include "platform/MessageService.h"
#include "tooling/KvToolRecord.h"

namespace {

// Added cut paths reach this many of their depths below the programmed one.
constexpr double kAddCutReach = 50.0;

}  // namespace

double AssemblyCuttingLength(const KvToolRecord& tool, const KvCalcSetData& block) {
    double length = tool.edge;
    // An edge of 20 mm with an added cut of 0.5 mm gives 20 + 0.5 * 50 = 45 mm.
    if (block.addPath != 0) length += block.addCut.value * kAddCutReach;
    return length;
}

double CalcAssemblyTolerance(double pitch, double toolCalTol) {
    // A pitch of 0.5 with a factor of 0.1 gives 0.05; a pitch of 0.1 with 0.02 gives 0.002, which
    // the lower limit lifts to 0.01.
    const double factor = std::clamp(toolCalTol, 0.01, 0.5);
    return std::max(pitch * factor, 0.01);
}

KvBuiltToolAssembly BuildToolAssembly(const KvToolAssemblyEnv& env, KvToolRecord& tool,
                                      std::span<const KvHolderSection> holderRows, double tiltAngle,
                                      double headValue, double tolerance, double pitch,
                                      const KvCalcSetData& calcBlock, int centreFlag, double baseZ,
                                      KvErrorFile* errorFile) {
    // Must come before the reference flag and the cutter shape, since both are derived from the
    // tool with its final type.
    if (tool.type == KvToolRecord::kCornerRadius && tool.rad == 0.0) {
        tool.type = KvToolRecord::kFlat;
    }
    const int referenceFlag = env.settings.IsRadiusCentre(tool.type, centreFlag) ? 1 : 0;
    const double turnAngle = env.machine ? env.machine->GetHeadAngle(headValue) : headValue;
    const double cuttingLength = AssemblyCuttingLength(tool, calcBlock);

    // The profile first: a taper that cannot be stacked leaves no assembly to build.
    std::vector<KvHolderSection> rows;
    if (!BuildShankProfile(tool, cuttingLength, rows)) {
        if (env.messages) {
            env.messages->ReportError(MsgText(MsgOf("TOOL-MSG", "ERR-TAPERANG")), vq::MbOk);
        }
        return {};
    }
    // Tested while rows holds the shank alone. The angle is in degrees per side: from 10 mm to 20
    // mm diameter at 45 degrees the height is 5 mm.
    const bool tapered = tool.tType != KvToolRecord::kStraightShank && !rows.empty();
    const double taperHeight = tapered ? (tool.tDiam - rows.front().sizeA) / 2.0 /
                                             std::tan(tool.tAng * std::numbers::pi / 180.0)
                                       : 0.0;

    const KvCutterPlacement placement{.cuttingLength = cuttingLength,
                                      .tiltAngle = tiltAngle,
                                      .turnAngle = turnAngle,
                                      .tolerance = tolerance,
                                      .offsetU = 1.1 * pitch,
                                      .offsetV = std::max(calcBlock.toolxTol, pitch),
                                      .offsetW = -calcBlock.toolxTol,
                                      .referenceFlag = referenceFlag,
                                      .baseZ = baseZ,
                                      .faceId = 0};

    KvBuiltToolAssembly built;
    // The outline is taken before the holder rows are appended, so it describes the shank only.
    built.cutter = {MakeCutterShape(tool, placement), rows};
    built.assembly = std::make_unique<KvToolAssembly>(built.cutter.shape);
    built.partMask = KvToolAssembly::kClearanceId;
    if (tool.type == KvToolRecord::kRoundInsert || tool.type == KvToolRecord::kSquareInsert) {
        built.partMask |= KvToolAssembly::kBodyId;
    }

    double zmax = tool.realLen;
    // Works on a copy of each row, so BuildHolderPart below still receives the rows unlifted. A
    // row at 50 on a tool length of 80 goes to 130.
    for (KvHolderSection row : holderRows) {
        row.z += static_cast<float>(tool.realLen);
        built.partMask |= row.partBits;
        zmax = std::max(zmax, static_cast<double>(row.z));
        rows.push_back(std::move(row));
    }
    if (referenceFlag) {
        for (KvHolderSection& row : rows) row.z -= static_cast<float>(tool.rad);
    }
    if (errorFile) errorFile->WriteProfile(-1, tool, rows);

    const double pivot = tool.type == KvToolRecord::kBall && !referenceFlag ? tool.rad : 0.0;
    built.assembly->BuildHolder(rows, static_cast<float>(zmax), 0.0, 0.0, pivot, tiltAngle,
                                turnAngle);
    built.assembly->BuildHolderPart(holderRows, 0.0, pivot);
    if (tapered) built.assembly->BuildTaper(tool.tDiam, taperHeight, tolerance, pivot);
    return built;
}
