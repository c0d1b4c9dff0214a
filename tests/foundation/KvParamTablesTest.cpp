/*
 * Exercises the table-like parts of the settings and the tool range table without loading a
 * settings file. Text goes in as UTF-8, is turned into CP932 bytes for a KvTextReader, and the
 * segment readers consume it up to SEGMENT END; the tests then look at the filled members or ask
 * the lookup methods. Where a line should be reported, the message is announced to the context
 * before the read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "foundation/KvTextReader.h"
#include "foundation/KvToolRangeTable.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

// Selects the constructor that sets defaults and reads no settings file, so each test starts from
// the same values.
const KvParam::DefaultsOnly kDefaults;

KvTextReader ReaderOf(const std::string& utf8) {
    KvTextReader in;
    in.OpenBytes(vq::Utf8ToCp932(utf8).value());
    return in;
}

TEST(KvParamTables, ColumnNamesBecomeCellCodes) {
    struct Case {
        const char* text;
        int code;
    };
    const Case cases[] = {
        {"A", 0},        {"B3", 2001},     {"AA10", 9026}, {"(C2)", 1001002}, {"a1", -1},
        {"(A", -1},      {"ZZ", 701},      {"Z99", 98025}, {"A0", 0},         {"A1", 0},
        {"B123", 11001}, {"C2x", 1002},    {"(D", -1},     {"(AB", 1000027},  {"", -1},
        {"1A", -1},      {"ABCDEFGH", -1},  // longer than a column name can be
    };
    for (const Case& c : cases) EXPECT_EQ(KvParam::ParseColumnName(c.text), c.code) << c.text;
}

TEST(KvParamTables, CellCodesBecomeColumnNames) {
    struct Case {
        int code;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {2001, 1, "B3"}, {9026, 1, "AA10"}, {1001002, 1, "(C2)"}, {0, 1, "A"},
        {-1, 1, ""},     {99000, 1, ""},    {98025, 1, "Z99"},    {701, 1, "ZZ"},
        {702, -1, ""},   {8001, 1, "B9"},   {1000000, 1, "(A)"},  {1099000, 1, ""},
    };
    for (const Case& c : cases) {
        std::string text = "old";
        EXPECT_EQ(KvParam::FormatColumnName(c.code, text), c.result) << c.code;
        EXPECT_EQ(text, c.text) << c.code;
    }
    // Every cell that can be written reads back as itself.
    for (int line = 0; line <= 98; line += 7) {
        for (int column = 0; column <= 701; column += 13) {
            const int code = column + 1000 * line;
            std::string text;
            ASSERT_EQ(KvParam::FormatColumnName(code, text), 1);
            EXPECT_EQ(KvParam::ParseColumnName(text), code) << text;
        }
    }
}

TEST(KvParamTables, HolderAndFeedRowsMatchByTypeAndDiameter) {
    KvToolRangeTable table;
    // Fields are type, smallest and largest diameter, then lower and upper feed. Reading stops at
    // SEGMENT END, so the RADI row after it stays unread.
    KvTextReader feed = ReaderOf(
        "FLAT,10,20,80,120\n"
        "FLAT,0,100,50,60\n"  // also matches 10 to 20: the first row wins
        "FLAT, 1 ,2,3,4\n"    // a blank before a comma: not scanned
        "BALL,1,2,3\n"        // a field short
        "DRILL,1,2,3,4\n"     // no such type
        "TAPER,1,2,70,90 extra\n"
        "SEGMENT END\n"
        "RADI,1,2,3,4\n");
    EXPECT_EQ(table.ReadSegment(feed, KvToolRangeTable::kFeedRows), 1);
    ASSERT_EQ(table.FeedRows().size(), 3u);
    struct Case {
        int type;
        double diameter;
        bool found;
        double lower, upper;
    };
    // Both ends of a diameter range belong to it: 20 still hits the first FLAT row, 20.5 falls
    // through to the second, 101 misses both. On a miss the outputs keep their -1.
    const Case cases[] = {{0, 10, true, 80, 120},  {0, 20, true, 80, 120},  {0, 20.5, true, 50, 60},
                          {0, 101, false, -1, -1}, {1, 1.5, false, -1, -1}, {5, 2, true, 70, 90}};
    for (const Case& c : cases) {
        double lower = -1, upper = -1;
        EXPECT_EQ(table.FindFeed(c.type, c.diameter, lower, upper), c.found) << c.diameter;
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(upper, c.upper);
    }

    KvTextReader holders = ReaderOf(
        "BALL,0,6, BT30-SK6 tail\n"
        "BALL,0,6\n"
        "RADI,0,6," +
        std::string(64, 'H') +
        "\n"
        "RADI,0,6,ホルダ\n"
        "SEGMENT END\n");
    table.ReadSegment(holders, KvToolRangeTable::kHolderRows);
    std::string name = "none";
    EXPECT_FALSE(table.FindHolder(0, 3, name));
    EXPECT_EQ(name, "none");
    EXPECT_TRUE(table.FindHolder(1, 6, name));
    EXPECT_EQ(name, "BT30-SK6");  // one word
    EXPECT_TRUE(table.FindHolder(2, 0, name));
    EXPECT_EQ(name, "ホルダ");  // the overlong name was refused
}

TEST(KvParamTables, RecentProjectsStayMostRecentFirstWithoutDuplicates) {
    KvParam param(kDefaults);
    for (int i = 9; i >= 0; --i) param.AddRecentProject("/p/" + std::to_string(i));
    ASSERT_EQ(param.recentProjects[0], "/p/0");
    ASSERT_EQ(param.recentProjects[9], "/p/9");

    param.AddRecentProject("/p/4");
    // Only the entries ahead of the old position move back by one; 5 to 9 stay where they were.
    const std::array<std::string, 10> moved = {"/p/4", "/p/0", "/p/1", "/p/2", "/p/3",
                                               "/p/5", "/p/6", "/p/7", "/p/8", "/p/9"};
    EXPECT_EQ(param.recentProjects, moved);

    param.AddRecentProject("/p/new");
    EXPECT_EQ(param.recentProjects[0], "/p/new");
    EXPECT_EQ(param.recentProjects[1], "/p/4");
    EXPECT_EQ(param.recentProjects[9], "/p/8");  // "/p/9" dropped

    param.AddRecentProject("/P/NEW");  // case counts
    EXPECT_EQ(param.recentProjects[1], "/p/new");
    param.ClearRecentProjects();
    EXPECT_EQ(param.recentProjects, (std::array<std::string, 10>{}));
}

TEST(KvParamTables, SchedulePatternsMatchWhenAllOfARowOccur) {
    vqtest::TestContext ctx;
    KvParam param(kDefaults);
    // Shows that reading the segment replaces earlier rows: neither the row count nor the match on
    // "old" below finds it again.
    param.AddScheduleRow("old");
    ctx.Messages().Expect("Error SEGMENT SCHD [JUNK = 1]", vq::IdOk);
    KvTextReader in = ReaderOf(
        "PROGRESS-5X = A,B\n"
        "JUNK = 1\n"
        "PROGRESS-5X = ,C\n"     // no first pattern: not added
        "PROGRESS-5X = 荒,,X\n"  // the first empty cell ends the row
        "PROGRESS-5X = \"Q\",R,S,T,U\n"
        "SEGMENT END\n");
    param.ReadScheduleSegment(in);
    ASSERT_EQ(param.schedulePatterns.size(), 3u);
    EXPECT_EQ(param.schedulePatterns[1], (KvParam::ScheduleRow{"荒", "", "", ""}));
    // Quotes are stripped and the fifth pattern is dropped, since a row holds four.
    EXPECT_EQ(param.schedulePatterns[2], (KvParam::ScheduleRow{"Q", "R", "S", "T"}));

    struct Case {
        const char* text;
        bool match;
    };
    // Patterns are substrings, in any order and with case counting: "xxBxxAxx" holds both A and B,
    // while "only A" lacks B and "a b" has the wrong case.
    const Case cases[] = {{"xxBxxAxx", true}, {"only A", false}, {"荒取り", true},
                          {"TSRQ", true},     {"old", false},    {"a b", false}};
    for (const Case& c : cases) EXPECT_EQ(param.MatchSchedule(c.text), c.match) << c.text;

    for (int i = 0; i < 30; ++i) param.AddScheduleRow("P" + std::to_string(i));
    // Three rows from the file plus 30 would be 33; the list stops at 20.
    EXPECT_EQ(param.schedulePatterns.size(), 20u);
}

TEST(KvParamTables, ColumnKeysReadCellsAndReportUnknownLines) {
    vqtest::TestContext ctx;
    KvParam param(kDefaults);
    EXPECT_EQ(param.columns.csvShankLen, -1);
    EXPECT_EQ(param.columns.csvHolderCount, -1);
    // Set beforehand so that the later -1 proves the bad cell name cleared the member and did not
    // just leave it at its default.
    param.columns.csvShankDiam = 5;
    ctx.Messages().Expect("Error SEGMENT COLUMN [CSV-TOOL-EDGE = F]", vq::IdOk);
    KvTextReader in = ReaderOf(
        "CSV-SHANK-LEN = AB12\n"
        "CSV-SHANK-DIAM = 12\n"   // no column name: no cell
        "CSV-HOLDER-COUNT = x\n"  // not a number: unchanged
        "CSV-TOOL-MINEDGE = 2.5\n"
        "CSV-QUIL-NAME = 主軸 A\n"
        "CSV-TOOL-EDGE = F\n"
        "SEGMENT END\n");
    param.ReadColumnSegment(in);
    EXPECT_EQ(param.columns.csvShankLen, 11027);
    EXPECT_EQ(param.columns.csvShankDiam, -1);
    EXPECT_EQ(param.columns.csvHolderCount, -1);
    EXPECT_EQ(param.columns.csvToolMinedge, 2.5);
    EXPECT_EQ(param.columns.csvQuilName, "主軸 A");
    EXPECT_EQ(param.columns.csvToolEdgeLen, -1);
}

TEST(KvParamTables, DerivedValues) {
    KvParam param(kDefaults);
    struct MaxProc {
        int count, maxProc;
    };
    // Counts are rounded up to whole hundreds and kept within 100 to 300. The largest int is
    // included because rounding it up must not overflow into a negative count.
    for (MaxProc c : std::vector<MaxProc>{
             {150, 200}, {0, 100}, {301, 300}, {100, 100}, {-250, 100}, {2147483647, 300}}) {
        param.SetMaxProc(c.count);
        EXPECT_EQ(param.maxProc, c.maxProc) << c.count;
    }

    EXPECT_DOUBLE_EQ(param.GetWorkPitch(200, 100), 0.4);  // 500 divisions of the longer side
    param.workPitchVal = 0.5;
    // Half a division is raised to one, so the pitch is the whole longer side, 200.
    EXPECT_DOUBLE_EQ(param.GetWorkPitch(100, 200), 200);
    EXPECT_EQ(param.workPitchVal, 1);  // raised for good
    param.workPitchVal = 1e6;
    // 10 / 1000000 would be 0.00001; the pitch is held at 0.001 instead.
    EXPECT_DOUBLE_EQ(param.GetWorkPitch(10, 10), 0.001);
    param.workPitchType = 0;
    param.workPitchVal = 0.25;
    // With type 0 the value is the pitch itself, whatever the size of the work.
    EXPECT_DOUBLE_EQ(param.GetWorkPitch(1000, 1000), 0.25);

    struct Centre {
        int type, flag, radiusCen;
        bool centre;
    };
    // Type 1 needs only the flag; types 2 and 6 also need optRadiusCen; type 0 is refused even
    // with both set.
    const Centre centres[] = {{1, 1, 0, true},  {1, 0, 1, false}, {2, 1, 0, false},
                              {2, 1, 1, true},  {6, 1, 1, true},  {6, 1, 0, false},
                              {0, 1, 1, false}, {6, 0, 1, false}};
    for (const Centre& c : centres) {
        param.optRadiusCen = c.radiusCen;
        EXPECT_EQ(param.IsRadiusCentre(c.type, c.flag), c.centre)
            << c.type << c.flag << c.radiusCen;
    }

    param.csvType = -7;
    EXPECT_EQ(param.GetCsvType(), -1);
    param.csvType = 0;
    EXPECT_EQ(param.GetCsvType(), 0);

    param.SetCheckColors({0x0000FF, 0x00FF00, 0xFF0000, 0x804020, 0});
    EXPECT_EQ(param.GetCheckColors()[3], 0x804020);
    const auto gl = param.GetCheckColorsGL();
    EXPECT_EQ(gl[0], (KvParam::RgbaColor{1, 0, 0, 1}));  // red in the low byte
    EXPECT_EQ(gl[2], (KvParam::RgbaColor{0, 0, 1, 1}));
    EXPECT_FLOAT_EQ(gl[3][0], 0x20 / 255.0f);
    EXPECT_FLOAT_EQ(gl[3][2], 0x80 / 255.0f);
}

TEST(KvParamTables, TheToolTableIsLoadedOnlyForItsSheetVariant) {
    vqtest::TestContext ctx;
    vqtest::TempFolder registry, data;
    vqtest::ScopedEnv env("VARNQUIL_REGISTRY_DIR", registry.Path());
    SetSystemFolder(data.Path());
    KvParam param(kDefaults);

    param.csvType = -3;
    param.LoadToolTable();
    EXPECT_EQ(param.csvType, -1);
    EXPECT_EQ(param.toolTable, nullptr);

    param.csvType = 8;
    ctx.Messages().Expect("ToolTable.csv ファイルが見つかりません。", vq::IdOk);
    param.LoadToolTable();
    ASSERT_NE(param.toolTable, nullptr);
    // A missing file still yields a table, only an empty one, so code working with this variant
    // gets a non-null pointer.
    EXPECT_EQ(param.toolTable->Count(), 0);

    std::filesystem::copy_file(std::string(VARNQUIL_TEST_DATA_DIR) + "/ToolTable.csv",
                               data.File("ToolTable.csv"));
    param.LoadToolTable();
    EXPECT_EQ(param.toolTable->Count(), 5);
    EXPECT_EQ(param.toolTable->Capacity(), 128);
}

}  // namespace
