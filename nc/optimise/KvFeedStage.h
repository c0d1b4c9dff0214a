#pragma once

// The feeds of a step's optimisation: the tool and factors it works with, and the feed pass that
// gives every piece the feed that removes the target volume per tooth. Each takes the program
// whose pieces it reads and sets.

#include <span>

class KvAtcTable;
class KvNCBlock;
class KvNCData;
class KvToolRecord;
struct KvFeedSettings;
struct KvSubSegment;

// Takes S (when the tool sets one and spinSet or the program has none), teeth, target volume,
// stick-out and the automatic-target flag from the tool; calcMode 0 switches the optimisations
// off.
void SetupTool(KvNCData& program, const KvToolRecord& tool, int calcMode, int spinSet);
// Factors below 0.001 or above 100 become 1, in the caller's array too.
void SetFeedFactors(KvNCData& program, std::span<float, 6> factors);
void SetFeedFactorsD(KvNCData& program, std::span<double, 6> factors);
// The step's feed limits from the base feed; 0 when percentages give none.
int SetupFeedLimits(KvNCData& program);
// The target volume that runs the average piece at the middle of the feed limits.
void AutoTargetVolume(KvNCData& program);

// The feed that removes the target volume per tooth from the piece with the volume, within the
// limits and at most riseRatio above previousFeed (when that is above 1). 0 when the volume or
// the tool gives no finite feed.
int CalcFeed(const KvNCData& program, const KvSubSegment& piece, double volume, double factor,
             int previousFeed, double riseRatio);
// Sets optFeed (and the layer feeds) of every piece of the block; previousFeed carries from
// piece to piece (-1: none). False when the program has no teeth or S. keptPieces counts the
// pieces that kept their programmed feed because none could be computed.
bool AssignFeeds(KvNCData& program, KvNCBlock& block, int& previousFeed, double riseRatio,
                 const KvFeedSettings& settings, int& keptPieces);
// The feeds of every block in order (the feed pass of OptimizeProgram).
void AssignProgramFeeds(KvNCData& program, double riseRatio, const KvFeedSettings& settings,
                        int& keptPieces);
// optFeed = feed x factor on every piece; S notes take the spindle factor.
void ApplyConstantFeed(KvNCData& program, double factor);

// Merges depth layers thinner than ratio x diameter x length into the layer below, then evens
// the layer counts over short gaps and along runs.
void MergeSmallLayers(KvNCData& program, double ratio);
// Averages calcVolume over SMOOTH-AREA along the runs of cutting moves.
void SmoothVolumes(KvNCData& program, double area, double maxLength);

// True when the machine's radius offset for the program's D number no longer matches the one it
// was interpreted with.
bool CompRadiusChanged(const KvNCData& program, const KvAtcTable& atc);
