#pragma once

// The projects of the byte-identical run test (RunOutputsUnchangedTest.cpp), each set up by its
// builder in a folder of its own: the end-to-end tests that check the same runs' figures
// (RunFiguresTest.cpp) build them from here too.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileIo.h"
#include "tests/support/BatchProject.h"
#include "tests/support/CalcFixtureProject.h"

namespace guardprojects {

using vqtest::BatchProject;

// The project a case runs, set up by its builder in a folder of its own.
struct CaseRun {
    std::string folder;  // the project's folder; its changed files are the outputs
    std::string data;    // the program's data folder (settings, material table)
    std::string projectFile;
    // Settings that replace the installation's defaults, as a user's own settings file.
    std::optional<std::vector<std::string>> settings;

    std::string File(const std::string& name) const { return folder + "/" + name; }
};

struct Case {
    const char* name;
    std::function<void(CaseRun&)> build;
};

// The settings the batch tests run with: plain reports, nothing added.
inline const std::vector<std::string> kPlainReports = {"PROJECT-FOLDER = 0", "HTML-ERROR = 0",
                                                       "ERROR-ADD = 0"};

// The optimisation switched on with feed limits the tool can take.
inline const std::vector<std::string> kFeedOptimisation = {
    "OPT-CALC-MODE = 1", "OPT-FEED-MODE = 1", "OPT-FEED-MAX = 3000", "OPT-FEED-MIN = 100"};

inline std::vector<std::string> With(std::vector<std::string> lines,
                                     const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// A slot along X at the height of y, 2 mm into the work's top.
inline std::vector<std::string> SlotAt(int y) {
    const std::string at = "Y" + std::to_string(y) + ".";
    return {"G90 G00 X20. " + at + " Z30. S8000", "G01 Z8. F400", "X80. F800", "G00 Z30.", "M30"};
}

inline void Sample(CaseRun& run, bool subPrograms) {
    std::filesystem::copy(VARNQUIL_SAMPLE_DIR, run.folder,
                          std::filesystem::copy_options::recursive);
    run.projectFile = "sample.prb";
    if (!subPrograms) return;
    std::string project = vq::ReadWholeFile(run.File("sample.prb")).value_or("");
    project = std::regex_replace(project, std::regex("SUB-PRO = 0"), "SUB-PRO = 1");
    ASSERT_TRUE(vq::WriteFileAtomically(run.File("sub.prb"), project));
    run.projectFile = "sub.prb";
}

inline void Calc(CaseRun& run, const std::string& pocketTool) {
    vqtest::CalcFixture fixture;
    fixture.pocketTool = pocketTool;
    fixture.Write(run.folder);
    run.projectFile = "job.prb";
    run.settings = {"PROJECT-FOLDER = 0"};
}

// A BatchProject job with the plain report settings.
inline void Job(CaseRun& run, BatchProject job, const std::vector<std::string>& settings = {}) {
    job.Write(run.folder);
    run.projectFile = "job.prb";
    run.settings = With(kPlainReports, settings);
}

inline BatchProject Processes(std::vector<BatchProject::Process> processes) {
    BatchProject job;
    job.processes = std::move(processes);
    return job;
}

inline void WorkScriptLoadsAWork(CaseRun& run) {
    Job(run, Processes({{"first.nc", "D10-FLAT", SlotAt(20), {}},
                        {"fresh.scr", "", {"# the stock again", "WORK LOAD fresh"}, {}},
                        {"second.nc", "D10-FLAT", SlotAt(40), {}}}));
    BatchProject::WriteBox(run.File("fresh.zmp"), BatchProject::kTop);
}

inline void WorkScriptChecksTheProduct(CaseRun& run) {
    Job(run, Processes({{"slot.nc", "D10-FLAT", SlotAt(20), {}},
                        {"check.scr", "", {"WORK CHECK A"}, {}}}));
    BatchProject::WriteBox(run.File("work-A.zmp"), BatchProject::kTop - 2);
}

inline void WorkScriptErrors(CaseRun& run) {
    Job(run, Processes({{"slot.nc", "D10-FLAT", SlotAt(20), {}},
                        {"bad.scr", "", {"WORK LOAD missing", "WORK MIRROR up"}, {}}}));
}

// The work turned over between two slots, about a pivot whose X and Z differ.
inline void WorkScriptTurnsTheWork(CaseRun& run) {
    Job(run, Processes({{"first.nc", "D10-FLAT", SlotAt(20), {}},
                        {"turn.scr", "", {"WORK TURN X 40 0 5.25"}, {}},
                        {"second.nc", "D10-FLAT", SlotAt(40), {}}}));
}

inline void NoWorkThroughBothMaterialTables(CaseRun& run) {
    BatchProject job = Processes({{"slot.nc", "D10-FLAT", SlotAt(20), kFeedOptimisation}});
    job.withWork = false;
    job.material = "SHEET-S50C";
    Job(run, job, {"CSV-TYPE = 4", "TOOL-FOLDER = " + run.File("tools")});
    BatchProject::WriteLines(
        run.File("tools/Varnquil.mtr"),
        {"SEGMENT MATERIAL", "NUM-MATERAL = 1", "NAME = S50C", "FEED0 = 1.500000",
         "FEED1 = 1.000000", "FEED2 = 1.000000", "FEED3 = 1.000000", "FEED4 = 1.000000",
         "SPIN = 1.000000", "SEGMENT END"});
    BatchProject::WriteLines(run.data + "/Varnquil.mtb", {"SHEET-S50C=S50C"});
}

inline void SubPrograms(CaseRun& run, int mode) {
    BatchProject job =
        Processes({{"main.nc",
                    "D10-FLAT",
                    {"O0001", "G90 G00 X20. Y20. Z30. S8000", "G01 Z8. F400", "X50. F800",
                     "M98 P1000", "G00 Z30.", "M30"},
                    kFeedOptimisation},
                   {"sub.nc",
                    "D10-FLAT",
                    {"O1000", "G90 G01 X50. Y40. Z8. F800", "X20.", "G00 Z30.", "M99"},
                    kFeedOptimisation}});
    job.subProgramMode = mode;
    Job(run, job);
}

inline void ErrorsReportedOnce(CaseRun& run) {
    Job(run,
        Processes({{"rapid.nc",
                    "D10-FLAT",
                    {"G90 G00 X-10. Y10. Z30. S8000", "Z5.", "X110.", "Y20.", "X-10.", "Y30.",
                     "X110.", "Y40.", "X-10.", "G00 Z30.", "X50. Y50.", "G01 Z8. F400", "X60. F800",
                     "G00 Z30.", "M30"},
                    kFeedOptimisation}}),
        {"ERROR-MAX = 5", "ERROR-OUT = 1", "ERROR-TYPE = 0"});
}

// A half circle of radius 20, and one of radius 5 given by its radius: 49.7 chords of 0.01 mm
// error, so 50 when their count is rounded and 49 when it is cut.
inline void Arcs(CaseRun& run) {
    Job(run, Processes({{"arc.nc",
                         "D10-FLAT",
                         {"G90 G00 X30. Y55. Z30. S8000", "G01 Z8. F400",
                          "G02 X70. Y55. I20. J0. F800", "G00 Z30.", "X40. Y30.", "G01 Z8. F400",
                          "G03 X50. Y30. R5. F800", "G00 Z30.", "M30"},
                         kFeedOptimisation}}));
}

// Air-cut deletion with its rest length, a raised clearance, drilling cycles rewritten under a
// work offset and a compensated contour: the optimiser's rewrites in one project. The air cut
// runs under a work offset of its own on every axis, none a whole millimetre.
inline void Optimiser(CaseRun& run) {
    BatchProject job =
        Processes({{"air.nc",
                    "D10-FLAT",
                    {"G90 G56 G00 X-20. Y20. Z30. S8000", "G01 Z8. F400", "X-5. F800", "X80.",
                     "X140.", "G00 Z30.", "M30"},
                    With(kFeedOptimisation,
                         {"AIRCUT-MODE = 1", "AIRCUT-REST = 3.5", "MIN-AIRCUT = 5",
                          "AUTO-CLEAR-MODE = 1", "AUTO-CLEAR-UP = 1", "AUTO-CLEAR-SPACE = 5.25"})},
                   {"drill.nc",
                    "D6-BALL",
                    {"G90 G55 G00 X30. Y30. Z30. S6000", "G99 G81 X30. Y30. Z5. R12. F300", "X50.",
                     "G83 X70. Y30. Z4. R12. Q2. F300", "G80", "G00 Z30.", "M30"},
                    {"CYCLE-MODE = 1"}},
                   {"contour.nc",
                    "D10-FLAT",
                    {"G90 G00 X10. Y10. Z30. S8000", "G41 D1 G01 X20. Y20. F600", "Z8. F400",
                     "X80. F800", "Y45.", "X20.", "Y20.", "G40 G00 Z30.", "M30"},
                    kFeedOptimisation}});
    job.machineLines = {"SEGMENT WORK", "WORKC-NO = 1", "X = 1.5",   "Y = 2.25", "Z = 0",
                        "WORKC-NO = 2", "X = 2.5",      "Y = -1.25", "Z = 0.75", "SEGMENT END"};
    Job(run, job);
}

// Sets the case's project up in run.folder, and its settings, when it has its own, in run.data.
inline void Build(const Case& c, CaseRun& run) {
    std::filesystem::create_directories(run.folder);
    ASSERT_NO_FATAL_FAILURE(c.build(run));
    if (run.settings) {
        BatchProject::WriteLines(run.data + "/Varnquil.ini",
                                 With({"#", "# Parameter File", "#"}, *run.settings));
    }
}

inline void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

inline const Case kGoldenProjects[] = {
    {"sample", [](CaseRun& run) { Sample(run, false); }},
    {"sample-subpro", [](CaseRun& run) { Sample(run, true); }},
    {"batch-job",
     [](CaseRun& run) {
         std::filesystem::copy(std::string(VARNQUIL_TEST_DATA_DIR) + "/batch", run.folder,
                               std::filesystem::copy_options::recursive);
         run.projectFile = "job.prb";
         run.settings = {"PROJECT-FOLDER = 0"};
     }},
    {"calc-fixture", [](CaseRun& run) { Calc(run, "D10-FLAT"); }},
    {"work-script-load", WorkScriptLoadsAWork},
    {"work-script-check", WorkScriptChecksTheProduct},
    {"work-script-errors", WorkScriptErrors},
    {"work-script-turn", WorkScriptTurnsTheWork},
    {"no-work-material-tables", NoWorkThroughBothMaterialTables},
    {"subpro-continuous", [](CaseRun& run) { SubPrograms(run, 0); }},
    {"subpro-mode", [](CaseRun& run) { SubPrograms(run, 1); }},
    {"errors-once", ErrorsReportedOnce},
    {"arcs", Arcs},
    {"optimiser", Optimiser},
    {"refused", [](CaseRun& run) { Calc(run, "D12-NONE"); }},
};

}  // namespace guardprojects
