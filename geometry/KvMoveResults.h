#pragma once

// The results of many moves held at once (moves cut ahead of the caller that records them), in
// a fraction of their size: a move's layer values are kept only where the request asked for
// the statistics. Without them a result carries only the largest depth, the last layer value,
// and the others are 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/KvToolAssembly.h"

class KvMoveResults {
public:
    using Result = KvToolAssembly::MoveResult;

    // Room for count results, all layer values of each kept when `layers`.
    void Reset(std::size_t count, bool layers) {
        kept_.assign(count, {});
        layers_.assign(layers ? count : 0, {});
    }
    // What one result takes.
    static constexpr std::size_t BytesPerResult(bool layers) {
        return sizeof(Kept) +
               (layers ? sizeof(std::array<float, KvToolAssembly::kLayerStatsSize>) : 0);
    }

    void Put(std::size_t i, const Result& r) {
        kept_[i] = {r.flags,    r.volume,    r.depth,          r.holderDepth,
                    r.cutClass, r.hardCount, r.clearUnderTool, r.layers[kLast]};
        if (!layers_.empty()) layers_[i] = r.layers;
    }

    Result Get(std::size_t i) const {
        const Kept& k = kept_[i];
        Result r;
        r.flags = k.flags;
        r.volume = k.volume;
        r.depth = k.depth;
        r.holderDepth = k.holderDepth;
        r.cutClass = k.cutClass;
        r.hardCount = k.hardCount;
        r.clearUnderTool = k.clearUnderTool;
        if (!layers_.empty()) {
            r.layers = layers_[i];
        } else {
            r.layers[kLast] = k.largest;
        }
        return r;
    }

private:
    static constexpr std::size_t kLast = KvToolAssembly::kLayerStatsSize - 1;
    struct Kept {
        std::uint32_t flags;
        float volume;
        float depth;
        float holderDepth;
        int cutClass;
        std::int32_t hardCount;
        bool clearUnderTool;
        float largest;
    };
    std::vector<Kept> kept_;
    std::vector<std::array<float, KvToolAssembly::kLayerStatsSize>> layers_;
};
