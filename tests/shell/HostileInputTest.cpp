// Hostile inputs through the real programs, one row each: the program started as a batch run
// on a fixture project the row spoils, held to 2 GB of memory and killed after a deadline,
// and then its exit code, what it said on standard error, the files it must not
// have written or replaced, its time and its peak memory. A row names its program and its
// arguments, so rows for other programs and other inputs join the same table.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileIo.h"
#include "tests/shell/BatchRunFolder.h"
#include "tests/support/BatchRun.h"
#include "tests/support/CalcFixtureProject.h"
#include "tests/support/OversizedTextFile.h"

namespace {

namespace fs = std::filesystem;

constexpr double kDeadlineSeconds = 10;
constexpr std::string_view kPlaceMark = "PLACE/";
constexpr int kMemoryMb = 2048;

// Where a row works: the fixture project in "calc" (job.prb, its NC files in "calc/nc", its
// tools in "calc/tools") and beside it "victim", a folder of the user's own that no run may
// write into.
class Place {
public:
    explicit Place(const std::string& root) : root_(root) {}

    std::string File(const std::string& relative) const { return root_ + "/" + relative; }
    std::string Project() const { return File("calc/job.prb"); }

    // Replaces the first occurrence of a text of the project file (which must hold it), or adds
    // lines at its end.
    void Replace(const std::string& from, const std::string& to) const {
        std::string text = vq::ReadWholeFile(Project()).value_or("");
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        ASSERT_TRUE(vq::WriteFileAtomically(Project(), text));
    }
    void Append(const std::string& lines) const {
        Replace("WIZ-TOOL-FOLDER", lines + "WIZ-TOOL-FOLDER");
    }
    void Write(const std::string& relative, const std::string& bytes) const {
        vq::CreateFolders(vq::FolderOf(File(relative)));
        ASSERT_TRUE(vq::WriteFileAtomically(File(relative), bytes));
    }
    // Puts a named pipe without a writer, or a folder, in the place of a file.
    void MakePipe(const std::string& relative) const {
        fs::remove(File(relative));
        ASSERT_EQ(::mkfifo(File(relative).c_str(), 0600), 0) << relative;
    }
    void MakeFolder(const std::string& relative) const {
        fs::remove(File(relative));
        ASSERT_TRUE(vq::CreateFolders(File(relative))) << relative;
    }
    using MapSpoiler = std::function<void(std::string& header, std::span<float> heights)>;
    // Changes the fixture's work map, its header and its heights.
    void SpoilWork(const MapSpoiler& spoil) const { SpoilMap("calc/work.zmp", spoil); }
    // Makes the project's product shape of the fixture's work map, changed.
    void SpoilProduct(const MapSpoiler& spoil) const {
        SpoilMap("calc/product.zmp", spoil);
        Append("ZMP-FILE2 = .\\product.zmp\r\n");
    }

private:
    // Writes the fixture's work map, changed, as the file.
    void SpoilMap(const std::string& relative, const MapSpoiler& spoil) const {
        std::string bytes = vq::ReadWholeFile(File("calc/work.zmp")).value_or("");
        ASSERT_GT(bytes.size(), std::size_t{1024});
        std::int32_t nx = 0;
        std::int32_t ny = 0;
        std::memcpy(&nx, bytes.data() + 16, 4);
        std::memcpy(&ny, bytes.data() + 20, 4);
        const std::size_t cells = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
        ASSERT_GE(bytes.size(), 1024 + 6 * cells);
        std::string header = bytes.substr(0, 1024);
        std::vector<float> heights(cells);
        std::memcpy(heights.data(), bytes.data() + 1024, 4 * cells);
        spoil(header, heights);
        bytes.replace(0, 1024, header);
        std::memcpy(bytes.data() + 1024, heights.data(), 4 * cells);
        Write(relative, bytes);
    }

