/*
 * Checks the block of calculation settings and its smaller common block: how they are written,
 * read back, compared, copied and evaluated. A table of keys ties each key name to a member, and
 * the helpers walk that table with std::visit, so one loop can fill, describe or compare a whole
 * block. Blocks go through a file in a temporary folder and come back through the text reader,
 * which stands on the line after a block once that block has been read. The later tests cover what
 * is derived from the settings: feed limits, colour feeds, the divide length and the values of
 * expressions for a tool.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>
#include <vector>

#include "foundation/KvCalcComData.h"
#include "foundation/KvCalcSetData.h"
#include "foundation/KvCheckLog.h"
#include "foundation/KvTextFile.h"
#include "foundation/KvTextReader.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/NumberText.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using S = KvCalcSetData;

// A member's value and text as one string, for comparing blocks key by key.
std::string Describe(const S& block, const KvCalcKey& row) {
    // The member pointer in the row decides the branch at compile time. A new member type in the
    // table ends up in the last branch and has to offer both Text() and value.
    return std::visit(
        [&](auto member) -> std::string {
            const auto& m = block.*member;
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, int>) {
                return std::to_string(m);
            } else if constexpr (std::is_same_v<T, double>) {
                // Nine decimals are the resolution of the comparison: doubles that differ only
                // beyond them count as equal.
                return vq::FormatFixed(m, 9);
            } else if constexpr (std::is_same_v<T, KvCalcPara>) {
                return "'" + m.Text() + "'";
            } else {
                return "'" + m.Text() + "' " + vq::FormatFixed(m.value, 9);
            }
        },
        row.member);
}

// The keys whose values or texts differ.
std::vector<std::string> Differences(const S& a, const S& b) {
    // Keys are collected in table order, so an expected list must name them in that order too.
    std::vector<std::string> keys;
    for (const KvCalcKey& row : S::Keys()) {
        if (Describe(a, row) != Describe(b, row)) keys.emplace_back(row.key);
    }
    return keys;
}

// Every key gets a value of its own, different from its default.
void SetDistinctValues(S& block) {
    int n = 0;
    for (const KvCalcKey& row : S::Keys()) {
        ++n;
        std::visit(
            [&](auto member) {
                auto& m = block.*member;
                using T = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<T, int>) {
                    // Reading turns a nonzero switch into 1, so 1000 + n would not come back; 0
                    // does. The check for distinct descriptions in the round trip test therefore
                    // allows one such row at most, as two would both read "0".
                    m = row.Has(kCalcReadAsSwitch) ? 0 : 1000 + n;
                } else if constexpr (std::is_same_v<T, double>) {
                    m = n + 0.25;
                } else if constexpr (std::is_same_v<T, KvCalcParaInt>) {
                    // Without a text of its own the number is written as the text, so text and
                    // value agree before and after the round trip.
                    m.SetValue(2000 + n);
                } else if constexpr (std::is_same_v<T, KvCalcParaDouble>) {
                    if (row.kind == KvCalcKind::kParamDouble) {
                        m.SetText("$P-" + std::to_string(n));  // read as text only
                    } else {
                        // The half keeps the text from being shortened on reading: 3.500000 stays
                        // as it is, whereas 3.000000 could come back as 3 and show up as a
                        // difference.
                        m.SetValue(n + 0.5);
                    }
                } else {
                    m.SetText("ホルダ" + std::to_string(n));
                }
            },
            row.member);
    }
}

std::string WriteBlocks(const vqtest::TempFolder& dir, const S& calc, const KvCalcComData& common) {
    const std::string path = dir.File("blocks.txt");
    KvTextFile out(path, KvTextFile::kCreate);
    EXPECT_EQ(calc.Write(out), 1);
    EXPECT_EQ(common.Write(out), 1);
    // The file is closed before it is read back, so the bytes compared are the finished output.
    EXPECT_TRUE(out.Close());
    // A file that cannot be read yields a text no block produces, so the caller's comparison fails
    // instead of an empty optional being used.
    return vq::ReadWholeFile(path).value_or("<missing>");
}

// Reads the blocks as the settings reader does: each after its own "SEGMENT" line.
void ReadBlocks(const std::string& bytes, S& calc, KvCalcComData& common) {
    KvTextReader in;
    in.OpenBytes(bytes);
    std::string line;
    while (in.Next(line)) {
        // Read consumes the lines up to and including the block's SEGMENT END, so the loop goes on
        // with the first line behind the block.
        if (IsSegmentStart(line, "CALC")) calc.Read(in);
        if (IsSegmentStart(line, "COMMON")) common.Read(in);
    }
}

class KvCalcSetDataTest : public ::testing::Test {
protected:
    vqtest::TestContext ctx_;
    vqtest::TempFolder dir_;
};

TEST_F(KvCalcSetDataTest, DefaultBlocksAreWrittenInGoldenBytes) {
    const auto golden =
        vq::ReadWholeFile(std::string(VARNQUIL_TEST_DATA_DIR) + "/calc-blocks-default.txt");
    // This has to be an assertion that stops the test, because the next line dereferences the
    // optional.
    ASSERT_TRUE(golden);
    EXPECT_EQ(WriteBlocks(dir_, S(), KvCalcComData()), *golden);
}

TEST_F(KvCalcSetDataTest, DefaultBlockReadsBackWithItsTextsTidied) {
    const S written;
    S read;
    KvCalcComData common;
    // A value set beforehand has to give way to the one in the file.
    common.workSave = 0;
    ReadBlocks(WriteBlocks(dir_, written, KvCalcComData()), read, common);

    EXPECT_EQ(read.optCalcMode, 1);  // any value other than 0 reads as 1
    EXPECT_EQ(read.ncAutocolor, 1);
    // Zero decimals are cut from the lengths but not from the feeds.
    EXPECT_EQ(read.autoClearSpace.Text(), "10");
    EXPECT_EQ(read.autoClearSpxy.Text(), "10");
    EXPECT_EQ(read.g00Space.Text(), "10");
    EXPECT_EQ(read.depthCk.Text(), "0");
    EXPECT_EQ(read.addMax.Text(), "0");
    EXPECT_EQ(read.addCut.Text(), "0");
    EXPECT_EQ(read.aircutAppLen.Text(), "50");
    EXPECT_EQ(read.optFeedZero.Text(), "3000");
    EXPECT_EQ(read.aircutAppFeed.Text(), "500");
    EXPECT_EQ(read.g00AppFeed2.Text(), "200");
    // The two feed texts that keep their decimals are missing here on purpose. Adding trimming for
    // another key, or dropping it for one of these, changes this list.
    const std::vector<std::string> changed = {"OPT-CALC-MODE",   "DEPTH-CK", "AUTO-CLEAR-SPACE",
                                              "AUTO-CLEAR-SPXY", "ADD-MAX",  "ADD-CUT",
                                              "AIRCUT-APP-LEN",  "G00-SPACE"};
    EXPECT_EQ(Differences(written, read), changed);
    EXPECT_EQ(read.autoClearSpace.value, 10);  // the values stay
    // Saving and loading an untouched block already makes it unequal to a fresh one: the text of
    // ADD-CUT is compared as written, and it has been shortened to 0.
    EXPECT_FALSE(read.IsEqual(written));

    EXPECT_EQ(common, KvCalcComData());
}

TEST_F(KvCalcSetDataTest, EveryKeyRoundTripsItsOwnValue) {
    S written;
    SetDistinctValues(written);
    KvCalcComData common{.toolInitX = -1.5,
                         .toolInitY = 2.25,
                         .toolInitZ = 100,
                         .ballCenter = 1,
                         .initSepa = 1,
                         .workSave = 0,
                         .addError = 1,
                         .clearColor = 1};
    S read;
    KvCalcComData readCommon;
    ReadBlocks(WriteBlocks(dir_, written, common), read, readCommon);

    EXPECT_EQ(Differences(written, read), std::vector<std::string>{});
    EXPECT_TRUE(read.IsEqual(written));
    EXPECT_EQ(readCommon, common);

    // No two keys share a member: the distinct values survived being set one after another.
    std::set<std::string> seen;
    // Two rows pointing at one member would describe the same value, since the second assignment
    // overwrites the first. A plain round trip would not notice that.
    for (const KvCalcKey& row : S::Keys()) {
        EXPECT_TRUE(seen.insert(Describe(written, row)).second) << row.key;
    }
    // A key added to or taken from the table has to be counted here.
    EXPECT_EQ(S::Keys().size(), 75u);
}

TEST_F(KvCalcSetDataTest, ReadKeepsDefaultsForMissingKeysAndIgnoresUnknownOnes) {
    // Each line tries one rule of the reader. A switch of 7 becomes 1, abc and nan leave the
    // default, and 1.5e+002 is read as 150. The holder name is given in CP932 bytes. The line
    // without blanks around its equals sign is not taken as a setting, and text after SEGMENT END
    // does not stop that line from closing the block.
    const std::string text =
        "# a comment\r\n"
        "\r\n"
        "OPT-CALC-MODE = 7\r\n"
        "NC-COLFEED0 = abc\r\n"
        "UNKNOWN-KEY = 5\r\n"
        "AUTO-CLEAR-SPACE = $D*0.5\r\n"
        "ADD-MAX = 0.000001\r\n"
        "OPT-FEED-ZERO = 2500.000000\r\n"
        "CALC-TOOL-HNAME = \x83\x7A\x83\x8B\x83\x5F A\r\n"
        "CYCLE-R-VAL = 5.000000\r\n"
        "G01-DIVIDE = nan\r\n"
        "TOOL-ANGLE1 = 1.5e+002\r\n"
        "OPT-FEED-MAX=900\r\n"
        "SEGMENT END of the block\r\n"
        "OPT-FEED-MIN = 1\r\n";
    KvTextReader in;
    in.OpenBytes(text);
    S block;
    EXPECT_EQ(block.Read(in), 1);

    // Starting from the defaults means that any key not set below must have kept its default,
    // including those whose lines were malformed.
    S expected;
    expected.optCalcMode = 1;
    expected.ncAutocolor = 0;  // missing: not automatic
    // The text begins with a variable and so has no leading number: the value becomes 0 and stays
    // so until the expression is evaluated for a tool.
    expected.autoClearSpace.SetValue(0, "$D*0.5");
    expected.addMax.SetValue(0, "0");
    expected.optFeedZero.SetValue(2500, "2500.000000");
    expected.calcToolHname.SetText("ホルダ A");
    expected.cycleRVal.SetText("5.000000");  // its value is not read
    expected.toolAngle1 = 150;
    EXPECT_EQ(Differences(expected, block), std::vector<std::string>{});

    std::string next;
    ASSERT_TRUE(in.Next(next));
    EXPECT_EQ(next, "OPT-FEED-MIN = 1") << "the block ends at its SEGMENT END line";
}

TEST_F(KvCalcSetDataTest, BlocksEndAtTheEndOfTheFileAndEchoTheirLinesToTheTrace) {
    ASSERT_TRUE(OpenCheckLog(ctx_.Context(), true, dir_.Path()));
    KvTextReader in;
    in.OpenBytes("OPT-FEED-MAX = 900\r\n# skipped\r\nSEGMENT END\r\nWORK-SAVE = 0\r\n");
    S block;
    block.Read(in);
    KvCalcComData common;
    // No SEGMENT END follows this block; running out of lines ends it just as well.
    common.Read(in);
    EXPECT_EQ(block.optFeedMax, 900);
    EXPECT_EQ(common.workSave, 0);
    EXPECT_TRUE(in.AtEnd());

    // The trace names the block that read the line and repeats its text. The closing line is
    // included, the comment line is not.
    EXPECT_EQ(vq::ReadWholeFile(dir_.File("Varnquil-Check.csv")),
              "2026/12/13-09:05:07,KvCalcSetData,OPT-FEED-MAX = 900\r\n"
              "2026/12/13-09:05:07,KvCalcSetData,SEGMENT END\r\n"
              "2026/12/13-09:05:07,KvCalcComData,WORK-SAVE = 0\r\n");
}

TEST_F(KvCalcSetDataTest, CommonBlockIgnoresMalformedValues) {
    KvTextReader in;
    // The values x and inf are refused and leave their defaults, the line BALL = 1 changes
    // nothing, and the valid lines between them still count.
    in.OpenBytes(
        "WORK-SAVE = x\r\nADD-ERROR = 1\r\nTOOL-INIT-X = inf\r\nTOOL-INIT-Y = -2.5\r\n"
        "BALL = 1\r\nSEGMENT END\r\n");
    KvCalcComData common;
    common.Read(in);
    KvCalcComData expected;
    expected.addError = 1;
    expected.toolInitY = -2.5;
    EXPECT_EQ(common, expected);
}

TEST_F(KvCalcSetDataTest, IsEqualComparesOnlyWhatMarksAStepAsEdited) {
    struct Case {
        const char* what;
        void (*change)(S&);
        bool equal;
    };
    // Doubles are compared with a tolerance of 0.001, so a change of 0.0009 passes as equal and
    // one of 0.002 does not. Of the expression texts tried here only ADD-CUT matters. A member
    // that should mark a step as edited must be part of IsEqual; being in the key table is not
    // enough.
    const Case cases[] = {
        {"compared int", [](S& b) { b.optFeedMax = 2001; }, false},
        {"compared switch", [](S& b) { b.aircutMode = 1; }, false},
        {"double within 0.001", [](S& b) { b.g01Divide += 0.0009; }, true},
        {"double beyond 0.001", [](S& b) { b.g01Divide += 0.002; }, false},
        {"ADD-CUT text", [](S& b) { b.addCut.SetText("0"); }, false},
        {"colour automatic", [](S& b) { b.ncAutocolor = 0; }, true},
        {"percentages", [](S& b) { b.optFeedMaxp = 150; }, true},
        {"other expression text", [](S& b) { b.autoClearSpace.SetText("$D"); }, true},
        {"holder substitute", [](S& b) { b.calcToolHname.SetText("H1"); }, true},
        {"start position", [](S& b) { b.toolInitSz = 50; }, true},
        {"canned cycles", [](S& b) { b.cycleMode = 1; }, true},
        {"run-time marker", [](S& b) { b.compensationMarker = 1; }, true},
    };
    const S base;
    for (const Case& c : cases) {
        S changed = base;
        c.change(changed);
        EXPECT_EQ(changed.IsEqual(base), c.equal) << c.what;
        // Compared both ways round, since the result must not depend on which block is asked.
        EXPECT_EQ(base.IsEqual(changed), c.equal) << c.what;
    }
}

TEST_F(KvCalcSetDataTest, AssignmentCopiesEveryMember) {
    S source;
    SetDistinctValues(source);
    source.compensationMarker = 1;
    S copy;
    // The copy is built first and assigned afterwards, so that the assignment operator runs and
    // not the copy constructor.
    copy = source;
    EXPECT_EQ(Differences(source, copy), std::vector<std::string>{});
    // The marker is checked by itself, apart from the comparison by keys.
    EXPECT_EQ(copy.compensationMarker, 1);
}

TEST_F(KvCalcSetDataTest, InitCalcToolClearsTheSubstituteToolOnly) {
    S block;
    block.calcToolUse = 1;
    block.calcToolD = 10;
    block.calcToolR = 1;
    block.calcToolL = 30;
    block.calcToolExt = 40;
    block.calcToolHtol = 0.5;
    block.calcToolHchg = 1;
    block.calcToolHname.SetText("H1");
    // A setting outside the substitute tool, changed so that a reset of the whole block would be
    // noticed.
    block.optFeedMax = 1234;
    block.InitCalcTool();
    S expected;
    expected.optFeedMax = 1234;
    EXPECT_EQ(Differences(expected, block), std::vector<std::string>{});
}

TEST_F(KvCalcSetDataTest, FeedLimitsFollowThePercentagesOfTheBaseFeed) {
    struct Case {
        const char* what;
        void (*setup)(S&);
        int base;
        int result;
        int max;
        int min;
    };
    // The default percentages are 130 and 85, so a base of 1000 gives 1300 and 850. With 101
    // percent of 50 the limit is 50.5 and becomes 51, and 85 percent gives 42.5 and becomes 43.
    // For the huge base 130 percent would be 2600000000, which does not fit an int, so the upper
    // limit stops at 2147483647.
    const Case cases[] = {
        {"defaults", [](S&) {}, 1000, 1, 1300, 850},
        {"never above the programmed feed", [](S& b) { b.optFeedOrig = 1; }, 1000, 1, 1000, 850},
        {"never below it", [](S& b) { b.optFeedOrigmin = 1; }, 1000, 1, 1300, 1000},
        {"rounded half up", [](S& b) { b.optFeedMaxp = 101; }, 50, 1, 51, 43},
        {"no percentages", [](S& b) { b.optFeedPer = 0; }, 1000, 1, 2000, 50},
        {"no base feed", [](S&) {}, 0, 0, 2000, 50},
        {"no upper percentage", [](S& b) { b.optFeedMaxp = 0; }, 1000, 0, 2000, 50},
        {"huge base feed", [](S&) {}, 2000000000, 1, 2147483647, 1700000000},
    };
    for (const Case& c : cases) {
        S block;
        c.setup(block);
        // A result of 1 does not prove that the limits were changed: with percentages switched off
        // it is 1 and they stay at 2000 and 50. A missing base feed or upper percentage gives 0
        // and leaves them as well.
        EXPECT_EQ(block.SetFeedLimits(c.base), c.result) << c.what;
        EXPECT_EQ(block.optFeedMax, c.max) << c.what;
        EXPECT_EQ(block.optFeedMin, c.min) << c.what;
    }
}

TEST_F(KvCalcSetDataTest, ColorFeedsSpanTheLimitsAndWidenForFeedsOutsideThem) {
    // The middle feed is halfway between the final low and high ones: 850 and 1356 give 1103. The
    // margin is an eighth of the span however far outside a feed lies, so 3000 adds just 56 to
    // 1300.
    struct Case {
        const char* what;
        void (*setup)(S&);
        int base;
        int low, middle, high;
    };
    // Feed limits 850 and 1300 unless a case says otherwise; the zero-cut feed is 3000.
    const Case cases[] = {
        // 3000 lies above: one eighth of 450 (56) is added on top.
        {"upward", [](S&) {}, 1000, 850, 1103, 1356},
        {"both ways", [](S& b) { b.rapidFCam = 100; }, 1000, 794, 1075, 1356},
        {"edge feed ignored while its mode is off",
         [](S& b) {
             // A zero-cut feed of 0 is left out; it does not count as a feed below 850.
             b.optFeedZero.value = 0;
             b.optFeedEdgeFeed = 100;
         },
         1000, 850, 1075, 1300},
        {"edge feed below",
         [](S& b) {
             b.optFeedZero.value = 0;
             // With the mode on, the edge feed of 100 lies below 850 and lowers that end by 56 to
             // 794. The middle follows: 794 and 1300 give 1047.
             b.optFeedEdgeMode = 1;
             b.optFeedEdgeFeed = 100;
         },
         1000, 794, 1047, 1300},
        {"base feed for a missing limit", [](S& b) { b.optFeedMin = 0; }, 500, 500, 950, 1400},
        {"not automatic", [](S& b) { b.ncAutocolor = 0; }, 1000, 10, 1000, 10000},
    };
    for (const Case& c : cases) {
        S block;
        // Set before the case's own changes, so that a case can replace a limit. With the lower
        // one at 0 the base feed of 500 takes its place, the span becomes 800 and the top rises by
        // 100 to 1400.
        block.optFeedMin = 850;
        block.optFeedMax = 1300;
        c.setup(block);
        block.SetColorFeeds(c.base);
        EXPECT_EQ(block.ncColfeed0, c.low) << c.what;
        EXPECT_EQ(block.ncColfeed1, c.middle) << c.what;
        EXPECT_EQ(block.ncColfeed2, c.high) << c.what;
    }
}

TEST_F(KvCalcSetDataTest, DivideLengthInMillimetresOrPercentOfTheDiameter) {
    S block;
    EXPECT_DOUBLE_EQ(block.GetDivideLength(10), 10);
    // The same setting of 10 is now a percentage, so the result grows with the diameter.
    block.g01DivideMode = 1;
    EXPECT_DOUBLE_EQ(block.GetDivideLength(10), 1);
    EXPECT_DOUBLE_EQ(block.GetDivideLength(25), 2.5);
}

TEST_F(KvCalcSetDataTest, CutZeroDecimals) {
    // Six zero decimals at the end are cut as a group, also behind an expression, while a fraction
    // such as 0.500000 keeps its zeros. The text 0.000001 is a case of its own and becomes 0.
    const std::pair<std::string, std::string> cases[] = {
        {"12.000000", "12"}, {"0.500000", "0.500000"}, {"0.000001", "0"},
        {"1.5", "1.5"},      {"$D*2.000000", "$D*2"},  {"", ""},
    };
    for (const auto& [in, out] : cases) {
        std::string text = in;
        S::CutZeroDecimals(text);
        EXPECT_EQ(text, out) << in;
    }
}

TEST_F(KvCalcSetDataTest, EvaluateParamsFillsTheValuesForTheTool) {
    S block;
    block.autoClearSpace.SetText("$D*0.5");
    block.aircutAppFeed.SetText("$F/2");
    block.addMax.SetText("$R+$E");
    block.depthCk.SetText("３");
    // The arguments are diameter, corner radius, edge length and feed. So $D*0.5 gives 5, $F/2
    // gives 500 and $R+$E gives 1 + 20 = 21.
    EXPECT_EQ(block.EvaluateParams(10, 1, 20, 1000), 1);
    EXPECT_EQ(block.autoClearSpace.value, 5);
    EXPECT_EQ(block.aircutAppFeed.value, 500);
    EXPECT_EQ(block.addMax.value, 21);
    EXPECT_EQ(block.depthCk.value, 3);
    EXPECT_EQ(block.optFeedZero.value, 3000);

    // The reference feed replaces the step's feed when it is in use.
    block.optFeedUse = 1;
    // With the reference feed in use, $F stands for 800 and $F/2 gives 400. A reference feed of 0
    // counts as none even then, and the step's 1000 applies again.
    block.optFeedBase = 800;
    EXPECT_EQ(block.EvaluateParams(10, 1, 20, 1000), 1);
    EXPECT_EQ(block.aircutAppFeed.value, 400);
    block.optFeedBase = 0;
    EXPECT_EQ(block.EvaluateParams(10, 1, 20, 1000), 1);
    EXPECT_EQ(block.aircutAppFeed.value, 500);
}

TEST_F(KvCalcSetDataTest, EvaluateParamsFailsSilentlyOnExpressionsThatDoNotEvaluate) {
    const char* texts[] = {"$Q", "1/0", "(1", "SQR(0-1)", "ASIN(2)"};
    for (const char* text : texts) {
        S block;
        block.autoClearSpace.SetText(text);  // no message box is expected
        // The result is the same 0 as for a negative value, so a caller cannot tell the two apart
        // by it; only the negative value brings a message.
        EXPECT_EQ(block.EvaluateParams(10, 1, 20, 1000), 0) << text;
    }
}

TEST_F(KvCalcSetDataTest, EvaluateParamsReportsTheFirstNegativeValue) {
    struct Case {
        KvCalcPara& (*member)(S&);
        const char* message;
    };
    const Case cases[] = {
        {[](S& b) -> KvCalcPara& { return b.aircutAppFeed; }, "Zアプローチ速度がマイナスです。"},
        {[](S& b) -> KvCalcPara& { return b.aircutAppLen; }, "Zアプローチ長がマイナスです。"},
        {[](S& b) -> KvCalcPara& { return b.autoClearSpace; },
         "クリアランス余裕値がマイナスです。"},
        {[](S& b) -> KvCalcPara& { return b.autoClearSpxy; }, "エリア上面の値がマイナスです。。"},
        {[](S& b) -> KvCalcPara& { return b.g00Space; }, "App干渉回避の余裕値がマイナスです。"},
    };
    for (const Case& c : cases) {
        S block;
        c.member(block).SetText("-5");
        // The message is announced before the call that shows it, together with the answer it
        // gets.
        ctx_.Messages().Expect(c.message, vq::IdOk);
        EXPECT_EQ(block.EvaluateParams(10, 1, 20, 1000), 0) << c.message;
    }
    // Other parameters may be negative; only the first negative one is shown.
    S block;
    // These come to -10 and -1 and are accepted, as neither belongs to the five checked members.
    block.addCut.SetText("-$D");
    block.depthCk.SetText("-1");
    EXPECT_EQ(block.EvaluateParams(10, 1, 20, 1000), 1);
    // Both values are negative, -1 and -20, but the approach length is checked before this
    // clearance, so its message is the one shown. Changing the order of the checks changes what
    // the user sees.
    block.g00Space.SetText("-$R");
    block.aircutAppLen.SetText("-$E");
    ctx_.Messages().Expect("Zアプローチ長がマイナスです。", vq::IdOk);
    EXPECT_EQ(block.EvaluateParams(10, 1, 20, 1000), 0);
}

TEST(KvCalcSetDataBatch, NegativeValueInBatchModeGoesToTheSinkWithoutBlocking) {
    // This test stands outside the fixture because it sets up its own context, with the batch
    // message service in place of the one that expects announced messages.
    vq::AppContext context;
    vq::BatchMessageService batch;
    std::vector<std::string> written;
    batch.SetSink([&](const std::string& text) { written.push_back(text); });
    context.SetMessages(&batch);
    context.batchMode = true;
    vq::ScopedContext scope(context);

    S block;
    block.g00Space.SetText("-1");
    EXPECT_EQ(block.EvaluateParams(10, 1, 20, 1000), 0);
    // The text arrives exactly once and nobody has to answer it; the evaluation still fails as it
    // does with a message box.
    EXPECT_EQ(written, std::vector<std::string>{"App干渉回避の余裕値がマイナスです。"});
}

TEST(KvCalcSetDataKeys, RowsOfferRangesAndLookUpByKey) {
    const KvCalcKey* feed = S::FindKey("RAPID-F-CAM");
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->kind, KvCalcKind::kInt);
    EXPECT_EQ(feed->minimum, 0);
    EXPECT_EQ(feed->maximum, 100000);
    const KvCalcKey* divide = S::FindKey("G01-DIVIDE");
    ASSERT_NE(divide, nullptr);
    EXPECT_EQ(divide->minimum, 0.001);
    // The whole key must match: this one is merely the beginning of several keys in the table.
    EXPECT_EQ(S::FindKey("OPT-FEED"), nullptr);
    // This kind marks a parameter whose text is read while its value is left alone, unlike the
    // other parameters with a double.
    EXPECT_EQ(S::FindKey("CYCLE-R-VAL")->kind, KvCalcKind::kParamDouble);
}

}  // namespace
