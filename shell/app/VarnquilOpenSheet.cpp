// A project made from an instruction sheet or a schedule opened through the open-file
// dispatch.

#include <string>

#include "foundation/KvMsgFormat.h"
#include "foundation/KvParam.h"
#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/MessageService.h"
#include "platform/Path.h"
#include "project/KvMirrorNCDlg.h"
#include "project/KvProject.h"
#include "shell/app/VarnquilGL.h"

namespace {

constexpr const char* kSheetMachineText = "加工機ファイル %s 読み込み時にエラーが発生しました。";
// The sheet family whose options are asked before it is read.
constexpr int kMirrorSheet = 10;
// The families whose work Z-map lies beside the sheet under the shape's name.
constexpr int kWorkBesideSheets[] = {1, 2};

bool HasWorkBesideSheet(int variant) {
    for (int kind : kWorkBesideSheets) {
        if (kind == variant) return true;
    }
    return false;
}

}  // namespace

int VarnquilGL::OpenSheetCsv(const std::string& csvPath) {
    KvParam& settings = *settings_;
    const int variant = settings.GetCsvType();
    settings.koralMirrorNc = 0;
    if (variant == kMirrorSheet) {
        KvMirrorNCDlg options(csvPath, settings);
        if (options.DoModal() != vq::IdOk) return kOpenNotDone;
    }
    const vq::PathParts parts = vq::SplitPath(csvPath);
    const std::string folder = parts.drive + parts.folder;
    const std::string mirrored = settings.koralMirrorNc != 0 ? "M" : "";
    KvSheetNames names{parts.name + mirrored, parts.name + mirrored, {}};
    KvProject& project = *project_;
    if (!project.ImportSheet(csvPath, variant, folder, names)) return kOpenNotDone;
    project.material = names.material;
    const std::string work = folder + names.work + ".zmp";
    return SettleImportedProject(names.project, folder,
                                 HasWorkBesideSheet(variant) ? work : std::string());
}

int VarnquilGL::OpenSchedule(const std::string& path) {
    if (!project_->ImportSchedule(path)) return kOpenNotDone;
    const vq::PathParts parts = vq::SplitPath(path);
    return SettleImportedProject(parts.name, parts.drive + parts.folder, {});
}

int VarnquilGL::SettleImportedProject(const std::string& name, const std::string& folder,
                                      const std::string& work) {
    KvProject& project = *project_;
    project.naming.name = name;
    project.naming.folder = folder;
    project.naming.openedPath.clear();
    const std::string machine = ProjectMachinePath();
    if (!machine_.LoadFile(machine)) {
        vq::ShowMessage(FormatText(kSheetMachineText, {machine}));
        return kOpenNotDone;
    }
    if (!work.empty() && vq::FileExists(work)) {
        project.workPath = work;
        project.LoadWorkShape(work);
    }
    project.LoadPrograms();
    return project.SaveProject(KvProject::kSaveSilent) ? kOpenDone : kOpenNotDone;
}
