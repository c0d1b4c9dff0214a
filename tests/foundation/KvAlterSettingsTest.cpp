/*
 * Covers the ALTER block of a settings file: its exact bytes, reading it back over existing
 * settings, and copying between objects. The file name zmpFile is the exception throughout: it is
 * not stored in the block, and Copy takes it only on request.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/KvAlterSettings.h"
#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "platform/FileIo.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

// Takes the start values by copy and reads each ALTER block over them. Read consumes the block up
// to its end line; whatever follows comes back to this loop and is ignored.
KvAlterSettings ReadBlock(const std::string& text, KvAlterSettings start = {}) {
    KvTextReader in;
    in.OpenBytes(text);
    std::string line;
    while (in.Next(line)) {
        if (IsSegmentStart(line, "ALTER")) {
            EXPECT_EQ(start.Read(in), 1);
        }
    }
    return start;
}

TEST(KvAlterSettings, TheBlockIsWrittenInGoldenBytesAndReadsBack) {
    vqtest::TestContext ctx;
    vqtest::TempFolder dir;
    KvAlterSettings written;
    written.view = 1;
    written.side = 1;
    written.last = 0;
    written.color = 10;
    written.tol = 0.0004;
    written.burrErase = 1;
    written.burrColor = 2;
    written.zmpFile = "/data/裏面.zmp";  // not part of the block
    {
        // The inner scope ends the writer's life before the file is read back.
        KvTextFile out(dir.File("alter.txt"), KvTextFile::kCreate);
        EXPECT_EQ(written.Write(out), 1);
        ASSERT_TRUE(out.Close());
    }
    const std::string bytes = vq::ReadWholeFile(dir.File("alter.txt")).value_or("");
    EXPECT_EQ(bytes,
              "SEGMENT ALTER\r\nALTER-VIEW = 1\r\nALTER-SIDE = 1\r\nALTER-LAST = 0\r\n"
              "ALTER-COLOR = 10\r\nALTER-TOL = 4.000000e-04\r\nBURR-ERASE = 1\r\n"
              "BURR-COLOR = 2\r\nSEGMENT END\r\n");

    KvAlterSettings read = ReadBlock(bytes);
    EXPECT_EQ(read.zmpFile, "");
    // Filled in by hand so that one comparison can cover all the other fields.
    read.zmpFile = written.zmpFile;
    EXPECT_EQ(read, written);
}

TEST(KvAlterSettings, ReadingChangesOnlyWhatTheBlockHoldsWell) {
    KvAlterSettings start;
    start.view = 1;
    start.zmpFile = "keep.zmp";
    // Only two lines take effect. "abc" is no number, ALTER-ZMP is not a key of the block, and
    // ALTER-LAST stands after its end, so those fields keep their start values.
    const KvAlterSettings read = ReadBlock(
        "SEGMENT ALTER\r\n# note\r\nALTER-COLOR = 3\r\nALTER-TOL = abc\r\nALTER-ZMP = x.zmp\r\n"
        "BURR-COLOR = 4.5\r\nSEGMENT END\r\nALTER-LAST = 0\r\n",
        start);
    KvAlterSettings expected = start;
    expected.color = 3;
    expected.burrColor = 4;  // "%d" takes the integer part
    EXPECT_EQ(read, expected);
    // The end of the file ends a block without "SEGMENT END".
    EXPECT_EQ(ReadBlock("SEGMENT ALTER\nALTER-SIDE = 1").side, 1);
}

TEST(KvAlterSettings, CopyTakesTheFileNameOnlyWhenAsked) {
    KvAlterSettings source;
    source.color = 9;
    source.tol = 0.1;
    source.zmpFile = "source.zmp";
    KvAlterSettings target;
    target.zmpFile = "target.zmp";
    target.Copy(source, false);
    EXPECT_EQ(target.color, 9);
    EXPECT_EQ(target.tol, 0.1);
    EXPECT_EQ(target.zmpFile, "target.zmp");
    target.Copy(source, true);
    EXPECT_EQ(target, source);
}

}  // namespace
