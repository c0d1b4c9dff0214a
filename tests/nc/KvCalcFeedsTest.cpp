/*
 * Runs the feed optimiser over small programs and checks the files it writes. The fixture loads a
 * program, gives it a tool and feed limits, cuts a box of stock with it and passes it to the
 * optimiser. The simulation leaves its results on the program, so it has to come before Optimize
 * where feeds are to follow the load. The fixture also plays the project: it hands out the
 * programs and loads the written file into its one optimised slot, noting the load. Two tests skip
 * the simulation, to look at scaled feeds and at added moves alone.
 */
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"
#include "nc/KvCalcFeeds.h"
#include "nc/KvErrorFile.h"
#include "nc/KvNCData.h"
#include "nc/KvNCLoad.h"
#include "nc/KvNCSimulation.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "tests/nc/NcTestSupport.h"
#include "tests/nc/SimTestSupport.h"
#include "tooling/KvToolRecord.h"

namespace {

class KvCalcFeedsTest : public nctest::NcFixture, public KvCalcRunPrograms {
protected:
    KvCalcFeedsTest() {
        for (int i = 0; i < 2; ++i)
            slots.push_back(std::make_unique<KvNCData>(i, settings.calcDefaults));
        optimizedSlot = std::make_unique<KvNCData>(0, settings.calcDefaults);
        machine.general.saveSameNcf = 1;
        machine.general.saveSameNcn = 0;
        machine.general.saveNcName = "-OPT";
        machine.general.feedAcc = 100;  // the feed may double from one piece to the next
        settings.createCsv = 1;
        settings.spinSet = 0;
        EXPECT_EQ(work.CreateBox(1, 100, 60, 10, 0.1f, 0, 0, 0, 0), 1);
        tool.name = "D10";
        tool.diam = 10;
        tool.flute = 2;
        tool.volSpin = 10000;
        tool.realLen = 40;
        // 0.55 mm3 per tooth: 1100 mm/min in a 1 mm deep slot of the D10.
        tool.cutVolume = 0.55;
        KvErrorReportSettings reportSettings;
        reportSettings.html = 0;
        report = KvErrorFile::Open(folder.File("run.lst"), reportSettings, {});
    }

    // A slot 2 mm deep and back 1 mm deeper, programmed at 1000.
    KvNCData& Pocket() {
        // The stock top is at 10, so Z8. cuts 2 mm deep over the full width of the tool, and Z7.
        // on the way back takes 1 mm more from the same slot. The two F1000 lines therefore carry
        // different loads, and the tests find them by their text.
        KvNCData& program = Load({"%", "O0001", "G90 G00 X20. Y30. Z20.", "G01 Z8. F500",
                                  "X70. F1000", "Z7. F500", "X20. F1000", "G00 Z20.", "M30", "%"});
        EXPECT_EQ(loadResult, 1);
        program.calc.optFeedMode = 1;
        program.calc.optFeedPer = 0;  // the limits below, not percentages of the programmed feed
        program.calc.optFeedMax = 3000;
        program.calc.optFeedMin = 100;
        program.calc.optFeedZero.value = 0;
        program.calc.aircutMode = 0;
        program.calc.autoClearMode = 0;
        return program;
    }

    // The run's order before the simulation.
    void Prepare(KvNCData& program) {
        feeds.SetupTool(program, tool, 1);
        // The factors go in by non-const reference, so they need a named array. All ones leave the
        // feeds unscaled, and the expected values follow from the tool's cutVolume alone.
        std::array<float, 6> ones{1, 1, 1, 1, 1, 1};
        feeds.SetFeedFactors(program, ones);
        ASSERT_EQ(feeds.SetupFeedLimits(program), 1);
    }

