// The offset map: a Z-map dilated by an ellipsoid. Every material source cell lifts the cells
// of a disc around it to its height plus the ellipsoid's height there; a target cell keeps the
// highest value it receives, and on equal values the source that comes first in index order.
// A target that no source reaches stays empty at base z. Jig cells (code exactly 2) are copied
// into their own target only, and only when higher than what the target holds at that moment
// (base z while it is empty).
//
// Each target is worked out on its own by going through its sources in index order, so that
// rows of targets can be shared among threads and every result is the same bit for bit as the
// plain cell-by-cell loop. Targets are taken in chunks of one row, sources row by row of the
// kernel, a kernel column at a time over the whole chunk (a loop that runs on vectors). Before
// that, each group of targets gets a value it surely reaches (from a few sources near it);
// where no source of a kernel row can reach that value, the row cannot decide anything for
// the group and is skipped, and of the other rows only the middle columns that can are taken.
// On flat faces that leaves a handful of sources per target instead of the whole disc.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "geometry/KvZmap2.h"

namespace {

constexpr float kMinRadius = 0.001f;
// Longest reach of the kernel in cells: a wider kernel would take hundreds of megabytes alone,
// and the work would not end in any reasonable time.
constexpr int kMaxReach = 2048;
constexpr int kChunk = 64;  // targets worked out together
constexpr int kGroup = 16;  // targets of a chunk that share one bound
constexpr int kBlock = 8;   // cells per block of the row maxima
constexpr int kBand = 8;    // rows a thread takes at a time
constexpr unsigned kMaxThreads = 16;
constexpr double kWorkPerThread = 1 << 22;  // kernel visits below which one thread does all
constexpr float kNone = -std::numeric_limits<float>::infinity();

double Square(double v) {
    return v * v;
}

// The ellipsoid over the kernel's offsets (kx, ky), |kx|, |ky| <= reach. An offset is inside
// when q = a^2 - (kx px)^2 - (ky py)^2 >= 0; its lift is sqrt(q) * b / a. Inside offsets of a
// kernel row form one run -w .. w, since q falls as |kx| grows.
class OffsetKernel {
public:
    OffsetKernel(float a, float b, float pitchX, float pitchY, int reach) : reach_(reach) {
        const double aa = static_cast<double>(a) * a;
        halfWidth_.assign(2 * reach + 1, -1);
        start_.assign(2 * reach + 1, 0);
        rowMax_.assign(2 * reach + 1, kNone);
        for (int ky = -reach; ky <= reach; ++ky) {
            const double yy = Square(ky * static_cast<double>(pitchY));
            auto q = [&](int kx) { return aa - Square(kx * static_cast<double>(pitchX)) - yy; };
            int w = -1;
            while (w < reach && q(w + 1) >= 0) ++w;
            const int k = ky + reach;
            halfWidth_[k] = w;
            start_[k] = lifts_.size();
            for (int kx = -w; kx <= w; ++kx) {
                const float lift = static_cast<float>(std::sqrt(q(kx)) * b / a);
                finite_ = finite_ && std::isfinite(lift);
                rowMax_[k] = std::max(rowMax_[k], lift);
                lifts_.push_back(lift);
            }
        }
        // With b >= 0 a lift never grows with |kx|, so a row can be cut down to a middle run.
        falling_ = b >= 0;
    }

    int Reach() const { return reach_; }
    int HalfWidth(int ky) const { return halfWidth_[ky + reach_]; }
    bool Inside(int kx, int ky) const {
        return ky >= -reach_ && ky <= reach_ && std::abs(kx) <= HalfWidth(ky);
    }
    float Lift(int kx, int ky) const {
        const int k = ky + reach_;
        return lifts_[start_[k] + kx + halfWidth_[k]];
    }
    float RowMax(int ky) const { return rowMax_[ky + reach_]; }
    bool Finite() const { return finite_; }
    bool Falling() const { return falling_; }
    double Size() const { return static_cast<double>(lifts_.size()); }

private:
    int reach_;
    std::vector<int> halfWidth_;
    std::vector<std::size_t> start_;
    std::vector<float> lifts_;
    std::vector<float> rowMax_;
    bool finite_ = true;
    bool falling_ = true;
};

// The percentages of the progress callback: computed before each source row, reported when
// they change; in the whole mode once more at the end with the last one reported.
class OffsetProgress {
public:
    OffsetProgress(int mode, int rows, const KvZmap2::ProgressCallback& callback)
        : mode_(mode), rows_(rows), callback_(callback) {}

