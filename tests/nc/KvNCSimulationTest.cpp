#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"
#include "nc/simulation/KvNCSimulation.h"
#include "tests/nc/NcTestSupport.h"

namespace {

const double kPi = std::acos(-1.0);
constexpr float kNCSimulationPitch = 0.1f;
constexpr float kNCSimulationTop = 10.0f;  // stock 100 x 60 mm from the origin, 10 mm high

KvToolAssembly::Shape FlatD10Cutter(double cuttingLength = 20) {
    KvToolAssembly::Shape s;
    s.type = KvToolAssembly::kFlat;
    s.diameter = 10;
    s.cuttingLength = cuttingLength;
    s.tolerance = 0.01;
    s.offsetU = 1.1 * kNCSimulationPitch;
    s.offsetV = kNCSimulationPitch;
    return s;
}

// A coordinate word's number with its decimal point (without one it counts micrometres).
std::string Mm(double v) {
    std::string text = nctest::Num(v);
    return text.find('.') == std::string::npos ? text + "." : text;
}

double NCSimulationMaterial(const KvZmap2& map) {
    double sum = 0;
    for (std::size_t i = 0; i < map.Heights().size(); ++i) {
        if (map.Codes()[i] != ZmapCode::kEmpty) sum += map.Heights()[i];
    }
    return sum * kNCSimulationPitch * kNCSimulationPitch;
}

double NCSimulationPieceVolumes(const KvNCData& program) {
    double sum = 0;
    for (const KvNCBlock& b : program.UsedBlocks()) {
        for (int k = 0; k < b.PieceCount(); ++k) sum += b.GetSegment(k).volume;
    }
    return sum;
}

// Every piece's volume, cut state and contact kind, and every block's flags, as bits.
std::vector<std::uint32_t> Record(const KvNCData& program) {
    std::vector<std::uint32_t> out;
    for (const KvNCBlock& b : program.UsedBlocks()) {
        out.push_back(b.errorFlags);
        for (int k = 0; k < b.PieceCount(); ++k) {
            const KvSubSegment& s = b.GetSegment(k);
            std::uint32_t bits;
            std::memcpy(&bits, &s.volume, sizeof bits);
            out.push_back(bits);
            out.push_back(s.cutState * 16u + s.contactKind);
        }
    }
    return out;
}

class KvNCSimulationTest : public nctest::NcFixture {
protected:
    KvNCSimulationTest() { MakeStock(work); }

    static void MakeStock(KvZmap2& map) {
        ASSERT_EQ(map.CreateBox(ZmapCode::kStock, 100, 60, kNCSimulationTop, kNCSimulationPitch, 0,
                                0, 0, 0),
                  1);
    }

    // A slot along X at y = 30 from x0 to x1, depth below the top, entered by a plunge.
    KvNCData& Slot(double depth, double x0 = 20, double x1 = 70) {
        return Load({"G90 G00 X" + Mm(x0) + " Y30. Z20.",
                     "G01 Z" + Mm(kNCSimulationTop - depth) + " F500", "X" + Mm(x1), "G00 Z20."});
    }

    int Simulate(KvNCData& program, KvToolAssembly& tool, KvZmap2& map, int step = 0) {
        KvCoordPoint position = QuantizePoint({0, 0, 50});
        std::array<double, 6> check{};
        return SimulateCutting(program, nullptr, env, position, tool, map, step, check);
    }

