// The instruction-sheet import: per sheet variant the processes, NC paths, tool names, start
// position and names a small CP932 sheet gives; the sheets that are refused and leave the open
// project as it was; the NC file search of the sub-folder variant.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/KvSheetBookCells.h"
#include "nc/program/KvNCData.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "project/KvFolderSelD.h"
#include "tests/project/ProjectTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tooling/KvHolderLibrary.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFixed = 1000000;

// A sheet as a spreadsheet exports it: CP932 with CRLF line ends.
void WriteSheet(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    ASSERT_TRUE(vq::WriteFileAtomically(path, vq::Utf8ToCp932(text).value()));
}

const char kCellOutside[] =
    "指示書のセルが指示書のフォルダの外を指しています。読み込みを中止します。\n[ %s ]";

std::string Outside(const char* subject) {
    std::string text = kCellOutside;
    return text.replace(text.find("%s"), 2, subject);
}

// The NC cell's program outside the NC folder; "{folder}" stands for the temporary folder.
std::string NcOutside(const std::string& cell, const std::string& name, const std::string& ncFolder,
                      const std::string& sheet = "{folder}/sheet.csv") {
    return "指示書のセル " + cell + " の NC ファイル (\"" + name + "\") が NC フォルダ [ " +
           ncFolder + " ] の外を指しています。読み込みを中止します。\n[ " + sheet + " ]";
}

// Every "{folder}" of the text as the temporary folder.
std::string InFolder(std::string text, const std::string& folder) {
    for (std::size_t at = text.find("{folder}"); at != std::string::npos;
         at = text.find("{folder}", at + folder.size())) {
        text.replace(at, 8, folder);
    }
    return text;
}

class KvProjectSheetTest : public vqtest::ProjectFixture, public ::testing::Test {
protected:
    KvProjectSheetTest() {
        settings.csvNoPos = 0;
        settings.csvNcPos = 1;
        settings.csvToolPos = 2;
        settings.toolFolder = folder.Path();
        // The head the head-name sheet names is known.
        KvHolder head;
        head.name = "HEAD-X";
        holders.AddHolder(head);
    }

    KvProjectEnv SheetEnv() {
        KvProjectEnv env = Env();
        env.holders = &holders;
        return env;
    }

    int Import(const std::string& name, int variant) {
        names = {name, name, "stale"};
        return project.ImportSheet(folder.File(name + ".csv"), variant, folder.Path() + "/", names);
    }

    vqtest::TempFolder folder;
    KvHolderLibrary holders;
    KvProject project{SheetEnv()};
    KvSheetNames names;
};

struct ExpectedProcess {
    const char* file;  // below the temporary folder
    const char* tool;
};

struct VariantCase {
    const char* name;
    int variant;
    std::function<void(KvParam&)> configure;
    std::vector<std::string> sheet;
    std::vector<std::pair<int, ExpectedProcess>> processes;  // slot and what it holds
    int count;
    std::array<double, 3> start;
    const char* project;
    const char* work;
    const char* material;
    const char* machine;
};

class KvProjectSheetVariantTest : public KvProjectSheetTest,
                                  public ::testing::WithParamInterface<VariantCase> {};

