/*
 * Checks the line rules that KvTextReader and its helpers apply to settings files. ReadSample is a
 * small model reader: it pulls lines with Next, takes a CALC block with NextInBlock and hands the
 * values found by MatchKey to the converters. ReadText runs it on bytes in memory, so most cases
 * compare a Sample with its starting values. The last cases open real files to check the size
 * limits and the refusal message.
 */
#include <gtest/gtest.h>

#include "foundation/KvTextReader.h"
#include "platform/FileIo.h"
#include "tests/support/OversizedTextFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

// The settings of a small reader written by the reading rules, as every file reader does.
struct Sample {
    // The starting values differ from what the cases write, so a member left alone can be told
    // from one that was read.
    int workSave = 7;
    double pitch = 0.5;
    std::string textProg = "old";
    std::string calcName = "none";
    int calcValue = 0;
};

// The outer loop takes top-level lines and the inner one a CALC block, both from the same reader,
// so the outer loop goes on where the block stopped. Unknown keys fall through without effect, and
// a repeated key overwrites the earlier value.
void ReadSample(KvTextReader& in, Sample& s) {
    std::string line;
    while (in.Next(line)) {
        if (IsSegmentStart(line, "CALC")) {
            while (in.NextInBlock(line)) {
                if (auto v = MatchKey(line, "NAME")) s.calcName = std::string(*v);
                if (auto v = MatchKey(line, "VALUE")) ReadIntValue(*v, s.calcValue);
            }
            // The shared line was last used by the inner loop, so it must not be matched against
            // the top-level keys.
            continue;
        }
        if (auto v = MatchKey(line, "WORK-SAVE"))
            ReadIntValue(*v, s.workSave);
        else if (auto v = MatchKey(line, "PITCH"))
            ReadDoubleValue(*v, s.pitch);
        else if (auto v = MatchKey(line, "TEXT-PROG"))
            s.textProg = std::string(*v);
    }
}

Sample ReadText(const std::string& text) {
    KvTextReader in;
    in.OpenBytes(text);
    Sample s;
    ReadSample(in, s);
    return s;
}

TEST(KvTextReader, ReadingRules) {
    struct Case {
        const char* what;
        std::string text;
        int workSave;
        double pitch;
        std::string textProg;
    };
    // A key matches only with one blank on both sides of the equals sign. "WORK-SAVE =5" therefore
    // leaves 7, and "WORK-SAVE-2 = 4" is a different key. Numbers are read as far as they go, so
    // "12mm" gives 12, while "abc" leaves the member alone.
    const Case cases[] = {
        {"plain keys", "WORK-SAVE = 3\nPITCH = 0.25\nTEXT-PROG = notepad\n", 3, 0.25, "notepad"},
        {"CRLF lines", "WORK-SAVE = 3\r\nTEXT-PROG = vi\r\n", 3, 0.5, "vi"},
        {"comment and empty lines", "#WORK-SAVE = 1\n\nWORK-SAVE = 2\n", 2, 0.5, "old"},
        {"blank before the key", " WORK-SAVE = 1\n", 7, 0.5, "old"},
        {"trailing tabs and blanks", "TEXT-PROG = a b \t \nPITCH = 2.5\t\n", 7, 2.5, "a b"},
        {"empty int value keeps the member", "WORK-SAVE = \n", 7, 0.5, "old"},
        {"empty text value empties the member", "TEXT-PROG = \n", 7, 0.5, ""},
        {"empty text value with trailing blanks", "TEXT-PROG =    \r\n", 7, 0.5, ""},
        {"no blank after =", "WORK-SAVE =5\nTEXT-PROG=x\n", 7, 0.5, "old"},
        {"unreadable number", "WORK-SAVE = abc\nPITCH = x1\n", 7, 0.5, "old"},
        {"number with trailing text", "WORK-SAVE = 12mm\n", 12, 0.5, "old"},
        {"last one wins", "WORK-SAVE = 1\nWORK-SAVE = 9\n", 9, 0.5, "old"},
        {"prefix must be the whole key", "WORK-SAVE-2 = 4\nWORK = 4\n", 7, 0.5, "old"},
        {"three-digit exponent", "PITCH = 1.5e-100\n", 7, 1.5e-100, "old"},
        {"no final line feed", "TEXT-PROG = end", 7, 0.5, "end"},
        {"case matters", "work-save = 1\n", 7, 0.5, "old"},
    };
    for (const Case& c : cases) {
        Sample s = ReadText(c.text);
        EXPECT_EQ(s.workSave, c.workSave) << c.what;
        EXPECT_DOUBLE_EQ(s.pitch, c.pitch) << c.what;
        EXPECT_EQ(s.textProg, c.textProg) << c.what;
    }
}

TEST(KvTextReader, ReadsALongValueWhole) {
    // With its key the line has 3012 characters. The WORK-SAVE after it shows that the next read
    // starts on a new line and not in a remainder.
    const std::string value(3000, 'v');
    Sample s = ReadText("TEXT-PROG = " + value + "\nWORK-SAVE = 4\n");
    EXPECT_EQ(s.textProg, value);
    EXPECT_EQ(s.workSave, 4);
}

