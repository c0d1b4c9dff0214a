#pragma once

// One interpretation of a loaded NC program: every block gets its end point, motion, feed,
// modal bytes and notes; long straight feed moves are split, arcs become chords, cutter
// compensation offsets the path and canned cycles become moves. It reads ISO G-code and the
// conversational dialect; work scripts produce no moves.
//
// The interpreter's state lives here for one run; what outlives it (the work offset, the
// sub-program mode flag and registry) is in KvNCState. The machine settings, the settings and
// the project's tool-changer table come with the run's KvNCRunEnv and are read once at the
// start.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/KvMachineGeneral.h"
#include "geometry/KvCoordValue.h"
#include "nc/program/KvArcChords.h"
#include "nc/program/KvNCCompensation.h"
#include "nc/program/KvNCTokenizer.h"

class KvAtcTable;
class KvNCBlock;
class KvNCData;
class KvToolTable;
struct KvNCRunEnv;
struct KvNCState;

class KvNCInterpreter {
public:
    // Only the first words of a block are interpreted.
    static constexpr int kMaxWordsRead = 16;

    // Turns the program's loaded lines into moves with their modal state. firstSlot replaces
    // the program's unless it is KvNCData::kKeepFirstSlot; toolComments enables the " DIA="
    // comments of instruction-sheet programs. 1 when the program was interpreted, 0 when it
    // stopped on a macro line or on a refused sub-program call (the blocks before it keep their
    // moves), 0 with the refused flag when its pieces would pass limits.maxPieces and -1 when
    // memory ran out (in both no block keeps a move and the program is not valid). Stops,
    // refusals and memory failures are reported through the message service. The machine,
    // settings, project and run state come from env.
    static int Interpret(KvNCData& program, const KvNCRunEnv& env, int slot, int firstSlot,
                         double toolDiameter, int toolComments);

    // The second division of long G01 moves, after compensation has moved their ends (the last
    // step of Interpret). Returns blockCount, or the first block left as it was because
    // dividing it would take the program past limits.maxPieces (the blocks before it are
    // divided).
    static int SubdivideMoves(KvNCData& program, double toolDiameter);

private:
    KvNCInterpreter(const KvNCRunEnv& env, KvNCData& program, int slot, double toolDiameter,
                    bool toolComments);
    int Run(int firstSlot);

    // What the words of one block said.
    struct BlockWords {
        int count = 0;        // words of the line
        int axisWords = 0;    // X, Y, Z words that read
        int centreWords = 0;  // I, J, K words that read, 3 for a conversational C
        int centreMask = 0;   // bit 0 I, 1 J, 2 K: the centre words that read
        KvCoordOffset ijk{};
        bool hasRadius = false;
        double radius = 0;
        bool coordinateSetting = false;  // G92
        bool callAnnounced = false;      // M98, M198 or G65 came before
        bool noCycle = false;            // L0
        bool afterToolWord = false;      // a T word came before (conversational)
        bool dwell = false;              // G04: X is the dwell time
        bool dataSetting = false;        // G10, G11, G52: the axis words are data, no move
    };
    // An arc whose chords are counted but not yet made.
    struct LaterArc {
        int block;
        KvArcChords chords;
    };

