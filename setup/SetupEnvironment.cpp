/*
 * Gathers the folders and machine facts that setup works with. FromSystem finds the home folder
 * first, because the lookup of the documents and desktop folders needs it twice: to find
 * user-dirs.dirs and to replace $HOME in its values. Where that file or a usable line in it is
 * missing, FromSystem puts a folder below the home folder in its place.
 */
#include "setup/SetupEnvironment.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "foundation/KvCheckLog.h"
#include "foundation/KvRegistry.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "platform/Process.h"

namespace {

std::string HomeFolder() {
    // An empty HOME counts as unset; the root folder is the last resort.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
    return "/";
}

std::string ConfigFolder(const std::string& home) {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) return config;
    return vq::AppendPath(home, ".config");
}

// The text of a double-quoted shell word with its backslash escapes; nullopt when unclosed.
std::optional<std::string> Unquote(std::string_view word) {
    if (word.empty() || word.front() != '"') return std::nullopt;
    std::string text;
    for (std::size_t i = 1; i < word.size(); ++i) {
        if (word[i] == '"') return text;
        // The backslash is dropped and the character after it taken as it stands, so an escaped
        // quote does not end the word. Text after the closing quote is ignored.
        if (word[i] == '\\' && i + 1 < word.size()) ++i;
        text += word[i];
    }
    return std::nullopt;
}

bool MachineIs64Bit() {
    utsname name{};
    // Matches names such as x86_64 and aarch64; when uname fails the machine counts as 32-bit.
    return ::uname(&name) == 0 &&
           std::string_view(name.machine).find("64") != std::string_view::npos;
}

void ShowFolderWithXdgOpen(const std::string& folder) {
    if (const std::string opener = vq::FindProgramInPath("xdg-open"); !opener.empty()) {
        vq::RunProgram({opener, folder}, -1, [] { PumpMessages(); });
    }
}

}  // namespace

std::optional<std::string> ReadXdgUserDir(std::string_view name, const std::string& homeFolder) {
    const std::optional<std::string> text =
        vq::ReadWholeFile(vq::AppendPath(ConfigFolder(homeFolder), "user-dirs.dirs"));
    if (!text) return std::nullopt;
    const std::string key = "XDG_" + std::string(name) + "_DIR=";
    std::optional<std::string> found;
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        // Blanks before the key are allowed, but none around the equals sign. A commented line
        // starts with # and so never matches.
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        const std::optional<std::string> value =
            Unquote(std::string_view(line).substr(start + key.size()));
        if (!value) continue;
        if (*value == "$HOME") {
            found = homeFolder;
        } else if (value->starts_with("$HOME/")) {
            // The six characters of "$HOME/" are cut off, so "$HOME/Docs" gives Docs below the
            // home folder. Other relative values leave an earlier match in place.
            found = vq::AppendPath(homeFolder, value->substr(6));
        } else if (value->starts_with("/")) {
            found = *value;
        }
    }
    return found;
}

SetupEnvironment SetupEnvironment::FromSystem() {
    SetupEnvironment env;
    env.setupFolder = vq::FolderOf(vq::RunningProgramPath());
    env.is64BitSystem = MachineIs64Bit();
    env.homeFolder = HomeFolder();
    env.documentsFolder = ReadXdgUserDir("DOCUMENTS", env.homeFolder)
                              .value_or(vq::AppendPath(env.homeFolder, "Documents"));
    const std::string desktop = ReadXdgUserDir("DESKTOP", env.homeFolder)
                                    .value_or(vq::AppendPath(env.homeFolder, "Desktop"));
    // Stays empty without such a folder; ZVKFolder then looks for no shortcut to delete.
    if (vq::FolderExists(desktop)) env.desktopFolder = desktop;
    env.showFolder = ShowFolderWithXdgOpen;
    return env;
}

std::string SetupEnvironment::DefaultProgramFolder() const {
    return vq::AppendPath(vq::AppendPath(homeFolder, ".local/opt"), GetProductName());
}

std::string SetupEnvironment::DefaultDataFolder() const {
    return vq::AppendPath(documentsFolder, GetProductName());
}
