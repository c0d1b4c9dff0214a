#include "meshrelay/KvRequestQueue.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <optional>

#include "foundation/KvTextReader.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/Path.h"

namespace {

// The stamp of a regular file; none for anything else (folders, links, devices) or when the
// file is gone.
std::optional<KvRequestQueue::FileStamp> StampOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return KvRequestQueue::FileStamp{static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec,
                                     st.st_mtim.tv_nsec};
}

KvRequestTime LocalTimeOf(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!::localtime_r(&t, &local)) return {0, 0, 0, 0};
    return {static_cast<std::uint8_t>(local.tm_mon + 1), static_cast<std::uint8_t>(local.tm_mday),
            static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min)};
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

int KvRequestQueue::Rescan() {
    Clear();
    ScanFolder();
    return 1;
}

void KvRequestQueue::ScanFolder() {
    unsettled_ = false;
    std::map<std::string, FileStamp> seen;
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
        seen[path] = *stamp;
        if (IsFinished(path, *stamp)) continue;
        const auto before = previous_.find(path);
        if (before == previous_.end() || !(before->second == *stamp)) {
            unsettled_ = true;
            continue;
        }
        if (!Full()) AddRequestFile(path);
    }
    previous_ = std::move(seen);
}

bool KvRequestQueue::IsFinished(const std::string& path, const FileStamp& stamp) const {
    const auto it = finished_.find(path);
    return it != finished_.end() && it->second == stamp;
}

int KvRequestQueue::AddRequestFile(const std::string& path) {
    const vq::LimitedRead read = vq::ReadFileUpTo(path, kMaxRequestFileBytes);
    if (read.outcome != vq::LimitedRead::kRead) return 0;
    KvTextReader in;
    in.OpenBytes(read.bytes);
    std::vector<KvConvRequest> requests = ReadRequestRecords(in);
    if (requests.empty() || Count() + requests.size() > kMaxRequests) return 0;

    KvConvRequest& last = requests.back();
    last.requestPath = path;
    last.name = vq::CutToCp932Bytes(vq::FileNameOf(last.file), KvConvRequest::kMaxNameBytes);
    last.requestTime = {0, 0, 0, 0};
    last.endTime = {0, 0, 0, 0};
    last.status = KvConvRequest::kWaiting;
    if (const std::optional<FileStamp> stamp = StampOf(path)) {
        last.requestTime = LocalTimeOf(stamp->seconds);
    }
    for (const KvConvRequest& request : requests) Append(request);
    return 1;
}

bool KvRequestQueue::FinishHead() {
    if (Empty()) return false;
    const std::string path = At(0).requestPath;
    if (!path.empty()) {
        if (const std::optional<FileStamp> stamp = StampOf(path)) finished_[path] = *stamp;
    }
    return PopFront();
}
