#pragma once

// A set of moves by their ends, kept in a few bytes a move: the moves of a long program are
// listed while it runs and asked for by a later run, and the list lives beside the program and
// its optimised version, whose blocks already take most of the memory.
//
// Moves are added in any order and sorted a chunk at a time; Seal merges the chunks into one
// table. The table orders the moves by their step (end minus start) and then by their start,
// so that the moves of a raster, which repeat the same few steps from start points a row apart,
// follow one another with nearly everything in common: each move is written as what changed
// from the one before, in blocks of kBlock behind a move written in full. A search finds the
// block by its first move and reads on through at most kBlock moves.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A move's start and end in resolution units: X, Y, Z of the start, then of the end.
using KvMoveEnds = std::array<std::int32_t, 6>;

class KvMoveSet {
public:
    static constexpr int kBlock = 8;
    // Moves gathered before they are sorted and written (a chunk of 384 kB).
    static constexpr std::size_t kChunk = 16384;

    void Add(const KvMoveEnds& move);
    // Makes every move added so far answer Contains.
    void Seal();
    // Exact: a move is found only when it was added, with all six ends equal, before the last
    // Seal.
    bool Contains(const KvMoveEnds& move) const;
    bool empty() const;
    // Gives the memory back.
    void Clear();
    // Bytes held.
    std::size_t Bytes() const;

    // The step first, then the start: the order of the table.
    using Key = std::array<std::int64_t, 6>;
    static Key KeyOf(const KvMoveEnds& move);
    static KvMoveEnds MoveOf(const Key& key);

private:
    // Sorted distinct moves: the first of each block in full, the others as changes.
    struct Table {
        std::vector<KvMoveEnds> heads;
        std::vector<std::uint32_t> starts;  // where each block's changes begin in bytes
        std::vector<std::uint8_t> bytes;
        std::size_t count = 0;
    };
    class Writer;
    class Reader;

    // Sorts the gathered moves into a run of their own.
    void WriteChunk();
    static Table Merge(const std::vector<Table>& runs);

    std::vector<KvMoveEnds> chunk_;
    std::vector<Table> runs_;
    Table table_;
};
