// Sheetreader: a machining instruction sheet as the instruction-sheet CSV of the main program
// (see SheetreaderApp.h). Its layout choice and its messages are shown in the GUI host when
// there is a display; without one the messages go to standard error and a layout choice counts
// as cancelled.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KvVersionInfo.h"
#include "platform/AppContext.h"
#include "platform/Path.h"
#include "platform/ProgramFailure.h"
#include "sheet/SheetProgramWindow.h"
#include "sheet/SheetreaderApp.h"

namespace {

// The window the dialog and the message boxes are shown in, in pixels.
constexpr int kWindowWidth = 480;
constexpr int kWindowHeight = 300;

int RunProgram(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    Sheetreader app(ParseSheetreaderArgs(args));
    // Without a workbook there is nothing to do and no window is opened: the command line is
    // shown instead, for whoever started it by hand.
    if (app.Args().in.empty()) {
        std::fputs(kSheetreaderUsage, stderr);
        return Sheetreader::kExitFailed;
    }
    vq::AppContext context;
    vq::ScopedContext scope(context);
    InstallProgramVersion(context, vq::RunningProgramPath());
    const std::unique_ptr<vq::GuiHost> host =
        OpenSheetProgramWindow(context, kSheetreaderTitle, kWindowWidth, kWindowHeight, argv[0]);
    return app.Run();
}

}  // namespace

int main(int argc, char** argv) {
    return vq::RunCatchingFailures("Sheetreader", "the conversion of the sheet",
                                   [&] { return RunProgram(argc, argv); });
}
