// The shortcuts that skip work which cannot change a move's outcome (solids above the material
// left unswept, the stick-out search bisected and answered from the map's tile maxima, layer
// statistics only where asked) leave every output of a run as it was. The real program
// calculates a project once with every move in full and once with the shortcuts, in two copies
// of the same folder: the works, optimised programs, tables and error lists it writes are the
// same byte for byte. The projects: the sample, and a ball-end raster over a relief with the
// tool sticking out of its holder so little that the holder comes down onto the slopes, or so
// far that it stays clear; and that raster reaching out over the stock's edges, its air runs
// deleted and its clearances set anew, so that the check of the optimised program measures the
// changed moves and takes the others from the first simulation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "geometry/KvZmap2.h"
#include "platform/FileIo.h"
#include "shell/app/KvAgreement.h"
#include "tests/support/BatchRun.h"
#include "tests/support/TempFolder.h"
#include "tooling/KvToolLibrary.h"
#include "tooling/KvToolRecord.h"

namespace {

namespace fs = std::filesystem;

double Relief(double x, double y) {
    return 10.0 + 4.0 * std::sin(x / 3.0) * std::cos(y / 4.0);
}

std::string Fixed(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

void WriteLines(const fs::path& path, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    ASSERT_TRUE(vq::WriteFileAtomically(path.string(), bytes));
}

// Raster lines along X over the relief, 1 mm apart, entered from above and left by a retract;
// each line reaches `overhang` beyond X 2 and X 28.
std::vector<std::string> ReliefProgram(double overhang) {
    const double first = 2.0 - overhang;
    const double last = 28.0 + overhang;
    std::vector<std::string> lines{"%", "O1 (RELIEF)",
                                   "G90 G54 G00 X" + Fixed(first) + " Y2. Z40. S12000 M03"};
    for (double y = 2; y <= 28.0001; y += 1.0) {
        lines.push_back("G00 X" + Fixed(first) + " Y" + Fixed(y));
        lines.push_back("G01 Z" + Fixed(Relief(first, y)) + " F800");
        for (double x = first + 0.5; x <= last + 0.0001; x += 0.5) {
            lines.push_back("G01 X" + Fixed(x) + " Z" + Fixed(Relief(x, y)) + " F2000");
        }
        lines.push_back("G00 Z40.");
    }
    lines.insert(lines.end(), {"M30", "%"});
    return lines;
}

// The optimisation's settings of a step, besides its mode.
const std::vector<std::string> kNoRewrites;
const std::vector<std::string> kAirAndClearance = {
    "OPT-FEED-MODE = 1",   "OPT-FEED-MAX = 3000", "OPT-FEED-MIN = 100",
    "AIRCUT-MODE = 1",     "AIRCUT-REST = 2",     "MIN-AIRCUT = 5",
    "AUTO-CLEAR-MODE = 1", "AUTO-CLEAR-UP = 1",   "AUTO-CLEAR-SPACE = 5"};

// The sample's machine and D6 ball end mill, sticking out of its holder by stickOut, over a
// 30 x 30 mm stock 0.3 mm above the relief at 0.1 mm pitch; the raster reaches `overhang`
// beyond the relief's lines and the step optimises with the given settings.
void WriteReliefProject(const fs::path& folder, double stickOut, double overhang = 0,
                        const std::vector<std::string>& rewrites = kNoRewrites) {
    fs::create_directories(folder / "nc");
    fs::copy(fs::path(VARNQUIL_SAMPLE_DIR) / "tools", folder / "tools",
             fs::copy_options::recursive);
    const std::string toolFile = (folder / "tools" / "Varnquil.tld").string();
    KvToolLibrary tools;
    KvToolRecord ball;
    ASSERT_TRUE(tools.ReadToolFile(toolFile));
    ASSERT_TRUE(tools.GetToolByName("D6-BALL", ball, 0));
    ball.realLen = stickOut;
    tools.UpdateToolByName(ball);
    ASSERT_TRUE(tools.WriteToolFile(toolFile, true));
    WriteLines(folder / "nc" / "relief.nc", ReliefProgram(overhang));

    KvZmap2 work;
    ASSERT_EQ(work.CreateBox(ZmapCode::kStock, 30, 30, 15, 0.1f, 0, 0, 0, 0), 1);
    const KvZmapHeader& h = work.Header();
    for (int iy = 0; iy < h.ny; ++iy) {
        for (int ix = 0; ix < h.nx; ++ix) {
            work.Heights()[work.Index(ix, iy)] =
                static_cast<float>(Relief(h.originX + ix * static_cast<double>(h.pitchX),
                                          h.originY + iy * static_cast<double>(h.pitchY)) +
                                   0.3);
        }
    }
    work.UpdateMinMax();
    ASSERT_EQ(work.Save((folder / "work.zmp").string()), 1);
    // The work is saved after the step, so that the map is compared too.
    std::vector<std::string> project{"#",
                                     "# Project File",
                                     "#",
                                     "MACHINE-FILE = sample.mcn",
                                     "ZMP-FILE = .\\\\work.zmp",
                                     "ZMP-FILE1 = .\\\\work.zmp",
                                     "SEGMENT COMMON",
                                     "WORK-SAVE = 1",
                                     "TOOL-INIT-Z = 100.000000",
                                     "SEGMENT END",
                                     "SUB-PRO = 0",
                                     "#",
                                     "PROCESS = 1",
                                     "TOOLNAME = D6-BALL",
                                     "NC-FILE = .\\nc\\\\relief.nc",
                                     "SEGMENT CALC",
                                     "OPT-CALC-MODE = 1"};
    project.insert(project.end(), rewrites.begin(), rewrites.end());
    project.insert(project.end(), {"SEGMENT END", "WIZ-TOOL-FOLDER = .\\\\tools"});
    WriteLines(folder / "relief.prb", project);
}

// Whether the line (from its start) is a time stamp: the tables' date line or a text file's
// header stamp ("# 2026/12/14-19:51:32").
bool IsStamp(std::string_view line) {
    return line.starts_with("DATE,") ||
           (line.starts_with("# ") && line.size() > 2 && std::isdigit(line[2]) != 0);
}

// The bytes of a file without what names the run rather than its results: the folder's own
// path and the time stamps.
std::string Results(const fs::path& file, const std::string& folder) {
    std::string bytes = vq::ReadWholeFile(file.string()).value_or("");
    for (std::size_t at = bytes.find(folder); at != std::string::npos; at = bytes.find(folder)) {
        bytes.erase(at, folder.size());
    }
    std::string kept;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t next = std::min(bytes.find('\n', at), bytes.size() - 1) + 1;
        const std::string_view line(bytes.data() + at, next - at);
        if (!IsStamp(line)) kept += line;
        at = next;
    }
    return kept;
}

// Every file under the folder by its path inside it, with its results; the reports, which
// carry the run's times, are left out.
std::map<std::string, std::string> Outputs(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file() || e.path().extension() == ".htm") continue;
        files[fs::relative(e.path(), folder).string()] = Results(e.path(), folder.string());
    }
    return files;
}

