// Whole-map operations of the Z-map: box stock, height range, material, collision and wall
// marks, display filters, the steps of turning an STL shape into a map, and turning over. Each
// streams over the contiguous height and code arrays.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>
#include <utility>

#include "geometry/KvZmap2.h"

namespace {

constexpr std::size_t kMaterialNameLimit = 32;
constexpr float kNoMaterialMax = -1000000.0f;
constexpr float kNoMaterialMin = 1000000.0f;
constexpr std::uint16_t kStlEmpty = 4;  // outside the shape while an STL shape is pressed
constexpr std::uint16_t kStlJig = 6;    // jig while an STL shape is pressed

// The height range of the cells of material, as a pass in cell order taking std::max and
// std::min finds it: a height that is not a number is passed over, and of equal heights (0 and
// -0) the first stands. Eight cells at a time: four lanes keep the extremes of their cells the
// same way, and a zero found in the end is then the first zero of material in cell order.
struct Extremes {
    float highest = kNoMaterialMax;
    float lowest = kNoMaterialMin;
};

Extremes MaterialExtremes(std::span<const float> heights, std::span<const std::uint16_t> codes) {
    using Float4 = float __attribute__((vector_size(16)));
    using Int4 = std::int32_t __attribute__((vector_size(16)));
    using Short8 = std::int16_t __attribute__((vector_size(16)));
    Float4 high[2], low[2];
    for (int k = 0; k < 2; ++k) {
        high[k] = Float4{} + kNoMaterialMax;
        low[k] = Float4{} + kNoMaterialMin;
    }
    const std::size_t n = heights.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        Short8 code;
        std::memcpy(&code, codes.data() + i, sizeof code);
        const Short8 material = code != static_cast<std::int16_t>(ZmapCode::kEmpty);
        const Int4 materials[2] = {
            __builtin_convertvector(__builtin_shufflevector(material, material, 0, 1, 2, 3), Int4),
            __builtin_convertvector(__builtin_shufflevector(material, material, 4, 5, 6, 7), Int4)};
        for (int k = 0; k < 2; ++k) {
            Float4 h;
            std::memcpy(&h, heights.data() + i + 4 * k, sizeof h);
            high[k] = (materials[k] & (high[k] < h)) ? h : high[k];
            low[k] = (materials[k] & (h < low[k])) ? h : low[k];
        }
    }
    Extremes e;
    for (int k = 0; k < 2; ++k) {
        for (int lane = 0; lane < 4; ++lane) {
            e.highest = std::max(e.highest, high[k][lane]);
            e.lowest = std::min(e.lowest, low[k][lane]);
        }
    }
    for (; i < n; ++i) {
        if (codes[i] == ZmapCode::kEmpty) continue;
        e.highest = std::max(e.highest, heights[i]);
        e.lowest = std::min(e.lowest, heights[i]);
    }
    auto firstEqual = [&](float& extreme) {
        if (extreme != 0.0f) return;
        for (std::size_t k = 0; k < n; ++k) {
            if (codes[k] != ZmapCode::kEmpty && heights[k] == 0.0f) {
                extreme = heights[k];
                return;
            }
        }
    };
    firstEqual(e.highest);
    firstEqual(e.lowest);
    return e;
}

bool IsCp932LeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The longest prefix of at most limit bytes that does not split a double-byte character.
std::size_t Cp932Prefix(const char* text, std::size_t length, std::size_t limit) {
    std::size_t n = 0;
    while (n < length) {
        const std::size_t step = IsCp932LeadByte(static_cast<unsigned char>(text[n])) ? 2 : 1;
        if (n + step > limit) break;
        n += step;
    }
    return std::min(n, length);
}

void StoreName(std::array<char, KvZmapHeader::kMaterialNameBytes>& field, const char* text,
               std::size_t length) {
    const std::size_t n = Cp932Prefix(text, length, kMaterialNameLimit);
    std::array<char, KvZmapHeader::kMaterialNameBytes> name{};
    std::memcpy(name.data(), text, n);
    field = name;
}

