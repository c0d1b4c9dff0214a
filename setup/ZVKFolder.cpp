/*
 * Shows the start dialog and carries out an uninstall. The folders come from two places: the
 * install and data folders from the store, the desktop folder from the environment handed in.
 * OnUninstall has three ways out, and each ends the dialog with kUninstall, so that result alone
 * does not tell a declined uninstall from a finished one.
 */
#include "setup/ZVKFolder.h"

#include <unistd.h>

#include "foundation/KvRegistry.h"
#include "platform/AppContext.h"
#include "platform/Path.h"
#include "setup/SetupBanner.h"

namespace {

using vq::ControlKind;

const vq::DialogTemplate kZVKFolderTemplate{
    ZVKFolder::kTemplateId,
    "Varnquil インストーラ",
    242,
    96,
    {
        {ZVKFolder::kPicture, ControlKind::Picture, "", {7, 7, 228, 50}, 0, 129},
        {vq::IdOk, ControlKind::PushButton, "インストール", {7, 70, 72, 16}, vq::DefaultButton},
        {ZVKFolder::kUninstall, ControlKind::PushButton, "アンインストール", {85, 70, 72, 16}},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {163, 70, 72, 16}},
    }};

}  // namespace

ZVKFolder::ZVKFolder(SetupEnvironment environment)
    : vq::Dialog(kZVKFolderTemplate), env_(std::move(environment)) {
    On(vq::Notify::Click, kUninstall, [this] { OnUninstall(); });
}

void ZVKFolder::OnInitDialog() {
    // The picture control names image 129; the banner is registered under that number before the
    // base class sets the dialog up.
    RegisterSetupBanner(*this, kPicture);
    vq::Dialog::OnInitDialog();
}

void ZVKFolder::OnUninstall() {
    const std::string product = GetProductName();
    std::string folder;
    KvRegistry().ReadString("Folder", "", folder);
    // An empty folder would stand for the root, a relative one for wherever setup runs.
    if (!folder.starts_with('/')) {
        vq::ShowMessage(product + "　がインストールされていません。");
        EndDialog(kUninstall);
        return;
    }
    if (vq::ShowMessage(
            "インストールフォルダ\n" + folder + "\n\n" + product + " をアンインストールしますか",
            vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) {
        EndDialog(kUninstall);
        return;
    }
    ::unlink(vq::AppendPath(folder, product).c_str());
    ::unlink(vq::AppendPath(folder, product + ".chm").c_str());
    // An empty desktop folder means there is none, so no shortcut path is built.
    if (!env_.desktopFolder.empty()) {
        ::unlink(vq::AppendPath(env_.desktopFolder, product + ".desktop").c_str());
    }
    std::string dataFolder;
    // Without a stored data folder the install folder is shown instead.
    KvRegistry().ReadString("System", folder, dataFolder);
    vq::ShowMessage(
        product +
        " をアンインストールしました。\nフォルダを表示しますので、設定ファイル・データファイルを"
        "ごみ箱に移動してください");
    if (env_.showFolder) env_.showFolder(dataFolder);
    EndDialog(kUninstall);
}
