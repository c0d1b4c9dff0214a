/*
 * Maps the names of catalogue entries to pairs of numbers, with one constant table as the source
 * of both. A group's number is its row in kMsgGroups and a member's number is its place in that
 * row, so the order of the lists is itself data. MsgOf and FindMsgId take the same path, first the
 * group, then the key within it, with -1 for a failed step; the one then stops the build, the
 * other returns nullopt. The table and the lookups must stay defined above MsgOf, because constant
 * evaluation needs their definitions.
 */
#pragma once

// The fixed groups and member keys of the message catalogue. Every replaceable user text of the
// main program is addressed by a group (one per dialog or kind of message) and a member key in
// it. Sites name entries by their group and key; MsgOf turns the names into the numbers at
// compile time, so a misspelt name does not build.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Sets the number of rows of kMsgGroups and the bound of the group search. A row too many does not
// compile, but a row too few does: the array is then filled up with nameless, empty rows. When a
// group is added this count has to grow with it, and kMsgUnknownGroup must still be the index of
// the UNKNOWN row.
inline constexpr int kMsgGroupCount = 52;
// The width of each row, whether its places are used or not. The longest list, TOOL-MSG, has 51
// keys at places 0 to 50, which leaves four places empty; a list of more than 55 keys does not
// compile. Raising the width makes each row larger but moves no existing number.
inline constexpr int kMsgMaxMembers = 55;
// Lines of groups that are not in the table are collected here and ignored.
inline constexpr int kMsgUnknownGroup = 51;

// A catalogue entry by number: group 0..51, member 0..54.
struct MsgId {
    // Row in kMsgGroups, for example 44 for TOOL-MSG. Neither field has a default value and
    // construction checks no range, so a MsgId built by hand can lie outside the table; MsgIdName
    // tests both numbers before it indexes.
    int group;
    // Place in the group's own list, so it means nothing without the group: 0 is FOLDER in group 0
    // but TITLE in group 1. A number in range may still be unused, as 3 is in group 1, which has
    // only three keys.
    int member;
    // Both numbers must match. APPLY is {0, 7} in COMMON and {11, 4} in HEADNAME-DLG, so these are
    // different entries although the key reads the same. No ordering is defined, so a sorted
    // container of ids needs its own comparison.
    friend constexpr bool operator==(const MsgId&, const MsgId&) = default;
};

// One row of the table. It holds views, not strings, which works because the rows are filled from
// string literals that last as long as the program; a row built from a temporary string would be
// left dangling. A key's number is its position and not a digit in its name: in MENU, POPUP7
// stands at 2 and POPUP3 at 3. New keys therefore belong at the end of a list, since one inserted
// earlier shifts the numbers of the keys after it.
struct MsgGroupInfo {
    // The name that FindMsgGroupIndex compares and MsgIdName prints before the slash. A row with
    // an empty name cannot be found by name.
    std::string_view name;
    // The member keys in list order; unused places are empty.
    std::array<std::string_view, kMsgMaxMembers> members;
};

