#pragma once

// A tool's moves cut into a map by several threads at once, with the results of cutting them one
// after the other, bit for bit.
//
// The rows of tiles the moves reach are split into bands of whole rows of tiles, one thread a
// band (the first and the last band reach on to the map's ends). A band is at least as high as
// the rows one move reaches, and the bands' rows are drawn so that each holds about as many
// moves: a raster's lines crowd where it is. Each thread takes, in the moves' order, the moves
// that reach its rows, so that a band's cells see the moves in the same order as they would on
// one thread; what one band's moves do never depends on another band's cells. A move that stays
// inside one band (with room for the kernel's reach and the tiles it marks) is cut there whole;
// a move that reaches several bands is cut by each of them in its own rows
// (KvToolAssembly::CutToolInBand), and the calling thread puts the shares together in the order
// the whole cut would have taken (KvToolAssembly::MergeToolCuts). A move that reaches several
// bands and that they cannot share (a rapid, or any move with the shortcuts off) is a joint of
// theirs: they stop there until the calling thread, once every move before it is done, has cut
// it over their rows; the other bands go on.
//
// The calling thread cuts one band itself (the one with the fewest moves), and between its moves
// hands out results. Where every band would cut most of the moves (a narrow strip across the
// bands' rows), one thread cuts them all: a share costs a band about as much as the whole move.
//
// Moves that do not depend on one another's outcome run ahead: a band far down the map may be
// thousands of moves ahead of the results handed out. The calling thread hands out each move's
// result in order as soon as it and every move before it are done. A call holds about 140 bytes
// a move until it returns (more for a request that asks for the layer statistics).

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "geometry/KvMoveResults.h"
#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"
#include "geometry/Vec3.h"

class KvBandRun {
public:
    struct Move {
        Vec3f start;
        Vec3f end;
    };
    // Called on the calling thread for each move, in order, with its index and result.
    using Done = std::function<void(std::size_t, const KvToolAssembly::MoveResult&)>;

    // Moves of an assembly of the tool alone, built from the shape, on up to `threads` threads
    // (the calling thread's included; 1 cuts everything on the calling thread).
    KvBandRun(const KvToolAssembly::Shape& shape, int threads);
    ~KvBandRun();
    KvBandRun(const KvBandRun&) = delete;
    KvBandRun& operator=(const KvBandRun&) = delete;

    // Cuts the moves into the map with the request, as KvToolAssembly::CutMove would one after
    // the other, handing each result to `done`. An exception of a band reaches the caller once
    // the moves before it are handed out.
    void CutMoves(KvZmap2& map, const KvToolAssembly::MoveRequest& request,
                  std::span<const Move> moves, const Done& done);

    // The bands the last call split the map into (1: none).
    int LastBands() const { return lastBands_; }
    // What a call holds for each move it is given, the shares of moves across bands aside.
    static std::size_t BytesPerMove(bool layers);
    // Where bands of rows of tiles start, given how many moves reach each row, so that each
    // band's rows hold about as many (each move counted in every row it reaches), every band at
    // least `least` rows high (there must be room for that): bands + 1 values, from 0 to the
    // rows.
    static std::vector<int> BandTileCuts(std::span<const long> reaching, int least, int bands);

private:
    struct Slot;
    struct Band;
    // The bands' first rows of tiles, and after them the row after the last band's. False, with
    // nothing cut, where the bands would not pay.
    bool CutByBands(KvZmap2& map, const KvToolAssembly::MoveRequest& request,
                    std::span<const Move> moves, std::span<const int> tileCuts, const Done& done);

    KvToolAssembly::Shape shape_;
    int threads_;
    int lastBands_ = 1;
    // The calling thread's own: moves over the whole map, and the merge of shares.
    std::unique_ptr<KvToolAssembly> whole_;
    std::vector<std::unique_ptr<KvToolAssembly>> bandTools_;
    KvMoveResults results_;  // of the moves cut whole by a band, until handed out
};
