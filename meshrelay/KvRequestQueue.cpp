#include "meshrelay/KvRequestQueue.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/KvTextReader.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Path.h"

namespace {

using FileStamp = KvRequestQueue::FileStamp;

// The stamp of a regular file; none for anything else (folders, links, devices) or when the
// file is gone.
std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// True when the file's last byte is a line feed. Opened without following a link or waiting on
// anything that is not a plain file.
bool EndsWithLineEnd(const std::string& path, std::uint64_t size) {
    if (size == 0) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    char last = 0;
    const bool read = ::pread(fd, &last, 1, static_cast<off_t>(size - 1)) == 1;
    ::close(fd);
    return read && last == '\n';
}

KvRequestTime LocalTimeOf(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!::localtime_r(&t, &local)) return {0, 0, 0, 0};
    return {static_cast<std::uint8_t>(local.tm_mon + 1), static_cast<std::uint8_t>(local.tm_mday),
            static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min)};
}

// What every request of a file gets when the file is taken up: the name of its model, the file's
// time as the request time, and the waiting status. (The request file itself goes only to the
// file's last request, whose end renames it.)
void TakeUp(KvConvRequest& request, const FileStamp& stamp) {
    request.name = vq::CutToCp932Bytes(vq::FileNameOf(request.file), KvConvRequest::kMaxNameBytes);
    request.requestTime = LocalTimeOf(stamp.seconds);
    request.endTime = {0, 0, 0, 0};
    request.status = KvConvRequest::kWaiting;
}

}  // namespace

bool IsRequestFileName(const std::string& name) {
    constexpr std::string_view kExt = ".req";
    return name.size() >= kExt.size() &&
           vq::EqualsNoCase(std::string_view(name).substr(name.size() - kExt.size()), kExt);
}

const std::string& KvRequestQueue::Folder() const {
    static const std::string kNone;
    return folder_ ? *folder_ : kNone;
}

KvRequestQueue::KvRequestQueue()
    : clock_([] {
          return std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
              .count();
      }) {}

int KvRequestQueue::Rescan() {
    Clear();
    taken_.clear();
    ScanFolder();
    return 1;
}

void KvRequestQueue::ScanFolder() {
    unsettled_ = false;
    const std::int64_t now = clock_();
    std::map<std::string, Seen> seen;
    const std::string folder = vq::ToNativePath(Folder());
    std::unique_ptr<DIR, int (*)(DIR*)> dir(folder.empty() ? nullptr : ::opendir(folder.c_str()),
                                            &::closedir);
    if (!dir) {
        previous_.clear();
        return;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (!IsRequestFileName(name)) continue;
        const std::string path = vq::AppendPath(folder, name);
        const std::optional<FileStamp> stamp = StampOf(path);
        if (!stamp) continue;
        if (!Settled(path, *stamp, now, seen)) {
            unsettled_ = true;
            continue;
        }
        if (!Full()) AddRequestFile(path);
    }
    ScanEnded(now, seen);
    previous_ = std::move(seen);
}

void KvRequestQueue::ScanEnded(std::int64_t now, std::map<std::string, Seen>& seen) {
    for (auto it = ended_.begin(); it != ended_.end();) {
        const std::optional<FileStamp> stamp = StampOf(it->first);
        // Gone, or written anew by someone: no longer a file of ours.
        if (!stamp || stamp->size < it->second) {
            it = ended_.erase(it);
            continue;
        }
        if (stamp->size > it->second) {
            if (!Settled(it->first, *stamp, now, seen)) {
                unsettled_ = true;
            } else if (!Full()) {
                AddRequests(it->first, it->second);
            }
        }
        ++it;
    }
}

// A file past the size limit is refused whatever it ends with, once it stays as it is.
bool KvRequestQueue::Settled(const std::string& path, const FileStamp& stamp, std::int64_t now,
                             std::map<std::string, Seen>& seen) const {
    const auto before = previous_.find(path);
    const bool same = before != previous_.end() && before->second.stamp == stamp;
    const std::int64_t since = same ? before->second.since : now;
    seen[path] = {stamp, since};
    if (!same || now - since < kSettleMs) return false;
    return stamp.size > kMaxRequestFileBytes || EndsWithLineEnd(path, stamp.size);
}

