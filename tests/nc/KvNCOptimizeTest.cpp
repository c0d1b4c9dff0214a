#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KvAtcTable.h"
#include "foundation/KvMachineGeneral.h"
#include "geometry/KvToolAssembly.h"
#include "geometry/KvZmap2.h"
#include "nc/optimise/KvFeedStage.h"
#include "nc/optimise/KvNCOptimize.h"
#include "nc/optimise/KvNCWrite.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCLoad.h"
#include "nc/reports/KvErrorFile.h"
#include "nc/simulation/KvNCSimulation.h"
#include "tests/nc/NcTestSupport.h"
#include "tests/nc/SimTestSupport.h"
#include "tooling/KvToolRecord.h"

namespace {

class FeedTest : public nctest::NcFixture {
protected:
    // Teeth 2, S 10000, 0.001 mm3 per tooth, feeds between 500 and 3000, every factor 1.
    KvNCData& Tooled() {
        KvNCData& p = NewProgram(0);
        p.teeth = 2;
        p.spindle = 10000;
        p.targetVolume = 0.001;
        p.calc.optFeedMode = 1;
        p.calc.optFeedWork = 0;
        p.calc.optFeedMin = 500;
        p.calc.optFeedMax = 3000;
        p.calc.optFeedZero.value = 0;
        p.calc.rapidFCam = 0;
        p.calc.appFCam = 0;
        std::array<float, 6> ones{1, 1, 1, 1, 1, 1};
        SetFeedFactors(p, ones);
        return p;
    }

    // Appends a cutting block along X whose own piece has the length and volume.
    static KvNCBlock& Add(KvNCData& p, double length, float volume, int feed = 1000,
                          int motion = kMotionLinear) {
        p.ReserveBlocks(p.blockCount + 1);
        KvNCBlock& block = p.blocks[static_cast<std::size_t>(p.blockCount++)];
        block = KvNCBlock{};
        block.SetMove(motion, QuantizePoint({length, 0, 0}), length, feed);
        block.motionCode = static_cast<std::uint8_t>(motion);
        block.moveClass = KvNCBlock::kClassXYFeed;
        block.volume = block.calcVolume = volume;
        return block;
    }

    static KvSubSegment Piece(double length, float volume, int feed = 1000) {
        KvSubSegment s;
        s.SetMove(kMotionLinear, QuantizePoint({length, 0, 0}), length, feed);
        s.volume = s.calcVolume = volume;
        return s;
    }

