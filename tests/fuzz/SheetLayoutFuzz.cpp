#include <cstdlib>

#include "sheet/KvSheetLayout.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// A cell code is -1 or a column and a row of at most two digits, fixed or not.
bool IsCellCode(int code) {
    const int plain = code >= KvSheetLayout::kFixedCell ? code - KvSheetLayout::kFixedCell : code;
    return code == -1 || (plain >= 0 && plain % KvSheetLayout::kRowStep <= 701 &&
                          plain / KvSheetLayout::kRowStep <= 98);
}

}  // namespace

// The Sheetreader parameter file: its layouts' cell references stay cell codes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vqfuzz::QuietContext quiet;
    KvSheetParams params;
    params.ReadFile(vqfuzz::WriteInput(data, size, "Sheetreader.prm"));
    for (const KvSheetLayout& layout : params.layouts) {
        for (int code : {layout.no, layout.name, layout.tool, layout.toolA, layout.toolB,
                         layout.prj, layout.work, layout.homeX, layout.homeY, layout.homeZ}) {
            if (!IsCellCode(code)) std::abort();
        }
    }
    return 0;
}
