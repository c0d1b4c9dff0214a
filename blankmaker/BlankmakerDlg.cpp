/*
 * Lays out the stock dialog and moves its values between the controls and the caller's
 * KvBlankParam. DoDataExchange ties each edited control to a field, and the click handlers open or
 * close the sizes to suit the shape and the split. The path is kept apart as fileName_ and folder_
 * until OnOK, which reads the controls, checks the record and only then joins the two into
 * workName. The record is edited in place, so values read by a click on the split box stay in it
 * even if the dialog is then cancelled.
 */
#include "blankmaker/BlankmakerDlg.h"

#include <initializer_list>

#include "blankmaker/AnchorPicture.h"
#include "blankmaker/BlankmakerMessages.h"
#include "blankmaker/KvBlankParam.h"
#include "foundation/CBrowseFolderDialog.h"
#include "platform/DataExchange.h"
#include "platform/MessageService.h"
#include "platform/Path.h"
#include "platform/PictureImages.h"

namespace {

using D = BlankmakerDlg;
using vq::ControlKind;

// The limit ReadKeys cuts WORK-NAME to, so a name read from the settings file fits its edit.
const int kMaxPathBytes = static_cast<int>(KvBlankParam::kMaxPathBytes);

// clang-format off
const vq::DialogTemplate kTemplate{
    D::kTemplateId,
    "Blankmaker",
    256,
    246,
    {
        {vq::kStaticId, ControlKind::Static, "基準位置 (X Y Z)", {7, 9, 80, 8}},
        {D::kHomeX, ControlKind::Edit, "", {96, 7, 48, 12}},
        {D::kHomeY, ControlKind::Edit, "", {148, 7, 48, 12}},
        {D::kHomeZ, ControlKind::Edit, "", {200, 7, 48, 12}},
        {D::kBox, ControlKind::RadioButton, "直方体", {12, 27, 50, 10}, vq::Group},
        {D::kCylinder, ControlKind::RadioButton, "円柱", {70, 27, 50, 10}},
        {vq::kStaticId, ControlKind::Static, "サイズ (X Y Z)", {12, 44, 62, 8}},
        {D::kPlusLabel, ControlKind::Static, "＋側", {75, 44, 20, 8}},
        {D::kSizeX, ControlKind::Edit, "", {96, 42, 48, 12}},
        {D::kSizeY, ControlKind::Edit, "", {148, 42, 48, 12}},
        {D::kSizeZ, ControlKind::Edit, "", {200, 42, 48, 12}},
        {D::kSplit, ControlKind::CheckBox, "中央振分", {12, 60, 60, 10}},
        {D::kMinusLabel, ControlKind::Static, "－側", {75, 60, 20, 8}},
        {D::kMinusX, ControlKind::Edit, "", {96, 58, 48, 12}},
        {D::kMinusY, ControlKind::Edit, "", {148, 58, 48, 12}},
        {D::kMinusZ, ControlKind::Edit, "", {200, 58, 48, 12}, vq::Hidden},
        {vq::kStaticId, ControlKind::Static, "サイズ (直径)", {12, 78, 64, 8}},
        {D::kDiameter, ControlKind::Edit, "", {96, 76, 48, 12}},
        {vq::kStaticId, ControlKind::Static, "サイズ (Z)", {150, 78, 48, 8}},
        {D::kHeight, ControlKind::Edit, "", {200, 76, 48, 12}},
        {vq::kStaticId, ControlKind::GroupBox, "基準点", {7, 94, 242, 58}},
        {vq::kStaticId, ControlKind::Picture, "", {12, 104, 60, 44}, 0, D::kAnchorImage},
        {D::kAnchorLeftBottom, ControlKind::RadioButton, "左下", {96, 106, 45, 10}, vq::Group},
        {D::kAnchorCentre, ControlKind::RadioButton, "中央", {148, 106, 45, 10}},
        {D::kAnchorLeftTop, ControlKind::RadioButton, "左上", {200, 106, 45, 10}},
        {D::kAnchorRightTop, ControlKind::RadioButton, "右上", {96, 124, 45, 10}},
        {D::kAnchorRightBottom, ControlKind::RadioButton, "右下", {148, 124, 45, 10}},
        {vq::kStaticId, ControlKind::Static, "ピッチ", {7, 162, 60, 8}},
        {D::kPitch, ControlKind::Edit, "", {96, 160, 48, 12}},
        {vq::kStaticId, ControlKind::Static, "ファイル名", {7, 180, 60, 8}},
        {D::kFileName, ControlKind::Edit, "", {96, 178, 152, 12}},
        {D::kChooseFolder, ControlKind::PushButton, "フォルダ選択", {7, 195, 70, 14}},
        {D::kFolder, ControlKind::Edit, "", {96, 196, 152, 12}},
        {vq::IdOk, ControlKind::PushButton, "作成", {144, 222, 50, 16}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {198, 222, 50, 16}},
    }};
// clang-format on

// Folder texts that mean "where the file name says".
bool NamesNoFolder(const std::string& folder) {
    // Compared as plain text: "./stock" does name a folder.
    return folder.empty() || folder == "." || folder == "./" || folder == ".\\";
}

void EnableAll(vq::Dialog& dialog, std::initializer_list<int> ids, bool enable) {
    for (int id : ids) dialog.Item(id).Enable(enable);
}

}  // namespace

