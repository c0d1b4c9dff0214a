/*
 * Runs one installation from the package file beside setup. OpenPackage picks the 32-bit or 64-bit
 * file, reads its header and the installed state, and prepares the texts that OnInitDialog shows
 * later, so it has to return 0 before DoModal. The folder handlers take the controls into the
 * members, change them and write them back. OnStart hands the members to KvInstaller, whose
 * progress callbacks come back through SetProgress and SetStatus and dispatch window messages;
 * installing_ keeps Start and Cancel from acting meanwhile. The chosen folders are stored only
 * when the copying has run to its end.
 */
#include "setup/CZVKInstDlg.h"

#include <strings.h>

#include <cstdio>

#include "foundation/CBrowseFolderDialog.h"
#include "foundation/KvCheckLog.h"
#include "foundation/KvRegistry.h"
#include "platform/AppContext.h"
#include "platform/DataExchange.h"
#include "platform/FileIo.h"
#include "platform/Path.h"
#include "setup/DesktopShortcut.h"
#include "setup/KvInstaller.h"
#include "setup/ProgramVersionNote.h"
#include "setup/SetupBanner.h"
#include "setup/TargetFolder.h"
#include "setup/ZVKDriverDlg.h"

namespace {

using vq::ControlKind;

constexpr const char* kNoPackage = "インストールファイルがありません。インストールを終了します。";
constexpr const char* kTwoPackages =
    "複数のインストールファイルがあります。(Varnquil64.dat, Varnquil.dat)\n"
    "不要なファイルを消去してください。";
// This question and the next ask whether to stop, so Yes ends setup and No goes on with the other
// word size.
constexpr const char* k64BitOn32Bit =
    "32bit Linux に 64bit版をインストールします。\nインストールを中断しますか？：インストール続行";
constexpr const char* k32BitOn64Bit =
    "64bit Linux に "
    "32bit版をインストールします。\nインストールを中断しますか？\nいいえ：インストール続行";
constexpr const char* kNewerInstalled =
    "インストーラより新しいバージョンがインストールされています。";
constexpr const char* kSameInstalled = "インストーラと同じバージョンがインストールされています。";
constexpr const char* kNotInstalled = "インストールされていません";
constexpr const char* kCorrupt = "インストールファイルが壊れています。";
constexpr const char* kSearching = "インストールファイルを検索しています";
constexpr const char* kNoFolder = "インストールフォルダが指定されていません。";
constexpr const char* kShortcutQuestion = "デスクトップにショートカットを作成しますか？";
constexpr const char* kFinished =
    "インストールが終了しました。ドライバーのインストールをおこないますか。";
constexpr const char* kAbortQuestion = "インストールを中断しますか？";

// The create-folders check box has no text of its own: its label is a separate static, filled in
// at run time because it contains the product name.
const vq::DialogTemplate kTemplate{
    CZVKInstDlg::kTemplateId,
    "Varnquil インストーラ",
    310,
    186,
    {
        {CZVKInstDlg::kBanner, ControlKind::Picture, "", {7, 7, 296, 30}, 0, 132},
        {vq::kStaticId, ControlKind::Static, "現・バージョン番号", {7, 45, 80, 8}},
        {CZVKInstDlg::kInstalledVersion, ControlKind::Edit, "", {90, 43, 118, 14}, vq::ReadOnly},
        {vq::kStaticId, ControlKind::Static, "新・バージョン番号", {7, 63, 80, 8}},
        {CZVKInstDlg::kPackageVersion, ControlKind::Edit, "", {90, 61, 118, 14}, vq::ReadOnly},
        {CZVKInstDlg::kBackup, ControlKind::CheckBox, "バックアップする", {216, 63, 87, 10}},
        {CZVKInstDlg::kStatus, ControlKind::Static, "", {7, 81, 296, 8}},
        {CZVKInstDlg::kAppFolderButton, ControlKind::PushButton, "アプリフォルダ", {7, 95, 76, 14}},
        {CZVKInstDlg::kAppFolder, ControlKind::Edit, "", {88, 95, 215, 14}},
        {CZVKInstDlg::kDataFolderButton,
         ControlKind::PushButton,
         "データフォルダ",
         {7, 113, 76, 14}},
        {CZVKInstDlg::kDataFolder, ControlKind::Edit, "", {88, 113, 215, 14}},
        {CZVKInstDlg::kCreateFolders, ControlKind::CheckBox, "", {88, 131, 10, 10}},
        {CZVKInstDlg::kCreateFoldersLabel, ControlKind::Static, "", {100, 132, 203, 8}},
        {CZVKInstDlg::kProgress, ControlKind::ProgressBar, "", {7, 147, 296, 10}},
        {vq::IdOk, ControlKind::PushButton, "開始", {7, 164, 60, 16}, vq::DefaultButton},
        {CZVKInstDlg::kDriver, ControlKind::PushButton, "ドライバー", {125, 164, 60, 16}},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {243, 164, 60, 16}},
    }};

