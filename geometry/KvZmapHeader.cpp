/*
 * Turns the header into its 1024-byte file image and back, field by field at fixed offsets, so
 * neither the compiler's padding of the struct nor the host's byte order reaches the file. ToBytes
 * and FromBytes are mirror images: an offset or width changed in one must change in the other.
 * Nothing is validated on the way in, so dimensions and identifiers arrive exactly as the bytes
 * give them.
 */
#include "geometry/KvZmapHeader.h"

#include "geometry/ByteOrder.h"

namespace {

// Copies raw memory with no byte-order conversion, so it suits arrays of single-byte elements; the
// float coefficients go through PutLe one by one instead.
template <typename Array>
void PutArray(std::uint8_t* at, const Array& array) {
    std::memcpy(at, array.data(), sizeof(typename Array::value_type) * array.size());
}

template <typename Array>
void GetArray(const std::uint8_t* at, Array& array) {
    std::memcpy(array.data(), at, sizeof(typename Array::value_type) * array.size());
}

}  // namespace

KvZmapHeader::Bytes KvZmapHeader::ToBytes() const {
    using vq::PutLe;
    // The braces zero the whole image, and that alone fills the gaps at 64..79 and 84..87, which
    // no line below writes.
    Bytes b{};
    std::uint8_t* p = b.data();
    PutLe(p + 0, formatId);
    PutLe(p + 4, headerSize);
    PutLe(p + 8, mapKind);
    PutLe(p + 12, displayPolygonCount);
    PutLe(p + 16, nx);
    PutLe(p + 20, ny);
    PutLe(p + 24, pitchX);
    PutLe(p + 28, pitchY);
    PutLe(p + 32, originX);
    PutLe(p + 36, originY);
    PutLe(p + 40, baseZ);
    PutLe(p + 44, minZ);
    PutLe(p + 48, maxZ);
    PutLe(p + 52, gridFileWord);
    PutArray(p + 56, reserved56);
    PutLe(p + 80, defaultCode);
    PutLe(p + 88, displayOption);
    PutArray(p + 92, reserved92);
    PutArray(p + 128, text1);
    PutArray(p + 256, text2);
    PutArray(p + 512, materialName);
    // Six floats of four bytes occupy 576..599, ending where reserved600 begins.
    for (std::size_t i = 0; i < materialCoefs.size(); ++i) PutLe(p + 576 + 4 * i, materialCoefs[i]);
    PutArray(p + 600, reserved600);
    PutLe(p + 608, turnOverAxis);
    PutLe(p + 612, pivotX);
    PutLe(p + 616, pivotY);
    PutLe(p + 620, pivotZ);
    PutArray(p + 624, reserved624);
    return b;
}

KvZmapHeader KvZmapHeader::FromBytes(const Bytes& bytes) {
    using vq::GetLe;
    const std::uint8_t* p = bytes.data();
    KvZmapHeader h;
    h.formatId = GetLe<std::int32_t>(p + 0);
    h.headerSize = GetLe<std::int32_t>(p + 4);
    h.mapKind = GetLe<std::int32_t>(p + 8);
    h.displayPolygonCount = GetLe<std::int32_t>(p + 12);
    h.nx = GetLe<std::int32_t>(p + 16);
    h.ny = GetLe<std::int32_t>(p + 20);
    h.pitchX = GetLe<float>(p + 24);
    h.pitchY = GetLe<float>(p + 28);
    h.originX = GetLe<float>(p + 32);
    h.originY = GetLe<float>(p + 36);
    h.baseZ = GetLe<float>(p + 40);
    h.minZ = GetLe<float>(p + 44);
    h.maxZ = GetLe<float>(p + 48);
    h.gridFileWord = GetLe<std::int32_t>(p + 52);
    GetArray(p + 56, h.reserved56);
    h.defaultCode = GetLe<std::int32_t>(p + 80);
    h.displayOption = GetLe<std::int32_t>(p + 88);
    GetArray(p + 92, h.reserved92);
    GetArray(p + 128, h.text1);
    GetArray(p + 256, h.text2);
    GetArray(p + 512, h.materialName);
    for (std::size_t i = 0; i < h.materialCoefs.size(); ++i) {
        h.materialCoefs[i] = GetLe<float>(p + 576 + 4 * i);
    }
    GetArray(p + 600, h.reserved600);
    h.turnOverAxis = GetLe<std::int32_t>(p + 608);
    h.pivotX = GetLe<float>(p + 612);
    h.pivotY = GetLe<float>(p + 616);
    h.pivotZ = GetLe<float>(p + 620);
    GetArray(p + 624, h.reserved624);
    return h;
}

std::int64_t KvZmapHeader::CellCount() const {
    if (nx <= 0 || ny <= 0) return 0;
    // One factor is widened before multiplying: 50000 by 50000 is 2500000000, which would overflow
    // 32 bits.
    return std::int64_t{nx} * ny;
}
