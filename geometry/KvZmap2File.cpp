// Reading and writing the Z-map's files: the .zmp file, the RUZ grid file and the text dump.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "geometry/ByteOrder.h"
#include "geometry/KvZmap2.h"
#include "platform/FileIo.h"

namespace {

// Serves as a byte count for the copy buffer in RewriteHeader and the flush threshold in DumpText,
// and as a cell count in LoadRuz, where one cell is one class byte.
constexpr std::size_t kCopyChunk = 1 << 20;
// Heights CheckFile looks at a time: 256 kB.
constexpr std::int64_t kCheckChunk = 1 << 16;

// unique_ptr calls its deleter only for a non-null pointer, so fclose is not reached when opening
// failed.
struct ZmapFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using ZmapFilePtr = std::unique_ptr<std::FILE, ZmapFileCloser>;

// kind is reset first, so an empty path, which never gets to OpenForReading, reports kMissing and
// not the result of an earlier call.
ZmapFilePtr OpenZmapFile(const std::string& path, vq::InputKind& kind) {
    kind = vq::InputKind::kMissing;
    return ZmapFilePtr(path.empty() ? nullptr : vq::OpenForReading(path, &kind));
}

// Every height a finite number: a height that is not one is no material that a cut could
// take or a volume could count.
bool AllFinite(std::span<const float> heights) {
    return std::all_of(heights.begin(), heights.end(), [](float z) { return std::isfinite(z); });
}

// The item size is 1, so fread's count is in bytes and a partial read fails. The stream has then
// still moved on by whatever was read.
bool ReadExactly(std::FILE* stream, void* data, std::size_t size) {
    return std::fread(data, 1, size, stream) == size;
}

// True when the stream holds at least bytes more bytes after its position.
bool Holds(std::FILE* stream, std::int64_t bytes) {
    const long here = std::ftell(stream);
    if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return false;
    const long end = std::ftell(stream);
    // Going back comes before judging the size, because callers read on from this position
    // straight after the check.
    if (std::fseek(stream, here, SEEK_SET) != 0) return false;
    return end >= 0 && end - here >= bytes;
}

// The format id and header size every Z-map file carries: a file without them is another kind
// of file, however sane the grid its bytes would give.
bool IsZmapFormat(const KvZmapHeader& header) {
    return header.formatId == KvZmapHeader::kFormatId &&
           header.headerSize == static_cast<std::int32_t>(KvZmapHeader::kSize);
}

// Fails on a null stream as well as on a short file. LoadRuz reads its header through this too, so
// both formats share one header size.
bool ReadHeaderBytes(std::FILE* stream, KvZmapHeader::Bytes& bytes) {
    return stream && ReadExactly(stream, bytes.data(), bytes.size());
}

// The RUZ grid file: a header of 256 little-endian words, nx * ny float heights, then one
// class byte per cell.
constexpr int kRuzWordNx = 2;
// These are word indexes, not byte offsets: word 3 starts at byte 12.
constexpr int kRuzWordNy = 3;
constexpr int kRuzWordPitchX = 4;
constexpr int kRuzWordPitchY = 5;
constexpr int kRuzWordOriginX = 6;
constexpr int kRuzWordOriginY = 7;
constexpr int kRuzWordBaseZ = 8;
constexpr int kRuzWordMinZ = 9;
constexpr int kRuzWordMaxZ = 10;
constexpr int kRuzWordCopied = 13;
// Four bytes of height and one of class: a 100 by 50 grid needs 25000 bytes after the header.
constexpr int kRuzBytesPerCell = 5;

// Cell code of each RUZ class (the class byte AND 7).
constexpr std::uint16_t kRuzClassCodes[8] = {0, 1, 1, 3, 3, 4, 5, 6};

// Works on a copy of the caller's header, so fields that are not set here keep the values of the
// current Z-map. The numbers come straight from the file, and the result must pass CheckHeader
// before its cell count is used.
KvZmapHeader WithRuzHeader(KvZmapHeader header, const KvZmapHeader::Bytes& ruz) {
    auto word = [&](int w) { return ruz.data() + 4 * w; };
    header.nx = vq::GetLe<std::int32_t>(word(kRuzWordNx));
    header.ny = vq::GetLe<std::int32_t>(word(kRuzWordNy));
    header.pitchX = vq::GetLe<float>(word(kRuzWordPitchX));
    header.pitchY = vq::GetLe<float>(word(kRuzWordPitchY));
    header.originX = vq::GetLe<float>(word(kRuzWordOriginX));
    header.originY = vq::GetLe<float>(word(kRuzWordOriginY));
    header.baseZ = vq::GetLe<float>(word(kRuzWordBaseZ));
    header.minZ = vq::GetLe<float>(word(kRuzWordMinZ));
    header.maxZ = vq::GetLe<float>(word(kRuzWordMaxZ));
    header.gridFileWord = vq::GetLe<std::int32_t>(word(kRuzWordCopied));
    header.defaultCode = ZmapCode::kStock;
    header.displayOption = 0;
    return header;
}

template <typename T, typename... Format>
void AppendNumber(std::string& out, T value, Format... format) {
    // Large enough for every value written here: the largest float in fixed form takes 39 digits,
    // a point, three decimals and a sign, 44 characters in all. to_chars adds no terminating zero,
    // hence the append up to r.ptr.
    char digits[64];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value, format...);
    out.append(digits, r.ptr);
}

