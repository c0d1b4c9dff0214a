/*
 * Pins down how a single tool record behaves, apart from any dialog or library. The tests set a
 * few fields, call one operation and check both its return code and the fields it left, since
 * several operations report success and change at the same time. The text form travels through a
 * real file in a temporary folder and back through a reader, while the XML tests write a
 * description to disk and let the record read it. Equality, copying and clearing each treat a
 * different subset of the fields, and the tests fix which ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "platform/FileIo.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"
#include "tooling/KvToolRecord.h"

namespace {

// Sets only these three fields. The others keep the record's defaults, so a test that depends on
// another field sets it itself.
KvToolRecord Tool(int type, double diam, double rad) {
    KvToolRecord tool;
    tool.type = type;
    tool.diam = diam;
    tool.rad = rad;
    return tool;
}

// The record's text form as the reader sees it.
std::string TextOf(const KvToolRecord& tool, const vqtest::TempFolder& dir) {
    // The writer is closed before the file is read back, so the text is complete. A file that
    // cannot be read gives an empty string, which then fails the searches in the calling test.
    const std::string path = dir.File("record.txt");
    KvTextFile out(path, KvTextFile::kCreate);
    EXPECT_EQ(tool.Write(out), 1);
    EXPECT_TRUE(out.Close());
    return vq::ReadWholeFile(path).value_or("");
}

// The return value tells whether type, diameter or radius was changed. Deviations of 0.0005 count
// as equal, while 0.1 and more are corrected.
TEST(KvToolRecord, NormalizeRadiusBringsRadiusAndDiameterInLineWithTheType) {
    struct Case {
        int type;
        double diam, rad;
        int result;
        int typeAfter;
        double diamAfter, radAfter;
    };
    // For a ball the larger measure wins: 10 with radius 4.9 gets radius 5, but 10 with radius 5.2
    // gets diameter 10.4. A corner radius near 0 turns the tool into a flat and leaves the tiny
    // radius in place. One that reaches half the diameter makes it a ball, so 10 with radius 6
    // becomes a ball of 12. A drill is left alone even with radius 3.
    const Case cases[] = {
        {KvToolRecord::kFlat, 10, 0.5, 1, KvToolRecord::kFlat, 10, 0},
        {KvToolRecord::kFlat, 10, 0.0005, 0, KvToolRecord::kFlat, 10, 0.0005},
        {KvToolRecord::kBall, 10, 4.9, 1, KvToolRecord::kBall, 10, 5},
        {KvToolRecord::kBall, 10, 5.2, 1, KvToolRecord::kBall, 10.4, 5.2},
        {KvToolRecord::kBall, 10, 5.0005, 0, KvToolRecord::kBall, 10, 5.0005},
        {KvToolRecord::kCornerRadius, 10, 0.0005, 1, KvToolRecord::kFlat, 10, 0.0005},
        {KvToolRecord::kCornerRadius, 10, 4.9995, 1, KvToolRecord::kBall, 10, 5},
        {KvToolRecord::kCornerRadius, 10, 6, 1, KvToolRecord::kBall, 12, 6},
        {KvToolRecord::kCornerRadius, 10, 2, 0, KvToolRecord::kCornerRadius, 10, 2},
        {KvToolRecord::kDrill, 10, 3, 0, KvToolRecord::kDrill, 10, 3},
    };
    for (const Case& c : cases) {
        KvToolRecord tool = Tool(c.type, c.diam, c.rad);
        EXPECT_EQ(tool.NormalizeRadius(), c.result) << c.type << " " << c.rad;
        EXPECT_EQ(tool.type, c.typeAfter) << c.type << " " << c.rad;
        EXPECT_DOUBLE_EQ(tool.diam, c.diamAfter) << c.type << " " << c.rad;
        EXPECT_DOUBLE_EQ(tool.rad, c.radAfter) << c.type << " " << c.rad;
    }

    // The insert's chip width is raised from 0.05 to 1.0, yet the result is 0: the return value
    // does not report this correction.
    KvToolRecord chip = Tool(KvToolRecord::kSquareInsert, 20, 1);
    chip.chipW = 0.05;
    EXPECT_EQ(chip.NormalizeRadius(), 0);
    EXPECT_EQ(chip.chipW, 1.0);
}

// The same block is reused and changed step by step, so each call also sees the values set
// earlier. Refusals are negative, and a refused substitute must leave the record untouched.
TEST(KvToolRecord, ApplyCalcToolTakesOnlyASubstituteThatFitsTheType) {
    KvCalcSetData block;
    KvToolRecord ball = Tool(KvToolRecord::kBall, 8, 4);
    ball.realLen = 30;
    // A ball needs a radius of half the diameter. 10 with radius 4 does not fit, so the call gives
    // -2 and the tool keeps 8 and 4.
    block.calcToolD = 10;
    block.calcToolR = 4;
    EXPECT_EQ(ball.ApplyCalcTool(block), -2);
    EXPECT_EQ(ball.diam, 8);
    EXPECT_EQ(ball.rad, 4);
    // A diameter of 0 means that the substitute names none: the ball keeps its 8, which fits the
    // radius 4 still in the block, and only the stick-out is taken.
    block.calcToolD = 0;
    block.calcToolL = 35;
    EXPECT_EQ(ball.ApplyCalcTool(block), 0);
    EXPECT_EQ(ball.realLen, 35);
    EXPECT_EQ(ball.diam, 8);

    // A substitute whose radius exceeds its stick-out changes nothing.
    KvToolRecord radius = Tool(KvToolRecord::kCornerRadius, 10, 1);
    radius.realLen = 40;
    // Diameter 12 and radius 3 would suit this type, but radius 3 is more than the stick-out 2.
    // The whole substitute is dropped, including the diameter.
    block.calcToolD = 12;
    block.calcToolR = 3;
    block.calcToolL = 2;
    EXPECT_EQ(radius.ApplyCalcTool(block), -3);
    EXPECT_EQ(radius.diam, 10);
    EXPECT_EQ(radius.realLen, 40);
    // With a stick-out of 50 the same diameter and radius pass, and all three values are taken
    // over together.
    block.calcToolL = 50;
    EXPECT_EQ(radius.ApplyCalcTool(block), 0);
    EXPECT_EQ(radius.diam, 12);
    EXPECT_EQ(radius.rad, 3);
    EXPECT_EQ(radius.realLen, 50);

    // A flat takes no radius; a drill needs room between radius and half the diameter.
    KvToolRecord flat = Tool(KvToolRecord::kFlat, 10, 0);
    block.calcToolR = 0.5;
    EXPECT_EQ(flat.ApplyCalcTool(block), -2);
    KvToolRecord drill = Tool(KvToolRecord::kDrill, 10, 0);
    // Radius 3 is exactly half of 6, so the limit itself is already refused.
    block.calcToolD = 6;
    block.calcToolR = 3;
    EXPECT_EQ(drill.ApplyCalcTool(block), -2);
}

TEST(KvToolRecord, ShankTaperAndLengthChecks) {
    // With a shank of 10 a cutter of 20.5 is too wide, while 20 still passes. The straight shank
    // has no taper to fail, so CheckTaper gives 1.
    KvToolRecord straight = Tool(KvToolRecord::kFlat, 20.5, 0);
    straight.tDiam = 10;
    EXPECT_FALSE(straight.CheckShankMargin());
    straight.diam = 20;
    EXPECT_TRUE(straight.CheckShankMargin());
    EXPECT_EQ(straight.CheckTaper(), 1);

    // A valid tapered shank to start from: the cutter 6 is thinner than the shank 10, and the edge
    // 12 ends before the taper starts at 20. The steps below break one condition at a time, and
    // each negative code names a different one.
    KvToolRecord taper = Tool(KvToolRecord::kFlat, 6, 0);
    taper.tType = KvToolRecord::kTaperShank;
    taper.tDiam = 10;
    taper.tAng = 5;
    taper.edge = 12;
    taper.tStart = 20;
    EXPECT_EQ(taper.CheckTaper(), 1);
    taper.tLowDiam = 1.0;  // no neck diameter: the margin is not checked
    // The cutter of 40 is wider than the shank of 10, which CheckTaper reports as -1 even though
    // the margin check lets it through.
    taper.diam = 40;
    EXPECT_TRUE(taper.CheckShankMargin());
    EXPECT_EQ(taper.CheckTaper(), -1);
    // With a neck diameter of 5 the margin check applies again, and the same cutter of 40 now
    // fails it.
    taper.tLowDiam = 5;
    EXPECT_FALSE(taper.CheckShankMargin());
    // The diameter goes back to 6 first, so that the angle, too close to zero, is the only thing
    // left to refuse.
    taper.diam = 6;
    taper.tAng = 0.005;
    EXPECT_EQ(taper.CheckTaper(), -2);
    // The angle is valid again. Now the edge of 25 reaches past the taper start at 20.
    taper.tAng = 5;
    taper.edge = 25;
    EXPECT_EQ(taper.CheckTaper(), -3);

    // A stick-out equal to the total length is allowed; anything beyond it is not.
    taper.length = 60;
    taper.realLen = 60;
    EXPECT_TRUE(taper.CheckLength());
    taper.realLen = 60.5;
    EXPECT_FALSE(taper.CheckLength());
}

TEST(KvToolRecord, TopDiameterWidensOnlyATaperCutter) {
    // Each side widens by edge times tan(ang), so the top is 2 + 2 * 10 * tan(5 degrees), about
    // 3.75. The second check repeats this as a plain number, independent of the formula.
    KvToolRecord taper = Tool(KvToolRecord::kTaper, 2, 0);
    taper.edge = 10;
    taper.ang = 5;
    EXPECT_NEAR(taper.GetTopDiameter(), 2 + 20 * std::tan(5 * std::numbers::pi / 180), 1e-12);
    EXPECT_NEAR(taper.GetTopDiameter(), 3.75, 0.01);
    // The same edge and angle add nothing for a chamfer: the top diameter is simply the diameter.
    taper.type = KvToolRecord::kChamfer;
    EXPECT_EQ(taper.GetTopDiameter(), 2);
}

TEST(KvToolRecord, TheTextFormReadsBackEqualWithoutTheSubstituteTool) {
    vqtest::TestContext ctx;
    vqtest::TempFolder dir;
    KvToolRecord tool = Tool(KvToolRecord::kCornerRadius, 10, 1);
    // Fields of many kinds are filled, including full-width text, so that a key lost in writing or
    // reading shows up as a difference. Name, mark and holderSet get their own checks below
    // because Equals ignores them.
    tool.no = 12;
    tool.name = "ラジアス　１０－Ｒ１";
    tool.holder = "ＢＴ４０";
    tool.holderSet = 1;
    tool.mark = 1;
    tool.flute = 4;
    tool.cutVolume = 0.0004;
    tool.tType = KvToolRecord::kTaperShank;
    tool.tAng = 3;
    tool.volSpin = 8000;
    tool.volRd = 0.25;
    tool.calcData = 1;
    // As a block read from a file holds them (a fresh block reads back differently).
    tool.calc.optCalcMode = 1;
    tool.calc.addMax.SetText("0");
    tool.calc.addCut.SetText("0");
    tool.calc.optFeedMax = 4321;
    tool.calc.calcToolUse = 1;
    tool.calc.calcToolD = 10;
    tool.calc.calcToolHname.SetText("HOLD");

    const std::string text = TextOf(tool, dir);
    // The writer keeps what the block holds; only reading clears the substitute.
    EXPECT_NE(text.find("CALC-TOOL-USE = 1\r\n"), std::string::npos);
    // Equals skips a cut volume this small, so the printed form is checked here. Exponent notation
    // keeps 0.0004 from being rounded away.
    EXPECT_NE(text.find("CUT_VOLUME = 4.000000e-04\r\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("SEGMENT END\r\n# (END OF SEGMENT)\r\n"));

    KvTextReader in;
    // Two records in a row show that one Read stops at the end of its own record and leaves the
    // reader at the start of the next.
    in.OpenBytes(text + text);
    KvToolRecord read;
    ASSERT_EQ(read.Read(in), 1);
    EXPECT_FALSE(read.Equals(tool));  // the substitute is compared, and it is gone
    // The expected record is the original with its substitute cleared, which is exactly what
    // reading does to the block.
    KvToolRecord expected = tool;
    expected.calc.InitCalcTool();
    EXPECT_TRUE(read.Equals(expected));
    EXPECT_EQ(read.name, tool.name);
    EXPECT_EQ(read.holderSet, 1);
    EXPECT_EQ(read.mark, 1);
    EXPECT_EQ(read.calc.optFeedMax, 4321);
    EXPECT_EQ(read.calc.calcToolUse, 0);
    EXPECT_EQ(read.calc.calcToolD, 0);
    EXPECT_EQ(read.calc.calcToolHname.Text(), "");
    // The comment line ended the first record: the second reads on its own.
    KvToolRecord second;
    ASSERT_EQ(second.Read(in), 1);
    EXPECT_EQ(second.no, 12);
    // Nothing is left in the text, so Read reports 0 instead of a third record.
    EXPECT_EQ(second.Read(in), 0);
}

TEST(KvToolRecord, ReadingChangesOnlyTheKeysGivenAndNeedsAName) {
    KvTextReader in;
    // The leading comment does not end a record, because no key has come before it; the one after
    // NAME does. MARK is cut to its low byte, so 257 becomes 257 - 256 = 1.
    in.OpenBytes("# lead\nNO = 5\nDIAM = 8\nMARK = 257\nFLUTE = x\nNAME = A\n# end\nDIAM = 99\n");
    KvToolRecord tool = Tool(KvToolRecord::kBall, 4, 2);
    tool.flute = 3;
    ASSERT_EQ(tool.Read(in), 1);
    EXPECT_EQ(tool.no, 5);
    EXPECT_EQ(tool.diam, 8);
    EXPECT_EQ(tool.rad, 2);    // absent: unchanged
    EXPECT_EQ(tool.flute, 3);  // unreadable: unchanged
    EXPECT_EQ(tool.mark, 1);   // a byte in the file
    EXPECT_EQ(tool.type, KvToolRecord::kBall);

    KvToolRecord nameless;
    EXPECT_EQ(nameless.Read(in), 0);  // DIAM but no NAME before the end
}

// Equals compares measures with a tolerance and skips fields that do not describe the tool itself,
// such as the mark and the export flag.
TEST(KvToolRecord, EqualityIgnoresNameMarkAndAnEmptyHolder) {
    KvToolRecord a = Tool(KvToolRecord::kBall, 6, 3);
    a.holder = "H1";
    a.cutVolume = 0.5;
    KvToolRecord b = a;
    b.name = "other";
    b.mark = 1;
    b.holderSet = 1;
    b.exportFlag = 1;
    // A diameter off by 0.0009 still counts as equal. The cut volume is held to a finer limit:
    // below, 0.000002 is enough to differ.
    b.diam += 0.0009;
    EXPECT_TRUE(a.Equals(b));
    b.holder = "";
    EXPECT_TRUE(a.Equals(b));
    b.holder = "H2";
    EXPECT_FALSE(a.Equals(b));
    b.holder = "H1";
    b.cutVolume = 0.500002;
    EXPECT_FALSE(a.Equals(b));
    // Only the left-hand record decides whether cut volumes are compared, so the result can depend
    // on which record Equals is called on.
    a.cutVolume = 0.0005;  // not compared when the first is this small
    EXPECT_TRUE(a.Equals(b));
    b.calc.optFeedMax = 1;
    EXPECT_FALSE(a.Equals(b));
}

// Every field checked here is given a value that differs from its default, so a field that was not
// copied can be told from one that was.
TEST(KvToolRecord, CopiesLeaveTheExportFlagAndBasicCopiesLeaveTheCalculator) {
    KvToolRecord source = Tool(KvToolRecord::kTaper, 3, 0);
    source.name = "T";
    source.lensR = 7;
    source.volSpin = 9000;
    source.calcData = 1;
    source.autoCv = 1;
    source.exportFlag = 1;
    source.calc.optFeedMax = 777;

    // The basic copy takes name and geometry but leaves the cutting conditions, the calcData and
    // autoCv switches and the calculation block as they were in the target.
    KvToolRecord basic;
    basic.CopyBasic(source);
    EXPECT_EQ(basic.name, "T");
    EXPECT_EQ(basic.lensR, 7);
    EXPECT_EQ(basic.volSpin, 0);
    EXPECT_EQ(basic.calcData, 0);
    EXPECT_EQ(basic.autoCv, 0);
    EXPECT_NE(basic.calc.optFeedMax, 777);
    EXPECT_EQ(basic.exportFlag, 0);

    KvToolRecord full;
    // The full copy adds the conditions and the block. The export flag still stays behind, and
    // Equals holds because it ignores that flag.
    full.CopyFrom(source);
    EXPECT_EQ(full.volSpin, 9000);
    EXPECT_EQ(full.calc.optFeedMax, 777);
    EXPECT_EQ(full.exportFlag, 0);
    EXPECT_TRUE(full.Equals(source));

    // Clear resets the record's own fields but not its calculation block, so a record that is
    // reused carries the old block on.
    full.Clear();
    EXPECT_EQ(full.name, "");
    EXPECT_EQ(full.type, 0);
    EXPECT_EQ(full.autoCv, 0);
    EXPECT_EQ(full.calc.optFeedMax, 777);  // the block stays
}

class KvToolRecordXmlTest : public ::testing::Test {
protected:
    // Each call overwrites the same file, so a description has to be read before the next one is
    // written.
    std::string Write(const std::string& text) {
        const std::string path = dir_.File("tool.xml");
        EXPECT_TRUE(vq::WriteFileAtomically(path, text));
        return path;
    }
    vqtest::TempFolder dir_;
};

TEST_F(KvToolRecordXmlTest, TheDescriptionGivesTheBasicFieldsAndAName) {
    const std::string text =
        "<?xml version=\"1.0\"?>\n<tool>\n  <id>17</id>\n  <tooth_number>4</tooth_number>\n"
        "  <geometry type=\"ball\">\n    <height>30</height>\n"
        "    <cutting_height>12</cutting_height>\n    <diameter>6</diameter>\n"
        "    <unknown>99</unknown>\n  </geometry>\n</tool>\n";
    // Number, holder and block are set beforehand to show what reading does to old contents: the
    // first two are cleared, the block is kept.
    KvToolRecord tool;
    tool.no = 9;
    tool.holder = "H";
    tool.calc.optFeedMax = 555;
    ASSERT_EQ(tool.ReadXml(Write(text)), KvToolRecord::kXmlRead);
    // The name is built from the type and the diameter with one decimal. The radius 3 is half the
    // diameter, and the total length 70 is filled in although no element gives it.
    EXPECT_EQ(tool.name, "BALL-6.0");
    EXPECT_EQ(tool.type, KvToolRecord::kBall);
    EXPECT_EQ(tool.flute, 4);
    EXPECT_EQ(tool.realLen, 30);
    EXPECT_EQ(tool.length, 70);
    EXPECT_EQ(tool.edge, 12);
    EXPECT_EQ(tool.diam, 6);
    EXPECT_EQ(tool.rad, 3);
    EXPECT_EQ(tool.no, 0);  // cleared; the caller numbers the tool
    EXPECT_EQ(tool.holder, "");
    EXPECT_EQ(tool.calc.optFeedMax, 555);

    // The elements are found without an XML header or an enclosing tool element. A radius cutter's
    // name also carries its fillet radius.
    ASSERT_EQ(tool.ReadXml(Write("<geometry type=\"radius\"><diameter>10</diameter>"
                                 "<fillet_radius>1.5</fillet_radius></geometry>")),
              1);
    EXPECT_EQ(tool.name, "RADIUS-10.0R1.5");
    // A description without any known element still succeeds. The record falls back to a flat of
    // diameter 0 and keeps nothing of the radius cutter read before.
    ASSERT_EQ(tool.ReadXml(Write("<tool>nothing known</tool>")), 1);
    EXPECT_EQ(tool.name, "FLAT-0.0");
    EXPECT_EQ(tool.type, KvToolRecord::kFlat);
}

TEST_F(KvToolRecordXmlTest, OnlyTheFirst8192BytesCount) {
    std::string text = "<tool><diameter>8</diameter><!--";
    // The padding stops two bytes short of the limit, so the two dashes fill the last two bytes.
    // The closing bracket and the second diameter lie beyond it, and the 8 stands.
    text.resize(KvToolRecord::kXmlReadBytes - 2, ' ');
    text += "--><diameter>99</diameter></tool>";
    KvToolRecord tool;
    ASSERT_EQ(tool.ReadXml(Write(text)), 1);
    EXPECT_EQ(tool.diam, 8);
}

TEST_F(KvToolRecordXmlTest, ACutOffOrHostileDescriptionIsRefusedOrReadSafely) {
    KvToolRecord tool = Tool(KvToolRecord::kDrill, 5, 0);
    tool.name = "kept";
    // The text ends inside a value that would be kept: nothing changes.
    for (const char* cut : {"<tool><diameter>4", "<tool><geometry type=\"ba", "<height>"}) {
        // All three texts break off inside the diameter, the type or the height. Reading must
        // finish before the record is replaced, or the old name and diameter would be lost.
        EXPECT_EQ(tool.ReadXml(Write(cut)), KvToolRecord::kXmlRefused) << cut;
        EXPECT_EQ(tool.name, "kept");
        EXPECT_EQ(tool.diam, 5);
    }
    // A file that cannot be opened has its own code, apart from a refused text, and leaves the
    // record as it was too.
    EXPECT_EQ(tool.ReadXml(dir_.File("missing.xml")), KvToolRecord::kXmlNotOpened);
    EXPECT_EQ(tool.name, "kept");

    // Unclosed tags, stray brackets and non-numbers end the walk without harm.
    for (const char* odd : {"<", "<<<<", "</", "<?", "<id>12", "<diameter>nan</diameter>",
                            "<diameter>1e999</diameter><tooth_number>99999999999</tooth_number>"}) {
        // An unfinished id is no reason to refuse, since the id is not kept. Values that are not
        // finite or do not fit, such as 1e999 for a double or 99999999999 for an int, leave the
        // field at 0.
        KvToolRecord read;
        EXPECT_EQ(read.ReadXml(Write(odd)), KvToolRecord::kXmlRead) << odd;
        EXPECT_EQ(read.diam, 0) << odd;
        EXPECT_EQ(read.flute, 0) << odd;
    }
    // A huge diameter still gives a name of at most 63 bytes.
    KvToolRecord wide;
    // Written out in full, 1e300 has over 300 digits, so the name is cut exactly at the limit and
    // only its beginning survives.
    ASSERT_EQ(wide.ReadXml(Write("<diameter>1e300</diameter>")), 1);
    EXPECT_EQ(wide.name.size(), KvToolRecord::kMaxXmlNameBytes);
    EXPECT_TRUE(wide.name.starts_with("FLAT-1000000"));
}

}  // namespace