TEST(KvTextReader, BlocksEndAtSegmentEndOrAtTheEndOfTheFile) {
    Sample s = ReadText("SEGMENT CALC\nNAME = a\nVALUE = 4\nSEGMENT END\nWORK-SAVE = 1\n");
    EXPECT_EQ(s.calcName, "a");
    EXPECT_EQ(s.calcValue, 4);
    EXPECT_EQ(s.workSave, 1);
    // No SEGMENT END follows, so the end of the text ends the inner loop and then the outer one.
    s = ReadText("WORK-SAVE = 2\nSEGMENT CALC\nNAME = b\n");
    EXPECT_EQ(s.calcName, "b");
    EXPECT_EQ(s.workSave, 2);
    // An unknown block's lines are read as top-level lines.
    s = ReadText("SEGMENT OTHER\nWORK-SAVE = 3\nSEGMENT END\n");
    EXPECT_EQ(s.workSave, 3);
}

TEST(KvTextReader, DecodesShiftJisBeforeApplyingTheRules) {
    // "表" ends in byte 0x5C and "ソ " in 0x5C followed by a blank: neither may be cut or matched.
    Sample s = ReadText("TEXT-PROG = \x95\x5C\x83\x5C\n");
    EXPECT_EQ(s.textProg, "表ソ");
}

TEST(KvTextReader, FullTrimDropsTheBlankAfterTheEqualsSign) {
    KvTextReader in;
    in.OpenBytes("TOOL-NAME = \n");
    std::string line;
    // The second argument asks for the full trim. The blank that MatchKey needs after the equals
    // sign is lost, so an empty value no longer counts as a match, unlike with the default trim.
    ASSERT_TRUE(in.Next(line, true));
    EXPECT_EQ(line, "TOOL-NAME =");
    EXPECT_FALSE(MatchKey(line, "TOOL-NAME"));
}

TEST(KvTextReader, CommentLinesCanBeReadAndALineHandedBack) {
    KvTextReader in;
    in.OpenBytes("NAME = a\r\n\r\n# (END OF SEGMENT)\t\r\nNAME = b\r\n");
    std::string line;
    ASSERT_TRUE(in.NextWithComments(line));
    EXPECT_EQ(line, "NAME = a");
    ASSERT_TRUE(in.NextWithComments(line));  // the empty line is passed over
    EXPECT_EQ(line, "# (END OF SEGMENT)");
    ASSERT_TRUE(in.Next(line));
    EXPECT_EQ(line, "NAME = b");
    // Hands back the line last read, so the next call returns "NAME = b" a second time and only
    // then is the text at its end.
    in.PutBack();
    ASSERT_TRUE(in.Next(line));
    EXPECT_EQ(line, "NAME = b");
    EXPECT_FALSE(in.NextWithComments(line));
}

TEST(KvTextReader, AMissingFileCannotBeOpened) {
    vqtest::TempFolder dir;
    KvTextReader in;
    EXPECT_FALSE(in.Open(dir.File("none.ini")));
    std::string line;
    EXPECT_FALSE(in.Next(line));
}

TEST(KvTextReader, AFileWithinTheLimitsIsReadWhole) {
    vqtest::TempFolder dir;
    const std::string path = dir.File("machine.mcn");
    // Exactly as many lines as the reader takes.
    ASSERT_TRUE(
        vq::WriteFileAtomically(path, std::string(kMaxTextFileLines - 1, '\n') + "WORK-SAVE = 5"));
    KvTextReader in;
    ASSERT_TRUE(in.Open(path));
    EXPECT_FALSE(in.Refused());
    Sample s;
    ReadSample(in, s);
    // The key stands on the last permitted line, so 5 instead of the initial 7 shows that nothing
    // was cut off.
    EXPECT_EQ(s.workSave, 5);
}

TEST(KvTextReader, AFilePastTheLimitsIsRefusedWithItsMessage) {
    vqtest::TestContext context;
    vqtest::TempFolder dir;
    KvTextReader in;
    // Gives the reader some text first, so that a refused Open which kept it would show in the
    // Next below.
    in.OpenBytes("WORK-SAVE = 1\n");
    std::string line;

    const std::string blank = dir.File("blank.ini");
    ASSERT_TRUE(vqtest::WriteTooManyLines(blank, "WORK-SAVE = 5"));
    // Has to be registered before Open, which raises the message while it runs.
    context.Messages().Expect(vqtest::TooManyLinesMessage(blank), vq::IdOk);
    EXPECT_FALSE(in.Open(blank));
    EXPECT_TRUE(in.Refused());
    EXPECT_FALSE(in.Next(line)) << "the text read before must be gone";

    const std::string huge = dir.File("huge.mcn");
    ASSERT_TRUE(vqtest::WriteTooManyBytes(huge));
    context.Messages().Expect(vqtest::TooManyBytesMessage(huge), vq::IdOk);
    EXPECT_FALSE(in.Open(huge));
    EXPECT_TRUE(in.Refused());

    // A missing file is no refusal: its reader says nothing.
    EXPECT_FALSE(in.Open(dir.File("none.ini")));
    // Refused describes the latest Open only: the refusal of the huge file is cleared by this
    // attempt.
    EXPECT_FALSE(in.Refused());
}

}  // namespace
