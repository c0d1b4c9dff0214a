// Clampconv: holder shape files, given as arguments (dropped on its icon or its desktop entry),
// become holders in the holder file beside the program. Its one message box is shown in the GUI
// host when there is a display, else written to standard error. Exit code 0, 1 when the
// holder file could not be saved, or 2 when no shape file gave a holder.

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "clampconv/ClampconvApp.h"
#include "foundation/KvVersionInfo.h"
#include "platform/AppContext.h"
#include "platform/Path.h"
#include "platform/ProgramFailure.h"
#include "platform/gui/GuiHost.h"

namespace {

// The window the message box is shown in, in pixels.
constexpr int kWindowWidth = 520;
constexpr int kWindowHeight = 360;

// The GUI host for the message box; none without a display: the box then goes to standard
// error and takes its default answer.
std::unique_ptr<vq::GuiHost> OpenWindow(vq::AppContext& context, const char* programName) {
    try {
        return std::make_unique<vq::GuiHost>(
            context,
            vq::GuiHostOptions{kClampconvTitle, kWindowWidth, kWindowHeight, {programName}});
    } catch (const std::exception&) {
        context.batchMode = true;
        return nullptr;
    }
}

int RunProgram(int argc, char** argv) {
    vq::AppContext context;
    vq::ScopedContext scope(context);
    InstallProgramVersion(context, vq::RunningProgramPath());
    const std::unique_ptr<vq::GuiHost> host = OpenWindow(context, argv[0]);
    const std::vector<std::string> shapeFiles(argv + 1, argv + argc);
    ClampconvApp app(vq::RunningProgramPath());
    return app.Run(shapeFiles);
}

}  // namespace

int main(int argc, char** argv) {
    return vq::RunCatchingFailures("Clampconv", "the conversion",
                                   [&] { return RunProgram(argc, argv); });
}
