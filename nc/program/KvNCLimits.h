#pragma once

// The limits the NC core keeps against hostile NC input. Real programs stay far below them (the
// largest CAM output runs to a few million lines of one or a few pieces each); past the limits
// of a program or a merge it is refused with a message rather than taking the machine's memory.
// Each program carries its own copy, so tests and the fuzz target hand in lower ones.

#include <cstddef>
#include <cstdint>

struct KvNCLimits {
    // Bytes of one NC file, checked before it is read: a few million lines of CAM output are
    // well below.
    std::uint64_t maxFileBytes = std::uint64_t{128} << 20;
    // Lines of one NC file, counted before any block is made.
    std::int64_t maxLines = 8'000'000;
    // Pieces of one move: an arc's chords, a long straight move's divisions. A radius or a
    // length no machine has (from a damaged file) then makes longer pieces, not more of them.
    int maxMovePieces = 10'000;
    // Pieces of one interpreted program: every moving block's own piece and its sub-segments.
    // A piece takes 40 bytes, so the limit holds a program's pieces to about 400 MB; the pieces
    // of a move past it are refused before they are made.
    std::int64_t maxPieces = 10'000'000;
    // Radius of an arc, mm. A larger one (R1e15 from a damaged file) is no arc any machine
    // runs: its chords would be lost in rounding.
    double maxArcRadius = 1'000'000.0;
    // Bytes of one merged program, a main program with its sub-program calls written out.
    std::size_t maxMergedBytes = std::size_t{256} << 20;
};
