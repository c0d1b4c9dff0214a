#pragma once

// The record of one NC line and of the pieces a move is split into.
//
// A move that is split (long straight moves, arcs, canned cycles) keeps its earlier pieces as
// sub-segments in order and its last piece in the block's own head: piece i is sub-segment i
// for i < SegCount(), and the block itself for i = -1 and for any i >= SegCount(). The block's
// `length` covers only its last piece; GetLength() sums all of them.
//
// Each piece may carry keyed notes (sub-program calls, T and S words, work offsets from the
// interpreter; air-cut intervals and clearance heights from the simulation) and, only where the
// depth-layer passes fill them, the removed amount and the feed of each of 51 depth layers. The
// block keeps both for all its pieces.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "geometry/KvCoordValue.h"
#include "nc/program/KvPieceArena.h"

class KvNCWords;

// Keys of the notes. Each key is one bit, so a set of keys is a mask.
enum KvNoteKey : std::int32_t {
    kNoteSubCall = 0x10000,      // a: called program, b: distance mode, c: program's tool
    kNoteToolWord = 0x20000,     // a: T number (-1: an S word), b: distance mode, c: tool
    kNoteWorkOffset = 0x40000,   // a: G54..G59, b: distance mode, c: program's tool
    kNoteAirCutStart = 0x80000,  // values of the air-cut evaluation
    kNoteAirCutEnd = 0x100000,   // values of the air-cut evaluation
    kNoteClearance = 0x200000,   // a: height in micrometres, b: role
};
// The notes the interpreter adds, and those the simulation adds and clears before every run.
inline constexpr std::int32_t kInterpreterNoteKeys = kNoteSubCall | kNoteToolWord | kNoteWorkOffset;
inline constexpr std::int32_t kSimulationNoteKeys =
    kNoteAirCutStart | kNoteAirCutEnd | kNoteClearance;

struct KvNCAnnotation {
    std::int32_t key = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;

    bool operator==(const KvNCAnnotation&) const = default;
};

// What the interpreter warns of on a block, one bit each (KvNCBlock::warnings). The block is
// interpreted all the same; the calculation's error report and the NC error list show the
// warning with its text (KvNCMessages.h).
enum KvBlockWarning : std::uint8_t {
    kWarnDataSetting = 0x2,  // G10, G11, G52: the axis words set data, the tool does not move
    kWarnArcRadius = 0x4,    // an arc past limits.maxArcRadius, read as a straight move
};

// What ends on a block (KvNCBlock::endFlags), one bit each.
enum KvBlockEnd : std::uint8_t {
    kEndProgram = 0x1,     // M02 or M30
    kEndToolChange = 0x2,  // M06: the tool in the spindle is another one after this line
    // G20: the line's numbers are inches (its moves and feed are held in millimetres); the
    // optimised program writes the line's numbers in inches again.
    kEndInchUnits = 0x4,
};

// Motion of a piece.
enum KvMotion : std::uint8_t {
    kMotionRapid = 0,
    kMotionLinear = 1,
    kMotionArcCw = 2,
    kMotionArcCcw = 3,
    kMotionRetreat = 100,  // rapid move split by the simulation into a rapid and a feed part
    kMotionEndOfPieces = 254,
    kMotionNone = 255,
};

// The 51 depth layers of a piece: removed amount and feed per layer. Held apart from the piece
// and allocated on first write, so that pieces of runs without depth layers do not carry them;
// a piece without a table reads 0 everywhere. Copies are deep.
class KvLayerTable {
public:
    static constexpr int kLayers = 51;

    KvLayerTable() = default;
    KvLayerTable(const KvLayerTable& other);
    KvLayerTable& operator=(const KvLayerTable& other);
    KvLayerTable(KvLayerTable&&) noexcept = default;
    KvLayerTable& operator=(KvLayerTable&&) noexcept = default;

    bool IsAllocated() const { return data_ != nullptr; }
    // Out-of-range indices read 0 and are not written.
    float Amount(int layer) const;
    std::int32_t Feed(int layer) const;
    void SetAmount(int layer, float amount);
    void SetFeed(int layer, std::int32_t feed);
    // Every amount and feed 0 (the table is released).
    void Clear() { data_.reset(); }

private:
    struct Data {
        std::array<float, kLayers> amounts{};
        std::array<std::int32_t, kLayers> feeds{};
    };
    Data& Writable();

    std::unique_ptr<Data> data_;
};

