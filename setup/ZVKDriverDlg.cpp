/*
 * Runs the runtime installers that lie in setup's folder. Both buttons end in RunInstaller, which
 * starts the script and waits for it; neither handler ends the dialog, so the other installer can
 * be run afterwards.
 */
#include "setup/ZVKDriverDlg.h"

#include "platform/AppContext.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "platform/Process.h"

namespace {

using vq::ControlKind;

const vq::DialogTemplate kZVKDriverDlgTemplate{
    ZVKDriverDlg::kTemplateId,
    "ドライバー　インストール",
    160,
    62,
    {
        {ZVKDriverDlg::kRuntime64, ControlKind::PushButton, "64bit ランタイム", {7, 7, 146, 16}},
        {vq::IdOk,
         ControlKind::PushButton,
         "32bit ランタイム",
         {7, 27, 146, 16},
         vq::Hidden | vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {55, 41, 50, 14}},
    }};

}  // namespace

ZVKDriverDlg::ZVKDriverDlg(std::string setupFolder)
    : vq::Dialog(kZVKDriverDlgTemplate), setupFolder_(std::move(setupFolder)) {
    On(vq::Notify::Click, kRuntime64, [this] { OnRuntime64(); });
    On(vq::Notify::Click, vq::IdOk, [this] { OnRuntime32(); });
}

bool ZVKDriverDlg::HasInstaller(const std::string& setupFolder) {
    // One of the two scripts is enough.
    for (const char* name : {kRuntime64Name, kRuntime32Name}) {
        if (vq::FileExists(vq::AppendPath(setupFolder, name))) return true;
    }
    return false;
}

void ZVKDriverDlg::OnRuntime64() {
    RunInstaller(kRuntime64Name);
}

void ZVKDriverDlg::OnRuntime32() {
    RunInstaller(kRuntime32Name);
}

void ZVKDriverDlg::RunInstaller(const char* name) {
    vq::ChildProcess installer;
    if (!installer.Start({vq::AppendPath(setupFolder_, name)}, setupFolder_)) {
        vq::ShowMessage(std::string(name) + " が実行できません。");
        return;
    }
    // What Wait returns is not looked at; only a failed start is reported.
    installer.Wait(-1);
}
