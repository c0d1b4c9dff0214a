#pragma once

// Writing an .xlsx book with its written cells: a new archive is built from the old one, the
// sheet parts streamed through XlsxSheetRewriter (those with written cells, and those holding
// formulas, whose stored results go), the workbook part marked for a full recalculation on
// loading, the calculation chain left out (an office program builds it again; it would name
// formulas that written cells replaced), and every other part copied as it was. The new book
// replaces the file through the atomic writer.

#include <map>
#include <string>
#include <vector>

#include "sheet/XlsxSheetRewriter.h"

class XlsxArchive;

struct XlsxBookParts {
    std::string workbook;               // the workbook part
    std::vector<std::string> sheets;    // every worksheet part
    std::string calcChain;              // the calculation chain part; empty without one
    std::string workbookRelationships;  // the workbook part's relationships
};

// Written cells by sheet part.
using XlsxEdits = std::map<std::string, XlsxSheetRewriter::Cells>;

// Throws WorkbookError when a part cannot be read or the file cannot be written.
void WriteXlsxBook(const XlsxArchive& archive, const XlsxBookParts& parts, const XlsxEdits& edits,
                   const std::string& path);
