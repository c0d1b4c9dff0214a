#pragma once

// The table of triangles: records kept in fixed blocks of 65536 so that the table grows to
// millions of triangles without moving what it already holds. Swept solids are written into
// such tables for the cutting kernel; the work display reads polygon files into one.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "geometry/Vec3.h"

// One 52-byte triangle record, laid out as in a polygon file.
struct KvPolTriangle {
    std::int32_t attribute = 0;  // face id and marks; a colour code in a polygon file
    Vec3f p0{};
    Vec3f p1{};
    Vec3f p2{};
    Vec3f normal{};  // unit normal

    // The normal from the corners (not of unit length), in double: the differences of the
    // float corners are exact, and so are their products; only the sums round.
    Vec3d CornerNormal() const {
        const double ax = static_cast<double>(p1[0]) - p0[0];
        const double ay = static_cast<double>(p1[1]) - p0[1];
        const double az = static_cast<double>(p1[2]) - p0[2];
        const double bx = static_cast<double>(p2[0]) - p0[0];
        const double by = static_cast<double>(p2[1]) - p0[1];
        const double bz = static_cast<double>(p2[2]) - p0[2];
        return {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
    }
};
static_assert(sizeof(KvPolTriangle) == 52);
// Records live in blocks taken from malloc, unfilled (KvPolFile::NewBlock).
static_assert(std::is_trivially_copyable_v<KvPolTriangle> &&
              std::is_trivially_destructible_v<KvPolTriangle>);

class KvPolFile {
public:
    static constexpr std::int32_t kFormatId = 4000;
    static constexpr std::int32_t kHeaderLength = 256;
    static constexpr std::int32_t kBlockRecords = 65536;
    // Counts and capacity are int32 in the table's header, which bounds the block count.
    static constexpr std::int32_t kMaxBlocks = 32767;

    KvPolFile() = default;
    // An empty table filled from the polygon file; a caller tests the outcome with HasData.
    explicit KvPolFile(const std::string& path);
    ~KvPolFile() = default;
    KvPolFile(const KvPolFile&) = delete;
    KvPolFile& operator=(const KvPolFile&) = delete;

    bool HasData() const { return count_ != 0; }
    std::int32_t Count() const { return count_; }
    std::int32_t Capacity() const {
        return static_cast<std::int32_t>(blocks_.size()) * kBlockRecords;
    }
    std::int32_t Blocks() const { return static_cast<std::int32_t>(blocks_.size()); }
    std::int32_t FormatId() const { return formatId_; }
    std::int32_t HeaderLength() const { return headerLength_; }

    // Record i, 0 <= i < Count().
    KvPolTriangle& Record(std::int32_t i) { return blocks_[i / kBlockRecords][i % kBlockRecords]; }
    const KvPolTriangle& Record(std::int32_t i) const {
        return blocks_[i / kBlockRecords][i % kBlockRecords];
    }
    // The records of one block in use: a pointer to the first and their number.
    const KvPolTriangle* BlockRecords(std::int32_t block) const { return blocks_[block].get(); }
    std::int32_t BlockCount(std::int32_t block) const;

    // Empties the table for reuse; the blocks stay allocated.
    void Clear() {
        count_ = 0;
        screened_ = false;
    }
    // Whether the cutting kernel may take the records without asking the map's tiles about
    // them: since the table was last cleared, its records were screened against a map's cells
    // and each kept only where the cells reach above it, or screening tables like it was found
    // to leave out too little. Only a hint for speed: asking is never wrong, nor is not asking.
    bool Screened() const { return screened_; }
    void MarkScreened() { screened_ = true; }
    // Keeps the first count records (all of them when there are no more).
    void KeepFirst(std::int32_t count) {
        if (count >= 0 && count < count_) count_ = count;
    }
    // The records of the first block for editing in place (the caller keeps within its count).
    KvPolTriangle* FirstBlock() { return blocks_.empty() ? nullptr : blocks_[0].get(); }

    // Grows the table to n blocks; 1, or 0 when memory runs out (the table keeps its blocks).
    int ReallocTable(std::int32_t blockCount);
    // Count 0 and fresh blocks for ceil(triangleCount / 65536) records; 1 or 0.
    int Reserve(std::int32_t triangleCount);
    // 1 added, 0 degenerate (two vertices closer than 0.001 as |dx| + |dy| + |dz|), -1 out of
    // memory. The normal is computed from the vertices.
    int AddTriangle(std::int32_t attribute, const Vec3f& p0, const Vec3f& p1, const Vec3f& p2);
    // Appends the record as given, degenerate or not; 1, or -1 out of memory.
    int AddTriangleWithNormal(std::int32_t attribute, const Vec3f& p0, const Vec3f& p1,
                              const Vec3f& p2, const Vec3f& normal);
    // Appends a record for the caller to fill in, degenerate or not: the sweeps write hundreds
    // a move, and a call per record would cost them more than the record. nullptr out of
    // memory.
    KvPolTriangle* AppendRecord() {
        // A sweep's records all lie in the first block: taken there by a pointer, without the
        // block table.
        if (count_ < firstRecords_) return first_ + count_++;
        return AppendGrowing();
    }
    // Sets the record's normal from its vertices; always true.
    bool ComputeNormal(KvPolTriangle& record) const;
    // box = min x, min y, min z, max x, max y, max z over all vertices; false (box at
    // 1e7 / -1e7) for an empty table.
    bool GetBounds(double box[6]) const;
    // Moves every vertex away from the centroid by distance, to close gaps between triangles.
    void GrowTriangle(KvPolTriangle& record, float distance) const;
    void GrowAll(float distance);
    // Reads a polygon file: 1, or 0 with an empty table when the file cannot be opened or its
    // header asks for more records than the file holds.
    int LoadFile(const std::string& path);

private:
    struct FreeBlock {
        void operator()(KvPolTriangle* records) const;
    };
    using Block = std::unique_ptr<KvPolTriangle[], FreeBlock>;
    // A block whose records are not filled in: each is written before it is read, and a
    // table that uses a few hundred records touches only their pages of the block's 3.4 MB.
    static Block NewBlock();
    int Append(std::int32_t attribute, const Vec3f& p0, const Vec3f& p1, const Vec3f& p2,
               const Vec3f* normal);
    // AppendRecord when the blocks are full.
    KvPolTriangle* AppendGrowing();
    void FreeBlocks();

    std::int32_t formatId_ = kFormatId;
    std::int32_t headerLength_ = kHeaderLength;
    std::int32_t count_ = 0;
    bool screened_ = false;
    std::vector<Block> blocks_;  // the block table; growing it never moves a block
    // The first block and its records (0 without one), kept with the block table.
    KvPolTriangle* first_ = nullptr;
    std::int32_t firstRecords_ = 0;
};
