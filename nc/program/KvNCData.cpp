/*
 * Manages the storage of one NC program: emptying it, growing its text and blocks, giving memory
 * back and answering questions about errors and moves. Blocks hold raw pointers into the text
 * buffer and the piece arena, so whatever replaces or clears either must also deal with the
 * blocks. ReleaseBlocks saves its tallies before freeing, and the reporting methods answer from
 * them until ClearProgram drops them.
 */
#include "nc/program/KvNCData.h"

#include <new>

#include "nc/program/KvNCTokenizer.h"

namespace {

constexpr std::uint32_t kAllErrorFlags = 0xFFFFFFFFu;

}  // namespace

KvNCData::KvNCData(int slotNumber, const KvCalcSetData& calcDefaults)
    : slot(slotNumber), calc(calcDefaults), calcDefaults_(&calcDefaults) {
    // The block is copied as it is made: building its defaults only to overwrite them costs
    // more than the copy, and a project makes 600 programs whenever one is opened.
    ClearProgram(false);
}

void KvNCData::ClearProgram(bool copyDefaults) {
    dialect = kDialectIso;
    // Goes over the whole capacity, not just the blocks in use, and before the arena they point
    // into is cleared. The vector keeps its size for the next load.
    for (KvNCBlock& block : blocks) block.Reset();
    pieceArena.Clear();
    blockCount = 0;
    lineCount = 0;
    programNo = toolNo = firstToolNo = 0;
    firstSlot = -1;
    flags = KvNCProgramFlags{};
    fullCircleCount = 0;
    firstW = 0.0;
    zCompensation = 0.0;
    wCount = 0;
    dNumber = 0;
    compRadius = 0.0;
    toolDiameter = 0.0;
    lastCycleCode = 0;
    cycleCount = 0;
    baseFeed = 0;
    targetVolume = 0.0;
    toolOffset = 0.0;
    errorMask = 0;
    errorBlockCount = 0;
    // From here on the reports count live blocks again.
    released_.reset();
    view = KvNCViewData{};
    startPoint = QuantizePoint({0, 0, 0});
    displayOrigin = QuantizePoint({0, 0, 0});
    toolName.clear();
    holderName.clear();
    stockName.clear();
    materialName.clear();
    if (copyDefaults) calc = *calcDefaults_;
    Clear();
}

bool KvNCData::GrowText(std::size_t n) {
    if (text.size() >= n) return true;
    try {
        // The new buffer is made beside the old one, so a failed allocation leaves text and
        // pointers as they were.
        std::string fresh(n, '\0');
        text.swap(fresh);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The old buffer is gone by now, and these pointers would dangle.
    for (KvNCBlock& block : blocks) block.text = nullptr;
    return true;
}

bool KvNCData::ReserveBlocks(int n) {
    if (n < 0) return false;
    // Never shrinks, and blockCount is not touched: this changes capacity only.
    if (n <= BlockCapacity()) return true;
    try {
        blocks.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

void KvNCData::ReleasePieces() {
    // The blocks let go of their pieces before the arena takes the memory back.
    for (KvNCBlock& block : blocks) block.FreeSegments();
    pieceArena.Clear();
}

void KvNCData::ReleaseBlocks() {
    // All tallies must be taken while the blocks still exist.
    std::uint32_t flagsSeen = 0;
    for (const KvNCBlock& block : UsedBlocks()) flagsSeen |= block.errorFlags;
    released_ = ReleasedCounts{.blocks = blockCount,
                               .errorBlocks = CountErrorBlocks(*this, kAllErrorFlags),
                               .flagsSeen = flagsSeen};
    // The blocks first: those with pieces in the arena must not outlive it.
    decltype(blocks)().swap(blocks);
    // UsedBlocks builds its span from this count, so it must not outlast the storage.
    blockCount = 0;
    pieceArena.Clear();
    // Swapping with an empty string gives the buffer up, where clear() may keep its capacity.
    std::string().swap(text);
}

int KvNCData::ReportedErrorBlocks() {
    // Before a release this recounts, which also refreshes errorBlockCount.
    return released_ ? released_->errorBlocks : CountErrorBlocks(*this, kAllErrorFlags);
}

bool KvNCData::HasErrorFlags(std::uint32_t mask) const {
    // The OR of all flags is enough to answer this: blocks with 0x1 and 0x4 leave 0x5, which meets
    // mask 0x4 but not 0x2.
    if (released_) return (released_->flagsSeen & mask) != 0;
    for (const KvNCBlock& block : UsedBlocks()) {
        if (block.errorFlags & mask) return true;
    }
    return false;
}

bool KvNCData::HasMoves() const {
    if (released_) return true;
    for (const KvNCBlock& block : UsedBlocks()) {
        if (block.valid) return true;
    }
    return false;
}

void KvNCData::TrimPieces() {
    const KvPieceArena::Moved moved = pieceArena.TrimLast();
    // A null start means no pieces moved; otherwise the blocks' pointers must follow the run to
    // its new place.
    if (!moved.from) return;
    for (KvNCBlock& block : blocks) block.MoveRun(moved.from, moved.end, moved.to);
}

void KvNCData::SetStartCoord(const KvCoordPoint& point, bool store) {
    SetStartPosition(point[0].mm, point[1].mm, point[2].mm, store);
}

void KvNCData::SetStartPosition(double x, double y, double z, bool store) {
    // Only startPoint is quantised; the calculation block gets the values as passed.
    startPoint = QuantizePoint({x, y, z});
    if (store) {
        calc.toolInitSx = x;
        calc.toolInitSy = y;
        calc.toolInitSz = z;
    }
}

int CountErrorBlocks(KvNCData& program, std::uint32_t mask) {
    program.errorBlockCount = 0;
    for (const KvNCBlock& block : program.UsedBlocks()) {
        // A block counts once however many flags match: flags 0x2, 0x6 and 0x1 under mask 0x6 give
        // 2.
        if (block.errorFlags & mask) ++program.errorBlockCount;
    }
    return program.errorBlockCount;
}