std::string VersionText(const std::array<std::int32_t, 4>& v) {
    char text[64];
    std::snprintf(text, sizeof text, "%d, %d, %d, %d", v[0], v[1], v[2], v[3]);
    return text;
}

// Tests by opening, so a package that exists but cannot be read counts as absent.
bool CanOpen(const std::string& path) {
    std::FILE* file = vq::OpenForReading(path);
    if (!file) return false;
    std::fclose(file);
    return true;
}

// Relative folders would land wherever setup was started, and an empty one at the root.
bool IsUsableFolder(const std::string& folder) {
    return folder.starts_with('/');
}

std::string WithSeparator(const std::string& folder) {
    return folder.ends_with('/') ? folder : folder + "/";
}

}  // namespace

CZVKInstDlg::CZVKInstDlg(SetupEnvironment environment)
    : vq::Dialog(kTemplate), env_(std::move(environment)) {
    On(vq::Notify::Click, kAppFolderButton, [this] { OnAppFolder(); });
    On(vq::Notify::Click, kDataFolderButton, [this] { OnDataFolder(); });
    On(vq::Notify::Click, kCreateFolders, [this] { OnCreateFolderCheck(); });
    On(vq::Notify::Click, vq::IdOk, [this] { OnStart(); });
    On(vq::Notify::Click, kDriver, [this] { OnDriver(); });
    On(vq::Notify::Click, vq::IdCancel, [this] { OnCancelButton(); });
}

int CZVKInstDlg::OpenPackage() {
    const std::string product = GetProductName();
    const std::string path32 = env_.setupFolder + product + ".dat";
    const std::string path64 = env_.setupFolder + product + "64.dat";
    const bool has32 = CanOpen(path32);
    const bool has64 = CanOpen(path64);
    if (!has32 && !has64) {
        vq::ShowMessage(kNoPackage);
        vq::ShowMessage(path32);
        return -1;
    }
    if (has32 && has64) {
        vq::ShowMessage(kTwoPackages);
        return -1;
    }
    const unsigned question = vq::MbYesNo | vq::MbIconQuestion;
    if (has64 && !env_.is64BitSystem && vq::ShowMessage(k64BitOn32Bit, question) == vq::IdYes) {
        return -1;
    }
    if (has32 && env_.is64BitSystem && vq::ShowMessage(k32BitOn64Bit, question) == vq::IdYes) {
        return -1;
    }
    // A 64-bit package on a 32-bit system, accepted by the user above, still leaves this false.
    install64_ = has64 && env_.is64BitSystem;
    // If the package does not open, header_ stays as constructed. The dialog still appears, and
    // OnStart refuses a header whose entryCount is 0 or less.
    if (package_.Open(has64 ? path64 : path32)) package_.ReadHeader(header_);
    packageText_ = VersionText(header_.version);

    // Needs header_ from above, since the installed program is looked up by the package's appName.
    if (ReadInstalledVersion()) {
        status_ = kSameInstalled;
        // The first differing number decides, from the left: installed 2, 1, 0, 0 against package
        // 2, 0, 5, 0 differs at index 1, and 1 > 0 reports a newer installation. When the package
        // is the newer one the status stays blank; when no number differs, the "same version" text
        // set before the loop remains.
        for (int i = 0; i < 4; ++i) {
            if (installed_[i] != header_.version[i]) {
                status_ = installed_[i] > header_.version[i] ? kNewerInstalled : "";
                break;
            }
        }
    }
    createLabel_ = product + " フォルダが無ければ作成する";
    return 0;
}