    void Simulate(KvNCData& program) {
        // The tool starts at the same point that GetStartPosition gives. Cutting changes the
        // fixture's work, so a second simulation in one test would meet stock that is already cut.
        // A failed ASSERT leaves only this helper, not the test that called it.
        KvToolAssembly assembly(nctest::FlatD10());
        KvCoordPoint position = QuantizePoint({0, 0, 50});
        std::array<double, 6> check{};
        KvSimEnv sim;
        ASSERT_EQ(SimulateCutting(program, report.get(), sim, position, assembly, work, 0, check),
                  0);
    }

    // A missing file reads as empty text, which is how a test tells that nothing was written.
    std::string Written() const {
        return vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(folder.File("p1-OPT.nc")).value_or(""));
    }

    // KvCalcRunPrograms
    KvNCData& Process(int step) override {
        // Step 0 is the program at the front of the loaded list; a later step gets an empty slot.
        return step == 0 ? *programs.front() : *slots[static_cast<std::size_t>(step)];
    }
    KvNCData& Optimized(int) override { return *optimizedSlot; }
    void GetStartPosition(int, KvCoordPoint& out) const override {
        out = QuantizePoint({0, 0, 50});
    }
    KvErrorFile* OpenErrorFile() override { return report.get(); }
    // Loads the written program into the optimised slot as the project does.
    int LoadOptimizedNC(int step, const std::string& path) override {
        loads.push_back(std::to_string(step) + ":" + path);
        return LoadProgram(Optimized(step), env, path, step, -1, 10, 0) >= 0 ? 1 : 0;
    }

    std::deque<std::unique_ptr<KvNCData>> slots;
    std::unique_ptr<KvNCData> optimizedSlot;
    KvZmap2 work;
    KvToolRecord tool;
    std::unique_ptr<KvErrorFile> report;
    std::vector<std::string> loads;  // "<step>:<path>" of every load into the optimised slot
    // Built before the constructor body sets the machine's output fields. The naming holds a
    // pointer to those fields, so it sees the later values, and also what a test changes after
    // that.
    KvCalcFeedOptimizer feeds{{.settings = settings,
                               .machine = &machine,
                               .programs = *this,
                               .work = work,
                               .naming = Naming(),
                               .gl = {}}};

    KvOutputNaming Naming() {
        KvOutputNaming naming;
        naming.machine = &machine.general;
        return naming;
    }
};

TEST_F(KvCalcFeedsTest, SimulatedProgramIsWrittenLoadedAndReportedWithItsLoad) {
    KvNCData& program = Pocket();
    Prepare(program);
    EXPECT_EQ(program.spindle, 10000);
    EXPECT_EQ(program.teeth, 2);
    Simulate(program);
    ASSERT_EQ(feeds.Optimize(program, 0, report.get(), program.startPoint, nullptr, false),
              kOptimizeWritten);

    const std::string text = Written();
    ASSERT_FALSE(text.empty());
    // Gives the feed of the last piece of the first block with this text. feedAcc limits the
    // change from piece to piece, so earlier pieces may still be on their way to the final feed.
    // Without a match it returns -1, which fails the range checks below.
    auto lastFeed = [&](std::string_view line) {
        for (const KvNCBlock& b : program.UsedBlocks()) {
            if (b.text && line == b.text) return b.GetSegment(b.PieceCount() - 1).optFeed;
        }
        return -1;
    };
    // The first pass removes 20 mm3 a millimetre, the second, 1 mm deeper, 10.
    const int deep = lastFeed("X70. F1000");
    // 0.55 mm3 on 2 teeth at 10000 turns is 11000 mm3 a minute. Divided by 20 mm3 per millimetre
    // that gives 550, and by 10 it gives 1100; both lie within the limits of 100 and 3000, so
    // neither is clamped.
    EXPECT_NEAR(deep, 550, 40);
    EXPECT_NEAR(lastFeed("X20. F1000"), 1100, 60);
    EXPECT_NE(text.find("F" + std::to_string(deep)), std::string::npos) << text;

    EXPECT_TRUE(optimizedSlot->IsValid());
    EXPECT_EQ(loads, std::vector<std::string>{"0:" + folder.File("p1-OPT.nc")});
    const std::string csv =
        vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(folder.File("p1-OPT.csv")).value_or(""));
    EXPECT_GT(std::count(csv.begin(), csv.end(), '\n'), 5) << csv;
}

