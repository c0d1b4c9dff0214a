// Feed optimisation of a simulated program: thin depth layers merged, the removed volumes
// smoothed along the path, every cutting piece given the feed at which each tooth removes the
// target volume, then the optimised program and its load report written and the outcome told in
// the error report.

#include "nc/optimise/KvNCOptimize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "foundation/KvAtcTable.h"
#include "foundation/KvMsgFormat.h"
#include "nc/optimise/KvFeedStage.h"
#include "nc/optimise/KvNCWrite.h"
#include "nc/program/KvNCData.h"
#include "nc/reports/KvErrorFile.h"
#include "nc/reports/KvNCReports.h"
#include "platform/FileIo.h"

namespace {

// Pieces looked at ahead of the one smoothed, and pieces kept behind it.
constexpr int kSmoothAhead = 20;
constexpr int kSmoothWindow = 2 * kSmoothAhead;
// A gap ended by a rapid move is never bridged.
constexpr double kRapidGap = 1000000.0;
// Colours of OptimizeProgram's lines in the error report.
constexpr int kPlain = 0;
constexpr int kBlue = 1;
constexpr int kRed = 2;
constexpr int kMagenta = 3;
constexpr int kWarning = 6;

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

// An output the run could not write, as a run without a window names it: its path, or, when no
// name could be made for it (one that would overwrite its program), what it is and whose.
std::string MissingOutput(const std::string& path, const char* what, const KvNCData& program) {
    return path.empty() ? std::string("the ") + what + " of " + program.FilePath() : path;
}

// The CSV load report when CREATE-CSV asks for one. Its name when it was asked for and not
// written (empty when the name itself was refused), otherwise nothing.
std::optional<std::string> WriteLoadReport(const KvNCData& program, const KvOptimizeEnv& env) {
    if (env.createCsv == 0) return std::nullopt;
    const std::string csv = GetCsvName(program, env.naming, nullptr);
    if (!csv.empty() && WriteCsvReport(program, csv, env.rapidFeed) == 1) return std::nullopt;
    return csv;
}

}  // namespace

