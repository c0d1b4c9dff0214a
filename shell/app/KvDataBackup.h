#pragma once

// The backup of the registered data ("保存" on the general settings page): every file of the
// tool and machine folder goes to <backup>/<yyyymmdd>/Tool and every file of the data folder to
// <backup>/<yyyymmdd>/System, overwriting the copies of an earlier backup of the same day.
//
// Every file is copied, however many the folder holds; a file that cannot be copied and a
// folder that cannot be listed are reported by name, so a partial backup is never reported as
// a complete one.

#include <string>
#include <vector>

#include "platform/Clock.h"

struct KvBackupResult {
    std::string target;               // the dated folder
    int copied = 0;                   // files copied
    std::vector<std::string> failed;  // files not copied, folders not listed or not created
    bool Complete() const { return failed.empty(); }
};

// Copies the regular files directly inside source into target (created when missing),
// overwriting files of the same name; sub-folders are skipped. Adds the files it copied to
// result.copied and each file or folder it could not handle to result.failed.
void KvCopyFolderFiles(const std::string& source, const std::string& target,
                       KvBackupResult& result);

// The dated target folder of a backup folder: "<backup>/yyyymmdd".
std::string KvBackupTarget(const std::string& backupFolder, const vq::LocalTime& today);

// Runs the whole backup with its messages: refuses an empty backup folder, asks before
// starting, copies both folders and reports the count or the failures. The result of the copy
// (empty target when nothing was copied because it was refused or declined).
KvBackupResult KvRunDataBackup(const std::string& toolFolder, const std::string& dataFolder,
                               const std::string& backupFolder);
