/*
 * Loads, overlays and saves the settings through one key table, which supplies the defaults,
 * recognises the lines read and fixes the order of the lines written. LoadFile hands each line to
 * the block readers, then to the plain keys, then to the sheet keys, and drops what none of them
 * takes. Values go straight into the members, so a load lays a file over what is already there,
 * and the defaults must be set before the first one. Folders given as "." are resolved only after
 * the last line. Saving walks the same table and then appends the recent projects and three of the
 * blocks.
 */
#include "foundation/KvParam.h"

#include "foundation/KvCheckLog.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvRegistry.h"
#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/Path.h"

namespace {

using P = KvParam;
// The numeric members have no initialisers in the class and get their first value from
// SetKeyDefaults, which works from this table; a new setting therefore needs a row here as well as
// its member. The row's place decides where its line stands in the written file.
constexpr unsigned kFolder = kParamFolder;
constexpr unsigned kNotRead = kParamNotRead;
constexpr unsigned kNotWritten = kParamNotWritten;
constexpr unsigned kSheet = kParamSheetKey;
constexpr unsigned kProgram = kParamProgram;

// clang-format off
constexpr KvParamKey kParamKeys[] = {
    // key                 member               default     text default                          flags
    {"ZMP-FOLDER",         &P::zmpFolder,       0,          ".",                                  kFolder},
    {"TOOL-FOLDER",        &P::toolFolder,      0,          ".",                                  kFolder},
    {"BKUP-FOLDER",        &P::bkupFolder,      0,          ".",                                  kFolder},
    {"TEXT-PROG",          &P::textProg,        0,          "",                                   kProgram},
    {"MACHINE-FILE",       &P::machineFile,     0,          "default.mcn"},
    {"DIV-POLYGON",        &P::divPolygon,      500},
    {"HTML-ERROR",         &P::htmlError,       1},
    {"ERROR-OUT",          &P::errorOut,        0},
    {"ERROR-TYPE",         &P::errorType,       1},
    {"ERROR-MAX",          &P::errorMax,        0},
    {"PROJECT-FOLDER",     &P::projectFolder,   1},
    {"VERBOSE",            &P::verbose,         0,          "",                                   kNotRead},
    {"ERROR-ADD",          &P::errorAdd,        0},
    {"MAX-PROC",           &P::maxProc,         100},
    {"SPIN-SET",           &P::spinSet,         0},
    {"SPIN-DATA",          &P::spinData,        0},
    {"CREATE-CSV",         &P::createCsv,       1},
    {"OUTER-WORK",         &P::outerWork,       0},
    {"OPT-LOAD",           &P::optLoad,         1},
    {"OPT-CHECK",          &P::optCheck,        1},
    {"CALC-CSV",           &P::calcCsv,         1},
    {"CLEAR-FEED",         &P::clearFeed,       0},
    {"BLOCK-FEED",         &P::blockFeed,       0},
    {"HOLDER-LIST",        &P::holderList,      1},
    {"AIRCUT-NC",          &P::aircutNc,        0},
    {"VERT-G01",           &P::vertG01,         0},
    {"OPT-NC-COL",         &P::optNcCol,        0},
    {"OPT-SHANK-ERROR",    &P::optShankError,   0},
    {"OPT-RADIUS-CEN",     &P::optRadiusCen,    0},
    {"OPT-NC-ALL",         &P::optNcAll,        0},
    {"APP-RATIO",          &P::appRatio,        0},
    {"SUBPRO-MODE",        &P::subproMode,      1},
    {"PRB-MODE",           &P::prbMode,         0},
    {"USE-TOL-CUT",        &P::useTolCut,       0},
    {"CHECK-INIT-POS",     &P::checkInitPos,    1},
    {"RUN-FRONT",          &P::runFront,        1},
    {"LIMIT-CLEAR",        &P::limitClear,      0},
    {"LOAD-TOOL",          &P::loadTool,        0},
    {"HOLDER-TOL",         &P::holderTol,       5.0},
    {"EDGE-ANG",           &P::edgeAng,         75.0},
    {"EDGE-HEIGHT",        &P::edgeHeight,      1.0},
    {"SMOOTH-LEN",         &P::smoothLen,       1.0},
    {"SMOOTH-AREA",        &P::smoothArea,      5.0},
    {"WORK-PITCH-VAL",     &P::workPitchVal,    500},
    {"STL-EXPAND",         &P::stlExpand,       0},
    {"GRAPH-SMOOTH",       &P::graphSmooth,     1.0},
    {"OVER-LOAD",          &P::overLoad,        0},
    {"TOOL-CAL-TOL",       &P::toolCalTol,      0.1},
    {"TOOL-VIEW-TOL",      &P::toolViewTol,     0.02},
    {"TRANS-USE",          &P::transUse,        0,          "",                                   kProgram},
    {"TRANS-EXE",          &P::transExe,        0,          "",                                   kProgram},
    {"TRANS-SRF",          &P::transSrf,        1.5},
    {"TRANS-CRV",          &P::transCrv,        0.6},
    {"WORK-CK-EDGE",       &P::workCkEdge,      0},
    {"WORK-CK-EGNORE",     &P::workCkEgnore,    1},
    {"WORK-CK-EG-RAW",     &P::workCkEgRaw,     0},
    {"WORK-CK-OFFSET",     &P::workCkOffset,    0},
    {"WORK-CK-P0",         &P::workCkP0,        0.5},
    {"WORK-CK-P1",         &P::workCkP1,        0.01},
    {"WORK-CK-P2",         &P::workCkP2,        -0.01},
    {"WORK-CK-P3",         &P::workCkP3,        -0.5},
    {"WORK-CK-C0",         &P::workCkC0,        0x800000},
    {"WORK-CK-C1",         &P::workCkC1,        0xFF8000},
    {"WORK-CK-C2",         &P::workCkC2,        0x00FF00},
    {"WORK-CK-C3",         &P::workCkC3,        0x00FFFF},
    {"WORK-CK-C4",         &P::workCkC4,        0x0000FF},
    {"CSV-PRJ-FOLDER",     &P::csvPrjFolder,    0,          "",                                   kSheet},
    {"CSV-KORAL",          &P::csvKoral,        0,          "",                                   kSheet},
    {"CSV-TYPE",           &P::csvType,         -1,         "",                                   kSheet},
    {"CSV-HEADER",         &P::csvHeader,       0,          "",                                   kSheet},
    {"CSV-LINE",           &P::csvLine,         1,          "",                                   kSheet},
    {"CSV-TOOL-ADD",       &P::csvToolAdd,      0,          "",                                   kSheet},
    {"CSV-TOOL-DRL",       &P::csvToolDrl,      0,          "",                                   kSheet},
    {"CSV-WINDOW",         &P::csvWindow,       0,          "",                                   kSheet},
    {"CSV-AUTO-CALC",      &P::csvAutoCalc,     0,          "",                                   kSheet},
    {"CSV-NO-POS",         &P::csvNoPos,        0,          "",                                   kSheet},
    {"CSV-NC-POS",         &P::csvNcPos,        1,          "",                                   kSheet},
    {"CSV-TOOL-POS",       &P::csvToolPos,      2,          "",                                   kSheet},
    {"CSV-PROJ-POS",       &P::csvProjPos,      -1,         "",                                   kSheet},
    {"CSV-IGES-POS",       &P::csvIgesPos,      -1,         "",                                   kSheet},
    {"CSV-WORK-POS",       &P::csvWorkPos,      -1,         "",                                   kSheet},
    {"CSV-DIAM-POS",       &P::csvDiamPos,      -1,         "",                                   kSheet},
    {"CSV-RADI-POS",       &P::csvRadiPos,      -1,         "",                                   kSheet},
    {"CSV-NC-USE",         &P::csvNcUse,        0,          "",                                   kSheet},
    {"CSV-NC-PATH",        &P::csvNcPath,       0,          "",                                   kSheet},
    {"CSV-HOMEX-POS",      &P::csvHomexPos,     -1,         "",                                   kSheet},
    {"CSV-HOMEY-POS",      &P::csvHomeyPos,     -1,         "",                                   kSheet},
    {"CSV-HOMEZ-POS",      &P::csvHomezPos,     -1,         "",                                   kSheet},
    {"WORK-TOL-SET",       &P::workTolSet,      0},
    {"WORK-XTOL",          &P::workXtol,        1.0},
    {"CAD-OFFSET",         &P::cadOffset,       0},
    {"KORAL-MIRROR-NC",    &P::koralMirrorNc,   0},
    {"KORAL-TOOL-OW",      &P::koralToolOw,     0},
    {"KORAL-LOAD-ATTACH",  &P::koralLoadAttach, 1},
    {"KORAL-SLIM-SHANK",   &P::koralSlimShank,  0},
    {"WINDOW-WIDTH",       &P::windowWidth,     800},
    {"WINDOW-HEIGHT",      &P::windowHeight,    600},
    {"CALC-PARAM",         &P::calcParam,       0},
    {"MOUSE-MODE",         &P::mouseMode,       0},
    {"MOUSE-STATUS1",      &P::mouseStatus1,    258},
    {"MOUSE-STATUS2",      &P::mouseStatus2,    257},
    {"MOUSE-STATUS3",      &P::mouseStatus3,    256},
    {"MOUSE-STATUS4",      &P::mouseStatus4,    516},
    {"MOUSE-STATUS5",      &P::mouseStatus5,    1024},
    {"MOUSE-2P-ZOOM",      &P::mouse2pZoom,     0},
    {"WORK-PITCH-TYPE",    &P::workPitchType,   1},
    {"REV-WHEEL",          &P::revWheel,        0},
    {"AUTO-ZOOM",          &P::autoZoom,        0},
    {"CAD-WORK",           &P::cadWork,         0},
    {"ERASE-BOTTOM",       &P::eraseBottom,     0},
    {"SIDE-COL",           &P::sideCol,         0},
    {"INFO-CLIP",          &P::infoClip,        0},
    {"USE-TOOL-F",         &P::useToolF,        1},
    {"OPENGL-COL",         &P::openglCol,       0},
    {"BG-COLOR",           &P::bgColor,         0x606060},
    {"BTN-COLOR",          &P::btnColor,        0xF0F0F0},
    {"CAD-COLOR",          &P::cadColor,        0xFFFFFF},
    {"INFO-COLOR",         &P::infoColor,       0x0080FF},
    {"TOOL-VIEW-MODE",     &P::toolViewMode,    0,          "",                                   kNotWritten},
    // The code that unlocks the wizard's parameter dialog: a guard against slips, not a secret.
    {"WIZ-LOCK-CODE",      &P::wizLockCode,     0,          "wib",                                kNotWritten},
};
// clang-format on

constexpr const char* kRecentKey = "RECENT-PROJCT";
// Older keys that set the outer band limits of the shape comparison.
constexpr const char* kOldPlusKey = "WORK-CK-PLUS";
// Both older keys are read but never written: their values go into workCkP0 and workCkP3, which a
// save writes as WORK-CK-P0 and WORK-CK-P3.
constexpr const char* kOldMinusKey = "WORK-CK-MINUS";
// Blocks are told apart by the first twelve characters of their line, so "SEGMENT COMMENT" is
// the common block as well.
constexpr std::size_t kBlockNameLength = 12;

// A block of the settings file: the start of its line and how it is read (from the line after
// it up to its "SEGMENT END").
struct ParamBlock {
    std::string_view name;  // kBlockNameLength characters
    // Must use up the lines of its block, as LoadFile carries on with whatever line the reader
    // gives next and would take leftovers for ordinary keys.
    void (*read)(P& param, KvTextReader& in);
};

// Has a function of its own because a second step follows the read; InitCalcTool has to come after
// Read, or the block in the file could bring a substitute tool back in.
void ReadCalcDefaults(P& param, KvTextReader& in) {
    param.calcDefaults.Read(in);
    // The defaults of new steps never carry a substitute tool.
    WriteCheckLog("InitCalcTool in\n", true);
    param.calcDefaults.InitCalcTool();
    WriteCheckLog("InitCalcTool out\n", true);
}

// ReadBlock compares whole names, so an entry longer or shorter than twelve characters would never
// match a full heading. Of these blocks WriteKeys writes back only CALC, COMM and ALTE; the others
// are kept by hand in the file.
constexpr ParamBlock kBlocks[] = {
    {"SEGMENT CALC", ReadCalcDefaults},
    {"SEGMENT COMM", [](P& param, KvTextReader& in) { param.commonData.Read(in); }},
    {"SEGMENT ALTE", [](P& param, KvTextReader& in) { param.alterSettings.Read(in); }},
    {"SEGMENT COLU", [](P& param, KvTextReader& in) { param.ReadColumnSegment(in); }},
    {"SEGMENT HOLD",
     [](P& param, KvTextReader& in) {
         // The holder and feed blocks fill the same toolRanges object; the constant passed along
         // tells it which set of rows is being read.
         param.toolRanges.ReadSegment(in, KvToolRangeTable::kHolderRows);
     }},
    {"SEGMENT FEED",
     [](P& param, KvTextReader& in) {
         param.toolRanges.ReadSegment(in, KvToolRangeTable::kFeedRows);
     }},
    {"SEGMENT SCHD", [](P& param, KvTextReader& in) { param.ReadScheduleSegment(in); }},
};

// The message of a settings file that cannot be read at start-up (no catalogue entry).
constexpr const char* kNoSettingsFileText = "初期設定ファイルが見つかりません。\n[ %s ]";

}  // namespace