// A piece's notes, held out of line: most pieces have none and pay one pointer for them.
// Copies are deep.
class KvNoteList {
public:
    KvNoteList() = default;
    KvNoteList(const KvNoteList& other);
    KvNoteList& operator=(const KvNoteList& other);
    KvNoteList(KvNoteList&&) noexcept = default;
    KvNoteList& operator=(KvNoteList&&) noexcept = default;

    std::span<const KvNCAnnotation> View() const;
    std::span<KvNCAnnotation> View();
    void Add(const KvNCAnnotation& note);
    // Removes the note at the index (of View()).
    void Erase(std::size_t index);
    // Removes every note whose key is in the mask; returns how many.
    int EraseKeys(std::int32_t keyMask);
    void Clear() { notes_.reset(); }

private:
    std::unique_ptr<std::vector<KvNCAnnotation>> notes_;
};

// The notes and depth layers of one piece, held by its block (KvNCBlock::Notes, ::Layers):
// nearly every piece has neither.
struct KvPieceExtras {
    KvNoteList notes;
    KvLayerTable layers;

    bool Empty() const { return notes.View().empty() && !layers.IsAllocated(); }
};

// One coordinate of a piece's end point: a count of resolution units (1000 per millimetre). A
// piece's end lies on that grid, so the count alone is kept and the millimetres follow from it
// exactly as KvCoordValue::Quantize gives them.
struct KvPieceCoord {
    std::int32_t units = 0;

    KvPieceCoord() = default;
    KvPieceCoord(const KvCoordValue& value) : units(UnitsOf(value)) {}
    KvPieceCoord& operator=(const KvCoordValue& value) {
        units = UnitsOf(value);
        return *this;
    }
    double mm() const { return static_cast<double>(units) / KvCoordValue::kResolution; }
    // The value: set, exact, the millimetres from the units.
    KvCoordValue Value() const {
        KvCoordValue value;
        value.units = units;
        value.mm = mm();
        value.given = value.exact = 1;
        return value;
    }
    std::int32_t Units() const { return units; }

    // The units KvCoordValue::Quantize gives the value's millimetres. Nearly every value comes
    // quantised, its millimetres exactly units / 1000: then they are its units, without the
    // rounding (the 1000-fold of units / 1000 lies within a millionth of a unit of units for
    // every int32, so rounding it half away from zero gives units again, the ends of the range
    // included).
    static std::int32_t UnitsOf(const KvCoordValue& value) {
        if (static_cast<double>(value.units) / KvCoordValue::kResolution == value.mm) {
            return value.units;
        }
        return KvCoordValue::Quantize(value.mm).units;
    }
};

// One piece of a move; also the head of every block. A long program holds millions of them, so
// a piece holds only what every piece needs, 40 bytes of it: its notes and depth layers are
// kept by its block, the length last written by the block alone (only its own is read), and
// the small states share bytes.
struct KvSubSegment {
    double length = 0.0;       // mm
    KvPieceCoord x, y, z;      // end point of the piece
    float volume = 0.0f;       // removed volume, mm3 (negative: air)
    float calcVolume = 0.0f;   // the volume the feed calculation uses
    std::int32_t feed = 0;     // programmed F, mm/min
    std::int32_t optFeed = 0;  // optimised F; -1 on the rapid part of a split rapid move
    std::uint8_t motion = kMotionNone;
    // Index of the last non-empty depth layer (at most KvLayerTable::kLayers - 1).
    std::int32_t layerCount : 8 = 0;
    std::uint8_t valid : 1 = 0;        // 1 when the piece holds a move
    std::uint8_t cutState : 2 = 0;     // 0 no cut, 1 cut, 2 touched within the tolerance only
    std::uint8_t contactKind : 3 = 0;  // 0 none; 2, 3, 4 side in contact; 5 steep wall
    std::uint8_t simFlag : 1 = 0;      // removed hard material

    // The end point.
    KvCoordPoint Point() const { return {x.Value(), y.Value(), z.Value()}; }
    // Takes the point, quantised.
    void SetPoint(const KvCoordPoint& p);

    // A move to the end point (quantised): feed and optimised feed, length, no volume, valid,
    // cut state 1, no contact, no hard material, no depth layers.
    void SetMove(int motion, const KvCoordPoint& end, double length, int feed);
};

// What a block keeps of its own beside its line (KvNCBlock): the sub-segments' place, count and
// capacity, the notes and layers of all its pieces, and the few results that only some blocks
// have (the depth a rapid move cut, the top height of a cycle's move, a written length other than
// the piece's). Made only for a block that has any of these, or sub-segments from the heap: the
// sub-segments from the program's arena of every other block take nothing but their 40 bytes (a
// run of 65535 or more, the arena's count in front of them too). The pieces stay where they are
// when the run is made, so that a piece in hand stays valid.
struct KvPieceRun {
    static constexpr float kNoTopHeight = -1.0e10f;

