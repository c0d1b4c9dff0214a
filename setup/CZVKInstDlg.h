#pragma once

// The installer's main dialog: the installed and the package version, the installation and
// data folders, the backup and create-folder check boxes, and the progress of the installation
// (which KvInstaller does). It chooses the package beside setup before it is shown and can be
// used for one installation.

#include <array>
#include <string>

#include "platform/Dialog.h"
#include "setup/KvPackageFile.h"
#include "setup/KvPackageHeader.h"
#include "setup/SetupEnvironment.h"

class CZVKInstDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 102;
    enum ControlId {
        kAppFolderButton = 1000,
        kInstalledVersion = 1001,
        kAppFolder = 1003,
        kPackageVersion = 1004,
        kProgress = 1006,
        kStatus = 1008,
        kCreateFolders = 1009,
        kDriver = 1011,
        kBanner = 1013,
        kCreateFoldersLabel = 1014,
        kBackup = 1024,
        kDataFolder = 1028,
        kDataFolderButton = 1029,
    };

    explicit CZVKInstDlg(SetupEnvironment environment);

    // Before the dialog is shown: chooses Varnquil.dat or Varnquil64.dat beside setup, reads
    // its header and the installed state. 0 to go on; -1 when setup must end (its exit code).
    int OpenPackage();

    // Installation folder, installed main program's version and data folder, from the store
    // or the defaults; 1 when an installed version was read.
    int ReadInstalledVersion();
    // "Folder" and "System" into the store from the folder texts; 1.
    int WriteInstallFolders();

    void OnAppFolder();
    void OnDataFolder();
    void OnCreateFolderCheck();
    void OnStart();
    void OnDriver();
    void OnCancelButton();

    const KvPackageHeader& Header() const { return header_; }
    bool Is64BitInstall() const { return install64_; }
    const std::array<int, 4>& InstalledVersion() const { return installed_; }

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    void SetProgress(int position);
    void SetStatus(const std::string& text);
    // A folder text ending in the product word stays; any other gets "/" and the word.
    void ApplyProductFolder(std::string& folder) const;
    std::string MainProgramPath() const;
    void OfferShortcut(const std::string& mainProgram);

    SetupEnvironment env_;
    KvPackageHeader header_;
    KvPackageFile package_;
    bool install64_ = false;
    std::array<int, 4> installed_{-1, -1, -1, -1};
    // While the package is copied the window messages are dispatched: a second start or a
    // confirmed cancel must wait.
    bool installing_ = false;

    std::string installedText_;
    std::string packageText_;
    std::string appFolder_;
    std::string dataFolder_;
    std::string status_;
    std::string createLabel_;
    int createFolders_ = 1;
    int backup_ = 1;
};
