#include "blankmaker/RuzConversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "geometry/ByteOrder.h"
#include "geometry/KvZmap2.h"
#include "platform/FileIo.h"

namespace {

constexpr long kHeaderBytes = 1024;
constexpr int kWordNx = 2;
constexpr int kWordNy = 3;
constexpr int kWordPitchX = 4;
constexpr int kWordPitchY = 5;
constexpr int kWordOriginX = 6;
constexpr int kWordOriginY = 7;
constexpr int kWordBaseZ = 8;
constexpr int kWordMinZ = 9;
constexpr int kWordMaxZ = 10;
// A pitch X of this or less is never thinned.
constexpr float kThinnablePitch = 0.0001f;
// The thinned grid keeps at least this many cells along X.
constexpr int kMinThinnedCells = 10;

// Cell code of each class (the class byte's low three bits): 1 and 2 are stock, 3 and 4 the
// grid's class 3, 5 to 7 one less than themselves.
constexpr std::uint16_t kClassCodes[8] = {ZmapCode::kEmpty,
                                          ZmapCode::kStock,
                                          ZmapCode::kStock,
                                          ZmapCode::kGridClass3,
                                          ZmapCode::kGridClass3,
                                          4,
                                          5,
                                          6};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

using Header = std::array<std::uint8_t, kHeaderBytes>;

std::int32_t IntWord(const Header& header, int word) {
    return vq::GetLe<std::int32_t>(header.data() + 4 * word);
}

float FloatWord(const Header& header, int word) {
    return vq::GetLe<float>(header.data() + 4 * word);
}

// The length of the file, or -1.
long FileLength(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    return std::ftell(file);
}

template <class T>
bool ReadAt(std::FILE* file, long offset, std::vector<T>& row) {
    return std::fseek(file, offset, SEEK_SET) == 0 &&
           std::fread(row.data(), sizeof(T), row.size(), file) == row.size();
}

// Fills the thinned map from the input's cells: new cell (ix, iy) takes old cell (ix k, iy k).
// kRuzUnreadable when the input could not be read, kRuzBadSize at a height taken that is not
// a finite number (no material a cut could take or a volume could count).
int ReadCells(std::FILE* file, int nx, int ny, int k, KvZmap2& map) {
    const KvZmapHeader& h = map.Header();
    std::span<float> heights = map.Heights();
    std::span<std::uint16_t> codes = map.Codes();
    std::vector<float> heightRow(static_cast<std::size_t>(nx));
    std::vector<std::uint8_t> classRow(static_cast<std::size_t>(nx));
    const long classStart = kHeaderBytes + 4L * nx * ny;
    for (int iy = 0; iy < h.ny; ++iy) {
        const long oldRow = static_cast<long>(iy) * k * nx;
        if (!ReadAt(file, kHeaderBytes + 4 * oldRow, heightRow) ||
            !ReadAt(file, classStart + oldRow, classRow)) {
            return kRuzUnreadable;
        }
        for (int ix = 0; ix < h.nx; ++ix) {
            const std::ptrdiff_t i = map.Index(ix, iy);
            const std::size_t old = static_cast<std::size_t>(ix) * k;
            if (!std::isfinite(heightRow[old])) return kRuzBadSize;
            heights[i] = heightRow[old];
            // Material at or below the base is no material, whatever its class.
            codes[i] = heights[i] <= h.baseZ ? ZmapCode::kEmpty : kClassCodes[classRow[old] & 7];
        }
    }
    return kRuzConverted;
}

// The header as a map the main program can use: pitches as PITCH of a parameter file, every cell
// centre within kRuzMaxCoordinate of the origin, and heights that are numbers. The comparisons
// are written so that a value that is not a number fails them.
bool IsUsableGrid(const KvZmapHeader& h) {
    auto near = [](double value) { return std::fabs(value) <= kRuzMaxCoordinate; };
    auto reach = [&](double origin, double pitch, int cells) {
        return pitch >= kRuzMinPitch && near(origin) && near(origin + (cells - 1) * pitch);
    };
    return reach(h.originX, h.pitchX, h.nx) && reach(h.originY, h.pitchY, h.ny) &&
           std::isfinite(h.baseZ) && std::isfinite(h.minZ) && std::isfinite(h.maxZ);
}

}  // namespace

