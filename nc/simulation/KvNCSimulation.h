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
#include <vector>

#include "geometry/KvCoordValue.h"
#include "nc/program/KvSimRecord.h"

class KvErrorFile;
class KvNCData;
class KvSimScript;
class KvToolAssembly;
class KvZmap2;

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
    // Threads the cut of a program's moves may use; 1 cuts every move on the calling thread.
    // The results are the same bit for bit whatever the count.
    int threads = DefaultThreads();
    // Milliseconds of a steady clock: the cancel button is asked at most every kCancelPollMs,
    // since asking pumps the window messages.
    std::function<std::int64_t()> clockMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    static constexpr std::int64_t kCancelPollMs = 50;

    // The thread count of runs that are not given one: 1 until the program sets it.
    static int DefaultThreads() { return defaultThreads_; }
    static void SetDefaultThreads(int threads) { defaultThreads_ = threads > 1 ? threads : 1; }

private:
    static inline int defaultThreads_ = 1;
};

// Cuts every move of the program into the work with the step's assembly, recording volumes, cut
// states and flags on the pieces; position is the tool's on entry and after the last move. The
// OR of the blocks' flags, with SimFlag::kCancelled when the user cancelled, or kSimCheckFailed
// when a check mode found too much material (checkPositions then holds the offending move's
// start and end).
int SimulateCutting(KvNCData& program, KvErrorFile* errorFile, const KvSimEnv& env,
                    KvCoordPoint& position, KvToolAssembly& assembly, KvZmap2& work, int stepIndex,
                    std::array<double, 6>& checkPositions);

// Before a run: PrepareSimulation clears the results and notes of the last run and switches off
// what the program cannot take (1, or -1 when it cannot be calculated with added paths: G91
// feeds, compensation, G60 or cycles); SetProgressRange; MarkSmallAreas undoes the last run's
// rapid splits and marks the plunge groups that fit SMALL-AREA-XY as cut (1). SetCheckMode
// switches the program to checking its optimised version (1 check, 2 with the reduced tool);
// the rapid moves the source's run reported (its sim.reportedRapids) are not counted against it
// again, and the moves along which the source cleared everything under the tool (its
// sim.clearedMoves) are not measured again.
int PrepareSimulation(KvNCData& program);
void SetProgressRange(KvNCData& program, bool forOptimisation);
int MarkSmallAreas(KvNCData& program);
void SetCheckMode(KvNCData& program, int mode, std::vector<KvMoveEnds> reportedBySource = {},
                  KvMoveSet clearedBySource = {});
// A work script's lines, each handed to the script runner in place of a simulation: the number
// of lines run.
int RunScript(KvNCData& program, KvSimScript& script, int stepIndex);

// The blocks whose rapid plunge the last run split (at most KvSimRecord::kMaxTouchedBlocks are
// listed; false when the list is full).
void ClearTouchedBlocks(KvNCData& program);
bool AddTouchedBlock(KvNCData& program, int index);
// The highest rapid part of a listed split within |dx| + |dy| < 0.5 of (x, y), when above z;
// else z.
double GetHighestTouchedZ(const KvNCData& program, double x, double y, double z);
// The top height the simulation left on the first block within |dx| + |dy| < 0.02 of (x, y) in
// a program with G60 or canned cycles; -1e6 when none.
float FindReferenceZ(const KvNCData& program, double x, double y);
