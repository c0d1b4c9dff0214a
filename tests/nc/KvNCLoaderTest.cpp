/*
 * Checks how files on disk become the blocks of a KvNCData: line joining, line ends, NUL bytes,
 * Shift-JIS text, unreadable paths, reloads, text-only loads, work scripts and plot files. Each
 * test puts its input into the fixture's folder, as a list of lines or, where the exact bytes
 * matter, as one raw string, then loads it and compares the block texts, a dump of the moves or
 * single fields. The loaders answer 1 for success and a negative number for failure, and several
 * tests load again into a filled program to see what a failure leaves behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "nc/program/KvNCData.h"
#include "nc/program/KvNCLoad.h"
#include "nc/program/KvNCTokenizer.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "tests/nc/NcTestSupport.h"

namespace {

using nctest::Dump;

// Reads only the first blockCount entries, since the block array may be larger than what is in
// use. The texts are copied, so a result stays valid when the program is loaded again.
std::vector<std::string> Texts(const KvNCData& p) {
    std::vector<std::string> texts;
    for (int i = 0; i < p.blockCount; ++i) texts.emplace_back(p.blocks[i].text);
    return texts;
}

class KvNCLoaderTest : public nctest::NcFixture {};

TEST_F(KvNCLoaderTest, LinesAreJoinedAndEmptyLinesDropped) {
    // The seven lines give three blocks. "G01 X10 ~" loses its "~" but keeps the blank before it,
    // which separates X10 from Y20. "A~" takes in "B~", whose own "~" then stays as plain text, so
    // C starts a new block.
    const KvNCData& p = Load({"G01 X10 ~", "Y20", "", "A~", "B~", "C", "G00 Z5.~"});
    EXPECT_EQ(loadResult, 1);
    // A joined line is not joined again; a "~" on the last line drops it.
    EXPECT_EQ(Texts(p), (std::vector<std::string>{"G01 X10 Y20", "AB~", "C"}));
    EXPECT_EQ(p.FilePath(), folder.File("p1.nc"));
    EXPECT_EQ(p.flags.read, 1);
    EXPECT_EQ(p.IsValid(), 1);
}

TEST_F(KvNCLoaderTest, LineEndsOfBothKinds) {
    const std::string path = folder.File("mixed.nc");
    // One CRLF, one bare LF and a last line without any line end, which must still give a block.
    ASSERT_TRUE(vq::WriteFileAtomically(path, "G00 X1.\r\nG00 X2.\nG00 X3."));
    KvNCData& p = NewProgram(0);
    EXPECT_EQ(LoadProgram(p, env, path, 0, -1, 10, 0), 1);
    EXPECT_EQ(Texts(p), (std::vector<std::string>{"G00 X1.", "G00 X2.", "G00 X3."}));
}

// A NUL byte ends its line's text and nothing more: the lines after it keep their own blocks,
// in plain and in Shift-JIS files, joined or not.
TEST_F(KvNCLoaderTest, ANulByteEndsItsLineOnly) {
    // Built with a count because the literal "\0" would convert to an empty string.
    const std::string nul(1, '\0');
    const std::string sjisComment = vq::Utf8ToCp932Lenient("(工具)");
    // In the first case a line holding only a NUL still gets a block with empty text, whereas a
    // truly empty line is dropped. In the second the "~" behind the NUL still joins Y2, but Y2
    // lands behind the NUL too and so shows neither in the text nor as a block. The third expects
    // UTF-8 text from Shift-JIS bytes.
    const struct Case {
        std::string bytes;
        std::vector<std::string> texts;
    } cases[] = {
        {"G00 X1." + nul + "Y9.\r\n" + nul + "\r\nG00 X2.\r\n", {"G00 X1.", "", "G00 X2."}},
        {"G01 X1" + nul + " ~\r\nY2\r\nG00 X3.\r\n", {"G01 X1", "G00 X3."}},
        {sjisComment + nul + "G00 X9.\r\nG00 X4.\r\n", {"(工具)", "G00 X4."}},
    };
    for (const Case& c : cases) {
        const std::string path = folder.File("nul.nc");
        ASSERT_TRUE(vq::WriteFileAtomically(path, c.bytes));
        KvNCData& p = NewProgram(0);
        LoadProgram(p, env, path, 0, -1, 10, 0);
        EXPECT_EQ(Texts(p), c.texts);
    }
}

// A named pipe without a writer would hold the loader in its open for ever; it and a folder are
// refused at once with a message that names the file and what it is.
TEST_F(KvNCLoaderTest, AFileThatCannotBeReadChangesNothing) {
    KvNCData& p = Load({"G00 X1."});
    EXPECT_EQ(LoadProgram(p, env, folder.File("missing.nc"), 0, -1, 10, 0), -2);
    // The expected message has to be registered before the call that raises it.
    ctx.Messages().Expect(
        "ファイルではないため読み込めません。（フォルダ）\n[ " + folder.Path() + " ]", vq::IdOk);
    EXPECT_EQ(LoadProgram(p, env, folder.Path(), 0, -1, 10, 0), -3);
    const std::string pipe = folder.File("pipe.nc");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ctx.Messages().Expect(
        "ファイルではないため読み込めません。（名前付きパイプ）\n[ " + pipe + " ]", vq::IdOk);
    EXPECT_EQ(LoadProgram(p, env, pipe, 0, -1, 10, 0), -3);
    // All three failed loads went into the same p, so its texts, moves and path must still be
    // those of the first load.
    EXPECT_EQ(Texts(p), (std::vector<std::string>{"G00 X1."}));
    EXPECT_EQ(Dump(p), "0: G0 1 0 0 /2\n");
    EXPECT_EQ(p.FilePath(), folder.File("p1.nc"));
}

TEST_F(KvNCLoaderTest, ReloadTakesAFileThatGrew) {
    // The last argument is the tool diameter. ReloadProgram gets no path and no diameter, so it
    // has to take the path from the program and keep the 6.
    KvNCData& p = Load({"G00 X1."}, 0, 6);
    std::vector<std::string> lines;
    for (int i = 0; i < 2500; ++i) lines.push_back("G00 X" + std::to_string(i) + ".");
    WriteFile("p1.nc", lines);
    EXPECT_EQ(ReloadProgram(p, env, 0), 1);
    EXPECT_EQ(p.blockCount, 2500);
    EXPECT_GE(p.BlockCapacity(), 2500);
    // Counting starts at 0, so the last of the 2500 lines is "G00 X2499." in block 2499.
    EXPECT_EQ(nctest::Point(p.blocks[2499]), "2499 0 0");
    EXPECT_DOUBLE_EQ(p.toolDiameter, 6);
}

TEST_F(KvNCLoaderTest, TextOnly) {
    KvNCData& p = NewProgram(0);
    // Set beforehand to show that a text-only load leaves the dialect alone. Such a load also
    // keeps "~" as text instead of joining lines, and its blocks are not marked valid, though
    // empty lines are dropped as usual.
    p.dialect = kDialectConversational;
    EXPECT_EQ(LoadProgramText(p, WriteFile("a.nc", {"G00 X1.~", "", "Y2."})), 1);
    EXPECT_EQ(Texts(p), (std::vector<std::string>{"G00 X1.~", "Y2."}));
    EXPECT_EQ(p.blocks[0].valid, 0);
    EXPECT_EQ(p.dialect, kDialectConversational);
    EXPECT_EQ(p.flags.read, 1);

    // An empty file and a missing one give different codes, and both leave the earlier texts in
    // place.
    EXPECT_EQ(LoadProgramText(p, WriteFile("empty.nc", {})), -1);
    EXPECT_EQ(LoadProgramText(p, folder.File("missing.nc")), -2);
    EXPECT_EQ(Texts(p), (std::vector<std::string>{"G00 X1.~", "Y2."}));
}

TEST_F(KvNCLoaderTest, WorkScripts) {
    // The extension counts in all lower or all upper case, not mixed, and a bare "scr" without a
    // dot is no extension.
    struct Case {
        const char* name;
        bool script;
    } cases[] = {
        {"a.scr", true}, {"a.SCR", true}, {"a.Scr", false}, {"scr", false}, {"a.nc", false}};
    for (const Case& c : cases) EXPECT_EQ(KvNCData::IsScriptFile(c.name), c.script) << c.name;

    KvNCData& p = NewProgram(0);
    // Loading a script succeeds and sets its dialect, but even its "G00 X1." line yields no move,
    // so the dump is empty.
    EXPECT_EQ(LoadProgram(p, env, WriteFile("w.scr", {"WORK LOAD stock", "G00 X1."}), 0, -1, 10, 0),
              1);
    EXPECT_EQ(p.dialect, kDialectScript);
    EXPECT_EQ(Dump(p), "");
}

TEST_F(KvNCLoaderTest, JapaneseCommentsAreReadFromShiftJis) {
    const std::string path = folder.File("jp.nc");
    // In Shift-JIS the second byte of "ー" equals the code of "[", so the name survives only when
    // the text is read by characters and not by single bytes.
    ASSERT_TRUE(vq::WriteFileAtomically(path, *vq::Utf8ToCp932("(F TOOL=工具ー)\r\nG00 X1.\r\n")));
    KvNCData& p = NewProgram(0);
    EXPECT_EQ(LoadProgram(p, env, path, 0, -1, 10, 0), 1);
    EXPECT_EQ(p.toolName, "工具ー");
}

TEST_F(KvNCLoaderTest, PlotFilesBecomeGCode) {
    KvNCData& p = NewProgram(0);
    // At scale 10000 the plot values are hundredths, so 1000 becomes 10.00. Each DR is preceded by
    // a move in Z, to 0 for the first and 1 for the second. CI starts at 0 0 with centre 100 0 and
    // end 200 0, hence X2.00 with I1.00. The unknown XX and the MO with a single coordinate leave
    // no block.
    const std::string path =
        WriteFile("draw.hpg", {"MG 10000 10000", "MO 1000 2000", "DR 3000 2000", "DR 3000 4000",
                               "CI 0 0 100 0 200 0 1", "XX 1 2", "MO 5"});
    EXPECT_EQ(LoadPlotProgram(p, env, path, 0), 1);
    EXPECT_EQ(Texts(p), (std::vector<std::string>{"%", "G00X10.00Y20.00", "G01Z0.00F1000",
                                                  "G01X30.00Y20.00Z0.00F1000", "G01Z1.00F1000",
                                                  "G01X30.00Y40.00Z1.00F1000", "G00X0.00Y0.00",
                                                  "G02X2.00Y0.00I1.00J0.00F1000", "%"}));
    EXPECT_EQ(p.blocks[7].motion, kMotionArcCw);
    EXPECT_EQ(p.firstSlot, -1);
    EXPECT_DOUBLE_EQ(p.toolDiameter, 10);

    // Scales are given in ten-thousandths.
    EXPECT_EQ(LoadPlotProgram(p, env, WriteFile("half.hpg", {"MG 5000 20000", "MO 1000 1000"}), 0),
              1);
    // X is 1000 x 0.5 / 100 = 5.00 and Y is 1000 x 2 / 100 = 20.00. Text 0 is the leading "%".
    EXPECT_EQ(Texts(p)[1], "G00X5.00Y20.00");

    EXPECT_EQ(LoadPlotProgram(p, env, WriteFile("empty.hpg", {}), 0), -1);
    EXPECT_EQ(LoadPlotProgram(p, env, folder.File("missing.hpg"), 0), -2);
}

}  // namespace
