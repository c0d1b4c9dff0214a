/*
 * Serves an .xls book from values loaded once at opening, with the cells set since then laid over
 * them. Reads look in the edits first and then in the loaded values, and the file itself is not
 * written until Save hands the path and the edits to WriteBackXls.
 */
#include "sheet/XlsBook.h"

#include "platform/FileIo.h"
#include "platform/Path.h"
#include "sheet/CellDisplay.h"
#include "sheet/XlsWriteBack.h"

std::unique_ptr<XlsBook> XlsBook::Open(const std::string& path) {
    vq::LimitedRead file = vq::ReadFileUpTo(path, kMaxFileBytes);
    if (file.outcome == vq::LimitedRead::kTooLarge) {
        throw WorkbookError(WorkbookError::kTooLarge, vq::FileNameOf(path));
    }
    if (file.outcome != vq::LimitedRead::kRead) throw WorkbookError(WorkbookError::kUnreadable);
    std::unique_ptr<XlsBook> book(new XlsBook());
    switch (book->values_.Load(file.bytes)) {
        case XlsCellValues::kNoWorkbook:
            throw WorkbookError(WorkbookError::kDamaged, vq::FileNameOf(path));
        case XlsCellValues::kEncrypted:
            // A book with a password is reported as kDamaged too; the note after the file name
            // tells the two cases apart.
            throw WorkbookError(WorkbookError::kDamaged,
                                vq::FileNameOf(path) + " (パスワード付き)");
        case XlsCellValues::kLoaded:
            break;
    }
    book->path_ = path;
    return book;
}

std::string XlsBook::SheetName(int sheet) const {
    if (sheet < 1 || sheet > SheetCount()) return {};
    // Sheets count from 1 here but from 0 in the loaded values, so sheet 1 is read as index 0.
    return values_.SheetName(sheet - 1);
}

std::string XlsBook::CellText(int sheet, int row, int column) {
    if (sheet < 1 || sheet > SheetCount() || !IsCellInSheet(row, column)) return {};
    if (const auto edit = edits_.find({sheet, row, column}); edit != edits_.end()) {
        // An edited cell is shown in the "General" format, not in the number format the book holds
        // for it.
        return FormatCellValue(CellValueFromInput(edit->second), "General");
    }
    CellValue value;
    std::string format;
    if (!values_.Find(sheet - 1, row, column, value, format)) return {};
    return FormatCellValue(value, format, values_.Date1904());
}

CellValue XlsBook::CellContent(int sheet, int row, int column) {
    if (sheet < 1 || sheet > SheetCount() || !IsCellInSheet(row, column)) return {};
    if (const auto edit = edits_.find({sheet, row, column}); edit != edits_.end()) {
        return CellValueFromInput(edit->second);
    }
    CellValue value;
    std::string format;
    if (!values_.Find(sheet - 1, row, column, value, format)) return {};
    return value;
}

bool XlsBook::SetCell(int sheet, int row, int column, const std::string& text) {
    if (sheet < 1 || sheet > SheetCount() || !IsCellInSheet(row, column)) return false;
    // The raw text is kept and interpreted at each read; setting the same cell again replaces the
    // earlier text.
    edits_[{sheet, row, column}] = text;
    return true;
}

void XlsBook::Save() {
    WriteBackXls(path_, edits_);
}
