// The summary that scripts/run prints, as the real VarnquilSummary prints it after a run of the
// real program: steps numbered with a gap, a turned work's sheet, and a step whose work could
// not be saved. The programs face the whole block flat, so the test knows each step's volume
// from the block's size and the faces' heights; the moves are the program lines that name an
// axis, every one of which moves the tool.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "foundation/KvBase.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "tests/shell/BatchRunFolder.h"
#include "tests/support/BatchProject.h"
#include "tests/support/BatchRun.h"
#include "tests/support/StlBoxFiles.h"

namespace {

namespace fs = std::filesystem;
using vqtest::BatchProject;

// A D10 flat faces the block (Y 0 to 60) down to Z floor: passes along X from x0 to x1, past
// both ends of the block, `step` mm apart, the last at or past Y 55 so that the tool covers Y 60.
std::vector<std::string> FacingProgram(double floor, int step, int x0 = -10, int x1 = 110) {
    char plunge[64];
    std::snprintf(plunge, sizeof plunge, "G01 Z%.1f F400", floor);
    std::vector<std::string> lines{"%", "O0001",
                                   "G90 G00 X" + std::to_string(x0) + ". Y0. Z30. S8000", plunge,
                                   "X" + std::to_string(x1) + ". F800"};
    bool atEnd = true;
    for (int y = step; y - step < 55; y += step) {
        lines.push_back("Y" + std::to_string(y) + ".");
        lines.push_back("X" + std::to_string(atEnd ? x0 : x1) + ".");
        atEnd = !atEnd;
    }
    lines.insert(lines.end(), {"G00 Z30.", "M30", "%"});
    return lines;
}

int MovesOf(const std::vector<std::string>& lines) {
    int moves = 0;
    for (const std::string& line : lines) {
        if (line.find_first_of("XYZ") != std::string::npos) ++moves;
    }
    return moves;
}

std::string VolumeText(double volume) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", volume);
    return text;
}

// One row of the summary's table, by its columns.
struct SummaryRow {
    std::string program, tool, moves, removed, after;
};

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The table's rows by the step numbers they show; "all" for the totals.
std::map<std::string, SummaryRow> SummaryRows(const std::string& text) {
    // "%4s  %-18s %-10s %7s %13s %10s %10s %7s"
    const auto column = [](const std::string& line, std::size_t at, std::size_t width) {
        return at < line.size() ? Trimmed(line.substr(at, width)) : std::string();
    };
    std::map<std::string, SummaryRow> rows;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::string step = column(line, 0, 4);
        const bool numbered =
            !step.empty() && step.find_first_not_of("0123456789") == std::string::npos;
        if (line.size() < 80 || line.compare(4, 2, "  ") != 0 || !(numbered || step == "all")) {
            continue;
        }
        rows[step] = {column(line, 6, 18), column(line, 25, 10), column(line, 36, 7),
                      column(line, 44, 13), column(line, 69, 10)};
    }
    return rows;
}

class RunSummaryBatch : public testing::Test {
protected:
    vqtest::BatchRun Run(const std::string& file) {
        return vqtest::RunWithoutDisplay({VARNQUIL_MAIN_PROGRAM, file}, folder_.File("stderr.txt"));
    }
    // The summary as scripts/run prints it; a failed summary fails the test.
    // The summary as scripts/run has it print: of a project a sheet made, with that sheet.
    std::string Summary(const std::string& project, const std::string& sheet = {}) {
        std::vector<std::string> command{VARNQUIL_SUMMARY_PROGRAM, project};
        if (!sheet.empty()) command.push_back(sheet);
        const vqtest::BatchRun summary = vqtest::RunWithoutDisplay(
            command, folder_.File("summary-stderr.txt"), folder_.File("summary.txt"));
        EXPECT_EQ(summary.exitCode, 0) << summary.errors;
        return summary.output;
    }

    vqtest::BatchRunFolder folder_;
    BatchProject job_;
};

