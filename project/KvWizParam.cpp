/*
 * Loads and saves the wizard's settings through one key table and moves the state of the current
 * job to and from the project. Defaults, reading and writing all go by Keys(), while the job's
 * paths and flags have no row there and travel through SaveJobTo and LoadJobFrom. Construction
 * sets the defaults first and reads the file over them, so a key the file lacks keeps its default.
 */
#include "project/KvWizParam.h"

#include "foundation/KvMsgFormat.h"
#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "project/KvProject.h"

namespace {

using WizP = KvWizParam;

// clang-format off
constexpr KvKeyRow<WizP> kWizParamKeys[] = {
    {"WORK0-NAME",    &WizP::work0Name,    0,    "WORK"},
    {"WORK1-NAME",    &WizP::work1Name,    0,    "PRODUCT"},
    {"WORK-TYPE",     &WizP::workType,     0},
    {"XLS-TYPE",      &WizP::xlsType,      0},
    {"VIEW-NC",       &WizP::viewNc,       0},
    {"COMP-PLUS",     &WizP::compPlus,     1.0},
    {"COMP-MINUS",    &WizP::compMinus,    -1.0},
    {"BASE-FOLDER",   &WizP::baseFolder,   0,    ""},
    {"WORK-FNAME",    &WizP::workFname,    0,    "1-MODEL"},
    {"EXCEL-FNAME",   &WizP::excelFname,   0,    "1-MODEL"},
    {"NC0-FNAME",     &WizP::nc0Fname,     0,    "2-NC"},
    {"PROJ-FNAME",    &WizP::projFname,    0,    "10-Varnquil"},
    {"TOOL-FNAME",    &WizP::toolFname,    0,    "11-Tool"},
    {"NC1-FNAME",     &WizP::nc1Fname,     0,    "12-NC"},
    {"CAM0-TIMECELL", &WizP::cam0TimeCell, 33},
    {"CAM0-LENCELL",  &WizP::cam0LenCell,  34},
    {"CAM1-TIMECELL", &WizP::cam1TimeCell, 22},
    {"CAM1-LENCELL",  &WizP::cam1LenCell,  23},
};
// clang-format on

constexpr const char* kWizParamTitle = "Wizzard Parameter File";
constexpr const char* kWizUnreadableText =
    "ウィザード設定ファイルを読み込めません。既定値を使います。\n%s";
constexpr const char* kWizBadValuesText =
    "ウィザード設定ファイルに読めない値があります。既定値を使います。\n%s\n%s";

std::string JoinWizLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) {
        if (!joined.empty()) joined += '\n';
        joined += line;
    }
    return joined;
}

}  // namespace

KvWizParam::KvWizParam(const KvParam& settings) : KvWizParam(settings, GetSystemFolder()) {}

KvWizParam::KvWizParam(const KvParam& settings, const std::string& dataFolder)
    : zmpFolder_(settings.zmpFolder), filePath_(GetFilePath(dataFolder)) {
    SetDefaults();
    ReadFile();
}

std::span<const KvKeyRow<KvWizParam>> KvWizParam::Keys() {
    return kWizParamKeys;
}

std::string KvWizParam::GetFilePath(const std::string& dataFolder) {
    return vq::AppendPath(dataFolder, kFileName);
}

void KvWizParam::SetDefaults() {
    SetKeyDefaults(*this, Keys());
}

// Returns 0 also when the file is there but cannot be opened, and 1 even when some values were
// bad. A folder under the file's name does not count as a missing file and goes on to Open. Each
// way out fills the base folder first.
int KvWizParam::ReadFile() {
    // A wizard that was never set up has no file: its defaults are all it needs.
    if (!vq::FileExists(filePath_) && !vq::FolderExists(filePath_)) {
        FillBaseFolder();
        return 0;
    }
    KvTextReader in;
    if (!in.Open(filePath_)) {
        // A refused file was reported by the reader already.
        if (!in.Refused()) vq::ShowMessage(FormatText(kWizUnreadableText, {filePath_}));
        FillBaseFolder();
        return 0;
    }
    const std::vector<std::string> badLines = ReadKeys(in);
    if (!badLines.empty()) {
        vq::ShowMessage(FormatText(kWizBadValuesText, {filePath_, JoinWizLines(badLines)}));
    }
    FillBaseFolder();
    return 1;
}

std::vector<std::string> KvWizParam::ReadKeys(KvTextReader& in) {
    std::vector<std::string> badLines;
    std::string line;
    while (in.Next(line)) {
        std::string_view value;
        const KvKeyRow<WizP>* row = FindKeyRow(Keys(), line, value);
        // Lines that match no key are passed over silently; only a known key whose value does not
        // scan is collected, for the single message in ReadFile.
        if (row && !ReadKeyValue(*this, *row, value)) badLines.push_back(line);
    }
    // A file carried over from a Windows machine names the folder with a drive and "\".
    baseFolder = vq::ToNativePath(baseFolder);
    return badLines;
}

void KvWizParam::FillBaseFolder() {
    if (baseFolder.empty()) baseFolder = zmpFolder_;
}

// The base folder is written as it stands. One filled from zmpFolder_ thus becomes a value of the
// file, and a later change of the settings' folder no longer reaches it.
bool KvWizParam::WriteFile() const {
    KvTextFile out(filePath_, KvTextFile::kCreate);
    if (!out.IsOpen()) return false;
    out.WriteHeader(kWizParamTitle);
    WriteKeyRows(out, *this, Keys());
    return out.Close();
}

void KvWizParam::ClearJob() {
    workFolder.clear();
    for (KvWizShape* shape : {&work, &product}) {
        // The shape is replaced by a fresh one, whose shown is 1; without this copy a hidden shape
        // would come back on display.
        const int shown = shape->shown;
        *shape = KvWizShape{};
        shape->shown = shown;
    }
    sheetPath.clear();
    sheetLoaded = 0;
    ncFolder.clear();
    saveFolder.clear();
}

// The state's baseFolder is the job's workFolder, not the baseFolder setting of this class. Shift
// values and display switches are not handed over.
void KvWizParam::SaveJobTo(KvWizardState& state) const {
    state.baseFolder = workFolder;
    state.toolFolder = toolFolder;
    state.work1 = work.path;
    state.work2 = product.path;
    state.sheet = sheetPath;
    state.ncFolder = ncFolder;
    state.saveFolder = saveFolder;
    state.transWork1 = work.converted;
    state.transWork2 = product.converted;
    state.transSheet = sheetLoaded;
    state.sheetType = xlsType;
    state.material = workType;
}

// Overwrites the job's paths and flags, with empty ones too, but leaves each shape's shift and
// shown as they were.
void KvWizParam::LoadJobFrom(const KvWizardState& state) {
    workFolder = state.baseFolder;
    toolFolder = state.toolFolder;
    work.path = state.work1;
    product.path = state.work2;
    sheetPath = state.sheet;
    ncFolder = state.ncFolder;
    saveFolder = state.saveFolder;
    work.converted = state.transWork1;
    product.converted = state.transWork2;
    sheetLoaded = state.transSheet;
    // Taken even when 0, which is a sheet type of its own, whereas material 0 means none chosen:
    // with 0 saved and workType 3, workType stays 3.
    xlsType = state.sheetType;
    // A project saved before a material was chosen keeps the wizard's choice.
    if (state.material > 0) workType = state.material;
}
