#pragma once

// The waiting list: the requests of the request files ("*.req", any case) lying directly in the
// watched folder, rebuilt from the folder at every scan.
//
// A client may still be writing a request file when a scan sees it, and a share may deliver it
// in pieces, so a file is taken up only when it is complete: it ends with a line end, and its
// size and modification time have stayed the same for the settling time (kSettleMs, however
// short the check interval) and at two scans. A file past the limits is not read: it becomes one
// request that has already failed, so that it is answered and renamed like any other.
//
// Every scan reads the files anew, so the queue remembers how many requests of each file this run
// has finished (while the file stays as it was): a file of several requests goes on with the next
// one, and a file whose rename to .end failed is not taken up again. A client that writes on
// after its file was taken loses nothing: a file that changed while its request was converted is
// not renamed and is taken up anew, and lines added to a file after it became .end (a writer
// that still held it open) are taken up as requests of their own, or answered as an error when
// they hold no FILE line.

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>

#include "meshrelay/KvRequestList.h"

inline constexpr const char* kRequestFileTooLargeText = "依頼ファイルが大きすぎます (最大 10 MB)";
inline constexpr const char* kTooManyRequestsText =
    "依頼ファイルの FILE 行が多すぎます (最大 2000)";
inline constexpr const char* kAddedWithoutFileText = "変換後に書き足された行に FILE 行がありません";

class KvRequestQueue : public KvRequestList {
public:
    // A request file holds one request (or a few); these are far above any real one.
    static constexpr std::uint64_t kMaxRequestFileBytes = std::uint64_t{10} << 20;
    static constexpr std::size_t kMaxFileRequests = 2000;

    // The size and modification time of a request file.
    struct FileStamp {
        std::uint64_t size = 0;
        std::int64_t seconds = 0;
        long nanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };

    // How long a request file must stay unchanged before it is taken up.
    static constexpr std::int64_t kSettleMs = 10'000;
    // Milliseconds of a steady clock; the queue's own by default (tests give theirs).
    using Clock = std::function<std::int64_t()>;

    KvRequestQueue();
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    // The folder is the settings' own text, read at every scan: a folder changed in the settings
    // is the one the next scan looks at.
    void SetFolder(const std::string& folder) { folder_ = &folder; }
    const std::string& Folder() const;

    // Clears the list and takes up every complete request file of the folder, up to 1000
    // requests; the others stay for a later scan. Returns 1.
    int Rescan();
    // True when the last scan saw request files that are not complete yet.
    bool HasUnsettled() const { return unsettled_; }

    // Reads one request file into the list: the requests this run has not finished yet, as many
    // as there is room for. A file past the limits adds one failed request with the reason.
    // 1 when requests were added, 0 when the file cannot be read, holds no FILE line, is done
    // or does not fit.
    int AddRequestFile(const std::string& path) { return AddRequests(path, 0); }

    // Finishes the head (PopFront) and notes it as finished in its request file. A request file
    // written anew while its request was converted holds a new request: it is not renamed.
    bool FinishHead();

private:
    // The requests of a request file finished in this run, while it stays as it was then.
    struct Progress {
        FileStamp stamp;
        std::size_t done = 0;
    };
    // A file as a scan saw it, and since when (the queue's clock) it has been so.
    struct Seen {
        FileStamp stamp;
        std::int64_t since = 0;
    };

    void ScanFolder();
    // Takes up the lines added to the .end files of this run since they were renamed.
    void ScanEnded(std::int64_t now, std::map<std::string, Seen>& seen);
    // Notes the file as seen now; true when it is complete and may be taken up.
    bool Settled(const std::string& path, const FileStamp& stamp, std::int64_t now,
                 std::map<std::string, Seen>& seen) const;
    std::size_t FinishedOf(const std::string& path, const FileStamp& stamp) const;
    // The requests of the file from the byte `from` on (0 for a request file, the size it had
    // when renamed for a file that became .end).
    int AddRequests(const std::string& path, std::uint64_t from);
    int AddRefused(const std::string& path, const FileStamp& stamp, const char* reason);
    int TakeRequests(std::vector<KvConvRequest>& requests, std::size_t done,
                     const std::string& path, const FileStamp& stamp);
    void NoteEnded(const std::string& requestPath);

    const std::string* folder_ = nullptr;
    Clock clock_;
    bool unsettled_ = false;
    // The files the previous scan saw, those whose requests are in the list (as they were when
    // read), how far each file is done, and the files this run renamed to .end with the size
    // each had then.
    std::map<std::string, Seen> previous_;
    std::map<std::string, FileStamp> taken_;
    std::map<std::string, Progress> progress_;
    std::map<std::string, std::uint64_t> ended_;
};

// True for a name ending in ".req", in any case.
bool IsRequestFileName(const std::string& name);
