#pragma once

// Whole-file reading and checked, atomic file writing. Every file the suite writes goes to a
// temporary file in the same folder that replaces the old file only once every write and the
// close succeeded, so a full disk or a read-only folder never leaves a half-written file.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace vq {

// The file's bytes; nullopt when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);

class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path);
    ~AtomicFileWriter();  // discards the temporary file unless Commit succeeded
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file; false when the folder is not writable.
    bool Open();
    bool IsOpen() const { return file_ != nullptr; }
    // Appends bytes; once a write failed, every later call and Commit fail.
    bool Write(std::string_view bytes);
    // Flushes, closes and renames over the target; false (old file intact) on any failure.
    bool Commit();
    // Drops the temporary file; the target is untouched.
    void Discard();

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::string tempPath_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

// Writes the bytes as the whole new content of the file, atomically.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateFolders(const std::string& path);

}  // namespace vq