// Appends "ix iy : code height" with the height to three decimals and a CRLF line end.
void AppendDumpLine(std::string& out, std::int64_t ix, std::int64_t iy, unsigned code,
                    float height) {
    AppendNumber(out, ix);
    out += ' ';
    AppendNumber(out, iy);
    out += " : ";
    AppendNumber(out, code);
    out += ' ';
    AppendNumber(out, height, std::chars_format::fixed, 3);
    out += "\r\n";
}

}  // namespace

// Commit is reached only when the header and all cells have been written; each earlier failure
// returns 0 without it.
int KvZmap2::Save(const std::string& path) {
    if (!HasGrid() || path.empty()) return 0;
    vq::AtomicFileWriter out(path);
    if (!out.Open()) return 0;
    if (!Write(out.Stream())) return 0;
    return out.Commit() ? 1 : 0;
}

// The order is header, all heights, all codes, which is what Read and CheckFile expect. Heights
// and codes go out as they lie in memory, 4 and 2 bytes a cell, and the first short write stops
// the rest.
int KvZmap2::Write(std::FILE* stream) const {
    if (!stream || !HasGrid()) return 0;
    const KvZmapHeader::Bytes bytes = header_.ToBytes();
    std::span<const float> heights = Heights();
    std::span<const std::uint16_t> codes = Codes();
    const bool ok =
        std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() &&
        std::fwrite(heights.data(), sizeof(float), heights.size(), stream) == heights.size() &&
        std::fwrite(codes.data(), sizeof(std::uint16_t), codes.size(), stream) == codes.size();
    return ok ? 1 : 0;
}

int KvZmap2::DumpText(const std::string& path) {
    if (!HasGrid() || path.empty()) return 0;
    vq::AtomicFileWriter out(path);
    if (!out.Open()) return 0;
    std::span<const float> heights = Heights();
    std::span<const std::uint16_t> codes = Codes();
    const std::int64_t nx = header_.nx;
    std::string chunk;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const std::int64_t index = static_cast<std::int64_t>(i);
        // x runs fastest: with nx = 100, index 250 is ix 50, iy 2.
        AppendDumpLine(chunk, index % nx, index / nx, codes[i], heights[i]);
        // The second condition flushes the remainder after the last cell, which seldom falls on a
        // full chunk.
        if (chunk.size() >= kCopyChunk || i + 1 == heights.size()) {
            if (!out.Write(chunk.data(), chunk.size())) return 0;
            chunk.clear();
        }
    }
    return out.Commit() ? 1 : 0;
}

// openKind_ tells how the opening went and loadProblem_ why a load failed; both are overwritten by
// each call.
int KvZmap2::Load(const std::string& path) {
    ZmapFilePtr file = OpenZmapFile(path, openKind_);
    if (!file) {
        loadProblem_ = LoadProblem::kNotOpened;
        return 0;
    }
    return Read(file.get());
}

