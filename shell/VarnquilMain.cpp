// The main program. With a .prb (or .PRB) project it runs the project without a window: no X
// connection, no GL, message boxes on standard error, the exit code the run's outcome.
// Otherwise it opens its window in the GUI host.

#include <X11/Xlib.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/KvVersionInfo.h"
#include "geometry/KvToolAssembly.h"
#include "nc/simulation/KvNCSimulation.h"
#include "platform/AppContext.h"
#include "platform/LargeAllocator.h"
#include "platform/Path.h"
#include "platform/ProgramFailure.h"
#include "shell/app/VarnquilCommandLine.h"
#include "shell/app/VarnquilStartup.h"
#include "shell/window/VarnquilWindowParts.h"

namespace {

// The primary screen's size, read once before the window is made so that it can be clamped to
// it; 0 x 0 when there is no display.
void ReadScreenSize(vq::AppContext& context) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    const int screen = DefaultScreen(display);
    context.screenWidth = DisplayWidth(display, screen);
    context.screenHeight = DisplayHeight(display, screen);
    XCloseDisplay(display);
}

// The threads a calculation may use: VARNQUIL_THREADS when it names a count (1 runs everything on
// one thread), else the cores this process may run on, at most 8 (more bands than that leave each
// too few rows of a work to pay for themselves). The thread that hands out the results cuts a
// band itself, so two cores pay as well.
int CalculationThreads() {
    constexpr int kMostThreads = 8;
    if (const char* text = std::getenv("VARNQUIL_THREADS"); text && *text) {
        char* end = nullptr;
        const long threads = std::strtol(text, &end, 10);
        if (*end == '\0' && threads >= 1) return static_cast<int>(std::min<long>(threads, 64));
        std::fprintf(stderr,
                     "VARNQUIL_THREADS=%s is not a thread count; the machine's cores are used\n",
                     text);
    }
    cpu_set_t allowed;
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                          ? CPU_COUNT(&allowed)
                          : static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, kMostThreads);
}

// The program's own work, from its context to the end of its run.
int RunMain(int argc, char** argv) {
    vq::MapLargeBuffersApart();
    vq::AppContext context;
    vq::ScopedContext installed(context);
    InstallProgramVersion(context, vq::RunningProgramPath());
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        KvVersionInfo version;
        version.Load(vq::RunningProgramPath());
        std::printf("%s %s\n", version.GetString("ProductName").c_str(),
                    version.GetString("FileVersion").c_str());
        return 0;
    }

    // Every move calculated in full, for comparing against the shortcuts that skip work which
    // cannot change a result.
    if (const char* full = std::getenv("VARNQUIL_FULL_MOVES");
        full && std::strcmp(full, "1") == 0) {
        KvToolAssembly::SetShortcuts(false);
    }
    KvSimEnv::SetDefaultThreads(CalculationThreads());

    const std::vector<std::string> args(argv, argv + argc);
    VarnquilStartup startup;
    startup.env.programFolder = vq::FolderOf(vq::RunningProgramPath());
    VarnquilWindowParts window(context);
    const VarnquilCommand command = ParseVarnquilCommand(args);
    if (!command.batchRequested && !SheetRunsWithoutWindow(command)) {
        ReadScreenSize(context);
        vq::KeepFreedRoomForFrames();
        startup.window = &window;
    }
    return RunVarnquil(context, args, startup);
}

}  // namespace

int main(int argc, char** argv) {
    // RunVarnquil tells what failed in its own work; this catches what fails around it.
    return vq::RunCatchingFailures("Varnquil", "the start-up", [&] { return RunMain(argc, argv); });
}
