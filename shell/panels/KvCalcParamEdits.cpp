/*
 * Decides which editor fields are open, copies flagged parameters from one block into a range of
 * steps, moves a page of rows between steps and arrays, and turns a step range or head name into
 * what is stored. The functions keep nothing between calls and work on the block or project passed
 * in. The bulk change resolves its flags to key rows and its range to slots before it touches a
 * step. LoadMiniPage and StoreMiniPage are a pair and need the same page and choice in between.
 */
#include "shell/panels/KvCalcParamEdits.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <type_traits>

#include "nc/program/KvNCData.h"
#include "project/KvProject.h"

namespace I = KvCalcSetIds;

// Lists the disabled controls too, so a caller that applies every pair also closes the fields of a
// switch just turned off. With optFeedMode 1, optFeedOrig 0 and optFeedPer 1, kMaxPercent is open
// and kMaxFeed is not; optFeedOrig 1 closes both.
std::vector<std::pair<int, bool>> CalcSetEnableStates(const KvCalcSetData& d) {
    const bool feed = d.optFeedMode == 1;
    // Either switch opens the space and range fields; kClearUp depends on autoClearMode alone.
    const bool clear = d.autoClearMode == 1 || d.addPath == 1;
    const bool cycle = d.cycleMode == 1;
    const bool aircut = d.aircutMode == 1;
    // The limits are typed as feeds unless the original feed bounds them or they are given as
    // percentages of the base feed.
    const bool maxOpen = feed && d.optFeedOrig == 0;
    const bool minOpen = feed && d.optFeedOrigmin == 0;
    const bool per = d.optFeedPer == 1;
    return {
        {I::kColFeed0, d.ncAutocolor == 0},
        {I::kColFeed1, d.ncAutocolor == 0},
        {I::kColFeed2, d.ncAutocolor == 0},
        {I::kCalcToolD, d.calcToolUse == 1},
        {I::kCalcToolR, d.calcToolUse == 1},
        {I::kCalcToolL, d.calcToolUse == 1},
        {I::kBaseFeedEdit, d.optFeedUse == 1},
        {I::kFeedPer, feed},
        {I::kFeedZero, feed || aircut},
        {I::kFeedOrig, feed},
        {I::kFeedOrigMin, feed},
        {I::kMaxFeed, maxOpen && !per},
        {I::kMaxPercent, maxOpen && per},
        {I::kMinFeed, minOpen && !per},
        {I::kMinPercent, minOpen && per},
        {I::kEdgeMode, feed},
        {I::kEdgeFeed, feed && d.optFeedEdgeMode == 1},
        {I::kClearUp, d.autoClearMode == 1},
        {I::kClearSpace, clear},
        {I::kClearPath, clear},
        {I::kClearWork, clear},
        {I::kClearArea, clear},
        {I::kClearSpxy, clear && d.autoClearWork == 2},
        {I::kG00Space, d.g00ToG01 == 1},
        {I::kG00Feed, d.g00ToG01 == 1},
        {I::kAddMax, d.addPath == 1},
        {I::kAddCut, d.addPath == 1},
        {I::kMinAircut, aircut || d.addPath == 1},
        {I::kAircutRest, aircut},
        {I::kAppLen, aircut || d.addPath == 1},
        {I::kAppFeed, aircut || d.addApproach == 1},
        {I::kG01Clear, aircut},
        {I::kRefWork, cycle},
        {I::kRefPrevG, cycle},
        {I::kRefG, cycle && d.cycleRefz == 1},
        {I::kRChg, cycle},
        {I::kRVal, cycle && d.cycleRChg == 1},
        {I::kZChg, cycle},
        {I::kZVal, cycle && d.cycleZChg == 1},
    };
}

// Also writes the limits into the block. With a programmed feed of 1000, a reference feed of 800
// and optFeedUse 0, step mode gives 1000 and any other mode 800.
int RefreshEditorFeeds(KvCalcSetData& block, bool stepMode) {
    const int base = stepMode && block.optFeedUse != 1 ? block.optFeedOrigcut : block.optFeedBase;
    block.SetFeedLimits(base);
    return base;
}

