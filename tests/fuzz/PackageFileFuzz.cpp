/*
 * Walks the input as a package: open, header, entries, then contents, each step only if the one
 * before succeeded.
 */
#include "setup/KvPackageFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = vqfuzz::WriteInput(data, size, "in.dat");
    KvPackageFile package;
    KvPackageHeader header;
    std::vector<KvPackageEntry> entries;
    if (package.Open(path) && package.ReadHeader(header) && package.ReadEntries(header, entries)) {
        // The sizes skipped come from the input itself.
        for (const KvPackageEntry& entry : entries) package.SkipContent(entry.size);
    }
    return 0;
}
