#pragma once

// Meshrelay's window: the waiting requests or the history in a list, the settings, deleting old
// history entries and the end. Opening it starts the server: a first scan and conversion, then,
// when the folder can be watched, the check timer, and the window is minimised.

#include <functional>
#include <string>

#include "platform/Dialog.h"

class MeshrelayServer;
class KvRequestList;

namespace vq {
class TimerService;
}

inline constexpr const char* kNotSelectedText =
    "履歴がセレクトされていません。\n[履歴一部消去] はセレクトした行までの履歴を消去します。";
// The question before the oldest n history entries are deleted.
std::string DeleteHistoryText(int n);

class MeshrelayDlg : public vq::Dialog {
public:
    static constexpr int kTemplateId = 102;

    enum ControlId {
        kDeleteHistory = 1000,
        kList = 1001,
        kWaitingView = 1008,
        kHistoryView = 1009,
    };
    // The lists the list shows.
    enum View { kKeepView = 0, kWaiting = 1, kHistory = 2 };

    // timers: the host's, which run the server's checks. minimize: called once the server runs
    // on its timer (the GUI host's window goes to its icon); none in tests.
    MeshrelayDlg(MeshrelayServer& server, vq::TimerService& timers,
                 std::function<void()> minimize = {}, vq::Window* owner = nullptr);

    int CurrentView() const { return view_; }

protected:
    void OnInitDialog() override;
    // 環境設定 (also the Enter key).
    void OnOK() override;
    // 終了, Esc and the close box.
    void OnCancel() override;

private:
    void OnViewChange();
    void OnDeleteHistory();
    void FillList(bool columns, int view);
    KvRequestList& Shown();

    MeshrelayServer& server_;
    std::function<void()> minimize_;
    vq::TimerService& timers_;
    int timerId_ = 0;
    int view_ = kWaiting;
};
