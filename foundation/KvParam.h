#pragma once

// The settings of the main program for the whole run: folders, viewer program, error-report and
// optimisation options, display and mouse settings, colours, instruction-sheet import settings,
// the recent projects, the default calculation block of new steps ("SEGMENT CALC"), the common
// calculation data ("SEGMENT COMMON"), the work alteration defaults ("SEGMENT ALTER") and the
// hand-kept tables of the import (holder and feed rows, column keys, schedule patterns).
//
// The main object creates the one settings object at start-up, right after the message
// catalogue, and hands it to the application context, where the panels find it; the NC core and
// the data classes are handed it, or the part they read, by whoever composes them:
//
//   KvParam& param = context.ProvideOwned<KvParam>(std::make_unique<KvParam>());  // main object
//   std::string machine = vq::AppendPath(param.toolFolder, param.machineFile);
//
// It is stored in the settings file Varnquil.ini of the data folder, a key-value text with the
// title "Parameter File"; an instruction-sheet import can lay an override file Varnquil.in2 over
// it (LoadIn2File).
//
// One table of keys (Keys()) drives the defaults, reading and writing of the plain keys, so the
// members are listed once there; members are named after their keys (MACHINE-FILE is
// machineFile: the first word in lower case, each further word capitalised, the rest lower).
// Colours are COLORREF values (red in the low byte); cell codes are those of the CSV cells
// (column + 1000 x line, + 1000000 for a fixed cell, -1 none).

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/KvAlterSettings.h"
#include "foundation/KvCalcComData.h"
#include "foundation/KvCalcSetData.h"
#include "foundation/KvColumnKeys.h"
#include "foundation/KvKeyTable.h"
#include "foundation/KvPanelSettings.h"
#include "foundation/KvToolRangeTable.h"
#include "foundation/KvToolTable.h"

class KvTextFile;
class KvTextReader;
class KvParam;

using KvParamKey = KvKeyRow<KvParam>;

// Marks of the settings' key table.
enum KvParamKeyFlag : unsigned {
    // A folder: read only when the caller takes folders; "." stands for the data folder.
    kParamFolder = 1,
    // Written but never read back (every run starts with the default).
    kParamNotRead = 2,
    // Read but never written.
    kParamNotWritten = 4,
    // A key of the instruction-sheet import, read by ReadCsvKey.
    kParamSheetKey = 8,
    // A program the suite starts: never taken from an instruction sheet's override file.
    kParamProgram = 16,
};

class KvParam : public KvPanelSettings {
public:
    static constexpr const char* kTitle = "Parameter File";
    static constexpr const char* kOverrideExtension = ".in2";
    static constexpr int kRecentCount = 10;
    static constexpr int kMaxScheduleRows = 20;
    static constexpr int kSchedulePatterns = 4;
    static constexpr int kCheckColorCount = 5;
    // The instruction-sheet variant whose NC programs name their holders through ToolTable.csv.
    static constexpr int kToolTableSheet = 8;
    static constexpr int kToolTableCapacity = 128;

    using ScheduleRow = std::array<std::string, kSchedulePatterns>;
    using RgbaColor = std::array<float, 4>;

    // Every default, then the settings file Varnquil.ini of the data folder with its folders;
    // when it cannot be read, a message says so (why, when it was refused) and the defaults
    // stay.
    KvParam();
    // Every default and nothing read (path empty).
    struct DefaultsOnly {};
    explicit KvParam(DefaultsOnly);
    ~KvParam() override;
    KvParam(const KvParam&) = delete;
    KvParam& operator=(const KvParam&) = delete;

    int ButtonFace() const override { return btnColor; }
    int RunInFront() const override { return runFront; }
    void SetRunInFront(int front) override { runFront = front; }

    // The plain keys in the order in which the file is written (the recent projects, written
    // last, are not among them).
    static std::span<const KvParamKey> Keys();
    static const KvParamKey* FindKey(std::string_view key);
    // The settings file of the data folder.
    static std::string DefaultPath();

