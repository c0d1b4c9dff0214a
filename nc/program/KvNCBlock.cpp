/*
 * Keeps the sub-segments, notes and depth layers of a split move in as little memory as the block
 * needs. One word, shared by arenaRun_ and run_, holds either an arena address packed with a count
 * or a pointer to a heap run; ownsRun_ says which, so the two must change together. Own turns the
 * first form into the second without moving pieces, Heap and Adopt copy the pieces into a new run,
 * and ReleaseRun drops the run. Writers of notes and layers go through WritableExtras, which calls
 * Own first. Indices resolve against the count in use, so a new piece must be counted before its
 * notes or layers are touched.
 */
#include "nc/program/KvNCBlock.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "nc/program/KvPieceArena.h"

KvLayerTable::KvLayerTable(const KvLayerTable& other)
    : data_(other.data_ ? std::make_unique<Data>(*other.data_) : nullptr) {}

KvLayerTable& KvLayerTable::operator=(const KvLayerTable& other) {
    if (this != &other) data_ = other.data_ ? std::make_unique<Data>(*other.data_) : nullptr;
    return *this;
}

float KvLayerTable::Amount(int layer) const {
    return data_ && layer >= 0 && layer < kLayers ? data_->amounts[layer] : 0.0f;
}

std::int32_t KvLayerTable::Feed(int layer) const {
    return data_ && layer >= 0 && layer < kLayers ? data_->feeds[layer] : 0;
}

void KvLayerTable::SetAmount(int layer, float amount) {
    if (layer >= 0 && layer < kLayers) Writable().amounts[layer] = amount;
}

void KvLayerTable::SetFeed(int layer, std::int32_t feed) {
    if (layer >= 0 && layer < kLayers) Writable().feeds[layer] = feed;
}

// The new table is value-initialised, so after a first SetFeed every amount and every other feed
// still reads 0.
KvLayerTable::Data& KvLayerTable::Writable() {
    if (!data_) data_ = std::make_unique<Data>();
    return *data_;
}

// A long program holds hundreds of thousands of blocks and millions of pieces: their sizes are
// what loading it costs in memory and in first touches of fresh pages.
static_assert(sizeof(KvSubSegment) <= 40);
static_assert(sizeof(KvNCBlock) <= 64);

KvNoteList::KvNoteList(const KvNoteList& other)
    : notes_(other.notes_ ? std::make_unique<std::vector<KvNCAnnotation>>(*other.notes_)
                          : nullptr) {}

KvNoteList& KvNoteList::operator=(const KvNoteList& other) {
    if (this != &other) {
        notes_ =
            other.notes_ ? std::make_unique<std::vector<KvNCAnnotation>>(*other.notes_) : nullptr;
    }
    return *this;
}

// The span points into the vector, so a later Add, Erase or Clear can leave it dangling.
std::span<const KvNCAnnotation> KvNoteList::View() const {
    if (!notes_) return {};
    return *notes_;
}

std::span<KvNCAnnotation> KvNoteList::View() {
    if (!notes_) return {};
    return *notes_;
}

void KvNoteList::Add(const KvNCAnnotation& note) {
    if (!notes_) notes_ = std::make_unique<std::vector<KvNCAnnotation>>();
    notes_->push_back(note);
}

// The index must be below the size of View(), which also means the list exists. The vector goes
// with its last note, leaving a null pointer again.
void KvNoteList::Erase(std::size_t index) {
    notes_->erase(notes_->begin() + static_cast<std::ptrdiff_t>(index));
    if (notes_->empty()) notes_.reset();
}

// One shared bit is enough to match: the mask 0x380000 removes a note with key 0x80000 and leaves
// one with 0x10000. The remaining notes keep their order.
int KvNoteList::EraseKeys(std::int32_t keyMask) {
    if (!notes_) return 0;
    const std::size_t erased = std::erase_if(
        *notes_, [keyMask](const KvNCAnnotation& n) { return (n.key & keyMask) != 0; });
    if (notes_->empty()) notes_.reset();
    return static_cast<int>(erased);
}

void KvSubSegment::SetPoint(const KvCoordPoint& p) {
    x = p[0];
    y = p[1];
    z = p[2];
}

