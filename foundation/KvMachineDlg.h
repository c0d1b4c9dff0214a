#pragma once

// The machine panel ("加工機"): the machine file button, the machine name and three pages
// (general settings, tool changer, work offsets and angle head) over the one machine of the
// run. The dialog manager creates it at start-up from MACHINE-FILE and keeps it to the end; the
// panel edits the machine settings it is given (the main object's, which the NC core, the
// calculation and the tool pages read), so its edits reach the whole program at once.
//
// "更新" writes the machine file into the tool folder under the machine's name, whatever
// folder it was chosen from; "キャンセル" reads the file again and drops every unsaved edit.

#include <string>
#include <string_view>

#include "foundation/KvDialogBase.h"
#include "foundation/KvMachineATC.h"
#include "foundation/KvMachinePages.h"
#include "foundation/KvMachineSettings.h"

class KvParam;

// What the machine panel is handed besides the settings; each may be none (a panel without
// head names, a machine whose SUBPRO-LIST waits).
struct KvMachineDlgEnv {
    // The head names the work page offers.
    const KvHolderNameSource* heads = nullptr;
    // Where SUBPRO-LIST goes each time the machine is read or saved.
    KvSubProgramRegistry* subPrograms = nullptr;
};

class KvMachineDlg : public KvDialogBase {
public:
    static constexpr int kTemplateId = 157;
    // The ATC page's pockets before a machine file names ATC-NUM.
    static constexpr int kPockets = 50;
    enum ControlId { kSelectMachine = 1331, kTabs = 1333, kMachineName = 1343 };
    enum Page { kGeneralPage = 0, kAtcPage = 1, kWorkPage = 2 };

    // Reads the machine named by the settings' MACHINE-FILE from TOOL-FOLDER into the machine,
    // which must outlive the panel; a missing file is reported and the settings stay.
    KvMachineDlg(KvParam& settings, KvMachineSettings& machine, KvMachineDlgEnv env,
                 vq::Window* parent = nullptr);
    // The tool picker names the ATC page's tools; attached once the calculation panel, which
    // owns it and is made after this panel, exists.
    void SetToolPicker(KvToolPicker* picker) { atcPage_.SetToolPicker(picker); }

    KvMachineSettings& Machine() { return machine_; }
    const KvMachineSettings& Machine() const { return machine_; }
    KvMachineGeneralPage& GeneralPage() { return generalPage_; }
    KvMachineATC& AtcPage() { return atcPage_; }
    KvMachineWorkPage& WorkPage() { return workPage_; }
    int CurrentPage() const { return currentPage_; }

    // Selects tab n and shows page n only.
    void ShowPage(int n);
    void NextControl() override;
    void PrevControl() override;

    // The machine file of a path or machine name in the settings' TOOL-FOLDER.
    std::string MakeFilePath(std::string_view pathOrName) const;
    void SetMachineName(std::string_view path) { machine_.SetMachineName(path); }
    const std::string& GetMachineName() const { return machine_.GetMachineName(); }
    // Reads a machine file over the settings; with rebuild the ATC tabs follow a new pocket
    // count. 0 when it cannot be opened.
    int LoadFile(const std::string& path, int rebuild);
    // Takes the controls of the dialog and its pages, checks and writes; 1 on success, 0 when
    // refused (the general page is then shown) or not written.
    int SaveFile(const std::string& path);
    // Reads the current machine's file again and shows it; 0 when it cannot be opened.
    int ReloadFile();
    double GetHeadAngle(double angle) const { return machine_.GetHeadAngle(angle); }
    // Shows the members in the dialog and its pages.
    void RefreshControls();

protected:
    void OnInitDialog() override;

private:
    void OnSelectMachine();
    void OnTabChange();
    void OnUpdate();
    void OnCancelEdits();
    vq::Dialog& Page(int n);
    // Takes the controls of every page; false (with the refusal shown) when one refuses.
    bool TakeControls();

    KvParam& settings_;
    KvMachineSettings& machine_;
    KvMachineGeneralPage generalPage_;
    KvMachineATC atcPage_;
    KvMachineWorkPage workPage_;
    int currentPage_ = kGeneralPage;
};