int KvZmap2::LoadHeader(const std::string& path) {
    ZmapFilePtr file = OpenZmapFile(path, openKind_);
    if (!file) {
        loadProblem_ = LoadProblem::kNotOpened;
        return 0;
    }
    return ReadHeader(file.get());
}

// Applies the same tests as Load but reads the heights in pieces and leaves header_ and the grid
// alone; only openKind_ and loadProblem_ change. The codes are not read, only their presence is
// checked by size.
int KvZmap2::CheckFile(const std::string& path) {
    ZmapFilePtr file = OpenZmapFile(path, openKind_);
    if (!file) {
        loadProblem_ = LoadProblem::kNotOpened;
        return 0;
    }
    KvZmapHeader header;
    loadProblem_ = ReadZmpHeader(file.get(), header);
    if (loadProblem_ != LoadProblem::kNone) return 0;
    const std::int64_t cells = header.CellCount();
    // Set ahead of the steps it describes, so both the size check and a failed read below can
    // simply return. The other loaders use the same pattern.
    loadProblem_ = LoadProblem::kShort;
    if (!Holds(file.get(), cells * (sizeof(float) + sizeof(std::uint16_t)))) return 0;
    std::vector<float> chunk(static_cast<std::size_t>(std::min<std::int64_t>(cells, kCheckChunk)));
    for (std::int64_t left = cells; left > 0;) {
        // 70000 cells are taken as 65536 and then 4464.
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, kCheckChunk));
        const std::span<float> heights(chunk.data(), n);
        if (!ReadExactly(file.get(), heights.data(), heights.size_bytes())) return 0;
        if (!AllFinite(heights)) {
            loadProblem_ = LoadProblem::kBadHeight;
            return 0;
        }
        left -= static_cast<std::int64_t>(n);
    }
    loadProblem_ = LoadProblem::kNone;
    return 1;
}

// The grid is tested first, so a header that fails both tests reports kBadGrid. Both the .zmp and
// RUZ loaders rely on this before they use CellCount.
KvZmap2::LoadProblem KvZmap2::CheckHeader(const KvZmapHeader& header) {
    if (!IsSaneGrid(header)) return LoadProblem::kBadGrid;
    if (!HasFiniteLevels(header)) return LoadProblem::kNotFinite;
    return LoadProblem::kNone;
}

// A stream too short for a header counts as kNotZmap, not kShort. The header argument is filled
// even when it is then rejected, so callers pass a local one and copy it only on kNone.
KvZmap2::LoadProblem KvZmap2::ReadZmpHeader(std::FILE* stream, KvZmapHeader& header) {
    KvZmapHeader::Bytes bytes;
    if (!ReadHeaderBytes(stream, bytes)) return LoadProblem::kNotZmap;
    header = KvZmapHeader::FromBytes(bytes);
    if (!IsZmapFormat(header)) return LoadProblem::kNotZmap;
    return CheckHeader(header);
}

// Everything is read into locals and handed over by AdoptGrid at the end, so a failure before that
// leaves the current header and grid as they were.
int KvZmap2::Read(std::FILE* stream) {
    KvZmapHeader header;
    loadProblem_ = ReadZmpHeader(stream, header);
    if (loadProblem_ != LoadProblem::kNone) return 0;
    const std::int64_t cells = header.CellCount();
    loadProblem_ = LoadProblem::kShort;
    // Checked before MakeGrid, so a header that promises more cells than the file holds costs no
    // allocation. 1000 cells need 6000 bytes.
    if (!Holds(stream, cells * (sizeof(float) + sizeof(std::uint16_t)))) return 0;
    Grid grid;
    loadProblem_ = LoadProblem::kNoMemory;
    if (!MakeGrid(cells, grid)) return 0;
    loadProblem_ = LoadProblem::kShort;
    if (std::fread(grid.heights.data(), sizeof(float), grid.heights.size(), stream) !=
            grid.heights.size() ||
        std::fread(grid.codes.data(), sizeof(std::uint16_t), grid.codes.size(), stream) !=
            grid.codes.size()) {
        return 0;
    }
    loadProblem_ = LoadProblem::kBadHeight;
    if (!AllFinite(grid.heights)) return 0;
    loadProblem_ = LoadProblem::kNone;
    return AdoptGrid(header, std::move(grid));
}

