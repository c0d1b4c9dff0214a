/*
 * Builds a box as twelve triangles and writes them as text or as binary. Both writers walk the
 * same facet list, so their files hold the same triangles in the same order, with binary
 * coordinates narrowed to float. Facing outwards depends on lo lying below hi on each axis, which
 * is not checked.
 */
#pragma once

// Axis-aligned boxes as STL files, in both forms of the format, facing outwards.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/FileIo.h"
#include "platform/NumberText.h"

namespace vqtest {

using StlPoint = std::array<double, 3>;

struct StlFacet {
    StlPoint normal;
    std::array<StlPoint, 3> vertices;
};

// The twelve facets of the box from lo to hi.
inline std::array<StlFacet, 12> BoxFacets(const StlPoint& lo, const StlPoint& hi) {
    // Bits 0, 1 and 2 choose hi over lo for x, y and z: corner 5 (binary 101) is hi x, lo y, hi z.
    auto corner = [&](int i) -> StlPoint {
        return {(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]};
    };
    // Each side as four corners counter-clockwise seen from outside, with its normal.
    struct Side {
        std::array<int, 4> c;
        StlPoint n;
    };
    // The corner order must agree with the normal: 0, 2, 3 runs along +y then +x, whose cross
    // product points to -z.
    const Side sides[6] = {{{0, 2, 3, 1}, {0, 0, -1}}, {{4, 5, 7, 6}, {0, 0, 1}},
                           {{0, 1, 5, 4}, {0, -1, 0}}, {{2, 6, 7, 3}, {0, 1, 0}},
                           {{0, 4, 6, 2}, {-1, 0, 0}}, {{1, 3, 7, 5}, {1, 0, 0}}};
    std::array<StlFacet, 12> facets{};
    for (int s = 0; s < 6; ++s) {
        const Side& side = sides[s];
        // Splits the side along its diagonal from c[0] to c[2]; both halves keep the winding.
        facets[2 * s] = {side.n, {corner(side.c[0]), corner(side.c[1]), corner(side.c[2])}};
        facets[2 * s + 1] = {side.n, {corner(side.c[0]), corner(side.c[2]), corner(side.c[3])}};
    }
    return facets;
}

inline bool WriteAsciiStlBox(const std::string& path, const StlPoint& lo, const StlPoint& hi) {
    std::string text = "solid box\n";
    auto xyz = [](const StlPoint& p) {
        return vq::FormatExponent(p[0]) + " " + vq::FormatExponent(p[1]) + " " +
               vq::FormatExponent(p[2]);
    };
    for (const StlFacet& f : BoxFacets(lo, hi)) {
        text += "facet normal " + xyz(f.normal) + "\nouter loop\n";
        for (const StlPoint& v : f.vertices) text += "vertex " + xyz(v) + "\n";
        text += "endloop\nendfacet\n";
    }
    return vq::WriteFileAtomically(path, text + "endsolid box\n");
}

inline bool WriteBinaryStlBox(const std::string& path, const StlPoint& lo, const StlPoint& hi) {
    // The 80-byte header is blank because readers may take a leading "solid" for the text form.
    std::string bytes(80, ' ');
    // The argument's type sets how many bytes are written, so the casts below fix the layout.
    auto put = [&bytes](auto value) {
        char raw[sizeof value];
        std::memcpy(raw, &value, sizeof value);
        bytes.append(raw, sizeof value);
    };
    put(std::uint32_t{12});
    for (const StlFacet& f : BoxFacets(lo, hi)) {
        for (double c : f.normal) put(static_cast<float>(c));
        for (const StlPoint& v : f.vertices) {
            for (double c : v) put(static_cast<float>(c));
        }
        // The attribute count ends each 50-byte facet, making the file 84 + 12 * 50 = 684 bytes.
        put(std::uint16_t{0});
    }
    return vq::WriteFileAtomically(path, bytes);
}

}  // namespace vqtest
