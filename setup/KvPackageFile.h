#pragma once

// A package opened for installing: the header, then the entry table read and checked as a
// whole before anything is installed, then the contents entry by entry, read once from start
// to end. The package is outside input; the reader refuses (the package is corrupt):
// - an entry count outside 1 to 1024, a name length outside 1 to 512;
// - a name without its zero byte at the end, with a zero byte inside, not CP932, or one that
//   could leave its folder (see SplitEntryName);
// - a negative size, and sizes that add up to more than the bytes after the table.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/KvPackageHeader.h"

class KvPackageFile {
public:
    // Contents are copied in pieces of at most this many bytes.
    static constexpr std::size_t kPieceBytes = 8192;

    KvPackageFile() = default;
    ~KvPackageFile() { Close(); }
    KvPackageFile(const KvPackageFile&) = delete;
    KvPackageFile& operator=(const KvPackageFile&) = delete;

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

    // ReadPackageHeader on the open package.
    int ReadHeader(KvPackageHeader& header);

    // Reads the table of `count` entries that follows the header and checks it; onEntry gets
    // the index of each entry read. False when the package is corrupt.
    bool ReadEntries(const KvPackageHeader& header, std::vector<KvPackageEntry>& entries,
                     const std::function<void(int index)>& onEntry = {});

    enum class CopyResult { kCopied, kRefused, kEnded };
    // Hands the next `size` content bytes to the sink piece by piece. Once the sink refuses a
    // piece the rest is read past (kRefused); kEnded when the package ends first.
    CopyResult CopyContent(std::int32_t size, const std::function<bool(std::string_view)>& sink);
    // Reads past the next `size` content bytes; false when the package ends first.
    bool SkipContent(std::int32_t size);

private:
    std::FILE* file_ = nullptr;
};