KvCalcStepSnapshot::KvCalcStepSnapshot(const KvNCData& step)
    : block_(step.calc), active_(step.flags.active) {}

// Puts back the block and the active flag only; anything else changed in the step since then, such
// as its base feed, stays.
void KvCalcStepSnapshot::Restore(KvNCData& step) const {
    step.calc = block_;
    step.flags.active = active_;
}

namespace {

using Keys = std::array<const char*, 5>;

// A button's position here is the index of its flag in KvCalcChangeFlags, so rows must not be
// reordered on their own; the ids are not in sequence. Unused key places are null and skipped by
// ApplyBulkChange.
constexpr KvCalcChangeButton kButtons[kCalcChangeButtonCount] = {
    {1778, "表示色", Keys{"NC-COLOR", "NC-AUTOCOLOR", "NC-COLFEED0", "NC-COLFEED1", "NC-COLFEED2"}},
    {1784, "G01分割長", Keys{"G01-DIVIDE-MODE", "G01-DIVIDE"}},
    {1787, "工具底トレランス (mm)", Keys{"TOOLZ-TOL"}},
    {1858, "工具径トレランス (mm)", Keys{"TOOLX-TOL"}},
    {1779, "CAM の早送り F 値", Keys{"RAPID-F-CAM"}},
    {1786, "工具首下長さを計算", Keys{"CALC-TOOL-LEN"}},
    {1788, "最適化", Keys{"OPT-CALC-MODE"}},
    {1790, "送り速度", Keys{"OPT-FEED-MODE"}},
    {1857, "ワーク優先", Keys{"OPT-FEED-WORK"}},
    {1791, "ゼロカット速度 (F値)", Keys{"OPT-FEED-ZERO"}},
    {1792, "最大値 (F値)", Keys{"OPT-FEED-MAX", "OPT-FEED-MAXP"}},
    {1794, "元の速度を超えない", Keys{"OPT-FEED-ORIG"}},
    {1793, "最小値 (F値)", Keys{"OPT-FEED-MIN", "OPT-FEED-MINP"}},
    {1795, "元の速度を下回らない", Keys{"OPT-FEED-ORIGMIN"}},
    {1796, "段差部減速", Keys{"OPT-FEED-EDGE-MODE"}},
    {1797, "上限送り速度 (F値)", Keys{"OPT-FEED-EDGE-FEED"}},
    {1798, "クリアランス", Keys{"AUTO-CLEAR-MODE"}},
    {1799, "余裕値 (mm)", Keys{"AUTO-CLEAR-SPACE"}},
    {1800, "元Zより下げない", Keys{"AUTO-CLEAR-UP"}},
    {2461, "チェック範囲", Keys{"AUTO-CLEAR-SPXY", "AUTO-CLEAR-WORK"}},
    {1803, "エアカット削除", Keys{"AIRCUT-MODE"}},
    {1804, "最小エアカット長 (mm)", Keys{"MIN-AIRCUT"}},
    {1808, "エアカット残し量 (mm)", Keys{"AIRCUT-REST"}},
    {1806, "Z アプローチ長 (mm)", Keys{"AIRCUT-APP-LEN"}},
    {1807, "アプローチ速度 (F値)", Keys{"AIRCUT-APP-FEED"}},
    {1805, "G01 クリアランス (mm)", Keys{"AIRCUT-G01-CLEAR"}},
    {1868, "% 指定", Keys{"OPT-FEED-PER"}},
    {1966, "CAM のアプローチ F 値", Keys{"APP-F-CAM"}},
    {2359, "App干渉回避", Keys{"G00-TO-G01"}},
    {2370, "余裕値 (mm)", Keys{"G00-SPACE"}},
    {2360, "速度 (F値)", Keys{"G00-APP-FEED2"}},
    {2435, "パス追加", Keys{"ADD-PATH"}},
    {2436, "最大Z (mm)", Keys{"ADD-MAX"}},
    {2437, "加工Z", Keys{"ADD-CUT"}},
    {2486, "F", Keys{"OPT-FEED-USE", "OPT-FEED-BASE"}},
    {2506, "深さチェック", Keys{"DEPTH-CK-MODE", "DEPTH-CK"}},
    {2507, "刃長チェック", Keys{"EDGE-CK-MODE"}},
};

// The position is the choice number used by the switches in MiniColumnValue and
// StoreMiniColumnValue, so an entry moved here has to move in both.
constexpr const char* kMiniEntries[kMiniColumnCount] = {
    "工具底Tol", "工具径Tol", "最大F %",   "最小F %",
    "ｾﾞﾛｶｯﾄF",   "計算工具D", "計算工具R", "計算工具L",
};

bool Loaded(const KvNCData& step) {
    return step.IsValid() != 0;
}

}  // namespace

