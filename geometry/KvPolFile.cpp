/*
 * Holds triangle records in separately allocated blocks of kBlockRecords and fills them from a
 * file or one triangle at a time. A new triangle takes the slot at count_, and another block is
 * requested when the present ones are full; only the first count_ records hold data. Running out
 * of memory for blocks is reported through return values. Loading and reserving first discard
 * whatever was held.
 */
#include "geometry/KvPolFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "geometry/ByteOrder.h"
#include "geometry/PlaneNormal.h"
#include "platform/FileIo.h"
#include "platform/TestFaults.h"
#include "platform/TraceSink.h"

namespace {

// Two vertices closer than this (sum of absolute coordinate differences) make a triangle
// without area.
constexpr float kDegenerateDistance = 0.001f;

bool TooClose(const Vec3f& a, const Vec3f& b) {
    return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]) <
           kDegenerateDistance;
}

// Rounds up: 0 records need 0 blocks, kBlockRecords need 1 and one record more needs 2. The 64-bit
// sum keeps counts near INT32_MAX from overflowing.
std::int32_t BlocksFor(std::int64_t records) {
    return static_cast<std::int32_t>((records + KvPolFile::kBlockRecords - 1) /
                                     KvPolFile::kBlockRecords);
}

// Closes the file on every path out of the reader.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

// The result of the load is not passed on; a file that cannot be loaded leaves the object without
// triangles.
KvPolFile::KvPolFile(const std::string& path) {
    LoadFile(path);
}

// With kBlockRecords + 5 triangles, block 0 is full, block 1 holds 5 and block 2 holds 0.
std::int32_t KvPolFile::BlockCount(std::int32_t block) const {
    std::int64_t left = std::int64_t{count_} - std::int64_t{block} * kBlockRecords;
    if (left <= 0) return 0;
    return left < kBlockRecords ? static_cast<std::int32_t>(left) : kBlockRecords;
}

// Has to match the std::malloc in NewBlock.
void KvPolFile::FreeBlock::operator()(KvPolTriangle* records) const {
    std::free(records);
}

// Failure gives an empty Block instead of an exception, so callers must test the result. The
// records are not initialised.
KvPolFile::Block KvPolFile::NewBlock() {
    if (vq::FailsForTest(vq::TestFault::kTriangles)) return Block();
    return Block(static_cast<KvPolTriangle*>(std::malloc(sizeof(KvPolTriangle) * kBlockRecords)));
}

void KvPolFile::FreeBlocks() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    // Points into the first block, so it has to be cleared together with the blocks.
    first_ = nullptr;
    firstRecords_ = 0;
    count_ = 0;
}