namespace {

// Up to list.size() pieces after (block, piece) of consecutive valid blocks of motionCode 1..3;
// (block, piece) becomes the last one taken. Returns how many.
int GatherFeedPieces(KvNCData& program, int& block, int& piece, std::span<KvSubSegment*> list,
                     bool skipLeading) {
    int taken = 0;
    int b = block;
    int p = piece;
    while (taken < static_cast<int>(list.size())) {
        if (b >= 0 && b < program.blockCount &&
            p < program.blocks[static_cast<std::size_t>(b)].SegCount()) {
            ++p;
        } else {
            ++b;
            p = 0;
            if (b >= program.blockCount) break;
            const KvNCBlock& next = program.blocks[static_cast<std::size_t>(b)];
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
            &program.blocks[static_cast<std::size_t>(b)].GetSegment(p);
        block = b;
        piece = p;
    }
    return taken;
}

void SmoothPiece(std::span<KvSubSegment* const> ahead, std::span<KvSubSegment* const> trail,
                 double area, double maxLength) {
    if (ahead.empty() || ahead[0] == nullptr) return;
    KvSubSegment& q = *ahead[0];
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

}  // namespace

void SmoothVolumes(KvNCData& program, double area, double maxLength) {
    std::array<KvSubSegment*, kSmoothWindow> window{};
    std::array<KvSubSegment*, kSmoothAhead> trail{};
    int trailCount = 0;
    int block = -1;
    int piece = 0;
    // A new run: nothing behind it counts, since a move that does not cut lies between.
    auto refill = [&] {
        window.fill(nullptr);
        trailCount = 0;
        GatherFeedPieces(program, block, piece, window, true);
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
        if (window[kSmoothAhead - 1] != nullptr) {
            GatherFeedPieces(program, block, piece, std::span(window).subspan(kSmoothAhead), false);
        } else if (window[0] == nullptr) {
            refill();
        }
    }
}

namespace {

// Layer passes: the end of the run of pieces with layers from the position and its largest count
// (false when the run reaches the end of the program); the length of the layer-free gap from the
// position (1000000 when a rapid comes first; false when the program ends).
bool FindLayerRun(const KvNCData& program, int block, int piece, int& endBlock, int& endPiece,
                  int& largest) {
    largest = 0;
    int b = block;
    int p = piece;
    while (true) {
        const KvSubSegment& s = program.blocks[static_cast<std::size_t>(b)].GetSegment(p);
        if (s.layerCount == 0) return true;
        largest = std::max<int>(largest, s.layerCount);
        endBlock = b;
        endPiece = p;
        if (!program.StepForward(b, p)) return false;
    }
}

bool MeasureLayerGap(const KvNCData& program, int block, int piece, int& endBlock, int& endPiece,
                     double& length) {
    length = 0.0;
    int b = block;
    int p = piece;
    while (true) {
        const KvSubSegment& s = program.blocks[static_cast<std::size_t>(b)].GetSegment(p);
        endBlock = b;
        endPiece = p;
        if (s.layerCount != 0) return true;
        if (s.motion == kMotionRapid) {
            length = kRapidGap;
            return true;
        }
        length += s.length;
        if (!program.StepForward(b, p)) {
            length = 0.0;
            return false;
        }
    }
}

void SetLayerCount(KvNCData& program, int firstBlock, int lastBlock, int count) {
    for (int b = std::max(firstBlock, 0); b <= lastBlock && b < program.blockCount; ++b) {
        KvNCBlock& block = program.blocks[static_cast<std::size_t>(b)];
        for (int k = 0; k < block.PieceCount(); ++k) block.GetSegment(k).layerCount = count;
    }
}

}  // namespace

void MergeSmallLayers(KvNCData& program, double ratio) {
    int firstBlock = 0;
    while (firstBlock < program.blockCount &&
           !program.blocks[static_cast<std::size_t>(firstBlock)].valid) {
        ++firstBlock;
    }
    if (firstBlock >= program.blockCount) return;
    for (KvNCBlock& block : program.UsedBlocks()) {
        for (int k = 0; k < block.PieceCount(); ++k) {
            KvSubSegment& s = block.GetSegment(k);
            const double threshold = ratio * program.toolDiameter * s.length;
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
        const KvSubSegment& s = program.blocks[static_cast<std::size_t>(b)].GetSegment(p);
        if (s.layerCount == 0 && previousHas) {
            int endBlock = b;
            int endPiece = p;
            double length = 0.0;
            if (MeasureLayerGap(program, b, p, endBlock, endPiece, length) &&
                length < program.calc.minAircut) {
                int lastBlock = endBlock;
                int lastPiece = endPiece;
                program.StepBack(lastBlock, lastPiece);
                SetLayerCount(program, b, lastBlock, previousCount);
                b = endBlock;
                p = endPiece;
                previousHas = false;
                continue;
            }
        }
        previousHas = s.layerCount != 0;
        previousCount = s.layerCount;
        more = program.StepForward(b, p);
    }
    // Every piece of a run of pieces with layers takes the run's largest count.
    b = firstBlock;
    p = 0;
    more = true;
    while (more) {
        if (program.blocks[static_cast<std::size_t>(b)].GetSegment(p).layerCount != 0) {
            int endBlock = b;
            int endPiece = p;
            int largest = 0;
            if (!FindLayerRun(program, b, p, endBlock, endPiece, largest)) break;
            SetLayerCount(program, b, endBlock, largest);
            b = endBlock;
            p = endPiece;
        }
        more = program.StepForward(b, p);
    }
}

bool CompRadiusChanged(const KvNCData& program, const KvAtcTable& atc) {
    if (!program.flags.compensationUsed) return false;
    const int index = program.dNumber > 0 ? program.dNumber - 1 : program.toolNo - 1;
    return std::fabs(atc.GetRadiusOffset(index, program.toolDiameter) - program.compRadius) > 0.001;
}

int OptimizeProgram(KvNCData& program, KvErrorFile* report, int stepIndex,
                    const KvCoordPoint& start, const KvOptimizeEnv& env,
                    std::vector<KvNCRoute>* routes, bool keepFeeds) {
    if (program.calc.addPath != 0) MergeSmallLayers(program, 0.01);
    if (program.autoTarget != 0) AutoTargetVolume(program);
    const double riseRatio = env.feeds.feedAcc / 100 + 1;
    if (program.calc.optFeedMode == 1 && env.feeds.smoothArea > 1e-4 &&
        env.feeds.smoothLen > 1e-4) {
        SmoothVolumes(program, env.feeds.smoothArea, env.feeds.smoothLen);
    }
    int keptPieces = 0;
    if (!keepFeeds) AssignProgramFeeds(program, riseRatio, env.feeds, keptPieces);
    if (env.feeds.blockFeed != 0) {
        for (KvNCBlock& block : program.UsedBlocks()) {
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
        shapeName = MakeOutputName(program, env.errorType != 0 ? kOutputErrorIges : kOutputErrorNc,
                                   env.naming, report);
    }
    if (report) report->BeginNcSection(stepIndex + 1, program.GetFileName(), shapeName);
    if (!keepFeeds && program.calc.optFeedMode == 1) {
        if (program.teeth < 1 || program.spindle < 1) Say(report, kWarning, kNoTeethText);
        if (keptPieces > 0) Say(report, kWarning, FormatText(kFeedsKeptText, {keptPieces}));
    }

    if (!program.HasMoves()) {
        // Nothing was simulated: saying only that it cuts nothing would pass it as checked.
        Say(report, kWarning, kNoMovesText);
        if (report) ReportErrors(program, stepIndex, *report);
        if (env.clearOptimized) env.clearOptimized();
        return kOptimizeUnchanged;
    }

    auto finishFailed = [&](bool removeFile, const std::string& path) {
        if (removeFile) RemoveFile(path);
        if (report) ReportErrors(program, stepIndex, *report);
        if (env.clearOptimized) env.clearOptimized();
        return static_cast<int>(kOptimizeFailed);
    };

    int result = kOptimizeWritten;
    const bool cycleRewrite = program.flags.cycleUsed != 0 && program.calc.cycleMode == 1;
    const bool rewrite = program.calc.aircutMode != 0 || program.calc.autoClearMode != 0 ||
                         program.calc.optFeedMode != 0;
    if (!cycleRewrite && !rewrite) {
        if (env.optNcAll != 0) {
            const std::string copy = MakeOutputName(program, kOutputOptimized, env.naming, report);
            const std::optional<std::string> bytes = vq::ReadWholeFile(program.FilePath());
            if (copy.empty() || !bytes || !vq::WriteFileAtomically(copy, *bytes)) {
                Say(report, kRed, kNcNotSavedText);
                if (report)
                    report->NoteUnwritten(MissingOutput(copy, "optimised program", program));
            }
        }
        if (report) ReportErrors(program, stepIndex, *report);
        if (env.clearOptimized) env.clearOptimized();
        result = kOptimizeUnchanged;
    } else {
        const std::string path = MakeOutputName(program, kOutputOptimized, env.naming, report);
        if (program.flags.allAir != 0 && (program.calc.autoClearMode == 0 || env.aircutNc == 0)) {
            Say(report, kRed, kNotOptimisableText);
            Say(report, kRed, std::string("    ") + std::string(kNotOptimisableHintText));
            result = finishFailed(true, path);
        } else {
            Say(report, kPlain, std::string(kOptimizedNcText) + path + "\n");
            int written = -2;
            if (!path.empty()) {
                written = cycleRewrite
                              ? WriteCycleRewrite(program, path, env.write, env.earlier, report)
                              : WriteOptimized(program, path, env.write, report, start, routes);
            }
            if (written == -3) {
                Say(report, kRed, kNoClearanceText);
                result = finishFailed(true, path);
            } else if (written < 0) {
                Say(report, kRed, kNcNotSavedText);
                if (report)
                    report->NoteUnwritten(MissingOutput(path, "optimised program", program));
                result = finishFailed(false, path);
            } else {
                if (program.flags.allAir != 0 &&
                    (program.calc.aircutMode == 1 || program.calc.optFeedMode == 1)) {
                    Say(report, kMagenta, kCutsNothingText);
                    result = kOptimizeWrittenNote;
                }
                // The load report comes from the blocks, which a batch run gives back before the
                // written program is loaded; the error report says everything in its own order
                // all the same. The writer reported the errors of the blocks it wrote; the
                // canned-cycle rewrite copies lines, reports none, and keeps its blocks.
                // Written aside, the report only reads the blocks while the loader reads the
                // file and fills the optimised slot; the blocks are given back once it is done.
                std::optional<std::string> csvUnwritten;
                std::exception_ptr csvError;
                std::jthread csvAside;
                if (env.loadReportAside && env.loadOptimized && env.createCsv != 0) {
                    try {
                        csvAside = std::jthread([&] {
                            try {
                                csvUnwritten = WriteLoadReport(program, env);
                            } catch (...) {
                                csvError = std::current_exception();
                            }
                        });
                    } catch (const std::system_error&) {
                        csvUnwritten = WriteLoadReport(program, env);  // no thread to be had
                    }
                } else {
                    csvUnwritten = WriteLoadReport(program, env);
                }
                const bool release = env.releaseWritten && program.flags.cycleUsed == 0;
                if (release && !csvAside.joinable()) program.ReleaseBlocks();
                const KvNCData* loaded = env.loadOptimized ? env.loadOptimized(path) : nullptr;
                if (csvAside.joinable()) {
                    csvAside.join();
                    if (csvError) std::rethrow_exception(csvError);
                    if (release) program.ReleaseBlocks();
                }
                if (loaded && loaded->fullCircleCount > program.fullCircleCount) {
                    Say(report, kRed,
                        FormatText(kBadArcsText,
                                   {program.fullCircleCount, loaded->fullCircleCount}));
                    result = kOptimizeFailed;
                }
                if (csvUnwritten) {
                    // Made again to say here why a name was refused.
                    if (csvUnwritten->empty()) GetCsvName(program, env.naming, report);
                    Say(report, kRed, kCsvNotSavedText);
                    if (report) {
                        report->NoteUnwritten(MissingOutput(*csvUnwritten, "load report", program));
                    }
                    if (result == kOptimizeWritten) result = kOptimizeWrittenNote;
                }
                if (report && cycleRewrite) ReportErrors(program, stepIndex, *report);
            }
        }
    }

    program.DrawError(env.gl, env.overLoad);
    if (program.calc.calcToolLen != 0) {
        const double depth = program.sim.largestHolderDepth;
        if (depth < -999990.0 || depth + program.toolLength > 1000000.0) {
            Say(report, kRed, kNoStickOutText);
        } else {
            if (env.noToolBody) program.flags.toolBody = 0;
            double m = depth + program.toolLength + 0.1;
            if (program.flags.toolBody != 0) m += env.workPitchX;
            m = std::max(m, 0.0);
            if (program.sim.neckResult > 0) {
                Say(report, kBlue,
                    FormatText(kStickOutNeckText, {m, program.sim.neckResult + 0.1}));
            } else {
                Say(report, kBlue, FormatText(kStickOutText, {m}));
            }
        }
    }
    return result;
}

void AssignProgramFeeds(KvNCData& program, double riseRatio, const KvFeedSettings& settings,
                        int& keptPieces) {
    const int approachFeed = program.calc.aircutAppFeed.value;
    int previousFeed = -1;
    int remembered = -1;
    int approach = 0;
    for (int i = 0; i < program.blockCount; ++i) {
        KvNCBlock& block = program.blocks[static_cast<std::size_t>(i)];
        const int moveClass = block.moveClass;
        if (IsCuttingMotion(block.motion) && program.calc.optFeedMode == 1) {
            AssignFeeds(program, block, previousFeed, riseRatio, settings, keptPieces);
            if (moveClass == KvNCBlock::kClassZDownRapid ||
                moveClass == KvNCBlock::kClassZDownFeed) {
                approach = 1;
            } else if (approach == 1 && program.calc.addApproach != 0) {
                approach = block.SetOptFeedForward(approachFeed) ? 1 : 0;
            } else if (approach != 1) {
                approach = 0;
            }
            previousFeed = block.optFeed;
            remembered = block.optFeed;
        } else if ((block.length >= 1e-5 && block.motion != kMotionNone) ||
                   program.calc.optFeedMode != 1) {
            previousFeed = -1;
            remembered = -1;
        } else if (remembered > 1) {
            block.optFeed = remembered;
        }
        if ((moveClass == KvNCBlock::kClassZUpRapid || moveClass == KvNCBlock::kClassZUpFeed) &&
            program.calc.addApproach != 0) {
            for (int j = i - 1; j >= 0; --j) {
                if (!program.blocks[static_cast<std::size_t>(j)].SetOptFeedBackward(approachFeed))
                    break;
            }
        }
    }
}
