#pragma once

// The bounds of one conversion: its time limit and its memory ceiling (MeshconvOptions). A
// watchdog thread looks every 50 ms at the time since the start and at the resident memory of
// the process. When either has passed its limit, it raises the break that Open CASCADE's reader
// and mesher ask their progress indicator for, so that they stop at their next step and the
// conversion ends with the limit's outcome. Some steps never ask (the Delaunay front of one face
// may run for ever): when the conversion has not ended kGraceSeconds after the break, the watchdog
// reports the limit's outcome itself and ends the process with its exit code. Either way no STL
// is written: the conversion claims the end (ClaimEnding) before it writes anything, and from
// then on the watchdog leaves the end to it.

#include <Message_ProgressIndicator.hxx>
#include <Standard_Handle.hxx>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "meshconv/MeshconvConverter.h"
#include "meshconv/MeshconvOptions.h"

class MeshconvLimits {
public:
    static constexpr double kGraceSeconds = 5;

    // Writes an outcome where the user sees it (log, terminal); the watchdog calls it from its
    // own thread before it ends the process.
    using Report = std::function<void(const MeshconvOutcome&)>;

    // Starts the watchdog; memory already past the ceiling is seen at once.
    MeshconvLimits(const MeshconvOptions& options, Report report);
    ~MeshconvLimits();
    MeshconvLimits(const MeshconvLimits&) = delete;
    MeshconvLimits& operator=(const MeshconvLimits&) = delete;

    // The indicator to hand to Open CASCADE: its break is the watchdog's.
    const Handle(Message_ProgressIndicator) & Indicator() const { return indicator_; }

    // The outcome of the limit that was passed; none while the conversion is within both.
    std::optional<MeshconvOutcome> Passed() const;

    // From here on the conversion ends by itself: the watchdog no longer ends the process. Once
    // the watchdog has begun to end it, this never returns.
    void ClaimEnding();

private:
    enum End { kOpen, kConversion, kWatchdog };

    void Watch();
    // Notes the limit passed now, if any; true when one was.
    bool Look(std::chrono::steady_clock::time_point now);

    MeshconvOptions options_;
    Report report_;
    std::chrono::steady_clock::time_point start_;
    std::atomic<bool> broken_{false};
    std::atomic<int> end_{kOpen};
    Handle(Message_ProgressIndicator) indicator_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::optional<MeshconvOutcome> passed_;
    std::thread watchdog_;
};
