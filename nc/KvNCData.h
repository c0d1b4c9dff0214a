#pragma once

// One NC program in memory: its text, one record per line (KvNCBlock), what the interpreter
// leaves behind, the step's own calculation parameter block, its display lists and the results
// of simulation and optimisation. The project owns one per slot (0..299 as loaded, 300..599
// optimised); a slot is in use while its program is valid (KvBase::SetValid).
//
// The program owns its text buffer and its blocks; each block's text points into the buffer.
// The object itself is the display list of the cutting moves; rapid moves and error symbols
// have lists of their own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/KvBase.h"
#include "foundation/KvCalcSetData.h"
#include "geometry/KvCoordValue.h"
#include "nc/KvNCBlock.h"
#include "nc/KvNCLimits.h"
#include "nc/KvNCViewData.h"
#include "nc/KvPieceArena.h"
#include "nc/KvSimRecord.h"
#include "platform/LargeAllocator.h"

// Per-program flags, each 0 or 1.
struct KvNCProgramFlags {
    std::uint8_t incrementalFeed = 0;   // G91 with G01 seen
    std::uint8_t compensationUsed = 0;  // G41/G42
    std::uint8_t rotationUsed = 0;      // G68/G69
    std::uint8_t cycleUsed = 0;         // canned cycles or G60
    std::uint8_t allAir = 0;            // the simulation cut nothing
    std::uint8_t simulated = 0;
    std::uint8_t toolBody = 0;          // the tool carries an extra body
    std::uint8_t doneAsSubProgram = 0;  // simulated through a call in this run
    std::uint8_t active = 1;            // the step takes part in the calculation run
    std::uint8_t read = 0;              // text and blocks were loaded
    // An optimised program whose check by the calculation run failed: not to be used.
    std::uint8_t faulty = 0;
    // The step cannot be calculated (a stage the schedule leaves out): no selection switches it
    // on.
    std::uint8_t excluded = 0;
    // The program was refused whole or in part (a file past the limits or without NC data, a
    // program past its piece limit; reported): a calculation run refuses to go on with it.
    std::uint8_t refused = 0;
};

class KvErrorFile;
class KvGLCalls;
struct KvNCRunEnv;
class KvTextFile;
struct KvNCRoute;
struct KvPiecePos;
struct KvSimSettings;
struct KvNCWriteSettings;
struct KvOutputNaming;
class KvToolAssembly;
class KvToolRecord;
class KvAtcTable;
struct KvFeedSettings;
struct KvOptimizeEnv;
class KvZmap2;
struct KvSimEnv;
class KvSimScript;
struct KvNCReportColumns;
struct KvNCReportStep;
struct KvMatrix4;
class KvNCData;

// One sub-program found in a loaded program: its "O" line and the "M99" line that ends it.
struct KvSubprogramEntry {
    const KvNCData* program = nullptr;
    int number = 0;     // the O number
    int firstLine = 0;  // index of the line after the "O" line
    int m99Line = -1;   // index of the "M99" line, -1 when none
};

// What an arc hands to the cutter compensation of its neighbours, in the plane's first and
// second coordinates: the unit tangents at its start and end (in the direction of travel) and
// its centre.
struct KvArcGeometry {
    std::array<double, 2> startTangent{};
    std::array<double, 2> endTangent{};
    std::array<double, 2> centre{};
};

class KvNCData : public KvBase {
public:
    // An empty program of the slot with the settings' default calculation block, which
    // ClearProgram copies again when asked and which must outlive the program. It reserves no
    // blocks: a project holds 600 programs from start-up, and only those loaded take room for
    // their lines. The run state is not touched: the caller that loads programs clears the work
    // offset.
    KvNCData(int slot, const KvCalcSetData& calcDefaults);
    ~KvNCData() override = default;

