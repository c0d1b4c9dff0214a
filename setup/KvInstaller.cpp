/*
 * Copies the entries of an opened package into the program and data folders. Install first reads
 * the whole entry list and refuses a bad one before touching the disk, then makes folders and the
 * backup, and then goes through the contents in package order. Each entry's content is either
 * copied or skipped, which keeps the package at the start of the next one. A file that cannot be
 * written is counted and the run goes on; a package that ends early stops it.
 */
#include "setup/KvInstaller.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <optional>
#include <vector>

#include "platform/FileIo.h"
#include "platform/Path.h"
#include "setup/TargetFolder.h"

namespace {

// The mask can only be read by setting it, so the second call puts it back. CopyFile needs it
// because chmod ignores the mask: with 027 a program gets 0750 and another file 0640.
mode_t Umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Programs are recognised by their content: ELF files and scripts.
bool IsProgram(std::string_view firstPiece) {
    return firstPiece.starts_with(
               "\x7F"
               "ELF") ||
           firstPiece.starts_with("#!");
}

// The package date at 12:00:00 local time as the file's modification time.
void StampPackageDate(const std::string& path, std::int32_t date) {
    int year = 0, month = 0, day = 0;
    SplitPackageDate(date, year, month, day);
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    // Lets mktime find out whether daylight saving time applies on that date, so that the hour
    // stays 12.
    local.tm_isdst = -1;
    const std::time_t time = std::mktime(&local);
    if (time == static_cast<std::time_t>(-1)) return;
    // The access time is left alone; only the modification time is set.
    const timespec times[2] = {{0, UTIME_OMIT}, {time, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace

std::string KvInstaller::BackupName(const std::string& appName, const std::array<int, 4>& version) {
    std::string name = appName + "-V";
    // One character for each number keeps the name short: 1, 12, 0, 40 gives "-V1C0_", as 12 is
    // the third letter from A and 40 is beyond Z.
    for (int n : version) {
        if (n >= 0 && n <= 9) {
            name += static_cast<char>('0' + n);
        } else if (n >= 10 && n <= 35) {
            name += static_cast<char>('A' + n - 10);
        } else {
            name += '_';
        }
    }
    return name;
}

KvInstallResult KvInstaller::Install(const KvInstallRequest& request, const Progress& progress) {
    KvInstallResult result;
    std::vector<KvPackageEntry> entries;
    const int count = header_.entryCount;
    // The application name names files in the installation folder: it must stay there. A
    // package without a main program has none.
    if ((!header_.appName.empty() && !vqsetup::IsPlainFileName(header_.appName)) ||
        !package_.ReadEntries(header_, entries,
                              [&](int index) { progress.setPos(5 * index / count); })) {
        result.outcome = KvInstallResult::kRefused;
        return result;
    }
    if (request.createFolders) {
        vq::CreateFolders(request.programFolder);
        vq::CreateFolders(request.dataFolder);
    }
    const std::array<int, 4>& installed = request.installedVersion;
    // Has to run before the copying replaces the installed program.
    if (request.backup && installed[0] >= 0 && installed[1] >= 0 && !header_.appName.empty()) {
        Backup(request);
    }

    const vqsetup::TargetFolder programs(request.programFolder);
    const vqsetup::TargetFolder data(request.dataFolder);
    bool mainProgramSeen = false;
    for (int i = 0; i < count; ++i) {
        const KvPackageEntry& entry = entries[i];
        // Reading the entries took the first 5 points. With 10 entries, number 5 shows 5 + 475 /
        // 10 = 52; 100 is never reached here and is left to the caller.
        progress.setPos(5 + 95 * i / count);
        progress.setStatus(entry.name + " をコピーしています。");
        const std::vector<std::string> levels = *vqsetup::SplitEntryName(entry.name);
        // An entry without content creates no file.
        bool copy = entry.size > 0;
        std::optional<std::string> path;
        if (entry.type == KvPackageEntry::kDataFolder) {
            data.MakeFolder(levels);
            copy = false;
        } else if (entry.type == KvPackageEntry::kDataFile) {
            // Settings and data the user already has stay as they are.
            if (data.Exists(levels)) {
                copy = false;
            } else {
                path = data.EntryPath(levels);
            }
        } else {
            path = programs.EntryPath(levels);
            // Only the first program file counts as the main program, even if its path cannot be
            // made; the result is then empty.
            if (entry.type == KvPackageEntry::kProgramFile && !mainProgramSeen) {
                mainProgramSeen = true;
                result.mainProgram = path.value_or(std::string());
            }
        }
        bool whole = true;
        if (!copy) {
            whole = package_.SkipContent(entry.size);
        } else if (!path) {
            ++result.notInstalled;
            whole = package_.SkipContent(entry.size);
        } else {
            whole = CopyFile(*path, entry.size, result);
        }
        if (!whole) {
            result.outcome = KvInstallResult::kCutOff;
            return result;
        }
    }
    return result;
}

void KvInstaller::Backup(const KvInstallRequest& request) const {
    const std::string source = vq::AppendPath(request.programFolder, header_.appName);
    const std::optional<std::string> bytes = vq::ReadWholeFile(source);
    struct stat st {};
    // A backup that cannot be made is passed over silently and the installation continues.
    if (!bytes || ::stat(source.c_str(), &st) != 0) return;
    const std::string target = vq::AppendPath(
        request.programFolder, BackupName(header_.appName, request.installedVersion));
    if (vq::WriteFileAtomically(target, *bytes)) ::chmod(target.c_str(), st.st_mode & 07777);
}

bool KvInstaller::CopyFile(const std::string& path, std::int32_t size, KvInstallResult& result) {
    vq::AtomicFileWriter out(path);
    const bool opened = out.Open();
    bool first = true;
    bool program = false;
    const KvPackageFile::CopyResult copied =
        package_.CopyContent(size, [&](std::string_view piece) {
            // The first piece alone decides the file mode, as both signatures stand at the start
            // of a file.
            if (first) program = IsProgram(piece);
            first = false;
            return opened && out.Write(piece);
        });
    // A cut-off content: the writer's destructor removes the temporary file.
    if (copied == KvPackageFile::CopyResult::kEnded) return false;
    if (copied == KvPackageFile::CopyResult::kRefused || !out.Commit()) {
        ++result.notInstalled;
        return true;
    }
    ::chmod(path.c_str(), (program ? 0755 : 0644) & ~Umask());
    // Stamped after the commit, because the date is set by path and has to reach the finished
    // file.
    StampPackageDate(path, header_.date);
    return true;
}
