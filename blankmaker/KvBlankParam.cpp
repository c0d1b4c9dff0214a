#include "blankmaker/KvBlankParam.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "geometry/KvStockCells.h"
#include "geometry/KvZmap2.h"
#include "platform/Encoding.h"
#include "platform/Path.h"

namespace {

using P = KvBlankParam;

// clang-format off
constexpr KvKeyRow<P> kKeys[] = {
    {"WORK-NAME",   &P::workName},
    {"TYPE",        &P::type},
    {"HOME-X",      &P::homeX},
    {"HOME-Y",      &P::homeY},
    {"HOME-Z",      &P::homeZ},
    {"SIZE-X",      &P::sizeX},
    {"SIZE-Y",      &P::sizeY},
    {"SIZE-Z",      &P::sizeZ},
    {"PITCH",       &P::pitch},
    {"DIAM",        &P::diam},
    {"DIAM-Z",      &P::diamZ},
    {"CENTER",      &P::center},
    {"CENTER-SIZE", &P::centerSize},
    {"SIZE-XM",     &P::sizeXm},
    {"SIZE-YM",     &P::sizeYm},
};
// clang-format on

constexpr const char* kTitle = "Parameter File";
constexpr std::string_view kSizeZKey = "SIZE-Z";
constexpr std::string_view kWorkNameKey = "WORK-NAME";
// Lines kept of those whose value did not read, and their length in CP932 bytes: enough to
// show the user what was wrong, however hostile the file.
constexpr std::size_t kMaxUnreadLines = 16;
constexpr std::size_t kMaxUnreadLineBytes = 80;

// Cells along an axis of the given extent: the extent in whole pitches, and the cell at its
// start. In double, so that no extent overflows the count.
double CellsAlong(double extent, double pitch) {
    return std::trunc(extent / pitch) + 1;
}

}  // namespace

std::span<const KvKeyRow<KvBlankParam>> KvBlankParam::Keys() {
    return kKeys;
}

void KvBlankParam::ReadKeys(KvTextReader& in) {
    unreadLines.clear();
    std::string line;
    while (in.Next(line)) {
        std::string_view value;
        const KvKeyRow<P>* row = FindKeyRow(Keys(), line, value);
        if (!row) continue;
        if (!ReadKeyValue(*this, *row, value) && unreadLines.size() < kMaxUnreadLines) {
            unreadLines.push_back(vq::CutToCp932Bytes(line, kMaxUnreadLineBytes));
        }
        const std::string_view key = row->key;
        // A box's height is the cylinder's too, unless a DIAM-Z line comes after it.
        if (key == kSizeZKey) diamZ = sizeZ;
        if (key == kWorkNameKey) {
            workName = vq::ToNativePath(vq::CutToCp932Bytes(workName, kMaxPathBytes));
        }
    }
}

int KvBlankParam::LoadFile(const std::string& path) {
    KvTextReader in;
    if (!in.Open(path)) return 0;
    ReadKeys(in);
    return 1;
}

int KvBlankParam::LoadIni(const std::string& programPath) {
    const vq::PathParts program = vq::SplitPath(programPath);
    settingsPath = vq::JoinPath(program.drive, program.folder, program.name, ".ini");
    return LoadFile(settingsPath);
}

int KvBlankParam::SaveIni() const {
    KvTextFile out(settingsPath, KvTextFile::kCreate);
    if (!out.IsOpen()) return 0;
    out.WriteHeader(kTitle);
    for (const KvKeyRow<P>& row : kKeys) WriteKeyValue(*this, row, out);
    return out.Close() ? 1 : 0;
}

KvBlankParam::Extents KvBlankParam::GetExtents() const {
    if (IsCylinder()) return {diam, diam, diamZ};
    if (centerSize == 1) return {sizeX + sizeXm, sizeY + sizeYm, sizeZ};
    return {sizeX, sizeY, sizeZ};
}

KvBlankParam::Cells KvBlankParam::CellCounts() const {
    const Extents e = GetExtents();
    return {static_cast<int>(CellsAlong(e.x, pitch)), static_cast<int>(CellsAlong(e.y, pitch))};
}

// The comparisons are written so that a value that is not a number fails them.
int KvBlankParam::Check() const {
    if (!(pitch >= kMinValue)) return kPitchTooSmall;
    if (IsCylinder()) {
        if (!(diam >= kMinValue) || !(diamZ >= kMinValue)) return kSizeTooSmall;
        if (!(diam / pitch <= kMaxPitches)) return kTooManyCells;
    } else {
        if (!(sizeX >= kMinValue) || !(sizeY >= kMinValue) || !(sizeZ >= kMinValue)) {
            return kSizeTooSmall;
        }
        if (!(sizeX / pitch <= kMaxPitches) || !(sizeY / pitch <= kMaxPitches)) {
            return kTooManyCells;
        }
    }
    // The grid as it will be made, split sides included; extents too small to make one are
    // refused when it is built.
    const Extents e = GetExtents();
    if (e.x >= kMinExtent && e.y >= kMinExtent &&
        !(CellsAlong(e.x, pitch) * CellsAlong(e.y, pitch) <=
          static_cast<double>(KvZmap2::kMaxCells))) {
        return kTooManyCells;
    }
    if (workName.empty()) return kNoWorkName;
    return kWritten;
}

int KvBlankParam::BuildStock(KvZmap2& map) const {
    const Extents e = GetExtents();
    if (!(e.x >= kMinExtent) || !(e.y >= kMinExtent) || !(e.z >= kMinExtent)) {
        return kExtentTooSmall;
    }

    KvZmapHeader header;
    header.pitchX = static_cast<float>(pitch);
    header.pitchY = static_cast<float>(pitch);
    header.baseZ = static_cast<float>(homeZ);
    std::array<double, 2> origin{homeX - sizeXm, homeY - sizeYm};
    if (IsCylinder() || centerSize != 1) origin = AnchoredOrigin(center, homeX, homeY, e.x, e.y);
    header.originX = static_cast<float>(origin[0]);
    header.originY = static_cast<float>(origin[1]);
    const Cells cells = CellCounts();
    header.nx = cells.nx;
    header.ny = cells.ny;
    header.minZ = static_cast<float>(homeZ);
    header.maxZ = static_cast<float>(homeZ + e.z);
    header.defaultCode = ZmapCode::kStock;
    map.Header() = header;
    if (!map.Allocate(0, ZmapCode::kStock, 0.0f)) return kTooManyCells;

    if (IsCylinder()) {
        FillCylinderCells(map, diam);
    } else {
        FillBoxCells(map);
    }
    return kWritten;
}

int KvBlankParam::CreateZmap() const {
    const int status = Check();
    if (status != kWritten) return status;
    KvZmap2 map;
    const int built = BuildStock(map);
    if (built != kWritten) return built;
    return map.Save(workName) ? kWritten : kSaveFailed;
}
