#include "nc/program/KvMoveSet.h"

#include <algorithm>
#include <compare>

namespace {

using Key = KvMoveSet::Key;
constexpr int kFields = 6;
// A change's tag: the first field that changed in its low bits, above them one bit for each
// later field that did not change (and is not written).
constexpr int kFirstBits = 3;
constexpr std::uint8_t kFirstMask = (1 << kFirstBits) - 1;

// The tag's bit for a field after the first changed one.
constexpr std::uint8_t SameBit(int first, int field) {
    return static_cast<std::uint8_t>(1 << (kFirstBits + field - first - 1));
}

void PutVarint(std::vector<std::uint8_t>& bytes, std::uint64_t value) {
    while (value >= 0x80) {
        bytes.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
}

std::uint64_t GetVarint(const std::uint8_t*& at) {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t byte = *at++;
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (byte < 0x80) return value;
    }
}

std::uint64_t ZigZag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}

std::int64_t UnZigZag(std::uint64_t u) {
    return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
}

std::int64_t Step(const KvMoveEnds& move, int axis) {
    return static_cast<std::int64_t>(move[axis + 3]) - static_cast<std::int64_t>(move[axis]);
}

// The order of KvMoveSet::KeyOf, the fields worked out only as far as the moves differ: the
// comparisons of sorting and searching.
bool KeyLess(const KvMoveEnds& a, const KvMoveEnds& b) {
    for (int axis = 0; axis < 3; ++axis) {
        const std::int64_t sa = Step(a, axis), sb = Step(b, axis);
        if (sa != sb) return sa < sb;
    }
    return std::lexicographical_compare(a.begin(), a.begin() + 3, b.begin(), b.begin() + 3);
}

bool KeyBefore(const Key& key, const KvMoveEnds& move) {
    for (int axis = 0; axis < 3; ++axis) {
        const std::int64_t step = Step(move, axis);
        if (key[axis] != step) return key[axis] < step;
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (key[axis + 3] != move[axis]) return key[axis + 3] < move[axis];
    }
    return false;
}

}  // namespace

// Writes sorted keys into a table, each once.
class KvMoveSet::Writer {
public:
    Writer(std::size_t keys, std::size_t bytes) {
        table_.heads.reserve((keys + kBlock - 1) / kBlock);
        table_.starts.reserve((keys + kBlock - 1) / kBlock);
        table_.bytes.reserve(bytes);
    }

    void Append(const Key& key) {
        if (table_.count > 0 && key == last_) return;
        if (table_.count % kBlock == 0) {
            table_.heads.push_back(MoveOf(key));
            table_.starts.push_back(static_cast<std::uint32_t>(table_.bytes.size()));
        } else {
            WriteChange(key);
        }
        last_ = key;
        ++table_.count;
    }

    Table Finish() {
        // A guess well above what was written gives the rest back.
        if (table_.bytes.capacity() - table_.bytes.size() > table_.bytes.size() / 8) {
            table_.bytes.shrink_to_fit();
        }
        table_.heads.shrink_to_fit();
        table_.starts.shrink_to_fit();
        return std::move(table_);
    }

private:
    void WriteChange(const Key& key) {
        int first = 0;
        while (key[first] == last_[first]) ++first;
        std::uint8_t tag = static_cast<std::uint8_t>(first);
        for (int i = first + 1; i < kFields; ++i) {
            if (key[i] == last_[i]) tag |= SameBit(first, i);
        }
        table_.bytes.push_back(tag);
        // Sorted: the first change is an increase.
        PutVarint(table_.bytes, static_cast<std::uint64_t>(key[first] - last_[first]));
        for (int i = first + 1; i < kFields; ++i) {
            if (key[i] != last_[i]) PutVarint(table_.bytes, ZigZag(key[i] - last_[i]));
        }
    }

    Table table_;
    Key last_{};
};

// Walks a table's keys in order from the start of a block.
class KvMoveSet::Reader {
public:
    explicit Reader(const Table& table, std::size_t block = 0) : table_(table) {
        index_ = block * kBlock;
        if (!Done()) StartBlock(block);
    }

    bool Done() const { return index_ >= table_.count; }
    const Key& Current() const { return key_; }

    void Next() {
        ++index_;
        if (Done()) return;
        if (index_ % kBlock == 0) {
            StartBlock(index_ / kBlock);
        } else {
            ReadChange();
        }
    }

private:
    void StartBlock(std::size_t block) {
        key_ = KeyOf(table_.heads[block]);
        at_ = table_.bytes.data() + table_.starts[block];
    }

    void ReadChange() {
        const std::uint8_t tag = *at_++;
        const int first = tag & kFirstMask;
        key_[first] += static_cast<std::int64_t>(GetVarint(at_));
        for (int i = first + 1; i < kFields; ++i) {
            if (!(tag & SameBit(first, i))) key_[i] += UnZigZag(GetVarint(at_));
        }
    }

    const Table& table_;
    std::size_t index_ = 0;
    const std::uint8_t* at_ = nullptr;
    Key key_{};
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

void KvMoveSet::Add(const KvMoveEnds& move) {
    // Untouched, the chunk's pages cost nothing: a short program uses a few of them.
    if (chunk_.capacity() == 0) chunk_.reserve(kChunk);
    chunk_.push_back(move);
    if (chunk_.size() == kChunk) WriteChunk();
}

void KvMoveSet::WriteChunk() {
    std::sort(chunk_.begin(), chunk_.end(), KeyLess);
    // About what a raster's moves take; others take more, and the table grows.
    Writer writer(chunk_.size(), chunk_.size() * 4);
    for (const KvMoveEnds& move : chunk_) writer.Append(KeyOf(move));
    runs_.push_back(writer.Finish());
    chunk_.clear();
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
    std::size_t keys = 0, bytes = 0;
    std::vector<Reader> readers;
    readers.reserve(runs.size());
    for (const Table& run : runs) {
        keys += run.count;
        bytes += run.bytes.size();
        readers.emplace_back(run);
    }
    // A heap of the readers by their current key, the least on top.
    const auto after = [&](std::size_t a, std::size_t b) {
        return readers[b].Current() < readers[a].Current();
    };
    std::vector<std::size_t> heap;
    for (std::size_t i = 0; i < readers.size(); ++i) {
        if (!readers[i].Done()) heap.push_back(i);
    }
    std::make_heap(heap.begin(), heap.end(), after);
    // Moves side by side in one table differ less than in separate runs: the runs' bytes are
    // enough.
    Writer writer(keys, bytes);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), after);
        Reader& reader = readers[heap.back()];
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
    const Key key = KeyOf(move);
    const std::vector<KvMoveEnds>& heads = table_.heads;
    const auto after = std::upper_bound(heads.begin(), heads.end(), key, KeyBefore);
    if (after == heads.begin()) return false;
    const auto block = static_cast<std::size_t>(after - heads.begin() - 1);
    Reader reader(table_, block);
    for (int n = 0; n < kBlock && !reader.Done(); ++n, reader.Next()) {
        const auto order = key <=> reader.Current();
        if (order <= 0) return order == 0;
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
        return t.heads.capacity() * sizeof(KvMoveEnds) +
               t.starts.capacity() * sizeof(std::uint32_t) + t.bytes.capacity();
    };
    std::size_t bytes = chunk_.capacity() * sizeof(KvMoveEnds) + of(table_);
    for (const Table& run : runs_) bytes += of(run);
    return bytes;
}
