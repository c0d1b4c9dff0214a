// The dialog manager's side of the project wizard: creating it with what it reaches of the main
// object and the other panels, and the wizard command of the tool bar.

#include <memory>
#include <string>

#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "project/KvModelToZmap.h"
#include "project/KvProject.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/panels/KvCalcDlg.h"
#include "shell/panels/KvProjDlg.h"
#include "shell/panels/KvProjWiz.h"
#include "shell/panels/KvZMapEdit.h"
#include "shell/view/KvDisplayState.h"

// Answers the wizard's requests by way of the manager's panels and the main object. Requests that
// need a panel are dropped when that panel does not exist.
class KvGLMenu::WizardShell : public KvProjWizShell {
public:
    explicit WizardShell(KvGLMenu& menu) : menu_(menu) {}

    void FitView() override { menu_.main_.FitView(); }
    void Redraw() override { menu_.main_.RedrawView(); }
    void SetToolMode(int flag, bool on) override {
        // In batch mode there is no display state, and the request is dropped.
        if (menu_.env_.display) menu_.env_.display->SetToolMode(flag, on);
    }
    // Gives the calculation panel the current project and refreshes it without showing it, so a
    // run can start behind the wizard.
    void AttachCalculation() override {
        if (KvCalcDlg* calc = menu_.CalcPanel()) {
            calc->SetProject(&menu_.main_.Project());
            calc->RefreshPanel();
        }
    }
    void ShowCalculation() override {
        AttachCalculation();
        // Activated with true, so the wizard is remembered as the panel to go back to.
        if (KvCalcDlg* calc = menu_.CalcPanel()) menu_.Activate(calc, true);
    }
    // The report writer and the output naming know the wizard's run by the panel's flag.
    KvCalcRunStatus RunCalculation() override {
        KvCalcDlg* calc = menu_.CalcPanel();
        // Without a calculation panel the wizard gets the same answer as for a run that was
        // refused.
        if (!calc) return KvCalcRunStatus::kRefused;
        AttachCalculation();
        calc->wizardRun = 1;
        // The status is held in a local so that the flag can be cleared before returning; a run
        // started later from the panel itself must not count as the wizard's.
        const KvCalcRunStatus status = calc->OnStart();
        calc->wizardRun = 0;
        return status;
    }
    void ShowReport() override {
        if (KvCalcDlg* calc = menu_.CalcPanel()) calc->OnReport();
    }
    void ShowErrors() override { menu_.ShowErrorList(); }
    void CompareShapes(const std::string& product, double plus, double minus) override {
        KvZMapEdit* edit = menu_.WorkEditPanel();
        if (!edit) return;
        // The file and both limits are set and shown in the controls before the comparison starts,
        // so it works on the wizard's values. The work-edit panel is not activated.
        edit->productPath = product;
        edit->maximum = plus;
        edit->minimum = minus;
        edit->RefreshControls();
        edit->OnCompare();
    }
    int NewProject() override { return menu_.NewProjectFor(true); }
    void RefreshProjectPanel() override {
        if (KvProjDlg* panel = menu_.ProjectPanel()) panel->UpdateFromProject(false);
    }
    void ClosePanel() override { menu_.Activate(nullptr, true); }

private:
    KvGLMenu& menu_;
};

// The deletion is done here because the class is defined only in this source file, and delete
// needs the complete type.
void KvGLMenu::DeleteWizardShell(WizardShell* shell) {
    delete shell;
}

void KvGLMenu::CreateWizardPanel() {
    // The shell must exist before the panel, which is handed a reference to it.
    wizardShell_.reset(new WizardShell(*this));
    InstallPanel(KvPanel::kWizard, std::make_unique<KvProjWiz>(KvProjWizParts{
                                       .settings = settings_,
                                       .project = main_.Project(),
                                       .shell = *wizardShell_,
                                       .stlConverter = main_.ModelToZmap(),
                                       .tools = &main_.Tools(),
                                       .programFolder = main_.ProgramFolder(),
                                       .dataFolder = GetSystemFolder(),
                                   }));
}

KvProjWiz* KvGLMenu::WizardPanel() const {
    return dynamic_cast<KvProjWiz*>(Panel(KvPanel::kWizard));
}

// A new job starts on the first page; a project that keeps a job reopens the wizard where that
// job stood.
void KvGLMenu::OnWizard(int) {
    KvProjWiz* wizard = WizardPanel();
    KvProject& project = main_.Project();
    // Saved first, because NewProjectFor may replace the project and unsaved changes would be
    // lost.
    if (project.naming.modified) project.SaveProject(KvProject::kSaveQuiet);
    // A result of 0 means no new project was started: the current one stays, and so does its job.
    if (NewProjectFor(true)) {
        wizard->ResetWizard();
        wizard->SelectPage(0, false);
    }
    // Runs on both paths and after any reset, so the wizard takes its state from whichever project
    // is now current.
    wizard->LoadProjectState();
    ActivateSlot(KvPanel::kWizard);
    ResetCalcReport();
}
