#include <cstdlib>

#include "blankmaker/BlankmakerMessages.h"
#include "blankmaker/KvBlankParam.h"
#include "geometry/KvZmap2.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Grids are built only up to this many cells, so that every input stays quick; the checks and
// the message see every grid.
constexpr double kMaxBuiltCells = 1 << 16;

}  // namespace

// A parameter file as Blankmaker reads it: the keys, the checks, the message of a stock that
// can be made and, for small grids, the stock itself. Nothing is saved: WORK-NAME comes from the
// input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static vqfuzz::QuietContext quiet;
    KvBlankParam param;
    const std::string input = vqfuzz::WriteInput(data, size, "block.prm");
    param.LoadFile(input);
    // A failed check is told with the key and value that failed it.
    if (const int status = param.Check(); status != KvBlankParam::kWritten) {
        if (FailedStockText(param, status, input).find("\n\n") != std::string::npos) std::abort();
        return 0;
    }
    // Extents too small are refused before the grid is counted.
    const KvBlankParam::Extents e = param.GetExtents();
    if (!(e.x >= KvBlankParam::kMinExtent && e.y >= KvBlankParam::kMinExtent &&
          e.z >= KvBlankParam::kMinExtent)) {
        return 0;
    }
    CreatedText(param);
    const KvBlankParam::Cells cells = param.CellCounts();
    if (static_cast<double>(cells.nx) * cells.ny > kMaxBuiltCells) return 0;
    KvZmap2 map;
    if (param.BuildStock(map) != KvBlankParam::kWritten) return 0;
    // Every cell is the stock's top or its bottom.
    const KvZmapHeader& header = map.Header();
    for (float z : map.Heights()) {
        if (z != header.maxZ && z != header.minZ) std::abort();
    }
    return 0;
}
