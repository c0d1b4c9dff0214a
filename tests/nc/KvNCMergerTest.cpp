/*
 * Checks three things built on loaded programs: the list of their subprograms, the single file in
 * which calls are replaced by the called lines, and the chain that tracks which subprograms have
 * been entered. The merge and the chain look up numbers in an array of program pointers, and for a
 * merge the main program stands first. Merge results are checked through both the returned line
 * count and the bytes on disk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nc/KvNCData.h"
#include "nc/KvNCLoad.h"
#include "nc/KvNCMerger.h"
#include "nc/KvSubCallChain.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "tests/nc/NcTestSupport.h"
#include "tests/support/WithoutWriteRights.h"

namespace {

class KvNCMergerTest : public nctest::NcFixture {};

TEST_F(KvNCMergerTest, SubProgramsAreListed) {
    const KvNCData& p =
        Load({"O100", "G01 X1.", "M99", "G00 X0", "M99", "O200", "G01 X2.", "O300"}, 0);
    std::vector<KvSubprogramEntry> entries;
    EXPECT_EQ(ListSubprograms(p, kMaxMergedSubprograms, entries), 3);
    EXPECT_EQ(entries[0].program, &p);
    EXPECT_EQ(entries[0].number, 100);
    EXPECT_EQ(entries[0].firstLine, 1);
    EXPECT_EQ(entries[0].m99Line, 2);  // the first M99 ends it
    EXPECT_EQ(entries[1].number, 200);
    EXPECT_EQ(entries[1].m99Line, -1);
    // The limit counts the entries of all programs.
    entries.resize(1);
    // One entry is kept and the limit is 2, so a single entry is added and the total of 2 comes
    // back.
    EXPECT_EQ(ListSubprograms(p, 2, entries), 2);
}

TEST_F(KvNCMergerTest, MainProgramMergedWithItsSubPrograms) {
    // Calls written "M98P100" are expanded, nested ones too, while "M98 P100" with a blank is
    // copied as it stands. A called O line turns into a comment with four digits, its M99 is left
    // out, and a number found nowhere leaves a NO-DATA comment. Nothing after M30 is taken over; a
    // "%" closes the file and counts among the 11 lines.
    KvNCData& main = Load(
        {"O1", "G00 X0 (原点)", "M98P100", "M98P300", "M98 P100", "G00 X5.", "M30", "G00 X9."}, 0);
    KvNCData& sub = Load({"O100", "G01 X1. F100", "M98P200", "M99", "O200", "G01 X2.", "M99"}, 1);
    KvNCData* programs[] = {&main, &sub};
    const std::string path = folder.File("Merge.ncd");
    EXPECT_EQ(MergeSubprograms(path, programs), 11);
    EXPECT_EQ(
        *vq::ReadWholeFile(path),
        *vq::Utf8ToCp932("O1\r\nG00 X0 (原点)\r\n(O0100)\r\nG01 X1. F100\r\n(O0200)\r\n"
                         "G01 X2.\r\n(O0300-NO-DATA)\r\nM98 P100\r\nG00 X5.\r\nM30\r\n%\r\n"));

    // The merged file loads as one program.
    KvNCData& merged = NewProgram(0);
    EXPECT_EQ(LoadProgram(merged, env, path, 0, -1, 10, 0), 1);
    // Comment lines take up blocks as well, so "G01 X2." from the nested O200 is block 5.
    EXPECT_EQ(nctest::Point(merged.blocks[5]), "2 0 0");
}

TEST_F(KvNCMergerTest, CallsInACircleAreRefusedNotCut) {
    KvNCData& main = Load({"O1", "M98P10", "M30"}, 0);
    // O10 and O20 call each other, so expansion would never end by itself; the depth limit stops
    // it, and no partial file may remain.
    KvNCData& sub = Load({"O10", "M98P20", "M99", "O20", "M98P10", "M99"}, 1);
    KvNCData* programs[] = {&main, &sub};
    const std::string path = folder.File("Merge.ncd");
    ctx.Messages().Expect(
        "サブプロの呼び出しが 10 段を超えるため、展開したプログラムを作成できませ"
        "ん。 [ " +
            path + " ]",
        vq::IdOk);
    EXPECT_EQ(MergeSubprograms(path, programs), -1);
    EXPECT_FALSE(vq::FileExists(path));

    // Nine levels of calls below the main program are all written.
    std::vector<std::string> chain;
    // Each level adds its O comment and one move, 18 lines in all. With O1, the "G00 Z1." of the
    // deepest level, M30 and "%" that makes 22.
    for (int n = 1; n <= 9; ++n) {
        chain.insert(chain.end(), {"O" + std::to_string(100 + n), "G00 X" + std::to_string(n) + ".",
                                   n < 9 ? "M98P" + std::to_string(101 + n) : "G00 Z1.", "M99"});
    }
    KvNCData& deep = Load(chain, 1);
    KvNCData& top = Load({"O1", "M98P101", "M30"}, 0);
    KvNCData* nested[] = {&top, &deep};
    EXPECT_EQ(MergeSubprograms(path, nested), 22);
    EXPECT_NE(vq::ReadWholeFile(path)->find("G00 X9.\r\nG00 Z1.\r\nM30"), std::string::npos);
}

TEST_F(KvNCMergerTest, NothingToMergeOrNowhereToWrite) {
    KvNCData& empty = NewProgram(0);
    KvNCData* none[] = {&empty};
    EXPECT_EQ(MergeSubprograms(folder.File("Merge.ncd"), none), -1);
    EXPECT_FALSE(vq::FileExists(folder.File("Merge.ncd")));

    KvNCData& main = Load({"G00 X1.", "M30"}, 0);
    KvNCData* programs[] = {&main};
    EXPECT_TRUE(vqtest::RunWithoutWriteRights(
        folder.Path(), [&] { return MergeSubprograms(folder.File("Merge.ncd"), programs); }, -1,
        {}));
}

TEST_F(KvNCMergerTest, CallChain) {
    KvNCData& main = Load({"O1", "G00 X1."}, 0);
    KvNCData& sub = Load({"O100", "G00 X2."}, 1);
    KvNCData& unloaded = NewProgram(2);
    // Has a number but no loaded blocks, so a call to 200 fails just like one to the unknown 999.
    unloaded.programNo = 200;
    KvNCData* programs[] = {&main, &sub, &unloaded};
    KvSubCallChain chain;
    KvNCData* entered = nullptr;

    // The result is the index of the entered program in the array, so 0 is a success as well;
    // failures are negative and set entered to null.
    EXPECT_EQ(PushSubCall(chain, 100, programs, entered), 1);
    EXPECT_EQ(entered, &sub);
    // Recursion, a program that is not loaded, no program at all: the chain stays.
    EXPECT_EQ(PushSubCall(chain, 100, programs, entered), -2);
    EXPECT_EQ(PushSubCall(chain, 200, programs, entered), -3);
    EXPECT_EQ(PushSubCall(chain, 999, programs, entered), -3);
    EXPECT_EQ(entered, nullptr);
    EXPECT_EQ(chain.count, 1);

    // Fills the chain directly with numbers no program has. The next push asks for 1, which does
    // exist, so its -1 can come only from the full chain; after one pop the same push succeeds
    // with index 0.
    for (int n = 0; chain.count < KvSubCallChain::kMaxDepth; ++n) {
        chain.numbers[chain.count++] = 5000 + n;
    }
    EXPECT_EQ(PushSubCall(chain, 1, programs, entered), -1);
    EXPECT_EQ(PopSubCall(chain), 1);
    EXPECT_EQ(PushSubCall(chain, 1, programs, entered), 0);
    chain.count = 0;
    EXPECT_EQ(PopSubCall(chain), 0);
}

}  // namespace
