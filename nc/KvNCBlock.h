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
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "geometry/KvCoordValue.h"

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
    kWarnInchUnits = 0x1,  // G20: the program is in inches, its numbers are read as millimetres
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

// One piece of a move; also the head of every block.
struct KvSubSegment {
    KvCoordValue x, y, z;      // end point of the piece, mm
    double length = 0.0;       // mm
    float volume = 0.0f;       // removed volume, mm3 (negative: air)
    float calcVolume = 0.0f;   // the volume the feed calculation uses
    float outLength = 0.0f;    // length last written, or height of a clearance raise
    std::int32_t feed = 0;     // programmed F, mm/min
    std::int32_t optFeed = 0;  // optimised F; -1 on the rapid part of a split rapid move
    std::uint8_t motion = kMotionNone;
    std::uint8_t valid = 0;        // 1 when the piece holds a move
    std::uint8_t cutState = 0;     // 0 no cut, 1 cut, 2 touched within the tolerance only
    std::uint8_t contactKind = 0;  // 0 none; 2, 3, 4 side in contact; 5 steep wall
    std::uint8_t simFlag = 0;      // removed hard material
    std::int32_t layerCount = 0;   // index of the last non-empty depth layer
    KvLayerTable layers;

    KvCoordPoint Point() const { return {x, y, z}; }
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
    std::span<const KvNCAnnotation> Notes() const { return notes_; }
    // The notes with their values to change (keys are the caller's to keep).
    std::span<KvNCAnnotation> Notes() { return notes_; }

    // layerCount 0 and every layer amount and feed 0.
    void ClearLayers();
    // Clears the layers, then, when enabled and addMax is below the largest depth
    // (source[51]), copies the layer amounts source[0..50] up to the first one of 1e-6 or less;
    // layerCount becomes the index of the last copied layer. Returns the depth of one pass: the
    // largest depth less layerCount x addCut (the largest depth when nothing was copied).
    double StoreLayers(bool enabled, float addMax, float addCut,
                       std::span<const float, KvLayerTable::kLayers + 1> source);

private:
    std::vector<KvNCAnnotation> notes_;
};

// One NC line: the head (its own, last piece) and the line's modal state.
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
    KvNCBlock(KvNCBlock&&) noexcept = default;
    KvNCBlock& operator=(KvNCBlock&&) noexcept = default;

    // Frees the pieces; valid 0, topHeight -1e10, moveClass 255, errorFlags 0, warnings 0,
    // rapidCutDepth 0, axisMask 0.
    void Reset();
    // Copies every field: text pointer, modal bytes, flags, the sub-segments in use and the head
    // (coordinates re-quantised, notes deep).
    void CopyFrom(const KvNCBlock& source);

    // Pieces.
    int SegCount() const { return segCount_; }
    int SegCapacity() const { return static_cast<int>(segments_.size()); }
    // Clamped to 0..SegCapacity().
    void SetSegCount(int count);
    // No sub-segment in use; at least n fresh ones (motion none, invalid, no notes) available.
    void ReserveSegments(int n);
    // No sub-segment, and their storage given back.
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

    const char* text = nullptr;     // the line inside the program's text buffer (not owned)
    std::uint8_t distanceMode = 0;  // 90, 91, 92; 0 before interpretation
    std::uint8_t motionCode = 255;  // modal motion: 0..3, 60, 73..89, 92; 255 none
    std::uint8_t moveClass = kClass3D;
    std::uint8_t axisMask = 0;  // bit 0 X, 1 Y, 2 Z
    std::uint8_t compMode = 0;  // 0 off, 1 G41, 2 G42, 3/4 cancel after G41/G42
    std::uint8_t plane = 17;
    std::uint8_t endFlags = 0;  // bit 0: M02 or M30
    std::uint8_t forceCut = 0;  // bit 0: small area, counted as cut without volume
    std::uint32_t errorFlags = 0;
    std::uint8_t warnings = 0;  // KvBlockWarning bits the interpreter found
    float rapidCutDepth = 0.0f;
    float topHeight = kNoTopHeight;
    std::int32_t seqNo = 0;

    static constexpr float kNoTopHeight = -1.0e10f;

private:
    std::int32_t segCount_ = 0;
    std::vector<KvSubSegment> segments_;
};