// The first line where the texts part, for the failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
    const auto [at, other] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    const std::size_t from = a.rfind('\n', static_cast<std::size_t>(at - a.begin()));
    const std::size_t begin = from == std::string::npos ? 0 : from + 1;
    auto line = [begin](const std::string& text) {
        return text.substr(begin, text.find('\n', begin) - begin);
    };
    return "\n  full:  " + line(a) + "\n  quick: " + line(b);
}

struct ProjectCase {
    const char* name;
    const char* projectFile;
    void (*make)(const fs::path& folder);
};

void MakeSample(const fs::path& folder) {
    fs::copy(VARNQUIL_SAMPLE_DIR, folder, fs::copy_options::recursive);
}

void MakeHolderClose(const fs::path& folder) {
    WriteReliefProject(folder, 3.0);
}

void MakeHolderClear(const fs::path& folder) {
    WriteReliefProject(folder, 14.0);
}

void MakeAirAndClearance(const fs::path& folder) {
    WriteReliefProject(folder, 14.0, 10.0, kAirAndClearance);
}

const ProjectCase kProjects[] = {{"Sample", "sample.prb", MakeSample},
                                 {"ReliefHolderClose", "relief.prb", MakeHolderClose},
                                 {"ReliefHolderClear", "relief.prb", MakeHolderClear},
                                 {"ReliefAirAndClearance", "relief.prb", MakeAirAndClearance}};

class FullMovesBatchTest : public testing::TestWithParam<ProjectCase> {
protected:
    FullMovesBatchTest() {
        const std::string data = folder_.File("data");
        fs::create_directory(data);
        KvParam(KvParam::DefaultsOnly{}).WriteFile(data + "/Varnquil.ini");
        SetSystemFolder(data);
        AcceptAgreement();
    }

    // Makes the project in a folder of its own and runs it, with every move in full or not;
    // the folder's outputs.
    std::map<std::string, std::string> Run(const std::string& name, bool fullMoves) {
        const fs::path folder = folder_.File(name);
        GetParam().make(folder);
        const vqtest::ScopedEnv moves("VARNQUIL_FULL_MOVES", fullMoves ? "1" : "0");
        const vqtest::BatchRun run = vqtest::RunWithoutDisplay(
            {VARNQUIL_MAIN_PROGRAM, (folder / GetParam().projectFile).string()},
            folder_.File(name + "-stderr.txt"));
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        return Outputs(folder);
    }

    vqtest::TempFolder folder_;
    vqtest::ScopedEnv registry_{"VARNQUIL_REGISTRY_DIR", folder_.File("registry")};
};

TEST_P(FullMovesBatchTest, ShortcutsLeaveEveryOutputAsTheFullMovesWriteIt) {
    const std::map<std::string, std::string> full = Run("full", true);
    const std::map<std::string, std::string> quick = Run("quick", false);
    ASSERT_GT(full.size(), 4u);
    for (const auto& [path, bytes] : full) {
        const auto other = quick.find(path);
        ASSERT_NE(other, quick.end()) << path;
        EXPECT_TRUE(other->second == bytes)
            << path << " differs:" << FirstDifference(bytes, other->second);
    }
    EXPECT_EQ(quick.size(), full.size());
}

INSTANTIATE_TEST_SUITE_P(Projects, FullMovesBatchTest, testing::ValuesIn(kProjects),
                         [](const testing::TestParamInfo<ProjectCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
