#include "platform/LargeAllocator.h"

#include <malloc.h>
#include <sys/mman.h>

#include <limits>
#include <new>

namespace vq {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPage = std::size_t{4} << 10;
// From half a huge page on, the alignment costs less than the faults it saves.
constexpr std::size_t kLeastHuge = kHugePage / 2;
constexpr int kMappedFrom = 256 << 10;
// A window's: the heap takes what a frame or a run makes, up to a large surface's arrays.
constexpr int kWindowMappedFrom = 32 << 20;
constexpr int kWindowKeptAtTop = 256 << 20;

// Whole small pages. The array starts on a huge page, so each of its whole huge pages can be
// one; the rest of the last one is not advised, so it stays in small pages and nothing past the
// array becomes resident.
std::size_t Rounded(std::size_t bytes) {
    if (bytes > std::numeric_limits<std::size_t>::max() - kPage) throw std::bad_alloc();
    return (bytes + kPage - 1) / kPage * kPage;
}

}  // namespace

void* AllocateLarge(std::size_t bytes) {
    if (bytes < kLeastHuge) return ::operator new(bytes);
    const std::size_t rounded = Rounded(bytes);
    void* memory = ::operator new (rounded, std::align_val_t{kHugePage});
    // Only advice: without huge pages the memory is the same, in small pages.
    ::madvise(memory, rounded, MADV_HUGEPAGE);
    return memory;
}

void FreeLarge(void* memory, std::size_t bytes) noexcept {
    if (bytes < kLeastHuge) {
        ::operator delete(memory, bytes);
    } else {
        ::operator delete (memory, Rounded(bytes), std::align_val_t{kHugePage});
    }
}

void MapLargeBuffersApart() {
    // Setting the threshold also keeps the library from moving it.
    ::mallopt(M_MMAP_THRESHOLD, kMappedFrom);
}

void KeepFreedRoomForFrames() {
    ::mallopt(M_MMAP_THRESHOLD, kWindowMappedFrom);
    ::mallopt(M_TRIM_THRESHOLD, kWindowKeptAtTop);
}

}  // namespace vq
