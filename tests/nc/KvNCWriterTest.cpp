#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KvMachineGeneral.h"
#include "foundation/KvTextFile.h"
#include "nc/optimise/KvNCOutput.h"
#include "nc/optimise/KvNCWrite.h"
#include "nc/reports/KvErrorFile.h"
#include "tests/nc/NcTestSupport.h"

namespace {

const std::string kNCWriterDataDir = VARNQUIL_TEST_DATA_DIR;

std::int32_t HeightBits(float mm) {
    return std::bit_cast<std::int32_t>(mm);
}

class WriterTest : public nctest::NcFixture {
protected:
    WriterTest() {
        KvErrorReportSettings reportSettings;
        reportSettings.html = 0;
        report = KvErrorFile::Open(folder.File("report.txt"), reportSettings, {});
    }

    // The program's block whose line is the text.
    static KvNCBlock& Block(KvNCData& program, std::string_view text) {
        for (KvNCBlock& b : program.UsedBlocks()) {
            if (b.text && text == b.text) return b;
        }
        ADD_FAILURE() << "no line " << text;
        return program.blocks[0];
    }

    // The step's calculation settings of every writer test: no rapid feed for the CAM, G01
    // routes below 5 mm, approaches 1 mm long at F300.
    static void AirCutSettings(KvNCData& program) {
        program.calc.rapidFCam = 0;
        program.calc.aircutG01Clear = 5;
        program.calc.aircutAppLen.value = 1;
        program.calc.aircutAppFeed.value = 300;
    }

    // Writes the program and compares the file with the golden one byte for byte.
    void ExpectGolden(KvNCData& program, const std::string& golden) {
        const std::string path = folder.File(golden);
        ASSERT_EQ(WriteOptimized(program, path, write, report.get(), program.startPoint, &routes),
                  1);
        EXPECT_EQ(vq::ReadWholeFile(path).value_or("<missing>"),
                  vq::ReadWholeFile(kNCWriterDataDir + "/" + golden).value_or("<no golden>"));
    }

    std::string Report() {
        report->Finish();
        return vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(folder.File("report.txt")).value_or(""));
    }

    KvNCWriteSettings write;
    std::unique_ptr<KvErrorFile> report;
    std::vector<KvNCRoute> routes;
};

// A 60 mm cut split into four pieces with the feeds 800, 800, 1200, 1200 gives two lines; a
// line without F keeps the feed last written unless its own optimised feed differs.
TEST_F(WriterTest, FeedsAreWrittenOnlyWhereTheyChange) {
    KvNCData& program =
        Load({"%", "O0001", "G90 G00 X0. Y0. Z5.", "G01 Z-1. F500", "G01 X60. F1000", "X70.",
              "Y10.", "X80. F1000", "G00 Z5.", "M30", "%"});
    ASSERT_EQ(loadResult, 1);
    KvNCBlock& cut = Block(program, "G01 X60. F1000");
    cut.ReserveSegments(3);
    const int feeds[] = {800, 800, 1200, 1200};
    for (int k = 0; k < 3; ++k) {
        cut.SetSegment(k, kMotionLinear, QuantizePoint({15.0 * (k + 1), 0, -1}), 15, 1000);
    }
    for (int k = 0; k < 4; ++k) cut.GetSegment(k).optFeed = feeds[k];
    Block(program, "X70.").optFeed = 1200;
    Block(program, "Y10.").optFeed = 1000;

    ExpectGolden(program, "writer-feeds.nc");
    nctest::ExpectSameEnds(env, program, folder.File("writer-feeds.nc"));
}

