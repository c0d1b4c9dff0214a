/*
 * Serves runs of pieces from the last chunk, adding a chunk when a run does not fit. Each chunk's
 * used count tells Clear how many pieces were constructed and must be destroyed.
 */
#include "nc/KvPieceArena.h"

#include <algorithm>
#include <memory>

#include "nc/KvNCBlock.h"
#include "platform/LargeAllocator.h"

KvPieceArena::~KvPieceArena() {
    Clear();
}

KvSubSegment* KvPieceArena::Allocate(int n) {
    // Only the last chunk is tried: with 8190 of 8192 pieces used, a run of 5 opens a new chunk
    // and the 2 left over stay unused.
    if (chunks_.empty() || chunks_.back().capacity - chunks_.back().used < n) {
        // Room in the list is made first, so push_back cannot throw and lose a chunk already
        // allocated.
        chunks_.reserve(chunks_.size() + 1);
        Chunk chunk;
        chunk.capacity = std::max(n, chunks_.empty() ? kFirstChunkPieces : kChunkPieces);
        chunk.pieces =
            vq::LargeAllocator<KvSubSegment>().allocate(static_cast<std::size_t>(chunk.capacity));
        chunks_.push_back(chunk);
    }
    Chunk& chunk = chunks_.back();
    KvSubSegment* run = chunk.pieces + chunk.used;
    std::uninitialized_value_construct_n(run, n);
    chunk.used += n;
    count_ += static_cast<std::size_t>(n);
    return run;
}

void KvPieceArena::Clear() {
    for (const Chunk& chunk : chunks_) {
        std::destroy_n(chunk.pieces, chunk.used);
        vq::LargeAllocator<KvSubSegment>().deallocate(chunk.pieces,
                                                      static_cast<std::size_t>(chunk.capacity));
    }
    chunks_.clear();
    count_ = 0;
}