    KvFeedSettings feedSettings;
};

// S comes from the tool when the settings ask for it or the program has none; the programmed
// feed becomes a limit when asked; without optimisation every rewrite is switched off.
TEST_F(FeedTest, ToolSetsSpindleTeethAndTarget) {
    KvToolRecord tool;
    tool.volSpin = 8000;
    tool.flute = 3;
    tool.cutVolume = 0.002;
    tool.realLen = 40;
    struct Case {
        int programS, spinSet, calcMode;
        double cutVolume;
        int spindle, optFeedMode;
        std::uint8_t autoTarget;
    } cases[] = {{0, 0, 1, 0.002, 8000, 1, 0},
                 {5000, 0, 1, 0.002, 5000, 1, 0},
                 {5000, 1, 1, 0.0, 8000, 1, 1},
                 {5000, 1, 0, 0.0, 8000, 0, 0}};
    for (const Case& c : cases) {
        KvNCData& p = Tooled();
        p.spindle = c.programS;
        p.calc.optFeedOrig = 1;
        p.calc.optFeedOrigmin = 0;
        tool.cutVolume = c.cutVolume;
        SetupTool(p, tool, c.calcMode, c.spinSet);
        EXPECT_EQ(p.spindle, c.spindle);
        EXPECT_EQ(p.teeth, 3);
        EXPECT_EQ(p.toolLength, 40);
        EXPECT_EQ(p.calc.optFeedMode, c.optFeedMode);
        EXPECT_EQ(p.autoTarget, c.autoTarget);
        EXPECT_EQ(p.calc.optFeedMax, -1);
        EXPECT_EQ(p.calc.optFeedMin, 500);
    }
}

// F = teeth x S x target x length / volume, held within the limits and the rise from the last.
TEST_F(FeedTest, FeedFollowsTheVolumeWithinTheLimitsAndTheRise) {
    struct Case {
        float volume;
        int max, min, feed, previous;
        double rise;
        int expected;
    } cases[] = {
        {0.01f, 3000, 500, 1000, -1, 1.0, 2000},
        {0.02f, 3000, 500, 1000, -1, 1.0, 1000},  // double the volume, half the feed
        {0.01f, 1500, 500, 1000, -1, 1.0, 1500},
        {0.01f, 3000, 500, 1000, 1000, 1.2, 1200},
        {0.1f, 3000, 500, 1000, -1, 1.0, 500},
        {0.0f, 3000, 500, 1000, -1, 1.0, 3000},  // nothing removed: the upper limit
        {0.01f, -1, 500, 1800, -1, 1.0, 1800},   // never faster than programmed
        {0.1f, 3000, -1, 1800, -1, 1.0, 1800},   // never slower than programmed
        {0.03f, 3000, 500, 1000, -1, 1.0, 667},  // 20 / 0.03 = 666.67 rounds up
    };
    for (const Case& c : cases) {
        KvNCData& p = Tooled();
        p.calc.optFeedMax = c.max;
        p.calc.optFeedMin = c.min;
        EXPECT_EQ(CalcFeed(p, Piece(1, c.volume, c.feed), c.volume, 1.0, c.previous, c.rise),
                  c.expected)
            << c.volume << " max " << c.max << " min " << c.min << " previous " << c.previous;
    }
}

// The hard-material ratio lowers the upper limit only when it is below 1, and the lowered limit
// is rounded to the nearest: 2001 x 0.5 = 1000.5 gives 1001.
TEST_F(FeedTest, HardMaterialLowersTheUpperLimitOnlyByARatioBelowOne) {
    struct Case {
        int max;
        float ratio;
        int expected;
    } cases[] = {{2000, 0.5f, 1000}, {2000, 1.0f, 2000}, {2001, 0.5f, 1001}};
    for (const Case& c : cases) {
        KvNCData& p = Tooled();
        p.calc.optFeedMax = c.max;
        p.feedFactors[4] = c.ratio;
        KvSubSegment s = Piece(1, 0.001f);
        s.simFlag = 1;
        EXPECT_EQ(CalcFeed(p, s, 0.001, 1.0, -1, 1.0), c.expected) << c.max << " x " << c.ratio;
    }
}

// With the factor on the work (OPT-FEED-WORK) the volume gives 2000 unscaled, the limits hold
// that, and only then the factor applies: x 1.25 goes beyond a limit of 2200, and the rise from
// the last feed caps the scaled feed again (1000 x 1.2, not 1200 x 1.5).
TEST_F(FeedTest, FactorOnTheWorkComesAfterTheLimitsAndTheRiseHoldsAgain) {
    struct Case {
        int work, max;
        double factor;
        int previous;
        int expected;
    } cases[] = {
        {0, 2200, 1.25, -1, 2200},   // 2000 x 1.25 = 2500, held to the limit
        {1, 2200, 1.25, -1, 2500},   // 2000 within the limit, then x 1.25
        {1, 3000, 1.5, 1000, 1200},  // 2000 capped to 1200, x 1.5, capped again
        {0, 3000, 1.5, 1000, 1200},  // 3000 capped to 1200
        {1, 3000, 0.5, 1000, 600},   // 1200 x 0.5 stays below the cap
    };
    for (const Case& c : cases) {
        KvNCData& p = Tooled();
        p.calc.optFeedWork = c.work;
        p.calc.optFeedMax = c.max;
        EXPECT_EQ(CalcFeed(p, Piece(1, 0.01f), 0.01, c.factor, c.previous, 1.2), c.expected)
            << "work " << c.work << " factor " << c.factor << " previous " << c.previous;
    }
}

TEST_F(FeedTest, FactorsOutsideTheirRangeBecomeOne) {
    KvNCData& p = Tooled();
    std::array<float, 6> f{0.0005f, 150.0f, 0.001f, 100.0f, 2.0f, 1.0f};
    SetFeedFactors(p, f);
    EXPECT_EQ(f, (std::array<float, 6>{1, 1, 0.001f, 100, 2, 1}));
    EXPECT_EQ(p.feedFactors, f);
    std::array<double, 6> d{0.0005, 150, 0.5, 1, 1, 1};
    SetFeedFactorsD(p, d);
    EXPECT_EQ(d, (std::array<double, 6>{1, 1, 0.5, 1, 1, 1}));
}

TEST_F(FeedTest, ConstantEngagementGivesConstantFeed) {
    KvNCData& p = Tooled();
    KvNCBlock& block = Add(p, 1, 0.01f);
    for (int k = 0; k < 4; ++k) {
        block.SetSegment(k, kMotionLinear, QuantizePoint({0.2 * k, 0, 0}), 1, 1000);
        block.GetSegment(k).volume = block.GetSegment(k).calcVolume = 0.01f;
    }
    int previous = -1;
    int kept = 0;
    EXPECT_TRUE(AssignFeeds(p, block, previous, 1.2, feedSettings, kept));
    for (int k = 0; k < block.PieceCount(); ++k) EXPECT_EQ(block.GetSegment(k).optFeed, 2000);
    EXPECT_EQ(previous, 2000);
    EXPECT_EQ(kept, 0);
}

// The passes of a piece's depth layers may rise from the last feed twice as far as the piece:
// after F1000 at a rise ratio of 1.2 the piece stops at 1000 x 1.2 and its layer at
// 1000 x (2 x 1.2 - 1), each well below what its volume alone would give.
TEST_F(FeedTest, DepthLayersRiseTwiceAsFarAsTheirPiece) {
    KvNCData& p = Tooled();
    KvNCBlock& block = Add(p, 1, 0.01f);          // 2 x 10000 x 0.001 x 1 / 0.01 = 2000 alone
    block.WritableLayers().SetAmount(0, 0.005f);  // 4000 alone
    block.layerCount = 1;
    const int last = 1000;
    const double rise = 1.2;
    int previous = last;
    int kept = 0;
    EXPECT_TRUE(AssignFeeds(p, block, previous, rise, feedSettings, kept));
    EXPECT_EQ(block.optFeed, static_cast<int>(std::lround(last * rise)));
    EXPECT_EQ(block.Layers().Feed(0), static_cast<int>(std::lround(last * (2 * rise - 1))));
}

// Each contact kind of the side cut scales the feed by its own factor on top of the overall
// one; a steep wall and a piece without a kind take the overall one, and a steep wall is held to
// its own limit when that is on and lower.
TEST_F(FeedTest, ContactKindsTakeTheirOwnFactor) {
    struct Case {
        std::uint8_t contactKind;
        int expected;
        int edgeMode = 0, edgeFeed = 0;
    } cases[] = {{0, 1800}, {2, 900},           {3, 1350},          {4, 2250},
                 {5, 1800}, {5, 1500, 1, 1500}, {5, 1800, 1, 2500}, {0, 1800, 1, 1500}};
    for (const Case& c : cases) {
        KvNCData& p = Tooled();
        std::array<float, 6> factors{0.9f, 0.5f, 0.75f, 1.25f, 1, 1};
        SetFeedFactors(p, factors);
        p.calc.optFeedEdgeMode = c.edgeMode;
        p.calc.optFeedEdgeFeed = c.edgeFeed;
        KvNCBlock& block = Add(p, 1, 0.01f);
        block.contactKind = c.contactKind;
        int previous = -1;
        int kept = 0;
        EXPECT_TRUE(AssignFeeds(p, block, previous, 1.2, feedSettings, kept));
        EXPECT_EQ(block.optFeed, c.expected)
            << "contact kind " << int{c.contactKind} << " edge limit " << c.edgeFeed;
    }
}

// A piece at or above RAPID-F-CAM keeps its feed as it is; one at or below APP-F-CAM keeps it
// too, scaled by the overall factor when APP-RATIO and the factor on the work ask for it; a
// piece just past either threshold is computed (2000 x 0.9).
TEST_F(FeedTest, PiecesAtTheRapidAndApproachFeedsKeepTheirFeed) {
    struct Case {
        int rapidFCam, appFCam, appRatio, expected;
    } cases[] = {{1000, 0, 0, 1000}, {1001, 0, 0, 1800}, {1000, 0, 1, 1000},
                 {0, 1000, 0, 1000}, {0, 999, 0, 1800},  {0, 1000, 1, 900}};
    for (const Case& c : cases) {
        KvNCData& p = Tooled();
        std::array<float, 6> factors{0.9f, 0.5f, 0.75f, 1.25f, 1, 1};
        SetFeedFactors(p, factors);
        p.calc.optFeedWork = 1;
        p.calc.rapidFCam = c.rapidFCam;
        p.calc.appFCam = c.appFCam;
        feedSettings.appRatio = c.appRatio;
        KvNCBlock& block = Add(p, 1, 0.01f, 1000);
        int previous = -1;
        int kept = 0;
        EXPECT_TRUE(AssignFeeds(p, block, previous, 1.2, feedSettings, kept));
        EXPECT_EQ(block.optFeed, c.expected)
            << "rapid " << c.rapidFCam << " approach " << c.appFCam << " ratio " << c.appRatio;
    }
}

// A volume that gives no finite feed, or a tool without teeth, leaves the programmed feed.
TEST_F(FeedTest, PiecesWithoutAComputableFeedKeepTheProgrammedOne) {
    KvNCData& p = Tooled();
    KvNCBlock& block = Add(p, 1, std::numeric_limits<float>::quiet_NaN(), 1234);
    int previous = 900;
    int kept = 0;
    EXPECT_TRUE(AssignFeeds(p, block, previous, 1.2, feedSettings, kept));
    EXPECT_EQ(block.optFeed, 1234);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(previous, -1);

    KvNCData& q = Tooled();
    q.teeth = 0;
    KvNCBlock& other = Add(q, 1, 0.01f, 1234);
    previous = 900;
    EXPECT_FALSE(AssignFeeds(q, other, previous, 1.2, feedSettings, kept));
    EXPECT_EQ(other.optFeed, 1234);
    EXPECT_EQ(previous, -1);
}

// The target makes the average piece run at the middle of the two limits.
TEST_F(FeedTest, AutomaticTargetAimsBetweenTheLimits) {
    KvNCData& p = Tooled();
    p.calc.optFeedMax = 1300;
    p.calc.optFeedMin = 850;
    Add(p, 1, 0.01f);
    Add(p, 3, 0.03f);
    AutoTargetVolume(p);
    EXPECT_EQ(CalcFeed(p, Piece(2, 0.02f), 0.02, 1.0, -1, 1.0), 1075);

    KvNCData& q = Tooled();
    q.calc.optFeedMax = 5;
    q.calc.optFeedMin = 4;
    Add(q, 1, 0.01f);
    AutoTargetVolume(q);
    EXPECT_EQ(q.targetVolume, 0.001);

    // A piece that removes nothing does not count: the average stays 0.01 mm3 a millimetre.
    KvNCData& r = Tooled();
    r.calc.optFeedMax = 1300;
    r.calc.optFeedMin = 850;
    Add(r, 1, 0.01f);
    Add(r, 3, 0.03f);
    Add(r, 4, 0.0f);
    AutoTargetVolume(r);
    EXPECT_EQ(CalcFeed(r, Piece(2, 0.02f), 0.02, 1.0, -1, 1.0), 1075);
}

TEST_F(FeedTest, ThinLayersMergeIntoTheOneBelowButTheLowestStays) {
    KvNCData& p = Tooled();
    p.toolDiameter = 10;
    KvNCBlock& block = Add(p, 10, 1);  // threshold 0.01 x 10 x 10 = 1
    for (const auto& [a, b, c] : {std::tuple{5.0f, 0.5f, 3.0f}, std::tuple{0.5f, 3.0f, 0.0f}}) {
        block.WritableLayers().SetAmount(0, a);
        block.WritableLayers().SetAmount(1, b);
        block.WritableLayers().SetAmount(2, c);
        block.layerCount = c > 0 ? 2 : 1;
        const int count = block.layerCount;
        MergeSmallLayers(p, 0.01);
        if (b < 1) {
            EXPECT_FLOAT_EQ(block.Layers().Amount(0), a + b);
            EXPECT_EQ(block.Layers().Amount(1), 0.0f);
            EXPECT_EQ(block.layerCount, count - 1);
        } else {
            EXPECT_FLOAT_EQ(block.Layers().Amount(0), a);
            EXPECT_EQ(block.layerCount, count);
        }
    }
}

// Between two pieces with layers, a short gap takes the layers of the piece before; a long one
// or one with a rapid does not, and then each side keeps its own count.
TEST_F(FeedTest, ShortGapsBetweenLayeredPiecesTakeTheirLayers) {
    struct Case {
        int gapMotion;
        double gapLength;
        int gap, before;
    } cases[] = {{kMotionLinear, 1, 3, 3}, {kMotionLinear, 5, 0, 2}, {kMotionRapid, 1, 0, 2}};
    for (const Case& c : cases) {
        KvNCData& p = Tooled();
        p.calc.minAircut = 2;
        Add(p, 1, 1).layerCount = 2;
        Add(p, c.gapLength, 0, 1000, c.gapMotion);
        Add(p, 1, 1).layerCount = 3;
        Add(p, 5, 0);
        MergeSmallLayers(p, 0.01);
        EXPECT_EQ(p.blocks[1].layerCount, c.gap) << c.gapMotion << " " << c.gapLength;
        EXPECT_EQ(p.blocks[0].layerCount, c.before) << c.gapMotion << " " << c.gapLength;
        EXPECT_EQ(p.blocks[2].layerCount, 3);
    }
}

TEST_F(FeedTest, SmoothingAveragesOverTheAreaEachWay) {
    KvNCData& p = Tooled();
    for (float v : {0.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 0.0f}) Add(p, 1, v);
    SmoothVolumes(p, 2, 5);
    const float expected[] = {0, 0, 0.75f, 0.75f, 0.75f, 0.75f, 0};
    for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(p.blocks[i].calcVolume, expected[i]) << i;
}

// A piece longer than SMOOTH-LEN keeps its own; a rapid ends the run, so the piece before it
// is smoothed with those behind it only and the next run starts afresh.
TEST_F(FeedTest, SmoothingKeepsLongPiecesAndStopsAtTheEndOfARun) {
    KvNCData& p = Tooled();
    Add(p, 1, 0);
    Add(p, 6, 3);
    Add(p, 1, 1);
    Add(p, 1, 1);
    Add(p, 1, 0, 1000, kMotionRapid);
    Add(p, 1, 0);
    Add(p, 1, 0);
    SmoothVolumes(p, 2, 5);
    EXPECT_FLOAT_EQ(p.blocks[1].calcVolume, 3);
    EXPECT_FLOAT_EQ(p.blocks[0].calcVolume, 3.0f / 7);
    // Ahead only itself; behind the one before and the long one.
    EXPECT_FLOAT_EQ(p.blocks[3].calcVolume, 5.0f / 8);
    EXPECT_FLOAT_EQ(p.blocks[5].calcVolume, 0);
}

// The D offset of the program's D number, or of its tool number without one, is compared with
// the radius the program was interpreted with.
TEST_F(FeedTest, CompensationRadiusIsCheckedAgainstTheMachinesOffset) {
    KvAtcTable atc;
    ASSERT_TRUE(atc.SetCount(3));
    atc.GetEntry(1)->dValue = 5.0;
    atc.GetEntry(2)->dValue = 4.0;
    struct Case {
        int used, dNumber, toolNo;
        double radius;
        bool changed;
    } cases[] = {{0, 2, 0, 1.0, false}, {1, 2, 0, 5.0, false}, {1, 2, 0, 5.0005, false},
                 {1, 3, 0, 5.0, true},  {1, 0, 3, 4.0, false}, {1, 0, 2, 4.0, true}};
    for (const Case& c : cases) {
        KvNCData& p = Tooled();
        p.flags.compensationUsed = static_cast<std::uint8_t>(c.used);
        p.dNumber = c.dNumber;
        p.toolNo = c.toolNo;
        p.compRadius = c.radius;
        EXPECT_EQ(CompRadiusChanged(p, atc), c.changed) << c.dNumber << " " << c.toolNo;
    }
}

// The whole pass: a slot that steps from 1 to 2 mm deep is cut slower where it is deeper and at
// its programmed feed where it is shallow; the written program removes the same volume.
class OptimizeTest : public FeedTest {
protected:
    OptimizeTest() {
        general.saveSameNcf = 1;
        general.saveSameNcn = 0;
        general.saveNcName = "-OPT";
        oenv.naming.machine = &general;
        KvErrorReportSettings reportSettings;
        reportSettings.html = 0;
        report = KvErrorFile::Open(folder.File("report.txt"), reportSettings, {});
    }

