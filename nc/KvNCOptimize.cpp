// Feed optimisation of a simulated program: thin depth layers merged, the removed volumes
// smoothed along the path, every cutting piece given the feed at which each tooth removes the
// target volume, then the optimised program and its load report written and the outcome told in
// the error report.

#include "nc/KvNCOptimize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "foundation/KvAtcTable.h"
#include "foundation/KvMsgFormat.h"
#include "nc/KvErrorFile.h"
#include "nc/KvNCData.h"
#include "platform/FileIo.h"

namespace {

// Pieces looked at ahead of the one smoothed, and pieces kept behind it.
constexpr int kSmoothAhead = 20;
// Twice the look-ahead, so that each of the first 20 entries can still see 20 pieces from itself
// on: entry 19 sees 19 to 38.
constexpr int kSmoothWindow = 2 * kSmoothAhead;
// A gap ended by a rapid move is never bridged.
constexpr double kRapidGap = 1000000.0;
// Colours of Optimize's lines in the error report.
constexpr int kPlain = 0;
constexpr int kBlue = 1;
constexpr int kRed = 2;
constexpr int kMagenta = 3;
constexpr int kWarning = 6;
// What the writers return when the file could not be written (made, filled or put in place).
constexpr int kWriteFailed = -2;

bool IsCuttingMotion(int code) {
    return code >= 1 && code <= 3;
}

void RemoveFile(const std::string& path) {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

void Say(KvErrorFile* report, int colour, std::string_view text) {
    if (report) report->AddText(colour, text);
}

// The CSV load report when CREATE-CSV asks for one. Its name when it was asked for and not
// written (empty when the name itself was refused), otherwise nothing.
std::optional<std::string> WriteLoadReport(const KvNCData& program, const KvOptimizeEnv& env) {
    if (env.createCsv == 0) return std::nullopt;
    const std::string csv = program.GetCsvName(env.naming, nullptr);
    if (!csv.empty() && program.WriteCsvReport(csv, env.rapidFeed) == 1) return std::nullopt;
    return csv;
}

}  // namespace

// block and piece name the last piece taken or passed over, not the next one, so a call goes on
// where the previous one stopped; (-1, 0) stands before the first block. A block's pieces run from
// 0 to SegCount() inclusive. A block that ends the run leaves the cursor on the piece before it,
// so the next call meets that block again. Entries of list past the returned count are not
// written.
int KvNCData::GatherFeedPieces(int& block, int& piece, std::span<KvSubSegment*> list,
                               bool skipLeading) {
    int taken = 0;
    int b = block;
    int p = piece;
    while (taken < static_cast<int>(list.size())) {
        if (b >= 0 && b < blockCount && p < blocks[static_cast<std::size_t>(b)].SegCount()) {
            ++p;
        } else {
            ++b;
            p = 0;
            if (b >= blockCount) break;
            const KvNCBlock& next = blocks[static_cast<std::size_t>(b)];
            if (!next.valid || !IsCuttingMotion(next.motionCode)) {
                // Blocks that do not cut end the run, or are passed over before it starts.
                if (skipLeading && taken == 0) {
                    p = next.SegCount();
                    block = b;
                    piece = p;
                    continue;
                }
                break;
            }
        }
        list[static_cast<std::size_t>(taken++)] =
            &blocks[static_cast<std::size_t>(b)].GetSegment(p);
        block = b;
        piece = p;
    }
    return taken;
}

// Sets calcVolume to the average volume per length around the piece, times its own length. Each
// direction has its own budget of area, and the piece that uses it up still counts in full. With
// area 2 and pieces of length 1, volumes 4 and 1 ahead (the piece itself first) and 1 and 2 behind
// give 8 / 4 * 1 = 2. The sums read volume and not calcVolume, so pieces smoothed earlier do not
// change later results.
void KvNCData::SmoothPiece(std::span<KvSubSegment* const> ahead,
                           std::span<KvSubSegment* const> trail, double area, double maxLength) {
    if (ahead.empty() || ahead[0] == nullptr) return;
    KvSubSegment& q = *ahead[0];
    // A longer piece keeps its calcVolume but still counts in its neighbours' averages.
    if (q.length > maxLength) return;
    double lengthSum = 0.0;
    double volumeSum = 0.0;
    auto walk = [&](std::span<KvSubSegment* const> pieces) {
        double budget = area;
        for (const KvSubSegment* s : pieces) {
            if (s == nullptr) break;
            lengthSum += s->length;
            if (s->volume > 0) volumeSum += s->volume;
            budget -= s->length;
            if (budget <= 0) break;
        }
    };
    walk(ahead);
    walk(trail);
    if (lengthSum > 1e-6) q.calcVolume = static_cast<float>(volumeSum / lengthSum * q.length);
}

// Slides a window of 40 pieces along each run: the first 20 are smoothed, then the second half
// moves down and new pieces are gathered behind it. trail holds the pieces already passed, nearest
// first, because SmoothPiece walks outward and stops when its budget is used up.
void KvNCData::SmoothVolumes(double area, double maxLength) {
    std::array<KvSubSegment*, kSmoothWindow> window{};
    std::array<KvSubSegment*, kSmoothAhead> trail{};
    int trailCount = 0;
    int block = -1;
    int piece = 0;
    // A new run: nothing behind it counts, since a move that does not cut lies between.
    auto refill = [&] {
        window.fill(nullptr);
        trailCount = 0;
        GatherFeedPieces(block, piece, window, true);
    };
    refill();
    while (window[0] != nullptr) {
        bool runEnded = false;
        for (int i = 0; i < kSmoothAhead; ++i) {
            KvSubSegment* entry = window[static_cast<std::size_t>(i)];
            if (entry == nullptr) {
                runEnded = true;
                break;
            }
            int n = 0;
            while (n < kSmoothAhead && i + n < kSmoothWindow &&
                   window[static_cast<std::size_t>(i + n)] != nullptr) {
                ++n;
            }
            SmoothPiece(
                std::span(window).subspan(static_cast<std::size_t>(i), static_cast<std::size_t>(n)),
                std::span(trail).first(static_cast<std::size_t>(trailCount)), area, maxLength);
            // Moves the entries one place back, which drops the oldest; copying from the end keeps
            // the overlapping ranges from overwriting unread entries.
            std::copy_backward(trail.begin(), trail.end() - 1, trail.end());
            trail[0] = entry;
            trailCount = std::min(trailCount + 1, kSmoothAhead);
        }
        if (runEnded) {
            refill();
            continue;
        }
        std::copy(window.begin() + kSmoothAhead, window.end(), window.begin());
        std::fill(window.begin() + kSmoothAhead, window.end(), nullptr);
        // Only a full first half means that the run may go on, and the gather must then not skip
        // blocks, or pieces of the next run would join this one. A run of 25 leaves 5 here, which
        // the next round smooths before it meets the null; a run of 20 leaves none, so the next
        // run is loaded at once.
        if (window[kSmoothAhead - 1] != nullptr) {
            GatherFeedPieces(block, piece, std::span(window).subspan(kSmoothAhead), false);
        } else if (window[0] == nullptr) {
            refill();
        }
    }
}

// The start must be a piece with layers, otherwise endBlock and endPiece are not set. They name
// the last piece with layers, not the one that ends the run. False means that the program ended
// first.
bool KvNCData::FindLayerRun(int block, int piece, int& endBlock, int& endPiece,
                            int& largest) const {
    largest = 0;
    int b = block;
    int p = piece;
    while (true) {
        const KvSubSegment& s = blocks[static_cast<std::size_t>(b)].GetSegment(p);
        if (s.layerCount == 0) return true;
        largest = std::max<int>(largest, s.layerCount);
        endBlock = b;
        endPiece = p;
        if (!StepForward(b, p)) return false;
    }
}

// endBlock and endPiece name the piece that stopped the walk, which is not part of the gap, so the
// caller steps back once to find the gap's last piece. A rapid piece returns true with kRapidGap
// as the length, while the end of the program returns false with 0.
bool KvNCData::MeasureLayerGap(int block, int piece, int& endBlock, int& endPiece,
                               double& length) const {
    length = 0.0;
    int b = block;
    int p = piece;
    while (true) {
        const KvSubSegment& s = blocks[static_cast<std::size_t>(b)].GetSegment(p);
        endBlock = b;
        endPiece = p;
        if (s.layerCount != 0) return true;
        if (s.motion == kMotionRapid) {
            length = kRapidGap;
            return true;
        }
        length += s.length;
        if (!StepForward(b, p)) {
            length = 0.0;
            return false;
        }
    }
}

// Works on whole blocks, so pieces of the first and last block that lie outside the gap or run
// take the count too.
void KvNCData::SetLayerCount(int firstBlock, int lastBlock, int count) {
    for (int b = std::max(firstBlock, 0); b <= lastBlock && b < blockCount; ++b) {
        KvNCBlock& block = blocks[static_cast<std::size_t>(b)];
        for (int k = 0; k < block.PieceCount(); ++k) block.GetSegment(k).layerCount = count;
    }
}

// Three passes whose order matters: folding thin layers can bring a count to 0 and open a gap,
// bridging joins runs across short gaps, and levelling then sees the joined runs. For blocks of
// one piece with counts 2, 0, 0, 3 and then a rapid without layers, a gap shorter than
// calc.minAircut gives 2, 2, 2, 3 and finally 3, 3, 3, 3.
void KvNCData::MergeSmallLayers(double ratio) {
    int firstBlock = 0;
    while (firstBlock < blockCount && !blocks[static_cast<std::size_t>(firstBlock)].valid) {
        ++firstBlock;
    }
    if (firstBlock >= blockCount) return;
    for (KvNCBlock& block : UsedBlocks()) {
        for (int k = 0; k < block.PieceCount(); ++k) {
            KvSubSegment& s = block.GetSegment(k);
            const double threshold = ratio * toolDiameter * s.length;
            // Goes from the top layer down, so an amount moved down is tested again together with
            // the layer that received it. With ratio 0.01, diameter 10 and length 5 the threshold
            // is 0.5: amounts 0.4, 0.2 and 0.2 in layers 1 to 3 become 0.8 in layer 1, and the
            // count falls from 3 to 1.
            for (int j = std::min<int>(s.layerCount, KvLayerTable::kLayers - 1); j >= 1; --j) {
                const float amount = block.Layers(k).Amount(j);
                if (amount < threshold) {
                    KvLayerTable& layers = block.WritableLayers(k);
                    layers.SetAmount(j - 1, layers.Amount(j - 1) + amount);
                    layers.SetAmount(j, 0.0f);
                    --s.layerCount;
                }
            }
        }
    }
    // Short gaps without layers between pieces with layers take the count of the piece before.
    int b = firstBlock;
    int p = 0;
    bool previousHas = false;
    int previousCount = 0;
    bool more = true;
    while (more) {
        const KvSubSegment& s = blocks[static_cast<std::size_t>(b)].GetSegment(p);
        if (s.layerCount == 0 && previousHas) {
            int endBlock = b;
            int endPiece = p;
            double length = 0.0;
            if (MeasureLayerGap(b, p, endBlock, endPiece, length) && length < calc.minAircut) {
                int lastBlock = endBlock;
                int lastPiece = endPiece;
                StepBack(lastBlock, lastPiece);
                SetLayerCount(b, lastBlock, previousCount);
                b = endBlock;
                p = endPiece;
                previousHas = false;
                continue;
            }
        }
        // After the first piece of a longer gap previousHas is false, so the gap is not measured
        // again from each of its pieces.
        previousHas = s.layerCount != 0;
        previousCount = s.layerCount;
        more = StepForward(b, p);
    }
    // Every piece of a run of pieces with layers takes the run's largest count.
    b = firstBlock;
    p = 0;
    more = true;
    while (more) {
        if (blocks[static_cast<std::size_t>(b)].GetSegment(p).layerCount != 0) {
            int endBlock = b;
            int endPiece = p;
            int largest = 0;
            if (!FindLayerRun(b, p, endBlock, endPiece, largest)) break;
            SetLayerCount(b, endBlock, largest);
            b = endBlock;
            p = endPiece;
        }
        more = StepForward(b, p);
    }
}

bool KvNCData::CompRadiusChanged(const KvAtcTable& atc) const {
    if (!flags.compensationUsed) return false;
    // D and tool numbers count from 1, the table index from 0: D5 reads index 4, and without a D
    // number tool 3 reads index 2.
    const int index = dNumber > 0 ? dNumber - 1 : toolNo - 1;
    return std::fabs(atc.GetRadiusOffset(index, toolDiameter) - compRadius) > 0.001;
}

// Changes the pieces first (layers, target volume, smoothing, feeds) and writes afterwards, since
// the load report is taken from the blocks. keepFeeds leaves the assigned feeds as they are, but
// layers and smoothing still run. Failed outcomes also fall through to the error drawing and the
// stick-out length at the end, which an early return would lose.
int KvNCData::Optimize(KvErrorFile* report, int stepIndex, const KvCoordPoint& start,
                       const KvOptimizeEnv& env, std::vector<KvNCRoute>* routes, bool keepFeeds) {
    if (calc.addPath != 0) MergeSmallLayers(0.01);
    if (autoTarget != 0) AutoTargetVolume();
    const double riseRatio = env.feeds.feedAcc / 100 + 1;
    if (calc.optFeedMode == 1 && env.feeds.smoothArea > 1e-4 && env.feeds.smoothLen > 1e-4) {
        SmoothVolumes(env.feeds.smoothArea, env.feeds.smoothLen);
    }
    int keptPieces = 0;
    if (!keepFeeds) AssignProgramFeeds(riseRatio, env.feeds, keptPieces);
    // Lets a drop in feed begin one piece early: 800, 600, 400 become 600, 400, 400. The loop goes
    // forward, so a low feed is not carried further back than one piece.
    if (env.feeds.blockFeed != 0) {
        for (KvNCBlock& block : UsedBlocks()) {
            for (int k = 1; k < block.PieceCount(); ++k) {
                const KvSubSegment& s = block.GetSegment(k);
                KvSubSegment& before = block.GetSegment(k - 1);
                if (s.optFeed > 0 && s.optFeed < before.optFeed && s.motion != kMotionRapid &&
                    before.motion != kMotionRapid) {
                    before.optFeed = s.optFeed;
                }
            }
        }
    }

    std::string shapeName;
    if (env.errorOut != 0) {
        shapeName = MakeOutputName(env.errorType != 0 ? kOutputErrorIges : kOutputErrorNc,
                                   env.naming, report);
    }
    if (report) report->BeginNcSection(stepIndex + 1, GetFileName(), shapeName);
    if (!keepFeeds && calc.optFeedMode == 1) {
        if (teeth < 1 || spindle < 1) Say(report, kWarning, kNoTeethText);
        if (keptPieces > 0) Say(report, kWarning, FormatText(kFeedsKeptText, {keptPieces}));
    }

    // Shared end of the failed outcomes. The file is removed when the program cannot be optimised
    // or the writer returns -3, but left alone after other write failures.
    auto finishFailed = [&](bool removeFile, const std::string& path) {
        if (removeFile) RemoveFile(path);
        if (report) ReportErrors(stepIndex, *report);
        if (env.clearOptimized) env.clearOptimized();
        return static_cast<int>(kOptimizeFailed);
    };

    int result = kOptimizeWritten;
    const bool cycleRewrite = flags.cycleUsed != 0 && calc.cycleMode == 1;
    const bool rewrite = calc.aircutMode != 0 || calc.autoClearMode != 0 || calc.optFeedMode != 0;
    if (!cycleRewrite && !rewrite) {
        if (env.optNcAll != 0) {
            const std::string copy = MakeOutputName(kOutputOptimized, env.naming, report);
            const std::optional<std::string> bytes = vq::ReadWholeFile(FilePath());
            if (!copy.empty() && (!bytes || !vq::WriteFileAtomically(copy, *bytes))) {
                Say(report, kRed, kNcNotSavedText);
                if (report && bytes) report->NoteUnwritten(copy);
            }
        }
        if (report) ReportErrors(stepIndex, *report);
        if (env.clearOptimized) env.clearOptimized();
        result = kOptimizeUnchanged;
    } else {
        const std::string path = MakeOutputName(kOutputOptimized, env.naming, report);
        if (flags.allAir != 0 && (calc.autoClearMode == 0 || env.aircutNc == 0)) {
            Say(report, kRed, kNotOptimisableText);
            Say(report, kRed, std::string("    ") + std::string(kNotOptimisableHintText));
            result = finishFailed(true, path);
        } else {
            Say(report, kPlain, std::string(kOptimizedNcText) + path + "\n");
            // Stays -2 when the name was refused, which leads to the not-saved text below; the
            // test for an empty path there keeps a nameless file out of NoteUnwritten.
            int written = -2;
            if (!path.empty()) {
                written = cycleRewrite ? WriteCycleRewrite(path, env.write, env.earlier, report)
                                       : WriteOptimized(path, env.write, report, start, routes);
            }
            if (written == -3) {
                Say(report, kRed, kNoClearanceText);
                result = finishFailed(true, path);
            } else if (written < 0) {
                Say(report, kRed, kNcNotSavedText);
                if (report && written == kWriteFailed && !path.empty()) report->NoteUnwritten(path);
                result = finishFailed(false, path);
            } else {
                if (flags.allAir != 0 && (calc.aircutMode == 1 || calc.optFeedMode == 1)) {
                    Say(report, kMagenta, kCutsNothingText);
                    result = kOptimizeWrittenNote;
                }
                // The load report comes from the blocks, which a batch run gives back before the
                // written program is loaded; the error report says everything in its own order
                // all the same. The writer reported the errors of the blocks it wrote; the
                // canned-cycle rewrite copies lines, reports none, and keeps its blocks.
                const std::optional<std::string> csvUnwritten = WriteLoadReport(*this, env);
                if (env.releaseWritten && flags.cycleUsed == 0) ReleaseBlocks();
                const KvNCData* loaded = env.loadOptimized ? env.loadOptimized(path) : nullptr;
                // An arc that ends on its own start is read as a full circle, so a larger count
                // after loading shows that arcs changed in writing: 2 before and 3 after make the
                // result a failure. The written file stays.
                if (loaded && loaded->fullCircleCount > fullCircleCount) {
                    Say(report, kRed,
                        FormatText(kBadArcsText, {fullCircleCount, loaded->fullCircleCount}));
                    result = kOptimizeFailed;
                }
                if (csvUnwritten) {
                    // Made again to say here why a name was refused.
                    if (csvUnwritten->empty()) GetCsvName(env.naming, report);
                    Say(report, kRed, kCsvNotSavedText);
                    if (report && !csvUnwritten->empty()) report->NoteUnwritten(*csvUnwritten);
                    // Only a plain success is lowered to a note; a failure from the arc check
                    // remains one.
                    if (result == kOptimizeWritten) result = kOptimizeWrittenNote;
                }
                if (report && cycleRewrite) ReportErrors(stepIndex, *report);
            }
        }
    }

    DrawError(env.gl, env.overLoad);
    if (calc.calcToolLen != 0) {
        const double depth = sim.largestHolderDepth;
        if (depth < -999990.0 || depth + toolLength > 1000000.0) {
            Say(report, kRed, kNoStickOutText);
        } else {
            if (env.noToolBody) flags.toolBody = 0;
            // A depth of -30 and a tool length of 80 give 50.1; with a tool body workPitchX is
            // added, and a negative result becomes 0.
            double m = depth + toolLength + 0.1;
            if (flags.toolBody != 0) m += env.workPitchX;
            m = std::max(m, 0.0);
            if (sim.neckResult > 0) {
                Say(report, kBlue, FormatText(kStickOutNeckText, {m, sim.neckResult + 0.1}));
            } else {
                Say(report, kBlue, FormatText(kStickOutText, {m}));
            }
        }
    }
    return result;
}

// One forward walk that carries three values: previousFeed, handed to AssignFeeds (-1 for none);
// remembered, the feed for blocks that do not move; and approach, which is 1 from a downward Z
// move on and, with addApproach set, until SetOptFeedForward returns false. An upward Z move
// reaches back over earlier blocks, which by then have their own feeds.
void KvNCData::AssignProgramFeeds(double riseRatio, const KvFeedSettings& settings,
                                  int& keptPieces) {
    const int approachFeed = calc.aircutAppFeed.value;
    int previousFeed = -1;
    int remembered = -1;
    int approach = 0;
    for (int i = 0; i < blockCount; ++i) {
        KvNCBlock& block = blocks[static_cast<std::size_t>(i)];
        const int moveClass = block.moveClass;
        if (IsCuttingMotion(block.motion) && calc.optFeedMode == 1) {
            AssignFeeds(block, previousFeed, riseRatio, settings, keptPieces);
            if (moveClass == KvNCBlock::kClassZDownRapid ||
                moveClass == KvNCBlock::kClassZDownFeed) {
                approach = 1;
            } else if (approach == 1 && calc.addApproach != 0) {
                approach = block.SetOptFeedForward(approachFeed) ? 1 : 0;
            } else if (approach != 1) {
                approach = 0;
            }
            previousFeed = block.optFeed;
            remembered = block.optFeed;
        } else if ((block.length >= 1e-5 && block.motion != kMotionNone) || calc.optFeedMode != 1) {
            // A real move that does not cut breaks the chain, so the next cut starts without a
            // previous feed; a block without motion or shorter than 1e-5 keeps it.
            previousFeed = -1;
            remembered = -1;
        } else if (remembered > 1) {
            block.optFeed = remembered;
        }
        if ((moveClass == KvNCBlock::kClassZUpRapid || moveClass == KvNCBlock::kClassZUpFeed) &&
            calc.addApproach != 0) {
            for (int j = i - 1; j >= 0; --j) {
                if (!blocks[static_cast<std::size_t>(j)].SetOptFeedBackward(approachFeed)) break;
            }
        }
    }
}
