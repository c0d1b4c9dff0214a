// Saving the project file and exporting the project's tools: the one path that the project
// panel, the menu's save command, the end of a calculation run and batch mode all take.

#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/KvMsgFormat.h"
#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "project/KvProject.h"
#include "project/KvProjectServices.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolLibrary.h"

namespace {

constexpr char kCannotCreate[] = "プロジェクトファイルが作成できません。\n[ %s ]";
constexpr char kOverwrite[] = "[ %s ] 同じ名称のプロジェクトファイルが存在します。上書きしますか";

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// True when the folder's last characters are the name, compared without regard to ASCII case.
bool EndsWithName(std::string_view folder, std::string_view name) {
    return folder.size() >= name.size() &&
           vq::EqualsNoCase(folder.substr(folder.size() - name.size()), name);
}

}  // namespace

std::string KvProject::SaveTargetPath() const {
    std::string folder = naming.folder;
    if (env_.settings->projectFolder == 1) {
        if (naming.name.empty()) return {};
        if (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
        if (!EndsWithName(folder, naming.name)) folder = vq::AppendPath(folder, naming.name);
    }
    return vq::AppendPath(folder, naming.name + ".prj");
}

// The save's questions for the target, and the folder made when the path was built from the
// naming. False, told, when the save must not go ahead.
bool KvProject::ClaimTarget(const std::string& target, bool built, int mode) {
    if (naming.name.empty()) {
        if (mode == kSaveReport) {
            vq::ShowMessage(MsgText(MsgOf("PROJECT-MSG", "NO-PROJECTNM")), vq::MbOk);
        }
        return false;
    }
    if (mode >= kSaveQuiet && vq::FileExists(target)) {
        const int answer = vq::ShowMessage(FormatText(kOverwrite, {naming.name}),
                                           vq::MbYesNo | vq::MbIconQuestion);
        if (answer == vq::IdNo) return false;
    }
    if (built) {
        const std::string folder = vq::FolderOf(target);
        std::error_code error;
        if (!folder.empty() && !std::filesystem::exists(folder, error) &&
            !std::filesystem::create_directory(folder, error)) {
            vq::ShowMessage(FormatText(kCannotCreate, {target}), vq::MbOk | vq::MbIconError);
            return false;
        }
    }
    return true;
}

std::string KvProject::ClaimSaveTarget(int mode) {
    const std::string target = SaveTargetPath();
    return ClaimTarget(target, true, mode) ? target : std::string();
}

int KvProject::SaveProject(int mode) {
    // A path the project panel fixed from the folder and the name on leaving counts as built:
    // its folder may not exist yet.
    const bool built = path_.empty() || path_ == SaveTargetPath();
    const std::string target = built ? SaveTargetPath() : path_;
    if (!ClaimTarget(target, built, mode)) return 0;
    if (WriteFile(target) == 0) {
        // The writer replaces the file only once the new one is whole, so the old file stays.
        vq::ShowMessage(FormatText(kCannotCreate, {target}), vq::MbOk | vq::MbIconError);
        return 0;
    }
    naming.modified = 0;
    if (env_.shell) env_.shell->SetMainTitle(path_);
    return 1;
}

int KvProject::ExportProjectTools() {
    if (path_.size() < 3) return 0;
    const std::string stem = path_.substr(0, path_.size() - 3);
    int ok = 1;
    if (env_.tools) {
        if (env_.tools->WriteToolFile(stem + "tld", false) == 1) {
            env_.tools->ClearExportFlags();
        } else {
            ok = 0;
        }
    }
    if (env_.holders) {
        if (env_.holders->WriteFile(stem + "hld", false) == 1) {
            env_.holders->ClearUsedFlags();
        } else {
            ok = 0;
        }
    }
    return ok;
}
