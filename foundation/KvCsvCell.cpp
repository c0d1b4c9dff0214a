#include "foundation/KvCsvCell.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/Encoding.h"
#include "platform/NumberText.h"

namespace {

constexpr int kLineFactor = 1000;

bool EndsLine(char c) {
    return c == '\n' || c == '\r' || c == '\0';
}

// The cleaned text of a number cell, or false.
bool NumberCellText(std::span<const std::string> lines, int code, std::string& text) {
    return GetCsvCellText(lines, code, kCsvNumberBuffer, text);
}

// A letter that stands before tool numbers (T12) and heights (Z-5.0) in the sheets.
std::string_view SkipNumberLetter(std::string_view text) {
    static constexpr std::array<std::string_view, 8> kLetters = {"T",  "Z",  "t",  "z",
                                                                 "ｔ", "Ｔ", "ｚ", "Ｚ"};
    for (std::string_view letter : kLetters) {
        if (text.starts_with(letter)) return text.substr(letter.size());
    }
    return text;
}

// The cleaned text of a cell read whole as a number: kEmpty for a missing or empty cell and for
// a dash alone, kNoNumber for a text too long for a number, else kNumber with the text to read.
CsvNumberCell WholeNumberCellText(std::span<const std::string> lines, int code, std::string& text) {
    // Read at any length: a long text in a number's cell is no number, not an empty cell.
    if (!GetCsvCellText(lines, code, std::numeric_limits<std::size_t>::max(), text) ||
        text.empty() || IsCsvNoneMark(text)) {
        return CsvNumberCell::kEmpty;
    }
    if (vq::Cp932ByteLength(text) >= kCsvNumberBuffer) return CsvNumberCell::kNoNumber;
    return CsvNumberCell::kNumber;
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

// Digits at the front of the text, taken off it; false when there are none or too many for a
// count.
bool TakeDigits(std::string_view& text, long long& out) {
    std::size_t length = 0;
    while (length < text.size() && IsAsciiDigit(text[length])) ++length;
    if (length == 0) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + length, out);
    if (error != std::errc() || end != text.data() + length) return false;
    text.remove_prefix(length);
    return true;
}

// "n/d", or "w n/d" with blanks between the whole part and the fraction (a spreadsheet pads
// numerators to their placeholders' width), all of the text.
bool ReadFraction(std::string_view text, double& out) {
    long long first = 0;
    if (!TakeDigits(text, first)) return false;
    long long whole = 0;
    long long numerator = first;
    if (!text.empty() && text.front() == ' ') {
        whole = first;
        text = SkipBlanks(text);
        if (!TakeDigits(text, numerator)) return false;
    }
    if (text.empty() || text.front() != '/') return false;
    text.remove_prefix(1);
    long long denominator = 0;
    if (!TakeDigits(text, denominator) || denominator == 0 || !text.empty()) return false;
    out = static_cast<double>(whole) +
          static_cast<double>(numerator) / static_cast<double>(denominator);
    return true;
}

}  // namespace

bool IsCsvNoneMark(std::string_view text) {
    static constexpr std::string_view kBlanks[] = {" ", "　"};
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        for (std::string_view blank : kBlanks) {
            if (text.starts_with(blank)) {
                text.remove_prefix(blank.size());
                trimmed = true;
            }
            if (text.ends_with(blank)) {
                text.remove_suffix(blank.size());
                trimmed = true;
            }
        }
    }
    return text == "-" || text == "－";
}

bool ReadWholeNumberText(std::string_view text, double& out) {
    if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
    double number = 0;
    if (vq::ScanDoublePrefix(text, number) == text.size()) {
        if (!std::isfinite(number)) return false;
        out = number;
        return true;
    }
    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        // A negative fraction shows its sign before the fraction's padding ("- 1/2").
        text = SkipBlanks(text.substr(1));
    }
    if (!ReadFraction(text, number)) return false;
    out = negative ? -number : number;
    return true;
}

