// Memory and speed of loading NC programs (reading the file and interpreting it), on two long
// programs: a 280,000-line 3-D raster finish and a 100,000-line program with 30,000 arcs in all
// three planes (BenchPrograms.h). Times each load into a fresh program, and the refusal of
// 20,000 full circles of 50 m radius, whose chords pass the program's piece limit after a
// twentieth of them. Then prints what a loaded program holds, from every allocation of this
// process counted:
//   - bytes per block: the raster program's bytes without its lines' text, per line (each of
//     its lines is one block of one piece), against the target of 64; and with the text;
//   - bytes per piece: the arc program's bytes without its text and its blocks (at the raster's
//     rate), per further piece (the chords of its arcs), against the piece's own 40 bytes;
//   - the peak of each load above the empty program, transient buffers included;
//   - the peak resident memory of a batch run of the real program over the sample project with
//     the raster program as its ball-end step (simulation, optimisation, the check of the
//     optimised program, writing), against the target of 48 MB.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "bench/BenchNcSetting.h"
#include "bench/BenchPrograms.h"
#include "bench/BenchRunFolder.h"
#include "bench/BenchSupport.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCLoad.h"
#include "platform/FileIo.h"
#include "platform/Process.h"

// The replacements below pair malloc with free behind operator new and delete, which the
// compiler cannot see through when it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> peakBytes{0};

void Count(std::int64_t bytes) {
    const std::int64_t live = liveBytes.fetch_add(bytes) + bytes;
    std::int64_t peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
}

std::int64_t UsableSize(void* p) {
    return static_cast<std::int64_t>(malloc_usable_size(p));
}

// What malloc holds for an ordinary allocation, its small rounding included.
void* CountedAlloc(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p) Count(UsableSize(p));
    return p;
}

void CountedFree(void* p) {
    if (!p) return;
    Count(-UsableSize(p));
    std::free(p);
}

// An aligned allocation counts as the bytes asked for: what malloc holds around it to align it
// is address space, not memory the program touches.
void* CountedAlignedAlloc(std::size_t n, std::align_val_t alignment) {
    const auto align = static_cast<std::size_t>(alignment);
    void* p = std::aligned_alloc(align, (n + align - 1) / align * align);
    if (!p) throw std::bad_alloc();
    Count(static_cast<std::int64_t>(n));
    return p;
}

