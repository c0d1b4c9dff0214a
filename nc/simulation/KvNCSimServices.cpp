// The services around the cutting simulation: the lines of a work script, the list of blocks whose
// rapid moves were turned into feed moves, the reset before a run and the marking of small cutting
// areas, the check-mode switches and progress range, the reference height of canned cycles and the
// last programmed position.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "foundation/KvBase.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCTokenizer.h"
#include "nc/simulation/KvNCSimulation.h"

namespace {

constexpr double kTouchedNear = 0.5;     // mm, |dx| + |dy| of a listed rapid split
constexpr double kReferenceNear = 0.02;  // mm, |dx| + |dy| of a cycle's reference block
constexpr float kLowestReference = -1000.0f;
constexpr int kCheckProgressStart = 70;
constexpr int kCheckProgressSpan = 30;
constexpr int kSimulationSpanBeforeOptimisation = 70;

// |dx| + |dy|: the rewriters compare positions by this sum, not by the distance.
double Manhattan(const KvSubSegment& s, double x, double y) {
    return std::fabs(x - s.x.mm()) + std::fabs(y - s.y.mm());
}

bool IsPlunge(const KvNCBlock& b) {
    return b.moveClass == KvNCBlock::kClassZDownRapid || b.moveClass == KvNCBlock::kClassZDownFeed;
}

// A move that stays inside a small area once the tool is down: any straight or arc move that
// is a plain feed in the plane or a 3-D move.
bool WidensSmallArea(const KvNCBlock& b) {
    return b.motion <= kMotionArcCcw &&
           (b.moveClass == KvNCBlock::kClass3D || b.moveClass == KvNCBlock::kClassXYFeed);
}

}  // namespace

void ClearTouchedBlocks(KvNCData& program) {
    program.sim.touchedBlocks.clear();
}

bool AddTouchedBlock(KvNCData& program, int index) {
    if (static_cast<int>(program.sim.touchedBlocks.size()) >= KvSimRecord::kMaxTouchedBlocks)
        return false;
    program.sim.touchedBlocks.push_back(index);
    return true;
}

double GetHighestTouchedZ(const KvNCData& program, double x, double y, double z) {
    for (const std::int32_t index : program.sim.touchedBlocks) {
        if (index < 0 || index >= program.blockCount) continue;
        const KvNCBlock& block = program.blocks[static_cast<std::size_t>(index)];
        if (block.SegCount() != 1) continue;
        const KvSubSegment& rapid = block.GetSegment(0);
        if (Manhattan(rapid, x, y) < kTouchedNear && rapid.z.mm() > z) z = rapid.z.mm();
    }
    return z;
}

float FindReferenceZ(const KvNCData& program, double x, double y) {
    if (!program.flags.cycleUsed) return KvSimRecord::kNoHeight;
    for (const KvNCBlock& block : program.UsedBlocks()) {
        if (Manhattan(block, x, y) < kReferenceNear && block.TopHeight() > kLowestReference) {
            return block.TopHeight();
        }
    }
    return KvSimRecord::kNoHeight;
}

int PrepareSimulation(KvNCData& program) {
    program.sim.largestHolderDepth = KvSimRecord::kNoHeight;
    program.sim.neckResult = KvSimRecord::kNoHeight;
    program.sim.simulationCount = 0;
    program.sim.excusedRapids.clear();
    program.sim.clearedBySource.Clear();
    // Every note an earlier run added goes, on every piece and however many there are, so that
    // this run starts from what the interpreter left.
    for (KvNCBlock& block : program.UsedBlocks()) {
        block.errorFlags = 0;
        block.ClearSegmentNotes();
    }
    // Added paths rewrite each move as several passes from its absolute end points.
    const bool addPath = program.calc.addPath != 0;
    if (program.flags.incrementalFeed && addPath) return -1;
    if (program.flags.compensationUsed) {
        program.calc.compensationMarker = 1;
        if (addPath) return -1;
    } else if (program.flags.rotationUsed) {
        program.calc.optFeedMode = 0;
        program.calc.autoClearMode = 0;
        program.calc.aircutMode = 0;
    } else if (program.flags.cycleUsed) {
        program.calc.optFeedMode = 0;
        program.calc.aircutMode = 0;
        if (program.calc.cycleMode == 0) program.calc.autoClearMode = 0;
        if (addPath) return -1;
    } else {
        program.calc.compensationMarker = 0;
    }
    if (program.dialect == kDialectScript) {
        program.calc.optFeedMode = 0;
        program.calc.autoClearMode = 0;
        program.calc.aircutMode = 0;
        program.calc.calcToolLen = 0;
    }
    return 1;
}

