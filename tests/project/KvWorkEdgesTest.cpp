// The edges drawn over a Z-map's shaded mesh, on meshes the geometry's builder makes: a box is
// outlined by its twelve edges whatever its cells, a step adds the top and the foot of its
// slope, and a mesh without base faces keeps its rim.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "geometry/KvZmap2.h"
#include "geometry/KvZmapPolygon.h"
#include "project/KvWorkEdges.h"

namespace {

using Point = std::array<float, 3>;

struct EdgeCase {
    const char* name;
    float stepHeight;  // the cells from x 2 mm on: 0 none, else their height
    bool topOnly;
    double length;  // of all edges, mm
    double slope;   // of the edges along Y over the top at x 1 and 2 mm: the slope's, mm
};

// 5 x 4 cells of 1 mm at 3 mm from x 0, y 0: the mesh spans 4 x 3 mm.
double EdgeLength(const EdgeCase& c, double& slopeLength) {
    KvZmap2 map;
    map.CreateBox(ZmapCode::kStock, 5, 4, 3, 1, -0.5f, -0.5f, 0, 0);
    const KvZmapHeader& h = map.Header();
    if (c.stepHeight > 0) {
        for (int iy = 0; iy < h.ny; ++iy) {
            for (int ix = 2; ix < h.nx; ++ix) map.Heights()[map.Index(ix, iy)] = c.stepHeight;
        }
    }
    KvZmapPolygon mesh(map);
    EXPECT_GT(mesh.BuildMesh({}, c.topOnly), 0);
    std::vector<KvWorkItem> items;
    for (const KvZmapItem& from : mesh.Items()) {
        items.push_back({from.cell, from.lower, from.code, from.quad});
    }
    const auto at = [&](std::int32_t cell, bool lower) {
        return Point{static_cast<float>(h.originX + (cell % h.nx) * h.pitchX),
                     static_cast<float>(h.originY + (cell / h.nx) * h.pitchY),
                     lower ? static_cast<float>(h.baseZ) : map.Heights()[cell]};
    };
    const std::vector<Point> lines = FindWorkEdges(items, at);
    EXPECT_EQ(lines.size() % 2, 0u);
    double length = 0;
    slopeLength = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        const Point& a = lines[i];
        const Point& b = lines[i + 1];
        const double dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
        length += std::sqrt(dx * dx + dy * dy + dz * dz);
        const bool alongTop = dx == 0 && dz == 0 && a[2] > 0;
        if (alongTop && (a[0] == 1 || a[0] == 2)) slopeLength += std::fabs(dy);
    }
    return length;
}

TEST(KvWorkEdges, OutlineBoxesAndStepsOnly) {
    const double slope = std::sqrt(1.0 + 2.0 * 2.0);  // from 3 mm at x 1 down to 1 mm at x 2
    const EdgeCase cases[] = {
        // Rims of 14 mm at the top and the base, four corners of 3 mm.
        {"box", 0, false, 14 + 14 + 4 * 3, 0},
        {"box without base faces", 0, true, 14 + 14 + 4 * 3, 0},
        // The top rim follows the step along the front and the back; the corners are 3 and
        // 1 mm high; the slope's top and foot run across.
        {"step", 1, false, (3 + 3 + 2 * (1 + slope + 2)) + 14 + (2 * 3 + 2 * 1) + 2 * 3, 6},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        double slopeLength = 0;
        EXPECT_NEAR(EdgeLength(c, slopeLength), c.length, 1e-4);
        EXPECT_NEAR(slopeLength, c.slope, 1e-6);
    }
}

}  // namespace
