/*
 * Runs the server's window, where one list shows either the waiting requests or the history.
 * OnInitDialog fills the list, registers the redraw handler, starts the server and only then sets
 * the timer that makes it check the folder. View clicks, deletions and changes reported by the
 * server all end in FillList, which rebuilds the rows from the list in view. OnCancel stops the
 * timer and removes the handler before it stops the server.
 */
#include "meshrelay/MeshrelayDlg.h"

#include <array>
#include <cstdio>

#include "meshrelay/MeshrelayServer.h"
#include "meshrelay/RQEnvDlg.h"
#include "platform/AppContext.h"
#include "platform/Encoding.h"
#include "platform/MessageService.h"
#include "platform/Timer.h"

namespace {

using D = MeshrelayDlg;
using vq::ControlKind;

// clang-format off
const vq::DialogTemplate kTemplate{
    D::kTemplateId,
    "Varnquil 変換サーバー",
    500,
    210,
    {
        {D::kWaitingView, ControlKind::RadioButton, "変換待ち", {7, 7, 60, 10}, vq::Group},
        {D::kHistoryView, ControlKind::RadioButton, "変換履歴", {72, 7, 60, 10}},
        {D::kList, ControlKind::ReportList, "", {7, 22, 486, 160}, vq::FullRowSelect},
        {vq::IdOk, ControlKind::PushButton, "環境設定", {7, 188, 60, 16}, vq::DefaultButton},
        {D::kDeleteHistory, ControlKind::PushButton, "履歴一部消去", {72, 188, 70, 16}},
        {vq::IdCancel, ControlKind::PushButton, "終了", {433, 188, 60, 16}},
    }};
// clang-format on

// Cells show at most this many CP932 bytes.
constexpr std::size_t kMaxCellBytes = 255;

// The last column tells why a request ended with an error.
const std::vector<vq::ListColumn> kColumns = {
    {"No", 40},       {"ファイル名", 170}, {"状態", 70},        {"受付時間", 80},
    {"終了時間", 80}, {"PC名", 60},        {"エラー内容", 180},
};

std::string Cell(std::string_view text) {
    return vq::CutToCp932Bytes(text, kMaxCellBytes);
}

std::vector<std::string> RowOf(int number, KvConvRequest& request) {
    // The corrected status is stored in the request itself, not only shown, which is why the
    // request is not const.
    if (request.status < KvConvRequest::kConverted || request.status > KvConvRequest::kUnknown) {
        request.status = KvConvRequest::kUnknown;
    }
    char no[16];
    std::snprintf(no, sizeof no, "%5d", number);
    return {no,
            Cell(request.name),
            std::string(KvConvRequest::StatusText(request.status)),
            request.requestTime.Text(),
            request.endTime.Text(),
            Cell(request.cpu),
            Cell(request.reason)};
}

}  // namespace

std::string DeleteHistoryText(int n) {
    return "NO.1～" + std::to_string(n) + " の履歴を消去しますか？";
}

MeshrelayDlg::MeshrelayDlg(MeshrelayServer& server, vq::TimerService& timers,
                           std::function<void()> minimize, vq::Window* owner)
    : vq::Dialog(kTemplate, owner),
      server_(server),
      minimize_(std::move(minimize)),
      timers_(timers) {
    // Both buttons share one handler, which asks the history button which view is chosen.
    On(vq::Notify::Click, kWaitingView, [this] { OnViewChange(); });
    On(vq::Notify::Click, kHistoryView, [this] { OnViewChange(); });
    On(vq::Notify::Click, kDeleteHistory, [this] { OnDeleteHistory(); });
}

void MeshrelayDlg::OnInitDialog() {
    vq::Dialog::OnInitDialog();
    Item(kWaitingView).SetCheck(1);
    FillList(true, kWaiting);
    // Registered before Start, so that changes the server reports while starting already reach the
    // list.
    server_.SetChangeHandler([this] { FillList(false, kKeepView); });
    // When the start fails the window stays open and unminimized, and no timer is set.
    if (!server_.Start()) return;
    timerId_ = timers_.SetTimer(server_.Settings().interval * 1000, [this] { server_.Check(); });
    if (minimize_) minimize_();
}

KvRequestList& MeshrelayDlg::Shown() {
    return view_ == kHistory ? server_.History() : server_.Queue();
}

void MeshrelayDlg::FillList(bool columns, int view) {
    // kKeepView redraws whatever is shown, so the server's handler need not know the view.
    if (view != kKeepView) view_ = view;
    vq::Control& list = Item(kList);
    list.ClearRows();
    if (columns) list.SetColumns(kColumns);
    KvRequestList& requests = Shown();
    for (std::size_t i = 0; i < requests.Count(); ++i) {
        // Row i shows number i + 1; OnDeleteHistory relies on this order to turn a selected row
        // back into a count.
        list.AddRow(RowOf(static_cast<int>(i) + 1, requests.At(i)));
    }
}

void MeshrelayDlg::OnViewChange() {
    FillList(false, Item(kHistoryView).Check() ? kHistory : kWaiting);
}

void MeshrelayDlg::OnDeleteHistory() {
    const int row = Item(kList).Selection();
    // The selection is a row of whichever list is shown, so without the view test a selected
    // waiting request would delete history records.
    if (row < 0 || view_ != kHistory) {
        vq::ShowMessage(kNotSelectedText);
        return;
    }
    // Everything up to and including the selected row goes: row 2 gives n = 3, records 1 to 3.
    const int n = row + 1;
    if (vq::ShowMessage(DeleteHistoryText(n), vq::MbOkCancel | vq::MbIconQuestion) != vq::IdOk) {
        return;
    }
    // Trans.log follows at the next conversion or at the end.
    server_.History().DeleteOldest(static_cast<std::size_t>(n));
    FillList(false, kKeepView);
}

// The default button opens the settings; EndDialog is not called, so the window stays open.
void MeshrelayDlg::OnOK() {
    RQEnvDlg settings(server_.Settings(), this);
    settings.DoModal();
}

void MeshrelayDlg::OnCancel() {
    // Stopped first, so that no further check is started on a stopped server.
    if (timerId_) timers_.KillTimer(timerId_);
    timerId_ = 0;
    // Without this, a change reported during Stop would redraw the list of a closing window.
    server_.SetChangeHandler({});
    server_.Stop();
    EndDialog(vq::IdCancel);
}