// The air between two cuts: the first cut's line, a retract to the interval's height, the
// traverse and the plunge to the last deleted piece's end; the deleted line's G code is listed,
// and its coolant word stays on a line of its own at its place.
TEST_F(WriterTest, AirCutIsReplacedByARoute) {
    KvNCData& program = Load({"G90 G00 X0. Y0. Z5.", "G01 Z-1. F500", "G01 X20. F1000",
                              "G01 X40. M08", "G01 X60.", "G01 X80.", "G00 Z5.", "M30"});
    ASSERT_EQ(loadResult, 1);
    AirCutSettings(program);
    program.calc.aircutMode = 1;
    Block(program, "G01 X20. F1000").AddNote(kNoteAirCutStart, 0, HeightBits(2.0f), 0);
    KvNCBlock& end = Block(program, "G01 X60.");
    end.AddNote(kNoteAirCutEnd, 0, HeightBits(2.0f), 0);
    end.errorFlags = 0x200;

    ExpectGolden(program, "writer-aircut.nc");
    nctest::ExpectSameEnds(env, program, folder.File("writer-aircut.nc"), {3});
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0].start, (std::array<float, 3>{20, 0, 2}));
    EXPECT_EQ(routes[0].end, (std::array<float, 3>{60, 0, -1}));
    const std::string text = Report();
    EXPECT_NE(text.find("エアカット削除による消去 G コード : 01 "), std::string::npos);
    EXPECT_EQ(text.find("消去 M コード"), std::string::npos);
}

// The feed move that ends a route follows its rapids, so it carries its F even when that is the
// feed written last; the cut after it carries its own only when it differs.
TEST_F(WriterTest, ARouteRepeatsItsFeedAfterItsRapids) {
    struct Case {
        int approachFeed;
        const char* route;
    } cases[] = {
        {300, "G00Z2.\r\nX60.Y0.\r\nZ0.\r\nG01Z-1.F300\r\nG01X60.F1000\r\n"},
        {1000, "G00Z2.\r\nX60.Y0.\r\nZ0.\r\nG01Z-1.F1000\r\nG01X60.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.approachFeed);
        KvNCData& program = Load({"G90 G00 X0. Y0. Z5.", "G01 Z-1. F500", "G01 X20. F1000",
                                  "G01 X40.", "G01 X60.", "G01 X80.", "G00 Z5.", "M30"});
        AirCutSettings(program);
        program.calc.aircutMode = 1;
        program.calc.aircutAppFeed.value = c.approachFeed;
        Block(program, "G01 X20. F1000").AddNote(kNoteAirCutStart, 0, HeightBits(2.0f), 0);
        Block(program, "G01 X60.").AddNote(kNoteAirCutEnd, 0, HeightBits(2.0f), 0);
        const std::string path = folder.File("route.nc");
        ASSERT_EQ(WriteOptimized(program, path, write, nullptr, program.startPoint, nullptr), 1);
        EXPECT_NE(vq::ReadWholeFile(path).value_or("").find(std::string("X20.F1000\r\n") + c.route),
                  std::string::npos)
            << vq::ReadWholeFile(path).value_or("");
    }
}

// Without AIRCUT-MODE the notes are not read: every line is written.
TEST_F(WriterTest, AirCutNotesNeedTheMode) {
    KvNCData& program = Load({"G90 G00 X0. Y0. Z5.", "G01 Z-1. F500", "G01 X20. F1000", "G01 X40.",
                              "G01 X60.", "G00 Z5."});
    Block(program, "G01 X20. F1000").AddNote(kNoteAirCutStart, 0, HeightBits(2.0f), 0);
    Block(program, "G01 X60.").AddNote(kNoteAirCutEnd, 0, HeightBits(2.0f), 0);
    ASSERT_EQ(
        WriteOptimized(program, folder.File("out.nc"), write, nullptr, program.startPoint, nullptr),
        1);
    nctest::ExpectSameEnds(env, program, folder.File("out.nc"));
    EXPECT_EQ(vq::ReadWholeFile(folder.File("out.nc")).value_or("").find("Z2."), std::string::npos);
}

// Retract, traverse and plunge of a raised clearance: the first two at the new height.
TEST_F(WriterTest, ClearanceIsRaised) {
    KvNCData& program = Load({"G90 G00 X0. Y0. Z5.", "G01 Z-1. F500", "G01 X20. F1000", "G00 Z2.",
                              "G00 X60.", "G00 Z0.", "G01 Z-1. F500", "G01 X80. F1000", "G00 Z5."});
    ASSERT_EQ(loadResult, 1);
    AirCutSettings(program);
    program.calc.autoClearMode = 1;
    Block(program, "G00 Z2.").AddNote(kNoteClearance, 10000, 1, 0);
    KvNCBlock& traverse = Block(program, "G00 X60.");
    traverse.AddNote(kNoteClearance, 10000, 32, 0);
    traverse.errorFlags = 0x1000;
    Block(program, "G00 Z0.").AddNote(kNoteClearance, 10000, 13, 0);

    ExpectGolden(program, "writer-clearance.nc");
    nctest::ExpectSameEnds(env, program, folder.File("writer-clearance.nc"), {3, 4});
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0].end, (std::array<float, 3>{60, 0, 10}));
    EXPECT_FLOAT_EQ(Block(program, "G00 Z0.").OutLength(), 10.0f);
    EXPECT_NE(Report().find("-> クリアランスを上昇させました。"), std::string::npos);
}