    KvSubSegment* pieces = nullptr;  // the arena's, or those behind this header
    std::int32_t count = 0;          // sub-segments in use
    std::int32_t capacity = 0;       // pieces at `pieces`
    // What the run holds besides the pieces: it stays with the block when the pieces go
    // (KvNCBlock::FreeSegments).
    struct Kept {
        float rapidCutDepth = 0.0f;
        float topHeight = kNoTopHeight;
        float outLength = 0.0f;
        // [0] the block's own piece, [i + 1] sub-segment i; as long as the last piece that has
        // any.
        std::vector<KvPieceExtras> extras;

        bool Empty() const;
    } kept;

    // The run with n fresh pieces behind the header, made in the memory (BytesFor(n) bytes).
    static KvPieceRun* Make(void* memory, int n);
    static std::size_t BytesFor(int n);
};

// One NC line: the head (its own, last piece) and the line's modal state. The line's own
// members fill 24 bytes after the head, the first of them the head's last, so that a block
// takes 64 bytes: what few blocks have lives in their run (KvPieceRun), the count of the
// sub-segments with them.
class KvNCBlock : public KvSubSegment {
public:
    // Move classes (see the interpreter).
    enum MoveClass : std::uint8_t {
        kClassZUpRapid = 1,
        kClassXYRapid = 2,
        kClassZDownRapid = 3,
        kClassZUpFeed = 11,
        kClassXYFeed = 12,
        kClassZDownFeed = 13,
        kClassTraverse = 22,       // XY rapid right after a retract
        kClassClearTraverse = 32,  // a traverse followed by a plunge, or before a cycle
        kClassCycle = 70,
        kClass3D = 255,  // also "none" before interpretation
    };

    KvNCBlock() : outIsLength_(0), ownsRun_(0) {}
    KvNCBlock(const KvNCBlock& other) : KvNCBlock() { CopyFrom(other); }
    KvNCBlock& operator=(const KvNCBlock& other);
    KvNCBlock(KvNCBlock&& other) noexcept;
    KvNCBlock& operator=(KvNCBlock&& other) noexcept;
    ~KvNCBlock();

    // Frees the pieces (the own piece's notes stay); valid 0, topHeight -1e10, moveClass 255,
    // errorFlags 0, warnings 0, rapid cut depth 0, axisMask 0.
    void Reset();
    // Copies every field: text pointer, modal bytes, flags, the sub-segments in use and the head,
    // notes and layers deep.
    void CopyFrom(const KvNCBlock& source);

    // Pieces.
    int SegCount() const;
    int SegCapacity() const { return ownsRun_ ? run_->capacity : SegCount(); }
    // Clamped to 0..SegCapacity().
    void SetSegCount(int count);
    // No sub-segment in use; at least n fresh ones (motion none, invalid, no notes or layers)
    // available, from the heap when they have to be made.
    void ReserveSegments(int n);
    // n fresh sub-segments in use, from the program's arena (the caller sets each one): the
    // block only points into the arena, which must outlive it or see it freed first
    // (KvNCData::ReleasePieces). KvPieceArena::PastAllowance when the arena refuses them.
    void MakeSegments(int n, KvPieceArena& arena);
    // The sub-segments, when they lay in [from, end) of an arena's memory that moved to `to`
    // (KvPieceArena::TrimLast), point there.
    void MoveRun(const std::byte* from, const std::byte* end, std::byte* to);
    // No sub-segment, and their storage given back (or left to the arena). The own piece keeps
    // its notes and layers.
    void FreeSegments();
    // Makes piece i (0 <= i) a move without layers, growing the storage when needed; the count
    // in use grows to i + 1 when it was below. Negative i is ignored.
    void SetSegment(int i, int motion, const KvCoordPoint& end, double length, int feed);
    // The block's own piece a move (KvSubSegment::SetMove), its layers dropped.
    void SetMove(int motion, const KvCoordPoint& end, double length, int feed);
    // Sub-segment i (0 <= i < SegCount()) becomes a copy of the block's own piece, its notes and
    // layers included.
    void CopyOwnPieceTo(int i);
    // Piece i: a sub-segment for 0 <= i < SegCount(), else the block itself.
    KvSubSegment& GetSegment(int i) {
        if (i >= 0 && i < SegCount()) return Pieces()[i];
        return *this;
    }
    const KvSubSegment& GetSegment(int i) const {
        if (i >= 0 && i < SegCount()) return Pieces()[i];
        return *this;
    }
    int PieceCount() const { return SegCount() + 1; }
    // The index GetSegment takes for one of the block's pieces: -1 for the block itself.
    int IndexOf(const KvSubSegment& piece) const;

