/*
 * Builds and keeps one polygon mesh per Z-map, keyed by the map's address, and copies its items
 * into the form the work displays take. Both build calls go through Entry, which makes the mesh
 * object on first use, then build it, then run Convert. The returned span looks into the entry's
 * own vector, so it holds only until the next build for the same map.
 */
#include "shell/view/KvZmapMeshBuilder.h"

#include <new>

namespace {

KvZmapPolygon::Range RangeOf(const KvMeshWindow& window) {
    return {window.step, window.enabled != 0, window.xMin, window.xMax, window.yMin, window.yMax};
}

}  // namespace

KvZmapMeshBuilder::Built& KvZmapMeshBuilder::Entry(KvZmap2& map) {
    Built& built = meshes_[&map];
    if (!built.mesh) built.mesh = std::make_unique<KvZmapPolygon>(map);
    return built;
}

std::span<const KvWorkItem> KvZmapMeshBuilder::Convert(Built& built) {
    const auto items = built.mesh->Items();
    try {
        built.items.resize(items.size());
    } catch (const std::bad_alloc&) {
        // Running out of memory here gives an empty result instead of an exception; the mesh is
        // emptied too, so that picking through MeshOf does not work on faces the display never
        // received.
        built.items.clear();
        built.mesh->Clear();
        return {};
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const KvZmapItem& from = items[i];
        KvWorkItem& to = built.items[i];
        to.cell = from.cell;
        to.lower = from.lower;
        to.code = from.code;
        to.quad = from.quad;
    }
    return built.items;
}

std::span<const KvWorkItem> KvZmapMeshBuilder::BuildMesh(KvZmap2& map, const KvMeshWindow& window,
                                                         bool topOnly) {
    Built& built = Entry(map);
    built.mesh->BuildMesh(RangeOf(window), topOnly);
    return Convert(built);
}

std::span<const KvWorkItem> KvZmapMeshBuilder::BuildCompareMesh(KvZmap2& map, KvZmap2& second,
                                                                int side, int burrErase,
                                                                float tolerance,
                                                                const KvMeshWindow& window) {
    Built& built = Entry(map);
    built.mesh->BuildCompareMesh(second, side, burrErase != 0, tolerance, RangeOf(window));
    return Convert(built);
}

const KvZmapPolygon* KvZmapMeshBuilder::MeshOf(const KvZmap2& map) const {
    const auto it = meshes_.find(&map);
    return it == meshes_.end() ? nullptr : it->second.mesh.get();
}
