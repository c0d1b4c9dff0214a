#include "sheet/XlsBook.h"

#include <freexl.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "platform/FileIo.h"
#include "platform/NumberText.h"
#include "platform/Path.h"
#include "sheet/CellDisplay.h"
#include "sheet/XlsWriteBack.h"

namespace {

// Reads whole numbers separated as `between` says, one character between each two numbers (a
// space: optional white space); true when every one was read.
bool ScanFields(std::string_view text, std::string_view between, std::span<int> out) {
    vq::NumberScanner scan(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i > 0 && between[i - 1] != ' ' && !scan.Literal(between[i - 1])) return false;
        if (!scan.Int(out[i])) return false;
    }
    return true;
}

// "2026-12-13", "2026-12-13 14:05:00" or "00:05:30" as the sheet shows them by default:
// "2026/12/13", "2026/12/13 14:05", "0:05:30".
std::string ShowDateTime(const char* text, int type) {
    std::array<int, 3> time{};
    std::array<int, 6> stamp{};
    std::array<int, 3> date{};
    char buffer[64];
    if (type == FREEXL_CELL_TIME && ScanFields(text, "::", time)) {
        std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d", time[0], time[1], time[2]);
    } else if (type == FREEXL_CELL_DATETIME && ScanFields(text, "-- ::", stamp)) {
        std::snprintf(buffer, sizeof buffer, "%d/%d/%d %d:%02d", stamp[0], stamp[1], stamp[2],
                      stamp[3], stamp[4]);
    } else if (ScanFields(text, "--", date)) {
        std::snprintf(buffer, sizeof buffer, "%d/%d/%d", date[0], date[1], date[2]);
    } else {
        return text;
    }
    return buffer;
}

}  // namespace

XlsBook::~XlsBook() {
    if (handle_) freexl_close(handle_);
}

std::unique_ptr<XlsBook> XlsBook::Open(const std::string& path) {
    vq::LimitedRead file = vq::ReadFileUpTo(path, kMaxFileBytes);
    if (file.outcome == vq::LimitedRead::kTooLarge) {
        throw WorkbookError(WorkbookError::kTooLarge, vq::FileNameOf(path));
    }
    if (file.outcome != vq::LimitedRead::kRead) throw WorkbookError(WorkbookError::kUnreadable);
    std::unique_ptr<XlsBook> book(new XlsBook());
    book->values_.Load(file.bytes);
    book->path_ = path;
    unsigned int count = 0;
    if (freexl_open(path.c_str(), &book->handle_) != FREEXL_OK ||
        freexl_get_info(book->handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
        throw WorkbookError(WorkbookError::kDamaged, vq::FileNameOf(path));
    }
    for (unsigned short i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(book->handle_, i, &name) != FREEXL_OK) {
            throw WorkbookError(WorkbookError::kDamaged, vq::FileNameOf(path));
        }
        book->names_.emplace_back(name ? name : "");
    }
    return book;
}

std::string XlsBook::SheetName(int sheet) const {
    if (sheet < 1 || sheet > SheetCount()) return {};
    return names_[static_cast<std::size_t>(sheet - 1)];
}

std::string XlsBook::CellText(int sheet, int row, int column) {
    if (sheet < 1 || sheet > SheetCount() || !IsCellInSheet(row, column)) return {};
    if (const auto edit = edits_.find({sheet, row, column}); edit != edits_.end()) {
        return FormatCellValue(CellValueFromInput(edit->second), "General");
    }
    CellValue value;
    std::string format;
    if (values_.Find(SheetName(sheet), row, column, value, format)) {
        return FormatCellValue(value, format, values_.Date1904());
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(sheet - 1)) !=
            FREEXL_OK ||
        freexl_worksheet_dimensions(handle_, &rows, &columns) != FREEXL_OK ||
        static_cast<unsigned>(row) > rows || column > columns) {
        return {};
    }
    FreeXL_CellValue cell;
    if (freexl_get_cell_value(handle_, static_cast<unsigned>(row - 1),
                              static_cast<unsigned short>(column - 1), &cell) != FREEXL_OK) {
        return {};
    }
    switch (cell.type) {
        case FREEXL_CELL_INT:
            return std::to_string(cell.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return FormatGeneralNumber(cell.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            return cell.value.text_value ? cell.value.text_value : "";
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            return cell.value.text_value ? ShowDateTime(cell.value.text_value, cell.type) : "";
        default:
            return {};
    }
}

bool XlsBook::SetCell(int sheet, int row, int column, const std::string& text) {
    if (sheet < 1 || sheet > SheetCount() || !IsCellInSheet(row, column)) return false;
    edits_[{sheet, row, column}] = text;
    return true;
}

void XlsBook::Save() {
    WriteBackXls(path_, edits_);
}
