// What a user reaches through a project run in batch mode, run by the real program on small
// projects the tests write, with every service the program's own: work scripts, runs without a
// work on the material tables, sub-program mode, errors reported once, arcs whose load report
// shows the feed written and the models of STL blocks stamped into the work. (RUZ grids reach the
// program through the open-file dispatch of its window: VarnquilOpenFileTest, KvGLMenuTest.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "foundation/KvBase.h"
#include "geometry/KvZmap2.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "shell/app/KvAgreement.h"
#include "tests/support/BatchProject.h"
#include "tests/support/BatchRun.h"
#include "tests/support/StlBoxFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestContext.h"

namespace {

using vqtest::BatchProject;
using vqtest::BatchRun;

const char* const kFinished = "計算を終了しました。";
const char* const kFinishedWithErrors = "計算を終了しました。 (エラーあり)";

// A slot along X at the height of y, 2 mm into the work's top.
std::vector<std::string> Slot(int y) {
    const std::string at = "Y" + std::to_string(y) + ".";
    return {"G90 G00 X20. " + at + " Z30. S8000", "G01 Z8. F400", "X80. F800", "G00 Z30.", "M30"};
}

// The optimisation switched on with feed limits the tool can take.
const std::vector<std::string> kOptimise = {"OPT-CALC-MODE = 1", "OPT-FEED-MODE = 1",
                                            "OPT-FEED-MAX = 3000", "OPT-FEED-MIN = 100"};

std::string ReadText(const std::string& path) {
    return vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(path).value_or(""));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The report's error lines, without the blanks before them.
std::vector<std::string> ErrorLines(const std::string& report) {
    std::vector<std::string> errors;
    for (const std::string& line : Lines(report)) {
        const std::size_t at = line.find("ERROR");
        if (at != std::string::npos) errors.push_back(line.substr(at));
    }
    return errors;
}

float HeightAt(const std::string& path, double x, double y) {
    KvZmap2 map;
    if (map.Load(path) != 1) return -1;
    const KvZmapHeader& h = map.Header();
    const int ix = static_cast<int>((x - h.originX) / h.pitchX + 0.5);
    const int iy = static_cast<int>((y - h.originY) / h.pitchY + 0.5);
    return map.Heights()[static_cast<std::size_t>(map.Index(ix, iy))];
}

class BatchCapabilities : public testing::Test {
protected:
    BatchCapabilities() {
        // The program reads its settings and the material conversion table from its own folder.
        std::filesystem::copy_file(VARNQUIL_MAIN_PROGRAM, program_);
        AcceptAgreement();
    }

    // Settings lines besides the report's: plain text, never limited.
    BatchRun Run(const std::vector<std::string>& settings = {}) {
        std::vector<std::string> lines{
            "#", "# Parameter File", "#", "PROJECT-FOLDER = 0", "HTML-ERROR = 0", "ERROR-ADD = 0"};
        lines.insert(lines.end(), settings.begin(), settings.end());
        BatchProject::WriteLines(folder_.File("Varnquil.ini"), lines);
        return vqtest::RunWithoutDisplay({program_, job_.ProjectPath()},
                                         folder_.File("stderr.txt"));
    }
    void Write() { job_.Write(folder_.File("job")); }
    std::string Report() const { return ReadText(job_.ReportPath()); }