    std::string Report() {
        report->Finish();
        return vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(folder.File("report.txt")).value_or(""));
    }

    static double Removed(const KvNCData& program) {
        double sum = 0;
        for (const KvNCBlock& b : program.UsedBlocks()) {
            for (int k = 0; k < b.PieceCount(); ++k) sum += std::max(0.0f, b.GetSegment(k).volume);
        }
        return sum;
    }

    static void Stock(KvZmap2& map) {
        ASSERT_EQ(map.CreateBox(ZmapCode::kStock, 100, 60, 10, 0.1f, 0, 0, 0, 0), 1);
    }

    int Simulate(KvNCData& program, KvZmap2& map) {
        KvToolAssembly tool(nctest::FlatD10());
        KvCoordPoint position = QuantizePoint({0, 0, 50});
        std::array<double, 6> check{};
        return SimulateCutting(program, nullptr, senv, position, tool, map, 0, check);
    }

    KvMachineGeneral general;
    KvOptimizeEnv oenv;
    KvSimEnv senv;
    std::unique_ptr<KvErrorFile> report;
};

TEST_F(OptimizeTest, DeeperSlotRunsSlowerAndTheWrittenProgramCutsTheSame) {
    KvNCData& program = Load({"%", "O0001", "G90 G00 X20. Y30. Z20. S10000", "G01 Z9. F500",
                              "X45. F1000", "Z8. F500", "X70. F1000", "G00 Z20.", "M30", "%"});
    ASSERT_EQ(loadResult, 1);
    program.teeth = 2;
    program.spindle = 10000;
    // 10 mm3 per mm at 1 mm deep asks for 1100 mm/min, held to the programmed 1000.
    program.targetVolume = 0.55;
    program.calc.optFeedMode = 1;
    program.calc.optFeedMax = -1;
    program.calc.optFeedMin = 100;
    program.calc.optFeedZero.value = 0;
    program.calc.rapidFCam = 0;
    program.calc.appFCam = 0;
    program.calc.aircutMode = 0;
    program.calc.autoClearMode = 0;
    program.calc.addApproach = 0;
    std::array<float, 6> ones{1, 1, 1, 1, 1, 1};
    SetFeedFactors(program, ones);
    oenv.feeds.feedAcc = 100;  // the feed may double from one piece to the next
    oenv.createCsv = 1;
    KvZmap2 work;
    Stock(work);
    ASSERT_EQ(Simulate(program, work), 0);
    const double removed = Removed(program);

    const std::string written = folder.File("p1-OPT.nc");
    std::string loadedPath;
    oenv.loadOptimized = [&](const std::string& path) -> const KvNCData* {
        loadedPath = path;
        return nullptr;
    };
    EXPECT_EQ(OptimizeProgram(program, report.get(), 0, program.startPoint, oenv, nullptr, false),
              kOptimizeWritten);
    EXPECT_EQ(loadedPath, written);
    EXPECT_TRUE(vq::FileExists(folder.File("p1-OPT.csv")));

    auto feedsOf = [&](std::string_view text) {
        std::vector<int> feeds;
        for (const KvNCBlock& b : program.UsedBlocks()) {
            if (!b.text || text != b.text) continue;
            for (int k = 0; k < b.PieceCount(); ++k) feeds.push_back(b.GetSegment(k).optFeed);
        }
        return feeds;
    };
    // Past the entry, where the cutter meets the plunge's hole, the shallow part runs at 1000.
    const std::vector<int> shallow = feedsOf("X45. F1000");
    ASSERT_FALSE(shallow.empty());
    EXPECT_EQ(shallow.back(), 1000);
    const std::vector<int> deep = feedsOf("X70. F1000");
    ASSERT_FALSE(deep.empty());
    // 20 mm3 per mm: 550 mm/min, within what the cells' edges make of it.
    EXPECT_NEAR(deep.back(), 550, 30);

    KvNCData& again = NewProgram(0);
    ASSERT_EQ(LoadProgram(again, env, written, 0, -1, 10, 0), 1);
    EXPECT_NE(nctest::Dump(again).find("70 30 8"), std::string::npos);
    KvZmap2 fresh;
    Stock(fresh);
    ASSERT_EQ(Simulate(again, fresh), 0);
    EXPECT_NEAR(Removed(again), removed, 1e-3 * removed);
    EXPECT_NE(Report().find("最適化 NC : " + written), std::string::npos);
}

