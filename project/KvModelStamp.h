#pragma once

// Stamping an STL mesh into a Z-map: the model's triangles are turned over and pressed into the
// map from above with the cutting kernel, either into a new map sized to the model's box or onto
// a copy of the work, and the cells are coded stock (1), jig (2) or hard material (110). The
// result is a map of its own: the caller puts it in place of the work only when the whole
// stamping succeeded.

#include <array>
#include <optional>
#include <string>

class KvStlMesh;
class KvZmap2;

// What the model-to-Z-map panel says about one stamping.
struct KvStampFields {
    std::array<double, 3> size{};    // the model's box, turned as the turn boxes say
    std::array<double, 3> origin{};  // its minimum corner
    bool flipX = false;              // a half turn about X (wins over flipY)
    bool flipY = false;              // a half turn about Y
    bool addToWork = false;
    double pitch = 0;
    bool jig = false;
    bool hard = false;
    bool keepSize = false;  // add to work without growing the work to the box
    double gap = 0;         // triangles grown by it to close gaps between them
    std::string material;   // a new map's material; empty leaves it
    std::optional<std::array<double, 6>> materialCoefs;
};

// Rounds to 0.001, halves away from zero.
double RoundMilli(double value);

// Size and origin of the fields from the model's bounds (min x, y, z, max x, y, z) and the
// fields' turn boxes, rounded to 0.001.
void SetSizeFromBounds(const std::array<double, 6>& bounds, KvStampFields& fields);

// Types of a new map: the work's present grid, that grid with origin x mirrored, or (any
// other type) a grid sized to the box.
inline constexpr int kStampKeepGrid = 3;
inline constexpr int kStampMirrorGrid = 4;

enum class KvStampResult {
    kStamped,
    kNoGrid,  // the grid would exceed the map's limit, or could not be made
};

// Stamps the mesh into map. In add-to-work mode map holds the work to add to; for a new map of
// the types kStampKeepGrid and kStampMirrorGrid it holds the work whose grid is kept. On
// kNoGrid the map may be half made: it is a scratch map the caller drops.
KvStampResult StampModel(const KvStlMesh& mesh, const KvStampFields& fields, int type,
                         KvZmap2& map);

// Sizes of a new grid along one axis: the first cell centre on a whole multiple of the pitch at
// or below the box's minimum (one more step down for a minimum below -pitch), and the cell count
// that reaches to the box's maximum.
struct KvGridAxis {
    double origin = 0;
    long long cells = 0;
};
KvGridAxis StampGridAxis(double boxMin, double boxMax, double pitch);
