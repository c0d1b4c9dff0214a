#include "nc/program/KvMoveSet.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace {

using Key = KvMoveSet::Key;
constexpr int kFields = 6;
// Runs up to this many are merged by looking at each one's next move; more take a heap.
constexpr std::size_t kFewRuns = 8;

std::int64_t Step(const KvMoveEnds& move, int axis) {
    return static_cast<std::int64_t>(move[axis + 3]) - static_cast<std::int64_t>(move[axis]);
}

// The order of KvMoveSet::KeyOf, the fields worked out only as far as the moves differ: the sort
// of a chunk whose numbers are too wide to be sorted as numbers.
bool KeyLess(const KvMoveEnds& a, const KvMoveEnds& b) {
    for (int axis = 0; axis < 3; ++axis) {
        const std::int64_t sa = Step(a, axis), sb = Step(b, axis);
        if (sa != sb) return sa < sb;
    }
    return std::lexicographical_compare(a.begin(), a.begin() + 3, b.begin(), b.begin() + 3);
}

// A number is read by copying all of its type's bytes from where a shorter one is written and
// keeping the low ones: the bytes in memory are a number's lowest first.
static_assert(std::endian::native == std::endian::little);

int BitWidthOf(std::uint64_t n) {
    return std::bit_width(n);
}

int BitWidthOf(unsigned __int128 n) {
    const auto high = static_cast<std::uint64_t>(n >> 64);
    return high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(n));
}

template <class Number>
Number LoadNumber(const std::uint8_t* at) {
    Number n;
    std::memcpy(&n, at, sizeof n);
    return n;
}

// The number whose low `bytes` bytes are all ones.
template <class Number>
Number LowBytes(std::size_t bytes) {
    if (bytes >= sizeof(Number)) return Number(0) - Number(1);
    return (Number(1) << (8 * bytes)) - Number(1);
}

// Adds a field's value at bit `shift` of a number.
template <class Number>
void PlaceField(Number& n, std::uint64_t field, int shift) {
    n = n | (Number(field) << shift);
}

void PlaceField(unsigned __int128& n, std::uint64_t field, int shift) {
    // In two 64-bit shifts, without the tests of a 128-bit one: the bits that pass the word the
    // shift starts in (two shifts, for a shift of 64 is not defined), and which word that is.
    const std::uint64_t start = field << (shift & 63);
    const std::uint64_t carried = (field >> 1) >> (63 - (shift & 63));
    const bool upper = shift >= 64;
    n |= static_cast<unsigned __int128>(upper ? start : carried) << 64 | (upper ? 0 : start);
}

}  // namespace

struct KvMoveSet::Wide {
    unsigned __int128 low, high;

    Wide() = default;
    Wide(std::uint64_t n) : low(n), high(0) {}

    friend bool operator==(const Wide&, const Wide&) = default;
    friend bool operator<(const Wide& a, const Wide& b) {
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    }
    friend Wide operator+(const Wide& a, const Wide& b) {
        Wide sum{};
        sum.low = a.low + b.low;
        sum.high = a.high + b.high + (sum.low < a.low ? 1 : 0);
        return sum;
    }
    friend Wide operator-(const Wide& a, const Wide& b) {
        Wide difference{};
        difference.low = a.low - b.low;
        difference.high = a.high - b.high - (a.low < b.low ? 1 : 0);
        return difference;
    }
    friend Wide operator&(const Wide& a, const Wide& b) {
        Wide both{};
        both.low = a.low & b.low;
        both.high = a.high & b.high;
        return both;
    }
    friend Wide operator|(const Wide& a, const Wide& b) {
        Wide either{};
        either.low = a.low | b.low;
        either.high = a.high | b.high;
        return either;
    }
    friend Wide operator<<(const Wide& a, int bits) {
        if (bits == 0) return a;
        Wide shifted{};
        if (bits >= 128) {
            shifted.high = a.low << (bits - 128);
        } else {
            shifted.high = (a.high << bits) | (a.low >> (128 - bits));
            shifted.low = a.low << bits;
        }
        return shifted;
    }
    friend int BitWidthOf(const Wide& n) {
        return n.high != 0 ? 128 + BitWidthOf(n.high) : BitWidthOf(n.low);
    }
};

// Writes sorted numbers into a table, each once.
template <class Number>
class KvMoveSet::Writer {
public:
    // Room after a table's last bytes for reading a number of any width from them.
    static constexpr std::size_t kPadding = sizeof(Wide) - 1;

    // `bytes`: a guess at the bytes the differences take.
    Writer(const Frame& frame, std::size_t keys, std::size_t bytes) {
        table_.frame = frame;
        const std::size_t blocks = (keys + kBlock - 1) / kBlock;
        table_.heads.reserve(blocks * frame.bytes + kPadding);
        table_.starts.reserve(blocks + 1);
        table_.bytes.reserve(bytes + kPadding);
    }

