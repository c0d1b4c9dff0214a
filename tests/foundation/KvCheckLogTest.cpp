/*
 * Checks the check log from opening to the written bytes. A write or trace does nothing until
 * OpenCheckLog has succeeded; from then on the log's own writers and vq::Trace share one file,
 * which the tests read back while it is still open.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/KvCheckLog.h"
#include "platform/FileIo.h"
#include "platform/TraceSink.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

TEST(KvCheckLog, WritesStampedLinesFlushedAtOnceAndNeverPumps) {
    vqtest::TestContext context;
    int pumps = 0;
    context.Context().SetPump([&] { ++pumps; });
    vqtest::TempFolder dir;

    WriteCheckLog("before open\n", true);  // no trace yet: nothing happens
    ASSERT_TRUE(OpenCheckLog(context.Context(), true, dir.Path()));
    WriteCheckLog("Param,", true);
    WriteCheckLog("設定", false);
    // The value brings its own leading blank but no stamp and no line end, so the next write has
    // to close the line.
    WriteCheckValue(255);
    WriteCheckLog("\n", false);

    // Read while the trace is still open: every write has reached the file.
    EXPECT_EQ(vq::ReadWholeFile(dir.File("Varnquil-Check.csv")),
              "2026/12/13-09:05:07,Param,\x90\xDD\x92\xE8 255(0xFF)\r\n");
    EXPECT_EQ(pumps, 0);
    // Only this explicit call runs the pump, which shows that the pump was installed and the zero
    // above means something.
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(pumps, 1);
}

TEST(KvCheckLog, OffOpensNothingAndAnUnwritableFolderIsReported) {
    vqtest::TestContext context;
    vqtest::TempFolder dir;
    EXPECT_TRUE(OpenCheckLog(context.Context(), false, dir.Path()));
    EXPECT_FALSE(vq::FileExists(dir.File("Varnquil-Check.csv")));

    const std::string missing = dir.File("gone");
    // The message must be expected before the open, because the failing call shows it before it
    // returns false.
    context.Messages().Expect(
        "チェックモードが使用できません\n[ " + missing + "/Varnquil-Check.csv ]", vq::IdOk);
    EXPECT_FALSE(OpenCheckLog(context.Context(), true, missing));
    WriteCheckLog("x", true);  // still no trace
}

TEST(KvCheckLog, TheOpenTraceTakesTheLinesOfTheLowerLayers) {
    vqtest::TestContext context;
    vqtest::TempFolder dir;
    vq::Trace("KvPolFile::ReallocTable 1 (65536 Polygon)\n");  // no trace: dropped
    ASSERT_TRUE(OpenCheckLog(context.Context(), true, dir.Path()));
    // The caller passes no stamp flag, yet the line is stamped like a stamped write.
    vq::Trace("KvPolFile::ReallocTable 2 (131072 Polygon)\n");
    EXPECT_EQ(vq::ReadWholeFile(dir.File("Varnquil-Check.csv")),
              "2026/12/13-09:05:07,KvPolFile::ReallocTable 2 (131072 Polygon)\r\n");
}

}  // namespace
