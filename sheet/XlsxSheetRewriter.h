#pragma once

// A sheet part of an .xlsx book written anew as a stream: the original part is scanned in
// chunks and copied byte for byte as it goes, except where the written cells go in (a cell that
// was there keeps its style and other attributes; new rows and cells go in their order), the
// used-range note, which is widened, and the stored result of every formula, which is dropped so
// that no office program shows a value from before the change. The output is pulled in pieces,
// so a large part never lies in memory whole.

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

    struct Splice;

private:
    std::unique_ptr<Splice> splice_;
};

// True when the part holds a formula element (a quick scan of the bytes, no parse). Throws
// WorkbookError when the part cannot be read.
bool PartHasFormulas(const XlsxArchive& archive, const std::string& part);
