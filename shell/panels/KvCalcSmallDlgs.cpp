/*
 * Runs two modal dialogs that edit private copies of data owned elsewhere. Opening a dialog writes
 * its copied fields into the controls, and OK reads the controls back and then stores the fields
 * in the owner's block, so Cancel leaves that block alone. The same DoDataExchange lists the field
 * pairs for both directions. The common dialog takes its copy in LoadFrom, which must run before
 * it opens, while the tilt dialog copies in its constructor.
 */
#include "shell/panels/KvCalcSmallDlgs.h"

#include "foundation/KvCalcSetData.h"
#include "foundation/KvParam.h"
#include "platform/DataExchange.h"
#include "platform/MessageService.h"

namespace {

using vq::ControlKind;
using K = KvCalcCommonDlg;
using B = KvCalcBtToolDlg;

const vq::DialogTemplate kCommonTemplate{
    K::kTemplateId,
    "計算パラメータ（共通項目）",
    270,
    72,
    {
        {K::kWorkSave, ControlKind::CheckBox, "各工程のワークファイルを作成", {7, 7, 150, 10}},
        {K::kAddError, ControlKind::CheckBox, "各工程のエラーを追加", {17, 20, 150, 10}},
        // The start position passes through: the project dialog edits it.
        {K::kInitLabel, ControlKind::Static, "工具初期位置 X Y Z (mm)", {7, 34, 90, 8}, vq::Hidden},
        {K::kInitX, ControlKind::Edit, "", {100, 32, 40, 12}, vq::Hidden},
        {K::kInitY, ControlKind::Edit, "", {145, 32, 40, 12}, vq::Hidden},
        {K::kInitZ, ControlKind::Edit, "", {190, 32, 40, 12}, vq::Hidden},
        {K::kClearColor, ControlKind::CheckBox, "計算開始時に色クリア", {7, 34, 150, 10}},
        {vq::IdOk, ControlKind::PushButton, "OK", {199, 7, 64, 14}, vq::DefaultButton},
        {K::kRegister, ControlKind::PushButton, "パラメータ登録", {199, 25, 64, 14}},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {199, 43, 64, 14}},
    }};

const vq::DialogTemplate kTiltTemplate{
    B::kTemplateId,
    "工程情報",
    207,
    53,
    {
        {B::kTilted, ControlKind::CheckBox, "傾斜・旋回角", {7, 9, 64, 10}},
        {B::kAngle1, ControlKind::Edit, "", {74, 7, 40, 12}},
        {B::kAngle2, ControlKind::Edit, "", {119, 7, 40, 12}},
        {vq::IdOk, ControlKind::PushButton, "OK", {45, 32, 50, 14}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {110, 32, 50, 14}},
    }};

}  // namespace

KvCalcCommonDlg::KvCalcCommonDlg(KvParam& settings, vq::Window* parent)
    : vq::Dialog(kCommonTemplate, parent), settings_(settings) {
    // The controls are read first because the new check state reaches fields_ only through the
    // exchange. "Add errors" is then usable only while work files are saved, that is, while
    // workSave is 1.
    On(vq::Notify::Click, kWorkSave, [this] {
        ReadControls();
        Item(kAddError).Enable(fields_.workSave == 1);
    });
    // Stores what is on screen as the common data in the settings and keeps the dialog open. The
    // project's block is not touched here, and a later Cancel does not take the registration back.
    On(vq::Notify::Click, kRegister, [this] {
        ReadControls();
        settings_.commonData = fields_;
    });
}

// Keeps the address as well as a copy, so the block must outlive the dialog's use. Without this
// call common_ stays null and OK closes without storing to a project.
void KvCalcCommonDlg::LoadFrom(KvCalcComData& common) {
    fields_ = common;
    common_ = &common;
}

void KvCalcCommonDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Check(kWorkSave, fields_.workSave);
    dx.Check(kAddError, fields_.addError);
    dx.Text(kInitX, fields_.toolInitX);
    dx.Text(kInitY, fields_.toolInitY);
    dx.Text(kInitZ, fields_.toolInitZ);
    dx.Check(kClearColor, fields_.clearColor);
}

void KvCalcCommonDlg::OnInitDialog() {
    RelabelFromCatalog({
        {vq::kDialogCaption, "CALCPARAM2-DLG", "TITLE"},
        {kWorkSave, "CALCPARAM2-DLG", "SAVE-WORK"},
        {kAddError, "CALCPARAM2-DLG", "ADD-ERROR"},
        {kRegister, "CALCPARAM2-DLG", "REGIST"},
        {kInitLabel, "CALCPARAM2-DLG", "INIT-POS"},
        {vq::IdCancel, "COMMON", "CANCEL"},
    });
    Item(kAddError).Enable(true);
    WriteControls();
}

void KvCalcCommonDlg::OnOK() {
    ReadControls();
    if (common_) *common_ = fields_;
    EndDialog(vq::IdOk);
}

// The block is held by reference and must outlive the dialog; the three edited values are copies
// until OK.
KvCalcBtToolDlg::KvCalcBtToolDlg(KvCalcSetData& block, vq::Window* parent)
    : vq::Dialog(kTiltTemplate, parent),
      block_(block),
      tilted_(block.toolAngleUse),
      angle1_(block.toolAngle1),
      angle2_(block.toolAngle2) {}

void KvCalcBtToolDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Check(kTilted, tilted_);
    dx.Text(kAngle1, angle1_);
    dx.Text(kAngle2, angle2_);
}

void KvCalcBtToolDlg::OnInitDialog() {
    RelabelFromCatalog({
        {vq::kDialogCaption, "PROC-INFO-DLG", "TITLE"},
        {kTilted, "COMMON", "TOOL-ANGLE"},
    });
    WriteControls();
}

// Writes just the three tilt fields, so the rest of the step's block keeps its values.
void KvCalcBtToolDlg::OnOK() {
    ReadControls();
    block_.toolAngleUse = tilted_;
    block_.toolAngle1 = angle1_;
    block_.toolAngle2 = angle2_;
    EndDialog(vq::IdOk);
}