// Leaves path empty, so an object made this way has no settings file until a caller sets one;
// SaveFile would otherwise be given an empty name.
KvParam::KvParam(DefaultsOnly) {
    SetKeyDefaults(*this, Keys());
}

// Delegates first so that every key has its default before the file is read; a key the file lacks
// then simply keeps it. path is set before loading and stays set when the load fails, so a later
// SaveFile writes to the usual place.
KvParam::KvParam() : KvParam(DefaultsOnly{}) {
    path = DefaultPath();
    if (!LoadFile(path, true)) {
        // A refused file has said why; it is there, so "not found" would mislead.
        if (!fileRefused_) vq::ShowMessage(FormatText(kNoSettingsFileText, {path}));
        // "." means the data folder; without a file it must not fall back to whatever folder
        // the program was started in.
        ResolveFolders();
    }
}

KvParam::~KvParam() = default;

std::span<const KvParamKey> KvParam::Keys() {
    return kParamKeys;
}

const KvParamKey* KvParam::FindKey(std::string_view key) {
    return FindKeyNamed(Keys(), key);
}

// LoadIn2File builds its name from the same product name, so the settings file and the override
// file in the data folder differ only in their extension.
std::string KvParam::DefaultPath() {
    return vq::AppendPath(GetSystemFolder(), std::string(GetProductName()) + ".ini");
}

