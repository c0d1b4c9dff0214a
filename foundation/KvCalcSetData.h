#pragma once

// Everything the calculation of one machining step may be told: path colouring, division of
// long moves, tolerances and checks, feed optimisation, clearance raising, added paths, air-cut
// deletion, approaches, tool angles, a substitute tool and holder, the step's start position
// and the canned-cycle rewrite. It is stored as a "SEGMENT CALC" block in the settings file
// (the defaults of new steps), in the project file (one per step) and in the tool file (one per
// tool, copied to a step when the tool is chosen). The block is a value: every owner holds its
// own copy.
//
// One table of keys (Keys()) drives construction, reading, writing (through the key-table engine
// of KvKeyTable.h), comparison and evaluation, so the members are listed once there. Members are
// named after their keys (OPT-FEED-MAX is optFeedMax: the first word in lower case, each further
// word capitalised, the rest lower).

#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "foundation/KvCalcMessages.h"
#include "foundation/KvCalcPara.h"

class KvTextFile;
class KvTextReader;
class KvCalcSetData;

// How a key's value is held and written.
enum class KvCalcKind {
    kInt,          // int, written as an integer
    kDouble,       // double, written by the double rule of the key-value files
    kExprInt,      // KvCalcParaInt whose text may be an expression; written as its text
    kExprDouble,   // KvCalcParaDouble whose text may be an expression; written as its text
    kParamDouble,  // KvCalcParaDouble read as text only (its value is left to the user)
    kText,         // KvCalcPara: a text only
};

// What else a key's row says about the key.
enum KvCalcKeyFlag : unsigned {
    // IsEqual compares the member: ints exactly, doubles within 0.001, parameters by their text.
    kCalcCompared = 1,
    // Reading cuts the text at its first ".00000", so the written "10.000000" reads as "10".
    kCalcCutZeroDecimals = 2,
    // Reading stores 1 for any value other than 0.
    kCalcReadAsSwitch = 4,
};

// One key of the "SEGMENT CALC" block.
struct KvCalcKey {
    using Member =
        std::variant<int KvCalcSetData::*, double KvCalcSetData::*, KvCalcParaInt KvCalcSetData::*,
                     KvCalcParaDouble KvCalcSetData::*, KvCalcPara KvCalcSetData::*>;

    const char* key;
    KvCalcKind kind;
    Member member;
    // Int and double members start with it; expression parameters start with it as value and
    // its "%d" or "%lf" form as text; the other parameters start empty with the value 0.
    double defaultValue = 0;
    unsigned flags = 0;  // KvCalcKeyFlag
    // Place in EvaluateParams (1 first; 0: not evaluated).
    int evaluationRank = 0;
    // Place among the negative-value checks after evaluation (0: not checked) and its message.
    int negativeRank = 0;
    CalcMessage negativeMessage = CalcMessage::kExprFailed;
    // Values the parameter editor accepts.
    double minimum = -std::numeric_limits<double>::infinity();
    double maximum = std::numeric_limits<double>::infinity();

    bool Has(KvCalcKeyFlag flag) const { return (flags & flag) != 0; }
};

class KvCalcSetData {
public:
    // All defaults of the key table.
    KvCalcSetData();

    // The keys in the order in which the block is written.
    static std::span<const KvCalcKey> Keys();
    // The key's row, or null.
    static const KvCalcKey* FindKey(std::string_view key);

    // "SEGMENT CALC", one line per key, "SEGMENT END". 1 when every line was written.
    int Write(KvTextFile& out) const;
    // Reads from a reader positioned after the "SEGMENT CALC" line up to "SEGMENT END" or the
    // end of the file, echoing every line to the check-mode trace. Unknown keys and malformed
    // values are ignored; a block without NC-AUTOCOLOR reads it as 0. Returns 1.
    int Read(KvTextReader& in);
    // True when the members that mark a step or a tool as edited agree (the rows flagged
    // kCalcCompared).
    bool IsEqual(const KvCalcSetData& other) const;

