#pragma once

// Periodic timers of a program's window, ticking on the GUI thread between frames (never in
// the middle of a handler, nor while a long operation pumps messages). The GUI host provides
// them through the application context; tests provide their own and tick by hand.

#include <chrono>
#include <functional>
#include <map>

namespace vq {

class TimerService {
public:
    virtual ~TimerService() = default;
    // Calls tick every periodMs from now on; returns the timer's id (never 0).
    virtual int SetTimer(int periodMs, std::function<void()> tick) = 0;
    // A timer that is not (or no longer) set is ignored.
    virtual void KillTimer(int id) = 0;
};

// The timers of the GUI host, on the steady clock.
class TimerQueue : public TimerService {
public:
    using Clock = std::chrono::steady_clock;

    int SetTimer(int periodMs, std::function<void()> tick) override;
    void KillTimer(int id) override;

    // Runs every timer that is due at `now`, once each, and schedules its next tick a period
    // later (ticks missed while the program was busy are not made up).
    void RunDue(Clock::time_point now = Clock::now());
    // Milliseconds until the next tick is due (0 when one is due); -1 without timers.
    int MillisecondsToNext(Clock::time_point now = Clock::now()) const;

private:
    struct Entry {
        std::chrono::milliseconds period;
        Clock::time_point due;
        std::function<void()> tick;
    };
    std::map<int, Entry> timers_;
    int nextId_ = 1;
};

}  // namespace vq