    vqtest::TestContext context_;
    vqtest::TempFolder folder_;
    vqtest::ScopedEnv registry_{"VARNQUIL_REGISTRY_DIR", folder_.File("registry")};
    std::string program_ = folder_.File("Varnquil");
    BatchProject job_;
};

TEST_F(BatchCapabilities, WorkScriptLoadsAnotherWorkBetweenSteps) {
    job_.processes = {{"first.nc", "D10-FLAT", Slot(20), {}},
                      {"fresh.scr", "", {"# the stock again", "WORK LOAD fresh"}, {}},
                      {"second.nc", "D10-FLAT", Slot(40), {}}};
    Write();
    BatchProject::WriteBox(job_.File("fresh.zmp"), BatchProject::kTop);
    const BatchRun run = Run();
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(Report().find(kFinished), std::string::npos) << Report();
    EXPECT_EQ(ErrorLines(Report()), std::vector<std::string>{}) << Report();

    const std::string first = MakeNumberedPath(job_.WorkPath(), 1);
    const std::string last = MakeNumberedPath(job_.WorkPath(), 3);
    EXPECT_FLOAT_EQ(HeightAt(first, 50, 20), 8);
    EXPECT_FLOAT_EQ(HeightAt(last, 50, 20), 10) << "the script put the stock back";
    EXPECT_FLOAT_EQ(HeightAt(last, 50, 40), 8);
}

// An added work joins the cut work cell by cell, the higher of the two staying: the slot's floor
// (8) rises to the added block's top (9), the uncut top (10) stays.
TEST_F(BatchCapabilities, WorkScriptAddsAWorkToTheCutWork) {
    job_.processes = {{"slot.nc", "D10-FLAT", Slot(20), {}},
                      {"add.scr", "", {"WORK ADD raised"}, {}}};
    Write();
    BatchProject::WriteBox(job_.File("raised.zmp"), BatchProject::kTop - 1);
    const BatchRun run = Run();
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(ErrorLines(Report()), std::vector<std::string>{}) << Report();
    const std::string added = MakeNumberedPath(job_.WorkPath(), 2);
    EXPECT_FLOAT_EQ(HeightAt(added, 50, 20), 9);
    EXPECT_FLOAT_EQ(HeightAt(added, 50, 40), 10);
}

TEST_F(BatchCapabilities, WorkScriptComparesTheWorkWithTheProduct) {
    job_.processes = {{"slot.nc", "D10-FLAT", Slot(20), {}},
                      {"check.scr", "", {"WORK CHECK A"}, {}}};
    Write();
    // The product: the block 2 mm lower, which the slot reaches.
    BatchProject::WriteBox(job_.File("work-A.zmp"), BatchProject::kTop - 2);
    ASSERT_EQ(Run().exitCode, 0);
    KvZmap2 checked;
    ASSERT_EQ(checked.Load(MakeNumberedPath(job_.WorkPath(), 2)), 1);
    EXPECT_EQ(checked.Header().mapKind, 2) << "saved as a comparison map";
    const auto code = [&](double x, double y) {
        const KvZmapHeader& h = checked.Header();
        return checked.Codes()[static_cast<std::size_t>(
            checked.Index(static_cast<int>((x - h.originX) / h.pitchX + 0.5),
                          static_cast<int>((y - h.originY) / h.pitchY + 0.5)))];
    };
    EXPECT_EQ(code(50, 40), 1) << "never cut, 2 mm above the product: the top band";
    EXPECT_EQ(code(50, 20), 3) << "cut down to the product: within the tolerance";
}

TEST_F(BatchCapabilities, WorkScriptLinesThatCannotRunAreErrorsOfTheirStep) {
    job_.processes = {{"slot.nc", "D10-FLAT", Slot(20), {}},
                      {"bad.scr", "", {"WORK LOAD missing", "WORK MIRROR up"}, {}}};
    Write();
    const BatchRun run = Run();
    ASSERT_EQ(run.exitCode, 0) << "errors in a step are results of the run";
    const std::string report = Report();
    EXPECT_NE(report.find("ERROR : ワークファイルが読み込めません。 [NO:2 " +
                          job_.File("missing.zmp") + "]"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("ERROR : ワークスクリプトの行が正しくありません。 [NO:2 WORK MIRROR up]"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(kFinishedWithErrors), std::string::npos) << report;
}

// A work that cannot be added is an error of the script's step, named with its file, and the
// work goes on as it was: one of another pitch, and one so far away that the work taking both
// would pass the 2^28 cells a grid may have (2 x 10^8 columns of 0.5 mm, by 120 rows).
TEST_F(BatchCapabilities, WorkScriptAddThatCannotBeDoneIsAnErrorOfItsStep) {
    struct AddCase {
        const char* name;
        float pitch;
        float offsetX;
        const char* error;
    };
    for (const AddCase c :
         {AddCase{"other pitch", 1.0f, 0, "ピッチが異なるワークファイルは追加できません。"},
          AddCase{"too far", BatchProject::kPitch, 1.0e8f,
                  "合成したワークが大きすぎるため、ワークファイルを追加できません。"}}) {
        SCOPED_TRACE(c.name);
        job_.processes = {{"slot.nc", "D10-FLAT", Slot(20), {}},
                          {"add.scr", "", {"WORK ADD raised"}, {}}};
        Write();
        KvZmap2 raised;
        ASSERT_EQ(raised.CreateBox(1, 100, 60, BatchProject::kTop - 1, c.pitch, c.offsetX, 0, 0, 0),
                  1);
        ASSERT_EQ(raised.Save(job_.File("raised.zmp")), 1);
        const BatchRun run = Run();
        ASSERT_EQ(run.exitCode, 0) << "errors in a step are results of the run";
        const std::string report = Report();
        EXPECT_EQ(ErrorLines(report),
                  std::vector<std::string>{"ERROR : " + std::string(c.error) + " [NO:2 " +
                                           job_.File("raised.zmp") + "]"})
            << report;
        EXPECT_NE(report.find(kFinishedWithErrors), std::string::npos) << report;
        // The slot's floor stays at 8 and the work keeps its size.
        const std::string after = MakeNumberedPath(job_.WorkPath(), 2);
        EXPECT_FLOAT_EQ(HeightAt(after, 50, 20), 8);
        KvZmap2 work;
        ASSERT_EQ(work.Load(after), 1);
        EXPECT_EQ(work.Header().nx, 200);
        EXPECT_EQ(work.Header().ny, 120);
    }
}

// CSV type 4 runs without a work: the feeds are scaled by the material's base factor, taken
// from the material file of the tool folder through the conversion table of the system folder.
TEST_F(BatchCapabilities, RunWithoutWorkTakesTheMaterialThroughBothTables) {
    job_.withWork = false;
    job_.material = "SHEET-S50C";
    job_.processes = {{"slot.nc", "D10-FLAT", Slot(20), kOptimise}};
    Write();
    BatchProject::WriteLines(
        vq::AppendPath(job_.ToolFolder(), "Varnquil.mtr"),
        {"SEGMENT MATERIAL", "NUM-MATERAL = 1", "NAME = S50C", "FEED0 = 1.500000",
         "FEED1 = 1.000000", "FEED2 = 1.000000", "FEED3 = 1.000000", "FEED4 = 1.000000",
         "SPIN = 1.000000", "SEGMENT END"});
    const std::vector<std::string> settings{"CSV-TYPE = 4", "TOOL-FOLDER = " + job_.ToolFolder()};

    BatchProject::WriteLines(folder_.File("Varnquil.mtb"), {"# sheet names", "OTHER=SKD11"});
    const BatchRun unknown = Run(settings);
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.errors.find("材質 [SHEET-S50C] が変換テーブルにありません。"),
              std::string::npos)
        << unknown.errors;
    EXPECT_NE(unknown.errors.find("材質名が登録されていません。"), std::string::npos);

    BatchProject::WriteLines(folder_.File("Varnquil.mtb"), {"SHEET-S50C=S50C"});
    const BatchRun run = Run(settings);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string optimized = ReadText(job_.Optimized("slot.nc"));
    EXPECT_NE(optimized.find("F600"), std::string::npos) << optimized;
    EXPECT_NE(optimized.find("F1200"), std::string::npos) << optimized;
}

// A main program calling its sub-program, in either mode, run twice over: the same outcome,
// and no error where none is (the first program starts from its start position).
TEST_F(BatchCapabilities, SubProgramModeRunsTwiceLikeTheContinuousMode) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        job_.subProgramMode = mode;
        job_.processes = {{"main.nc",
                           "D10-FLAT",
                           {"O0001", "G90 G00 X20. Y20. Z30. S8000", "G01 Z8. F400", "X50. F800",
                            "M98 P1000", "G00 Z30.", "M30"},
                           kOptimise},
                          {"sub.nc",
                           "D10-FLAT",
                           {"O1000", "G90 G01 X50. Y40. Z8. F800", "X20.", "G00 Z30.", "M99"},
                           kOptimise}};
        Write();
        for (int run = 0; run < 2; ++run) {
            ASSERT_EQ(Run().exitCode, 0);
            const std::string report = Report();
            EXPECT_NE(report.find(kFinished), std::string::npos) << report;
            EXPECT_EQ(report.find(kFinishedWithErrors), std::string::npos) << report;
            EXPECT_EQ(ErrorLines(report), std::vector<std::string>{});
        }
        EXPECT_TRUE(vq::FileExists(job_.Optimized("main.nc")));
    }
}