bool GetCsvCellText(std::span<const std::string> lines, int code, std::size_t bufferSize,
                    std::string& out) {
    if (code < 0) {
        out.clear();
        return false;
    }
    const std::size_t lineIndex = static_cast<std::size_t>(code / kLineFactor);
    if (lineIndex >= lines.size()) return false;
    const int column = code % kLineFactor;
    const std::string& line = lines[lineIndex];

    out.clear();
    const std::size_t room = bufferSize == 0 ? 0 : bufferSize - 1;  // CP932 bytes of text
    std::size_t held = 0;
    bool seen = false;
    int field = 0;
    for (std::size_t i = 0; i < line.size() && !EndsLine(line[i]) && field <= column;) {
        if (line[i] == ',') {
            ++field;
            ++i;
            continue;
        }
        const std::size_t length =
            std::min(vq::Utf8SequenceLength(static_cast<unsigned char>(line[i])), line.size() - i);
        const std::string_view character(line.data() + i, length);
        i += length;
        if (field != column) continue;
        seen = true;
        const std::size_t bytes = vq::Cp932ByteLength(character);
        if (held + bytes > room) {
            out.clear();
            return false;  // the cell is too long
        }
        if (out.empty() && (character == " " || character == "\"")) continue;  // padding
        if (out == "=" && character == "\"") {  // the text-formula wrapper ="..."
            out.clear();
            held = 0;
            continue;
        }
        out += character;
        held += bytes;
    }
    if (!out.empty() && out.back() == '"') out.pop_back();
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return seen;
}

int GetCsvCellInt(std::span<const std::string> lines, int code, int& out) {
    std::string text;
    if (!NumberCellText(lines, code, text)) return 0;
    return vq::ScanInt(text, out) ? 1 : 0;
}

int GetCsvCellNumber(std::span<const std::string> lines, int code, double& out) {
    std::string text;
    if (!NumberCellText(lines, code, text)) return 0;
    const std::string_view number = SkipNumberLetter(text);
    if (ReadWholeNumberText(number, out)) return 1;
    return vq::ScanDouble(number, out) ? 1 : 0;
}

CsvNumberCell ReadCsvCellNumber(std::span<const std::string> lines, int code, double& out) {
    std::string text;
    const CsvNumberCell cell = WholeNumberCellText(lines, code, text);
    if (cell != CsvNumberCell::kNumber) return cell;
    return ReadWholeNumberText(SkipNumberLetter(text), out) ? CsvNumberCell::kNumber
                                                            : CsvNumberCell::kNoNumber;
}

CsvNumberCell ReadCsvCellInt(std::span<const std::string> lines, int code, int& out) {
    std::string text;
    const CsvNumberCell cell = WholeNumberCellText(lines, code, text);
    if (cell != CsvNumberCell::kNumber) return cell;
    double value = 0;
    // A count written with a decimal point ("2.0") holds a whole number all the same.
    if (!ReadWholeNumberText(text, value) || value != std::trunc(value) ||
        value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return CsvNumberCell::kNoNumber;
    }
    out = static_cast<int>(value);
    return CsvNumberCell::kNumber;
}

CsvNumberCell ReadCsvCellHundredths(std::span<const std::string> lines, int code, double& out) {
    std::string text;
    const CsvNumberCell cell = WholeNumberCellText(lines, code, text);
    if (cell != CsvNumberCell::kNumber) return cell;
    if (text.starts_with('_')) text[0] = '0';
    double value = 0;
    if (!ReadWholeNumberText(text, value)) return CsvNumberCell::kNoNumber;
    out = value / 100;
    return CsvNumberCell::kNumber;
}

bool SetCsvCell(std::string& line, int column, std::string_view text) {
    if (column < 0) return false;
    const std::size_t contentEnd = std::min(line.find_first_of("\r\n"), line.size());
    const std::string ending = line.substr(contentEnd);
    std::string content = line.substr(0, contentEnd);

    // Find field `column`; an empty line has no fields at all.
    std::size_t start = 0;
    int field = 0;
    while (!content.empty() && field < column) {
        const std::size_t comma = content.find(',', start);
        if (comma == std::string::npos) break;
        start = comma + 1;
        ++field;
    }
    const bool exists = !content.empty() && field == column;
    if (exists) {
        const std::size_t end = std::min(content.find(',', start), content.size());
        content.replace(start, end - start, text);
    } else {
        // `field` separators stand in the line; the text needs `column` of them before it.
        const int separators = content.empty() ? 0 : field;
        content.append(static_cast<std::size_t>(column - separators), ',');
        content += text;
    }
    line = content + ending;
    return exists;
}
