// The figures of the real program's runs, worked out again from the inputs: the projects of the
// byte-identical run test (GuardProjects.h) run in batch mode, and for every step whose program
// can be walked the plain way (NcWalk.h) the test checks
//   - the rapid and feed lengths of the project report and of the load report against the
//     lengths between the program's end points, from the start point and through the machine's
//     work offsets, and the times against those lengths over the rapid feed and each move's F;
//   - the material the step's work map lost against the volumes its load report shows;
//   - the optimised program: its end point and spindle words are the input's, and the figures the
//     project report gives for it are its own lengths and times;
//   - the pieces of every arc in the load report against the chord error of 0.01 mm, and the work
//     a turning script leaves against the stock block turned about the script's pivot.
// The guard itself only says that the outputs did not change; these say that they are right.
//
// Not walked, and so not checked here: programs with canned cycles (their moves come from the
// cycle's rules), programs that call a sub-program or are one (what a call does to the figures
// is checked where sub-program modes are), the parts of a split file (each goes on where the one
// before ended), and the lengths and times of projects in sub-program mode (their steps go on
// from where the one before ended).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/KvBase.h"
#include "geometry/KvZmap2.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "tests/shell/BatchRunFolder.h"
#include "tests/shell/GuardProjects.h"
#include "tests/support/BatchRun.h"
#include "tests/support/NcWalk.h"
#include "tests/support/TestContext.h"
#include "tests/support/TextLines.h"
#include "tests/support/ZmapVolume.h"
#include "tooling/KvToolLibrary.h"
#include "tooling/KvToolRecord.h"

namespace {

using guardprojects::Case;
using guardprojects::CaseRun;

// The machine's rapid feed when its file names none.
constexpr double kDefaultRapidFeed = 12000;

// "KEY = value" of a project or machine file line; empty key when the line is none.
std::pair<std::string, std::string> KeyValue(const std::string& line) {
    const std::size_t eq = line.find(" = ");
    if (eq == std::string::npos) return {};
    return {line.substr(0, eq), line.substr(eq + 3)};
}

// What the project's files say, as the user wrote them.
struct RunStep {
    std::string program;  // the NC file or script, as a path
    std::string tool;
    bool splitPart = false;
};

struct Inputs {
    std::string folder;
    std::string name;  // the project file's name without extension
    int subProgramMode = 0;
    std::array<double, 3> start{};
    double rapidFeed = kDefaultRapidFeed;
    std::array<std::array<double, 3>, 6> offsets{};
    std::vector<RunStep> steps;  // by process number - 1
};

// A project's path to a file below its folder (".\nc\\slot.nc").
std::string InFolder(const std::string& folder, std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string clean;
    for (char c : path) {
        if (!(c == '/' && !clean.empty() && clean.back() == '/')) clean += c;
    }
    if (clean.rfind("./", 0) == 0) clean = clean.substr(2);
    return clean.empty() || clean.front() == '/' ? clean : folder + "/" + clean;
}

Inputs ReadInputs(const CaseRun& run) {
    Inputs in;
    in.folder = run.folder;
    in.name = vq::SplitPath(run.projectFile).name;
    std::string machine;
    int process = 0;
    for (const std::string& line : vqtest::FileLines(run.File(run.projectFile))) {
        const auto [key, value] = KeyValue(line);
        if (key == "SUB-PRO") in.subProgramMode = std::atoi(value.c_str());
        if (key == "MACHINE-FILE") machine = value;
        if (key == "TOOL-INIT-X") in.start[0] = std::atof(value.c_str());
        if (key == "TOOL-INIT-Y") in.start[1] = std::atof(value.c_str());
        if (key == "TOOL-INIT-Z") in.start[2] = std::atof(value.c_str());
        if (key == "PROCESS") {
            process = std::atoi(value.c_str());
            if (process > static_cast<int>(in.steps.size())) in.steps.resize(process);
        }
        if (process < 1) continue;
        RunStep& step = in.steps[static_cast<std::size_t>(process - 1)];
        if (key == "NC-FILE") step.program = InFolder(in.folder, value);
        if (key == "TOOLNAME") step.tool = value;
        if (key == "ORG-NC-FILE") step.splitPart = true;
    }
    int offset = -1;
    bool work = false;
    for (const std::string& line : vqtest::FileLines(run.File("tools/" + machine))) {
        if (line == "SEGMENT WORK") work = true;
        if (line == "SEGMENT END") work = false;
        const auto [key, value] = KeyValue(line);
        if (key == "G00-FEED") in.rapidFeed = std::atof(value.c_str());
        if (!work) continue;
        if (key == "WORKC-NO") offset = std::atoi(value.c_str());
        if (offset < 0 || offset >= 6) continue;
        auto& o = in.offsets[static_cast<std::size_t>(offset)];
        if (key == "X") o[0] = std::atof(value.c_str());
        if (key == "Y") o[1] = std::atof(value.c_str());
        if (key == "Z") o[2] = std::atof(value.c_str());
    }
    return in;
}

// The project report's rows ("G00-LENGTH,1.5,2.5"), with the step of each NC file.
struct ProjectReport {
    std::map<std::string, std::vector<std::string>> rows;

