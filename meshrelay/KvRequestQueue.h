#pragma once

// The waiting list: the requests of the request files ("*.req", any case) lying directly in the
// watched folder, rebuilt from the folder at every scan.
//
// A client may still be writing a request file when a scan sees it, and a share may deliver it
// in pieces, so a file is taken up only when its size and modification time are the same as at
// the previous scan. A request file whose rename to .end failed is not taken up again while it
// stays as it was when it was finished.

#include <cstdint>
#include <ctime>
#include <map>
#include <string>

#include "meshrelay/KvRequestList.h"

class KvRequestQueue : public KvRequestList {
public:
    // A request file holds one request (or a few); larger files are not request files.
    static constexpr std::uint64_t kMaxRequestFileBytes = std::uint64_t{64} << 10;

    // The size and modification time of a request file.
    struct FileStamp {
        std::uint64_t size = 0;
        std::int64_t seconds = 0;
        long nanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };

    KvRequestQueue() = default;

    // The folder is the settings' own text, read at every scan: a folder changed in the settings
    // is the one the next scan looks at.
    void SetFolder(const std::string& folder) { folder_ = &folder; }
    const std::string& Folder() const;

    // Clears the list and takes up every settled request file of the folder, up to 1000 requests;
    // the others stay for a later scan. Returns 1.
    int Rescan();
    // True when the last scan saw request files that have not settled yet.
    bool HasUnsettled() const { return unsettled_; }

    // Reads one request file into the list; 1 when requests were added, 0 when the file cannot
    // be read, holds no FILE line or does not fit.
    int AddRequestFile(const std::string& path);

    // Finishes the head (PopFront) and remembers its request file as finished.
    bool FinishHead();

private:
    void ScanFolder();
    bool IsFinished(const std::string& path, const FileStamp& stamp) const;

    const std::string* folder_ = nullptr;
    bool unsettled_ = false;
    // The request files the previous scan saw, and those finished in this run.
    std::map<std::string, FileStamp> previous_;
    std::map<std::string, FileStamp> finished_;
};

// True for a name ending in ".req", in any case.
bool IsRequestFileName(const std::string& name);
