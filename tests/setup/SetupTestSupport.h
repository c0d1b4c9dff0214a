#pragma once

// What the installer's tests share: a user's home in a scratch folder (HOME, XDG_CONFIG_HOME
// and the registry store pointed into it), packages put together byte by byte, and a record of
// every file below a folder to show that nothing else changed.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileIo.h"
#include "setup/KvPackageHeader.h"
#include "setup/LittleEndian.h"
#include "setup/SetupEnvironment.h"
#include "tests/support/TempFolder.h"

namespace vqsetuptest {

inline std::string HelperProgram(const char* name) {
    return std::string(VARNQUIL_TEST_HELPER_DIR) + "/" + name;
}

inline std::string Le32(std::int32_t value) {
    std::string out;
    vqsetup::AppendLe32(out, value);
    return out;
}

// One table record as it lies in the package; nameBytes holds the name's zero byte (or not).
inline std::string Record(std::int32_t type, std::int32_t size, const std::string& nameBytes,
                          std::optional<std::int32_t> nameLength = std::nullopt) {
    return Le32(type) + Le32(size) +
           Le32(nameLength.value_or(static_cast<std::int32_t>(nameBytes.size()))) + nameBytes;
}

struct PackageItem {
    std::int32_t type;
    std::string name;  // UTF-8
    std::string content;
};

inline KvPackageHeader TestHeader(int count, std::array<std::int32_t, 4> version = {2, 0, 1, 5}) {
    KvPackageHeader header;
    header.entryCount = count;
    header.date = PackageDate(2024, 2, 29);
    header.appName = "Varnquil";
    header.version = version;
    return header;
}

// A well-formed package of the items, in their order.
inline std::string PackageBytes(const std::vector<PackageItem>& items,
                                std::optional<KvPackageHeader> header = std::nullopt) {
    std::vector<KvPackageEntry> entries;
    std::string contents;
    for (const PackageItem& item : items) {
        entries.push_back({item.type, static_cast<std::int32_t>(item.content.size()), item.name});
        contents += item.content;
    }
    const KvPackageHeader h = header.value_or(TestHeader(static_cast<int>(items.size())));
    return h.Bytes() + EntryTableBytes(entries) + contents;
}

// A user's home below a scratch folder, with XDG documents and desktop folders named as a
// Japanese session names them; the real home is never touched.
class ScratchHome {
public:
    ScratchHome() {
        std::filesystem::create_directories(Path(".config"));
        std::filesystem::create_directories(Desktop());
        std::filesystem::create_directories(SetupFolder());
        vq::WriteFileAtomically(Path(".config/user-dirs.dirs"),
                                "# written by xdg-user-dirs-update\n"
                                "XDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n"
                                "XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"\n");
    }

    std::string Path(const std::string& name) const { return root_.File("home/" + name); }
    std::string Home() const { return root_.File("home"); }
    std::string Desktop() const { return Path("デスクトップ"); }
    std::string Documents() const { return Path("ドキュメント"); }
    // Where setup and its packages lie.
    std::string SetupFolder() const { return root_.File("media/"); }
    std::string Outside() const { return root_.File("outside"); }
    const std::string& Root() const { return root_.Path(); }

    // The environment setup reads at start, with folders shown into `shown`.
    SetupEnvironment Environment() {
        SetupEnvironment env = SetupEnvironment::FromSystem();
        env.setupFolder = SetupFolder();
        // Varnquil.dat, the package the tests lay out, then fits without a question.
        env.is64BitSystem = false;
        env.showFolder = [this](const std::string& folder) { shown.push_back(folder); };
        return env;
    }

    std::vector<std::string> shown;

private:
    vqtest::TempFolder root_;
    vqtest::ScopedEnv home_{"HOME", root_.File("home")};
    vqtest::ScopedEnv config_{"XDG_CONFIG_HOME", root_.File("home/.config")};
    vqtest::ScopedEnv registry_{"VARNQUIL_REGISTRY_DIR", root_.File("registry")};
};

// Every entry below a folder (not following links) with its kind, mode, time and content.
struct TreeEntry {
    unsigned mode = 0;
    std::int64_t modified = 0;
    std::string content;  // files: their bytes; links: their target
    bool operator==(const TreeEntry&) const = default;
};
using Tree = std::map<std::string, TreeEntry>;

inline Tree Snapshot(const std::string& folder) {
    Tree tree;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string path = it->path().string();
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        TreeEntry entry{
            static_cast<unsigned>(st.st_mode),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            {}};
        if (S_ISREG(st.st_mode)) entry.content = vq::ReadWholeFile(path).value_or("?");
        if (S_ISLNK(st.st_mode)) entry.content = std::filesystem::read_symlink(path).string();
        tree[path.substr(folder.size())] = entry;
    }
    return tree;
}

}  // namespace vqsetuptest