    KvSimEnv env;
    KvZmap2 work;
};

TEST_F(KvNCSimulationTest, FlatSlotRemovesItsPrismAndTheMapLosesWhatThePiecesReport) {
    KvNCData& program = Slot(2);
    KvToolAssembly tool(FlatD10Cutter());
    const double before = NCSimulationMaterial(work);
    EXPECT_EQ(Simulate(program, tool, work), 0);

    const double depth = 2, length = 50, radius = 5;
    const double expected = 2 * radius * length * depth + kPi * radius * radius * depth;
    // The footprint's edge is known to within half a cell all round.
    const double tolerance = (2 * length + 2 * kPi * radius) * kNCSimulationPitch / 2 * depth;
    const double reported = NCSimulationPieceVolumes(program);
    EXPECT_NEAR(reported, expected, tolerance);
    EXPECT_NEAR(before - NCSimulationMaterial(work), reported, 1e-4 * expected);

    const KvNCBlock& slot = program.blocks[2];
    EXPECT_EQ(slot.cutState, 1);
    EXPECT_EQ(slot.contactKind, 3);  // material on both sides: the centre class
    EXPECT_EQ(program.flags.allAir, 0);
    EXPECT_EQ(program.flags.simulated, 1);
    EXPECT_EQ(program.blocks[0].volume, 0.0f);  // the rapid above the stock

    // The same program on a fresh stock gives the same record, bit for bit.
    const std::vector<std::uint32_t> first = Record(program);
    KvZmap2 fresh;
    MakeStock(fresh);
    EXPECT_EQ(Simulate(program, tool, fresh), 0);
    EXPECT_EQ(Record(program), first);
    EXPECT_EQ(program.sim.simulationCount, 2);
}

TEST_F(KvNCSimulationTest, RapidPlungeIntoStockIsFlaggedOrTurnedIntoAFeedMove) {
    struct Case {
        int g00ToG01;
        std::uint32_t flag;
    };
    for (const Case& c :
         {Case{0, KvToolAssembly::kFlagRapidTouch}, Case{1, SimFlag::kRapidSplit}}) {
        SCOPED_TRACE(c.g00ToG01);
        KvZmap2 map;
        MakeStock(map);
        KvNCData& program = Load({"G90 G00 X50. Y30. Z20.", "Z7."});
        program.calc.g00ToG01 = c.g00ToG01;
        KvToolAssembly tool(FlatD10Cutter());
        EXPECT_EQ(static_cast<std::uint32_t>(Simulate(program, tool, map)) & c.flag, c.flag);
        const KvNCBlock& plunge = program.blocks[1];
        EXPECT_EQ(plunge.errorFlags & (KvToolAssembly::kFlagRapidTouch | SimFlag::kRapidSplit),
                  c.flag);
        EXPECT_NEAR(plunge.RapidCutDepth(), 3.0, 1e-4);
        if (c.g00ToG01 == 1) {
            // A rapid down to G00-SPACE above the material, then the feed move.
            ASSERT_EQ(plunge.SegCount(), 1);
            EXPECT_EQ(plunge.motion, kMotionRetreat);
            EXPECT_EQ(plunge.optFeed, program.calc.g00AppFeed2.value);
            EXPECT_EQ(plunge.GetSegment(0).motion, kMotionRapid);
            EXPECT_EQ(plunge.GetSegment(0).optFeed, -1);
            EXPECT_NEAR(plunge.GetSegment(0).z.mm(), 3.0 + 7.0 + program.calc.g00Space.value, 1e-3);
            EXPECT_EQ(program.sim.touchedBlocks, std::vector<std::int32_t>{1});
        } else {
            EXPECT_EQ(plunge.SegCount(), 0);
            EXPECT_TRUE(program.sim.touchedBlocks.empty());
        }
    }
}

TEST_F(KvNCSimulationTest, DepthAndCuttingEdgeChecks) {
    struct Case {
        const char* name;
        double depth;
        double fluteLength;
        int depthCheck;
        double depthLimit;
        int addPath;
        double addCut;
        bool edgeCheck;
        std::uint32_t flags;
    };
    const Case cases[] = {
        {"within everything", 2, 20, 1, 2.5, 0, 0, true, 0},
        {"deeper than the flutes", 5, 3, 0, 0, 0, 0, true, SimFlag::kShank},
        // A tool far wider than its shank has its edge check switched off.
        {"deeper than the flutes, no edge check", 5, 3, 0, 0, 0, 0, false, 0},
        {"deeper than the depth check", 2, 20, 1, 1.5, 0, 0, true, SimFlag::kDepth},
        // Under added paths the limit is 51 layers of ADD-CUT (+ 0.1): 2.65 and 1.63 mm.
        {"within 51 added layers", 2, 20, 1, 0.5, 1, 0.05, true, 0},
        {"beyond 51 added layers", 2, 20, 1, 0.5, 1, 0.03, true, SimFlag::kDepth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvZmap2 map;
        MakeStock(map);
        KvNCData& program = Slot(c.depth);
        program.calc.depthCkMode = c.depthCheck;
        program.calc.depthCk.SetValue(c.depthLimit);
        program.calc.addPath = c.addPath;
        program.calc.addCut.SetValue(c.addCut);
        program.calc.addMax.SetValue(0);
        KvToolAssembly tool(FlatD10Cutter(c.fluteLength));
        tool.SetEdgeCheck(c.edgeCheck);
        Simulate(program, tool, map);
        EXPECT_EQ(program.blocks[2].errorFlags & (SimFlag::kShank | SimFlag::kDepth), c.flags);
        // The straight plunge into the slot goes to its depth by design: never a depth error.
        EXPECT_EQ(program.blocks[1].errorFlags & SimFlag::kDepth, 0u);
    }
}

// A work offset code moves every following move by the machine's offset of that code.
TEST_F(KvNCSimulationTest, WorkOffsetShiftsTheMovesThatFollowIt) {
    // Each code its own offset: G54 + i lies 3 i - 6 mm in Y and 0.5 i mm lower.
    for (int i = 0; i < 6; ++i) {
        env.settings.workOffsets[static_cast<std::size_t>(i)] = {0, 3.0 * i - 6, -0.5 * i};
    }
    struct Case {
        const char* code;
        double y;
        double floor;
    };
    const Case cases[] = {{"G54", 24, 8},   {"G55", 27, 7.5}, {"G56", 30, 7},
                          {"G57", 33, 6.5}, {"G58", 36, 6},   {"G59", 39, 5.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        KvZmap2 map;
        MakeStock(map);
        KvNCData& program = Load({"G90 G00 X20. Y30. Z20.", std::string(c.code) + " X20.",
                                  "G01 Z8. F500", "X70.", "G00 Z20."});
        KvToolAssembly tool(FlatD10Cutter());
        Simulate(program, tool, map);
        const KvZmapHeader& h = map.Header();
        auto height = [&](double x, double y) {
            const int ix = static_cast<int>(std::lround((x - h.originX) / h.pitchX));
            const int iy = static_cast<int>(std::lround((y - h.originY) / h.pitchY));
            return map.Heights()[static_cast<std::size_t>(map.Index(ix, iy))];
        };
        EXPECT_NEAR(height(45, c.y), c.floor, 1e-3);
        // The slot is 10 mm wide around the shifted line and nowhere else.
        EXPECT_EQ(height(45, c.y - 6), kNCSimulationTop);
        EXPECT_EQ(height(45, c.y + 6), kNCSimulationTop);
    }
}

TEST_F(KvNCSimulationTest, HolderReachingTheMaterialIsFlagged) {
    KvToolAssembly tool(FlatD10Cutter());
    // A holder 30 mm wide from 6 mm above the tip.
    std::vector<KvHolderSection> rows(2);
    rows[0].sizeA = 30;
    rows[0].z = 6;
    rows[1].sizeA = 30;
    rows[1].z = 40;
    ASSERT_EQ(tool.BuildHolder(rows, 0, 0, 0, 0, 0, 0), 1);
    for (double depth : {4.0, 7.0}) {
        SCOPED_TRACE(depth);
        KvZmap2 map;
        MakeStock(map);
        KvNCData& program = Slot(depth);
        Simulate(program, tool, map);
        const bool touched = program.blocks[2].errorFlags & KvToolAssembly::kFlagHolderTouch;
        EXPECT_EQ(touched, depth > 6);
    }
}

TEST_F(KvNCSimulationTest, JigCellsAreFlaggedAndNeverLowered) {
    // A clamp across the slot's path: x 40..45 over the whole width.
    const KvZmapHeader& h = work.Header();
    std::vector<std::ptrdiff_t> jig;
    for (int iy = 0; iy < h.ny; ++iy) {
        for (int ix = 0; ix < h.nx; ++ix) {
            const double x = h.originX + ix * h.pitchX;
            if (x < 40 || x > 45) continue;
            jig.push_back(work.Index(ix, iy));
            work.Codes()[jig.back()] = ZmapCode::kJig;
        }
    }
    KvNCData& program = Slot(2);
    KvToolAssembly tool(FlatD10Cutter());
    Simulate(program, tool, work);
    EXPECT_TRUE(program.blocks[2].errorFlags & KvZmap2::kFlagJigTouched);
    int marked = 0;
    for (std::ptrdiff_t i : jig) {
        EXPECT_EQ(work.Heights()[i], kNCSimulationTop);
        marked += (work.Codes()[i] & ZmapCode::kJigMark) != 0;
    }
    EXPECT_GT(marked, 0);
}

TEST_F(KvNCSimulationTest, AnAssemblyWithoutSolidsFailsBeforeAnythingIsCut) {
    KvToolAssembly::Shape shape = FlatD10Cutter();
    shape.type = -7;  // no such tool type
    KvToolAssembly tool(shape);
    KvNCData& program = Slot(2);
    const double before = NCSimulationMaterial(work);
    EXPECT_EQ(Simulate(program, tool, work), kSimCheckFailed);
    EXPECT_EQ(NCSimulationMaterial(work), before);
    EXPECT_EQ(program.sim.simulationCount, 0);
}

TEST_F(KvNCSimulationTest, ToleranceModesRecordWhatTheEnlargedOrReducedToolFinds) {
    // +1: the slot is cut as usual, but each piece records what the enlarged cutter still finds
    // at its end (and middle) afterwards: the walls within the tolerance, far less than the cut.
    {
        KvNCData& program = Slot(2);
        program.calc.toolzTol = 0.05;
        KvToolAssembly tool(FlatD10Cutter());
        const double before = NCSimulationMaterial(work);
        Simulate(program, tool, work);
        const double removed = before - NCSimulationMaterial(work);
        EXPECT_GT(removed, 1000.0);
        const float recorded = program.blocks[2].volume;
        EXPECT_GT(recorded, 0.0f);
        EXPECT_LT(recorded, 0.1 * removed);
    }
    // -1 (with air cuts on): a pass that skims less than the tolerance cuts nothing at all; a
    // deeper one is cut and keeps at least the least volume that counts as a cut.
    for (double depth : {0.02, 1.0}) {
        SCOPED_TRACE(depth);
        KvZmap2 map;
        MakeStock(map);
        KvNCData& program = Slot(depth);
        program.calc.aircutMode = 1;
        program.calc.toolzTol = -0.1;
        KvToolAssembly tool(FlatD10Cutter());
        const double before = NCSimulationMaterial(map);
        Simulate(program, tool, map);
        const KvNCBlock& pass = program.blocks[2];
        if (depth < 0.1) {
            EXPECT_EQ(NCSimulationMaterial(map), before);
            EXPECT_LT(pass.volume, 1e-12f);
            EXPECT_EQ(pass.cutState, 0);
        } else {
            EXPECT_GT(before - NCSimulationMaterial(map), 400.0);
            EXPECT_GE(pass.volume, 1.1e-6f);
            EXPECT_EQ(pass.cutState, 1);
        }
    }
}

// The sub-programs of a run by number; a called program is entered through its call index.
class FakeSubPrograms : public KvSimSubPrograms {
public:
    KvNCData* PushSubCall(int number, int& callIndex) override {
        ++pushed;
        callIndex = 50;
        auto it = programs.find(number);
        return it == programs.end() ? nullptr : it->second;
    }
    void PopSubCall() override { ++popped; }
    std::map<int, KvNCData*> programs;
    int pushed = 0;
    int popped = 0;
};

TEST_F(KvNCSimulationTest, SubProgramCalledTwiceIsSimulatedOnceOnTheCallersWork) {
    KvNCData& main = Load({"O1", "G90 G00 X20. Y30. Z20.", "M98 P100", "G00 X20. Y30. Z20.",
                           "M98 P100", "M98 P200", "M30"});
    KvNCData& sub = Load({"O100", "G90 G01 Z8. F500", "X70.", "G00 Z20.", "M99"}, 1);
    ASSERT_EQ(sub.blocks[2].motion, kMotionLinear);
    main.spindle = 6000;
    main.teeth = 3;
    FakeSubPrograms subs;
    subs.programs[100] = &sub;
    env.subPrograms = &subs;
    KvToolAssembly tool(FlatD10Cutter());
    const double before = NCSimulationMaterial(work);
    EXPECT_EQ(Simulate(main, tool, work), 0);

    // One pass of the slot, cut once: the second call finds the sub-program done, 200 is unknown.
    EXPECT_EQ(subs.pushed, 3);
    // The sub-program's end, the call found done and the caller's end: the chain is left empty.
    EXPECT_EQ(subs.popped, 3);
    EXPECT_EQ(sub.flags.doneAsSubProgram, 1);
    EXPECT_EQ(sub.spindle, 6000);
    EXPECT_EQ(sub.teeth, 3);
    const double slot = NCSimulationPieceVolumes(sub);
    EXPECT_GT(slot, 1000.0);
    EXPECT_NEAR(before - NCSimulationMaterial(work), slot, 1e-4 * slot);
    // The call lines themselves are no moves of the caller.
    EXPECT_EQ(NCSimulationPieceVolumes(main), 0.0);
    // The sub-program cut with its call index's class.
    bool marked = false;
    for (std::uint16_t code : work.Codes()) marked |= ZmapCode::ClassOf(code) == 54;
    EXPECT_TRUE(marked);
}

TEST_F(KvNCSimulationTest, AToolLineIsNotCutAndItsSpindleNoteTakesTheScaledSpeed) {
    settings.spinSet = 1;
    KvNCData& program = Load({"G90 G00 X50. Y30. Z20.", "T1 S8000 X52.", "G01 Z8. F300"});
    program.spindle = 6000;
    program.feedFactors[5] = 1.5f;
    const std::span<const KvNCAnnotation> notes = program.blocks[1].Notes();
    ASSERT_EQ(notes.size(), 2u);
    const KvNCAnnotation tool = notes[0];
    KvToolAssembly cutter(FlatD10Cutter());
    Simulate(program, cutter, work);
    EXPECT_EQ(notes[0], tool);
    EXPECT_EQ(notes[1].a, -1);
    EXPECT_EQ(notes[1].c, 9000);
    // The line's move is not simulated: the plunge starts from where the traverse ended.
    EXPECT_EQ(program.blocks[1].volume, 0.0f);
    EXPECT_GT(program.blocks[2].volume, 0.0f);
}

TEST_F(KvNCSimulationTest, CheckModesPassOnTheCutWorkAndFailOnUncutStock) {
    KvToolAssembly tool(FlatD10Cutter());
    EXPECT_EQ(Simulate(Slot(2), tool, work), 0);
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        // The optimised program runs the same path: on the work its source left, nothing is left.
        KvNCData& checked = Slot(2);
        SetCheckMode(checked, mode);
        KvCoordPoint position = QuantizePoint({0, 0, 50});
        std::array<double, 6> where{};
        EXPECT_EQ(SimulateCutting(checked, nullptr, env, position, tool, work, 0, where), 0);

        // On stock it has not cut, the check stops at the first move that finds material.
        KvZmap2 stock;
        MakeStock(stock);
        KvNCData& unchecked = Slot(2);
        SetCheckMode(unchecked, mode);
        position = QuantizePoint({0, 0, 50});
        EXPECT_EQ(SimulateCutting(unchecked, nullptr, env, position, tool, stock, 0, where),
                  kSimCheckFailed);
        // The offending piece lies on the slot's path.
        for (int end : {0, 3}) {
            EXPECT_GE(where[end], 20.0);
            EXPECT_LE(where[end], 70.0);
            EXPECT_DOUBLE_EQ(where[end + 1], 30.0);
            EXPECT_GE(where[end + 2], 8.0);
            EXPECT_LE(where[end + 2], 20.0);
        }
    }
}

// A rapid move through the stock removes nothing and is reported on its line. The optimised
// program running the same move again is checked on the work the original left: that move is the
// original's report, not a fault of its own; a rapid the original did not run still is.
TEST_F(KvNCSimulationTest, CheckCountsOnlyRapidsTheSourceDidNotReport) {
    // The axes of a rapid move run independently, as a machine has them by default: the check
    // measures such moves.
    env.settings.g00Type = 0;
    KvToolAssembly tool(FlatD10Cutter());
    const auto rapidsAt = [&](const std::string& y) -> KvNCData& {
        return Load({"G90 G00 X-10. Y" + y + " Z20.", "Z7.", "X110.", "G00 Z20."});
    };
    KvNCData& source = rapidsAt("30.");
    EXPECT_EQ(
        static_cast<std::uint32_t>(Simulate(source, tool, work)) & KvToolAssembly::kFlagRapidTouch,
        KvToolAssembly::kFlagRapidTouch);
    ASSERT_EQ(source.sim.reportedRapids.size(), 1u);
    EXPECT_EQ(source.sim.reportedRapids[0], (KvMoveEnds{-10000, 30000, 7000, 110000, 30000, 7000}));

    struct Case {
        const char* y;
        bool fault;
    };
    for (const int mode : {0, 1, 2}) {
        for (const Case& c : {Case{"30.", false}, Case{"45.", true}}) {
            SCOPED_TRACE(std::to_string(mode) + " at Y" + c.y);
            KvNCData& checked = rapidsAt(c.y);
            SetCheckMode(checked, mode, source.sim.reportedRapids);
            const int result = Simulate(checked, tool, work);
            // Mode 0 simulates the program once more and flags what it meets.
            EXPECT_EQ(mode == 0 ? result != 0 : result == kSimCheckFailed, c.fault) << result;
        }
    }
}

// The check of an optimised program takes the moves along which its source cleared everything
// under the tool from the source's run and measures only the others. Whatever it takes, the
// check ends as the one that measures every move does: the same result and offending move, the
// same piece records and the same map, cell for cell. The checked program runs the source's
// slot and then a changed move into stock the source never cut; the source's slot may cross a
// fixture, which the tool only marks and which is therefore still there for the check to find.
TEST_F(KvNCSimulationTest, CheckTakesTheSourcesClearedMovesAndEndsAsTheFullCheck) {
    struct Case {
        const char* name;
        bool fixture;
        bool changedMove;
    };
    const Case cases[] = {{"same moves", false, false},
                          {"a changed move", false, true},
                          {"a fixture on the slot", true, false}};
    KvToolAssembly tool(FlatD10Cutter());
    const std::vector<std::string> slot = {"G90 G00 X20. Y30. Z20.", "G01 Z8. F500", "X70."};
    for (const Case& c : cases) {
        for (const int mode : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
            KvZmap2 source;
            MakeStock(source);
            if (c.fixture) {
                for (int ix = 400; ix < 450; ++ix) {
                    source.Codes()[source.Index(ix, 300)] = ZmapCode::kJig;
                }
            }
            std::vector<std::string> lines = slot;
            lines.push_back("G00 Z20.");
            KvNCData& original = Load(lines);
            // A run no check follows lists nothing.
            KvZmap2 scratch;
            scratch.CopyFrom(source);
            Simulate(original, tool, scratch);
            EXPECT_TRUE(original.sim.clearedMoves.empty());
            original.sim.listCleared = true;
            Simulate(original, tool, source);
            // A work with a fixture lists nothing: the tool leaves the fixture standing.
            EXPECT_EQ(original.sim.clearedMoves.empty(), c.fixture);

            struct Outcome {
                int result;
                std::array<double, 6> where{};
                std::vector<std::uint32_t> record;
                std::vector<float> heights;
                std::vector<std::uint16_t> codes;
            };
            const auto check = [&](bool shortcuts) {
                KvZmap2 map;
                map.CopyFrom(source);
                std::vector<std::string> changed = slot;
                if (c.changedMove) changed.push_back("Y45.");
                changed.push_back("G00 Z20.");
                KvNCData& checked = Load(changed);
                SetCheckMode(checked, mode, {}, original.sim.clearedMoves);
                KvToolAssembly::SetShortcuts(shortcuts);
                Outcome out;
                KvCoordPoint position = QuantizePoint({0, 0, 50});
                out.result =
                    SimulateCutting(checked, nullptr, env, position, tool, map, 0, out.where);
                KvToolAssembly::SetShortcuts(true);
                out.record = Record(checked);
                out.heights.assign(map.Heights().begin(), map.Heights().end());
                out.codes.assign(map.Codes().begin(), map.Codes().end());
                return out;
            };
            const Outcome full = check(false);
            const Outcome taken = check(true);
            EXPECT_EQ(taken.result, full.result);
            EXPECT_EQ(taken.where, full.where);
            EXPECT_EQ(taken.record, full.record);
            EXPECT_TRUE(taken.heights == full.heights);
            EXPECT_TRUE(taken.codes == full.codes);
            // The changed move meets stock: the inner cutter's check fails on it either way.
            EXPECT_EQ(full.result == kSimCheckFailed, c.changedMove && mode == 1) << full.result;
        }
    }
}

// A dialog whose cancel button is pressed from the start, on a clock the test moves.
class CancelAtOnce : public KvSimProgress {
public:
    void SetText(const std::string& t) override { text = t; }
    void SetPos(int p) override { positions.push_back(p); }
    bool TakeCancelRequest() override {
        ++asked;
        return true;
    }
    std::string text;
    std::vector<int> positions;
    int asked = 0;
};

TEST_F(KvNCSimulationTest, CancelIsAskedAtMostEveryFiftyMillisecondsAndStopsTheRun) {
    KvToolAssembly tool(FlatD10Cutter());
    CancelAtOnce dialog;
    std::int64_t now = 0;
    env.progress = &dialog;
    env.clockMs = [&now] { return now; };

    // Within 50 ms the button is never asked: the whole program runs.
    KvNCData& program = Slot(2);
    EXPECT_EQ(Simulate(program, tool, work), 0);
    EXPECT_EQ(dialog.asked, 0);
    EXPECT_EQ(dialog.positions.back(), 100);
    EXPECT_EQ(dialog.text.rfind("[1 / 1] ", 0), 0u);

    // Past 50 ms the first block that moved ends the run; the later blocks are not cut.
    KvZmap2 fresh;
    MakeStock(fresh);
    env.clockMs = [&now] { return now += 60; };
    KvNCData& again = Slot(2);
    EXPECT_EQ(Simulate(again, tool, fresh), static_cast<int>(SimFlag::kCancelled));
    EXPECT_EQ(dialog.asked, 1);
    EXPECT_EQ(again.blocks[2].volume, 0.0f);
    EXPECT_EQ(again.flags.simulated, 0);
}

}  // namespace
