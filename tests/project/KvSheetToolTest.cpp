// The tool step of the instruction-sheet import: tool names made from sizes and from the
// material sheet's fixed places, tools added to or updated in the library, holders built from
// the row's holder columns, the libraries' limits reported, and the libraries left as they were
// by a refused import.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/KvMsgFormat.h"
#include "nc/program/KvNCData.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "tests/project/ProjectTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"

namespace {

// Columns of the test sheets: number, NC name, D, R, use length, shank angle, shank diameter,
// holder name, then the holder groups.
constexpr int kHolderNameColumn = 7;

class KvSheetToolTest : public vqtest::ProjectFixture, public ::testing::Test {
protected:
    KvSheetToolTest() {
        settings.csvNoPos = 0;
        settings.csvNcPos = 1;
        settings.csvToolPos = -1;
        settings.csvDiamPos = 2;
        settings.csvRadiPos = 3;
        settings.columns.csvToolUseLen = 4;
        settings.columns.csvShankAng = 5;
        settings.columns.csvShankDiam = 6;
        // The libraries the import changes are saved in the tool folder.
        settings.toolFolder = folder.Path();
    }

    KvProjectEnv ToolEnv() {
        KvProjectEnv env = Env();
        env.tools = &tools;
        env.holders = &holders;
        return env;
    }

    int Import(const std::vector<std::string>& lines, int variant) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        const std::string path = folder.File("sheet.csv");
        EXPECT_TRUE(vq::WriteFileAtomically(path, vq::Utf8ToCp932(text).value()));
        KvSheetNames names{"sheet", "sheet", ""};
        return project.ImportSheet(path, variant, folder.Path() + "/", names);
    }

    KvToolRecord Tool(const std::string& name) {
        KvToolRecord tool;
        EXPECT_TRUE(tools.GetToolByName(name, tool, 0)) << name;
        return tool;
    }

    vqtest::TempFolder folder;
    KvToolLibrary tools;
    KvHolderLibrary holders;
    KvProject project{ToolEnv()};
};

struct SizeName {
    const char* row;
    int variant;
    int sizeSuffix;  // CSV-TOOL-DRL
    const char* name;
    int type;
};

class KvSheetToolNameTest : public KvSheetToolTest,
                            public ::testing::WithParamInterface<SizeName> {};

TEST_P(KvSheetToolNameTest, NamesTheToolFromItsSizesAndAddsIt) {
    const SizeName& c = GetParam();
    settings.csvToolAdd = 1;
    settings.csvToolDrl = c.sizeSuffix;
    ASSERT_EQ(Import({c.row}, c.variant), 1);
    EXPECT_EQ(project.Process(0).toolName, c.name);
    EXPECT_EQ(Tool(c.name).type, c.type);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, KvSheetToolNameTest,
    ::testing::Values(SizeName{"1,OP10,10,5", 2, 0, "BALL-10.0", KvToolRecord::kBall},
                      SizeName{"1,OP10,10,0,,3,12", 2, 0, "FLAT-10.0S12.0", KvToolRecord::kFlat},
                      // The shank is no shank when the cutter is wider.
                      SizeName{"1,OP10,10,0,,3,8", 2, 0, "FLAT-10.0", KvToolRecord::kFlat},
                      SizeName{"1,OP10,6,1,30", 2, 1, "RADI-6.0R1.0-D6.00R1.00L30.0",
                               KvToolRecord::kCornerRadius},
                      SizeName{"1,OP10,6,1,30", 6, 1, "RADI-6.0R1.0-6R1.0",
                               KvToolRecord::kCornerRadius}));

TEST_F(KvSheetToolTest, ARowWithoutDiameterHasNoTool) {
    settings.csvToolAdd = 1;
    ASSERT_EQ(Import({"1,OP10,,5"}, 2), 1);
    EXPECT_EQ(project.Process(0).toolName, "");
    EXPECT_EQ(tools.Count(), 0);
}

