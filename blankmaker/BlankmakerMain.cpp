// Blankmaker: stock Z-maps from box or cylinder parameters, and .ruz grids as Z-maps. With a
// file argument it runs without a window (messages go to standard error); without one it shows
// its dialog in the GUI host. The exit code is the run's status (see BlankmakerApp.h).

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "blankmaker/BlankmakerApp.h"
#include "blankmaker/BlankmakerMessages.h"
#include "foundation/KvVersionInfo.h"
#include "platform/AppContext.h"
#include "platform/Path.h"
#include "platform/ProgramFailure.h"
#include "platform/gui/GuiHost.h"

namespace {

// The window the dialog and the message boxes are shown in, in pixels.
constexpr int kWindowWidth = 460;
constexpr int kWindowHeight = 480;

// The GUI host for the dialog; none (the dialog then counts as cancelled) without a display.
std::unique_ptr<vq::GuiHost> OpenWindow(vq::AppContext& context, const char* programName) {
    try {
        return std::make_unique<vq::GuiHost>(
            context, vq::GuiHostOptions{kProgramTitle, kWindowWidth, kWindowHeight, {programName}});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Blankmaker: %s\n", e.what());
        return nullptr;
    }
}

int RunProgram(int argc, char** argv) {
    vq::AppContext context;
    vq::ScopedContext scope(context);
    InstallProgramVersion(context, vq::RunningProgramPath());
    const std::vector<std::string> args(argv + 1, argv + argc);
    const BlankmakerCommand command = ParseBlankmakerCommand(args);
    std::unique_ptr<vq::GuiHost> host;
    if (command.mode == BlankmakerCommand::Mode::kInteractive) {
        host = OpenWindow(context, argv[0]);
    } else {
        context.batchMode = true;
    }
    return RunBlankmaker(command, vq::RunningProgramPath());
}

}  // namespace

int main(int argc, char** argv) {
    return vq::RunCatchingFailures("Blankmaker", "the run", [&] { return RunProgram(argc, argv); });
}
