/*
 * Drives a block of calculation settings from one table whose rows tie a file key to a member, its
 * kind, its default and its flags. Construction, reading, writing and comparing walk that table
 * and branch on the kind, so a new setting mostly needs a new row. Expression parameters keep
 * their text as the master copy, and EvaluateParams turns the texts into numbers once the tool is
 * known. The feed limits and colour feeds are then derived from the block's own members, so their
 * order of calls matters: SetColorFeeds reads what SetFeedLimits and EvaluateParams leave behind.
 */
#include "foundation/KvCalcSetData.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

#include "foundation/KvCalcExpr.h"
#include "foundation/KvKeyTable.h"
#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "platform/AppContext.h"

namespace {

using S = KvCalcSetData;
using enum KvCalcKind;
// Short names for the flag column: kCmp rows take part in IsEqual, kCut rows lose a tail of zero
// decimals when read, and kSwitch rows are reduced to 0 or 1 when read.
constexpr unsigned kCmp = kCalcCompared;
constexpr unsigned kCut = kCalcCutZeroDecimals;
constexpr unsigned kSwitch = kCalcReadAsSwitch;
// Colour-scale and CAM feeds the parameter editor accepts.
constexpr double kMaxEditFeed = 100000;
// Shorter division lengths would split a move into absurdly many pieces.
constexpr double kMinDivideLength = 0.001;
// Infinity as an upper bound leaves a range open, since no finite value exceeds it.
constexpr double kNoMax = std::numeric_limits<double>::infinity();

// clang-format off
constexpr KvCalcKey kCalcSetDataKeys[] = {
    // key                 kind          member               default flags        eval neg negative message                         range
    {"OPT-CALC-MODE",      kInt,         &S::optCalcMode,     4,      kCmp | kSwitch},
    {"NC-COLOR",           kInt,         &S::ncColor,         0,      kCmp},
    {"NC-AUTOCOLOR",       kInt,         &S::ncAutocolor,     1},
    {"NC-COLFEED0",        kInt,         &S::ncColfeed0,      10,     kCmp,        0,   0,  {},                                      0, kMaxEditFeed},
    {"NC-COLFEED1",        kInt,         &S::ncColfeed1,      1000,   kCmp,        0,   0,  {},                                      0, kMaxEditFeed},
    {"NC-COLFEED2",        kInt,         &S::ncColfeed2,      10000,  kCmp,        0,   0,  {},                                      0, kMaxEditFeed},
    {"CALC-TOOL-LEN",      kInt,         &S::calcToolLen,     0,      kCmp},
    {"RAPID-F-CAM",        kInt,         &S::rapidFCam,       0,      kCmp,        0,   0,  {},                                      0, kMaxEditFeed},
    {"APP-F-CAM",          kInt,         &S::appFCam,         0,      kCmp,        0,   0,  {},                                      0, kMaxEditFeed},
    {"G01-DIVIDE-MODE",    kInt,         &S::g01DivideMode,   0,      kCmp},
    {"G01-DIVIDE",         kDouble,      &S::g01Divide,       10,     kCmp,        0,   0,  {},                                      kMinDivideLength, kNoMax},
    {"TOOLZ-TOL",          kDouble,      &S::toolzTol,        0,      kCmp},
    {"TOOLX-TOL",          kDouble,      &S::toolxTol,        0,      kCmp},
    {"DEPTH-CK-MODE",      kInt,         &S::depthCkMode,     0},
    {"DEPTH-CK",           kExprDouble,  &S::depthCk,         0,      kCut,        10},
    {"EDGE-CK-MODE",       kInt,         &S::edgeCkMode,      1},
    {"OPT-FEED-USE",       kInt,         &S::optFeedUse,      0,      kCmp},
    {"OPT-FEED-BASE",      kInt,         &S::optFeedBase,     0,      kCmp},
    {"OPT-FEED-PER",       kInt,         &S::optFeedPer,      1},
    {"OPT-FEED-MAXP",      kInt,         &S::optFeedMaxp,     130},
    {"OPT-FEED-MINP",      kInt,         &S::optFeedMinp,     85},
    {"OPT-FEED-ORIGCUT",   kInt,         &S::optFeedOrigcut,  0},
    {"OPT-FEED-MODE",      kInt,         &S::optFeedMode,     1,      kCmp},
    {"OPT-FEED-ORIGMIN",   kInt,         &S::optFeedOrigmin,  0,      kCmp},
    {"OPT-FEED-ORIG",      kInt,         &S::optFeedOrig,     0,      kCmp},
    {"OPT-FEED-WORK",      kInt,         &S::optFeedWork,     0,      kCmp},
    {"OPT-FEED-MAX",       kInt,         &S::optFeedMax,      2000,   kCmp},
    {"OPT-FEED-MIN",       kInt,         &S::optFeedMin,      50,     kCmp},
    {"OPT-FEED-ZERO",      kExprInt,     &S::optFeedZero,     3000,   0,           3},
    {"OPT-S-ISCHANGE",     kInt,         &S::optSIschange,    0,      kCmp},
    {"OPT-S-CHANGE",       kInt,         &S::optSChange,      0,      kCmp},
    {"OPT-FEED-EDGE-MODE", kInt,         &S::optFeedEdgeMode, 0,      kCmp},
    {"OPT-FEED-EDGE-FEED", kInt,         &S::optFeedEdgeFeed, 200,    kCmp},
    {"AUTO-CLEAR-MODE",    kInt,         &S::autoClearMode,   0,      kCmp},
    {"AUTO-CLEAR-UP",      kInt,         &S::autoClearUp,     0,      kCmp},
    {"AUTO-CLEAR-WORK",    kInt,         &S::autoClearWork,   1,      kCmp},
    {"AUTO-CLEAR-SPACE",   kExprDouble,  &S::autoClearSpace,  10,     kCut,        7,   3,  CalcMessage::kNegativeClearance},
    {"AUTO-CLEAR-SPXY",    kExprDouble,  &S::autoClearSpxy,   10,     kCut,        8,   4,  CalcMessage::kNegativeAreaTop},
    {"ADD-PATH",           kInt,         &S::addPath,         0,      kCmp},
    {"ADD-MAX",            kExprDouble,  &S::addMax,          0,      kCmp | kCut, 5},
    {"ADD-CUT",            kExprDouble,  &S::addCut,          0,      kCmp | kCut, 6},
    {"AIRCUT-MODE",        kInt,         &S::aircutMode,      0,      kCmp},
    {"AIRCUT-APP-CHG",     kInt,         &S::aircutAppChg,    0,      kCmp},
    {"AIRCUT-REST",        kDouble,      &S::aircutRest,      10,     kCmp},
    {"MIN-AIRCUT",         kDouble,      &S::minAircut,       50,     kCmp},
    {"AIRCUT-G01-CLEAR",   kDouble,      &S::aircutG01Clear,  50,     kCmp},
    {"AIRCUT-APP-LEN",     kExprDouble,  &S::aircutAppLen,    50,     kCut,        4,   2,  CalcMessage::kNegativeApproachLength},
    {"AIRCUT-APP-FEED",    kExprInt,     &S::aircutAppFeed,   500,    0,           1,   1,  CalcMessage::kNegativeApproachFeed},
    {"G00-TO-G01",         kInt,         &S::g00ToG01,        1,      kCmp},
    {"G00-SPACE",          kExprDouble,  &S::g00Space,        10,     kCut,        9,   5,  CalcMessage::kNegativeAvoidSpace},
    {"G00-APP-FEED2",      kExprInt,     &S::g00AppFeed2,     200,    0,           2},
    {"TOOL-ANGLE-USE",     kInt,         &S::toolAngleUse,    0,      kCmp},
    {"TOOL-ANGLE1",        kDouble,      &S::toolAngle1,      0,      kCmp},
    {"TOOL-ANGLE2",        kDouble,      &S::toolAngle2,      0,      kCmp},
    {"CALC-TOOL-USE",      kInt,         &S::calcToolUse,     0,      kCmp},
    {"CALC-TOOL-D",        kDouble,      &S::calcToolD,       0,      kCmp},
    {"CALC-TOOL-R",        kDouble,      &S::calcToolR,       0,      kCmp},
    {"CALC-TOOL-L",        kDouble,      &S::calcToolL,       0,      kCmp},
    {"CALC-TOOL-EXT",      kDouble,      &S::calcToolExt,     0},
    {"CALC-TOOL-HTOL",     kDouble,      &S::calcToolHtol,    0},
    {"CALC-TOOL-HCHG",     kInt,         &S::calcToolHchg,    0},
    {"CALC-TOOL-HNAME",    kText,        &S::calcToolHname},
    {"SMALL-AREA-USE",     kInt,         &S::smallAreaUse,    0,      kCmp},
    {"SMALL-AREA-XY",      kDouble,      &S::smallAreaXy,     0,      kCmp},
    {"ADD-APPROACH",       kInt,         &S::addApproach,     0,      kCmp},
    {"TOOL-INIT-SX",       kDouble,      &S::toolInitSx,      0},
    {"TOOL-INIT-SY",       kDouble,      &S::toolInitSy,      0},
    {"TOOL-INIT-SZ",       kDouble,      &S::toolInitSz,      0},
    {"CYCLE-MODE",         kInt,         &S::cycleMode,       0},
    {"CYCLE-R-CHG",        kInt,         &S::cycleRChg,       0},
    {"CYCLE-Z-CHG",        kInt,         &S::cycleZChg,       0},
    {"CYCLE-REFZ",         kInt,         &S::cycleRefz,       1},
    {"CYCLE-REFG",         kInt,         &S::cycleRefg,       81},
    {"CYCLE-R-VAL",        kParamDouble, &S::cycleRVal},
    {"CYCLE-Z-VAL",        kParamDouble, &S::cycleZVal},
};
// clang-format on

// The kind of every row agrees with the type of its member.
constexpr bool KindsMatchMembers() {
    // Position in the member variant expected for each kind; two kinds share index 3 because they
    // use the same parameter type. A new kind needs an entry here at its enumeration position.
    constexpr std::size_t kIndexOfKind[] = {0, 1, 2, 3, 3, 4};  // by KvCalcKind
    for (const KvCalcKey& row : kCalcSetDataKeys) {
        if (row.member.index() != kIndexOfKind[static_cast<int>(row.kind)]) return false;
    }
    return true;
}

// Doubles closer than this compare equal.
constexpr double kDoubleTolerance = 0.001;

// The member of a row, const when the block is.
template <class T, class Block>
auto& MemberOf(Block& block, const KvCalcKey& row) {
    // std::get throws when T is not the row's member type, so callers pick T from row.kind.
    return block.*std::get<T S::*>(row.member);
}

// The parameter of a parameter row (every kind but kInt and kDouble).
template <class Block>
auto& ParaOf(Block& block, const KvCalcKey& row) {
    using Para = std::conditional_t<std::is_const_v<Block>, const KvCalcPara, KvCalcPara>;
    // Visiting yields the common base class, so callers can handle texts and evaluation without
    // knowing whether the parameter holds an int, a double or no number.
    return std::visit(
        [&](auto member) -> Para& {
            using Member = decltype(member);
            // The choice must be made at compile time: a plain int or double member cannot bind to
            // the returned parameter reference, so that branch may only throw.
            if constexpr (std::is_same_v<Member, int S::*> || std::is_same_v<Member, double S::*>) {
                throw std::logic_error(std::string("not a parameter key: ") + row.key);
            } else {
                return block.*member;
            }
        },
        row.member);
}

// The number an expression parameter holds.
double ParaValueOf(const S& block, const KvCalcKey& row) {
    // Every kind but kExprInt is read as a double parameter, so a row with a negative rank must be
    // kExprInt or kExprDouble.
    if (row.kind == kExprInt) return MemberOf<KvCalcParaInt>(block, row).value;
    return MemberOf<KvCalcParaDouble>(block, row).value;
}

// Calls fn for the rows with rank 1, 2, ... of the given rank column, in that order.
template <class Fn>
bool ForEachRanked(int KvCalcKey::*rank, Fn fn) {
    // The table is scanned once per place, so rows can stand in file order and still be handled in
    // rank order. Ranks must run from 1 without a gap: if 3 were missing, the loop would end there
    // and rank 4 would never be reached. Rank 0 keeps a row out, and of two rows with the same
    // rank only the later one is visited.
    for (int place = 1;; ++place) {
        const KvCalcKey* found = nullptr;
        for (const KvCalcKey& row : kCalcSetDataKeys) {
            if (row.*rank == place) found = &row;
        }
        // Running out of ranks is success; false comes only from fn, which also ends the walk.
        if (!found) return true;
        if (!fn(*found)) return false;
    }
}

// A double truncated toward zero to an int, held inside the int range (values come from
// files and may be anything).
int TruncateToInt(double x) {
    // Written as a negated comparison so that NaN, which fails every comparison, ends here too and
    // never reaches the cast.
    if (!(x > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (x >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(x);
}

// Brings the 64-bit results of the colour feed arithmetic back to int without wrapping.
int ClampToInt(long long x) {
    if (x < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (x > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(x);
}

// Parameters are compared by text, not by number: "10" and "10.0" differ although both evaluate to
// 10, and two equal expressions match whatever values they last gave.
bool KeyEqual(const S& a, const S& b, const KvCalcKey& row) {
    switch (row.kind) {
        case kInt:
            return MemberOf<int>(a, row) == MemberOf<int>(b, row);
        case kDouble:
            return std::fabs(MemberOf<double>(a, row) - MemberOf<double>(b, row)) <=
                   kDoubleTolerance;
        default:
            return !ParaOf(a, row).TextDiffers(ParaOf(b, row));
    }
}

}  // namespace

static_assert(KindsMatchMembers());

// Expression parameters get their number and a text made from it, so a default of 10 in a
// kExprDouble row is stored as "10.000000" and can be evaluated like a text the user typed.
void SetKeyDefault(KvCalcSetData& block, const KvCalcKey& row) {
    switch (row.kind) {
        case kInt:
            MemberOf<int>(block, row) = static_cast<int>(row.defaultValue);
            return;
        case kDouble:
            MemberOf<double>(block, row) = row.defaultValue;
            return;
        case kExprInt:
            MemberOf<KvCalcParaInt>(block, row).SetValue(static_cast<int>(row.defaultValue));
            return;
        case kExprDouble:
            MemberOf<KvCalcParaDouble>(block, row).SetValue(row.defaultValue);
            return;
        case kParamDouble:
        case kText:
            // Nothing is written for these kinds, so this state holds for a newly constructed
            // block; a block already in use keeps its old text.
            return;  // empty text, value 0
    }
}

// The result tells whether the value was taken. Number rows can refuse a value, while parameter
// rows accept any text, because an expression can be judged only when it is evaluated.
bool ReadKeyValue(KvCalcSetData& block, const KvCalcKey& row, std::string_view value) {
    switch (row.kind) {
        case kInt: {
            // A reference, so that the switch rule below works on the member itself: a stored 4,
            // the default of OPT-CALC-MODE, becomes 1.
            int& member = MemberOf<int>(block, row);
            const bool taken = ReadKeyText(value, member);
            // Also after a malformed value: the switch holds 0 or 1 whatever it held before.
            if (row.Has(kCalcReadAsSwitch) && member != 0) member = 1;
            return taken;
        }
        case kDouble:
            return ReadKeyText(value, MemberOf<double>(block, row));
        case kExprInt:
        case kExprDouble: {
            std::string text(value);
            // Shortened before it is stored, so "10.000000" from a file appears as "10" in a
            // dialog and is also written back that way.
            if (row.Has(kCalcCutZeroDecimals)) S::CutZeroDecimals(text);
            KvCalcPara& para = ParaOf(block, row);
            para.SetText(text);
            // Must follow SetText, since it scans the stored text. Its result is ignored: "$D*0.5"
            // has no leading number and leaves the value 0 until EvaluateParams runs.
            para.Parse();
            return true;
        }
        case kParamDouble:
        case kText:
            // Only the text is stored; the number of a kParamDouble row stays as it was until
            // someone parses or evaluates it.
            ParaOf(block, row).SetText(value);
            return true;
    }
    return false;
}

int WriteKeyValue(const KvCalcSetData& block, const KvCalcKey& row, KvTextFile& out) {
    switch (row.kind) {
        case kInt:
            return out.WriteInt(row.key, MemberOf<int>(block, row));
        case kDouble:
            return out.WriteDouble(row.key, MemberOf<double>(block, row));
        default:
            // The text is written instead of the number, so an expression survives saving and
            // loading and can serve another tool later.
            return out.WriteString(row.key, ParaOf(block, row).Text());
    }
}

KvCalcSetData::KvCalcSetData() {
    SetKeyDefaults(*this, Keys());
}

std::span<const KvCalcKey> KvCalcSetData::Keys() {
    return kCalcSetDataKeys;
}

const KvCalcKey* KvCalcSetData::FindKey(std::string_view key) {
    return FindKeyNamed(Keys(), key);
}

int KvCalcSetData::Write(KvTextFile& out) const {
    return WriteKeyBlock(out, *this, Keys(), "SEGMENT CALC");
}

int KvCalcSetData::Read(KvTextReader& in) {
    // Must come before the block is read, or it would overwrite a value just taken from the file.
    // The constructor's default of 1 is meant for new blocks only.
    ncAutocolor = 0;  // older blocks without the key were not automatic
    ReadKeyBlock(in, *this, Keys(), "KvCalcSetData,");
    return 1;
}

bool KvCalcSetData::IsEqual(const KvCalcSetData& other) const {
    for (const KvCalcKey& row : kCalcSetDataKeys) {
        // Rows without the flag are passed over, so two blocks that differ only in
        // AUTO-CLEAR-SPACE or NC-AUTOCOLOR count as equal.
        if (row.Has(kCalcCompared) && !KeyEqual(*this, other, row)) return false;
    }
    return true;
}

// Derives the upper and lower feed limit from percentages of the base feed. With optFeedPer at 0
// the limits are absolute and stay untouched, which counts as success; a base feed or percentage
// that is not positive returns 0 and also leaves both limits alone.
int KvCalcSetData::SetFeedLimits(int baseFeed) {
    if (optFeedPer == 0) return 1;
    if (baseFeed <= 0 || optFeedMaxp <= 0 || optFeedMinp <= 0) return 0;
    // Rounded to the nearest integer: with a base feed of 333, 130 percent is 432.9 and gives 433,
    // and 85 percent is 283.05 and gives 283. The orig switches take the base feed itself instead.
    optFeedMax = optFeedOrig ? baseFeed : TruncateToInt(optFeedMaxp * 0.01 * baseFeed + 0.5);
    optFeedMin = optFeedOrigmin ? baseFeed : TruncateToInt(optFeedMinp * 0.01 * baseFeed + 0.5);
    return 1;
}

// Sets the lowest, middle and highest feed of the colour scale from the current limits, and does
// nothing unless automatic colouring is on. It uses the last evaluated optFeedZero, so
// EvaluateParams and SetFeedLimits have to run first for an up-to-date scale.
void KvCalcSetData::SetColorFeeds(int baseFeed) {
    if (ncAutocolor == 0) return;
    // A limit that is not positive counts as unset and is replaced by the base feed. The 64-bit
    // type keeps the differences and sums below from overflowing.
    long long low = optFeedMin > 0 ? optFeedMin : baseFeed;
    long long high = optFeedMax > 0 ? optFeedMax : baseFeed;
    bool widenDown = false;
    bool widenUp = false;
    // Only notes that a feed lies outside the range; how far outside does not matter, and several
    // such feeds widen a side just once.
    auto test = [&](long long feed) {
        if (feed < low) widenDown = true;
        if (feed > high) widenUp = true;
    };
    if (optFeedZero.value > 0) test(optFeedZero.value);
    if (optFeedEdgeMode != 0) test(optFeedEdgeFeed);
    if (rapidFCam > 0) test(rapidFCam);
    // Taken before either end moves, so both sides widen by the same step. Limits 800 and 2400
    // with a feed of 3000 give a step of 200, a top of 2600 and a middle of 1700.
    const long long eighth = (high - low) / 8;
    if (widenUp) high += eighth;
    if (widenDown) low -= eighth;
    ncColfeed0 = ClampToInt(low);
    ncColfeed2 = ClampToInt(high);
    // Computed from the clamped ends, so the middle fits the scale actually stored.
    ncColfeed1 = ClampToInt((static_cast<long long>(ncColfeed0) + ncColfeed2) / 2);
}

double KvCalcSetData::GetDivideLength(double toolDiameter) const {
    // In divide mode g01Divide is a percentage of the tool diameter: 10 with a diameter of 20
    // gives 2. Otherwise it is the length itself.
    return g01DivideMode ? toolDiameter * g01Divide / 100 : g01Divide;
}

// Evaluates the ranked expression parameters for one tool and then checks signs, returning 1 only
// if both passes succeed. A failed expression returns 0 without a message, and parameters of lower
// rank have already taken their new values by then.
int KvCalcSetData::EvaluateParams(double d, double r, double e, int f) {
    // Replaces the caller's feed before the evaluator is built, so "$F" in an expression means the
    // base feed set in this block.
    if (optFeedUse == 1 && optFeedBase > 0) f = optFeedBase;
    // The reference Z is passed as 0, so "$P" evaluates to 0 in these parameters.
    const KvCalcExpr expr(d, r, e, 0, f);
    auto evaluates = [&](const KvCalcKey& row) {
        return ParaOf(*this, row).Evaluate(expr) == KvCalcExpr::kOk;
    };
    if (!ForEachRanked(&KvCalcKey::evaluationRank, evaluates)) return 0;
    // A second pass, so signs are checked on fresh numbers and only after every ranked expression
    // has evaluated. It stops at the first negative value, so the user sees one message at a time.
    auto notNegative = [&](const KvCalcKey& row) {
        if (ParaValueOf(*this, row) >= 0) return true;
        vq::ShowMessage(CalcMessageText(row.negativeMessage), vq::MbOk);
        return false;
    };
    return ForEachRanked(&KvCalcKey::negativeRank, notNegative) ? 1 : 0;
}

// Returns the substitute tool to the table's defaults while the rest of the block stays as it is;
// CALC-TOOL-LEN, despite its similar key, is not touched.
void KvCalcSetData::InitCalcTool() {
    calcToolUse = 0;
    calcToolD = 0;
    calcToolR = 0;
    calcToolL = 0;
    calcToolExt = 0;
    calcToolHtol = 0;
    calcToolHchg = 0;
    // Cleared explicitly, because SetKeyDefault does nothing for a text row.
    calcToolHname.SetText("");
}

void KvCalcSetData::CutZeroDecimals(std::string& text) {
    // Everything from the first point followed by five zeros is dropped: "10.000000" becomes "10",
    // while "2.500000" has no such run and stays whole.
    const std::size_t at = text.find(".00000");
    if (at != std::string::npos) text.erase(at);
}
