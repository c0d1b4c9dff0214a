#include "project/KvWorkEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace {

// A base moved by less than this keeps the heights as they are.
constexpr double kSameBase = 1e-6;
constexpr double kSmallestRadius = 0.001;

void MoveOrigin(KvZmap2& map, const KvWorkMove& move) {
    KvZmapHeader& h = map.Header();
    const float shift = static_cast<float>(move.z) - h.baseZ;
    h.originX = static_cast<float>(move.x);
    h.originY = static_cast<float>(move.y);
    h.baseZ = static_cast<float>(move.z);
    if (std::fabs(shift) <= kSameBase) return;
    for (float& height : map.Heights()) height += shift;
    h.minZ += shift;
    h.maxZ += shift;
}

// A half turn about the line through (x, z) along Y: each row is mirrored in X and every height
// is mirrored about z. A cell's new top is the mirror of its neighbour's old top, or, for work
// that was never machined, the mirror of the old base. Empty cells sit on the new base, the
// mirror of the old top.
void Flip(KvZmap2& map, const KvWorkMove& move) {
    KvZmapHeader& h = map.Header();
    const float twoZ = 2 * static_cast<float>(move.z);
    const float base = twoZ - h.maxZ;
    std::span<float> heights = map.Heights();
    std::span<std::uint16_t> codes = map.Codes();
    auto turned = [&](float height) { return twoZ - (move.unmachined ? h.baseZ : height); };
    for (int iy = 0; iy < h.ny; ++iy) {
        for (int ix = 0, jx = h.nx - 1; ix <= jx; ++ix, --jx) {
            const auto a = static_cast<std::size_t>(map.Index(ix, iy));
            const auto b = static_cast<std::size_t>(map.Index(jx, iy));
            std::swap(codes[a], codes[b]);
            const float ha = heights[a];
            heights[a] = turned(heights[b]);
            heights[b] = turned(ha);
        }
    }
    float top = base;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == ZmapCode::kEmpty) heights[i] = base;
        top = std::max(top, heights[i]);
    }
    h.originX =
        2 * static_cast<float>(move.x) - (h.originX + static_cast<float>(h.nx - 1) * h.pitchX);
    h.baseZ = base;
    h.minZ = base;
    h.maxZ = top;
}

// A quarter turn about the Z axis, left (counter-clockwise seen from above) or right. Columns
// become rows, so the pitches change places with the counts.
void Rotate(KvZmap2& map, bool left) {
    KvZmapHeader& h = map.Header();
    const std::vector<float> heights(map.Heights().begin(), map.Heights().end());
    const std::vector<std::uint16_t> codes(map.Codes().begin(), map.Codes().end());
    const KvZmapHeader old = h;
    h.nx = old.ny;
    h.ny = old.nx;
    h.pitchX = old.pitchY;
    h.pitchY = old.pitchX;
    if (left) {
        h.originX = -(old.originY + static_cast<float>(old.ny - 1) * old.pitchY);
        h.originY = old.originX;
    } else {
        h.originX = old.originY;
        h.originY = -(old.originX + static_cast<float>(old.nx - 1) * old.pitchX);
    }
    std::span<float> toHeights = map.Heights();
    std::span<std::uint16_t> toCodes = map.Codes();
    std::size_t from = 0;
    for (int row = 0; row < old.ny; ++row) {
        for (int column = 0; column < old.nx; ++column, ++from) {
            const auto to = static_cast<std::size_t>(left ? map.Index(old.ny - 1 - row, column)
                                                          : map.Index(row, old.nx - 1 - column));
            toHeights[to] = heights[from];
            toCodes[to] = codes[from];
        }
    }
}

// The grown map keeps the old header's top, but a Z semi-axis lifts material above it; the
// cutting kernel passes over everything above the top, so the top must hold every height.
void RaiseTop(KvZmap2& map) {
    float& top = map.Header().maxZ;
    std::span<const float> heights = map.Heights();
    std::span<const std::uint16_t> codes = map.Codes();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] != ZmapCode::kEmpty) top = std::max(top, heights[i]);
    }
}

}  // namespace

bool MoveWork(KvZmap2& map, const KvWorkMove& move) {
    if (!map.HasGrid()) return false;
    try {
        switch (move.kind) {
            case KvWorkMove::kOrigin:
                MoveOrigin(map, move);
                break;
            case KvWorkMove::kFlip:
                Flip(map, move);
                break;
            case KvWorkMove::kRotateLeft:
            case KvWorkMove::kRotateRight:
                Rotate(map, move.kind == KvWorkMove::kRotateLeft);
                break;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

KvWorkEditResult EditWorkFile(const std::string& path, const std::function<bool(KvZmap2&)>& edit) {
    KvZmap2 map;
    if (path.empty() || map.Load(path) != 1) return kWorkUnreadable;
    if (!edit(map)) return kWorkNotEdited;
    return map.Save(path) == 1 ? kWorkEdited : kWorkNotSaved;
}

KvWorkEditResult OffsetWorkFile(const std::string& path, double radius, double semiAxis,
                                const KvZmap2::ProgressCallback& progress) {
    KvZmap2 map;
    if (path.empty() || map.Load(path) != 1) return kWorkUnreadable;
    if (radius < kSmallestRadius) return kWorkNotEdited;
    const std::unique_ptr<KvZmap2> grown =
        map.CreateOffsetMap(static_cast<float>(radius), static_cast<float>(semiAxis),
                            KvZmap2::kProgressWhole, progress);
    if (!grown) return kWorkNotEdited;
    RaiseTop(*grown);
    return grown->Save(path) == 1 ? kWorkEdited : kWorkNotSaved;
}

KvWorkEditResult SetWorkMaterial(const std::string& path, const std::string& name,
                                 const std::array<double, 6>& coefs) {
    KvZmap2 map;
    if (path.empty() || map.LoadHeader(path) != 1) return kWorkUnreadable;
    map.SetMaterialName(name);
    map.SetMaterialCoefs(coefs);
    return map.RewriteHeader(path) == 1 ? kWorkEdited : kWorkNotSaved;
}
