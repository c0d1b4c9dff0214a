/*
 * Picks the book reader by the file's leading bytes. The file is opened once just for this look
 * and closed again before the chosen reader opens the path itself, and each way of failing ends in
 * a WorkbookError.
 */
#include "sheet/WorkbookFile.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/FileIo.h"
#include "sheet/XlsBook.h"
#include "sheet/XlsxBook.h"

std::unique_ptr<WorkbookFile> OpenWorkbookFile(const std::string& path) {
    vq::InputKind kind = vq::InputKind::kMissing;
    std::FILE* file = vq::OpenForReading(path, &kind);
    if (!file) {
        throw WorkbookError(kind == vq::InputKind::kMissing ? WorkbookError::kMissing
                                                            : WorkbookError::kUnreadable);
    }
    // The first bytes tell the format, whatever the file's extension says.
    static constexpr unsigned char kZip[] = {'P', 'K', 3, 4};
    static constexpr unsigned char kCompound[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::array<unsigned char, 8> head{};
    const std::size_t got = std::fread(head.data(), 1, head.size(), file);
    std::fclose(file);
    if (got >= sizeof kZip && std::memcmp(head.data(), kZip, sizeof kZip) == 0) {
        return XlsxBook::Open(path);
    }
    // All eight bytes must have been read, so a shorter or empty file falls through to kNotABook.
    if (got == sizeof kCompound && std::memcmp(head.data(), kCompound, sizeof kCompound) == 0) {
        return XlsBook::Open(path);
    }
    throw WorkbookError(WorkbookError::kNotABook);
}
