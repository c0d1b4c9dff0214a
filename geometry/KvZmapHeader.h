#pragma once

// The 1024-byte head of a Z-map (.zmp) file and the header of every KvZmap2 in memory.
// All fields are little-endian in the file. The two array fields (bytes 64..79) and the
// allocated-cell count (bytes 84..87) hold no data in a file: they are written as zero and
// never taken from a file, since the arrays live apart from the header in memory.

#include <array>
#include <cstddef>
#include <cstdint>

struct KvZmapHeader {
    static constexpr std::size_t kSize = 1024;
    static constexpr std::int32_t kFormatId = 2000;
    static constexpr std::size_t kMaterialNameBytes = 64;

    std::int32_t formatId = kFormatId;                    // 0
    std::int32_t headerSize = kSize;                      // 4
    std::int32_t mapKind = 0;                             // 8: 2 for a comparison map
    std::int32_t displayPolygonCount = 0;                 // 12
    std::int32_t nx = 0;                                  // 16: columns along X
    std::int32_t ny = 0;                                  // 20: rows along Y
    float pitchX = 0.0f;                                  // 24
    float pitchY = 0.0f;                                  // 28
    float originX = 0.0f;                                 // 32: centre of cell (0, 0)
    float originY = 0.0f;                                 // 36
    float baseZ = 0.0f;                                   // 40: bottom of the stock
    float minZ = 0.0f;                                    // 44
    float maxZ = 0.0f;                                    // 48: top of the material
    std::int32_t gridFileWord = 0;                        // 52: word 13 of a RUZ header
    std::array<std::uint8_t, 8> reserved56{};             // 56
    std::int32_t defaultCode = 0;                         // 80
    std::int32_t displayOption = 0;                       // 88
    std::array<std::uint8_t, 36> reserved92{};            // 92
    std::array<char, 128> text1{};                        // 128: NUL-terminated, carried unchanged
    std::array<char, 256> text2{};                        // 256: NUL-terminated, carried unchanged
    std::array<char, kMaterialNameBytes> materialName{};  // 512: at most 32 characters
    std::array<float, 6> materialCoefs{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};  // 576
    std::array<std::uint8_t, 8> reserved600{};                               // 600
    std::int32_t turnOverAxis = 0;                // 608: 0, or 1 / 2 after turning over
    float pivotX = 0.0f;                          // 612
    float pivotY = 0.0f;                          // 616
    float pivotZ = 0.0f;                          // 620
    std::array<std::uint8_t, 400> reserved624{};  // 624

    using Bytes = std::array<std::uint8_t, kSize>;

    // The file image of the header.
    Bytes ToBytes() const;
    // The header held in a file image; the array fields and the allocated count are ignored.
    static KvZmapHeader FromBytes(const Bytes& bytes);

    // nx * ny in 64 bits, 0 when either is not positive.
    std::int64_t CellCount() const;

    bool operator==(const KvZmapHeader&) const = default;
};
