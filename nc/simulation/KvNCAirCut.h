#pragma once

// Air cuts: runs of pieces that remove no material. While the simulation walks a program it
// keeps the run that is open (KvAirCutTracker); when a cut ends the run, the evaluation
// (KvNCAirCut.cpp) decides whether its middle may be replaced by a
// retract, a traverse at a safe height and a plunge, and marks the pieces and notes the writer of
// the optimised program reads. Raised clearances are noted on the retract, the traverse and the
// plunge around a traverse whose safe height the simulation computed.
//
// A position is a block and one of its pieces: piece k is sub-segment k below the block's
// SegCount() and the block's own (last) piece at SegCount(). Walks visit valid blocks only.

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "nc/simulation/KvNCSimulation.h"

class KvErrorFile;
class KvNCBlock;
class KvToolAssembly;
class KvZmap2;
struct KvSubSegment;

struct KvPiecePos {
    int block = -1;
    int piece = -1;

    bool operator==(const KvPiecePos&) const = default;
    // Program order.
    bool operator<(const KvPiecePos& other) const {
        return block != other.block ? block < other.block : piece < other.piece;
    }
};

// The four integers an evaluation leaves: the start mark's piece and the deleted part's last
// piece, all -1 when nothing was marked.
using KvAirCutMarks = std::array<int, 4>;

// Notes the raised height on the retract before the traverse, the traverse and the plunge after
// it: 1, or 0 (no note) when one of them or the move before the retract is missing.
int RaiseClearance(KvNCData& program, int blockIndex, double height);
// The length from the first position to the second (both included; an end piece at or past its
// block's SegCount() means the block's own piece) and the end points of its first and last
// piece; 0 when either piece is not met.
double SumLengthBetween(const KvNCData& program, int startBlock, int startPiece, int endBlock,
                        int endPiece, KvCoordPoint& startPoint, KvCoordPoint& endPoint);

// Places the clearance notes through RaiseClearance.
class KvNCClearanceNotes : public KvSimClearance {
public:
    int RaiseClearance(KvNCData& program, int blockIndex, double height) override;
};

// The open air-cut run of one simulation.
class KvAirCutTracker {
public:
    KvAirCutTracker(KvNCData& program, KvZmap2& work, KvToolAssembly& assembly,
                    const KvSimSettings& settings, KvErrorFile* errorFile);

    // After a piece was simulated: a piece without volume (or a rapid) opens or lengthens the
    // run, a cutting piece ends it. Resume says whether a run accepted just before may be
    // joined with the next one; the tracker clears and sets it as cuts and evaluations go.
    void Piece(int blockIndex, int pieceIndex, const KvSubSegment& piece, int cutClass,
               bool& resume);
    // The run is dropped without evaluation (a call, a tool word, a switch to incremental).
    void Forget();
    // After the last block: a run still open is evaluated up to the end of the program.
    void Finish(int lastBlock);
    // Where an evaluation finds the work as the pieces recorded so far left it, when that is
    // not the work itself (the simulation may have cut later moves into it ahead).
    void SetRecordedWork(std::function<KvZmap2&()> recordedWork) {
        recordedWork_ = std::move(recordedWork);
    }

private:
    double Threshold() const;
    KvZmap2& RecordedWork() const { return recordedWork_ ? recordedWork_() : work_; }

    KvNCData& p_;
    KvZmap2& work_;
    KvToolAssembly& assembly_;
    const KvSimSettings& settings_;
    KvErrorFile* errorFile_;
    KvPiecePos start_;
    double length_ = 0.0;
    KvPiecePos saved_;
    double savedLength_ = 0.0;
    KvAirCutMarks marks_{-1, -1, -1, -1};
    std::function<KvZmap2&()> recordedWork_;
};