bool IsJigOrHard(std::uint16_t code) {
    const std::uint16_t cls = ZmapCode::ClassOf(code);
    return cls == ZmapCode::kJig || cls == ZmapCode::kHard || cls == ZmapCode::kHardCut;
}

}  // namespace

void KvZmap2::SetMaterialName(const std::string& name) {
    StoreName(header_.materialName, name.data(), std::strlen(name.c_str()));
}

void KvZmap2::SetMaterialCoefs(const std::array<double, 6>& coefs) {
    for (std::size_t i = 0; i < coefs.size(); ++i) {
        header_.materialCoefs[i] = static_cast<float>(coefs[i]);
    }
}

bool KvZmap2::ValidateMaterial() {
    bool valid = true;
    for (float& coef : header_.materialCoefs) {
        if (!(coef >= 1e-4f && coef <= 1000.0f)) {
            coef = 1.0f;
            valid = false;
        }
    }
    std::array<char, KvZmapHeader::kMaterialNameBytes>& field = header_.materialName;
    const std::size_t length =
        static_cast<std::size_t>(std::find(field.begin(), field.end(), '\0') - field.begin());
    if (length >= kMaterialNameLimit) {
        const std::array<char, KvZmapHeader::kMaterialNameBytes> old = field;
        StoreName(field, old.data(), length);
        valid = false;
    }
    return valid;
}

int KvZmap2::CreateBox(std::uint16_t code, float lengthX, float lengthY, float height, float pitch,
                       float offsetX, float offsetY, float baseZ, int border) {
    const double cellsX = static_cast<double>(lengthX / pitch) + 0.5;
    const double cellsY = static_cast<double>(lengthY / pitch) + 0.5;
    if (!(cellsX >= 2 && cellsY >= 2) || cellsX > kMaxCells || cellsY > kMaxCells) return 0;
    KvZmapHeader h = header_;
    h.nx = static_cast<std::int32_t>(cellsX);
    h.ny = static_cast<std::int32_t>(cellsY);
    h.defaultCode = code;
    h.gridFileWord = 0;
    h.pitchX = h.pitchY = pitch;
    h.originX = offsetX + pitch / 2;
    h.originY = offsetY + pitch / 2;
    h.baseZ = h.minZ = baseZ;
    h.maxZ = baseZ + height;
    if (border) {
        h.nx += 2;
        h.ny += 2;
        h.originX -= pitch;
        h.originY -= pitch;
    }
    Grid grid;
    if (!IsSaneGrid(h) || !MakeGrid(h.CellCount(), grid)) return 0;
    std::fill(grid.heights.begin(), grid.heights.end(), h.maxZ);
    std::fill(grid.codes.begin(), grid.codes.end(), code);
    if (border) {
        const std::size_t nx = static_cast<std::size_t>(h.nx);
        const std::size_t ny = static_cast<std::size_t>(h.ny);
        auto rim = [&](std::size_t i) { grid.heights[i] = h.baseZ; };
        for (std::size_t ix = 0; ix < nx; ++ix) {
            rim(ix);
            rim((ny - 1) * nx + ix);
        }
        for (std::size_t iy = 0; iy < ny; ++iy) {
            rim(iy * nx);
            rim(iy * nx + nx - 1);
        }
    }
    return AdoptGrid(h, std::move(grid));
}

void KvZmap2::UpdateMinMax() {
    if (!HasGrid()) return;
    // Only codes are written: the heights are read as they stand and the tiles stay valid.
    const std::span<const float> heights = std::as_const(*this).Heights();
    const std::span<std::uint16_t> codes = Codes();
    const Extremes e = MaterialExtremes(heights, codes);
    // Material below the base is gone (an empty cell stays empty either way).
    const float base = header_.baseZ;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        codes[i] = heights[i] < base ? ZmapCode::kEmpty : codes[i];
    }
    header_.maxZ = e.highest;
    header_.minZ = e.lowest;
}