// clang-format off
inline constexpr std::array<MsgGroupInfo, kMsgGroupCount> kMsgGroups = {{
    {"COMMON",  // 0
     {"FOLDER", "FILE", "SYSTEM", "PROJECT", "PROJECT-NAME", "CANCEL", "CLOSE", "APPLY", "EDIT",
      "WORK", "MATERIAL", "CAD-WORK", "MACHINE", "CHUCK-HOLDER", "TOOLNAME", "DIAM", "RADIUS",
      "T-LENGTH", "FEED", "TOOL-ANGLE", "FILENAME", "OFFSET", "FROMTO", "NAME", "TYPE", "DIAM2",
      "ANGLE", "LENGTH", "CHUCK-DIAM", "UNIT-NUM", "HEIGHT"}},
    {"VERSION-DLG",  // 1
     {"TITLE", "OPEN-URL", "LICENSE-PAGE"}},
    {"PROJECT-NEW-DLG",  // 2
     {"TITLE", "COPY", "CREATE", "SELECT"}},
    {"PROJECT-INFO-DLG",  // 3
     {"TITLE", "UNCUT-WORK", "VIEW-WORK", "NEW-WORK", "TRANS-WORK", "BOTTOM-SET", "NC-PROGRAM",
      "INIT-POS", "CENTER-NC", "ADD", "DEL", "DEL-ALL", "OPT-NC", "UP", "DOWN", "NC-INFO",
      "TO-CALC", "CANCEL", "COPY-PROJECT", "EACH-PROC"}},
    {"PROJECT-TOOL-DLG",  // 4
     {"TITLE"}},
    {"WORK-CREATE-DLG",  // 5
     {"TITLE", "ORIGIN", "LEFT-DOWN", "CENTER", "LEFT-UP", "RIGHT-UP", "RIGHT-DOWN", "CUBE",
      "SIZE", "PLUS-SIDE", "CENTER-WIDTH", "MINUS-SIDE", "POLOR", "DIAM", "HEIGHT", "CALC-PITCH",
      "NC-AREA", "FEED-RATIO", "CREATE"}},
    {"WORK-EDIT-DLG",  // 6
     {"TITLE", "MOVE-WORK", "MOVE-ORIGIN", "MIRROR", "TURN-LEFT", "TURN-RIGHT", "UNCUT-WORK",
      "MOVE", "MATERIAL-SET", "MIN-VAL", "COMPARE", "DETAIL", "MAX-WIDTH", "REDRAW", "CANCEL",
      "CHANGE", "MAX-VAL", "IGNORE-GAP", "VIEW-CENTER", "OFFSET-OUTLINE"}},
    {"WORK-TRANS-DLG",  // 7
     {"TITLE", "SIZE", "ORIGIN", "ZMP", "MIRROR-X", "MIRROR-Y", "NC-AREA", "NEW-WORK", "ADD-DATA",
      "PITCH", "UNCUT", "ZIG", "GAP-EDIT", "FEED-RATIO", "START-CALC", "END-CALC", "EXEC",
      "CANCEL"}},
    {"CALC-DLG",  // 8
     {"TITLE", "CALCMODE", "ONO", "TNO", "TOOLNAME", "RESET-COLOR", "CLEAR-COLOR", "ALL-ON",
      "ALL-OFF", "TOOL-HOLDER", "COMMON-PARA", "TOOL-SELECT", "PARAM-SET", "EXEC", "REPORT",
      "GRAPH", "HEAD", "MINI-DLG", "CONT-MODE", "SUBPRO-MODE", "HINT-ON", "HINT-OFF", "CANCEL"}},
    {"CALC-PARAM-DLG",  // 9
     {"TITLE", "COLOR", "BY-PROC", "BY-FEED", "AUTO", "REDRAW", "COMMON", "DIVIDE-G01",
      "CALC-LENGTH", "CAM-RAPID", "CAM-APP", "TOL-BOTTOM", "TOL-DIAM", "CALC-TOOL", "DETAIL",
      "OPTIMIZE", "ORIG-FEED", "PERCENT", "ZERO-FEED", "MAX-FEED", "LIMIT-MAX", "MIN-FEED",
      "LIMIT-MIN", "DECEL-GAP", "GAP-FEED", "WORK-RATIO", "CLEARANCE", "SPACE", "NO-LOWER",
      "WORK-TOP", "DEL-AIRCUT", "AIRCUT-MIN", "AIRCUT-APP", "Z-APP-LEN", "Z-APP-FEED",
      "G01-CLEAR", "REGIST", "MULTI-SET", "OPTION"}},
    {"CALC-PARAMALL-DLG",  // 10
     {"TITLE", "MULTI-SET", "ALL-ON", "ALL-OFF", "ALL-PROC", "PROC-NO", "TOOL", "CANCEL"}},
    {"HEADNAME-DLG",  // 11
     {"TITLE", "HEAD", "ALL-PROC", "PROC-NO", "APPLY"}},
    {"CALCMINI-DLG",  // 12
     {"TITLE", "DETAIL", "TOOLNAME", "FEED", "ALL-ON", "ALL-OFF", "CLEARANCE", "AIRCUT", "EXEC",
      "REPORT", "CANCEL"}},
    {"CALCTOOL-DLG",  // 13
     {"TITLE", "CHANGE-HOLDER", "HOLDER-LEN", "HOLDER-SPACE"}},
    {"RUNNING-DLG",  // 14
     {"TITLE", "TERM", "END-PROCESS", "CHECK-PROCESS", "SAVE-PROCESS"}},
    {"TOOL-DLG",  // 15
     {"CHANGE-NO", "COMMAND", "VIEW", "FLAT", "BALL", "RADIUS", "DRILL", "CHAMFER", "TAPER",
      "CHIP-BALL", "CHIP-FLAT", "CHIP-WIDTH", "CEN-DEPTH", "DIAM", "CHIP-R", "ANGLE", "LENGTH",
      "EDGE", "REAL-LEN", "FLUTE", "VOLUME", "AUTO", "USED", "CALC-PARAM", "TAPER-SHANK",
      "TAPER-ANG", "SHANK-DIAM", "TOP-DIAM", "NECK-LEN", "ADD", "DELETE", "HINT-MARC-ON",
      "HINT-MARC-OFF", "HINT-ALL-ON", "HINT-ALL-OFF", "HINT-ONOFF-END", "HINT-VIEW-ON",
      "HINT-VIEW-OFF", "HINT-VIEW-ALL", "SELECT-MODE", "EDIT-MODE"}},
    {"MULTITOOL-DLG",  // 16
     {"TITLE", "TOOL-TYPE", "CHIP-WIDTH", "CEN-DEPTH", "ANGLE", "LENGTH", "EDGE", "TAPER-ANG",
      "SHANK-DIAM", "TOP-DIAM", "NECK-LEN", "ALL-ON", "ALL-OFF", "MULTI-SET"}},
    {"HOLDER-DLG",  // 17
     {"COMMON", "NAME", "ADD", "DELETE", "MIN-CLAMP", "CHUCK-FIG", "BOX", "ADD-DATA", "ADD-LINE",
      "DEL-LINE", "PART-NAME", "Z-POSITION", "DIAM", "QUIL"}},
    {"TOOLBASE-DLG",  // 18
     {"TITLE", "REDRAW", "TOOL-ORIGIN", "VIEW-WORK", "VIEW-NC", "ADD-TOOL"}},
    {"PARAM-BASE-DLG",  // 19
     {"TITLE", "TAB-COMMON", "TAB-CALC", "TAB-MATERIAL", "TAB-OPTION"}},
    {"PARAM-COMMON-DLG",  // 20
     {"PRJ-FOLDER", "TOOL-FOLDER", "VIEW-ERROR", "VIEW-VERBOSE", "PROGRAM", "HTML-MODE",
      "ADD-ERROR", "ERROR-MAX", "ERROR-FILE", "VIEW-MOUSE", "POLYGON-DIV", "BG-COLOR",
      "AUTO-ZOOM", "VIEW-CAD", "NO-BOTTOM", "STANDARD", "CUSTOM", "2P-ZOOM", "WHEEL-DIR",
      "PROJECT", "MAX-PROC", "NETWORK", "OVERLOAD"}},
    {"PARAM-CALC-DLG",  // 21
     {"OVERWRITE-S", "CREATE-CSV", "DECEL-BLOCK", "VERTICAL-G01", "GAP-ANGLE", "GAP-HEIGHT",
      "SMOOTHING-LEN", "SMOOTHING-WIDTH", "DEL-AIRCUT", "HOLDER-SPACE", "USE-CLEARANCE",
      "UP-OUTSIDE-WORK", "CLEAR-ZERO-FEED", "COMMON-PARAM", "READ-OPT-NC", "PROJ-AUTOSAVE",
      "CHACK-OPT-NC", "CREATE-CSVREP", "OPT-AIRCUT", "COLOR-OPT-NC", "TOOL-WORK", "CALC-TOOL-TOL",
      "CIEW-TOOL-TOL", "HOLDER-LIST", "WORK-PITCH", "FIXED", "DIVIDE", "NO-NECK-ERROR",
      "CENTER-RADIUS", "CREATE-OPTNC", "APP-RATIO", "TOL-CUT"}},
    {"PARAM-OPTION-DLG",  // 22
     {"TRANS", "READ-CSV", "CREATE-PROJ", "HEADER-L", "DATA-L", "NO-POS", "NC-POS", "PRJ-POS",
      "NC-FOLDER", "INIT-POS", "REGIST-TOOL", "TOOLNAME-POS", "TOOLNAME-DRL", "DIAM-POS",
      "RADIUS-POS", "VIEW-WINDOW", "NONE", "CALC-1", "CALC-2", "WORK-CORRECT", "TOOL-TOL",
      "FORMAT", "AUTO-EXEC"}},
    {"PARAM-MOUSE-DLG",  // 23
     {"TITLE", "ZOOM", "PAN", "ROLL", "INIT", "PICK"}},
    {"CUTVOLUME-DLG",  // 24
     {"TITLE", "ROTATION", "FEED-FLUTE", "FLUTE", "CUT-VOLUME", "FEED", "AD", "RD"}},
    {"SUBPRO-DLG",  // 25
     {"TITLE"}},
    {"MACHINE-DLG",  // 26
     {"TITLE", "COMMON", "AXIS", "ATC-NUM", "FILE-EXT", "G00-LOCUS", "FREE", "SYNC", "NC-CODE",
      "NO-DECIMAL", "T-CODE", "UP2-CHAR", "DOWN2-CHAR", "USE-ALL", "T-CHANGE", "INSIDE-P",
      "IGNORE-T", "F-ACCEL", "IGNORE-G", "OUTPUT-NC", "DECIMAL-P", "SAME-FOLDER", "SAME-NAME",
      "ADD-CHAR", "ERROR-CHAR"}},
    {"ONOFF-DLG",  // 27
     {"ORIG-NC", "OPT-NC", "BOTH", "ALL-ON", "ALL-OFF", "VIEW-WORK", "LAST-WORK", "WITH-NC",
      "BEFORE-CUT", "AFTER-CUT", "REDRAW-NOW", "VIRE-1PROC", "REDRAW", "RECREATE", "CANCEL",
      "VIEW-NC", "NO1-10", "NO11-20", "NO21-30", "NO31-40", "NO41-50", "NO51-60", "NO61-70",
      "NO71-80", "NO81-90", "NO91-100", "ON", "OFF", "NO-DATA", "OFFSET-Z", "DRAW-TOOL",
      "APPLY-CALC"}},
    {"ATC-DLG",  // 28
     {"TOOL", "TOOLNAME", "D-OFFSET"}},
    {"MACHINE-AXIS-DLG",  // 29
     {"ANGLE-HOME", "DIRECTION", "CW", "CCW", "ANGLE-HEAD"}},
    {"HOLDERDATA-DLG",  // 30
     {"TITLE", "POSITION", "Z-POS", "FIGURE", "Z-HEIGHT", "DIAM", "PART-NAME", "TAPER",
      "TOP-DIAM", "TAPER-HEIGHT", "ADD-DATA"}},
    {"TOOLSELECT-DLG",  // 31
     {"TITLE"}},
    {"MATERIAL-DLG",  // 32
     {"FEED-RATIO", "UPCUT-RATIO", "FACE-RATIO", "DOWN-RATIO", "HARD-RATIO", "SPIN-RATIO",
      "APPLY", "DELETE"}},
    {"CALCPARAM2-DLG",  // 33
     {"TITLE", "SAVE-WORK", "ADD-ERROR", "REGIST", "INIT-POS"}},
    {"GRAPH-DLG",  // 34
     {"TITLE", "NC-NAME", "SMOOTHING", "LOAD", "DISTANCE", "ORIG-NC", "MINUTE", "MAX-VAL",
      "OPT-NC", "NC-INFO", "REDRAW", "DRAW", "CLICK-MSG", "DATA", "INIT-MSG"}},
    {"NCAREA-DLG",  // 35
     {"TITLE", "WORK-AREA", "OFFSET-X", "OFFSET-Y", "OFFSET-ZP", "OFFSET-ZM"}},
    {"RECALC-DLG",  // 36
     {"TITLE", "TOOL-INFO", "CUT-VOLUME", "TO", "RECALC-NC", "ZERO-FEED", "REGIST-TOOL", "AUTO"}},
    {"HOLDERSET-DLG",  // 37
     {"HOLDER-SET", "CONTENT", "NAME", "CLEAR", "HEIGHT", "MACHINE-SIDE", "TOOL-SIDE"}},
    {"TOOLNUMSET-DLG",  // 38
     {"TITLE", "START-NO", "NO-PITCH"}},
    {"PROC-INFO-DLG",  // 39
     {"TITLE"}},
    {"", {}},  // 40: reserved; an empty name never matches a file's group
    {"PROJECT-MSG",  // 41
     {"CANNOT-USE", "CANNOT-CREATE", "NO-PROJECT", "CANNOT-CREATEW", "NO-PROJECTW", "CLOSE-PROJ",
      "DUP-PROJ", "NO-PROJECTW2", "NO-PROJECTNC", "NO-PROJECTNM", "NO-PROJECTNM2", "NOT-LOADNC",
      "NO-NC", "NO-NC2", "NC-SAVE", "NO-NC-PROC", "SELECT-MES", "ERR-PROCNO", "NO-OPT-NC",
      "OPT-NC-RELOAD", "OPT-NC-LOAD", "ALL-NC-DEL", "CALC-INITPOS", "CANNOT-CALC-INITPOS",
      "ILLEGAL-INITPOS", "INITPOS-Z", "DEL-HISTORY", "LIMIT-PROC", "LIMIT-PROC2", "ERR-MOVE-POS",
      "ERR-SEQ-CHANGE", "DEL-NC"}},
    {"FILE-MSG",  // 42
     {"NO-FILE", "NO-HELP", "CANNOT-OPEN-STL", "FILE-TYPE", "NO-REPORT", "CANNOT-OPEN-REPORT",
      "ALREADY-OPEN", "CANNOT-WRITE", "UPDATE", "CREATE-FILE", "CANNOT-SAVE", "CANNOT-USE",
      "CREATE-FILE-OPEN", "NO-FILENAME", "NO-FOLDERNAME", "CANNOT-CREATE-FOLDER", "NO-SUBFOLDER",
      "INIT-FOLDER", "OVERWRITE", "NO-SAVEFOLDER", "NO-CSV-NC", "NO-SCHD-NC", "NO-NC-FOLDEER"}},
    {"SYSTEM-MSG",  // 43
     {"BUSY-WINDOWS", "BUSY-WINDOWS2", "USE-INTERNET", "NO-URL", "NO-TRANS", "ERR-TRANS",
      "ERR-APPR", "LESS-MEMORY", "TERMINATE-OK", "TERMINATE"}},
    {"TOOL-MSG",  // 44
     {"ADD-TOOL", "LIMIT-TOOLNUM", "ERR-EDGE", "ERR-RADI", "ERR-NUM", "SET-ROTATE",
      "OVERWRITE-TOOL", "APPLY-TOOL-OK", "SET-VOLUME", "CANNOT-CALC-VOLUME", "NO-TOOL",
      "DELETE-TOOL", "ERR-TOOLLEN", "ERR-TAPERFIG", "ERR-TAPERANG", "ERR-TAPERANG2", "ERR-FLUTE",
      "NO-HEAD-NAME", "RENAME-HEAD", "CANNOT-DELETE-HSET", "ERR-FIGURE", "ERR-TAPERH",
      "NO-PARTNAME", "LIMIT-HOLDERUM", "OVERWRITE-HOLDER", "NO-HOLDER", "DELETE-SELECT",
      "MARK-ON", "MARK-OFF", "ERR-CHG-VOLUME", "NO-TOOL-SELECT", "USE-DLG-ANGLE", "EDIT-TOOL",
      "EDIT-HOLDER", "DELETE-NUM", "OVERWRITE-NUM", "NO-HOLDER-FILE", "OVERWRITE-TOOL2",
      "OVERWRITE-HOLDER2", "OVERWRITE-HSET2", "NO-HOLDER-DATA", "NO-BUTTON", "APPLY-TOOL",
      "SAME-TNO", "NO-HEAD", "LIMIT-ATC", "CANNOT-READ-TFILE", "CANNOT-SAVE-TFILE",
      "UPDATE-TFILE", "NO-NUM-DATA", "NO-INSERT-SELECT"}},
    {"CALC-MSG",  // 45
     {"CANNOT-USE-SUBPRO", "CANNOT-USE-SUBPRO2", "NO-CALC-DATA", "NO-CALC-DATA2", "NO-CALC-CSV",
      "ILLEGAL-CALC-CSV", "NO-VIEWER", "CANNOT-USE-VIEWER", "IS-TERMINATE", "RECALC-CORRECT",
      "ERR-G01-DIVIDE", "REUSE-COND", "RECALC-VIEWDATA", "ERR-MACRO", "ERR-ARC", "AT-TERMINATE",
      "CANCEL-CALC", "LESS-SUBPRO", "REDROW-LATER", "RECALC-VIEW-DATA", "CLEAR-NC", "NO-TOOL2",
      "NO-HOLDER2", "NO-HOLDER3", "NO-HOLDERSET2", "NO-SPIN2", "NO-CALC-SPEED", "ERR-TOL",
      "ERR-CALC-TOOL", "ERR-CALC-TOOL2", "ERR-CALC-TOOL3", "ERR-CALC-TOOL4", "NO-OPT-PROC"}},
    {"TITLE-MSG",  // 46
     {"VERSION-MSG"}},
    {"PARAM-MSG",  // 47
     {"PARAM-CHANGE", "LOAD-TOL", "PROC-LIMIT", "NO-INIT-FILE", "NO-INIT-FILE2", "DUP-COMMAND",
      "CSV-PROJ", "CSV-NO", "CSV-NC", "CSV-TOL", "CSV-INITPOS", "CSV-DIAM", "CSV-WORK", "CSV-NC2",
      "ERR-FOLDER", "ERR-EXT", "ERR-MCN-FILE", "NO-MCN-FILE", "SAVE-MCN-FILE", "ATC-APPLY"}},
    {"WORK-MSG",  // 48
     {"NO-WORK", "WORK-OFFSET-MAX", "NO-MAT-NAME", "RATIO-CHANGE", "RECALC-CAD-OFFSET",
      "ERR-XY-OFFSET", "CALC-OFFSET", "VIEW-UNCUT-WORK", "OVERWRITE-WORK", "MAX-STOCK",
      "CANNOT-LOAD-WORK", "NARROW-PITCH", "CANNOT-USE-MAT", "CANNOT-USE-MAT2", "ILLEGAL-SIZE",
      "CANNOT-WRITE-WORK"}},
    {"REPORT-MSG",  // 49
     {"WRITE-REPORT", "NO-REPORT", "CANNOT-SAVE-REPORT", "CANCEL-CALC", "ERROR-CALC", "END-CALC",
      "DELETE-G", "DELETE-M", "ALL-AIRCUT", "ALL-AIRCUT2", "ALL-AIRCUT3", "OPT-NC", "ERROR-ARC",
      "ERROR-TOOL-LENGTH", "TOOL-LENGTH", "TOOL-LENGTH2", "ERROR-CLEARANCE", "ERROR-LINE",
      "ERROR-COUNT", "ERROR-CODE", "ERROR-SAVE", "ERROR-SAVE2", "INTERFERENCE", "PREV", "NEXT"}},
    {"MENU",  // 50
     {"POPUP1", "POPUP2", "POPUP7", "POPUP3", "POPUP4", "POPUP5", "POPUP6", "ITEM11", "ITEM12",
      "ITEM13", "ITEM14", "ITEM15", "ITEM16", "ITEM17", "ITEM18", "ITEM19", "ITEM1A", "ITEM21",
      "ITEM22", "ITEM71", "ITEM72", "ITEM73", "ITEM74", "ITEM75", "ITEM76", "ITEM31", "ITEM32",
      "ITEM33", "ITEM34", "ITEM35", "ITEM36", "ITEM37", "ITEM41", "ITEM42", "ITEM43", "ITEM44",
      "ITEM51", "ITEM61", "ITEM62", "ITEM01", "ITEM02", "HINT1", "HINT2"}},
    {"UNKNOWN", {}},  // 51
}};
// clang-format on

