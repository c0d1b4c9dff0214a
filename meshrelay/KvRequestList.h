#pragma once

// A list of at most 1000 conversion requests in order, the oldest (or first) at index 0. The
// server keeps two: the waiting list (KvRequestQueue), rebuilt from the request files at every
// scan, and the history of finished requests, kept in the file Trans.log of the watched folder.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "meshrelay/KvConvRequest.h"

class KvRequestList {
public:
    static constexpr std::size_t kMaxRequests = 1000;
    // The history file is read whole; one of 1000 entries takes well under 2 MB.
    static constexpr std::uint64_t kMaxLogBytes = std::uint64_t{16} << 20;

    // An empty list without a file.
    KvRequestList();
    // The history of the folder: its Trans.log, read when it exists.
    explicit KvRequestList(const std::string& folder);
    virtual ~KvRequestList() = default;

    // "<folder>/Trans.log".
    static std::string LogPathOf(const std::string& folder);
    const std::string& LogPath() const { return logPath_; }

    // Appends the requests of a history file (the newest 1000 stay); 0 when it cannot be read.
    int ReadLog(const std::string& path);
    // Rewrites the history file whole, atomically; false (old file intact) when it cannot.
    bool WriteLog() const;

    std::size_t Count() const { return requests_.size(); }
    bool Empty() const { return requests_.empty(); }
    bool Full() const { return requests_.size() >= kMaxRequests; }
    const KvConvRequest& At(std::size_t index) const { return requests_.at(index); }
    KvConvRequest& At(std::size_t index) { return requests_.at(index); }
    std::span<const KvConvRequest> Requests() const { return requests_; }

    // Adds a copy at the end; a full list drops its oldest request first. The new count.
    std::size_t Append(const KvConvRequest& request);
    void Clear();
    // Gives the head's request file the extension .end (replacing an older .end file) and
    // removes the head. False when the rename failed (the head is removed all the same).
    bool PopFront();
    // Removes the oldest n requests (n from 1 to the count; more removes all).
    void DeleteOldest(std::size_t n);

private:
    std::string logPath_;
    std::vector<KvConvRequest> requests_;
};

// "x.end" of the request file "x.req", in its folder.
std::string EndedPathOf(const std::string& requestPath);

// Renames a request file "x.req" to "x.end" in its folder, replacing an older "x.end"; false
// when that fails. A file that is "x.end" already stays as it is.
bool MarkRequestFileEnded(const std::string& requestPath);