    std::string root_;
};

struct HostileRow {
    const char* name;
    const char* program;
    // Spoils the fixture; the program's arguments.
    std::function<std::vector<std::string>(const Place&)> prepare;
    int exitCode;
    // What standard error must say; kPlaceMark stands for the place's folder and a slash.
    std::string message;
    // Files (inside the place) that must be as they were before the run: absent, or with the
    // same bytes.
    std::vector<std::string> untouched;
    std::uint64_t fileSize = 0;  // a file size limit in bytes standing in for a full disk
};

// The outputs of a finished fixture run, and the names a run without its machine would give.
const std::vector<std::string> kRunOutputs = {
    "calc/nc/pocket-OPT.nc", "calc/nc/finish-OPT.nc", "calc/job-OPT.csv",
    "calc/nc/pocket-1.nc",   "calc/job-1.csv",
};

// A program of many short cuts: its load report (a line per move) is the one output larger than
// kFullDiskBytes; the work maps, the programs and the reports fit.
std::string LongProgram() {
    std::string text = "%\r\nO0001\r\nG90 G00 X20. Y20. Z30. S8000\r\nG01 Z8. F400\r\n";
    for (int i = 0; i < 4000; ++i) text += i % 2 == 0 ? "X20.5 F800\r\n" : "X20.\r\n";
    return text + "G00 Z30.\r\nM30\r\n%\r\n";
}
constexpr std::uint64_t kFullDiskBytes = 160 << 10;

// Full circles of 50 m radius, each cut into nearly 10,000 chords: the program passes its piece
// limit after about a twentieth of them.
std::string HugeCircles() {
    std::string text = "%\r\nO0001\r\nG90 G00 X0 Y0 Z30. S8000\r\nG01 Z8. F400\r\n";
    for (int i = 0; i < 20000; ++i) text += "G02 X0 Y0 I50000. J0\r\n";
    return text + "M30\r\n%\r\n";
}

std::vector<std::string> ProjectOnly(const Place& place) {
    return {place.Project()};
}

// A binary STL of two facets, the second vertex of the first at the given point.
std::string TwoFacets(float x, float y, float z) {
    std::string bytes(80, ' ');
    const std::uint32_t count = 2;
    bytes.append(reinterpret_cast<const char*>(&count), sizeof count);
    const float facets[2][12] = {{0, 0, 1, 0, 0, 0, x, y, z, 0, 10, 0},
                                 {0, 0, 1, 10, 0, 0, 10, 10, 0, 0, 10, 0}};
    for (const auto& facet : facets) {
        bytes.append(reinterpret_cast<const char*>(facet), sizeof facet);
        bytes.append(2, '\0');
    }
    return bytes;
}

// The fixture with an STL block converting the model into the product shape.
std::vector<std::string> WithStlBlock(const Place& place, const std::string& stl) {
    place.Write("calc/model.stl", stl);
    place.Append("SEGMENT STL\r\nSTL-FILE = .\\model.stl\r\nSEGMENT END\r\n");
    return ProjectOnly(place);
}

// The fixture's machine with its optimised programs kept under their own names in the folder.
void WriteSaveFolderMachine(const Place& place, const std::string& folder) {
    place.Write("calc/tools/mill.mcn",
                "#\r\n# Machine File\r\n#\r\nSEGMENT GENERAL\r\nATC-NUM = 10\r\n"
                "SAVE-SAME-NCF = 0\r\nSAVE-NC-FOLDER = " +
                    folder + "\r\nSAVE-SAME-NCN = 1\r\nSEGMENT END\r\n");
}

// The fixture's split file as the user keeps it outside the project, with a file of their own
// that has the name of its first part.
std::vector<std::string> VictimSource(const Place& place) {
    place.Write("victim/finish.nc", vq::ReadWholeFile(place.File("calc/nc/finish.nc")).value());
    place.Write("victim/finish-L000001.nc", "THE USER'S OWN FILE\r\n");
    return ProjectOnly(place);
}

// The part files the fixture's split file makes, named after their first lines.
const std::vector<std::string> kVictim = {"victim/finish-L000001.nc", "victim/finish-L000008.nc",
                                          "victim/finish-L000014.nc"};

const HostileRow kRows[] = {
    {"the machine file named /etc/passwd", VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         p.Replace("MACHINE-FILE = mill.mcn", "MACHINE-FILE = /etc/passwd");
         return ProjectOnly(p);
     },
     1, "加工機ファイル", kRunOutputs},
    {"a machine file that holds another kind of file", VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         p.Write("calc/tools/passwd.mcn", "root:x:0:0:root:/root:/bin/bash\r\n");
         p.Replace("MACHINE-FILE = mill.mcn", "MACHINE-FILE = passwd.mcn");
         return ProjectOnly(p);
     },
     1, "passwd.mcn 読み込み時にエラーが発生しました。", kRunOutputs},
    {"the product shape named ..\\..\\..\\etc\\passwd",
     VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         p.Append("ZMP-FILE2 = ..\\..\\..\\..\\..\\..\\..\\..\\..\\etc\\passwd\r\n");
         return ProjectOnly(p);
     },
     0,
     "製品形状のファイルが Z-map ファイルではありません。\n[ /etc/passwd ]",
     {}},
    {"a split NC file outside the project, by a path that climbs out", VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         p.Replace("ORG-NC-FILE = .\\nc\\finish.nc", "ORG-NC-FILE = ..\\victim\\\\finish.nc");
         return VictimSource(p);
     },
     0, "", kVictim},
    {"a split NC file outside the project, by an absolute path", VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         p.Replace("ORG-NC-FILE = .\\nc\\finish.nc", "ORG-NC-FILE = " + p.File("victim/finish.nc"));
         return VictimSource(p);
     },
     0, "", kVictim},
    {"an STL block whose model claims a billion facets", VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         std::string head(80, ' ');
         const std::uint32_t facets = 1'000'000'000;
         head.append(reinterpret_cast<const char*>(&facets), sizeof facets);
         p.Write("calc/huge.stl", head);
         fs::resize_file(p.File("calc/huge.stl"), 84 + 50 * std::uintmax_t{facets});
         p.Append("SEGMENT STL\r\nSTL-FILE = .\\\\huge.stl\r\nSEGMENT END\r\n");
         return ProjectOnly(p);
     },
     1, "ERROR : STL 変換 ... ファイルエラー", kRunOutputs},
    {"twenty thousand full circles of 50 m radius", VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         p.Write("calc/nc/pocket.nc", HugeCircles());
         return ProjectOnly(p);
     },
     1, "NC の移動の分割数が上限の 10000000 を超えるため、読み込みません。", kRunOutputs},
    {"a disk that fills while the outputs are written",
     VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         p.Write("calc/nc/pocket.nc", LongProgram());
         return ProjectOnly(p);
     },
     1,
     "pocket.nc.csv could not be written.",
     {"calc/pocket.nc.csv"},
     kFullDiskBytes},
    {"a settings file of more lines than the reader takes", VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         EXPECT_TRUE(vqtest::WriteTooManyLines(p.File("data/Varnquil.ini"), "MAX-PROC = 200\r\n"));
         return ProjectOnly(p);
     },
     1, "the settings file was refused", kRunOutputs},
    {"a work map that is no Z-map", VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         p.Write("calc/work.zmp", std::string(4096, 'x'));
         return ProjectOnly(p);
     },
     1, "work.zmp", kRunOutputs},
    // A named pipe without a writer would keep the reader in its open for ever: every input is
    // refused at once when it is no regular file, saying which file and what it is.
    {"an NC program that is a named pipe", VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         p.MakePipe("calc/nc/pocket.nc");
         return ProjectOnly(p);
     },
     1, "ファイルではないため読み込めません。（名前付きパイプ）\n[ PLACE/calc/nc/pocket.nc ]",
     kRunOutputs},
    {"a work map that is a named pipe", VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         p.MakePipe("calc/work.zmp");
         return ProjectOnly(p);
     },
     1, "PLACE/calc/work.zmp]\nファイルではないため読み込めません。（名前付きパイプ）",
     kRunOutputs},
    {"a work map that is a folder", VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         p.MakeFolder("calc/work.zmp");
         return ProjectOnly(p);
     },
     1, "PLACE/calc/work.zmp]\nファイルではないため読み込めません。（フォルダ）", kRunOutputs},
    {"the settings file a named pipe", VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         p.MakePipe("data/Varnquil.ini");
         return ProjectOnly(p);
     },
     1, "ファイルではないため読み込めません。（名前付きパイプ）\n[ PLACE/data/Varnquil.ini ]",
     kRunOutputs},
    {"the machine file a named pipe", VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         p.MakePipe("calc/tools/mill.mcn");
         return ProjectOnly(p);
     },
     1, "ファイルではないため読み込めません。（名前付きパイプ）\n[ PLACE/calc/tools/mill.mcn ]",
     kRunOutputs},
    {"the project file a folder",
     VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         p.MakeFolder("calc/folder.prb");
         return std::vector<std::string>{p.File("calc/folder.prb")};
     },
     1,
     "ファイルではないため読み込めません。（フォルダ）\n[ PLACE/calc/folder.prb ]",
     {}},
    // Heights or an origin that are no numbers are no work: nothing could be cut or measured.
    {"a work map whose heights are all NaN", VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         p.SpoilWork([](std::string&, std::span<float> heights) {
             std::fill(heights.begin(), heights.end(), NAN);
         });
         return ProjectOnly(p);
     },
     1, "PLACE/calc/work.zmp]\n有限の数値でないセルの高さがあります。", kRunOutputs},
    {"a work map whose origin is plus infinity", VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         p.SpoilWork([](std::string& header, std::span<float>) {
             const float inf = INFINITY;
             std::memcpy(header.data() + 32, &inf, 4);
         });
         return ProjectOnly(p);
     },
     1, "PLACE/calc/work.zmp]\n原点、基準 Z、最低 Z または最高 Z が有限の数値ではありません。",
     kRunOutputs},
    {"a work map whose origin is minus infinity", VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         p.SpoilWork([](std::string& header, std::span<float>) {
             const float inf = -INFINITY;
             std::memcpy(header.data() + 36, &inf, 4);
         });
         return ProjectOnly(p);
     },
     1, "原点、基準 Z、最低 Z または最高 Z が有限の数値ではありません。", kRunOutputs},
    // The product shape is checked as the work is, and named with its reason when it is not
    // taken; the calculation does not need it and goes on.
    {"a product map whose heights are all NaN",
     VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         p.SpoilProduct([](std::string&, std::span<float> heights) {
             std::fill(heights.begin(), heights.end(), NAN);
         });
         return ProjectOnly(p);
     },
     0,
     "製品形状のファイルが読み込めません。\n[ PLACE/calc/product.zmp ]\n"
     "有限の数値でないセルの高さがあります。",
     {"calc/product.zmp"}},
    {"a product map whose origin is plus infinity",
     VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         p.SpoilProduct([](std::string& header, std::span<float>) {
             const float inf = INFINITY;
             std::memcpy(header.data() + 32, &inf, 4);
         });
         return ProjectOnly(p);
     },
     0,
     "製品形状のファイルが読み込めません。\n[ PLACE/calc/product.zmp ]\n"
     "原点、基準 Z、最低 Z または最高 Z が有限の数値ではありません。",
     {"calc/product.zmp"}},
    {"an STL block whose model has a vertex that is no number", VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) { return WithStlBlock(p, TwoFacets(NAN, 0, 0)); }, 1,
     "STL ファイルに使えない頂点があります。（三角形 1 の 2 番目の頂点", kRunOutputs},
    {"an STL block whose model has a vertex 1e30 mm away", VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) { return WithStlBlock(p, TwoFacets(0, 1e30f, 0)); }, 1,
     "STL ファイルに使えない頂点があります。（三角形 1 の 2 番目の頂点: 0, 1.00000002e+30, 0）",
     kRunOutputs},
    {"an optimised program that would be named as its own program",
     VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         WriteSaveFolderMachine(p, "$NC/");
         return ProjectOnly(p);
     },
     1,
     "the optimised program of PLACE/calc/nc/pocket.nc could not be written.",
     {"calc/nc/pocket.nc"}},
    {"a save folder that cannot be made (none named)",
     VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         WriteSaveFolderMachine(p, "");
         return ProjectOnly(p);
     },
     1,
     "the optimised program of PLACE/calc/nc/pocket.nc could not be written.",
     {"calc/nc/pocket.nc"}},
    // Nothing was calculated: the project report of the last run that took place stays with it.
    {"a refused run beside the project report of an earlier run",
     VARNQUIL_MAIN_PROGRAM,
     [](const Place& p) {
         p.Write("calc/job-OPT.csv", "THE REPORT OF AN EARLIER RUN\r\n");
         p.Replace("TOOLNAME = D6-BALL", "TOOLNAME = NO-SUCH-TOOL");
         return ProjectOnly(p);
     },
     1,
     "NO-SUCH-TOOL",
     {"calc/job-OPT.csv"}},
};