    // Empties the program: no blocks, no tool or holder names, flags 0 but active, start point
    // and display origin 0; the source file stays. With copyDefaults the default calculation
    // block given at construction replaces the program's. Ends with Clear() (the display data).
    void ClearProgram(bool copyDefaults);
    // Makes the text buffer hold at least n bytes. A buffer that grows loses its content, and
    // the blocks' text pointers into it are dropped with it. False (nothing changed) when the
    // memory cannot be had.
    bool GrowText(std::size_t n);
    // Makes room for at least n blocks, keeping those there. False (nothing changed) when the
    // memory cannot be had or n is negative.
    bool ReserveBlocks(int n);
    // Every block without sub-segments, and the piece arena empty.
    void ReleasePieces();
    // The piece arena's unused room given back once the pieces are made.
    void TrimPieces();
    // Gives back the blocks, their pieces and the text of a program nothing will read again
    // (a batch run's step once its outputs are written), keeping what the project report
    // counts of them (ReportedBlockCount, ReportedErrorBlocks).
    void ReleaseBlocks();
    // The lines and the blocks with any error flag, also after ReleaseBlocks.
    int ReportedBlockCount() const { return released_ ? released_->blocks : blockCount; }
    int ReportedErrorBlocks();

    // The start point, quantised; with store the millimetre values also go into TOOL-INIT-SX,
    // -SY and -SZ of the calculation block.
    void SetStartCoord(const KvCoordPoint& point, bool store);
    void SetStartPosition(double x, double y, double z, bool store);

    // Interpretation (KvNCInterpreter.cpp): turns the loaded lines into moves with their modal
    // state. firstSlotArg replaces firstSlot unless it is kKeepFirstSlot; toolComments enables
    // the " DIA=" comments of instruction-sheet programs. 1 when the program was interpreted,
    // 0 when it stopped on a macro line, on a refused sub-program call or at the block that took
    // the program past limits.maxPieces (the blocks before it keep their moves; the last also
    // sets the refused flag), -1 when memory ran out (no block keeps a move and the program is
    // not valid). Stops and memory failures
    // are reported through the message service.
    // The machine, settings, project and run state come from env.
    static constexpr int kKeepFirstSlot = -2;
    int Interpret(const KvNCRunEnv& env, int slotArg, int firstSlotArg, double toolDiameter,
                  int toolComments);

    // The number after an address letter, by the machine's DECIMAL-TYPE (KvNCNumber.h); 1 when
    // the text is a number, 0 otherwise (out 0).
    static int ParseDouble(const KvNCRunEnv& env, std::string_view text, double& out);
    static int ParseFloat(const KvNCRunEnv& env, std::string_view text, float& out);

    // Arcs (KvNCArc.cpp). Start and end are X, Y, Z in mm; the plane is 17, 18 or 19; the
    // offset is the signed cutter compensation of the arc (+ widens the circle). The block
    // receives the chords. ArcByRadius: 1, -1 (radius error), -2 (compensation larger than the
    // radius). ArcByCentre: the same, the centre being start + (i, j, k).
    int ArcByRadius(KvNCBlock& block, int motion, int plane, int axisWords,
                    const KvCoordOffset& start, const KvCoordOffset& end, double radius,
                    double offset, KvArcGeometry& geometry, int feed);
    int ArcByCentre(KvNCBlock& block, int motion, int plane, const KvCoordOffset& start,
                    const KvCoordOffset& end, const KvCoordOffset& ijk, double offset,
                    KvArcGeometry& geometry, int feed);
    // The arc around the centre as chords of at most 0.01 mm error on the circle of radius +
    // offset, but no more than limits.maxMovePieces of them; the third axis moves evenly (a
    // helix). Start, end and centre are in the plane's coordinates (first, second, third).
    // Returns 1.
    int ArcToChords(KvNCBlock& block, int motion, const std::array<double, 3>& start,
                    const std::array<double, 3>& end, const std::array<double, 2>& centre,
                    double radius, double offset, int feed, int plane);

