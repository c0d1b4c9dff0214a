// The settings' tables and the small values derived from the settings that many parts ask for.

#include <algorithm>
#include <span>

#include "foundation/KvCsvCell.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvParam.h"
#include "foundation/KvTextReader.h"
#include "platform/AppContext.h"

namespace {

// Messages of lines that the hand-kept blocks do not know, and of a missing tool table (no
// catalogue entries).
constexpr const char* kBadColumnLineText = "Error SEGMENT COLUMN [%s]";
constexpr const char* kBadScheduleLineText = "Error SEGMENT SCHD [%s]";
constexpr const char* kNoToolTableText = "ToolTable.csv ファイルが見つかりません。";

constexpr const char* kScheduleKey = "PROGRESS-5X";
// Longest schedule pattern, as a CSV cell buffer (127 CP932 bytes of text).
constexpr std::size_t kPatternBuffer = 128;

// Added to the code of a name in parentheses. Plain codes reach at most 98 * 1000 + 701 = 98701,
// so the two ranges cannot meet.
constexpr int kFixedCell = 1000000;
// A column index reaches at most 701 ("ZZ"), so a factor of 1000 keeps line and column apart
// within one code.
constexpr int kParamTablesLineFactor = 1000;
constexpr std::size_t kMaxColumnName = 7;
constexpr int kMaxColumnLine = 98;  // line indexes that one or two digits can write
constexpr int kLetters = 26;

// Tool types that give their centre when the settings ask for it.
constexpr int kBallTool = 1;
constexpr int kRadiusTool = 2;
constexpr int kRoundInsertTool = 6;

bool IsUpperLetter(char c) {
    return c >= 'A' && c <= 'Z';
}
bool ParamTablesIsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// A line that the columns refuse is reported and skipped; reading goes on to the end of the block.
void KvParam::ReadColumnSegment(KvTextReader& in) {
    std::string line;
    while (in.NextInBlock(line)) {
        if (!columns.ReadLine(line)) vq::ShowMessage(FormatText(kBadColumnLineText, {line}));
    }
}

// The block replaces the earlier patterns instead of adding to them, so an empty block leaves
// none.
void KvParam::ReadScheduleSegment(KvTextReader& in) {
    schedulePatterns.clear();
    std::string line;
    while (in.NextInBlock(line)) {
        if (auto value = MatchKey(line, kScheduleKey)) {
            AddScheduleRow(*value);
        } else {
            vq::ShowMessage(FormatText(kBadScheduleLineText, {line}));
        }
    }
}

void KvParam::AddScheduleRow(std::string_view value) {
    // Rows beyond the limit are dropped without a message.
    if (static_cast<int>(schedulePatterns.size()) >= kMaxScheduleRows) return;
    const std::string line(value);
    const std::span<const std::string> lines(&line, 1);
    ScheduleRow row;
    for (int cell = 0; cell < kSchedulePatterns; ++cell) {
        if (!GetCsvCellText(lines, cell, kPatternBuffer, row[cell])) {
            // The first cell that cannot be read ends the row: it and the cells after it stay
            // empty, which MatchSchedule takes as no condition.
            row[cell].clear();
            break;
        }
    }
    // A row needs its first pattern, even when later cells hold text. This also keeps out a row of
    // empty cells, which would match every text.
    if (!row[0].empty()) schedulePatterns.push_back(row);
}

// One row is enough, but all of its patterns must occur in the text, in any order: a row with "AB"
// and "12" matches "X12AB". Without rows nothing matches.
bool KvParam::MatchSchedule(std::string_view text) const {
    return std::any_of(
        schedulePatterns.begin(), schedulePatterns.end(), [&](const ScheduleRow& row) {
            return std::all_of(row.begin(), row.end(), [&](const std::string& pattern) {
                return pattern.empty() || text.find(pattern) != std::string_view::npos;
            });
        });
}

void KvParam::AddRecentProject(const std::string& projectPath) {
    auto found = std::find(recentProjects.begin(), recentProjects.end(), projectPath);
    // An unknown path takes the last slot, so the oldest entry falls out; a known one only closes
    // its own gap. From A, B, C, D, adding C gives C, A, B, D, and adding E gives E, A, B, C. The
    // list must have at least one slot.
    if (found == recentProjects.end()) found = recentProjects.end() - 1;
    std::move_backward(recentProjects.begin(), found, found + 1);
    recentProjects.front() = projectPath;
}

void KvParam::ClearRecentProjects() {
    // The slots stay and only their texts go, as AddRecentProject needs slots to shift.
    for (std::string& project : recentProjects) project.clear();
}

std::array<int, KvParam::kCheckColorCount> KvParam::GetCheckColors() const {
    return {workCkC0, workCkC1, workCkC2, workCkC3, workCkC4};
}

void KvParam::SetCheckColors(const std::array<int, kCheckColorCount>& colors) {
    workCkC0 = colors[0];
    workCkC1 = colors[1];
    workCkC2 = colors[2];
    workCkC3 = colors[3];
    workCkC4 = colors[4];
}

std::array<KvParam::RgbaColor, KvParam::kCheckColorCount> KvParam::GetCheckColorsGL() const {
    std::array<RgbaColor, kCheckColorCount> rgba;
    const std::array<int, kCheckColorCount> colors = GetCheckColors();
    for (int i = 0; i < kCheckColorCount; ++i) {
        const unsigned color = static_cast<unsigned>(colors[i]);
        for (int byte = 0; byte < 3; ++byte) {
            // The lowest byte becomes the first component: 0xFF8040 gives 64/255, 128/255 and 1.
            // The top byte is ignored and alpha is fixed at 1.
            rgba[i][byte] = static_cast<float>((color >> (8 * byte)) & 0xFF) / 255.0f;
        }
        rgba[i][3] = 1.0f;
    }
    return rgba;
}

// Packs a name into column + 1000 * line index, plus kFixedCell for parentheses; -1 when it is no
// name. "AB12" gives column 27 and line index 11, so 11027, and "(AB12)" gives 1011027.
// FormatColumnName is the way back.
int KvParam::ParseColumnName(std::string_view text) {
    if (text.size() > kMaxColumnName) return -1;
    int fixed = 0;
    if (text.starts_with('(')) {
        if (text.size() < 3) return -1;
        text.remove_prefix(1);
        // The closing parenthesis is optional: "(A1" gives the same code as "(A1)".
        if (text.ends_with(')')) text.remove_suffix(1);
        fixed = kFixedCell;
    }
    if (text.empty() || !IsUpperLetter(text[0])) return -1;
    int column = text[0] - 'A';
    std::size_t at = 1;
    if (text.size() > 1 && IsUpperLetter(text[1])) {
        // The + 1 makes two-letter names follow the single letters: "Z" is 25, "AA" is 26.
        column = (column + 1) * kLetters + (text[1] - 'A');
        at = 2;
    }
    int line = 0;
    for (int digits = 0; digits < 2 && at < text.size() && ParamTablesIsDigit(text[at]);
         ++digits, ++at) {
        line = line * 10 + (text[at] - '0');
    }
    // A missing line number, 0 and 1 all mean the first line, so "A", "A0" and "A1" share code 0.
    const int lineIndex = line > 0 ? line - 1 : 0;
    return column + kParamTablesLineFactor * lineIndex + fixed;
}

// The text, not the result, tells whether a code has a name: a negative code or too high a line
// gives 1 with an empty text, and only a column past "ZZ" gives -1.
int KvParam::FormatColumnName(int code, std::string& text) {
    text.clear();
    if (code >= kFixedCell) {
        std::string inner;
        // The inner code is formatted as a plain name and then wrapped: 1011027 becomes 11027,
        // "AB12" and finally "(AB12)".
        const int result = FormatColumnName(code - kFixedCell, inner);
        if (!inner.empty()) text = "(" + inner + ")";
        return result;
    }
    if (code < 0) return 1;
    const int line = code / kParamTablesLineFactor;
    if (line > kMaxColumnLine) return 1;
    const int column = code % kParamTablesLineFactor;
    if (column >= kLetters) {
        if (column / kLetters > kLetters) return -1;
        // The quotient counts from 1 here, hence 'A' - 1: column 27 gives 1 and 1, so "AB".
        text += static_cast<char>('A' - 1 + column / kLetters);
        text += static_cast<char>('A' + column % kLetters);
    } else {
        text += static_cast<char>('A' + column);
    }
    // The first line is written without its number, so "A1" comes back as "A".
    if (line > 0) text += std::to_string(line + 1);
    return 1;
}

int KvParam::GetCsvType() const {
    return csvType < 0 ? -1 : csvType;
}

void KvParam::LoadToolTable() {
    // Stores the type with every negative value brought to -1. For types other than
    // kToolTableSheet the present toolTable is left as it is.
    csvType = GetCsvType();
    if (csvType != kToolTableSheet) return;
    toolTable = std::make_unique<KvToolTable>(kToolTableCapacity);
    if (toolTable->Count() == 0) vq::ShowMessage(kNoToolTableText);
}

// With type 0 the setting is the pitch itself; otherwise it is the number of parts of the longer
// side: 200 x 100 with 50 gives 4. The result is never below 0.001.
double KvParam::GetWorkPitch(double sizeX, double sizeY) {
    constexpr double kMinPitch = 0.001;
    double pitch = workPitchVal;
    if (workPitchType != 0) {
        // Avoids a division by zero or a negative number, and the raised value stays in the
        // setting.
        if (workPitchVal < 1) workPitchVal = 1;
        pitch = std::max(sizeX, sizeY) / workPitchVal;
    }
    return pitch < kMinPitch ? kMinPitch : pitch;
}

// A nonzero flag suffices for a ball tool; the other two types also need optRadiusCen to be 1.
bool KvParam::IsRadiusCentre(int toolType, int flag) const {
    if (flag == 0) return false;
    if (toolType == kBallTool) return true;
    return (toolType == kRadiusTool || toolType == kRoundInsertTool) && optRadiusCen == 1;
}

void KvParam::SetMaxProc(int count) {
    // Rounds up to full hundreds, kept within 100 to 300: 101 gives 200, 1000 gives 300, and 0 or
    // less gives 100. The wider type keeps count + 99 from overflowing.
    const long long hundreds = (static_cast<long long>(count) + 99) / 100;
    if (hundreds <= 0) {
        maxProc = 100;
    } else {
        maxProc = static_cast<int>(std::min(100 * hundreds, 300LL));
    }
}
