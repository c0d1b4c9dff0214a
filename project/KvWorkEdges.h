#pragma once

// The edges drawn over a shaded Z-map display mesh, so that steps, walls and the stock's outline
// read at a glance whatever the light: the edges where two faces meet at a crease, the edges
// only one face has (the rim of a mesh without base faces) and the edges of three faces or more.
// A vertex is a cell with its lower flag, as the items name it; faces without area add nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "project/KvWorkData.h"

// Faces whose normals lie further apart than this meet at a crease. The items of a mesh do not
// all turn the same way, so a face and its flipped neighbour count as parallel.
inline constexpr double kWorkCreaseDegrees = 30.0;

// Where the vertex of a cell lies as drawn (lower: at the base, or on the second map).
using KvVertexAt = std::function<std::array<float, 3>(std::int32_t cell, bool lower)>;

// The normal a quad is lit with: the mean of its two triangles' (0, 1, 2) and (0, 2, 3), or the
// second's alone where they cancel out.
std::array<float, 3> CalcQuadNormalF(const std::array<std::array<float, 3>, 4>& p);

// The edges of the items to draw, two points each.
std::vector<std::array<float, 3>> FindWorkEdges(std::span<const KvWorkItem> items,
                                                const KvVertexAt& at);

// The same, keeping its tables for the next mesh: the work display is built again after every
// calculation, and a mesh has millions of sides.
class KvWorkEdgeFinder {
public:
    // normals[i] is the normal item i is lit with (CalcQuadNormalF or CalcTriangleNormalF of its
    // points as drawn). The edges stay valid until the next call.
    std::span<const std::array<float, 3>> Find(std::span<const KvWorkItem> items,
                                               std::span<const std::array<float, 3>> normals,
                                               const KvVertexAt& at);

private:
    // One side of an item: its two vertices (each a cell and its lower flag), the smaller first.
    struct Side {
        std::uint32_t a;
        std::uint32_t b;
        std::uint32_t item;
    };
    std::vector<Side> sides_;
    std::vector<Side> byVertex_;
    std::vector<std::uint32_t> first_;
    std::vector<std::uint32_t> next_;
    std::vector<std::array<float, 3>> lines_;
};
