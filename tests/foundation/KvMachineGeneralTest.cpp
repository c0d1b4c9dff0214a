/*
 * Checks the general block of a machine: its ignore lists, file name patterns, derived feed and
 * digit values, output naming rules, and reading from text. Most tests set public fields and call
 * one method; the reading tests feed a text block through the line reader the way a machine file
 * would be. The last group resolves the output folder setting against real folders, because
 * resolving also creates the folder. Several methods answer 1 for success and 0 for refusal, while
 * the ignore check answers 0 for a code on the list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KvMachineGeneral.h"
#include "foundation/KvTextReader.h"
#include "platform/FileIo.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using Ranges = std::vector<KvCodeRange>;

Ranges RangesOf(const std::string& text) {
    KvMachineGeneral general;
    general.ParseRangeList(KvMachineGeneral::kListG, text);
    // The ranges belong to the local object, so they are copied into a vector before it goes out
    // of scope.
    const auto ranges = general.GetRanges(KvMachineGeneral::kListG);
    return Ranges(ranges.begin(), ranges.end());
}

// Keeps each list it is handed in order of arrival, so a test sees how often the list was passed
// on as well as its text.
class RecordingRegistry : public KvSubProgramRegistry {
public:
    void SetBuiltinList(const std::string& list) override { lists.push_back(list); }
    std::vector<std::string> lists;
};

void ReadBlock(KvMachineGeneral& general, const std::string& text) {
    KvTextReader in;
    in.OpenBytes(text);
    std::string line;
    // ReadSegment takes the lines of the block from the same reader, so the loop goes on after the
    // end of the segment. A key standing there is read as a plain line and has no effect.
    while (in.Next(line, true)) {
        if (IsSegmentStart(line, "GENERAL")) {
            EXPECT_EQ(general.ReadSegment(in), 1);
        }
    }
}

TEST(KvMachineGeneral, RangeLists) {
    struct Case {
        const char* text;
        Ranges expected;
    } cases[] = {
        {"118,120", {{118, 118}, {120, 120}}},
        {"9000-9999", {{9000, 9999}}},
        {"-5", {{0, 5}}},
        {"7-", {}},
        {"", {}},
        {" 1 2 , 3 - 4 ;x", {{12, 12}, {3, 4}}},  // other characters are ignored
        {",,5,", {{5, 5}}},
        {"9-3", {{9, 3}}},  // kept; it never holds a code
        {"99999999999", {{2147483647, 2147483647}}},
    };
    // A missing lower end counts as 0, so "-5" is 0 to 5, while a missing upper end drops the
    // range, as in "7-". Blanks do not separate digits: "1 2" is 12. A number too large for an int
    // stops at 2147483647.
    for (const Case& c : cases) EXPECT_EQ(RangesOf(c.text), c.expected) << '"' << c.text << '"';

    std::string many;
    for (int i = 0; i < 60; ++i) many += std::to_string(i) + ",";
    const Ranges first50 = RangesOf(many);
    // A list holds 50 ranges at most. Of the 60 numbers 0 to 59, the first 50 stay and the rest
    // are dropped without an error.
    ASSERT_EQ(first50.size(), 50u);
    EXPECT_EQ(first50.back(), (KvCodeRange{49, 49}));
}

TEST(KvMachineGeneral, IgnoreListsHoldTheirRanges) {
    KvMachineGeneral general;  // IGNORE-G "118,120", IGNORE-T "0"
    const int g = KvMachineGeneral::kListG, t = KvMachineGeneral::kListT;
    EXPECT_EQ(general.CheckIgnoreList(g, 118), 0);
    EXPECT_EQ(general.CheckIgnoreList(g, 119), 1);
    EXPECT_EQ(general.CheckIgnoreList(g, 120), 0);
    EXPECT_EQ(general.CheckIgnoreList(t, 0), 0);
    EXPECT_EQ(general.CheckIgnoreList(t, 1), 1);

    // Parsing replaces the old list, so 0 is no longer on it below. Both ends of 10-20 belong to
    // the range, and 9-3 would need a code that is at least 9 and at most 3, so 5 is not on the
    // list.
    general.ParseRangeList(t, "10-20,9-3");
    EXPECT_EQ(general.CheckIgnoreList(t, 10), 0);
    EXPECT_EQ(general.CheckIgnoreList(t, 20), 0);
    EXPECT_EQ(general.CheckIgnoreList(t, 21), 1);
    EXPECT_EQ(general.CheckIgnoreList(t, 5), 1);
    EXPECT_EQ(general.CheckIgnoreList(t, 0), 1);

    general.ParseRangeList(g, "");
    EXPECT_EQ(general.CheckIgnoreList(g, 118), 1);
    // No third list.
    EXPECT_EQ(general.AddRange(2, 1, 1), 0);
    EXPECT_EQ(general.CheckIgnoreList(2, 1), 1);
}

TEST(KvMachineGeneral, NcFilePatternsAndFilter) {
    struct Case {
        const char* extensions;
        const char* pattern;
    } cases[] = {
        {"nc,ncd", "*.nc;*.ncd"}, {" . nc , ncd", "*.nc;*.ncd"},
        {",", "*.;*."},           {"", "*.*"},
        {" . ", "*.*"},           {"NC", "*.NC"},
    };
    KvMachineGeneral general;
    // Blanks and dots are removed before the text is split at commas. If nothing is left the
    // pattern is *.*, but a lone comma still makes two empty parts and gives "*.;*.". Letter case
    // is kept.
    for (const Case& c : cases) {
        general.ncExtension = c.extensions;
        EXPECT_EQ(general.MakeNcPattern(), c.pattern) << '"' << c.extensions << '"';
    }
    general.ncExtension = "nc,ncd";
    // Each entry is a label and its pattern, and every part ends with a bar, the last one
    // included.
    EXPECT_EQ(general.GetNcFileFilter(), "NC File (*.nc;*.ncd)|*.nc;*.ncd|All Files (*.*)|*.*|");
}

TEST(KvMachineGeneral, RapidFeedAndOutputDigits) {
    KvMachineGeneral general;
    // Zero and negative feeds count as not set and give the fallback of 12000.
    const std::pair<int, int> feeds[] = {{24000, 24000}, {0, 12000}, {-5, 12000}};
    for (auto [feed, expected] : feeds) {
        general.g00Feed = feed;
        EXPECT_EQ(general.GetRapidFeed(), expected) << feed;
    }
    struct Case {
        int out, point, digits;
    } cases[] = {{0, 0, 3}, {1, 0, 4}, {0, 1, -3}, {1, 1, -4}};
    // The first flag raises the number of digits from 3 to 4, and the second one turns the sign:
    // both set give -4.
    for (const Case& c : cases) {
        general.decimalOut = c.out;
        general.decimalPnt = c.point;
        EXPECT_EQ(general.GetOutputDigits(), c.digits) << c.out << "/" << c.point;
    }
}

TEST(KvMachineGeneral, ValidateRefusesAmbiguousOutputNames) {
    vqtest::TestContext ctx;
    KvMachineGeneral general;
    EXPECT_EQ(general.Validate(), 1);  // the defaults: same folder, suffix "-1"

    general.saveSameNcn = 1;
    ctx.Messages().Expect("「同じフォルダ」「同じファイル名」は、どちらかを OFF にして下さい。",
                          vq::IdOk);
    EXPECT_EQ(general.Validate(), 0);
    general.saveSameNcf = 0;
    // Switching off either one of the two options is enough; here the folder option goes and the
    // same name stays.
    EXPECT_EQ(general.Validate(), 1);

    general.saveSameNcn = 0;
    general.saveNcName = "";
    ctx.Messages().Expect("付加文字が入力されていません。 \"-1\" を指定します。", vq::IdOk);
    // The check mends the empty suffix but still answers 0, so the caller has to ask again before
    // going on.
    EXPECT_EQ(general.Validate(), 0);
    EXPECT_EQ(general.saveNcName, "-1");
    EXPECT_EQ(general.Validate(), 1);
}

TEST(KvMachineGeneral, ReadingKeepsMissingKeysButNotTheHeadAndTailCodes) {
    vqtest::TestContext ctx;
    RecordingRegistry registry;
    KvMachineGeneral general;
    general.SetSubProgramRegistry(&registry);
    // Values that differ from the defaults show which fields a block empties when it lacks their
    // key and which it leaves alone.
    general.ncHeadCode = "O1";
    general.ncTailCode = "M30";
    general.g00Feed = 9000;
    general.atcCode = "keep";
    ReadBlock(general,
              "SEGMENT GENERAL\n"
              "G00-FEED = fast\n"  // does not read
              "DECIMAL-TYPE = 2\n"
              "IGNORE-G = 5-7\n"
              "SUBPRO-LIST = 8000-8999\n"
              "SAVE-NC-FOLDER = \n"  // an empty text is a value
              "FEED-ACC = 12.5\n"
              "SEGMENT END\n"
              "NC-TAIL-CODE = M02\n");
    EXPECT_EQ(general.ncHeadCode, "");
    EXPECT_EQ(general.ncTailCode, "");
    // An unreadable value is treated like an absent key: the 9000 set before stays.
    EXPECT_EQ(general.g00Feed, 9000);
    EXPECT_EQ(general.atcCode, "keep");
    EXPECT_EQ(general.decimalType, 2);
    EXPECT_EQ(general.feedAcc, 12.5);
    EXPECT_EQ(general.CheckIgnoreList(KvMachineGeneral::kListG, 6), 0);
    EXPECT_EQ(general.CheckIgnoreList(KvMachineGeneral::kListG, 118), 1);
    // One entry proves that reading the block passes the list on, and does so once.
    EXPECT_EQ(registry.lists, std::vector<std::string>{"8000-8999"});
}

TEST(KvMachineGeneral, APocketCountOutOfRangeIsRefused) {
    vqtest::TestContext ctx;
    KvMachineGeneral general;
    general.atcNum = 30;
    // All three fit an int, so they are read and then fail the range check with a message. The
    // larger number further down cannot be read at all and brings no message.
    for (const char* bad : {"-1", "1000", "2000000000"}) {
        ctx.Messages().Expect(std::string("ATC の本数 [ ") + bad +
                                  " ] が範囲外です。 (0 - 999)\n前の値のままにします。",
                              vq::IdOk);
        ReadBlock(general, std::string("SEGMENT GENERAL\nATC-NUM = ") + bad + "\n");
        EXPECT_EQ(general.atcNum, 30) << bad;
    }
    // A number that does not fit an int does not read: unchanged, like any malformed value.
    ReadBlock(general, "SEGMENT GENERAL\nATC-NUM = 99999999999\n");
    EXPECT_EQ(general.atcNum, 30);
    ReadBlock(general, "SEGMENT GENERAL\nATC-NUM = 999\n");
    // The upper limit itself is allowed.
    EXPECT_EQ(general.atcNum, 999);
}

TEST(KvMachineGeneral, WithoutARegistryTheSubprogramListWaits) {
    KvMachineGeneral general;
    // The answer 0 says that nobody took the list. The text stays in the settings, so the same
    // call works once a registry is set.
    EXPECT_EQ(general.ApplySubprogramList(), 0);
    RecordingRegistry registry;
    general.SetSubProgramRegistry(&registry);
    EXPECT_EQ(general.ApplySubprogramList(), 1);
    EXPECT_EQ(registry.lists, std::vector<std::string>{"9000-9999"});
}

// Lays out a project folder and an NC folder next to each other, so that the result shows which of
// the two a setting was resolved against.
class SaveFolderTest : public ::testing::Test {
protected:
    SaveFolderTest() {
        projectPath_ = dir_.File("project/加工.prj");
        EXPECT_TRUE(vq::CreateFolders(dir_.File("project")));
        EXPECT_TRUE(vq::CreateFolders(dir_.File("nc/sub")));
    }

    std::string SaveFolder(const std::string& setting) {
        general_.saveNcFolder = setting;
        // Neither the NC file nor the project file is ever written; their paths serve just to find
        // the folders.
        return general_.GetSaveFolder(dir_.File("nc/sub/A.nc"), projectPath_);
    }

    vqtest::TestContext ctx_;
    vqtest::TempFolder dir_;
    KvMachineGeneral general_;
    std::string projectPath_;
};

TEST_F(SaveFolderTest, NcAndProjectFoldersAreResolvedAndCreated) {
    struct Case {
        const char* setting;
        const char* folder;  // below the temporary folder
    } cases[] = {
        {"$NC/最適化", "nc/sub/最適化"}, {"$NC/../out", "nc/out"},  {"$NC/", "nc/sub/"},
        {"$PROJ/出力", "project/出力"},  {"$PROJ/../both", "both"}, {"./rel", "nc/sub/rel"},
        {".\\win", "nc/sub/win"},
    };
    // $NC and relative settings start at the folder of the NC file, $PROJ at that of the project.
    // Parent steps are resolved, so "$NC/../out" gives nc/out, backslashes become slashes, and a
    // closing slash is kept.
    for (const Case& c : cases) {
        const std::string expected = dir_.File(c.folder);
        EXPECT_EQ(SaveFolder(c.setting), expected) << c.setting;
        EXPECT_TRUE(vq::FolderExists(expected)) << c.setting;
    }
    // An absolute folder is used as it stands, a Windows drive dropped.
    const std::string absolute = dir_.File("abs");
    EXPECT_EQ(SaveFolder("C:" + absolute), absolute);
    EXPECT_TRUE(vq::FolderExists(absolute));
}

TEST_F(SaveFolderTest, AFolderThatCannotBeCreatedIsReportedAndReturned) {
    // Only one level is created.
    const std::string deep = dir_.File("project/a/b");
    ctx_.Messages().Expect("フォルダ [" + deep + "] が作成できません。", vq::IdOk);
    // The path comes back even though the folder is not there, so a returned path is no proof that
    // the folder exists.
    EXPECT_EQ(SaveFolder("$PROJ/a/b"), deep);
    EXPECT_FALSE(vq::FolderExists(deep));

    // In batch mode the message goes to the run's report and nothing waits for an answer.
    std::vector<std::string> reported;
    vq::BatchMessageService batch;
    batch.SetSink([&](const std::string& text) { reported.push_back(text); });
    ctx_.Context().SetMessages(&batch);
    ctx_.Context().batchMode = true;
    EXPECT_EQ(SaveFolder("$PROJ/a/b"), deep);
    EXPECT_EQ(reported, std::vector<std::string>{"フォルダ [" + deep + "] が作成できません。"});
}

}  // namespace