std::string CZVKInstDlg::MainProgramPath() const {
    return WithSeparator(appFolder_) + header_.appName;
}

int CZVKInstDlg::ReadInstalledVersion() {
    // Comes first because MainProgramPath below is built from appFolder_.
    KvRegistry().ReadString("Folder", env_.DefaultProgramFolder(), appFolder_);
    std::optional<vqsetup::ProgramVersion> version;
    // appName comes from the package and is joined to a folder, so a name that is not a plain file
    // name is not looked up and the program counts as not installed.
    if (vqsetup::IsPlainFileName(header_.appName)) {
        version = vqsetup::ReadProgramVersion(MainProgramPath());
    }
    if (version) {
        installed_ = version->fileVersion;
        installedText_ = VersionText(installed_);
    } else {
        // Negative numbers mark "not installed"; KvInstaller makes no backup when either of the
        // first two is negative.
        installed_ = {-1, -1, -1, -1};
        installedText_ = kNotInstalled;
    }
    KvRegistry().ReadString("System", env_.DefaultDataFolder(), dataFolder_);
    return version ? 1 : 0;
}

int CZVKInstDlg::WriteInstallFolders() {
    KvRegistry store;
    store.WriteString("Folder", appFolder_);
    store.WriteString("System", dataFolder_);
    return 1;
}

// Status line, progress bar and the create-folders label are missing here on purpose of the flow:
// they are only ever set, through Item(), and no value is read back from them.
void CZVKInstDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kInstalledVersion, installedText_);
    dx.Text(kPackageVersion, packageText_);
    dx.Check(kBackup, backup_);
    dx.Text(kAppFolder, appFolder_);
    dx.Text(kDataFolder, dataFolder_);
    dx.Check(kCreateFolders, createFolders_);
}

void CZVKInstDlg::OnInitDialog() {
    RegisterSetupBanner(*this, kBanner);
    vq::Dialog::OnInitDialog();
    // Without a usable header there is no application name, so the title falls back to the product
    // name.
    SetTitle((header_.appName.empty() ? GetProductName() : header_.appName) + " インストーラ");
    // DoDataExchange does not carry these two texts, so what OpenPackage prepared is put into the
    // controls here.
    Item(kStatus).SetText(status_);
    Item(kCreateFoldersLabel).SetText(createLabel_);
}

void CZVKInstDlg::SetProgress(int position) {
    Item(kProgress).SetPos(position);
    // The installation runs inside the Start handler, so without this the dialog could not repaint
    // until it ended. It also dispatches clicks, which is why OnStart and OnCancelButton test
    // installing_.
    PumpMessages();
}

void CZVKInstDlg::SetStatus(const std::string& text) {
    status_ = text;
    Item(kStatus).SetText(text);
    PumpMessages();
}

void CZVKInstDlg::ApplyProductFolder(std::string& folder) const {
    const std::string product = GetProductName();
    // An empty text stays empty; otherwise it would turn into the product folder directly below
    // the root.
    if (folder.empty()) return;
    // Compares only the end of the text and ignores case. With the product word Varnquil, /opt
    // becomes /opt/Varnquil, while /opt/varnquil stays as typed, so ticking the box again or
    // browsing again does not append the word twice.
    if (folder.size() >= product.size() &&
        ::strcasecmp(folder.c_str() + folder.size() - product.size(), product.c_str()) == 0) {
        return;
    }
    folder = WithSeparator(folder) + product;
}

void CZVKInstDlg::OnAppFolder() {
    // Takes over what was typed by hand first; WriteControls at the end would otherwise overwrite
    // it with the older member values.
    ReadControls();
    CBrowseFolderDialog browser;
    // Any result but 1 keeps the present folder, though the product word may still be added to it
    // below.
    if (browser.BrowseFromPath(appFolder_.c_str()) == 1) browser.GetPath(appFolder_, 1);
    if (createFolders_) ApplyProductFolder(appFolder_);
    WriteControls();
}

