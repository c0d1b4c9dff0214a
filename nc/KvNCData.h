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
#include <span>
#include <string>
#include <vector>

#include "foundation/KvBase.h"
#include "foundation/KvCalcSetData.h"
#include "geometry/KvCoordValue.h"
#include "nc/KvNCBlock.h"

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
};

class KvNCData : public KvBase {
public:
    // Blocks reserved by a new program.
    static constexpr int kInitialBlocks = 1000;

    // An empty program of the slot with the settings' default calculation block; clears the
    // current work offset.
    explicit KvNCData(int slot);
    ~KvNCData() override = default;

    // Empties the program: no blocks, no tool or holder names, flags 0 but active, start point
    // and display origin 0; the source file stays. With copyDefaults the settings' default
    // calculation block replaces the program's. Ends with Clear() (the display data).
    void ClearProgram(bool copyDefaults);
    // Makes the text buffer hold at least n bytes. A buffer that grows loses its content, and
    // the blocks' text pointers into it are dropped with it. False (nothing changed) when the
    // memory cannot be had.
    bool GrowText(std::size_t n);
    // Makes room for at least n blocks, keeping those there. False (nothing changed) when the
    // memory cannot be had or n is negative.
    bool ReserveBlocks(int n);

    // The start point, quantised; with store the millimetre values also go into TOOL-INIT-SX,
    // -SY and -SZ of the calculation block.
    void SetStartCoord(const KvCoordPoint& point, bool store);
    void SetStartPosition(double x, double y, double z, bool store);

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
    std::vector<char> text;
    std::int32_t fullCircleCount = 0;
    std::int32_t slot = 0;
    // blocks.size() is the capacity; the first blockCount are in use.
    std::int32_t blockCount = 0;
    std::vector<KvNCBlock> blocks;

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
    std::string materialName;  // NC-MATERIAL
    std::string stockName;     // NC-STOCK
};
