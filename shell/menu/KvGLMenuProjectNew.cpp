// The dialog manager's side of the new-project panel: creating it, the new-project command, and
// what the panel asks of the manager (reading the machine file, the panels that follow a created
// project).

#include <memory>
#include <optional>
#include <string>

#include "foundation/KvMachineDlg.h"
#include "foundation/KvMachineSettings.h"
#include "foundation/KvMsgFormat.h"
#include "foundation/KvParam.h"
#include "platform/AppContext.h"
#include "platform/MessageService.h"
#include "project/KvProject.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/panels/KvProjectNewDlg.h"
#include "shell/view/KvDisplayState.h"

namespace {

constexpr char kMachineUnreadable[] = "加工機ファイル %s 読み込み時にエラーが発生しました。";

}  // namespace

void KvGLMenu::CreateProjectNewPanel() {
    KvProjectNewEnv env;
    env.loadMachine = [this](const std::string& pathOrName) {
        return LoadProjectMachine(pathOrName);
    };
    env.projectCreated = [this] {
        UpdateRecentMenu();
        // The project panel comes next; going back never returns to the finished panel.
        if (KvDialogBase* project = Panel(KvPanel::kProject)) Activate(project, false);
    };
    InstallPanel(KvPanel::kProjectNew,
                 std::make_unique<KvProjectNewDlg>(main_.Project(), settings_, std::move(env)));
}

// A second new-project dialog, modal, in which the user confirms the machine of a project made
// from a sheet; choosing another machine loads it at once.
bool KvGLMenu::ConfirmSheetMachine(const std::string& name, const std::string& folder) {
    KvProjectNewEnv env;
    env.loadMachine = [this](const std::string& pathOrName) {
        return LoadProjectMachine(pathOrName);
    };
    KvProjectNewDlg confirm(main_.Project(), settings_, std::move(env));
    confirm.SetMode(KvProjectNewDlg::kMachineCheck);
    confirm.projectName = name;
    confirm.folder = folder;
    if (const KvProjectNewDlg* standing = ProjectNewPanel()) {
        confirm.machineName = standing->machineName;
    }
    return confirm.DoModal() == vq::IdOk;
}

KvProjectNewDlg* KvGLMenu::ProjectNewPanel() const {
    return dynamic_cast<KvProjectNewDlg*>(Panel(KvPanel::kProjectNew));
}

// The machine panel reads the file of that name in the tool folder (the project's own when it
// keeps its tools beside it) into the run's one machine; the project and the new-project panel
// then name it.
std::optional<std::string> KvGLMenu::LoadProjectMachine(const std::string& pathOrName) {
    auto* machine = dynamic_cast<KvMachineDlg*>(Panel(KvPanel::kMachine));
    const std::string ownFolder = main_.Project().GetToolFolder();
    const std::string path = KvMachineSettings::MakeFilePath(
        ownFolder.empty() ? settings_.toolFolder : ownFolder, pathOrName);
    if (!machine || !machine->LoadFile(path, 1)) return std::nullopt;
    machine->SetMachineName(pathOrName);
    machine->RefreshControls();
    const std::string name = machine->GetMachineName();
    main_.Project().machineFile = name;
    if (KvProjectNewDlg* panel = ProjectNewPanel()) {
        panel->machineName = name;
        panel->RefreshControls();
    }
    return name;
}

int KvGLMenu::NewProjectFor(bool wizardCheck) {
    KvProject& project = main_.Project();
    if (!project.NewProject(wizardCheck)) return 0;
    // What was picked in the old project's programs and work is gone with them.
    ForgetProjectView();
    // The new project's programs are shown as they are read.
    if (env_.display) env_.display->SetNcMode(1);
    // The empty project's machine is the settings' one.
    if (!LoadProjectMachine(project.machineFile)) {
        vq::ShowMessage(FormatText(kMachineUnreadable, {project.machineFile}));
    }
    main_.RedrawView();
    return 1;
}

void KvGLMenu::OnProjectNew(int) {
    KvProject& project = main_.Project();
    if (project.naming.modified) project.SaveProject(KvProject::kSaveQuiet);
    if (NewProjectFor(false)) {
        if (KvProjectNewDlg* panel = ProjectNewPanel()) panel->SetMode(KvProjectNewDlg::kNew);
        ActivateSlot(KvPanel::kProjectNew);
    }
    ResetCalcReport();
}