    // The depth a rapid move cut into the material (0 when it cut none).
    float RapidCutDepth() const { return ownsRun_ ? run_->kept.rapidCutDepth : 0.0f; }
    void SetRapidCutDepth(float depth);
    // In programs with G60 or canned cycles, the largest depth plus end Z of the block's
    // downward pieces; kNoTopHeight when unset.
    float TopHeight() const { return ownsRun_ ? run_->kept.topHeight : kNoTopHeight; }
    void SetTopHeight(float height);
    // The length of the own piece as the optimised-program writer last wrote it, or the height
    // of a clearance raise; 0 before it was written. A piece written whole keeps no number of its
    // own: its length is the one written.
    float OutLength() const;
    void SetOutLength(float value) {
        outIsLength_ = value != 0.0f && value == static_cast<float>(length);
        const float kept = outIsLength_ ? 0.0f : value;
        // The usual block, written whole, keeps nothing more.
        if (kept == 0.0f && !ownsRun_) return;
        KeepOutLength(kept);
    }
    // Sum of the lengths of all pieces.
    double GetLength() const;

    // Notes of piece i (as GetSegment takes it), in the order they were added; without an index
    // those of the block's own piece. Searches and single removals look at the first
    // kNoteSearchLimit notes only.
    static constexpr int kNoteSearchLimit = 100;
    std::span<const KvNCAnnotation> Notes(int i = -1) const;
    // The notes with their values to change (keys are the caller's to keep).
    std::span<KvNCAnnotation> Notes(int i = -1);
    void AddNote(std::int32_t key, std::int32_t a, std::int32_t b, std::int32_t c);
    void AddSegmentNote(int i, std::int32_t key, std::int32_t a, std::int32_t b, std::int32_t c);
    const KvNCAnnotation* FindNote(std::int32_t key, int i = -1) const;
    KvNCAnnotation* FindNote(std::int32_t key, int i = -1);
    // Removes the first note with the key; true when one was removed.
    bool RemoveNote(std::int32_t key, int i = -1);
    // Removes every note whose key is in the mask; returns how many.
    int RemoveNotes(std::int32_t keyMask, int i = -1);
    // all: every note; otherwise every note the simulation adds, keeping the interpreter's.
    void ClearNotes(bool all, int i = -1);
    // ClearNotes(false) on every piece, the block's own included.
    void ClearSegmentNotes();

    // Depth layers of piece i (as GetSegment takes it); a piece without them reads 0.
    const KvLayerTable& Layers(int i = -1) const;
    KvLayerTable& WritableLayers(int i = -1);
    // layerCount 0 and every layer amount and feed 0.
    void ClearLayers(int i = -1);
    // Clears piece i's layers, then, when enabled and addMax is below the largest depth
    // (source[51]), copies the layer amounts source[0..50] up to the first one of 1e-6 or less;
    // its layerCount becomes the index of the last copied layer. Returns the depth of one pass:
    // the largest depth less layerCount x addCut (the largest depth when nothing was copied).
    double StoreLayers(int i, bool enabled, float addMax, float addCut,
                       std::span<const float, KvLayerTable::kLayers + 1> source);

    // For a block that moves at feed and is not a Z-only move: sets the optimised feed on the
    // pieces from the first (from the last) up to the first piece that cuts; true when every
    // piece took it.
    bool SetOptFeedForward(int feed);
    bool SetOptFeedBackward(int feed);

    // The line's words (see KvNCTokenizer.h). An absent text means the block's own; a block
    // without text gives 0.
    int Tokenize(KvNCWords& words, int dialect, const char* lineText = nullptr) const;
    // The line with its first S word set to "S<speed>" (appended when there is none).
    void SetSpindleWord(int speed, std::string& output) const;
    // The line with its first S word scaled by the factor (rounded); returns the new speed, or
    // 0 (output untouched) when there is no S word or it does not read.
    int ScaleSpindleWord(double factor, std::string& output) const;

