#include "shell/menu/KvGLMenuGraph.h"

#include "foundation/KvBase.h"
#include "foundation/KvGLCalls.h"
#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "nc/optimise/KvNCWrite.h"
#include "nc/program/KvNCData.h"
#include "platform/AppContext.h"
#include "platform/MessageService.h"
#include "project/KvProject.h"
#include "project/KvProjectCalc.h"
#include "shell/app/VarnquilGL.h"
#include "shell/view/KvDisplayState.h"
#include "tooling/KvLibraryFiles.h"
#include "tooling/KvToolDlg.h"
#include "tooling/KvToolLibrary.h"

namespace {

constexpr const char* kPickedLineText = "%d 行目 [ %s ] : 長さ %.3lf mm";

}  // namespace

// The load graph's services.

KvProject& KvGLMenu::GraphServices::Project() {
    return menu_.main_.Project();
}

KvNCData* KvGLMenu::GraphServices::Program(int slot) {
    constexpr int kSlots = KvProject::kMaxProcesses;
    if (slot < 0 || slot >= 2 * kSlots) return nullptr;
    KvProject& project = Project();
    KvNCData& program = slot < kSlots ? project.Process(slot) : project.Optimized(slot - kSlots);
    return program.IsValid() ? &program : nullptr;
}

std::string KvGLMenu::GraphServices::CsvName(KvNCData& nc) {
    return GetCsvName(nc, ProjectOutputNaming(Project(), menu_.settings_, menu_.main_.Machine()),
                      nullptr);
}

double KvGLMenu::GraphServices::MachiningMinutes(KvNCData& nc) {
    return nc.view.feedTime + nc.view.rapidTime;
}

KvToolLibrary& KvGLMenu::GraphServices::Tools() {
    return menu_.main_.Tools();
}

std::string KvGLMenu::GraphServices::ShowPickedLine(int process, int line) {
    if (process < 0 || process >= KvProject::kMaxProcesses) return {};
    KvNCData& program = Project().Process(process);
    if (line < 0 || line >= program.blockCount) return {};
    const KvNCBlock& block = program.UsedBlocks()[static_cast<std::size_t>(line)];
    if (menu_.env_.markProgramLine) menu_.env_.markProgramLine(process, line);
    return FormatMsgWith(MsgOf("GRAPH-DLG", "CLICK-MSG"), kPickedLineText,
                         {line + 1, block.text ? block.text : "", block.GetLength()});
}

void KvGLMenu::GraphServices::ActivatePrevious() {
    menu_.ActivatePrevious();
}

void KvGLMenu::GraphServices::StoreSmoothing(double mm) {
    menu_.settings_.graphSmooth = mm;
}

bool KvGLMenu::GraphServices::UpdateToolByName(const KvToolRecord& tool) {
    return menu_.main_.Tools().UpdateToolByName(tool);
}

bool KvGLMenu::GraphServices::SaveToolFile() {
    const KvLibraryPlace place{&Project(), menu_.settings_.toolFolder};
    return menu_.main_.Tools().SaveToolFile(place) != 0;
}

std::string KvGLMenu::GraphServices::OptimizeProcess(int process, KvNCData&) {
    KvProject& project = Project();
    // The recalculation adds to the report of the run before it: that report stays whole.
    KvErrorFile* report = project.AppendErrorFile();
    const KvStepOptimization done =
        OptimizeProjectStep(menu_.main_.CalculationEnv(), process, report);
    project.CloseErrorFile();
    if (menu_.settings_.calcCsv) project.WriteReport(0);
    menu_.main_.RedrawView();
    return done.outputName;
}

// The error list's services.

KvGLMenu::ErrorServices::ErrorServices(KvGLMenu& menu, KvCalcRunShellServices& viewRun)
    : menu_(menu), inner_(viewRun) {
    menu_.main_.Project().SetErrorList(this);
}

KvGLMenu::ErrorServices::~ErrorServices() {
    if (menu_.main_.Project().ErrorList() == this) menu_.main_.Project().SetErrorList(nullptr);
}

std::string KvGLMenu::ErrorServices::ProgramFileName(int process) {
    // A list file written for another state of the project may name any slot.
    if (process < 0 || process >= KvProject::kMaxProcesses) return {};
    const KvNCData& program = menu_.main_.Project().Process(process);
    return program.IsValid() ? GetFileNameExt(program.FilePath()) : std::string();
}

void KvGLMenu::ErrorServices::ShowErrorMove(const KvNCErrorItem& item) {
    ShowErrorTool(item);
    if (!menu_.env_.markSegment) return;
    menu_.env_.markSegment({item.from[0], item.from[1], item.from[2]},
                           {item.to[0], item.to[1], item.to[2]});
}