void KvSubSegment::SetMove(int motionValue, const KvCoordPoint& end, double pieceLength,
                           int feedValue) {
    SetPoint(end);
    motion = static_cast<std::uint8_t>(motionValue);
    feed = optFeed = feedValue;
    length = pieceLength;
    volume = calcVolume = 0.0f;
    layerCount = 0;
    valid = 1;
    cutState = 1;
    contactKind = 0;
    simFlag = 0;
}

std::size_t KvPieceRun::BytesFor(int n) {
    return sizeof(KvPieceRun) + static_cast<std::size_t>(n) * sizeof(KvSubSegment);
}

// Entries in extras may exist and still hold nothing, since reaching a high slot fills the lower
// ones with empty entries. So each entry is asked, not the vector's size.
bool KvPieceRun::Kept::Empty() const {
    return rapidCutDepth == 0.0f && topHeight == kNoTopHeight && outLength == 0.0f &&
           std::all_of(extras.begin(), extras.end(),
                       [](const KvPieceExtras& e) { return e.Empty(); });
}

// The header and its pieces share one allocation, the pieces starting right behind the header.
// ReleaseRun later destroys only the header, which is enough because the pieces hold plain values.
KvPieceRun* KvPieceRun::Make(void* memory, int n) {
    auto* run = new (memory) KvPieceRun;
    run->pieces = reinterpret_cast<KvSubSegment*>(run + 1);
    run->capacity = n;
    std::uninitialized_value_construct_n(run->pieces, n);
    return run;
}

