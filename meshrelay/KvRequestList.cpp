/*
 * Keeps requests in a vector, oldest first, and carries them to and from a history file. Loading
 * goes through the same Append as single additions, so the size limit holds on both ways in.
 * Removing the head also renames the request file it carries, which marks that file as dealt with
 * on disk.
 */
#include "meshrelay/KvRequestList.h"

#include <cstdio>
#include <deque>

#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "platform/FileIo.h"
#include "platform/Path.h"

namespace {

constexpr const char* kLogName = "Trans.log";
constexpr const char* kLogTitle = "History Of Meshrelay";

}  // namespace

KvRequestList::KvRequestList() {
    requests_.reserve(kMaxRequests);
}

KvRequestList::KvRequestList(const std::string& folder) : KvRequestList() {
    // Kept even when nothing can be read, so that WriteLog has its target; the list then starts
    // empty.
    logPath_ = LogPathOf(folder);
    ReadLog(logPath_);
}

std::string KvRequestList::LogPathOf(const std::string& folder) {
    return vq::AppendPath(folder, kLogName);
}

int KvRequestList::ReadLog(const std::string& path) {
    const vq::LimitedRead read = vq::ReadFileUpTo(path, kMaxLogBytes);
    // A missing, unreadable or oversized file leaves the list untouched.
    if (read.outcome != vq::LimitedRead::kRead) return 0;
    KvTextReader in;
    in.OpenBytes(read.bytes);
    // Only the newest entries stay, so only they are held: a file of many tiny entries costs no
    // more than a full list.
    std::deque<KvConvRequest> newest;
    ReadRequestRecords(in, [&newest](KvConvRequest&& request) {
        newest.push_back(std::move(request));
        if (newest.size() > kMaxRequests) newest.pop_front();
        // Reading goes on to the end, because the newest entries come last.
        return true;
    });
    for (const KvConvRequest& request : newest) Append(request);
    return 1;
}

bool KvRequestList::WriteLog() const {
    KvTextFile out(logPath_, KvTextFile::kCreate);
    if (!out.IsOpen()) return false;
    out.WriteHeader(kLogTitle);
    for (const KvConvRequest& request : requests_) request.Write(out);
    return out.Close();
}

std::size_t KvRequestList::Append(const KvConvRequest& request) {
    // Dropping index 0 shifts the others down, so indexes held by a caller then point one request
    // further on.
    if (Full()) requests_.erase(requests_.begin());
    requests_.push_back(request);
    return requests_.size();
}

void KvRequestList::Clear() {
    requests_.clear();
}

bool KvRequestList::PopFront() {
    if (requests_.empty()) return false;
    // Copied, because the erase below ends the head's own string.
    const std::string path = requests_.front().requestPath;
    requests_.erase(requests_.begin());
    // A head without a request file has nothing to rename and counts as success.
    return path.empty() || MarkRequestFileEnded(path);
}

void KvRequestList::DeleteOldest(std::size_t n) {
    // The bound keeps the end iterator within the vector when n exceeds the count.
    requests_.erase(requests_.begin(), requests_.begin() + std::min(n, requests_.size()));
}

std::string EndedPathOf(const std::string& requestPath) {
    const vq::PathParts parts = vq::SplitPath(requestPath);
    // The extension is replaced, not added, so a path already ending in ".end" comes back the
    // same.
    return vq::JoinPath(parts.drive, parts.folder, parts.name, ".end");
}

bool MarkRequestFileEnded(const std::string& requestPath) {
    const std::string ended = EndedPathOf(requestPath);
    if (ended == requestPath) return true;
    // rename replaces an older .end file in one step.
    return std::rename(requestPath.c_str(), ended.c_str()) == 0;
}
