#pragma once

// Checked atomic replacement of a file, with the standard library only (the geometry core
// depends on nothing else): the new content goes to a temporary file in the same folder, every
// write and the close are checked, and only then is the temporary renamed over the target. A
// failure at any step leaves the old file as it was and removes the temporary.

#include <cstdio>
#include <string>

namespace vq {

class AtomicReplace {
public:
    explicit AtomicReplace(std::string path);
    ~AtomicReplace();  // drops the temporary unless Commit succeeded
    AtomicReplace(const AtomicReplace&) = delete;
    AtomicReplace& operator=(const AtomicReplace&) = delete;

    // Creates the temporary file; false when the folder cannot take it.
    bool Open();
    // The temporary's stream for writing, null before Open. Writers check their own writes
    // and report a failed one with Fail.
    std::FILE* Stream() const { return file_; }
    bool Write(const void* data, std::size_t size);
    void Fail() { failed_ = true; }
    // Flushes, closes and renames over the target; false (old file intact) on any failure.
    bool Commit();

private:
    void Discard();

    std::string path_;
    std::string tempPath_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace vq
