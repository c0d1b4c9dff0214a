/*
 * Lets the calculation side reach the main object: most calls are passed on to main_ with fixed
 * arguments, and StartRun gathers the project, tables, work map and dialogs into one request.
 * Outside programs are started in two ways: viewers stay running and are kept in viewers_, while
 * the document opener is waited for.
 */
#include "shell/VarnquilCalcShell.h"

#include "foundation/KvCheckLog.h"
#include "foundation/KvGLCalls.h"
#include "platform/AppContext.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "project/KvProjectCalc.h"
#include "shell/VarnquilGL.h"

namespace {

// xdg-open hands the file to the desktop's program and ends.
constexpr int kOpenerTimeoutMs = 30 * 1000;

}  // namespace

int VarnquilCalcShell::OpenFile(const std::string& path) {
    return main_.OpenFile(path, false, VarnquilGL::kReportCheck, false);
}

int VarnquilCalcShell::LoadNCFile(const std::string& path) {
    return main_.LoadNCFile(path, false, true, false, 0);
}

void VarnquilCalcShell::RedrawView() {
    main_.RedrawView();
}

KvZmap2& VarnquilCalcShell::WorkMap() {
    return main_.WorkMap();
}

// Loads the display again under its own current path, with the project's display range and alter
// data and with read switched off.
void VarnquilCalcShell::RebuildWorkDisplay() {
    KvProject& project = main_.Project();
    KvWorkData::ZmapLoad load;
    load.range.enabled = project.displayRange.enabled;
    load.range.xMin = project.displayRange.xLower;
    load.range.xMax = project.displayRange.xUpper;
    load.range.yMin = project.displayRange.yLower;
    load.range.yMax = project.displayRange.yUpper;
    load.alter = &project.alter;
    load.mode = KvWorkData::kWork;
    load.read = false;
    project.WorkDisplay().LoadZMapData(project.WorkDisplay().FilePath(), load);
}

// A viewer that fails to start is dropped and never enters viewers_. Ended ones are removed only
// here, at the next successful start, with a wait of 0 so that running viewers do not hold up the
// call.
bool VarnquilCalcShell::StartViewer(const std::vector<std::string>& argv) {
    auto viewer = std::make_unique<vq::ChildProcess>();
    if (!viewer->Start(argv, {}, true)) return false;
    // Viewers that were closed meanwhile are reaped.
    std::erase_if(viewers_, [](const std::unique_ptr<vq::ChildProcess>& child) {
        return child->Wait(0) && child->Ended();
    });
    viewers_.push_back(std::move(viewer));
    return true;
}

// Waits for the opener to end, pumping messages meanwhile so the window stays responsive. Any
// result other than 0 counts as kOpenerFailed.
KvDocumentStart VarnquilCalcShell::OpenDocument(const std::string& path) {
    const std::string opener = vq::FindProgramInPath("xdg-open");
    if (opener.empty()) return KvDocumentStart::kNoOpener;
    return vq::RunProgram({opener, path}, kOpenerTimeoutMs, [] { PumpMessages(); }) == 0
               ? KvDocumentStart::kOpened
               : KvDocumentStart::kOpenerFailed;
}

// The parts are passed by address, so they must live until the run returns. gl is null when the
// context provides no KvGLCalls, and the two callbacks are left empty.
KvCalcRunResult VarnquilCalcShell::StartRun(const KvCalcRunParts& parts) {
    return RunProjectCalculation({.project = main_.Project(),
                                  .settings = main_.Settings(),
                                  .machine = &main_.Machine(),
                                  .tools = main_.Tools(),
                                  .holders = main_.Holders(),
                                  .work = main_.WorkMap(),
                                  .shell = &parts.shell,
                                  .dialog = &parts.dialog,
                                  .toolPicker = &parts.toolPicker,
                                  .progress = &parts.progress,
                                  .gl = vq::Context().Find<KvGLCalls>(),
                                  .batchMode = main_.IsBatch(),
                                  .findRatios = {},
                                  .convertMaterial = {}});
}
