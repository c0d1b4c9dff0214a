#pragma once

// The sub-segments of one program's blocks, handed out in large chunks in the order they are
// asked for instead of one allocation a block: a program with tens of thousands of arcs costs a
// few allocations, and the pieces of consecutive blocks lie side by side. Pieces stay where they
// are until Clear; a chunk's pages are touched only as far as pieces are handed out.

#include <cstddef>
#include <vector>

struct KvSubSegment;

class KvPieceArena {
public:
    // Pieces of the first chunk, and of every later one (2 MB, a huge page where the system
    // gives them: vq::LargeAllocator); a longer run gets a chunk of its own. A program with a
    // few arcs takes no more than the first.
    static constexpr int kFirstChunkPieces = 8192;
    static constexpr int kChunkPieces = 26214;

    KvPieceArena() = default;
    KvPieceArena(const KvPieceArena&) = delete;
    KvPieceArena& operator=(const KvPieceArena&) = delete;
    ~KvPieceArena();

    // n fresh pieces side by side (n > 0). Throws std::bad_alloc when memory runs out.
    KvSubSegment* Allocate(int n);
    // Destroys every piece and gives the chunks back: no block may point into them any more.
    void Clear();
    // Pieces handed out since the last Clear.
    std::size_t Count() const { return count_; }

private:
    struct Chunk {
        KvSubSegment* pieces = nullptr;
        int capacity = 0;
        int used = 0;
    };

    std::vector<Chunk> chunks_;
    std::size_t count_ = 0;
};