    // The value of the row for the program; empty when the report does not name it.
    std::string Value(const std::string& key, const std::string& program) const {
        const auto files = rows.find("NC-FILE");
        const auto row = rows.find(key);
        if (files == rows.end() || row == rows.end()) return {};
        for (std::size_t i = 0; i < files->second.size() && i < row->second.size(); ++i) {
            if (files->second[i] == program) return row->second[i];
        }
        return {};
    }
    double Number(const std::string& key, const std::string& program) const {
        return std::atof(Value(key, program).c_str());
    }
};

ProjectReport ReadProjectReport(const Inputs& in) {
    ProjectReport report;
    for (const std::string& line : vqtest::FileLines(in.folder + "/" + in.name + "-OPT.csv")) {
        std::vector<std::string> fields = vqtest::CommaFields(line);
        if (fields.size() < 2) continue;
        const std::string key = fields.front();
        fields.erase(fields.begin());
        report.rows[key] = fields;
    }
    return report;
}

// A row of a load report: the running time and distance at its end, the volume a tooth takes
// at the programmed feed, the feed, and the NC line it starts (empty on the pieces after).
struct LoadRow {
    double seconds = 0;
    double distance = 0;
    double perTooth = 0;
    int feed = 0;
    std::string line;
};

std::vector<LoadRow> ReadLoadRows(const std::string& program, const Inputs& in) {
    const vq::PathParts parts = vq::SplitPath(program);
    std::string path = parts.drive + parts.folder + parts.name + "-OPT.csv";
    if (!vq::FileExists(path)) path = in.folder + "/" + parts.name + parts.ext + ".csv";
    std::vector<LoadRow> rows;
    const std::vector<std::string> lines = vqtest::FileLines(path);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = vqtest::CommaFields(lines[i]);
        if (f.size() < 7) continue;
        rows.push_back({std::atof(f[0].c_str()), std::atof(f[1].c_str()), std::atof(f[2].c_str()),
                        std::atoi(f[4].c_str()), f[6]});
    }
    return rows;
}

// The optimised program's path: "-OPT" before the extension, beside the program.
std::string OptimisedPath(const std::string& program) {
    const vq::PathParts parts = vq::SplitPath(program);
    return parts.drive + parts.folder + parts.name + "-OPT" + parts.ext;
}

void ExpectFigure(double reported, double expected, const std::string& what) {
    // The reports print six decimals; an arc's chords fall short of it by less than 1e-4 of it.
    EXPECT_NEAR(reported, expected, 1e-4 * expected + 2e-6) << what;
}

// Every arc of the program: its NC line (1-based), radius and sweep, for the count of its chords.
struct Arc {
    std::string line;
    double radius, sweep;
};

std::vector<Arc> ArcsOf(const std::string& text, const std::array<double, 3>& start,
                        const std::array<std::array<double, 3>, 6>& offsets) {
    // Each arc line walked alone from where the lines before it left the tool: its length over
    // its radius is its sweep.
    std::vector<Arc> arcs;
    const std::vector<std::string> lines = vqtest::TextLines(text);
    std::string before;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const vqtest::NcWalk upTo = vqtest::WalkNc(before, start, offsets);
        before += lines[i] + "\n";
        const std::string& l = lines[i];
        const bool arc = l.find("G02") != std::string::npos || l.find("G03") != std::string::npos;
        if (!arc || !upTo.notWalked.empty()) continue;
        const vqtest::NcWalk through = vqtest::WalkNc(before, start, offsets);
        const std::size_t i0 = l.find('I'), r0 = l.find('R');
        double radius = 0;
        if (r0 != std::string::npos) {
            radius = std::abs(std::atof(l.c_str() + r0 + 1));
        } else if (i0 != std::string::npos) {
            const std::size_t j0 = l.find('J');
            radius = std::hypot(std::atof(l.c_str() + i0 + 1),
                                j0 == std::string::npos ? 0.0 : std::atof(l.c_str() + j0 + 1));
        }
        if (radius <= 0) continue;
        arcs.push_back({std::to_string(i + 1), radius, (through.feed - upTo.feed) / radius});
    }
    return arcs;
}

