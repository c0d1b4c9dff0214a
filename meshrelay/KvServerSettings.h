#pragma once

// Meshrelay's settings, kept in "<program>.ini" beside the program:
//
//   #
//   # Parameter For FileList
//   # 2026/12/13-09:05:07
//   #
//   CHECK-FOLDER = /share/requests    the shared folder watched for request files (default:
//                                     Varnquil/Meshrelay in the user's data folder)
//   TRANS-APPR = /opt/cad/converter   the converter program (default: none; Meshconv, the
//                                     suite's converter, lies beside the programs)
//   CHECK-INT = 10                    seconds between checks, 1..600
//   CHECK-START = 0                   kept, no other use
//   ALLOW-FOLDER = /share/cad         optional, repeatable: further folders whose models may
//                                     be converted (besides the watched folder)

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/KvKeyTable.h"

struct KvServerSettings {
    static constexpr int kMinInterval = 1;
    static constexpr int kMaxInterval = 600;
    static constexpr int kDefaultInterval = 10;
    // The file holds a few lines; one past this is refused at once, with a message.
    static constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 20;

    static std::span<const KvKeyRow<KvServerSettings>> Keys();

    KvServerSettings();

    // "Varnquil/Meshrelay" in the user's data folder: $XDG_DATA_HOME when it is a full path,
    // else ~/.local/share.
    static std::string DefaultFolder();

    // Reads "<program folder>/<program name>.ini" when it exists; an interval outside 1..600
    // becomes 10. False when there is no such file or it was refused (past kMaxFileBytes, with
    // a message): the defaults stay.
    bool Load(const std::string& programPath);
    // Writes the file whole, atomically; false (old file intact) when it cannot be written.
    bool Save() const;

    // The watched folder as a native path.
    std::string WatchedFolder() const;
    // The folders whose models may be converted: the watched folder and the ALLOW-FOLDER ones.
    std::vector<std::string> AllowedFolders() const;

    std::string checkFolder;                // CHECK-FOLDER
    std::string converter;                  // TRANS-APPR
    int interval = kDefaultInterval;        // CHECK-INT, seconds
    int startFlag = 0;                      // CHECK-START
    std::vector<std::string> allowFolders;  // ALLOW-FOLDER lines
    std::string path;                       // the settings file (not stored)
};