TEST_F(KvSheetToolTest, AddsANewToolAndUpdatesAKnownOneKeepingItsNumber) {
    KvToolRecord known;
    known.name = "BALL-6.0";
    known.type = KvToolRecord::kBall;
    known.diam = 6;
    known.rad = 3;
    known.edge = 7;
    known.realLen = 10;
    known.length = 30;
    ASSERT_TRUE(tools.AppendTool(known));
    settings.csvToolAdd = 1;
    settings.toolRanges.AddFeedRow(KvToolRecord::kFlat, 5, 20, 80.6, 120);
    settings.toolRanges.AddHolderRow(KvToolRecord::kFlat, 5, 20, "BT30-ER16");

    ASSERT_EQ(Import({"1,OP10,6,3,25", "2,OP20,10,0,40"}, 2), 1);

    ASSERT_EQ(tools.Count(), 2);
    const KvToolRecord updated = Tool("BALL-6.0");
    EXPECT_EQ(updated.no, 1);
    EXPECT_DOUBLE_EQ(updated.realLen, 25);
    EXPECT_DOUBLE_EQ(updated.length, 45);
    EXPECT_DOUBLE_EQ(updated.edge, 7);  // a known tool keeps its edge
    EXPECT_EQ(updated.autoCv, 0);

    const KvToolRecord added = Tool("FLAT-10.0");
    EXPECT_EQ(added.no, 2);
    EXPECT_DOUBLE_EQ(added.diam, 10);
    EXPECT_DOUBLE_EQ(added.realLen, 40);
    EXPECT_DOUBLE_EQ(added.length, 60);
    EXPECT_DOUBLE_EQ(added.edge, 1);
    EXPECT_EQ(added.holder, "BT30-ER16");
    EXPECT_EQ(added.autoCv, 1);
    EXPECT_EQ(added.calc.optFeedPer, 1);
    EXPECT_EQ(added.calc.optFeedMinp, 80);
    EXPECT_EQ(added.calc.optFeedMaxp, 120);

    EXPECT_EQ(project.Process(0).toolName, "BALL-6.0");
    EXPECT_EQ(project.Process(1).toolName, "FLAT-10.0");

    // The tool file holds them at once, for the next run of the sheet.
    KvToolLibrary saved;
    ASSERT_EQ(saved.ReadToolFile(folder.File("Varnquil.tld")), 1);
    KvToolRecord stored;
    ASSERT_TRUE(saved.GetToolByName("FLAT-10.0", stored, 0));
    EXPECT_DOUBLE_EQ(stored.realLen, 40);
    ASSERT_TRUE(saved.GetToolByName("BALL-6.0", stored, 0));
    EXPECT_DOUBLE_EQ(stored.realLen, 25);
}

TEST_F(KvSheetToolTest, ThePlainSheetLeavesAKnownToolAndCalculatesWithTheSheetsSizes) {
    KvToolRecord known;
    known.name = "BALL-6.0";
    known.diam = 6;
    known.rad = 3;
    known.realLen = 10;
    ASSERT_TRUE(tools.AppendTool(known));
    settings.csvToolAdd = 1;
    ASSERT_EQ(Import({"1,OP10,6,3,25"}, 0), 1);
    EXPECT_DOUBLE_EQ(Tool("BALL-6.0").realLen, 10);
    const KvCalcSetData& calc = project.Process(0).calc;
    EXPECT_EQ(calc.calcToolUse, 1);
    EXPECT_DOUBLE_EQ(calc.calcToolD, 6);
    EXPECT_DOUBLE_EQ(calc.calcToolR, 3);
    EXPECT_DOUBLE_EQ(calc.calcToolL, 25);
}