    void Append(const Number& n) {
        if (table_.count > 0 && n == last_) return;
        if (table_.count % kBlock == 0) {
            WriteGaps();
            const std::size_t at = table_.heads.size();
            table_.heads.resize(at + table_.frame.bytes);
            std::memcpy(table_.heads.data() + at, &n, table_.frame.bytes);
            table_.starts.push_back(static_cast<std::uint32_t>(table_.bytes.size()));
        } else {
            gaps_[pending_++] = n - last_;
        }
        last_ = n;
        ++table_.count;
    }

    Table Finish() {
        WriteGaps();
        if (table_.count == 0) return std::move(table_);
        table_.starts.push_back(static_cast<std::uint32_t>(table_.bytes.size()));
        table_.heads.resize(table_.heads.size() + kPadding);
        table_.bytes.resize(table_.bytes.size() + kPadding);
        // A guess well above what was written gives the rest back.
        if (table_.bytes.capacity() - table_.bytes.size() > table_.bytes.size() / 8) {
            table_.bytes.shrink_to_fit();
        }
        table_.heads.shrink_to_fit();
        table_.starts.shrink_to_fit();
        return std::move(table_);
    }

private:
    // Writes the differences of the block before, as wide as the widest of them.
    void WriteGaps() {
        if (pending_ == 0) return;
        int bits = 0;
        for (int i = 0; i < pending_; ++i) bits = std::max(bits, BitWidthOf(gaps_[i]));
        const std::size_t width = static_cast<std::size_t>(bits + 7) / 8;
        std::vector<std::uint8_t>& bytes = table_.bytes;
        const std::size_t at = bytes.size(), written = pending_ * width;
        // Past the guess the table grows by a quarter, not twice its size, and keeps room for
        // its padding.
        if (at + written + sizeof(Number) + kPadding > bytes.capacity()) {
            bytes.reserve(at + at / 4 + written + sizeof(Number) + kPadding);
        }
        // Each number is copied whole: its high bytes, all zero, are written over by the next
        // one or cut off.
        bytes.resize(at + written + sizeof(Number));
        std::uint8_t* to = bytes.data() + at;
        for (int i = 0; i < pending_; ++i, to += width) std::memcpy(to, &gaps_[i], sizeof(Number));
        bytes.resize(at + written);
        pending_ = 0;
    }

    Table table_;
    Number last_{};
    std::array<Number, kBlock - 1> gaps_{};
    int pending_ = 0;
};

// Walks a table's numbers in order, each as the number of its key in another frame that holds
// every field's values in at least as many bits.
template <class Number>
class KvMoveSet::Reader {
public:
    Reader(const Table& table, const Frame& to) : table_(&table) {
        // A field's bits move up by the bits the fields below it gained, and its value by the
        // difference of the least values; the fields that move alike move as one.
        const Frame& from = table.frame;
        for (int i = kFields - 1; i >= 0; --i) {
            base_ = base_ +
                    (Number(static_cast<std::uint64_t>(from.low[i] - to.low[i])) << to.shift[i]);
            if (from.span[i] == 0) continue;
            const int rise = to.shift[i] - from.shift[i];
            const Number bits = Number(std::bit_ceil(from.span[i] + 1) - 1) << from.shift[i];
            if (moves_ > 0 && rises_[moves_ - 1] == rise) {
                masks_[moves_ - 1] = masks_[moves_ - 1] | bits;
            } else {
                masks_[moves_] = bits;
                rises_[moves_++] = rise;
            }
        }
        if (!Done()) StartBlock(0);
    }

    bool Done() const { return index_ >= table_->count; }
    const Number& Current() const { return current_; }

    void Next() {
        ++index_;
        if (Done()) return;
        if (index_ % kBlock == 0) {
            StartBlock(index_ / kBlock);
        } else {
            own_ = own_ + (LoadNumber<Number>(at_) & mask_);
            at_ += width_;
            Rewrite();
        }
    }

private:
    void StartBlock(std::size_t block) {
        const std::size_t head = table_->frame.bytes;
        own_ = LoadNumber<Number>(table_->heads.data() + block * head) & LowBytes<Number>(head);
        const std::uint32_t begin = table_->starts[block], end = table_->starts[block + 1];
        const std::size_t gaps = std::min<std::size_t>(table_->count - block * kBlock, kBlock) - 1;
        at_ = table_->bytes.data() + begin;
        width_ = gaps > 0 ? (end - begin) / gaps : 0;
        mask_ = LowBytes<Number>(width_);
        Rewrite();
    }

    void Rewrite() {
        Number n = base_;
        for (int i = 0; i < moves_; ++i) n = n + ((own_ & masks_[i]) << rises_[i]);
        current_ = n;
    }

