/*
 * Presses a mesh into a height map that is held upside down, then turns the map upright.
 * StampModel first builds the turned triangle table, next prepares either the work or a new map,
 * cuts the table into it, and last lets SetUpright negate the heights and translate the cell
 * codes. The private codes at the top are valid only between preparing and SetUpright. A model
 * point at height 30 is therefore cut at -30 and ends at 30 again.
 */
#include "project/KvModelStamp.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "geometry/KvPolFile.h"
#include "geometry/KvStlMesh.h"
#include "geometry/KvZmap2.h"
#include "platform/Encoding.h"

namespace {

// Cell codes while a model is pressed in; afterwards only the map's own codes remain.
constexpr std::uint16_t kOpen = 4;      // no material
constexpr std::uint16_t kOldJig = 6;    // jig that was there before
constexpr std::uint16_t kRaised = 5;    // raised by the model onto the work
constexpr std::uint16_t kNewModel = 1;  // the model in a new map (also stock that was there)

constexpr float kTop = 2000.0f;  // a new map starts this high, above any model
constexpr double kMinPitch = 0.001;
// The kernel keeps hard material a hundredth of a millimetre clear.
constexpr float kHardTolerance = -0.01f;

// Gives the point as it lies in the upside-down map. SetUpright negates z once more, so (x, -y, z)
// ends as (x, -y, -z), a half turn about X, and without a turn the two negations of z cancel out.
// Each case is a mirror image that reverses the vertex order, which is why BuildTable turns the
// normal along and passes it explicitly.
Vec3f Turned(const Vec3d& p, const KvStampFields& f) {
    if (f.flipX)
        return {static_cast<float>(p[0]), static_cast<float>(-p[1]), static_cast<float>(p[2])};
    if (f.flipY)
        return {static_cast<float>(-p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(-p[2])};
}

// The triangles turned over for stamping from above, colour code 1; false when memory ran out.
bool BuildTable(const KvStlMesh& mesh, const KvStampFields& f, KvPolFile& table) {
    if (!table.Reserve(mesh.TriangleCount())) return false;
    for (int i = 0; i < mesh.TriangleCount(); ++i) {
        const KvStlTriangle& t = mesh.Triangle(i);
        if (table.AddTriangleWithNormal(1, Turned(t.vertices[0], f), Turned(t.vertices[1], f),
                                        Turned(t.vertices[2], f), Turned(t.normal, f)) < 0) {
            return false;
        }
    }
    if (f.gap > 1e-6) table.GrowAll(static_cast<float>(f.gap));
    return true;
}

std::array<double, 6> Box(const KvStampFields& f) {
    return {f.origin[0],
            f.origin[1],
            f.origin[2],
            f.origin[0] + f.size[0],
            f.origin[1] + f.size[1],
            f.origin[2] + f.size[2]};
}

bool PrepareWork(const KvStampFields& f, KvZmap2& map) {
    if (!map.HasGrid()) return false;
    // Growing has to come before inverting, because the box is given in upright coordinates.
    if (!f.keepSize && !map.GrowToBox(Box(f))) return false;
    map.InvertForStl();
    return true;
}

bool PrepareNewMap(const KvStampFields& f, int type, KvZmap2& map) {
    KvZmapHeader& h = map.Header();
    // The lower limit also keeps the divisions in StampGridAxis away from a zero or negative
    // pitch.
    const double pitch = std::max(f.pitch, kMinPitch);
    h.pitchX = h.pitchY = static_cast<float>(pitch);
    const std::array<double, 6> box = Box(f);
    if (type == kStampMirrorGrid) {
        // The mirrored last column becomes the first one: with origin 10, 5 columns and pitch 2
        // the centres 10 to 18 turn into -18 to -10, so the origin is -18.
        h.originX = static_cast<float>(-h.originX - (h.nx - 1) * pitch);
    } else if (type != kStampKeepGrid) {
        const KvGridAxis x = StampGridAxis(box[0], box[3], pitch);
        const KvGridAxis y = StampGridAxis(box[1], box[4], pitch);
        // Each count is held to the int range before they are multiplied, so the product fits in a
        // long long and the casts below lose nothing.
        if (x.cells < 1 || y.cells < 1 || x.cells > INT_MAX || y.cells > INT_MAX ||
            x.cells * y.cells > KvZmap2::kMaxCells) {
            return false;
        }
        h.originX = static_cast<float>(x.origin);
        h.originY = static_cast<float>(y.origin);
        h.nx = static_cast<int>(x.cells);
        h.ny = static_cast<int>(y.cells);
    }
    h.baseZ = static_cast<float>(box[2]);
    // Allocation follows the grid sizes set above. Each cell starts open, and those the model does
    // not reach are still open when SetUpright looks for them.
    if (!map.Allocate(1, kOpen, kTop)) return false;
    h.minZ = h.baseZ;
    h.maxZ = kTop;
    h.defaultCode = 1;
    if (!f.material.empty()) {
        map.SetMaterialName(vq::Utf8ToCp932Lenient(f.material));
        if (f.materialCoefs) map.SetMaterialCoefs(*f.materialCoefs);
    }
    return true;
}

std::uint16_t UprightCode(std::uint16_t code, const KvStampFields& f) {
    // In a work map kNewModel marks stock that was already there, so it counts as stamped only in
    // a new map. With jig set on added work, 5 becomes jig and 1 stays stock. Jig wins when hard
    // is set too.
    const bool stamped = code == kRaised || (!f.addToWork && code == kNewModel);
    if (f.jig && stamped) return ZmapCode::kJig;
    if (f.hard && stamped) return ZmapCode::kHard;
    if (code == kOldJig) return ZmapCode::kJig;
    return ZmapCode::kStock;
}

void SetUpright(const KvStampFields& f, KvZmap2& map) {
    std::span<float> heights = map.Heights();
    std::span<std::uint16_t> codes = map.Codes();
    const float bottom = map.Header().minZ;
    float top = -1'000'000.0f;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == kOpen) {
            codes[i] = ZmapCode::kEmpty;
            // Open cells get the map's lowest height and are left out of the top, so the starting
            // height of 2000 does not survive as material.
            heights[i] = bottom;
            continue;
        }
        heights[i] = -heights[i];
        codes[i] = UprightCode(codes[i], f);
        top = std::max(top, heights[i]);
    }
    map.Header().maxZ = top;
    map.FillHoles();
}

}  // namespace