void KvGLMenu::ErrorServices::ShowErrorTool(const KvNCErrorItem& item) {
    // A list file written for another state of the project may name a slot that holds no
    // program: there is no tool to show.
    if (item.process < 0 || item.process >= KvProject::kMaxProcesses) return;
    const KvNCData& program = menu_.main_.Project().Process(item.process);
    if (!program.IsValid()) return;
    if (KvDisplayState* display = menu_.env_.display) {
        display->SetToolMode(KvDisplayState::kToolPreview, true);
    }
    KvToolDlg& tools = menu_.ToolWindow();
    // On show, the window's mode decides which programs it hides and brings back: it keeps it.
    if (menu_.Active() == &tools) return;
    tools.SetSelectMode(item.process, program.toolName, {}, 0, 0, 0, 0);
    tools.SetToolPosition(item.to[0], item.to[1], item.to[2], 1);
}

void KvGLMenu::ErrorServices::ActivatePrevious() {
    menu_.ActivatePrevious();
}

void KvGLMenu::ErrorServices::AddError(int step, int line, std::uint32_t flags,
                                       const std::array<float, 3>& start,
                                       const std::array<float, 3>& end) {
    if (KvNCErrorDlg* panel = menu_.ErrorPanel()) {
        panel->AddError(KvNCErrorItems::ReportedItem(step, line, flags, start, end));
    }
}

void KvGLMenu::ErrorServices::ClearErrors() {
    if (KvNCErrorDlg* panel = menu_.ErrorPanel()) panel->ClearErrors();
}

void KvGLMenu::ErrorServices::SaveErrorList(const std::string&) {
    // Beside the run's report, where the project looks for it when it is opened again.
    KvNCErrorDlg* panel = menu_.ErrorPanel();
    const std::string report = menu_.main_.Project().GetErrorFilePath();
    if (panel && !report.empty()) panel->SaveErrorList(report);
}

void KvGLMenu::ErrorServices::OpenWorkFile(const std::string& path) {
    inner_.OpenWorkFile(path);
}

void KvGLMenu::ErrorServices::SetReportButtonColor(unsigned color1, unsigned color2) {
    inner_.SetReportButtonColor(color1, color2);
}

void KvGLMenu::ErrorServices::SetToolMode(int bit, int on) {
    inner_.SetToolMode(bit, on);
}

void KvGLMenu::ErrorServices::SetNcMode(int mode) {
    inner_.SetNcMode(mode);
}

// The dialog manager's side.

void KvGLMenu::CreateGraphPanels() {
    graphServices_ = std::make_unique<GraphServices>(*this);
    InstallPanel(KvPanel::kGraph,
                 std::make_unique<KvGraphDlg>(*graphServices_, settings_.graphSmooth,
                                              static_cast<vq::ColorRef>(settings_.btnColor)));
    InstallPanel(KvPanel::kNCError,
                 std::make_unique<KvNCErrorDlg>(*errorServices_, &main_.Holders().PartNames()));
}

KvGraphDlg* KvGLMenu::GraphPanel() const {
    return dynamic_cast<KvGraphDlg*>(Panel(KvPanel::kGraph));
}

KvNCErrorDlg* KvGLMenu::ErrorPanel() const {
    return dynamic_cast<KvNCErrorDlg*>(Panel(KvPanel::kNCError));
}

void KvGLMenu::OnGraph(int) {
    // The load reports lie beside the project's outputs: without a saved project there are none.
    if (main_.Project().GetPath().empty()) {
        vq::ShowMessage(MsgText(MsgOf("PROJECT-MSG", "NO-PROJECT")));
        return;
    }
    ActivateSlot(KvPanel::kGraph);
    FocusMainWindow();
}

void KvGLMenu::OnErrorList(int) {
    ShowErrorList();
}

void KvGLMenu::ForgetProjectView() {
    if (env_.forgetPicks) env_.forgetPicks();
    if (KvNCErrorDlg* panel = ErrorPanel()) panel->ClearErrors();
    // The tool preview the error list turned on shows a tool of the old project at one of its
    // moves; the tool window and the on/off panel's tool page on show keep their own preview.
    const KvDialogBase* tools = Panel(KvPanel::kTools);
    if (env_.display && !(tools && active_ == tools) && !IsOnOffActive()) {
        env_.display->SetToolMode(KvDisplayState::kToolPreview, false);
    }
    main_.RedrawView();
}

void KvGLMenu::ShowErrorList() {
    KvNCErrorDlg* panel = ErrorPanel();
    if (!panel) return;
    // The panel on show leaves first: the error's tool changes the tool window's mode, which
    // must not happen while that window is on show.
    ActivateSlot(KvPanel::kNCError);
    if (active_ == panel) panel->ShowError(1);
}
