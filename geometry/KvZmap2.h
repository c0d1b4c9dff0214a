#pragma once

// The Z-map: the suite's model of material, a regular grid of cells over the XY plane, each
// with the height of the top of the material and a cell code telling what the cell holds.
// Cell (ix, iy) has index ix + iy * nx and its centre at origin + (ix * pitch x, iy * pitch y).
// Heights and codes live in two contiguous arrays apart from the 1024-byte header that is
// saved at the head of the .zmp file. The map shows no messages; operations return 1 or 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "geometry/KvCoordValue.h"
#include "geometry/KvCutStats.h"
#include "geometry/KvZmapHeader.h"
#include "geometry/Vec3.h"
#include "platform/FileIo.h"

class KvPolFile;
struct KvPolTriangle;

// Cell codes: the low 7 bits are the material class, bit 0x80 marks a steep wall and the
// bits 0x100 to 0x800 are collision marks; a code of 256 or more counts as marked.
//
// A cut code other than 0 says what a cut does to the material cells it reaches: its class
// (low 7 bits) replaces theirs and its marks are added, and with any bit of 0xFF00 set the
// cells are only marked, never lowered. A cut code of 0 only measures.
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
// Class 110 or 111, as one range test: the kernel asks it of every cut cell.
constexpr bool IsHard(std::uint16_t code) {
    return static_cast<unsigned>(ClassOf(code) - kHard) <= kHardCut - kHard;
}

constexpr std::uint32_t kCutMarkOnly = 0xFF00;   // a cut code with any of these never lowers
constexpr std::uint16_t kKeptOnRecode = 0xFF80;  // marks and steep bit survive a new class

