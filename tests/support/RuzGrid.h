#pragma once

// The bytes of a RUZ grid file of 4 x 2 cells on a 0.5 mm pitch, every cell at height 5.

#include <cstdint>
#include <cstring>
#include <string>

namespace vqtest {

inline std::string RuzGrid() {
    std::string bytes(1024 + 5 * 8, '\0');
    const auto put = [&bytes](std::size_t at, auto value) {
        std::memcpy(bytes.data() + at, &value, sizeof value);
    };
    put(8, std::int32_t{4});
    put(12, std::int32_t{2});
    put(16, 0.5f);
    put(20, 0.5f);
    put(28, 4.0f);
    put(32, 1.0f);
    put(36, 1.0f);
    put(40, 5.0f);
    for (std::size_t k = 0; k < 8; ++k) put(1024 + 4 * k, 5.0f);
    return bytes;
}

}  // namespace vqtest
