// A program's row of the project report: its identity, what the run found, the calculation keys
// it ran with and what the display data measured.

#include "nc/KvNCReportRow.h"

#include <cstddef>

#include "nc/KvNCData.h"

namespace {

// Also added to the neck result below, so a change here moves two report columns.
constexpr double kStickOutMargin = 0.1;  // mm above the deepest the holder reached

}  // namespace

// An index from kFirstSubIndex up selects a sub-program row, any smaller one a main program row.
// Returns 1 when a row was filled and 0 when the index has no row, leaving the report untouched.
// The caller must have sized both row lists, since nothing here grows them; step is read for main
// rows only.
int KvNCData::FillReportRow(int index, KvNCReportColumns& report, const KvNCReportStep& step) {
    if (index >= KvNCReportColumns::kFirstSubIndex) {
        const std::size_t k = static_cast<std::size_t>(index - KvNCReportColumns::kFirstSubIndex);
        if (k >= report.subPrograms.size()) return 0;
        KvNCSubReportRow& row = report.subPrograms[k];
        row.path = FilePath();
        row.fileName = GetFileName();
        // Lengths and times are copied from the display data as they stand, so that data must have
        // been measured before the report is filled.
        row.rapidLength = view.rapidLength;
        row.rapidTime = view.rapidTime;
        row.feedLength = view.feedLength;
        row.feedTime = view.feedTime;
        row.blockCount = ReportedBlockCount();
        return 1;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= report.programs.size()) return 0;

    KvNCReportRow& row = report.programs[static_cast<std::size_t>(index)];
    row.path = FilePath();
    row.fileName = GetFileName();
    row.toolName = toolName;
    const int errorBlocks = ReportedErrorBlocks();
    // Entries are known by position alone. The two zeros after errorBlocks hold places 8 and 9,
    // counted from 0, so that optCalcMode stays at 10; inserting or dropping an entry shifts
    // everything behind it.
    row.ints = {programNo,
                toolNo,
                firstToolNo,
                firstSlot,
                ReportedBlockCount(),
                spindle,
                teeth,
                errorBlocks,
                0,
                0,
                calc.optCalcMode,
                calc.calcToolLen,
                calc.rapidFCam,
                calc.optFeedMode,
                calc.optFeedOrig,
                calc.optFeedOrigmin,
                calc.optFeedMax,
                calc.optFeedMin,
                calc.optFeedZero.value,
                calc.optFeedEdgeMode,
                calc.optFeedEdgeFeed,
                calc.autoClearMode,
                calc.autoClearUp,
                calc.aircutMode,
                calc.aircutAppFeed.value,
                step.toolFlags[0],
                step.toolFlags[1]};

    // The stick-out the tool needs so that its holder clears everything it reached; an extra
    // body on the tool needs one cell more.
    double stickOut = sim.largestHolderDepth + step.toolRealLength + kStickOutMargin;
    // With a holder depth of 12, a real tool length of 50 and the margin, stickOut is 62.1; a tool
    // body on a 0.5 pitch makes it 62.6.
    if (flags.toolBody) stickOut += step.workPitchX;
    // Positional like the ints: stickOut is entry 7 and the neck result entry 8, and the 0.0
    // entries at 9, 18 and 19 keep the step's tool values at 20 to 24.
    row.doubles = {view.rapidLength,
                   view.rapidTime,
                   view.feedLength,
                   view.feedTime,
                   startPoint[0].mm,
                   startPoint[1].mm,
                   startPoint[2].mm,
                   stickOut,
                   sim.neckResult + kStickOutMargin,
                   0.0,
                   calc.g01Divide,
                   calc.toolzTol,
                   calc.autoClearSpace.value,
                   calc.aircutRest,
                   calc.minAircut,
                   calc.aircutAppLen.value,
                   calc.aircutG01Clear,
                   calc.toolxTol,
                   0.0,
                   0.0,
                   step.toolValues[0],
                   step.toolValues[1],
                   step.toolValues[2],
                   step.toolValues[3],
                   step.toolValues[4]};
    return 1;
}
