#pragma once

// Writing cells into an .xls workbook. The binary format is not written by the suite itself:
// the spreadsheet converter turns the book into an .xlsx book in a private folder, the cells
// are written there, and the converter turns it back into .xls (recalculating its formulas on
// the way), which then replaces the original file atomically. Without the converter the book is
// left as it was and the error says why.

#include "sheet/XlsBook.h"

// Writes the edits into the .xls book at path; throws WorkbookError.
void WriteBackXls(const std::string& path, const XlsBook::Edits& edits);
