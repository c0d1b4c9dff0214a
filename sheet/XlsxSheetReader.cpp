/*
 * Answers lookups of single cells by parsing a sheet part only as far as needed. Find has the
 * current Pass parse through the wanted row; the pass suspends its parser where a later row starts
 * and resumes there for the next request. Finished cells gather in the pass's rows map, held to a
 * memory budget, and a row that is no longer there makes Find begin a new pass. Asking for rows in
 * ascending order therefore saves repeated parses.
 */
#include "sheet/XlsxSheetReader.h"

#include <cstdlib>

#include "sheet/CellReference.h"
#include "sheet/WorkbookFile.h"
#include "sheet/XlsxArchive.h"

namespace {

StoredCell::Type TypeOf(const char* t) {
    const std::string_view type = t ? t : "n";
    if (type == "s") return StoredCell::kShared;
    if (type == "str") return StoredCell::kString;
    if (type == "inlineStr") return StoredCell::kInline;
    if (type == "b") return StoredCell::kBool;
    if (type == "e") return StoredCell::kError;
    if (type == "d") return StoredCell::kDate;
    // A missing type already became "n" above; an unknown one is taken as a number too.
    return StoredCell::kNumber;
}

}  // namespace

// One parse of the part from its start: the rows read so far and where the parse stands.
struct XlsxSheetReader::Pass : XmlHandler {
    Pass(const XlsxArchive& archive, const std::string& part)
        : parser(archive, part, XlsxArchive::kMaxPartBytes, *this) {}

    // Parses on until every row up to the target is complete.
    void ParseThrough(int target) {
        target_ = target;
        // The target is tested first, so a parser suspended beyond it is not resumed without need.
        while (parsedThrough < target && parser.Parse()) {
        }
        // The part ended before the target, so no further rows exist; marking them all read keeps
        // later lookups from parsing on.
        if (parsedThrough < target) parsedThrough = WorkbookFile::kMaxRows;
    }

    void StartElement(const char* name, const char** attributes) override {
        const std::string_view local = Local(name);
        if (local == "sheetData") {
            inData_ = true;
        } else if (!inData_) {
            return;
        } else if (local == "row") {
            StartRow(FindAttribute(attributes, "r"));
        } else if (local == "c" && inRow_ && keeping_) {
            StartCell(attributes);
        } else if (!inCell_) {
            return;
        } else if (local == "v") {
            cell_.hasValue = true;
            collecting_ = true;
        } else if (local == "f") {
            cell_.formula = true;
        } else if (local == "is") {
            cell_.hasValue = true;
            inInline_ = true;
        } else if (local == "rPh") {
            ++phonetic_;
        } else if (local == "t" && inInline_ && phonetic_ == 0) {
            collecting_ = true;
        }
    }

    void EndElement(const char* name) override {
        const std::string_view local = Local(name);
        if (!inData_) return;
        if (local == "sheetData") {
            inData_ = false;
            // Cells lie only inside the sheet data, so any row not met by now is empty and the
            // rest of the part need not be parsed.
            parsedThrough = WorkbookFile::kMaxRows;
            Suspend();
        } else if (local == "row") {
            inRow_ = false;
        } else if (local == "c" && inCell_) {
            inCell_ = false;
            Keep();
        } else if (local == "v" || local == "t") {
            collecting_ = false;
        } else if (local == "is") {
            inInline_ = false;
        } else if (local == "rPh") {
            --phonetic_;
        }
    }

    void Text(std::string_view text) override {
        if (!collecting_) return;
        // Text of one cell can come in several pieces, such as the runs of an inline string, so
        // the limit applies to the sum and is tested before appending.
        if (cell_.value.size() + text.size() > kMaxCellTextBytes) {
            Fail(WorkbookError::kTooLarge, PartName());
            return;
        }
        cell_.value += text;
    }