void KvZmap2::ClearCutMarks() {
    MaskCodes(0x00FF);
}

int KvZmap2::CountCutCells() const {
    std::span<const std::uint16_t> codes = Codes();
    return static_cast<int>(std::count_if(
        codes.begin(), codes.end(), [](std::uint16_t c) { return c >= ZmapCode::kFirstMarked; }));
}

void KvZmap2::ClearSteepMarks() {
    MaskCodes(static_cast<std::uint16_t>(~ZmapCode::kSteepMark));
}

int KvZmap2::MarkSteepWalls(double angle, double depth) {
    ClearSteepMarks();
    if (!HasGrid()) return 1;
    if (angle > 90 || angle < 45) angle = 75;
    const int nx = header_.nx, ny = header_.ny;
    const double run = std::tan((90 - angle) / 180 * std::numbers::pi) * depth / header_.pitchX;
    // Runs stop at the grid's edge, so no reach needs to be longer than the grid.
    const int reach =
        !(run + 0.5 >= 1) ? 1 : static_cast<int>(std::min<double>(run + 0.5, std::max(nx, ny)));
    std::span<const float> heights = Heights();
    std::span<std::uint16_t> codes = Codes();
    auto empty = [&](std::ptrdiff_t i) { return codes[i] == ZmapCode::kEmpty; };
    // True when a material cell of the run from i, step apart, count cells long, lies lower
    // than below.
    auto lowerOnRun = [&](std::ptrdiff_t i, std::ptrdiff_t step, int count, double below) {
        for (int k = 1; k <= count; ++k) {
            const std::ptrdiff_t j = i + k * step;
            if (!empty(j) && heights[j] < below) return true;
        }
        return false;
    };
    for (int iy = 0; iy < ny; ++iy) {
        for (int ix = 0; ix < nx; ++ix) {
            const std::ptrdiff_t i = Index(ix, iy);
            const std::uint16_t low = codes[i] & 0xFF;
            if (low == ZmapCode::kEmpty || low == ZmapCode::kJig) continue;
            bool steep = ix == 0 || iy == 0 || ix == nx - 1 || iy == ny - 1 || empty(i - 1) ||
                         empty(i + 1) || empty(i - nx) || empty(i + nx);
            if (!steep) {
                const double below = heights[i] - depth;
                steep = lowerOnRun(i, -1, std::min(reach, ix), below) ||
                        lowerOnRun(i, 1, std::min(reach, nx - 1 - ix), below) ||
                        lowerOnRun(i, -nx, std::min(reach, iy), below) ||
                        lowerOnRun(i, nx, std::min(reach, ny - 1 - iy), below);
            }
            if (steep) codes[i] |= ZmapCode::kSteepMark;
        }
    }
    return 1;
}

void KvZmap2::KeepJigAndHard() {
    for (std::uint16_t& code : Codes()) {
        if (!IsJigOrHard(code)) code = ZmapCode::kEmpty;
    }
}

void KvZmap2::RemoveJigAndHard() {
    for (std::uint16_t& code : Codes()) {
        if (IsJigOrHard(code)) code = ZmapCode::kEmpty;
    }
}

void KvZmap2::InvertForStl() {
    std::span<float> heights = Heights();
    std::span<std::uint16_t> codes = Codes();
    const float below = -header_.baseZ;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == ZmapCode::kEmpty) {
            codes[i] = kStlEmpty;
            heights[i] = below;
        } else {
            codes[i] = ZmapCode::ClassOf(codes[i]) == ZmapCode::kJig ? kStlJig : ZmapCode::kStock;
            heights[i] = -heights[i];
        }
    }
}

