#pragma once

// "CSV読み込み設定": the options asked before a sheet of the mirrored-program family is read.
// The user decides whether the NC programs are mirrored and, if so, the folder the mirrored
// programs go to, their management number and the three characters their names begin with;
// and how tools and holders are taken (overwrite tools of the same name, read the attachment,
// the slim shank value). The check boxes and the shank value go straight into the settings;
// the folder, number and characters stay in the dialog for the caller.
//
//     KvMirrorNCDlg options(csvPath, settings);
//     if (options.DoModal() != vq::IdOk) return -1;  // nothing imported

#include <string>

#include "platform/Dialog.h"

class KvParam;

class KvMirrorNCDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 268;
    enum ControlId {
        kMirror = 2464,
        kCsvName = 2471,
        kChooseFolder = 2318,
        kFolder = 2317,
        kManagement = 2473,
        kLeading = 2466,
        kToolOverwrite = 2469,
        kLoadAttachment = 2472,
        kSlimShank = 2470,
    };
    static constexpr const char* kLeadingLengthText = "先頭文字が３文字でありません。";

    KvMirrorNCDlg(const std::string& csvPath, KvParam& settings, vq::Window* parent = nullptr);

    KvParam& settings;
    std::string csvName;     // the sheet's base name
    std::string folder;      // where the mirrored programs go: the sheet's folder at first
    std::string leading;     // the three characters the mirrored programs' names begin with
    std::string management;  // the management number put in front of them

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;
    void OnOK() override;

private:
    void EnableMirrorControls();
    void OnChooseFolder();
};
