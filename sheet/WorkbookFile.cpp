#include "sheet/WorkbookFile.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "sheet/XlsBook.h"
#include "sheet/XlsxBook.h"

std::unique_ptr<WorkbookFile> OpenWorkbookFile(const std::string& path, std::string& error) {
    // The first bytes tell the format, whatever the file's extension says.
    static constexpr unsigned char kZip[] = {'P', 'K', 3, 4};
    static constexpr unsigned char kCompound[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::array<unsigned char, 8> head{};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "the file cannot be opened";
        return nullptr;
    }
    const std::size_t got = std::fread(head.data(), 1, head.size(), file);
    std::fclose(file);
    if (got >= sizeof kZip && std::memcmp(head.data(), kZip, sizeof kZip) == 0) {
        return XlsxBook::Open(path, error);
    }
    if (got == sizeof kCompound && std::memcmp(head.data(), kCompound, sizeof kCompound) == 0) {
        return XlsBook::Open(path, error);
    }
    error = "the file is no .xlsx or .xls workbook";
    return nullptr;
}
