#pragma once

// What one call of the cutting kernel reports about one move, and the running sums it keeps
// while it works.

#include <array>
#include <cstddef>

// 62 float values: the caller fills the move and band ([0]..[4]), [8] and the layer thickness
// [9]; the kernel fills the side volumes, the 51 depth layers and the largest depth.
struct KvCutStats {
    static constexpr std::size_t kStartX = 0;
    static constexpr std::size_t kStartY = 1;
    static constexpr std::size_t kDirX = 2;  // unit direction of the move in XY
    static constexpr std::size_t kDirY = 3;
    static constexpr std::size_t kHalfBand = 4;
    static constexpr std::size_t kRightVolume = 5;   // lateral offset >= [4]
    static constexpr std::size_t kCentreVolume = 6;  // within the band
    static constexpr std::size_t kLeftVolume = 7;    // lateral offset <= -[4]
    static constexpr std::size_t kCallerValue = 8;   // carried unchanged
    static constexpr std::size_t kLayerThickness = 9;
    static constexpr std::size_t kFirstLayer = 10;
    static constexpr std::size_t kLayerCount = 51;
    static constexpr std::size_t kMaxDepth = 61;  // mm, not a volume
    static constexpr std::size_t kSize = 62;

    std::array<float, kSize> values{};
    // Without it the kernel keeps only the largest depth, not the layers.
    bool layersWanted = true;

    float& operator[](std::size_t i) { return values[i]; }
    float operator[](std::size_t i) const { return values[i]; }
};

// The kernel's running sums for one call. Depths are summed in double so that millions of
// small cuts do not vanish against a large total; the caller's KvCutStats receives them as
// volumes at the end.
struct CutSums {
    // Copied from the caller's statistics.
    float startX = 0.0f;
    float startY = 0.0f;
    float dirX = 0.0f;
    float dirY = 0.0f;
    float halfBand = 0.0f;
    float layerThickness = 0.0f;
    bool layersWanted = true;

    double right = 0.0;
    double centre = 0.0;
    double left = 0.0;
    std::array<double, KvCutStats::kLayerCount> layers{};
    float maxDepth = 0.0f;

    CutSums() = default;
    explicit CutSums(const KvCutStats& in)
        : startX(in[KvCutStats::kStartX]),
          startY(in[KvCutStats::kStartY]),
          dirX(in[KvCutStats::kDirX]),
          dirY(in[KvCutStats::kDirY]),
          halfBand(in[KvCutStats::kHalfBand]),
          layerThickness(in[KvCutStats::kLayerThickness]),
          layersWanted(in.layersWanted) {}

    // Writes the sums into out as volumes (depth sums times the cell area); the largest
    // depth stays a length.
    void StoreInto(KvCutStats& out, double cellArea) const {
        out[KvCutStats::kRightVolume] = static_cast<float>(right * cellArea);
        out[KvCutStats::kCentreVolume] = static_cast<float>(centre * cellArea);
        out[KvCutStats::kLeftVolume] = static_cast<float>(left * cellArea);
        for (std::size_t k = 0; k < KvCutStats::kLayerCount; ++k) {
            out[KvCutStats::kFirstLayer + k] = static_cast<float>(layers[k] * cellArea);
        }
        out[KvCutStats::kMaxDepth] = maxDepth;
    }
};