// Leaves path alone, so reading an override file does not change where SaveFile writes.
int KvParam::LoadFile(const std::string& file, bool takeFolders, bool takePrograms) {
    TraceReadLine("System(KvParam::LoadFile),", file);
    fileRefused_ = false;
    bool opened = false;
    // The work runs inside ReadGuarded, whose result is 0 both for a file that did not open and
    // for a read broken off on the way. The opened flag, set outside the lambda, tells the two
    // apart afterwards.
    const int read = ReadGuarded(file, [&] {
        KvTextReader in;
        if (!in.Open(file)) {
            // Asked while the reader still exists: it is local to the lambda, and the constructor
            // needs the answer later to choose whether to show its own message.
            fileRefused_ = in.Refused();
            return 0;
        }
        opened = true;
        // Counts the recent projects of this one load, so each file fills the list from the first
        // entry again. Entries past the number it names keep their earlier text.
        int recentRead = 0;
        std::string line;
        while (in.Next(line)) {
            TraceReadLine("Param,", line);
            // Blocks come first because reading one moves the reader on past its lines. Sheet keys
            // come last, as ReadPlainKey recognises them but returns false for them.
            if (ReadBlock(in, line)) continue;
            if (ReadPlainKey(line, takeFolders, takePrograms, recentRead)) continue;
            ReadCsvKey(line);
        }
        // Waits until all lines are in, since a later ZMP-FOLDER or TOOL-FOLDER line may still
        // replace the value.
        ResolveFolders();
        return 1;
    });
    // Memory that ran out on the way refused the file as well.
    if (opened && !read) fileRefused_ = true;
    return read;
}

