#pragma once

// The installation itself, without a window: the main dialog takes the folders and check boxes
// from its controls, hands them in and shows the progress. In order:
// 1. the header and the whole entry table are checked; a corrupt package installs nothing;
// 2. the folders are created when asked;
// 3. the installed main program is copied to its backup when asked and its version is known;
// 4. every entry in table order: program files into the installation folder, data files into
//    the data folder unless a file of that name is there, folders made in the data folder.
// Each file goes to a temporary name beside its target and replaces it only when complete, so
// a running program is replaced without "text file busy" and a cut-off package leaves no cut-off
// file. Every installed file gets the package date at 12:00 local time as its modification
// time; programs (ELF files and scripts) get mode 0755, other files 0644, less the umask.

#include <array>
#include <functional>
#include <string>

#include "setup/KvPackageFile.h"
#include "setup/KvPackageHeader.h"

struct KvInstallRequest {
    std::string programFolder;  // absolute
    std::string dataFolder;     // absolute
    bool createFolders = true;
    bool backup = true;
    // The installed main program's version; negative numbers when none is installed.
    std::array<int, 4> installedVersion{-1, -1, -1, -1};
};

struct KvInstallResult {
    enum Outcome {
        kInstalled,
        kRefused,  // the header or the table is corrupt: nothing was written
        kCutOff,   // the package ended inside a content: the entries before it stay installed
    };
    Outcome outcome = kInstalled;
    // Files whose target could not be written.
    int notInstalled = 0;
    // Where the first program file was installed; the desktop shortcut starts it.
    std::string mainProgram;
};

class KvInstaller {
public:
    // What the installer shows while it works; each call may dispatch window messages.
    struct Progress {
        std::function<void(int position)> setPos;  // 0 to 100
        std::function<void(const std::string& text)> setStatus;
    };

    // The package stands after the header it gave.
    KvInstaller(KvPackageFile& package, const KvPackageHeader& header)
        : package_(package), header_(header) {}

    KvInstallResult Install(const KvInstallRequest& request, const Progress& progress);

    // The backup's name: the application name, "-V" and one character per version number
    // (0 to 9 the digit, 10 to 35 "A" to "Z", anything else "_").
    static std::string BackupName(const std::string& appName, const std::array<int, 4>& version);

private:
    void Backup(const KvInstallRequest& request) const;
    // Copies the next content into the file; false when the package ended inside it.
    bool CopyFile(const std::string& path, std::int32_t size, KvInstallResult& result);

    KvPackageFile& package_;
    KvPackageHeader header_;
};
