// The feeds of a step's optimisation: the setup of S, teeth and target volume from the tool, the
// feed factors and limits, and the feed of every piece computed so that each tooth removes the
// target volume.

#include <algorithm>
#include <cmath>
#include <utility>

#include "nc/optimise/KvFeedStage.h"
#include "nc/optimise/KvNCOptimize.h"
#include "nc/program/KvNCData.h"
#include "tooling/KvToolRecord.h"

namespace {

// The feed of a piece that removes nothing, before the limits.
constexpr double kNoVolumeFeed = 1000000.0;
// Volumes below this remove nothing.
constexpr double kNoVolume = 1e-12;
// Factors outside these are taken as 1.
constexpr double kLowestFactor = 0.001;
constexpr double kHighestFactor = 100.0;

// Rounds a non-negative feed half up, 1234.5 to 1235. The bound of 2.0e9 keeps the conversion
// within int; NaN must be kept out by the caller.
int RoundFeed(double f) {
    return static_cast<int>(std::min(f, 2.0e9) + 0.5);
}

template <typename T>
void StoreFactors(std::span<T, 6> factors, std::array<float, 6>& stored) {
    for (std::size_t i = 0; i < factors.size(); ++i) {
        // Written as a negated range test so that NaN, which fails both comparisons, also becomes
        // 1.
        if (!(factors[i] >= kLowestFactor && factors[i] <= kHighestFactor)) factors[i] = 1;
        stored[i] = static_cast<float>(factors[i]);
    }
}

}  // namespace

void SetupTool(KvNCData& program, const KvToolRecord& tool, int calcMode, int spinSet) {
    // A tool with volSpin 0 leaves the program's own S in place.
    if (tool.volSpin != 0 && (spinSet == 1 || program.spindle == 0)) program.spindle = tool.volSpin;
    program.teeth = tool.flute;
    program.targetVolume = tool.cutVolume;
    program.toolLength = tool.realLen;
    program.autoTarget = tool.autoCv != 0 ? 1 : 0;
    // The programmed feed itself becomes the limit.
    if (program.calc.optFeedOrig == 1) program.calc.optFeedMax = -1;
    // CalcFeed reads a limit below 1 as the piece's own programmed feed, so -1 ties the bound to
    // each piece instead of to one number.
    if (program.calc.optFeedOrigmin == 1) program.calc.optFeedMin = -1;
    if (calcMode == 0) {
        program.calc.aircutMode = 0;
        program.calc.autoClearMode = 0;
        program.calc.optFeedMode = 0;
    } else if (program.targetVolume < 1e-12) {
        // A target volume of practically zero would drive the ratio in CalcFeed to zero, so the
        // automatic target is forced on whatever the tool says.
        program.autoTarget = 1;
    }
}

void SetFeedFactors(KvNCData& program, std::span<float, 6> factors) {
    StoreFactors(factors, program.feedFactors);
}

void SetFeedFactorsD(KvNCData& program, std::span<double, 6> factors) {
    StoreFactors(factors, program.feedFactors);
}

int SetupFeedLimits(KvNCData& program) {
    if (program.calc.optFeedMode == 0) return 1;
    // The substitute is stored in the program, where AutoTargetVolume reads it too; this function
    // therefore has to run before that one.
    if (program.baseFeed == 0) program.baseFeed = program.calc.optFeedOrigcut;
    const int limitBase = program.calc.optFeedUse == 1 && program.calc.optFeedBase > 0
                              ? program.calc.optFeedBase
                              : program.baseFeed;
    const int result = program.calc.SetFeedLimits(limitBase);
    // The colour feeds follow the same base as the limits and are set only once the limits are
    // valid.
    if (result == 1) program.calc.SetColorFeeds(limitBase);
    return result;
}

