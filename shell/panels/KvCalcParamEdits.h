#pragma once

// What the calculation parameter editor, the bulk change, the compact calculation panel and the
// head assignment decide, apart from their windows: which editor fields a block's switches
// enable, which keys each change button copies and into which steps, how a compact panel's row
// reaches its step, and which step range a head name goes to. The dialogs call these; the tests
// check them without a display.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/KvCalcSetData.h"

class KvProject;
class KvNCData;

// ---- parameter editor ----

// The editor's controls whose enabled state follows the block's switches.
namespace KvCalcSetIds {
inline constexpr int kColFeed0 = 1590, kColFeed1 = 1591, kColFeed2 = 1592;
inline constexpr int kCalcToolD = 2063, kCalcToolR = 2064, kCalcToolL = 2065;
inline constexpr int kBaseFeedEdit = 1867;
inline constexpr int kFeedPer = 1864, kFeedZero = 1673, kFeedOrig = 1706, kFeedOrigMin = 1684;
inline constexpr int kMaxPercent = 1862, kMaxFeed = 1026, kMinPercent = 1865, kMinFeed = 1478;
inline constexpr int kEdgeMode = 1540, kEdgeFeed = 1542;
inline constexpr int kClearUp = 1485, kClearSpace = 1595;
inline constexpr int kClearPath = 2457, kClearWork = 2458, kClearArea = 2459, kClearSpxy = 2460;
inline constexpr int kG00Space = 2379, kG00Feed = 2325;
inline constexpr int kAddMax = 2433, kAddCut = 2434;
inline constexpr int kMinAircut = 1527, kAircutRest = 1529, kAppLen = 1973, kAppFeed = 1974;
inline constexpr int kG01Clear = 1646;
inline constexpr int kRefWork = 2497, kRefPrevG = 2493, kRefG = 2495;
inline constexpr int kRChg = 2498, kRVal = 2499, kZChg = 2501, kZVal = 2502;
}  // namespace KvCalcSetIds

// Every switch-dependent control of the editor and whether the block enables it.
std::vector<std::pair<int, bool>> CalcSetEnableStates(const KvCalcSetData& block);

// The base feed the editor shows next to "基準F" and the feed limits computed from it: the
// step's programmed base feed while the reference feed is off in step mode, else the block's
// reference feed. Returns the base feed.
int RefreshEditorFeeds(KvCalcSetData& block, bool stepMode);

// What a step looked like when the editor was opened on it, so that cancelling can undo what
// "再表示" already stored into it.
class KvCalcStepSnapshot {
public:
    explicit KvCalcStepSnapshot(const KvNCData& step);
    void Restore(KvNCData& step) const;
    const KvCalcSetData& Block() const { return block_; }

private:
    KvCalcSetData block_;
    std::uint8_t active_;
};

// ---- bulk change ----

inline constexpr int kCalcChangeButtonCount = 37;

struct KvCalcChangeButton {
    int id;
    const char* caption;
    std::array<const char*, 5> keys;  // the keys it copies, unused ones null
};

// The change buttons in the order of their flags.
std::span<const KvCalcChangeButton> CalcChangeButtons();

// Copies one key of the block, an expression parameter with its text and value.
void CopyCalcKey(KvCalcSetData& to, const KvCalcSetData& from, const KvCalcKey& row);

enum class KvBulkRange { kAll = 0, kSteps = 1, kByTool = 2 };

enum class KvBulkChangeResult {
    kChanged,
    kNoPrograms,      // "NC プログラムが読み込まれていません。"
    kNothingFlagged,  // "変更する項目（黄色いボタン）がありません。"
    kBadRange,        // "工程番号が間違っています。"
};

using KvCalcChangeFlags = std::array<std::uint8_t, kCalcChangeButtonCount>;

// Copies the flagged keys of the block into every loaded step of the range (1-based steps,
// first..last) and switches their calculation on unless they are excluded. Nothing is changed
// unless the whole request is sound.
KvBulkChangeResult ApplyBulkChange(KvProject& project, const KvCalcSetData& block,
                                   const KvCalcChangeFlags& flags, KvBulkRange range, int first,
                                   int last);

// ---- compact calculation panel ----

inline constexpr int kMiniColumnCount = 8;

// The value column's entries in the order of the list.
std::span<const char* const> MiniColumnEntries();
// The column's choice from the settings' CALC-PARAM: 0 unless it lies in 0..7.
int MiniColumnChoice(int calcParam);
// The step's value of the chosen entry.
double MiniColumnValue(const KvCalcSetData& block, int choice);
// Stores a row value into the step's block when it differs by more than 0.0001 (ints rounded
// half up; the zero-cut feed's text becomes the plain number). True when stored.
bool StoreMiniColumnValue(KvCalcSetData& block, int choice, double value);

// One page of the panel as the user left it.
struct KvMiniPage {
    int page = 0;
    std::array<int, 10> feed{}, clearance{}, aircut{};
    std::array<double, 10> values{};
    int choice = 0;
};

// The page's switches and values into its steps; a step whose switches or value changed is
// switched on for the calculation. Empty slots are left alone.
void StoreMiniPage(KvProject& project, const KvMiniPage& rows);
// The page from its steps (a step that is not loaded gives zeros).
void LoadMiniPage(const KvProject& project, KvMiniPage& rows);

// ---- head assignment ----

// The 0-based slots a head name goes to: all 300 steps, or first..last (1-based) when they lie
// in 1..300 and are in order; none otherwise.
std::optional<std::pair<int, int>> HeadSlotRange(bool specified, int first, int last);
// The head name of the list's text: the erase entry stands for no head, and the name is kept
// to 127 characters.
std::string HeadNameFromList(const std::string& text, const std::string& eraseEntry);
