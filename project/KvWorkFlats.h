#pragma once

// The flat quads of a Z-map display mesh joined into larger faces for drawing. A machined work
// is mostly level ground (the stock's top, pocket floors, the base under it all), one quad a
// block, and a software renderer spends its time on the number of faces, not on their size.
//
// Quads join where they lie on one level with the same normal and material, side by side on the
// grid of blocks the mesh was built on. A joined face is drawn as a fan from its centre to every
// grid point of its rim, so that each of its sides ends where the sides of the faces beside it
// end: no corner of a neighbour lies inside one of its sides, and no pixel falls between them.
// A face whose rim costs as many triangles as its quads (one block across, or two by two) stays
// as its quads.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "project/KvWorkData.h"

class KvFlatJoiner {
public:
    // A joined face: the blocks x0 <= X < x1, y0 <= Y < y1 of the grid, in grid indices (see
    // GridX and GridY), its corners on the base or on the second map (lower), lit with the
    // normal of its quads and in their material.
    struct Face {
        std::int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        bool lower = false;
        std::uint32_t item = 0;  // one of its quads, for the normal and the material
    };

    // What one item of the mesh is to the joiner.
    struct Quad {
        // The height all its corners share as drawn, where it is a quad of one block whose
        // normal points straight up or down (see Flat); NaN where it is not (it never joins).
        float level = 0;
        // Its material among those of the mesh; below 0 where it has none of its own (it never
        // joins).
        std::int32_t material = -1;
        // Its block: columns x0 < x1, rows y0 < y1 of the map.
        std::array<std::int32_t, 4> block{};
        // On the top or on the lower vertices, facing up or down (0 to 3).
        std::uint8_t layer = 0;
    };

    // The item as a flat quad, from the columns x, rows y and heights z of its corners as drawn
    // and its normal: NaN as its level where it is not one.
    static Quad Flat(const KvWorkItem& item, const std::array<std::int32_t, 4>& x,
                     const std::array<std::int32_t, 4>& y, const std::array<float, 4>& z,
                     const std::array<float, 3>& normal);

    // Joins the flat quads of a mesh's items (quads[i] for item i, see Flat) of a map nx by ny
    // cells. normals[i] is item i's normal as it is lit.
    void Join(std::span<const Quad> quads, std::span<const std::array<float, 3>> normals,
              std::int32_t nx, std::int32_t ny);

    std::span<const Face> Faces() const { return faces_; }
    // 1 for each item drawn as part of a joined face.
    std::span<const std::uint8_t> Joined() const { return joined_; }
    // The map column and row of each grid line.
    std::span<const std::int32_t> GridX() const { return gridX_; }
    std::span<const std::int32_t> GridY() const { return gridY_; }
    // The map cell at grid point (X, Y).
    std::int32_t Cell(std::int32_t gx, std::int32_t gy, std::int32_t nx) const {
        return gridX_[static_cast<std::size_t>(gx)] + gridY_[static_cast<std::size_t>(gy)] * nx;
    }

private:
    std::vector<Face> faces_;
    std::vector<std::uint8_t> joined_;
    std::vector<std::int32_t> gridX_, gridY_;
    // Map column or row -> grid index (-1: no grid line there).
    std::vector<std::int32_t> rankX_, rankY_;
    // The quad in each block of the grid, column by column, one layer at a time, with what its
    // neighbours must match to join it.
    struct Block {
        std::uint32_t item = ~0u;  // none
        std::int32_t material = 0;
        float level = 0;
        std::array<float, 3> normal{};
    };
    std::vector<Block> blocks_;
};
