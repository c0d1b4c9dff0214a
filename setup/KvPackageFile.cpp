/*
 * Reads a package front to back through one FILE whose position is the shared state. The order is
 * Open, ReadHeader, ReadEntries, then one CopyContent or SkipContent per entry in table order,
 * since nothing records where a content starts. ReadEntries checks the table as a whole and leaves
 * the file at the first content.
 */
#include "setup/KvPackageFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "setup/LittleEndian.h"
#include "setup/TargetFolder.h"

bool KvPackageFile::Open(const std::string& path) {
    Close();
    file_ = vq::OpenForReading(path);
    return file_ != nullptr;
}

void KvPackageFile::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

int KvPackageFile::ReadHeader(KvPackageHeader& header) {
    return file_ ? ReadPackageHeader(file_, header) : 0;
}

namespace {

std::optional<KvPackageEntry> ReadEntry(std::FILE* file) {
    unsigned char fields[12];
    if (std::fread(fields, 1, sizeof fields, file) != sizeof fields) return std::nullopt;
    KvPackageEntry entry;
    entry.type = vqsetup::ReadLeInt32(fields);
    entry.size = vqsetup::ReadLeInt32(fields + 4);
    const std::int32_t nameLength = vqsetup::ReadLeInt32(fields + 8);
    // The length is checked before the name is read because it decides how much goes into the
    // 512-byte buffer. At least 1 is needed for the zero byte.
    if (entry.size < 0 || nameLength < 1 || nameLength > kMaxEntryNameBytes) return std::nullopt;
    char name[kMaxEntryNameBytes];
    const auto length = static_cast<std::size_t>(nameLength);
    if (std::fread(name, 1, length, file) != length) return std::nullopt;
    // The zero byte must end the name, and nothing before it may be one.
    if (name[length - 1] != '\0' || std::memchr(name, '\0', length - 1)) return std::nullopt;
    std::optional<std::string> utf8 = vq::Cp932ToUtf8(std::string_view(name, length - 1));
    if (!utf8 || !vqsetup::SplitEntryName(*utf8)) return std::nullopt;
    entry.name = std::move(*utf8);
    return entry;
}

// Bytes from the file's position to its end.
std::optional<long long> BytesLeft(std::FILE* file) {
    struct stat st {};
    // ftell gives the logical position, not how far stdio has read ahead into its buffer.
    const long position = std::ftell(file);
    if (position < 0 || ::fstat(::fileno(file), &st) != 0 || st.st_size < position) {
        return std::nullopt;
    }
    return static_cast<long long>(st.st_size) - position;
}

}  // namespace

bool KvPackageFile::ReadEntries(const KvPackageHeader& header, std::vector<KvPackageEntry>& entries,
                                const std::function<void(int index)>& onEntry) {
    entries.clear();
    if (!file_ || header.entryCount < 1 || header.entryCount > kMaxPackageEntries) return false;
    // Seeking to the header's own length makes the result independent of what was read before.
    if (std::fseek(file_, header.length, SEEK_SET) != 0) return false;
    // Needs 64 bits: 1024 entries of up to 2147483647 bytes each add up to about 2.2 * 10^12.
    long long contentBytes = 0;
    for (int i = 0; i < header.entryCount; ++i) {
        std::optional<KvPackageEntry> entry = ReadEntry(file_);
        if (!entry) {
            entries.clear();
            return false;
        }
        contentBytes += entry->size;
        entries.push_back(std::move(*entry));
        if (onEntry) onEntry(i);
    }
    // A cut-off package is refused before anything is installed from it.
    const std::optional<long long> left = BytesLeft(file_);
    if (!left || *left < contentBytes) {
        entries.clear();
        return false;
    }
    return true;
}

KvPackageFile::CopyResult KvPackageFile::CopyContent(
    std::int32_t size, const std::function<bool(std::string_view)>& sink) {
    if (!file_) return CopyResult::kEnded;
    char piece[kPieceBytes];
    bool refused = false;
    // A size of 20000 is read as 8192, 8192 and 3616 bytes; zero or a negative size reads nothing.
    for (std::size_t left = size > 0 ? static_cast<std::size_t>(size) : 0; left > 0;) {
        const std::size_t wanted = std::min(left, sizeof piece);
        // The incomplete last piece is not handed over, but the sink already has the pieces before
        // it. kEnded is returned even when the sink refused earlier.
        if (std::fread(piece, 1, wanted, file_) != wanted) return CopyResult::kEnded;
        // Reading goes on after a refusal, without calling the sink, so that the file stands at
        // the next entry's content.
        if (!refused && !sink(std::string_view(piece, wanted))) refused = true;
        left -= wanted;
    }
    return refused ? CopyResult::kRefused : CopyResult::kCopied;
}

bool KvPackageFile::SkipContent(std::int32_t size) {
    return CopyContent(size, [](std::string_view) { return true; }) != CopyResult::kEnded;
}
