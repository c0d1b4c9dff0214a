// The feeds of a program: its base feed (the programmed cutting feed used for the longest
// cutting length, which the optimisation takes as the reference of its limits), the setup of
// S, teeth and target volume from the tool, the feed factors and limits, and the feed of every
// piece computed so that each tooth removes the target volume.

#include <algorithm>
#include <cmath>
#include <utility>

#include "nc/KvNCData.h"
#include "nc/KvNCOptimize.h"
#include "tooling/KvToolRecord.h"

namespace {

// Feeds within this of a group's feed count with it, mm/min.
constexpr int kFeedTolerance = 50;
// The feed of a piece that removes nothing, before the limits.
constexpr double kNoVolumeFeed = 1000000.0;
// Volumes below this remove nothing.
constexpr double kNoVolume = 1e-12;
// Factors outside these are taken as 1.
constexpr double kLowestFactor = 0.001;
constexpr double kHighestFactor = 100.0;

// Rounds a positive feed half up, 1234.5 to 1235. The bound of 2.0e9 keeps the conversion inside
// the range of int.
int RoundFeed(double f) {
    return static_cast<int>(std::min(f, 2.0e9) + 0.5);
}

template <typename T>
void StoreFactors(std::span<T, 6> factors, std::array<float, 6>& stored) {
    for (std::size_t i = 0; i < factors.size(); ++i) {
        // Written as a negated range test so that NaN, which fails both comparisons, also becomes
        // 1. The caller's factors are corrected along with the stored ones.
        if (!(factors[i] >= kLowestFactor && factors[i] <= kHighestFactor)) factors[i] = 1;
        stored[i] = static_cast<float>(factors[i]);
    }
}

}  // namespace

