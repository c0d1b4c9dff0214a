#pragma once

// What the book fuzz targets share: a book from outside opened through the spreadsheet wrapper,
// the first cells of its first sheets read, cells written and the book saved, as Sheetreader
// and Sheetwriter do. The search path is emptied first, so that no spreadsheet converter is
// ever started: a formula without a result is refused instead of recalculated.

#include <cstdlib>
#include <string>

#include "sheet/KvExcelBook.h"
#include "sheet/WorkbookError.h"

namespace vqfuzz {

inline void ExerciseBook(const std::string& path) {
    static const bool noConverter = ::setenv("PATH", "", 1) == 0;
    (void)noConverter;
    KvExcelBook book;
    book.StartExcel();
    if (!book.OpenBook(path)) return;
    try {
        std::string text;
        for (int sheet = 1; sheet <= 3 && book.SelectSheet(sheet); ++sheet) {
            for (int row = 1; row <= 16; ++row) {
                for (int column = 1; column <= 8; ++column) book.ReadCell(column, row, text, 64);
            }
        }
        if (book.SelectSheet(1)) {
            book.WriteCell(3, 2, "12.5");
            book.WriteCell(2, 40, "'0:05:30");
            book.WriteCell(30, 1, "加工");
        }
    } catch (const WorkbookError&) {
        return;
    }
    book.Save();
}

}  // namespace vqfuzz
