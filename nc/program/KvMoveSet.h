#pragma once

// A set of moves by their ends, kept in a few bytes a move: the moves of a long program are
// listed while it runs and asked for by a later run, and the list lives beside the program and
// its optimised version, whose blocks already take most of the memory.
//
// Moves are added in any order and sorted a chunk at a time; Seal merges the chunks into one
// table. The table orders the moves by their step (end minus start) and then by their start,
// so that the moves of a raster, which repeat the same few steps from start points a row apart,
// follow one another closely. Each move's key is written as one unsigned number: every field
// less the least value it takes in the table, in as many bits as its range needs, above the bits
// of the fields after it. Numbers and keys then have the same order, a move is compared in one
// comparison, and the moves of a table rise by small differences. The table holds, in blocks of
// kBlock, the number of a block's first move in full and then the differences from one move to
// the next, all of one width in a block. A search finds the block by its first number and adds
// up at most kBlock - 1 differences.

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
    // How a table's keys are written as numbers.
    struct Frame {
        Key low{};                            // the least value of each field
        std::array<std::uint64_t, 6> span{};  // the greatest value of each field less the least
        std::array<std::uint8_t, 6> shift{};  // the lowest bit of each field in a number
        int bytes = 1;                        // of a number written in full
    };
    // Sorted distinct moves: the first of each block in full, the others as differences.
    struct Table {
        Frame frame;
        std::vector<std::uint8_t> heads;    // each block's first number, frame.bytes each
        std::vector<std::uint32_t> starts;  // where each block's differences begin in bytes, and
                                            // where the last block's end
        std::vector<std::uint8_t> bytes;
        std::size_t count = 0;
    };
    // A number of more than 128 bits.
    struct Wide;
    template <class Number>
    class Writer;
    template <class Number>
    class Reader;

    static Frame FrameOf(const Key& low, const Key& high);
    // Sorts the gathered moves into a run of their own.
    void WriteChunk();
    template <class Number>
    void WriteChunkAs(const Frame& frame);
    static Table Merge(const std::vector<Table>& runs);
    template <class Number>
    static Table MergeAs(const std::vector<Table>& runs, const Frame& frame);
    template <class Number>
    bool ContainsAs(const Key& key) const;

    std::vector<KvMoveEnds> chunk_;
    std::vector<Table> runs_;
    Table table_;
};