// A turning script: the work goes on as the stock block turned over about the pivot.
void CheckTurn(const std::string& script, const std::string& stock, int number) {
    const std::size_t at = script.find("WORK TURN ");
    if (at == std::string::npos) return;
    double px = 0, py = 0, pz = 0;
    ASSERT_EQ(std::sscanf(script.c_str() + at + 12, "%lf %lf %lf", &px, &py, &pz), 3);
    KvZmap2 block, turned;
    ASSERT_EQ(block.Load(stock), 1);
    ASSERT_EQ(turned.Load(MakeNumberedPath(stock, number)), 1);
    const KvZmapHeader& b = block.Header();
    const KvZmapHeader& t = turned.Header();
    EXPECT_FLOAT_EQ(t.originX, 2 * px - (b.originX + (b.nx - 1) * b.pitchX));
    EXPECT_FLOAT_EQ(t.baseZ, 2 * pz - b.maxZ);
    EXPECT_FLOAT_EQ(t.maxZ, 2 * pz - b.baseZ);
    for (std::size_t i = 0; i < turned.Codes().size(); ++i) {
        if (turned.Codes()[i] != ZmapCode::kEmpty) {
            ASSERT_FLOAT_EQ(turned.Heights()[i], 2 * pz - b.baseZ) << "cell " << i;
        }
    }
}

// The lengths and times of the project report and of the load report.
void CheckLengths(const Inputs& in, const std::string& program, const vqtest::NcWalk& walk,
                  const ProjectReport& report, const std::vector<LoadRow>& load) {
    const double rapidMinutes = walk.rapid / in.rapidFeed;
    if (!report.Value("G00-LENGTH", program).empty()) {
        ExpectFigure(report.Number("G00-LENGTH", program), walk.rapid, "G00-LENGTH");
        ExpectFigure(report.Number("G01-LENGTH", program), walk.feed, "G01-LENGTH");
        ExpectFigure(report.Number("G00-TIME", program), rapidMinutes, "G00-TIME");
        ExpectFigure(report.Number("G01-TIME", program), walk.feedMinutes, "G01-TIME");
    }
    if (!load.empty()) {
        // The load report prints three decimals.
        EXPECT_NEAR(load.back().distance, walk.rapid + walk.feed, 0.002);
        EXPECT_NEAR(load.back().seconds, 60 * (rapidMinutes + walk.feedMinutes), 0.002);
    }
}

// The arcs' chords: each within 0.01 mm of its arc, as many as that takes, rounded.
void CheckArcPieces(const Inputs& in, const std::string& text, const std::vector<LoadRow>& load) {
    for (const Arc& arc : ArcsOf(text, in.start, in.offsets)) {
        const double perPiece = std::acos((arc.radius - 0.01) / arc.radius);
        const int pieces = std::max(2, static_cast<int>(std::floor(arc.sweep / perPiece + 0.5)));
        const auto first = std::find_if(load.begin(), load.end(),
                                        [&](const LoadRow& r) { return r.line == arc.line; });
        ASSERT_NE(first, load.end()) << "line " << arc.line;
        const auto next =
            std::find_if(first + 1, load.end(), [](const LoadRow& r) { return !r.line.empty(); });
        EXPECT_EQ(next - first, pieces)
            << "arc of line " << arc.line << ", radius " << arc.radius << ", sweep " << arc.sweep;
    }
}

// The material the step removed, as its load report counts it: each row's volume per tooth over
// the teeth that passed, S x teeth x the row's minutes. The report shows the volumes the feeds
// are worked out from, in which a cutting piece shorter than SMOOTH-LEN takes the mean of its
// neighbours: only a step without such pieces adds up, and only one with its works before and
// after.
void CheckMaterial(const std::string& before, const std::string& after, long spindle, int teeth,
                   const std::vector<LoadRow>& load, double smoothLength) {
    if (load.empty() || !vq::FileExists(before) || !vq::FileExists(after)) return;
    for (std::size_t r = 1; r < load.size(); ++r) {
        const double length = load[r].distance - load[r - 1].distance;
        if (load[r].perTooth > 0 && length < smoothLength - 1e-3) return;
    }
    KvZmap2 a, b;
    ASSERT_EQ(a.Load(before), 1);
    ASSERT_EQ(b.Load(after), 1);
    const double lost = vqtest::MaterialVolume(a) - vqtest::MaterialVolume(b);
    double counted = 0;
    double distance = 0;
    for (const LoadRow& row : load) {
        ASSERT_GT(row.feed, 0);
        counted += row.perTooth * (row.distance - distance) * spindle * teeth / row.feed;
        distance = row.distance;
    }
    EXPECT_NEAR(counted, lost, 0.005 * lost + 0.01) << "material removed";
}

