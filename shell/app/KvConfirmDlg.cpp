/*
 * Shows the agreement text in one dialog with two faces, chosen by viewOnly. The template holds
 * the buttons of both, OnInitDialog shows those of the chosen face, and the click handlers end the
 * dialog with the code that AskAgreement translates. Saving the text leaves the dialog open.
 */
#include "shell/app/KvConfirmDlg.h"

#include "foundation/KvMsgText.h"
#include "foundation/KvRegistry.h"
#include "foundation/KvTextFile.h"
#include "platform/AppContext.h"
#include "platform/MessageService.h"
#include "platform/Path.h"
#include "shell/app/KvAgreement.h"
#include "shell/app/KvDocumentOpener.h"

namespace {

constexpr const char* kCreatedText = "ファイルを作成しました。\n[%s]\nファイルを開きますか。";
constexpr const char* kCannotCreateText = "ファイルが作成できません。\n[%s]";
constexpr const char* kCannotOpenText = "ファイルが開けません。\n[ %s ]";

using vq::ControlKind;

// The "あとで確認" and "閉じる" buttons share one rectangle, so only one of them may be visible at a time.
// The default button is the one that postpones, so Enter does not accept by accident.
const vq::DialogTemplate kTemplate{
    KvConfirmDlg::kTemplateId,
    "使用許諾契約書",
    300,
    196,
    {
        {KvConfirmDlg::kText,
         ControlKind::Edit,
         "",
         {7, 7, 286, 160},
         vq::MultiLine | vq::ReadOnly},
        {KvConfirmDlg::kSaveText, ControlKind::PushButton, "テキスト保存", {7, 175, 60, 14}},
        {vq::IdOk, ControlKind::PushButton, "許諾する", {118, 175, 55, 14}},
        {KvConfirmDlg::kDecline, ControlKind::PushButton, "許諾しない", {178, 175, 55, 14}},
        {vq::IdCancel,
         ControlKind::PushButton,
         "あとで確認",
         {238, 175, 55, 14},
         vq::DefaultButton},
        {KvConfirmDlg::kClose, ControlKind::PushButton, "閉じる", {238, 175, 55, 14}},
    }};

}  // namespace

KvConfirmDlg::KvConfirmDlg(bool viewOnly, KvDocumentOpener& documents, vq::Window* parent)
    : vq::Dialog(kTemplate, parent),
      viewOnly_(viewOnly),
      documents_(documents),
      text_(AgreementText()) {
    On(vq::Notify::Click, vq::IdOk, [this] { EndDialog(vq::IdOk); });
    On(vq::Notify::Click, kDecline, [this] { EndDialog(kDecline); });
    // Ends with the same code as accepting, so a caller that opens the dialog with viewOnly must
    // not take IdOk as consent.
    On(vq::Notify::Click, kClose, [this] { EndDialog(vq::IdOk); });
    On(vq::Notify::Click, kSaveText, [this] { OnSaveText(); });
}

std::string KvConfirmDlg::TextFilePath() {
    return vq::AppendPath(GetSystemFolder(), std::string(GetProductName()) + "_Confirm.txt");
}

void KvConfirmDlg::OnInitDialog() {
    RelabelFromCatalog({{kClose, "COMMON", "CLOSE"}});
    // The text and the visibility depend on members set in the constructor, which are ready before
    // the dialog runs.
    Item(kText).SetText(text_);
    Item(vq::IdOk).Show(!viewOnly_);
    Item(kDecline).Show(!viewOnly_);
    Item(vq::IdCancel).Show(!viewOnly_);
    Item(kClose).Show(viewOnly_);
}

void KvConfirmDlg::OnSaveText() {
    const std::string path = TextFilePath();
    KvTextFile out(path, KvTextFile::kCreate);
    // Closing is part of the test, so a failure reported only then also counts as not written. The
    // file is closed before it is offered for opening.
    const bool written = out.IsOpen() && out.WriteVerbatim(text_) && out.Close();
    if (!written) {
        vq::ShowMessage(FormatText(kCannotCreateText, {path}), vq::MbOk | vq::MbIconWarning);
        return;
    }
    const int answer =
        vq::ShowMessage(FormatMsgWith(MsgOf("FILE-MSG", "CREATE-FILE-OPEN"), kCreatedText, {path}),
                        vq::MbOkCancel | vq::MbIconQuestion);
    // The opener is called only after the user agrees; its failure gets a message, but the saved
    // file stays.
    if (answer == vq::IdOk && !documents_.Open(path)) {
        vq::ShowMessage(FormatText(kCannotOpenText, {path}));
    }
}
