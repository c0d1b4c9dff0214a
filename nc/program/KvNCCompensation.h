#pragma once

// Cutter radius compensation G41/G42 in X and Y. A compensated move is offset by the radius to
// the left (G41) or the right (G42) of its programmed path; the corner it makes with the last
// compensated move is joined by moving that move's end: to the intersection of the two offset
// paths, or, round an outside corner sharper than 90 degrees, to a point that leaves room for
// an inserted corner point. The first compensated move runs from the programmed path to its
// end, the second ramps onto the offset path; the cancelling move (G40) ramps off it.
//
// Arcs take part only in the XY plane (G17): compensating an arc in another plane is not
// defined, and such an arc is left as programmed.

#include <array>
#include <span>

#include "geometry/KvCoordValue.h"
#include "nc/program/KvArcChords.h"

class KvNCBlock;

// What an arc hands on, in the plane's first and second coordinates: to the cutter
// compensation of its neighbours the unit tangents at its start and end (in the direction of
// travel) and its centre; to the interpreter the chords it is to be cut into.
struct KvArcGeometry {
    std::array<double, 2> startTangent{};
    std::array<double, 2> endTangent{};
    std::array<double, 2> centre{};
    KvArcChords chords;
};

class KvNCCompensation {
public:
    enum Mode { kOff = 0, kLeft = 1, kRight = 2, kCancelLeft = 3, kCancelRight = 4 };

    // A straight move after compensation.
    struct Line {
        KvCoordOffset start{};
        KvCoordOffset end{};
        bool corner = false;  // a corner point comes first
        KvCoordOffset cornerPoint{};
        double cornerLength = 0;  // from the joined end of the last move to the corner point
    };

    // Off, nothing to join, the radius of the program's tool.
    void Reset(double radiusArg);
    // G41 (left) or G42 (right): the counter starts again.
    void Start(int gCode);
    // G40: a compensation in force is cancelled by the next move.
    void Cancel();
    // After every block that was interpreted: without compensation in force nothing is left to
    // join, and a pending cancel is done.
    void EndBlock();

    // The move from start to end (the programmed positions), offset and joined to the last
    // compensated move, whose end (and, for a straight one, length) in blocks changes.
    Line Straight(std::span<KvNCBlock> blocks, int blockIndex, const KvCoordOffset& start,
                  const KvCoordOffset& end);
    // The signed offset of an arc's circle (+ widens it) for the mode; counts the arc as a
    // compensated move. 0 outside the XY plane.
    double ArcOffset(int motion, int plane);
    // Joins an arc that was broken into chords with ArcOffset's offset to the last compensated
    // move and makes it the last one. start is the arc's programmed start.
    void JoinArc(std::span<KvNCBlock> blocks, int blockIndex, const KvCoordOffset& start,
                 const KvArcGeometry& geometry, double offset, int plane);

    int mode = kOff;
    int counter = 0;    // compensated moves since G41/G42
    double radius = 0;  // the radius offset of the D word or the tool

private:
    bool Active() const { return mode == kLeft || mode == kRight; }
    // Moves the end of the last compensated move to (x, y).
    void MoveLastEnd(std::span<KvNCBlock> blocks, double x, double y);

    int last_ = -1;  // index of the last compensated block, -1 none
    std::array<double, 2> lastDir_{};
    bool lastIsArc_ = false;
    KvCoordOffset lastPieceStart_{};  // where the last compensated move's last piece starts
};
