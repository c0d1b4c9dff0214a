#pragma once

// The byte order of the package and of the ELF files the installer reads: little-endian,
// whatever the machine's own order is.

#include <cstdint>
#include <string>

namespace vqsetup {

inline std::uint32_t ReadLe32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline std::uint64_t ReadLe64(const unsigned char* p) {
    return static_cast<std::uint64_t>(ReadLe32(p)) | static_cast<std::uint64_t>(ReadLe32(p + 4))
                                                         << 32;
}

inline std::int32_t ReadLeInt32(const unsigned char* p) {
    return static_cast<std::int32_t>(ReadLe32(p));
}

inline void AppendLe32(std::string& out, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

}  // namespace vqsetup
