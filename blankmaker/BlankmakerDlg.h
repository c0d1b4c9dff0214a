#pragma once

// Blankmaker's parameter dialog: the stock's reference point, shape and sizes, anchor and pitch,
// and where the .zmp file goes (a file name and a folder). 作成 checks the parameters and puts
// the full output path into WORK-NAME; the dialog edits the record it is given.

#include <string>

#include "platform/Dialog.h"

class KvBlankParam;

class BlankmakerDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 102;
    // The picture that shows the five anchor points.
    static constexpr int kAnchorImage = 103;

    enum ControlId {
        kMinusLabel = 1001,  // －側
        kPlusLabel = 1002,   // ＋側
        kAnchorLeftBottom = 1003,
        kAnchorCentre = 1004,
        kAnchorLeftTop = 1005,
        kAnchorRightTop = 1006,
        kAnchorRightBottom = 1007,
        kHomeX = 1008,
        kHomeY = 1009,
        kHomeZ = 1010,
        kBox = 1011,
        kCylinder = 1012,
        kSizeX = 1013,
        kSizeY = 1014,
        kSizeZ = 1015,
        kDiameter = 1016,
        kHeight = 1017,
        kFileName = 1018,
        kPitch = 1020,
        kSplit = 1024,
        kMinusX = 1025,
        kMinusY = 1026,
        kMinusZ = 1027,  // never shown: the split has no minus side in Z
        kFolder = 1028,
        kChooseFolder = 1029,
    };

    // The folder and file name start as WORK-NAME's folder and name.
    explicit BlankmakerDlg(KvBlankParam& param, vq::Window* owner = nullptr);

    const std::string& FileName() const { return fileName_; }
    const std::string& Folder() const { return folder_; }

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;
    // 作成: checks, builds WORK-NAME and ends with IdOk; a failed check keeps the dialog open.
    void OnOK() override;

private:
    void EnableShapeControls(bool cylinder);
    void OnCenterSize();
    void OnFolder();
    // WORK-NAME from the file name and the folder, with the extension .zmp.
    std::string BuildOutputPath() const;

    KvBlankParam& param_;
    std::string fileName_;
    std::string folder_;
};
