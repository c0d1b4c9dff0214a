// Speed of NC loading and interpretation on long programs, against a plain loop that only
// tokenises the same lines, in the same run. Prints lines per second of each; a program ten
// times as long should take ten times as long. Loading into a new program also pays for the
// first touch of its block array (184 bytes a line), which the operating system makes
// expensive beyond a few hundred megabytes; loading again into the same program does not.
//
// The program is what a CAM system writes for finishing: short G01 moves along a zigzag, a
// quarter circle every twentieth line, a retract, traverse and plunge every fiftieth, sequence
// numbers and an occasional comment.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "nc/KvNCData.h"
#include "nc/KvNCRunEnv.h"
#include "nc/KvNCState.h"
#include "nc/KvNCTokenizer.h"
#include "platform/FileIo.h"
#include "platform/NumberText.h"

namespace {

const char* const kLinesPerSecond = "lines/s";

std::string Fixed(double v) {
    return vq::FormatFixed(v, 3);
}

std::vector<std::string> MakeProgram(int lineCount) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(lineCount));
    lines.push_back("%");
    lines.push_back("O1000 (FINISH)");
    lines.push_back("G90 G54 G17 G00 X0 Y0 Z50. S12000 M03");
    double x = 0, y = 0, z = -1;
    for (int n = 1; static_cast<int>(lines.size()) < lineCount - 2; ++n) {
        const std::string seq = "N" + std::to_string(n) + " ";
        if (n % 50 == 0) {
            lines.push_back(seq + "G00 Z5.");
            y += 2;
            lines.push_back("G00 X" + Fixed(x) + " Y" + Fixed(y));
            lines.push_back("G01 Z" + Fixed(z) + " F300");
        } else if (n % 20 == 0) {
            // A quarter circle of radius 2 mm.
            lines.push_back(seq + "G03 X" + Fixed(x + 2) + " Y" + Fixed(y + 2) + " I0 J2. F1200");
            x += 2;
            y += 2;
        } else if (n % 97 == 0) {
            lines.push_back("(PASS " + std::to_string(n) + ")");
        } else {
            x += (n / 100) % 2 ? -0.5 : 0.5;
            z = -1 - 0.001 * (n % 300);
            lines.push_back(seq + "G01 X" + Fixed(x) + " Y" + Fixed(y) + " Z" + Fixed(z) +
                            " F1200");
        }
    }
    lines.push_back("M30");
    lines.push_back("%");
    return lines;
}

// What the NC code runs with: default settings and machine, its run state.
class Setting {
public:
    const KvNCRunEnv& Env() const { return env_; }
    const KvCalcSetData& CalcDefaults() const { return settings_.calcDefaults; }

private:
    KvParam settings_{KvParam::DefaultsOnly{}};
    KvMachineSettings machine_;
    KvNCState state_;
    KvNCRunEnv env_{.state = state_, .machine = &machine_, .settings = &settings_};
};

// The program of the given length, written once as a file.
std::string ProgramFile(int lineCount) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("varnquil-bench-" + std::to_string(lineCount) + ".nc"))
                                 .string();
    if (!vq::FileExists(path)) {
        std::string bytes;
        for (const std::string& line : MakeProgram(lineCount)) bytes += line + "\r\n";
        vq::WriteFileAtomically(path, bytes);
    }
    return path;
}

// Reference: tokenising every line, nothing else.
void TokenizeOnly(benchmark::State& state) {
    const int lineCount = static_cast<int>(state.range(0));
    const std::vector<std::string> lines = MakeProgram(lineCount);
    KvNCWords words;
    for (auto _ : state) {
        int total = 0;
        for (const std::string& line : lines) total += TokenizeLine(words, kDialectIso, line);
        benchmark::DoNotOptimize(total);
    }
    vqbench::SetRate(state, kLinesPerSecond, lineCount);
}

void Interpret(benchmark::State& state) {
    const int lineCount = static_cast<int>(state.range(0));
    Setting setting;
    KvNCData program(0, setting.CalcDefaults());
    if (program.LoadFile(setting.Env(), ProgramFile(lineCount), 0, -1, 10, 0) != 1) {
        state.SkipWithError("the program did not load");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            program.Interpret(setting.Env(), 0, KvNCData::kKeepFirstSlot, 10, 0));
    }
    vqbench::SetRate(state, kLinesPerSecond, lineCount);
}

void LoadFile(benchmark::State& state) {
    const int lineCount = static_cast<int>(state.range(0));
    Setting setting;
    const std::string path = ProgramFile(lineCount);
    for (auto _ : state) {
        KvNCData program(0, setting.CalcDefaults());
        benchmark::DoNotOptimize(program.LoadFile(setting.Env(), path, 0, -1, 10, 0));
    }
    vqbench::SetRate(state, kLinesPerSecond, lineCount);
}

// Loading again into the same program, as a reload does: the blocks are there already, so this
// is the loader's own work without the first touch of fresh memory.
void Reload(benchmark::State& state) {
    const int lineCount = static_cast<int>(state.range(0));
    Setting setting;
    KvNCData program(0, setting.CalcDefaults());
    const std::string path = ProgramFile(lineCount);
    program.LoadFile(setting.Env(), path, 0, -1, 10, 0);
    for (auto _ : state) benchmark::DoNotOptimize(program.Reload(setting.Env(), 0));
    vqbench::SetRate(state, kLinesPerSecond, lineCount);
}

}  // namespace

BENCHMARK(TokenizeOnly)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Interpret)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFile)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Reload)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
