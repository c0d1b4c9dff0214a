/*
 * Converts the header and the entry table between their structs and the bytes on disk. Bytes and
 * EntryTableBytes produce what the builder writes; ReadPackageHeader takes a header back and
 * leaves the file at the table. Field positions are fixed numbers on both sides, so a layout
 * change must be made in both.
 */
#include "setup/KvPackageHeader.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/Encoding.h"
#include "setup/LittleEndian.h"

using vqsetup::AppendLe32;
using vqsetup::ReadLeInt32;

std::string KvPackageHeader::Bytes() const {
    std::string out;
    out.reserve(kLength);
    AppendLe32(out, length);
    AppendLe32(out, format);
    AppendLe32(out, entryCount);
    AppendLe32(out, date);
    std::string name = vq::Utf8ToCp932Lenient(vq::CutToCp932Bytes(appName, kNameBytes - 1));
    // Pads the field to its full 32 bytes; as the name has at most 31, a zero byte always follows
    // it.
    name.resize(kNameBytes, '\0');
    out += name;
    for (std::int32_t v : version) AppendLe32(out, v);
    out.resize(kLength, '\0');
    return out;
}

std::int32_t PackageDate(int year, int month, int day) {
    // Month and day take one byte each: 14 March 2026 gives 132775936 + 768 + 14 = 132776718, or
    // 0x07EA030E.
    return year * 65536 + month * 256 + day;
}

void SplitPackageDate(std::int32_t date, int& year, int& month, int& day) {
    year = date >> 16;
    month = (date >> 8) & 0xFF;
    day = date & 0xFF;
}

std::string EntryTableBytes(const std::vector<KvPackageEntry>& entries) {
    std::string out;
    for (const KvPackageEntry& entry : entries) {
        const std::string name = vq::Utf8ToCp932Lenient(entry.name);
        AppendLe32(out, entry.type);
        AppendLe32(out, entry.size);
        AppendLe32(out, static_cast<std::int32_t>(name.size() + 1));
        out += name;
        out += '\0';
    }
    return out;
}

int ReadPackageHeader(std::FILE* file, KvPackageHeader& header) {
    unsigned char bytes[KvPackageHeader::kLength] = {};
    if (std::fread(bytes, 1, 4, file) != 4) return 0;
    const std::int32_t length = ReadLeInt32(bytes);
    if (length < 4 || length > KvPackageHeader::kMaxLength) return 0;
    const std::size_t wanted = static_cast<std::size_t>(length) - 4;
    // With a length of 300, 296 bytes follow the first four: 252 are taken and 44 skipped. With a
    // length of 4 nothing is taken and the zeroed buffer gives an entry count of 0.
    const std::size_t taken = std::min<std::size_t>(wanted, sizeof bytes - 4);
    if (std::fread(bytes + 4, 1, taken, file) != taken) return 0;
    // Skipping by reading notices a file that ends inside the header; a seek could pass the end
    // without failing.
    for (std::size_t skip = wanted - taken; skip > 0; --skip) {
        if (std::fgetc(file) == EOF) return 0;
    }
    KvPackageHeader read;
    read.length = length;
    read.format = ReadLeInt32(bytes + 4);
    read.entryCount = ReadLeInt32(bytes + 8);
    read.date = ReadLeInt32(bytes + 12);
    const char* name = reinterpret_cast<const char*>(bytes + 16);
    // A name without its zero byte ends at the field's end.
    const std::size_t nameLength = ::strnlen(name, KvPackageHeader::kNameBytes);
    std::optional<std::string> utf8 = vq::Cp932ToUtf8(std::string_view(name, nameLength));
    // A name that is not valid CP932 becomes empty and does not make the header fail.
    read.appName = utf8 ? *utf8 : std::string();
    for (int i = 0; i < 4; ++i) read.version[i] = ReadLeInt32(bytes + 48 + 4 * i);
    header = read;
    return 1;
}