std::span<const KvCalcChangeButton> CalcChangeButtons() {
    return kButtons;
}

// The row carries a variant of member pointers, and the visitor assigns through whichever type it
// holds, so a key needs no case of its own.
void CopyCalcKey(KvCalcSetData& to, const KvCalcSetData& from, const KvCalcKey& row) {
    std::visit([&](auto member) { to.*member = from.*member; }, row.member);
}

// The tests run in a fixed order and only the first problem is reported: no programs, then no
// flags, then a bad range.
KvBulkChangeResult ApplyBulkChange(KvProject& project, const KvCalcSetData& block,
                                   const KvCalcChangeFlags& flags, KvBulkRange range, int first,
                                   int last) {
    if (project.processCount <= 0) return KvBulkChangeResult::kNoPrograms;
    if (std::none_of(flags.begin(), flags.end(), [](std::uint8_t f) { return f != 0; })) {
        return KvBulkChangeResult::kNothingFlagged;
    }
    int from = 0;
    int to = KvProject::kMaxProcesses - 1;
    if (range == KvBulkRange::kSteps) {
        // The step edits take 1..300 only; a reversed range is the user's slip.
        const auto slots = HeadSlotRange(true, first, last);
        if (!slots) return KvBulkChangeResult::kBadRange;
        std::tie(from, to) = *slots;
    }
    std::vector<const KvCalcKey*> keys;
    for (std::size_t k = 0; k < flags.size(); ++k) {
        if (!flags[k]) continue;
        for (const char* key : kButtons[k].keys) {
            if (key) keys.push_back(KvCalcSetData::FindKey(key));
        }
    }
    // Both ends are 0-based and included, and gaps in the range are passed over. An excluded step
    // receives the new values but keeps its active flag.
    for (int slot = from; slot <= to; ++slot) {
        KvNCData& step = project.Process(slot);
        if (!Loaded(step)) continue;
        for (const KvCalcKey* row : keys) CopyCalcKey(step.calc, block, *row);
        if (!step.flags.excluded) step.flags.active = 1;
    }
    return KvBulkChangeResult::kChanged;
}

std::span<const char* const> MiniColumnEntries() {
    return kMiniEntries;
}

// Keeps a stored setting from choosing an entry outside the list: 7 stays 7, while 8 and -1 become
// 0.
int MiniColumnChoice(int calcParam) {
    return calcParam >= 0 && calcParam < kMiniColumnCount ? calcParam : 0;
}

double MiniColumnValue(const KvCalcSetData& b, int choice) {
    switch (choice) {
        case 1:
            return b.toolxTol;
        case 2:
            return b.optFeedMaxp;
        case 3:
            return b.optFeedMinp;
        case 4:
            return b.optFeedZero.value;
        case 5:
            return b.calcToolD;
        case 6:
            return b.calcToolR;
        case 7:
            return b.calcToolL;
        // Entry 0 and numbers outside 1..7 land here; StoreMiniColumnValue has the same default,
        // so reading and writing stay on one field.
        default:
            return b.toolzTol;
    }
}

