/*
 * Hands the input bytes, saved as in.stl, to ReadFile and then ReadBounds of one mesh.
 */
#include "geometry/KvStlMesh.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = vqfuzz::WriteInput(data, size, "in.stl");
    KvStlMesh mesh;
    mesh.ReadFile(path);
    KvStlBox box;
    mesh.ReadBounds(path, box);
    return 0;
}
