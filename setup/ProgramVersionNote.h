#pragma once

// The version a program of the suite carries in its own file. Linux executables have no version
// resource, so the build puts an ELF note into every program (cmake/VersionNote.cpp.in): owner
// "Varnquil", type 1, and as description the file version and the product version, eight
// 32-bit little-endian integers. The installer reads it to tell which version is installed and
// which one it ships, without running the program.

#include <array>
#include <optional>
#include <string>

namespace vqsetup {

struct ProgramVersion {
    std::array<int, 4> fileVersion{};  // major, minor, build, revision
    std::array<int, 4> productVersion{};
};

// The note of the file; nullopt when the file is missing, is no little-endian ELF file or
// carries no such note. The file is outside input: every offset and size is checked, and the
// program headers (at most 4096) and each note segment (at most 64 KiB) are read alone.
std::optional<ProgramVersion> ReadProgramVersion(const std::string& path);

}  // namespace vqsetup
