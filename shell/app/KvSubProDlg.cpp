/*
 * Shows the sub-program calls that still wait and lets the user end loading or drop the programs.
 * UpdateList takes the text from the registry, while OnOK and OnCancel act on the programs through
 * the shell. Both end in Finish once their questions are answered with Yes.
 */
#include "shell/app/KvSubProDlg.h"

#include "platform/AppContext.h"

namespace {

using vq::ControlKind;

const vq::DialogTemplate kSubProDlgTemplate{
    KvSubProDlg::kTemplateId,
    "サブプロ確認",
    190,
    147,
    {
        {KvSubProDlg::kMappingText,
         ControlKind::Edit,
         "",
         {7, 7, 176, 113},
         vq::MultiLine | vq::ReadOnly},
        {vq::IdOk, ControlKind::PushButton, "OK", {37, 126, 50, 14}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {103, 126, 50, 14}},
    }};

const char kMissingSubPrograms[] = "サブプロが足りませんが、読み込みを終了しますか？";
const char kClearPrograms[] = "NC ファイルをクリアしますか？";

}  // namespace

KvSubProDlg::KvSubProDlg(KvSubProRegistry& registry, KvSubProShellServices& shell,
                         vq::Window* parent)
    : KvDialogBase(kSubProDlgTemplate, parent), registry_(registry), shell_(shell) {}

void KvSubProDlg::OnInitDialog() {
    KvDialogBase::OnInitDialog();
    Item(kMappingText).SetText(mappingText_);
}

void KvSubProDlg::UpdateList() {
    // The text is kept in the member as well, so a list built before the controls exist is shown
    // by OnInitDialog.
    mappingText_ = registry_.MakeMappingText();
    if (HasItem(kMappingText)) Item(kMappingText).SetText(mappingText_);
}

void KvSubProDlg::OnOK() {
    if (!registry_.Calls().empty() &&
        vq::ShowMessage(kMissingSubPrograms, vq::MbYesNo) != vq::IdYes) {
        return;
    }
    // Must precede Finish, which fits the view to what the recomputed positions display.
    shell_.RecalcStartPositions();
    Finish(vq::IdOk);
}

void KvSubProDlg::OnCancel() {
    if (vq::ShowMessage(kClearPrograms, vq::MbYesNo) != vq::IdYes) return;
    shell_.CloseAllNC();
    Finish(vq::IdCancel);
}

void KvSubProDlg::Finish(int code) {
    shell_.FitView();
    shell_.RedrawView();
    EndDialog(code);
}
