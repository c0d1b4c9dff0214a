#include "clampconv/HolderShapeFile.h"

#include <cmath>
#include <string_view>

#include "foundation/KvTextReader.h"
#include "platform/NumberText.h"
#include "platform/Path.h"
#include "tooling/KvHolder.h"

namespace {

// "%lf %lf" at the start of the line, both finite.
bool ScanPoint(std::string_view line, double& radius, double& height) {
    const std::size_t first = vq::ScanDoublePrefix(line, radius);
    if (first == 0 || !std::isfinite(radius)) return false;
    return vq::ScanDoublePrefix(line.substr(first), height) != 0 && std::isfinite(height);
}

// The diameters of the last two points that became rows (-1 before there are any).
struct Accepted {
    double last = -1;
    double beforeLast = -1;
};

void AddPoint(KvHolder& holder, double radius, double height, Accepted& accepted) {
    const double diameter = 2 * radius;
    if (diameter > accepted.beforeLast) {
        if (holder.RowCount() >= KvHolder::kMaxRows) return;
        KvHolderSegment& row = holder.rows.emplace_back();
        row.z = height;
        row.diameter = diameter;
        accepted.beforeLast = accepted.last;
        accepted.last = diameter;
    } else if (!holder.rows.empty()) {
        KvHolderSegment& row = holder.rows.back();
        if (height > row.z) row.z = height;
    }
}

}  // namespace

bool ReadHolderShape(const std::string& path, KvHolder& holder) {
    KvTextReader in;
    if (!in.Open(path)) return false;
    holder = KvHolder();
    holder.name = vq::SplitPath(path).name;
    Accepted accepted;
    std::string line;
    // The rows grow with the points, so the segment count a "#1" line announces is not needed.
    while (in.Next(line)) {
        double radius = 0;
        double height = 0;
        if (ScanPoint(line, radius, height)) AddPoint(holder, radius, height, accepted);
    }
    return true;
}