// A cut three layers deep is written three times from the top, returning over its start
// between the passes.
TEST_F(WriterTest, DeepCutGetsAddedPasses) {
    KvNCData& program =
        Load({"G90 G00 X0. Y0. Z5.", "G01 Z-3. F500", "G01 X40. F1000", "G00 Z5.", "M30"});
    ASSERT_EQ(loadResult, 1);
    AirCutSettings(program);
    program.calc.addCut.value = 1;
    write.returnHeight = 10;
    Block(program, "G01 X40. F1000").layerCount = 2;

    ExpectGolden(program, "writer-addpath.nc");
    nctest::ExpectSameEnds(env, program, folder.File("writer-addpath.nc"));

    // An unusable return height leaves the output that was there before.
    write.returnHeight = 200000;
    const std::string path = folder.File("refused.nc");
    ASSERT_TRUE(vq::WriteFileAtomically(path, "OLD\r\n"));
    EXPECT_EQ(WriteOptimized(program, path, write, nullptr, program.startPoint, nullptr), -3);
    EXPECT_EQ(vq::ReadWholeFile(path), "OLD\r\n");
}

// A line whose word table is full cannot take the F word it needs: it is written as it stands
// and the report says so.
TEST_F(WriterTest, FullWordTableKeepsTheLine) {
    std::string crowded = "G01 X10.";
    for (int i = 0; i < 30; ++i) crowded += " B0";
    KvNCData& program = Load({"G90 G00 X0. Y0. Z0.", crowded, "G00 Z5."});
    ASSERT_EQ(loadResult, 1);
    Block(program, crowded.c_str()).optFeed = 800;
    const std::string path = folder.File("full.nc");
    ASSERT_EQ(WriteOptimized(program, path, write, report.get(), program.startPoint, nullptr), 1);
    EXPECT_EQ(vq::ReadWholeFile(path), "G90G00X0.Y0.Z0.\r\n" + crowded + "\r\nG00Z5.\r\n");
    EXPECT_NE(Report().find("ワード数が上限を超えるため"), std::string::npos);
}

TEST_F(WriterTest, OutputThatCannotBeCreatedIsRefused) {
    KvNCData& program = Load({"G90 G00 X0. Y0. Z5.", "G01 X10. F100"});
    EXPECT_EQ(WriteOptimized(program, folder.File("no/such/folder/out.nc"), write, nullptr,
                             program.startPoint, nullptr),
              -2);
}

