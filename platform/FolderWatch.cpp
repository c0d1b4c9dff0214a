#include "platform/FolderWatch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace vq {
namespace {

// Entries that come, go or are written. Attribute changes are left out: a request that is only
// touched is no new request.
constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                  IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool ModifiedTime(const std::string& folder, timespec& time) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    time = st.st_mtim;
    return true;
}

}  // namespace

FolderWatch::~FolderWatch() {
    Close();
}

bool FolderWatch::Open(const std::string& folder) {
    Close();
    if (!ModifiedTime(folder, modified_)) return false;
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    if (::inotify_add_watch(fd_, folder.c_str(), kEvents) < 0) {
        Close();
        return false;
    }
    folder_ = folder;
    return true;
}

void FolderWatch::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool FolderWatch::TakeChange() {
    if (!IsOpen()) return false;
    const bool events = DrainEvents();
    // Both are taken, so that the next call starts afresh.
    const bool timeChanged = FolderTimeChanged();
    return events || timeChanged;
}

bool FolderWatch::DrainEvents() {
    alignas(inotify_event) char buffer[4096];
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN: nothing more; any other failure counts as a change so the caller looks.
        return any || (n < 0 && errno != EAGAIN);
    }
}

bool FolderWatch::FolderTimeChanged() {
    timespec now{};
    if (!ModifiedTime(folder_, now)) return true;
    const bool changed = now.tv_sec != modified_.tv_sec || now.tv_nsec != modified_.tv_nsec;
    modified_ = now;
    return changed;
}

}  // namespace vq