// Four rapid passes through the stock: four error lines, four moves in the error NC, and no
// "n of m shown" line under a limit of five.
TEST_F(BatchCapabilities, EveryErrorIsReportedOnce) {
    job_.processes = {
        {"rapid.nc",
         "D10-FLAT",
         {"G90 G00 X-10. Y10. Z30. S8000", "Z5.", "X110.", "Y20.", "X-10.", "Y30.", "X110.", "Y40.",
          "X-10.", "G00 Z30.", "X50. Y50.", "G01 Z8. F400", "X60. F800", "G00 Z30.", "M30"},
         kOptimise}};
    Write();
    ASSERT_EQ(Run({"ERROR-MAX = 5", "ERROR-OUT = 1", "ERROR-TYPE = 0"}).exitCode, 0);
    const std::string report = Report();
    const std::vector<std::string> errors = ErrorLines(report);
    ASSERT_EQ(errors.size(), 4u) << report;
    for (const int line : {3, 5, 7, 9}) {
        EXPECT_NE(report.find("ERROR " + std::to_string(line) + " 行目"), std::string::npos)
            << line << "\n"
            << report;
    }
    const std::string trace = ReadText(job_.NcPath("rapid-ERR.nc"));
    EXPECT_EQ(std::count(trace.begin(), trace.end(), 'F'), 4) << trace;
}

