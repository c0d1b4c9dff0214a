#pragma once

// Memory for large arrays that are filled as soon as they are made (the blocks and pieces of a
// long NC program): from 1 MB on, aligned to 2 MB and offered to the kernel for transparent huge
// pages, so that filling 40 MB costs twenty page faults instead of ten thousand; the part past
// the last whole huge page takes small pages. Smaller arrays, and systems that give no huge pages
// on request, take ordinary memory.

#include <cstddef>

namespace vq {

// n bytes; throws std::bad_alloc when they cannot be had.
void* AllocateLarge(std::size_t bytes);
// Gives back what AllocateLarge gave for the same size.
void FreeLarge(void* memory, std::size_t bytes) noexcept;

// Has the C library map every buffer from 256 KB on by itself and unmap it when it is freed,
// for the whole run. Left to itself it raises that threshold to the size of each large buffer
// freed, so that later buffers of a few megabytes (a file read, a program's text, the index of
// its lines) come from the heap and their room stays resident after they are freed. Called
// once at start-up by a program that loads long NC programs one after another.
void MapLargeBuffersApart();

// Has the C library keep the room a window frees for its next frames instead: buffers up to
// 32 MB come from the heap, and up to 256 MB freed at its top stays resident. A window makes the
// same large buffers again and again (its surface's arrays, the renderer's vertex and tile
// buffers each frame, the calculation's maps each run); given back at each free, every frame
// faults all their pages in anew, which costs more than drawing them. Called once, after
// MapLargeBuffersApart, by a program that opens its window.
void KeepFreedRoomForFrames();

template <typename T>
struct LargeAllocator {
    using value_type = T;

    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }

    friend bool operator==(const LargeAllocator&, const LargeAllocator&) { return true; }
};

}  // namespace vq
