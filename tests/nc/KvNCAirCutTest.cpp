#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"
#include "nc/optimise/KvNCOutput.h"
#include "nc/optimise/KvNCWrite.h"
#include "nc/simulation/KvNCAirCut.h"
#include "nc/simulation/KvNCSimulation.h"
#include "tests/nc/NcTestSupport.h"
#include "tests/nc/SimTestSupport.h"

namespace {

const std::string kNCAirCutDataDir = VARNQUIL_TEST_DATA_DIR;
constexpr float kNCAirCutTop = 10.0f;  // stock 100 x 60 mm from the origin, 10 mm high

using nctest::FlatD10;

class AirCutTest : public nctest::NcFixture {
protected:
    AirCutTest() { work.CreateBox(ZmapCode::kStock, 100, 60, kNCAirCutTop, 0.1f, 0, 0, 0, 0); }

    int Simulate(KvNCData& program, double startZ = 50) {
        KvCoordPoint position = QuantizePoint({0, 0, startZ});
        std::array<double, 6> check{};
        return SimulateCutting(program, nullptr, simEnv, position, tool, work, 0, check);
    }

    // The notes of a kind as "block.piece:a,height,c".
    static std::vector<std::string> Notes(const KvNCData& program, std::int32_t key) {
        std::vector<std::string> out;
        for (int i = 0; i < program.blockCount; ++i) {
            const KvNCBlock& b = program.blocks[static_cast<std::size_t>(i)];
            for (int k = 0; k < b.PieceCount(); ++k) {
                for (const KvNCAnnotation& n : b.Notes(k)) {
                    if (n.key != key) continue;
                    const double h =
                        key == kNoteClearance ? n.a / 1000.0 : std::bit_cast<float>(n.b);
                    out.push_back(std::to_string(i) + "." + std::to_string(k) + ":" +
                                  std::to_string(n.a) + "," + nctest::Num(h) + "," +
                                  std::to_string(key == kNoteClearance ? n.b : n.c));
                }
            }
        }
        return out;
    }

