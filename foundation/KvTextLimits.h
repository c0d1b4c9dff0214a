#pragma once

// Limits of the suite's own text files (settings, machine, material, tool and holder files, the
// catalogue and the tables) read from disk. They lie far above real files: the largest, a full
// tool library of 4096 tools, is under half a million lines and 15 MB. Past them a file is
// refused with a message before it is decoded, so a hostile or broken file cannot take the
// memory of the program; and memory that runs out while a file is read is reported, never
// ends the program.

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileIo.h"

inline constexpr std::uint64_t kMaxTextFileBytes = std::uint64_t{128} << 20;
inline constexpr std::size_t kMaxTextFileLines = 8'000'000;

// The file's bytes read within maxBytes (a whole number of megabytes); nullopt when it cannot be
// read or is refused (too large, no regular file, or memory ran out), which is reported with the
// path and marked in `refused` when given. A missing file is no refusal.
std::optional<std::string> ReadTextFileBytes(const std::string& path, bool* refused = nullptr,
                                             std::uint64_t maxBytes = kMaxTextFileBytes);

// Refuses bytes of more than kMaxTextFileLines lines (a line feed ends a line, and text after
// the last one is a line too) with a message; true when they are within the limit.
bool CheckTextFileLines(std::string_view bytes, const std::string& path);

// Reports that memory ran out while the file was read.
void ReportReadOutOfMemory(const std::string& path);

// Why a file is not read, one sentence: what the path names when it is no regular file (a
// folder, a named pipe, a device), else that it is missing or cannot be opened.
std::string NotReadReason(vq::InputKind kind);
// The reason with the path on a line of its own ("\n[ path ]").
std::string NotReadText(const std::string& path, vq::InputKind kind);
// Why the path cannot be opened for reading, found by opening it (so a file without read rights
// is told as such, which a look at its kind would not tell), as NotReadReason; empty when it
// can be. Opening never waits on a pipe or a device.
std::string CannotOpenReason(const std::string& path);

// Runs a loader's reading, the loaders' boundary: when memory runs out on the way the failure
// is reported and the loader gives 0.
template <class Read>
int ReadGuarded(const std::string& path, Read&& read) {
    try {
        return read();
    } catch (const std::bad_alloc&) {
        ReportReadOutOfMemory(path);
        return 0;
    }
}