    // Reads a settings file over the values in memory. Folders (ZMP-FOLDER, TOOL-FOLDER,
    // BKUP-FOLDER) and the recent projects are taken only with takeFolders. 0 when the file
    // cannot be opened (nothing changes), else 1. Without takePrograms the keys of programs
    // the suite starts (TEXT-PROG, TRANS-USE, TRANS-EXE) are passed over.
    int LoadFile(const std::string& file, bool takeFolders, bool takePrograms = true);
    // True when the last LoadFile found its file but refused it (past the reader's limits, or
    // memory ran out); its message told why.
    bool FileRefused() const { return fileRefused_; }
    // Takes one trimmed line when it is one of the instruction-sheet import's keys (CSV-PRJ-FOLDER
    // to CSV-HOMEZ-POS); 1 when it was.
    int ReadCsvKey(std::string_view line);
    // Every key and then the blocks SEGMENT CALC, SEGMENT COMMON and SEGMENT ALTER; on a CSV
    // writer the same as "key,value" lines (the project report). 1 when everything was written.
    int WriteKeys(KvTextFile& out) const;
    // The same with another block in place of the default SEGMENT COMMON (a project's own).
    int WriteKeys(KvTextFile& out, const KvCalcComData& common) const;
    // The header "Parameter File" and WriteKeys into a new file; 1 on success, 0 when the file
    // cannot be written (an old file stays as it was).
    int WriteFile(const std::string& file) const;
    // WriteFile of the file in use.
    int SaveFile() const;
    // Lays the override file of an instruction sheet over the settings. In mode 1, a sheet whose
    // file name has a "-" after its first and before its last character names a subfolder of the
    // data folder by the part before it (ABC-123.csv: ABC): its Varnquil.in2 is read and
    // TOOL-FOLDER becomes that subfolder, whether the file exists or not. Otherwise, and for a
    // part that would leave the data folder (".", ".."), Varnquil.in2 of the data folder is read.
    // A missing file changes nothing else, and the file never names the programs the suite
    // starts: it comes with the sheets. Returns 1.
    int LoadIn2File(const std::string& sheetPath, int mode);

    // Reads the column keys from a reader positioned after "SEGMENT COLUMN" up to "SEGMENT END";
    // every line of another key is shown in a message and skipped.
    void ReadColumnSegment(KvTextReader& in);
    // Replaces the schedule patterns by the PROGRESS-5X rows of a "SEGMENT SCHD" block; other
    // lines are shown in a message and skipped.
    void ReadScheduleSegment(KvTextReader& in);
    // Adds a row of up to four patterns, given as one CSV line; the first empty cell ends the
    // row, a row without a first pattern and rows beyond the twentieth are not added.
    void AddScheduleRow(std::string_view value);
    // True when every pattern of some row occurs in the text.
    bool MatchSchedule(std::string_view text) const;

    // Puts the path first in the recent projects, removing its older place (or the oldest).
    void AddRecentProject(const std::string& projectPath);
    void ClearRecentProjects();

    // WORK-CK-C0 to WORK-CK-C4, the colours of the shape comparison's bands.
    std::array<int, kCheckColorCount> GetCheckColors() const;
    void SetCheckColors(const std::array<int, kCheckColorCount>& colors);
    // The same as RGBA (bytes 0, 1, 2 divided by 255, alpha 1).
    std::array<RgbaColor, kCheckColorCount> GetCheckColorsGL() const;

    // The cell code of a spreadsheet column name: letters "A" to "ZZ", then an optional line
    // number of one or two digits counted from 1; "(...)" marks a fixed cell (+ 1000000). -1 for
    // a text that is no column name or longer than seven characters.
    static int ParseColumnName(std::string_view text);
    // The column name of a cell code: 1 with the name (empty for none or a line beyond 99), -1
    // (empty) when the column cannot be written in two letters.
    static int FormatColumnName(int code, std::string& text);

    // The instruction-sheet variant (CSV-TYPE); -1 when none is set.
    int GetCsvType() const;
    // Normalises CSV-TYPE and, for the sheet variant that has one, reads ToolTable.csv anew; a
    // table without rows is reported.
    void LoadToolTable();
    // The Z-map pitch for a work of the size, mm: WORK-PITCH-VAL itself, or with WORK-PITCH-TYPE
    // the larger size divided by WORK-PITCH-VAL (raised to 1 first when below); at least 0.001.
    double GetWorkPitch(double sizeX, double sizeY);
    // Whether the NC program of a tool of the type gives the tool centre: ball tools always,
    // radius and round-insert tools with OPT-RADIUS-CEN; never without the flag.
    bool IsRadiusCentre(int toolType, int flag) const;
    // MAX-PROC := the count rounded up to a multiple of 100, within 100 to 300.
    void SetMaxProc(int count);