BlankmakerDlg::BlankmakerDlg(KvBlankParam& param, vq::Window* owner)
    : vq::Dialog(kTemplate, owner), param_(param) {
    // WORK-NAME "/stock/block.zmp" shows "block.zmp" as the file name and the rest as the folder.
    // The dialog keeps a reference to param, which must outlive it.
    const vq::PathParts parts = vq::SplitPath(param.workName);
    folder_ = parts.drive + parts.folder;
    fileName_ = parts.name + parts.ext;
    On(vq::Notify::Click, kBox, [this] { EnableShapeControls(false); });
    On(vq::Notify::Click, kCylinder, [this] { EnableShapeControls(true); });
    On(vq::Notify::Click, kSplit, [this] { OnCenterSize(); });
    On(vq::Notify::Click, kChooseFolder, [this] { OnFolder(); });
}

void BlankmakerDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kHomeX, param_.homeX);
    dx.Text(kHomeY, param_.homeY);
    dx.Text(kHomeZ, param_.homeZ);
    // The record holds the chosen button's place in its group, so the buttons must stay in the
    // order of the TYPE values: kBox 0, kCylinder 1.
    dx.Radio(kBox, param_.type);
    dx.Text(kSizeX, param_.sizeX);
    dx.Text(kSizeY, param_.sizeY);
    dx.Text(kSizeZ, param_.sizeZ);
    dx.Check(kSplit, param_.centerSize);
    // The split has minus sides in X and Y only; kMinusZ has no field and is not exchanged.
    dx.Text(kMinusX, param_.sizeXm);
    dx.Text(kMinusY, param_.sizeYm);
    dx.Text(kDiameter, param_.diam);
    dx.Text(kHeight, param_.diamZ);
    // The five anchor buttons follow the CENTER values in the same way, from kLeftBottom 0 to
    // kRightBottom 4; moving one in the template or in ControlId alone would store the wrong
    // anchor.
    dx.Radio(kAnchorLeftBottom, param_.center);
    dx.Text(kPitch, param_.pitch);
    dx.Text(kFileName, fileName_).MaxBytes(kMaxPathBytes);
    dx.Text(kFolder, folder_).MaxBytes(kMaxPathBytes);
}

