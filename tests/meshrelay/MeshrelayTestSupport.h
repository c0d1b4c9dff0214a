#pragma once

// What the Meshrelay tests share: request files written as clients write them (CP932, CRLF),
// file times set to a local month, day, hour and minute, files read back as text, and a clock
// for the request queue.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "meshrelay/KvRequestQueue.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"

namespace vqtest {

// Writes UTF-8 text with "\n" line ends as CP932 with CRLF.
inline void WriteClientFile(const std::string& path, const std::string& utf8) {
    std::string crlf;
    for (char c : utf8) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    ASSERT_TRUE(vq::WriteFileAtomically(path, vq::Utf8ToCp932(crlf).value()));
}

// Gives the file the local modification time of this year's month, day, hour and minute.
inline void SetLocalFileTime(const std::string& path, int month, int day, int hour, int minute) {
    std::tm local{};
    local.tm_year = 126;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    const timespec when{std::mktime(&local), 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The file as UTF-8 text with "\n" line ends; empty when it cannot be read.
inline std::string ReadClientFile(const std::string& path) {
    std::string text = vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(path).value_or(""));
    std::string lf;
    for (char c : text) {
        if (c != '\r') lf += c;
    }
    return lf;
}

// A clock that moves on by the settling time whenever it is read: each scan of the queue comes a
// settling time after the one before, so a file is taken up at the second scan that sees it
// unchanged.
inline KvRequestQueue::Clock SettlingClock() {
    auto now = std::make_shared<std::int64_t>(0);
    return [now] { return *now += KvRequestQueue::kSettleMs; };
}

}  // namespace vqtest
