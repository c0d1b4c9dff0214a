// A program's block error flags as lines of the run's error report.

#include <array>
#include <vector>

#include "nc/KvErrorFile.h"
#include "nc/KvNCData.h"
#include "nc/KvNCMessages.h"

namespace {

// Bits 16 to 26: the holder parts (and the shank) that touched; a run reports only those its
// tool assembly can set.
constexpr std::uint32_t kPartBits = 0x7FF0000;

// Each block warning with its text in the report.
struct WarningText {
    KvBlockWarning bit;
    NcMessage message;
};
// A line with several of these bits set gets one warning per bit, in table order.
constexpr WarningText kWarningTexts[] = {
    {kWarnInchUnits, NcMessage::kInchUnits},
    {kWarnDataSetting, NcMessage::kDataSetting},
    {kWarnArcRadius, NcMessage::kArcRadiusLimit},
};

std::array<float, 3> ToFloats(const KvCoordPoint& p) {
    return {static_cast<float>(p[0].mm), static_cast<float>(p[1].mm), static_cast<float>(p[2].mm)};
}

}  // namespace

std::vector<KvNCErrorLine> KvNCData::ErrorLines() const {
    std::vector<KvNCErrorLine> lines;
    // The first block has no predecessor, so its move is reported as starting at the origin.
    std::array<float, 3> previous{0, 0, 0};
    for (int i = 0; i < blockCount; ++i) {
        const KvNCBlock& block = blocks[static_cast<std::size_t>(i)];
        const std::array<float, 3> end = ToFloats(block.Point());
        // Part bits pass only where errorMask has them too, the other bits always pass. With
        // errorFlags 0x30001 and errorMask 0x10000 the result is 0x10001.
        const std::uint32_t flags =
            (block.errorFlags & ~kPartBits) | (block.errorFlags & kPartBits & errorMask);
        if (flags != 0 || block.warnings != 0) {
            lines.push_back({.line = i + 1,
                             .flags = flags,
                             .warnings = block.warnings,
                             .text = block.text ? block.text : "",
                             .start = previous,
                             .end = end});
        }
        // Updated for unreported blocks as well, otherwise the next reported line would start at
        // the wrong point.
        previous = end;
    }
    return lines;
}

int KvNCData::ReportErrors(int stepIndex, KvErrorFile& errorFile) {
    return ReportErrorLines(ErrorLines(), stepIndex, errorFile);
}

// A failed write turns the result to -1 but does not stop the loop, so the remaining lines still
// reach the file.
int KvNCData::ReportErrorLines(std::span<const KvNCErrorLine> lines, int stepIndex,
                               KvErrorFile& errorFile) {
    errorBlockCount = 0;
    int result = 1;
    for (const KvNCErrorLine& line : lines) {
        if (line.flags != 0) {
            // Lines that carry only warnings are not counted, and a line counts even when writing
            // it fails.
            ++errorBlockCount;
            if (errorFile.AddError(stepIndex, line.line, line.flags, line.text, line.start,
                                   line.end) < 0) {
                result = -1;
            }
        }
        for (const WarningText& warning : kWarningTexts) {
            if ((line.warnings & warning.bit) &&
                errorFile.AddWarning(line.line, line.text, NcMessageText(warning.message)) < 0) {
                result = -1;
            }
        }
    }
    return result;
}

// Tests the blocks' unmasked flags against the given mask and overwrites the same errorBlockCount
// that ReportErrorLines sets.
int KvNCData::CountErrorBlocks(std::uint32_t mask) {
    errorBlockCount = 0;
    for (const KvNCBlock& block : UsedBlocks()) {
        if (block.errorFlags & mask) ++errorBlockCount;
    }
    return errorBlockCount;
}
