#pragma once

// What the cutting simulation of one NC program reads besides the program, the tool assembly
// and the work: the settings and machine values that stay fixed for a run, the progress and
// cancel service, the sub-program registry and the clearance raising of the air-cut rules. Each
// service is a small interface declared here and implemented above the NC core (or by a test);
// a missing one is simply not used.
//
// Flags the simulation puts into a block's flag word, besides those of the assembly's cut.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "geometry/KvCoordValue.h"

class KvNCData;

namespace SimFlag {
constexpr std::uint32_t kDepth = 0x200;            // cut deeper than the depth check allows
constexpr std::uint32_t kClearance = 0x1000;       // a clearance move or its check met material
constexpr std::uint32_t kShank = 0x10000;          // cut beyond the cutting-edge length
constexpr std::uint32_t kRapidSplit = 0x20000000;  // rapid plunge turned into rapid + feed
constexpr std::uint32_t kCancelled = 0x10000000;   // added to the result only
constexpr std::uint32_t kSteepWall = 0x8000;       // recorded as contact kind 5, never stored
}  // namespace SimFlag

// SimulateCutting's result when a check mode found too much material.
inline constexpr int kSimCheckFailed = -3;

// Progress bar and cancel button of a long run.
class KvSimProgress {
public:
    virtual ~KvSimProgress() = default;
    virtual void SetText(const std::string& text) = 0;
    virtual void SetPos(int percent) = 0;
    // True once when the user asked to cancel (and confirmed it).
    virtual bool TakeCancelRequest() = 0;
};

// The sub-program calls of a run: a pushed call gives its index (the step index of the
// sub-program's simulation) and its program, or null for a number the run does not know (and
// nothing is pushed). Every simulation pops once at its end; a pushed call whose program was
// simulated already is popped at once.
class KvSimSubPrograms {
public:
    virtual ~KvSimSubPrograms() = default;
    virtual KvNCData* PushSubCall(int programNumber, int& callIndex) = 0;
    virtual void PopSubCall() = 0;
};

// Places the clearance notes around a traverse whose safe height the simulation computed.
class KvSimClearance {
public:
    virtual ~KvSimClearance() = default;
    virtual int RaiseClearance(KvNCData& program, int blockIndex, double height) = 0;
};

// Runs one line of a work script (a program whose lines change the work instead of cutting it).
class KvSimScript {
public:
    virtual ~KvSimScript() = default;
    virtual void RunScriptLine(KvNCData& program, int stepIndex, const std::string& line) = 0;
};

// Settings and machine values of a run.
struct KvSimSettings {
    int g00Type = 1;  // 1: rapid moves run straight; otherwise the axes move independently
    int outerWork = 0;
    int aircutNc = 0;
    int optShankError = 0;
    int useTolCut = 0;
    int limitClear = 0;
    double edgeAngle = 75.0;
    double edgeHeight = 1.0;
    int programCount = 1;  // programs of the project, for the progress text
    // G54 .. G59 of the machine, mm.
    std::array<KvCoordOffset, 6> workOffsets{};
};

struct KvSimEnv {
    KvSimSettings settings;
    KvSimProgress* progress = nullptr;
    KvSimSubPrograms* subPrograms = nullptr;
    KvSimClearance* clearance = nullptr;
    // Milliseconds of a steady clock: the cancel button is asked at most every kCancelPollMs,
    // since asking pumps the window messages.
    std::function<std::int64_t()> clockMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    static constexpr std::int64_t kCancelPollMs = 50;
};
