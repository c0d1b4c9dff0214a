#include "sheet/KvSheetLayout.h"

#include <span>

#include "foundation/KvKeyTable.h"
#include "foundation/KvTextReader.h"

namespace {

constexpr std::size_t kMaxReferenceBytes = 7;

// Marks of the key rows: the value is a cell reference (ParseCellRef), not a number.
constexpr unsigned kCellReference = 1;

using L = KvSheetLayout;
// In matching order: a line goes to the first key it fits.
// clang-format off
constexpr KvKeyRow<L> kLayoutKeys[] = {
    {"PAGE", &L::page, -1},
    {"TAB", &L::tab},
    {"HEAD", &L::head, 1},
    {"DATA", &L::data, 1},
    {"NO", &L::no, -1, "", kCellReference},
    {"NAME", &L::name, 2, "", kCellReference},
    {"TOOL", &L::tool, 3, "", kCellReference},
    {"TOOLA", &L::toolA, -1, "", kCellReference},
    {"TOOLB", &L::toolB, -1, "", kCellReference},
    {"TOOLS", &L::tools},
    {"TOOLT", &L::toolt},
    {"PRJ", &L::prj, 1, "", kCellReference},
    {"WORK", &L::work, 1, "", kCellReference},
    {"HOMEX", &L::homeX, 1, "", kCellReference},
    {"HOMEY", &L::homeY, 1, "", kCellReference},
    {"HOMEZ", &L::homeZ, 1, "", kCellReference},
};
// clang-format on

constexpr std::string_view kSelectKey = "SELECT";

bool IsCapital(char c) {
    return c >= 'A' && c <= 'Z';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

KvSheetLayout::KvSheetLayout() {
    SetKeyDefaults(*this, std::span(kLayoutKeys));
}

bool KvSheetLayout::FixedCell(int code, int& column, int& row) {
    if (code < kFixedCell) return false;
    column = (code - kFixedCell) % kRowStep + 1;
    row = (code - kFixedCell) / kRowStep + 1;
    return true;
}

int ParseCellRef(std::string_view text) {
    int fixed = 0;
    std::string_view ref = text;
    if (!text.empty() && text[0] == '(') {
        if (text.size() <= 2) return -1;
        ref.remove_prefix(1);
        if (ref.back() == ')') ref.remove_suffix(1);
        fixed = KvSheetLayout::kFixedCell;
    }
    // A longer reference is no cell of a sheet layout; it is refused rather than cut.
    if (ref.empty() || ref.size() > kMaxReferenceBytes || !IsCapital(ref[0])) return -1;
    int column = ref[0] - 'A';
    std::size_t i = 1;
    if (ref.size() > 1 && IsCapital(ref[1])) {
        column = 26 + 26 * (ref[0] - 'A') + (ref[1] - 'A');
        i = 2;
    }
    // One or two digits of row number; a third is not looked at.
    int rowNumber = 0;
    for (int digits = 0; digits < 2 && i < ref.size() && IsDigit(ref[i]); ++digits, ++i) {
        rowNumber = rowNumber * 10 + (ref[i] - '0');
    }
    const int rowIndex = rowNumber > 0 ? rowNumber - 1 : 0;
    return column + KvSheetLayout::kRowStep * rowIndex + fixed;
}

int ParseKeyIndex(std::string_view line, std::size_t wordLength) {
    if (line.size() < wordLength + 4 || line.substr(wordLength + 1, 3) != " = ") return -1;
    const char digit = line[wordLength];
    if (digit < '1' || digit > '3') return -2;
    return digit - '1';
}

bool KvSheetParams::ReadLine(std::string_view line) {
    // The index of the key word at the start of the line; negative when it is not there.
    auto indexOf = [line](std::string_view word) {
        return line.substr(0, word.size()) == word ? ParseKeyIndex(line, word.size()) : -1;
    };
    const std::size_t valueAt = 4;  // after the digit and " = "
    if (const int n = indexOf(kSelectKey); n >= 0) {
        selects[n] = std::string(line.substr(kSelectKey.size() + valueAt));
        mask |= 1 << n;
        ++keys;
        return true;
    }
    for (const KvKeyRow<L>& row : kLayoutKeys) {
        const std::string_view key = row.key;
        const int n = indexOf(key);
        if (n < 0) continue;
        const std::string_view value = line.substr(key.size() + valueAt);
        if (row.Has(kCellReference)) {
            layouts[n].*std::get<int L::*>(row.member) = ParseCellRef(value);
        } else {
            ReadKeyValue(layouts[n], row, value);
        }
        ++keys;
        return true;
    }
    return false;
}

int KvSheetParams::ReadFile(const std::string& path) {
    KvTextReader in;
    if (!in.Open(path)) return -1;
    std::string line;
    // Every trailing blank goes, also one after "=": a key with an empty value is no key.
    while (in.Next(line, true)) ReadLine(line);
    return mask;
}
