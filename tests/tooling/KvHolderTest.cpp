/*
 * Checks how the rows of a tool holder become sections of a bounded table, how the sizes derived
 * from them behave, and how holders and holder sets are read from "KEY = value" text and from XML.
 * Row and Holder build input in memory, and HolderHeights reduces a result to its heights so that
 * one comparison covers both count and order. In the text tests several Read calls share one
 * KvTextReader, and each goes on where the last one stopped, so their order matters. The XML tests
 * first write the description into a temporary folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KvTextReader.h"
#include "platform/FileIo.h"
#include "tests/support/TempFolder.h"
#include "tooling/KvHolder.h"
#include "tooling/KvHolderGroup.h"
#include "tooling/KvSectionRows.h"

namespace {

// Fields without a parameter keep the defaults of KvHolderSegment, so a test that needs ySize, a
// centre or points sets them on the result.
KvHolderSegment Row(int part, double z, double diameter, int kind = KvHolderSegment::kCircle) {
    KvHolderSegment row;
    row.part = part;
    row.z = z;
    row.diameter = diameter;
    row.kind = kind;
    return row;
}

// The rows are assigned directly, so UpdateSize must run afterwards for height, baseDiameter and
// stepCount to match them.
KvHolder Holder(std::vector<KvHolderSegment> rows) {
    KvHolder holder;
    holder.name = "H";
    holder.rows = std::move(rows);
    holder.UpdateSize();
    return holder;
}

std::vector<float> HolderHeights(const KvSectionRows& out) {
    std::vector<float> z;
    for (const KvHolderSection& s : out.Rows()) z.push_back(s.z);
    return z;
}

TEST(KvHolder, SectionsAreCutAtTheHeightAndClosedFlat) {
    // The cut is measured in the holder's own heights and the offset is added afterwards. With
    // offset 5 and cut 20 the rows at 0 and 10 give 5 and 15, the row at 30 is dropped, and the
    // closing section lands at 5 + 20 = 25.
    const KvHolder holder = Holder({Row(0, 0, 40), Row(1, 10, 32), Row(2, 30, 32)});
    KvSectionRows cut(10);
    EXPECT_EQ(holder.ToShape(5, 20, cut, false), 3);
    EXPECT_EQ(HolderHeights(cut), (std::vector<float>{5, 15, 25}));
    // The closing section repeats the last one below the cut.
    EXPECT_EQ(cut.Rows()[2].sizeA, 32);
    // The bit is 0x10000 shifted by part + 1, so part 1 gives 0x40000 and part 0 gives 0x20000.
    // The closing section takes over the bit of the row it repeats.
    EXPECT_EQ(cut.Rows()[2].partBits, 0x40000u);
    EXPECT_EQ(cut.Rows()[0].partBits, 0x20000u);

    KvSectionRows whole(10);
    // A cut of 0 means no cut: the three rows come out and no closing section follows.
    EXPECT_EQ(holder.ToShape(5, 0, whole, false), 3);
    EXPECT_EQ(HolderHeights(whole), (std::vector<float>{5, 15, 35}));
    EXPECT_EQ(whole.CutOff(), 0);

    // Cutting at a row's own height or above the top adds a closing section only above it.
    KvSectionRows atRow(10);
    // The row at exactly 10 is taken itself, and a closing section at the same height would only
    // double it.
    EXPECT_EQ(holder.ToShape(0, 10, atRow, false), 2);
    EXPECT_EQ(HolderHeights(atRow), (std::vector<float>{0, 10}));
    KvSectionRows above(10);
    EXPECT_EQ(holder.ToShape(0, 50, above, false), 4);
    EXPECT_EQ(HolderHeights(above), (std::vector<float>{0, 10, 30, 50}));
}

TEST(KvHolder, SectionsCarryTheRowsKindsCentresAndPoints) {
    KvHolderSegment box = Row(9, 0, 30, KvHolderSegment::kRectangle);
    box.ySize = 20;
    box.centreX = 1.5;
    box.centreY = -2;
    KvHolderSegment polygon = Row(0, 12, 0);
    polygon.SetPolygon(std::vector<KvHolderSegment::Point2>{{1, 0}, {0, 1}, {-1, 0}});
    EXPECT_EQ(polygon.kind, KvHolderSegment::kPolygon);
    const KvHolder holder = Holder({box, polygon});

    KvSectionRows out(10);
    // No closing section after a polygon.
    EXPECT_EQ(holder.ToShape(2, 20, out, false), 2);
    const KvHolderSection& s0 = out.Rows()[0];
    EXPECT_EQ(s0.type, KvHolderSection::kRectangle);
    EXPECT_EQ(s0.sizeA, 30);
    EXPECT_EQ(s0.sizeB, 20);
    EXPECT_EQ(s0.centreX, 1.5f);
    EXPECT_EQ(s0.centreY, -2);
    // Part 9 shifts 0x10000 by ten places, the same as 0x20000 by nine.
    EXPECT_EQ(s0.partBits, 0x20000u << 9);
    EXPECT_EQ(out.Rows()[1].type, KvHolderSection::kPolygon);
    EXPECT_EQ(out.Rows()[1].points.size(), 3u);
    EXPECT_EQ(out.Rows()[1].z, 14);

    // Part indexes out of range never shift past the word.
    for (int part : {-1, 31, 2147483647, -2147483647 - 1}) {
        // Adding 1u makes the sum unsigned, so it wraps instead of overflowing. Parts -1, 31 and
        // 2147483647 end at shift 0, and the smallest int ends at shift 1.
        EXPECT_EQ(SectionOfRow(Row(part, 0, 1), 0).partBits, 0x10000u << ((part + 1u) % 32u));
    }
}

TEST(KvHolder, ATableThatIsFullCountsTheRowsItCouldNotTake) {
    const KvHolder holder = Holder({Row(0, 0, 40), Row(0, 10, 32), Row(0, 30, 32)});
    KvSectionRows two(2);
    // The return value counts the sections really added, while CutOff tells how many found no
    // room.
    EXPECT_EQ(holder.ToShape(0, 0, two, false), 2);
    EXPECT_EQ(two.CutOff(), 1);

    // The closing section counts as well.
    KvSectionRows closing(2);
    EXPECT_EQ(holder.ToShape(0, 20, closing, false), 2);
    EXPECT_EQ(HolderHeights(closing), (std::vector<float>{0, 10}));
    EXPECT_EQ(closing.CutOff(), 1);

    KvSectionRows none(0);
    EXPECT_EQ(holder.ToShape(0, 20, none, false), 0);
    // Rows 0 and 10 and the closing section at 20 are refused, which makes three; the row at 30
    // lies above the cut and does not count.
    EXPECT_EQ(none.CutOff(), 3);
    EXPECT_TRUE(none.Rows().empty());
}

TEST(KvHolder, AHolderWithoutRowsBelowTheCutRepeatsOnlyAHolderBelowIt) {
    const KvHolder empty = Holder({});
    // The only row stands above the cut of 10, so this holder must behave like the empty one.
    const KvHolder high = Holder({Row(0, 15, 20)});
    for (const KvHolder* holder : {&empty, &high}) {
        KvSectionRows alone(5);
        EXPECT_EQ(holder->ToShape(0, 10, alone, false), 0);
        EXPECT_EQ(alone.Count(), 0);

        KvSectionRows stacked(5);
        stacked.Add(SectionOfRow(Row(0, 20, 50), 0));
        // With the last argument true, the section already in the table is repeated at 20 + 10 =
        // 30, so the holder below is carried on through the height of this one.
        EXPECT_EQ(holder->ToShape(20, 10, stacked, true), 1);
        EXPECT_EQ(HolderHeights(stacked), (std::vector<float>{20, 30}));
        EXPECT_EQ(stacked.Rows()[1].sizeA, 50);
    }
}

TEST(KvHolder, DerivedSizes) {
    KvHolder holder = Holder({Row(0, 0, 40), Row(0, 0.00005, 45), Row(0, 10, 60), Row(0, 10, 32),
                              Row(0, 5, 20), Row(0, 30, 32)});
    EXPECT_EQ(holder.height, 30);
    // 45 comes from the row at 0.00005, which still counts as lying on the base; the 60 at height
    // 10 does not.
    EXPECT_EQ(holder.baseDiameter, 45);
    EXPECT_EQ(holder.stepCount, 3);  // rising to 0.00005, to 10 and from 5 to 30
    KvHolder below = Holder({Row(0, -5, 10)});
    // A top row at -5 gives height 0, not a negative one, yet its diameter still serves as the
    // base diameter.
    EXPECT_EQ(below.height, 0);
    EXPECT_EQ(below.baseDiameter, 10);
    EXPECT_EQ(below.stepCount, 0);

    KvHolder copy;
    copy.used = 1;
    holder.used = 0;
    copy.CopyFrom(holder);
    // CopyFrom takes the rows and sizes but leaves the target's own used mark alone.
    EXPECT_EQ(copy.used, 1);
    EXPECT_EQ(copy.RowCount(), 6);
    EXPECT_EQ(copy.height, 30);
}

TEST(KvHolder, ReadingTakesTheRowsPresentAndEndsAtTheHoldersComment) {
    KvTextReader in;
    in.OpenBytes(
        "# lead\nMIN_CLAMP = 7\nNAME = A\nNUMSEG = 5\nDATA = 1 0 0 40\n"
        "DATA = 2 4 10 0 0 0 0\nNUMPOLY = 3\nPOINT = 1 2\n# (END OF SEGMENT)\n"
        "NAME = B\nNUMSEG = -4\nNUMSEG = 1\nDATA = 0 0 0 10 nan 3\nDATA = 0 0 99 99\n"
        "NAME = C\nNUMSEG = 2147483647\nDATA = 0 0 0 1\n");
    KvHolder a;
    ASSERT_TRUE(a.Read(in));
    EXPECT_EQ(a.name, "A");
    // MIN_CLAMP stands before NAME in the text and still belongs to the holder that follows.
    EXPECT_EQ(a.minClamp, 7);
    ASSERT_EQ(a.RowCount(), 2);  // NUMSEG promised five
    EXPECT_EQ(a.rows[0].part, 1);
    EXPECT_EQ(a.rows[0].diameter, 40);
    EXPECT_EQ(a.rows[0].ySize, 0);  // missing from the line
    // NUMPOLY promised three points, but the comment line ends the holder after one.
    ASSERT_EQ(a.rows[1].PointCount(), 1);
    EXPECT_EQ(a.rows[1].points[0], (KvHolderSegment::Point2{1, 2}));

    KvHolder b;
    ASSERT_TRUE(b.Read(in));
    EXPECT_EQ(b.name, "B");
    ASSERT_EQ(b.RowCount(), 1);  // the negative count was refused, the row after 1 ended it
    EXPECT_EQ(b.rows[0].diameter, 10);
    EXPECT_EQ(b.rows[0].ySize, 0);  // "nan" stops the line
    EXPECT_EQ(b.rows[0].centreX, 0);

    // The stray DATA line before C is read past; a huge count reads only what is there.
    KvHolder c;
    ASSERT_TRUE(c.Read(in));
    EXPECT_EQ(c.name, "C");
    EXPECT_EQ(c.RowCount(), 1);
    EXPECT_FALSE(KvHolder().Read(in));
}

TEST(KvHolder, APolygonEndsAtALineOfTheHolder) {
    KvTextReader in;
    in.OpenBytes("NAME = P\nNUMSEG = 2\nDATA = 0 4 0 0\nDATA = 0 0 5 30\n# (END OF SEGMENT)\n");
    KvHolder holder;
    ASSERT_TRUE(holder.Read(in));
    ASSERT_EQ(holder.RowCount(), 2);
    // The DATA line that follows ends the polygon without points. It must not be swallowed in
    // doing so, because it is the second row of the holder.
    EXPECT_EQ(holder.rows[0].PointCount(), 0);
    EXPECT_EQ(holder.rows[1].diameter, 30);
}

TEST(KvHolderGroup, ReadingWritingCopyingAndCompacting) {
    KvTextReader in;
    in.OpenBytes(
        "NAME = S1\nANGLE1 = 30\nNUMNAME = 7\nDATA = a\nHEIGHT = 1\nDATA = b\nHEIGHT = 2\n"
        "DATA = c\nHEIGHT = 3\nDATA = d\nHEIGHT = 4\nDATA = e\nHEIGHT = 5\nDATA = f\nHEIGHT = 6\n"
        "DATA = g\nHEIGHT = 7\nNAME = S2\nNUMNAME = 0\nSEGMENT END\n");
    KvHolderGroup s1;
    ASSERT_TRUE(s1.Read(in));
    EXPECT_EQ(s1.count, 5);  // the two beyond five are read past
    EXPECT_EQ(s1.holders[4], "e");
    EXPECT_EQ(s1.heights[4], 5);
    EXPECT_EQ(s1.angle1, 30);
    KvHolderGroup s2;
    // This succeeds only if the surplus DATA and HEIGHT pairs of S1 were consumed up to the next
    // NAME.
    ASSERT_TRUE(s2.Read(in));
    EXPECT_EQ(s2.name, "S2");
    EXPECT_EQ(s2.count, 0);
    EXPECT_FALSE(KvHolderGroup().Read(in));  // only "SEGMENT END" is left

    KvHolderGroup gaps;
    gaps.count = 3;
    gaps.holders = {"A", "", "B", "", ""};
    gaps.heights = {20, 5, 15, 0, 0};
    gaps.used = 1;
    // The empty slot goes together with its height of 5, so B moves up with its own 15 and the
    // freed slot is cleared.
    gaps.Compact();
    EXPECT_EQ(gaps.count, 2);
    EXPECT_EQ(gaps.holders[1], "B");
    EXPECT_EQ(gaps.heights[1], 15);
    EXPECT_EQ(gaps.holders[2], "");
    EXPECT_EQ(gaps.heights[2], 0);

    KvHolderGroup copy;
    // Slots beyond count must be overwritten too, or a name from an earlier, longer set would
    // survive the copy.
    copy.holders[3] = "stale";
    copy.CopyFrom(s1);
    EXPECT_EQ(copy.count, 5);
    copy.CopyFrom(gaps);
    EXPECT_EQ(copy.count, 2);
    EXPECT_EQ(copy.holders[3], "");
    EXPECT_EQ(copy.used, 0);
}

class KvHolderXmlTest : public ::testing::Test {
protected:
    // Each call writes to the same path, so a later text replaces the earlier one.
    std::string Write(const std::string& text) {
        const std::string path = dir_.File("holder.xml");
        EXPECT_TRUE(vq::WriteFileAtomically(path, text));
        return path;
    }
    vqtest::TempFolder dir_;
};

TEST_F(KvHolderXmlTest, EachPartGivesTwoCircleRowsStackedByHeight) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<holder>\n <id>12</id>\n"
        " <part order=\"0\">\n  <diameter>40</diameter>\n  <height>30</height>\n </part>\n"
        " <part order=\"1\">\n  <diameter>25</diameter>\n  <height>50</height>\n </part>\n"
        "</holder>\n";
    KvHolder holder;
    // Both fields start at values of their own to show that the XML read keeps minClamp but clears
    // used.
    holder.minClamp = 12;
    holder.used = 1;
    ASSERT_EQ(holder.ReadXml(Write(text)), KvHolder::kXmlRead);
    EXPECT_EQ(holder.name, "HOLDER-12");
    EXPECT_EQ(holder.minClamp, 12);
    EXPECT_EQ(holder.used, 0);
    ASSERT_EQ(holder.RowCount(), 4);
    // A part gives a row at its foot and one at its top. Part 0 spans 0 to 30, and part 1 starts
    // there and ends at 30 + 50 = 80.
    const double expected[4][2] = {{0, 40}, {30, 40}, {30, 25}, {80, 25}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(holder.rows[i].z, expected[i][0]) << i;
        EXPECT_EQ(holder.rows[i].diameter, expected[i][1]) << i;
        EXPECT_EQ(holder.rows[i].kind, KvHolderSegment::kCircle);
        EXPECT_EQ(holder.rows[i].part, 0);
    }
    EXPECT_EQ(holder.height, 80);
}

TEST_F(KvHolderXmlTest, HostileOrCutOffDescriptionsAreRefusedAndChangeNothing) {
    KvHolder holder;
    holder.name = "kept";
    holder.rows = {Row(0, 0, 10)};
    // The first three orders are out of range; the other texts break off inside an element. One
    // has already given an id by then, so the holder may change only once the whole text is
    // accepted.
    for (const char* bad :
         {"<part order=\"2147483647\"><diameter>4</diameter></part>",
          "<part order=\"-1\"><diameter>4</diameter></part>",
          "<part order=\"40000\"><height>4</height></part>",  // beyond the rows a holder takes
          "<id>3</id><part order=\"0\"><diameter>4", "<part order=\"1", "<id>5</id><height>"}) {
        EXPECT_EQ(holder.ReadXml(Write(bad)), KvHolder::kXmlRefused) << bad;
        EXPECT_EQ(holder.name, "kept");
        EXPECT_EQ(holder.RowCount(), 1);
    }
    EXPECT_EQ(holder.ReadXml(dir_.File("none.xml")), KvHolder::kXmlNotOpened);

    // A large but acceptable order leaves empty rows below it; an unknown order reads nothing.
    ASSERT_EQ(holder.ReadXml(Write("<part order=\"3\"><diameter>9</diameter><height>2</height>"
                                   "</part><part order=\"x\"></part>")),
              KvHolder::kXmlRead);
    // Order 3 needs parts 0 to 3 with two rows each, so 8 rows. The part itself fills rows 6 and
    // 7.
    ASSERT_EQ(holder.RowCount(), 8);
    EXPECT_EQ(holder.rows[0].diameter, 0);
    EXPECT_EQ(holder.rows[7].z, 2);
    EXPECT_EQ(holder.name, "HOLDER-0");
}

}  // namespace
