// The dialog manager's project side: the project panel, what it asks of the main object and the
// other panels, and the project commands of the menu.

#include <optional>
#include <string>
#include <vector>

#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "platform/AppContext.h"
#include "platform/Choosers.h"
#include "platform/MessageService.h"
#include "platform/Path.h"
#include "shell/app/VarnquilGL.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvGLMenuGraph.h"
#include "shell/menu/KvMenuCommands.h"
#include "shell/panels/KvCalcDlg.h"
#include "shell/panels/KvProjDlg.h"
#include "shell/panels/KvProjectNewDlg.h"
#include "shell/panels/KvZMapSTLDlg.h"
#include "shell/panels/KvZmpDlg.h"
#include "shell/view/KvDisplayState.h"
#include "tooling/KvToolDlg.h"

namespace {

// Label and pattern alternate between the bars. Schedules (.schd), which OpenProjectFile also
// takes, have no entry of their own and are picked through All Files.
constexpr const char* kProjectFilter =
    "プロジェクト File (*.prj)|*.prj|CSV File (*.csv)|*.csv|All Files (*.*)|*.*|";
// FormatText puts the path of the project that failed to open in place of %s.
constexpr const char* kMenuProjectUnusableText = "プロジェクトが使用できません\n[ %s ]";
constexpr const char* kMenuFileUnusableText = "ファイルが使用できません。\n[ %s ]";

}  // namespace

// Passes the project panel's requests on to the main object, the manager and the other panels. It
// holds only a reference to the manager and still uses it in its destructor, so the main object
// must be alive when this owner goes.
class KvGLMenu::ProjectOwner : public KvProjDlgOwner {
public:
    // Projects that reach the open-file dispatch (dropped, from the command line) open through
    // the panel while the manager lives.
    explicit ProjectOwner(KvGLMenu& menu) : menu_(menu) {
        // The panel is looked up at each call and not captured, because this owner is made before
        // the panel is installed. A call that finds no panel returns 0, as for a project that did
        // not open.
        menu_.main_.RegisterFileHandler(".PRJ", [&menu](const std::string& path, bool) {
            KvProjDlg* panel = menu.ProjectPanel();
            return panel ? panel->OpenProject(path) : 0;
        });
    }
    // The handler refers to the manager, so it must not stay registered once the manager is gone.
    ~ProjectOwner() override { menu_.main_.RegisterFileHandler(".PRJ", nullptr); }
    ProjectOwner(const ProjectOwner&) = delete;
    ProjectOwner& operator=(const ProjectOwner&) = delete;