// A rapid that plunged into material runs at rapid to above it and at its feed from there;
// spindle speeds follow the step's.
TEST_F(WriterTest, SplitRapidAndSpindleSpeed) {
    KvNCData& program = Load({"G90 G00 X0. Y0. Z5.", "S1000 M03", "G00 Z-2.", "G01 X10. F500"});
    ASSERT_EQ(loadResult, 1);
    KvNCBlock& plunge = Block(program, "G00 Z-2.");
    plunge.ReserveSegments(1);
    plunge.SetSegment(0, kMotionRapid, QuantizePoint({0, 0, 1}), 4, 0);
    plunge.GetSegment(0).optFeed = -1;
    plunge.motion = kMotionRetreat;
    plunge.optFeed = 300;
    Block(program, "S1000 M03").AddNote(kNoteToolWord, -1, 0, 1500);
    write.spinSet = 1;
    write.spinData = 1;
    const std::string path = folder.File("split.nc");
    ASSERT_EQ(WriteOptimized(program, path, write, nullptr, program.startPoint, nullptr), 1);
    EXPECT_EQ(vq::ReadWholeFile(path),
              "G90G00X0.Y0.Z5.\r\nS1500M03\r\nG00Z1.\r\nG01Z-2.F300\r\nG01X10.F500\r\n");
    nctest::ExpectSameEnds(env, program, path);
}

// A drilling cycle's R level follows the material top the simulation recorded; G98 turns G99
// on all but the last cycle block, and after the G80, a block of its own, the tool rises and
// returns over the origin.
TEST_F(WriterTest, CycleLevelsAreRewritten) {
    KvNCData& program =
        Load({"G90 G00 X0. Y0. Z50.", "G98 G81 X10. Y10. Z-5. R2. F200", "G98 X20.", "G80", "M30"});
    ASSERT_EQ(loadResult, 1);
    program.displayOrigin = QuantizePoint({0, 0, 50});
    program.calc.cycleMode = 1;
    program.calc.cycleRefz = 0;
    program.calc.cycleRChg = 1;
    program.calc.cycleRVal.SetValue(0, std::string_view("$P+3"));
    for (KvNCBlock& b : program.UsedBlocks()) {
        if (b.moveClass == KvNCBlock::kClassCycle) b.SetTopHeight(0);
    }
    const std::string path = folder.File("writer-cycle.nc");
    ASSERT_EQ(WriteCycleRewrite(program, path, write, {}, report.get()), 1);
    EXPECT_EQ(vq::ReadWholeFile(path), vq::ReadWholeFile(kNCWriterDataDir + "/writer-cycle.nc"));
    // The cycles' return levels changed with G99 and R; their positions did not.
    nctest::ExpectSameEnds(env, program, path, {1, 2});

    program.calc.cycleRefz = 1;
    program.calc.cycleRefg = 81;
    EXPECT_EQ(WriteCycleRewrite(program, folder.File("none.nc"), write, {}, report.get()), 0);
    EXPECT_NE(Report().find("参照できる固定サイクルの工程がありません。"), std::string::npos);
}

TEST_F(WriterTest, AppendOutputCopiesTheOptimisedOrTheOwnProgram) {
    KvNCData& program = Load({"G90 G00 X0. Y0. Z5.", "G01 X10. F100 (100%)"});
    KvMachineGeneral general;
    general.saveSameNcf = 1;
    general.saveSameNcn = 0;
    general.saveNcName = "-OPT";
    KvOutputNaming naming;
    naming.machine = &general;
    const std::string optimised = MakeOutputName(program, kOutputOptimized, naming, nullptr);
    ASSERT_TRUE(vq::WriteFileAtomically(optimised, "OPT\r\n"));
    for (int mode : {0, 1}) {
        program.calc.optFeedMode = mode;
        const std::string joined = folder.File("joined" + std::to_string(mode) + ".nc");
        KvTextFile out(joined, KvTextFile::kCreate);
        EXPECT_EQ(AppendOutput(program, out, naming), 1);
        ASSERT_TRUE(out.Close());
        EXPECT_EQ(vq::ReadWholeFile(joined),
                  mode ? "OPT\r\n" : "G90 G00 X0. Y0. Z5.\r\nG01 X10. F100 (100%)\r\n");
    }
}

}  // namespace
