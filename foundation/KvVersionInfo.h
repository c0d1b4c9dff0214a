#pragma once

// Version texts and numbers of the suite's programs. There are no version resources in Linux
// executables, so each program's block is compiled in from the build and found by the name of
// the program file.

#include <cstdint>
#include <string>

namespace vq {
class AppContext;
}

// The fixed file information record: signature, structure version, file and product versions
// (most and least significant words), flag mask, flags, operating system, type, subtype, date.
struct KvFixedFileInfo {
    std::uint32_t signature = 0;
    std::uint32_t strucVersion = 0;
    std::uint32_t fileVersionMS = 0;
    std::uint32_t fileVersionLS = 0;
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;
    std::uint32_t fileFlagsMask = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOS = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileSubtype = 0;
    std::uint32_t fileDateMS = 0;
    std::uint32_t fileDateLS = 0;
};
static_assert(sizeof(KvFixedFileInfo) == 52);

// One program's compiled-in version block.
struct KvVersionBlock {
    const char* programName;  // the program file's name without extension
    int fileVersion[4];
    int productVersion[4];
    const char* productName;
    const char* fileDescription;
    const char* companyName;
    const char* legalCopyright;
};

class KvVersionInfo {
public:
    // Japanese language, code page 932: the translation of every block of the suite.
    static constexpr std::uint32_t kTranslation = 0x0411u * 65536u + 932u;

    KvVersionInfo() = default;
    ~KvVersionInfo() { Free(); }

    void Free();
    // 1 when the file exists and is one of the suite's programs; its block is kept.
    int Load(const std::string& path);
    // "ProductName", "ProductVersion", "FileVersion", "FileDescription", "CompanyName",
    // "LegalCopyright", "InternalName", "OriginalFilename"; empty when nothing is loaded, the
    // translation is not the loaded one or the value is missing. translation 0: the loaded one.
    std::string GetString(const std::string& name, std::uint32_t translation = 0) const;
    // GetString("LegalCopyright").
    std::string GetLegalCopyright() const { return GetString("LegalCopyright"); }
    int GetFixedInfo(KvFixedFileInfo& out) const;
    // major, minor, build, revision; all 0 when unavailable.
    void GetFileVersion(int out[4]) const;
    void GetProductVersion(int out[4]) const;

    std::uint32_t Translation() const { return translation_; }

private:
    const KvVersionBlock* block_ = nullptr;
    std::uint32_t translation_ = 0;
};

// The compiled-in blocks, one per program of the suite; the last entry has a null name.
extern const KvVersionBlock kVarnquilVersionBlocks[];

// Puts the file version of the program at the path into the context, where the headers of the
// files it writes find it. Every program's main calls it with its own path before it writes
// anything. 1 for one of the suite's programs; otherwise 0 and the context holds 0, 0, 0, 0.
int InstallProgramVersion(vq::AppContext& context, const std::string& programPath);
