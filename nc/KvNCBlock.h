#pragma once

// The record of one NC line and of the pieces a move is split into.
//
// A move that is split (long straight moves, arcs, canned cycles) keeps its earlier pieces as
// sub-segments in order and its last piece in the block's own head: piece i is sub-segment i
// for i < SegCount(), and the block itself for i = -1 and for any i >= SegCount(). The block's
// `length` covers only its last piece; GetLength() sums all of them.
//
// Each piece carries keyed notes (sub-program calls, T and S words, work offsets from the
// interpreter; air-cut intervals and clearance heights from the simulation) and, only where the
// depth-layer passes fill them, the removed amount and the feed of each of 51 depth layers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "geometry/KvCoordValue.h"

class KvNCWords;
class KvPieceArena;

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

// One coordinate of a piece's end point, in millimetres on the resolution grid (a value
// KvCoordValue::Quantize gives): the units follow from the millimetres, so the double alone is
// kept.
struct KvPieceCoord {
    double mm = 0.0;

    KvPieceCoord() = default;
    KvPieceCoord(const KvCoordValue& value) : mm(value.mm) {}
    KvPieceCoord& operator=(const KvCoordValue& value) {
        mm = value.mm;
        return *this;
    }
    // The value quantised: set, exact, its units from the millimetres.
    KvCoordValue Value() const { return KvCoordValue::Quantize(mm); }
    std::int32_t Units() const { return Value().units; }
};

// One piece of a move; also the head of every block. The members are ordered so that the
// piece packs into 80 bytes.
struct KvSubSegment {
    KvPieceCoord x, y, z;  // end point of the piece, mm
    double length = 0.0;   // mm
    KvLayerTable layers;

private:
    // Here rather than last, so that the bytes below end the piece and the block's own members
    // can fill the rest of its last 8 bytes.
    KvNoteList notes_;

public:
    float volume = 0.0f;          // removed volume, mm3 (negative: air)
    float calcVolume = 0.0f;      // the volume the feed calculation uses
    float outLength = 0.0f;       // length last written, or height of a clearance raise
    std::int32_t feed = 0;        // programmed F, mm/min
    std::int32_t optFeed = 0;     // optimised F; -1 on the rapid part of a split rapid move
    std::int32_t layerCount = 0;  // index of the last non-empty depth layer
    std::uint8_t motion = kMotionNone;
    std::uint8_t valid = 0;        // 1 when the piece holds a move
    std::uint8_t cutState = 0;     // 0 no cut, 1 cut, 2 touched within the tolerance only
    std::uint8_t contactKind = 0;  // 0 none; 2, 3, 4 side in contact; 5 steep wall
    std::uint8_t simFlag = 0;      // removed hard material

    // The end point, quantised.
    KvCoordPoint Point() const { return {x.Value(), y.Value(), z.Value()}; }
    // Takes the millimetres of the point (a point the interpreter made is on the grid).
    void SetPoint(const KvCoordPoint& p);

    // A move to the end point (quantised): feed and optimised feed, length, no volume, valid,
    // cut state 1, no contact, no hard material, layers cleared. Notes stay.
    void SetMove(int motion, const KvCoordPoint& end, double length, int feed);
    // Copies everything of the source's head, coordinates re-quantised, notes and layers deep.
    void CopyHead(const KvSubSegment& source);

    // Notes, in the order they were added. Searches and single removals look at the first
    // kNoteSearchLimit notes only.
    static constexpr int kNoteSearchLimit = 100;
    void AddNote(std::int32_t key, std::int32_t a, std::int32_t b, std::int32_t c);
    const KvNCAnnotation* FindNote(std::int32_t key) const;
    KvNCAnnotation* FindNote(std::int32_t key);
    // Removes the first note with the key; true when one was removed.
    bool RemoveNote(std::int32_t key);
    // Removes every note whose key is in the mask; returns how many.
    int RemoveNotes(std::int32_t keyMask);
    // all: every note; otherwise every note the simulation adds, keeping the interpreter's.
    void ClearNotes(bool all);
    std::span<const KvNCAnnotation> Notes() const { return notes_.View(); }
    // The notes with their values to change (keys are the caller's to keep).
    std::span<KvNCAnnotation> Notes() { return notes_.View(); }

