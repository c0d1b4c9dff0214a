/*
 * Answers version queries from a table of version blocks compiled into the program, found by the
 * program's file name. Load must succeed first; until then strings are empty and numbers are 0.
 * GetFixedInfo packs each version into two 32-bit words, and GetFileVersion and GetProductVersion
 * unpack them again. InstallProgramVersion runs the whole path and stores the file version in the
 * application context.
 */
#include "foundation/KvVersionInfo.h"

#include <strings.h>

#include <cstdio>

#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/Path.h"

namespace {

// Two parts share one word: 2, 5, 1, 300 gives 0x00020005 here and 0x0001012C from Low. The mask
// keeps the second part from spilling into the upper half.
std::uint32_t High(const int v[4]) {
    return static_cast<std::uint32_t>(v[0]) << 16 | (v[1] & 0xFFFF);
}
std::uint32_t Low(const int v[4]) {
    return static_cast<std::uint32_t>(v[2]) << 16 | (v[3] & 0xFFFF);
}

void Split(std::uint32_t ms, std::uint32_t ls, int out[4]) {
    out[0] = static_cast<int>(ms >> 16);
    out[1] = static_cast<int>(ms & 0xFFFF);
    out[2] = static_cast<int>(ls >> 16);
    out[3] = static_cast<int>(ls & 0xFFFF);
}

std::string VersionText(const int v[4]) {
    // Four ints of at most 11 characters, three separators of 2 and the terminator need 51 bytes.
    char text[64];
    std::snprintf(text, sizeof text, "%d, %d, %d, %d", v[0], v[1], v[2], v[3]);
    return text;
}

}  // namespace

void KvVersionInfo::Free() {
    // The block belongs to the static table, so only the pointer is dropped.
    block_ = nullptr;
    translation_ = 0;
}

int KvVersionInfo::Load(const std::string& path) {
    Free();
    // The file must exist, but its content is not read here; only its name selects the block.
    if (!vq::FileExists(path)) return 0;
    std::string name = vq::SplitPath(path).name;
    // An entry with a null programName ends the table; the first name that matches, ignoring case,
    // is taken.
    for (const KvVersionBlock* b = kVarnquilVersionBlocks; b->programName; ++b) {
        if (::strcasecmp(b->programName, name.c_str()) == 0) {
            block_ = b;
            translation_ = kTranslation;
            return 1;
        }
    }
    return 0;
}

std::string KvVersionInfo::GetString(const std::string& name, std::uint32_t translation) const {
    if (!block_) return {};
    // Translation 0 accepts whatever was loaded; any other value must equal the one Load set.
    if (translation != 0 && translation != translation_) return {};
    if (name == "ProductName") return block_->productName;
    if (name == "FileDescription") return block_->fileDescription;
    if (name == "CompanyName") return block_->companyName;
    if (name == "LegalCopyright") return block_->legalCopyright;
    if (name == "InternalName" || name == "OriginalFilename") return block_->programName;
    if (name == "FileVersion") return VersionText(block_->fileVersion);
    if (name == "ProductVersion") return VersionText(block_->productVersion);
    return {};
}

int KvVersionInfo::GetFixedInfo(KvFixedFileInfo& out) const {
    if (!block_) return 0;
    // Starts from a fresh structure, so fields not set below hold their defaults and nothing of
    // the caller's old values.
    out = KvFixedFileInfo{};
    out.signature = 0xFEEF04BDu;
    out.strucVersion = 0x00010000u;
    out.fileVersionMS = High(block_->fileVersion);
    out.fileVersionLS = Low(block_->fileVersion);
    out.productVersionMS = High(block_->productVersion);
    out.productVersionLS = Low(block_->productVersion);
    out.fileFlagsMask = 0x3Fu;
    out.fileType = 1;  // an application
    return 1;
}

void KvVersionInfo::GetFileVersion(int out[4]) const {
    KvFixedFileInfo info;
    if (!GetFixedInfo(info)) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    // Each part has passed through 16 bits, so 70000 would come back as 4464, while GetString
    // prints the stored number itself.
    Split(info.fileVersionMS, info.fileVersionLS, out);
}

void KvVersionInfo::GetProductVersion(int out[4]) const {
    KvFixedFileInfo info;
    if (!GetFixedInfo(info)) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    Split(info.productVersionMS, info.productVersionLS, out);
}

int InstallProgramVersion(vq::AppContext& context, const std::string& programPath) {
    KvVersionInfo info;
    const int loaded = info.Load(programPath);
    // Runs even when Load failed, which sets the context's version to 0, 0, 0, 0 and leaves no
    // earlier value behind.
    info.GetFileVersion(context.programVersion.data());
    return loaded;
}
