// Speed of a calculation started from the main window against the same project run in batch
// mode. The window run opens the sample project in the main window as the program builds it
// (GUI host, 3-D view, dialog manager with its panels) on the X display of the environment,
// starts the calculation with the calculation panel's "開始" and is timed until the view shows
// the result, while the view and the progress window are drawn as it goes. The batch run is the
// whole main program on the project (.prb), timed from its start to its end, as a user runs it.
// Each run gets a fresh copy of the project in a run folder of its own (data folder, registry
// store, accepted agreement), as scripts/run prepares one. Prints seconds per run and the
// window run's rate against the batch run's.
//
// It needs an X display; on a machine without one:
//
//     xvfb-run -a -s "-screen 0 1600x1000x24" build/release/bench/WindowRunBench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "platform/AppContext.h"
#include "platform/DialogDriver.h"
#include "platform/LargeAllocator.h"
#include "platform/Process.h"
#include "platform/gui/GuiHost.h"
#include "shell/app/KvAgreement.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvCalcDlg.h"
#include "shell/window/VarnquilGuiView.h"

namespace {

namespace fs = std::filesystem;
using namespace vqbench;

const char* const kRunsPerSecond = "runs/s";
constexpr int kRunTimeoutMs = 10 * 60 * 1000;
// Frames the window draws after opening a project, before the run starts.
constexpr int kSettleFrames = 10;

const fs::path& RunFolder() {
    static const fs::path folder = fs::temp_directory_path() / "varnquil-bench-windowrun";
    return folder;
}

void PrepareRunFolder() {
    fs::remove_all(RunFolder());
    fs::create_directories(RunFolder() / "data");
    setenv("VARNQUIL_REGISTRY_DIR", (RunFolder() / "registry").c_str(), 1);
    const KvParam defaults(KvParam::DefaultsOnly{});
    defaults.WriteFile((RunFolder() / "data" / "Varnquil.ini").string());
    // The machine the settings name, in their tool folder: the machine panel finds it.
    KvMachineSettings().SaveFile(
        KvMachineSettings::MakeFilePath((RunFolder() / "data").string(), defaults.machineFile));
    SetSystemFolder((RunFolder() / "data").string());
    AcceptAgreement();
}

// A fresh copy of the sample project; the file of the kind given: .prj is opened in the window,
// .prb runs in batch mode.
std::string FreshSample(const char* name, const char* file) {
    const fs::path folder = RunFolder() / name;
    fs::remove_all(folder);
    fs::copy(VARNQUIL_SAMPLE_DIR, folder, fs::copy_options::recursive);
    return (folder / file).string();
}

// The window's main object ends the benchmark when it would end the program.
VarnquilEnv Env() {
    VarnquilEnv env;
    env.exitProgram = [](int code) {
        std::fprintf(stderr, "the main object ended the program with %d\n", code);
        std::exit(code);
    };
    return env;
}

// The main window as the program opens it.
class Window {
public:
    Window()
        : main_(context_, Env(), false),
          host_(context_, {"WindowRunBench", 1280, 800}),
          view_(host_, main_) {
        main_.SetView(&view_);
        KvGLMenuEnv env;
        env.focusMainWindow = [this] { host_.FocusView(); };
        env.view = &view_.View();
        env.display = &view_.State();
        menu_ = std::make_unique<KvGLMenu>(main_, main_.Settings(), env);
        menu_->MoveAllWnd(host_.WorkArea().Right(), host_.WorkArea());
    }
    ~Window() {
        menu_.reset();
        main_.SetView(nullptr);
    }

    void Open(const std::string& project) {
        main_.OpenFile(project, true, VarnquilGL::kReportCheck, false);
        menu_->OnMenuCommand(KvCmd::kCalc);
        int frames = 0;
        host_.RunUntil([&] { return ++frames > kSettleFrames; });
    }
    // The calculation panel's "開始": the run, to its end, and the frame that shows its result.
    void Run() {
        vq::DialogDriver(*menu_->CalcPanel()).Click(vq::IdOk);
        int frames = 0;
        host_.RunUntil([&] { return ++frames > 1; });
    }
    int ViewDraws() const { return host_.ViewDraws(); }
    vq::AppContext& Context() { return context_; }

private:
    vq::AppContext context_;
    vq::ScopedContext scope_{context_};
    VarnquilGL main_;
    vq::GuiHost host_;
    VarnquilGuiView view_;
    std::unique_ptr<KvGLMenu> menu_;
};

Window* TheWindow() {
    static std::unique_ptr<Window> window = [] {
        try {
            return std::make_unique<Window>();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "no window: %s\n", e.what());
            return std::unique_ptr<Window>();
        }
    }();
    return window.get();
}

void WindowRun(benchmark::State& state) {
    Window* window = TheWindow();
    if (!window) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    vq::ScopedContext scope(window->Context());
    int draws = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window->Open(FreshSample("window", "sample.prj"));
        const int before = window->ViewDraws();
        state.ResumeTiming();
        window->Run();
        draws += window->ViewDraws() - before;
    }
    SetRate(state, kRunsPerSecond, 1);
    state.counters["view draws"] = benchmark::Counter(draws, benchmark::Counter::kAvgIterations);
}

void BatchRun(benchmark::State& state) {
    int code = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string project = FreshSample("batch", "sample.prb");
        state.ResumeTiming();
        code = vq::RunProgram({VARNQUIL_MAIN_PROGRAM, project}, kRunTimeoutMs);
        if (code != 0) break;
    }
    if (code != 0) {
        state.SkipWithError(("the program ended with " + std::to_string(code)).c_str());
        return;
    }
    SetRate(state, kRunsPerSecond, 1);
}

void Register(const char* name, void (*run)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, run)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The memory the main program uses when it opens its window.
    vq::MapLargeBuffersApart();
    vq::KeepFreedRoomForFrames();
    PrepareRunFolder();
    Register("Sample/Window", WindowRun);
    Register("Sample/Batch", BatchRun);
    return RunWithRatios({.counter = kRunsPerSecond,
                          .title = "calculation run",
                          .pairs = {{"Sample/Window", "Sample/Batch"}},
                          .nameWidth = 16,
                          .note = "  (target: at least 0.667, the window within 1.5 x batch)"});
}
