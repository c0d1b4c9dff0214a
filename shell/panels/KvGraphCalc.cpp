/*
 * Carries a new cutting volume from a graph into the tool library and, on request, into a
 * re-optimised process. Setup copies the values to edit from the tool and the process. ChangeTool
 * stores the volume and saves the tool file; Recalculate does the same, then hands the feed
 * options to the process and optimises it. The result member records how far the work got.
 */
#include "shell/panels/KvGraphCalc.h"

#include <cmath>
#include <cstdlib>

#include "foundation/KvMsgText.h"
#include "nc/program/KvNCData.h"
#include "platform/AppContext.h"
#include "tooling/KvToolLibrary.h"

// A failed lookup clears the record, so no earlier tool's data remains and StoreTool later refuses
// the empty name.
void TakeGraphTool(KvToolLibrary& library, const std::string& name, KvToolRecord& record) {
    if (!library.GetToolByName(name, record, 0)) record = KvToolRecord{};
}

// Finds the fewest decimals, at most nine, that give the wanted digits. For 123.456789 and 5
// digits, c is 0.00123..., two steps bring it above 0.1, and 12345.6789 rounds to 12346, giving
// 123.46. Larger values are rounded to whole numbers: 123456.7 becomes 123457. Zero runs to the
// limit and stays zero.
double RoundSignificant(double value, int digits) {
    double c = value;
    for (int k = 0; k < digits; ++k) c /= 10;
    int i = 0;
    double scale = 1;
    while (i < 9 && !(std::fabs(c * scale) > 0.1)) {
        ++i;
        scale *= 10;
    }
    // Halves away from zero. std::round keeps values too large for a 32-bit integer instead of
    // overflowing it; within its range the result is the same.
    double result = std::round(value * scale);
    for (int k = 0; k < i; ++k) result /= 10;
    return result;
}

// Keeps both pointers, so tool and process must outlive the later calls. With no process the value
// fields keep their former contents, and ChangeTool and Recalculate return false.
void KvGraphCalc::Setup(KvToolRecord* tool, double volume, KvNCData* nc, int process) {
    result = kNothing;
    tool_ = tool;
    nc_ = nc;
    process_ = process;
    if (!nc) return;
    toolName = nc->toolName;
    autoCv = tool ? tool->autoCv : 0;
    currentVolume = nc->targetVolume;
    newVolume = RoundSignificant(volume, 5);
    const KvCalcSetData& calc = nc->calc;
    feedMode = calc.optFeedMode;
    feedZero = calc.optFeedZero.value;
    feedMax = calc.optFeedMax;
    feedOrig = calc.optFeedOrig;
    feedMin = calc.optFeedMin;
    feedOrigMin = calc.optFeedOrigmin;
    edgeMode = calc.optFeedEdgeMode;
    edgeFeed = calc.optFeedEdgeFeed;
}

// Needs a non-null tool_, which both callers check. A tool with autoCv set is refused.
bool KvGraphCalc::StoreTool(KvGraphCalcServices& services) {
    if (autoCv) {
        vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "ERR-CHG-VOLUME")));
        return false;
    }
    // A record without a tool (the library lost the process's tool) must not be stored under
    // an empty name, nor may the update fall through to another tool.
    if (tool_->name.empty() || !services.UpdateToolByName([&] {
            // The change is made on a copy, so tool_ stays as it was if the library rejects the
            // update.
            KvToolRecord changed = *tool_;
            changed.cutVolume = newVolume;
            changed.autoCv = autoCv;
            return changed;
        }())) {
        vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "CANNOT-SAVE-TFILE")));
        return false;
    }
    tool_->cutVolume = newVolume;
    tool_->autoCv = autoCv;
    return true;
}

bool KvGraphCalc::ChangeTool(KvGraphCalcServices& services) {
    if (!tool_ || !nc_) return false;
    if (!StoreTool(services)) return false;
    if (!services.SaveToolFile()) {
        vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "CANNOT-SAVE-TFILE")));
        return false;
    }
    vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "UPDATE-TFILE")));
    result = kToolFile;
    return true;
}

bool KvGraphCalc::Recalculate(KvGraphCalcServices& services) {
    if (!tool_ || !nc_) return false;
    if (!StoreTool(services)) return false;
    if (!services.SaveToolFile()) {
        vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "CANNOT-SAVE-TFILE")));
        return false;
    }
    // Set before the simulation check, so the caller learns that the tool file changed even when
    // this returns false.
    result = kToolFile;
    if (!nc_->flags.simulated) {
        vq::ShowMessage(MsgText(MsgOf("CALC-MSG", "NO-CALC-DATA2")));
        return false;
    }
    KvCalcSetData& calc = nc_->calc;
    calc.optFeedMode = feedMode;
    calc.optFeedZero.SetValue(feedZero);
    calc.optFeedMax = feedMax;
    calc.optFeedOrig = feedOrig;
    calc.optFeedMin = feedMin;
    calc.optFeedOrigmin = feedOrigMin;
    calc.optFeedEdgeMode = edgeMode;
    calc.optFeedEdgeFeed = edgeFeed;
    // StoreTool has already put newVolume into the tool, so the process gets the same volume.
    // These assignments must precede OptimizeProcess, which receives the process with them.
    nc_->targetVolume = tool_->cutVolume;
    nc_->autoTarget = static_cast<std::uint8_t>(tool_->autoCv & 0xFF);
    const std::string output = services.OptimizeProcess(process_, *nc_);
    vq::ShowMessage(FormatMsg(MsgOf("PROJECT-MSG", "NC-SAVE"), {output}));
    result = kRecalculated;
    return true;
}
