/*
 * Hands out runs of pieces by advancing the used mark of the last chunk, and opens a new chunk
 * when a run does not fit. Runs are not given back singly: Clear, which the destructor also calls,
 * frees all chunks together. TrimLast can move the last chunk's runs, so their owner has to
 * re-point its blocks from the returned range before using them again.
 */
#include "nc/program/KvPieceArena.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "nc/program/KvNCBlock.h"
#include "platform/LargeAllocator.h"
#include "platform/TestFaults.h"

// Pieces need no destruction: a chunk's runs go with its memory.
static_assert(std::is_trivially_destructible_v<KvSubSegment>);
static_assert(KvPieceArena::kCountBytes % alignof(KvSubSegment) == 0);

KvPieceArena::~KvPieceArena() {
    Clear();
}

KvSubSegment* KvPieceArena::Allocate(int n) {
    // The min keeps the subtraction from wrapping when the allowance is set below the count:
    // allowance 10 with 12 handed out leaves 0, not a huge number.
    if (static_cast<std::size_t>(n) > allowance_ - std::min(count_, allowance_)) {
        throw PastAllowance{};
    }
    const std::size_t front = n >= kLongRun ? kCountBytes : 0;
    const std::size_t bytes = front + static_cast<std::size_t>(n) * sizeof(KvSubSegment);
    if (chunks_.empty() || chunks_.back().capacity - chunks_.back().used < bytes) {
        // Reserving first means push_back cannot throw once the memory is held, which would leak
        // it.
        chunks_.reserve(chunks_.size() + 1);
        Chunk chunk;
        chunk.capacity = std::max(bytes, chunks_.empty() ? kFirstChunkBytes : kChunkBytes);
        if (vq::FailsForTest(vq::TestFault::kPieces)) throw std::bad_alloc();
        chunk.memory = static_cast<std::byte*>(vq::AllocateLarge(chunk.capacity));
        chunks_.push_back(chunk);
    }
    Chunk& chunk = chunks_.back();
    if (front > 0) new (chunk.memory + chunk.used) std::int32_t(n);
    auto* pieces = reinterpret_cast<KvSubSegment*>(chunk.memory + chunk.used + front);
    std::uninitialized_value_construct_n(pieces, n);
    chunk.used += bytes;
    count_ += static_cast<std::size_t>(n);
    return pieces;
}

KvPieceArena::Moved KvPieceArena::TrimLast() {
    if (chunks_.empty() || chunks_.back().used == chunks_.back().capacity) return {};
    Chunk& last = chunks_.back();
    Moved moved{last.memory, last.memory + last.used, nullptr};
    if (last.used > 0) {
        try {
            moved.to = static_cast<std::byte*>(vq::AllocateLarge(last.used));
        } catch (const std::bad_alloc&) {
            return {};  // the chunk stays as it is
        }
        std::memcpy(moved.to, last.memory, last.used);
    }
    vq::FreeLarge(last.memory, last.capacity);
    // Capacity now equals used, so the next Allocate opens a new chunk and a second trim returns
    // at once.
    last = Chunk{moved.to, last.used, last.used};
    return moved;
}

void KvPieceArena::Clear() {
    for (const Chunk& chunk : chunks_) vq::FreeLarge(chunk.memory, chunk.capacity);
    chunks_.clear();
    count_ = 0;
}
