#pragma once

// What setup takes from the machine and the user's session, read once at start and handed to
// the dialogs, so that tests can point it at a scratch folder.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct SetupEnvironment {
    // The running setup's folder, ending with "/": packages and runtime installers are looked
    // for there and nowhere else.
    std::string setupFolder;
    // A 64-bit machine (the kernel's architecture, not setup's own build).
    bool is64BitSystem = true;
    std::string homeFolder;
    // The XDG documents folder (xdg-user-dir DOCUMENTS), else ~/Documents.
    std::string documentsFolder;
    // The XDG desktop folder, else ~/Desktop; empty when that folder does not exist.
    std::string desktopFolder;
    // Shows a folder to the user in the desktop's file manager.
    std::function<void(const std::string& folder)> showFolder;

    // $HOME (else the password database), user-dirs.dirs below $XDG_CONFIG_HOME (else
    // ~/.config), the running program's folder, uname, and xdg-open for showing folders.
    static SetupEnvironment FromSystem();

    // ~/.local/opt/Varnquil: a per-user installation needs no root.
    std::string DefaultProgramFolder() const;
    // The documents folder and the product word.
    std::string DefaultDataFolder() const;
};

// The folder of an XDG user directory ("DOCUMENTS", "DESKTOP") as user-dirs.dirs gives it: the
// last XDG_<name>_DIR line whose value is "$HOME/..." or an absolute path, in double quotes
// with backslash escapes. nullopt when the file or the line is missing.
std::optional<std::string> ReadXdgUserDir(std::string_view name, const std::string& homeFolder);
