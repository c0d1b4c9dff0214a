#pragma once

// Little-endian fields of the binary files of the geometry core. The cell arrays are read and
// written in bulk, which relies on the host storing numbers little-endian like the files.

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the geometry files are read and written in bulk as little-endian arrays");

namespace vq {

template <typename T>
inline void PutLe(std::uint8_t* at, T value) {
    static_assert(sizeof(T) == 4);
    std::memcpy(at, &value, sizeof value);
}

template <typename T>
inline T GetLe(const std::uint8_t* at) {
    static_assert(sizeof(T) == 4);
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace vq
