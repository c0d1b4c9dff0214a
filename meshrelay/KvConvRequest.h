#pragma once

// One conversion request: the CAD model a client wants as an STL mesh, who asked, when, and how
// it went. The same record is a request file's content and an entry of the history file
// Trans.log:
//
//   FILE = /share/cad/part.stp      (required; each FILE line begins a new request)
//   NAME = part.stp                 (replaced by the name of FILE when the file is taken up)
//   CPU = PC01
//   REQUEST = 202115589             (month, day, hour, minute packed into one integer)
//   END = 202115845
//   TYPE = 0
//   STATUS = 0
//   SRF = 1.500000
//   CRV = 0.600000
//   REASON = モデルファイルがありません  (why it ended with an error; empty otherwise)

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class KvTextFile;
class KvTextReader;

// A time to the minute as requests carry it. A month of kUnsetMonth marks a time never set.
struct KvRequestTime {
    static constexpr std::uint8_t kUnsetMonth = 255;

    std::uint8_t month = kUnsetMonth;  // 1..12
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;

    // month × 16777216 + day × 65536 + hour × 256 + minute, each byte taken as signed 8 bits.
    std::int32_t Packed() const;
    // The four bytes of a packed value, the highest first.
    static KvRequestTime Unpack(std::int32_t packed);
    // The list's cell text "%2d/%2d-%2d:%2d" (month, day, hour, minute as signed bytes).
    std::string Text() const;

    bool operator==(const KvRequestTime&) const = default;
};

struct KvConvRequest {
    // STATUS values.
    static constexpr int kConverted = 0;
    static constexpr int kFailed = 1;
    static constexpr int kWaiting = 2;
    static constexpr int kConverting = 3;
    static constexpr int kReserved = 4;
    static constexpr int kUnknown = 5;

    // Most CP932 bytes of the texts.
    static constexpr std::size_t kMaxPathBytes = 1023;
    static constexpr std::size_t kMaxNameBytes = 255;
    static constexpr std::size_t kMaxReasonBytes = 255;

    // Fineness handed to the converter when a request gives none.
    static constexpr double kDefaultSrf = 1.5;
    static constexpr double kDefaultCrv = 0.6;

    // The request file it came from, on the file's last request only: finishing that request
    // renames the file. Empty for history entries.
    std::string requestPath;
    // The request file it came from, on every request of the waiting list; not stored.
    std::string sourcePath;
    std::string file;  // FILE: the CAD model, as the client wrote it
    std::string name;  // NAME: shown in the list
    std::string cpu;   // CPU: the requesting computer
    KvRequestTime requestTime;
    KvRequestTime endTime;
    int type = -1;
    int status = -1;
    double srf = kDefaultSrf;
    double crv = kDefaultCrv;
    std::string reason;  // REASON: why it ended with an error

    // The list's text of a status: "変換終了", "エラー終了", "待機", "計算中", "拡張用", "不明".
    static std::string_view StatusText(int status);

    // Writes the entry as the history file holds it: "#", then FILE to REASON.
    int Write(KvTextFile& out) const;
};

// Reads the requests of a request file or of the history file: each FILE line begins a request,
// the lines after it belong to it, and lines before the first FILE line to the first one. Other
// keys, and numbers that do not scan, change nothing; texts longer than their fields are cut.
// Each request with a FILE goes to take once it is complete, in order; reading stops when take
// returns false.
void ReadRequestRecords(KvTextReader& in, const std::function<bool(KvConvRequest&&)>& take);
