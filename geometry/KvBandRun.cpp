#include "geometry/KvBandRun.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <thread>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/WorkerThreads.h"

namespace {

// Cells beyond the tool's vertices that a move may still read or write: the kernel's reach
// beyond a triangle, the screen's rounding outwards, and the cell beyond a lowered box whose
// tile is marked.
constexpr double kRowMargin = 3.0;

// The Y a move's tool reaches (its vertices), and the rows of cells it may read or write.
struct MoveRows {
    double low = 0.0;
    double high = 0.0;
    double first = 0.0;
    double last = 0.0;
    // Not a number, or far off the grid: the move is taken to reach every row.
    bool Known() const { return first > -1e9 && last < 1e9; }
};

MoveRows RowsOf(const KvBandRun::Move& move, const KvPolyTool::Reach& reach,
                const KvZmapHeader& h) {
    MoveRows rows;
    rows.low = std::min(move.start[1], move.end[1]) + static_cast<double>(reach.minY);
    rows.high = std::max(move.start[1], move.end[1]) + static_cast<double>(reach.maxY);
    rows.first = (rows.low - h.originY) / h.pitchY - kRowMargin;
    rows.last = (rows.high - h.originY) / h.pitchY + kRowMargin;
    return rows;
}

// Bands pay only where none of them would cut more than this part of the moves.
constexpr double kLargestBandPart = 0.8;

// Rounds of waiting for a result before the calling thread lets others run.
constexpr int kSpins = 2000;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Waits until `ready` holds: a while on the processor, then letting other threads run between
// the questions.
template <typename Ready>
void Await(Ready&& ready) {
    for (int spins = 0; !ready();) {
        if (++spins < kSpins) {
            Pause();
        } else {
            std::this_thread::yield();
        }
    }
}

}  // namespace

// One move of a span: how many bands are still cutting it, and what they made of it.
struct KvBandRun::Slot {
    std::atomic<int> pending{0};
    std::atomic<bool> failed{false};  // a band failed on it, or on a move before it
    int firstBand = 0;
    // Cut on the calling thread once its bands have come to it (a move they cannot share), and
    // whether it is.
    bool joint = false;
    std::atomic<bool> jointCut{false};
    // A shared move's cells stand no higher than this: read before the span's moves are cut.
    float highest = 0.0f;
    bool whole = false;                    // cut whole by its one band, its result kept
    std::vector<KvZmap2::BandCut> shares;  // one a band, from firstBand on
};

// A band's rows, the moves of a span that reach them, and what stopped it.
struct KvBandRun::Band {
    int firstRow = 0;
    int lastRow = 0;
    std::vector<std::size_t> moves;
    std::exception_ptr error;
};

KvBandRun::KvBandRun(const KvToolAssembly::Shape& shape, int threads)
    : shape_(shape),
      threads_(std::max(1, threads)),
      whole_(std::make_unique<KvToolAssembly>(shape)) {}

KvBandRun::~KvBandRun() = default;

std::size_t KvBandRun::BytesPerMove(bool layers) {
    // The move's slot, its result, its bands, and its place in a band's list and in the calling
    // thread's (two each, where it is shared).
    return sizeof(Slot) + KvMoveResults::BytesPerResult(layers) + sizeof(std::pair<int, int>) +
           2 * sizeof(std::size_t) + 2 * sizeof(std::pair<std::size_t, int>);
}

std::vector<int> KvBandRun::BandTileCuts(std::span<const long> reaching, int least, int bands) {
    std::vector<int> cuts(static_cast<std::size_t>(bands) + 1);
    const int rows = static_cast<int>(reaching.size());
    cuts.back() = rows;
    long total = 0;
    for (const long count : reaching) total += count;
    long before = 0;  // the moves reaching the rows before `row`, each row counted
    int row = 0;
    for (int b = 1; b < bands; ++b) {
        // The first row where the count reaches the band's part, nearest to it, within what
        // leaves every band its least rows.
        const long target = total * b / bands;
        const int first = cuts[static_cast<std::size_t>(b) - 1] + least;
        const int last = rows - (bands - b) * least;
        for (; row < first; ++row) before += reaching[static_cast<std::size_t>(row)];
        for (; row < last && before + reaching[static_cast<std::size_t>(row)] / 2 < target; ++row) {
            before += reaching[static_cast<std::size_t>(row)];
        }
        cuts[static_cast<std::size_t>(b)] = row;
    }
    return cuts;
}

