#pragma once

// The display meshes of the main object's Z-maps for the work displays: one mesh per map, kept
// until the map's next build, handed over in the work display's form.

#include <map>
#include <memory>
#include <span>
#include <vector>

#include "geometry/KvZmapPolygon.h"
#include "project/KvWorkData.h"

class KvZmapMeshBuilder : public KvWorkMeshBuilder {
public:
    std::span<const KvWorkItem> BuildMesh(KvZmap2& map, const KvMeshWindow& window,
                                          bool topOnly) override;
    std::span<const KvWorkItem> BuildCompareMesh(KvZmap2& map, KvZmap2& second, int side,
                                                 int burrErase, float tolerance,
                                                 const KvMeshWindow& window) override;
    // The mesh last built from the map (for picking); none before the first build.
    const KvZmapPolygon* MeshOf(const KvZmap2& map) const;

private:
    struct Built {
        std::unique_ptr<KvZmapPolygon> mesh;
        std::vector<KvWorkItem> items;
    };
    Built& Entry(KvZmap2& map);
    std::span<const KvWorkItem> Convert(Built& built);

    std::map<const KvZmap2*, Built> meshes_;
};
