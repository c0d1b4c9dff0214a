// Starting a new project and creating its file: the one path of the project panel, the
// new-project panel, the menu command, the wizard and the open-file dispatch.

#include <string>
#include <string_view>

#include "foundation/KvParam.h"
#include "platform/AppContext.h"
#include "project/KvProject.h"
#include "project/KvProjectServices.h"

namespace {

constexpr char kCloseQuestion[] = "現在のプロジェクトを閉じて良いですか";
constexpr char kCloseWizardQuestion[] =
    "現在のプロジェクトを閉じて良いですか\n[いいえ]　：　項目の編集";
constexpr char kNewTitle[] = "New Project";

}  // namespace

int KvProject::NewProject(bool wizardCheck) {
    bool holdsSomething = naming.modified != 0 || !NcListLines().empty();
    holdsSomething =
        holdsSomething || (wizardCheck ? !wizard.sheet.empty() || !wizard.baseFolder.empty()
                                       : !workDisplay_->FilePath().empty());
    if (holdsSomething) {
        const int answer = vq::ShowMessage(wizardCheck ? kCloseWizardQuestion : kCloseQuestion,
                                           vq::MbYesNo | vq::MbIconQuestion);
        if (answer == vq::IdNo) return 0;
    }
    Reset();
    naming = KvProjectNaming{};
    naming.folder = env_.settings->zmpFolder;
    if (env_.shell) env_.shell->SetMainTitle(kNewTitle);
    return 1;
}

int KvProject::CreateProject(std::string_view name, const std::string& folder) {
    path_.clear();
    naming.name = name.empty() ? std::string(kNewProjectName) : std::string(name);
    naming.folder = folder;
    return SaveProject(kSaveReport);
}
