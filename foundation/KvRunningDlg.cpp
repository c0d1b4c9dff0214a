/*
 * Keeps the window responsive during a long operation by pumping messages inside SetText and
 * SetPos, so the button handlers run nested in those calls. A confirmed cancel only sets a flag,
 * which waits until the operation calls TakeCancelRequest. The last position set decides whether
 * the cancel button asks or closes the window. The keep-in-front choice comes from the panel
 * settings at construction and goes back to them on each click.
 */
#include "foundation/KvRunningDlg.h"

#include "foundation/KvCheckLog.h"
#include "foundation/KvMsgText.h"
#include "foundation/KvPanelSettings.h"
#include "platform/AppContext.h"
#include "platform/DataExchange.h"

namespace {

using vq::ControlKind;

const vq::DialogTemplate kRunningDlgTemplate{
    KvRunningDlg::kTemplateId,
    "計算中．．．",
    208,
    73,
    {
        {KvRunningDlg::kTextLine, ControlKind::Edit, "", {7, 7, 194, 14}, vq::ReadOnly},
        {KvRunningDlg::kProgressBar, ControlKind::ProgressBar, "", {7, 27, 194, 12}},
        {KvRunningDlg::kKeepInFront, ControlKind::CheckBox, "最前面表示", {7, 53, 60, 12}},
        {vq::IdCancel, ControlKind::PushButton, "強制終了", {79, 51, 50, 16}, vq::WhileBusy},
    }};

}  // namespace

KvRunningDlg::KvRunningDlg(vq::Window* parent) : vq::Dialog(kRunningDlgTemplate, parent) {
    if (const auto* settings = vq::Context().Find<KvPanelSettings>()) {
        keepInFront_ = settings->RunInFront();
    }
    On(vq::Notify::Click, vq::IdCancel, [this] { OnBnClickedCancel(); });
    On(vq::Notify::Click, kKeepInFront, [this] { OnTopmost(); });
}

void KvRunningDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Check(kKeepInFront, keepInFront_);
}

void KvRunningDlg::OnInitDialog() {
    vq::Dialog::OnInitDialog();
    RelabelFromCatalog(
        {{vq::kDialogCaption, "RUNNING-DLG", "TITLE"}, {vq::IdCancel, "RUNNING-DLG", "TERM"}});
    ApplyTopmost();
}

void KvRunningDlg::Show(int mode, const char* title) {
    if (title) SetTitle(title);
    Item(vq::IdCancel).Show(mode != 1);
    // A request left from an earlier operation would otherwise stop the new one at its first
    // check.
    cancelRequest_ = 0;
    vq::Dialog::Show(true);
}

void KvRunningDlg::Hide() {
    vq::Dialog::Show(false);
}

void KvRunningDlg::SetText(const std::string& text) {
    Item(kTextLine).SetText(text);
    PumpMessages();
}

void KvRunningDlg::SetPos(int position) {
    position_ = position;
    Item(kProgressBar).SetPos(position);
    PumpMessages();
}

int KvRunningDlg::TakeCancelRequest() {
    const int request = cancelRequest_;
    cancelRequest_ = 0;
    return request;
}

void KvRunningDlg::PumpMessages() {
    ::PumpMessages();
}

void KvRunningDlg::OnBnClickedCancel() {
    // While a step's results are written the position stands at 99: the window just closes.
    if (position_ >= 99) {
        OnCancel();
        return;
    }
    if (cancelRequest_) {
        vq::ShowMessage(MsgText(MsgOf("CALC-MSG", "AT-TERMINATE")));
        // Each click while a request is still waiting moves the position on by one, so an
        // operation that no longer answers can be left: from 97, two such clicks reach 99 and the
        // third closes the window. A later SetPos overwrites this count.
        ++position_;
    }
    // Answering no does not withdraw a request made before.
    if (vq::ShowMessage(MsgText(MsgOf("CALC-MSG", "IS-TERMINATE")),
                        vq::MbYesNo | vq::MbIconQuestion) == vq::IdYes) {
        cancelRequest_ = 1;
    }
}

void KvRunningDlg::OnTopmost() {
    // Must come first, as the settings and ApplyTopmost both use the member it refreshes.
    ReadControls();
    if (auto* settings = vq::Context().Find<KvPanelSettings>())
        settings->SetRunInFront(keepInFront_);
    ApplyTopmost();
}

void KvRunningDlg::ApplyTopmost() {
    SetTopmost(keepInFront_ != 0);
}
