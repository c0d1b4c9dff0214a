#pragma once

// The general settings of a machine: how its controller's NC programs are read (the unit of
// numbers without a decimal point, codes to ignore, how a tool change shows, where a program
// starts and ends, block skip), rapid moves, and how the optimised NC programs are written and
// named. Stored as the "SEGMENT GENERAL" block of the machine file; members are named after
// their keys (SAVE-NC-FOLDER is saveNcFolder).
//
// IGNORE-G and IGNORE-T are also held as lists of number ranges, which the NC interpreter asks
// through CheckIgnoreList; reading the block rebuilds them, and whoever changes the texts
// otherwise calls ParseRangeList.

#include <array>
#include <span>
#include <string>
#include <vector>

#include "foundation/KvKeyTable.h"

class KvTextFile;
class KvTextReader;
class KvMachineGeneral;

// What the machine settings need of the NC layer's sub-program registry, which the owner of the
// settings hands them: the program numbers of the controller's built-in sub-programs, as a range
// list.
class KvSubProgramRegistry {
public:
    virtual ~KvSubProgramRegistry() = default;
    virtual void SetBuiltinList(const std::string& list) = 0;
};

// Marks of the general block's key table.
enum KvMachineKeyFlag : unsigned {
    kMachineIgnoreG = 1,     // rebuilds the G code ignore list
    kMachineIgnoreT = 2,     // rebuilds the T number ignore list
    kMachinePocketCount = 4  // ATC-NUM: checked against the pocket range
};

// Both ends included; a range whose low is above its high holds no code.
struct KvCodeRange {
    int low = 0;
    int high = 0;

    bool operator==(const KvCodeRange&) const = default;
};

class KvMachineGeneral {
public:
    // The lists of ParseRangeList, AddRange and CheckIgnoreList.
    enum RangeList { kListG = 0, kListT = 1 };
    static constexpr int kMaxRanges = 50;
    // G00-FEED when the stored value is not positive, mm/min.
    static constexpr int kDefaultRapidFeed = 12000;

    KvMachineGeneral();

    // The keys in the order in which the block is written.
    static std::span<const KvKeyRow<KvMachineGeneral>> Keys();

    // Reads the block from a reader positioned after its "SEGMENT GENERAL" line, up to
    // "SEGMENT END" or the end of the file. NC-HEAD-CODE and NC-TAIL-CODE are emptied first;
    // every other setting keeps its value unless its key is present with a value that reads.
    // An ATC-NUM outside 0..KvAtcTable::kMaxCount is refused with a message. Hands SUBPRO-LIST
    // to the sub-program registry at the end. Returns 1.
    int ReadSegment(KvTextReader& in);
    // The block; 1 when every line was written.
    int WriteSegment(KvTextFile& out) const;

    // G00-FEED, or 12000 when it is 0 or less.
    int GetRapidFeed() const;
    // Decimals of coordinates in the optimised NC output: DECIMAL-OUT + 3, negated when the
    // output has no decimal point (3, 4, -3 or -4).
    int GetOutputDigits() const;

    // Rebuilds a list from a range text such as "118,120" or "9000-9999" (list 0 = G, 1 = T).
    // An item is a number or two joined by "-"; a missing first number is 0 ("-5" is 0..5), an
    // item without digits after its "-" adds nothing ("7-"); other characters are ignored. Items
    // beyond the fiftieth are dropped.
    void ParseRangeList(int list, std::string_view text);
    // Appends a range; 0 when the list is full (or no such list), else 1.
    int AddRange(int list, int low, int high);
    // 0 when the code lies in a range of the list, 1 when it does not (also for an empty list).
    int CheckIgnoreList(int list, int code) const;
    std::span<const KvCodeRange> GetRanges(int list) const;

    // Hands SUBPRO-LIST to the sub-program registry; 0 when there is none yet.
    int ApplySubprogramList() const;
    // The registry that reading and saving the settings hand SUBPRO-LIST to from now on; none:
    // the list waits.
    void SetSubProgramRegistry(KvSubProgramRegistry* registry) { subPrograms_ = registry; }

    // The name patterns of NC-EXTENSION: "nc,ncd" gives "*.nc;*.ncd"; blanks and dots are
    // dropped, an empty text (or one of only blanks and dots) gives "*.*".
    std::string MakeNcPattern() const;
    // The filter of the file dialogs that open NC programs.
    std::string GetNcFileFilter() const;

    // The folder of optimised NC files when SAVE-SAME-NCF is 0: "$NC/rest" is the rest taken
    // relative to the folder of the base path (the input NC program), "$PROJ/rest" relative to
    // the project file's folder, any other text resolved against the base path as a stored
    // relative path ("./", "../"). A missing folder is created (one level); when that fails a
    // message says so and the folder is returned all the same.
    // The project path is the current project file's (empty when it has none).
    std::string GetSaveFolder(const std::string& basePath, const std::string& projectPath) const;

    // The output naming check of saving: refuses (0, with a message) both "same folder" and
    // "same name", and an empty suffix with "same name" off, which is then set to "-1".
    int Validate();

    int cncType;      // CNC-TYPE: controller family 0 FANUC, 1 OSP, 2 MELDAS (stored only)
    int g00Type;      // G00-TYPE: 0 the axes of a rapid move move independently, 1 straight
    int g00Feed;      // G00-FEED: rapid feed, mm/min (see GetRapidFeed)
    int incRef;       // INC-REF: 1 = a canned cycle's R is added to the current Z
    int percentNc;    // PERCENT-NC: 1 = only the lines between the first two "%" lines count
    int noSkip;       // NO-SKIP: 1 = lines beginning with "/" are interpreted
    int decimalType;  // DECIMAL-TYPE: unit of a number without point: 0 0.001, 1 0.0001, 2 1 mm
    int decimalOut;   // DECIMAL-OUT: output decimals 0 three, 1 four
    int decimalPnt;   // DECIMAL-PNT: 1 = output coordinates as integers without a point
    int toolType;     // TOOL-TYPE: digits of a T code 0 lower two, 1 upper two, 2 all (stored only)
    int atcNum;       // ATC-NUM: pockets of the tool changer (0 keeps the table's count)
    int atcMode;      // ATC-MODE: tool change by 0 a new T, 1 M06/M6, 2 ATC-CODE
    std::string atcCode;       // ATC-CODE: the tool-change code of ATC-MODE 2
    std::string subproList;    // SUBPRO-LIST: the controller's built-in sub-programs
    std::string ignoreG;       // IGNORE-G: G codes the interpreter ignores
    std::string ignoreT;       // IGNORE-T: T numbers that are never a tool change
    double feedAcc;            // FEED-ACC: permitted change of the feed, percent
    std::string ncExtension;   // NC-EXTENSION: extensions of NC program files, comma-separated
    int saveSameNcf;           // SAVE-SAME-NCF: 1 = optimised NC beside the input program
    std::string saveNcFolder;  // SAVE-NC-FOLDER: the output folder otherwise
    int saveSameNcn;           // SAVE-SAME-NCN: 1 = optimised NC keeps the input's name
    std::string saveNcName;    // SAVE-NC-NAME: suffix of the base name otherwise
    std::string saveNcErr;     // SAVE-NC-ERR: suffix setting of error outputs (stored only)
    std::string ncHeadCode;    // NC-HEAD-CODE: interpretation starts after the line holding it
    std::string ncTailCode;    // NC-TAIL-CODE: interpretation ends at the line holding it

private:
    std::array<std::vector<KvCodeRange>, 2> ranges_;
    KvSubProgramRegistry* subPrograms_ = nullptr;
};