// Only grows, and does so all or nothing: new blocks collect in added and join blocks_ once the
// last one is there. On failure added frees its blocks and the existing ones are untouched.
// Records do not move, so pointers to them survive growth.
int KvPolFile::ReallocTable(std::int32_t blockCount) {
    char trace[96];
    std::snprintf(trace, sizeof trace, "KvPolFile::ReallocTable %d (%lld Polygon)\n", blockCount,
                  static_cast<long long>(blockCount) * kBlockRecords);
    vq::Trace(trace);
    if (Blocks() >= blockCount) return 1;
    if (blockCount > kMaxBlocks) return 0;
    std::vector<Block> added;
    try {
        added.reserve(blockCount - Blocks());
        // Room made here keeps the push_back calls at the end from reallocating, so they cannot
        // fail half way.
        blocks_.reserve(blockCount);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    while (Blocks() + static_cast<std::int32_t>(added.size()) < blockCount) {
        Block block = NewBlock();
        if (!block) return 0;
        added.push_back(std::move(block));
    }
    for (Block& block : added) blocks_.push_back(std::move(block));
    first_ = blocks_.front().get();
    firstRecords_ = kBlockRecords;
    return 1;
}

// Leaves empty room with count_ at 0, for the caller to fill and count. A zero or negative
// triangleCount gives no blocks and still succeeds.
int KvPolFile::Reserve(std::int32_t triangleCount) {
    FreeBlocks();
    std::int32_t blocks = triangleCount > 0 ? BlocksFor(triangleCount) : 0;
    if (blocks == 0) return 1;
    if (ReallocTable(blocks)) return 1;
    FreeBlocks();
    return 0;
}

int KvPolFile::Append(std::int32_t attribute, const Vec3f& p0, const Vec3f& p1, const Vec3f& p2,
                      const Vec3f* normal) {
    // Comes first because count_ + 1 on the next line would overflow.
    if (count_ == INT32_MAX) return -1;
    if (count_ + 1 > Capacity() && !ReallocTable(BlocksFor(std::int64_t{count_} + 1))) return -1;
    KvPolTriangle& record = Record(count_);
    record.attribute = attribute;
    record.p0 = p0;
    record.p1 = p1;
    record.p2 = p2;
    if (normal) {
        record.normal = *normal;
    } else {
        ComputeNormal(record);
    }
    ++count_;
    return 1;
}

// The record is counted before it is filled in, so the caller has to write every field, the normal
// included, before anything reads it.
KvPolTriangle* KvPolFile::AppendGrowing() {
    if (count_ == INT32_MAX) return nullptr;
    if (count_ + 1 > Capacity() && !ReallocTable(BlocksFor(std::int64_t{count_} + 1))) {
        return nullptr;
    }
    return &Record(count_++);
}

// Returns 0 for a triangle dropped because two vertices nearly coincide, -1 when there is no room
// and 1 when it is stored.
int KvPolFile::AddTriangle(std::int32_t attribute, const Vec3f& p0, const Vec3f& p1,
                           const Vec3f& p2) {
    if (TooClose(p0, p1) || TooClose(p1, p2) || TooClose(p2, p0)) return 0;
    return Append(attribute, p0, p1, p2, nullptr);
}

// Makes no closeness test, so a triangle that AddTriangle would drop is stored here, with the
// normal as given.
int KvPolFile::AddTriangleWithNormal(std::int32_t attribute, const Vec3f& p0, const Vec3f& p1,
                                     const Vec3f& p2, const Vec3f& normal) {
    return Append(attribute, p0, p1, p2, &normal);
}

bool KvPolFile::ComputeNormal(KvPolTriangle& record) const {
    record.normal = ComputePlaneNormal(record.p0, record.p1, record.p2).normal;
    return true;
}

bool KvPolFile::GetBounds(double box[6]) const {
    // The box starts reversed so that vertices pull both ends in; without triangles it stays
    // reversed and the result is false.
    for (int k = 0; k < 3; ++k) {
        box[k] = 1e7;
        box[k + 3] = -1e7;
    }
    if (count_ == 0) return false;
    for (std::int32_t i = 0; i < count_; ++i) {
        const KvPolTriangle& t = Record(i);
        for (const Vec3f* p : {&t.p0, &t.p1, &t.p2}) {
            for (int k = 0; k < 3; ++k) {
                if ((*p)[k] < box[k]) box[k] = (*p)[k];
                if ((*p)[k] > box[k + 3]) box[k + 3] = (*p)[k];
            }
        }
    }
    return true;
}

void KvPolFile::GrowTriangle(KvPolTriangle& record, float distance) const {
    Vec3f centre;
    // Taken before any vertex moves, as all three are pushed away from the same centre. For (0, 0,
    // 0), (3, 0, 0), (0, 3, 0) it is (1, 1, 0), and a distance of 1.414 takes the first vertex to
    // about (-1, -1, 0). The normal is not recomputed, since the vertices slide within the
    // triangle's plane.
    for (int k = 0; k < 3; ++k) centre[k] = (record.p0[k] + record.p1[k] + record.p2[k]) / 3.0f;
    for (Vec3f* p : {&record.p0, &record.p1, &record.p2}) {
        Vec3f away{(*p)[0] - centre[0], (*p)[1] - centre[1], (*p)[2] - centre[2]};
        float length = std::sqrt(away[0] * away[0] + away[1] * away[1] + away[2] * away[2]);
        if (!(length > 0.0f)) continue;  // a vertex on the centroid has no direction to move
        for (int k = 0; k < 3; ++k) (*p)[k] += away[k] / length * distance;
    }
}

void KvPolFile::GrowAll(float distance) {
    // Each triangle grows about its own centroid, so a corner shared by two triangles can end up
    // in two places.
    for (std::int32_t i = 0; i < count_; ++i) GrowTriangle(Record(i), distance);
}

int KvPolFile::LoadFile(const std::string& path) {
    FreeBlocks();
    FilePtr file(path.empty() ? nullptr : vq::OpenForReading(path));
    if (!file) return 0;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return 0;
    const long fileSize = std::ftell(file.get());
    if (fileSize < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return 0;

    std::uint8_t header[kHeaderLength] = {};
    const std::size_t got = std::fread(header, 1, sizeof header, file.get());
    std::int32_t length = got >= 8 ? vq::GetLe<std::int32_t>(header + 4) : 0;
    // An unusable length falls back to the full header. An empty file therefore gets kHeaderLength
    // and fails the size test below.
    if (length < 1 || length > kHeaderLength) length = kHeaderLength;
    // A header too short to hold the count word describes no records.
    std::int64_t count = length >= 12 && got >= 12 ? vq::GetLe<std::int32_t>(header + 8) : 0;
    // Tested before any block is requested, so a count larger than the file can hold costs no
    // memory.
    if (count < 0 || count > std::int64_t{kMaxBlocks} * kBlockRecords ||
        length + count * std::int64_t{sizeof(KvPolTriangle)} > fileSize) {
        return 0;
    }
    if (!Reserve(static_cast<std::int32_t>(count))) return 0;
    if (std::fseek(file.get(), length, SEEK_SET) != 0) return 0;
    // Must be set before the loop, because BlockCount works out each block's share from it.
    count_ = static_cast<std::int32_t>(count);
    for (std::int32_t b = 0; b < Blocks(); ++b) {
        const std::size_t n = static_cast<std::size_t>(BlockCount(b));
        // Records go straight from the file into memory, so the layout of KvPolTriangle is also
        // the file's record layout and changing a field changes what can be read. A short read
        // frees everything, so no unfilled record stays counted.
        if (std::fread(blocks_[b].get(), sizeof(KvPolTriangle), n, file.get()) != n) {
            FreeBlocks();
            return 0;
        }
    }
    // Set only after a complete read; a failed load leaves both as they were.
    formatId_ = got >= 4 ? vq::GetLe<std::int32_t>(header) : 0;
    headerLength_ = length;
    return 1;
}
