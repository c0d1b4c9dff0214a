#pragma once

// The preview of a tool or a holder in the 3-D view: the triangles of its solid, kept as data
// (palette material, normal, corners in view units), and the display list compiled from them
// in the view's GL context, which the page that owns the preview is handed when it is made
// (none: the triangles stay data); the view's display callback draws them.

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/KvBase.h"
#include "foundation/KvGLHandle.h"

class KvPolFile;

class KvToolPreview : public KvBase {
public:
    struct Triangle {
        int material = 0;  // palette material
        std::array<float, 3> normal{};
        std::array<std::array<float, 3>, 3> corners{};
    };
    // The palette material of a triangle, from its attribute (the face id).
    using MaterialOf = std::function<int(std::int32_t attribute)>;

    // Replaces the triangles by those of the table. Every corner first widens the box as it
    // stands, then is moved by (x, y, z) and divided by 1000 for drawing. With at least one
    // triangle the preview becomes visible and valid; the number of triangles.
    explicit KvToolPreview(KvGLHandle gl = {}) : gl_(std::move(gl)) {}

    int SetFaces(const KvPolFile& table, const MaterialOf& materialOf, double x, double y,
                 double z);

    const std::vector<Triangle>& Triangles() const { return triangles_; }

private:
    // Compiles the triangles into the display list when there is a GL context.
    void Compile();

    KvGLHandle gl_;
    std::vector<Triangle> triangles_;
};
