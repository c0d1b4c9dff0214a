/*
 * Stores NC blocks and the pieces of their moves, with notes and depth layers allocated only when
 * something is written to them. A block holds its earlier pieces in an array, which is either its
 * own heap storage or a stretch of an arena, and its last piece in itself. ownsSegments_ records
 * which kind it is, and the methods that replace, move or free the array keep it in step with the
 * pointer, count and capacity. The feed methods at the end walk the pieces in order and rely on
 * the cut state that SetMove presets.
 */
#include "nc/KvNCBlock.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "nc/KvPieceArena.h"

// A source without a table gives a copy without one, so copying plain pieces allocates nothing for
// layers.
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
    // The index is checked before Writable(), so an ignored write does not allocate a table.
    if (layer >= 0 && layer < kLayers) Writable().amounts[layer] = amount;
}

void KvLayerTable::SetFeed(int layer, std::int32_t feed) {
    if (layer >= 0 && layer < kLayers) Writable().feeds[layer] = feed;
}

KvLayerTable::Data& KvLayerTable::Writable() {
    // The new table starts with zeros throughout, so layers not yet written read the same as
    // without a table. Writing a 0 allocates it too.
    if (!data_) data_ = std::make_unique<Data>();
    return *data_;
}

// A long program holds hundreds of thousands of blocks and millions of pieces: their sizes are
// what loading it costs in memory and in first touches of fresh pages.
static_assert(sizeof(KvSubSegment) <= 80);
static_assert(sizeof(KvNCBlock) <= 128);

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
    // Adding may move the notes in memory: spans from View() and pointers from FindNote() must not
    // be used afterwards.
    notes_->push_back(note);
}

// The list must hold notes and the index must be in range; neither is checked here.
void KvNoteList::Erase(std::size_t index) {
    notes_->erase(notes_->begin() + static_cast<std::ptrdiff_t>(index));
    // An emptied list goes back to the null pointer, the state of a piece that never had notes.
    if (notes_->empty()) notes_.reset();
}

// A note goes when its key shares a bit with the mask. With kSimulationNoteKeys (0x380000), a note
// of key 0x100000 is removed and one of key 0x20000 stays.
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
    SetPoint(QuantizePoint(ToMillimetres(end)));
    motion = static_cast<std::uint8_t>(motionValue);
    feed = optFeed = feedValue;
    length = pieceLength;
    volume = calcVolume = 0.0f;
    valid = 1;
    // A new move counts as cutting. SetOptFeedForward and SetOptFeedBackward stop at it until its
    // cut state is set to 0.
    cutState = 1;
    contactKind = 0;
    simFlag = 0;
    ClearLayers();
}

void KvSubSegment::CopyHead(const KvSubSegment& source) {
    // This assigns the KvSubSegment part only, even when the object is a block, so the block's
    // piece array and its ownership are not touched. With itself as source the copy is skipped,
    // but the coordinates are still quantised again.
    if (this != &source) *this = source;
    x = x.Value();
    y = y.Value();
    z = z.Value();
}

void KvSubSegment::AddNote(std::int32_t key, std::int32_t a, std::int32_t b, std::int32_t c) {
    notes_.Add({key, a, b, c});
}

const KvNCAnnotation* KvSubSegment::FindNote(std::int32_t key) const {
    const std::span<const KvNCAnnotation> notes = notes_.View();
    // With 100 notes or more, only indices 0 to 99 are searched; a note at index 100 is not found,
    // and so RemoveNote does not remove it either.
    const std::size_t limit = std::min<std::size_t>(notes.size(), kNoteSearchLimit);
    for (std::size_t i = 0; i < limit; ++i) {
        if (notes[i].key == key) return &notes[i];
    }
    return nullptr;
}

KvNCAnnotation* KvSubSegment::FindNote(std::int32_t key) {
    return const_cast<KvNCAnnotation*>(std::as_const(*this).FindNote(key));
}

bool KvSubSegment::RemoveNote(std::int32_t key) {
    const KvNCAnnotation* note = FindNote(key);
    if (!note) return false;
    // FindNote returns a pointer into the same array, so the difference is the note's index.
    notes_.Erase(static_cast<std::size_t>(note - notes_.View().data()));
    return true;
}

int KvSubSegment::RemoveNotes(std::int32_t keyMask) {
    return notes_.EraseKeys(keyMask);
}

void KvSubSegment::ClearNotes(bool all) {
    if (all) {
        notes_.Clear();
    } else {
        RemoveNotes(kSimulationNoteKeys);
    }
}

void KvSubSegment::ClearLayers() {
    layerCount = 0;
    layers.Clear();
}

