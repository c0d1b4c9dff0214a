// Sheetwriter: loads the job rows of an instruction sheet for the project wizard, or writes the
// calculated times and lengths back into it (see SheetwriterApp.h). Its messages are shown in
// the GUI host when there is a display, else written to standard error.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KvVersionInfo.h"
#include "platform/AppContext.h"
#include "platform/Path.h"
#include "platform/ProgramFailure.h"
#include "sheet/SheetProgramWindow.h"
#include "sheet/SheetwriterApp.h"

namespace {

// The window the messages and the message boxes are shown in, in pixels.
constexpr int kWindowWidth = 480;
constexpr int kWindowHeight = 240;

int RunProgram(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const SheetwriterArgs parsed = ParseSheetwriterArgs(args);
    // Fewer than three arguments: nothing to do, and no window is opened; the command line is
    // shown instead, for whoever started it by hand.
    if (!parsed.complete) {
        std::fputs(kSheetwriterUsage, stderr);
        return Sheetwriter::kExitFailed;
    }
    vq::AppContext context;
    vq::ScopedContext scope(context);
    InstallProgramVersion(context, vq::RunningProgramPath());
    const std::unique_ptr<vq::GuiHost> host =
        OpenSheetProgramWindow(context, kSheetwriterTitle, kWindowWidth, kWindowHeight, argv[0]);
    return Sheetwriter(parsed).Run();
}

}  // namespace

int main(int argc, char** argv) {
    return vq::RunCatchingFailures("Sheetwriter", "the run",
                                   [&] { return RunProgram(argc, argv); });
}