    // The plane: 17, 18 or 19 (G17 XY, G18 ZX, G19 YZ).
    int Plane() const { return 17 + planeOffset_; }
    // Takes 17, 18 or 19; any other code leaves the plane as it is.
    void SetPlane(int code) {
        if (code >= 17 && code <= 19) planeOffset_ = static_cast<std::uint8_t>(code - 17);
    }

    static constexpr float kNoTopHeight = KvPieceRun::kNoTopHeight;

    std::uint8_t moveClass = kClass3D;  // in the head's last byte
    const char* text = nullptr;         // the line inside the program's text buffer (not owned)

private:
    // The arena's sub-segments (or none) unless the block has a run of its own (ownsRun_): their
    // address in the low 48 bits, which hold every address a process is given unless it asks
    // for more, and their count in use in the 16 above, or kLongRun when the count lies in
    // front of the run (KvPieceArena::RunCount). So a short run costs the arena nothing but its
    // pieces.
    union {
        std::uintptr_t arenaRun_ = 0;
        KvPieceRun* run_;
    };

public:
    std::uint32_t errorFlags = 0;
    std::uint8_t motionCode = 255;      // modal motion: 0..3, 60, 73..89, 92; 255 none
    std::uint8_t distanceMode : 7 = 0;  // 90, 91, 92; 0 before interpretation

private:
    std::uint8_t outIsLength_ : 1;  // OutLength is the own piece's length

public:
    std::uint8_t endFlags : 3 = 0;  // KvBlockEnd bits
    std::uint8_t compMode : 3 = 0;  // 0 off, 1 G41, 2 G42, 3/4 cancel after G41/G42

private:
    // The plane as G17, G18, G19 less 17, so that it takes two bits (Plane, SetPlane).
    std::uint8_t planeOffset_ : 2 = 0;
    std::uint8_t ownsRun_ : 1;  // run_ rather than arenaRun_

public:
    std::uint8_t axisMask : 3 = 0;  // bit 0 X, 1 Y, 2 Z
    std::uint8_t forceCut : 1 = 0;  // bit 0: small area, counted as cut without volume
    std::uint8_t warnings : 3 = 0;  // KvBlockWarning bits the interpreter found

private:
    static constexpr int kCountShift = 48;
    static constexpr std::uintptr_t kAddressBits = (std::uintptr_t{1} << kCountShift) - 1;
    // Whether an arena's run at this address can be kept in arenaRun_.
    static bool ArenaKeeps(const KvSubSegment* pieces) {
        return (reinterpret_cast<std::uintptr_t>(pieces) & ~kAddressBits) == 0;
    }
    KvSubSegment* ArenaPieces() const {
        return reinterpret_cast<KvSubSegment*>(arenaRun_ & kAddressBits);
    }
    int ArenaCount() const {
        const auto count = static_cast<int>(arenaRun_ >> kCountShift);
        return count == KvPieceArena::kLongRun ? KvPieceArena::RunCount(ArenaPieces()) : count;
    }
    // Points at an arena's run with this count in use (no more than it was made with).
    void SetArenaRun(KvSubSegment* pieces, int count);
    KvSubSegment* Pieces() const { return ownsRun_ ? run_->pieces : ArenaPieces(); }
    // The slot of piece i in the run's extras.
    int Slot(int i) const { return i >= 0 && i < SegCount() ? i + 1 : 0; }
    // Sets the count in use (within the capacity) where the block keeps it.
    void StoreSegCount(int count);
    const KvPieceExtras* Extras(int i) const;
    KvPieceExtras& WritableExtras(int i);
    // Drops the extras of the sub-segments from index i on (the own piece's stay).
    void DropExtrasFrom(int i);
    // A run of its own, the pieces where they are.
    void Own();
    // A run of the heap for at least n sub-segments unless the block's own run holds that many;
    // those in use and the extras move into it.
    void Heap(int n);
    // Takes the run: the sub-segments in use (as many as it holds), the extras and the rapid
    // cut depth move into it, the old run is given back.
    void Adopt(KvPieceRun* run);
    // Gives the block's own run back, the sub-segments in it and the extras with it; the count
    // in use is the caller's.
    void ReleaseRun();
    // The written length in the block's own run.
    void KeepOutLength(float kept);
    // Whether the block's own run holds anything besides sub-segments.
    bool KeepsExtras() const;
    // The other block's sub-segments and run, which is left with none.
    void TakeRun(KvNCBlock& other);
    // The block's own fields (not the head's) from another block.
    void TakeLineFields(const KvNCBlock& source);
};

inline int KvNCBlock::SegCount() const {
    if (ownsRun_) return run_->count;
    return ArenaCount();
}