    // OPT-FEED-MAX and OPT-FEED-MIN from the percentages of the base feed while OPT-FEED-PER is
    // set. 0 (nothing changed) when the base feed or a percentage is not positive, else 1.
    int SetFeedLimits(int baseFeed);
    // While NC-AUTOCOLOR is set: the colour scale spans the feed limits (the base feed standing
    // in for a limit that is not positive), widened by an eighth when the zero-cut feed, the
    // edge feed or the CAM rapid feed lies outside it.
    void SetColorFeeds(int baseFeed);
    // The length into which long linear moves are divided, in mm.
    double GetDivideLength(double toolDiameter) const;
    // Evaluates the ten expression parameters for the step's tool (the reference feed
    // OPT-FEED-BASE replaces the feed when OPT-FEED-USE is 1). 0 when one cannot be evaluated
    // (silently: the caller reports the step) or when one of the five that must not be
    // negative is (shown in a message box); else 1.
    int EvaluateParams(double d, double r, double e, int f);
    // Clears the substitute tool and holder (CALC-TOOL-USE, -D, -R, -L, -EXT, -HTOL, -HCHG and
    // -HNAME): the settings' and the tools' blocks never carry them.
    void InitCalcTool();

    // Cuts the text at the first ".00000" ("12.000000" -> "12", "0.000001" -> "0").
    static void CutZeroDecimals(std::string& text);

    int optCalcMode;
    int ncColor;
    int ncAutocolor;
    int ncColfeed0;
    int ncColfeed1;
    int ncColfeed2;
    int calcToolLen;
    int g01DivideMode;
    double g01Divide;
    // Set while the step's program uses cutter compensation; a run-time mark of the simulation
    // that no file stores and IsEqual ignores.
    int compensationMarker = 0;
    double toolzTol;
    double toolxTol;
    int rapidFCam;
    int appFCam;
    int depthCkMode;
    int edgeCkMode;
    KvCalcParaDouble depthCk;
    int optFeedMode;
    int optFeedOrig;
    int optFeedOrigmin;
    int optFeedWork;
    int optFeedPer;
    int optSIschange;
    int optFeedUse;
    int optSChange;
    int optFeedMax;
    int optFeedMin;
    KvCalcParaInt optFeedZero;
    int optFeedMaxp;
    int optFeedMinp;
    int optFeedOrigcut;
    int optFeedBase;
    int optFeedEdgeMode;
    int optFeedEdgeFeed;
    int autoClearMode;
    int autoClearUp;
    int autoClearWork;
    KvCalcParaDouble autoClearSpace;
    KvCalcParaDouble autoClearSpxy;
    KvCalcParaDouble g00Space;
    int addPath;
    KvCalcParaDouble addMax;
    KvCalcParaDouble addCut;
    int aircutMode;
    int g00ToG01;
    int aircutAppChg;
    double aircutRest;
    double minAircut;
    double aircutG01Clear;
    KvCalcParaDouble aircutAppLen;
    KvCalcParaInt aircutAppFeed;
    KvCalcParaInt g00AppFeed2;
    int toolAngleUse;
    double toolAngle1;
    double toolAngle2;
    int calcToolUse;
    double calcToolD;
    double calcToolR;
    double calcToolL;
    double calcToolExt;
    double calcToolHtol;
    int calcToolHchg;
    KvCalcPara calcToolHname;
    int smallAreaUse;
    double smallAreaXy;
    int addApproach;
    int cycleMode;
    int cycleRChg;
    int cycleZChg;
    int cycleRefz;
    int cycleRefg;
    KvCalcParaDouble cycleRVal;
    KvCalcParaDouble cycleZVal;
    double toolInitSx;
    double toolInitSy;
    double toolInitSz;
};

// One key of the block as the key-table engine (KvKeyTable.h) sets it to its default, reads it
// from its text (true when taken) and writes it.
void SetKeyDefault(KvCalcSetData& block, const KvCalcKey& row);
bool ReadKeyValue(KvCalcSetData& block, const KvCalcKey& row, std::string_view value);
int WriteKeyValue(const KvCalcSetData& block, const KvCalcKey& row, KvTextFile& out);