    // Loading (KvNCLoader.cpp). LoadFile reads the NC file (a line ending in "~" is joined with
    // the next one, empty lines are dropped) into the text buffer and the blocks, growing the
    // blocks as needed, and interprets it: the interpreter's result, -1 when memory fails
    // (reported; while reading nothing changed, while interpreting see Interpret), -2 when the
    // file cannot be read, -3 when it is refused (reported): past limits.maxFileBytes or
    // limits.maxLines, or without a line that is not blank. Nothing changed on -2, nor on -3
    // but the refused flag.
    int LoadFile(const KvNCRunEnv& env, const std::string& fileName, int slotArg, int firstSlotArg,
                 double toolDiameter, int toolComments);
    // LoadFile of the stored file name with the stored first slot and tool diameter.
    int Reload(const KvNCRunEnv& env, int slotArg);
    // The lines only, without joins, dialect detection or interpretation: 1, -1 (empty file,
    // memory or past the limits, the latter two reported), -2 (cannot be read).
    int LoadText(const std::string& fileName);
    // A 2-D plot command file (MG, MO, DR, CI) as G-code lines, then interpreted with first
    // slot -1 and a 10 mm tool: as LoadFile, -1 also for an empty file (not reported)
    // (KvNCPlotFile.cpp).
    int LoadPlotFile(const KvNCRunEnv& env, int slotArg, const std::string& fileName);
    // True when the name ends in "scr" or "SCR" (a work script).
    static bool IsScriptFile(std::string_view name);

    // Sub-programs (KvNCMerger.cpp). Appends one entry per "O" line of this program (up to
    // limit entries in all) and returns the new count.
    int ListSubprograms(int limit, std::vector<KvSubprogramEntry>& entries) const;
    // Appends the lines firstLine .. endLine - 1 (0: to the end) to out, each followed by "\n",
    // with "M98P<n>" lines replaced by the listed program n (nested up to depth 10) and
    // stopping after a line that begins with M02, M30 or M99 (followed by a "%" line). Returns
    // the number of lines appended, or -1 as soon as out holds more than maxBytes (sub-programs
    // that call each other several times grow the text exponentially with the depth).
    int WriteMergedProgram(std::string& out, int firstLine, int endLine,
                           std::span<const KvSubprogramEntry> entries, int depth,
                           std::size_t maxBytes) const;