    KvSimEnv simEnv;
    KvZmap2 work;
    KvToolAssembly tool{FlatD10()};
    KvNCClearanceNotes clearance;
};

TEST_F(AirCutTest, PositionsStepOverInvalidBlocksAndThroughPieces) {
    KvNCData& program = Load({"G90 G00 X0. Y0. Z5.", "M08", "G01 X10. F100", "X20."});
    ASSERT_EQ(loadResult, 1);
    KvNCBlock& split = program.blocks[2];
    split.ReserveSegments(1);
    split.SetSegment(0, kMotionLinear, QuantizePoint({5, 0, 5}), 5, 100);
    split.length = 5;

    int b = 0, k = 0;
    std::vector<std::string> walk;
    do {
        walk.push_back(std::to_string(b) + "." + std::to_string(k));
    } while (program.StepForward(b, k));
    EXPECT_EQ(walk, (std::vector<std::string>{"0.0", "2.0", "2.1", "3.0"}));
    // At the ends a step fails and leaves the position.
    EXPECT_FALSE(program.StepForward(b, k));
    EXPECT_EQ(b, 3);
    b = 2;
    k = 0;
    ASSERT_TRUE(program.StepBack(b, k));
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(program.StepBack(b, k));
    EXPECT_EQ(b, 0);

    KvCoordPoint first{}, last{};
    EXPECT_DOUBLE_EQ(SumLengthBetween(program, 2, 0, 3, 0, first, last), 20.0);
    // A range whose last piece is not met measures nothing.
    EXPECT_DOUBLE_EQ(SumLengthBetween(program, 2, 0, 1, 0, first, last), 0.0);
    EXPECT_EQ(nctest::Num(first[0].mm), "5");
    EXPECT_EQ(nctest::Num(last[0].mm), "20");
}

TEST_F(AirCutTest, ClearanceNotesGoOnRetractTraverseAndPlunge) {
    KvNCData& program = Load({"G90 G00 X0. Y0. Z5.", "G01 Z-1. F500", "X20.", "G00 Z2.", "X60.",
                              "Z0.", "G01 Z-1. F500"});
    ASSERT_EQ(loadResult, 1);
    const int traverse = 4;
    ASSERT_EQ(program.blocks[traverse].moveClass, KvNCBlock::kClassClearTraverse);
    EXPECT_EQ(RaiseClearance(program, traverse, 7.5), 1);
    EXPECT_EQ(Notes(program, kNoteClearance),
              (std::vector<std::string>{"3.0:7500,7.5,1", "4.0:7500,7.5,32", "5.0:7500,7.5,13"}));
    // A lower height leaves the notes; a higher one replaces them.
    EXPECT_EQ(RaiseClearance(program, traverse, 6), 1);
    EXPECT_EQ(program.blocks[4].FindNote(kNoteClearance)->a, 7500);
    EXPECT_EQ(RaiseClearance(program, traverse, 9), 1);
    EXPECT_EQ(program.blocks[5].FindNote(kNoteClearance)->a, 9000);

    // Without a retract before it or a plunge after it nothing is noted.
    KvNCData& noRetract = Load({"G90 G00 X0. Y0. Z5.", "X60.", "Z0."});
    EXPECT_EQ(RaiseClearance(noRetract, 1, 7.5), 0);
    KvNCData& noPlunge = Load({"G90 G00 X0. Y0. Z5.", "G01 Z-1. F500", "G00 Z2.", "X60."});
    EXPECT_EQ(RaiseClearance(noPlunge, 3, 7.5), 0);
    EXPECT_TRUE(Notes(noPlunge, kNoteClearance).empty());
}

// An air feed between two cuts, long enough to be worth a route, is deleted; the writer
// replaces it by a retract, a traverse and the plunge, and the program still ends where the
// input's moves end.
TEST_F(AirCutTest, AirFeedBetweenTwoCutsIsDeletedAndWritten) {
    KvNCData& program = Load({"G90 G00 X5. Y30. Z20.", "G01 Z9. F500", "X20. F1000", "Z12.", "X50.",
                              "X80.", "Z9.", "X95.", "G00 Z20.", "M30"});
    ASSERT_EQ(loadResult, 1);
    nctest::AirCutRules(program);
    Simulate(program);
    // The moves are split every 10 mm: the start mark goes on the last piece that cut (at 13,
    // the approach height over the run's end), the end mark on the run's last piece but its
    // end rest.
    EXPECT_EQ(Notes(program, kNoteAirCutStart), (std::vector<std::string>{"2.1:0,13,0"}));
    EXPECT_EQ(Notes(program, kNoteAirCutEnd), (std::vector<std::string>{"5.1:0,13,1"}));
    // The deleted part cuts nothing, the rest of the run is kept as air.
    EXPECT_EQ(program.blocks[3].cutState, 0);
    EXPECT_EQ(program.blocks[5].GetSegment(1).cutState, 0);
    EXPECT_EQ(program.blocks[5].cutState, 1);
    EXPECT_LT(program.blocks[5].volume, 0.0f);

    const std::string path = folder.File("aircut-sim.nc");
    KvNCWriteSettings write;
    ASSERT_EQ(WriteOptimized(program, path, write, nullptr, program.startPoint, nullptr), 1);
    EXPECT_EQ(vq::ReadWholeFile(path),
              vq::ReadWholeFile(kNCAirCutDataDir + "/writer-aircut-sim.nc"));
    nctest::ExpectSameEnds(env, program, path, {3, 4});

    // Started lower, the traverse stays at the start height and both marks say so.
    ASSERT_EQ(work.CreateBox(ZmapCode::kStock, 100, 60, kNCAirCutTop, 0.1f, 0, 0, 0, 0), 1);
    KvNCData& low = Load({"G90 G00 X5. Y30. Z20.", "G01 Z9. F500", "X20. F1000", "Z12.", "X50.",
                          "X80.", "Z9.", "X95.", "G00 Z20.", "M30"});
    nctest::AirCutRules(low);
    Simulate(low, 12.5);
    EXPECT_EQ(Notes(low, kNoteAirCutStart), (std::vector<std::string>{"2.1:0,12.5,1"}));
    EXPECT_EQ(Notes(low, kNoteAirCutEnd), (std::vector<std::string>{"5.1:0,12.5,1"}));
}

// Runs too short for a route, and short level runs, stay as they are.
TEST_F(AirCutTest, ShortAndLevelRunsAreKept) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"shorter than twice the rest and the minimum",
         {"G90 G00 X5. Y30. Z20.", "G01 Z9. F500", "X20. F1000", "Z12.", "X23.", "Z9.", "X40."}},
        {"back along its own slot, level and shorter than 50 mm",
         {"G90 G00 X5. Y30. Z20.", "G01 Z9. F500", "X40. F1000", "X10.", "Y40."}},
        // 9.36 mm of air, 8.16 mm of it between the rests: more than the rest and the minimum,
        // not more than twice the rest and the minimum.
        {"between the rests not longer than twice the rest and the minimum",
         {"G90 G00 X5. Y30. Z20.", "G01 Z9. F500", "X20. F1000", "Z10.2", "G00 X24. Z11.",
          "X28. Z10.2", "G01 Z9. F500", "X40. F1000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(work.CreateBox(ZmapCode::kStock, 100, 60, kNCAirCutTop, 0.1f, 0, 0, 0, 0), 1);
        KvNCData& program = Load(c.lines);
        nctest::AirCutRules(program);
        program.calc.aircutRest = 2;
        Simulate(program);
        EXPECT_TRUE(Notes(program, kNoteAirCutStart).empty());
        for (const KvNCBlock& b : program.UsedBlocks()) {
            if (b.valid) {
                EXPECT_EQ(b.cutState, 1) << b.text;
            }
        }
    }
}

