// Page 0 of the project wizard: the job's work folder, from which the NC and save folders and
// the name of the job's work Z-map follow, and the wizard's settings behind their lock.

#include <optional>
#include <string>

#include "foundation/KvParam.h"
#include "platform/AppContext.h"
#include "platform/DataExchange.h"
#include "platform/MessageService.h"
#include "platform/Path.h"
#include "project/KvProjWizParamD.h"
#include "project/KvWizParam.h"
#include "shell/panels/KvProjWiz.h"
#include "shell/panels/KvProjWizPages.h"

namespace {

using vq::ControlKind;
using P0 = KvProjWizP0;

constexpr const char* kP0NoWorkFolderText = "作業フォルダが指定されていません。";

// clang-format off
const vq::DialogTemplate kProjWizP0Template{
    P0::kTemplateId,
    "フォルダ指定",
    236,
    226,
    {
        {P0::kChooseWorkFolder, ControlKind::PushButton, "作業フォルダ", {6, 10, 60, 14}},
        {P0::kWorkFolder,       ControlKind::Edit,       "",             {70, 11, 160, 12}},
        {P0::kParameters,       ControlKind::PushButton, "環境設定",     {6, 206, 60, 14}},
        {vq::IdOk,              ControlKind::PushButton, "次へ",         {176, 206, 54, 14}, vq::DefaultButton},
    }};
// clang-format on

// The last name of a folder path, a trailing separator passed over.
std::string LastName(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return vq::FileNameOf(folder);
}

}  // namespace

KvProjWizP0::KvProjWizP0(KvProjWiz& wizard) : KvProjWizP(kProjWizP0Template, wizard) {
    On(vq::Notify::Click, kChooseWorkFolder, [this] { OnChooseWorkFolder(); });
    On(vq::Notify::Click, kParameters, [this] { OnParameters(); });
    On(vq::Notify::Click, vq::IdOk, [this] { wizard_.SelectPage(1, true); });
}

void KvProjWizP0::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kWorkFolder, Record().workFolder);
}

void KvProjWizP0::OnChooseWorkFolder() {
    ReadControls();
    KvWizParam& record = Record();
    if (record.baseFolder.empty()) record.baseFolder = wizard_.Settings().zmpFolder;
    const std::optional<std::string> chosen = ChooseFolder(record.baseFolder);
    if (!chosen) return;
    record.workFolder = *chosen;
    record.ncFolder = JobFolder(record.nc0Fname);
    record.saveFolder = JobFolder(record.nc1Fname);
    record.work0Name = LastName(record.workFolder);
    wizard_.RefreshPages();
}

void KvProjWizP0::OnParameters() {
    KvProjWizParamD dialog(Record(), wizard_.Settings().wizLockCode, this);
    wizard_.RunModalChild(dialog);
}

bool KvProjWizP0::CanLeavePage() {
    wizard_.KeepComparison();
    if (!TakeValues()) return false;
    if (Record().workFolder.empty()) {
        vq::ShowMessage(kP0NoWorkFolderText);
        return false;
    }
    // The project goes into the job's folder; a failure was told and the pages still go on.
    wizard_.Job().PrepareProject();
    return true;
}