    // Prologue.
    void ReadSettings();
    void Start(int firstSlot);
    // The blocks and the epilogue: 1 or 0 as Run.
    int InterpretAll();
    // One block: false when interpretation stops.
    bool InterpretBlock(int index);
    // Adds the block's pieces to the program's count: false (reported) past the limit.
    bool CountPieces(const KvNCBlock& block);
    void PrepareBlock(KvNCBlock& block);
    bool Skipped(std::string_view line);
    // Words.
    // The G codes that change how the block's other words read, wherever they stand.
    void ScanNonModal(KvNCBlock& block, int count, BlockWords& w);
    bool ReadWords(KvNCBlock& block, BlockWords& w);
    bool ReadDialectWord(std::string_view word, BlockWords& w);
    void ReadGCode(KvNCBlock& block, int code, BlockWords& w);
    void ReadAxis(int axis, std::string_view text, BlockWords& w);
    void ReadToolWord(KvNCBlock& block, std::string_view text, int wordCount);
    void ReadProgramNumber(int number);
    bool ReadSubCall(KvNCBlock& block, int number, std::string_view word);
    void ReadWWord(std::string_view text);
    // Tool comments (KvNCToolComment.cpp).
    void ReadToolComment(std::string_view line);
    void ReadDiameterComment(std::string_view line);
    // Moves (KvNCInterpreterMoves.cpp).
    void MakeMove(int index, const BlockWords& w);
    void MakeArc(int index, const BlockWords& w);
    // Makes the arc's chords, or counts them and leaves them to CutLaterArcs when they are many.
    void CutArc(int index, const KvArcChords& chords);
    void CutLaterArcs();
    // Arcs (KvNCArc.cpp). Start and end are X, Y, Z in mm; the plane is 17, 18 or 19; the
    // offset is the signed cutter compensation of the arc (+ widens the circle). The block
    // receives its last chord as its own move; the others are worked out into geometry.chords
    // for MakeChords. ArcByRadius: 1, -1 (radius error), -2 (compensation larger than the
    // radius). ArcByCentre: the same, the centre being start + (i, j, k).
    int ArcByRadius(KvNCBlock& block, int motion, int plane, int axisWords,
                    const KvCoordOffset& start, const KvCoordOffset& end, double radius,
                    double offset, KvArcGeometry& geometry, int feed);
    int ArcByCentre(KvNCBlock& block, int motion, int plane, const KvCoordOffset& start,
                    const KvCoordOffset& end, const KvCoordOffset& ijk, double offset,
                    KvArcGeometry& geometry, int feed);
    // The arc around the centre as chords of at most 0.01 mm error on the circle of radius +
    // offset, but no more than limits.maxMovePieces of them; the third axis moves evenly (a
    // helix). Start, end and centre are in the plane's coordinates (first, second, third). The
    // block's own move is the last chord; the others are worked out into chords. Returns 1.
    int ArcToChords(KvNCBlock& block, int motion, const std::array<double, 3>& start,
                    const std::array<double, 3>& end, const std::array<double, 2>& centre,
                    double radius, double offset, int feed, int plane, KvArcChords& chords);
    // Makes the block's chords but its last as its sub-segments, from the program's pieceArena.
    void MakeChords(KvNCBlock& block, const KvArcChords& chords);
    // The radius of the block's arc: R, or the centre's distance from the start in the plane.
    double ArcRadius(const BlockWords& w) const;
    // The centre offsets from the start: I, J, K as given, or less the start in G90.1.
    KvCoordOffset CentreOffsets(const BlockWords& w, const KvCoordOffset& start) const;
    void MakeStraight(int index);
    int MoveClass(int index, const KvCoordOffset& delta);
    // The first arc or straight move: incremental programs go on relative to it.
    void EndFirstMove();
    std::span<KvNCBlock> Blocks();
    void MakeCycle(int index, const BlockWords& w);
    // Epilogue: false when the second division would take the program past its piece limit.
    bool Finish();
    // The whole program is refused: no block keeps a move and the program is not valid.
    void RefuseTooManyPieces();
    // The blocks from the index on lose what this and earlier runs gave them; their pieces'
    // storage is given back.
    void ForgetFrom(int index);

    bool InCycle() const { return motion_ >= 73 && motion_ <= 89; }
    double Number(std::string_view text, bool& ok) const;

    const KvNCRunEnv& env_;
    KvNCData& program_;
    int slot_;
    double diameter_;
    bool toolComments_;
    KvNCState& state_;

    // Settings read once.
    std::optional<KvMachineGeneral> defaultMachine_;
    const KvMachineGeneral* machine_ = nullptr;
    const KvAtcTable* atc_ = nullptr;
    const KvToolTable* toolTable_ = nullptr;
    int spinSet_ = 0;
    int csvKoral_ = 0;
    int csvType_ = -1;

    // Run state.
    KvCoordPoint programmed_{};  // the end of the last block as programmed
    KvCoordPoint lastEnd_{};     // where the next move starts
    // Where the block's sub-program call leaves the tool, once the called program was read:
    // the moves after the call start there.
    std::optional<KvCoordPoint> returnTo_;
    int distanceMode_ = 90;
    int plane_ = 17;
    int motion_ = 0;               // 0..3, 60, 73..89, -1 a conversational centre
    bool centreAbsolute_ = false;  // G90.1: I, J, K are the centre itself; G91.1 (the default)
                                   // offsets from the arc's start
    KvNCCompensation comp_;
    int feed_ = 1000;
    int returnMode_ = 98;
    bool inch_ = false;  // G20: numbers and feeds are inches, held in millimetres
    double cycleR_ = 0;
    double cycleBottom_ = 0;
    int previousClass_ = -1;
    int traverseBlock_ = -1;  // the block that received class 22
    int headState_ = 1;       // 0 before the head code, 1 inside, 2 after the tail code
    int percentCount_ = 0;
    std::int64_t pieces_ = 0;  // pieces of the blocks interpreted so far, later arcs' included
    std::vector<LaterArc> laterArcs_;  // counted, not yet cut, in program order
    bool firstMove_ = true;
    bool toolSeen_ = false;
    bool radiusError_ = false;
    bool compensationError_ = false;
    KvNCWords words_;
};