std::size_t KvRequestQueue::FinishedOf(const std::string& path, const FileStamp& stamp) const {
    const auto it = progress_.find(path);
    return it != progress_.end() && it->second.stamp == stamp ? it->second.done : 0;
}

int KvRequestQueue::AddRequests(const std::string& path, std::uint64_t from) {
    const std::optional<FileStamp> stamp = StampOf(path);
    if (!stamp) return 0;
    const std::size_t done = FinishedOf(path, *stamp);
    const vq::LimitedRead read = vq::ReadFileUpTo(path, from + kMaxRequestFileBytes);
    if (read.outcome == vq::LimitedRead::kTooLarge) {
        return done ? 0 : AddRefused(path, *stamp, kRequestFileTooLargeText);
    }
    if (read.outcome != vq::LimitedRead::kRead || read.bytes.size() < from) return 0;
    KvTextReader in;
    in.OpenBytes(std::string_view(read.bytes).substr(static_cast<std::size_t>(from)));
    std::vector<KvConvRequest> requests;
    ReadRequestRecords(in, [&requests](KvConvRequest&& request) {
        requests.push_back(std::move(request));
        return requests.size() <= kMaxFileRequests;
    });
    if (requests.size() > kMaxFileRequests) {
        return done ? 0 : AddRefused(path, *stamp, kTooManyRequestsText);
    }
    // Lines added to a finished file that ask for nothing are answered all the same, so that
    // the client learns they were not taken as a request.
    if (requests.empty() && from > 0) {
        return done ? 0 : AddRefused(path, *stamp, kAddedWithoutFileText);
    }
    return TakeRequests(requests, done, path, *stamp);
}

// Every request of the file is named, timed and waiting, so that the list and the history show
// each of them as what it is; only the file's last request carries the request file. Reasons are
// the server's own.
int KvRequestQueue::TakeRequests(std::vector<KvConvRequest>& requests, std::size_t done,
                                 const std::string& path, const FileStamp& stamp) {
    const std::size_t room = KvRequestList::kMaxRequests - Count();
    if (done >= requests.size() || room == 0) return 0;
    requests.back().requestPath = path;
    const std::size_t end = std::min(requests.size(), done + room);
    for (std::size_t i = done; i < end; ++i) {
        TakeUp(requests[i], stamp);
        requests[i].sourcePath = path;
        requests[i].reason.clear();
        Append(requests[i]);
    }
    taken_[path] = stamp;
    return 1;
}

int KvRequestQueue::AddRefused(const std::string& path, const FileStamp& stamp,
                               const char* reason) {
    if (Full()) return 0;
    KvConvRequest refused;
    refused.file = vq::CutToCp932Bytes(path, KvConvRequest::kMaxPathBytes);
    refused.requestPath = path;
    TakeUp(refused, stamp);
    refused.sourcePath = path;
    refused.status = KvConvRequest::kFailed;
    refused.reason = reason;
    Append(refused);
    taken_[path] = stamp;
    return 1;
}

bool KvRequestQueue::FinishHead() {
    if (Empty()) return false;
    KvConvRequest& head = At(0);
    const std::string source = head.sourcePath;
    const auto taken = taken_.find(source);
    if (taken == taken_.end() || StampOf(source) != taken->second) {
        head.requestPath.clear();
        PopFront();
        return false;
    }
    Progress& progress = progress_[source];
    if (!(progress.stamp == taken->second)) progress = {taken->second, 0};
    ++progress.done;
    const std::string requestPath = head.requestPath;
    const bool finished = PopFront();
    // A renamed file is gone: a later file of its name is a new request.
    if (!requestPath.empty() && finished) {
        progress_.erase(source);
        NoteEnded(requestPath);
    }
    return finished;
}

void KvRequestQueue::NoteEnded(const std::string& requestPath) {
    const std::string ended = EndedPathOf(requestPath);
    const std::optional<FileStamp> stamp = StampOf(ended);
    if (!stamp) return;
    ended_[ended] = stamp->size;
    // Watched for the run, as many as a full list; beyond that, another is let go.
    if (ended_.size() > kMaxRequests) {
        auto drop = ended_.begin();
        if (drop->first == ended) ++drop;
        ended_.erase(drop);
    }
}
