/*
 * Splits a single reading of the system clock into local calendar fields and milliseconds, so the
 * fields belong to the same instant.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>

namespace vq {

LocalTime SystemClock::Now() const {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder keeps the part within the second: 12345 ms gives 345.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    std::tm tm{};
    ::localtime_r(&seconds, &tm);
    LocalTime t;
    // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.millisecond = static_cast<int>(ms.count());
    t.weekday = tm.tm_wday;
    return t;
}

}  // namespace vq