// header_ is replaced only once the new header has passed its checks; no cells are read.
int KvZmap2::ReadHeader(std::FILE* stream) {
    KvZmapHeader header;
    loadProblem_ = ReadZmpHeader(stream, header);
    if (loadProblem_ != LoadProblem::kNone) return 0;
    header_ = header;
    return 1;
}

// Puts header_ in front of the cells already in the file, without needing a grid in memory. The
// old file is still being read while the new one is written, so the writer must not touch the old
// contents before Commit. It uses its own kind and leaves openKind_ and loadProblem_ unchanged.
int KvZmap2::RewriteHeader(const std::string& path) {
    vq::InputKind kind = vq::InputKind::kMissing;
    ZmapFilePtr in = OpenZmapFile(path, kind);
    if (!in) return 0;
    vq::AtomicFileWriter out(path);
    if (!out.Open()) return 0;
    const KvZmapHeader::Bytes bytes = header_.ToBytes();
    if (!out.Write(bytes.data(), bytes.size())) return 0;
    // The cells follow the old header unchanged (a file shorter than a header has none).
    if (std::fseek(in.get(), static_cast<long>(KvZmapHeader::kSize), SEEK_SET) == 0) {
        std::vector<char> buffer(kCopyChunk);
        std::size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), in.get())) > 0) {
            if (!out.Write(buffer.data(), n)) return 0;
        }
    }
    // fread returns 0 both at the end of the file and on an error; without this test a partly
    // copied file would be committed.
    if (std::ferror(in.get())) return 0;
    return out.Commit() ? 1 : 0;
}

// Follows the same steps as Read, but there is no format id to test, and the codes are derived
// from class bytes and heights instead of being read.
int KvZmap2::LoadRuz(const std::string& path) {
    ZmapFilePtr file = OpenZmapFile(path, openKind_);
    loadProblem_ = LoadProblem::kNotOpened;
    if (!file) return 0;
    KvZmapHeader::Bytes ruz;
    loadProblem_ = LoadProblem::kShort;
    if (!ReadHeaderBytes(file.get(), ruz)) return 0;
    const KvZmapHeader header = WithRuzHeader(header_, ruz);
    loadProblem_ = CheckHeader(header);
    if (loadProblem_ != LoadProblem::kNone) return 0;
    const std::int64_t cells = header.CellCount();
    loadProblem_ = LoadProblem::kShort;
    if (!Holds(file.get(), cells * kRuzBytesPerCell)) return 0;
    Grid grid;
    loadProblem_ = LoadProblem::kNoMemory;
    if (!MakeGrid(cells, grid)) return 0;
    loadProblem_ = LoadProblem::kShort;
    if (std::fread(grid.heights.data(), sizeof(float), grid.heights.size(), file.get()) !=
        grid.heights.size()) {
        return 0;
    }
    // Must come before the codes are derived: a NaN height compares false with baseZ and would
    // keep its class code.
    loadProblem_ = LoadProblem::kBadHeight;
    if (!AllFinite(grid.heights)) return 0;
    loadProblem_ = LoadProblem::kShort;
    std::vector<std::uint8_t> classes(std::min<std::int64_t>(cells, kCopyChunk));
    for (std::int64_t first = 0; first < cells;) {
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::int64_t>(cells - first, static_cast<std::int64_t>(classes.size())));
        if (!ReadExactly(file.get(), classes.data(), n)) return 0;
        // first runs on across chunks while k restarts in each, and it is what ends the outer
        // loop. Only the low three bits of a class count: byte 11 gives 11 & 7 = 3, hence code 3
        // if the height is above baseZ.
        for (std::size_t k = 0; k < n; ++k, ++first) {
            // Material at or below the base is no material, whatever its class.
            grid.codes[first] = grid.heights[first] <= header.baseZ
                                    ? ZmapCode::kEmpty
                                    : kRuzClassCodes[classes[k] & 7];
        }
    }
    loadProblem_ = LoadProblem::kNone;
    return AdoptGrid(header, std::move(grid));
}
