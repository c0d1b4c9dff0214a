#pragma once

// The Z-map: the suite's model of material, a regular grid of cells over the XY plane, each
// with the height of the top of the material and a cell code telling what the cell holds.
// Cell (ix, iy) has index ix + iy * nx and its centre at origin + (ix * pitch x, iy * pitch y).
// Heights and codes live in two contiguous arrays apart from the 1024-byte header that is
// saved at the head of the .zmp file. The map shows no messages; operations return 1 or 0.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "geometry/KvCutStats.h"
#include "geometry/KvZmapHeader.h"

class KvPolFile;
struct KvPolTriangle;

// Cell codes: the low 7 bits are the material class, bit 0x80 marks a steep wall and the
// bits 0x100 to 0x800 are collision marks; a code of 256 or more counts as marked.
namespace ZmapCode {
constexpr std::uint16_t kEmpty = 0;
constexpr std::uint16_t kStock = 1;
constexpr std::uint16_t kJig = 2;
constexpr std::uint16_t kGridClass3 = 3;  // a class read from RUZ grid files, shown as stock
constexpr std::uint16_t kHard = 110;
constexpr std::uint16_t kHardCut = 111;
constexpr std::uint16_t kClassMask = 0x7F;
constexpr std::uint16_t kSteepMark = 0x80;
constexpr std::uint16_t kRapidMark = 0x100;
constexpr std::uint16_t kSecondTableMark = 0x200;
constexpr std::uint16_t kHolderMark = 0x400;
constexpr std::uint16_t kJigMark = 0x800;
constexpr std::uint16_t kFirstMarked = 0x100;

constexpr std::uint16_t ClassOf(std::uint16_t code) {
    return code & kClassMask;
}
constexpr bool IsHard(std::uint16_t code) {
    return ClassOf(code) == kHard || ClassOf(code) == kHardCut;
}
}  // namespace ZmapCode

class KvZmap2 {
public:
    // Largest grid a map takes: keeps every index and the header's int32 counts in range and
    // refuses files whose header asks for absurd amounts of memory (6 bytes per cell).
    static constexpr std::int64_t kMaxCells = std::int64_t{1} << 28;

    // Kernel modes of CutTriangles.
    static constexpr int kCutNormal = 0;          // triangles wholly at or above max z skipped
    static constexpr int kCutScanAll = 1;         // every triangle scanned
    static constexpr int kCutExactTolerance = 2;  // as normal, the tolerance taken as given
    // Bits the kernel sets in its flag word (besides the triangles' marks, bits 16 to 31).
    static constexpr std::uint32_t kFlagJigTouched = 0x800;
    static constexpr std::uint32_t kFlagSteepCut = 0x8000;

    KvZmap2();
    // A new map filled from the .zmp file when the path names one that opens; the outcome is
    // not reported (callers test HasGrid).
    explicit KvZmap2(const std::string& path);
    virtual ~KvZmap2();
    KvZmap2(const KvZmap2&) = delete;
    KvZmap2& operator=(const KvZmap2&) = delete;

    // Takes the other map's header and cells; 1, or 0 (this map unchanged) when memory runs
    // out.
    int CopyFrom(const KvZmap2& other);

    const KvZmapHeader& Header() const { return header_; }
    // The header for editing. Changing nx or ny does not resize the arrays: Allocate does.
    KvZmapHeader& Header() { return header_; }

    // True when the arrays hold the nx * ny cells the header describes.
    bool HasGrid() const;
    std::int64_t Allocated() const { return static_cast<std::int64_t>(heights_.size()); }
    std::ptrdiff_t Index(int ix, int iy) const {
        return static_cast<std::ptrdiff_t>(iy) * header_.nx + ix;
    }
    // The nx * ny heights and codes in index order; empty without a grid.
    std::span<float> Heights();
    std::span<const float> Heights() const;
    std::span<std::uint16_t> Codes();
    std::span<const std::uint16_t> Codes() const;

