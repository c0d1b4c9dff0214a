/*
 * Holds a machine's general settings and answers questions derived from them. One key table drives
 * the defaults, the reading and the writing of the block, with flags marking the keys that need
 * extra work. The ignore lists exist twice, as text for the file and as parsed ranges for
 * CheckIgnoreList, so a change to the text must be followed by ParseRangeList. The remaining
 * methods build the NC file filter, find the save folder and check the save options before the
 * machine file is written.
 */
#include "foundation/KvMachineGeneral.h"

#include <climits>
#include <filesystem>

#include "foundation/KvAtcTable.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "foundation/ResolveRelativePath.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/Path.h"

namespace {

using G = KvMachineGeneral;

// clang-format off
constexpr KvKeyRow<G> kMachineGeneralKeys[] = {
    // key            member             default  text           flags
    {"CNC-TYPE",       &G::cncType,       0},
    {"G00-TYPE",       &G::g00Type,       0},
    {"G00-FEED",       &G::g00Feed,       G::kDefaultRapidFeed},
    {"INC-REF",        &G::incRef,        0},
    {"PERCENT-NC",     &G::percentNc,     0},
    {"NO-SKIP",        &G::noSkip,        0},
    {"DECIMAL-TYPE",   &G::decimalType,   0},
    {"DECIMAL-OUT",    &G::decimalOut,    0},
    {"DECIMAL-PNT",    &G::decimalPnt,    0},
    {"TOOL-TYPE",      &G::toolType,      0},
    {"ATC-NUM",        &G::atcNum,        0,       "",            kMachinePocketCount},
    {"ATC-MODE",       &G::atcMode,       0},
    {"ATC-CODE",       &G::atcCode,       0,       ""},
    {"SUBPRO-LIST",    &G::subproList,    0,       "9000-9999"},
    {"IGNORE-G",       &G::ignoreG,       0,       "118,120",     kMachineIgnoreG},
    {"IGNORE-T",       &G::ignoreT,       0,       "0",           kMachineIgnoreT},
    {"FEED-ACC",       &G::feedAcc,       50.0},
    {"NC-EXTENSION",   &G::ncExtension,   0,       "nc,ncd"},
    {"SAVE-SAME-NCF",  &G::saveSameNcf,   1},
    {"SAVE-NC-FOLDER", &G::saveNcFolder,  0,       ""},
    {"SAVE-SAME-NCN",  &G::saveSameNcn,   0},
    {"SAVE-NC-NAME",   &G::saveNcName,    0,       "-1"},
    {"SAVE-NC-ERR",    &G::saveNcErr,     0,       "-ERR"},
    {"NC-HEAD-CODE",   &G::ncHeadCode,    0,       ""},
    {"NC-TAIL-CODE",   &G::ncTailCode,    0,       ""},
};
// clang-format on

// Messages without a catalogue entry.
constexpr const char* kBothSameText =
    "「同じフォルダ」「同じファイル名」は、どちらかを OFF にして下さい。";
constexpr const char* kNoSuffixText = "付加文字が入力されていません。 \"-1\" を指定します。";
constexpr const char* kNoFolderText = "フォルダ [%s] が作成できません。";
constexpr const char* kBadPocketCountText =
    "ATC の本数 [ %d ] が範囲外です。 (0 - %d)\n前の値のままにします。";

constexpr const char* kDefaultSuffix = "-1";
// The slash belongs to the mark: "$NC" alone is not recognised and is resolved like an ordinary
// path.
constexpr std::string_view kNcFolderMark = "$NC/";
constexpr std::string_view kProjectFolderMark = "$PROJ/";

// Guards the index into ranges_; the methods taking a list number go through it before touching
// the array.
bool IsRangeList(int list) {
    return list == G::kListG || list == G::kListT;
}

// Appends a digit to a range number; numbers past INT_MAX stay there.
void AddDigit(int& number, int digit) {
    // The limit is tested before multiplying, so the sum cannot overflow: 214748364 followed by 7
    // gives exactly INT_MAX, and followed by 8 it is held at INT_MAX.
    number = number > (INT_MAX - digit) / 10 ? INT_MAX : number * 10 + digit;
}

// An unreadable or out-of-range count leaves atcNum as it was, and only the latter is reported.
// Both 0 and kMaxCount are accepted.
void TakePocketCount(G& general, std::string_view value) {
    int count = 0;
    if (!ReadIntValue(value, count)) return;
    if (count < 0 || count > KvAtcTable::kMaxCount) {
        vq::ShowMessage(FormatText(kBadPocketCountText, {count, KvAtcTable::kMaxCount}));
        return;
    }
    general.atcNum = count;
}

}  // namespace

KvMachineGeneral::KvMachineGeneral() {
    SetKeyDefaults(*this, Keys());
    // The defaults set only the texts; parsing them here makes the ignore lists work before any
    // file is read.
    ParseRangeList(kListG, ignoreG);
    ParseRangeList(kListT, ignoreT);
}

std::span<const KvKeyRow<KvMachineGeneral>> KvMachineGeneral::Keys() {
    return kMachineGeneralKeys;
}

int KvMachineGeneral::ReadSegment(KvTextReader& in) {
    // These two are emptied first, so a block without them leaves no code from the previous
    // machine. Other keys missing from the block keep their present values.
    ncHeadCode.clear();
    ncTailCode.clear();
    std::string line;
    while (in.NextInBlock(line)) {
        std::string_view value;
        const KvKeyRow<G>* row = FindKeyRow(Keys(), line, value);
        if (!row) continue;
        // The pocket count bypasses ReadKeyValue so that it is checked before the member changes.
        if (row->Has(kMachinePocketCount)) {
            TakePocketCount(*this, value);
            continue;
        }
        ReadKeyValue(*this, *row, value);
        if (row->Has(kMachineIgnoreG)) ParseRangeList(kListG, ignoreG);
        if (row->Has(kMachineIgnoreT)) ParseRangeList(kListT, ignoreT);
    }
    // Done after the loop, so the registry gets the list once, even when the block has no
    // SUBPRO-LIST line.
    ApplySubprogramList();
    return 1;
}

