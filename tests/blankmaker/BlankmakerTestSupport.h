#pragma once

// What the Blankmaker tests share: text files written as the suite's files are (CP932, CRLF),
// RUZ grid files built from a description, and reading a map back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "geometry/KvZmap2.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"

namespace vqtest {

// Writes UTF-8 text with "\n" line ends as CP932 with CRLF.
inline void WriteTextFile(const std::string& path, const std::string& utf8) {
    std::string crlf;
    for (char c : utf8) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    ASSERT_TRUE(vq::WriteFileAtomically(path, vq::Utf8ToCp932(crlf).value()));
}

// A RUZ grid: the header words, then a height and a class byte per cell from the functions.
struct RuzGrid {
    std::int32_t nx = 1;
    std::int32_t ny = 1;
    float pitchX = 1.0f;
    float pitchY = 1.0f;
    float originX = 0.0f;
    float originY = 0.0f;
    float baseZ = 0.0f;
    float minZ = 0.0f;
    float maxZ = 10.0f;
    std::function<float(int ix, int iy)> height = [](int, int) { return 5.0f; };
    std::function<std::uint8_t(int ix, int iy)> cellClass = [](int, int) { return 1; };

    // The file; with cells false only its header.
    std::string Bytes(bool cells = true) const {
        std::string bytes(1024, '\0');
        auto put = [&bytes](int word, auto value) {
            std::memcpy(bytes.data() + 4 * word, &value, 4);
        };
        put(2, nx);
        put(3, ny);
        put(4, pitchX);
        put(5, pitchY);
        put(6, originX);
        put(7, originY);
        put(8, baseZ);
        put(9, minZ);
        put(10, maxZ);
        put(13, std::int32_t{77});  // a word the main program's reader keeps
        if (!cells) return bytes;
        for (int iy = 0; iy < ny; ++iy) {
            for (int ix = 0; ix < nx; ++ix) {
                const float h = height(ix, iy);
                bytes.append(reinterpret_cast<const char*>(&h), 4);
            }
        }
        for (int iy = 0; iy < ny; ++iy) {
            for (int ix = 0; ix < nx; ++ix) bytes += static_cast<char>(cellClass(ix, iy));
        }
        return bytes;
    }

    void Write(const std::string& path) const {
        ASSERT_TRUE(vq::WriteFileAtomically(path, Bytes()));
    }
};

// The map of a .zmp file; a map without grid when it does not load.
inline std::unique_ptr<KvZmap2> LoadMap(const std::string& path) {
    auto map = std::make_unique<KvZmap2>();
    map->Load(path);
    return map;
}

}  // namespace vqtest