// The state of a file: its bytes, or none.
std::optional<std::string> StateOf(const std::string& path) {
    if (!fs::exists(path)) return std::nullopt;
    return vq::ReadWholeFile(path).value_or("<unreadable>");
}

void PrintTo(const HostileRow& row, std::ostream* out) {
    *out << row.name;
}

class HostileInput : public testing::TestWithParam<HostileRow> {
protected:
    HostileInput() { fixture_.Write(folder_.File("calc")); }

    vqtest::BatchRunFolder folder_;
    vqtest::CalcFixture fixture_;
};

TEST_P(HostileInput, IsRefusedFastWithItsReasonAndWritesNothingItMustNot) {
    const HostileRow& row = GetParam();
    const Place place(folder_.Path());
    std::vector<std::string> args = row.prepare(place);
    args.insert(args.begin(), row.program);
    std::vector<std::optional<std::string>> before;
    for (const std::string& file : row.untouched) before.push_back(StateOf(place.File(file)));

    const vqtest::BatchRun run = vqtest::RunWithoutDisplay(
        args, folder_.File("stderr.txt"),
        vqtest::RunLimits{
            .memoryMb = kMemoryMb, .fileSize = row.fileSize, .deadlineSeconds = kDeadlineSeconds});

    std::printf("hostile input: %-70s %6.2f s %7.1f MB\n", row.name, run.seconds,
                static_cast<double>(run.peakBytes) / (1 << 20));
    EXPECT_FALSE(run.timedOut) << "still running after " << kDeadlineSeconds << " s";
    EXPECT_EQ(run.exitCode, row.exitCode) << "signal " << run.signal << "\n" << run.errors;
    std::string message = row.message;
    if (const std::size_t at = message.find(kPlaceMark); at != std::string::npos) {
        message.replace(at, kPlaceMark.size(), place.File(""));
    }
    EXPECT_NE(run.errors.find(message), std::string::npos) << message << "\n" << run.errors;
    EXPECT_LT(run.peakBytes, std::uint64_t{kMemoryMb} << 20);
    for (std::size_t i = 0; i < row.untouched.size(); ++i) {
        EXPECT_EQ(StateOf(place.File(row.untouched[i])), before[i]) << row.untouched[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileInput, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<HostileRow>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             }
                             return name;
                         });

