/*
 * Carries the calculation panel's requests to the main object and starts the outside programs that
 * show results. Opening, loading and redrawing pass straight through with fixed arguments. Viewers
 * stay in a list as child processes, whereas a document's opener is waited for. A run starts from
 * the main object's environment with the panel's own parts put into it.
 */
#include "shell/menu/VarnquilCalcShell.h"

#include "foundation/KvCheckLog.h"
#include "foundation/KvGLCalls.h"
#include "platform/AppContext.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "project/KvProject.h"
#include "project/KvProjectCalc.h"
#include "project/KvWorkData.h"
#include "shell/app/VarnquilGL.h"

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

void VarnquilCalcShell::RebuildWorkDisplay() {
    KvWorkData::ZmapLoad load = main_.Project().DisplayLoad(KvWorkData::kWork);
    // Only this local copy of the load options changes; the display then reloads from the path it
    // already has.
    load.read = false;
    KvWorkData& display = main_.Project().WorkDisplay();
    display.LoadZMapData(display.FilePath(), load);
}

bool VarnquilCalcShell::StartViewer(const std::vector<std::string>& argv) {
    auto viewer = std::make_unique<vq::ChildProcess>();
    // A failed start returns before the list is touched, so viewers_ holds only processes that did
    // start.
    if (!viewer->Start(argv, {}, true)) return false;
    // Viewers that were closed meanwhile are reaped.
    std::erase_if(viewers_, [](const std::unique_ptr<vq::ChildProcess>& child) {
        return child->Wait(0) && child->Ended();
    });
    viewers_.push_back(std::move(viewer));
    return true;
}

KvDocumentStart VarnquilCalcShell::OpenDocument(const std::string& path) {
    const std::string opener = vq::FindProgramInPath("xdg-open");
    if (opener.empty()) return KvDocumentStart::kNoOpener;
    // Messages keep being pumped during the wait of up to 30 seconds; a result other than 0 counts
    // as kOpenerFailed.
    return vq::RunProgram({opener, path}, kOpenerTimeoutMs, [] { PumpMessages(); }) == 0
               ? KvDocumentStart::kOpened
               : KvDocumentStart::kOpenerFailed;
}

KvCalcRunResult VarnquilCalcShell::StartRun(const KvCalcRunParts& parts) {
    KvProjectCalcEnv env = main_.CalculationEnv();
    // env takes addresses, not copies, so the objects behind parts must live until the run
    // returns.
    env.shell = &parts.shell;
    env.dialog = &parts.dialog;
    env.toolPicker = &parts.toolPicker;
    env.progress = &parts.progress;
    env.wizardRun = parts.wizardRun;
    return RunProjectCalculation(env);
}
