#pragma once

// Writing cells into an .xls workbook. The binary format is not written by the suite itself:
// the spreadsheet converter soffice turns the book into an .xlsx book in a temporary folder,
// the cells are written there, and the converter turns it back into .xls, which then replaces
// the original file (atomically). Without the converter the book is left as it was and the
// error says why.

#include <string>

#include "sheet/XlsBook.h"

inline constexpr const char* kNoConverterText =
    "The spreadsheet converter soffice is not installed: results cannot be written into an .xls "
    "workbook (save it as .xlsx, or install soffice).";

// Milliseconds one conversion may take.
inline constexpr int kXlsConversionTimeoutMs = 180000;

// The converter's path: the first executable "soffice" on the search path; empty when there is
// none.
std::string FindSpreadsheetConverter();

// Writes the edits into the .xls book at path; false with the reason in error.
bool WriteBackXls(const std::string& path, const XlsBook::Edits& edits, std::string& error);