    // Feeds (KvNCFeeds.cpp). Up to n groups of programmed cutting feeds (within 50 of each
    // other) with their lengths, longest first; sets baseFeed and baseIndex. 1, or 0 when the
    // program has no cutting feed.
    int CollectFeeds(int n, std::span<int> feeds, std::span<double> lengths, int& baseIndex);
    // Feed optimisation (KvNCFeeds.cpp, KvNCOptimize.cpp). SetupTool takes S (when the tool
    // sets one and spinSet or the program has none), teeth, target volume, stick-out and the
    // automatic-target flag from the tool; calcMode 0 switches the optimisations off.
    void SetupTool(const KvToolRecord& tool, int calcMode, int spinSet);
    // Factors below 0.001 or above 100 become 1, in the caller's array too.
    void SetFeedFactors(std::span<float, 6> factors);
    void SetFeedFactorsD(std::span<double, 6> factors);
    // The step's feed limits from the base feed; 0 when percentages give none.
    int SetupFeedLimits();
    // The feed that removes the target volume per tooth from the piece with the volume, within
    // the limits and at most riseRatio above previousFeed (when that is above 1). 0 when the
    // volume or the tool gives no finite feed.
    int CalcFeed(const KvSubSegment& piece, double volume, double factor, int previousFeed,
                 double riseRatio) const;
    // Sets optFeed (and the layer feeds) of every piece of the block; previousFeed carries from
    // piece to piece (-1: none). False when the program has no teeth or S. keptPieces counts
    // the pieces that kept their programmed feed because none could be computed.
    bool AssignFeeds(KvNCBlock& block, int& previousFeed, double riseRatio,
                     const KvFeedSettings& settings, int& keptPieces);
    // optFeed = feed x factor on every piece; S notes take the spindle factor.
    void ApplyConstantFeed(double factor);
    // The target volume that runs the average piece at the middle of the feed limits.
    void AutoTargetVolume();
    // Merges depth layers thinner than ratio x diameter x length into the layer below, then
    // evens the layer counts over short gaps and along runs.
    void MergeSmallLayers(double ratio);
    // Averages calcVolume over SMOOTH-AREA along the runs of cutting moves.
    void SmoothVolumes(double area, double maxLength);
    // Up to list.size() pieces after (block, piece) of consecutive valid blocks of motionCode
    // 1..3; (block, piece) becomes the last one taken. Returns how many.
    int GatherFeedPieces(int& block, int& piece, std::span<KvSubSegment*> list, bool skipLeading);
    static void SmoothPiece(std::span<KvSubSegment* const> ahead,
                            std::span<KvSubSegment* const> trail, double area, double maxLength);
    // Layer passes: the end of the run of pieces with layers from the position and its largest
    // count (false when the run reaches the end of the program); the length of the layer-free
    // gap from the position (1000000 when a rapid comes first; false when the program ends).
    bool FindLayerRun(int block, int piece, int& endBlock, int& endPiece, int& largest) const;
    bool MeasureLayerGap(int block, int piece, int& endBlock, int& endPiece, double& length) const;
    void SetLayerCount(int firstBlock, int lastBlock, int count);
    // Recomputes the feeds, writes the optimised program and its load report and reports into
    // the error file (KvOptimizeResult). keepFeeds leaves the feeds ApplyConstantFeed set.
    int Optimize(KvErrorFile* errorFile, int stepIndex, const KvCoordPoint& start,
                 const KvOptimizeEnv& env, std::vector<KvNCRoute>* routes, bool keepFeeds);
    // The feeds of every block in order (the feed pass of Optimize).
    void AssignProgramFeeds(double riseRatio, const KvFeedSettings& settings, int& keptPieces);
    // True when the machine's radius offset for the program's D number no longer matches the
    // one it was interpreted with.
    bool CompRadiusChanged(const KvAtcTable& atc) const;
    // The CSV load report (KvNCLoadReport.cpp): 1 written; -2 when the file cannot be created
    // or written. Rapid pieces are reported at the machine's rapid feed.
    int WriteCsvReport(const std::string& path, int rapidFeed) const;
    // The second division of long G01 moves, after compensation has moved their ends. Returns
    // blockCount, or the first block left as it was because dividing it would take the program
    // past limits.maxPieces (the blocks before it are divided).
    int SubdivideMoves(double toolDiameterArg);

    // Display (KvNCViewData.cpp): the rapid and error lists follow the program's flags and
    // lists. NewDisplayList renews all three ids and returns the program's own.
    void SetVisible(int v) override;
    void SetValid(int v) override;
    int ToggleVisible() override;
    unsigned NewDisplayList() override;
    void Clear() override;
    // Compiles the rapid list and the program's own (cutting) list from the position, measures
    // the lengths and times into `view` and follows sub-program calls. The position is the start
    // on entry and where the last move ends on return. Returns 1.
    int CalcViewData(KvCoordPoint& position, const KvNCViewEnv& env);
    // Bit 0: the rapid list (valid as the program is); bit 1: the cutting list.
    void DrawPath(int flags);
    void DrawErrorList() { errorList.Draw(); }
    // Compiles the error list: the moves of blocks with error flags and, with OVER-LOAD (percent)
    // of 1 or more, the pieces whose programmed feed overloads the tool (KvNCErrorMarks.cpp).
    // The list is valid when it holds a mark. Returns 1.
    int DrawError(KvGLCalls* gl, double overLoad);
    // Picking (KvNCViewPick.cpp). Widens the box {min x, min y, min z, max x, max y, max z} by the
    // path box: 0 when the program is not valid or its path box is empty on an axis (the axes
    // before it are merged).
    int MergeBounds(std::array<double, 6>& box) const;
    // Marks the lists out of date when the position is more than 0.001 mm off their origin.
    void CompareStartPosition(const KvCoordPoint& position);
    // The index of the block whose piece lies nearest to the point in the plane of the view
    // turned by the rotation, -1 when none is nearer than pick.best.
    int PickSegment(const KvMatrix4& rotation, KvPathPick& pick);