void CZVKInstDlg::OnDataFolder() {
    ReadControls();
    CBrowseFolderDialog browser;
    // With no data folder yet, browsing starts from the program folder; the choice still goes to
    // dataFolder_ alone.
    const std::string& start = dataFolder_.empty() ? appFolder_ : dataFolder_;
    if (browser.BrowseFromPath(start.c_str()) == 1) browser.GetPath(dataFolder_, 1);
    if (createFolders_) ApplyProductFolder(dataFolder_);
    WriteControls();
}

void CZVKInstDlg::OnCreateFolderCheck() {
    ReadControls();
    if (createFolders_) {
        ApplyProductFolder(appFolder_);
        ApplyProductFolder(dataFolder_);
    }
    WriteControls();
}

void CZVKInstDlg::OnStart() {
    // A second click can arrive while SetProgress or SetStatus dispatches messages from within the
    // running installation.
    if (installing_) return;
    ReadControls();
    // Install divides by the entry count for its progress, so a count of 0 must not get that far.
    if (header_.entryCount <= 0) {
        vq::ShowMessage(kCorrupt);
        return;
    }
    SetProgress(0);
    SetStatus(kSearching);
    if (!IsUsableFolder(appFolder_) || !IsUsableFolder(dataFolder_)) {
        vq::ShowMessage(kNoFolder);
        return;
    }
    const KvInstallRequest request{appFolder_, dataFolder_, createFolders_ != 0, backup_ != 0,
                                   installed_};
    KvInstaller installer(package_, header_);
    // Set just around Install, after the checks that return early, so that a rejected folder
    // leaves Start and Cancel working.
    installing_ = true;
    const KvInstallResult result =
        installer.Install(request, {[this](int position) { SetProgress(position); },
                                    [this](const std::string& text) { SetStatus(text); }});
    installing_ = false;
    if (result.outcome == KvInstallResult::kRefused) {
        // Nothing was written; the dialog stays.
        vq::ShowMessage(kCorrupt);
        return;
    }
    // From here on each path ends the dialog, because the closed package could not serve another
    // start. The refusal above returns before this, leaving the package open.
    package_.Close();
    // The package ended before its contents did. The folders are not stored, and files copied up
    // to that point remain.
    if (result.outcome == KvInstallResult::kCutOff) {
        vq::ShowMessage(kCorrupt);
        EndDialog(vq::IdCancel);
        return;
    }
    // Single files failed but the rest was copied, so the folders are stored all the same and the
    // next run looks for the installed version there. The shortcut and the driver are not offered.
    if (result.notInstalled > 0) {
        vq::ShowMessage("エラー : " + std::to_string(result.notInstalled) +
                        " 個のファイルがインストールできませんでした。\n\t[ " + appFolder_ + " ]");
        WriteInstallFolders();
        SetProgress(100);
        EndDialog(vq::IdOk);
        return;
    }
    OfferShortcut(result.mainProgram);
    WriteInstallFolders();
    SetProgress(100);
    // The finishing message asks about the driver, so it appears only when a driver installer is
    // present.
    if (ZVKDriverDlg::HasInstaller(env_.setupFolder) &&
        vq::ShowMessage(kFinished, vq::MbYesNo) == vq::IdYes) {
        OnDriver();
    }
    EndDialog(vq::IdOk);
}

void CZVKInstDlg::OfferShortcut(const std::string& mainProgram) {
    // mainProgram is empty when the package held no program file or when no path could be made for
    // it; a shortcut would then have nothing to start.
    if (env_.desktopFolder.empty() || mainProgram.empty()) return;
    if (vq::ShowMessage(kShortcutQuestion, vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) return;
    CreateDesktopShortcut(mainProgram, appFolder_, header_.appName,
                          vq::AppendPath(env_.desktopFolder, header_.appName + ".desktop"));
}

void CZVKInstDlg::OnDriver() {
    ZVKDriverDlg driver(env_.setupFolder);
    driver.DoModal();
}

void CZVKInstDlg::OnCancelButton() {
    // Ignored while copying, since ending the dialog would not stop the Install call still running
    // below it.
    if (installing_) return;
    if (vq::ShowMessage(kAbortQuestion, vq::MbYesNo | vq::MbIconQuestion) == vq::IdYes) {
        EndDialog(vq::IdCancel);
    }
}