KvNCBlock& KvNCBlock::operator=(const KvNCBlock& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

KvNCBlock::KvNCBlock(KvNCBlock&& other) noexcept
    : KvSubSegment(other), outIsLength_(0), ownsRun_(0) {
    TakeLineFields(other);
    TakeRun(other);
}

KvNCBlock& KvNCBlock::operator=(KvNCBlock&& other) noexcept {
    if (this == &other) return *this;
    // The old run must go before TakeRun overwrites the only pointer to it.
    ReleaseRun();
    KvSubSegment::operator=(other);
    TakeLineFields(other);
    TakeRun(other);
    return *this;
}

// Takes the pointer or the packed word, not the pieces, so pointers to sub-segments stay valid.
// This block must hold no run of its own at this point. Clearing the source keeps its destructor
// from freeing the run a second time.
void KvNCBlock::TakeRun(KvNCBlock& other) {
    if (other.ownsRun_) {
        run_ = other.run_;
    } else {
        arenaRun_ = other.arenaRun_;
    }
    ownsRun_ = other.ownsRun_;
    other.arenaRun_ = 0;
    other.ownsRun_ = 0;
}

KvNCBlock::~KvNCBlock() {
    ReleaseRun();
}

// Leaves out run_ and ownsRun_, which TakeRun or CopyFrom handle. outIsLength_ refers to the
// head's length, so the head has to be copied along with these fields.
void KvNCBlock::TakeLineFields(const KvNCBlock& source) {
    moveClass = source.moveClass;
    text = source.text;
    errorFlags = source.errorFlags;
    motionCode = source.motionCode;
    outIsLength_ = source.outIsLength_;
    distanceMode = source.distanceMode;
    endFlags = source.endFlags;
    planeOffset_ = source.planeOffset_;
    compMode = source.compMode;
    axisMask = source.axisMask;
    forceCut = source.forceCut;
    warnings = source.warnings;
}

void KvNCBlock::Reset() {
    // The results first, so that a run left with nothing goes with the pieces.
    SetRapidCutDepth(0.0f);
    SetTopHeight(kNoTopHeight);
    FreeSegments();
    // What is not named here keeps its old value, such as the end point, the feeds, the text, the
    // plane and a written length.
    valid = 0;
    moveClass = kClass3D;
    errorFlags = 0;
    warnings = 0;
    axisMask = 0;
}

void KvNCBlock::CopyFrom(const KvNCBlock& source) {
    if (this == &source) return;
    const int count = source.SegCount();
    // The copy gets storage of its own, reused or from the heap, and never points at the source's
    // pieces.
    ReserveSegments(count);
    if (count > 0) std::copy_n(source.Pieces(), count, Pieces());
    StoreSegCount(count);
    KvSubSegment::operator=(source);
    TakeLineFields(source);
    // Results and notes of the line held before would otherwise survive when the source has none.
    if (ownsRun_) run_->kept = KvPieceRun::Kept{};
    if (source.KeepsExtras()) {
        Own();
        run_->kept = source.run_->kept;
    }
}

// Without a run of its own the block's capacity is its count, so a cut is final: from 5 to 3, a
// later request for 5 gives 3. With its own run the count can rise again, but the extras dropped
// here do not come back.
void KvNCBlock::SetSegCount(int count) {
    const int kept = std::clamp(count, 0, SegCapacity());
    StoreSegCount(kept);
    DropExtrasFrom(kept);
}

void KvNCBlock::StoreSegCount(int count) {
    if (ownsRun_) {
        run_->count = count;
    } else if (arenaRun_ != 0) {
        SetArenaRun(ArenaPieces(), count);
    }
}

// The address must fit the low 48 bits. A count of 3 is stored as 3 << 48 beside it; a count from
// kLongRun up is written in front of the pieces, and the upper bits hold only the marker.
void KvNCBlock::SetArenaRun(KvSubSegment* pieces, int count) {
    std::uintptr_t tag = static_cast<std::uintptr_t>(count);
    if (count >= KvPieceArena::kLongRun) {
        KvPieceArena::RunCount(pieces) = count;
        tag = KvPieceArena::kLongRun;
    }
    arenaRun_ = reinterpret_cast<std::uintptr_t>(pieces) | tag << kCountShift;
}

void KvNCBlock::ReserveSegments(int n) {
    // Arena pieces held without a run of the block's own count as no capacity, so they are not
    // reused here.
    const int capacity = ownsRun_ ? run_->capacity : 0;
    // With the count at 0 before Heap runs, Adopt has no old pieces to copy.
    StoreSegCount(0);
    DropExtrasFrom(0);
    if (!ownsRun_) arenaRun_ = 0;  // left to the arena
    if (n <= 0) return;
    if (capacity >= n) {
        // Pieces kept from an earlier move would bring their states along.
        std::fill_n(run_->pieces, n, KvSubSegment{});
        return;
    }
    Heap(n);
}

void KvNCBlock::MakeSegments(int n, KvPieceArena& arena) {
    // Capacity and address are read first because ReserveSegments(0) clears arenaRun_, and with it
    // the only record of the earlier pieces.
    const int capacity = SegCapacity();
    KvSubSegment* const kept = Pieces();
    ReserveSegments(0);
    if (n <= 0) return;
    if (capacity >= n) {
        // The pieces of an earlier division take the new ones: dividing again costs no room.
        if (!ownsRun_) SetArenaRun(kept, 0);
        std::fill_n(kept, n, KvSubSegment{});
    } else {
        // If the arena refuses by throwing, the block is already in a consistent state with no
        // sub-segments in use.
        KvSubSegment* pieces = arena.Allocate(n);
        // Memory past the addresses arenaRun_ holds (which a process is given only when it
        // asks) is kept in a run of the block's own.
        if (!ArenaKeeps(pieces)) Own();
        if (ownsRun_) {
            run_->pieces = pieces;
            run_->capacity = n;
        } else {
            SetArenaRun(pieces, 0);
        }
    }
    StoreSegCount(n);
}

// Address and count are read out of arenaRun_ before run_ is written, because both occupy the same
// word. Only a header is allocated; the capacity equals the count, as nothing is known of room
// beyond it.
void KvNCBlock::Own() {
    if (ownsRun_) return;
    KvPieceRun* run = KvPieceRun::Make(::operator new(KvPieceRun::BytesFor(0)), 0);
    run->pieces = ArenaPieces();
    run->count = run->capacity = SegCount();
    run_ = run;
    ownsRun_ = 1;
}

void KvNCBlock::Heap(int n) {
    // Raising n to the count in use keeps Adopt from cutting off pieces.
    n = std::max(n, SegCount());
    if (ownsRun_ && run_->capacity >= n) return;
    Adopt(KvPieceRun::Make(::operator new(KvPieceRun::BytesFor(n)), n));
}

// The run must come from KvPieceRun::Make on memory from operator new, since ReleaseRun will free
// it that way. Pieces and kept results are taken over before ReleaseRun, because they may lie in
// the run it frees.
void KvNCBlock::Adopt(KvPieceRun* run) {
    run->count = std::min(SegCount(), run->capacity);
    if (run->count > 0) std::copy_n(Pieces(), run->count, run->pieces);
    if (ownsRun_) run->kept = std::move(run_->kept);
    ReleaseRun();
    run_ = run;
    ownsRun_ = 1;
}

// The destructor is called by hand because the run was built in raw memory and its extras own
// vectors. Pieces in an arena are not freed here. Kept results such as the rapid cut depth go too,
// so callers that need them move them out first.
void KvNCBlock::ReleaseRun() {
    if (ownsRun_) {
        run_->~KvPieceRun();
        ::operator delete(run_);
    }
    arenaRun_ = 0;
    ownsRun_ = 0;
}

bool KvNCBlock::KeepsExtras() const {
    return ownsRun_ && !run_->kept.Empty();
}

// Only addresses are compared and shifted: pieces 80 bytes past from are looked for 80 bytes past
// to. A block whose pieces lie elsewhere is left alone.
void KvNCBlock::MoveRun(const std::byte* from, const std::byte* end, std::byte* to) {
    const auto* at = reinterpret_cast<const std::byte*>(Pieces());
    if (at < from || at >= end) return;
    auto* moved = reinterpret_cast<KvSubSegment*>(to + (at - from));
    if (ownsRun_) {
        run_->pieces = moved;
        return;
    }
    // The count went along: beside the address, or in front of the run. The old memory is gone.
    const std::uintptr_t tag = arenaRun_ >> kCountShift;
    if (ArenaKeeps(moved)) {
        arenaRun_ = reinterpret_cast<std::uintptr_t>(moved) | tag << kCountShift;
        return;
    }
    const int count =
        tag == KvPieceArena::kLongRun ? KvPieceArena::RunCount(moved) : static_cast<int>(tag);
    // Cleared before Own, which would otherwise read a long run's count through the old address.
    arenaRun_ = 0;
    Own();
    run_->pieces = moved;
    run_->count = run_->capacity = count;
}

void KvNCBlock::FreeSegments() {
    StoreSegCount(0);
    // The sub-segments' extras go first, so that KeepsExtras judges only the own piece and the
    // block's results.
    DropExtrasFrom(0);
    if (!KeepsExtras()) {
        ReleaseRun();
    } else if (run_->capacity > 0) {
        // A bare header takes over what is kept, so the room for the old pieces is given back.
        Adopt(KvPieceRun::Make(::operator new(KvPieceRun::BytesFor(0)), 0));
    }
}

void KvNCBlock::SetSegment(int i, int motionValue, const KvCoordPoint& end, double pieceLength,
                           int feedValue) {
    if (i < 0) return;
    // At least doubling keeps appending cheap: at capacity 4, i = 4 gives max(5, 8) = 8. An arena
    // run has no spare capacity, so appending to it moves the pieces to the heap.
    if (i >= SegCapacity()) Heap(std::max(i + 1, 2 * SegCapacity()));
    // The count must rise before ClearLayers(i): an index not yet in use means the block's own
    // piece, whose layers would be cleared instead.
    if (i >= SegCount()) StoreSegCount(i + 1);
    Pieces()[i].SetMove(motionValue, end, pieceLength, feedValue);
    ClearLayers(i);
}

void KvNCBlock::SetMove(int motionValue, const KvCoordPoint& end, double pieceLength,
                        int feedValue) {
    KvSubSegment::SetMove(motionValue, end, pieceLength, feedValue);
    ClearLayers(-1);
}

void KvNCBlock::CopyOwnPieceTo(int i) {
    if (i < 0 || i >= SegCount()) return;
    Pieces()[i] = *this;
    // Copied first: making room for piece i's extras may move the own piece's.
    KvPieceExtras copy;
    if (const KvPieceExtras* own = Extras(-1)) copy = *own;
    // An empty copy is still written when piece i has extras, to remove them. When neither has
    // any, nothing is allocated.
    if (!copy.Empty() || Extras(i)) WritableExtras(i) = std::move(copy);
}

// A piece of another block gives -1 too, so -1 alone does not prove that the piece is this block's
// own.
int KvNCBlock::IndexOf(const KvSubSegment& piece) const {
    const KvSubSegment* pieces = Pieces();
    const int count = SegCount();
    if (count == 0 || &piece < pieces || &piece >= pieces + count) return -1;
    return static_cast<int>(&piece - pieces);
}

void KvNCBlock::SetRapidCutDepth(float depth) {
    // Without a run the depth already reads 0, so storing 0 would only cost an allocation.
    // SetTopHeight does the same with its unset value.
    if (depth == 0.0f && !ownsRun_) return;
    Own();
    run_->kept.rapidCutDepth = depth;
}

void KvNCBlock::SetTopHeight(float height) {
    if (height == kNoTopHeight && !ownsRun_) return;
    Own();
    run_->kept.topHeight = height;
}

float KvNCBlock::OutLength() const {
    // While the flag is set, the result follows the current length, including changes made after
    // SetOutLength.
    if (outIsLength_) return static_cast<float>(length);
    return ownsRun_ ? run_->kept.outLength : 0.0f;
}

void KvNCBlock::KeepOutLength(float kept) {
    Own();
    run_->kept.outLength = kept;
}

double KvNCBlock::GetLength() const {
    double sum = 0.0;
    const KvSubSegment* pieces = Pieces();
    const int count = SegCount();
    for (int i = 0; i < count; ++i) sum += pieces[i].length;
    return sum + length;
}

// Null means the piece has nothing stored, either for lack of a run or because the list ends
// before its slot. With 3 sub-segments, i = 1 is slot 2, while i = -1 and i = 3 are both slot 0.
const KvPieceExtras* KvNCBlock::Extras(int i) const {
    if (!ownsRun_) return nullptr;
    const std::size_t slot = static_cast<std::size_t>(Slot(i));
    return slot < run_->kept.extras.size() ? &run_->kept.extras[slot] : nullptr;
}

// Growing the list may move its entries, so a reference or pointer to another piece's extras,
// notes list or layer table must not be held across this call.
KvPieceExtras& KvNCBlock::WritableExtras(int i) {
    const std::size_t slot = static_cast<std::size_t>(Slot(i));
    Own();
    if (run_->kept.extras.size() <= slot) run_->kept.extras.resize(slot + 1);
    return run_->kept.extras[slot];
}

// Slot 0 belongs to the own piece, hence the + 1: i = 2 keeps slots 0 to 2, which are the own
// piece and sub-segments 0 and 1.
void KvNCBlock::DropExtrasFrom(int i) {
    if (!ownsRun_) return;
    std::vector<KvPieceExtras>& extras = run_->kept.extras;
    if (extras.size() > static_cast<std::size_t>(i) + 1)
        extras.resize(static_cast<std::size_t>(i) + 1);
}

std::span<const KvNCAnnotation> KvNCBlock::Notes(int i) const {
    const KvPieceExtras* extras = Extras(i);
    return extras ? extras->notes.View() : std::span<const KvNCAnnotation>{};
}

std::span<KvNCAnnotation> KvNCBlock::Notes(int i) {
    const KvPieceExtras* extras = Extras(i);
    // Extras is checked first so that asking for the notes of a piece without any makes no run.
    return extras ? WritableExtras(i).notes.View() : std::span<KvNCAnnotation>{};
}

void KvNCBlock::AddNote(std::int32_t key, std::int32_t a, std::int32_t b, std::int32_t c) {
    AddSegmentNote(-1, key, a, b, c);
}

// An index not in use adds the note to the block's own piece. Keys may repeat; FindNote then
// returns the earliest.
void KvNCBlock::AddSegmentNote(int i, std::int32_t key, std::int32_t a, std::int32_t b,
                               std::int32_t c) {
    WritableExtras(i).notes.Add({key, a, b, c});
}

const KvNCAnnotation* KvNCBlock::FindNote(std::int32_t key, int i) const {
    const std::span<const KvNCAnnotation> notes = Notes(i);
    const std::size_t limit = std::min<std::size_t>(notes.size(), kNoteSearchLimit);
    for (std::size_t k = 0; k < limit; ++k) {
        // The key is compared whole, so a mask of several keys does not match its members here as
        // it does in RemoveNotes.
        if (notes[k].key == key) return &notes[k];
    }
    return nullptr;
}

KvNCAnnotation* KvNCBlock::FindNote(std::int32_t key, int i) {
    return const_cast<KvNCAnnotation*>(std::as_const(*this).FindNote(key, i));
}

bool KvNCBlock::RemoveNote(std::int32_t key, int i) {
    const KvNCAnnotation* note = FindNote(key, i);
    if (!note) return false;
    // The piece already has extras, so this call does not resize the list and the found note stays
    // where it is.
    KvNoteList& notes = WritableExtras(i).notes;
    notes.Erase(static_cast<std::size_t>(note - notes.View().data()));
    return true;
}

int KvNCBlock::RemoveNotes(std::int32_t keyMask, int i) {
    return Extras(i) ? WritableExtras(i).notes.EraseKeys(keyMask) : 0;
}

void KvNCBlock::ClearNotes(bool all, int i) {
    if (!Extras(i)) return;
    if (all) {
        WritableExtras(i).notes.Clear();
    } else {
        RemoveNotes(kSimulationNoteKeys, i);
    }
}

void KvNCBlock::ClearSegmentNotes() {
    for (int i = -1; i < SegCount(); ++i) ClearNotes(false, i);
}

const KvLayerTable& KvNCBlock::Layers(int i) const {
    // One shared empty table lets the method return a reference for pieces that have none.
    static const KvLayerTable none;
    const KvPieceExtras* extras = Extras(i);
    return extras ? extras->layers : none;
}

KvLayerTable& KvNCBlock::WritableLayers(int i) {
    return WritableExtras(i).layers;
}

// layerCount lies in the piece and the table in the run, so both are reset together.
void KvNCBlock::ClearLayers(int i) {
    GetSegment(i).layerCount = 0;
    if (Extras(i)) WritableExtras(i).layers.Clear();
}

// With amounts 2, 1, 0, a largest depth of 3.0 and addCut 0.5, two layers are copied, layerCount
// becomes 1 and the result is 3.0 - 1 x 0.5 = 2.5. A single copied layer gives layerCount 0 and
// the full depth.
double KvNCBlock::StoreLayers(int i, bool enabled, float addMax, float addCut,
                              std::span<const float, KvLayerTable::kLayers + 1> source) {
    ClearLayers(i);
    const float largestDepth = source[KvLayerTable::kLayers];
    // Written as a negated comparison, so a NaN on either side also copies nothing.
    if (!enabled || !(addMax < largestDepth)) return largestDepth;
    int copied = 0;
    while (copied<KvLayerTable::kLayers&& static_cast<double>(source[copied])> 1e-6) {
        // The table is asked for inside the loop, so a piece whose first amount is too small
        // allocates nothing.
        WritableLayers(i).SetAmount(copied, source[copied]);
        ++copied;
    }
    if (copied == 0) return largestDepth;
    GetSegment(i).layerCount = copied - 1;
    return largestDepth - (copied - 1) * static_cast<double>(addCut);
}

namespace {

// Rapid moves and Z-only moves never take an approach feed.
bool TakesApproachFeed(const KvNCBlock& block) {
    switch (block.moveClass) {
        case KvNCBlock::kClassZUpRapid:
        case KvNCBlock::kClassZDownRapid:
        case KvNCBlock::kClassZUpFeed:
        case KvNCBlock::kClassZDownFeed:
            return false;
        default:
            return block.motion != kMotionRapid;
    }
}

}  // namespace

bool KvNCBlock::SetOptFeedForward(int feedValue) {
    if (!TakesApproachFeed(*this)) return false;
    // The last index equals SegCount(), for which GetSegment gives the head, the move's final
    // piece.
    for (int i = 0; i < PieceCount(); ++i) {
        KvSubSegment& piece = GetSegment(i);
        // Pieces already passed keep the new feed although the result is false. With cut states 0,
        // 0, 1, 0 this sets the first two pieces, and SetOptFeedBackward sets only the last. State
        // 2, a mere touch, stops it as well.
        if (piece.cutState != 0) return false;
        piece.optFeed = feedValue;
    }
    return true;
}

bool KvNCBlock::SetOptFeedBackward(int feedValue) {
    if (!TakesApproachFeed(*this)) return false;
    for (int i = PieceCount() - 1; i >= 0; --i) {
        KvSubSegment& piece = GetSegment(i);
        if (piece.cutState != 0) return false;
        piece.optFeed = feedValue;
    }
    return true;
}