    const Table* table_;
    std::size_t index_ = 0;
    const std::uint8_t* at_ = nullptr;
    std::size_t width_ = 0;
    Number mask_{};
    Number own_{};      // in the table's own frame
    Number current_{};  // in the other
    Number base_{};     // the other frame's number of the table's least values
    std::array<Number, 6> masks_{};
    std::array<int, 6> rises_{};
    int moves_ = 0;
};

KvMoveSet::Key KvMoveSet::KeyOf(const KvMoveEnds& move) {
    return {Step(move, 0), Step(move, 1), Step(move, 2), move[0], move[1], move[2]};
}

KvMoveEnds KvMoveSet::MoveOf(const Key& key) {
    KvMoveEnds move{};
    for (int axis = 0; axis < 3; ++axis) {
        move[axis] = static_cast<std::int32_t>(key[axis + 3]);
        move[axis + 3] = static_cast<std::int32_t>(key[axis + 3] + key[axis]);
    }
    return move;
}

KvMoveSet::Frame KvMoveSet::FrameOf(const Key& low, const Key& high) {
    Frame frame;
    frame.low = low;
    int bits = 0;
    for (int i = kFields - 1; i >= 0; --i) {
        frame.span[i] = static_cast<std::uint64_t>(high[i] - low[i]);
        const int width = std::bit_width(frame.span[i]);
        // A field of one value is 0 wherever it lies; at the number's top its shift would be as
        // wide as the number.
        if (width == 0) continue;
        frame.shift[i] = static_cast<std::uint8_t>(bits);
        bits += width;
    }
    frame.bytes = std::max(1, (bits + 7) / 8);
    return frame;
}

void KvMoveSet::Add(const KvMoveEnds& move) {
    // Untouched, the chunk's pages cost nothing: a short program uses a few of them.
    if (chunk_.capacity() == 0) chunk_.reserve(kChunk);
    chunk_.push_back(move);
    if (chunk_.size() == kChunk) WriteChunk();
}

void KvMoveSet::WriteChunk() {
    Key low = KeyOf(chunk_.front()), high = low;
    for (const KvMoveEnds& move : chunk_) {
        for (int axis = 0; axis < 3; ++axis) {
            const std::int64_t step = Step(move, axis);
            low[axis] = std::min(low[axis], step);
            high[axis] = std::max(high[axis], step);
            low[axis + 3] = std::min<std::int64_t>(low[axis + 3], move[axis]);
            high[axis + 3] = std::max<std::int64_t>(high[axis + 3], move[axis]);
        }
    }
    const Frame frame = FrameOf(low, high);
    if (frame.bytes <= 8) {
        WriteChunkAs<std::uint64_t>(frame);
    } else if (frame.bytes <= 16) {
        WriteChunkAs<unsigned __int128>(frame);
    } else {
        WriteChunkAs<Wide>(frame);
    }
    chunk_.clear();
}

template <class Number>
void KvMoveSet::WriteChunkAs(const Frame& frame) {
    const auto number = [&frame](const KvMoveEnds& move) {
        const Key key = KeyOf(move);
        Number n(0);
        for (int i = 0; i < kFields; ++i) {
            PlaceField(n, static_cast<std::uint64_t>(key[i] - frame.low[i]), frame.shift[i]);
        }
        return n;
    };
    // About what a raster's moves take; others take more, and the table grows.
    Writer<Number> writer(frame, chunk_.size(), chunk_.size() * 4);
    if constexpr (sizeof(Number) <= 16) {
        // Numbers sort in far fewer instructions than moves, in less room than the chunk.
        std::vector<Number> numbers;
        numbers.reserve(chunk_.size());
        for (const KvMoveEnds& move : chunk_) numbers.push_back(number(move));
        std::sort(numbers.begin(), numbers.end());
        for (const Number& n : numbers) writer.Append(n);
    } else {
        std::sort(chunk_.begin(), chunk_.end(), KeyLess);
        for (const KvMoveEnds& move : chunk_) writer.Append(number(move));
    }
    runs_.push_back(writer.Finish());
}

void KvMoveSet::Seal() {
    if (!chunk_.empty()) WriteChunk();
    std::vector<KvMoveEnds>().swap(chunk_);
    if (runs_.empty()) return;
    if (table_.count > 0) runs_.push_back(std::move(table_));
    if (runs_.size() == 1) {
        table_ = std::move(runs_.front());
    } else {
        table_ = Merge(runs_);
    }
    std::vector<Table>().swap(runs_);
}

