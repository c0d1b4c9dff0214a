#pragma once

// The installation package: a plain concatenation of a 256-byte header, the entry table and the
// bytes of every entry with content, in table order, without compression or checksums. All
// integers are 32-bit signed little-endian. Names are CP932 on disk and UTF-8 here.
//
// Header:  0 length (256)   4 format (1000)   8 entry count   12 date (y * 65536 + m * 256 + d)
//         16 application name, 32 bytes ending in a zero byte   48 version, four integers
//         64 reserved, 192 zero bytes
// Entry:   type, size (content bytes; 0 for a folder), name length (with the zero byte), name.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct KvPackageHeader {
    static constexpr int kLength = 256;
    static constexpr int kFormat = 1000;
    // Readers accept header lengths up to this and skip what lies past their 256 bytes.
    static constexpr int kMaxLength = 16384;
    // The application name field, its zero byte included.
    static constexpr int kNameBytes = 32;

    std::int32_t length = kLength;
    std::int32_t format = kFormat;
    std::int32_t entryCount = 0;
    std::int32_t date = 0;
    std::string appName;  // the main program's base name
    std::array<std::int32_t, 4> version{};

    // The 256 bytes as written; the name cut to 31 CP932 bytes on a character boundary.
    std::string Bytes() const;
};

// The package date of a day and back.
std::int32_t PackageDate(int year, int month, int day);
void SplitPackageDate(std::int32_t date, int& year, int& month, int& day);

struct KvPackageEntry {
    enum Type : std::int32_t {
        kProgramFile = 1,  // into the installation folder; the first is the main program
        kDataFile = 10,    // into the data folder, only when no file of that name is there
        kDataFolder = 20,  // a folder made in the data folder; no content
    };
    // Any other type is a file of the installation folder.

    std::int32_t type = 0;
    std::int32_t size = 0;
    std::string name;  // as written in the definition: a relative path, "\" or "/" between parts
};

// The table's limits: the record sizes of the format.
constexpr int kMaxPackageEntries = 1024;
constexpr int kMaxEntryNameBytes = 512;  // with the zero byte

// The entry table as written after the header; every name must fit kMaxEntryNameBytes in CP932.
std::string EntryTableBytes(const std::vector<KvPackageEntry>& entries);

// Reads the header length L and, for 4 <= L <= kMaxLength, the rest of the header: what fits
// into the 256 bytes is taken and the rest skipped, so the file stands at the entry table. 1 on
// success; 0 (the header keeps its initial values, entry count 0) when L is out of range or the
// file ends inside the header.
int ReadPackageHeader(std::FILE* file, KvPackageHeader& header);
