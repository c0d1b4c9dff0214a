#pragma once

// The general settings page of the environment window ("動作環境"): folders, error display,
// view and mouse settings, project settings, and the backup of the registered data. The page
// shows the values last loaded into it; only "更新" stores them and writes the settings file.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "foundation/KvColorButton.h"
#include "platform/Dialog.h"

class KvParam;

// What the page asks of the window it lives in.
struct KvOptionDlgHooks {
    // Another settings file was read (another data folder): every settings page shows it. Empty:
    // this page alone reloads.
    std::function<void()> settingsReloaded;
    // The tool and machine folder changed and the user wants its data: the tool and holder
    // libraries and the machine are read again from the settings' TOOL-FOLDER.
    std::function<void()> reloadTools;
    // The 3-D window is to be drawn again with the stored settings.
    std::function<void()> redisplay;
};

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
        kChooseProgram = 1979,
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
        kBgColor = 1598,
        kBtnColor = 2351,
        kInfoColor = 2408,
        kCadWork = 2084,
        kCadColor = 2038,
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

    static constexpr int kColorCount = 4;
    static constexpr const char* kButtonColorRestartText =
        "ボタンの色は Varnquil 再起動後に有効になります。";

    explicit KvOptionDlg(vq::Window* parent = nullptr);
    ~KvOptionDlg() override;

    void SetHooks(KvOptionDlgHooks hooks) { hooks_ = std::move(hooks); }
    // The colour a colour button shows now (its face colour).
    vq::ColorRef ButtonColor(int id) const;

    void LoadFromParam(KvParam& settings);
    void StoreToParam(KvParam& settings);
    void UpdateEnabling();

protected:
    void OnInitDialog() override;
    void DoDataExchange(vq::DataExchange& dx) override;

private:
    void OnApply();
    void OnChooseSystem();
    // True when a folder was chosen.
    bool OnChooseFolder(int editId);
    void OnChooseToolFolder();
    void AskReloadTools();
    void OnChooseProgram();
    void OnChooseColor(int index);
    void ShowColors();
    void OnBackup();
    void OnCustomMouse();

    KvParam* settings_ = nullptr;
    KvOptionDlgHooks hooks_;
    std::array<KvColorButton, kColorCount> colorButtons_;
    std::unique_ptr<KvParam> page_;  // the page's members, laid out like the settings
    std::string systemFolder_;
};
