/*
 * Checks the services around the cutting simulation: preparing a program, marking small areas,
 * setting the progress range, looking up heights and positions in the blocks, and filling report
 * rows. Most tests load a short program, set its calc values or flags and call one service
 * directly; two run the simulation itself, on a 100 x 60 x 10 mm stock with a flat D10 cutter. The
 * program object carries the state between calls: preparation and marking come before a run, and
 * the run leaves its volumes, cut states, notes and splits in the blocks.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"
#include "nc/program/KvNCTokenizer.h"
#include "nc/reports/KvNCReportRow.h"
#include "nc/reports/KvNCReports.h"
#include "nc/simulation/KvNCSimulation.h"
#include "tests/nc/NcTestSupport.h"

namespace {

constexpr float kNCSimServicesPitch = 0.1f;

KvToolAssembly::Shape FlatD10Shape() {
    KvToolAssembly::Shape s;
    s.type = KvToolAssembly::kFlat;
    s.diameter = 10;
    s.cuttingLength = 20;
    s.tolerance = 0.01;
    // Both offsets follow the stock's pitch, 0.11 and 0.1 here, so a new pitch carries over to the
    // cutter.
    s.offsetU = 1.1 * kNCSimServicesPitch;
    s.offsetV = kNCSimServicesPitch;
    return s;
}

class KvNCSimServicesTest : public nctest::NcFixture {
protected:
    // A failing ASSERT leaves only this helper, which must return void for it; the calling test
    // goes on.
    static void MakeStock(KvZmap2& map) {
        ASSERT_EQ(map.CreateBox(ZmapCode::kStock, 100, 60, 10, kNCSimServicesPitch, 0, 0, 0, 0), 1);
    }

    int Simulate(KvNCData& program, KvZmap2& map) {
        // The tool and the start position are made anew for each call, so two runs differ only by
        // the program and the map passed in.
        KvToolAssembly tool(FlatD10Shape());
        KvCoordPoint position = QuantizePoint({0, 0, 50});
        std::array<double, 6> check{};
        return SimulateCutting(program, nullptr, env, position, tool, map, 0, check);
    }

    KvSimEnv env;
};

// Per block its flags and motion, and per piece its notes and, with results, its volume and
// cut state.
std::string Record(const KvNCData& program, bool results) {
    std::string out;
    for (const KvNCBlock& b : program.UsedBlocks()) {
        out += std::to_string(b.errorFlags) + " " + std::to_string(b.motion) + " [";
        for (int k = 0; k < b.PieceCount(); ++k) {
            const KvSubSegment& s = b.GetSegment(k);
            // Notes are compared by their number, not their content; a test that cares which note
            // survived must look at its key.
            out += std::to_string(b.Notes(k).size());
            if (results) out += "/" + nctest::Num(s.volume) + "/" + std::to_string(s.cutState);
            out += " ";
        }
        out += "]\n";
    }
    return out;
}

TEST_F(KvNCSimServicesTest, ASecondRunAfterPreparingStartsFromWhatTheInterpreterLeft) {
    // A rapid plunge into the stock, split into a rapid and a feed move by the first run.
    KvNCData& program = Load({"G90 G54 G00 X50. Y30. Z20.", "Z7.", "G01 X60. F500", "G00 Z20."});
    program.calc.g00ToG01 = 1;
    // The same steps in the same order before both runs, so that any difference in the records
    // comes from what the first run left behind.
    auto prepare = [&program] {
        EXPECT_EQ(PrepareSimulation(program), 1);
        SetProgressRange(program, false);
        EXPECT_EQ(MarkSmallAreas(program), 1);
    };
    prepare();
    const std::string interpreted = Record(program, false);
    KvZmap2 first;
    MakeStock(first);
    Simulate(program, first);
    const std::string firstRun = Record(program, true);
    // The first run rewrote the rapid plunge: its motion changed and it gained a piece. The second
    // preparation has to undo both, or the records would differ.
    ASSERT_EQ(program.blocks[1].motion, kMotionRetreat);
    ASSERT_EQ(program.blocks[1].SegCount(), 1);

    // Notes an earlier run left behind, many of them, after the interpreter's work offset note
    // and on the split's own piece.
    KvNCBlock& traverse = program.blocks[0];
    ASSERT_EQ(traverse.Notes().size(), 1u);
    // Preparation must drop these twelve and keep the work offset note in front of them.
    for (int k = 0; k < 12; ++k) traverse.AddNote(kNoteClearance, 20000, 32, 0);
    program.blocks[1].AddSegmentNote(0, kNoteAirCutStart, 1, 2, 3);
    program.blocks[2].AddNote(kNoteAirCutEnd, 1, 2, 3);
    program.sim.largestHolderDepth = 3.0f;

    prepare();
    // Results are left out because this is compared with the state before the first run.
    EXPECT_EQ(Record(program, false), interpreted);
    EXPECT_EQ(traverse.Notes()[0].key, kNoteWorkOffset);
    EXPECT_EQ(program.sim.simulationCount, 0);
    EXPECT_EQ(program.sim.largestHolderDepth, KvSimRecord::kNoHeight);
    EXPECT_EQ(program.sim.neckResult, KvSimRecord::kNoHeight);

    KvZmap2 second;
    MakeStock(second);
    Simulate(program, second);
    // Equal as text, with the volume and cut state of each piece, so the second run must split and
    // cut just as the first did.
    EXPECT_EQ(Record(program, true), firstRun);
    EXPECT_EQ(second.Heights().size(), first.Heights().size());
    EXPECT_TRUE(
        std::equal(first.Heights().begin(), first.Heights().end(), second.Heights().begin()));
}

TEST_F(KvNCSimServicesTest, PreparationSwitchesOffWhatTheProgramCannotTake) {
    struct Case {
        const char* name;
        KvNCProgramFlags flags;
        int addPath;
        int script;
        int result;
        int marker;         // compensation marker after
        int optFeedMode;    // 1 before
        int autoClearMode;  // 1 before
        int aircutMode;     // 1 before
    };
    KvNCProgramFlags g91, comp, rotation, cycle;
    g91.incrementalFeed = 1;
    comp.compensationUsed = 1;
    rotation.rotationUsed = 1;
    cycle.cycleUsed = 1;
    // A result of -1 refuses the program: added paths do not go with G91 feeds, compensation or
    // cycles, but do go with rotation. A marker of 7 is the value set before the call, so those
    // rows expect it untouched; the refused compensation row still expects 1, while the refused
    // G91 row expects 7.
    const Case cases[] = {
        {"plain", {}, 0, 0, 1, 0, 1, 1, 1},
        {"plain with added paths", {}, 1, 0, 1, 0, 1, 1, 1},
        {"G91 feeds", g91, 0, 0, 1, 0, 1, 1, 1},
        {"G91 feeds with added paths", g91, 1, 0, -1, 7, 1, 1, 1},
        {"compensation", comp, 0, 0, 1, 1, 1, 1, 1},
        {"compensation with added paths", comp, 1, 0, -1, 1, 1, 1, 1},
        {"rotation", rotation, 1, 0, 1, 7, 0, 0, 0},
        {"cycles", cycle, 0, 0, 1, 7, 0, 0, 0},
        {"cycles with added paths", cycle, 1, 0, -1, 7, 0, 0, 0},
        {"script", {}, 0, 1, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvNCData& program = NewProgram(0);
        program.flags = c.flags;
        program.dialect = c.script ? kDialectScript : 0;
        program.calc.addPath = c.addPath;
        // Neither 0 nor 1, the values preparation writes, so an untouched marker can be told from
        // a written one.
        program.calc.compensationMarker = 7;
        program.calc.optFeedMode = program.calc.autoClearMode = program.calc.aircutMode = 1;
        program.calc.calcToolLen = 1;
        // With 0 the cycles stay as they are, which is what switches the three modes off in the
        // cycle rows; the check after the loop uses 1.
        program.calc.cycleMode = 0;
        EXPECT_EQ(PrepareSimulation(program), c.result);
        EXPECT_EQ(program.calc.compensationMarker, c.marker);
        EXPECT_EQ(program.calc.optFeedMode, c.optFeedMode);
        EXPECT_EQ(program.calc.autoClearMode, c.autoClearMode);
        EXPECT_EQ(program.calc.aircutMode, c.aircutMode);
        EXPECT_EQ(program.calc.calcToolLen, c.script ? 0 : 1);
    }
    // Cycles keep the clearance moves when CYCLE-MODE rewrites them.
    KvNCData& program = NewProgram(0);
    program.flags = cycle;
    program.calc.autoClearMode = 1;
    program.calc.cycleMode = 1;
    // Only the clearance mode is checked here; with cycleMode 0 the same flags turned it off in
    // the table above.
    PrepareSimulation(program);
    EXPECT_EQ(program.calc.autoClearMode, 1);
}

TEST_F(KvNCSimServicesTest, SmallAreasAreMarkedFromThePlungeToTheClosingMove) {
    // Two pockets: 2 mm wide, then 6 mm wide, then a plunge still open at the end.
    KvNCData& program = Load({"G90 G00 X10. Y10. Z15.",  // 0
                              "G01 Z9. F300",            // 1 plunge
                              "(DOWN)",                  // 2 no move
                              "X12. F800",               // 3
                              "Y11.",                    // 4
                              "G01 Z15.",                // 5 closes: 2 x 1 mm
                              "G00 X30.",                // 6
                              "G01 Z9. F300",            // 7 plunge
                              "X36. F800",               // 8
                              "G00 Z15.",                // 9 closes: 6 x 0 mm
                              "X50.",                    // 10
                              "G01 Z9.",                 // 11 plunge, never closed
                              "X51."});                  // 12
    program.calc.smallAreaUse = 1;
    program.calc.smallAreaXy = 3;
    program.calc.aircutMode = 1;
    EXPECT_EQ(MarkSmallAreas(program), 1);
    std::string marks;
    for (const KvNCBlock& b : program.UsedBlocks()) marks += (b.forceCut & 1) ? '1' : '0';
    // The first group spans 2 x 1 mm, below the limit of 3, so blocks 1 to 5 are marked, from the
    // plunge to the closing move and including block 2, which does not move. The second spans 6 mm
    // in X and stays unmarked although its Y span is 0. The last is only 1 mm long but is never
    // closed, so it stays unmarked too.
    EXPECT_EQ(marks, "0111110000000");

    // A marked group is counted as cut, with nothing removed.
    KvZmap2 map;
    MakeStock(map);
    Simulate(program, map);
    EXPECT_EQ(program.blocks[3].cutState, 1);
    // Nothing removed: a piece the air-cut evaluation keeps carries only its marker volume of a
    // few millionths of a cubic millimetre.
    EXPECT_LE(std::fabs(program.blocks[3].volume), 2e-6f);
    // The unmarked pocket does remove material, which shows that the run reached the stock and
    // that the small volume above comes from the mark.
    EXPECT_GT(program.blocks[8].volume, 0.0f);

    // Marks and splits go with the next preparation; off, nothing is marked.
    program.calc.smallAreaUse = 0;
    // The marks of the earlier call are cleared even though marking is now off; the whole forceCut
    // value must be 0, not just its lowest bit.
    MarkSmallAreas(program);
    for (const KvNCBlock& b : program.UsedBlocks()) EXPECT_EQ(b.forceCut, 0);
}

TEST_F(KvNCSimServicesTest, CheckModeAndProgressRange) {
    KvNCData& program = NewProgram(0);
    program.calc.calcToolLen = program.calc.optFeedMode = program.calc.optFeedEdgeMode = 1;
    program.calc.autoClearMode = program.calc.aircutMode = 1;
    // True keeps the last 30 of 100 free for a check run: 0 to 70 here, and then SetCheckMode
    // starts at 70 with a span of 30. False gives the simulation the full 100.
    SetProgressRange(program, true);
    EXPECT_EQ(program.sim.progressStart, 0);
    EXPECT_EQ(program.sim.progressSpan, 70);
    SetProgressRange(program, false);
    EXPECT_EQ(program.sim.progressSpan, 100);
    SetCheckMode(program, 2);
    EXPECT_EQ(program.sim.calcMode, 2);
    EXPECT_EQ(program.calc.optCalcMode, 2);
    EXPECT_EQ(program.sim.progressStart, 70);
    EXPECT_EQ(program.sim.progressSpan, 30);
    const KvCalcSetData& c = program.calc;
    // These are switches of 0 or 1, so a sum of 0 means that all five are off.
    EXPECT_EQ(c.calcToolLen + c.optFeedMode + c.optFeedEdgeMode + c.autoClearMode + c.aircutMode,
              0);
}

TEST_F(KvNCSimServicesTest, TouchedBlocksHoldAHundredAndAnswerByTheSumOfOffsets) {
    KvNCData& program = Load({"G90 G00 X10. Y10. Z20.", "Z1.", "X20.", "Z2."});
    for (int i : {1, 3}) {
        KvNCBlock& b = program.blocks[static_cast<std::size_t>(i)];
        b.ReserveSegments(1);
        // The split ends at 5 + i, so block 1 holds Z6 at X10 Y10 and block 3 holds Z8 at X20 Y10.
        b.SetSegment(0, kMotionRapid, QuantizePoint({b.x.mm(), b.y.mm(), 5.0 + i}), 1, 0);
    }
    ClearTouchedBlocks(program);
    EXPECT_TRUE(AddTouchedBlock(program, 1));
    EXPECT_TRUE(AddTouchedBlock(program, 3));
    // A block is accepted into the list without a look at its number or its splits; whether it can
    // answer is settled by the look-up.
    EXPECT_TRUE(AddTouchedBlock(program, 2));     // no split: never answers
    EXPECT_TRUE(AddTouchedBlock(program, 4000));  // outside the program: never answers
    // The X and Y offsets are added and compared with one limit, which lies between 0.4 and 0.6.
    // The last argument is the least height returned: at X20 a value of 7.5 gives way to 8, while
    // 9 is returned as it is.
    EXPECT_DOUBLE_EQ(GetHighestTouchedZ(program, 10, 10, 0), 6.0);
    EXPECT_DOUBLE_EQ(GetHighestTouchedZ(program, 10.2, 9.8, 0), 6.0);   // 0.4 in all
    EXPECT_DOUBLE_EQ(GetHighestTouchedZ(program, 10.3, 10.3, 0), 0.0);  // 0.6 in all
    EXPECT_DOUBLE_EQ(GetHighestTouchedZ(program, 20, 10, 7.5), 8.0);
    EXPECT_DOUBLE_EQ(GetHighestTouchedZ(program, 20, 10, 9), 9.0);
    // Four entries are in the list already, so this fills it to the limit. Repeats of block 1 take
    // a place each, and the next call is refused without growing the list.
    for (int i = 4; i < KvSimRecord::kMaxTouchedBlocks; ++i)
        EXPECT_TRUE(AddTouchedBlock(program, 1));
    EXPECT_FALSE(AddTouchedBlock(program, 1));
    EXPECT_EQ(program.sim.touchedBlocks.size(), 100u);
}

TEST_F(KvNCSimServicesTest, ReferenceZOnlyInProgramsWithCycles) {
    KvNCData& program = Load({"G90 G00 X10. Y10. Z20.", "G01 Z1. F100", "X20."});
    program.blocks[1].SetTopHeight(4.5f);
    program.blocks[2].SetTopHeight(-2000.0f);
    // The value -1e6 means that no height was found. Block 1 does lie at this place, but without
    // cycles in the program it is not used.
    EXPECT_EQ(FindReferenceZ(program, 10, 10), -1e6f);
    program.flags.cycleUsed = 1;
    // Offsets of 0.01 and 0.005 still match, while 0.012 on both axes does not, a far closer match
    // than the one for touched blocks.
    EXPECT_EQ(FindReferenceZ(program, 10.01, 10.005), 4.5f);
    EXPECT_EQ(FindReferenceZ(program, 10.012, 10.012), -1e6f);
    EXPECT_EQ(FindReferenceZ(program, 20, 10), -1e6f);  // its height is below -1000
}

TEST_F(KvNCSimServicesTest, LastPositionIsTheLastMoveWithAllThreeAxes) {
    KvNCData& program = Load({"G90 G00 X10. Y20. Z30.", "G01 X15. F100", "M30"});
    KvCoordPoint point{};
    EXPECT_EQ(program.GetLastPosition(point), 1);
    // Block 1 programs X alone and takes Y20 and Z30 from the move before it; the M30 block has no
    // move and is passed over.
    EXPECT_EQ(point, QuantizePoint({15, 20, 30}));

    // A split rapid (motion 100) is passed over.
    program.blocks[1].motion = kMotionRetreat;
    EXPECT_EQ(program.GetLastPosition(point), 1);
    EXPECT_EQ(point, QuantizePoint({10, 20, 30}));

    program.firstSlot = 3;  // a part of a split file
    EXPECT_EQ(program.GetLastPosition(point), 0);
    // Back to -1 first, since any answer of 0 below would otherwise come from the slot and not
    // from the axis mask.
    program.firstSlot = -1;
    // Mask 3 sets the two lowest bits, X and Y, but not Z. Block 1 is still passed over as a split
    // rapid, so block 0 is the last real move, and the search does not go on to look for another.
    program.blocks[0].axisMask = 3;  // the last real move without a known Z
    EXPECT_EQ(program.GetLastPosition(point), 0);
}

TEST_F(KvNCSimServicesTest, ReportRowsOfAMainAndASubProgram) {
    KvNCData& program = Load({"O12", "G90 G00 X10. Y20. Z30.", "G01 X15. F100", "M30"});
    program.toolName = "D10 FLAT";
    program.spindle = 8000;
    program.teeth = 4;
    program.blocks[2].errorFlags = 0x400;
    program.calc.optFeedMax = 3000;
    program.calc.aircutAppFeed.SetValue(1234);
    program.calc.toolxTol = 0.02;
    program.view.rapidLength = 12;
    program.view.feedTime = 0.5;
    program.sim.largestHolderDepth = 2.5f;
    program.sim.neckResult = 1.0f;
    program.flags.toolBody = 1;
    program.SetStartPosition(1, 2, 3, false);
    KvNCReportStep step;
    step.toolRealLength = 40;
    step.workPitchX = 0.2;
    step.toolFlags = {1, 0};
    step.toolValues = {5, 6, 7, 8, 9};

    KvNCReportColumns report;
    // The caller sizes the sub program rows, and filling a row does not add to them.
    report.subPrograms.resize(2);
    ASSERT_EQ(FillReportRow(program, 7, report, step), 1);
    const KvNCReportRow& row = report.programs[7];
    EXPECT_EQ(row.path, program.FilePath());
    EXPECT_EQ(row.fileName, "p1.nc");
    EXPECT_EQ(row.toolName, "D10 FLAT");
    // The number of the O word, O12.
    EXPECT_EQ(row.ints[0], 12);
    EXPECT_EQ(row.ints[4], 4);
    EXPECT_EQ(row.ints[5], 8000);
    EXPECT_EQ(row.ints[6], 4);
    // Counts blocks, not flags: only block 2 was given an error.
    EXPECT_EQ(row.ints[7], 1);  // blocks with errors
    EXPECT_EQ(row.ints[16], 3000);
    EXPECT_EQ(row.ints[24], 1234);
    EXPECT_EQ(row.ints[25], 1);
    EXPECT_DOUBLE_EQ(row.doubles[0], 12);
    EXPECT_DOUBLE_EQ(row.doubles[3], 0.5);
    EXPECT_DOUBLE_EQ(row.doubles[6], 3);
    // Holder depth 2.5, real tool length 40, a margin of 0.1 and the work pitch of 0.2 make 42.8.
    // The neck value below gets the margin but not the pitch: 1.0 + 0.1 = 1.1.
    EXPECT_NEAR(row.doubles[7], 2.5 + 40 + 0.1 + 0.2, 1e-9);  // stick-out with the body's cell
    EXPECT_NEAR(row.doubles[8], 1.1, 1e-9);
    EXPECT_DOUBLE_EQ(row.doubles[17], 0.02);
    EXPECT_DOUBLE_EQ(row.doubles[24], 9);

    // Indices from 1000 on select sub programs, so 1001 is subPrograms[1].
    ASSERT_EQ(FillReportRow(program, 1001, report, step), 1);
    EXPECT_EQ(report.subPrograms[1].fileName, "p1.nc");
    EXPECT_EQ(report.subPrograms[1].blockCount, 4);
    EXPECT_DOUBLE_EQ(report.subPrograms[1].rapidLength, 12);
    // Rows the report does not have are not written.
    for (int index : {-1, 300, 999, 1002})
        EXPECT_EQ(FillReportRow(program, index, report, step), 0);
}

}  // namespace
