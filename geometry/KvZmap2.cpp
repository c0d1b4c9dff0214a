/*
 * Holds a Z-map's storage: a header giving the grid size and two parallel arrays, one of heights
 * and one of codes. A caller sets nx and ny in the header, then calls Allocate, and reaches the
 * cells through the spans, which are empty until the arrays are large enough. Copying builds a
 * complete grid aside with MakeGrid and commits it in AdoptGrid, so a failed allocation leaves the
 * map as it was. Code here that may raise a height also drops the cached tile maxima, which must
 * stay upper bounds.
 */
#include "geometry/KvZmap2.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/TestFaults.h"

KvZmap2::KvZmap2() = default;

KvZmap2::KvZmap2(const std::string& path) {
    if (!path.empty()) Load(path);
}

KvZmap2::~KvZmap2() = default;

int KvZmap2::CopyFrom(const KvZmap2& other) {
    if (&other == this) return 1;
    // A map of the same size is copied into the cells it has: a run that keeps a copy of its
    // work takes one again and again, and fresh memory costs more than the copying.
    const std::int64_t cells = other.header_.CellCount();
    // Spare cells rule this path out: the arrays must match the source's count exactly, though
    // their nx and ny may differ.
    if (other.HasGrid() && Allocated() == cells &&
        static_cast<std::int64_t>(codes_.size()) == cells) {
        ForgetTiles();
        header_ = other.header_;
        std::span<const float> heights = other.Heights();
        std::span<const std::uint16_t> codes = other.Codes();
        std::copy(heights.begin(), heights.end(), heights_.begin());
        std::copy(codes.begin(), codes.end(), codes_.begin());
        return 1;
    }
    Grid grid;
    if (other.HasGrid()) {
        if (!MakeGrid(other.header_.CellCount(), grid)) return 0;
        std::span<const float> heights = other.Heights();
        std::span<const std::uint16_t> codes = other.Codes();
        std::copy(heights.begin(), heights.end(), grid.heights.begin());
        std::copy(codes.begin(), codes.end(), grid.codes.begin());
    }
    // A source without a grid arrives here with empty arrays, so this map takes its header and
    // gives up its own cells.
    return AdoptGrid(other.header_, std::move(grid));
}

bool KvZmap2::HasGrid() const {
    const std::int64_t cells = header_.CellCount();
    // Allocate keeps larger arrays, so there may be more cells than the header describes; the
    // spans cut them off.
    return cells > 0 && Allocated() >= cells;
}

std::span<float> KvZmap2::Heights() {
    ForgetTiles();
    if (!HasGrid()) return {};
    return {heights_.data(), static_cast<std::size_t>(header_.CellCount())};
}

std::span<const float> KvZmap2::Heights() const {
    if (!HasGrid()) return {};
    return {heights_.data(), static_cast<std::size_t>(header_.CellCount())};
}

std::span<std::uint16_t> KvZmap2::Codes() {
    if (!HasGrid()) return {};
    return {codes_.data(), static_cast<std::size_t>(header_.CellCount())};
}

std::span<const std::uint16_t> KvZmap2::Codes() const {
    if (!HasGrid()) return {};
    return {codes_.data(), static_cast<std::size_t>(header_.CellCount())};
}

std::int64_t KvZmap2::GetDataSize() const {
    // Each cell takes 4 bytes of height and 2 of code: 100 x 50 cells give 1024 + 30000 = 31024.
    return static_cast<std::int64_t>(KvZmapHeader::kSize) + 6 * header_.CellCount();
}

int KvZmap2::Allocate(int fill, std::uint8_t code, float height) {
    // The signs are tested one by one because two negative counts would multiply to a positive
    // one.
    if (header_.nx < 0 || header_.ny < 0 || header_.CellCount() > kMaxCells) {
        Free();
        return 0;
    }
    const std::int64_t cells = header_.CellCount();
    ForgetTiles();
    if (Allocated() < cells) {
        // The old arrays go first, so both sets are never held at once; the price is that a
        // failure loses the old cells.
        Free();
        Grid grid;
        if (!MakeGrid(cells, grid)) return 0;
        heights_ = std::move(grid.heights);
        codes_ = std::move(grid.codes);
    }
    if (fill) {
        std::fill_n(heights_.begin(), cells, height);
        std::fill_n(codes_.begin(), cells, static_cast<std::uint16_t>(code));
    }
    return 1;
}

void KvZmap2::Free() {
    ForgetTiles();
    // Swapping with a temporary gives the memory back, where clear() would keep the capacity.
    std::vector<float>().swap(heights_);
    std::vector<std::uint16_t>().swap(codes_);
}

int KvZmap2::GetCellState(int ix, int iy) const {
    return codes_[Index(ix, iy)] != ZmapCode::kEmpty ? 2 : 0;
}

void KvZmap2::MergeCell(int ix, int iy, float height, std::uint16_t code) {
    const std::ptrdiff_t i = Index(ix, iy);
    // An equal height changes nothing: on a cell at 5.0, 5.0 is ignored and 5.1 replaces height
    // and code. An empty cell accepts even a lower height.
    if (codes_[i] == ZmapCode::kEmpty || height > heights_[i]) {
        ForgetTiles();
        heights_[i] = height;
        codes_[i] = code;
    }
}

void KvZmap2::MaskCodes(std::uint16_t mask) {
    // A cell left with no bits becomes empty, since the empty code is 0: mask 0xFF00 turns 0x101
    // into 0x100 but 0x001 into 0.
    for (std::uint16_t& code : Codes()) code &= mask;
}

void KvZmap2::SetAllCodes(std::uint16_t code) {
    std::span<const float> heights = Heights();
    std::span<std::uint16_t> codes = Codes();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == ZmapCode::kEmpty) continue;
        codes[i] = heights[i] <= header_.baseZ ? ZmapCode::kEmpty : code;
    }
}

bool KvZmap2::MakeGrid(std::int64_t cells, Grid& grid) {
    if (cells < 0 || cells > kMaxCells) return false;
    if (vq::FailsForTest(vq::TestFault::kGrids)) return false;
    try {
        grid.heights.resize(static_cast<std::size_t>(cells));
        grid.codes.resize(static_cast<std::size_t>(cells));
    } catch (const std::bad_alloc&) {
        // The heights may already have been made when the codes fail, so both are dropped.
        grid = Grid{};
        return false;
    }
    return true;
}

int KvZmap2::AdoptGrid(const KvZmapHeader& header, Grid&& grid) {
    ForgetTiles();
    header_ = header;
    heights_ = std::move(grid.heights);
    codes_ = std::move(grid.codes);
    return 1;
}

bool KvZmap2::IsSaneGrid(const KvZmapHeader& header) {
    auto sanePitch = [](float pitch) { return std::isfinite(pitch) && pitch > 0.0f; };
    return header.nx >= 1 && header.ny >= 1 && header.CellCount() <= kMaxCells &&
           sanePitch(header.pitchX) && sanePitch(header.pitchY);
}

bool KvZmap2::HasFiniteLevels(const KvZmapHeader& header) {
    return std::isfinite(header.originX) && std::isfinite(header.originY) &&
           std::isfinite(header.baseZ) && std::isfinite(header.minZ) && std::isfinite(header.maxZ);
}