int RunScript(KvNCData& program, KvSimScript& script, int stepIndex) {
    int lines = 0;
    for (const KvNCBlock& block : program.UsedBlocks()) {
        if (!block.text) continue;
        script.RunScriptLine(program, stepIndex, block.text);
        ++lines;
    }
    return lines;
}

int MarkSmallAreas(KvNCData& program) {
    for (KvNCBlock& block : program.UsedBlocks()) {
        block.forceCut = 0;
        // A rapid that an earlier run split into a rapid and a feed move is whole again.
        if (block.SegCount() == 1 && block.motion == kMotionRetreat) {
            block.motion = kMotionRapid;
            block.SetSegCount(0);
        }
    }
    if (program.calc.smallAreaUse != 1 || !(program.calc.smallAreaXy > 1e-6) ||
        program.calc.aircutMode != 1)
        return 1;

    // A plunge opens a group, the moves that stay down widen its box and the first other move
    // closes it; a group that fits the small area is counted as cut without simulating it.
    // Lines without a move hold no position and neither widen nor close a group.
    KvBox2D box;
    int open = -1;
    for (int i = 0; i < program.blockCount; ++i) {
        const KvNCBlock& block = program.blocks[static_cast<std::size_t>(i)];
        if (!block.valid) continue;
        if (open < 0) {
            if (IsPlunge(block)) {
                open = i;
                box.Reset();
                box.Add(block.x.mm(), block.y.mm());
            }
            continue;
        }
        if (WidensSmallArea(block)) {
            box.Add(block.x.mm(), block.y.mm());
            continue;
        }
        if (box.GetWidth() <= program.calc.smallAreaXy &&
            box.GetHeight() <= program.calc.smallAreaXy) {
            for (int k = open; k <= i; ++k)
                program.blocks[static_cast<std::size_t>(k)].forceCut |= 1;
        }
        open = -1;
    }
    return 1;
}

void SetCheckMode(KvNCData& program, int mode, std::vector<KvMoveEnds> reportedBySource,
                  KvMoveSet clearedBySource) {
    std::sort(reportedBySource.begin(), reportedBySource.end());
    program.sim.excusedRapids = std::move(reportedBySource);
    clearedBySource.Seal();
    program.sim.clearedBySource = std::move(clearedBySource);
    program.calc.optCalcMode = 2;
    program.sim.calcMode = mode;
    program.sim.progressStart = kCheckProgressStart;
    program.sim.progressSpan = kCheckProgressSpan;
    program.calc.calcToolLen = 0;
    program.calc.optFeedMode = 0;
    program.calc.optFeedEdgeMode = 0;
    program.calc.autoClearMode = 0;
    program.calc.aircutMode = 0;
}

void SetProgressRange(KvNCData& program, bool forOptimisation) {
    program.sim.progressStart = 0;
    program.sim.progressSpan = forOptimisation ? kSimulationSpanBeforeOptimisation : 100;
}

int KvNCData::GetLastPosition(KvCoordPoint& point) const {
    // A part of a split file ends where the next part goes on.
    if (firstSlot >= 0) return 0;
    for (int i = blockCount - 1; i >= 0; --i) {
        const KvNCBlock& block = blocks[static_cast<std::size_t>(i)];
        if (block.motion >= kMotionRetreat) continue;
        if (block.axisMask != 7) return 0;
        point = block.Point();
        return 1;
    }
    return 0;
}
