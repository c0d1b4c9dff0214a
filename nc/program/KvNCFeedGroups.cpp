// The programmed cutting feeds of a program grouped by value, and its base feed: the programmed
// cutting feed used for the longest cutting length, which the optimisation takes as the
// reference of its limits.

#include "nc/program/KvNCFeedGroups.h"

#include <algorithm>
#include <utility>

#include "nc/program/KvNCData.h"

namespace {

// Feeds within this of a group's feed count with it, mm/min.
constexpr int kFeedTolerance = 50;

}  // namespace

int CollectFeeds(KvNCData& program, int n, std::span<int> feeds, std::span<double> lengths,
                 int& baseIndex) {
    n = std::max(0,
                 std::min({n, static_cast<int>(feeds.size()), static_cast<int>(lengths.size())}));
    std::fill_n(feeds.begin(), n, 0);
    std::fill_n(lengths.begin(), n, 0.0);
    baseIndex = 0;
    const int rapidFeed = program.calc.rapidFCam;
    int groups = 0;
    for (const KvNCBlock& block : program.UsedBlocks()) {
        if (!block.valid) continue;
        for (int i = 0; i < block.PieceCount(); ++i) {
            const KvSubSegment& piece = i < block.SegCount() ? block.GetSegment(i) : block;
            if (rapidFeed > 0 && piece.feed >= rapidFeed) continue;
            if (piece.motion == kMotionRapid || piece.motion > kMotionArcCcw) continue;
            int g = 0;
            while (g < groups && (piece.feed < feeds[g] - kFeedTolerance ||
                                  piece.feed > feeds[g] + kFeedTolerance)) {
                ++g;
            }
            if (g == groups) {
                if (groups == n) continue;
                feeds[g] = piece.feed;
                ++groups;
            }
            lengths[g] += piece.length;
        }
    }
    if (groups == 0) return 0;
    for (int i = 0; i < groups; ++i) {
        int longest = i;
        for (int j = i + 1; j < groups; ++j) {
            if (lengths[j] > lengths[longest]) longest = j;
        }
        std::swap(feeds[i], feeds[longest]);
        std::swap(lengths[i], lengths[longest]);
    }
    // A feed a little above the longest one that still cuts more than half as long is the
    // feed the program means to cut at; the roughing feed below it is not.
    const int longestFeed = feeds[0];
    program.baseFeed = longestFeed;
    for (int g = 1; g < groups; ++g) {
        if (lengths[g] > lengths[0] / 2 && feeds[g] > longestFeed && feeds[g] < 2 * longestFeed) {
            program.baseFeed = feeds[g];
            baseIndex = g;
        }
    }
    return 1;
}
