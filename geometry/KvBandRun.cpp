#include "geometry/KvBandRun.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Cells beyond the tool's vertices that a move may still read or write: the kernel's reach
// beyond a triangle, the screen's rounding outwards, and the cell beyond a lowered box whose
// tile is marked.
constexpr double kRowMargin = 3.0;

// Rounds of waiting for a result before the calling thread lets others run.
constexpr int kSpins = 2000;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

// One move of a span: how many bands are still cutting it, and what they made of it.
struct KvBandRun::Slot {
    std::atomic<int> pending{0};
    std::atomic<bool> failed{false};  // a band failed on it, or on a move before it
    int firstBand = 0;
    bool whole = false;  // cut whole by its one band
    KvToolAssembly::MoveResult result;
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

void KvBandRun::CutMoves(KvZmap2& map, const KvToolAssembly::MoveRequest& request,
                         std::span<const Move> moves, const Done& done) {
    const KvZmapHeader& h = map.Header();
    const int tileRows = map.HasGrid() ? (h.ny + KvZmap2::kTileSize - 1) / KvZmap2::kTileSize : 0;
    lastBands_ = std::max(1, std::min(threads_, tileRows / kMinBandTileRows));
    if (lastBands_ < 2 || !whole_->HasSolids() || moves.empty()) {
        lastBands_ = 1;
        for (std::size_t i = 0; i < moves.size(); ++i) {
            done(i, whole_->CutMove(map, request, moves[i].start, moves[i].end));
        }
        return;
    }
    while (static_cast<int>(bandTools_.size()) < lastBands_) {
        bandTools_.push_back(std::make_unique<KvToolAssembly>(shape_));
    }
    map.PrepareTiles();
    for (std::size_t at = 0; at < moves.size();) {
        at += CutSpan(map, request, moves.subspan(at), at, done);
        if (at == moves.size()) break;
        // The move the bands could not share, over the whole map once every move before it is
        // done.
        done(at, whole_->CutMove(map, request, moves[at].start, moves[at].end));
        ++at;
    }
}

std::size_t KvBandRun::CutSpan(KvZmap2& map, const KvToolAssembly::MoveRequest& request,
                               std::span<const Move> moves, std::size_t offset, const Done& done) {
    const KvZmapHeader& h = map.Header();
    const int bands = lastBands_;
    const int tileRows = (h.ny + KvZmap2::kTileSize - 1) / KvZmap2::kTileSize;
    std::vector<Band> band(static_cast<std::size_t>(bands));
    for (int b = 0; b < bands; ++b) {
        Band& own = band[static_cast<std::size_t>(b)];
        // The first and the last band reach to the grid's ends, and beyond: together the bands
        // hold every row.
        own.firstRow = b == 0 ? 0 : tileRows * b / bands * KvZmap2::kTileSize;
        own.lastRow = b == bands - 1 ? std::numeric_limits<int>::max()
                                     : tileRows * (b + 1) / bands * KvZmap2::kTileSize - 1;
    }

    // Each move to the bands its rows reach. A move that reaches several bands and that they
    // cannot share ends the span: it is cut over the whole map once every move before it is.
    const KvPolyTool::Reach& reach = whole_->Tool()->VertexReach();
    const std::size_t count = moves.size();
    std::vector<Slot> slots(count);
    std::size_t end = 0;
    for (; end < count; ++end) {
        const Move& move = moves[end];
        const double low = std::min(move.start[1], move.end[1]) + static_cast<double>(reach.minY);
        const double high = std::max(move.start[1], move.end[1]) + static_cast<double>(reach.maxY);
        const double v0 = (low - h.originY) / h.pitchY - kRowMargin;
        const double v1 = (high - h.originY) / h.pitchY + kRowMargin;
        if (!(v0 > -1e9 && v1 < 1e9)) break;  // not a number, or far off the grid
        int b0 = 0, b1 = bands - 1;
        while (b0 < bands - 1 && v0 > band[static_cast<std::size_t>(b0)].lastRow) ++b0;
        while (b1 > 0 && v1 < band[static_cast<std::size_t>(b1)].firstRow) --b1;
        if (b1 < b0) b1 = b0;
        Slot& slot = slots[end];
        slot.firstBand = b0;
        slot.whole = b0 == b1;
        if (!slot.whole) {
            if (!whole_->CutsInBands(request, move.start, move.end)) break;
            slot.shares.resize(static_cast<std::size_t>(b1 - b0 + 1));
            for (int b = b0; b <= b1; ++b) {
                KvZmap2::BandCut& share = slot.shares[static_cast<std::size_t>(b - b0)];
                share.firstRow = band[static_cast<std::size_t>(b)].firstRow;
                share.lastRow = band[static_cast<std::size_t>(b)].lastRow;
            }
        }
        slot.pending.store(b1 - b0 + 1, std::memory_order_relaxed);
        for (int b = b0; b <= b1; ++b) band[static_cast<std::size_t>(b)].moves.push_back(end);
    }

    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(bands));
    auto runBand = [&](int b) {
        KvToolAssembly& tool = *bandTools_[static_cast<std::size_t>(b)];
        Band& own = band[static_cast<std::size_t>(b)];
        for (const std::size_t i : own.moves) {
            Slot& slot = slots[i];
            // Once a move failed, the band's rows are no longer what the moves after it need:
            // they are only let go.
            if (!own.error) {
                try {
                    if (slot.whole) {
                        slot.result = tool.CutMove(map, request, moves[i].start, moves[i].end);
                    } else {
                        tool.CutToolInBand(
                            map, request, moves[i].start, moves[i].end,
                            slot.shares[static_cast<std::size_t>(b - slot.firstBand)]);
                    }
                } catch (...) {
                    own.error = std::current_exception();
                }
            }
            if (own.error) slot.failed.store(true, std::memory_order_relaxed);
            slot.pending.fetch_sub(1, std::memory_order_release);
        }
    };
    for (int b = 0; b < bands; ++b) {
        try {
            threads.emplace_back(runBand, b);
        } catch (const std::system_error&) {
            // No thread to be had: the band's moves depend on no other band's, so they can as
            // well be cut here and now.
            runBand(b);
        }
    }
    // The results in order, as the moves before each are done. The bands are waited for
    // whatever happens, and a failure reported once they are.
    std::exception_ptr error;
    bool failed = false;
    for (std::size_t i = 0; i < end && !failed; ++i) {
        Slot& slot = slots[i];
        for (int spins = 0; slot.pending.load(std::memory_order_acquire) != 0;) {
            if (++spins < kSpins) {
                Pause();
            } else {
                std::this_thread::yield();
            }
        }
        failed = slot.failed.load(std::memory_order_relaxed);
        if (failed) break;
        try {
            if (!slot.whole) {
                slot.result =
                    whole_->MergeToolCuts(map, request, moves[i].start, moves[i].end, slot.shares);
                slot.shares = {};
            }
            done(offset + i, slot.result);
        } catch (...) {
            error = std::current_exception();
            failed = true;
        }
    }
    for (std::thread& thread : threads) thread.join();
    if (error) std::rethrow_exception(error);
    for (const Band& own : band) {
        if (own.error) std::rethrow_exception(own.error);
    }
    return end;
}