bool KvParam::ReadBlock(KvTextReader& in, std::string_view line) {
    // A line shorter than twelve characters is taken whole, since substr only throws when the
    // start lies past the end. "SEGMENT HOLDER" is cut to "SEGMENT HOLD" and finds its entry.
    const std::string_view name = line.substr(0, kBlockNameLength);
    for (const ParamBlock& block : kBlocks) {
        if (name == block.name) {
            block.read(*this, in);
            return true;
        }
    }
    return false;
}

// True means the line is dealt with, not that a value was stored: keys passed over because of
// their flags or the caller's choice also return true, which keeps them from being tried as sheet
// keys.
bool KvParam::ReadPlainKey(std::string_view line, bool takeFolders, bool takePrograms,
                           int& recentRead) {
    if (auto value = MatchKey(line, kRecentKey)) {
        // With all ten entries filled, further lines are dropped but still count as handled.
        if (takeFolders && recentRead < kRecentCount) recentProjects[recentRead++] = *value;
        return true;
    }
    if (auto value = MatchKey(line, kOldPlusKey)) {
        // Moves the inner limit only when the new outer one does not lie above it, so that the
        // bands stay in order. With workCkP1 at 0.01, a value of 0.2 leaves it alone, while 0.005
        // sets it to 0.0005. A text that cannot be read skips the comparison.
        if (ReadKeyText(*value, workCkP0) && workCkP0 <= workCkP1) workCkP1 = workCkP0 / 10;
        return true;
    }
    if (auto value = MatchKey(line, kOldMinusKey)) {
        // The mirror image below zero: with workCkP2 at -0.01, a value of -0.005 sets it to
        // -0.0005, while -0.2 leaves it alone.
        if (ReadKeyText(*value, workCkP3) && workCkP3 >= workCkP2) workCkP2 = workCkP3 / 10;
        return true;
    }
    std::string_view value;
    const KvParamKey* row = FindKeyRow(Keys(), line, value);
    if (!row || row->Has(kParamSheetKey)) return false;
    if (row->Has(kParamNotRead) || (row->Has(kParamFolder) && !takeFolders)) return true;
    if (row->Has(kParamProgram) && !takePrograms) return true;
    ReadKeyValue(*this, *row, value);
    // The step count bounds the project's program slots: a file never widens it past them.
    if (row->member == KvParamKey::Member(&P::maxProc)) SetMaxProc(maxProc);
    return true;
}