// With addMax 2, addCut 0.5, a largest depth of 5 and amounts 1, 1, 1, 0, three layers are copied,
// layerCount becomes 2 and the result is 5 - 2 x 0.5 = 4.
double KvSubSegment::StoreLayers(bool enabled, float addMax, float addCut,
                                 std::span<const float, KvLayerTable::kLayers + 1> source) {
    ClearLayers();
    const float largestDepth = source[KvLayerTable::kLayers];
    if (!enabled || !(addMax < largestDepth)) return largestDepth;
    int copied = 0;
    while (copied<KvLayerTable::kLayers&& static_cast<double>(source[copied])> 1e-6) {
        layers.SetAmount(copied, source[copied]);
        ++copied;
    }
    if (copied == 0) return largestDepth;
    // This is the last index, not the number of layers: a single copied layer gives 0, as does an
    // empty table, and the result is then the full depth.
    layerCount = copied - 1;
    return largestDepth - layerCount * static_cast<double>(addCut);
}

KvNCBlock& KvNCBlock::operator=(const KvNCBlock& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

// The base takes only the head out of the other block, so its remaining members can still be read
// below. The exchanges leave it without pieces, so its destructor does not free the array taken
// over here. Being noexcept, this lets a growing std::vector move its blocks rather than copy
// them.
KvNCBlock::KvNCBlock(KvNCBlock&& other) noexcept
    : KvSubSegment(std::move(other)),
      distanceMode(other.distanceMode),
      motionCode(other.motionCode),
      moveClass(other.moveClass),
      axisMask(other.axisMask),
      compMode(other.compMode),
      plane(other.plane),
      endFlags(other.endFlags),
      forceCut(other.forceCut),
      warnings(other.warnings),
      ownsSegments_(std::exchange(other.ownsSegments_, 0)),
      errorFlags(other.errorFlags),
      rapidCutDepth(other.rapidCutDepth),
      topHeight(other.topHeight),
      seqNo(other.seqNo),
      text(other.text),
      segCount_(std::exchange(other.segCount_, 0)),
      segCapacity_(std::exchange(other.segCapacity_, 0)),
      segments_(std::exchange(other.segments_, nullptr)) {}

KvNCBlock& KvNCBlock::operator=(KvNCBlock&& other) noexcept {
    // Without this test FreeSegments would destroy the very pieces about to be taken over.
    if (this == &other) return *this;
    FreeSegments();
    KvSubSegment::operator=(std::move(other));
    distanceMode = other.distanceMode;
    motionCode = other.motionCode;
    moveClass = other.moveClass;
    axisMask = other.axisMask;
    compMode = other.compMode;
    plane = other.plane;
    endFlags = other.endFlags;
    forceCut = other.forceCut;
    warnings = other.warnings;
    errorFlags = other.errorFlags;
    rapidCutDepth = other.rapidCutDepth;
    topHeight = other.topHeight;
    seqNo = other.seqNo;
    text = other.text;
    ownsSegments_ = std::exchange(other.ownsSegments_, 0);
    segCount_ = std::exchange(other.segCount_, 0);
    segCapacity_ = std::exchange(other.segCapacity_, 0);
    segments_ = std::exchange(other.segments_, nullptr);
    return *this;
}

KvNCBlock::~KvNCBlock() {
    FreeSegments();
}

// The head's end point, motion, feeds, notes and layers, the text pointer and the modal bytes
// other than those set here keep their values.
void KvNCBlock::Reset() {
    FreeSegments();
    valid = 0;
    topHeight = kNoTopHeight;
    moveClass = kClass3D;
    errorFlags = 0;
    warnings = 0;
    rapidCutDepth = 0.0f;
    axisMask = 0;
}

void KvNCBlock::CopyFrom(const KvNCBlock& source) {
    if (this == &source) return;
    // Only the pointer is copied: both blocks refer to the same text buffer, which must outlive
    // them.
    text = source.text;
    distanceMode = source.distanceMode;
    motionCode = source.motionCode;
    moveClass = source.moveClass;
    axisMask = source.axisMask;
    compMode = source.compMode;
    plane = source.plane;
    endFlags = source.endFlags;
    forceCut = source.forceCut;
    errorFlags = source.errorFlags;
    warnings = source.warnings;
    rapidCutDepth = source.rapidCutDepth;
    topHeight = source.topHeight;
    seqNo = source.seqNo;
    // New storage comes from the heap here even when the source's pieces lie in an arena, so the
    // copy does not depend on that arena unless its own storage was there already.
    ReserveSegments(source.segCount_);
    for (int i = 0; i < source.segCount_; ++i) segments_[i].CopyHead(source.segments_[i]);
    segCount_ = source.segCount_;
    CopyHead(source);
}

// Raising the count does not reset anything: the pieces it brings into use show whatever the
// storage holds.
void KvNCBlock::SetSegCount(int count) {
    segCount_ = std::clamp(count, 0, segCapacity_);
}

void KvNCBlock::RefreshSegments(int n) {
    // Pieces kept from an earlier move would bring their notes and layers along.
    std::fill_n(segments_, n, KvSubSegment{});
}

void KvNCBlock::ReserveSegments(int n) {
    segCount_ = 0;
    if (n <= 0) return;
    // With a capacity of 8 and n = 5 the storage stays, and pieces 0 to 4 are made fresh while 5
    // to 7 keep their old contents.
    if (segCapacity_ >= n) {
        RefreshSegments(n);
        return;
    }
    // The new array is made before the old one is freed, so a failed allocation leaves the block's
    // storage valid.
    auto fresh = std::make_unique<KvSubSegment[]>(static_cast<std::size_t>(n));
    FreeSegments();
    segments_ = fresh.release();
    segCapacity_ = n;
    ownsSegments_ = 1;
}

void KvNCBlock::ReserveSegments(int n, KvPieceArena& arena) {
    segCount_ = 0;
    if (n <= 0) return;
    // Storage that is large enough is reused whatever its origin, so a block that owns heap pieces
    // goes on owning them and takes nothing from the arena.
    if (segCapacity_ >= n) {
        RefreshSegments(n);
        return;
    }
    KvSubSegment* fresh = arena.Allocate(n);
    FreeSegments();
    segments_ = fresh;
    segCapacity_ = n;
    ownsSegments_ = 0;
}

void KvNCBlock::GrowSegments(int n) {
    if (n <= segCapacity_) return;
    // Doubling keeps a run of SetSegment calls with rising indices from moving the pieces each
    // time: at capacity 4, a request for 5 gives 8.
    const int capacity = std::max(n, 2 * segCapacity_);
    auto grown = std::make_unique<KvSubSegment[]>(static_cast<std::size_t>(capacity));
    std::move(segments_, segments_ + segCount_, grown.get());
    // FreeSegments sets the count to 0, so it is kept aside and restored below.
    const int count = segCount_;
    FreeSegments();
    segments_ = grown.release();
    segCapacity_ = capacity;
    segCount_ = count;
    // Pieces that lay in an arena are on the heap from here on, and the block must delete them.
    ownsSegments_ = 1;
}

void KvNCBlock::FreeSegments() {
    // Pieces in an arena stay there until it is cleared.
    if (ownsSegments_) delete[] segments_;
    segments_ = nullptr;
    segCount_ = 0;
    segCapacity_ = 0;
    ownsSegments_ = 0;
}

// Growing moves the pieces, so references to them from GetSegment become invalid. An index past
// the end also brings the gap into use: with two pieces in use, setting piece 4 makes the count 5,
// and pieces 2 and 3 are not set by this call.
void KvNCBlock::SetSegment(int i, int motionValue, const KvCoordPoint& end, double pieceLength,
                           int feedValue) {
    if (i < 0) return;
    GrowSegments(i + 1);
    segments_[i].SetMove(motionValue, end, pieceLength, feedValue);
    if (segCount_ < i + 1) segCount_ = i + 1;
}

KvSubSegment& KvNCBlock::GetSegment(int i) {
    if (i >= 0 && i < segCount_) return segments_[i];
    return *this;
}

const KvSubSegment& KvNCBlock::GetSegment(int i) const {
    if (i >= 0 && i < segCount_) return segments_[i];
    return *this;
}

void KvNCBlock::AddSegmentNote(int i, std::int32_t key, std::int32_t a, std::int32_t b,
                               std::int32_t c) {
    // An index outside the array, such as -1, puts the note on the block's own piece.
    GetSegment(i).AddNote(key, a, b, c);
}

void KvNCBlock::ClearSegmentNotes() {
    for (int i = 0; i < segCount_; ++i) segments_[i].ClearNotes(false);
    ClearNotes(false);
}

double KvNCBlock::GetLength() const {
    double sum = 0.0;
    for (int i = 0; i < segCount_; ++i) sum += segments_[i].length;
    return sum + length;
}

namespace {

// Rapid moves and Z-only moves never take an approach feed.
bool TakesApproachFeed(const KvNCBlock& block) {
    // The class and motion of the block's head decide for the whole line; the motions of the
    // earlier pieces are not looked at.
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

// With cut states 0, 0, 1 the first two pieces take the feed and the result is false; what was set
// before the stop stays set. State 2, a touch within the tolerance, stops the walk as well.
bool KvNCBlock::SetOptFeedForward(int feedValue) {
    if (!TakesApproachFeed(*this)) return false;
    for (int i = 0; i < PieceCount(); ++i) {
        // The last index equals segCount_ and stands for the block itself, which holds the final
        // piece.
        KvSubSegment& piece = i < segCount_ ? segments_[i] : *this;
        if (piece.cutState != 0) return false;
        piece.optFeed = feedValue;
    }
    return true;
}

// The walk begins at the block's own piece, the end of the move. With cut states 1, 0, 0 the last
// two pieces take the feed and the result is false.
bool KvNCBlock::SetOptFeedBackward(int feedValue) {
    if (!TakesApproachFeed(*this)) return false;
    for (int i = PieceCount() - 1; i >= 0; --i) {
        KvSubSegment& piece = i < segCount_ ? segments_[i] : *this;
        if (piece.cutState != 0) return false;
        piece.optFeed = feedValue;
    }
    return true;
}
