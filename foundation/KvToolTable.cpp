/*
 * Loads a CSV table of tools and finds the name that belongs to two numbers and a key. The
 * constructor reads the default file at once, and a file that cannot be read leaves an empty table
 * with mode 0. ReadFile decodes and splits the text, ReadLine interprets one record, and AddRow
 * enforces the capacity. FindRow prefers an exact key over a row for any key, and FindName builds
 * on it.
 */
#include "foundation/KvToolTable.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>

#include "foundation/KvCsvCell.h"
#include "foundation/KvRegistry.h"
#include "foundation/KvTextLimits.h"
#include "platform/Encoding.h"
#include "platform/Path.h"

namespace {

// kMode is a cell of the "MODE" line and the others are cells of a row, so it may share the value
// 1 with kHigh1.
enum Cell { kLow1 = 0, kHigh1 = 1, kLow2 = 2, kHigh2 = 3, kKey = 5, kName = 6, kMode = 1 };

// The number of a cell; 0 when it is empty or unreadable.
double NumberCell(std::span<const std::string> line, int cell) {
    double value = 0;
    GetCsvCellNumber(line, cell, value);
    return value;
}

// The text of a cell (empty when there is none); nullopt when it is longer than the table keeps.
std::optional<std::string> TextCell(std::span<const std::string> line, int cell) {
    std::string text;
    // The text is fetched without a length limit so that one that is too long is seen and refused,
    // not cut unnoticed.
    GetCsvCellText(line, cell, std::numeric_limits<std::size_t>::max(), text);
    if (vq::Cp932ByteLength(text) > KvToolTable::kMaxText) return std::nullopt;
    return text;
}

bool InRange(double value, double low, double high) {
    return low <= value && value <= high;
}

}  // namespace

KvToolTable::KvToolTable(int capacity) : capacity_(std::max(capacity, 0)) {
    // AddRow never goes past the capacity, so filling the table does not move rows that were
    // reserved here.
    rows_.reserve(static_cast<std::size_t>(capacity_));
    ReadFile(DefaultPath());
}

std::string KvToolTable::DefaultPath() {
    return vq::AppendPath(GetSystemFolder(), kFileName);
}

// Adds to the rows already held; nothing is cleared first.
int KvToolTable::ReadFile(const std::string& path) {
    // Read-only: the table is never written, and a read-only file is as good as any.
    const std::optional<std::string> bytes = ReadTextFileBytes(path);
    if (!bytes) return 0;
    const std::string text = vq::Cp932ToUtf8Lenient(*bytes);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        // Reading ends at the first row that does not fit, so a "MODE" line counts only when it
        // stands before that row.
        if (!ReadLine(line)) break;
    }
    return 1;
}

bool KvToolTable::ReadLine(const std::string& line) {
    if (line.empty() || line.front() == '#') return true;
    // Views the one line as a span of one string, the form the cell functions take, without
    // copying it.
    const std::span<const std::string> cells(&line, 1);
    if (line.starts_with("MODE")) {
        GetCsvCellInt(cells, kMode, mode_);
        return true;
    }
    const std::optional<std::string> key = TextCell(cells, kKey);
    const std::optional<std::string> name = TextCell(cells, kName);
    // A key cut short would match every holder: such a row is refused like a nameless one.
    if (!key || !name || name->empty()) return true;
    return AddRow(NumberCell(cells, kLow1), NumberCell(cells, kHigh1), NumberCell(cells, kLow2),
                  NumberCell(cells, kHigh2), *key, *name) != 0;
}

int KvToolTable::AddRow(double low1, double high1, double low2, double high2, std::string_view key,
                        std::string_view name) {
    if (Count() >= capacity_) return 0;
    rows_.push_back(Row{low1, high1, low2, high2, std::string(key), std::string(name)});
    return 1;
}

int KvToolTable::FindRow(double value1, double value2, std::string_view key) const {
    // Take rows 0 (any key), 1 ("HOLA") and 2 (any key), all in range. "HOLA" gives 1, although
    // row 0 comes earlier; "HOLB" gives 2, the last row for any key. An empty search key equals
    // the key of row 0 and returns 0 at once.
    int lastAnyKey = -1;
    for (int i = 0; i < Count(); ++i) {
        const Row& row = rows_[static_cast<std::size_t>(i)];
        if (!InRange(value1, row.low1, row.high1) || !InRange(value2, row.low2, row.high2)) {
            continue;
        }
        if (row.key == key) return i;
        if (row.key.empty()) lastAnyKey = i;
    }
    return lastAnyKey;
}

const std::string* KvToolTable::FindName(double value1, double value2, std::string_view key) const {
    const int row = FindRow(value1, value2, key);
    // The pointer leads into rows_, so it must not outlive the table.
    return row < 0 ? nullptr : &rows_[static_cast<std::size_t>(row)].name;
}
