// A Z-map file, read and then taken through what the program does with a work or product map:
// its heights and box, the display mesh, the steep-wall marks, the hole filling, turning over,
// and a save that must read back the same map. A map that is read holds only finite numbers.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "geometry/KvZmap2.h"
#include "geometry/KvZmapPolygon.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

bool SameMap(const KvZmap2& a, const KvZmap2& b) {
    const auto bytesA = a.Header().ToBytes();
    const auto bytesB = b.Header().ToBytes();
    return bytesA == bytesB && a.Heights().size() == b.Heights().size() &&
           std::memcmp(a.Heights().data(), b.Heights().data(), a.Heights().size_bytes()) == 0 &&
           std::memcmp(a.Codes().data(), b.Codes().data(), a.Codes().size_bytes()) == 0;
}

bool AllFinite(const KvZmap2& map) {
    const KvZmapHeader& h = map.Header();
    const auto heights = map.Heights();
    return std::isfinite(h.originX) && std::isfinite(h.originY) && std::isfinite(h.baseZ) &&
           std::all_of(heights.begin(), heights.end(), [](float z) { return std::isfinite(z); });
}

void UseMap(KvZmap2& map) {
    map.UpdateMinMax();
    map.ValidateMaterial();
    float height = 0;
    std::uint16_t code = 0;
    const KvZmapHeader& h = map.Header();
    map.GetHeightAt(h.originX + h.pitchX * 0.5f, h.originY + h.pitchY * 0.5f, height, code);
    KvZmapPolygon mesh(map);
    mesh.BuildMesh({}, false);
    mesh.BuildCompareMesh(map, 0, false, 0.01, {});
    map.MarkSteepWalls(45.0, 0.5);
    map.FillHoles();
    map.TurnOver();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KvZmap2 map;
    if (map.Load(vqfuzz::WriteInput(data, size, "in.zmp")) != 1) return 0;
    if (!AllFinite(map)) std::abort();
    // What was read is written as it was: the saved file reads back the same map.
    const std::string copy = vqfuzz::ScratchFile("copy.zmp");
    KvZmap2 again;
    if (map.Save(copy) != 1 || again.Load(copy) != 1 || !SameMap(map, again)) std::abort();
    UseMap(map);
    return 0;
}
