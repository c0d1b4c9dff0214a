// The dialog manager's side of the tool window: the three tool menu commands, the tool selection
// of the calculation panel, and the shell services the window and its pages use.

#include "shell/menu/KvGLMenuTools.h"

#include "foundation/KvMachineSettings.h"
#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "platform/AppContext.h"
#include "project/KvProject.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvCalcEditors.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvCalcDlg.h"
#include "shell/panels/KvCalcDlgServices.h"
#include "shell/panels/KvOnOffDlg.h"
#include "shell/view/KvDisplayState.h"

KvGLMenu::HeadNames::HeadNames(KvGLMenu& menu) : menu_(menu) {}

std::vector<std::string> KvGLMenu::HeadNames::HolderNames() const {
    return menu_.HolderNames();
}

std::vector<std::string> KvGLMenu::HolderNames() const {
    std::vector<std::string> names;
    for (const KvHolder& holder : main_.Holders().Holders()) names.push_back(holder.name);
    return names;
}

KvToolDlg& KvGLMenu::ToolWindow() {
    if (auto* window = dynamic_cast<KvToolDlg*>(Panel(KvPanel::kTools))) return *window;
    // The window edits the main object's libraries, loaded from the same place, so the
    // calculation sees every change at once.
    auto window = std::make_unique<KvToolDlg>(
        settings_, ToolWindowEnv(), KvLibraryPlace{&main_.Project(), settings_.toolFolder},
        main_.Tools(), main_.Holders());
    KvToolDlg& made = *window;
    made.SetToolPosition(toolStart_[0], toolStart_[1], toolStart_[2], 0);
    InstallPanel(KvPanel::kTools, std::move(window));
    // Made after the panels were lined up: it lines up as they did, against the right edge.
    PlacePanel(made);
    main_.SetToolWindow(&made);
    return made;
}

void KvGLMenu::OnTools(int command) {
    int tab = KvToolDlg::kToolTab;
    if (command == KvCmd::kHolderSets) tab = KvToolDlg::kSetTab;
    if (command == KvCmd::kChuckHolders) tab = KvToolDlg::kHolderTab;
    KvToolDlg& window = ToolWindow();
    // On show in a step's selection the window hides the other programs: they come back
    // before the mode changes, or nothing would ever show them again.
    if (active_ == &window) window.HidePanel();
    window.SelectTab(tab);
    window.SetSelectMode(KvToolDlg::kRegistration, {}, {}, 0, 0, 0, 0);
    Activate(&window, true);
}

void KvGLMenu::SelectToolForStep(const KvToolSelectRequest& request) {
    KvToolDlg& window = ToolWindow();
    if (active_ == &window) window.HidePanel();
    window.SetSelectMode(request.step, request.toolName, request.fileName, request.toolNo,
                         request.tilted, request.angle1, request.angle2);
    window.OnRedisplay();
    // OK assigns the tool to the step and goes back to the calculation panel.
    Activate(&window, true);
}

KvToolWindowEnv KvGLMenu::ToolWindowEnv() const {
    return {.shell = *toolServices_,
            .window = toolServices_.get(),
            .editor = calcEditors_.get(),
            .gl = env_.gl};
}

KvGLMenu::ToolServices::ToolServices(KvGLMenu& menu) : menu_(menu) {}

KvCalcSetData* KvGLMenu::ToolServices::GetProgramBlock(int slot) {
    if (slot < 0 || slot >= KvProject::kMaxProcesses) return nullptr;
    return &menu_.main_.Project().Process(slot).calc;
}

std::string KvGLMenu::ToolServices::GetProgramHolderName(int slot) const {
    if (slot < 0 || slot >= KvProject::kMaxProcesses) return {};
    return menu_.main_.Project().Process(slot).holderName;
}

void KvGLMenu::ToolServices::SetTool(int slot, const KvToolRecord& tool, int flag) {
    menu_.main_.Project().SetTool(slot, tool, flag != 0);
}

int KvGLMenu::ToolServices::GetRadiusCentre() const {
    return menu_.main_.Project().GetRadiusCentre();
}

double KvGLMenu::ToolServices::GetHeadAngle(double angle) const {
    return menu_.main_.Machine().GetHeadAngle(angle);
}

int KvGLMenu::ToolServices::GetProgramVisible(int slot) const {
    const KvNCData& program = menu_.main_.Project().Process(slot);
    return program.IsValid() ? program.IsVisible() : 0;
}

void KvGLMenu::ToolServices::SetProgramVisible(int slot, int visible) {
    menu_.main_.Project().Process(slot).SetVisible(visible);
}

void KvGLMenu::ToolServices::SetOnOffToolName(const std::string& name) {
    if (KvOnOffDlg* panel = menu_.OnOffPanel()) panel->ToolPage().SetToolName(name);
}

void KvGLMenu::ToolServices::SetDisplayFlags(int work, int product, int nc, int toolPreview) {
    // The view's display state; none without a window (batch mode).
    KvDisplayState* state = menu_.env_.display;
    if (!state) return;
    int on = 0;
    int off = 0;
    const int flags[][2] = {{KvDisplayState::kWork, work},
                            {KvDisplayState::kProduct, product},
                            {KvDisplayState::kNcPaths, nc},
                            {KvDisplayState::kToolPreview, toolPreview}};
    for (const auto& [bit, value] : flags) (value ? on : off) |= bit;
    state->SetToolMode(off, false);
    state->SetToolMode(on, true);
}

void KvGLMenu::ToolServices::Redraw() {
    menu_.main_.RedrawView();
}

void KvGLMenu::ToolServices::ActivatePrevious() {
    menu_.ActivatePrevious();
}

void KvGLMenu::ToolServices::RefreshCalcDialogs(int flag) {
    if (KvCalcDlg* calc = menu_.CalcPanel()) {
        calc->InvalidateToolPicker();
        calc->RefreshRows();
    }
    if (flag != 1) return;
    KvToolDlg* window = menu_.main_.ToolWindow();
    if (window && window->ToolPage().IsCreated()) window->ToolPage().FillHolderCombo();
}
