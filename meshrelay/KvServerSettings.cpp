/*
 * Keeps the settings file in step with one key table: the constructor takes the defaults from it,
 * Load matches each line against it and Save writes its rows back. ALLOW-FOLDER may repeat, so
 * Load and Save handle it beside the table. Load also sets the path that Save writes to and so
 * comes first. Folder texts are kept as typed and turned into native paths only when asked for.
 */
#include "meshrelay/KvServerSettings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "platform/Path.h"

namespace {

using S = KvServerSettings;

// clang-format off
constexpr KvKeyRow<S> kServerSettingsKeys[] = {
    {"CHECK-FOLDER", &S::checkFolder},
    {"TRANS-APPR",   &S::converter},
    {"CHECK-INT",    &S::interval,    S::kDefaultInterval},
    {"CHECK-START",  &S::startFlag},
};
// clang-format on

constexpr const char* kTitle = "Parameter For FileList";
constexpr const char* kAllowFolderKey = "ALLOW-FOLDER";
constexpr const char* kDefaultSubfolder = "Varnquil/Meshrelay";

}  // namespace

std::span<const KvKeyRow<KvServerSettings>> KvServerSettings::Keys() {
    return kServerSettingsKeys;
}

KvServerSettings::KvServerSettings() {
    SetKeyDefaults(*this, std::span(kServerSettingsKeys));
    // The table holds no default for this key, since the folder depends on the user's environment.
    checkFolder = DefaultFolder();
}

std::string KvServerSettings::DefaultFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return vq::AppendPath(data, kDefaultSubfolder);
    const char* home = std::getenv("HOME");
    std::string folder = home && *home ? home : "";
    if (folder.empty()) {
        // The user database is asked only when HOME is unset or empty; without an entry there the
        // folder stays empty.
        if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
            folder = user->pw_dir;
    }
    return vq::AppendPath(vq::AppendPath(folder, ".local/share"), kDefaultSubfolder);
}

bool KvServerSettings::Load(const std::string& programPath) {
    const vq::PathParts program = vq::SplitPath(programPath);
    // Set before the file is opened, so that Save can create it after a failed Load;
    // /opt/mr/server gives /opt/mr/server.ini.
    path = vq::JoinPath(program.drive, program.folder, program.name, ".ini");
    KvTextReader in;
    if (!in.Open(path, kMaxFileBytes)) return false;
    std::string line;
    while (in.Next(line)) {
        std::string_view value;
        if (const KvKeyRow<S>* row = FindKeyRow(std::span(kServerSettingsKeys), line, value)) {
            ReadKeyValue(*this, *row, value);
        } else if (auto folder = MatchKey(line, kAllowFolderKey); folder && !folder->empty()) {
            allowFolders.emplace_back(*folder);
        }
    }
    // 0 and 601 both become 10, not the nearest limit. The window multiplies the value by 1000 for
    // its timer, so at most 600,000 ms.
    if (interval < kMinInterval || interval > kMaxInterval) interval = kDefaultInterval;
    return true;
}

bool KvServerSettings::Save() const {
    KvTextFile out(path, KvTextFile::kCreate);
    if (!out.IsOpen()) return false;
    out.WriteHeader(kTitle);
    for (const KvKeyRow<S>& row : kServerSettingsKeys) WriteKeyValue(*this, row, out);
    for (const std::string& folder : allowFolders) out.WriteString(kAllowFolderKey, folder);
    return out.Close();
}

std::string KvServerSettings::WatchedFolder() const {
    return vq::ToNativePath(checkFolder);
}

std::vector<std::string> KvServerSettings::AllowedFolders() const {
    std::vector<std::string> folders{WatchedFolder()};
    for (const std::string& folder : allowFolders) folders.push_back(vq::ToNativePath(folder));
    return folders;
}