double RoundMilli(double value) {
    return std::round(value * 1000.0) / 1000.0;
}

void SetSizeFromBounds(const std::array<double, 6>& b, KvStampFields& f) {
    for (int k = 0; k < 3; ++k) f.size[k] = RoundMilli(b[k + 3] - b[k]);
    if (f.flipX) {
        // A half turn about X negates y and z, so the new minimum is the negated old maximum: y
        // from 10 to 30 becomes -30 to -10 and the origin takes -30. The sizes do not change.
        f.origin = {b[0], -b[4], -b[5]};
    } else if (f.flipY) {
        f.origin = {-b[3], b[1], -b[5]};
    } else {
        f.origin = {b[0], b[1], b[2]};
    }
    for (double& o : f.origin) o = RoundMilli(o);
}

KvGridAxis StampGridAxis(double boxMin, double boxMax, double pitch) {
    double steps = std::trunc(boxMin / pitch);
    // Truncation goes towards zero, so a negative start needs one more step down: -2.5 at pitch 1
    // gives -2, then -3. With a maximum of 4 the count is then trunc(7.999), which is 7. A NaN
    // ends as 0 cells, which PrepareNewMap refuses.
    if (steps < 0) steps -= 1;
    const double origin = steps * pitch;
    const double cells = std::trunc((boxMax - origin + 0.999) / pitch);
    // A count past any grid's limit stays a count (and is refused), never an overflow.
    return {origin, cells > 0 ? static_cast<long long>(std::min(cells, 9.0e18)) : 0};
}

KvStampResult StampModel(const KvStlMesh& mesh, const KvStampFields& fields, int type,
                         KvZmap2& map) {
    KvPolFile table;
    // The table is built first, so running out of memory here leaves the map untouched.
    if (!BuildTable(mesh, fields, table)) return KvStampResult::kNoGrid;
    if (fields.addToWork) {
        if (!PrepareWork(fields, map)) return KvStampResult::kNoGrid;
        map.CutTriangles(table, kRaised, KvZmap2::kCutScanAll, fields.hard ? kHardTolerance : 0.0f,
                         nullptr, nullptr, nullptr, nullptr, nullptr);
    } else {
        if (!PrepareNewMap(fields, type, map)) return KvStampResult::kNoGrid;
        map.CutTriangles(table, kNewModel, KvZmap2::kCutNormal, 0.0f, nullptr, nullptr, nullptr,
                         nullptr, nullptr);
    }
    SetUpright(fields, map);
    return KvStampResult::kStamped;
}