// Looks the line up again by itself because it is also public, and can be given single lines
// without LoadFile.
int KvParam::ReadCsvKey(std::string_view line) {
    std::string_view value;
    const KvParamKey* row = FindKeyRow(Keys(), line, value);
    if (!row || !row->Has(kParamSheetKey)) return 0;
    ReadKeyValue(*this, *row, value);
    return 1;
}

void KvParam::ResolveFolders() {
    const std::string dataFolder = GetSystemFolder();
    for (std::string* folder : {&zmpFolder, &toolFolder}) {
        // Only an exact "." is replaced, and bkupFolder is not in the list, so a "." there stays
        // as it is.
        if (*folder != ".") continue;
        if (!vq::FolderExists(dataFolder)) {
            TraceReadLine("CreateDirectory,", dataFolder);
            vq::CreateFolders(dataFolder);
        }
        *folder = dataFolder;
    }
}

int KvParam::WriteKeys(KvTextFile& out) const {
    return WriteKeys(out, commonData);
}

int KvParam::WriteKeys(KvTextFile& out, const KvCalcComData& common) const {
    int ok = 1;
    for (const KvParamKey& row : kParamKeys) {
        // The write stands left of && so that it runs even after an earlier failure; one failed
        // row makes the result 0 but does not stop the rest. The same order is used for the
        // projects and blocks below.
        if (!row.Has(kParamNotWritten)) ok = WriteKeyValue(*this, row, out) && ok;
    }
    for (const std::string& project : recentProjects) {
        // Unused entries are left out, and the rest keep their order, so reading the file back
        // gives the same list without gaps.
        if (!project.empty()) ok = out.WriteString(kRecentKey, project) && ok;
    }
    ok = calcDefaults.Write(out) && ok;
    ok = common.Write(out) && ok;
    return alterSettings.Write(out) && ok;
}

int KvParam::WriteFile(const std::string& file) const {
    KvTextFile out(file, KvTextFile::kCreate);
    if (!out.IsOpen()) return 0;
    const bool written = out.WriteHeader(kTitle) && WriteKeys(out);
    // Close is called first so that the file is closed even when writing failed, and a failure
    // that only shows on closing also gives 0.
    return out.Close() && written ? 1 : 0;
}

int KvParam::SaveFile() const {
    return WriteFile(path);
}

int KvParam::LoadIn2File(const std::string& sheetPath, int mode) {
    const std::string dataFolder = GetSystemFolder();
    const std::string name = vq::SplitPath(sheetPath).name;
    std::string prefix;
    // The length check also keeps size() - 2 below from wrapping round for names of one character
    // or none.
    if (mode == 1 && name.size() >= 3) {
        // Searching from the second character means the prefix is never empty: "A-1" gives "A" and
        // "-AB-1" gives "-AB". "AB-" gives none, because its dash is the last character.
        const std::size_t dash = name.find('-', 1);
        if (dash != std::string::npos && dash <= name.size() - 2) prefix = name.substr(0, dash);
    }
    // The prefix names a subfolder of the data folder, never a way out of it.
    if (prefix == "." || prefix == ".." || prefix.find_first_of("/\\") != std::string::npos) {
        prefix.clear();
    }
    const std::string fileName = std::string(GetProductName()) + kOverrideExtension;
    std::string file = vq::AppendPath(dataFolder, fileName);
    if (!prefix.empty()) {
        // Set before the load, so a TOOL-FOLDER line in the override file still wins over the
        // subfolder.
        toolFolder = vq::AppendPath(dataFolder, prefix);
        file = vq::AppendPath(toolFolder, fileName);
    }
    // The result is not looked at, as an override file is optional. Folders and recent projects
    // are taken from it, programs are not.
    LoadFile(file, true, false);
    return 1;
}