    int LoadNCFile(const std::string& path, bool askReload, bool takeDefaults, bool toolComments,
                   int splitMode) override {
        return menu_.main_.LoadNCFile(path, askReload, takeDefaults, toolComments, splitMode);
    }
    void RedisplayProgram(KvNCData& program, const KvCoordPoint& start) override {
        menu_.main_.RedisplayProgram(program, start);
    }
    void Redraw() override { menu_.main_.RedrawView(); }
    void FitView() override { menu_.main_.FitView(); }
    void SetMainTitle(const std::string& title) override { menu_.main_.SetMainTitle(title); }
    void RecentProjectsChanged() override { menu_.UpdateRecentMenu(); }
    std::optional<std::string> LoadMachine(const std::string& nameOrPath) override {
        return menu_.LoadProjectMachine(nameOrPath);
    }
    void ShowCalculation() override {
        KvCalcDlg* calc = menu_.CalcPanel();
        if (!calc) return;
        // The project is attached and the controls refreshed before the panel is shown, so it
        // comes up with current values. The false below means the panel being left is not
        // remembered for going back.
        calc->SetProject(&menu_.main_.Project());
        calc->RefreshPanel();
        menu_.Activate(calc, false);
    }
    void ClosePanel() override { menu_.Activate(nullptr, true); }
    // A case either puts the panel to show into the local pointer, activated after the switch, or
    // does its own showing and returns. If the pointer is still null after the switch, the panel
    // on show stays as it is.
    void ShowTarget(KvProjTarget target) override {
        KvDialogBase* panel = nullptr;
        bool remember = true;
        switch (target) {
            case KvProjTarget::kCopyProject:
                if (KvProjectNewDlg* copy = menu_.ProjectNewPanel()) {
                    // The copy starts from the current project's name and folder; RefreshControls
                    // carries the two members into the controls.
                    const KvProjectNaming& naming = menu_.main_.Project().naming;
                    copy->projectName = naming.name;
                    copy->folder = naming.folder;
                    copy->RefreshControls();
                    copy->SetMode(KvProjectNewDlg::kCopy);
                    panel = copy;
                }
                // Going back from the copy must not lead to the panel it was started from.
                remember = false;
                break;
            case KvProjTarget::kNewWork:
                // The stock is named after the project.
                if (KvZmpDlg* stock = menu_.StockBoxPanel()) {
                    stock->SetFileName(menu_.main_.Project().naming.name);
                    panel = stock;
                }
                break;
            case KvProjTarget::kModelToZmap:
                // The model's map is named after the project.
                if (KvZMapSTLDlg* model = menu_.ModelPanel()) {
                    model->SetZmpName(menu_.main_.Project().naming.name);
                    panel = model;
                }
                break;
            case KvProjTarget::kEditWork:
                // Shown only when it could fill itself from the project's work.
                if (menu_.WorkEditPanel()) {
                    menu_.ShowWorkEdit(true);
                    return;
                }
                break;
            case KvProjTarget::kStockSettings:
                panel = menu_.Panel(KvPanel::kStockSettings);
                break;
            case KvProjTarget::kReverseSide:
                // This is a modal dialog that has already run to its end when the call returns, so
                // there is no panel left to activate.
                menu_.RunReverseSide();
                return;
        }
        // Every target's panel is made at start-up with the project panel's.
        if (panel) menu_.Activate(panel, remember);
    }
    void SetNcMode(int mode) override {
        // Without a window (batch mode) there is no display state to set.
        if (menu_.env_.display) menu_.env_.display->SetNcMode(mode);
    }
    // Drops what the view and the graph still hold of the previous project, then gives the tool
    // window and the error list the values of the new one.
    void ProjectOpened(double startX, double startY, double startZ) override {
        menu_.ForgetProjectView();
        if (KvGraphDlg* graph = menu_.GraphPanel()) graph->ClearGraph();
        // Kept for a tool window made later, which ToolWindow() sets to this position. A window
        // that already exists is moved directly below.
        menu_.toolStart_ = {startX, startY, startZ};
        if (KvToolDlg* tools = menu_.main_.ToolWindow()) {
            tools->SetToolPosition(startX, startY, startZ, 0);
        }
        // A project without a list file (never calculated) has no errors.
        if (KvNCErrorDlg* errors = menu_.ErrorPanel()) {
            errors->LoadErrorList(menu_.main_.Project().GetErrorFilePath());
        }
    }

private:
    KvGLMenu& menu_;
};

void KvGLMenu::CreateProjectPanel() {
    // The owner comes first because the panel is given a plain pointer to it; the manager keeps
    // the ownership.
    projectOwner_ = std::make_unique<ProjectOwner>(*this);
    InstallPanel(KvPanel::kProject,
                 std::make_unique<KvProjDlg>(settings_, main_.Project(), main_.Machine(),
                                             projectOwner_.get()));
}

// Null while the slot is empty or holds a panel of another type, so callers that can run early
// must check.
KvProjDlg* KvGLMenu::ProjectPanel() const {
    return dynamic_cast<KvProjDlg*>(Panel(KvPanel::kProject));
}

void KvGLMenu::ResetCalcReport() {
    if (KvCalcDlg* calc = CalcPanel()) calc->ResetReport();
}

