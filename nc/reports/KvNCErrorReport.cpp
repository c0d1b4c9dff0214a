// A program's block error flags as lines of the run's error report.

#include <array>

#include "nc/program/KvNCData.h"
#include "nc/program/KvNCMessages.h"
#include "nc/reports/KvErrorFile.h"
#include "nc/reports/KvNCReports.h"

namespace {

// Bits 16 to 26: the holder parts (and the shank) that touched; a run reports only those its
// tool assembly can set.
constexpr std::uint32_t kPartBits = 0x7FF0000;

// Each block warning with its text in the report.
struct WarningText {
    KvBlockWarning bit;
    NcMessage message;
};
constexpr WarningText kWarningTexts[] = {
    {kWarnDataSetting, NcMessage::kDataSetting},
    {kWarnArcRadius, NcMessage::kArcRadiusLimit},
};

std::array<float, 3> ToFloats(const KvCoordPoint& p) {
    return {static_cast<float>(p[0].mm), static_cast<float>(p[1].mm), static_cast<float>(p[2].mm)};
}

}  // namespace

int ReportBlock(KvNCData& program, int stepIndex, int index, const std::array<float, 3>& from,
                KvErrorFile& errorFile) {
    const KvNCBlock& block = program.blocks[static_cast<std::size_t>(index)];
    const char* text = block.text ? block.text : "";
    int result = 0;
    const std::uint32_t flags =
        (block.errorFlags & ~kPartBits) | (block.errorFlags & kPartBits & program.errorMask);
    if (flags != 0) {
        ++program.errorBlockCount;
        result =
            errorFile.AddError(stepIndex, index + 1, flags, text, from, ToFloats(block.Point())) < 0
                ? -1
                : 1;
    }
    // Most blocks have none: their line is written without a look at each warning.
    if (block.warnings == 0) return result;
    for (const WarningText& warning : kWarningTexts) {
        if ((block.warnings & warning.bit) &&
            errorFile.AddWarning(index + 1, text, NcMessageText(warning.message)) < 0) {
            result = -1;
        }
    }
    return result;
}

int ReportErrors(KvNCData& program, int stepIndex, KvErrorFile& errorFile) {
    program.errorBlockCount = 0;
    int result = 1;
    std::array<float, 3> previous{0, 0, 0};
    for (int i = 0; i < program.blockCount; ++i) {
        if (ReportBlock(program, stepIndex, i, previous, errorFile) < 0) result = -1;
        previous = ToFloats(program.blocks[static_cast<std::size_t>(i)].Point());
    }
    return result;
}