    // Reports the rows up to and including the given one.
    void Through(std::int64_t row) {
        for (; next_ <= row && next_ < rows_; ++next_) {
            const int percent =
                mode_ == KvZmap2::kProgressSecondStage
                    ? 50 + static_cast<int>(30 * static_cast<std::int64_t>(next_) / rows_)
                    : static_cast<int>(100 * static_cast<std::int64_t>(next_) / rows_);
            if (percent == last_) continue;
            last_ = percent;
            if (callback_) callback_(percent);
        }
    }

    void Finish() {
        Through(rows_ - 1);
        if (mode_ != KvZmap2::kProgressSecondStage && callback_) callback_(last_);
    }

private:
    int mode_;
    int rows_;
    const KvZmap2::ProgressCallback& callback_;
    int next_ = 0;
    int last_ = 0;
};

// Keeps the value when it is above the best so far: in source order this leaves the highest
// value, the first source on equal values. A source that gives nothing holds kNone. Written
// without branches so that it runs on vectors: max(b, v) is b < v ? v : b, the same test.
// On x86-64 a second copy for AVX2 is chosen at load time where the processor has it; both
// compute the same bits.
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target_clones("avx2", "default")]]
#endif
void TakeHigher(float* best, std::int32_t* source, const float* from, std::int32_t firstSource,
                float lift, int count) {
    for (int k = 0; k < count; ++k) {
        const float v = from[k] + lift;
        const float b = best[k];
        const std::int32_t take = -static_cast<std::int32_t>(v > b);
        best[k] = std::max(b, v);
        source[k] = (source[k] & ~take) | ((firstSource + k) & take);
    }
}

class OffsetBuilder {
public:
    OffsetBuilder(const KvZmapHeader& source, std::span<const float> heights,
                  std::span<const std::uint16_t> codes, const OffsetKernel& kernel,
                  std::span<float> outHeights, std::span<std::uint16_t> outCodes)
        : nx_(source.nx),
          ny_(source.ny),
          reach_(kernel.Reach()),
          outNx_(source.nx + 2 * kernel.Reach()),
          outNy_(source.ny + 2 * kernel.Reach()),
          blocksPerRow_((source.nx + kBlock - 1) / kBlock),
          baseZ_(source.baseZ),
          heights_(heights),
          codes_(codes),
          kernel_(kernel),
          outHeights_(outHeights),
          outCodes_(outCodes) {}

    int OutRows() const { return outNy_; }

    // Prepares the source views; false when a material height is not finite, where only the
    // plain cell-by-cell rules say what happens.
    bool Prepare() {
        const std::size_t cells = codes_.size();
        lifting_.assign(cells, kNone);
        const int blocks = blocksPerRow_;
        blockMax_.assign(static_cast<std::size_t>(blocks) * ny_, kNone);
        rowFirst_.assign(ny_, -1);
        rowLast_.assign(ny_, -1);
        for (int iy = 0; iy < ny_; ++iy) {
            for (int ix = 0; ix < nx_; ++ix) {
                const std::size_t i = static_cast<std::size_t>(iy) * nx_ + ix;
                const std::uint16_t code = codes_[i];
                if (code == ZmapCode::kEmpty) continue;
                if (code == ZmapCode::kJig) {
                    hasJig_ = true;
                    continue;
                }
                if (!std::isfinite(heights_[i])) return false;
                lifting_[i] = heights_[i];
                float& block = blockMax_[static_cast<std::size_t>(iy) * blocks + ix / kBlock];
                block = std::max(block, heights_[i]);
                if (rowFirst_[iy] < 0) rowFirst_[iy] = ix;
                rowLast_[iy] = ix;
            }
        }
        return true;
    }

    struct Scratch {
        std::vector<float> best = std::vector<float>(kChunk);
        std::vector<std::int32_t> source = std::vector<std::int32_t>(kChunk);
        std::vector<float> groupBound = std::vector<float>(kChunk / kGroup);
        std::vector<std::int32_t> previousRow;  // winners of the row below, for bounds
        int previousTy = -2;
    };

    Scratch MakeScratch() const {
        Scratch s;
        s.previousRow.assign(outNx_, -1);
        return s;
    }

    void FastRow(int ty, Scratch& s) const {
        for (int t0 = 0; t0 < outNx_; t0 += kChunk) {
            FastChunk(ty, t0, std::min(kChunk, outNx_ - t0), s);
        }
        s.previousTy = ty;
    }

