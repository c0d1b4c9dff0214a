#pragma once

// "環境設定": the project wizard's folder settings and the sheet columns that receive the CAM
// times and lengths. Everything is read-only until "編集開始" is answered with the lock code; the
// lock only keeps casual hands off the settings, it protects nothing. OK writes Varnquil.wiz.
//
//     KvProjWizParamD dialog(wizardRecord, settings.wizLockCode, this);
//     dialog.DoModal();

#include <array>
#include <string>

#include "platform/Dialog.h"

class KvWizParam;

class KvProjWizParamD : public vq::Dialog {
public:
    static constexpr int kTemplateId = 259;
    enum ControlId {
        kBaseFolder = 2324,
        kChooseBaseFolder = 2369,
        kWorkFolder = 1031,
        kSheetFolder = 2328,
        kNc0Folder = 2381,
        kProjectFolder = 2384,
        kToolFolder = 1024,
        kNc1Folder = 2387,
        kCam0TimeCell = 2390,
        kCam0LenCell = 2392,
        kCam1TimeCell = 2334,
        kCam1LenCell = 2337,
        kStartEditing = 2374,
    };
    // The edits that the lock keeps read-only.
    static constexpr std::array<int, 11> kLockedEdits = {
        kBaseFolder, kWorkFolder,   kSheetFolder, kNc0Folder,    kProjectFolder, kToolFolder,
        kNc1Folder,  kCam0TimeCell, kCam0LenCell, kCam1TimeCell, kCam1LenCell};

    // record: the wizard's working record, edited in place. lockCode: the text that unlocks,
    // accepted in lower or upper case at the start of the answer; an empty code unlocks on any
    // answer.
    KvProjWizParamD(KvWizParam& record, std::string lockCode, vq::Window* parent = nullptr);

    // Makes the eleven edits and the folder button editable (on) or read-only.
    void SetEditable(bool on);
    bool IsEditable() const { return editable_; }
    // Whether the answer unlocks.
    bool Unlocks(const std::string& answer) const;

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;
    void OnOK() override;

private:
    void OnStartEditing();
    void OnChooseBaseFolder();

    KvWizParam& record_;
    std::string lockCode_;
    bool editable_ = false;
};
