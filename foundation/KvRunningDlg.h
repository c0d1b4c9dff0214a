#pragma once

// The progress window of long operations on the GUI thread: a status line, a progress bar, a
// cancel button and a keep-in-front check box. Every update of text or position pumps the
// waiting window messages, so the cancel button works while the operation is still on the call
// stack. A confirmed cancel becomes a request that the operation takes between its steps:
//
//     dlg.Show(0, "計算中");  dlg.SetPos(0);
//     for (...) { dlg.SetText(...); dlg.SetPos(p); if (dlg.TakeCancelRequest()) break; }
//     dlg.Hide();
//
// The handlers only set the request and ask their questions; they never touch the operation's
// data.

#include "platform/Dialog.h"

class KvRunningDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 132;
    enum ControlId { kTextLine = 1023, kProgressBar = 1053, kKeepInFront = 2256 };

    // Keep in front from the settings (RUN-FRONT), off before they exist.
    explicit KvRunningDlg(vq::Window* parent = nullptr);

    // Sets the title when given, hides the cancel button in mode 1 (operations that cannot be
    // stopped) and shows it otherwise, forgets a pending cancel request and shows the window.
    // The position stays: callers set it.
    void Show(int mode, const char* title);
    void Hide();
    void SetText(const std::string& text);
    // 0..100; the calculation holds 99 while it writes a step's results.
    void SetPos(int position);
    // The cancel request, cleared in the same call.
    int TakeCancelRequest();
    void PumpMessages();

    // The cancel button; the calculation dialog's own cancel button calls it during a run.
    void OnBnClickedCancel();
    // A cancel the user has already confirmed elsewhere (closing the program): no question.
    void RequestCancel() { cancelRequest_ = 1; }
    // The keep-in-front check box.
    void OnTopmost();
    void ApplyTopmost();

    int GetPos() const { return position_; }
    int GetKeepInFront() const { return keepInFront_; }

protected:
    void DoDataExchange(vq::DataExchange& dx) override;
    void OnInitDialog() override;

private:
    int cancelRequest_ = 0;
    int position_ = 0;
    int keepInFront_ = 0;
};