int KvZmap2::FillHoles() {
    if (!HasGrid()) return 0;
    const int nx = header_.nx, ny = header_.ny;
    const float spike = 10 * header_.pitchX;
    std::span<float> heights = Heights();
    std::span<std::uint16_t> codes = Codes();
    // A cell filled in this pass is no neighbour for the cells after it; of those only the one
    // to the left and the one below can have been filled already.
    std::vector<std::uint8_t> filledBelow(nx, 0), filledHere(nx, 0);
    int filled = 0;
    for (int iy = 1; iy < ny - 1; ++iy) {
        std::fill(filledHere.begin(), filledHere.end(), 0);
        for (int ix = 1; ix < nx - 1; ++ix) {
            if (filledHere[ix - 1] || filledBelow[ix]) continue;
            const std::ptrdiff_t i = Index(ix, iy);
            const std::ptrdiff_t around[4] = {i - 1, i + 1, i - nx, i + nx};
            if (std::any_of(std::begin(around), std::end(around),
                            [&](std::ptrdiff_t j) { return codes[j] == ZmapCode::kEmpty; })) {
                continue;
            }
            float lowest = heights[around[0]];
            double sum = 0;
            for (std::ptrdiff_t j : around) {
                lowest = std::min(lowest, heights[j]);
                sum += heights[j];
            }
            if (codes[i] != ZmapCode::kEmpty && !(lowest - heights[i] > spike)) continue;
            heights[i] = static_cast<float>(sum / 4);
            // The left neighbour's own code: a hole beside stock does not become jig because
            // the last hole of the map lay beside jig.
            codes[i] = codes[i - 1];
            filledHere[ix] = 1;
            ++filled;
        }
        std::swap(filledBelow, filledHere);
    }
    return filled;
}

void KvZmap2::TurnOver() {
    if (!HasGrid()) return;
    const float pz2 = 2 * header_.pivotZ;
    const float newBase = pz2 - header_.maxZ;
    const std::size_t nx = static_cast<std::size_t>(header_.nx);
    std::span<float> heights = Heights();
    std::span<std::uint16_t> codes = Codes();
    float highest = newBase;
    for (std::size_t row = 0; row < codes.size(); row += nx) {
        std::reverse(heights.begin() + row, heights.begin() + row + nx);
        std::reverse(codes.begin() + row, codes.begin() + row + nx);
        for (std::size_t i = row; i < row + nx; ++i) {
            heights[i] = codes[i] == ZmapCode::kEmpty ? newBase : pz2 - heights[i];
            highest = std::max(highest, heights[i]);
        }
    }
    header_.maxZ = highest;
    header_.baseZ = header_.minZ = newBase;
    header_.originX = 2 * header_.pivotX - (header_.originX + (header_.nx - 1) * header_.pitchX);
}

void KvZmap2::MirrorAboutPivot() {
    TurnOver();
}

void KvZmap2::TurnOverBlock(int yAxis, float pivotX, float pivotZ) {
    if (yAxis || !HasGrid()) return;
    const float top = 2 * pivotZ - header_.baseZ;
    const float newBase = 2 * pivotZ - header_.maxZ;
    const std::uint16_t stock = static_cast<std::uint16_t>(header_.defaultCode);
    const std::size_t nx = static_cast<std::size_t>(header_.nx);
    std::span<float> heights = Heights();
    std::span<std::uint16_t> codes = Codes();
    float highest = top;
    for (std::size_t row = 0; row < codes.size(); row += nx) {
        std::reverse(codes.begin() + row, codes.begin() + row + nx);
        for (std::size_t i = row; i < row + nx; ++i) {
            const bool material = codes[i] != ZmapCode::kEmpty;
            heights[i] = material ? top : newBase;
            if (material) codes[i] = stock;
            highest = std::max(highest, heights[i]);
        }
    }
    header_.maxZ = highest;
    header_.baseZ = header_.minZ = newBase;
    header_.originX = 2 * pivotX - (header_.originX + (header_.nx - 1) * header_.pitchX);
}
