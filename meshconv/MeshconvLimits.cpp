/*
 * Holds a conversion to its time and memory limits from a watchdog thread. The first limit passed
 * is stored as an outcome and raises a flag that Open CASCADE polls through the indicator, so the
 * conversion can stop by itself. If it has not ended within the grace time, the watchdog reports
 * and ends the process. Whichever side first moves the end state from open owns the ending, so the
 * conversion has to claim it before it writes its output.
 */
#include "meshconv/MeshconvLimits.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

constexpr auto kLookInterval = std::chrono::milliseconds(50);

// Open CASCADE asks this whether the user broke off; here the watchdog does.
class BreakIndicator : public Message_ProgressIndicator {
public:
    explicit BreakIndicator(const std::atomic<bool>& broken) : broken_(broken) {}

protected:
    Standard_Boolean UserBreak() override { return broken_.load(); }
    void Show(const Message_ProgressScope&, const Standard_Boolean) override {}

private:
    const std::atomic<bool>& broken_;
};

// The resident memory of the process in megabytes; 0 when it cannot be read.
double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    unsigned long long size = 0;
    unsigned long long resident = 0;
    // A reading of 0 exceeds no limit of zero or more, which leaves the time limit to act alone.
    if (!(statm >> size >> resident)) return 0;
    const long pageBytes = ::sysconf(_SC_PAGESIZE);
    // The file counts pages: 25600 resident pages of 4096 bytes are 100 MB.
    return static_cast<double>(resident) * static_cast<double>(pageBytes > 0 ? pageBytes : 4096) /
           1048576;
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

MeshconvLimits::MeshconvLimits(const MeshconvOptions& options, Report report)
    : options_(options),
      report_(std::move(report)),
      start_(std::chrono::steady_clock::now()),
      indicator_(new BreakIndicator(broken_)) {
    // Looks once before the thread exists, so a limit already passed is known before any
    // conversion starts; Watch then counts the grace time from the start.
    Look(start_);
    watchdog_ = std::thread([this] { Watch(); });
}

MeshconvLimits::~MeshconvLimits() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so the wake cannot fall between Watch's test of the flag and its
        // wait.
        stop_ = true;
    }
    wake_.notify_all();
    watchdog_.join();
}

std::optional<MeshconvOutcome> MeshconvLimits::Passed() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return passed_;
}

void MeshconvLimits::ClaimEnding() {
    int open = kOpen;
    // A failed exchange puts the present owner in open, so a second claim by the conversion
    // returns too.
    if (end_.compare_exchange_strong(open, kConversion) || open == kConversion) return;
    // The watchdog is writing its report and ends the process when done.
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

bool MeshconvLimits::Look(std::chrono::steady_clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const std::string& model = options_.input;
    std::optional<MeshconvOutcome> passed;
    if (seconds > options_.timeLimitSeconds) {
        passed = MeshconvOutcome{
            kMeshconvTimeLimit,
            "変換が制限時間 (" + Number(options_.timeLimitSeconds) +
                " 秒) を過ぎたため中止しました (-time_limit で変更できます): " + model,
            0};
    } else if (const double resident = ResidentMb(); resident > options_.memoryLimitMb) {
        passed = MeshconvOutcome{
            kMeshconvMemoryLimit,
            "変換に使うメモリが上限 (" + Number(options_.memoryLimitMb) +
                " MB) を超えたため中止しました (-memory_limit で変更できます): " + model,
            0};
    }
    if (!passed) return false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        passed_ = std::move(passed);
    }
    // Raised after the outcome is stored, so a conversion that stops on the flag finds the outcome
    // in Passed().
    broken_ = true;
    return true;
}

void MeshconvLimits::Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    std::optional<std::chrono::steady_clock::time_point> brokeAt;
    if (passed_) brokeAt = start_;
    while (!stop_) {
        wake_.wait_for(lock, kLookInterval);
        if (stop_) return;
        const auto now = std::chrono::steady_clock::now();
        if (!brokeAt) {
            // Look takes the same mutex to store its outcome and would deadlock if it were still
            // held here.
            lock.unlock();
            const bool broke = Look(now);
            lock.lock();
            if (broke) brokeAt = now;
            continue;
        }
        if (std::chrono::duration<double>(now - *brokeAt).count() < kGraceSeconds) continue;
        int open = kOpen;
        // The conversion has claimed its end: it is writing, and ends by itself.
        if (!end_.compare_exchange_strong(open, kWatchdog)) return;
        const MeshconvOutcome outcome = *passed_;
        lock.unlock();
        report_(outcome);
        // Ends at once without running destructors, as the conversion's thread may still be at
        // work.
        std::_Exit(outcome.exitCode);
    }
}