TEST_P(KvProjectSheetVariantTest, BuildsTheProcessesAndNamesOfTheSheet) {
    const VariantCase& c = GetParam();
    c.configure(settings);
    fs::create_directory(folder.File("NC"));
    WriteSheet(folder.File(c.name + std::string(".csv")), c.sheet);
    ASSERT_EQ(Import(c.name, c.variant), 1);
    EXPECT_EQ(project.processCount, c.count);
    for (const auto& [slot, expected] : c.processes) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(project.Process(slot).FilePath(), folder.File(expected.file));
        EXPECT_EQ(project.Process(slot).toolName, expected.tool);
    }
    for (int slot = 0; slot < c.count; ++slot) {
        const bool listed = std::any_of(c.processes.begin(), c.processes.end(),
                                        [slot](const auto& p) { return p.first == slot; });
        if (!listed) {
            EXPECT_EQ(project.Process(slot).FilePath(), "") << slot;
        }
    }
    EXPECT_DOUBLE_EQ(project.common.toolInitX, c.start[0]);
    EXPECT_DOUBLE_EQ(project.common.toolInitY, c.start[1]);
    EXPECT_DOUBLE_EQ(project.common.toolInitZ, c.start[2]);
    EXPECT_EQ(names.project, c.project);
    EXPECT_EQ(names.work, c.work);
    EXPECT_EQ(names.material, c.material);
    EXPECT_EQ(project.machineFile, c.machine);
    EXPECT_EQ(project.importedSource, folder.File(c.name + std::string(".csv")));
    EXPECT_EQ(project.importedKind, c.variant);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, KvProjectSheetVariantTest,
    ::testing::Values(
        // The header's project name and home position (a leading T skipped, the value kept to
        // the micrometre); a step number met again ends the steps.
        VariantCase{"general",
                    0,
                    [](KvParam& s) {
                        s.csvHeader = 1;
                        s.csvProjPos = kFixed;
                        s.csvHomexPos = kFixed + 1;
                        s.csvHomeyPos = kFixed + 2;
                        s.csvHomezPos = kFixed + 3;
                        s.columns.csvNcExt = "nc";
                    },
                    {"JOB-7,T10.0004,20,50.5", "1,OP10,FLAT-10", "2,OP20,BALL-6", "2,OP30,END"},
                    {{0, {"OP10.nc", "FLAT-10"}}, {1, {"OP20.nc", "BALL-6"}}},
                    2,
                    {10.0, 20.0, 50.5},
                    "JOB-7",
                    "general",
                    "",
                    "mill.mcn"},
        // The header's home is rounded to the micrometre, not to a coarser step: 12.3456 gives
        // 12.346 and 50.0126 gives 50.013.
        VariantCase{"home",
                    0,
                    [](KvParam& s) {
                        s.csvHeader = 1;
                        s.csvHomexPos = kFixed + 1;
                        s.csvHomeyPos = kFixed + 2;
                        s.csvHomezPos = kFixed + 3;
                    },
                    {"J,12.3456,-3.0004,50.0126", "1,OP10,T1"},
                    {{0, {"OP10", "T1"}}},
                    1,
                    {12.346, -3.0, 50.013},
                    "home",
                    "home",
                    "",
                    "mill.mcn"},
        // Cells in a fraction's number format, exported as the spreadsheet shows them: a
        // fraction alone (its whole part of 0 left blank), a whole part and a fraction padded to
        // its placeholders, a negative one with its sign before the padding; a tool's diameter
        // given as a fraction names the tool by its value; a step number written with a decimal
        // point places the step by its value.
        VariantCase{"fractions",
                    0,
                    [](KvParam& s) {
                        s.csvHeader = 1;
                        s.csvHomexPos = kFixed + 1;
                        s.csvHomeyPos = kFixed + 2;
                        s.csvHomezPos = kFixed + 3;
                        s.csvToolPos = -1;
                        s.csvDiamPos = 2;
                    },
                    {"J, 1/2,100  1/4 ,- 3/8", "1,OP10,9 1/2", "3.0,OP30,8"},
                    {{0, {"OP10", "FLAT-9.5"}}, {2, {"OP30", "FLAT-8.0"}}},
                    3,
                    {1.0 / 2, 100 + 1.0 / 4, -(3.0 / 8)},
                    "fractions",
                    "fractions",
                    "",
                    "mill.mcn"},
        // A dash alone, ASCII or full-width, is an empty cell in every number cell: home X and Y
        // read as 0, a diameter as none (no tool is named from it), a radius as 0.
        VariantCase{"dashes",
                    0,
                    [](KvParam& s) {
                        s.csvHeader = 1;
                        s.csvHomexPos = kFixed + 1;
                        s.csvHomeyPos = kFixed + 2;
                        s.csvHomezPos = kFixed + 3;
                        s.csvToolPos = -1;
                        s.csvDiamPos = 2;
                        s.csvRadiPos = 3;
                    },
                    {"J,-,　－ ,100", "1,OP10,-,3", "2,OP20,8,－"},
                    {{0, {"OP10", ""}}, {1, {"OP20", "FLAT-8.0"}}},
                    2,
                    {0, 0, 100},
                    "dashes",
                    "dashes",
                    "",
                    "mill.mcn"},
        // Two-line records: an ASCII title line in front of a record is skipped, a Japanese
        // second line stays; "-" and a second record of the same NC file are skipped; step
        // numbers place the processes.
        VariantCase{"koral",
                    1,
                    [](KvParam& s) {
                        s.csvLine = 2;
                        s.csvKoral = 1;
                        s.columns.csvNcFolder = -1;
                    },
                    {"STEP,NC,TOOL", "1,OP10,E1", "漢字,,", "2,-,E2", ",,", "3,OP10,E3", ",,",
                     "Title", "4,OP40,E4", "工具,,"},
                    {{0, {"OP10", "E1"}}, {3, {"OP40", "E4"}}},
                    4,
                    {0, 0, 0},
                    "koral",
                    "koral",
                    "",
                    "mill.mcn"},
        // Project and work name from the first header cells, a head name right of home Z that
        // names the machine.
        VariantCase{"head",
                    2,
                    [](KvParam& s) {
                        s.csvHeader = 1;
                        s.csvHomezPos = kFixed + 2;
                    },
                    {"案件A,ワークB,125.5,HEAD-X", "1,OP10,T1"},
                    {{0, {"OP10", "T1"}}},
                    1,
                    {0, 0, 125.5},
                    "案件A",
                    "ワークB",
                    "",
                    "HEAD-X.mcn"},
        // The NC folder and the stock from the header; step 1 met again turns the work: a turn
        // script becomes the next process and the numbers go on from the count.
        VariantCase{"turned",
                    3,
                    [](KvParam& s) { s.csvHeader = 2; },
                    {"TITLE", "NC,,100,,80,,,,,,40,,,,35", "1,OP10,T1", "2,OP20,T2", "1,OP30,T3",
                     "2,OP40,T4"},
                    {{0, {"NC/OP10", "T1"}},
                     {1, {"NC/OP20", "T2"}},
                     {2, {"NC/Turn.scr", ""}},
                     {3, {"NC/OP30", "T3"}},
                     {4, {"NC/OP40", "T4"}}},
                    5,
                    {0, 0, 0},
                    "turned",
                    "turned",
                    "",
                    "mill.mcn"},
        // The material from header cell H2; steps numbered in file order.
        VariantCase{"material",
                    4,
                    [](KvParam& s) {
                        s.csvHeader = 2;
                        s.csvNoPos = -1;
                        s.csvToolPos = -1;
                    },
                    {"", ",,,,,,,S50C", "7,OP10", "7,OP20"},
                    {{0, {"OP10", ""}}, {1, {"OP20", ""}}},
                    2,
                    {0, 0, 0},
                    "material",
                    "material",
                    "S50C",
                    "default.mcn"},
        // The work name from its fixed cell; home from the step cells, the last step's wins.
        VariantCase{"work",
                    9,
                    [](KvParam& s) {
                        s.csvHeader = 1;
                        s.csvWorkPos = kFixed + 1;
                        s.csvHomexPos = 3;
                    },
                    {"x,ワーク名", "1,OP10,T1,5", "2,OP20,T2,-7.25"},
                    {{0, {"OP10", "T1"}}, {1, {"OP20", "T2"}}},
                    2,
                    {-7.25, 0, 0},
                    "work",
                    "ワーク名",
                    "",
                    "mill.mcn"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KvProjectSheetTest, TheTurnedWorkGetsItsStockAndViews) {
    settings.csvHeader = 2;
    fs::create_directory(folder.File("NC"));
    WriteSheet(folder.File("turned.csv"), {"", "NC,,100,,80,,,,,,40,,,,35", "1,OP10", "1,OP20"});
    ASSERT_EQ(Import("turned", 3), 1);
    EXPECT_EQ(project.alterProcess, 2);
    EXPECT_EQ(project.alter.view, 1);
    EXPECT_EQ(project.alter.zmpFile, folder.Path() + "/turned-R.zmp");
    EXPECT_EQ(project.Process(0).calc.calcToolLen, 35);
    EXPECT_EQ(project.Process(2).calc.calcToolLen, 35);
    // The stock box of the header's sizes is the work: 100 long in X (C2), 80 in Y (E2), 40 high
    // (K2) with its top at 0; the turn is about the middle of its height.
    EXPECT_TRUE(project.workPath.empty());
    const KvZmapHeader& box = work.Header();
    EXPECT_FLOAT_EQ(box.pitchX, static_cast<float>(settings.GetWorkPitch(100, 80)));
    EXPECT_NEAR(box.nx * box.pitchX, 100, box.pitchX);
    EXPECT_NEAR(box.ny * box.pitchY, 80, box.pitchY);
    EXPECT_FLOAT_EQ(box.baseZ, -40);
    EXPECT_FLOAT_EQ(box.maxZ, 0);
    EXPECT_NE(
        vq::ReadFileUpTo(folder.File("NC/Turn.scr"), 1 << 16).bytes.find("WORK TURN X 0 0 -20.0"),
        std::string::npos);
}

// The product model of the header: side A beside the project, and for the turned work side B
// turned over about Y onto the stock; each made side brings a check of the work against it
// before the turn and at the end.
TEST_F(KvProjectSheetTest, TheTurnedWorkChecksBothSidesOfItsProduct) {
    settings.csvHeader = 2;
    settings.csvIgesPos = kFixed + 1;
    fs::create_directory(folder.File("NC"));
    WriteSheet(folder.File("part.stl"), {"solid part", "endsolid part"});
    WriteSheet(folder.File("turned.csv"),
               {"TITLE,part.stl", "NC,,100,,80,,,,,,40,,,,35", "1,OP10", "2,OP20", "1,OP30"});
    ASSERT_EQ(Import("turned", 3), 1);
    const std::string base = folder.Path() + "/turned";
    EXPECT_EQ(converter.outputs, (std::vector<std::string>{base + "-A.zmp", base + "-B.zmp"}));
    ASSERT_EQ(converter.requests.size(), 2u);
    EXPECT_EQ(converter.requests[0].stlPath, folder.File("part.stl"));
    EXPECT_EQ(converter.requests[0].transformValues, 0);
    EXPECT_DOUBLE_EQ(converter.requests[0].pitch, settings.GetWorkPitch(100, 80));
    EXPECT_EQ(converter.requests[1].transformValues, 16);
    EXPECT_DOUBLE_EQ(converter.requests[1].matrix[0], -1);
    EXPECT_DOUBLE_EQ(converter.requests[1].matrix[10], -1);
    EXPECT_DOUBLE_EQ(converter.requests[1].matrix[11], -40);
    const std::vector<std::string> files{"NC/OP10",     "NC/OP20", "NC/Check0.scr",
                                         "NC/Turn.scr", "NC/OP30", "NC/Check1.scr"};
    ASSERT_EQ(project.processCount, static_cast<int>(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(project.Process(static_cast<int>(i)).FilePath(), folder.File(files[i])) << i;
    }
    EXPECT_NE(vq::ReadFileUpTo(folder.File("NC/Check1.scr"), 1 << 16).bytes.find("WORK CHECK B"),
              std::string::npos);
    EXPECT_EQ(project.alterProcess, 3);
}

// The NC folder a turned work's sheet names may lie anywhere: its programs are read there, and
// the work scripts the import writes go beside the sheet instead, so that nothing is written
// where the sheet only reads.
TEST_F(KvProjectSheetTest, ATurnedWorkReadsItsNcFolderElsewhereAndWritesItsScriptsBesideItself) {
    settings.csvHeader = 2;
    vqtest::TempFolder share;
    WriteSheet(folder.File("turned.csv"),
               {"", share.Path() + ",,100,,80,,,,,,40,,,,35", "1,OP10", "1,OP20"});
    ASSERT_EQ(Import("turned", 3), 1);
    EXPECT_EQ(project.Process(0).FilePath(), share.File("OP10"));
    EXPECT_EQ(project.Process(1).FilePath(), folder.File("Turn.scr"));
    EXPECT_TRUE(vq::FileExists(folder.File("Turn.scr")));
    EXPECT_EQ(project.Process(2).FilePath(), share.File("OP20"));
    EXPECT_TRUE(fs::is_empty(share.Path())) << "nothing is written where the programs lie";
}

// A data file named by a relative or an absolute path, in a folder above the sheet's or
// elsewhere, holds the steps; their programs lie in the sheet's NC folder as ever.
TEST_F(KvProjectSheetTest, TheStepsAreReadFromADataFileInAnyFolder) {
    fs::create_directory(folder.File("sheets"));
    vqtest::TempFolder share;
    WriteSheet(folder.File("steps.csv"), {"1,OP10,T1", "2,OP20,T2"});
    WriteSheet(share.File("steps.csv"), {"1,OP30,T3"});
    WriteSheet(folder.File("sheets/job.csv"), {"1,IGNORED,T9"});
    for (const auto& [data, first, count] :
         {std::tuple{std::string("../steps.csv"), std::string("sheets/OP10"), 2},
          std::tuple{share.File("steps.csv"), std::string("sheets/OP30"), 1}}) {
        SCOPED_TRACE(data);
        settings.columns.dataCsv = data;
        names = {"job", "job", ""};
        ASSERT_EQ(project.ImportSheet(folder.File("sheets/job.csv"), 1, folder.Path() + "/", names),
                  1);
        EXPECT_EQ(project.processCount, count);
        EXPECT_EQ(project.Process(0).FilePath(), folder.File(first));
    }
}

// The work-name family's product is an STL beside the sheet, converted beside it; a sheet
// without a product cell converts nothing.
TEST_F(KvProjectSheetTest, TheWorkNameFamilyConvertsTheStlBesideTheSheet) {
    settings.csvHeader = 1;
    settings.csvIgesPos = kFixed + 1;
    WriteSheet(folder.File("work.csv"), {"TITLE,DM_part", "1,OP10"});
    ASSERT_EQ(Import("work", 9), 1);
    EXPECT_EQ(converter.outputs, std::vector<std::string>{folder.File("DM_part.zmp")});
    ASSERT_EQ(converter.requests.size(), 1u);
    EXPECT_EQ(converter.requests[0].stlPath, folder.File("DM_part.stl"));
    EXPECT_EQ(project.processCount, 1);

    settings.csvIgesPos = -1;
    converter.outputs.clear();
    ASSERT_EQ(Import("work", 9), 1);
    EXPECT_TRUE(converter.outputs.empty());
}

TEST_F(KvProjectSheetTest, TheSubfolderVariantNamesItsFilesAfterTheFirstMinFile) {
    fs::create_directories(folder.File("RH"));
    fs::create_directories(folder.File("old"));
    WriteSheet(folder.File("RH/PART-001.MIN"), {"%"});
    WriteSheet(folder.File("sub.csv"), {"1,AB123,T1", "2,CD9,T2"});
    ctx.Dialogs().ExpectModal(KvFolderSelD::kTemplateId, [](vq::DialogDriver& ui) {
        EXPECT_TRUE(ui.IsEnabled(KvFolderSelD::kRight));
        ui.Click(vq::IdOk);
    });
    ASSERT_EQ(Import("sub", 5), 1);
    EXPECT_EQ(names.project, "PART-");
    EXPECT_EQ(project.Process(0).FilePath(), folder.File("RH/PART-123"));
    EXPECT_EQ(project.Process(1).FilePath(), folder.File("RH/PART-9"));
}

// A step may name its program in a sub-folder of the NC folder, with either separator and with
// "." and ".." that stay inside; two names of one file are one program. A name through a link
// out of the NC folder is refused.
TEST_F(KvProjectSheetTest, ProgramsInSubFoldersOfTheNcFolderAreTaken) {
    settings.csvNcUse = 1;
    settings.csvNcPath = ".\\NC";
    fs::create_directories(folder.File("NC/sub/deeper"));
    WriteSheet(folder.File("sub.csv"), {"1,sub\\drill.nc", "2,sub/deeper/../mill.nc",
                                        "3,.\\sub\\deeper\\finish.nc", "4,sub\\.\\drill.nc"});
    ASSERT_EQ(Import("sub", 0), 1);
    EXPECT_EQ(project.processCount, 3);
    EXPECT_EQ(project.Process(0).FilePath(), folder.File("NC/sub/drill.nc"));
    EXPECT_EQ(project.Process(1).FilePath(), folder.File("NC/sub/mill.nc"));
    EXPECT_EQ(project.Process(2).FilePath(), folder.File("NC/sub/deeper/finish.nc"));

    vqtest::TempFolder elsewhere;
    fs::create_directory_symlink(elsewhere.Path(), folder.File("NC/out"));
    WriteSheet(folder.File("out.csv"), {"1,sub\\drill.nc", "2,out\\x.nc"});
    ctx.Messages().Expect(
        InFolder(NcOutside("B2", "out\\x.nc", "{folder}/NC", "{folder}/out.csv"), folder.Path()),
        vq::IdOk);
    EXPECT_EQ(Import("out", 0), 0);
    EXPECT_TRUE(ctx.Messages().AllAnswered());
}

// A CSV that Sheetreader made from a book: a cell the import refuses is named as the book has
// it, by its sheet and cell and with the book in the brackets, from the list Sheetreader wrote
// beside the CSV. A list that does not fit the CSV line for line names the CSV's cell, as for a
// CSV the user gave.
TEST_F(KvProjectSheetTest, ARefusedCellOfABookIsNamedAsTheBookHasIt) {
    struct Case {
        const char* what;
        std::string home;                // the CSV's HOME line
        std::vector<std::string> steps;  // its step lines
        int diameterColumn;              // CSV-DIAM-POS
        bool listShort;                  // the list lacks the CSV's last line
        std::string message;             // "{folder}" for the temporary folder
    };
    const std::string bookNoNumber =
        "指示書のシート 指示書 のセル C2 は数値ではありません (\"abc\")。読み込みを中止します。"
        "\n[ {folder}/book.xlsx ]";
    const Case cases[] = {
        {"a home cell", "HOME,0,abc,100", {"1,OP10,T1", "2,OP20,T2"}, -1, false, bookNoNumber},
        {"a program outside the NC folder on a sheet whose name holds a comma",
         "HOME,0,0,100",
         {"1,OP10,T1", "2,..\\x.nc,T2"},
         -1,
         false,
         "指示書のシート 指示書, 2 のセル B5 の NC ファイル (\"..\\x.nc\") が NC フォルダ [ "
         "{folder}/ ] の外を指しています。読み込みを中止します。\n[ {folder}/book.xlsx ]"},
        {"a negative diameter of a tool joined from two cells",
         "HOME,0,0,100",
         {"1,OP10,-10", "2,OP20,T2"},
         2,
         false,
         "指示書のシート 指示書 のセル C4+D4 (CSV-DIAM-POS) の工具の寸法が負の値です (\"-10\")。"
         "読み込みを中止します。\n[ {folder}/book.xlsx ]"},
        {"a list that does not fit the CSV",
         "HOME,0,abc,100",
         {"1,OP10,T1", "2,OP20,T2"},
         -1,
         true,
         "指示書のセル C3 は数値ではありません (\"abc\")。読み込みを中止します。\n[ "
         "{folder}/sheet.csv ]"},
    };
    settings.csvHeader = 3;
    settings.csvHomexPos = kFixed + 2001;
    settings.csvHomeyPos = kFixed + 2002;
    settings.csvHomezPos = kFixed + 2003;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.csvDiamPos = c.diameterColumn;
        settings.csvToolPos = c.diameterColumn >= 0 ? -1 : 2;
        std::vector<std::string> sheet = {"PROJECT,SAMPLE", "WORK,", c.home};
        sheet.insert(sheet.end(), c.steps.begin(), c.steps.end());
        WriteSheet(folder.File("sheet.csv"), sheet);
        std::vector<std::string> list = {"2,,B1,指示書", "2,,D1,指示書", "4,,B2,C2,D2,指示書",
                                         "3,A4,B4,C4+D4,指示書", "3,A5,B5,C5+D5,指示書, 2"};
        if (c.listShort) list.pop_back();
        WriteSheet(folder.File("sheet.csv.cells"), list);
        KvSheetBookCells book;
        ASSERT_TRUE(book.Read(folder.File("book.xlsx"), folder.File("sheet.csv")));

        ctx.Messages().Expect(InFolder(c.message, folder.Path()), vq::IdOk);
        names = {"sheet", "sheet", ""};
        EXPECT_EQ(
            project.ImportSheet(folder.File("sheet.csv"), 0, folder.Path() + "/", names, &book), 0);
        EXPECT_TRUE(ctx.Messages().AllAnswered());
    }
}

struct FindCase {
    const char* name;
    std::vector<std::string> files;
    std::optional<std::string> found;
};

TEST(KvProjectFindNC, TakesTheFirstMinFileWithoutItsNumber) {
    const FindCase cases[] = {
        {"upper case", {"a.txt", "PART-001.MIN"}, "PART-"},
        {"lower case", {"job-12.min"}, "job"},
        {"too short to cut", {"A-1.MIN"}, std::nullopt},
        {"none", {"PART-001.NC", "MIN"}, std::nullopt},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        vqtest::TempFolder folder;
        for (const std::string& file : c.files) WriteSheet(folder.File(file), {});
        EXPECT_EQ(KvProject::FindNCInFolder(folder.Path()), c.found);
    }
}

// A folder crowded past the entries looked at gives nothing rather than some other file.
TEST(KvProjectFindNC, AThousandOtherEntriesGiveNothing) {
    vqtest::TempFolder folder;
    for (int i = 0; i < 1000; ++i) std::ofstream(folder.File("F" + std::to_string(i) + ".nc"));
    EXPECT_EQ(KvProject::FindNCInFolder(folder.Path()), std::nullopt);
}

TEST(KvProjectFindNC, ListsTheSubfoldersUpToTheMaximum) {
    vqtest::TempFolder folder;
    for (const char* name : {"A", "B", "C"}) fs::create_directory(folder.File(name));
    WriteSheet(folder.File("file.csv"), {});
    std::vector<std::string> names = KvProject::ListSubfolders(folder.Path(), 16);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(KvProject::ListSubfolders(folder.Path(), 2).size(), 2u);
}

// Sheets that are refused or cancelled: the open project stays as it was, to the byte of its
// file.
struct RefusedSheet {
    const char* name;
    std::function<void(KvParam&)> configure;
    std::vector<std::string> sheet;
    int variant;
    const char* message;  // "{folder}" stands for the temporary folder; "" for none
    bool folderChoiceCancelled = false;
};

class KvProjectSheetRefusedTest : public KvProjectSheetTest,
                                  public ::testing::WithParamInterface<RefusedSheet> {};

std::vector<std::string> NumberedSteps(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back(",OP" + std::to_string(i));
    return lines;
}

TEST_P(KvProjectSheetRefusedTest, TheOpenProjectStaysAsItWas) {
    const RefusedSheet& c = GetParam();
    project.machineFile = "open.mcn";
    project.common.toolInitZ = 77;
    project.Process(0).SetFileName(folder.File("kept.nc"));
    project.Process(0).toolName = "KEPT";
    project.processCount = 1;
    ASSERT_EQ(project.WriteFile(folder.File("before.prj")), 1);

    c.configure(settings);
    fs::create_directory(folder.File("RH"));
    WriteSheet(folder.File("sheet.csv"), c.sheet);
    const std::string message = InFolder(c.message, folder.Path());
    if (!message.empty()) ctx.Messages().Expect(message, vq::IdOk);
    if (c.folderChoiceCancelled) {
        ctx.Dialogs().ExpectModal(KvFolderSelD::kTemplateId,
                                  [](vq::DialogDriver& ui) { ui.Click(vq::IdCancel); });
    }
    EXPECT_EQ(Import("sheet", c.variant), 0);
    EXPECT_TRUE(ctx.Messages().AllAnswered());

    ASSERT_EQ(project.WriteFile(folder.File("after.prj")), 1);
    const auto before = vq::ReadFileUpTo(folder.File("before.prj"), 1 << 20).bytes;
    std::string after = vq::ReadFileUpTo(folder.File("after.prj"), 1 << 20).bytes;
    EXPECT_EQ(after, before);
    EXPECT_EQ(names.project, "sheet");
}

const std::string kOutsideUp = NcOutside("B2", "..\\..\\x", "{folder}/");
const std::string kOutsideAbsolute = NcOutside("B2", "/tmp/x.nc", "{folder}/");
const std::string kOutsideDrive = NcOutside("B2", "C:\\NC\\x.nc", "{folder}/");
// In the sheet's folder, but above the NC folder the settings name.
const std::string kOutsideNcFolder = NcOutside("B1", "..\\drill.nc", "{folder}/RH");

const char kNoNumber[] =
    "指示書のセル %s は数値ではありません (\"%s\")。読み込みを中止します。\n[ {folder}/sheet.csv ]";

std::string NoNumber(const char* cell, const char* text) {
    std::string message = kNoNumber;
    message.replace(message.find("%s"), 2, cell);
    return message.replace(message.find("%s"), 2, text);
}

// A number cell whose text is no number, or one its first characters would misread.
const std::string kHomeNoNumber = NoNumber("C1", "100 1/4 mm");
const std::string kStockNoNumber = NoNumber("E2", "80x");
const std::string kDiameterNoNumber = NoNumber("D3", "φ8");
const std::string kHolderNoNumber = NoNumber("F2", "1/0");
const std::string kStepNumberNoNumber = NoNumber("A3", "2 1/2");
const std::string kOffsetNoNumber = NoNumber("D1", "1 1/2 mm");
const std::string kStickOutNoNumber = NoNumber("D2", "A12.5mm");
const std::string kStickOutInDoubt = NoNumber("D1", "1/2/3");
const std::string kCalcToolLenNoNumber = NoNumber("O2", "1x");
const std::string kHolderTolNoNumber = NoNumber("G8", "5mm");
const std::string kDashesNoNumber = NoNumber("D1", "--");
const std::string kOutsideProduct = Outside("/tmp/part");

INSTANTIATE_TEST_SUITE_P(
    Refused, KvProjectSheetRefusedTest,
    ::testing::Values(
        RefusedSheet{"NoNcColumn",
                     [](KvParam& s) { s.csvNcPos = -1; },
                     {"1,OP10"},
                     0,
                     "NC指定列が間違っています。（環境設定ダイアログ）"},
        RefusedSheet{"MissingDataCsv",
                     [](KvParam& s) { s.columns.dataCsv = "steps.csv"; },
                     {"1,OP10"},
                     0,
                     "指示書ファイルが読み込めません。\n[ {folder}/steps.csv ]"},
        RefusedSheet{"StepNumber301",
                     [](KvParam&) {},
                     {"1,OP10", "301,OP11"},
                     0,
                     "工程番号 301 は使用できません。工程は 1 から 300 までです。"},
        RefusedSheet{"Steps301InFileOrder", [](KvParam& s) { s.csvNoPos = -1; }, NumberedSteps(301),
                     0, "工程番号 301 は使用できません。工程は 1 から 300 までです。"},
        RefusedSheet{
            "NcNameClimbsOut", [](KvParam&) {}, {"1,OP10", "2,..\\..\\x"}, 0, kOutsideUp.c_str()},
        RefusedSheet{"NcNameAbsolute",
                     [](KvParam&) {},
                     {"1,OP10", "2,/tmp/x.nc"},
                     0,
                     kOutsideAbsolute.c_str()},
        RefusedSheet{"NcNameWithDrive",
                     [](KvParam&) {},
                     {"1,OP10", "2,C:\\NC\\x.nc"},
                     0,
                     kOutsideDrive.c_str()},
        RefusedSheet{"NcNameAboveTheNcFolder",
                     [](KvParam& s) {
                         s.csvNcUse = 1;
                         s.csvNcPath = ".\\RH";
                     },
                     {"1,..\\drill.nc"},
                     0,
                     kOutsideNcFolder.c_str()},
        RefusedSheet{"HomeCellNoNumber",
                     [](KvParam& s) {
                         s.csvHeader = 1;
                         s.csvHomeyPos = kFixed + 2;
                     },
                     {"HOME,0,100 1/4 mm,100", "1,OP10"},
                     0,
                     kHomeNoNumber.c_str()},
        RefusedSheet{"StockCellNoNumber",
                     [](KvParam& s) { s.csvHeader = 2; },
                     {"TITLE", "NC,,100,,80x,,,,,,40", "1,OP10"},
                     3,
                     kStockNoNumber.c_str()},
        RefusedSheet{"DiameterCellNoNumber",
                     [](KvParam& s) { s.csvDiamPos = 3; },
                     {"1,OP10,,10", "2,OP20,,8", "3,OP30,,φ8"},
                     0,
                     kDiameterNoNumber.c_str()},
        // Only a dash alone is a sheet's "none".
        RefusedSheet{"DashesNoNumber",
                     [](KvParam& s) { s.csvRadiPos = 3; },
                     {"1,OP10,,--"},
                     0,
                     kDashesNoNumber.c_str()},
        RefusedSheet{"HolderCellNoNumber",
                     [](KvParam& s) {
                         s.columns.csvHolderName = 3;
                         s.columns.csvHolderCount = 1;
                     },
                     {"1,OP10,T1", "2,OP20,T2,H1,20,1/0,30"},
                     0,
                     kHolderNoNumber.c_str()},
        // A step number, the tool offset's hundredths, the turned work's stick-out (after its
        // "A"; or a length and extension a fraction's "/" leaves in doubt), its CALC-TOOL-LEN
        // cell and the material sheet's holder tolerance: each read whole, never as the number
        // its text begins with.
        RefusedSheet{"StepNumberNoNumber",
                     [](KvParam&) {},
                     {"TITLE", "1,OP10", "2 1/2,OP20"},
                     0,
                     kStepNumberNoNumber.c_str()},
        RefusedSheet{"ToolOffsetNoNumber",
                     [](KvParam& s) { s.columns.csvToolOffset = 3; },
                     {"1,OP10,T1,1 1/2 mm"},
                     0,
                     kOffsetNoNumber.c_str()},
        RefusedSheet{"StickOutNoNumber",
                     [](KvParam& s) { s.columns.csvToolOffset = 3; },
                     {"1,OP10,T1,A12", "2,OP20,T2,A12.5mm"},
                     3,
                     kStickOutNoNumber.c_str()},
        RefusedSheet{"StickOutInDoubt",
                     [](KvParam& s) { s.columns.csvToolOffset = 3; },
                     {"1,OP10,T1,1/2/3"},
                     3,
                     kStickOutInDoubt.c_str()},
        RefusedSheet{"CalcToolLenNoNumber",
                     [](KvParam& s) { s.csvHeader = 2; },
                     {"TITLE", "NC,,,,,,,,,,,,,,1x", "1,OP10"},
                     3,
                     kCalcToolLenNoNumber.c_str()},
        RefusedSheet{"HolderToleranceNoNumber",
                     [](KvParam& s) {
                         s.csvNoPos = -1;
                         s.csvLine = 10;
                     },
                     {",OP10", "", "", "", "", "", "", ",,,,,,5mm", "", ""},
                     4,
                     kHolderTolNoNumber.c_str()},
        RefusedSheet{"ProductStlWithFolder",
                     [](KvParam& s) {
                         s.csvHeader = 1;
                         s.csvIgesPos = kFixed + 1;
                     },
                     {"TITLE,/tmp/part", "1,OP10"},
                     9,
                     kOutsideProduct.c_str()},
        RefusedSheet{"SubfolderChoiceCancelled", [](KvParam&) {}, {"1,OP10"}, 5, "", true},
        RefusedSheet{"NoSubfolder",
                     [](KvParam& s) {
                         s.csvNcUse = 1;
                         s.csvNcPath = ".\\RH";
                     },
                     {"1,OP10"},
                     5,
                     "サブフォルダが見つかりません"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