    std::string path;  // the settings file in use

    std::string zmpFolder;
    std::string toolFolder;
    std::string bkupFolder;
    std::string textProg;
    std::string machineFile;
    int divPolygon;
    int htmlError;
    int errorOut;
    int errorType;
    int errorMax;
    int projectFolder;
    int verbose;
    int errorAdd;
    int maxProc;
    int spinSet;
    int spinData;
    int createCsv;
    int outerWork;
    int optLoad;
    int optCheck;
    int calcCsv;
    int clearFeed;
    int blockFeed;
    int holderList;
    int aircutNc;
    int vertG01;
    int optNcCol;
    int optShankError;
    int optRadiusCen;
    int optNcAll;
    int appRatio;
    int subproMode;
    int prbMode;
    int useTolCut;
    int checkInitPos;
    int runFront;
    int limitClear;
    int loadTool;
    double holderTol;
    double edgeAng;
    double edgeHeight;
    double smoothLen;
    double smoothArea;
    double workPitchVal;
    double stlExpand;
    double graphSmooth;
    double overLoad;
    double toolCalTol;
    double toolViewTol;
    int transUse;
    std::string transExe;
    double transSrf;
    double transCrv;
    int workCkEdge;
    int workCkEgnore;
    int workCkEgRaw;
    double workCkOffset;
    double workCkP0;
    double workCkP1;
    double workCkP2;
    double workCkP3;
    int workCkC0;
    int workCkC1;
    int workCkC2;
    int workCkC3;
    int workCkC4;
    int csvPrjFolder;
    int csvKoral;
    int csvType;
    int csvHeader;
    int csvLine;
    int csvToolAdd;
    int csvToolDrl;
    int csvWindow;
    int csvAutoCalc;
    int csvNoPos;
    int csvNcPos;
    int csvToolPos;
    int csvProjPos;
    int csvIgesPos;
    int csvWorkPos;
    int csvDiamPos;
    int csvRadiPos;
    int csvNcUse;
    std::string csvNcPath;
    int csvHomexPos;
    int csvHomeyPos;
    int csvHomezPos;
    int workTolSet;
    double workXtol;
    double cadOffset;
    int koralMirrorNc;
    int koralToolOw;
    int koralLoadAttach;
    double koralSlimShank;
    int windowWidth;
    int windowHeight;
    int calcParam;
    int mouseMode;
    int mouseStatus1;
    int mouseStatus2;
    int mouseStatus3;
    int mouseStatus4;
    int mouseStatus5;
    int mouse2pZoom;
    int workPitchType;
    int revWheel;
    int autoZoom;
    int cadWork;
    int eraseBottom;
    int sideCol;
    int infoClip;
    int useToolF;
    int openglCol;
    int bgColor;
    int btnColor;
    int cadColor;
    int infoColor;
    // The filter of the tool list (0 all, 1 marked, 2 unmarked); read, never written.
    int toolViewMode;
    // WIZ-LOCK-CODE: what unlocks the wizard's parameter dialog; read, never written.
    std::string wizLockCode;

    // RECENT-PROJCT: most recent first; an empty text is an unused entry.
    std::array<std::string, kRecentCount> recentProjects;

    KvCalcSetData calcDefaults;     // "SEGMENT CALC": the parameters of new steps
    KvCalcComData commonData;       // "SEGMENT COMMON"
    KvAlterSettings alterSettings;  // "SEGMENT ALTER"

    // Read from the file, never written.
    KvToolRangeTable toolRanges;                // "SEGMENT HOLDER" and "SEGMENT FEED"
    KvColumnKeys columns;                       // "SEGMENT COLUMN"
    std::vector<ScheduleRow> schedulePatterns;  // "SEGMENT SCHD"

    // The tool table of the sheet variant that has one (LoadToolTable); none otherwise.
    std::unique_ptr<KvToolTable> toolTable;

private:
    // One line outside the blocks: a block opened by it (read whole), a plain key or an older
    // key. False when it was none of them.
    bool ReadBlock(KvTextReader& in, std::string_view line);
    bool ReadPlainKey(std::string_view line, bool takeFolders, bool takePrograms, int& recentRead);
    // "." in ZMP-FOLDER and TOOL-FOLDER becomes the data folder, created when missing.
    void ResolveFolders();

    bool fileRefused_ = false;
};