// A program that cuts nothing is written only when air programs are to be optimised and the
// clearance is raised automatically; otherwise its old optimised file goes.
TEST_F(OptimizeTest, ProgramThatCutsNothingIsWrittenOnlyWhenAskedFor) {
    struct Case {
        int autoClear, aircutNc, result;
        bool written;
    } cases[] = {{1, 1, kOptimizeWrittenNote, true},
                 {0, 1, kOptimizeFailed, false},
                 {1, 0, kOptimizeFailed, false}};
    for (const Case& c : cases) {
        KvNCData& program = Load({"G90 G00 X0. Y0. Z50.", "G01 X10. F1000", "M30"});
        program.flags.allAir = 1;
        program.calc.optFeedMode = 1;
        program.calc.autoClearMode = c.autoClear;
        oenv.aircutNc = c.aircutNc;
        const std::string path = MakeOutputName(program, kOutputOptimized, oenv.naming, nullptr);
        ASSERT_TRUE(vq::WriteFileAtomically(path, "old"));
        bool cleared = false;
        oenv.clearOptimized = [&] { cleared = true; };
        EXPECT_EQ(
            OptimizeProgram(program, report.get(), 0, program.startPoint, oenv, nullptr, false),
            c.result);
        EXPECT_EQ(vq::FileExists(path), c.written);
        EXPECT_EQ(cleared, !c.written);
    }
    const std::string text = Report();
    EXPECT_NE(text.find("切削しない NC です。"), std::string::npos);
    EXPECT_NE(text.find("切削しない NC ですので、最適化できません。"), std::string::npos);
    EXPECT_NE(text.find("「エアカットのNCを最適化する」を On にしてください。"), std::string::npos);
}

