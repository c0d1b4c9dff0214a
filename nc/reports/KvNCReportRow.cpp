// A program's row of the project report: its identity, what the run found, the calculation keys
// it ran with and what the display data measured.

#include "nc/reports/KvNCReportRow.h"

#include <cstddef>

#include "nc/program/KvNCData.h"
#include "nc/program/KvSimRecord.h"
#include "nc/reports/KvNCReports.h"

namespace {

constexpr double kStickOutMargin = 0.1;  // mm above the deepest the holder reached

// Whether a run measured the depth (it starts as KvSimRecord::kNoHeight).
bool Measured(float depth) {
    return depth > KvSimRecord::kNoHeight / 2;
}

}  // namespace

int FillReportRow(KvNCData& program, int index, KvNCReportColumns& report,
                  const KvNCReportStep& step) {
    if (index >= KvNCReportColumns::kFirstSubIndex) {
        const std::size_t k = static_cast<std::size_t>(index - KvNCReportColumns::kFirstSubIndex);
        if (k >= report.subPrograms.size()) return 0;
        KvNCSubReportRow& row = report.subPrograms[k];
        row.path = program.FilePath();
        row.fileName = program.GetFileName();
        row.rapidLength = program.view.rapidLength;
        row.rapidTime = program.view.rapidTime;
        row.feedLength = program.view.feedLength;
        row.feedTime = program.view.feedTime;
        row.blockCount = program.ReportedBlockCount();
        return 1;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= report.programs.size()) return 0;

    KvNCReportRow& row = report.programs[static_cast<std::size_t>(index)];
    row.path = program.FilePath();
    row.fileName = program.GetFileName();
    row.toolName = program.toolName;
    const int errorBlocks = program.ReportedErrorBlocks();
    row.ints = {program.programNo,
                program.toolNo,
                program.firstToolNo,
                program.firstSlot,
                program.ReportedBlockCount(),
                program.spindle,
                program.teeth,
                errorBlocks,
                0,
                0,
                program.calc.optCalcMode,
                program.calc.calcToolLen,
                program.calc.rapidFCam,
                program.calc.optFeedMode,
                program.calc.optFeedOrig,
                program.calc.optFeedOrigmin,
                program.calc.optFeedMax,
                program.calc.optFeedMin,
                program.calc.optFeedZero.value,
                program.calc.optFeedEdgeMode,
                program.calc.optFeedEdgeFeed,
                program.calc.autoClearMode,
                program.calc.autoClearUp,
                program.calc.aircutMode,
                program.calc.aircutAppFeed.value,
                step.toolFlags[0],
                step.toolFlags[1]};

    // The stick-out the tool needs so that its holder clears everything it reached; an extra
    // body on the tool needs one cell more. A program no run has measured needs none that is
    // known: 0, never the mark of an unknown depth made into a length.
    double stickOut = 0.0;
    if (Measured(program.sim.largestHolderDepth)) {
        stickOut = program.sim.largestHolderDepth + step.toolRealLength + kStickOutMargin;
        if (program.flags.toolBody) stickOut += step.workPitchX;
    }
    const double neck =
        Measured(program.sim.neckResult) ? program.sim.neckResult + kStickOutMargin : 0.0;
    row.doubles = {program.view.rapidLength,
                   program.view.rapidTime,
                   program.view.feedLength,
                   program.view.feedTime,
                   program.startPoint[0].mm,
                   program.startPoint[1].mm,
                   program.startPoint[2].mm,
                   stickOut,
                   neck,
                   0.0,
                   program.calc.g01Divide,
                   program.calc.toolzTol,
                   program.calc.autoClearSpace.value,
                   program.calc.aircutRest,
                   program.calc.minAircut,
                   program.calc.aircutAppLen.value,
                   program.calc.aircutG01Clear,
                   program.calc.toolxTol,
                   0.0,
                   0.0,
                   step.toolValues[0],
                   step.toolValues[1],
                   step.toolValues[2],
                   step.toolValues[3],
                   step.toolValues[4]};
    return 1;
}