bool StoreMiniColumnValue(KvCalcSetData& b, int choice, double value) {
    // The tolerance keeps tiny differences from counting as a change, which would switch the step
    // on in StoreMiniPage.
    if (std::fabs(value - MiniColumnValue(b, choice)) <= 0.0001) return false;
    // The cast drops the fraction after the half is added: 79.6 and 80.4 both give 80.
    const int rounded = static_cast<int>(value + 0.5);
    switch (choice) {
        case 1:
            b.toolxTol = value;
            break;
        case 2:
            b.optFeedMaxp = rounded;
            break;
        case 3:
            b.optFeedMinp = rounded;
            break;
        case 4:
            b.optFeedZero.SetValue(rounded);
            break;
        case 5:
            b.calcToolD = value;
            break;
        case 6:
            b.calcToolR = value;
            break;
        case 7:
            b.calcToolL = value;
            break;
        default:
            b.toolzTol = value;
            break;
    }
    return true;
}

// The values go to the steps of rows.page and the entry of rows.choice, so store before either is
// changed; otherwise they would land in other steps or another parameter.
void StoreMiniPage(KvProject& project, const KvMiniPage& rows) {
    for (std::size_t r = 0; r < 10; ++r) {
        const int slot = 10 * rows.page + static_cast<int>(r);
        if (slot >= KvProject::kMaxProcesses) break;
        KvNCData& step = project.Process(slot);
        // An empty slot shows zeros; storing them would only overwrite its defaults.
        if (!Loaded(step)) continue;
        KvCalcSetData& b = step.calc;
        // Compared before the assignments below, which would make both sides equal.
        const bool switched = b.optFeedMode != rows.feed[r] ||
                              b.autoClearMode != rows.clearance[r] ||
                              b.aircutMode != rows.aircut[r];
        b.optFeedMode = rows.feed[r];
        b.autoClearMode = rows.clearance[r];
        b.aircutMode = rows.aircut[r];
        const bool stored = StoreMiniColumnValue(b, rows.choice, rows.values[r]);
        if (switched || stored) step.flags.active = 1;
    }
}

// A slot past the last one is treated like one that is not loaded, so all ten rows are written and
// nothing of the previous page remains.
void LoadMiniPage(const KvProject& project, KvMiniPage& rows) {
    for (std::size_t r = 0; r < 10; ++r) {
        const int slot = 10 * rows.page + static_cast<int>(r);
        const KvNCData* step = slot < KvProject::kMaxProcesses ? &project.Process(slot) : nullptr;
        if (!step || !Loaded(*step)) {
            rows.feed[r] = rows.clearance[r] = rows.aircut[r] = 0;
            rows.values[r] = 0;
            continue;
        }
        rows.feed[r] = step->calc.optFeedMode;
        rows.clearance[r] = step->calc.autoClearMode;
        rows.aircut[r] = step->calc.aircutMode;
        rows.values[r] = MiniColumnValue(step->calc, rows.choice);
    }
}

std::optional<std::pair<int, int>> HeadSlotRange(bool specified, int first, int last) {
    const int count = KvProject::kMaxProcesses;
    if (!specified) return std::pair{0, count - 1};
    if (first < 1 || first > count || last < first || last > count) return std::nullopt;
    return std::pair{first - 1, last - 1};
}

// The limit counts bytes: 43 characters of three bytes make 129, byte 127 lies inside the last
// one, and the loop steps back to 126, leaving 42 whole characters.
std::string HeadNameFromList(const std::string& text, const std::string& eraseEntry) {
    if (!eraseEntry.empty() && text == eraseEntry) return {};
    if (text.size() <= 127) return text;
    // Cut at a character boundary so that a long Japanese name stays valid UTF-8.
    std::size_t end = 127;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}
