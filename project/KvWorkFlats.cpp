#include "project/KvWorkFlats.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A block of the grid with no flat quad in it, and one whose quad is spoken for (already in a
// face, or shared by two quads of the layer, which then both stay as they are).
constexpr std::uint32_t kEmpty = ~0u;
constexpr std::uint32_t kTaken = ~0u - 1;

// The layers a block may hold a flat quad in: on the top or on the lower vertices, facing up or
// down.
constexpr int kLayers = 4;

}  // namespace

KvFlatJoiner::Quad KvFlatJoiner::Flat(const KvWorkItem& item, const std::array<std::int32_t, 4>& x,
                                      const std::array<std::int32_t, 4>& y,
                                      const std::array<float, 4>& z,
                                      const std::array<float, 3>& normal) {
    Quad quad;
    quad.level = std::numeric_limits<float>::quiet_NaN();
    if (!item.quad || normal[0] != 0 || normal[1] != 0 || normal[2] == 0) return quad;
    for (std::size_t k = 1; k < 4; ++k) {
        if (item.lower[k] != item.lower[0] || z[k] != z[0]) return quad;
    }
    const auto [xLow, xHigh] = std::minmax_element(x.begin(), x.end());
    const auto [yLow, yHigh] = std::minmax_element(y.begin(), y.end());
    const std::array<std::int32_t, 4> block{*xLow, *xHigh, *yLow, *yHigh};
    if (block[0] == block[1] || block[2] == block[3]) return quad;
    // Each corner of the block once: every corner on the block's sides, and no two the same.
    int seen = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const bool right = x[k] == block[1];
        const bool top = y[k] == block[3];
        if ((!right && x[k] != block[0]) || (!top && y[k] != block[2])) return quad;
        seen |= 1 << ((right ? 1 : 0) + (top ? 2 : 0));
    }
    if (seen != 15) return quad;
    quad.level = z[0];
    quad.block = block;
    quad.layer = static_cast<std::uint8_t>((item.lower[0] ? 2 : 0) + (normal[2] > 0 ? 1 : 0));
    return quad;
}

void KvFlatJoiner::Join(std::span<const Quad> quads, std::span<const std::array<float, 3>> normals,
                        std::int32_t nx, std::int32_t ny) {
    faces_.clear();
    gridX_.clear();
    gridY_.clear();
    joined_.assign(quads.size(), 0);
    if (nx <= 0 || ny <= 0) return;
    // A flat quad with a material of its own, whose block lies on the map.
    const auto joinable = [nx, ny](const Quad& quad) {
        const std::array<std::int32_t, 4>& block = quad.block;
        return !std::isnan(quad.level) && quad.material >= 0 && block[0] >= 0 && block[1] < nx &&
               block[2] >= 0 && block[3] < ny;
    };

    // The grid lines are the sides of the flat quads' blocks.
    rankX_.assign(static_cast<std::size_t>(nx), -1);
    rankY_.assign(static_cast<std::size_t>(ny), -1);
    std::array<bool, kLayers> layers{};
    for (const Quad& quad : quads) {
        if (!joinable(quad)) continue;
        const std::array<std::int32_t, 4>& block = quad.block;
        layers[quad.layer] = true;
        rankX_[static_cast<std::size_t>(block[0])] = rankX_[static_cast<std::size_t>(block[1])] = 0;
        rankY_[static_cast<std::size_t>(block[2])] = rankY_[static_cast<std::size_t>(block[3])] = 0;
    }
    if (std::find(layers.begin(), layers.end(), true) == layers.end()) return;
    for (std::int32_t x = 0; x < nx; ++x) {
        std::int32_t& rank = rankX_[static_cast<std::size_t>(x)];
        if (rank < 0) continue;
        rank = static_cast<std::int32_t>(gridX_.size());
        gridX_.push_back(x);
    }
    for (std::int32_t y = 0; y < ny; ++y) {
        std::int32_t& rank = rankY_[static_cast<std::size_t>(y)];
        if (rank < 0) continue;
        rank = static_cast<std::int32_t>(gridY_.size());
        gridY_.push_back(y);
    }
    const auto across = static_cast<std::size_t>(gridX_.size() - 1);
    const auto down = static_cast<std::size_t>(gridY_.size() - 1);

    // Column by column, as the mesh's items come, a grid for each layer that has quads: each
    // block holds its quad with what a neighbour must match, so that the walk below reads the
    // grid in its order.
    const std::size_t cells = across * down;
    std::array<std::size_t, kLayers> gridOf{};
    std::size_t grids = 0;
    for (std::size_t layer = 0; layer < kLayers; ++layer) {
        if (layers[layer]) gridOf[layer] = grids++;
    }
    blocks_.assign(grids * cells, Block{});
    for (std::size_t i = 0; i < quads.size(); ++i) {
        const Quad& quad = quads[i];
        if (!joinable(quad)) continue;
        const std::array<std::int32_t, 4>& block = quad.block;
        const std::int32_t gx = rankX_[static_cast<std::size_t>(block[0])];
        const std::int32_t gy = rankY_[static_cast<std::size_t>(block[2])];
        // A quad over more than one block of the grid stays as it is.
        if (rankX_[static_cast<std::size_t>(block[1])] != gx + 1 ||
            rankY_[static_cast<std::size_t>(block[3])] != gy + 1) {
            continue;
        }
        Block& slot = blocks_[gridOf[quad.layer] * cells + static_cast<std::size_t>(gx) * down +
                              static_cast<std::size_t>(gy)];
        if (slot.item != kEmpty) {
            slot.item = kTaken;
            continue;
        }
        slot = {static_cast<std::uint32_t>(i), quad.material, quad.level, normals[i]};
    }
    for (std::size_t layer = 0; layer < kLayers; ++layer) {
        if (!layers[layer]) continue;
        const std::span<Block> grid = std::span(blocks_).subspan(gridOf[layer] * cells, cells);
        const auto joins = [&](const Block& block, const Block& first) {
            return block.item != kEmpty && block.item != kTaken && block.level == first.level &&
                   block.material == first.material && block.normal == first.normal;
        };
        // Greedy: as tall as the column allows, then as many columns as keep that height whole.
        for (std::size_t x = 0; x < across; ++x) {
            for (std::size_t y = 0; y < down; ++y) {
                const Block first = grid[x * down + y];
                if (first.item == kEmpty || first.item == kTaken) continue;
                std::size_t height = 1;
                while (y + height < down && joins(grid[x * down + y + height], first)) {
                    ++height;
                }
                std::size_t width = 1;
                for (; x + width < across; ++width) {
                    const std::size_t column = (x + width) * down;
                    bool whole = true;
                    for (std::size_t k = 0; k < height && whole; ++k) {
                        whole = joins(grid[column + y + k], first);
                    }
                    if (!whole) break;
                }
                // The fan over the rim has twice as many triangles as the rim has sides.
                const bool pays = width + height < width * height;
                for (std::size_t c = x; c < x + width; ++c) {
                    for (std::size_t k = y; k < y + height; ++k) {
                        Block& slot = grid[c * down + k];
                        if (pays) joined_[slot.item] = 1;
                        slot.item = kTaken;
                    }
                }
                if (pays) {
                    faces_.push_back({.x0 = static_cast<std::int32_t>(x),
                                      .x1 = static_cast<std::int32_t>(x + width),
                                      .y0 = static_cast<std::int32_t>(y),
                                      .y1 = static_cast<std::int32_t>(y + height),
                                      .lower = layer >= 2,
                                      .item = first.item});
                }
            }
        }
    }
}