// Merges the tool file that lies beside the project. Its name is the project's path with the last
// three characters replaced: "part.prj" keeps "part." and becomes "part.tld". This relies on an
// extension of three letters.
void KvGLMenu::MergeProjectTools() {
    const std::string path = main_.Project().GetPath();
    // Skipped when the setting turns it off, or when the path is too short to cut three characters
    // from; the unsigned subtraction below would otherwise wrap around.
    if (settings_.loadTool == 0 || path.size() < 3) return;
    // Looks in the slot and does not call ToolWindow(), so opening a project never creates the
    // window just for the merge.
    if (auto* tools = dynamic_cast<KvToolDlg*>(Panel(KvPanel::kTools))) {
        tools->MergeToolFile(path.substr(0, path.size() - 3) + "tld", false);
    }
}

// Returns 1 when something was opened, and 0 when the user cancelled, the opening failed or there
// is no project panel.
int KvGLMenu::OpenProjectFile() {
    KvProjDlg* panel = ProjectPanel();
    if (!panel) return 0;
    vq::FileChooserRequest request;
    request.filter = kProjectFilter;
    request.initialFolder = settings_.zmpFolder;
    const std::vector<std::string> chosen = vq::ChooseFiles(request);
    // A cancelled chooser ends here without a message.
    if (chosen.empty()) return 0;
    const std::string& path = chosen.front();
    const std::string extension = vq::SplitPath(path).ext;
    if (extension == ".CSV" || extension == ".csv" || extension == ".SCHD" ||
        extension == ".schd") {
        // An instruction sheet or a schedule builds its project through the open-file dispatch.
        if (main_.OpenFile(path, true, VarnquilGL::kNoCheck, false) == VarnquilGL::kOpenDone) {
            return 1;
        }
        vq::ShowMessage(
            FormatMsgWith(MsgOf("FILE-MSG", "CANNOT-USE"), kMenuFileUnusableText, {path}));
        return 0;
    }
    // Any other extension is taken as a project. The merge has to follow the opening, since it
    // derives the tool file's name from the path of the project then loaded.
    if (panel->OpenProject(path)) {
        MergeProjectTools();
        return 1;
    }
    vq::ShowMessage(FormatText(kMenuProjectUnusableText, {path}));
    return 0;
}

void KvGLMenu::OnProjectOpen(int) {
    // Closing the panel on show first lets the Active() test at the end tell whether the opening
    // brought up a panel of its own.
    Activate(nullptr, true);
    // Changes of the project on show are saved before another one replaces it.
    if (main_.Project().naming.modified) ProjectPanel()->SaveProject(KvProject::kSaveQuiet);
    // Before: a sheet or schedule may run its calculation as it opens, and then show the panel
    // its settings name, whose report tells that run.
    ResetCalcReport();
    // The project panel is the fallback, shown only after a successful opening that left no other
    // panel active.
    if (OpenProjectFile() && !Active()) ActivateSlot(KvPanel::kProject);
}

void KvGLMenu::OnProjectDetail(int) {
    ActivateSlot(KvPanel::kProject);
}

void KvGLMenu::ShowProjectDetails() {
    if (Panel(KvPanel::kProject)) ActivateSlot(KvPanel::kProject);
}

void KvGLMenu::OnProjectSave(int) {
    KvProjDlg* panel = ProjectPanel();
    panel->SaveProject(KvProject::kSaveReport);
    panel->ExportProjectTools();
}

void KvGLMenu::OnRecentProject(int command) {
    // The recent submenu numbers its items by list position, so the item with id kRecentFirst + 2
    // opens entry 2. Ids outside the list are ignored.
    const int entry = command - KvCmd::kRecentFirst;
    if (entry < 0 || entry >= KvParam::kRecentCount) return;
    // The entry is copied: opening the project reorders the list.
    const std::string path = settings_.recentProjects[static_cast<std::size_t>(entry)];
    if (path.empty()) return;
    if (ProjectPanel()->OpenProject(path)) {
        MergeProjectTools();
        ActivateSlot(KvPanel::kProject);
    } else {
        vq::ShowMessage(FormatText(kMenuProjectUnusableText, {path}));
    }
    // Reached after a failed opening too, so the report is reset either way.
    ResetCalcReport();
}