    // Every target of the row by the rules cell by cell, for maps with heights that are not
    // numbers or not finite.
    void PlainRow(int ty) const {
        const int iy0 = ty - reach_;
        for (int tx = 0; tx < outNx_; ++tx) {
            const int ix0 = tx - reach_;
            float height = baseZ_;
            std::uint16_t code = ZmapCode::kEmpty;
            for (int ky = reach_; ky >= -reach_; --ky) {
                const int sy = iy0 - ky;
                const int w = kernel_.HalfWidth(ky);
                if (sy < 0 || sy >= ny_) continue;
                for (int kx = w; kx >= -w; --kx) {
                    const int sx = ix0 - kx;
                    if (sx < 0 || sx >= nx_) continue;
                    const std::size_t i = static_cast<std::size_t>(sy) * nx_ + sx;
                    const std::uint16_t c = codes_[i];
                    if (c == ZmapCode::kEmpty) continue;
                    if (c == ZmapCode::kJig) {
                        if (kx == 0 && ky == 0 && heights_[i] > height) {
                            height = heights_[i];
                            code = c;
                        }
                        continue;
                    }
                    const float v = heights_[i] + kernel_.Lift(kx, ky);
                    if (code == ZmapCode::kEmpty || v > height) {
                        height = v;
                        code = c;
                    }
                }
            }
            const std::size_t out = static_cast<std::size_t>(ty) * outNx_ + tx;
            outHeights_[out] = height;
            outCodes_[out] = code;
        }
    }

private:
    std::size_t SourceIndex(int ix, int iy) const {
        return static_cast<std::size_t>(iy) * nx_ + ix;
    }

    // A height no lifting cell among lo .. hi of row iy exceeds: the highest of the blocks
    // that hold them.
    float SegmentMax(int iy, int lo, int hi) const {
        const float* blocks = blockMax_.data() + static_cast<std::size_t>(iy) * blocksPerRow_;
        float m = kNone;
        for (int b = lo / kBlock; b <= hi / kBlock; ++b) m = std::max(m, blocks[b]);
        return m;
    }