    // Errors (KvNCErrorReport.cpp). Every block whose flags are left after the error mask (on
    // the holder-part bits) goes into the report; counts them. 1, or -1 when the report could
    // not be written.
    int ReportErrors(int stepIndex, KvErrorFile& errorFile);
    // The same for one block (from: where its move starts), counted when it has an error: 1
    // reported, 0 nothing to report, -1 the report could not be written. The optimised-NC
    // writer reports the blocks it writes this way, so a program's errors are reported once.
    int ReportBlock(int stepIndex, int index, const std::array<float, 3>& from,
                    KvErrorFile& errorFile);
    // The number of blocks with any flag of the mask, also kept as errorBlockCount.
    int CountErrorBlocks(std::uint32_t mask);

    // Air cuts (KvNCAirCut.cpp; positions and marks in KvNCAirCut.h). Ranges run from the
    // first position to the second, both included; an end piece at or past its block's
    // SegCount() means the block's own piece.
    // Evaluates the run from the first piece that cut nothing to the piece that ended it (end
    // piece -1: the run reaches the end of the program, endBlock its last simulated block): 1
    // when its middle was marked for deletion (marks: the start mark's and the deleted part's
    // last position), 0 when it stays as it is. Measures with the assembly on the work.
    int EvaluateAirCut(KvZmap2& work, KvToolAssembly& assembly, int startBlock, int startPiece,
                       int endBlock, int endPiece, const KvSimSettings& settings,
                       std::array<int, 4>& marks, KvErrorFile* errorFile);
    // Notes the raised height on the retract before the traverse, the traverse and the plunge
    // after it: 1, or 0 (no note) when one of them or the move before the retract is missing.
    int RaiseClearance(int blockIndex, double height);
    // Every piece of the range is kept as air (cut state 1, a small negative volume).
    void MarkIntervalCut(int startBlock, int startPiece, int endBlock, int endPiece);
    // The range's length; its volumes and cut states become 0 and the marks of an earlier
    // evaluation (when marks[0] >= 0 and marks[2] > 1) are removed, so that it joins the next.
    double SumIntervalLength(const std::array<int, 4>& marks, int startBlock, int startPiece,
                             int endBlock, int endPiece);
    // The range's length and the end points of its first and last piece; 0 when either piece
    // is not met.
    double SumLengthBetween(int startBlock, int startPiece, int endBlock, int endPiece,
                            KvCoordPoint& startPoint, KvCoordPoint& endPoint) const;
    // The piece before (after) the position; false, position unchanged, when there is none.
    bool StepBack(int& block, int& piece) const;
    bool StepForward(int& block, int& piece) const;
    // Steps of the evaluation.
    int KeepCompensatedEnds(KvPiecePos& start, KvPiecePos& end);
    void AdjustEnds(KvPiecePos& start, KvPiecePos& end) const;
    bool IsLevelRun(KvPiecePos start, KvPiecePos end) const;
    void ClearCutState(int startBlock, int startPiece, int endBlock, int endPiece);

