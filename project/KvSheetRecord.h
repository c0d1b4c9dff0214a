#pragma once

// What the instruction-sheet import and its tool step share about a sheet: the variants with
// rules of their own and how a cell code is read (line x 1000 + column; from 1000000 on a cell
// of the header lines).

#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "foundation/KvCsvCell.h"
#include "platform/Encoding.h"

namespace KvSheetVariant {
inline constexpr int kPlain = 0;
inline constexpr int kHeadName = 2;
inline constexpr int kTurnedWork = 3;
inline constexpr int kMaterial = 4;
inline constexpr int kSubfolder = 5;
inline constexpr int kHolderData = 6;
// The project wizard's family: its runs write into the wizard's folders.
inline constexpr int kWizardFolders = 7;
inline constexpr int kWorkName = 9;
}  // namespace KvSheetVariant

inline constexpr int kSheetFixedCell = 1000000;
// Stock and tool sizes below this are no sizes.
inline constexpr double kSheetMinSize = 0.001;

inline bool IsFixedSheetCell(int code) {
    return code >= kSheetFixedCell;
}

inline bool IsStepSheetCell(int code) {
    return code >= 0 && code < kSheetFixedCell;
}

// A column's letters as a spreadsheet names it (0 is A, 26 is AA).
inline std::string SheetColumnLetters(int column) {
    std::string letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return letters;
}

// The cell's place as a spreadsheet names it: column letters and line number, both from 0.
inline std::string SheetCellName(int line, int column) {
    return SheetColumnLetters(column) + std::to_string(line + 1);
}

// The cell's cleaned text, or nothing when it is empty or does not fit a buffer of `bytes`.
inline std::string SheetCellText(std::span<const std::string> lines, int code, std::size_t bytes) {
    std::string text;
    if (!GetCsvCellText(lines, code, bytes, text)) return {};
    return text;
}

// A cell the import refuses the sheet at, naming it: a number cell whose text is none (rather
// than take the number the text happens to begin with, or 0), or a tool's size that no tool
// can have, which would otherwise reach the tool library shared by every project.
struct KvSheetBadNumber {
    enum class Fault {
        kNoNumber,      // a text that is no number
        kNegativeSize,  // a diameter, radius or length below 0
        kNoDiameter,    // a diameter of 0 for a tool the library is to get
    };
    int code = -1;  // within the lines it was read from
    std::string text;
    Fault fault = Fault::kNoNumber;
    std::string setting;  // the setting that names the cell of a size
    std::string tool;     // the tool a diameter of 0 was to go with
};

// Notes the cell in `bad`, unless a cell is noted there already.
inline void NoteSheetCell(std::optional<KvSheetBadNumber>& bad, std::span<const std::string> lines,
                          int code, KvSheetBadNumber::Fault fault, std::string setting = {},
                          std::string tool = {}) {
    if (bad) return;
    // Enough of the text to find the cell by.
    constexpr std::size_t kShownBytes = 64;
    std::string text;
    GetCsvCellText(lines, code, std::numeric_limits<std::size_t>::max(), text);
    bad = KvSheetBadNumber{code, vq::CutToCp932Bytes(text, kShownBytes), fault, std::move(setting),
                           std::move(tool)};
}

// Notes the cell in `bad`, unless a cell is noted there already, when it read as no number;
// true when it read as a number.
inline bool NotedSheetCell(CsvNumberCell read, std::span<const std::string> lines, int code,
                           std::optional<KvSheetBadNumber>& bad) {
    if (read == CsvNumberCell::kNoNumber) {
        NoteSheetCell(bad, lines, code, KvSheetBadNumber::Fault::kNoNumber);
    }
    return read == CsvNumberCell::kNumber;
}

// The number of a cell the import takes as one (a fraction as spreadsheets show it included); 0
// for a missing or empty cell. A text that is no number gives 0 and is noted in `bad` unless a
// cell is noted there already.
inline double SheetCellNumber(std::span<const std::string> lines, int code,
                              std::optional<KvSheetBadNumber>& bad) {
    double value = 0;
    return NotedSheetCell(ReadCsvCellNumber(lines, code, value), lines, code, bad) ? value : 0;
}