    void StartRow(const char* r) {
        // A row without a number follows the one before: after row 4 it is row 5. A number that
        // repeats or goes back is refused, since parsedThrough relies on ascending rows.
        const long number = r ? ParseRowNumber(r) : row_ + 1;
        if (number < 1 || number > WorkbookFile::kMaxRows || number <= row_) {
            Fail(WorkbookError::kDamaged, PartName());
            return;
        }
        row_ = static_cast<int>(number);
        column_ = 0;
        inRow_ = true;
        // Rows passed over on the way to the one asked for are not kept: asking for one of
        // them later parses the part again.
        keeping_ = row_ >= target_;
        if (!keeping_) droppedBelow = row_ + 1;
        // The start of a later row proves the target complete. With target 5 and next row 9,
        // parsedThrough becomes 8, so rows 6 to 8 are known to be empty. Row 9 already has
        // keeping_ set, so its cells are stored on resuming.
        if (row_ > target_) {
            parsedThrough = row_ - 1;
            Suspend();
        }
    }

    void StartCell(const char** attributes) {
        int row = 0;
        // A cell without a reference stands right of the one before, so after column 3 it is
        // column 4. Of a reference only the column is used; the row comes from the row element.
        int column = column_ + 1;
        if (const char* r = FindAttribute(attributes, "r")) ParseCellReference(r, row, column);
        column_ = column;
        // Keep moves the previous cell away, so each cell must begin from a fresh one.
        cell_ = StoredCell();
        cell_.type = TypeOf(FindAttribute(attributes, "t"));
        if (const char* s = FindAttribute(attributes, "s")) {
            cell_.style = static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
        }
        inCell_ = true;
    }

    // Stores the finished cell; drops rows passed over when they take too much.
    void Keep() {
        // A cell with neither value nor formula, such as one that only carries a style, is not
        // stored, and Find returns null for it.
        if (column_ > WorkbookFile::kMaxColumns || (!cell_.hasValue && !cell_.formula)) return;
        // The size is taken before the move empties the cell, and the loop below must subtract the
        // same sum per cell.
        keptBytes_ += sizeof(StoredCell) + 64 + cell_.value.size();
        rows[row_][column_] = std::move(cell_);
        // The row being read is never dropped, so the map still has a first row after the erase.
        // If that row alone exceeds the budget, the check after the loop fails the parse.
        while (keptBytes_ > kKeptBytes && rows.begin()->first < row_) {
            for (const auto& [column, cell] : rows.begin()->second) {
                keptBytes_ -= sizeof(StoredCell) + 64 + cell.value.size();
            }
            rows.erase(rows.begin());
            droppedBelow = rows.begin()->first;
        }
        if (keptBytes_ > kKeptBytes) Fail(WorkbookError::kTooLarge, PartName());
    }

    XmlPartParser parser;
    std::map<int, std::map<int, StoredCell>> rows;
    int parsedThrough = 0;  // every row up to here is read
    int droppedBelow = 0;   // rows below this that are not in rows were dropped

private:
    int target_ = 0;
    bool inData_ = false;
    bool inRow_ = false;
    bool keeping_ = false;
    bool inCell_ = false;
    bool inInline_ = false;
    bool collecting_ = false;
    int phonetic_ = 0;
    int row_ = 0;
    int column_ = 0;
    StoredCell cell_;
    std::size_t keptBytes_ = 0;
};

XlsxSheetReader::XlsxSheetReader(const XlsxArchive& archive, std::string part)
    : archive_(archive), part_(std::move(part)) {}

XlsxSheetReader::~XlsxSheetReader() = default;

void XlsxSheetReader::Restart() {
    // The old pass goes first, so that the rows of two passes never take memory together.
    pass_.reset();
    pass_ = std::make_unique<Pass>(archive_, part_);
}

// The returned pointer leads into the pass's rows, so a later call that parses on or restarts can
// invalidate it; copy what must last.
const StoredCell* XlsxSheetReader::Find(int row, int column) {
    if (!pass_ || (row < pass_->droppedBelow && !pass_->rows.count(row))) Restart();
    if (row > pass_->parsedThrough) {
        try {
            pass_->ParseThrough(row);
        } catch (...) {
            pass_.reset();  // a later question parses again and fails the same way
            throw;
        }
    }
    const auto found = pass_->rows.find(row);
    if (found == pass_->rows.end()) return nullptr;
    const auto cell = found->second.find(column);
    return cell == found->second.end() ? nullptr : &cell->second;
}