    // Output files (KvNCOutputName.cpp, KvNCWriter*.cpp).
    // The name of the step's output file of the type (KvOutputType); empty, with a line in the
    // report when one is given, when that name is the program's own file or the file it was
    // split from (which the output would overwrite).
    std::string MakeOutputName(int type, const KvOutputNaming& naming, KvErrorFile* report) const;
    std::string GetCsvName(const KvOutputNaming& naming, KvErrorFile* report) const;
    // The name and extension of the file the program was split from, else the program's file.
    std::string GetDisplayName() const;
    // Writes the optimised program (CP932, CRLF) to the file, replacing it only when every
    // line and the close succeeded: 1; -2 when the file cannot be created or written; -3 when an
    // added pass meets a return height above 100000 (nothing is written). Routes, when given,
    // receive the air-cut routes and raised traverses.
    int WriteOptimized(const std::string& fileName, const KvNCWriteSettings& settings,
                       KvErrorFile* report, const KvCoordPoint& start,
                       std::vector<KvNCRoute>* routes);
    // Copies the step's optimised program (or, when the step changed nothing, its own file)
    // line by line to the open file: 1; 0 when the source cannot be read; -1 when a write
    // failed.
    int AppendOutput(KvTextFile& out, const KvOutputNaming& naming) const;
    // Writes the program with the R and Z levels of its canned cycles set from the work
    // (CYCLE-MODE): 1; 0 when CYCLE-REFZ asks for a reference step and none of the earlier
    // programs is one (reported); -2 when the file cannot be created or written. Earlier holds
    // the programs of the slots before this one.
    int WriteCycleRewrite(const std::string& fileName, const KvNCWriteSettings& settings,
                          std::span<const KvNCData* const> earlier, KvErrorFile* report) const;

    // Cutting simulation (KvNCSimulation*.cpp): cuts every move into the work with the step's
    // assembly, recording volumes, cut states and flags on the pieces; position is the tool's
    // on entry and after the last move. The OR of the blocks' flags, with SimFlag::kCancelled
    // when the user cancelled, or kSimCheckFailed when a check mode found too much material
    // (checkPositions then holds the offending move's start and end).
    int SimulateCutting(KvErrorFile* errorFile, const KvSimEnv& env, KvCoordPoint& position,
                        KvToolAssembly& assembly, KvZmap2& work, int stepIndex,
                        std::array<double, 6>& checkPositions);

    // Simulation services (KvNCSimServices.cpp). Before a run: PrepareSimulation clears the
    // results and notes of the last run and switches off what the program cannot take (1, or -1
    // when it cannot be calculated with added paths: G91 feeds, compensation, G60 or cycles);
    // SetProgressRange; MarkSmallAreas undoes the last run's rapid splits and marks the plunge
    // groups that fit SMALL-AREA-XY as cut (1). SetCheckMode switches the program to checking
    // its optimised version (1 check, 2 with the reduced tool); the rapid moves the source's run
    // reported (its sim.reportedRapids) are not counted against it again.
    int PrepareSimulation();
    void SetProgressRange(bool forOptimisation);
    int MarkSmallAreas();
    void SetCheckMode(int mode, std::vector<KvRapidMove> reportedBySource = {});
    // A work script's lines, each handed to the script runner in place of a simulation: the
    // number of lines run.
    int RunScript(KvSimScript& script, int stepIndex);
    // The blocks whose rapid plunge the last run split (at most KvSimRecord::kMaxTouchedBlocks
    // are listed; false when the list is full).
    void ClearTouchedBlocks();
    bool AddTouchedBlock(int index);
    // The highest rapid part of a listed split within |dx| + |dy| < 0.5 of (x, y), when above z;
    // else z.
    double GetHighestTouchedZ(double x, double y, double z) const;
    // The top height the simulation left on the first block within |dx| + |dy| < 0.02 of (x, y)
    // in a program with G60 or canned cycles; -1e6 when none.
    float FindReferenceZ(double x, double y) const;
    // The last programmed position (a program that is not a part of a split file, whose last
    // real move carries X, Y and Z): 1, else 0.
    int GetLastPosition(KvCoordPoint& point) const;
    // The program's row of the project report (KvNCReportRow.cpp): index below 1000 a main row,
    // 1000 + n sub-program row n. 1, or 0 when the index lies outside the report's rows.
    int FillReportRow(int index, KvNCReportColumns& report, const KvNCReportStep& step);