void BlankmakerDlg::OnInitDialog() {
    const AnchorPicture anchor = AnchorPicture::Make();
    // kAnchorImage is the id the template's picture control refers to.
    vq::SetPictureImage(kAnchorImage, AnchorPicture::kWidth, AnchorPicture::kHeight, anchor.pixels);
    vq::Dialog::OnInitDialog();
    // Takes the shape from the record, so that a cylinder loaded from the settings opens with its
    // own sizes enabled.
    EnableShapeControls(param_.IsCylinder());
}

// The shape's own sizes are open; those of the other shape keep their values, unused.
void BlankmakerDlg::EnableShapeControls(bool cylinder) {
    // Only 1 means split, as in GetExtents. The value is the record's, not the check box's, so the
    // box has to be read before this is called.
    const bool split = param_.centerSize == 1;
    EnableAll(*this, {kSizeX, kSizeY, kSizeZ, kSplit}, !cylinder);
    // For a cylinder the minus sides stay closed even while centerSize is still 1.
    EnableAll(*this, {kMinusX, kMinusY, kMinusZ}, !cylinder && split);
    Item(kPlusLabel).Enable(split);
    EnableAll(*this, {kDiameter, kHeight}, cylinder);
}

// A split box is measured from its centre.
void BlankmakerDlg::OnCenterSize() {
    // Must come first: the new state of the check box reaches centerSize only here, and
    // WriteControls below would otherwise put old values over what was typed.
    ReadControls();
    if (param_.centerSize == 1) {
        // Only the anchor shown changes: BuildStock places a split box by its minus sides and does
        // not look at center. Clearing the split later leaves the anchor at the centre.
        param_.center = KvBlankParam::kCentre;
        WriteControls();
    }
    EnableShapeControls(param_.IsCylinder());
}

void BlankmakerDlg::OnFolder() {
    CBrowseFolderDialog browser;
    // Any result but 1 leaves the folder as it was.
    if (browser.BrowseFromPath(folder_.c_str()) != 1) return;
    browser.GetPath(folder_, 1);
    // Sets this one edit alone; WriteControls would also reset edits typed in but not yet read.
    Item(kFolder).SetText(folder_);
}

// Needs workName to hold the typed file name, as OnOK sets it. With the name "sub/block.txt",
// folder "." gives sub/block.zmp and folder "/out" gives /out/block.zmp.
std::string BlankmakerDlg::BuildOutputPath() const {
    const vq::PathParts name = vq::SplitPath(param_.workName);
    // Whatever extension was typed, the file is a .zmp file; a folder typed into the name
    // counts only when the folder text names none.
    if (NamesNoFolder(folder_)) {
        return vq::ToNativePath(vq::JoinPath(name.drive, name.folder, name.name, ".zmp"));
    }
    return vq::ToNativePath(vq::AppendPath(folder_, name.name + ".zmp"));
}

void BlankmakerDlg::OnOK() {
    ReadControls();
    // Check has to see the bare name: once the folder and ".zmp" are joined on, a missing name
    // would no longer be empty. A refused attempt leaves the bare name here, and the next one
    // starts again from fileName_.
    param_.workName = fileName_;  // the edit takes no more than WORK-NAME holds
    switch (param_.Check()) {
        case KvBlankParam::kWritten:
            break;
        case KvBlankParam::kNoWorkName:
            ShowBlankmakerMessage(kNoFileNameText);
            return;
        case KvBlankParam::kPitchTooSmall:
        // Too many cells is also answered by a larger pitch: 100 mm at pitch 0.00001 is 10000000
        // pitches, over the limit of 1000000.
        case KvBlankParam::kTooManyCells:
            ShowBlankmakerMessage(kPitchTooSmallText);
            return;
        // Only kSizeTooSmall is left of what Check returns. A size of 0.05 passes Check, and its
        // extent is refused later, by BuildStock.
        default:
            ShowBlankmakerMessage(kSizeTooSmallText);
            return;
    }
    param_.workName = BuildOutputPath();
    EndDialog(vq::IdOk);
}