    // layerCount 0 and every layer amount and feed 0.
    void ClearLayers();
    // Clears the layers, then, when enabled and addMax is below the largest depth
    // (source[51]), copies the layer amounts source[0..50] up to the first one of 1e-6 or less;
    // layerCount becomes the index of the last copied layer. Returns the depth of one pass: the
    // largest depth less layerCount x addCut (the largest depth when nothing was copied).
    double StoreLayers(bool enabled, float addMax, float addCut,
                       std::span<const float, KvLayerTable::kLayers + 1> source);
};

// One NC line: the head (its own, last piece) and the line's modal state. The line's own
// members fill the head's tail, so that a block takes 128 bytes.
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

    KvNCBlock() = default;
    KvNCBlock(const KvNCBlock& other) { CopyFrom(other); }
    KvNCBlock& operator=(const KvNCBlock& other);
    KvNCBlock(KvNCBlock&& other) noexcept;
    KvNCBlock& operator=(KvNCBlock&& other) noexcept;
    ~KvNCBlock();

    // Frees the pieces; valid 0, topHeight -1e10, moveClass 255, errorFlags 0, warnings 0,
    // rapidCutDepth 0, axisMask 0.
    void Reset();
    // Copies every field: text pointer, modal bytes, flags, the sub-segments in use and the head
    // (coordinates re-quantised, notes deep).
    void CopyFrom(const KvNCBlock& source);

    // Pieces.
    int SegCount() const { return segCount_; }
    int SegCapacity() const { return segCapacity_; }
    // Clamped to 0..SegCapacity().
    void SetSegCount(int count);
    // No sub-segment in use; at least n fresh ones (motion none, invalid, no notes) available.
    // Storage that has to be made comes from the heap, or from the program's arena when one is
    // given; the block owns the former and only points into the latter, which must outlive it
    // or see it freed first (KvNCData::ReleasePieces).
    void ReserveSegments(int n);
    void ReserveSegments(int n, KvPieceArena& arena);
    // No sub-segment, and their storage given back (or left to the arena).
    void FreeSegments();
    // Makes piece i (0 <= i) a move, growing the storage when needed; the count in use grows
    // to i + 1 when it was below. Negative i is ignored.
    void SetSegment(int i, int motion, const KvCoordPoint& end, double length, int feed);
    // Piece i: a sub-segment for 0 <= i < SegCount(), else the block itself.
    KvSubSegment& GetSegment(int i);
    const KvSubSegment& GetSegment(int i) const;
    int PieceCount() const { return segCount_ + 1; }
    void AddSegmentNote(int i, std::int32_t key, std::int32_t a, std::int32_t b, std::int32_t c);
    // ClearNotes(false) on every piece, the block's own included.
    void ClearSegmentNotes();
    // Sum of the lengths of all pieces.
    double GetLength() const;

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

    std::uint8_t distanceMode = 0;  // 90, 91, 92; 0 before interpretation
    std::uint8_t motionCode = 255;  // modal motion: 0..3, 60, 73..89, 92; 255 none
    std::uint8_t moveClass = kClass3D;
    std::uint8_t axisMask = 0;  // bit 0 X, 1 Y, 2 Z
    std::uint8_t compMode = 0;  // 0 off, 1 G41, 2 G42, 3/4 cancel after G41/G42
    std::uint8_t plane = 17;
    std::uint8_t endFlags = 0;  // KvBlockEnd bits
    std::uint8_t forceCut = 0;  // bit 0: small area, counted as cut without volume
    std::uint8_t warnings = 0;  // KvBlockWarning bits the interpreter found

private:
    std::uint8_t ownsSegments_ = 0;  // the storage is the block's own, not an arena's

public:
    std::uint32_t errorFlags = 0;
    float rapidCutDepth = 0.0f;
    float topHeight = kNoTopHeight;
    std::int32_t seqNo = 0;
    const char* text = nullptr;  // the line inside the program's text buffer (not owned)

    static constexpr float kNoTopHeight = -1.0e10f;

private:
    // Storage for at least n sub-segments (from the heap), those in use kept; fresh ones past
    // them.
    void GrowSegments(int n);
    // The first n sub-segments fresh again.
    void RefreshSegments(int n);

    std::int32_t segCount_ = 0;
    std::int32_t segCapacity_ = 0;
    KvSubSegment* segments_ = nullptr;
};
