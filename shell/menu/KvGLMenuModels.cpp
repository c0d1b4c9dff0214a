// The dialog manager's side of the model-to-Z-map panel: creating it with the converter it
// runs, its menu command, and the model files the open-file dispatch hands it.

#include <memory>
#include <string>
#include <vector>

#include "foundation/KvMaterialConvTable.h"
#include "platform/AppContext.h"
#include "platform/MessageService.h"
#include "project/KvModelConverter.h"
#include "project/KvProject.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/panels/KvCalcDlg.h"
#include "shell/panels/KvProjectNewDlg.h"
#include "shell/panels/KvStockShapes.h"
#include "shell/panels/KvZMapSTLDlg.h"
#include "shell/panels/KvZebStockDlg.h"

// Sets up the model conversion and stock settings panels and carries model files and stock shapes
// to them. CreateModelPanel builds the converter before the panel, because the panel is
// constructed with a reference to it, then registers handlers that send STL and IGS files through
// OpenModel. CreateStockPanel supplies callbacks into the dialog manager, one of which runs
// ConvertShapeSet with the model panel as its worker. The callbacks capture this, so the dialog
// manager has to outlive their use.
void KvGLMenu::CreateModelPanel() {
    modelConverter_ =
        std::make_unique<KvModelConverter>(settings_, vq::Context().Messages(), env_.programPath);
    KvZMapSTLEnv env;
    // Asked for through a callback, so the panel gets the project's path as it is at the moment of
    // the call and not as it was at start-up.
    env.projectFile = [this] { return main_.Project().GetPath(); };
    env.closePanel = [this] { ClosePanelToPrevious(); };
    env.project = &main_.Project();
    InstallPanel(KvPanel::kModelConversion,
                 std::make_unique<KvZMapSTLDlg>(main_.ModelToZmap(), *modelConverter_, settings_,
                                                main_.Materials(), std::move(env)));
    // The dispatch hands an STL over only while the project has a file; without one it shows it.
    main_.RegisterFileHandler(
        ".STL", [this](const std::string& path, bool) { return OpenModel(path, false); });
    // The true marks a CAD model: OpenModel may then start a new project first and may tick the
    // jig options, which it leaves alone for an STL.
    main_.RegisterFileHandler(
        ".IGS", [this](const std::string& path, bool) { return OpenModel(path, true); });
}

KvZMapSTLDlg* KvGLMenu::ModelPanel() const {
    return dynamic_cast<KvZMapSTLDlg*>(Panel(KvPanel::kModelConversion));
}

void KvGLMenu::OnStlConvert(int) {
    ActivateSlot(KvPanel::kModelConversion);
}

// A CAD model needs a project to belong to; onto a project that has its work already it is
// added as a jig.
int KvGLMenu::OpenModel(const std::string& path, bool cadModel) {
    KvZMapSTLDlg* panel = ModelPanel();
    if (!panel) return VarnquilGL::kOpenCannotShow;
    KvProject& project = main_.Project();
    // This runs before the file reaches the panel, so the workPath test below already sees the
    // outcome of creating the project.
    if (cadModel && project.GetDefaultWorkPath().empty()) {
        if (KvProjectNewDlg* create = ProjectNewPanel()) create->CreateProject();
    }
    panel->OpenModelFile(path, true);
    if (cadModel && !project.workPath.empty()) {
        // Both fields are set before RefreshControls, which brings the panel's controls in line
        // with them. With an empty workPath they keep their values.
        panel->addToWork = 1;
        panel->jig = 1;
        panel->RefreshControls();
    }
    Activate(panel, true);
    // Even with the file handed to the panel the answer is kOpenNotDone; kOpenCannotShow is kept
    // for the case where the panel doesn't exist.
    return VarnquilGL::kOpenNotDone;
}

void KvGLMenu::CreateStockPanel() {
    KvZebStockEnv env;
    env.project = &main_.Project();
    env.materials = &main_.Materials();
    env.conversionFile = KvMaterialConvTable::DefaultPath();
    env.convertShapes = [this](const std::string& folder, const std::string& material,
                               const std::vector<std::string>& names) {
        return ConvertShapeSet(folder, material, names);
    };
    env.becomeActive = [this] {
        KvDialogBase* panel = Panel(KvPanel::kStockSettings);
        // A panel that is already active is left alone, so repeated calls don't activate it again.
        if (Active() != panel) Activate(panel, true);
    };
    env.showCalculation = [this] {
        KvCalcDlg* calc = CalcPanel();
        if (!calc) return;
        // The calculation panel gets the project first and is refreshed from it before it comes on
        // show.
        calc->SetProject(&main_.Project());
        calc->RefreshPanel();
        Activate(calc, false);
    };
    env.redraw = [this] { main_.RedrawView(); };
    env.closePanel = [this] {
        if (Previous()) {
            ActivatePrevious();
        } else {
            Activate(nullptr, false);
        }
    };
    InstallPanel(KvPanel::kStockSettings, std::make_unique<KvZebStockDlg>(std::move(env)));
}

void KvGLMenu::ShowStockPanel() {
    Activate(Panel(KvPanel::kStockSettings), true);
}

int KvGLMenu::ConvertShapeSet(const std::string& folder, const std::string& material,
                              const std::vector<std::string>& names) {
    // The table lives on this call's stack and env only points to it, so ConvertStockShapes must
    // be finished with env when it returns.
    const KvMaterialConvTable conversion;
    KvStockShapesEnv env;
    env.panel = ModelPanel();
    env.project = &main_.Project();
    env.materials = &main_.Materials();
    env.conversion = &conversion;
    env.openFile = [this](const std::string& path) {
        main_.OpenFile(path, false, VarnquilGL::kNoCheck, false);
    };
    env.report = [](const std::string& text) { vq::ShowMessage(text); };
    env.workMap = &main_.WorkMap();
    return ConvertStockShapes(env, folder, material, names);
}