// Steps 1, 2 and 4 (no step 3) each face a layer of their own; step 4 is only checked. Each row
// shows its own step's number, moves and volume, and every line that names a step names it by
// that number.
TEST_F(RunSummaryBatch, StepsNumberedWithAGapShowTheirOwnFiguresUnderTheirOwnNumbers) {
    struct Face {
        int number;
        double floor;
        int step;
        bool checkOnly;
    };
    const Face faces[] = {{1, 9, 8, false}, {2, 7, 6, false}, {4, 3, 5, true}};
    for (const Face& face : faces) {
        const std::string name = "face" + std::to_string(face.number) + ".nc";
        job_.processes.push_back({name, "D10-FLAT", FacingProgram(face.floor, face.step),
                                  face.checkOnly ? std::vector<std::string>{"OPT-CALC-MODE = 0"}
                                                 : std::vector<std::string>{},
                                  face.number});
    }
    job_.Write(folder_.File("job"));
    const vqtest::BatchRun run = Run(job_.ProjectPath());
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string text = Summary(job_.ProjectPath());

    const std::map<std::string, SummaryRow> rows = SummaryRows(text);
    const double area = 100.0 * 60.0;
    double top = BatchProject::kTop;
    for (std::size_t k = 0; k < std::size(faces); ++k) {
        const Face& face = faces[k];
        const std::string number = std::to_string(face.number);
        ASSERT_TRUE(rows.count(number)) << text;
        const SummaryRow& row = rows.at(number);
        EXPECT_EQ(row.program, "face" + number + ".nc") << text;
        EXPECT_EQ(row.moves, std::to_string(MovesOf(job_.processes[k].lines))) << text;
        EXPECT_EQ(row.removed, VolumeText(area * (top - face.floor))) << text;
        top = face.floor;
    }
    EXPECT_FALSE(rows.count("3")) << text;
    EXPECT_EQ(rows.at("4").after, "check only") << text;
    EXPECT_EQ(rows.at("all").removed, VolumeText(area * (BatchProject::kTop - top))) << text;
    EXPECT_NE(text.find("The \"after\" total counts step 4 (check only) at its time before.\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Steps without an optimised program:\n  step 4: check only"),
              std::string::npos)
        << text;
}

