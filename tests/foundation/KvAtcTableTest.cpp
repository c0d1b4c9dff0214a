/*
 * Tests the table of tool pockets, each with a tool name, a D value and a changed mark, plus the
 * table-wide offsetRad. The tests cover resizing, the lookup of radius offsets, the ATC block as
 * text, and copying between a project's and a machine's table. Most tables come from TableOf,
 * whose distinct values make a mixed-up pocket visible. Reading a block fills existing pockets and
 * does not add any, so the count has to be set first.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "foundation/KvAtcTable.h"
#include "foundation/KvMachineSettings.h"
#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

// Lets GoogleTest print an entry in failure messages. It is found through the namespace of
// KvAtcEntry, so it must stay outside the unnamed namespace below.
void PrintTo(const KvAtcEntry& entry, std::ostream* os) {
    *os << '"' << entry.toolName << "\" D " << entry.dValue << " changed " << int(entry.changed);
}

namespace {

// Pocket i holds tool "T" plus i + 1 and D value i + 0.5, so a table of three has T1 to T3 with
// 0.5, 1.5 and 2.5.
KvAtcTable TableOf(int count) {
    KvAtcTable table;
    EXPECT_TRUE(table.SetCount(count));
    for (int i = 0; i < count; ++i) {
        table.GetEntry(i)->toolName = "T" + std::to_string(i + 1);
        table.GetEntry(i)->dValue = i + 0.5;
    }
    return table;
}

// Reads into the table as it stands: pockets the block does not mention keep their contents.
void ReadBlock(KvAtcTable& table, const std::string& cp932) {
    KvTextReader in;
    in.OpenBytes(cp932);
    std::string line;
    while (in.Next(line, true)) {
        if (IsSegmentStart(line, "ATC")) {
            EXPECT_EQ(table.ReadSegment(in), 1);
        }
    }
}

TEST(KvAtcTable, PocketsBeyondTheCountComeBackWhenItGrowsAgain) {
    KvAtcTable table = TableOf(5);
    EXPECT_TRUE(table.SetCount(2));
    EXPECT_EQ(table.GetCount(), 2);
    // Shrinking lowers only the count. The five pockets stay allocated, but GetEntry refuses
    // indexes from the count upwards.
    EXPECT_EQ(table.GetCapacity(), 5);
    EXPECT_EQ(table.GetEntry(2), nullptr);
    EXPECT_EQ(table.GetEntry(-1), nullptr);

    EXPECT_TRUE(table.SetCount(7));
    // Pocket 4 was hidden while the count was 2 and returns with its tool; pocket 6 is new and has
    // default values.
    EXPECT_EQ(table.GetEntry(4)->toolName, "T5");
    EXPECT_EQ(*table.GetEntry(6), KvAtcEntry{});

    // A count from a file can be anything: it never allocates without bound.
    for (int bad : {-1, KvAtcTable::kMaxCount + 1, 2000000000}) {
        EXPECT_FALSE(table.SetCount(bad)) << bad;
        // A refused count leaves both the count and the capacity as they were.
        EXPECT_EQ(table.GetCount(), 7);
        EXPECT_EQ(table.GetCapacity(), 7);
    }
}

TEST(KvAtcTable, RadiusOffsets) {
    KvAtcTable table = TableOf(3);
    struct Case {
        int offsetRad, index;
        double expected;
    } cases[] = {
        {0, 0, 0.5}, {0, 2, 2.5}, {0, 3, 0},  {0, -1, 0},  // -1: no D word and tool number 0
        {1, 0, 5},   {1, 99, 5},  {1, -1, 5},              // the radius for any index
    };
    for (const Case& c : cases) {
        table.offsetRad = c.offsetRad;
        // With offsetRad 0 the D value of the pocket is returned, and 0 for an index outside the
        // table. With 1 the table is not consulted: half of the diameter 10 gives 5.
        EXPECT_EQ(table.GetRadiusOffset(c.index, 10.0), c.expected)
            << "OFFSET-RAD " << c.offsetRad << " index " << c.index;
    }
}

TEST(KvAtcTable, TheBlockIsWrittenInGoldenBytesAndReadsBack) {
    vqtest::TestContext ctx;
    vqtest::TempFolder dir;
    KvAtcTable written = TableOf(2);
    written.GetEntry(1)->toolName = "ボール Ｒ３";
    written.GetEntry(1)->dValue = 0.0005;
    written.offsetRad = 1;
    {
        KvTextFile out(dir.File("atc.txt"), KvTextFile::kCreate);
        EXPECT_EQ(written.WriteSegment(out), 1);
        ASSERT_TRUE(out.Close());
    }
    const std::string bytes = vq::ReadWholeFile(dir.File("atc.txt")).value_or("");
    // TOOL-NO is the index from 0, so T1 stands under 0. The value 0.5 is written in plain
    // decimals but 0.0005 with an exponent, which keeps its digits. Names are stored in CP932.
    EXPECT_EQ(bytes,
              "SEGMENT ATC\r\nOFFSET-RAD = 1\r\n"
              "TOOL-NO = 0\r\nTOOL-NAME = T1\r\nR-OFFSET = 0.500000\r\n"
              "TOOL-NO = 1\r\nTOOL-NAME = \x83\x7B\x81\x5B\x83\x8B \x82\x71\x82\x52\r\n"
              "R-OFFSET = 5.000000e-04\r\nSEGMENT END\r\n");

    KvAtcTable read;
    read.SetCount(2);
    ReadBlock(read, bytes);
    EXPECT_EQ(read.offsetRad, 1);
    EXPECT_EQ(*read.GetEntry(0), *written.GetEntry(0));
    EXPECT_EQ(*read.GetEntry(1), *written.GetEntry(1));
}

TEST(KvAtcTable, ReadingTakesOnlyPocketsOfTheTable) {
    KvAtcTable table = TableOf(5);
    // A TOOL-NO that is out of range or unreadable leaves no pocket selected, so the lines after
    // it are dropped and do not land in the pocket chosen before. Pocket 3 loses its name but
    // keeps 3.5, as nan is not accepted. The pocket 4 lines come after the block's end.
    ReadBlock(table,
              vq::Utf8ToCp932(
                  "SEGMENT ATC\n"
                  "TOOL-NAME = before any TOOL-NO\n"
                  "TOOL-NO = 7\nTOOL-NAME = P8\nR-OFFSET = 8\n"  // beyond the count
                  "TOOL-NO = -2\nTOOL-NAME = N\nR-OFFSET = 9\n"  // negative
                  "TOOL-NO = x\nTOOL-NAME = X\n"                 // does not read
                  "TOOL-NO = 1\nTOOL-NAME = 新\nR-OFFSET = 1.25\n"
                  "TOOL-NO = 3\nTOOL-NAME = \nR-OFFSET = nan\n"  // an empty pocket; a bad value
                  "OFFSET-RAD = 1\n"
                  "SEGMENT END\n"
                  "TOOL-NO = 4\nTOOL-NAME = after the block\n")
                  .value());
    KvAtcTable expected = TableOf(5);
    expected.GetEntry(1)->toolName = "新";
    expected.GetEntry(1)->dValue = 1.25;
    // A pocket that is empty in the file does not keep the tool of an earlier file.
    expected.GetEntry(3)->toolName = "";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(*table.GetEntry(i), *expected.GetEntry(i)) << i;
    EXPECT_EQ(table.offsetRad, 1);
}

TEST(KvAtcTable, CopyToMarksChangedOffsetsAndCountsThem) {
    KvAtcTable project = TableOf(4);
    KvAtcTable machine = TableOf(3);
    machine.GetEntry(1)->dValue += 0.1;
    // Differs from the project's 2.5 by less than the tolerance, so it must not count as a change;
    // nor must the different name below.
    machine.GetEntry(2)->dValue += 1e-7;  // within the tolerance
    machine.GetEntry(2)->toolName = "other";
    project.GetEntry(3)->changed = 1;  // beyond the machine's count: left alone

    // Only pocket 1 counts: 1.6 against 1.5. The smaller machine table does not shrink the
    // project's four pockets.
    EXPECT_EQ(machine.CopyTo(project), 1);
    EXPECT_EQ(project.GetCount(), 4);
    EXPECT_EQ(project.GetEntry(1)->dValue, machine.GetEntry(1)->dValue);
    EXPECT_EQ(project.GetEntry(1)->changed, 1);
    // The mark is set on both sides, so the source table is modified as well.
    EXPECT_EQ(machine.GetEntry(1)->changed, 1);
    EXPECT_EQ(project.GetEntry(2)->toolName, "other");
    EXPECT_EQ(project.GetEntry(2)->changed, 0);
    EXPECT_EQ(project.GetEntry(3)->changed, 1);

    // The same D values again: nothing changed, and the marks go; only OFFSET-RAD counts.
    machine.offsetRad = 1;
    // The D values agree since the first copy, so this 1 comes from offsetRad alone.
    EXPECT_EQ(machine.CopyTo(project), 1);
    EXPECT_EQ(project.GetEntry(1)->changed, 0);
    EXPECT_EQ(project.offsetRad, 1);

    KvAtcTable empty;
    // The result is 0 for a target without pockets, even though offsetRad differs.
    EXPECT_EQ(machine.CopyTo(empty), 0);
}

TEST(KvAtcTable, CopyFromTakesTheOtherTableWhole) {
    KvAtcTable source = TableOf(3);
    source.GetEntry(2)->changed = 1;
    source.offsetRad = 1;
    KvAtcTable target = TableOf(6);
    target.CopyFrom(source);
    // Unlike CopyTo, CopyFrom takes over the count too: six pockets become three, and the changed
    // marks come along.
    EXPECT_EQ(target.GetCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(*target.GetEntry(i), *source.GetEntry(i));
    EXPECT_EQ(target.offsetRad, 1);

    target.CopyFrom(KvAtcTable{});  // a table without pockets changes nothing
    EXPECT_EQ(target.GetCount(), 3);
}

TEST(KvAtcTable, CopyFromMachineNeedsTheMachineSettings) {
    vqtest::TestContext ctx;
    KvAtcTable project = TableOf(2);
    // Without machine settings the call reports failure and leaves the project's table alone.
    EXPECT_FALSE(project.CopyFromMachine(nullptr));
    EXPECT_EQ(project.GetCount(), 2);

    KvMachineSettings machine;
    // Index 49 exists without a call to SetCount, because new machine settings already have their
    // default pockets.
    machine.atc.GetEntry(49)->toolName = "last";
    machine.atc.GetEntry(0)->dValue = 3;
    machine.atc.offsetRad = 1;
    EXPECT_TRUE(project.CopyFromMachine(&machine));
    EXPECT_EQ(project.GetCount(), KvMachineSettings::kDefaultPockets);
    EXPECT_EQ(project.GetEntry(49)->toolName, "last");
    // The project's own T1 is overwritten by the machine's empty name: pockets without a tool are
    // copied like the others.
    EXPECT_EQ(project.GetEntry(0)->toolName, "");
    EXPECT_EQ(project.GetEntry(0)->dValue, 3);
    EXPECT_EQ(project.offsetRad, 1);
}

}  // namespace
