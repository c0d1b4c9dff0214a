/*
 * Converts between the letter-and-digit cell references of sheet parts and 1-based row and column
 * numbers, rejecting malformed or out-of-sheet text when parsing.
 */
#include "sheet/CellReference.h"

#include "sheet/WorkbookFile.h"

bool ParseCellReference(std::string_view ref, int& row, int& column) {
    std::size_t i = 0;
    long col = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 4) {
        col = col * 26 + (ref[i] - 'A' + 1);
        ++i;
    }
    if (i == 0 || i == ref.size()) return false;
    long r = 0;
    for (; i < ref.size(); ++i) {
        // Testing r before it grows keeps a long run of digits from overflowing; IsCellInSheet
        // then judges the finished number.
        if (ref[i] < '0' || ref[i] > '9' || r > WorkbookFile::kMaxRows) return false;
        r = r * 10 + (ref[i] - '0');
    }
    if (!IsCellInSheet(static_cast<int>(r), static_cast<int>(col))) return false;
    row = static_cast<int>(r);
    column = static_cast<int>(col);
    return true;
}

long ParseRowNumber(const char* text) {
    if (!text || !*text) return -1;
    long value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9' || value > WorkbookFile::kMaxRows) return -1;
        value = value * 10 + (*c - '0');
    }
    return value > WorkbookFile::kMaxRows ? -1 : value;
}

std::string ColumnLetters(int column) {
    std::string letters;
    // There is no letter for zero, hence the minus one: 28 gives B, then (28 - 1) / 26 = 1 gives
    // A, making "AB".
    for (; column > 0; column = (column - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    }
    return letters;
}

std::string CellReference(int row, int column) {
    return ColumnLetters(column) + std::to_string(row);
}