constexpr int FindMsgGroupIndex(std::string_view group) {
    // Row 40 has an empty name, so without this test an empty group would be found there and come
    // back as 40 instead of as unknown.
    if (group.empty()) return -1;
    // Searches from row 0 upwards, so if two rows ever shared a name the later one could not be
    // reached by it.
    for (int g = 0; g < kMsgGroupCount; ++g) {
        // The whole name must match, case included: "TOOL-MSG" gives 44, "tool-msg" gives -1.
        // "UNKNOWN" is an ordinary row here and gives 51.
        if (kMsgGroups[g].name == group) return g;
    }
    // A name missing from the table gives -1, not kMsgUnknownGroup; a caller that wants to use
    // that group for it has to make the step itself. The -1 may be handed to FindMsgMemberIndex as
    // it is.
    return -1;
}

// Gives the place of a key within one row, or -1. The group has to be known first because keys
// repeat between groups: CANCEL is 5 in COMMON and 10 in CALCMINI-DLG.
constexpr int FindMsgMemberIndex(int group, std::string_view member) {
    // The group tests must come before the table is indexed; they also take the -1 of a failed
    // group search, which FindMsgId passes on unchecked. The empty test is needed because unused
    // places hold empty keys: in VERSION-DLG, with keys at 0 to 2, an empty member would match
    // place 3.
    if (group < 0 || group >= kMsgGroupCount || member.empty()) return -1;
    // Covers the full width instead of stopping at the first empty place, so a gap inside a list
    // would not hide the keys behind it. For groups 40 and 51, which have no keys, the loop ends
    // without a match.
    for (int m = 0; m < kMsgMaxMembers; ++m) {
        // An exact comparison, and the lowest place wins if a key stands twice in a row.
        if (kMsgGroups[group].members[m] == member) return m;
    }
    // This is also the answer for a key that exists only in another group, such as LIMIT-TOOLNUM
    // asked of FILE-MSG.
    return -1;
}

