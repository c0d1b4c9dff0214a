/*
 * Finds the suite's version note in an ELF file without loading the whole file. ReadProgramVersion
 * opens the file through FileBytes, NoteSegments lists the note segments from the program headers,
 * and FindVersionNote walks the notes of each segment until one matches. Offsets and sizes come
 * from the file itself, so they pass through the range check in FileBytes::Read before memory is
 * allocated for them.
 */
#include "setup/ProgramVersionNote.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "setup/LittleEndian.h"

namespace vqsetup {
namespace {

constexpr std::uint32_t kPtNote = 4;
constexpr std::uint32_t kVersionNoteType = 1;
constexpr char kOwner[] = "Varnquil";  // with its zero byte: the note's name size is 9
constexpr std::uint64_t kMaxProgramHeaders = 4096;
constexpr std::uint64_t kMaxNoteSegment = 64 * 1024;

// Owns the descriptor for its lifetime. When the path cannot be opened or is no regular file,
// size_ stays 0 and every read of one byte or more yields nothing.
class FileBytes {
public:
    // Without waiting on a named pipe, which is then no file to read.
    explicit FileBytes(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) size_ = st.st_size;
    }
    ~FileBytes() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // Exactly count bytes at offset, or nothing.
    std::optional<std::vector<unsigned char>> Read(std::uint64_t offset,
                                                   std::uint64_t count) const {
        // Written as a subtraction because offset + count could wrap around with 64-bit values
        // from the file; testing offset first keeps the subtraction from going below zero.
        if (fd_ < 0 || offset > size_ || count > size_ - offset) return std::nullopt;
        std::vector<unsigned char> bytes(count);
        std::uint64_t done = 0;
        while (done < count) {
            // pread may deliver less than asked, hence the loop. A result of 0 means the file
            // became shorter after it was measured.
            const ssize_t n =
                ::pread(fd_, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
            if (n <= 0) return std::nullopt;
            done += static_cast<std::uint64_t>(n);
        }
        return bytes;
    }

private:
    int fd_;
    std::uint64_t size_ = 0;
};

struct NoteSegment {
    std::uint64_t offset;
    std::uint64_t size;
    std::uint64_t align;
};

// Rounds n up to a multiple of align, which must not be 0: 9 becomes 12 with align 4 and 16 with
// align 8, while 12 stays 12 with align 4.
std::uint64_t PadTo(std::uint64_t n, std::uint64_t align) {
    return (n + align - 1) / align * align;
}

// The PT_NOTE segments from the program headers, which stay when a program is stripped.
std::optional<std::vector<NoteSegment>> NoteSegments(const FileBytes& file) {
    // The 32-bit header has 52 bytes, the 64-bit one 64; byte 4 tells which, byte 5 the order.
    auto header = file.Read(0, 52);
    if (!header ||
        std::memcmp(header->data(),
                    "\x7F"
                    "ELF",
                    4) != 0 ||
        (*header)[5] != 1) {
        return std::nullopt;
    }
    const bool is64 = (*header)[4] == 2;
    if (!is64 && (*header)[4] != 1) return std::nullopt;
    if (is64 && !(header = file.Read(0, 64))) return std::nullopt;
    const unsigned char* h = header->data();
    const std::uint64_t phoff = is64 ? ReadLe64(h + 32) : ReadLe32(h + 28);
    const std::uint64_t entrySize = is64 ? (h[54] | h[55] << 8) : (h[42] | h[43] << 8);
    const std::uint64_t count = is64 ? (h[56] | h[57] << 8) : (h[44] | h[45] << 8);
    // Entries may be larger than the known fields, since the loop steps by entrySize. They may not
    // be smaller: the last field read ends at byte 56 or 32. The product below stays under 2^28,
    // so it cannot overflow.
    if (entrySize < (is64 ? 56u : 32u) || count > kMaxProgramHeaders) return std::nullopt;
    auto table = file.Read(phoff, entrySize * count);
    if (!table) return std::nullopt;
    std::vector<NoteSegment> segments;
    for (std::uint64_t i = 0; i < count; ++i) {
        const unsigned char* p = table->data() + i * entrySize;
        if (ReadLe32(p) != kPtNote) continue;
        if (is64) {
            // File offset, size in the file and alignment, in the order of NoteSegment's members.
            // The 32-bit layout has the same fields at other positions.
            segments.push_back({ReadLe64(p + 8), ReadLe64(p + 32), ReadLe64(p + 48)});
        } else {
            segments.push_back({ReadLe32(p + 4), ReadLe32(p + 16), ReadLe32(p + 28)});
        }
    }
    return segments;
}

// Each note is a 12-byte head, the padded owner name and the padded description. For the suite's
// note at 0 with align 4, the 9-byte name starts at 12, the description at 24 and the next note at
// 56.
std::optional<ProgramVersion> FindVersionNote(const std::vector<unsigned char>& notes,
                                              std::uint64_t align) {
    std::uint64_t at = 0;
    // The subtraction is unsigned, so at must never exceed the size; the break before at is
    // advanced ensures that.
    while (notes.size() - at >= 12) {
        const unsigned char* p = notes.data() + at;
        const std::uint64_t nameSize = ReadLe32(p);
        const std::uint64_t descSize = ReadLe32(p + 4);
        const std::uint32_t type = ReadLe32(p + 8);
        const std::uint64_t nameAt = at + 12;
        const std::uint64_t descAt = nameAt + PadTo(nameSize, align);
        // A note reaching past the segment ends the search, because the start of the next one
        // depends on its sizes. These are 32-bit values held in 64 bits, so the sums cannot wrap.
        if (descAt > notes.size() || descSize > notes.size() - descAt) return std::nullopt;
        // The name size is compared first, so memcmp covers exactly the owner with its zero byte.
        // 32 bytes are the eight integers read below.
        if (type == kVersionNoteType && nameSize == sizeof kOwner && descSize >= 32 &&
            std::memcmp(notes.data() + nameAt, kOwner, sizeof kOwner) == 0) {
            ProgramVersion version;
            const unsigned char* d = notes.data() + descAt;
            for (int i = 0; i < 4; ++i) {
                version.fileVersion[i] = ReadLeInt32(d + 4 * i);
                version.productVersion[i] = ReadLeInt32(d + 16 + 4 * i);
            }
            return version;
        }
        const std::uint64_t next = descAt + PadTo(descSize, align);
        // The last note may lack its final padding, so next can lie beyond the end.
        if (next >= notes.size()) break;
        at = next;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ProgramVersion> ReadProgramVersion(const std::string& path) {
    FileBytes file(path);
    std::optional<std::vector<NoteSegment>> segments = NoteSegments(file);
    if (!segments) return std::nullopt;
    for (const NoteSegment& segment : *segments) {
        // An oversized or unreadable segment is passed over, not treated as a failure, since the
        // version note may be in a later one.
        if (segment.size > kMaxNoteSegment) continue;
        std::optional<std::vector<unsigned char>> notes = file.Read(segment.offset, segment.size);
        if (!notes) continue;
        // Notes in a segment aligned to 8 are padded to 8 bytes (GNU property notes).
        const std::uint64_t align = segment.align == 8 ? 8 : 4;
        if (std::optional<ProgramVersion> version = FindVersionNote(*notes, align)) return version;
    }
    return std::nullopt;
}

}  // namespace vqsetup