// Groups the cutting pieces by feed, sums their lengths, sorts the groups by falling length and
// picks baseFeed from them. Returns 0 and leaves baseFeed as it was when no piece qualifies.
int KvNCData::CollectFeeds(int n, std::span<int> feeds, std::span<double> lengths, int& baseIndex) {
    // n is cut to the shorter span, so the indexing below stays in bounds; a negative n becomes 0.
    n = std::max(0,
                 std::min({n, static_cast<int>(feeds.size()), static_cast<int>(lengths.size())}));
    std::fill_n(feeds.begin(), n, 0);
    std::fill_n(lengths.begin(), n, 0.0);
    baseIndex = 0;
    const int rapidFeed = calc.rapidFCam;
    int groups = 0;
    for (const KvNCBlock& block : UsedBlocks()) {
        if (!block.valid) continue;
        for (int i = 0; i < block.PieceCount(); ++i) {
            const KvSubSegment& piece = i < block.SegCount() ? block.GetSegment(i) : block;
            if (rapidFeed > 0 && piece.feed >= rapidFeed) continue;
            if (piece.motion == kMotionRapid || piece.motion > kMotionArcCcw) continue;
            int g = 0;
            // A group keeps the feed of its first piece, so its range does not drift: a group
            // opened at 1000 takes 950 to 1050.
            while (g < groups && (piece.feed < feeds[g] - kFeedTolerance ||
                                  piece.feed > feeds[g] + kFeedTolerance)) {
                ++g;
            }
            if (g == groups) {
                // With the table full, a piece with a new feed is skipped, but later pieces can
                // still join the existing groups.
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
    baseFeed = longestFeed;
    for (int g = 1; g < groups; ++g) {
        // With 1000 mm/min over 100 mm and 1500 over 60 mm, 60 exceeds 50 and 1500 lies between
        // 1000 and 2000, so 1500 becomes the base. The comparison stays with longestFeed while
        // baseFeed changes; of several matches the last, the shortest, wins.
        if (lengths[g] > lengths[0] / 2 && feeds[g] > longestFeed && feeds[g] < 2 * longestFeed) {
            baseFeed = feeds[g];
            baseIndex = g;
        }
    }
    return 1;
}

void KvNCData::SetupTool(const KvToolRecord& tool, int calcMode, int spinSet) {
    // The program's own spindle speed stays unless spinSet is 1 or it has none.
    if (tool.volSpin != 0 && (spinSet == 1 || spindle == 0)) spindle = tool.volSpin;
    teeth = tool.flute;
    targetVolume = tool.cutVolume;
    toolLength = tool.realLen;
    autoTarget = tool.autoCv != 0 ? 1 : 0;
    // The programmed feed itself becomes the limit.
    if (calc.optFeedOrig == 1) calc.optFeedMax = -1;
    if (calc.optFeedOrigmin == 1) calc.optFeedMin = -1;
    // Mode 0 switches the optimisation off, and SetupFeedLimits then returns at once. In other
    // modes a tool without a target volume has autoTarget set.
    if (calcMode == 0) {
        calc.aircutMode = 0;
        calc.autoClearMode = 0;
        calc.optFeedMode = 0;
    } else if (targetVolume < 1e-12) {
        autoTarget = 1;
    }
}

void KvNCData::SetFeedFactors(std::span<float, 6> factors) {
    StoreFactors(factors, feedFactors);
}

void KvNCData::SetFeedFactorsD(std::span<double, 6> factors) {
    StoreFactors(factors, feedFactors);
}

// Needs baseFeed, so CollectFeeds has to run first; a baseFeed of 0 falls back to optFeedOrigcut.
// The colour feeds are set only after the limits were accepted.
int KvNCData::SetupFeedLimits() {
    if (calc.optFeedMode == 0) return 1;
    if (baseFeed == 0) baseFeed = calc.optFeedOrigcut;
    const int limitBase =
        calc.optFeedUse == 1 && calc.optFeedBase > 0 ? calc.optFeedBase : baseFeed;
    const int result = calc.SetFeedLimits(limitBase);
    if (result == 1) calc.SetColorFeeds(limitBase);
    return result;
}

// Computes one feed in order: volume formula, rise cap, upper limit, lower limit. A result of 0
// means that no finite feed exists, and AssignFeeds then keeps the programmed one.
int KvNCData::CalcFeed(const KvSubSegment& piece, double volume, double factor, int previousFeed,
                       double riseRatio) const {
    const double v = std::fabs(volume);
    if (std::isnan(v) || !std::isfinite(piece.length)) return 0;
    // A previousFeed of 1 or less, such as the -1 set by AssignFeeds, means there is nothing to
    // rise from. From 800 with a ratio of 1.5 the cap is 1200.
    const bool capped = previousFeed > 1 && std::isfinite(riseRatio);
    const int cap = capped ? RoundFeed(previousFeed * riseRatio) : 0;
    int f = 0;
    if (v < kNoVolume) {
        f = static_cast<int>(kNoVolumeFeed);
    } else {
        // Teeth times spindle times target volume is the volume removed per minute. With 2 teeth,
        // 1000 rpm, target 0.5, length 10 and volume 5 the feed is 2000.
        double ratio = static_cast<double>(teeth) * spindle * targetVolume * piece.length / v;
        // optFeedWork decides when the factor acts. For a feed of 2000, a maximum of 1500 and a
        // factor of 0.8, applying it here gives 1600, limited to 1500; applying it after the
        // limits gives 1500 * 0.8 = 1200.
        if (calc.optFeedWork == 0) ratio *= factor;
        if (!std::isfinite(ratio)) return 0;
        f = RoundFeed(std::min(ratio, kNoVolumeFeed));
    }
    if (capped && cap < f) f = cap;
    if (calc.optFeedMax < 1) {
        f = std::min(f, piece.feed);
    } else {
        const double hard = feedFactors[4];
        // A flagged piece gets a reduced maximum: 2000 with a factor of 0.6 limits it to 1200. A
        // factor of 1 leaves the plain maximum in force.
        if (piece.simFlag != 0 && hard > kLowestFactor && hard < 1) {
            const float limit = static_cast<float>(calc.optFeedMax * hard);
            if (limit < static_cast<float>(f)) f = static_cast<int>(limit + 0.5f);
        } else {
            f = std::min(f, calc.optFeedMax);
        }
    }
    // The lower limit comes last and so overrides both the rise cap and the maximum. When both
    // limits are below 1, the result is exactly the programmed feed.
    f = calc.optFeedMin < 1 ? std::max(f, piece.feed) : std::max(f, calc.optFeedMin);
    if (calc.optFeedWork != 0) {
        if (!std::isfinite(factor)) return 0;
        f = RoundFeed(f * factor);
        // A factor above 1 can lift the feed over the cap again, so the cap is repeated.
        if (capped && cap < f) f = cap;
    }
    return f;
}

// Gives each piece of the block its feed. previousFeed carries the rise cap from piece to piece
// and on to the next call, so blocks must be passed in program order. Returns false when teeth or
// spindle is below 1; the programmed feeds are then copied.
bool KvNCData::AssignFeeds(KvNCBlock& block, int& previousFeed, double riseRatio,
                           const KvFeedSettings& settings, int& keptPieces) {
    const bool scaled = settings.appRatio == 1 && calc.optFeedWork == 1;
    auto copied = [&](int feed) { return scaled ? RoundFeed(feed * feedFactors[0]) : feed; };
    const bool vertical = block.moveClass == KvNCBlock::kClassZUpFeed ||
                          block.moveClass == KvNCBlock::kClassZDownFeed;
    bool result = true;
    for (int k = 0; k < block.PieceCount(); ++k) {
        KvSubSegment& piece = block.GetSegment(k);
        bool computed = false;
        bool fixed = false;
        bool noTool = false;
        if (teeth < 1 || spindle < 1) {
            piece.optFeed = copied(piece.feed);
            result = false;
            noTool = true;
        } else {
            if (vertical && settings.vertG01 == 0) {
                piece.optFeed = copied(piece.feed);
            } else if (calc.rapidFCam > 0 && piece.feed >= calc.rapidFCam) {
                piece.optFeed = piece.feed;
            } else if (calc.appFCam > 0 && piece.feed <= calc.appFCam) {
                piece.optFeed = copied(piece.feed);
            } else if (piece.calcVolume < 1e-6f && calc.optFeedZero.value > 0) {
                piece.optFeed = calc.optFeedZero.value;
                fixed = true;
            } else {
                computed = true;
            }
            // A piece with depth layers needs the feeds of its passes.
            if (piece.layerCount != 0) computed = true;
        }
        if (computed) {
            // Contact kinds 2, 3 and 4 have the factors 1, 2 and 3.
            double contact = 1.0;
            if (piece.contactKind >= 2 && piece.contactKind <= 4) {
                contact = feedFactors[static_cast<std::size_t>(piece.contactKind - 1)];
            }
            const double factor = static_cast<double>(feedFactors[0]) * contact;
            const int f =
                CalcFeed(piece, std::fabs(piece.calcVolume), factor, previousFeed, riseRatio);
            if (f > 0) {
                piece.optFeed = f;
            } else {
                // A volume or tool that gives no finite feed must not reach the program.
                piece.optFeed = piece.feed;
                fixed = true;
                ++keptPieces;
            }
            for (int j = 0; j < piece.layerCount; ++j) {
                // The passes are capped from the feed before this piece, with twice the rise: a
                // ratio of 1.2 becomes 1.4.
                const int lf = CalcFeed(piece, block.Layers(k).Amount(j), factor, previousFeed,
                                        2 * riseRatio - 1);
                block.WritableLayers(k).SetFeed(j, lf > 0 ? lf : piece.feed);
            }
        }
        // After a fixed or kept feed, or without a usable tool, -1 frees the next piece from the
        // cap. It is set before the edge limit below, so the next piece rises from the unreduced
        // feed.
        previousFeed = fixed || !result ? -1 : piece.optFeed;
        // A feed copied from the program while the tool is usable is exempt from the edge limit.
        if ((computed || fixed || noTool) && piece.contactKind == 5 && calc.optFeedEdgeMode != 0 &&
            piece.optFeed > calc.optFeedEdgeFeed) {
            piece.optFeed = calc.optFeedEdgeFeed;
        }
    }
    return result;
}

void KvNCData::ApplyConstantFeed(double factor) {
    for (KvNCBlock& block : UsedBlocks()) {
        for (int k = 0; k < block.PieceCount(); ++k) {
            KvSubSegment& piece = block.GetSegment(k);
            piece.optFeed = RoundFeed(piece.feed * factor);
        }
        std::span<KvNCAnnotation> notes = block.Notes();
        if (!notes.empty() && notes[0].key == kNoteToolWord && notes[0].a == -1) {
            notes[0].c = RoundFeed(spindle * static_cast<double>(feedFactors[5]));
        }
    }
}

// Inverts the formula of CalcFeed so that a piece with the average volume per length gets the feed
// midway between the limits. Limits 3000 and 1000, volume 5 over length 10, 2 teeth and 1000 rpm
// give 0.5. The early returns leave targetVolume unchanged.
void KvNCData::AutoTargetVolume() {
    if (teeth == 0 || spindle == 0) return;
    int upper = calc.optFeedMax;
    // SetupTool may have replaced the maximum by -1, so the base feed stands in for it here.
    if (calc.optFeedOrig != 0) {
        upper = calc.optFeedUse == 1 && calc.optFeedBase > 0 ? calc.optFeedBase : baseFeed;
    }
    const int lower = calc.optFeedOrigmin != 0 ? baseFeed : calc.optFeedMin;
    const double sum = static_cast<double>(upper) + lower;
    if (sum < 10 || blockCount == 0) return;
    double volume = 0.0;
    double length = 0.0;
    for (const KvNCBlock& block : UsedBlocks()) {
        for (int k = 0; k < block.PieceCount(); ++k) {
            const KvSubSegment& piece = block.GetSegment(k);
            // Pieces that remove nothing are left out, as their length would pull the average
            // down.
            if (piece.volume > 1e-6f && piece.length > 1e-6) {
                volume += piece.volume;
                length += piece.length;
            }
        }
    }
    if (length > 1e-6) targetVolume = sum * 0.5 * volume / teeth / spindle / length;
}