// A turned work's sheet: a 100 x 60 x 20 stock, side A faced 5 mm, the check against side A,
// the turn, side B faced 5 mm, the check against side B. The checks and the turn remove
// nothing; the total is what both faces removed. A run without errors has nothing to mark in
// the sheet: it is left as it was, not rewritten.
TEST_F(RunSummaryBatch, ATurnedWorksTurnAndChecksRemoveNothingAndItsSheetIsLeftAlone) {
    BatchProject tools;
    tools.withWork = false;
    tools.Write(folder_.File("tools"));
    BatchProject::WriteLines(
        folder_.File("data/Varnquil.ini"),
        {"#", "# Parameter File", "#", "TOOL-FOLDER = " + tools.ToolFolder(),
         "MACHINE-FILE = mill.mcn", "CSV-WINDOW = 0", "CSV-AUTO-CALC = 1", "CSV-PRJ-FOLDER = 1",
         "CSV-TYPE = 3", "CSV-HEADER = 2", "CSV-NO-POS = 0", "CSV-NC-POS = 1", "CSV-TOOL-POS = 2",
         "CSV-HOMEZ-POS = 1000002", "CSV-IGES-POS = 1000001", "WORK-PITCH-TYPE = 0",
         "WORK-PITCH-VAL = 0.5"});
    const std::string sheet = folder_.File("sheet/job.csv");
    fs::create_directories(folder_.File("sheet/nc"));
    // Header: the product model and the home height; the NC folder and the stock X, Y and Z.
    // Its top is at Z 0; turned over it lies at X -100..0.
    const std::string sheetBytes = vq::Utf8ToCp932(
                                       "加工指示書,part.stl,60\r\n"
                                       "nc,,100,,60,,,,,,20\r\n"
                                       "1,sideA.nc,D10-FLAT\r\n"
                                       "1,sideB.nc,D10-FLAT\r\n")
                                       .value();
    ASSERT_TRUE(vq::WriteFileAtomically(sheet, sheetBytes));
    const double faceDepth = 5;
    const std::vector<std::string> sideA = FacingProgram(-faceDepth, 8);
    const std::vector<std::string> sideB = FacingProgram(-faceDepth, 8, -110, 10);
    BatchProject::WriteLines(folder_.File("sheet/nc/sideA.nc"), sideA);
    BatchProject::WriteLines(folder_.File("sheet/nc/sideB.nc"), sideB);
    // The product: 10 mm at the stock's bottom, below both faces.
    ASSERT_TRUE(
        vqtest::WriteBinaryStlBox(folder_.File("sheet/part.stl"), {0, 0, -20}, {100, 60, -10}));
    struct stat before {};
    ASSERT_EQ(::stat(sheet.c_str(), &before), 0);

    const vqtest::BatchRun run = Run(sheet);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string project = folder_.File("sheet/job/job.prj");
    ASSERT_TRUE(vq::FileExists(project)) << run.errors;
    // This family's run writes its error report beside the sheet, not beside the project.
    const std::string errorReport = folder_.File("sheet/job.htm");
    const std::string report = vq::Cp932ToUtf8Lenient(vq::ReadWholeFile(errorReport).value_or(""));
    ASSERT_EQ(report.find("(エラーあり)"), std::string::npos) << report;
    const std::string text = Summary(project, sheet);
    EXPECT_NE(text.find("Error report:   " + errorReport + "\n"), std::string::npos) << text;

    const std::map<std::string, SummaryRow> rows = SummaryRows(text);
    const std::string face = VolumeText(100.0 * 60.0 * faceDepth);
    const std::map<std::string, std::string> removed{
        {"1", face}, {"2", "0.0"}, {"3", "0.0"},
        {"4", face}, {"5", "0.0"}, {"all", VolumeText(2 * 100.0 * 60.0 * faceDepth)}};
    ASSERT_EQ(rows.size(), removed.size()) << text;
    for (const auto& [step, volume] : removed) {
        EXPECT_EQ(rows.at(step).removed, volume) << "step " << step << "\n" << text;
    }
    EXPECT_EQ(rows.at("1").moves, std::to_string(MovesOf(sideA))) << text;
    EXPECT_EQ(rows.at("4").moves, std::to_string(MovesOf(sideB))) << text;
    EXPECT_EQ(rows.at("3").program, "Turn.scr") << text;

    EXPECT_EQ(vq::ReadWholeFile(sheet).value_or(""), sheetBytes);
    struct stat after {};
    ASSERT_EQ(::stat(sheet.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the sheet was replaced";
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// Step 1's work cannot be saved (a folder stands where it goes): the run goes on, writes its
// reports and the summary lists the error with the work's path after the table. Neither step has a
// volume of its own, since the work between them is missing; the total is still the stock less the
// work after step 2.
TEST_F(RunSummaryBatch, AWorkThatCouldNotBeSavedIsListedWithItsPath) {
    job_.processes = {{"face1.nc", "D10-FLAT", FacingProgram(9, 8), {}},
                      {"face2.nc", "D10-FLAT", FacingProgram(7, 8), {}}};
    job_.Write(folder_.File("job"));
    const std::string unsaved = MakeNumberedPath(job_.WorkPath(), 1);
    fs::create_directory(unsaved);
    const vqtest::BatchRun run = Run(job_.ProjectPath());
    // An output the run could not write ends it with 1.
    ASSERT_EQ(run.exitCode, 1) << run.errors;
    const std::string text = Summary(job_.ProjectPath());

    EXPECT_NE(text.find("The run ended with errors outside the blocks (see the error report):\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("ワークファイルに書き込めません。 [ " + unsaved + " ]\n"),
              std::string::npos)
        << text;
    const std::map<std::string, SummaryRow> rows = SummaryRows(text);
    ASSERT_TRUE(rows.count("1") && rows.count("2") && rows.count("all")) << text;
    EXPECT_EQ(rows.at("1").removed, "-") << text;
    EXPECT_EQ(rows.at("2").removed, "-") << text;
    EXPECT_EQ(rows.at("all").removed, VolumeText(100.0 * 60.0 * (BatchProject::kTop - 7))) << text;
}

}  // namespace