// Solves volume per tooth for the feed: teeth x S x target volume x length / volume. With 2 teeth,
// S5000, target 0.05, length 10 and volume 5 that is 1000. The order of the steps after it
// matters: rise cap, upper limit, lower limit, then the factor if optFeedWork is set.
int CalcFeed(const KvNCData& program, const KvSubSegment& piece, double volume, double factor,
             int previousFeed, double riseRatio) {
    const double v = std::fabs(volume);
    if (std::isnan(v) || !std::isfinite(piece.length)) return 0;
    const bool capped = previousFeed > 1 && std::isfinite(riseRatio);
    // After a piece at 500, a riseRatio of 1.2 allows 600. A previousFeed of 1 or less, such as
    // -1, means no cap.
    const int cap = capped ? RoundFeed(previousFeed * riseRatio) : 0;
    int f = 0;
    if (v < kNoVolume) {
        f = static_cast<int>(kNoVolumeFeed);
    } else {
        double ratio = static_cast<double>(program.teeth) * program.spindle * program.targetVolume *
                       piece.length / v;
        if (program.calc.optFeedWork == 0) ratio *= factor;
        if (!std::isfinite(ratio)) return 0;
        f = RoundFeed(std::min(ratio, kNoVolumeFeed));
    }
    if (capped && cap < f) f = cap;
    if (program.calc.optFeedMax < 1) {
        f = std::min(f, piece.feed);
    } else {
        const double hard = program.feedFactors[4];
        // On a piece the simulation flagged, feedFactors[4] lowers the upper limit when it is
        // below 1: 2000 with 0.6 gives 1200.
        if (piece.simFlag != 0 && hard > kLowestFactor && hard < 1) {
            const float limit = static_cast<float>(program.calc.optFeedMax * hard);
            if (limit < static_cast<float>(f)) f = static_cast<int>(limit + 0.5f);
        } else {
            f = std::min(f, program.calc.optFeedMax);
        }
    }
    // Applied after the upper limit and the rise cap, so the lower limit wins over both. When both
    // limits are below 1 the result is exactly piece.feed.
    f = program.calc.optFeedMin < 1 ? std::max(f, piece.feed)
                                    : std::max(f, program.calc.optFeedMin);
    // In this mode the factor scales the feed already limited, 1000 x 0.8 to 800. The cap is
    // repeated because a factor above 1 could lift the feed past it.
    if (program.calc.optFeedWork != 0) {
        if (!std::isfinite(factor)) return 0;
        f = RoundFeed(f * factor);
        if (capped && cap < f) f = cap;
    }
    return f;
}

// Each piece either copies its programmed feed, takes the fixed zero-volume feed or has one
// computed; the first matching test decides, so their order is part of the rule.
bool AssignFeeds(KvNCData& program, KvNCBlock& block, int& previousFeed, double riseRatio,
                 const KvFeedSettings& settings, int& keptPieces) {
    // Copied feeds take the general factor only when both settings ask for it.
    const bool scaled = settings.appRatio == 1 && program.calc.optFeedWork == 1;
    auto copied = [&](int feed) {
        return scaled ? RoundFeed(feed * program.feedFactors[0]) : feed;
    };
    const bool vertical = block.moveClass == KvNCBlock::kClassZUpFeed ||
                          block.moveClass == KvNCBlock::kClassZDownFeed;
    bool result = true;
    for (int k = 0; k < block.PieceCount(); ++k) {
        KvSubSegment& piece = block.GetSegment(k);
        bool computed = false;
        bool fixed = false;
        bool noTool = false;
        if (program.teeth < 1 || program.spindle < 1) {
            piece.optFeed = copied(piece.feed);
            result = false;
            noTool = true;
        } else {
            if (vertical && settings.vertG01 == 0) {
                piece.optFeed = copied(piece.feed);
            } else if (program.calc.rapidFCam > 0 && piece.feed >= program.calc.rapidFCam) {
                // Feeds at or above rapidFCam count as rapids and stay unscaled, unlike the other
                // copied feeds.
                piece.optFeed = piece.feed;
            } else if (program.calc.appFCam > 0 && piece.feed <= program.calc.appFCam) {
                piece.optFeed = copied(piece.feed);
            } else if (piece.calcVolume < 1e-6f && program.calc.optFeedZero.value > 0) {
                piece.optFeed = program.calc.optFeedZero.value;
                fixed = true;
            } else {
                computed = true;
            }
            // A piece with depth layers needs the feeds of its passes.
            if (piece.layerCount != 0) computed = true;
        }
        // For a piece with layers this also runs after one of the choices above, and the computed
        // feed then replaces the one set there.
        if (computed) {
            // Contact kinds 2, 3 and 4 have the factors 1, 2 and 3.
            double contact = 1.0;
            if (piece.contactKind >= 2 && piece.contactKind <= 4) {
                contact = program.feedFactors[static_cast<std::size_t>(piece.contactKind - 1)];
            }
            const double factor = static_cast<double>(program.feedFactors[0]) * contact;
            const int f = CalcFeed(program, piece, std::fabs(piece.calcVolume), factor,
                                   previousFeed, riseRatio);
            if (f > 0) {
                piece.optFeed = f;
            } else {
                // A volume or tool that gives no finite feed must not reach the program.
                piece.optFeed = piece.feed;
                fixed = true;
                ++keptPieces;
            }
            for (int j = 0; j < piece.layerCount; ++j) {
                // Layers may rise twice as far as the piece, both measured from the preceding
                // piece: with riseRatio 1.2 and 1000 before, the piece may reach 1200 and a layer
                // 1400.
                const int lf = CalcFeed(program, piece, block.Layers(k).Amount(j), factor,
                                        previousFeed, 2 * riseRatio - 1);
                block.WritableLayers(k).SetFeed(j, lf > 0 ? lf : piece.feed);
            }
        }
        // A fixed or kept feed says nothing about the cut, so -1 lets the next piece start without
        // a cap. This stands before the edge limit: a piece lowered there from 1500 to 600 still
        // passes 1500 on.
        previousFeed = fixed || !result ? -1 : piece.optFeed;
        // Contact kind 5 is the steep wall. Pieces whose programmed feed was merely copied by a
        // rule above are exempt.
        if ((computed || fixed || noTool) && piece.contactKind == 5 &&
            program.calc.optFeedEdgeMode != 0 && piece.optFeed > program.calc.optFeedEdgeFeed) {
            piece.optFeed = program.calc.optFeedEdgeFeed;
        }
    }
    return result;
}

