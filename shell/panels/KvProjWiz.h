#pragma once

// "新規プロジェクト": the project wizard, which takes the user through one machining job in four
// tab pages: the job's work folder, its pre-machining and product shapes, its instruction sheet
// and NC folders, and the run (the sheet read through Sheetwriter into the project, the shapes
// into the job's Z-maps, the calculation, the times and lengths written back into the sheet).
// The dialog manager creates it once and shows it for the wizard command of the tool bar.
//
// Its settings live in Varnquil.wiz and its job in the project's WIZ-* values, both through the
// working record; the file work is KvProjWizJob's, which reaches the window through this panel
// (KvProjWizHost). The comparison record holds the working record as it was when a page was
// last left, so that page 1 can tell whether a shift changed.

#include <memory>
#include <string>

#include "foundation/KvDialogBase.h"
#include "foundation/KvRunningDlg.h"
#include "nc/run/KvCalcRunServices.h"
#include "project/KvProjWizJob.h"
#include "project/KvWizParam.h"
#include "shell/panels/KvProjWizPages.h"

class KvParam;
class KvProject;
class KvStlConverter;
class KvToolLibrary;

// What the wizard reaches of the windows around it: the view, the calculation, the work edit
// and error list panels, the project panel and the dialog manager.
class KvProjWizShell {
public:
    virtual ~KvProjWizShell() = default;
    virtual void FitView() = 0;
    virtual void Redraw() = 0;
    // A display flag of the view (KvDisplayState::Flag) switched on or off.
    virtual void SetToolMode(int flag, bool on) = 0;
    // The calculation panel attached to the project and refreshed from its steps.
    virtual void AttachCalculation() = 0;
    // The same, then the calculation panel becomes the active one; going back returns here.
    virtual void ShowCalculation() = 0;
    // The calculation panel's run of the project, marked as the wizard's; how it ended.
    virtual KvCalcRunStatus RunCalculation() = 0;
    // The report of the project's last calculation.
    virtual void ShowReport() = 0;
    // The NC error list shows its first error and becomes the active one, remembering the wizard.
    virtual void ShowErrors() = 0;
    // The work edit panel compares the work with the product Z-map within the two limits.
    virtual void CompareShapes(const std::string& product, double plus, double minus) = 0;
    // A new, empty project after the wizard's question; 0 when the user keeps the current one.
    virtual int NewProject() = 0;
    // The project panel shows the project's name and folder again.
    virtual void RefreshProjectPanel() = 0;
    // No panel active; the wizard hides.
    virtual void ClosePanel() = 0;
};

// What the wizard is built with. The references must outlive it.
struct KvProjWizParts {
    KvParam& settings;
    KvProject& project;
    KvProjWizShell& shell;
    // Turns the job's STL shapes into Z-maps.
    KvStlConverter& stlConverter;
    // The library whose tools the sheet's steps get; none: they keep the sheet's names.
    const KvToolLibrary* tools = nullptr;
    // The main program's folder, where Sheetwriter is.
    std::string programFolder;
    // Where Varnquil.wiz is read and written.
    std::string dataFolder;
};

class KvProjWiz : public KvDialogBase, public KvProjWizHost {
public:
    static constexpr int kTemplateId = 249;
    enum ControlId { kTabs = 1194 };
    static constexpr int kPageCount = 4;

    explicit KvProjWiz(KvProjWizParts parts, vq::Window* parent = nullptr);
    ~KvProjWiz() override;

    // Shows the page; with ask the shown page may refuse to be left (the tab stays on it).
    void SelectPage(int index, bool ask) override;
    int ShownPage() const { return shown_; }
    KvProjWizP& Page(int index);

    // The job's state between the working record and the project's WIZ-* values.
    void SaveProjectState() { job_.SaveProjectState(); }
    void LoadProjectState() { job_.LoadProjectState(); }
    // The end of a job: the project's NC slots and WIZ-* values, the job fields of the working
    // record and the run's status line emptied. Settings, tool folder, sheet type, material and
    // display switches stay.
    void ResetWizard();

    // The progress window of the wizard's long steps: position 0 shows it with the text as its
    // title, another position sets its text line and position.
    void ShowProgress(const std::string& text, int position) override;
    void HideProgress() override;

    KvWizParam& Record() { return record_; }
    // The working record as it was when a page was last left.
    KvWizParam& Comparison() { return comparison_; }
    void KeepComparison() { comparison_ = record_; }
    KvProjWizJob& Job() { return job_; }
    KvProjWizShell& Shell() { return shell_; }
    KvParam& Settings() { return settings_; }
    KvProject& Project() { return project_; }
    KvProjWizP3& RunPage() { return p3_; }
    // Writes Varnquil.wiz from the working record; a failure is told.
    void WriteSettingsFile();

    int ActivatePanel() override;
    void NextControl() override;
    void PrevControl() override;

    // KvProjWizHost: what the job asks of the window.
    void TakePageValues() override;
    void RefreshPages() override;
    bool PumpWhileWaiting() override;
    void FitView() override { shell_.FitView(); }
    void Redraw() override { shell_.Redraw(); }
    void ShowShapes(bool work, bool product) override;
    void AttachCalculation() override { shell_.AttachCalculation(); }
    void RefreshProjectPanel() override { shell_.RefreshProjectPanel(); }

protected:
    void OnInitDialog() override;

private:
    void OnTabChange();

    KvParam& settings_;
    KvProject& project_;
    KvProjWizShell& shell_;
    KvWizParam record_;
    KvWizParam comparison_;
    KvProjWizJob job_;
    KvRunningDlg progress_;
    KvProjWizP0 p0_;
    KvProjWizP1 p1_;
    KvProjWizP2 p2_;
    KvProjWizP3 p3_;
    int shown_ = -1;
};