    // For each group of the chunk, a value each of its targets surely reaches (kNone when one
    // has none yet): the best of its nearest source and of the source that won the target
    // below it (or of the nine nearest sources when there is none). Targets that no source can
    // reach are left out, since nothing can be missed for them (a group of them only gets
    // +infinity).
    void GroupBounds(int ty, int t0, int n, Scratch& s) const {
        const int iy0 = ty - reach_;
        auto consider = [&](float& bound, int tx, int sx, int sy) {
            const int kx = tx - reach_ - sx, ky = iy0 - sy;
            if (sx < 0 || sy < 0 || sx >= nx_ || sy >= ny_ || !kernel_.Inside(kx, ky)) return;
            bound = std::max(bound, lifting_[SourceIndex(sx, sy)] + kernel_.Lift(kx, ky));
        };
        const bool below = s.previousTy == ty - 1;
        // The grid cell nearest to the targets' own cells in this row.
        const int ny0 = std::clamp(iy0, 0, ny_ - 1);
        std::fill(s.groupBound.begin(), s.groupBound.end(), std::numeric_limits<float>::infinity());
        for (int t = 0; t < n; ++t) {
            const int tx = t0 + t;
            const int nx0 = std::clamp(tx - reach_, 0, nx_ - 1);
            if (!kernel_.Inside(tx - reach_ - nx0, iy0 - ny0)) continue;
            float bound = kNone;
            consider(bound, tx, nx0, ny0);
            const std::int32_t w = below ? s.previousRow[tx] : -1;
            if (w >= 0) {
                consider(bound, tx, w % nx_, w / nx_);
            } else {
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) consider(bound, tx, nx0 + dx, ny0 + dy);
                }
            }
            float& group = s.groupBound[t / kGroup];
            group = std::min(group, bound);
        }
    }

    // The targets of the chunk that a kernel row may still change: from the first to the last
    // group whose bound the row can reach, with the run of kernel columns -m .. m they need.
    // False when the row can change none.
    bool RowSpan(int ky, int sy, int t0, int n, const Scratch& s, int& lo, int& hi, int& m) const {
        const int w = kernel_.HalfWidth(ky);
        lo = INT32_MAX;
        hi = -1;
        m = -1;
        for (int g = 0; g * kGroup < n; ++g) {
            const float bound = s.groupBound[g];
            if (bound == std::numeric_limits<float>::infinity()) continue;
            const int g0 = t0 + g * kGroup, g1 = t0 + std::min((g + 1) * kGroup, n) - 1;
            const int from = std::max(g0 - reach_ - w, rowFirst_[sy]);
            const int to = std::min(g1 - reach_ + w, rowLast_[sy]);
            if (from > to) continue;
            int mg = w;
            if (bound > kNone) {
                const float highest = SegmentMax(sy, from, to);
                if (highest + kernel_.RowMax(ky) < bound) continue;
                if (kernel_.Falling()) {
                    while (mg > 0 && highest + kernel_.Lift(mg, ky) < bound) --mg;
                }
            }
            lo = std::min(lo, g0);
            hi = g1;
            m = std::max(m, mg);
        }
        return hi >= 0;
    }

    bool ChunkHasJig(int ty, int t0, int n) const {
        const int iy0 = ty - reach_;
        if (!hasJig_ || iy0 < 0 || iy0 >= ny_) return false;
        const int lo = std::max(t0 - reach_, 0), hi = std::min(t0 + n - 1 - reach_, nx_ - 1);
        for (int ix = lo; ix <= hi; ++ix) {
            if (codes_[SourceIndex(ix, iy0)] == ZmapCode::kJig) return true;
        }
        return false;
    }

    // The targets' own sources, in their place in source order: a jig cell is copied when
    // higher than the target so far (base z while empty), any other lifts as usual.
    void OwnSources(int ty, int t0, int n, Scratch& s) const {
        const int iy0 = ty - reach_;
        const float lift = kernel_.Lift(0, 0);
        for (int t = 0; t < n; ++t) {
            const int ix0 = t0 + t - reach_;
            if (ix0 < 0 || ix0 >= nx_) continue;
            const std::size_t i = SourceIndex(ix0, iy0);
            float v;
            float over = s.best[t];
            if (codes_[i] == ZmapCode::kJig) {
                v = heights_[i];
                if (s.source[t] < 0) over = baseZ_;
            } else {
                v = lifting_[i] + lift;
            }
            if (v > over) {
                s.best[t] = v;
                s.source[t] = static_cast<std::int32_t>(i);
            }
        }
    }

    void FastChunk(int ty, int t0, int n, Scratch& s) const {
        const int iy0 = ty - reach_;
        std::fill_n(s.best.begin(), n, kNone);
        std::fill_n(s.source.begin(), n, -1);
        // A jig copy depends on every value its target held before it, so a chunk with one
        // goes through every source.
        const bool jig = ChunkHasJig(ty, t0, n);
        if (!jig) GroupBounds(ty, t0, n, s);
        for (int ky = reach_; ky >= -reach_; --ky) {
            const int sy = iy0 - ky;
            if (sy < 0 || sy >= ny_ || kernel_.HalfWidth(ky) < 0) continue;
            const bool own = jig && ky == 0;
            const int first = rowFirst_[sy], last = rowLast_[sy];
            if (first < 0 && !own) continue;
            int lo = t0, hi = t0 + n - 1, m = kernel_.HalfWidth(ky);
            if (!jig && !RowSpan(ky, sy, t0, n, s, lo, hi, m)) continue;
            for (int kx = m; kx >= -m; --kx) {
                if (own && kx == 0) {
                    OwnSources(ty, t0, n, s);
                    continue;
                }
                if (first < 0) continue;
                // Target tx takes source sx = tx - reach - kx of row sy.
                const int from = std::max(lo, first + reach_ + kx);
                const int to = std::min(hi, last + reach_ + kx);
                if (from > to) continue;
                const std::ptrdiff_t base =
                    static_cast<std::ptrdiff_t>(SourceIndex(0, sy)) - reach_ - kx;
                TakeHigher(s.best.data() + (from - t0), s.source.data() + (from - t0),
                           lifting_.data() + base + from, static_cast<std::int32_t>(base + from),
                           kernel_.Lift(kx, ky), to - from + 1);
            }
        }
        const std::size_t out = static_cast<std::size_t>(ty) * outNx_ + t0;
        for (int t = 0; t < n; ++t) {
            const std::int32_t from = s.source[t];
            outHeights_[out + t] = from < 0 ? baseZ_ : s.best[t];
            outCodes_[out + t] = from < 0 ? ZmapCode::kEmpty : codes_[from];
            s.previousRow[t0 + t] = from;
        }
    }

    int nx_, ny_, reach_, outNx_, outNy_, blocksPerRow_;
    float baseZ_;
    std::span<const float> heights_;
    std::span<const std::uint16_t> codes_;
    const OffsetKernel& kernel_;
    std::span<float> outHeights_;
    std::span<std::uint16_t> outCodes_;
    std::vector<float> lifting_;           // heights of the cells that lift others, kNone elsewhere
    std::vector<float> blockMax_;          // per row, the highest of each block of kBlock cells
    std::vector<int> rowFirst_, rowLast_;  // first and last lifting column per row, -1
    bool hasJig_ = false;
};

