/*
 * Checks how NC text becomes moves, notes and program data, from single numbers up to programs
 * that call each other. Most tests hand lines to the fixture's Load and compare the result of
 * Dump, which writes the block's index, with .k for a sub-segment, then the motion, the end point
 * and, after a slash, the move class. Machine, settings and run state belong to the fixture and
 * are shared by the loads of one test, so a change made for one load still holds for the next. The
 * order of loads matters wherever a call connects two programs. Messages must be announced before
 * the load that raises them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/KvToolTable.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCInterpreter.h"
#include "nc/program/KvNCMessages.h"
#include "nc/program/KvNCNumber.h"
#include "nc/program/KvNCTokenizer.h"
#include "tests/nc/NcTestSupport.h"

namespace {

using nctest::Dump;

class KvNCInterpreterTest : public nctest::NcFixture {};

TEST(KvNCNumber, NumbersReadByTheMachineUnit) {
    struct Case {
        const char* text;
        // Sets the unit of a number without a point: 0 a thousandth of a millimetre, 1 a
        // ten-thousandth, 2 a whole millimetre, so 100 reads as 0.1, 0.01 and 100. A number with a
        // point is in millimetres under each of them.
        int decimalType;
        bool ok;
        double value;
    } cases[] = {
        {"100", 0, true, 0.1},   {"100", 1, true, 0.01},   {"100", 2, true, 100},
        {"100.", 0, true, 100},  {"1.5", 1, true, 1.5},    {"-.25", 0, true, -0.25},
        {"+12", 0, true, 0.012}, {"1 0.5", 2, true, 10.5}, {"-0", 0, true, 0},
        {"", 0, false, 0},       {".", 0, false, 0},       {"1A", 2, false, 0},
        {"12;", 0, false, 0},    {"5\nX9", 2, true, 5},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so the zeros of the failing cases show that a
        // failed reading still writes 0.
        double v = -99;
        EXPECT_EQ(ReadNCNumber(c.text, c.decimalType, v), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text << " type " << c.decimalType;
    }
}

// The usual numbers ("-12.345") are read by a shorter route than the others; a trailing blank
// sends the same number down the general one. Both must give the same double to the last bit,
// and with at most 15 digits a side that double lies next to the decimal's own value.
TEST(KvNCNumber, UsualFormReadsAsTheGeneralForm) {
    // Besides plain forms, the list holds numbers at the edges of a double: 9007199254740993 is
    // 2^53 + 1 and 4503599627370497.5 lies above 2^52, and neither can be held exactly. Others sit
    // on both sides of 15 digits, or just beyond a signed 32-bit count of thousandths.
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "7",
                                      "6.100",
                                      "-12.164",
                                      ".5",
                                      "-.25",
                                      "5.",
                                      "-5.",
                                      "0.0005",
                                      "2.0005",
                                      "-2.0005",
                                      "1.0000000000005",
                                      "0.1",
                                      "0.2",
                                      "0.3",
                                      "123.456",
                                      "-999.999",
                                      "00012.3400",
                                      "999999999999999",
                                      "1000000000000000",
                                      "9999999999999999",
                                      "0.123456789012345",
                                      "0.1234567890123456",
                                      "123456789012345.123456789012345",
                                      "4503599627370497.5",
                                      "9007199254740993",
                                      "0.000000000000001",
                                      "2147483.6475",
                                      "-2147483.6485",
                                      "1.23456789"};
    // Numbers of every length on both sides of the point, signed or not.
    std::mt19937 random(20240611);
    for (int integerDigits = 0; integerDigits <= 17; ++integerDigits) {
        // Here -1 means no point at all and 0 a point with nothing behind it, as in "5.".
        for (int fractionDigits = -1; fractionDigits <= 17; ++fractionDigits) {
            // Room for the sign, the point and the trailing blank within the 32 characters.
            if (integerDigits + std::max(fractionDigits, 0) == 0 ||
                integerDigits + fractionDigits > 28) {
                // Also leaves out the shapes without any digit, which would give an empty text or
                // a lone point and are not numbers.
                continue;
            }
            for (int n = 0; n < 6; ++n) {
                std::string text = random() % 2 ? "-" : "";
                for (int k = 0; k < integerDigits; ++k) text += char('0' + random() % 10);
                if (fractionDigits >= 0) text += '.';
                for (int k = 0; k < fractionDigits; ++k) text += char('0' + random() % 10);
                texts.push_back(text);
            }
        }
    }
    for (const std::string& text : texts) {
        // The blank added below has to lie within the 32 characters that are read, or the second
        // call would not see it and would take the same route as the first.
        ASSERT_LT(text.size(), 32u) << text;
        for (int type = 0; type <= 2; ++type) {
            double usual = -99;
            double general = -99;
            ASSERT_TRUE(ReadNCNumber(text, type, usual)) << text;
            ASSERT_TRUE(ReadNCNumber(text + " ", type, general)) << text;
            // Compared as bits, since an ordinary comparison takes 0 and -0 for equal, and "-0" is
            // among the texts.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(usual), std::bit_cast<std::uint64_t>(general))
                << text << " type " << type;
        }
        // Up to 15 digits a side the parts are exact: only the division and the sum round.
        const std::size_t point = std::min(text.find('.'), text.size());
        // For "-12.164" the point is at 3 and the sign takes 1, which leaves 2 integer digits; 7
        // characters less 4 leave 3 fraction digits. Without a point, both positions are clipped
        // to the text's size and the fraction counts 0 digits.
        const std::size_t sign = text.starts_with('-') ? 1 : 0;
        if (point - sign > 15 || text.size() - std::min(point + 1, text.size()) > 15) continue;
        double mm = 0;
        // Type 2 takes a number without a point as millimetres, so the result can be compared with
        // strtod directly.
        ReadNCNumber(text, 2, mm);
        const double decimal = std::strtod(text.c_str(), nullptr);
        // The distance from the decimal's double to a neighbouring one. Two such steps leave room
        // for the rounding of the division and of the sum.
        const double ulp = std::abs(std::nextafter(decimal, 2 * decimal + 1) - decimal);
        EXPECT_LE(std::abs(mm - decimal), 2 * ulp) << text;
    }
}

// Texts that look nearly usual but are not numbers, or are read with a rule of their own.
TEST(KvNCNumber, TextsBesideTheUsualForm) {
    // A minus sign counts wherever it stands, and twice is no more than once: "1-2.5" is -12.5 and
    // "--1.5" is -1.5. A second point is passed over, so "1.2.3" is 1.23. Letters make the text
    // fail, the exponent of "1e3" included.
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"-", false, 0},        {"-.", false, 0},     {"--1.5", true, -1.5}, {"1.2.3", true, 1.23},
        {"1-2.5", true, -12.5}, {"1.5-", true, -1.5}, {"+.5", true, 0.5},    {" 2.5", true, 2.5},
        {"3.5\n", true, 3.5},   {"0.5x", false, 0},   {"1e3", false, 0},
    };
    for (const Case& c : cases) {
        double v = -99;
        EXPECT_EQ(ReadNCNumber(c.text, 0, v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    // Only the first 32 characters count, and a NUL ends the text.
    double v = -99;
    // Three characters and 29 blanks fill the 32, so the 7 is the 33rd; if it counted, the value
    // would be 2.57.
    EXPECT_TRUE(ReadNCNumber("2.5" + std::string(29, ' ') + "7", 2, v));
    EXPECT_EQ(v, 2.5);
    // The length is given because a view made from the bare literal would already end at the NUL.
    // The literal is split because "\07" would be read as one octal character.
    EXPECT_TRUE(ReadNCNumber(std::string_view("1.5\0"
                                              "7",
                                              5),
                             0, v));
    EXPECT_EQ(v, 1.5);
}

TEST_F(KvNCInterpreterTest, NumbersWithoutPointFollowTheMachine) {
    // Indexed by the decimal type. Only X and Z change from row to row, because Y25. has a point.
    const std::string expected[] = {"0: G0 0.1 25 -0.05\n", "0: G0 0.01 25 -0.005\n",
                                    "0: G0 100 25 -50\n"};
    for (int type = 0; type <= 2; ++type) {
        machine.general.decimalType = type;
        const KvNCData& p = Load({"G00 X100 Y25. Z-50"});
        EXPECT_EQ(Dump(p), expected[type]) << "DECIMAL-TYPE " << type;
    }
}

TEST_F(KvNCInterpreterTest, HeadAndTailCodesFrameTheProgram) {
    machine.general.ncHeadCode = "START";
    machine.general.ncTailCode = "STOP";
    // The head line itself makes no move, and the line with the tail code is left out together
    // with its own words. Lines outside the frame still take up block numbers, so the one move is
    // block 2.
    const KvNCData& p = Load({"G00 X1.", "(START)", "G00 X2.", "G00 X3. (STOP)", "G00 X4."});
    EXPECT_EQ(loadResult, 1);
    EXPECT_EQ(Dump(p), "2: G0 2 0 0 /2\n");

    // The message names the file, so its path has to be asked for before Load uses it.
    ctx.Messages().Expect("先頭部コード [ START ] がありません。 [ " + NextPath() + " ]", vq::IdOk);
    const KvNCData& none = Load({"G00 X1."});
    EXPECT_EQ(Dump(none), "");
    // Without the head code no line is interpreted, yet the program counts as valid, only without
    // moves.
    EXPECT_EQ(none.IsValid(), 1);
}

TEST_F(KvNCInterpreterTest, PercentLinesAndBlockSkip) {
    const std::vector<std::string> lines = {"G00 X1.", "%", "/G00 X2.", "G00 X3.", "%", "G00 X4."};
    struct Case {
        int noSkip, percentNc;
        // With percentNc set, only the lines between the two % signs count. The slash line among
        // them is still skipped, because noSkip is 0 in that case, and so block 3 alone remains.
        std::string moves;
    } cases[] = {
        {0, 0, "0: G0 1 0 0 /2\n3: G0 3 0 0 /2\n5: G0 4 0 0 /2\n"},
        {1, 0, "0: G0 1 0 0 /2\n2: G0 2 0 0 /2\n3: G0 3 0 0 /2\n5: G0 4 0 0 /2\n"},
        {0, 1, "3: G0 3 0 0 /2\n"},
    };
    for (const Case& c : cases) {
        machine.general.noSkip = c.noSkip;
        machine.general.percentNc = c.percentNc;
        EXPECT_EQ(Dump(Load(lines)), c.moves) << c.noSkip << c.percentNc;
    }
}

TEST_F(KvNCInterpreterTest, AbsoluteIncrementalAndCoordinateSetting) {
    // The divide length is 10. The first move is sqrt(125) = 11.18 long and the return from X20.
    // to X0 is 20, so each makes two pieces, while the moves of 10 and 5 stay whole.
    const KvNCData& p =
        Load({"G91 G01 X10. Y5. F100", "X10.", "G90 X0", "G92 X100. Y0", "G01 X110.", "G91 X-5."});
    EXPECT_EQ(Dump(p),
              "0.0: G1 5 2.5 0\n0: G1 10 5 0 /12\n"
              "1: G1 20 5 0 /12\n"
              "2.0: G1 10 5 0\n2: G1 0 5 0 /12\n"
              "3: G92 100 0 0\n"
              "4: G1 110 0 0 /12\n"
              "5: G1 105 0 0 /12\n");
    // After the first move an incremental program is incremental relative to it (92); a G91
    // after a G90 is plain incremental again.
    const int modes[] = {91, 92, 90, 90, 90, 91};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.blocks[i].distanceMode, modes[i]) << i;
    EXPECT_EQ(p.flags.incrementalFeed, 1);
    // Measured from (100, 0), the position set by G92, to (110, 0). From the last cut end at (0,
    // 5) it would be more than 110.
    EXPECT_DOUBLE_EQ(p.blocks[4].GetLength(), 10);
}

TEST_F(KvNCInterpreterTest, WorkOffsetsAreNotedAndTakenFromTheMachine) {
    machine.work.offsets[0] = {10, 20, 30};
    machine.work.offsets[1] = {1, 2, 3};
    const KvNCData& p = Load({"T3 G54 G00 X0 Y0", "G55 X1.", "G53 X2."});
    // The note holds the code, the distance mode in force and the tool number, here from the T3 at
    // the start of the line. G55 has no T word of its own and still carries tool 3.
    const KvNCAnnotation g54{kNoteWorkOffset, 54, 90, 3};
    const KvNCAnnotation g55{kNoteWorkOffset, 55, 90, 3};
    ASSERT_NE(p.blocks[0].FindNote(kNoteWorkOffset), nullptr);
    EXPECT_EQ(*p.blocks[0].FindNote(kNoteWorkOffset), g54);
    ASSERT_NE(p.blocks[1].FindNote(kNoteWorkOffset), nullptr);
    EXPECT_EQ(*p.blocks[1].FindNote(kNoteWorkOffset), g55);
    EXPECT_EQ(p.blocks[2].FindNote(kNoteWorkOffset), nullptr);

    EXPECT_EQ(state.SetWorkOffset(55, &machine), 1);
    // The blocks keep the programmed coordinates; the offset is added only on request: (1, 0, 0) +
    // (1, 2, 3) = (2, 2, 3).
    EXPECT_EQ(state.OffsetByWorkOffset(p.blocks[1]), QuantizePoint({2, 2, 3}));
    // G53 has no offset of its own. The call answers 0 and also clears the offset that G55 had
    // set.
    EXPECT_EQ(state.SetWorkOffset(53, &machine), 0);
    EXPECT_EQ(state.workOffset, QuantizePoint({0, 0, 0}));
}

TEST_F(KvNCInterpreterTest, LongFeedMovesAreDivided) {
    const KvNCData& p = Load({"G01 X25. F500"});
    EXPECT_EQ(Dump(p), "0.0: G1 8.333 0 0\n0.1: G1 16.667 0 0\n0: G1 25 0 0 /12\n");
    // Segment -1 is the block's own end piece, so the loop covers all three pieces. 25 mm is 2.5
    // divide lengths, which is rounded up to 3.
    for (int k = -1; k < 2; ++k) EXPECT_NEAR(p.blocks[0].GetSegment(k).length, 25.0 / 3, 1e-12);

    // A move of exactly two divide lengths makes two pieces.
    EXPECT_EQ(Dump(Load({"G01 X20. F500"})), "0.0: G1 10 0 0\n0: G1 20 0 0 /12\n");

    // At the CAM's rapid feed the move is a rapid, in one piece.
    settings.calcDefaults.rapidFCam = 500;
    EXPECT_EQ(Dump(Load({"G01 X25. F500"})), "0: G1 25 0 0 /2\n");
}

TEST_F(KvNCInterpreterTest, MoveClasses) {
    // For rapids the class is 1 up, 2 level and 3 down; for feed moves it is 11, 12 and 13. The
    // neighbours matter too: the level rapid before the plunge of block 2 becomes 32, and the one
    // after the rise of block 6 becomes 22. Block 5 goes sideways and down at once and shows no
    // class.
    const KvNCData& p = Load({"G00 Z50.", "X10.", "Z5.", "G01 Z-1. F100", "X20.", "X25. Z-2.",
                              "G01 Z8.", "G00 X30.", "X40."});
    EXPECT_EQ(Dump(p),
              "0: G0 0 0 50 /1\n"
              "1: G0 10 0 50 /32\n"  // a traverse that ends in a plunge
              "2: G0 10 0 5 /3\n"
              "3: G1 10 0 -1 /13\n"
              "4: G1 20 0 -1 /12\n"
              "5: G1 25 0 -2\n"
              "6: G1 25 0 8 /11\n"
              "7: G0 30 0 8 /22\n"
              "8: G0 40 0 8 /2\n");
}

TEST_F(KvNCInterpreterTest, ToolWords) {
    // T numbers on this list are not taken as tools, so T99 leaves no note and T5 becomes the
    // first tool.
    machine.general.ParseRangeList(KvMachineGeneral::kListT, "0,99");
    const std::vector<std::string> lines = {"T99", "T5 M06", "T6", "G00 X1."};
    for (int atcMode : {0, 1}) {
        machine.general.atcMode = atcMode;
        const KvNCData& p = Load(lines);
        EXPECT_EQ(p.blocks[0].FindNote(kNoteToolWord), nullptr);
        ASSERT_NE(p.blocks[1].FindNote(kNoteToolWord), nullptr);
        // T and M06 on one line count as a change in both modes.
        EXPECT_EQ(*p.blocks[1].FindNote(kNoteToolWord), (KvNCAnnotation{kNoteToolWord, 5, 90, 5}));
        EXPECT_EQ(p.firstToolNo, 5);
        // The program keeps tool 5 as its own even in mode 0, where T6 is noted as a further tool
        // word.
        EXPECT_EQ(p.toolNo, 5);
        // With tool changes by M06 a T alone only prepares the next tool.
        const KvNCAnnotation* t6 = p.blocks[2].FindNote(kNoteToolWord);
        if (atcMode == 1) {
            EXPECT_EQ(t6, nullptr);
        } else {
            ASSERT_NE(t6, nullptr);
            // The last field is the program's tool, still 5, while the second one is the number of
            // the word itself.
            EXPECT_EQ(*t6, (KvNCAnnotation{kNoteToolWord, 6, 90, 5}));
        }
    }
}

TEST_F(KvNCInterpreterTest, OtherWords) {
    ctx.project.atcTable.SetCount(5);
    // D numbers count from 1 and the entries from 0, so D3 takes its radius from entry 2.
    ctx.project.atcTable.GetEntry(2)->dValue = 3.5;
    KvNCData& p = Load({"D3 S1200 W1.5", "W0.0005", "W2. M30"});
    EXPECT_EQ(p.dNumber, 3);
    EXPECT_DOUBLE_EQ(p.compRadius, 3.5);
    EXPECT_EQ(p.spindle, 1200);
    // The first W word of the program is kept, whatever W words follow it.
    EXPECT_DOUBLE_EQ(p.firstW, 1.5);
    EXPECT_EQ(p.wCount, 2);
    // The lowest bit of endFlags is set by the M30 on this line.
    EXPECT_EQ(p.blocks[2].endFlags & 1, 1);

    // With SPIN-SET the S word only marks its place; with OPT-S-CHANGE the tool's S stays.
    settings.spinSet = 1;
    const KvNCData& marked = Load({"S3000"});
    EXPECT_EQ(marked.spindle, 0);
    ASSERT_NE(marked.blocks[0].FindNote(kNoteToolWord), nullptr);
    // The number -1 tells this mark from the note of a real T word.
    EXPECT_EQ(*marked.blocks[0].FindNote(kNoteToolWord), (KvNCAnnotation{kNoteToolWord, -1, 0, 0}));
    // Switched off again so that the next load shows the effect of optSChange alone.
    settings.spinSet = 0;
    settings.calcDefaults.optSChange = 1;
    EXPECT_EQ(Load({"S3000"}).spindle, 0);
}

TEST_F(KvNCInterpreterTest, ToolNamesFromComments) {
    struct Case {
        // The corner radius picks the kind of tool: 0 gives FLAT, half the diameter gives BALL (3
        // of 6), and anything between gives RADI with the radius in the name. Without LEN no name
        // is made. A name is cut at 63 characters, the first comment that names a tool wins, and a
        // comment behind words on its line is not looked at.
        std::vector<std::string> lines;
        std::string name;
    } cases[] = {
        {{"(F TOOL=D10-FLAT)"}, "D10-FLAT"},
        {{"(F TOOL="}, ""},
        {{"(F TOOL=)"}, ""},
        {{"(DIR:10 COR:0 LEN:50)"}, "FLAT-10L50"},
        {{"(DIR:6 COR:3 LEN:40)"}, "BALL-6L40"},
        {{"(DIR:10 COR:0.5 LEN:50)"}, "RADI-10R0.5L50"},
        {{"(DIR:10 COR:0.5)"}, ""},
        {{"(F TOOL=FIRST)", "(F TOOL=SECOND)"}, "FIRST"},
        {{"(F TOOL=" + std::string(80, 'A') + ")"}, std::string(63, 'A')},
        {{"G00 X1. (F TOOL=WORDS-BEFORE)"}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Load(c.lines).toolName, c.name) << c.lines[0];
}

TEST_F(KvNCInterpreterTest, SubstituteToolFromSheetComments) {
    const std::string comment = "( DIA=10.0 CNR=0.5 MGN=40 LEN=50 HOL=BT40)";
    // Only for the sheet variant with a tool table, and only when asked for.
    EXPECT_EQ(Load({comment}).toolName, "");
    settings.csvType = KvParam::kToolTableSheet;
    EXPECT_EQ(Load({comment}).toolName, "");
    toolComments = 1;

    KvNCData& p = Load({comment, "G01 X6. F100"});
    // The name takes the numbers as the comment writes them, so DIA=10.0 gives D10.0 and not D10.
    EXPECT_EQ(p.toolName, "D10.0R0.5");
    EXPECT_EQ(p.calc.calcToolUse, 1);
    EXPECT_DOUBLE_EQ(p.calc.calcToolD, 10);
    EXPECT_DOUBLE_EQ(p.calc.calcToolR, 0.5);
    EXPECT_DOUBLE_EQ(p.calc.calcToolL, 50);
    EXPECT_EQ(p.calc.calcToolHname.Text(), "BT40-10");
    EXPECT_EQ(p.calc.calcToolHchg, 1);
    EXPECT_DOUBLE_EQ(p.toolDiameter, 10);

    const KvNCData& standard = Load({"( DIA=8 CNR=0 LEN=30 HOL=A)"});
    // HOL=A names no particular holder: the holder name stays empty and no holder change is asked
    // for.
    EXPECT_EQ(standard.calc.calcToolHname.Text(), "");
    EXPECT_EQ(standard.calc.calcToolHchg, 0);
    // A program with a tool number keeps its tool.
    EXPECT_EQ(Load({"T1", "( DIA=8 CNR=0 LEN=30 HOL=A)"}).toolName, "");

    // The tool table names the holder: as the program's holder in mode 1, else as the step's.
    for (const char* mode : {"0", "1"}) {
        const std::string table = WriteFile(
            KvToolTable::kFileName, {std::string("MODE,") + mode, "0,20,0,100,,BT40,BT40-HOLDER"});
        // Built anew for each mode, so nothing read in the first round is left in the second.
        settings.toolTable = std::make_unique<KvToolTable>(KvParam::kToolTableCapacity);
        ASSERT_EQ(settings.toolTable->ReadFile(table), 1);
        const KvNCData& named = Load({comment});
        if (mode[0] == '1') {
            EXPECT_EQ(named.holderName, "BT40-HOLDER");
            // In mode 1 the step keeps the name made from the comment, since the table's name went
            // to the program.
            EXPECT_EQ(named.calc.calcToolHname.Text(), "BT40-10");
        } else {
            EXPECT_EQ(named.holderName, "");
            EXPECT_EQ(named.calc.calcToolHname.Text(), "BT40-HOLDER");
        }
    }
}

TEST_F(KvNCInterpreterTest, SubProgramCalledBeforeItIsLoaded) {
    // The last argument is the slot. A call from slot 0 is what switches sub-program mode on.
    const KvNCData& main = Load({"O1", "G00 X10. Y10.", "M98 P100", "M30"}, 0);
    EXPECT_EQ(state.subProgramMode, 1);
    ASSERT_NE(main.blocks[2].FindNote(kNoteSubCall), nullptr);
    EXPECT_EQ(*main.blocks[2].FindNote(kNoteSubCall), (KvNCAnnotation{kNoteSubCall, 100, 90, 0}));
    // The called program is not loaded yet, so the call waits in this list together with the
    // position the tool had reached.
    ASSERT_EQ(state.subPrograms.Calls().size(), 1u);
    EXPECT_EQ(state.subPrograms.Calls()[0].caller, 1);

    // The sub-program starts where it was called.
    const KvNCData& sub = Load({"O100", "G01 X20. F100", "M99"}, 1);
    EXPECT_EQ(sub.programNo, 100);
    // Y10 comes from the call. From the origin, the move would end at Y0 and, being 20 long, would
    // be divided in two.
    EXPECT_EQ(Dump(sub), "1: G1 20 10 0 /12\n");
    // Loading the called program uses up the waiting call.
    EXPECT_TRUE(state.subPrograms.Calls().empty());
}

// Read again (a new division, a start position recalculated), a called program still starts
// where its call left the tool, in absolute and in incremental calls; another program of the
// same number, which no call enters, starts at its own start point.
TEST_F(KvNCInterpreterTest, CalledProgramReadAgainStartsWhereItIsCalled) {
    // The first call leaves the tool at (10, 10, 5) in absolute mode; the second one comes after
    // G91 and is incremental.
    Load({"O1", "G00 X10. Y10. Z5.", "M98 P100", "G91 M98 P300", "M30"}, 0);
    KvNCData& sub = Load({"O100", "G01 X20. F100", "M99"}, 1);
    KvNCData& relative = Load({"O300", "G01 X1. F100"}, 2);
    const std::string first = Dump(sub);
    EXPECT_EQ(first, "1: G1 20 10 5 /12\n");
    // Moves both start points well away from the calls. If the second reading used them, the first
    // program would end at Y80 Z90.
    for (KvNCData* p : {&sub, &relative}) p->SetStartCoord(QuantizePoint({70, 80, 90}), false);
    EXPECT_EQ(KvNCInterpreter::Interpret(sub, env, 1, KvNCData::kKeepFirstSlot, 10, 0), 1);
    EXPECT_EQ(Dump(sub), first);
    EXPECT_EQ(KvNCInterpreter::Interpret(relative, env, 2, KvNCData::kKeepFirstSlot, 10, 0), 1);
    EXPECT_EQ(Dump(relative), "1: G1 1 0 0 /12\n");

    // No call is waiting for this copy in slot 4. It starts at (0, 0, 0), which makes the move 20
    // long and divides it into two pieces.
    KvNCData& same = Load({"O100", "G01 X20. F100", "M99"}, 4);
    EXPECT_EQ(Dump(same), "1.0: G1 10 0 0\n1: G1 20 0 0 /12\n");
}

TEST_F(KvNCInterpreterTest, SubProgramLoadedBeforeItIsCalled) {
    // Set by hand, because the main program, whose call would switch the mode on, is loaded only
    // afterwards.
    state.subProgramMode = 1;
    const KvNCData& sub = Load({"O200", "G01 X5. F100", "M99"}, 1);
    EXPECT_EQ(Dump(sub), "1: G1 5 0 0 /12\n");
    const KvNCData& main = Load({"G00 X10.", "M98 P200"}, 0);
    EXPECT_NE(main.blocks[1].FindNote(kNoteSubCall), nullptr);
    // The program called is already known, so the call is noted in its block but does not have to
    // wait.
    EXPECT_TRUE(state.subPrograms.Calls().empty());
}

TEST_F(KvNCInterpreterTest, SubProgramCalledIncrementally) {
    const KvNCData& main = Load({"G91 G00 X5.", "M98 P300"}, 0);
    // The mode is 92 and not 91, because the first move has already turned the incremental program
    // into one relative to it.
    EXPECT_EQ(*main.blocks[1].FindNote(kNoteSubCall), (KvNCAnnotation{kNoteSubCall, 300, 92, 0}));
    // Its moves are relative to the call.
    EXPECT_EQ(Dump(Load({"O300", "G01 X1. F100"}, 1)), "1: G1 1 0 0 /12\n");
}

TEST_F(KvNCInterpreterTest, WordsThatAreNoSubProgramCall) {
    state.subPrograms.SetBuiltinList("9000-9999");
    // In the first line P stands before M98, and that order makes no call. The other two name
    // programs from the built-in range.
    const KvNCData& p = Load({"P100 M98", "M98 P9001", "G65 P9002 X1."}, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.blocks[i].FindNote(kNoteSubCall), nullptr) << i;
    // Slot 0 would switch the mode on at a real call, so the 0 shows that none of the three lines
    // was taken for one.
    EXPECT_EQ(state.subProgramMode, 0);
    EXPECT_TRUE(state.subPrograms.Calls().empty());
}

TEST_F(KvNCInterpreterTest, SubProgramCallRefusedOutsideSubProgramMode) {
    ctx.Messages().Expect("連続モードでサブプロは使用できません。 [P200]", vq::IdOk);
    // Slot 3 may not start sub-program mode itself, and nothing has switched it on before. The
    // refusal ends the load: the block before the call stays, the one after it is not read, and
    // the program is not valid.
    const KvNCData& p = Load({"G00 X1.", "M98 P200", "G00 X2."}, 3);
    EXPECT_EQ(loadResult, 0);
    EXPECT_EQ(Dump(p), "0: G0 1 0 0 /2\n");
    EXPECT_EQ(p.IsValid(), 0);
}

TEST_F(KvNCInterpreterTest, AMacroLineStopsInterpretation) {
    ctx.Messages().Expect("マクロが使用されています。 [IF [#1 GT 0] GOTO 10]", vq::IdOk);
    const KvNCData& p = Load({"G00 X1.", "IF [#1 GT 0] GOTO 10", "G00 X2."});
    EXPECT_EQ(loadResult, 0);
    // What was read before the macro line is kept, and X2. behind it is not reached.
    EXPECT_EQ(Dump(p), "0: G0 1 0 0 /2\n");
}

TEST_F(KvNCInterpreterTest, ConversationalProgram) {
    const KvNCData& p =
        Load({"0 BEGIN PGM DEMO MM", "1 L X+10.000 Y+0.000 Z+0.000 R0 FMAX",
              "2 L X+10.000 Y+10.000 F200", "3 CC X+20.000 Y+10.000", "4 C X+30.000 Y+10.000 DR-",
              "5 L Z+5.000 FMAX", "6 CC X+30.000 Y+0.000", "7 C X+30.000 Y+10.000 DR+",
              "8 END PGM DEMO MM"});
    EXPECT_EQ(p.dialect, kDialectConversational);
    // The CC line before it only sets the centre and makes no move, but it takes up a block
    // number.
    const KvNCBlock& cw = p.blocks[4];
    EXPECT_EQ(cw.motion, kMotionArcCw);
    EXPECT_EQ(nctest::Point(cw), "30 10 0");
    // Clockwise round (20, 10) from (10, 10): over the top.
    double highest = -1e9;
    // The end piece at Y10 can be left out, as it is not the highest. An arc going round the wrong
    // way would pass below Y10 instead of reaching 10 + 10 = 20.
    for (int k = 0; k < cw.SegCount(); ++k) highest = std::max(highest, cw.GetSegment(k).y.mm());
    EXPECT_NEAR(highest, 20, 0.01);
    // The arc's line has no F word; the 200 of the straight move before it still holds.
    EXPECT_EQ(cw.feed, 200);
    // The first 34 characters are the lines of the two straight moves, 16 and 18 long with their
    // line ends; the arc's pieces follow.
    EXPECT_EQ(Dump(p).substr(0, 34), "1: G0 10 0 0 /2\n2: G1 10 10 0 /12\n");
    EXPECT_EQ(nctest::Point(p.blocks[5]), "30 10 5");
    EXPECT_EQ(p.blocks[5].motion, kMotionRapid);
    // DR+ turns counter-clockwise: from (30, 10) round (30, 0) back to itself, a full circle.
    EXPECT_EQ(p.blocks[7].motion, kMotionArcCcw);
    EXPECT_EQ(p.fullCircleCount, 1);
}

TEST_F(KvNCInterpreterTest, DwellIsNoMove) {
    // In a block with G04 the X word is a time, even when it stands before the G04.
    EXPECT_EQ(Dump(Load({"G01 X1. F100", "G04 X1.5", "X2.5 G04", "G04 P500"})),
              "0: G1 1 0 0 /12\n");
}

TEST_F(KvNCInterpreterTest, OnlyTheFirstSixteenWordsCount) {
    std::string line = "G01 F100";
    // G01, F100 and 13 times M05 make 15 words, so Y5. is the 16th and still counts, while X5. is
    // the 17th and is dropped.
    for (int i = 0; i < 13; ++i) line += " M05";
    EXPECT_EQ(Dump(Load({line + " Y5. X5."})), "0: G1 0 5 0 /12\n");
}

TEST_F(KvNCInterpreterTest, InterpretingAgainGivesTheSameProgram) {
    settings.calcDefaults.g01DivideMode = 1;
    // In this mode the length is a percentage of the tool diameter: 50 % of 10 is 5 mm, and 25 mm
    // make 5 pieces, which are 4 sub-segments and the end.
    settings.calcDefaults.g01Divide = 50;  // half the tool diameter
    KvNCData& p = Load({"G00 X0 Y0", "M98 P100", "T1", "G54", "G01 X25. F100"}, 0, 10);
    EXPECT_EQ(p.blocks[4].SegCount(), 4);
    // With a diameter of 100 the divide length is 50 mm, so the move stays whole and the earlier
    // sub-segments have to go.
    EXPECT_EQ(KvNCInterpreter::Interpret(p, env, 0, KvNCData::kKeepFirstSlot, 100, 0), 1);
    EXPECT_EQ(p.blocks[4].SegCount(), 0);
    EXPECT_EQ(KvNCInterpreter::Interpret(p, env, 0, KvNCData::kKeepFirstSlot, 10, 0), 1);
    EXPECT_EQ(p.blocks[4].SegCount(), 4);
    // After three readings there is still one note in each block, so a new reading replaces the
    // notes and does not add to them.
    EXPECT_EQ(p.blocks[1].Notes().size(), 1u);
    EXPECT_EQ(p.blocks[2].Notes().size(), 1u);
    EXPECT_EQ(p.blocks[3].Notes().size(), 1u);
}

TEST_F(KvNCInterpreterTest, InchProgramsAreHeldInMillimetres) {
    // X0.1 in an inch program is 2.54 mm and F20. 20 inches a minute, from the words of the G20
    // line itself on; G21 returns to millimetres.
    KvNCData& p = Load({"G90 G00 X0.1 Y0.2 G20", "G01 X0.3 F20.", "G21 X4."});
    EXPECT_EQ(Dump(p), "0: G0 2.54 5.08 0 /2\n1: G1 7.62 5.08 0 /12\n2: G1 4 5.08 0 /12\n");
    EXPECT_EQ(p.blocks[1].feed, 508);
    // The feed is held in millimetres a minute, 20 x 25.4 = 508, so it stays the same when the
    // program returns to G21.
    EXPECT_EQ(p.blocks[2].feed, 508);
    const std::uint8_t units[] = {kEndInchUnits, kEndInchUnits, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p.blocks[static_cast<std::size_t>(i)].endFlags & kEndInchUnits, units[i]) << i;
        EXPECT_EQ(p.blocks[static_cast<std::size_t>(i)].warnings, 0) << i;
    }

    // A machine that ignores G20 reads the numbers as millimetres.
    machine.general.AddRange(KvMachineGeneral::kListG, 20, 21);
    EXPECT_EQ(KvNCInterpreter::Interpret(p, env, 0, KvNCData::kKeepFirstSlot, 10, 0), 1);
    EXPECT_EQ(Dump(p), "0: G0 0.1 0.2 0 /2\n1: G1 0.3 0.2 0 /12\n2: G1 4 0.2 0 /12\n");
    // The flag left by the first reading has to be gone as well.
    EXPECT_EQ(p.blocks[0].endFlags & kEndInchUnits, 0);
}

TEST_F(KvNCInterpreterTest, DataSettingBlocksWarnThatTheyDoNotMove) {
    // Whether the G code comes before or after the axis words, and whichever data it sets.
    KvNCData& p = Load(
        {"G00 X10. Y5. Z5.", "G10 L2 P1 X0. Y0. Z0.", "X1. Y1. G52", "G90 G11", "G01 X20. F100"});
    // The last move starts at (10, 5, 5) and keeps Y and Z there. Had the zeros of G10 or the ones
    // of G52 been taken as positions, they would show up here.
    EXPECT_EQ(Dump(p), "0: G0 10 5 5\n4: G1 20 5 5 /12\n");
    // Block 3 has no axis words at all and is still marked, for its G11 alone.
    for (int i : {1, 2, 3}) EXPECT_EQ(p.blocks[i].warnings, kWarnDataSetting) << i;
    EXPECT_EQ(p.blocks[4].warnings, 0);
    EXPECT_EQ(nctest::Point(p.blocks[2]), "10 5 5");
    EXPECT_EQ(NcMessageText(NcMessage::kDataSetting),
              "データ設定 (G10, G11, G52) の軸の値は設定値として読み、工具は移動しません。");
}

}  // namespace
