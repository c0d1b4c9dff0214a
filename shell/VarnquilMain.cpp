// The main program. With a .prb (or .PRB) project it runs the project without a window: no X
// connection, no GL, message boxes on standard error, the exit code the run's outcome.
// Otherwise it opens its window in the GUI host.

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/KvVersionInfo.h"
#include "geometry/KvToolAssembly.h"
#include "platform/AppContext.h"
#include "platform/LargeAllocator.h"
#include "platform/Path.h"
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

}  // namespace

int main(int argc, char** argv) {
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

    const std::vector<std::string> args(argv, argv + argc);
    VarnquilStartup startup;
    startup.env.programFolder = vq::FolderOf(vq::RunningProgramPath());
    VarnquilWindowParts window(context);
    const VarnquilCommand command = ParseVarnquilCommand(args);
    if (!command.batchRequested && !SheetRunsWithoutWindow(command)) {
        ReadScreenSize(context);
        startup.window = &window;
    }
    return RunVarnquil(context, args, startup);
}
