/*
 * Puts written cells into an .xls book by way of a converted .xlsx copy in a scratch folder. The
 * copy is edited, saved and converted back, and only a result that reads whole and begins like a
 * compound document is written over the book. That write is the last step, so an earlier failure
 * throws before it.
 */
#include "sheet/XlsWriteBack.h"

#include <cstring>

#include "platform/FileIo.h"
#include "sheet/SpreadsheetConverter.h"
#include "sheet/XlsxBook.h"

namespace {

bool IsCompoundDocument(const std::string& bytes) {
    static constexpr unsigned char kMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
}

}  // namespace

void WriteBackXls(const std::string& path, const XlsBook::Edits& edits) {
    const std::string converter = FindSpreadsheetConverter();
    if (converter.empty()) throw WorkbookError(WorkbookError::kNoConverter);
    ScratchFolder scratch;
    const std::string xlsx = ConvertBook(converter, scratch, path, "xlsx");
    if (xlsx.empty()) throw WorkbookError(WorkbookError::kConversionFailed);
    std::unique_ptr<XlsxBook> book = XlsxBook::Open(xlsx);
    for (const auto& [cell, text] : edits) {
        const auto& [sheet, row, column] = cell;
        if (!book->SetCell(sheet, row, column, text)) {
            throw WorkbookError(WorkbookError::kConversionFailed);
        }
    }
    // The converter works from the file on disk, so the cells must be saved before the way back.
    book->Save();
    const std::string xls = ConvertBook(converter, scratch, xlsx, "xls");
    const std::optional<std::string> bytes = xls.empty() ? std::nullopt : vq::ReadWholeFile(xls);
    if (!bytes || !IsCompoundDocument(*bytes)) {
        throw WorkbookError(WorkbookError::kConversionFailed);
    }
    if (!vq::WriteFileAtomically(path, *bytes)) throw WorkbookError(WorkbookError::kWriteFailed);
}