void KvBandRun::CutMoves(KvZmap2& map, const KvToolAssembly::MoveRequest& request,
                         std::span<const Move> moves, const Done& done) {
    const KvZmapHeader& h = map.Header();
    const int tileRows = map.HasGrid() ? (h.ny + KvZmap2::kTileSize - 1) / KvZmap2::kTileSize : 0;
    // The bands share out the rows of tiles the moves reach, not the whole map: the lines of a
    // raster that steps across the map lie in the rows of a few bands only. Each row counts the
    // moves that reach it (kept as the change from the row before).
    int firstTileRow = tileRows;
    int lastTileRow = -1;
    std::vector<long> change(static_cast<std::size_t>(tileRows) + 1, 0);
    if (whole_->HasSolids()) {
        const KvPolyTool::Reach& reach = whole_->Tool()->VertexReach();
        const double tile = KvZmap2::kTileSize;
        for (const Move& move : moves) {
            const MoveRows rows = RowsOf(move, reach, h);
            if (!rows.Known()) continue;  // a joint of every band in any case
            const int first =
                static_cast<int>(std::clamp(std::floor(rows.first / tile), 0.0, tileRows - 1.0));
            const int last =
                static_cast<int>(std::clamp(std::floor(rows.last / tile), 0.0, tileRows - 1.0));
            firstTileRow = std::min(firstTileRow, first);
            lastTileRow = std::max(lastTileRow, last);
            ++change[static_cast<std::size_t>(first)];
            --change[static_cast<std::size_t>(last) + 1];
        }
    }
    const int reachedTileRows = std::max(0, lastTileRow - firstTileRow + 1);
    // A band at least as high as the rows one move reaches: in a thinner one most moves would
    // be shares of three bands, each band sweeping the tool again for its share.
    int bandTileRows = 1;
    if (whole_->HasSolids() && h.pitchY > 0) {
        const KvPolyTool::Reach& reach = whole_->Tool()->VertexReach();
        const double moveRows =
            static_cast<double>(reach.maxY - reach.minY) / h.pitchY + 2 * kRowMargin;
        bandTileRows =
            std::max(bandTileRows, static_cast<int>(std::ceil(moveRows / KvZmap2::kTileSize)));
    }
    // Every move on the calling thread, where bands would not pay.
    auto cutOnOneThread = [&] {
        lastBands_ = 1;
        for (std::size_t i = 0; i < moves.size(); ++i) {
            done(i, whole_->CutMove(map, request, moves[i].start, moves[i].end));
        }
    };
    lastBands_ = std::max(1, std::min(threads_, reachedTileRows / bandTileRows));
    if (lastBands_ < 2 || !whole_->HasSolids() || moves.empty()) {
        cutOnOneThread();
        return;
    }
    std::vector<long> reaching(static_cast<std::size_t>(reachedTileRows));
    long count = 0;
    for (int row = 0; row <= lastTileRow; ++row) {
        count += change[static_cast<std::size_t>(row)];
        if (row >= firstTileRow) reaching[static_cast<std::size_t>(row - firstTileRow)] = count;
    }
    std::vector<int> cuts = BandTileCuts(reaching, bandTileRows, lastBands_);
    for (int& cut : cuts) cut += firstTileRow;
    while (static_cast<int>(bandTools_.size()) < lastBands_) {
        bandTools_.push_back(std::make_unique<KvToolAssembly>(shape_));
    }
    map.PrepareTiles();
    if (!CutByBands(map, request, moves, cuts, done)) cutOnOneThread();
}