    // 1024 + 6 * nx * ny: the length of the .zmp file.
    virtual std::int64_t GetDataSize() const;
    // Makes the arrays hold nx * ny cells (the header's), keeping arrays that are large
    // enough with their contents; with fill, every cell gets the code and height. 0 when the
    // header's size is negative or too large or memory runs out: the arrays are then freed.
    virtual int Allocate(int fill, std::uint8_t code, float height);
    virtual void Free();
    // Writes the .zmp file by checked atomic replacement; 0 without a grid or on any failure
    // (an existing file is then left as it was).
    virtual int Save(const std::string& path);
    // One line per cell "ix iy : code height" (three decimals).
    virtual int DumpText(const std::string& path);
    // Reads a .zmp file. 0, with the map as it was, when the file cannot be opened, its header
    // is not a sane grid (nx, ny >= 1, at most kMaxCells cells, pitches finite and above 0)
    // or it is too short for its cells.
    virtual int Load(const std::string& path);
    // Reads only the header (sane ones only); the arrays stay as they are, so the header may
    // then describe another grid than the arrays: for inspecting a file or editing its header.
    virtual int LoadHeader(const std::string& path);
    // Reads a RUZ grid file with the same checks as Load.
    virtual int LoadRuz(const std::string& path);
    // The stream forms of Load, LoadHeader and Save; the stream stays open.
    virtual int Read(std::FILE* stream);
    virtual int ReadHeader(std::FILE* stream);
    virtual int Write(std::FILE* stream) const;
    // Puts this map's header over the first 1024 bytes of the file, keeping its cells; the
    // file is replaced atomically.
    virtual int RewriteHeader(const std::string& path);

    virtual float GetMaxZ() const { return header_.maxZ; }
    virtual float GetMinZ() const { return header_.minZ; }
    // 2 when the cell (in the grid) holds material, 0 when empty.
    virtual int GetCellState(int ix, int iy) const;
    // The cell takes the height and code when it is empty or the height is above its own.
    virtual void MergeCell(int ix, int iy, float height, std::uint16_t code);
    virtual void MaskCodes(std::uint16_t mask);
    // Every material cell gets the code; those at or below base z become empty.
    virtual void SetAllCodes(std::uint16_t code);

    // The cutting kernel: presses the triangles of the table into the map. Cut code 0 only
    // measures; otherwise cut cells are lowered (unless the code's high byte is set) and
    // recoded with the code's class and marks, jig cells are only marked. Every output is
    // optional. Returns the removed volume in mm^3 (the counted depths times the cell area).
    float CutTriangles(const KvPolFile& table, std::uint32_t cutCode, int mode, float tolerance,
                       float* depthOut, std::uint32_t* flags, KvCutStats* stats,
                       std::int32_t* contactOut, std::int32_t* hardCountOut);
    // The kernel's path for one triangle of constant height (that of its first vertex), with
    // the tolerance as CutTriangles has settled it. ORs the gathered flags into flagsOut and
    // returns the sum of the counted depths (not yet times the cell area); the depth, the
    // sums and the hard count are not initialised here.
    double CutFlatTriangle(const KvPolTriangle& triangle, std::uint32_t triangleFlags,
                           std::uint32_t cutCode, int mode, float tolerance, float* depthOut,
                           std::uint32_t* flagsOut, CutSums* sums, std::int32_t* contactOut,
                           std::int32_t* hardCountOut);
    // Raises the largest depth to depth and spreads it over the depth layers, each taking at
    // most the layer thickness (all of it into the first layer when the thickness is 0).
    static void AddDepthLayers(float depth, CutSums& sums);

protected:
    // Arrays of a grid being built; a map takes them whole, so that a failure half-way never
    // leaves a header describing arrays that do not exist.
    struct Grid {
        std::vector<float> heights;
        std::vector<std::uint16_t> codes;
    };
    // Arrays for cells cells (contents zero); false when too large or out of memory.
    static bool MakeGrid(std::int64_t cells, Grid& grid);
    // Commits a header with its complete grid (which may be empty). A derived map that keeps
    // more per grid prepares it here before committing, and returns 0 to refuse the whole.
    virtual int AdoptGrid(const KvZmapHeader& header, Grid&& grid);
    // The header as a sane grid: nx, ny >= 1, at most kMaxCells cells, pitches finite and
    // above 0.
    static bool IsSaneGrid(const KvZmapHeader& header);

private:
    KvZmapHeader header_;
    std::vector<float> heights_;
    std::vector<std::uint16_t> codes_;
};
