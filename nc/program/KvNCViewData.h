#pragma once

// The display data of an NC program: what the walk over its moves measures (lengths, times,
// the box of the cutting path, the highest programmed Z), what a build needs from outside (the
// GL calls, the machine's rapid feed, the NC state and the programs that sub-program calls
// reach), the feed colour scale of the cutting moves, and picking of a move near a point.
//
// The walk itself is headless: without GL calls it measures everything and compiles nothing.

#include <array>
#include <cstdint>
#include <span>

#include "foundation/KvGLHandle.h"
#include "foundation/KvMachineGeneral.h"
#include "geometry/KvCoordValue.h"

class KvCalcSetData;
class KvMachineSettings;
class KvNCBlock;
class KvNCData;
struct KvNCState;

// What the walk over a program measures; kept between builds.
struct KvNCViewData {
    // The highest programmed Z before a walk has met one.
    static constexpr double kNoHighestZ = -10000.0;

    // min x, min y, min z, max x, max y, max z of the cutting-path vertices, mm. Builds widen
    // it; only clearing the program empties it.
    std::array<double, 6> pathBox{1e10, 1e10, 1e10, -1e10, -1e10, -1e10};
    double rapidLength = 0.0;  // mm
    double feedLength = 0.0;   // mm, every piece that is not a rapid move
    double rapidTime = 0.0;    // minutes
    double feedTime = 0.0;     // minutes
    double highestZ = kNoHighestZ;
    // 1 when the lists no longer match the program or its start position.
    std::uint8_t outOfDate = 0;
    // Index of the block being drawn.
    std::int32_t currentBlock = 0;

    void ExtendPathBox(double x, double y, double z);
    // True when no point has widened the box on some axis.
    bool PathBoxEmpty() const;
};

// What one build of the display lists uses besides the program.
struct KvNCViewEnv {
    // The current work offset, changed by the programs' G54..G59 notes, and the chain of the
    // sub-program calls being followed.
    KvNCState& state;
    // Their work offsets of G54..G59; null: none, a G54..G59 note clears the offset.
    const KvMachineSettings* machine = nullptr;
    // The programs that sub-program calls may enter, in slot order.
    std::span<KvNCData* const> programs = {};
    // The machine's rapid feed (KvMachineGeneral::GetRapidFeed), mm/min.
    int rapidFeed = KvMachineGeneral::kDefaultRapidFeed;
    // Without a GL context the walk measures and compiles nothing.
    KvGLHandle gl{};
};

// The colour scale of cutting feeds: blue at the low feed and below, cyan halfway to the middle
// feed, green at the middle feed, yellow halfway to the high feed, red at the high feed and
// above. It remembers the last feed coloured, so that a run of moves at one feed sets the
// colour once.
class KvFeedColor {
public:
    using Rgb = std::array<float, 3>;

    // The three feeds as NC-COLFEED0, -1 and -2 of a calculation block; the middle feed is at
    // least 2 and the other two are moved off it when they reach it.
    KvFeedColor(int low, int middle, int high);
    explicit KvFeedColor(const KvCalcSetData& calc);

    // The colour of a feed on the scale.
    Rgb ColourOf(int feed) const;
    // The colour to set for a move at the feed: false when it is the last feed coloured, and
    // for feed 0, which only forgets the last feed (a rapid move in between).
    bool Select(int feed, Rgb& colour);

private:
    int low_, middle_, high_;
    int lastFeed_ = 0;
};

// A search for the move nearest to a point of the view.
struct KvPathPick {
    // The point, in model coordinates before the view's rotation.
    std::array<double, 3> point{};
    // The position the program starts from and the work offset its pieces are shown with.
    KvCoordPoint start = QuantizePoint({0, 0, 0});
    KvCoordPoint workOffset = QuantizePoint({0, 0, 0});
    // In: the largest distance in the view's plane that still counts; out: the best one.
    double best = 0.0;
    // Out, set only when a nearer move was found: its start and end, mm, and its block.
    std::array<double, 6> segment{};
    const KvNCBlock* block = nullptr;
};

// The foot of the perpendicular from (x, y) onto the segment a-b in the X-Y plane: 1 with the
// foot and its distance when the foot lies on the segment, else 0. A segment along X or Y
// takes only points strictly between its ends; an oblique one takes its ends too.
int ProjectPointOnSegment(const std::array<double, 3>& a, const std::array<double, 3>& b, double x,
                          double y, double& footX, double& footY, double& distance);