KvMoveSet::Table KvMoveSet::Merge(const std::vector<Table>& runs) {
    Key low = runs.front().frame.low, high = low;
    for (const Table& run : runs) {
        for (int i = 0; i < kFields; ++i) {
            low[i] = std::min(low[i], run.frame.low[i]);
            high[i] =
                std::max(high[i], run.frame.low[i] + static_cast<std::int64_t>(run.frame.span[i]));
        }
    }
    const Frame frame = FrameOf(low, high);
    if (frame.bytes <= 8) return MergeAs<std::uint64_t>(runs, frame);
    if (frame.bytes <= 16) return MergeAs<unsigned __int128>(runs, frame);
    return MergeAs<Wide>(runs, frame);
}

template <class Number>
KvMoveSet::Table KvMoveSet::MergeAs(const std::vector<Table>& runs, const Frame& frame) {
    std::size_t keys = 0, bytes = 0;
    std::vector<Reader<Number>> readers;
    readers.reserve(runs.size());
    for (const Table& run : runs) {
        keys += run.count;
        bytes += run.bytes.size();
        if (run.count > 0) readers.emplace_back(run, frame);
    }
    // Moves side by side in one table differ less than in separate runs: the runs' bytes are
    // about enough.
    Writer<Number> writer(frame, keys, bytes);
    if (readers.size() <= kFewRuns) {
        while (!readers.empty()) {
            std::size_t least = 0;
            for (std::size_t i = 1; i < readers.size(); ++i) {
                if (readers[i].Current() < readers[least].Current()) least = i;
            }
            writer.Append(readers[least].Current());
            readers[least].Next();
            if (readers[least].Done()) readers.erase(readers.begin() + least);
        }
        return writer.Finish();
    }
    // A heap of the readers by their current number, the least on top.
    const auto after = [&](std::size_t a, std::size_t b) {
        return readers[b].Current() < readers[a].Current();
    };
    std::vector<std::size_t> heap(readers.size());
    for (std::size_t i = 0; i < readers.size(); ++i) heap[i] = i;
    std::make_heap(heap.begin(), heap.end(), after);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), after);
        Reader<Number>& reader = readers[heap.back()];
        writer.Append(reader.Current());
        reader.Next();
        if (reader.Done()) {
            heap.pop_back();
        } else {
            std::push_heap(heap.begin(), heap.end(), after);
        }
    }
    return writer.Finish();
}

bool KvMoveSet::Contains(const KvMoveEnds& move) const {
    if (table_.count == 0) return false;
    const Key key = KeyOf(move);
    if (table_.frame.bytes <= 8) return ContainsAs<std::uint64_t>(key);
    if (table_.frame.bytes <= 16) return ContainsAs<unsigned __int128>(key);
    return ContainsAs<Wide>(key);
}

template <class Number>
bool KvMoveSet::ContainsAs(const Key& key) const {
    const Frame& frame = table_.frame;
    Number target(0);
    for (int i = 0; i < kFields; ++i) {
        // Below the least value the difference wraps round to far above the span.
        const auto field = static_cast<std::uint64_t>(key[i] - frame.low[i]);
        if (field > frame.span[i]) return false;
        PlaceField(target, field, frame.shift[i]);
    }
    // The last block whose first number is not above the target, or the first block.
    const std::uint8_t* heads = table_.heads.data();
    const std::size_t head = frame.bytes;
    const Number headMask = LowBytes<Number>(head);
    std::size_t block = 0;
    for (std::size_t n = table_.starts.size() - 1; n > 1;) {
        const std::size_t half = n / 2;
        const Number first = LoadNumber<Number>(heads + (block + half) * head) & headMask;
        if (!(target < first)) block += half;
        n -= half;
    }
    Number at = LoadNumber<Number>(heads + block * head) & headMask;
    if (!(at < target)) return at == target;
    const std::uint32_t begin = table_.starts[block], end = table_.starts[block + 1];
    if (begin == end) return false;
    const std::size_t gaps = std::min<std::size_t>(table_.count - block * kBlock, kBlock) - 1;
    const std::size_t width = (end - begin) / gaps;
    const Number mask = LowBytes<Number>(width);
    const std::uint8_t* gap = table_.bytes.data() + begin;
    for (std::size_t i = 0; i < gaps; ++i, gap += width) {
        at = at + (LoadNumber<Number>(gap) & mask);
        if (!(at < target)) return at == target;
    }
    return false;
}

bool KvMoveSet::empty() const {
    return chunk_.empty() && runs_.empty() && table_.count == 0;
}

void KvMoveSet::Clear() {
    std::vector<KvMoveEnds>().swap(chunk_);
    std::vector<Table>().swap(runs_);
    table_ = Table{};
}

std::size_t KvMoveSet::Bytes() const {
    const auto of = [](const Table& t) {
        return t.heads.capacity() + t.starts.capacity() * sizeof(std::uint32_t) +
               t.bytes.capacity();
    };
    std::size_t bytes = chunk_.capacity() * sizeof(KvMoveEnds) + of(table_);
    for (const Table& run : runs_) bytes += of(run);
    return bytes;
}
