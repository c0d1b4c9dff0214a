/*
 * Exercises a program block on its own, without loading a program or running a simulation. A block
 * is itself a piece: its move may be split into sub-segments, and the last piece is always the
 * block's own part, the head. Helpers build blocks already split, either in storage of their own
 * or in a shared arena, and the tests then check how pieces are indexed, quantised, counted,
 * copied, moved and reset. Notes, depth layers and feeds hang on single pieces, so most tests set
 * them on one piece and look for effects on its neighbours or on a copy.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "nc/program/KvNCBlock.h"
#include "nc/program/KvPieceArena.h"

namespace {

// The keys of piece i's notes (as GetSegment takes it).
std::vector<std::int32_t> KeysOf(const KvNCBlock& block, int i = -1) {
    // The keys come in the order the notes were added, so a comparison with a list checks the
    // order as well as the content.
    std::vector<std::int32_t> keys;
    for (const KvNCAnnotation& note : block.Notes(i)) keys.push_back(note.key);
    return keys;
}

// A block split into pieces of the given lengths: sub-segments first, the last in the head.
KvNCBlock SplitMove(const std::vector<double>& lengths) {
    // The lengths are free values and do not follow from the coordinates. {1, 2, 4} gives
    // sub-segments at X 0 and 1 with lengths 1 and 2, and a head at X 3 with length 4. The list
    // must not be empty, because the head takes its last entry.
    KvNCBlock block;
    const int pieces = static_cast<int>(lengths.size());
    block.ReserveSegments(pieces - 1);
    for (int i = 0; i + 1 < pieces; ++i) {
        block.SetSegment(i, kMotionLinear, QuantizePoint({double(i), 0, 0}), lengths[i], 800);
    }
    block.SetMove(kMotionLinear, QuantizePoint({double(pieces), 0, 0}), lengths.back(), 800);
    return block;
}

TEST(KvNCBlock, ConstructedAsNotInterpreted) {
    const KvNCBlock block;
    EXPECT_EQ(block.motion, kMotionNone);
    EXPECT_EQ(block.valid, 0);
    // 255 stands for no code yet; 0 could not, since it would read as G00.
    EXPECT_EQ(block.motionCode, 255);
    EXPECT_EQ(block.moveClass, 255);
    EXPECT_EQ(block.Plane(), 17);
    EXPECT_EQ(block.distanceMode, 0);
    EXPECT_EQ(block.axisMask, 0);
    EXPECT_EQ(block.TopHeight(), -1.0e10f);
    EXPECT_EQ(block.text, nullptr);
    EXPECT_EQ(block.SegCount(), 0);
    EXPECT_TRUE(block.Notes().empty());
    EXPECT_EQ(block.x.mm(), 0.0);
}

TEST(KvNCBlock, PieceIndexing) {
    KvNCBlock block = SplitMove({1.0, 2.0, 4.0});
    ASSERT_EQ(block.SegCount(), 2);
    EXPECT_EQ(block.PieceCount(), 3);
    // The block derives from the piece type, so the cast gives the address of its own piece part.
    // Comparing addresses shows which object is returned, which equal values would not.
    EXPECT_NE(&block.GetSegment(0), static_cast<KvSubSegment*>(&block));
    // -1 and every index from the count on mean the block itself.
    for (int i : {-1, 2, 3, 100}) {
        EXPECT_EQ(&block.GetSegment(i), static_cast<KvSubSegment*>(&block)) << i;
    }
    EXPECT_EQ(block.GetSegment(1).length, 2.0);
    // The sum runs over the sub-segments and the head: 1 + 2 + 4.
    EXPECT_DOUBLE_EQ(block.GetLength(), 7.0);
    EXPECT_EQ(block.length, 4.0);  // the block's own length is its last piece's

    KvNCBlock single;
    EXPECT_EQ(&single.GetSegment(0), static_cast<KvSubSegment*>(&single));
    EXPECT_EQ(single.PieceCount(), 1);

    block.SetSegCount(10);  // never past the storage
    EXPECT_EQ(block.SegCount(), block.SegCapacity());
}

TEST(KvNCBlock, PieceCountsPastSixteenBits) {
    // A long feed move with a small divide length: 100000 pieces.
    constexpr int kPieces = 100000;
    KvNCBlock block;
    block.ReserveSegments(kPieces - 1);
    for (int i = 0; i < kPieces - 1; ++i) {
        // A coordinate unit is a thousandth of a millimetre, so piece i lies at exactly i units.
        // The check of the last sub-segment below can therefore compare its X with its index,
        // 99998.
        block.SetSegment(i, kMotionLinear, QuantizePoint({i * 0.001, 0, 0}), 0.5, 1000);
    }
    block.SetMove(kMotionLinear, QuantizePoint({100, 0, 0}), 0.5, 1000);
    EXPECT_EQ(block.SegCount(), kPieces - 1);
    EXPECT_EQ(block.GetSegment(kPieces - 2).x.Units(), kPieces - 2);
    // 0.5 has an exact binary form, so adding it 100000 times leaves no rounding error and the sum
    // is exactly 50000.
    EXPECT_DOUBLE_EQ(block.GetLength(), kPieces * 0.5);

    // Filling past what was reserved grows the storage instead of dropping pieces.
    KvNCBlock grown;
    grown.ReserveSegments(2);
    // Writing at an index beyond the count also raises the count to that index plus one, here from
    // 0 to 70001, although room for two was reserved.
    grown.SetSegment(70000, kMotionLinear, QuantizePoint({1, 2, 3}), 1.0, 500);
    EXPECT_EQ(grown.SegCount(), 70001);
    EXPECT_EQ(grown.GetSegment(70000).z.Units(), 3000);
    // GetSegment takes -1 as the block itself, but SetSegment does not: the head is set through
    // SetMove, and its X stays 0 here.
    grown.SetSegment(-1, kMotionLinear, QuantizePoint({9, 9, 9}), 1.0, 500);  // ignored
    EXPECT_EQ(grown.x.mm(), 0.0);
}

TEST(KvNCBlock, ReservedPiecesAreFresh) {
    KvNCBlock block = SplitMove({1.0, 1.0, 1.0});
    // The note and the layer are put on piece 0 so that anything left over from the old use of the
    // storage would show up after the second reservation.
    block.AddSegmentNote(0, kNoteAirCutStart, 1, 2, 3);
    block.WritableLayers(0).SetAmount(0, 0.5f);
    block.ReserveSegments(2);  // reuses the storage
    EXPECT_EQ(block.SegCount(), 0);
    // Reserving leaves the count at 0, and an index from the count on means the block itself.
    // Without raising the count here, the checks below would look at the head instead of the
    // reused piece.
    block.SetSegCount(2);
    EXPECT_TRUE(block.Notes(0).empty());
    EXPECT_FALSE(block.Layers(0).IsAllocated());
    EXPECT_EQ(block.GetSegment(0).motion, kMotionNone);
    EXPECT_EQ(block.GetSegment(0).valid, 0);
}

TEST(KvNCBlock, SetMoveQuantisesAndResetsTheCutButKeepsNotes) {
    KvNCBlock piece;
    // Each of these fields gets a value that SetMove must replace, apart from the note, which has
    // to survive.
    piece.volume = 3.0f;
    piece.cutState = 2;
    piece.simFlag = 1;
    piece.layerCount = 4;
    piece.WritableLayers().SetAmount(0, 0.5f);
    piece.AddNote(kNoteClearance, 5000, 1, 0);
    KvCoordPoint end = QuantizePoint({0, 0, 0});
    // 1.00049 mm is 1000.49 units and rounds to 1000. The value is marked as not exact, since its
    // millimetres were changed after quantising and no longer match its units.
    end[0].mm = 1.00049;
    end[0].exact = 0;
    piece.SetMove(kMotionArcCw, end, 2.5, 1200);
    EXPECT_EQ(piece.x.Units(), 1000);
    EXPECT_EQ(piece.x.mm(), 1.0);
    EXPECT_EQ(piece.motion, kMotionArcCw);
    EXPECT_EQ(piece.feed, 1200);
    // The optimised feed starts out as the programmed one.
    EXPECT_EQ(piece.optFeed, 1200);
    EXPECT_EQ(piece.length, 2.5);
    EXPECT_EQ(piece.volume, 0.0f);
    EXPECT_EQ(piece.valid, 1);
    // A new move counts as cutting until something says otherwise. The approach feed passes tested
    // at the end of the file run on through pieces with state 0 and stop at state 1.
    EXPECT_EQ(piece.cutState, 1);
    EXPECT_EQ(piece.simFlag, 0);
    EXPECT_EQ(piece.layerCount, 0);
    EXPECT_FALSE(piece.Layers().IsAllocated());
    EXPECT_EQ(KeysOf(piece), (std::vector<std::int32_t>{kNoteClearance}));
}

// A piece keeps the units that quantising a value's millimetres gives, whatever the value's own
// units say: quantised values (whose units it takes as they are) and sums of them, values off
// the grid or with units that disagree, the ends of the range, NaN and minus zero.
TEST(KvNCBlock, PieceCoordinatesAreTheQuantisedMillimetres) {
    std::vector<KvCoordValue> values;
    for (const double mm :
         {0.0, -0.0, 0.001, -0.001, 0.0005, -0.0005, 6.1, 12.164, -12.164, 0.1 + 0.2, 1234.5675,
          -98765.4325, 2147483.647, -2147483.648, 2147483.6475, -2147483.6485, 1e12, -1e12}) {
        // Each number is tried in three forms: quantised, as bare millimetres without matching
        // units, and quantised but then nudged up by the smallest step a double allows. The nudge
        // matters at halves such as 0.0005, where it can change the rounding while the units still
        // hold the old result.
        values.push_back(KvCoordValue::Quantize(mm));
        KvCoordValue raw;
        raw.mm = mm;
        raw.given = 1;
        values.push_back(raw);
        KvCoordValue nudged = KvCoordValue::Quantize(mm);
        nudged.mm = std::nextafter(nudged.mm, 1e300);
        values.push_back(nudged);
    }
    KvCoordValue sum = KvCoordValue::Quantize(0);
    for (int i = 0; i < 1000; ++i) {
        // The terms run from -0.0031 to 0.0029 before quantising, so the running sum goes up and
        // down and gathers the small errors of binary addition, which must not reach the units.
        sum = sum + KvCoordValue::Quantize(0.001 * (i % 7) - 0.0031);
        values.push_back(sum);
    }
    KvCoordValue disagreeing = KvCoordValue::Quantize(0.007);
    // The millimetres say 7 units and the field says 5; the piece has to take 7.
    disagreeing.units = 5;
    values.push_back(disagreeing);
    KvCoordValue notANumber;
    notANumber.mm = std::nan("");
    values.push_back(notANumber);

    for (const KvCoordValue& value : values) {
        // The expected units come from Quantize itself, so this checks that the piece agrees with
        // it and does not fix the rounding rule separately.
        const std::int32_t expected = KvCoordValue::Quantize(value.mm).units;
        KvSubSegment piece;
        piece.SetPoint({value, value, value});
        EXPECT_EQ(piece.x.Units(), expected) << value.mm << " units " << value.units;
        EXPECT_EQ(KvPieceCoord(value).Units(), expected) << value.mm;
    }
}

TEST(KvNCBlock, NotesAreFoundAndRemovedByKey) {
    KvNCBlock block;
    block.AddNote(kNoteSubCall, 100, 90, 1);
    block.AddNote(kNoteAirCutStart, 0, 0, 0);
    block.AddNote(kNoteToolWord, 5, 90, 1);
    block.AddNote(kNoteClearance, 2000, 1, 0);
    block.AddNote(kNoteToolWord, 6, 90, 1);
    EXPECT_EQ(KeysOf(block),
              (std::vector<std::int32_t>{kNoteSubCall, kNoteAirCutStart, kNoteToolWord,
                                         kNoteClearance, kNoteToolWord}));
    ASSERT_NE(block.FindNote(kNoteToolWord), nullptr);
    EXPECT_EQ(block.FindNote(kNoteToolWord)->a, 5);  // the first with the key
    EXPECT_EQ(block.FindNote(kNoteAirCutEnd), nullptr);
    // FindNote returns the stored note, not a copy, so a write through the pointer is seen by the
    // next search.
    block.FindNote(kNoteClearance)->a = 2500;
    EXPECT_EQ(block.FindNote(kNoteClearance)->a, 2500);

    // One call removes one note, the first with the key; the second tool word, with 6, is then the
    // one found.
    EXPECT_TRUE(block.RemoveNote(kNoteToolWord));
    EXPECT_EQ(block.FindNote(kNoteToolWord)->a, 6);
    EXPECT_FALSE(block.RemoveNote(kNoteAirCutEnd));

    // The interpreter's notes stay when the simulation's are cleared, whichever comes first.
    block.ClearNotes(false);
    // Of the four notes left, the air cut start and the clearance belong to the simulation and go;
    // the sub call and the remaining tool word belong to the interpreter and keep their order.
    EXPECT_EQ(KeysOf(block), (std::vector<std::int32_t>{kNoteSubCall, kNoteToolWord}));
    block.ClearNotes(true);
    EXPECT_TRUE(block.Notes().empty());
}

TEST(KvNCBlock, ClearingRemovesEveryNoteOfItsKinds) {
    KvNCBlock block;
    for (int i = 0; i < 30; ++i) {
        // Odd numbers give 15 air cut ends and even numbers 15 work offsets. Alternating them
        // means a removal has to keep a neighbour each time, so a skipped or doubly removed entry
        // would change the counts.
        block.AddNote(i % 2 ? kNoteAirCutEnd : kNoteWorkOffset, i, 0, 0);
    }
    EXPECT_EQ(block.RemoveNotes(kNoteAirCutEnd), 15);
    EXPECT_EQ(block.Notes().size(), 15u);
    block.ClearNotes(true);  // all of them, not only the first ten
    EXPECT_TRUE(block.Notes().empty());
}

TEST(KvNCBlock, SearchesLookAtTheFirstHundredNotes) {
    KvNCBlock piece;
    for (int i = 0; i < 100; ++i) piece.AddNote(kNoteWorkOffset, i, 0, 0);
    // This is note 101, one past the range that FindNote and RemoveNote look at; RemoveNotes goes
    // through the whole list and still reaches it.
    piece.AddNote(kNoteClearance, 1, 0, 0);
    EXPECT_EQ(piece.FindNote(kNoteClearance), nullptr);
    EXPECT_FALSE(piece.RemoveNote(kNoteClearance));
    EXPECT_EQ(piece.RemoveNotes(kNoteClearance), 1);  // clearing is complete
}

TEST(KvNCBlock, SegmentNotesAreClearedOnEveryPiece) {
    KvNCBlock block = SplitMove({1.0, 1.0, 1.0});
    block.AddNote(kNoteSubCall, 7, 90, 0);
    // Index -1 puts the note on the head, in the same list that AddNote fills, so the head holds
    // one note of each kind before the clearing.
    block.AddSegmentNote(-1, kNoteAirCutEnd, 0, 0, 0);
    block.AddSegmentNote(0, kNoteAirCutStart, 0, 0, 0);
    block.AddSegmentNote(1, kNoteClearance, 0, 0, 0);
    block.AddSegmentNote(1, kNoteWorkOffset, 54, 90, 0);
    block.ClearSegmentNotes();
    EXPECT_EQ(KeysOf(block), (std::vector<std::int32_t>{kNoteSubCall}));
    EXPECT_TRUE(block.Notes(0).empty());
    EXPECT_EQ(KeysOf(block, 1), (std::vector<std::int32_t>{kNoteWorkOffset}));
}

TEST(KvNCBlock, CopyFromIsDeepAndRequantises) {
    KvNCBlock source = SplitMove({1.0, 2.0});
    const char line[] = "G01 X1";
    source.text = line;
    source.moveClass = KvNCBlock::kClassXYFeed;
    source.errorFlags = 0x400;
    source.warnings = kWarnDataSetting;
    source.SetTopHeight(7.5f);
    source.SetOutLength(1.25f);  // a clearance raise: not the piece's length of 2
    source.AddNote(kNoteSubCall, 12, 91, 3);
    source.AddSegmentNote(0, kNoteAirCutStart, 1, 2, 3);
    source.WritableLayers(0).SetAmount(2, 0.25f);
    // 0.0126 mm is 12.6 units, which is off the grid; the copy must hold 13 units, that is 0.013
    // mm.
    KvCoordValue offGrid;
    offGrid.mm = 0.0126;
    offGrid.given = 1;
    source.y = offGrid;

    KvNCBlock copy;
    copy.CopyFrom(source);
    // This compares pointers: a copy refers to the same line of text, so the text has to outlive
    // both blocks.
    EXPECT_EQ(copy.text, line);
    EXPECT_EQ(copy.moveClass, KvNCBlock::kClassXYFeed);
    EXPECT_EQ(copy.errorFlags, 0x400u);
    EXPECT_EQ(copy.warnings, kWarnDataSetting);
    EXPECT_EQ(copy.TopHeight(), 7.5f);
    EXPECT_EQ(copy.OutLength(), 1.25f);
    EXPECT_EQ(copy.SegCount(), 1);
    EXPECT_EQ(copy.y.Units(), 13);
    EXPECT_EQ(copy.y.mm(), 0.013);
    EXPECT_EQ(copy.Layers(0).Amount(2), 0.25f);
    EXPECT_DOUBLE_EQ(copy.GetLength(), 3.0);

    // Nothing is shared.
    copy.FindNote(kNoteSubCall)->a = 99;
    // The second argument names the piece, so this empties the list of sub-segment 0 in the copy
    // while the source must still have its one note there.
    copy.ClearNotes(true, 0);
    copy.WritableLayers(0).SetAmount(2, 1.0f);
    EXPECT_EQ(source.FindNote(kNoteSubCall)->a, 12);
    EXPECT_EQ(source.Notes(0).size(), 1u);
    EXPECT_EQ(source.Layers(0).Amount(2), 0.25f);

    const KvNCBlock viaCopyConstructor(source);
    EXPECT_EQ(viaCopyConstructor.y.Units(), 13);
    EXPECT_EQ(viaCopyConstructor.Notes(0).size(), 1u);
}

// The line's small states share bytes: each keeps its largest value beside the others', and a
// copy keeps them all.
TEST(KvNCBlock, PackedLineFieldsKeepTheirLargestValues) {
    KvNCBlock block;
    // All the fields are set before the first one is read, so a field that spilled into another's
    // bits would spoil a value checked below.
    block.SetPlane(19);
    block.SetPlane(20);  // not a plane: ignored
    block.distanceMode = 92;
    block.endFlags = kEndProgram | kEndToolChange | kEndInchUnits;
    block.compMode = 4;
    block.axisMask = 7;
    block.forceCut = 1;
    block.warnings = kWarnDataSetting | kWarnArcRadius;
    block.motionCode = 89;

    KvNCBlock copy;
    copy.CopyFrom(block);
    for (const KvNCBlock* b : {&block, &copy}) {
        EXPECT_EQ(b->Plane(), 19);
        EXPECT_EQ(b->distanceMode, 92);
        EXPECT_EQ(b->endFlags, kEndProgram | kEndToolChange | kEndInchUnits);
        EXPECT_EQ(b->compMode, 4);
        EXPECT_EQ(b->axisMask, 7);
        EXPECT_EQ(b->forceCut, 1);
        EXPECT_EQ(b->warnings, kWarnDataSetting | kWarnArcRadius);
        EXPECT_EQ(b->motionCode, 89);
    }
}

// Three sub-segments from the arena, at X 1, 2, 3.
void MakeFromArena(KvNCBlock& block, KvPieceArena& arena) {
    // MakeSegments sets the count at once, unlike ReserveSegments, which leaves it at 0 until
    // pieces are set.
    block.MakeSegments(3, arena);
    for (int i = 0; i < 3; ++i) {
        block.SetSegment(i, kMotionLinear, QuantizePoint({i + 1.0, 0, 0}), 1.0, 600);
    }
    block.SetMove(kMotionLinear, QuantizePoint({4, 0, 0}), 1.0, 600);
}

TEST(KvNCBlock, ArenaPiecesStayInPlaceWhenTheBlockTakesNotesLayersOrACut) {
    KvPieceArena arena;
    KvNCBlock block;
    MakeFromArena(block, arena);
    EXPECT_EQ(block.SegCount(), 3);
    EXPECT_EQ(arena.Count(), 3u);

    // The simulation holds a piece while it stores the piece's layers, notes and the cut.
    KvSubSegment& piece = block.GetSegment(1);
    // The reference taken above must stay valid through these three calls. If one of them moved
    // the pieces to other storage, the caller would go on writing to the old place.
    block.WritableLayers(1).SetAmount(0, 0.25f);
    block.AddSegmentNote(1, kNoteAirCutStart, 1, 2, 3);
    block.SetRapidCutDepth(0.5f);
    EXPECT_EQ(&block.GetSegment(1), &piece);
    // IndexOf goes the other way, from a piece back to its index, which works only while the piece
    // lies in the block's current run.
    EXPECT_EQ(block.IndexOf(piece), 1);
    EXPECT_EQ(piece.x.Units(), 2000);
    EXPECT_EQ(block.Layers(1).Amount(0), 0.25f);
    EXPECT_EQ(KeysOf(block, 1), std::vector<std::int32_t>{kNoteAirCutStart});
    EXPECT_EQ(block.RapidCutDepth(), 0.5f);

    // A copy owns its pieces; the original's go with the arena.
    const KvNCBlock copy = block;
    // The block lets go of its run before the arena is cleared, so it does not keep pointing at
    // pieces that are gone. The copy was made earlier and has to read the same values afterwards.
    block.FreeSegments();
    arena.Clear();
    EXPECT_EQ(copy.SegCount(), 3);
    EXPECT_EQ(copy.GetSegment(2).x.Units(), 3000);
    EXPECT_EQ(copy.Layers(1).Amount(0), 0.25f);
    EXPECT_EQ(copy.RapidCutDepth(), 0.5f);
    EXPECT_EQ(block.SegCount(), 0);
    EXPECT_EQ(block.RapidCutDepth(), 0.5f);  // the line's, not its pieces'
}

TEST(KvNCBlock, ArenaPiecesAreRemadeInPlaceAndFollowTheTrimmedChunk) {
    KvPieceArena arena;
    std::vector<KvNCBlock> blocks(2);
    for (KvNCBlock& block : blocks) MakeFromArena(block, arena);
    blocks[1].AddNote(kNoteToolWord, 5, 90, 5);

    // Dividing again into no more pieces takes no room of the arena.
    blocks[0].MakeSegments(2, arena);
    // Two blocks of three pieces took 6. The new division into two fits the block's old run, so
    // the arena's count does not grow, but the pieces are reset as the next check shows.
    EXPECT_EQ(arena.Count(), 6u);
    EXPECT_EQ(blocks[0].GetSegment(0).motion, kMotionNone);

    const KvPieceArena::Moved moved = arena.TrimLast();
    ASSERT_NE(moved.to, nullptr);
    // Trimming may move the last chunk, and the arena does not know which blocks use it. Every
    // block with a run there must be given the old range and the new start before its pieces are
    // read again.
    for (KvNCBlock& block : blocks) block.MoveRun(moved.from, moved.end, moved.to);
    EXPECT_EQ(blocks[1].GetSegment(2).x.Units(), 3000);
    EXPECT_EQ(blocks[1].GetSegment(0).x.Units(), 1000);
    EXPECT_EQ(blocks[1].FindNote(kNoteToolWord)->a, 5);
    // Each run's count moved with it, and stays its own.
    EXPECT_EQ(blocks[0].SegCount(), 2);
    EXPECT_EQ(blocks[1].SegCount(), 3);
    blocks[0].SetSegCount(1);
    EXPECT_EQ(blocks[0].SegCount(), 1);
    // A run from the arena has no spare room beyond its count: lowering the count lowers the
    // capacity too, so it cannot be raised again.
    EXPECT_EQ(blocks[0].SegCapacity(), 1);
    EXPECT_EQ(blocks[1].SegCount(), 3);
}

TEST(KvNCBlock, ShortArenaRunsLieSideBySideAndLongOnesKeepTheirCountInFront) {
    KvPieceArena arena;
    std::vector<KvNCBlock> blocks(3);
    // Blocks 0 and 2 take their runs one after the other, before block 1 gets its long one, so
    // their pieces are neighbours in the arena. A count written to the wrong place would show in
    // the other block.
    MakeFromArena(blocks[0], arena);
    MakeFromArena(blocks[2], arena);
    // A short run costs nothing but its pieces.
    EXPECT_EQ(&blocks[2].GetSegment(0), &blocks[0].GetSegment(2) + 1);
    // A long move divided finely: more pieces than sixteen bits count. The run has a chunk of
    // its own, the count in front.
    constexpr int kLong = KvPieceArena::kLongRun + 4465;
    blocks[1].MakeSegments(kLong, arena);
    for (int i = 0; i < kLong; ++i) {
        blocks[1].SetSegment(i, kMotionLinear, QuantizePoint({i * 0.001, 0, 0}), 0.001, 600);
    }
    EXPECT_EQ(blocks[0].SegCount(), 3);
    EXPECT_EQ(blocks[1].SegCount(), kLong);
    EXPECT_EQ(blocks[2].SegCount(), 3);

    // Each count stays its own, on either side of what sixteen bits hold.
    EXPECT_EQ(blocks[1].GetSegment(kLong - 1).x.Units(), kLong - 1);
    // The counts must go down. Each call also lowers the capacity, and SetSegCount never goes past
    // that, so a larger count after a smaller one would not be reached.
    const int counts[] = {KvPieceArena::kLongRun, KvPieceArena::kLongRun - 1, 7};
    for (const int count : counts) {
        blocks[1].SetSegCount(count);
        EXPECT_EQ(blocks[1].SegCount(), count);
        EXPECT_EQ(blocks[1].SegCapacity(), count);
        EXPECT_EQ(blocks[0].SegCount(), 3);
        EXPECT_EQ(blocks[2].SegCount(), 3);
        EXPECT_EQ(blocks[2].GetSegment(0).x.Units(), 1000);
    }
    blocks[0].SetSegCount(1);
    EXPECT_EQ(blocks[0].SegCount(), 1);
    // With 7 pieces left, index 6 is the last sub-segment; an index of 7 would already mean the
    // head.
    EXPECT_EQ(blocks[1].GetSegment(6).x.Units(), 6);

    // A copy takes the pieces in use into a run of its own.
    const KvNCBlock copy = blocks[1];
    EXPECT_EQ(copy.SegCount(), 7);
    EXPECT_EQ(copy.GetSegment(6).x.Units(), 6);
}

TEST(KvNCBlock, WrittenLengthIsThePiecesOrTheRaiseUntilInterpretedAgain) {
    // A single length makes no sub-segments, so 2.5 is the length of the head and of the whole
    // move.
    KvNCBlock block = SplitMove({2.5});
    EXPECT_EQ(block.OutLength(), 0.0f);
    block.SetOutLength(2.5f);  // written whole
    EXPECT_EQ(block.OutLength(), 2.5f);
    block.SetOutLength(4.0f);  // a clearance raise
    EXPECT_EQ(block.OutLength(), 4.0f);
    // Going back from the raise to the piece's own length must drop the raised value again.
    block.SetOutLength(2.5f);
    EXPECT_EQ(block.OutLength(), 2.5f);
    // The interpreter clears it before it sets the move anew.
    block.SetOutLength(0.0f);
    // The new length differs from the old one, so a written length still tied to the piece would
    // show up here as something other than 0.
    block.SetMove(kMotionLinear, QuantizePoint({3, 0, 0}), 3.0, 800);
    EXPECT_EQ(block.OutLength(), 0.0f);
}

TEST(KvNCBlock, ResetDropsTheMove) {
    KvNCBlock block = SplitMove({1.0, 2.0});
    block.moveClass = KvNCBlock::kClassZDownFeed;
    block.errorFlags = 0x100;
    block.warnings = kWarnDataSetting;
    block.SetRapidCutDepth(1.5f);
    block.axisMask = 7;
    block.SetTopHeight(3.0f);
    block.Reset();
    EXPECT_EQ(block.SegCount(), 0);
    // Reset gives up the storage as well, where setting the count to 0 need not.
    EXPECT_EQ(block.SegCapacity(), 0);
    EXPECT_EQ(block.valid, 0);
    EXPECT_EQ(block.moveClass, 255);
    EXPECT_EQ(block.errorFlags, 0u);
    EXPECT_EQ(block.warnings, 0);
    // FreeSegments leaves the rapid cut depth alone because it belongs to the line; Reset clears
    // the line too.
    EXPECT_EQ(block.RapidCutDepth(), 0.0f);
    EXPECT_EQ(block.axisMask, 0);
    EXPECT_EQ(block.TopHeight(), KvNCBlock::kNoTopHeight);
}

TEST(KvNCBlock, DepthLayersAreStoredOnlyWhereFilled) {
    std::array<float, 52> source{};
    source[0] = 0.5f;
    source[1] = 0.4f;
    source[2] = 0.3f;
    source[3] = 0.0f;
    source[4] = 0.2f;   // after the first empty layer: not copied
    source[51] = 2.0f;  // the largest depth

    KvNCBlock piece;
    // Switched off, the call stores nothing and returns the largest depth, the last entry of the
    // source, unchanged. The next call does the same because 2.0 is not greater than the limit of
    // 2.0.
    EXPECT_EQ(piece.StoreLayers(-1, false, 0.5f, 0.25f, source), 2.0);
    EXPECT_FALSE(piece.Layers().IsAllocated());
    EXPECT_EQ(piece.StoreLayers(-1, true, 2.0f, 0.25f, source), 2.0);  // not deeper than ADD-MAX
    EXPECT_FALSE(piece.Layers().IsAllocated());

    // The depth of 2.0 is over the limit of 0.5, so layers are copied up to the first empty one,
    // index 3. The layer count is the index of the last filled layer, 2, although three are
    // filled, and the returned depth is reduced by that count times the step: 2.0 - 2 * 0.25 =
    // 1.5.
    EXPECT_DOUBLE_EQ(piece.StoreLayers(-1, true, 0.5f, 0.25f, source), 2.0 - 2 * 0.25);
    EXPECT_EQ(piece.layerCount, 2);
    EXPECT_EQ(piece.Layers().Amount(0), 0.5f);
    EXPECT_EQ(piece.Layers().Amount(2), 0.3f);
    EXPECT_EQ(piece.Layers().Amount(4), 0.0f);
    piece.WritableLayers().SetFeed(1, 900);
    EXPECT_EQ(piece.Layers().Feed(1), 900);
    EXPECT_EQ(piece.Layers().Feed(51), 0);  // out of range reads 0

    // An empty first layer copies nothing.
    source[0] = 1e-7f;
    // 1e-7 is not zero but counts as empty. The layers stored by the call before are dropped as
    // well: layer 1 held 0.4 and now reads 0.
    EXPECT_EQ(piece.StoreLayers(-1, true, 0.5f, 0.25f, source), 2.0);
    EXPECT_EQ(piece.layerCount, 0);
    EXPECT_EQ(piece.Layers().Amount(1), 0.0f);

    piece.WritableLayers().SetAmount(3, 1.0f);
    piece.layerCount = 3;
    piece.ClearLayers();
    EXPECT_EQ(piece.layerCount, 0);
    EXPECT_EQ(piece.Layers().Amount(3), 0.0f);
    EXPECT_EQ(piece.Layers().Feed(1), 0);
}

TEST(KvNCBlock, ApproachFeedsStopAtTheFirstCut) {
    auto make = [](int motion, int moveClass, std::array<int, 3> cutStates) {
        KvNCBlock block = SplitMove({1.0, 1.0, 1.0});
        // SplitMove makes a linear move without a class, so both are set afterwards. The pieces
        // keep their feed of 800, which shows later which of them a pass has changed.
        block.motion = static_cast<std::uint8_t>(motion);
        block.moveClass = static_cast<std::uint8_t>(moveClass);
        for (int i = 0; i < 3; ++i) {
            block.GetSegment(i < 2 ? i : -1).cutState = static_cast<std::uint8_t>(cutStates[i]);
        }
        return block;
    };
    auto feeds = [](const KvNCBlock& b) {
        return std::array<int, 3>{b.GetSegment(0).optFeed, b.GetSegment(1).optFeed, b.optFeed};
    };

    KvNCBlock air = make(kMotionLinear, KvNCBlock::kClassXYFeed, {0, 0, 0});
    // True means that no piece stopped the feed, so the whole block took it.
    EXPECT_TRUE(air.SetOptFeedForward(300));
    EXPECT_EQ(feeds(air), (std::array<int, 3>{300, 300, 300}));

    KvNCBlock cut = make(kMotionLinear, KvNCBlock::kClass3D, {0, 1, 0});
    // The pass gives 300 to piece 0 and stops at piece 1, which cuts. Piece 2 keeps 800 even
    // though it does not cut, because it lies behind the cut.
    EXPECT_FALSE(cut.SetOptFeedForward(300));
    EXPECT_EQ(feeds(cut), (std::array<int, 3>{300, 800, 800}));
    // A fresh block is needed, since the forward pass has already changed piece 0. Backward, the
    // head comes first and is the one piece that takes 300.
    KvNCBlock back = make(kMotionLinear, KvNCBlock::kClass3D, {0, 1, 0});
    EXPECT_FALSE(back.SetOptFeedBackward(300));
    EXPECT_EQ(feeds(back), (std::array<int, 3>{800, 800, 300}));

    // Rapid moves and Z-only moves never take it.
    for (auto [motion, moveClass] : {std::pair{int{kMotionRapid}, 2}, std::pair{1, 1},
                                     std::pair{1, 3}, std::pair{1, 11}, std::pair{1, 13}}) {
        KvNCBlock block = make(motion, moveClass, {0, 0, 0});
        // No piece cuts here, yet the result is false, so false does not by itself mean that a cut
        // was found. Both directions can use the same block because neither may change a feed.
        EXPECT_FALSE(block.SetOptFeedForward(300));
        EXPECT_FALSE(block.SetOptFeedBackward(300));
        EXPECT_EQ(feeds(block), (std::array<int, 3>{800, 800, 800}));
    }
}

}  // namespace
