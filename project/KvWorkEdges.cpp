#include "project/KvWorkEdges.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using Point = std::array<float, 3>;

// Up to this many sides at a vertex are sorted by insertion, more by std::sort.
constexpr std::size_t kFewSides = 32;

std::uint32_t VertexKey(const KvWorkItem& item, int k) {
    const auto i = static_cast<std::size_t>(k);
    return (static_cast<std::uint32_t>(item.cell[i]) << 1) | (item.lower[i] ? 1u : 0u);
}

// The normal the item is lit with, as it is drawn.
Point ItemNormal(const KvWorkItem& item, const KvVertexAt& at) {
    std::array<Point, 4> p{};
    const int corners = item.quad ? 4 : 3;
    for (int k = 0; k < corners; ++k) {
        p[static_cast<std::size_t>(k)] = at(item.cell[static_cast<std::size_t>(k)],
                                            item.lower[static_cast<std::size_t>(k)] != 0);
    }
    return item.quad ? CalcQuadNormalF(p) : CalcTriangleNormalF(p[0], p[1], p[2]);
}

bool HasArea(const Point& normal) {
    return normal[0] != 0 || normal[1] != 0 || normal[2] != 0;
}

}  // namespace

Point CalcQuadNormalF(const std::array<Point, 4>& p) {
    const Point first = CalcTriangleNormalF(p[0], p[1], p[2]);
    const Point second = CalcTriangleNormalF(p[0], p[2], p[3]);
    Point n{first[0] + second[0], first[1] + second[1], first[2] + second[2]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length < 1e-6f) return second;
    for (float& v : n) v /= length;
    return n;
}

std::vector<Point> FindWorkEdges(std::span<const KvWorkItem> items, const KvVertexAt& at) {
    std::vector<Point> normals(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) normals[i] = ItemNormal(items[i], at);
    KvWorkEdgeFinder finder;
    const auto lines = finder.Find(items, normals, at);
    return {lines.begin(), lines.end()};
}

std::span<const Point> KvWorkEdgeFinder::Find(std::span<const KvWorkItem> items,
                                              std::span<const Point> normals,
                                              const KvVertexAt& at) {
    // The sides of every face with an area, gathered by their smaller vertex (a counting sort:
    // a mesh has millions of sides, and each vertex only a few).
    sides_.clear();
    // With room for the work after a calculation, a little larger than the block before.
    if (sides_.capacity() < items.size() * 4) sides_.reserve(items.size() * 5);
    lines_.clear();
    std::uint32_t largest = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const KvWorkItem& item = items[i];
        if (!HasArea(normals[i])) continue;
        const int corners = item.quad ? 4 : 3;
        for (int k = 0; k < corners; ++k) {
            std::uint32_t a = VertexKey(item, k);
            std::uint32_t b = VertexKey(item, (k + 1) % corners);
            if (a == b) continue;
            if (a > b) std::swap(a, b);
            sides_.push_back({a, b, static_cast<std::uint32_t>(i)});
            largest = std::max(largest, a);
        }
    }
    if (sides_.empty()) return lines_;
    first_.assign(std::size_t{largest} + 2, 0);
    for (const Side& side : sides_) ++first_[side.a + 1];
    for (std::size_t v = 1; v < first_.size(); ++v) first_[v] += first_[v - 1];
    if (byVertex_.capacity() < sides_.size()) {
        // Grown once with room to spare; what it held is not copied.
        std::vector<Side>().swap(byVertex_);
        byVertex_.reserve(sides_.capacity());
    }
    byVertex_.resize(sides_.size());
    next_.assign(first_.begin(), first_.end());
    for (const Side& side : sides_) byVertex_[next_[side.a]++] = side;

    const float crease =
        static_cast<float>(std::cos(kWorkCreaseDegrees * std::numbers::pi / 180.0));
    for (std::size_t v = 0; v + 1 < first_.size(); ++v) {
        const auto bucket = std::span(byVertex_).subspan(first_[v], first_[v + 1] - first_[v]);
        // A vertex of a Z-map mesh has a few sides: sorted by their other end.
        if (bucket.size() > kFewSides) {
            std::sort(bucket.begin(), bucket.end(),
                      [](const Side& l, const Side& r) { return l.b < r.b; });
        } else {
            for (std::size_t i = 1; i < bucket.size(); ++i) {
                const Side side = bucket[i];
                std::size_t j = i;
                for (; j > 0 && bucket[j - 1].b > side.b; --j) bucket[j] = bucket[j - 1];
                bucket[j] = side;
            }
        }
        for (std::size_t s = 0; s < bucket.size();) {
            std::size_t end = s + 1;
            while (end < bucket.size() && bucket[end].b == bucket[s].b) ++end;
            bool drawn = end - s != 2;
            if (!drawn) {
                const Point& n = normals[bucket[s].item];
                const Point& m = normals[bucket[s + 1].item];
                drawn = std::fabs(n[0] * m[0] + n[1] * m[1] + n[2] * m[2]) < crease;
            }
            if (drawn) {
                for (const std::uint32_t vertex : {bucket[s].a, bucket[s].b}) {
                    lines_.push_back(at(static_cast<std::int32_t>(vertex >> 1), (vertex & 1) != 0));
                }
            }
            s = end;
        }
    }
    return lines_;
}
