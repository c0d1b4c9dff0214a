#include "platform/FileIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>

namespace vq {
namespace {

// mkstemp replaces the six X by letters and digits.
constexpr std::string_view kTempMark = ".tmp";
constexpr std::size_t kTempRandomLength = 6;
constexpr int kOpenAttempts = 8;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Mode of a new file: what the old file had, else rw for everyone minus the umask.
mode_t TargetMode(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::filesystem::path FolderOfTarget(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// True while the name still leads to the open file (no one removed or replaced it).
bool StillNamed(const std::string& path, int fd) {
    struct stat named {};
    struct stat opened {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

bool IsTemporaryOf(std::string_view fileName, std::string_view targetName) {
    if (fileName.size() != targetName.size() + kTempMark.size() + kTempRandomLength ||
        !fileName.starts_with(targetName) ||
        fileName.substr(targetName.size(), kTempMark.size()) != kTempMark) {
        return false;
    }
    for (std::size_t i = fileName.size() - kTempRandomLength; i < fileName.size(); ++i) {
        const char c = fileName[i];
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

// A temporary whose lock can be taken belongs to no living writer: its writer died before it
// could commit or discard.
void RemoveIfAbandoned(const std::string& temp) {
    const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(temp, fd)) ::unlink(temp.c_str());
    ::close(fd);
}

// The folder is read through the C library: the standard library's directory iterator makes
// each entry's path where it may not throw, so memory that ran out there would end the program.
void RemoveStaleTemporaries(const std::string& path) {
    const std::string targetName = std::filesystem::path(path).filename().string();
    const std::string folder = FolderOfTarget(path).string();
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (IsTemporaryOf(entry->d_name, targetName)) {
            RemoveIfAbandoned(folder + "/" + entry->d_name);
        }
    }
}

// The rename is only durable once the folder is synced. Some file systems refuse to sync a
// folder; the new file is in place by then, so that is no failure of the write.
void SyncFolder(const std::string& path) {
    const int fd = ::open(FolderOfTarget(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

InputKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return InputKind::kRegular;
    if (S_ISDIR(mode)) return InputKind::kFolder;
    if (S_ISFIFO(mode)) return InputKind::kPipe;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return InputKind::kDevice;
    if (S_ISSOCK(mode)) return InputKind::kSocket;
    return InputKind::kUnreadable;
}

InputKind KindOfOpenError(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return InputKind::kMissing;
        case EACCES:
        case EPERM:
            return InputKind::kDenied;
        case ENXIO:  // a socket, or a device without its driver
            return InputKind::kDevice;
        default:
            return InputKind::kUnreadable;
    }
}

}  // namespace

std::FILE* OpenForReading(const std::string& path, InputKind* kind) {
    InputKind found = InputKind::kMissing;
    std::FILE* file = nullptr;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        found = KindOfOpenError(errno);
    } else {
        struct stat st {};
        found = ::fstat(fd, &st) == 0 ? KindOf(st.st_mode) : InputKind::kUnreadable;
        // A regular file reads the same either way; the stream reads it blocking, as usual.
        const int flags = found == InputKind::kRegular ? ::fcntl(fd, F_GETFL) : -1;
        if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
            file = ::fdopen(fd, "rb");
        }
        if (!file) ::close(fd);
    }
    if (kind) *kind = found;
    return file;
}

bool IsNotAFile(InputKind kind) {
    using enum InputKind;
    return kind == kFolder || kind == kPipe || kind == kDevice || kind == kSocket;
}

InputKind InputKindOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? KindOf(st.st_mode) : KindOfOpenError(errno);
}

LimitedRead ReadFileUpTo(const std::string& path, std::uint64_t maxBytes) {
    LimitedRead result;
    FilePtr file(OpenForReading(path, &result.kind));
    if (!file) return result;
    struct stat st {};
    if (::fstat(::fileno(file.get()), &st) == 0) {
        if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
            result.outcome = LimitedRead::kTooLarge;
            return result;
        }
        result.bytes.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        if (n > maxBytes - result.bytes.size()) {
            result.bytes = std::string();
            result.outcome = LimitedRead::kTooLarge;
            return result;
        }
        result.bytes.append(buffer, n);
    }
    if (std::ferror(file.get())) {
        result.bytes = std::string();
        return result;
    }
    result.outcome = LimitedRead::kRead;
    return result;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    LimitedRead read = ReadFileUpTo(path, std::numeric_limits<std::uint64_t>::max());
    if (read.outcome != LimitedRead::kRead) return std::nullopt;
    return std::move(read.bytes);
}

bool ReadTextLine(std::FILE* file, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::getc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

AtomicFileWriter::AtomicFileWriter(std::string path) : path_(std::move(path)) {}

AtomicFileWriter::~AtomicFileWriter() {
    Discard();
}

bool AtomicFileWriter::Open() {
    Discard();
    failed_ = false;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        std::string pattern = path_ + std::string(kTempMark) + std::string(kTempRandomLength, 'X');
        // Close-on-exec: a started program must not inherit the temporary and its lock.
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) return false;
        // Another writer's clean-up may have taken the new name's lock or removed it between
        // its creation and the lock; that temporary is given up for a fresh one. A file system
        // without locks writes unlocked: no clean-up can take such a temporary either.
        const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (taken || !StillNamed(pattern, fd)) {
            ::close(fd);
            continue;
        }
        ::fchmod(fd, TargetMode(path_));
        // The stream writes through a second descriptor, so that closing the stream (and
        // checking that close) leaves the lock held until the rename is done.
        const int streamFd = ::dup(fd);
        file_ = streamFd < 0 ? nullptr : ::fdopen(streamFd, "wb");
        if (!file_) {
            if (streamFd >= 0) ::close(streamFd);
            ::unlink(pattern.c_str());
            ::close(fd);
            return false;
        }
        lockFd_ = fd;
        tempPath_ = pattern;
        return true;
    }
    return false;
}

bool AtomicFileWriter::Write(std::string_view bytes) {
    return Write(bytes.data(), bytes.size());
}

bool AtomicFileWriter::Write(const void* data, std::size_t size) {
    if (!file_ || failed_) return false;
    if (size > 0 && std::fwrite(data, 1, size, file_) != size) failed_ = true;
    return !failed_;
}

bool AtomicFileWriter::Commit() {
    if (!file_) return false;
    bool ok =
        !failed_ && std::fflush(file_) == 0 && !std::ferror(file_) && ::fsync(::fileno(file_)) == 0;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok) ok = std::rename(tempPath_.c_str(), path_.c_str()) == 0;
    if (ok) {
        tempPath_.clear();
        SyncFolder(path_);
    }
    Discard();  // the temporary after a failure, and the lock
    if (ok) RemoveStaleTemporaries(path_);
    return ok;
}

void AtomicFileWriter::Discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
    AtomicFileWriter writer(path);
    return writer.Open() && writer.Write(bytes) && writer.Commit();
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolders(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return FolderExists(path);
}

}  // namespace vq