// The moves the writer adds (here the returns between added depth passes, at the height the run
// kept on the program) carry the machine's DECIMAL-OUT and DECIMAL-PNT.
TEST_F(KvCalcFeedsTest, AddedMovesHaveTheMachinesDigitsAndTheRunsReturnHeight) {
    settings.createCsv = 0;
    struct Case {
        int decimalOut, decimalPnt;
        const char* line;
    } cases[] = {{0, 0, "G00Z10.123\r\n"}, {1, 0, "G00Z10.1235\r\n"}, {0, 1, "G00Z10123\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        machine.general.decimalOut = c.decimalOut;
        machine.general.decimalPnt = c.decimalPnt;
        // Process(0) hands out the front of this list, so it is emptied to let this round's
        // program take that place.
        programs.clear();
        KvNCData& program =
            Load({"G90 G00 X0. Y0. Z5.", "G01 Z-3. F500", "G01 X40. F1000", "G00 Z5.", "M30"});
        ASSERT_EQ(loadResult, 1);
        program.calc.optFeedMode = 1;
        program.calc.rapidFCam = 0;
        program.calc.addCut.value = 1;
        program.calc.aircutAppLen.value = 1;
        // No simulation runs here, so the height it would have kept is set by hand. Its five
        // decimals show the rounding: 10.123 with three digits, 10.1235 with four, and 10123 when
        // written in thousandths without a point.
        program.sim.returnHeight = 10.12345;
        for (KvNCBlock& b : program.UsedBlocks()) {
            // Two layers on the cutting move make the writer add a depth pass, and with it the
            // return move that is looked for.
            if (b.text && std::string_view(b.text) == "G01 X40. F1000") b.layerCount = 2;
        }
        ASSERT_EQ(feeds.Optimize(program, 0, report.get(), program.startPoint, nullptr, true),
                  kOptimizeWritten);
        const std::string text = Written();
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
    }
}

// Without a work nothing is simulated: the programmed feeds are scaled and kept.
TEST_F(KvCalcFeedsTest, ConstantFeedIsWrittenAsScaled) {
    settings.createCsv = 0;
    KvNCData& program = Pocket();
    Prepare(program);
    // 1000 * 0.8 gives F800 and 500 * 0.8 gives F400; an F1000 left in the text would be a feed
    // that missed the scaling.
    feeds.ApplyConstantFeed(program, 0.8);
    ASSERT_EQ(feeds.Optimize(program, 0, report.get(), program.startPoint, nullptr, true),
              kOptimizeWritten);
    const std::string text = Written();
    EXPECT_NE(text.find("F800"), std::string::npos) << text;
    EXPECT_NE(text.find("F400"), std::string::npos) << text;
    EXPECT_EQ(text.find("F1000"), std::string::npos) << text;
    EXPECT_FALSE(vq::FileExists(folder.File("p1-OPT.csv")));
}

// A step that rewrites nothing leaves no optimised program of an earlier run in its slot.
TEST_F(KvCalcFeedsTest, UnchangedProgramEmptiesTheOptimisedSlot) {
    KvNCData& program = Pocket();
    program.calc.optFeedMode = 0;
    Prepare(program);
    Simulate(program);
    // The program's own file stands in for an earlier result, so the slot is filled before
    // Optimize has to empty it.
    ASSERT_EQ(LoadProgram(*optimizedSlot, env, program.FilePath(), 0, -1, 10, 0), 1);
    ASSERT_TRUE(optimizedSlot->IsValid());
    EXPECT_EQ(feeds.Optimize(program, 0, report.get(), program.startPoint, nullptr, false),
              kOptimizeUnchanged);
    EXPECT_FALSE(optimizedSlot->IsValid());
    EXPECT_TRUE(Written().empty());
}

}  // namespace
