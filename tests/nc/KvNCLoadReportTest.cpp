#include <gtest/gtest.h>

#include <string>

#include "nc/program/KvNCData.h"
#include "nc/reports/KvNCReports.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "tests/nc/NcTestSupport.h"

namespace {

class KvNCLoadReportTest : public nctest::NcFixture {
protected:
    // Appends a block whose own piece ends at x on the X axis.
    KvNCBlock& Add(KvNCData& p, const char* text, int motion, double x, double length, int feed,
                   int optFeed, float calcVolume) {
        p.ReserveBlocks(p.blockCount + 1);
        KvNCBlock& block = p.blocks[static_cast<std::size_t>(p.blockCount++)];
        block = KvNCBlock{};
        block.text = text;
        if (motion < 0) return block;  // a line without a move
        block.SetMove(motion, QuantizePoint({x, 0, 0}), length, feed);
        block.optFeed = optFeed;
        block.calcVolume = calcVolume;
        return block;
    }
    static void Piece(KvNCBlock& block, int i, double x, double length, int feed, int optFeed,
                      float calcVolume) {
        block.SetSegment(i, kMotionLinear, QuantizePoint({x, 0, 0}), length, feed);
        block.GetSegment(i).optFeed = optFeed;
        block.GetSegment(i).calcVolume = calcVolume;
    }

    std::string ReadBytes(const std::string& path) {
        const vq::LimitedRead read = vq::ReadFileUpTo(path, 1 << 20);
        return read.bytes;
    }
};

// Rapid pieces run at the machine's rapid feed; a program without S or teeth is taken at 3000
// and two teeth; a zero-length piece divides as 1 mm but adds nothing to the distance; kept air
// (negative volume) shows its size; lines without a move keep the numbering. The header names
// every field, the piece's end point included.
TEST_F(KvNCLoadReportTest, WritesGoldenReport) {
    KvNCData& p = NewProgram(0);
    Add(p, "G00 X10.", kMotionRapid, 10, 10, 0, 0, 0);
    KvNCBlock& split = Add(p, "G01 X20. F1000 (荒,取り)", kMotionLinear, 20, 5, 1000, 2000, -0.6f);
    Piece(split, 0, 15, 5, 1000, 800, 1.0f);
    Piece(split, 1, 15, 0, 1000, 1000, 0.0f);
    Add(p, "(END)", -1, 0, 0, 0, 0, 0);
    Add(p, "G01 X25. F500", kMotionLinear, 25, 5, 500, 600, 0.5f);
    const std::string path = folder.File("load.csv");
    ASSERT_EQ(WriteCsvReport(p, path, 10000), 1);

    const std::string expected =
        "積算時間(sec),積算距離(mm),1刃切削体積(mm3),最適化体積(mm3),送り速度,最適化速度,行番号,"
        "NC\r\n"
        "0.060,10.000,0.000000,0.000000,10000,10000,1,G00 X10.,(10.0000 0.0000 0.0000)\r\n"
        "0.360,15.000,0.033333,0.026667,1000,800,2,G01 X20. F1000 (荒,取り),"
        "(15.0000 0.0000 0.0000)\r\n"
        "0.360,15.000,0.000000,0.000000,1000,1000,,,(15.0000 0.0000 0.0000)\r\n"
        "0.660,20.000,0.020000,0.040000,1000,2000,,,(20.0000 0.0000 0.0000)\r\n"
        "1.260,25.000,0.008333,0.010000,500,600,4,G01 X25. F500,(25.0000 0.0000 0.0000)\r\n";
    EXPECT_EQ(ReadBytes(path), *vq::Utf8ToCp932(expected));
}

// One piece's line, its figures worked out from the program's spindle and teeth:
// - a feed move: 1000 / 10000 / 4 = 0.025 mm a tooth, 0.1 mm3 a mm: 0.0025;
// - the feed part of a rapid the run split, programmed as a rapid: its time and its volume a
//   tooth are at the rapid feed (3 mm at 10000 mm/min: 0.018 s; 0.3 mm3 over 3 mm at
//   10000 / 10000 / 2 = 0.5 mm a tooth: 0.05 mm3), not at the modal F of 1000 it carries; its
//   optimised figure is at the approach feed of 300 (0.05 / 10000 x 300 = 0.0015).
TEST_F(KvNCLoadReportTest, APiecesLineFollowsTheProgramsSpindleTeethAndFeeds) {
    struct Case {
        int spindle, teeth;
        const char* text;
        int motion;
        double length;
        int feed, optFeed;
        float volume;
        const char* line;
    } cases[] = {
        {10000, 4, "G01 X2. F1000", kMotionLinear, 2, 1000, 1000, 0.2f,
         "\r\n0.120,2.000,0.002500,0.002500,1000,1000,1,G01 X2. F1000,"},
        {10000, 2, "G00 Z2.", kMotionRetreat, 3, 1000, 300, 0.3f,
         "\r\n0.018,3.000,0.050000,0.001500,10000,300,1,G00 Z2.,"},
    };
    for (const Case& c : cases) {
        KvNCData& p = NewProgram(0);
        p.spindle = c.spindle;
        p.teeth = c.teeth;
        Add(p, c.text, c.motion, 2, c.length, c.feed, c.optFeed, c.volume);
        const std::string path = folder.File("load.csv");
        ASSERT_EQ(WriteCsvReport(p, path, 10000), 1);
        EXPECT_NE(ReadBytes(path).find(c.line), std::string::npos) << ReadBytes(path);
    }
}

TEST_F(KvNCLoadReportTest, FailsWhenTheFileCannotBeWritten) {
    KvNCData& p = NewProgram(0);
    Add(p, "G01 X2. F1000", kMotionLinear, 2, 2, 1000, 1000, 0.2f);
    EXPECT_EQ(WriteCsvReport(p, folder.File("missing/load.csv"), 10000), -2);
}

}  // namespace
