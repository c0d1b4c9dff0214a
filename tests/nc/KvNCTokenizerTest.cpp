/*
 * Checks how a line of NC text becomes a table of words, how that table is edited and joined
 * again, and how spindle words and coordinates are put into text. Tokens and Table both go through
 * TokenizeLine: Tokens takes a dialect and turns a negative count, which marks a macro line, into
 * a visible word, while Table reads ISO lines and hands the table on for editing. The edit tests
 * apply several calls to one table, so later expectations rest on earlier edits until a new line
 * is read into it.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "nc/program/KvNCBlock.h"
#include "nc/program/KvNCTokenizer.h"

namespace {

using Words = std::vector<std::string>;

Words WordsOf(const KvNCWords& words) {
    Words out;
    for (int i = 0; i < words.Count(); ++i) out.emplace_back(words[i]);
    return out;
}

// Words of a line; a macro line gives {"<macro>"}.
Words Tokens(int dialect, const std::string& line) {
    KvNCWords words;
    const int count = TokenizeLine(words, dialect, line);
    if (count < 0) return {"<macro>"};
    // The returned count has to agree with the table, so the cases that use this helper check
    // both.
    EXPECT_EQ(count, words.Count()) << line;
    return WordsOf(words);
}

// Drops the returned count, so it suits only lines known not to be macros.
KvNCWords Table(const std::string& line) {
    KvNCWords words;
    TokenizeLine(words, kDialectIso, line);
    return words;
}

TEST(KvNCTokenizer, Lines) {
    const int iso = kDialectIso;
    const int conv = kDialectConversational;
    struct Case {
        int dialect;
        std::string line;
        Words expected;
    } cases[] = {
        {iso, "N10 G01 X10.5 Y-2. F1000", {"N10", "G01", "X10.5", "Y-2.", "F1000"}},
        {iso, "G01X1Y2Z-.5", {"G01", "X1", "Y2", "Z-.5"}},
        {iso, "X100 Y+.5", {"X100", "Y+.5"}},
        // Words of 15, 16 and 17 characters, each followed by more of the line.
        {iso, "X123456789.1234Y2", {"X123456789.1234", "Y2"}},
        {iso, "X123456789.12345Y2 Z3", {"X123456789.12345", "Y2", "Z3"}},
        {iso, "X123456789.123456 Y2", {"X123456789.123456", "Y2"}},
        // A comment ends at the ")" that closes it; nested parentheses stay inside.
        {iso, "G01 X1 (CUT) Y2", {"G01", "X1", "Y2"}},
        {iso, "G01 X1 (A) Y2 (B)", {"G01", "X1", "Y2"}},
        {iso, "G01 X1 (A (NESTED) B) Y2", {"G01", "X1", "Y2"}},
        {iso, "(TOOL (D10) FLAT) G01 X1", {"G01", "X1"}},
        {iso, "G01 X1 (A (B) Y2", {"G01", "X1"}},
        {iso, "G01 X1 (UNCLOSED Y2", {"G01", "X1"}},
        {iso, "(T1 D10.0)", {}},
        {iso, "G01 X1) Y2", {"G01", "X1", "Y2"}},
        // Block skip, program marks, characters that belong to no word.
        {iso, "/N20 G00 Z5.", {"/", "N20", "G00", "Z5."}},
        {iso, "N20 /G00", {"N20/", "G00"}},
        {iso, "%", {}},
        {iso, "#100=1", {}},
        {iso, "G01*X1!Y\"2", {"G01", "X1", "Y2"}},
        // ";" ends the block: the rest of the line is a comment.
        {iso, "G01 X1;", {"G01", "X1"}},
        {iso, "G0 X10. Y5. Z5. ; rapid to start", {"G0", "X10.", "Y5.", "Z5."}},
        {iso, "G01 X1 (A;B) Y2 ; IF GOTO", {"G01", "X1", "Y2"}},
        {iso, "G01 X1\nY2", {"G01", "X1"}},
        {iso, "G01 X1\x82\xa0Y2", {"G01", "X1", "Y2"}},
        {iso, "", {}},
        // Macros: IF, or GO anywhere outside a comment.
        {iso, "N1 IF [#1 GT 0] GOTO 10", {"<macro>"}},
        {iso, "GOTO 5", {"<macro>"}},
        {iso, "N1 G01 (IF GOTO) X1", {"N1", "G01", "X1"}},
        {conv, "L IF X+1", {"<macro>"}},
        // A keyword that takes the rest of the line takes everything in it.
        {conv, "FN 9: IF +Q1 EQU +0 GOTO LBL 1", {"FN 9: IF +Q1 EQU +0 GOTO LBL 1"}},
        // Lower case never starts a word.
        {iso, "g01 x5", {}},
        {iso, "G01 x5 y6", {"G01x5y6"}},
        // The conversational dialect.
        {conv, "L X+10 Y+5 R0 FMAX", {"L", "X+10", "Y+5", "R0", "FMAX"}},
        {conv, "L X+10 RL F200", {"L", "X+10", "R", "L", "F200"}},
        {conv, "CALL LBL 3", {"CALL LBL 3"}},
        {conv, "CC X+0 Y+0", {"CC", "X+0", "Y+0"}},
        {conv, "C X+5 Y+0 DR+", {"C", "X+5", "Y+0", "DR+"}},
        {conv, "LN X+1 ; to the wall", {"LN", "X+1"}},
        {conv, "L X+1 * note", {"L", "X+1"}},
        {conv, "TOOL CALL 5 Z S2000 ; spindle", {"TOOL CALL 5 Z S2000 ; spindle"}},
        {conv, "BEGIN PGM 1 MM", {"BEGIN PGM 1 MM"}},
        {iso, "L X+1 * note", {"L", "X+1note"}},
        {kDialectScript, "G01 X1", {}},
    };
    // Several expectations follow from one rule: a blank does not close a word, only the start of
    // the next one does. So "N20 /G00" gives "N20/", "G01 x5 y6" gives the single word "G01x5y6",
    // and in ISO "X1 * note" gives "X1note". With no word open, as in "g01 x5", such characters
    // are dropped. A "/" at the start of the line is an entry of its own.
    for (const Case& c : cases) {
        EXPECT_EQ(Tokens(c.dialect, c.line), c.expected) << c.dialect << " [" << c.line << "]";
    }
}

// A line given as part of a longer text ends where its view ends, inside a word too.
TEST(KvNCTokenizer, ALineEndsWhereItsViewEnds) {
    // The views below share this one buffer, so more text follows directly after their ends; a
    // tokenizer that looked for a terminating zero would read on into it.
    const std::string text = "G01X12.5Y7.25Z-1.125F1200 G00X123456789.123456Y1";
    const std::string_view view = text;
    struct Case {
        std::size_t length;
        Words expected;
    } cases[] = {
        {7, {"G01", "X12."}},
        {10, {"G01", "X12.5", "Y7"}},
        {25, {"G01", "X12.5", "Y7.25", "Z-1.125", "F1200"}},
        {37, {"G01", "X12.5", "Y7.25", "Z-1.125", "F1200", "G00", "X1234567"}},
    };
    for (const Case& c : cases) {
        KvNCWords words;
        EXPECT_EQ(TokenizeLine(words, kDialectIso, view.substr(0, c.length)),
                  static_cast<int>(c.expected.size()));
        // At length 37 the view stops eight characters into the last X word, leaving "X1234567";
        // at 7 it stops right after the decimal point of "X12.".
        EXPECT_EQ(WordsOf(words), c.expected) << c.length;
    }
}

TEST(KvNCTokenizer, FullTableKeepsTheFirstThirtyOneWordsAndTheLast) {
    std::string line;
    Words expected;
    for (int i = 1; i <= 40; ++i) {
        const std::string word = "A" + std::to_string(i);
        line += word + " ";
        // The table has 32 entries. Once it is full, a further word overwrites the last entry, so
        // A32 to A39 each give way to the next and A40 remains.
        if (i <= 31 || i == 40) expected.push_back(word);
    }
    EXPECT_EQ(Tokens(kDialectIso, line), expected);
    EXPECT_TRUE(Table(line).IsFull());
}

TEST(KvNCTokenizer, LongWordsAreCut) {
    const std::string digits(300, '1');
    const Words words = Tokens(kDialectIso, "X" + digits + " Y2");
    ASSERT_EQ(words.size(), 2u);
    // A word holds at most 127 characters, here the X and 126 digits. The other 174 digits are
    // dropped instead of forming a new word, and Y2 is still found after them.
    EXPECT_EQ(words[0], "X" + digits.substr(0, 126));
    EXPECT_EQ(words[1], "Y2");

    const Words rest = Tokens(kDialectConversational, "CYCL DEF " + std::string(200, 'Q'));
    ASSERT_EQ(rest.size(), 1u);
    // The limit also applies to a keyword that takes the rest of the line: 209 characters are cut
    // to 127.
    EXPECT_EQ(rest[0].size(), 127u);
}

// The size of the result is the length of the keyword's first word, 4 for CALL and 5 for BEGIN. A
// negative sign marks a keyword that takes the rest of the line with it, and 0 means no keyword.
// Longer keywords must win over their first letters: "LBL 1" gives -3 and "LN X+1" gives 2, not
// the 1 of a plain L.
TEST(KvNCTokenizer, DialectKeywords) {
    struct Case {
        const char* text;
        int result;
    } cases[] = {
        {"CALL LBL 1", -4}, {"CYCL DEF", -4}, {"FMAX", 4},  {"CC X+0", 2}, {"CR X+1", 2},
        {"C X+1", 1},       {"LBL 1", -3},    {"DR-", -2},  {"LN X+1", 2}, {"L X+1", 1},
        {"BEGIN PGM", -5},  {"END PGM", -3},  {"FN 0", -2}, {"STOP", -4},  {"PLANE", -5},
        {"TOOL CALL", -4},  {"X+1", 0},       {"call", 0},  {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchDialectKeyword(c.text), c.result) << c.text;
}

TEST(KvNCTokenizer, WordEdits) {
    KvNCWords words = Table("N5 X1");
    // A new word goes behind a leading N word, or to the front if there is none, as with "X1 Y2"
    // below. The result is the number of words afterwards.
    EXPECT_EQ(InsertWord(words, "G01"), 3);
    EXPECT_EQ(WordsOf(words), (Words{"N5", "G01", "X1"}));
    EXPECT_EQ(InsertWord(words, "X1"), 3);  // already there
    EXPECT_EQ(WordsOf(words), (Words{"N5", "G01", "X1"}));

    words = Table("X1 Y2");
    EXPECT_EQ(InsertWord(words, "G01"), 3);
    EXPECT_EQ(WordsOf(words), (Words{"G01", "X1", "Y2"}));
    words = Table("");
    EXPECT_EQ(InsertWord(words, "G00"), 1);
    EXPECT_EQ(WordsOf(words), (Words{"G00"}));

    words = Table("G01 X1 F800");
    // SetWord looks for the address letter only: F800 is replaced and the count stays 3, whereas Z
    // has no match and is appended as the fourth word.
    EXPECT_EQ(SetWord(words, "F1200"), 3);
    EXPECT_EQ(SetWord(words, "Z-2."), 4);
    EXPECT_EQ(JoinWords(words), "G01X1F1200Z-2.");

    EXPECT_EQ(ReplaceWord(words, "X1", "X1.5"), 4);
    // ReplaceWord compares the whole word and returns -1 without changing the table if it is not
    // there.
    EXPECT_EQ(ReplaceWord(words, "Y7", "Y8"), -1);
    EXPECT_EQ(JoinWords(words), "G01X1.5F1200Z-2.");

    words = Table("N10 G00 X1 Z3");
    // The result is the number of words left. N10 and G00 go, but in the next line G01 stays, so
    // that one also ends with two words.
    EXPECT_EQ(StripWords(words), 2);
    EXPECT_EQ(WordsOf(words), (Words{"X1", "Z3"}));
    words = Table("N10 G01 X1");
    EXPECT_EQ(StripWords(words), 2);
    EXPECT_EQ(WordsOf(words), (Words{"G01", "X1"}));
}

TEST(KvNCTokenizer, WordEditsStayInsideAFullTable) {
    std::string line;
    for (int i = 1; i <= 32; ++i) line += "B" + std::to_string(i) + " ";
    KvNCWords words = Table(line);
    ASSERT_TRUE(words.IsFull());

    // A refused insert returns the unchanged count, so the caller can tell it from success only by
    // looking at the table.
    EXPECT_EQ(InsertWord(words, "G01"), 32);  // refused
    EXPECT_EQ(words[0], "B1");
    EXPECT_EQ(words[31], "B32");

    // All 32 words start with B; the first match, B1, is the one replaced.
    EXPECT_EQ(SetWord(words, "B99"), 32);  // an equal letter: replaced in place
    EXPECT_EQ(words[0], "B99");
    EXPECT_EQ(SetWord(words, "F500"), 32);  // no room: the last entry takes it
    EXPECT_EQ(words[31], "F500");
    EXPECT_EQ(words[30], "B31");

    const std::string joined = JoinWords(words);
    EXPECT_TRUE(joined.starts_with("B99B2B3"));
    EXPECT_TRUE(joined.ends_with("B31F500"));
}

TEST(KvNCTokenizer, SpindleWords) {
    KvNCBlock block;
    block.text = "N3 M03 S1000 (SPINDLE)";
    std::string out;
    block.SetSpindleWord(2000, out);
    EXPECT_EQ(out, "N3M03S2000");
    // The scale applies to the S word in the block's own text, 1000 x 1.25, not to the S2000 that
    // the call before put into out.
    EXPECT_EQ(block.ScaleSpindleWord(1.25, out), 1250);
    EXPECT_EQ(out, "N3M03S1250");
    // 1000 x 1e12 does not fit a 32-bit int, so the largest one is returned.
    EXPECT_EQ(block.ScaleSpindleWord(1e12, out), 2147483647);  // saturates

    block.text = "M03";
    block.SetSpindleWord(800, out);
    EXPECT_EQ(out, "M03S800");
    out = "untouched";
    // With no S word there is nothing to scale: the result is 0 and out keeps its content, unlike
    // SetSpindleWord, which appends the missing word.
    EXPECT_EQ(block.ScaleSpindleWord(1.5, out), 0);
    EXPECT_EQ(out, "untouched");

    block.text = "M03 S.5";  // does not read as an integer
    EXPECT_EQ(block.ScaleSpindleWord(2.0, out), 0);
    EXPECT_EQ(out, "untouched");

    KvNCWords words;
    // A block without text has no words, yet a line passed as the third argument is read in place
    // of the block's own.
    block.text = nullptr;
    EXPECT_EQ(block.Tokenize(words, kDialectIso), 0);
    EXPECT_EQ(block.Tokenize(words, kDialectIso, "G01 X1"), 2);
}

TEST(KvNCTokenizer, CoordinateTexts) {
    // The sign of digits picks the form. Above zero it is the largest number of decimals, with
    // trailing zeros removed but the point kept: 2.0 gives "2.". Below zero the value is scaled by
    // that power of ten and written as an integer: 12.3456 at -3 is 12345.6, rounded to "12346".
    // Zero acts like -3, so 1.0 gives "1000".
    struct Case {
        int digits;
        double value;
        const char* text;
    } cases[] = {
        {-3, 12.3456, "12346"},
        {3, 12.3456, "12.346"},
        {-4, 1.23456, "12346"},
        {4, 1.23456, "1.2346"},
        {3, 1.5, "1.5"},
        {3, 2.0, "2."},
        {3, 0.0, "0."},
        {4, 10.0, "10."},
        {3, -0.25, "-0.25"},
        {-3, -7.0, "-7000"},
        {0, 1.0, "1000"},
        {5, 1.0, "1."},
        // The value is rounded to single precision first: 0.1235f lies below 0.1235.
        {3, 0.1235, "0.123"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatCoordText(c.digits, c.value), c.text) << c.digits << " " << c.value;
    }
}

}  // namespace