// A project whose split file lies elsewhere (a shared drive), with its steps naming the part
// files beside it as they were first made: opening it splits the file again into the project's
// folder, where the steps load their parts from, and the run goes to its end without a part
// beside the file.
TEST(SplitFileElsewhere, IsSplitAgainIntoTheProjectsFolderAndItsStepsRunFromThere) {
    vqtest::BatchRunFolder folder;
    vqtest::CalcFixture fixture;
    fixture.Write(folder.File("calc"));
    const Place place(folder.Path());
    fs::create_directory(place.File("share"));
    fs::rename(place.File("calc/nc/finish.nc"), place.File("share/finish.nc"));
    std::vector<std::string> parts;
    for (const std::string& part : fixture.finishParts) {
        parts.push_back(vq::FileNameOf(part));
        fs::remove(part);
        place.Replace(".\\nc\\" + parts.back(), place.File("share/" + parts.back()));
    }
    place.Replace("ORG-NC-FILE = .\\nc\\finish.nc",
                  "ORG-NC-FILE = " + place.File("share/finish.nc"));

    const vqtest::BatchRun run = vqtest::RunWithoutDisplay(
        {VARNQUIL_MAIN_PROGRAM, place.Project()}, folder.File("stderr.txt"),
        vqtest::RunLimits{.memoryMb = kMemoryMb, .deadlineSeconds = kDeadlineSeconds});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The run's own outputs follow the machine's naming (beside the NC files, the joined program
    // of the split file beside it); the parts are the opening's.
    for (const std::string& part : parts) {
        EXPECT_TRUE(vq::FileExists(place.File("calc/" + part))) << part;
        EXPECT_TRUE(vq::FileExists(fixture.Optimized(place.File("calc/" + part)))) << part;
        EXPECT_FALSE(vq::FileExists(place.File("share/" + part))) << part;
    }
}

}  // namespace