void CountedAlignedFree(void* p, std::size_t n) {
    if (!p) return;
    Count(-static_cast<std::int64_t>(n));
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) {
    if (void* p = CountedAlloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = CountedAlloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return CountedAlloc(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return CountedAlloc(n);
}
void operator delete(void* p) noexcept {
    CountedFree(p);
}
void operator delete[](void* p) noexcept {
    CountedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    CountedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    CountedFree(p);
}
void* operator new(std::size_t n, std::align_val_t alignment) {
    return CountedAlignedAlloc(n, alignment);
}
void* operator new[](std::size_t n, std::align_val_t alignment) {
    return CountedAlignedAlloc(n, alignment);
}
void operator delete(void* p, std::size_t n, std::align_val_t) noexcept {
    CountedAlignedFree(p, n);
}
void operator delete[](void* p, std::size_t n, std::align_val_t) noexcept {
    CountedAlignedFree(p, n);
}

namespace {

constexpr int kRasterLines = 280000;
constexpr int kArcLines = 100000;
constexpr int kFullCircles = 20000;
constexpr double kFullCircleRadius = 50000.0;
const char* const kLinesPerSecond = "lines/s";

const std::string& RasterFile() {
    static const std::string path =
        vqbench::ProgramFileOf("raster-280k", vqbench::RasterProgram(kRasterLines));
    return path;
}

const std::string& ArcFile() {
    static const std::string path =
        vqbench::ProgramFileOf("arcs-100k", vqbench::ArcProgram(kArcLines));
    return path;
}

const std::string& FullCircleFile() {
    static const std::string path = vqbench::ProgramFileOf(
        "circles-50m", vqbench::FullCircleProgram(kFullCircles, kFullCircleRadius));
    return path;
}

void Load(benchmark::State& state, const std::string& path) {
    vqbench::NcSetting setting;
    int lines = 0;
    for (auto _ : state) {
        auto program = std::make_unique<KvNCData>(0, setting.CalcDefaults());
        if (LoadProgram(*program, setting.Env(), path, 0, -1, 10, 0) != 1) {
            state.SkipWithError("the program did not load");
            return;
        }
        lines = program->blockCount;
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
    vqbench::SetRate(state, kLinesPerSecond, lines);
}

void LoadRaster(benchmark::State& state) {
    Load(state, RasterFile());
}

void LoadArcs(benchmark::State& state) {
    Load(state, ArcFile());
}

void RefuseFullCircles(benchmark::State& state) {
    vqbench::NcSetting setting;
    for (auto _ : state) {
        auto program = std::make_unique<KvNCData>(0, setting.CalcDefaults());
        LoadProgram(*program, setting.Env(), FullCircleFile(), 0, -1, 10, 0);
        if (!program->flags.refused) {
            state.SkipWithError("the program was not refused");
            return;
        }
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
}

// What one loaded program holds and what its load took at most, in bytes above the empty
// program, with its counts.
struct Held {
    std::int64_t bytes = 0;
    std::int64_t peak = 0;
    std::int64_t text = 0;    // the lines with their terminating NULs
    std::int64_t blocks = 0;  // one a line
    std::int64_t pieces = 0;  // pieces besides each block's own
    std::int64_t arcs = 0;
};

Held Measure(const std::string& path) {
    vqbench::NcSetting setting;
    KvNCData program(0, setting.CalcDefaults());
    const std::int64_t before = liveBytes.load();
    peakBytes.store(before);
    Held held;
    if (LoadProgram(program, setting.Env(), path, 0, -1, 10, 0) != 1) return held;
    held.bytes = liveBytes.load() - before;
    held.peak = peakBytes.load() - before;
    for (const KvNCBlock& block : program.UsedBlocks()) {
        ++held.blocks;
        if (block.text) held.text += static_cast<std::int64_t>(std::strlen(block.text)) + 1;
        held.pieces += block.SegCount();
        if (block.motion == kMotionArcCw || block.motion == kMotionArcCcw) ++held.arcs;
    }
    return held;
}

double Megabytes(std::int64_t bytes) {
    return static_cast<double>(bytes) / (1 << 20);
}

void PrintMemory() {
    const Held raster = Measure(RasterFile());
    const Held arcs = Measure(ArcFile());
    if (raster.blocks == 0 || arcs.pieces == 0) {
        std::printf("\nthe programs did not load\n");
        return;
    }
    const double perBlock = static_cast<double>(raster.bytes - raster.text) / raster.blocks;
    const double perPiece = (static_cast<double>(arcs.bytes - arcs.text) - perBlock * arcs.blocks) /
                            static_cast<double>(arcs.pieces);
    std::printf("\n%-8s %8s %8s %9s %10s %10s %10s\n", "program", "lines", "arcs", "pieces",
                "text MiB", "held MiB", "peak MiB");
    for (const auto& [name, h] : {std::pair{"raster", raster}, std::pair{"arcs", arcs}}) {
        std::printf("%-8s %8lld %8lld %9lld %10.1f %10.1f %10.1f\n", name,
                    static_cast<long long>(h.blocks), static_cast<long long>(h.arcs),
                    static_cast<long long>(h.pieces), Megabytes(h.text), Megabytes(h.bytes),
                    Megabytes(h.peak));
    }
    const double perLine = static_cast<double>(raster.bytes) / raster.blocks;
    std::printf(
        "bytes per block %.1f (target 64; %.1f with the line's text), bytes per piece %.1f "
        "(target 40)\n",
        perBlock, perLine, perPiece);
}

constexpr int kBatchTimeoutMs = 10 * 60 * 1000;
constexpr const char* kReplacedStep = "ball-finish.nc";

// The sample project in a fresh run folder, the raster program in place of its ball-end
// finish; the project file.
std::filesystem::path MakeRasterSample(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    vqbench::PrepareRunFolder(folder);
    const fs::path project = folder / "sample";
    fs::copy(VARNQUIL_SAMPLE_DIR, project, fs::copy_options::recursive);
    fs::copy_file(RasterFile(), project / "nc" / "raster-280k.nc");
    const fs::path file = project / "sample.prb";
    std::string text = vq::ReadWholeFile(file.string()).value_or("");
    const std::size_t at = text.find(kReplacedStep);
    if (at == std::string::npos) return {};
    text.replace(at, std::strlen(kReplacedStep), "raster-280k.nc");
    vq::WriteFileAtomically(file.string(), text);
    return file;
}

// The peak resident memory of the batch run in kilobytes, as /usr/bin/time reports it; 0 when
// it failed (said why). The run is the only program this one starts, so the largest child's
// peak is the run's. A child counts its parent's memory until it starts the program: the run
// goes first, while this program holds little.
long BatchPeak() {
    const std::filesystem::path project =
        MakeRasterSample(std::filesystem::temp_directory_path() / "varnquil-bench-batchpeak");
    if (project.empty()) {
        std::printf("the sample project has no step %s to replace\n", kReplacedStep);
        return 0;
    }
    const int code = vq::RunProgram({VARNQUIL_MAIN_PROGRAM, project.string()}, kBatchTimeoutMs);
    if (code != 0) {
        std::printf("the batch run ended with %d\n", code);
        return 0;
    }
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// In MB of 1,000 kilobytes, the unit the target is stated in.
void PrintBatchPeak(long kilobytes) {
    if (kilobytes == 0) return;
    std::printf(
        "\nbatch run of the sample with the 280k-line raster: peak %ld kB = %.1f MB "
        "(target 48 MB)\n",
        kilobytes, static_cast<double>(kilobytes) / 1000.0);
}

}  // namespace

BENCHMARK(LoadRaster)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(LoadArcs)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(RefuseFullCircles)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const long batchPeak = BatchPeak();
    benchmark::RunSpecifiedBenchmarks();
    PrintMemory();
    PrintBatchPeak(batchPeak);
    benchmark::Shutdown();
    return 0;
}
