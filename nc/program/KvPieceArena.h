#pragma once

// The sub-segments of one program's blocks, handed out in large chunks in the order they are
// asked for instead of one allocation a block: a program with tens of thousands of arcs costs a
// few allocations, and the pieces of consecutive blocks lie side by side. Each block's pieces
// come as one run of bare pieces behind the count of those in use (RunCount), which the block
// keeps there rather than in every block of its program. Runs stay where they are until Clear;
// a chunk's pages are touched only as far as runs are handed out.

#include <cstddef>
#include <cstdint>
#include <vector>

struct KvSubSegment;

class KvPieceArena {
public:
    // Bytes of the first chunk, and of every later one (2 MB, a huge page where the system
    // gives them: vq::LargeAllocator); a longer run gets a chunk of its own. A program with a
    // few arcs takes no more than the first.
    static constexpr std::size_t kFirstChunkBytes = std::size_t{320} << 10;
    static constexpr std::size_t kChunkBytes = std::size_t{2} << 20;

    // Thrown by Allocate past the allowance.
    struct PastAllowance {};
    // The pieces past which Allocate refuses, so that a program past its limit is refused
    // before its pieces take the memory.
    void SetAllowance(std::size_t pieces) { allowance_ = pieces; }

    KvPieceArena() = default;
    KvPieceArena(const KvPieceArena&) = delete;
    KvPieceArena& operator=(const KvPieceArena&) = delete;
    ~KvPieceArena();

    // A run of at least this many pieces holds its count in front of it: a shorter one's count
    // fits in the 16 bits a pointer leaves unused.
    static constexpr int kLongRun = 0xFFFF;
    // The bytes in front of a long run that hold its count, as many as keep the pieces aligned.
    static constexpr std::size_t kCountBytes = 8;
    // The count in use of a long run of pieces that Allocate handed out (n at first).
    static std::int32_t& RunCount(KvSubSegment* run) {
        return *reinterpret_cast<std::int32_t*>(reinterpret_cast<std::byte*>(run) - kCountBytes);
    }

    // A run of n fresh pieces (n > 0); a long one's count is n. Throws PastAllowance when the
    // pieces handed out would be more than allowed, std::bad_alloc when memory runs out.
    KvSubSegment* Allocate(int n);
    // Moves the runs of the last chunk into memory of their size, the rest of the chunk given
    // back; the runs moved lay in [from, end) and now begin at `to` (all null when none moved).
    // The arena's owner re-points its blocks (KvNCBlock::MoveRun).
    struct Moved {
        const std::byte* from = nullptr;
        const std::byte* end = nullptr;
        std::byte* to = nullptr;
    };
    Moved TrimLast();
    // Gives the chunks back: no block may point into them any more.
    void Clear();
    // Pieces handed out since the last Clear.
    std::size_t Count() const { return count_; }

private:
    struct Chunk {
        std::byte* memory = nullptr;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };

    std::vector<Chunk> chunks_;
    std::size_t count_ = 0;
    std::size_t allowance_ = static_cast<std::size_t>(-1);
};