// A clearance height is the next tenth of a millimetre at or above the material and the space;
// a height less than 0.00001 mm above a tenth stays at that tenth.
TEST_F(AirCutTest, ClearanceHeightIsRoundedUpToATenth) {
    struct Case {
        double space;
        std::int32_t micrometres;
    } cases[] = {{2, 12000}, {2.3, 12300}, {2.3000005, 12300}, {2.31, 12400}, {2.39, 12400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.space);
        ASSERT_EQ(work.CreateBox(ZmapCode::kStock, 100, 60, kNCAirCutTop, 0.1f, 0, 0, 0, 0), 1);
        KvNCData& program = Load({"G90 G00 X5. Y30. Z20.", "G01 Z9. F500", "X20. F1000", "G00 Z11.",
                                  "X80.", "Z10.5", "G01 Z9. F500", "X95. F1000"});
        program.calc.autoClearMode = 1;
        program.calc.autoClearUp = 0;
        program.calc.autoClearWork = 0;
        program.calc.autoClearSpace.value = c.space;
        simEnv.clearance = &clearance;
        Simulate(program);
        for (int b : {3, 4, 5}) {
            const KvNCAnnotation* note =
                program.blocks[static_cast<std::size_t>(b)].FindNote(kNoteClearance);
            ASSERT_NE(note, nullptr) << b;
            EXPECT_EQ(note->a, c.micrometres) << b;
        }
    }
}

// The traverse between a retract and a plunge is raised to above the material it crosses.
TEST_F(AirCutTest, TraverseIsRaisedToClearanceAndWritten) {
    KvNCData& program = Load({"G90 G00 X5. Y30. Z20.", "G01 Z9. F500", "X20. F1000", "G00 Z11.",
                              "X80.", "Z10.5", "G01 Z9. F500", "X95. F1000", "G00 Z20.", "M30"});
    ASSERT_EQ(loadResult, 1);
    program.calc.autoClearMode = 1;
    program.calc.autoClearUp = 0;
    program.calc.autoClearWork = 0;
    program.calc.autoClearSpace.value = 2;
    simEnv.clearance = &clearance;
    Simulate(program);
    EXPECT_EQ(Notes(program, kNoteClearance),
              (std::vector<std::string>{"3.0:12000,12,1", "4.0:12000,12,32", "5.0:12000,12,13"}));

    const std::string path = folder.File("clear-sim.nc");
    KvNCWriteSettings write;
    std::vector<KvNCRoute> routes;
    ASSERT_EQ(WriteOptimized(program, path, write, nullptr, program.startPoint, &routes), 1);
    EXPECT_EQ(vq::ReadWholeFile(path),
              vq::ReadWholeFile(kNCAirCutDataDir + "/writer-clear-sim.nc"));
    EXPECT_EQ(routes.size(), 1u);
    nctest::ExpectSameEnds(env, program, path, {3, 4});
}

}  // namespace

namespace {

// Air up to the end of the program: only a start mark, at the program's start height, and
// nothing after it is cut; the written program leaves the air at that height and still returns
// to where the program ends.
TEST_F(AirCutTest, AirToTheEndOfTheProgramIsDeleted) {
    KvNCData& program = Load({"G90 G00 X5. Y30. Z20.", "G01 Z9. F500", "X20. F1000", "Z12.", "X50.",
                              "X80.", "X95.", "M30"});
    ASSERT_EQ(loadResult, 1);
    nctest::AirCutRules(program);
    Simulate(program);
    EXPECT_EQ(Notes(program, kNoteAirCutStart), (std::vector<std::string>{"2.1:1,50,0"}));
    EXPECT_TRUE(Notes(program, kNoteAirCutEnd).empty());
    for (int b = 3; b <= 6; ++b) EXPECT_EQ(program.blocks[static_cast<std::size_t>(b)].cutState, 0);

    const std::string path = folder.File("open.nc");
    KvNCWriteSettings write;
    ASSERT_EQ(WriteOptimized(program, path, write, nullptr, program.startPoint, nullptr), 1);
    EXPECT_EQ(vq::ReadWholeFile(path),
              "G90G00X5.Y30.Z20.\r\nG01Z9.F500\r\nX20.F1000\r\nG00Z50.\r\nX95.Y30.\r\nZ13.\r\n"
              "G01Z12.F300\r\nX95.F1000\r\nM30\r\n");
    nctest::ExpectSameEnds(env, program, path, {3, 4, 5});
}

}  // namespace
