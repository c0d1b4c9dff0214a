#pragma once

// The display mesh of a Z-map for the 3-D view: a top surface over the material, an optional
// bottom surface at base height and vertical walls where the material ends, every polygon with
// a colour code taken from the cell codes. A second form shows the map against a second map of
// the same grid (the work against the product): this map's surface, the other's under it,
// walls between them, and codes telling where this map lies above the other by more than a
// tolerance, within it, or below it. Either can be built from a window of the grid and at a
// coarser step. The mesh also serves picking: the polygon under a screen point is found and
// its cell code returned.
//
// Items keep only vertex references (a cell index and whether the vertex is a lower one); the
// positions are derived from the maps whenever they are needed, so the mesh costs 20 bytes a
// polygon.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "geometry/KvMatrix4.h"
#include "geometry/Vec3.h"

class KvZmap2;
struct KvZmapHeader;

struct KvZmapItem {
    std::array<std::int32_t, 4> cell{};  // ix + iy * nx
    // 1: at base height, or on the second map's surface in a comparison mesh.
    std::array<std::uint8_t, 4> lower{};
    std::uint16_t code = 0;
    std::uint8_t quad = 0;  // 0 triangle, 1 quad (all four vertices used)
};

// The rules that turn cell codes into polygon codes. They read the header's map kind (2: a
// comparison map), display option and default code.
namespace ZmapDisplay {
std::uint16_t DisplayCode(const KvZmapHeader& header, std::uint16_t code);
std::uint16_t MergeDisplayCode(const KvZmapHeader& header, std::uint16_t a, std::uint16_t b,
                               std::uint16_t c, float ha, float hb, float hc);
std::uint16_t MergeDisplayCode2(const KvZmapHeader& header, std::uint16_t a, std::uint16_t b,
                                std::uint16_t c, float ha, float hb, float hc);
std::uint16_t PickPriorityCode(const KvZmapHeader& header, std::uint16_t a, std::uint16_t b,
                               std::uint16_t c);
std::uint16_t PickCutCode(std::uint16_t code, std::uint16_t a, std::uint16_t b, std::uint16_t c);
// Over the cells x0 <= ix < x1, y0 <= iy < y1: 5 when one is 5, else 1 when one is 1, else the
// code of the first cell.
std::uint16_t GetRegionCode(const KvZmap2& map, int x0, int x1, int y0, int y1);
}  // namespace ZmapDisplay

class KvZmapPolygon {
public:
    // The map whose mesh this is; it must outlive the mesh.
    explicit KvZmapPolygon(KvZmap2& map) : map_(map) {}

    // A window of the grid in model coordinates, and the coarseness: below 2 every cell is a
    // block, otherwise step is the number of blocks wanted across the range.
    struct Range {
        int step = 0;
        bool window = false;
        double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    };

    // The number of items built; 0 without pitch, with an empty range or when the items cannot
    // be allocated (the mesh is then empty). Bottom faces only without topOnly.
    int BuildMesh(const Range& range, bool topOnly);
    // Against the second map (same grid; the caller checks). mode 0: this map from above, 1:
    // from below. hide: places within the tolerance get no polygons instead of code 115. In
    // mode 0 a stock corner below the second map lowers the second map there.
    int BuildCompareMesh(KvZmap2& second, int mode, bool hide, double tolerance,
                         const Range& range);

    // 1, or 0 when the capacity is reached (nothing added).
    int AddTriangle(std::uint16_t code, std::array<std::int32_t, 3> cells,
                    std::array<std::uint8_t, 3> lower);
    int AddQuad(std::uint16_t code, std::array<std::int32_t, 4> cells,
                std::array<std::uint8_t, 4> lower);

    // The polygon under the point: the point and the vertices are turned by the matrix without
    // its translation and compared in XY. toleranceDepth: the pick tolerance in, the turned
    // depth of the hit out (-1e10 without one). Of several hits the last with the largest mean
    // depth wins. second: the map of the lower vertices of a comparison mesh.
    bool Pick(const KvZmap2* second, const KvMatrix4& matrix, const Vec3d& point,
              double& toleranceDepth, std::array<Vec3d, 3>& triangle, std::uint16_t& code) const;

    // The model position of a vertex.
    Vec3d VertexPosition(std::int32_t cell, bool lower, const KvZmap2* second) const;

    std::span<const KvZmapItem> Items() const { return items_; }
    std::size_t Capacity() const { return capacity_; }
    // The size of one displayed block along X.
    float CellSize() const { return cellSize_; }
    // True after BuildCompareMesh: lower vertices lie on the second map.
    bool IsCompare() const { return compare_; }
    void Clear();

private:
    struct Vertex {
        std::int32_t cell;
        std::uint8_t lower;
        float height;
        std::uint16_t code;
    };
    struct Grid;
    // Where items go: at most capacity of them.
    struct Sink {
        std::vector<KvZmapItem>& items;
        std::size_t capacity;
    };
    // A large grid's mesh is built in bands of columns of at least this many blocks, on up to
    // this many threads.
    static constexpr std::int64_t kBlocksPerBand = 16384;
    static constexpr std::int64_t kMostBands = 4;
    bool StartGrid(const Range& range, bool compare, Grid& grid);
    // The blocks of columns xFrom <= x < xTo of the grid; the number of items added.
    int BuildMeshColumns(const Grid& g, int xFrom, int xTo, bool withBase, Sink& sink);
    // 1, or 0 when the sink is full.
    static int Put(Sink& sink, const KvZmapItem& item);
    // Counts what was added into the header's polygon count; gives it back.
    int Counted(int added);
    std::uint16_t CornerCode(int ix, int iy, int dx, int dy, bool compare) const;
    // Quads with differing codes become two triangles; secondForm chooses the comparison rule.
    int AddQuadMerged(const Vertex& p, const Vertex& q, const Vertex& r, const Vertex& s, bool flag,
                      bool secondForm);
    int AddQuadMerged(Sink& sink, const Vertex& p, const Vertex& q, const Vertex& r,
                      const Vertex& s, bool flag, bool secondForm);
    int AddTriangle(std::uint16_t code, const Vertex& a, const Vertex& b, const Vertex& c);
    int AddTriangle(Sink& sink, std::uint16_t code, const Vertex& a, const Vertex& b,
                    const Vertex& c);

    KvZmap2& map_;
    std::vector<KvZmapItem> items_;
    // The items of the bands after the first, kept for the next build.
    std::vector<std::vector<KvZmapItem>> bandItems_;
    std::size_t capacity_ = 0;
    float cellSize_ = 0.0f;
    bool compare_ = false;
};