constexpr bool CutLowers(std::uint32_t cutCode) {
    return (cutCode & kCutMarkOnly) == 0;
}
constexpr bool CutRecodes(std::uint32_t cutCode) {
    return (cutCode & kClassMask) != 0;
}
// The code a material cell other than the jig takes from a cut code with a class: the cut
// code's class and marks, with its own marks and steep bit; hard material becomes hard-cut.
constexpr std::uint16_t Recoded(std::uint16_t code, std::uint32_t cutCode) {
    const auto kept = static_cast<std::uint16_t>((code | cutCode) & kKeptOnRecode);
    const auto cls = IsHard(code) ? kHardCut : static_cast<std::uint16_t>(cutCode & kClassMask);
    return static_cast<std::uint16_t>(kept | cls);
}
// The code a material cell takes when a cut with the cut code (not 0) reaches it: the jig is
// only marked as touched, other material is recoded when the cut code has a class.
constexpr std::uint16_t CodeAfterCut(std::uint16_t code, std::uint32_t cutCode) {
    if (ClassOf(code) == kJig) return code | kJigMark;
    return CutRecodes(cutCode) ? Recoded(code, cutCode) : code;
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
    // Reads a .zmp file. 0, with the map as it was, when the file cannot be opened (only
    // regular files are), its header is not a sane grid (nx, ny >= 1, at most kMaxCells cells,
    // pitches finite and above 0; origin, base, lowest and highest Z numbers), it is too short
    // for its cells or a cell's height is not a number (or infinite). LoadProblem tells which.
    virtual int Load(const std::string& path);
    // Reads only the header (sane ones only); the arrays stay as they are, so the header may
    // then describe another grid than the arrays: for inspecting a file or editing its header.
    virtual int LoadHeader(const std::string& path);
    // Checks a .zmp file as Load reads it (a sane header, all its cells, every height a finite
    // number) without taking anything of it: the map stays as it was, and the heights are
    // looked at a chunk at a time, so a file is checked in little memory whatever its grid.
    // 1 when Load would read it, else 0 with LoadProblem as Load would give it.
    virtual int CheckFile(const std::string& path);
    // Reads a RUZ grid file with the same checks as Load.
    virtual int LoadRuz(const std::string& path);
    // The stream forms of Load, LoadHeader and Save; the stream stays open.
    virtual int Read(std::FILE* stream);
    virtual int ReadHeader(std::FILE* stream);

    // Why the last Load, LoadHeader, CheckFile, LoadRuz, Read or ReadHeader gave 0; kNone after
    // one that read. With kNotOpened, OpenKind tells what the path named.
    enum class LoadProblem {
        kNone,
        kNotOpened,  // missing, not readable, or no regular file
        kNotZmap,    // no Z-map file's format id and header size
        kBadGrid,    // cell counts or pitches not those of a grid
        kNotFinite,  // origin, base, lowest or highest Z not a finite number
        kShort,      // fewer bytes than the cells the header announces
        kBadHeight,  // a cell height that is not a finite number
        kNoMemory,   // the grid could not be held
    };
    LoadProblem GetLoadProblem() const { return loadProblem_; }
    vq::InputKind OpenKind() const { return openKind_; }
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

    // Whole-map operations (KvZmap2Ops.cpp). They run over the cells in index order; on a map
    // without a grid they do nothing and counts are 0.

    // Keeps the material name as the file holds it (CP932 bytes; callers convert), cut to at
    // most 32 bytes on a character boundary.
    void SetMaterialName(const std::string& name);
    // The six coefficients FEED0 .. FEED4 and SPIN of the work material.
    void SetMaterialCoefs(const std::array<double, 6>& coefs);
    // Resets every coefficient below 1e-4, above 1000 or not finite to 1.0 and cuts a name of
    // 32 bytes or more to 32; false when either happened (a name of exactly 32 bytes counts).
    bool ValidateMaterial();
    // A box stock: length / pitch cells (rounded) along X and Y, its corner at the offset and
    // the first cell centre half a pitch inside, every cell at base z + height with the code;
    // with the border flag a one-cell rim at base height around it. 0, with the map unchanged,
    // when the box is narrower than two cells or its grid cannot be made.
    int CreateBox(std::uint16_t code, float lengthX, float lengthY, float height, float pitch,
                  float offsetX, float offsetY, float baseZ, int border);
    // Max z and min z from the material cells (-1000000 and 1000000 without material); cells
    // below base z become empty, their heights still counting for min z.
    void UpdateMinMax();
    // Clears the collision marks 0x100 to 0x800 of every cell.
    void ClearCutMarks();
    // Cells with a collision mark (code 256 or more).
    int CountCutCells() const;
    void ClearSteepMarks();
    // Marks with bit 0x80 every material cell (jig excluded) that lies on the grid's border,
    // next to an empty cell, or near a material cell more than depth below it: within the run
    // along its row or column in which a wall of the angle (45 to 90 degrees, else 75) drops
    // by depth. Returns 1.
    int MarkSteepWalls(double angle, double depth);
    // Filters for the displays: keep only jig and hard cells, or remove them.
    void KeepJigAndHard();
    void RemoveJigAndHard();
    // Turns a map inside out for pressing an STL shape into it with the cutting kernel:
    // empty cells become code 4 at -base z, material cells code 6 (jig) or 1 at their negated
    // height.
    void InvertForStl();
    // Fills the single-cell holes the conversion leaves (an empty cell, or a cell more than ten
    // pitches below its lowest neighbour, between four material neighbours) with the mean of
    // the neighbours and the code of the hole's left neighbour. Returns the number filled.
    int FillHoles();
    // Turns the map over about the line through (pivot x, pivot z) parallel to Y, as the
    // header's pivot fields say.
    void TurnOver();
    void MirrorAboutPivot();
    // Replaces the map by its full stock block turned over about (pivotX, pivotZ); does nothing
    // for the Y axis.
    void TurnOverBlock(int yAxis, float pivotX, float pivotZ);

    // Queries and combination (KvZmap2Query.cpp, KvZmap2Offset.cpp).

    // True when, on an axis asked for (bit 1 X, bit 2 Y), the position widened by the margin
    // reaches beyond the first or last cell centre.
    bool IsOutside(const KvCoordPoint& p, float margin, int axes) const;
    // The highest material in the rectangle of the two corners widened by the margin; the
    // last column and row of the cell range are not included. -1000000 and false when none.
    bool GetMaxHeightInRect(double margin, const KvCoordPoint& p1, const KvCoordPoint& p2,
                            float& height) const;
    // The height at (x, y) interpolated between the nearest cell centres (empty and outside
    // cells counting as min z): 1 on material, -1 when every cell used is empty, 0 when a cell
    // used lies outside the grid. Beyond 0.4 cells outside the grid, height is the distance
    // from it in mm and the result 0.
    int GetHeightAt(float x, float y, float& height, std::uint16_t& code) const;
    // Snaps each point that lies over a material cell to that cell's centre and height; the
    // snapped points are packed into out. diff gets the largest z difference (signed).
    int SnapPoints(const std::array<Vec3d, 3>& in, std::array<Vec3d, 3>& out, double& diff) const;
    // Grows the grid (empty cells at base z) so that it takes the box (min x, min y, min z,
    // max x, max y, max z), and widens base z and max z to it. 0, with the map unchanged, when
    // the grid cannot be made (or there is none).
    int GrowToBox(const std::array<double, 6>& box);
    // What Merge returns when the grid that takes both maps would pass kMaxCells cells.
    static constexpr int kMergeTooLarge = -2;
    // The union of the other map with this one (the higher material wins a cell). -1 when the
    // pitches differ by more than 0.001, kMergeTooLarge when the grid that takes both would be
    // too large, 0 when memory runs out for it (this map unchanged in all three); 1.
    int Merge(const KvZmap2& other);

    // Called with the progress percentage of a long operation.
    using ProgressCallback = std::function<void(int percent)>;
    // Progress modes of CreateOffsetMap: 0 to 100, or 50 to 80 as the second stage of a
    // longer operation.
    static constexpr int kProgressWhole = 0;
    static constexpr int kProgressSecondStage = 1;
    // The map dilated by an ellipsoid of XY radius a and Z semi-axis b: every material cell
    // lifts the cells within a of it to its height plus the ellipsoid's height there (jig
    // cells are copied, not dilated). The new map has r = a / pitch more cells on each side.
    // None for a radius below 0.001, a reach beyond 2048 cells or when the new grid cannot be
    // made. threads = 0 uses the machine's cores for large maps; the result does not depend on
    // the thread count. The callback is called on the calling thread only.
    std::unique_ptr<KvZmap2> CreateOffsetMap(float a, float b, int progressMode,
                                             const ProgressCallback& progress,
                                             unsigned threads = 0) const;

    // The cutting kernel: presses the triangles of the table into the map. Cut code 0 only
    // measures; otherwise cut cells are lowered (unless the code's high byte is set) and
    // recoded with the code's class and marks, jig cells are only marked. Every output is
    // optional. Returns the removed volume in mm^3 (the counted depths times the cell area).
    // With a depth output and a depth floor above kNoDepthFloor, a depth at or below the floor
    // need not be found: the depth is exact when it lies above the floor, and otherwise at most
    // the floor.
    static constexpr float kNoDepthFloor = -1000000.0f;
    // Whether a triangle with these flags raises the depth of a cut (a cut code other than 0):
    // the clearance solid's only touch and mark. In a measurement every triangle does.
    static bool RaisesCutDepth(std::uint32_t triangleFlags);
    float CutTriangles(const KvPolFile& table, std::uint32_t cutCode, int mode, float tolerance,
                       float* depthOut, std::uint32_t* flags, KvCutStats* stats,
                       std::int32_t* contactOut, std::int32_t* hardCountOut,
                       float depthFloor = kNoDepthFloor);
    // One band's share of a cut: the kernel over the rows firstRow..lastRow only, with every
    // counted depth written down beside its cell in the order the kernel takes it. The shares
    // of bands that together hold every row add up, in MergeBandCuts, to the outputs of one
    // CutTriangles over the whole grid, bit for bit, and leave the same cells: a cell's cuts
    // come in the same order either way, and only the sums mix the rows. A band reads and
    // writes no cell outside its rows and asks no tile; it marks the tiles of the rows it
    // lowered, which stay within its rows when those start and end on whole rows of tiles.
    // The depth is exact where CutTriangles' is (above the floor, or without one).
    struct BandTerm {
        float depth;
        std::int32_t i;
        std::int32_t j;
    };
    struct BandCut {
        int firstRow = 0;
        int lastRow = -1;
        // Where each triangle of the band's table lies in a table the bands share, when the
        // band left some out of it; empty when the band cuts the shared table itself. The
        // triangles below are named by these places.
        std::vector<std::int32_t> places;
        // The triangles that counted a cell, by their place in the table, whether the kernel
        // took each as flat, and where its terms start.
        std::vector<std::int32_t> triangles;
        std::vector<std::uint8_t> flat;
        std::vector<std::uint32_t> starts;
        std::vector<BandTerm> terms;
        std::uint32_t flags = 0;
        float depth = 0.0f;
        bool contact = false;
        std::int32_t hardCount = 0;
    };
    // The rows are the band's; every other input is as CutTriangles takes it, the outputs
    // asked for by depthWanted and contactWanted.
    void CutTrianglesInBand(const KvPolFile& table, std::uint32_t cutCode, int mode,
                            float tolerance, bool depthWanted, bool contactWanted, float depthFloor,
                            BandCut& band);
    // CutTriangles' outputs and volume from the shares of bands given in the order of their
    // rows, over this map's grid.
    float MergeBandCuts(std::span<const BandCut> bands, float* depthOut, std::uint32_t* flags,
                        KvCutStats* stats, std::int32_t* contactOut,
                        std::int32_t* hardCountOut) const;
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

    // A floor question's segment: its run and unit normal in XY, for the rows it crosses (not
    // when it lies along a row or is a point).
    struct SegmentNormal {
        double dx = 0.0, dy = 0.0, nx = 0.0, ny = 0.0;
        bool crossesRows = false;
    };

    // Tiles of cells (KvZmap2Tiles.cpp): the highest height of each tile of kTileSize x
    // kTileSize cells, empty cells included, so that a solid can be found clear of the map
    // without pressing it in. Cuts only lower cells, so a tile's maximum stays an upper bound
    // after a cut; the tiles a cut lowered are marked and looked at again only when their old
    // maximum is in the way. Writing heights through Heights() or replacing the grid makes
    // every tile be read again on the next question.
    static constexpr int kTileShift = 5;
    static constexpr int kTileSize = 1 << kTileShift;
    // Reads the tiles now unless they are read already: threads that then keep to their own
    // rows of tiles share nothing else.
    void PrepareTiles() { EnsureTiles(); }
    // Reads the tiles now, those marked lowered again: until a cell is cut, questions about
    // them write nothing, and threads that only ask may share the map.
    void SettleTiles();
    // An upper bound of the heights of the cells whose centres lie in the rectangle widened by
    // a cell on every side. Tiles whose maximum is at most `enough` are taken as they stand;
    // marked tiles above it are read again first, so that a result above `enough` is the
    // tiles' true maximum. -1000000 without a grid or with the rectangle beside it.
    float HighestInBox(float x0, float y0, float x1, float y1, float enough);
    // What a caller that asks about nearly the same box move after move (a solid following a
    // raster) keeps of its last answer: while the tiles stay those it was taken from, cells only
    // fall, so the height kept still bounds every cell of the tiles it covered.
    struct TileSpan {
        int tx0 = 0, ty0 = 0, tx1 = -1, ty1 = -1;  // tiles, inclusive
    };
    struct BoxBound {
        std::uint64_t tiles = 0;  // the tiles' generation it was taken from; 0 none
        TileSpan span;
        float top = 0.0f;
    };
    // HighestInBox, told from the bound kept for the last box and the tiles this box adds
    // when those lie at or below `enough`: an upper bound of the cells at or below `enough`
    // then, HighestInBox's answer otherwise. The bound becomes this box's.
    float HighestInBox(float x0, float y0, float x1, float y1, float enough, BoxBound& bound);
    // A floor that rises in steps with the distance from a segment in the XY plane: a step's
    // height holds out to its radius. The radii grow and the heights never fall.
    struct FloorStep {
        double radius;
        double z;
    };
    // A floor of more steps is left to the sweep.
    static constexpr std::size_t kMaxFloorSteps = 64;
    // True when no cell that the kernel reaches for a triangle lying within a step's radius of
    // the segment from (x0, y0) to (x1, y1) lies above that step's height. The tiles below
    // their part of the floor are taken as they stand, and only the cells of the others are
    // read. False also where reading would cost more than it saves: a region of too many
    // tiles or a floor of too many steps, or coordinates so far out that the kernel's rounding
    // is not small.
    bool NoCellAboveFloor(float x0, float y0, float x1, float y1, std::span<const FloorStep> steps);
    // The cells above a floor that holds for the triangles no steeper than slopeLimit (dz over
    // the distance in XY): a cell is held to the first step whose reach takes it in, lowered by
    // how much such a triangle falls over the stretch the kernel extends its rows beyond it.
    // The cells above are listed when there are few; `complete` when every one is.
    struct CellsAbove {
        static constexpr std::size_t kMostCells = 64;
        std::vector<std::array<int, 2>> cells;  // column, row
        bool complete = false;
    };
    // True when the list is complete.
    bool ListCellsAboveFloor(float x0, float y0, float x1, float y1,
                             std::span<const FloorStep> steps, double slopeLimit,
                             CellsAbove& above);
    // Whether the kernel passes over triangles the tiles show above every cell under them when
    // no depth is asked for, and, when it only marks or measures, over the rows of a triangle
    // in which no cell can do anything (on from the start; the results are the same either
    // way).
    static void SetSkipAbove(bool on) { skipAbove_ = on; }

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
    // Origin, base, lowest and highest Z are finite numbers: a grid placed at infinity, or
    // with a base that is not a number, cuts nothing and measures nothing.
    static bool HasFiniteLevels(const KvZmapHeader& header);
    // kBadGrid, kNotFinite or kNone for a header read from a file.
    static LoadProblem CheckHeader(const KvZmapHeader& header);
    // Reads a .zmp file's header from the stream into header; kNone when it is a Z-map's and
    // sane, else why not (kNotZmap, kBadGrid, kNotFinite).
    static LoadProblem ReadZmpHeader(std::FILE* stream, KvZmapHeader& header);

private:
    // How GrowToBox ended.
    enum class Growth { kGrown, kNoGrid, kTooLarge, kNoMemory };
    // GrowToBox, telling why the grid was not grown.
    Growth Grow(const std::array<double, 6>& box);
    // CutTriangles, or with a band CutTrianglesInBand (whose volume and statistics the merge
    // makes).
    template <bool kBand>
    float CutTable(const KvPolFile& table, std::uint32_t cutCode, int mode, float tolerance,
                   float* depthOut, std::uint32_t* flags, KvCutStats* stats,
                   std::int32_t* contactOut, std::int32_t* hardCountOut, float depthFloor,
                   BandCut* band);
    // The tiles for the current grid, all read again when the grid changed.
    void EnsureTiles();
    float ReadTile(int tx, int ty) const;
    // Tile t (at tx, ty), marked lowered, read again: its maximum is its cells' own again.
    void ReadLoweredTile(std::size_t t, int tx, int ty);
    // HighestInBox over the cells u0 .. u1, v0 .. v1 (in cells, clamped to the grid), the tiles
    // being there.
    // The highest cell of tile (tx, ty): read again first when a cut lowered the tile and what
    // it kept lies above `enough` (a kept value at or below it answers as it stands).
    float TileMax(int tx, int ty, float enough);
    float HighestInCells(double u0, double v0, double u1, double v1, float enough);
    // The tiles under the cells u0 .. u1, v0 .. v1 (in cells, clamped to the grid); false when
    // the cells lie beside the grid.
    bool TilesUnder(double u0, double v0, double u1, double v1, TileSpan& span) const;
    // The tiles under the cells HighestInBox covers.
    bool BoxTiles(float x0, float y0, float x1, float y1, TileSpan& span) const;
    // HighestInCells over the tiles.
    float HighestInTiles(const TileSpan& span, float enough);
    // Whether HighestInCells(u0, v0, u1, v1, enough) is at most `enough`, told at the first
    // tile that stands above it.
    bool TilesAtOrBelow(double u0, double v0, double u1, double v1, double enough);
    // At or above every cell the kernel reaches for a triangle spanning u0 .. u1, v0 .. v1 (in
    // cells), from the tiles; infinity where the rounding of the kernel's steps is not small.
    float HighestReached(float u0, float v0, float u1, float v1, double enough);
    // True when no cell the kernel can reach for a triangle spanning u0 .. u1, v0 .. v1 (in
    // cells) lies above `enough`: the cells of a rectangle of at most `scanCells` are read, a
    // larger one asks the tiles. A single triangle's few cells are cheaper to read than the
    // tiles are to look up; a group of them is worth reading more cells before the coarser
    // tiles, which more often stand above the limit.
    static constexpr int kTriangleScanCells = 64;
    static constexpr int kGroupScanCells = 512;
    bool NoCellAbove(float u0, float v0, float u1, float v1, double enough,
                     int scanCells = kTriangleScanCells);
    // A floor's steps as NoCellAboveFloor reads them: the squared reach of each step for the
    // cells inside the grid and for those in its first row or column (the step's radius
    // widened by how far the kernel reaches beyond a triangle, in mm), and its height (less
    // the drop a list of cells allows for) as the largest float at or below it.
    struct FloorReach {
        double inner = 0.0;
        double edge = 0.0;
        double columnZeroDrop = 0.0;  // how much lower the first column's cells may be held
        double inner2[kMaxFloorSteps];
        double edge2[kMaxFloorSteps];
        float limit[kMaxFloorSteps];
    };
    // The cells of a floor question, and its segment.
    struct FloorRegion {
        double segment[4] = {};
        SegmentNormal normal;
        int ix0 = 0, ix1 = -1, iy0 = 0, iy1 = -1;
    };
    // The reach and region of a floor question; false when it cannot be asked (too many steps
    // or tiles, coordinates too far out).
    bool TakeFloor(float x0, float y0, float x1, float y1, std::span<const FloorStep> steps,
                   double slopeLimit, FloorReach& floor, FloorRegion& region) const;
    // The tiles of the region that stand above their part of the floor, each asked whether its
    // cells lie below it (or, with a list, its cells above it listed); false at the first no
    // (or when the list is full).
    bool FloorTiles(const FloorRegion& region, std::span<const FloorStep> steps,
                    const FloorReach& floor, CellsAbove* above);
    // Tile t, its cells cx0 .. cx1, cy0 .. cy1 within the region.
    struct TileRect {
        std::size_t t;
        int cx0, cy0, cx1, cy1;
    };
    // NoCellAboveFloor over the cells of the tile, from the step `first` on.
    bool TileBelowFloor(const TileRect& rect, const FloorRegion& region,
                        std::span<const FloorStep> steps, std::size_t first,
                        const FloorReach& floor) const;
    // ListCellsAboveFloor over the cells of the tile, from the step `first` on.
    bool TileCellsAbove(const TileRect& rect, const FloorRegion& region,
                        std::span<const FloorStep> steps, std::size_t first,
                        const FloorReach& floor, CellsAbove& above) const;
    // Marks the tiles under the cells of the rectangle (in cells, inclusive) as lowered.
    void MarkTilesLowered(float u0, float v0, float u1, float v1);
    void ForgetTiles() { tilesValid_ = false; }

    KvZmapHeader header_;
    LoadProblem loadProblem_ = LoadProblem::kNone;
    vq::InputKind openKind_ = vq::InputKind::kRegular;
    std::vector<float> heights_;
    std::vector<std::uint16_t> codes_;
    std::vector<float> tileMax_;
    std::vector<std::uint8_t> tileLowered_;
    int tileNx_ = 0;
    int tileNy_ = 0;
    int tilesForNx_ = 0;  // the grid the tiles were read from
    int tilesForNy_ = 0;
    bool tilesValid_ = false;
    // The generation of the tiles, new each time they are all read again (unique among maps).
    std::uint64_t tilesGeneration_ = 0;
    static inline bool skipAbove_ = true;
};
