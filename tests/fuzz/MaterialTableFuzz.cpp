// The material table (Varnquil.mtr) read, looked up and merged into a table, and the material
// conversion table (Varnquil.mtb) read and asked, from the same bytes.

#include "foundation/KvMaterialConvTable.h"
#include "foundation/KvMaterialTable.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vqfuzz::QuietContext quiet;
    const std::string path = vqfuzz::WriteInput(data, size, "in.mtr");
    KvMaterialTable table;
    if (table.LoadFile(path) == 1 && table.Count() > 0) {
        table.FindRatios(table.Entries().front().name);
        table.AddFile(path);
    }
    const KvMaterialConvTable conversion(path);
    conversion.Convert("S50C");
    return 0;
}