TEST_F(KvSheetToolTest, BuildsTheHolderOfTheRowAndGivesItToTheTool) {
    settings.csvToolAdd = 1;
    settings.columns.csvHolderName = kHolderNameColumn;
    settings.columns.csvHolderCount = 3;
    // Group 1 steps from 30 to 40 at 20; group 2 is one diameter; group 3 is incomplete.
    ASSERT_EQ(Import({"1,OP10,10,5,,,,HLD-A,40,30,50,20,0,20,20,10,0,0,50,50,0,0,0"}, 0), 1);

    KvHolder holder;
    ASSERT_TRUE(holders.FindHolder("HLD-A", holder));
    const std::vector<std::pair<double, double>> expected = {
        {0, 30}, {20, 40}, {50, 40}, {50, 20}, {60, 20}};
    ASSERT_EQ(holder.RowCount(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(holder.rows[i].part, 0);
        EXPECT_DOUBLE_EQ(holder.rows[i].z, expected[i].first);
        EXPECT_DOUBLE_EQ(holder.rows[i].diameter, expected[i].second);
    }
    EXPECT_DOUBLE_EQ(holder.height, 60);
    EXPECT_EQ(Tool("BALL-10.0").holder, "HLD-A");
}

// Six holder groups of one diameter each (A = B, C = 10): the first five every 5 columns from
// the one after the holder name (8, 13, .. 28), the sixth with four values from
// CSV-HOLDER-DATA2, or without it from 8 + 5 + 4 x 5 = 33. Groups from the fifth on are part 1.
TEST_F(KvSheetToolTest, TheLaterHolderGroupsComeFromTheirOwnColumnsAsPartOne) {
    settings.csvToolAdd = 1;
    settings.columns.csvHolderName = kHolderNameColumn;
    settings.columns.csvHolderCount = 6;
    for (const int data2 : {-1, 40}) {
        SCOPED_TRACE(data2);
        settings.columns.csvHolderData2 = data2;
        std::vector<std::string> cells(64);
        cells[0] = "1";
        cells[1] = "OP10";
        cells[2] = "10";
        cells[3] = "5";
        cells[kHolderNameColumn] = "HLD-G";
        auto group = [&cells](int column, int diameter) {
            for (int k = 0; k < 2; ++k)
                cells[static_cast<std::size_t>(column + k)] = std::to_string(diameter);
            cells[static_cast<std::size_t>(column + 2)] = "10";
            cells[static_cast<std::size_t>(column + 3)] = "0";
        };
        for (int g = 0; g < 5; ++g) group(8 + 5 * g, 20 + 2 * g);
        group(data2 == -1 ? 33 : data2, 30);
        std::string row = cells[0];
        for (std::size_t i = 1; i < cells.size(); ++i) row += "," + cells[i];
        ASSERT_EQ(Import({row}, 0), 1);

        KvHolder holder;
        ASSERT_TRUE(holders.FindHolder("HLD-G", holder));
        ASSERT_EQ(holder.RowCount(), 12);
        for (int g = 0; g < 6; ++g) {
            SCOPED_TRACE(g);
            const double diameter = g < 5 ? 20 + 2 * g : 30;
            for (int k = 0; k < 2; ++k) {
                const KvHolderSegment& segment = holder.rows[static_cast<std::size_t>(2 * g + k)];
                EXPECT_EQ(segment.part, g < 4 ? 0 : 1);
                EXPECT_DOUBLE_EQ(segment.z, 10.0 * (g + k));
                EXPECT_DOUBLE_EQ(segment.diameter, diameter);
            }
        }
    }
}

// A taper cutter's edge is where its cone reaches the taper diameter: half the difference of the
// diameters over the tangent of the angle, (10 - 6) / 2 / tan 45° = 2.
TEST_F(KvSheetToolTest, ATaperToolsEdgeEndsWhereItsConeReachesTheTaperDiameter) {
    settings.csvToolAdd = 1;
    settings.columns.csvTaperAng = 8;
    settings.columns.csvTaperDiam = 9;
    ASSERT_EQ(Import({"1,OP10,6,0,,,,,45,10"}, 0), 1);
    const KvToolRecord tool = Tool("TAPER-6.0");
    EXPECT_EQ(tool.type, KvToolRecord::kTaper);
    EXPECT_DOUBLE_EQ(tool.ang, 45);
    EXPECT_NEAR(tool.edge, 2, 1e-9);
}

TEST_F(KvSheetToolTest, ToolsAndHoldersWithoutRoomAreReportedAndTheStepKeepsTheName) {
    tools = KvToolLibrary(1);
    holders = KvHolderLibrary(1, 1);
    KvToolRecord other;
    other.name = "OTHER";
    ASSERT_TRUE(tools.AppendTool(other));
    KvHolder full;
    full.name = "FULL";
    ASSERT_EQ(holders.AddHolder(full), 0);
    settings.csvToolAdd = 1;
    settings.columns.csvHolderName = kHolderNameColumn;
    ctx.Messages().Expect(
        "工具ライブラリに空きがないため、次の工具を登録できませんでした。\n[ BALL-10.0, FLAT-8.0 ]",
        vq::IdOk);
    ctx.Messages().Expect(
        "ホルダーライブラリに空きがないため、次のホルダーを登録できませんでした。\n[ HLD-A ]",
        vq::IdOk);

    ASSERT_EQ(Import({"1,OP10,10,5,,,,HLD-A,40,30,50", "2,OP20,8,0"}, 0), 1);

    EXPECT_TRUE(ctx.Messages().AllAnswered());
    EXPECT_EQ(project.Process(0).toolName, "BALL-10.0");
    EXPECT_EQ(project.Process(1).toolName, "FLAT-8.0");
    EXPECT_EQ(tools.Count(), 1);
    EXPECT_EQ(holders.HolderCount(), 1);
}

TEST_F(KvSheetToolTest, ARefusedImportLeavesTheLibrariesAsTheyWere) {
    settings.csvToolAdd = 1;
    settings.columns.csvHolderName = kHolderNameColumn;
    ctx.Messages().Expect("指示書のセル B2 の NC ファイル (\"..\\x\") が NC フォルダ [ " +
                              folder.Path() + "/ ] の外を指しています。読み込みを中止します。\n[ " +
                              folder.File("sheet.csv") + " ]",
                          vq::IdOk);
    EXPECT_EQ(Import({"1,OP10,10,5,,,,HLD-A,40,30,50", "2,..\\x,8,0"}, 0), 0);
    EXPECT_EQ(tools.Count(), 0);
    EXPECT_EQ(holders.HolderCount(), 0);
}

// A size no tool has stops the import at its cell: a diameter, radius or length below 0,
// whatever names the tool and whether the library gets it, and a diameter of 0 (written 0, left
// empty or a dash) for a tool the library is to get. Neither library changes, in memory or in
// its file, also when an earlier row had added a tool and a holder.
struct BadSize {
    const char* what;
    std::function<void(KvParam&)> configure;  // after CSV-TOOL-ADD = 1 and the name from H
    std::vector<std::string> rows;
    const char* cell;
    const char* setting;
    const char* text;  // the cell's text; nullptr: a diameter of 0 for the tool named T1
};

class KvSheetToolBadSizeTest : public KvSheetToolTest,
                               public ::testing::WithParamInterface<BadSize> {};

TEST_P(KvSheetToolBadSizeTest, StopsTheImportAtTheCellAndLeavesTheLibraries) {
    const BadSize& c = GetParam();
    KvToolRecord known;
    known.name = "T1";
    known.type = KvToolRecord::kFlat;
    known.diam = 6;
    ASSERT_TRUE(tools.AppendTool(known));
    KvHolder holder;
    holder.name = "HLD-A";
    ASSERT_EQ(holders.AddHolder(holder), 0);
    project.SaveSheetLibraries();
    const std::optional<std::string> toolFile = vq::ReadWholeFile(folder.File("Varnquil.tld"));
    const std::optional<std::string> holderFile = vq::ReadWholeFile(folder.File("Varnquil.hld"));
    ASSERT_TRUE(toolFile && holderFile);

    settings.csvToolAdd = 1;
    settings.csvToolPos = kHolderNameColumn;
    c.configure(settings);
    const std::string sheet = folder.File("sheet.csv");
    const std::string message =
        c.text ? FormatText(
                     "指示書のセル %s (%s) の工具の寸法が負の値です (\"%s\")。"
                     "読み込みを中止します。\n[ %s ]",
                     {c.cell, c.setting, c.text, sheet})
               : FormatText(
                     "指示書のセル %s (%s) の工具径が 0 のため、工具 [T1] を"
                     "工具ライブラリに登録できません。読み込みを中止します。\n[ %s ]",
                     {c.cell, c.setting, sheet});
    ctx.Messages().Expect(message, vq::IdOk);
    EXPECT_EQ(Import(c.rows, 2), 0);
    EXPECT_TRUE(ctx.Messages().AllAnswered());

    ASSERT_EQ(tools.Count(), 1);
    EXPECT_DOUBLE_EQ(Tool("T1").diam, 6);
    ASSERT_EQ(holders.HolderCount(), 1);
    KvHolder kept;
    ASSERT_TRUE(holders.FindHolder("HLD-A", kept));
    EXPECT_TRUE(kept.rows.empty());
    EXPECT_EQ(vq::ReadWholeFile(folder.File("Varnquil.tld")), toolFile);
    EXPECT_EQ(vq::ReadWholeFile(folder.File("Varnquil.hld")), holderFile);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, KvSheetToolBadSizeTest,
    ::testing::Values(
        BadSize{"NegativeDiameterOfANamedTool",
                [](KvParam&) {},
                {"1,OP10,-10,0,,,,T1"},
                "C1",
                "CSV-DIAM-POS",
                "-10"},
        BadSize{"NegativeDiameterNamingNoTool",
                [](KvParam& s) {
                    s.csvToolPos = -1;
                    s.csvToolAdd = 0;
                },
                {"1,OP10,-10,0"},
                "C1",
                "CSV-DIAM-POS",
                "-10"},
        BadSize{"NegativeRadius",
                [](KvParam&) {},
                {"1,OP10,10,-0.5,,,,T1"},
                "D1",
                "CSV-RADI-POS",
                "-0.5"},
        BadSize{"NegativeUseLengthOfAToolNotAdded",
                [](KvParam& s) { s.csvToolAdd = 0; },
                {"1,OP10,6,0,-30,,,T1"},
                "E1",
                "CSV-TOOL-USE-LEN",
                "-30"},
        BadSize{"NegativeShankDiameter",
                [](KvParam&) {},
                {"1,OP10,10,0,,3,- 1/2,T1"},
                "G1",
                "CSV-SHANK-DIAM",
                "- 1/2"},
        BadSize{"NegativeEdgeLength",
                [](KvParam& s) { s.columns.csvToolEdgeLen = 8; },
                {"1,OP10,10,0,,,,T1,-5"},
                "I1",
                "CSV-TOOL-EDGE-LEN",
                "-5"},
        BadSize{"NegativeToolLength",
                [](KvParam& s) { s.columns.csvToolOrigLen = 8; },
                {"1,OP10,10,0,,,,T1,-80"},
                "I1",
                "CSV-TOOL-ORIG-LEN",
                "-80"},
        BadSize{"NegativeDiameterAfterARowThatAddedAToolAndAHolder",
                [](KvParam& s) {
                    s.csvToolPos = -1;
                    s.columns.csvHolderName = kHolderNameColumn;
                },
                {"1,OP10,10,5,,,,HLD-A,40,30,50", "2,OP20,-8,0"},
                "C2",
                "CSV-DIAM-POS",
                "-8"},
        BadSize{"ZeroDiameterOverAKnownTool",
                [](KvParam&) {},
                {"1,OP10,0,0,,,,T1"},
                "C1",
                "CSV-DIAM-POS",
                nullptr},
        BadSize{
            "EmptyDiameter", [](KvParam&) {}, {"1,OP10,,0,,,,T1"}, "C1", "CSV-DIAM-POS", nullptr},
        BadSize{"DashForADiameter",
                [](KvParam&) {},
                {"1,OP10,－,0,,,,T1"},
                "C1",
                "CSV-DIAM-POS",
                nullptr}),
    [](const auto& info) { return std::string(info.param.what); });

// What a diameter of 0 does not stop: a tool the plain family finds keeps its library entry and
// gets no sizes from the sheet, a sheet that adds no tools only names them, and a row whose
// diameter names no tool has none. A dash reads as an empty cell in every size cell.
TEST_F(KvSheetToolTest, ADiameterOfZeroStopsNothingWhereNoToolIsMadeFromIt) {
    KvToolRecord known;
    known.name = "T1";
    known.diam = 6;
    ASSERT_TRUE(tools.AppendTool(known));
    settings.csvToolPos = kHolderNameColumn;
    settings.csvToolAdd = 1;
    ASSERT_EQ(Import({"1,OP10,-,-,-,-,-,T1"}, 0), 1);
    EXPECT_EQ(project.Process(0).toolName, "T1");
    EXPECT_DOUBLE_EQ(Tool("T1").diam, 6);

    settings.csvToolAdd = 0;
    ASSERT_EQ(Import({"1,OP10,,0,,,,T2"}, 2), 1);
    EXPECT_EQ(project.Process(0).toolName, "T2");
    EXPECT_EQ(tools.Count(), 1);

    settings.csvToolPos = -1;
    settings.csvToolAdd = 1;
    ASSERT_EQ(Import({"1,OP10,－,5", "2,OP20,8,－"}, 2), 1);
    EXPECT_EQ(project.Process(0).toolName, "");
    EXPECT_EQ(project.Process(1).toolName, "FLAT-8.0");
    EXPECT_DOUBLE_EQ(Tool("FLAT-8.0").rad, 0);
    EXPECT_TRUE(ctx.Messages().AllAnswered());
}

TEST_F(KvSheetToolTest, AMissingHeadIsReportedOnceAndAKnownOneIsTaken) {
    settings.columns.csvQuilName = "HEAD-1";
    ctx.Messages().Expect("指定されたヘッドが登録されていません [HEAD-1]", vq::IdOk);
    ASSERT_EQ(Import({"1,OP10,10,5", "2,OP20,8,0"}, 0), 1);
    EXPECT_TRUE(ctx.Messages().AllAnswered());
    EXPECT_EQ(project.Process(0).holderName, "");

    KvHolder head;
    head.name = "HEAD-1";
    ASSERT_EQ(holders.AddHolder(head), 0);
    ASSERT_EQ(Import({"1,OP10,10,5"}, 0), 1);
    EXPECT_EQ(project.Process(0).holderName, "HEAD-1");
}

struct ToolOffsetCase {
    const char* row;
    int variant;
    double offset;         // the step's tool offset
    double calcLength;     // CALC-TOOL-L, 0 when the calculation tool is not set
    double extension = 0;  // CALC-TOOL-EXT, with CALC-TOOL-HCHG 1 when not 0
};

class KvSheetToolOffsetTest : public KvSheetToolTest,
                              public ::testing::WithParamInterface<ToolOffsetCase> {};

// The tool offset column (after the holder name's column) gives hundredths of a millimetre; the
// turned work's family writes a stick-out there instead.
TEST_P(KvSheetToolOffsetTest, TheToolOffsetColumnGivesTheStepsOffset) {
    const ToolOffsetCase& c = GetParam();
    settings.columns.csvToolOffset = kHolderNameColumn + 1;
    ASSERT_EQ(Import({c.row}, c.variant), 1);
    EXPECT_DOUBLE_EQ(project.Process(0).toolOffset, c.offset);
    EXPECT_DOUBLE_EQ(project.Process(0).calc.calcToolL, c.calcLength);
    EXPECT_DOUBLE_EQ(project.Process(0).calc.calcToolExt, c.extension);
    EXPECT_EQ(project.Process(0).calc.calcToolHchg, c.extension != 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, KvSheetToolOffsetTest,
    ::testing::Values(ToolOffsetCase{"1,OP10,10,5,,,,,250", 0, 2.5, 0},
                      // "_" stands for a leading 0; a record without a tool takes it too.
                      ToolOffsetCase{"1,OP10,,,,,,,_50", 2, 0.5, 0},
                      ToolOffsetCase{"1,OP10,10,5,,,,,", 2, 0, 0},
                      ToolOffsetCase{"1,OP10,10,5,,,,,A35", 3, 0, 35},
                      // A dash alone is an empty cell, in hundredths and in stick-outs alike.
                      ToolOffsetCase{"1,OP10,10,5,,,,,-", 0, 0, 0},
                      ToolOffsetCase{"1,OP10,10,5,,,,, － ", 3, 0, 0},
                      // Fractions give their values, in hundredths and in stick-outs alike; the
                      // "/" of a fraction is told from the one between length and extension.
                      ToolOffsetCase{"1,OP10,10,5,,,,,1 1/2", 0, (1 + 1.0 / 2) / 100, 0},
                      ToolOffsetCase{"1,OP10,10,5,,,,,A12 1/2", 3, 0, 12 + 1.0 / 2},
                      ToolOffsetCase{"1,OP10,10,5,,,,,30/5", 3, 0, 30, 5},
                      ToolOffsetCase{"1,OP10,10,5,,,,,100 1/4/2.5", 3, 0, 100 + 1.0 / 4, 2.5}));

// The material sheet's G8 gives the holder tolerance, a fraction as its value; an empty G8
// leaves the step's own.
TEST_F(KvSheetToolTest, TheMaterialSheetsG8GivesTheHolderTolerance) {
    settings.csvNoPos = -1;
    settings.csvLine = 10;
    const auto record = [](const char* g8) {
        return std::vector<std::string>{",OP10", "", "", "", "", "", "", std::string(",,,,,,") + g8,
                                        "",      ""};
    };
    const double own = project.Process(0).calc.calcToolHtol;
    ASSERT_EQ(Import(record(""), 4), 1);
    EXPECT_DOUBLE_EQ(project.Process(0).calc.calcToolHtol, own);
    ASSERT_EQ(Import(record("2 1/2"), 4), 1);
    EXPECT_DOUBLE_EQ(project.Process(0).calc.calcToolHtol, 2 + 1.0 / 2);
}

struct MaterialName {
    const char* machineLine;  // A6
    const char* nc;
    const char* toolText;  // A9
    const char* name;
    const char* machine;
};

class KvSheetToolMaterialTest : public KvSheetToolTest,
                                public ::testing::WithParamInterface<MaterialName> {};

// The material sheet's step record: ten lines, the NC name in B1, the machine line in A6, the
// tool text in A9, the flute text in D10 and stock and material in I9.
TEST_P(KvSheetToolMaterialTest, NamesTheToolFromTheFixedPlacesOfTheRecord) {
    const MaterialName& c = GetParam();
    settings.csvNoPos = -1;
    settings.csvLine = 10;
    settings.csvDiamPos = -1;
    settings.csvRadiPos = -1;
    const std::vector<std::string> record = {std::string(",") + c.nc,
                                             "",
                                             "",
                                             "",
                                             "",
                                             c.machineLine,
                                             "",
                                             "",
                                             std::string(c.toolText) + ",,,,,,,,STOCK-A/SUS304",
                                             ",,,4F"};
    ASSERT_EQ(Import(record, 4), 1);
    EXPECT_EQ(project.Process(0).toolName, c.name);
    EXPECT_EQ(project.machineFile, c.machine);
    EXPECT_EQ(project.Process(0).stockName, "STOCK-A");
    EXPECT_EQ(project.Process(0).materialName, "SUS304");
}

INSTANTIATE_TEST_SUITE_P(
    Names, KvSheetToolMaterialTest,
    ::testing::Values(
        MaterialName{"LINEMU-10000H", "ABCDB10X", "EM6", "MU_B_10_EM6", "MU-10000H.mcn"},
        MaterialName{"LINEMU-500", "ABCDF12X", "EM6", "MU_F_12_EM6_4F", "default.mcn"},
        MaterialName{"LINEXX", "ABCDF16", "EM6", "F_16_EM6_4F", "default.mcn"},
        // Too short for the character picks: only the tool text is left.
        MaterialName{"MU", "OP1", "EM6", "EM6", "default.mcn"},
        MaterialName{"", "ABCDE", "EM6", "E__EM6", "default.mcn"}));

}  // namespace