// With BLOCK-FEED a piece slows down the one before it in its block, not the one after it; the
// feeds are the ones a run kept, so nothing else changes them.
TEST_F(OptimizeTest, BlockFeedSlowsThePieceBeforeASlowerOne) {
    settings.calcDefaults.g01DivideMode = 0;
    settings.calcDefaults.g01Divide = 10;
    KvNCData& program = Load({"G90 G00 X0. Y0. Z50.", "G01 X30. F1000", "M30"});
    program.calc.optFeedMode = 0;
    program.calc.autoClearMode = 0;
    program.calc.aircutMode = 0;
    KvNCBlock& block = program.blocks[1];
    ASSERT_EQ(block.PieceCount(), 3);
    const int feeds[] = {900, 600, 800};
    for (int k = 0; k < 3; ++k) block.GetSegment(k).optFeed = feeds[k];
    oenv.feeds.blockFeed = 1;
    EXPECT_EQ(OptimizeProgram(program, report.get(), 0, program.startPoint, oenv, nullptr, true),
              kOptimizeUnchanged);
    EXPECT_EQ(block.GetSegment(0).optFeed, 600);
    EXPECT_EQ(block.GetSegment(1).optFeed, 600);
    EXPECT_EQ(block.GetSegment(2).optFeed, 800);
}

TEST_F(OptimizeTest, NothingToRewriteCopiesTheProgramWhenAllAreWanted) {
    for (int all : {0, 1}) {
        KvNCData& program = Load({"G90 G00 X0. Y0. Z50.", "G01 X10. F1000", "M30"});
        program.calc.optFeedMode = 0;
        program.calc.autoClearMode = 0;
        program.calc.aircutMode = 0;
        oenv.optNcAll = all;
        EXPECT_EQ(
            OptimizeProgram(program, report.get(), 0, program.startPoint, oenv, nullptr, false),
            kOptimizeUnchanged);
        const std::string copy = MakeOutputName(program, kOutputOptimized, oenv.naming, nullptr);
        EXPECT_EQ(vq::ReadWholeFile(copy),
                  all ? vq::ReadWholeFile(program.FilePath()) : std::optional<std::string>{});
    }
}

}  // namespace
