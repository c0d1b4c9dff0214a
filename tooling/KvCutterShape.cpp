/*
 * Turns a tool record into the cutter's shape and the rows of the shank above it. ShankDiameter
 * gives the size at which BuildShankProfile starts, and the rows then climb from the cutting
 * length to the stick-out, realLen.
 */
#include "tooling/KvCutterShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tooling/KvToolRecord.h"

namespace {

constexpr std::uint32_t kShankBits = KvToolAssembly::kClearanceId;
constexpr double kShankSizeEpsilon = 0.001;
// Below this tangent the taper's height runs away.
constexpr double kMinTaperTangent = 1e-6;

KvHolderSection ShankRow(double size, double z) {
    KvHolderSection row;
    row.sizeA = static_cast<float>(size);
    row.z = static_cast<float>(z);
    row.partBits = kShankBits;
    return row;
}

}  // namespace

// The cutting length is capped at the stick-out: 60 asked of a tool with realLen 50 gives 50. The
// radius serves both as second size and as pivot height.
KvToolAssembly::Shape MakeCutterShape(const KvToolRecord& tool,
                                      const KvCutterPlacement& placement) {
    KvToolAssembly::Shape shape;
    shape.type = tool.type == KvToolRecord::kCornerRadius && tool.rad == 0.0 ? KvToolRecord::kFlat
                                                                             : tool.type;
    shape.diameter = tool.diam;
    shape.secondSize = tool.rad;
    shape.angle = tool.ang;
    shape.cuttingLength = std::min(placement.cuttingLength, tool.realLen);
    shape.insertHeight = tool.centerD;
    shape.insertWidth = tool.chipW;
    shape.barrelHeight = tool.barrelZ;
    shape.barrelRadius = tool.barrelR;
    shape.lensRadius = tool.lensR;
    shape.pivotZ = tool.rad;
    shape.tiltAngle = placement.tiltAngle;
    shape.turnAngle = placement.turnAngle;
    shape.tolerance = placement.tolerance;
    shape.offsetU = placement.offsetU;
    shape.offsetV = placement.offsetV;
    shape.offsetW = placement.offsetW;
    shape.referenceFlag = placement.referenceFlag;
    shape.baseZ = placement.baseZ;
    shape.faceId = placement.faceId;
    return shape;
}

double ShankDiameter(const KvToolRecord& tool) {
    double m = tool.GetTopDiameter();
    if (tool.tType == KvToolRecord::kStraightShank) {
        // An unset diameter, or one within 0.001 of the top diameter, keeps the top diameter, so
        // no tiny step appears in the shank.
        if (tool.tDiam > kShankSizeEpsilon && std::fabs(tool.tDiam - m) > kShankSizeEpsilon) {
            m = tool.tDiam;
        }
    } else if (tool.tLowDiam > 1.0) {
        m = tool.tLowDiam;
    }
    return m;
}

// With cutting length 20, lower diameter 10, tStart 30, tAng 45, tDiam 20 and realLen 50, the rows
// are 10 at 20, 10 at 30, 20 at 35 and 20 at 50. When it returns false, rows still holds those
// added so far, so the caller must not take them for a full profile.
bool BuildShankProfile(const KvToolRecord& tool, double cuttingLength,
                       std::vector<KvHolderSection>& rows) {
    rows.clear();
    if (cuttingLength >= tool.realLen) return true;
    const double m = ShankDiameter(tool);
    rows.push_back(ShankRow(m, cuttingLength));
    if (tool.tType != KvToolRecord::kStraightShank) {
        if (cuttingLength < tool.tStart) rows.push_back(ShankRow(m, tool.tStart));
        // tAng is measured between the shank's side and its axis, so half the growth in diameter
        // divided by the tangent is the taper's height.
        const double a = std::tan(tool.tAng * std::numbers::pi / 180.0);
        if (a < kMinTaperTangent) return false;
        if (!(tool.tUpdiam > m && tool.tUpdiam < tool.tDiam)) {
            rows.push_back(ShankRow(tool.tDiam, tool.tStart + (tool.tDiam - m) / 2.0 / a));
        } else {
            // An upper diameter between the two ends the taper early, and two rows at one height
            // make a step: with tUpdiam 14 in the example, 14 at 32 is followed by 20 at 32.
            const double z = tool.tStart + (tool.tUpdiam - m) / 2.0 / a;
            rows.push_back(ShankRow(tool.tUpdiam, z));
            rows.push_back(ShankRow(tool.tDiam, z));
        }
    }
    // Carries the last size straight up to the stick-out; for a straight shank this is the second
    // and last row.
    rows.push_back(ShankRow(rows.back().sizeA, tool.realLen));
    return true;
}