// The entry of a group and key, at compile time: MsgOf("TOOL-MSG", "LIMIT-TOOLNUM").
consteval MsgId MsgOf(std::string_view group, std::string_view member) {
    // Both names must be constants at the call, as consteval demands; names that are only known
    // while the program runs go through FindMsgId.
    int g = FindMsgGroupIndex(group);
    // A throw cannot be part of a constant evaluation, so reaching it makes the call ill-formed
    // and stops the build; nothing is thrown at run time. The member search would fail for -1 as
    // well, but the separate test keeps a wrong group apart from a wrong key.
    if (g < 0) throw "unknown message catalogue group";
    int m = FindMsgMemberIndex(g, member);
    // Besides a misspelt key this stops an empty key and any key asked of UNKNOWN, whose list is
    // empty.
    if (m < 0) throw "unknown member key of the message catalogue group";
    // For "TOOL-MSG" and "LIMIT-TOOLNUM" g is 44 and m is 1. Both numbers are in range here and
    // name a used place, so MsgIdName gives "TOOL-MSG/LIMIT-TOOLNUM" for the result.
    return MsgId{g, m};
}

// The same at run time; nullopt for an unknown group or key.
std::optional<MsgId> FindMsgId(std::string_view group, std::string_view member);

// "GROUP/KEY" of an entry, or "group:member" in numbers when it has no name; for diagnostics.
std::string MsgIdName(MsgId id);
