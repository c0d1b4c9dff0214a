/*
 * Keeps periodic callbacks in a map by id, runs those whose due time has come and tells how long
 * it is until the next.
 */
#include "platform/Timer.h"

#include <algorithm>
#include <vector>

namespace vq {

int TimerQueue::SetTimer(int periodMs, std::function<void()> tick) {
    const std::chrono::milliseconds period(std::max(periodMs, 1));
    const int id = nextId_++;
    timers_[id] = Entry{period, Clock::now() + period, std::move(tick)};
    return id;
}

void TimerQueue::KillTimer(int id) {
    timers_.erase(id);
}

void TimerQueue::RunDue(Clock::time_point now) {
    // The due ids are gathered first, since a tick may set or kill timers and so change the map.
    std::vector<int> due;
    for (const auto& [id, entry] : timers_) {
        if (entry.due <= now) due.push_back(id);
    }
    for (int id : due) {
        // A tick may kill its own timer or others.
        auto it = timers_.find(id);
        if (it == timers_.end()) continue;
        it->second.due = now + it->second.period;
        // Run from a copy: a tick that kills its own timer erases the entry that holds the
        // function.
        const std::function<void()> tick = it->second.tick;
        tick();
    }
}

int TimerQueue::MillisecondsToNext(Clock::time_point now) const {
    if (timers_.empty()) return -1;
    Clock::time_point next = Clock::time_point::max();
    for (const auto& [id, entry] : timers_) next = std::min(next, entry.due);
    if (next <= now) return 0;
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count());
}

}  // namespace vq
