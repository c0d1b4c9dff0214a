#pragma once

// Whole-file reading and checked, atomic file writing. Every file the suite writes goes to a
// temporary file in the same folder that replaces the old file only once every write, the
// close and the sync to disk succeeded, so a full disk, a read-only folder, an exception half
// way or a crash never leaves a half-written file.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace vq {

// What a path to be read names. Only regular files are read: a named pipe or a device would
// keep a reader waiting for ever or feed it without end, and a folder holds no bytes.
enum class InputKind { kRegular, kMissing, kDenied, kFolder, kPipe, kDevice, kSocket, kUnreadable };

// Opens a regular file for reading (binary, close-on-exec); null for anything else, with what
// the path names in kind when given (kRegular and null: the stream could not be made). The open
// never waits on a pipe or a device, and the kind is that of the opened descriptor, so a name
// swapped for a pipe between a look and the open cannot make the reader hang.
std::FILE* OpenForReading(const std::string& path, InputKind* kind = nullptr);
// What the path names now, without opening it: for a message about a file that was not read.
InputKind InputKindOf(const std::string& path);
// True when the kind is something other than a file (a folder, a pipe, a device, a socket).
bool IsNotAFile(InputKind kind);

// The file's bytes; nullopt when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Reading with a size limit, for files from outside: a file larger than the limit is not read
// at all (nor one that grows past it while it is read).
struct LimitedRead {
    enum Outcome { kRead, kUnreadable, kTooLarge };
    Outcome outcome = kUnreadable;
    InputKind kind = InputKind::kUnreadable;  // what the path names (kRegular once opened)
    std::string bytes;                        // the whole file when kRead, else empty
};
LimitedRead ReadFileUpTo(const std::string& path, std::uint64_t maxBytes);

// Reads the next line of the open file without its line end (a CR before the LF is dropped);
// false at the end of the file when nothing was read.
bool ReadTextLine(std::FILE* file, std::string& line);

// Writes a file through a temporary "<name>.tmpXXXXXX" beside it. The temporary is locked
// while it is written, so that a writer that finds temporaries of its target left by a writer
// that died (a crash, kill -9) can tell them from those of a writer still at work and removes
// them after its own successful write.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path);
    ~AtomicFileWriter();  // discards the temporary file unless Commit succeeded
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file; false when the folder is not writable.
    bool Open();
    bool IsOpen() const { return file_ != nullptr; }
    // The temporary's stream for writers that format into it themselves; null before Open.
    // They check their own writes and report a failed one with Fail.
    std::FILE* Stream() const { return file_; }
    // Appends bytes; once a write failed, every later call and Commit fail.
    bool Write(std::string_view bytes);
    bool Write(const void* data, std::size_t size);
    void Fail() { failed_ = true; }
    // Flushes, syncs, closes and renames over the target, then syncs the folder so that the
    // new name survives a power cut; false (old file intact) on any failure.
    bool Commit();
    // Drops the temporary file; the target is untouched.
    void Discard();

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::string tempPath_;
    std::FILE* file_ = nullptr;
    int lockFd_ = -1;  // holds the temporary's lock until it is renamed or removed
    bool failed_ = false;
};

// Writes the bytes as the whole new content of the file, atomically.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateFolders(const std::string& path);

}  // namespace vq