// Uses neither limits nor rise cap. The factor must not be NaN, since it goes straight to
// RoundFeed.
void ApplyConstantFeed(KvNCData& program, double factor) {
    for (KvNCBlock& block : program.UsedBlocks()) {
        for (int k = 0; k < block.PieceCount(); ++k) {
            KvSubSegment& piece = block.GetSegment(k);
            piece.optFeed = RoundFeed(piece.feed * factor);
        }
        std::span<KvNCAnnotation> notes = block.Notes();
        // Only the block's first note is looked at. The scaled S goes into the note, while
        // program.spindle keeps its value.
        if (!notes.empty() && notes[0].key == kNoteToolWord && notes[0].a == -1) {
            notes[0].c = RoundFeed(program.spindle * static_cast<double>(program.feedFactors[5]));
        }
    }
}

// Inverts the formula of CalcFeed for the middle of the limits. Limits 1000 and 3000, 2 teeth,
// S5000 and a volume of 50 over a length of 100 give 2000 x 50 / 2 / 5000 / 100 = 0.1.
void AutoTargetVolume(KvNCData& program) {
    if (program.teeth == 0 || program.spindle == 0) return;
    // May be the -1 set by SetupTool, which is no feed to average; the base feed then stands in,
    // and likewise for the lower limit.
    int upper = program.calc.optFeedMax;
    if (program.calc.optFeedOrig != 0) {
        upper = program.calc.optFeedUse == 1 && program.calc.optFeedBase > 0
                    ? program.calc.optFeedBase
                    : program.baseFeed;
    }
    const int lower = program.calc.optFeedOrigmin != 0 ? program.baseFeed : program.calc.optFeedMin;
    const double sum = static_cast<double>(upper) + lower;
    if (sum < 10 || program.blockCount == 0) return;
    double volume = 0.0;
    double length = 0.0;
    for (const KvNCBlock& block : program.UsedBlocks()) {
        for (int k = 0; k < block.PieceCount(); ++k) {
            const KvSubSegment& piece = block.GetSegment(k);
            // Moves that cut nothing are left out, as their length would dilute the average and
            // make the target too small.
            if (piece.volume > 1e-6f && piece.length > 1e-6) {
                volume += piece.volume;
                length += piece.length;
            }
        }
    }
    // Dividing the totals weights pieces by length. If nothing was cut, the target volume stays as
    // it was.
    if (length > 1e-6)
        program.targetVolume = sum * 0.5 * volume / program.teeth / program.spindle / length;
}