// The optimised program ends where the program does, with its spindle words, and the report's
// figures for it are its own.
void CheckOptimised(const Inputs& in, const std::string& program, const vqtest::NcWalk& walk,
                    const ProjectReport& report) {
    const std::string optimised = OptimisedPath(program);
    if (!vq::FileExists(optimised)) return;
    const vqtest::NcWalk opt = vqtest::WalkNc(vqtest::FileText(optimised), in.start, in.offsets);
    ASSERT_EQ(opt.notWalked, "") << optimised;
    for (std::size_t a = 0; a < 3; ++a) EXPECT_NEAR(opt.end[a], walk.end[a], 5e-4) << a;
    EXPECT_EQ(opt.spindles, walk.spindles);
    if (in.subProgramMode != 0 || report.Value("OPT-G00-LENGTH", program).empty()) return;
    ExpectFigure(report.Number("OPT-G00-LENGTH", program), opt.rapid, "OPT-G00-LENGTH");
    ExpectFigure(report.Number("OPT-G01-LENGTH", program), opt.feed, "OPT-G01-LENGTH");
    ExpectFigure(report.Number("OPT-G00-TIME", program), opt.rapid / in.rapidFeed, "OPT-G00-TIME");
    ExpectFigure(report.Number("OPT-G01-TIME", program), opt.feedMinutes, "OPT-G01-TIME");
}

class RunFigures : public testing::TestWithParam<Case> {
protected:
    vqtest::TestContext context_;
    vqtest::BatchRunFolder installation_;
};

TEST_P(RunFigures, AreTheOnesWorkedOutFromTheInputs) {
    const Case& c = GetParam();
    CaseRun run{installation_.File("project"), installation_.File("data"), {}, {}};
    ASSERT_NO_FATAL_FAILURE(guardprojects::Build(c, run));
    const vqtest::BatchRun result = vqtest::RunWithoutDisplay(
        {VARNQUIL_MAIN_PROGRAM, run.File(run.projectFile)}, installation_.File("stderr.txt"));
    ASSERT_EQ(result.signal, 0) << result.errors;

    const Inputs in = ReadInputs(run);
    const ProjectReport report = ReadProjectReport(in);
    KvToolLibrary tools;
    tools.ReadToolFile(run.File("tools/Varnquil.tld"));
    double smoothLength = 1.0;  // SMOOTH-LEN unless the case's settings say otherwise
    for (const std::string& line : run.settings.value_or(std::vector<std::string>{})) {
        const auto [key, value] = KeyValue(line);
        if (key == "SMOOTH-LEN") smoothLength = std::atof(value.c_str());
    }
    const std::string stock = run.File("work.zmp");
    for (std::size_t index = 0; index < in.steps.size(); ++index) {
        const RunStep& step = in.steps[index];
        const int number = static_cast<int>(index) + 1;
        SCOPED_TRACE("step " + std::to_string(number) + " " + step.program);
        const std::string text = vqtest::FileText(step.program);
        if (step.program.empty() || text.empty() || step.splitPart) continue;
        if (vq::SplitPath(step.program).ext == ".scr") {
            CheckTurn(text, stock, number);
            continue;
        }
        const vqtest::NcWalk walk = vqtest::WalkNc(text, in.start, in.offsets);
        if (!walk.notWalked.empty()) continue;
        const std::vector<LoadRow> load = ReadLoadRows(step.program, in);
        if (in.subProgramMode == 0) CheckLengths(in, step.program, walk, report, load);
        if (!load.empty()) CheckArcPieces(in, text, load);
        KvToolRecord tool;
        if (walk.spindles.size() == 1 && tools.GetToolByName(step.tool, tool, 0)) {
            CheckMaterial(number == 1 ? stock : MakeNumberedPath(stock, number - 1),
                          MakeNumberedPath(stock, number), walk.spindles.front(), tool.flute, load,
                          smoothLength);
        }
        CheckOptimised(in, step.program, walk, report);
    }
}

INSTANTIATE_TEST_SUITE_P(Projects, RunFigures, testing::ValuesIn(guardprojects::kGoldenProjects),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
