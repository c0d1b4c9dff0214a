/*
 * Converts between cell lists and their text lines, and looks up the book cell behind a CSV field.
 * Read replaces the whole list and keeps one entry for each text line, so that an index into the
 * list is also the CSV's line index. Find then answers from that list alone.
 */
#include "foundation/KvSheetBookCells.h"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "platform/Encoding.h"
#include "platform/FileIo.h"

namespace {

// As large as the largest sheet the import reads; a larger list is none of Sheetreader's.
constexpr std::uint64_t kMaxListBytes = 64u << 20;

// A line of the list; an empty one (no cell known) for a line that is not one.
KvSheetCellLine ParseSheetCellLine(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return {};
    std::size_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + comma, count);
    // The number must fill the whole first field, so "4x," is refused.
    if (error != std::errc() || end != text.data() + comma) return {};
    KvSheetCellLine line;
    text.remove_prefix(comma + 1);
    // Exactly count fields are cells and the rest is the sheet: "2,,B2,Plan,A" gives "", "B2" and
    // the sheet "Plan,A". Too high a count runs out of commas and yields an empty line.
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t next = text.find(',');
        if (next == std::string_view::npos) return {};
        line.cells.emplace_back(text.substr(0, next));
        text.remove_prefix(next + 1);
    }
    line.sheet = text;
    return line;
}

}  // namespace

std::string SheetCellListPath(const std::string& csvPath) {
    return csvPath + ".cells";
}

std::string FormatSheetCellLine(const KvSheetCellLine& line) {
    std::string text = std::to_string(line.cells.size());
    for (const std::string& cell : line.cells) text += "," + cell;
    return text + "," + line.sheet;
}

bool KvSheetBookCells::Read(const std::string& bookPath, const std::string& csvPath) {
    bookPath_ = bookPath;
    csvPath_ = csvPath;
    // Cleared before reading, so a failed read leaves no cells of an earlier book.
    lines_.clear();
    const vq::LimitedRead read = vq::ReadFileUpTo(SheetCellListPath(csvPath), kMaxListBytes);
    if (read.outcome != vq::LimitedRead::kRead) return false;
    const std::string text = vq::Cp932ToUtf8Lenient(read.bytes);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line counts even without a line feed, and a final line feed adds no empty line.
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // A line that cannot be parsed still takes its place; skipping it would shift the cells of
        // all lines after it.
        lines_.push_back(ParseSheetCellLine(line));
        start = end + 1;
    }
    return true;
}

std::optional<KvSheetBookCells::Place> KvSheetBookCells::Find(int line, int column) const {
    if (line < 0 || line >= LineCount() || column < 0) return std::nullopt;
    const KvSheetCellLine& cells = lines_[static_cast<std::size_t>(line)];
    if (static_cast<std::size_t>(column) >= cells.cells.size()) return std::nullopt;
    const std::string& cell = cells.cells[static_cast<std::size_t>(column)];
    if (cell.empty()) return std::nullopt;
    return Place{cells.sheet, cell};
}
