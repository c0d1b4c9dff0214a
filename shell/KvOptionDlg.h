#pragma once

// The general settings page of the environment window ("動作環境"): folders, error display,
// view and mouse settings, project settings, and the backup of the registered data. The page
// shows the values last loaded into it; only "更新" stores them and writes the settings file.

#include <memory>
#include <string>

#include "platform/Dialog.h"

class KvParam;

class KvOptionDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 129;
    enum ControlId {
        kProjectFolderCheck = 1884,
        kChooseProject = 1132,
        kZmpFolder = 1031,
        kChooseSystem = 1764,
        kSystemFolder = 1765,
        kUseToolFolder = 2407,
        kChooseTool = 1133,
        kToolFolder = 1024,
        kChooseBackup = 2488,
        kBackupFolder = 2489,
        kBackup = 2490,
        kVerbose = 2371,
        kTextProg = 1032,
        kHtmlError = 1599,
        kErrorAdd = 1910,
        kErrorMax = 1745,
        kErrorOut = 1742,
        kErrorTypeNc = 1743,
        kErrorTypeIges = 1744,
        kOverLoad = 2121,
        kOpenGlColor = 2485,
        kDivPolygon = 1550,
        kCadWork = 2084,
        kEraseBottom = 2085,
        kSideColor = 2266,
        kInfoClip = 2257,
        kMouseStandard = 1693,
        kMouseCMode = 1694,
        kMouseUser = 1830,
        kMouseCustom = 1831,
        kMouse2pZoom = 1928,
        kAutoZoom = 2080,
        kRevWheel = 2051,
        kMaxProc = 1969,
        kSubproMode = 2254,
        kPrbMode = 2397,
    };

    explicit KvOptionDlg(vq::Window* parent = nullptr);
    ~KvOptionDlg() override;

    void LoadFromParam(KvParam& settings);
    void StoreToParam(KvParam& settings);
    void UpdateEnabling();

protected:
    void OnInitDialog() override;
    void DoDataExchange(vq::DataExchange& dx) override;

private:
    void OnApply();
    void OnChooseSystem();
    void OnChooseFolder(int editId);
    void OnBackup();
    void OnCustomMouse();

    KvParam* settings_ = nullptr;
    std::unique_ptr<KvParam> page_;  // the page's members, laid out like the settings
    std::string systemFolder_;
};
