// The run summary read back from a report, load reports and saved work maps written here.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/KvZmap2.h"
#include "platform/FileIo.h"
#include "shell/VarnquilRunSummary.h"
#include "tests/support/TempFolder.h"

namespace {

class VarnquilRunSummaryTest : public testing::Test {
protected:
    void Write(const std::string& name, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        ASSERT_TRUE(vq::WriteFileAtomically(folder.File(name), text));
    }
    // A 10 x 10 mm block of 1 mm cells, 10 mm high, with `cut` cells lowered by 1 mm.
    void WriteWork(const std::string& name, int cut) {
        KvZmap2 map;
        ASSERT_EQ(map.CreateBox(ZmapCode::kStock, 10, 10, 10, 1, 0, 0, 0, 0), 1);
        for (int i = 0; i < cut; ++i) map.Heights()[static_cast<std::size_t>(i)] -= 1;
        ASSERT_EQ(map.Save(folder.File(name)), 1);
    }
    VarnquilRunFiles Files() {
        VarnquilRunFiles files;
        files.project = folder.File("job.prb");
        files.report = folder.File("job-OPT.csv");
        files.errorReport = folder.File("job.lst");
        files.work = folder.File("work.zmp");
        files.loadReports = {folder.File("a.nc.csv"), folder.File("b.nc.csv"),
                             folder.File("c.nc.csv")};
        return files;
    }

    vqtest::TempFolder folder;
};

TEST_F(VarnquilRunSummaryTest, StepsTakeTheirMovesVolumesTimesAndErrors) {
    Write("job-OPT.csv",
          {"PRJ-FILE,job.prb", "==== PARAM DATA ====", "MAX-PROC,100",
           "==== PROCESS DATA ====", "NC-COUNT,3", "NC-NAME,a.nc,b.nc,c.nc", "TOOLNAME,D10, ,D6",
           "G00-TIME,0.5,0.1,0.25", "G01-TIME,1.0,0.2,2.0", "ERROR-BLOCK,0,0,4",
           "==== OPT NC ====", "OPT-NC-FILE,/w/a-OPT.nc, ,/w/c-OPT.nc", "OPT-G00-TIME,0.5,0,0.25",
           "OPT-G01-TIME,0.5,0,1.25"});
    Write("a.nc.csv", {"積算時間(sec),積算距離(mm)", "1,2", "3,4", "5,6"});
    Write("c.nc.csv", {"積算時間(sec),積算距離(mm)"});
    WriteWork("work.zmp", 0);
    WriteWork("work-01.zmp", 30);
    // Step 2, a sub-program cut by its caller, saved no work; step 3 cut 20 cells more.
    WriteWork("work-03.zmp", 50);

    std::string error;
    const auto summary = ReadRunSummary(Files(), error);
    ASSERT_TRUE(summary) << error;
    ASSERT_EQ(summary->steps.size(), 3u);
    const VarnquilRunStep& a = summary->steps[0];
    EXPECT_EQ(a.program, "a.nc");
    EXPECT_EQ(a.tool, "D10");
    EXPECT_EQ(a.moves, 3);
    EXPECT_DOUBLE_EQ(a.removed.value_or(-1), 30.0);
    EXPECT_DOUBLE_EQ(a.minutesBefore, 1.5);
    EXPECT_DOUBLE_EQ(a.minutesAfter.value_or(-1), 1.0);

    const VarnquilRunStep& b = summary->steps[1];
    EXPECT_EQ(b.tool, "");
    EXPECT_EQ(b.optimized, "");
    EXPECT_FALSE(b.moves);
    EXPECT_FALSE(b.removed);
    EXPECT_FALSE(b.minutesAfter);

    const VarnquilRunStep& c = summary->steps[2];
    EXPECT_EQ(c.moves, 0);
    EXPECT_DOUBLE_EQ(c.removed.value_or(-1), 20.0);
    EXPECT_EQ(c.errorBlocks, 4);
    EXPECT_DOUBLE_EQ(summary->totalRemoved.value_or(-1), 50.0);

    const std::string text = FormatRunSummary(*summary);
    EXPECT_NE(text.find("   1  a.nc               D10              3          30.0      1:30      "
                        "1:00       0\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("   2  b.nc                                -             -      0:18       "
                        "  -       0\n"),
              std::string::npos)
        << text;
    // The totals take a step without an optimised program at its own time.
    EXPECT_NE(text.find(" all                                                 50.0      4:03      "
                        "2:48       4\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  /w/c-OPT.nc\n"), std::string::npos);
    EXPECT_NE(text.find("Error report:   " + folder.File("job.lst")), std::string::npos);
}

TEST_F(VarnquilRunSummaryTest, AMissingOrEmptyReportIsRefusedWithItsPath) {
    std::string error;
    EXPECT_FALSE(ReadRunSummary(Files(), error));
    EXPECT_NE(error.find(folder.File("job-OPT.csv")), std::string::npos) << error;

    Write("job-OPT.csv", {"PRJ-FILE,job.prb", "NC-NAME,a.nc"});
    EXPECT_FALSE(ReadRunSummary(Files(), error));
    EXPECT_NE(error.find("holds no steps"), std::string::npos) << error;
}

TEST_F(VarnquilRunSummaryTest, WithoutSavedWorkThereIsNoVolume) {
    Write("job-OPT.csv", {"NC-COUNT,1", "NC-NAME,a.nc", "TOOLNAME,D10"});
    WriteWork("work.zmp", 0);
    std::string error;
    const auto summary = ReadRunSummary(Files(), error);
    ASSERT_TRUE(summary) << error;
    EXPECT_FALSE(summary->steps[0].removed);
    EXPECT_FALSE(summary->totalRemoved);
}

}  // namespace
