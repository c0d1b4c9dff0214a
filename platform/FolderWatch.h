#pragma once

// Tells whether a folder's entries changed: inotify events for files created, written, renamed
// or deleted in it (not in its sub-folders), and, because a network share delivers no events
// for changes made by other machines, a change of the folder's own modification time.

#include <sys/types.h>

#include <ctime>
#include <string>

namespace vq {

class FolderWatch {
public:
    FolderWatch() = default;
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Starts watching; false when the folder does not exist or cannot be watched.
    bool Open(const std::string& folder);
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    // True when the folder changed since Open or the last call, or when it can no longer be
    // looked at (a caller then looks for itself). Never blocks.
    bool TakeChange();

private:
    bool DrainEvents();
    bool FolderTimeChanged();

    int fd_ = -1;
    std::string folder_;
    timespec modified_{};
};

}  // namespace vq
