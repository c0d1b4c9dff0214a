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

constexpr std::uint32_t kShankBits = KvToolAssembly::kClearanceId;
constexpr double kSizeEpsilon = 0.001;
// Below this tangent the taper's height runs away.
constexpr double kMinTaperTangent = 1e-6;
// Added cut paths reach this many of their depths below the programmed one.
constexpr double kAddCutReach = 50.0;

KvHolderSection ShankRow(double size, double z) {
    KvHolderSection row;
    row.sizeA = static_cast<float>(size);
    row.z = static_cast<float>(z);
    row.partBits = kShankBits;
    return row;
}

// The diameter of the shank right above the cutting edge.
double ShankDiameter(const KvToolRecord& tool) {
    double m = tool.GetTopDiameter();
    if (tool.tType == KvToolRecord::kStraightShank) {
        if (tool.tDiam > kSizeEpsilon && std::fabs(tool.tDiam - m) > kSizeEpsilon) m = tool.tDiam;
    } else if (tool.tLowDiam > 1.0) {
        m = tool.tLowDiam;
    }
    return m;
}

}  // namespace

double AssemblyCuttingLength(const KvToolRecord& tool, const KvCalcSetData& block) {
    double length = tool.edge;
    if (block.addPath != 0) length += block.addCut.value * kAddCutReach;
    return length;
}

double CalcAssemblyTolerance(double pitch, double toolCalTol) {
    const double factor = std::clamp(toolCalTol, 0.01, 0.5);
    return std::max(pitch * factor, 0.01);
}

bool BuildShankProfile(const KvToolRecord& tool, double cuttingLength,
                       std::vector<KvHolderSection>& rows) {
    rows.clear();
    if (cuttingLength >= tool.realLen) return true;
    const double m = ShankDiameter(tool);
    rows.push_back(ShankRow(m, cuttingLength));
    if (tool.tType != KvToolRecord::kStraightShank) {
        if (cuttingLength < tool.tStart) rows.push_back(ShankRow(m, tool.tStart));
        const double a = std::tan(tool.tAng * std::numbers::pi / 180.0);
        if (a < kMinTaperTangent) return false;
        if (!(tool.tUpdiam > m && tool.tUpdiam < tool.tDiam)) {
            rows.push_back(ShankRow(tool.tDiam, tool.tStart + (tool.tDiam - m) / 2.0 / a));
        } else {
            const double z = tool.tStart + (tool.tUpdiam - m) / 2.0 / a;
            rows.push_back(ShankRow(tool.tUpdiam, z));
            rows.push_back(ShankRow(tool.tDiam, z));
        }
    }
    rows.push_back(ShankRow(rows.back().sizeA, tool.realLen));
    return true;
}

KvBuiltToolAssembly BuildToolAssembly(const KvToolAssemblyEnv& env, KvToolRecord& tool,
                                      std::span<const KvHolderSection> holderRows, double tiltAngle,
                                      double headValue, double tolerance, double pitch,
                                      const KvCalcSetData& calcBlock, int centreFlag, double baseZ,
                                      KvErrorFile* errorFile) {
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
    const bool tapered = tool.tType != KvToolRecord::kStraightShank && !rows.empty();
    const double taperHeight = tapered ? (tool.tDiam - rows.front().sizeA) / 2.0 /
                                             std::tan(tool.tAng * std::numbers::pi / 180.0)
                                       : 0.0;

    KvToolAssembly::Shape shape;
    shape.type = tool.type;
    shape.diameter = tool.diam;
    shape.secondSize = tool.rad;
    shape.angle = tool.ang;
    shape.cuttingLength = std::min(cuttingLength, tool.realLen);
    shape.insertHeight = tool.centerD;
    shape.insertWidth = tool.chipW;
    shape.barrelHeight = tool.barrelZ;
    shape.barrelRadius = tool.barrelR;
    shape.lensRadius = tool.lensR;
    shape.pivotZ = tool.rad;
    shape.tiltAngle = tiltAngle;
    shape.turnAngle = turnAngle;
    shape.tolerance = tolerance;
    shape.offsetU = 1.1 * pitch;
    shape.offsetV = std::max(calcBlock.toolxTol, pitch);
    shape.offsetW = -calcBlock.toolxTol;
    shape.referenceFlag = referenceFlag;
    shape.baseZ = baseZ;
    shape.faceId = 0;

    KvBuiltToolAssembly built;
    built.assembly = std::make_unique<KvToolAssembly>(shape);
    built.partMask = KvToolAssembly::kClearanceId;
    if (tool.type == KvToolRecord::kRoundInsert || tool.type == KvToolRecord::kSquareInsert) {
        built.partMask |= KvToolAssembly::kBodyId;
    }

    double zmax = tool.realLen;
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