// An arc partly in the air is written at the smallest feed of its pieces: the load report shows
// that feed for every piece of it.
TEST_F(BatchCapabilities, ArcPiecesCarryTheFeedTheArcIsWrittenWith) {
    job_.processes = {{"arc.nc",
                       "D10-FLAT",
                       {"G90 G00 X30. Y55. Z30. S8000", "G01 Z8. F400",
                        "G02 X70. Y55. I20. J0. F800", "G00 Z30.", "M30"},
                       kOptimise}};
    Write();
    ASSERT_EQ(Run().exitCode, 0);
    std::map<int, std::set<int>> feeds;  // line number -> optimised feeds of its pieces
    int line = 0;
    for (const std::string& row : Lines(ReadText(job_.Optimized("arc.nc", ".csv")))) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (int k = 0; k < 7; ++k) {
            const std::size_t comma = row.find(',', start);
            cells.push_back(row.substr(start, comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        if (cells.size() < 7 || cells[0].empty() || !std::isdigit(cells[0][0])) continue;
        if (!cells[6].empty()) line = std::stoi(cells[6]);
        feeds[line].insert(std::stoi(cells[5]));
    }
    ASSERT_GT(feeds[3].size(), 0u) << "the arc's pieces are in the report";
    EXPECT_EQ(feeds[3].size(), 1u) << "one feed for the whole arc";
    std::smatch written;
    const std::string optimized = ReadText(job_.Optimized("arc.nc"));
    ASSERT_TRUE(std::regex_search(optimized, written, std::regex("G02[^\\n]*F(\\d+)")))
        << optimized;
    EXPECT_EQ(std::stoi(written[1]), *feeds[3].begin()) << optimized;
}

// The model of an STL block is stamped into a map beside the project, which becomes the work the
// run cuts.
TEST_F(BatchCapabilities, StlBlockModelBecomesTheWorkTheRunCuts) {
    job_.processes = {{"slot.nc", "D10-FLAT", Slot(20), {}}};
    job_.extraLines = {"SEGMENT STL", "STL-FILE = .\\model.stl", "STL-PITCH = 0.5", "SEGMENT END"};
    job_.withWork = false;
    Write();
    ASSERT_TRUE(vqtest::WriteBinaryStlBox(job_.File("model.stl"), {0, 0, 0},
                                          {100, 40, BatchProject::kTop}));
    const BatchRun run = Run({"ZMP-FOLDER = " + job_.folder});
    ASSERT_EQ(run.exitCode, 0) << run.errors << Report();
    EXPECT_EQ(ErrorLines(Report()), std::vector<std::string>{}) << Report();

    KvZmap2 model;
    ASSERT_EQ(model.Load(job_.File("model.zmp")), 1);
    EXPECT_FLOAT_EQ(model.Header().pitchX, 0.5f);
    EXPECT_FLOAT_EQ(model.Header().originX, 0.0f);
    EXPECT_FLOAT_EQ(model.Header().baseZ, 0.0f);
    EXPECT_FLOAT_EQ(HeightAt(job_.File("model.zmp"), 50, 20), BatchProject::kTop);
    EXPECT_FLOAT_EQ(HeightAt(MakeNumberedPath(job_.File("model.zmp"), 1), 50, 20), 8);
}

TEST_F(BatchCapabilities, StlBlockWithoutTrianglesEndsTheRunWithOne) {
    job_.processes = {{"slot.nc", "D10-FLAT", Slot(20), {}}};
    job_.extraLines = {"SEGMENT STL", "STL-FILE = .\\model.stl", "STL-PITCH = 0.5", "SEGMENT END"};
    Write();
    ASSERT_TRUE(vq::WriteFileAtomically(job_.File("model.stl"), "solid m\nendsolid m\n"));
    const BatchRun run = Run({"ZMP-FOLDER = " + job_.folder});
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(Report().find("STL ファイルではありません。"), std::string::npos)
        << Report() << run.errors;
    EXPECT_FALSE(vq::FileExists(job_.File("model.zmp")));
    EXPECT_FALSE(vq::FileExists(job_.Optimized("slot.nc")));
}

}  // namespace