bool KvBandRun::CutByBands(KvZmap2& map, const KvToolAssembly::MoveRequest& request,
                           std::span<const Move> moves, std::span<const int> tileCuts,
                           const Done& done) {
    const KvZmapHeader& h = map.Header();
    const int bands = lastBands_;
    std::vector<Band> band(static_cast<std::size_t>(bands));
    for (int b = 0; b < bands; ++b) {
        Band& own = band[static_cast<std::size_t>(b)];
        // The first and the last band reach to the grid's ends, and beyond: together the bands
        // hold every row.
        own.firstRow = b == 0 ? 0 : tileCuts[static_cast<std::size_t>(b)] * KvZmap2::kTileSize;
        own.lastRow = b == bands - 1
                          ? std::numeric_limits<int>::max()
                          : tileCuts[static_cast<std::size_t>(b) + 1] * KvZmap2::kTileSize - 1;
    }

    // Each move to the bands its rows reach. A move that reaches several bands and that they
    // cannot share is a joint of theirs: each of them stops there until the calling thread has
    // cut it over their rows.
    const KvPolyTool::Reach& reach = whole_->Tool()->VertexReach();
    const bool shared = whole_->CutsInBands(request);
    const std::size_t count = moves.size();
    std::vector<std::pair<int, int>> reached(count);  // the first band and the last
    for (std::size_t i = 0; i < count; ++i) {
        const MoveRows rows = RowsOf(moves[i], reach, h);
        int b0 = 0, b1 = bands - 1;
        while (rows.Known() && b0 < bands - 1 &&
               rows.first > band[static_cast<std::size_t>(b0)].lastRow) {
            ++b0;
        }
        while (rows.Known() && b1 > 0 && rows.last < band[static_cast<std::size_t>(b1)].firstRow) {
            --b1;
        }
        if (b1 < b0) b1 = b0;
        reached[i] = {b0, b1};
        for (int b = b0; b <= b1; ++b) band[static_cast<std::size_t>(b)].moves.push_back(i);
    }
    // A band's share of a move costs it about as much as the whole move: where every band would
    // cut most of the moves, one thread does as well.
    for (const Band& own : band) {
        if (static_cast<double>(own.moves.size()) >=
            kLargestBandPart * static_cast<double>(count)) {
            return false;
        }
    }

    std::vector<Slot> slots(count);
    results_.Reset(count, request.statsWanted);
    for (std::size_t i = 0; i < count; ++i) {
        const Move& move = moves[i];
        const auto [b0, b1] = reached[i];
        Slot& slot = slots[i];
        slot.firstBand = b0;
        slot.whole = b0 == b1;
        slot.joint = !slot.whole && !shared;
        if (!slot.whole && !slot.joint) {
            // Every band sweeps the tool below the same limit; the map as it stands before the
            // span bounds the cells the move will find, and keeps the sweep near the material.
            const MoveRows rows = RowsOf(move, reach, h);
            slot.highest = map.HighestInBox(std::min(move.start[0], move.end[0]) + reach.minX,
                                            static_cast<float>(rows.low),
                                            std::max(move.start[0], move.end[0]) + reach.maxX,
                                            static_cast<float>(rows.high), map.GetMaxZ());
            slot.shares.resize(static_cast<std::size_t>(b1 - b0 + 1));
            for (int b = b0; b <= b1; ++b) {
                KvZmap2::BandCut& share = slot.shares[static_cast<std::size_t>(b - b0)];
                share.firstRow = band[static_cast<std::size_t>(b)].firstRow;
                share.lastRow = band[static_cast<std::size_t>(b)].lastRow;
            }
        }
        slot.pending.store(b1 - b0 + 1, std::memory_order_relaxed);
    }

    std::atomic<bool> stop{false};
    // A band's cut of a move it does not wait at. Once a move failed, the band's rows are no
    // longer what the moves after it need: they are only let go.
    auto cutInBand = [&](int b, std::size_t i) {
        KvToolAssembly& tool = *bandTools_[static_cast<std::size_t>(b)];
        Band& own = band[static_cast<std::size_t>(b)];
        Slot& slot = slots[i];
        if (!own.error) {
            try {
                if (slot.whole) {
                    results_.Put(i, tool.CutMove(map, request, moves[i].start, moves[i].end));
                } else {
                    tool.CutToolInBand(map, request, moves[i].start, moves[i].end,
                                       slot.shares[static_cast<std::size_t>(b - slot.firstBand)],
                                       slot.highest);
                }
            } catch (...) {
                own.error = std::current_exception();
            }
        }
        if (own.error) slot.failed.store(true, std::memory_order_relaxed);
        slot.pending.fetch_sub(1, std::memory_order_release);
    };
    auto runBand = [&](int b) {
        for (const std::size_t i : band[static_cast<std::size_t>(b)].moves) {
            Slot& slot = slots[i];
            if (slot.joint) {
                // Here with every move before it done in these rows; on again once the calling
                // thread has cut it, or has stopped.
                slot.pending.fetch_sub(1, std::memory_order_release);
                Await([&] {
                    return slot.jointCut.load(std::memory_order_acquire) ||
                           stop.load(std::memory_order_acquire);
                });
                continue;
            }
            cutInBand(b, i);
        }
    };
    // The calling thread cuts the band with the fewest moves itself (and any band no thread
    // could be had for), between handing out results: as many threads as bands, none waiting
    // idle beside them.
    int ownBand = 0;
    for (int b = 1; b < bands; ++b) {
        if (band[static_cast<std::size_t>(b)].moves.size() <
            band[static_cast<std::size_t>(ownBand)].moves.size()) {
            ownBand = b;
        }
    }
    // What the calling thread holds while the bands run is made before the first starts, room
    // for the moves of every band (one whose thread cannot be had is its own): from then on
    // nothing it does throws before they are waited for.
    std::size_t bandMoves = 0;
    for (const Band& own : band) bandMoves += own.moves.size();
    std::vector<std::pair<std::size_t, int>> ownMoves;
    ownMoves.reserve(bandMoves);
    std::vector<int> ownBands{ownBand};
    ownBands.reserve(static_cast<std::size_t>(bands));
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(bands));
    for (int b = 0; b < bands; ++b) {
        if (b == ownBand) continue;
        if (!vq::StartWorker(threads, [&runBand, b] { runBand(b); })) ownBands.push_back(b);
    }
    // Its bands' moves in the moves' order, a shared one once for each of its bands.
    for (const int b : ownBands) {
        for (const std::size_t i : band[static_cast<std::size_t>(b)].moves)
            ownMoves.push_back({i, b});
    }
    std::sort(ownMoves.begin(), ownMoves.end());

    // The results in order, as the moves before each are done. The bands are waited for
    // whatever happens, and a failure reported once they are.
    std::exception_ptr error;
    bool failed = false;
    std::size_t next = 0;  // the next move to hand out
    // Hands out the next move's result once it is done; without `wait`, only if it is done now.
    auto handOut = [&](bool wait) {
        Slot& slot = slots[next];
        if (wait) {
            Await([&] { return slot.pending.load(std::memory_order_acquire) == 0; });
        } else if (slot.pending.load(std::memory_order_acquire) != 0) {
            return false;
        }
        failed = slot.failed.load(std::memory_order_relaxed);
        if (failed) return false;
        const std::size_t i = next++;
        try {
            if (slot.joint) {
                const KvToolAssembly::MoveResult result =
                    whole_->CutMove(map, request, moves[i].start, moves[i].end);
                slot.jointCut.store(true, std::memory_order_release);
                done(i, result);
            } else if (!slot.whole) {
                const KvToolAssembly::MoveResult result =
                    whole_->MergeToolCuts(map, request, moves[i].start, moves[i].end, slot.shares);
                slot.shares = {};
                done(i, result);
            } else {
                done(i, results_.Get(i));
            }
        } catch (...) {
            error = std::current_exception();
            failed = true;
            return false;
        }
        return true;
    };
    for (std::size_t k = 0; k < ownMoves.size() && !failed; ++k) {
        const auto [i, b] = ownMoves[k];
        Slot& slot = slots[i];
        if (slot.joint) {
            slot.pending.fetch_sub(1, std::memory_order_release);
            // Cut here once every move before it is handed out, when the last of its own bands
            // has come to it.
            const bool last = k + 1 == ownMoves.size() || ownMoves[k + 1].first != i;
            while (last && !failed && next <= i) handOut(true);
            continue;
        }
        cutInBand(b, i);
        while (!failed && next < count && handOut(false)) {
        }
    }
    while (!failed && next < count) handOut(true);
    stop.store(true, std::memory_order_release);
    for (std::thread& thread : threads) thread.join();
    if (error) std::rethrow_exception(error);
    for (const Band& own : band) {
        if (own.error) std::rethrow_exception(own.error);
    }
    return true;
}