    int BlockCapacity() const { return static_cast<int>(blocks.size()); }
    // The blocks in use (0 .. blockCount - 1).
    std::span<KvNCBlock> UsedBlocks() {
        return {blocks.data(), static_cast<std::size_t>(blockCount)};
    }
    std::span<const KvNCBlock> UsedBlocks() const {
        return {blocks.data(), static_cast<std::size_t>(blockCount)};
    }

    KvBase rapidList;  // display list of the rapid moves
    KvBase errorList;  // display list of the error symbols
    KvNCViewData view;

    std::int32_t programNo = 0;    // O number, 0 none
    std::int32_t toolNo = 0;       // T-NO of the project, else the first accepted T word
    std::int32_t firstToolNo = 0;  // first accepted T word
    std::int32_t firstSlot = -1;   // ORG-NC-NO: slot of the first part of a split file
    std::string sourceFile;        // ORG-NC-FILE: the file that was split
    std::string toolName;          // TOOLNAME
    std::string holderName;        // HEADNAME
    KvNCProgramFlags flags;
    std::uint8_t dialect = 0;  // KvNCDialect

    // All line texts, NUL-terminated one after another; its size is the capacity.
    std::string text;
    std::int32_t fullCircleCount = 0;
    std::int32_t slot = 0;
    // The sub-segments the interpreter makes, in program order. Declared before the blocks,
    // which point into it, so that it outlives them.
    KvPieceArena pieceArena;
    // blocks.size() is the capacity; the first blockCount are in use.
    std::int32_t blockCount = 0;
    std::vector<KvNCBlock, vq::LargeAllocator<KvNCBlock>> blocks;

    std::int32_t spindle = 0;         // S
    std::int32_t teeth = 0;           // cutting edges of the tool
    std::int32_t rapidThreshold = 0;  // RAPID-F-CAM at the last interpretation
    double divideLength = 0.0;        // split length of long straight moves, mm
    KvCalcSetData calc;               // the step's "SEGMENT CALC" block
    std::array<float, 6> feedFactors{};

    KvCoordPoint startPoint{};
    KvCoordPoint displayOrigin{};
    KvCoordPoint endPoint{};
    double firstW = 0.0;             // first non-zero W word
    std::int32_t wCount = 0;         // 0 none, 1 one non-zero W word, 2 or more: several
    std::int32_t dNumber = 0;        // last D word
    double compRadius = 0.0;         // radius offset of the D word
    double toolDiameter = 0.0;       // used by the last interpretation
    std::int32_t lastCycleCode = 0;  // 73..89, or 60
    std::int32_t cycleCount = 0;
    std::int32_t baseFeed = 0;    // the programmed feed of the longest cutting length
    double targetVolume = 0.0;    // removed volume per tooth the feeds aim at, mm3
    double toolLength = 0.0;      // the tool's stick-out, mm
    std::uint8_t autoTarget = 0;  // the target volume comes from the program itself
    // The holder-part bits (0x10000 .. 0x4000000) of the flags that the run's tool assembly can
    // set; the others are reported as they are.
    std::uint32_t errorMask = 0;
    std::int32_t errorBlockCount = 0;
    std::string materialName;  // NC-MATERIAL
    std::string stockName;     // NC-STOCK
    KvNCLimits limits;         // against hostile input; kept by ClearProgram
    KvSimRecord sim;

private:
    const KvCalcSetData* calcDefaults_;
    // What the project report counts of blocks that ReleaseBlocks gave back.
    struct ReleasedCounts {
        std::int32_t blocks = 0;
        std::int32_t errorBlocks = 0;
    };
    std::optional<ReleasedCounts> released_;

    // Takes the buffer's lines (each ended by a NUL, one after another from its start; the
    // count given) as the program's text and blocks, the blocks fresh. False (nothing changed)
    // when the blocks cannot be had.
    bool AdoptLines(std::string& buffer, std::size_t lineCount);
    // Reports that memory ran out while the file was read; returns -1.
    static int RefuseForMemory(const std::string& fileName);
};