int KvMachineGeneral::WriteSegment(KvTextFile& out) const {
    return WriteKeyBlock(out, *this, Keys(), "SEGMENT GENERAL");
}

int KvMachineGeneral::GetRapidFeed() const {
    return g00Feed > 0 ? g00Feed : kDefaultRapidFeed;
}

// Packs two settings into one number: the size is the digit count and a negative sign means
// decimalPnt is set. With decimalOut 1 the result is 4, or -4 with the point.
int KvMachineGeneral::GetOutputDigits() const {
    const int digits = decimalOut + 3;
    return decimalPnt != 0 ? -digits : digits;
}

// Replaces the list with the ranges in the text: "118,120" gives 118 to 118 and 120 to 120, and
// "9000-9999" gives one range. Characters other than digits, dashes and commas are skipped.
void KvMachineGeneral::ParseRangeList(int list, std::string_view text) {
    if (!IsRangeList(list)) return;
    ranges_[list].clear();
    int first = 0, second = 0, digits = 0;
    bool dash = false;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // A comma is supplied past the end, so the last item is closed like the others.
        const char c = i < text.size() ? text[i] : ',';
        if (c >= '0' && c <= '9') {
            AddDigit(dash ? second : first, c - '0');
            ++digits;
        } else if (c == '-') {
            // Counting starts again after the dash, so an item such as "5-" has no digits at its
            // comma and adds nothing.
            digits = 0;
            dash = true;
        } else if (c == ',') {
            if (digits > 0) AddRange(list, first, dash ? second : first);
            first = second = digits = 0;
            dash = false;
        }
    }
}

int KvMachineGeneral::AddRange(int list, int low, int high) {
    // A full list refuses further ranges; ParseRangeList goes on regardless, so the items beyond
    // kMaxRanges are dropped.
    if (!IsRangeList(list) || ranges_[list].size() >= kMaxRanges) return 0;
    ranges_[list].push_back({low, high});
    return 1;
}

// Returns 0 for a code in the list and 1 for one outside it, both ends included: with "118,120",
// 118 gives 0 and 119 gives 1. An unknown list has no ranges and gives 1.
int KvMachineGeneral::CheckIgnoreList(int list, int code) const {
    for (const KvCodeRange& range : GetRanges(list)) {
        if (range.low <= code && code <= range.high) return 0;
    }
    return 1;
}

// The span views ranges_ itself, so it must not be kept across a ParseRangeList or AddRange call.
std::span<const KvCodeRange> KvMachineGeneral::GetRanges(int list) const {
    if (!IsRangeList(list)) return {};
    return ranges_[list];
}

int KvMachineGeneral::ApplySubprogramList() const {
    if (!subPrograms_) return 0;
    subPrograms_->SetBuiltinList(subproList);
    return 1;
}

// Turns "nc,ncd" into "*.nc;*.ncd". Spaces and dots are dropped, so ".nc, .ncd" gives the same,
// and a text with nothing else in it falls back to all files.
std::string KvMachineGeneral::MakeNcPattern() const {
    std::string pattern = "*.";
    bool appended = false;
    for (char c : ncExtension) {
        if (c == ' ' || c == '.') continue;
        pattern += c == ',' ? std::string(";*.") : std::string(1, c);
        appended = true;
    }
    return appended ? pattern : "*.*";
}

std::string KvMachineGeneral::GetNcFileFilter() const {
    const std::string pattern = MakeNcPattern();
    return "NC File (" + pattern + ")|" + pattern + "|All Files (*.*)|*.*|";
}

// Resolves saveNcFolder against the project path for the project mark and against the base path
// otherwise, so "$PROJ/out" becomes "./out" under projectPath. Calling it can create the folder on
// disk, and the path is returned even if that fails.
std::string KvMachineGeneral::GetSaveFolder(const std::string& basePath,
                                            const std::string& projectPath) const {
    std::string folder;
    if (saveNcFolder.starts_with(kNcFolderMark)) {
        folder = ResolveRelativePath(basePath, "./" + saveNcFolder.substr(kNcFolderMark.size()));
    } else if (saveNcFolder.starts_with(kProjectFolderMark)) {
        folder =
            ResolveRelativePath(projectPath, "./" + saveNcFolder.substr(kProjectFolderMark.size()));
    } else {
        folder = ResolveRelativePath(basePath, saveNcFolder);
    }
    folder = vq::ToNativePath(folder);

    if (!vq::FolderExists(folder)) {
        std::error_code error;
        // Makes only the last level, so a missing parent folder ends in the message. The error
        // code keeps a failure from throwing; the check below decides.
        std::filesystem::create_directory(folder, error);
        if (!vq::FolderExists(folder)) vq::ShowMessage(FormatText(kNoFolderText, {folder}));
    }
    return folder;
}

int KvMachineGeneral::Validate() {
    if (saveSameNcf == 1 && saveSameNcn == 1) {
        vq::ShowMessage(kBothSameText);
        return 0;
    }
    if (saveSameNcn == 0 && saveNcName.empty()) {
        vq::ShowMessage(kNoSuffixText);
        // The suffix is filled in but the call still fails, so the user sees the value before
        // saving; the next attempt passes this check.
        saveNcName = kDefaultSuffix;
        return 0;
    }
    return 1;
}
