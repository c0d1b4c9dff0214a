#pragma once

// A sheet part of an .xlsx book written anew as a stream: the original part is parsed in
// chunks and written out again as it goes, with the written cells put in (a cell that was there
// keeps its style and other attributes; new rows and cells go in their order), the used-range
// note widened, and the stored result of every formula dropped, so that no office program shows
// a value from before the change. The output is pulled in pieces, so a large part never lies in
// memory whole.

#include <map>
#include <memory>
#include <string>

#include "sheet/CellDisplay.h"

class XlsxArchive;

class XlsxSheetRewriter {
public:
    // Written cells of the sheet by row, then column.
    using Cells = std::map<int, std::map<int, CellValue>>;

    XlsxSheetRewriter(const XlsxArchive& archive, const std::string& part, const Cells& cells);
    ~XlsxSheetRewriter();

    // Up to size bytes of the new part; 0 at its end. Throws WorkbookError when the original
    // part is broken or past a limit, or has no place for the written cells.
    std::size_t Read(char* buffer, std::size_t size);

    struct Echo;

private:
    std::unique_ptr<Echo> echo_;
};

// True when the part holds a formula element (a quick scan of the bytes, no parse). Throws
// WorkbookError when the part cannot be read.
bool PartHasFormulas(const XlsxArchive& archive, const std::string& part);
