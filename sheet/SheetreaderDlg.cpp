/*
 * Reads the parameter file and settles the layout, opening the dialog only when the labels call
 * for a choice. The constructor fills the parameters first, so ChooseSheetLayout can test them
 * before DoModal. DoDataExchange ties the file name and the chosen button to their members, and
 * the choice is read back once the dialog ends with OK.
 */
#include "sheet/SheetreaderDlg.h"

#include "platform/DataExchange.h"
#include "platform/MessageService.h"

namespace {

using D = SheetreaderDlg;
using vq::ControlKind;

// clang-format off
const vq::DialogTemplate kTemplate{
    D::kTemplateId,
    "加工指示書・読み込み",
    220,
    110,
    {
        {vq::kStaticId, ControlKind::Static, "ファイル名", {7, 9, 40, 8}},
        {D::kFileName, ControlKind::Edit, "", {50, 7, 163, 12}},
        {D::kLayout1, ControlKind::RadioButton, "未使用", {14, 28, 190, 10}, vq::Group},
        {D::kLayout2, ControlKind::RadioButton, "未使用", {14, 44, 190, 10}},
        {D::kLayout3, ControlKind::RadioButton, "未使用", {14, 60, 190, 10}},
        {vq::IdOk, ControlKind::PushButton, "読み込み", {108, 86, 50, 16}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {163, 86, 50, 16}},
    }};
// clang-format on

constexpr int kRadios[KvSheetParams::kLayouts] = {D::kLayout1, D::kLayout2, D::kLayout3};

}  // namespace

SheetreaderDlg::SheetreaderDlg(const std::string& prmPath, const std::string& bookName,
                               vq::Window* owner)
    : vq::Dialog(kTemplate, owner), fileName_(bookName) {
    if (!prmPath.empty()) ReadParamFile(prmPath);
}

void SheetreaderDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kFileName, fileName_);
    dx.Radio(kLayout1, chosen_);
}

void SheetreaderDlg::OnInitDialog() {
    vq::Dialog::OnInitDialog();
    for (int i = 0; i < KvSheetParams::kLayouts; ++i) {
        // A layout without a label loses the template's text too and cannot be picked.
        Item(kRadios[i]).SetText(params_.selects[i]);
        Item(kRadios[i]).Enable(!params_.selects[i].empty());
    }
}

std::optional<KvSheetLayout> ChooseSheetLayout(const std::string& prmPath,
                                               const std::string& bookName) {
    SheetreaderDlg dialog(prmPath, bookName);
    const KvSheetParams& params = dialog.Params();
    KvSheetLayout layout;
    // The mask alone is not enough: SELECT3 by itself gives 4, which passes >= 3, and only the
    // empty first label sends it to the else branch.
    if (params.mask >= 3 && !params.selects[0].empty() && !params.selects[1].empty()) {
        switch (dialog.DoModal()) {
            case vq::IdOk:
                // The choice counts from 0, so the third button takes layouts[2]; a negative one
                // falls back to layouts[0].
                layout.CopyFrom(params.layouts[dialog.Chosen() > 0 ? dialog.Chosen() : 0]);
                break;
            case vq::IdCancel:
                return std::nullopt;
            default:
                break;
        }
    } else {
        // When no file was read the mask is 0 and layouts[0] still holds the defaults.
        layout.CopyFrom(params.layouts[params.mask == 2 ? 1 : 0]);
    }
    return layout;
}
