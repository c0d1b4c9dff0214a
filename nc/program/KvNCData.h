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
#include "nc/program/KvNCBlock.h"
#include "nc/program/KvNCLimits.h"
#include "nc/program/KvNCViewData.h"
#include "nc/program/KvPieceArena.h"
#include "nc/program/KvSimRecord.h"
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

struct KvMatrix4;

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
    // Whether a block carries a flag of the mask, also after ReleaseBlocks.
    bool HasErrorFlags(std::uint32_t mask) const;
    // Whether a block of the program moves the tool (a valid block). A program whose lines give
    // none (lower-case words are no words) cannot be checked. Blocks released after writing
    // were written from moves.
    bool HasMoves() const;

    // The start point, quantised; with store the millimetre values also go into TOOL-INIT-SX,
    // -SY and -SZ of the calculation block.
    void SetStartCoord(const KvCoordPoint& point, bool store);
    void SetStartPosition(double x, double y, double z, bool store);

    // The first slot to hand to interpretation when the program keeps its own.
    static constexpr int kKeepFirstSlot = -2;

    // True when the name ends in "scr" or "SCR" (a work script).
    static bool IsScriptFile(std::string_view name);

    // Display (KvNCViewData.cpp): the rapid and error lists follow the program's flags and
    // lists.
    void SetVisible(int v) override;
    void SetValid(int v) override;
    int ToggleVisible() override;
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
    int DrawError(const KvGLHandle& gl, double overLoad);
    // Picking (KvNCViewPick.cpp). Widens the box {min x, min y, min z, max x, max y, max z} by the
    // path box: 0 when the program is not valid or its path box is empty on an axis (the axes
    // before it are merged).
    int MergeBounds(std::array<double, 6>& box) const;
    // Marks the lists out of date when the position is more than 0.001 mm off their origin.
    void CompareStartPosition(const KvCoordPoint& position);
    // The index of the block whose piece lies nearest to the point in the plane of the view
    // turned by the rotation, -1 when none is nearer than pick.best.
    int PickSegment(const KvMatrix4& rotation, KvPathPick& pick);

    // Air cuts (KvNCAirCut.h) walk the pieces. The piece before (after) the position; false,
    // position unchanged, when there is none.
    bool StepBack(int& block, int& piece) const;
    bool StepForward(int& block, int& piece) const;

    // The name and extension of the file the program was split from, else the program's file.
    std::string GetDisplayName() const;

    // The last programmed position (a program that is not a part of a split file, whose last
    // real move carries X, Y and Z): 1, else 0.
    int GetLastPosition(KvCoordPoint& point) const;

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
    // The lines of the file as it was read, empty lines and "~" continuations counted (the
    // blocks leave the empty lines out and join the continued ones).
    std::int32_t lineCount = 0;

    std::int32_t spindle = 0;         // S
    std::int32_t teeth = 0;           // cutting edges of the tool
    std::int32_t rapidThreshold = 0;  // RAPID-F-CAM at the last interpretation
    double divideLength = 0.0;        // split length of long straight moves, mm
    KvCalcSetData calc;               // the step's "SEGMENT CALC" block
    std::array<float, 6> feedFactors{};

    KvCoordPoint startPoint{};
    KvCoordPoint displayOrigin{};
    KvCoordPoint endPoint{};
    double firstW = 0.0;  // first non-zero W word
    // The program's Z compensation, mm, which the project panel's NC information shows. No
    // reader of programs, projects or sheets gives one: it stays 0 until one does.
    double zCompensation = 0.0;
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
    // How far the tool stands above the programmed position, mm: the base z of the step's tool
    // assembly. Only an instruction sheet gives one (its tool-offset column); else 0.
    double toolOffset = 0.0;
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
        std::uint32_t flagsSeen = 0;  // every error flag of any block
    };
    std::optional<ReleasedCounts> released_;
};

// The number of blocks with any flag of the mask, also kept as the program's errorBlockCount.
int CountErrorBlocks(KvNCData& program, std::uint32_t mask);
