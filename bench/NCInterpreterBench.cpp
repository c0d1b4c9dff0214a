// Speed of NC loading and interpretation on long programs, against a plain loop that only
// tokenises the same lines, in the same run. Prints lines per second of each; a program ten
// times as long should take ten times as long. Loading into a new program also pays for the
// first touch of its block array (128 bytes a line), which the operating system makes
// expensive beyond a few hundred megabytes; loading again into the same program does not.
//
// The program is the finishing program of BenchPrograms.h.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchNcSetting.h"
#include "bench/BenchPrograms.h"
#include "bench/BenchSupport.h"
#include "nc/KvNCData.h"
#include "nc/KvNCInterpreter.h"
#include "nc/KvNCLoad.h"
#include "nc/KvNCTokenizer.h"

namespace {

const char* const kLinesPerSecond = "lines/s";

using Setting = vqbench::NcSetting;

// Reference: tokenising every line, nothing else.
void TokenizeOnly(benchmark::State& state) {
    const int lineCount = static_cast<int>(state.range(0));
    const std::vector<std::string> lines = vqbench::MakeProgram(lineCount);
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
    if (LoadProgram(program, setting.Env(), vqbench::ProgramFile(lineCount), 0, -1, 10, 0) != 1) {
        state.SkipWithError("the program did not load");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            KvNCInterpreter::Interpret(program, setting.Env(), 0, KvNCData::kKeepFirstSlot, 10, 0));
    }
    vqbench::SetRate(state, kLinesPerSecond, lineCount);
}

void LoadFile(benchmark::State& state) {
    const int lineCount = static_cast<int>(state.range(0));
    Setting setting;
    const std::string path = vqbench::ProgramFile(lineCount);
    for (auto _ : state) {
        KvNCData program(0, setting.CalcDefaults());
        benchmark::DoNotOptimize(LoadProgram(program, setting.Env(), path, 0, -1, 10, 0));
    }
    vqbench::SetRate(state, kLinesPerSecond, lineCount);
}

// Loading again into the same program, as a reload does: the blocks are there already, so this
// is the loader's own work without the first touch of fresh memory.
void Reload(benchmark::State& state) {
    const int lineCount = static_cast<int>(state.range(0));
    Setting setting;
    KvNCData program(0, setting.CalcDefaults());
    const std::string path = vqbench::ProgramFile(lineCount);
    LoadProgram(program, setting.Env(), path, 0, -1, 10, 0);
    for (auto _ : state) benchmark::DoNotOptimize(ReloadProgram(program, setting.Env(), 0));
    vqbench::SetRate(state, kLinesPerSecond, lineCount);
}

}  // namespace

BENCHMARK(TokenizeOnly)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Interpret)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFile)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Reload)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