std::string DefaultZmpPath(const std::string& ruzPath) {
    const std::size_t keep = ruzPath.size() >= 3 ? ruzPath.size() - 3 : 0;
    return ruzPath.substr(0, keep) + "zmp";
}

int RuzThinningFactor(float pitchX, int nx, double tolerance) {
    if (!(pitchX > kThinnablePitch)) return 1;
    // In double, so that no tolerance overflows the count; a tolerance that is not a number
    // fails the comparison.
    const double steps = std::trunc(tolerance / pitchX);
    if (steps > 1 && steps < nx / kMinThinnedCells) return static_cast<int>(steps);
    return 1;
}

int ConvertRuz(const std::string& outputPath, std::string& writtenPath, const std::string& ruzPath,
               double tolerance, RuzProblem* problem) {
    RuzProblem ignored;
    RuzProblem& why = problem ? *problem : ignored;
    writtenPath = outputPath.empty() ? DefaultZmpPath(ruzPath) : outputPath;

    why = {RuzProblem::kNotOpened, vq::InputKind::kMissing};
    FilePtr file(vq::OpenForReading(ruzPath, &why.kind));
    if (!file) return kRuzUnreadable;
    Header ruz;
    why.what = RuzProblem::kShort;
    if (std::fread(ruz.data(), 1, ruz.size(), file.get()) != ruz.size()) return kRuzUnreadable;
    const int nx = IntWord(ruz, kWordNx);
    const int ny = IntWord(ruz, kWordNy);
    why.what = RuzProblem::kCellCounts;
    if (nx < 1 || nx >= kRuzMaxCells || ny < 1 || ny >= kRuzMaxCells) return kRuzBadSize;
    // Every cell must be there before anything is made of them.
    const long cells = static_cast<long>(nx) * ny;
    why.what = RuzProblem::kShort;
    if (FileLength(file.get()) < kHeaderBytes + 5 * cells) return kRuzUnreadable;

    const float pitchX = FloatWord(ruz, kWordPitchX);
    const int k = RuzThinningFactor(pitchX, nx, tolerance);
    KvZmap2 map;
    KvZmapHeader& header = map.Header();
    header.nx = nx / k;
    // A grid thinned along X by more than it has rows keeps its first row.
    header.ny = std::max(ny / k, 1);
    header.pitchX = pitchX * static_cast<float>(k);
    header.pitchY = FloatWord(ruz, kWordPitchY) * static_cast<float>(k);
    header.originX = FloatWord(ruz, kWordOriginX);
    header.originY = FloatWord(ruz, kWordOriginY);
    header.baseZ = FloatWord(ruz, kWordBaseZ);
    header.minZ = FloatWord(ruz, kWordMinZ);
    header.maxZ = FloatWord(ruz, kWordMaxZ);
    header.defaultCode = ZmapCode::kStock;
    why.what = RuzProblem::kHeaderValues;
    if (!IsUsableGrid(header)) return kRuzBadSize;
    why.what = RuzProblem::kTooLarge;
    if (header.CellCount() > KvZmap2::kMaxCells || !map.Allocate(0, ZmapCode::kStock, 0.0f)) {
        return kRuzBadSize;
    }
    const int read = ReadCells(file.get(), nx, ny, k, map);
    why.what = read == kRuzBadSize ? RuzProblem::kBadHeight : RuzProblem::kShort;
    if (read != kRuzConverted) return read;
    file.reset();
    why.what = RuzProblem::kNotSaved;
    if (!map.Save(writtenPath)) return kRuzSaveFailed;
    why.what = RuzProblem::kNone;
    return kRuzConverted;
}