// Runs the rows on the threads, the calling thread among them; makeWorker gives each thread
// its own row function. The calling thread alone reports progress, between its own bands and
// while it waits for the others.
template <typename MakeWorker>
void RunRows(int rows, int sourceRows, unsigned threads, OffsetProgress& progress,
             MakeWorker&& makeWorker) {
    std::atomic<int> nextBand{0};
    std::atomic<int> doneRows{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    auto work = [&](auto& rowFn, bool caller) {
        for (;;) {
            const int first = nextBand.fetch_add(1) * kBand;
            if (first >= rows || stop.load()) break;
            const int end = std::min(first + kBand, rows);
            for (int ty = first; ty < end; ++ty) rowFn(ty);
            doneRows.fetch_add(end - first);
            if (caller) {
                progress.Through(static_cast<std::int64_t>(doneRows.load()) * sourceRows / rows -
                                 1);
            } else {
                std::lock_guard<std::mutex> lock(mutex);
                changed.notify_one();
            }
        }
    };
    std::vector<std::jthread> helpers;
    // Stops and joins the helpers on every way out, also when the callback throws.
    struct Stopper {
        std::atomic<bool>& stop;
        std::vector<std::jthread>& helpers;
        ~Stopper() {
            stop = true;
            helpers.clear();
        }
    } stopper{stop, helpers};
    for (unsigned k = 1; k < threads; ++k) {
        try {
            helpers.emplace_back([&, worker = makeWorker()]() mutable { work(worker, false); });
        } catch (const std::system_error&) {
            break;
        }
    }
    auto own = makeWorker();
    work(own, true);
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        const int done = doneRows.load();
        lock.unlock();
        progress.Through(static_cast<std::int64_t>(done) * sourceRows / rows - 1);
        lock.lock();
        if (done == rows) break;
        changed.wait(lock, [&] { return doneRows.load() != done; });
    }
}

}  // namespace

std::unique_ptr<KvZmap2> KvZmap2::CreateOffsetMap(float a, float b, int progressMode,
                                                  const ProgressCallback& progress,
                                                  unsigned threads) const {
    if (!(a >= kMinRadius) || !HasGrid()) return nullptr;
    const double reachCells = static_cast<double>(a / header_.pitchX) + 0.5;
    if (!(reachCells < kMaxReach + 1)) return nullptr;
    const int reach = static_cast<int>(reachCells);
    KvZmapHeader h = header_;
    const std::int64_t nx = std::int64_t{h.nx} + 2 * reach, ny = std::int64_t{h.ny} + 2 * reach;
    if (nx * ny > kMaxCells) return nullptr;
    h.nx = static_cast<std::int32_t>(nx);
    h.ny = static_cast<std::int32_t>(ny);
    h.originX = h.originX - reach * h.pitchX;
    h.originY = h.originY - reach * h.pitchY;
    Grid grid;
    if (!MakeGrid(nx * ny, grid)) return nullptr;
    try {
        const OffsetKernel kernel(a, b, header_.pitchX, header_.pitchY, reach);
        OffsetBuilder builder(header_, Heights(), Codes(), kernel, grid.heights, grid.codes);
        const bool fast = kernel.Finite() && builder.Prepare();
        const double work = static_cast<double>(nx) * ny * kernel.Size();
        unsigned count = threads ? threads : std::max(1u, std::thread::hardware_concurrency());
        count = std::min(count, kMaxThreads);
        if (threads == 0 && work < kWorkPerThread) count = 1;
        OffsetProgress report(progressMode, header_.ny, progress);
        if (fast) {
            RunRows(builder.OutRows(), header_.ny, count, report, [&] {
                return [&builder, scratch = builder.MakeScratch()](int ty) mutable {
                    builder.FastRow(ty, scratch);
                };
            });
        } else {
            RunRows(builder.OutRows(), header_.ny, count, report,
                    [&] { return [&builder](int ty) { builder.PlainRow(ty); }; });
        }
        report.Finish();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    auto map = std::make_unique<KvZmap2>();
    if (!map->AdoptGrid(h, std::move(grid))) return nullptr;
    return map;
}
