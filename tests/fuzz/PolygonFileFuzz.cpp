// A polygon file, read and then pressed into a small stock as the cutting kernel presses the
// triangles of a swept tool: whatever the records hold, the kernel must stay inside the map.

#include "geometry/KvPolFile.h"
#include "geometry/KvZmap2.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KvPolFile table;
    if (table.LoadFile(vqfuzz::WriteInput(data, size, "in.pol")) != 1) return 0;
    double box[6];
    table.GetBounds(box);
    KvZmap2 stock;
    if (stock.CreateBox(1, 4.0f, 4.0f, 2.0f, 0.5f, 0, 0, 0, 0) != 1) return 0;
    float depth = 0;
    std::uint32_t flags = 0;
    std::int32_t contact = 0;
    std::int32_t hard = 0;
    stock.CutTriangles(table, 0, 0, 0.01f, &depth, &flags, nullptr, &contact, &hard);
    stock.CutTriangles(table, 2, 1, 0.01f, &depth, &flags, nullptr, &contact, &hard);
    table.GrowAll(0.1f);
    return 0;
}
