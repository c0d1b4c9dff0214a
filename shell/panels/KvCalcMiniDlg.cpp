/*
 * Runs the compact calculation panel, which pages through the project's steps and lets the user
 * tick feed, clearance and air-cut handling and edit one selectable value per step. The shown page
 * lives in rows_, a buffer between the controls and the steps: DoDataExchange moves it to and from
 * the window, StoreMiniPage and LoadMiniPage to and from the project. Anything that changes the
 * page or the value column must therefore read the controls and store under the old page and
 * choice before switching, then load and write back. Starting the run, the report and the details
 * are passed to the owner, and without one those buttons do nothing.
 */
#include "shell/panels/KvCalcMiniDlg.h"

#include <algorithm>

#include "foundation/KvBase.h"
#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "platform/DataExchange.h"
#include "platform/MessageService.h"
#include "project/KvProject.h"

namespace {

using vq::ControlKind;
using M = KvCalcMiniDlg;

vq::DialogTemplate MakeTemplate() {
    vq::DialogTemplate t{M::kTemplateId, "計算設定(MINI)", 345, 269, {}};
    auto add = [&t](int id, ControlKind kind, const char* caption, vq::Rect rect,
                    unsigned style = 0) {
        t.controls.push_back({id, kind, caption, rect, style});
    };
    add(2127, ControlKind::Static, "ワーク", {7, 9, 30, 8});
    add(M::kWork, ControlKind::Edit, "", {40, 7, 200, 12}, vq::ReadOnly);
    add(M::kDetails, ControlKind::PushButton, "詳細設定", {285, 6, 50, 14});
    add(M::kTabs, ControlKind::TabControl, "", {7, 24, 330, 14});
    add(2128, ControlKind::Static, "ファイル名", {30, 44, 80, 8});
    add(2131, ControlKind::Static, "工具名 :", {115, 44, 60, 8});
    add(2133, ControlKind::Static, "送り", {180, 44, 25, 8});
    add(2134, ControlKind::Static, "ｸﾘｱﾗﾝｽ", {210, 44, 27, 8});
    add(2135, ControlKind::Static, "ｴｱｶｯﾄ", {240, 44, 25, 8});
    add(M::kColumn, ControlKind::DropList, "", {275, 42, 62, 100});
    // Each column's two buttons one above the other, over its check boxes.
    for (int c = 0; c < 3; ++c) {
        // The On and Off ids of neighbouring columns lie two apart, so column 1 uses kFeedOn + 2
        // and kFeedOff + 2 at x = 208. The constructor binds its handlers with the same stride,
        // and both must change together.
        add(M::kFeedOn + 2 * c, ControlKind::PushButton, "全On", {178 + 30 * c, 53, 27, 10});
        add(M::kFeedOff + 2 * c, ControlKind::PushButton, "全Off", {178 + 30 * c, 64, 27, 10});
    }
    for (int r = 0; r < M::kRows; ++r) {
        // Rows are 16 units apart: row 0 sits at 78 and row 9 at 222, which leaves the bottom
        // buttons at 248 free.
        const int y = 78 + 16 * r;
        add(M::kFirstNumber + r, ControlKind::PushButton, "", {7, y, 20, 12}, vq::OwnerDraw);
        add(M::kFirstFile + r, ControlKind::Edit, "", {30, y, 80, 12}, vq::ReadOnly);
        add(M::kFirstTool + r, ControlKind::Edit, "", {115, y, 60, 12}, vq::ReadOnly);
        add(M::kFirstFeed + r, ControlKind::CheckBox, "", {185, y, 12, 12});
        add(M::kFirstClear + r, ControlKind::CheckBox, "", {215, y, 12, 12});
        add(M::kFirstAircut + r, ControlKind::CheckBox, "", {245, y, 12, 12});
        add(M::kFirstValue + r, ControlKind::Edit, "", {275, y, 62, 12});
    }
    add(vq::IdOk, ControlKind::PushButton, "開始", {120, 248, 50, 14}, vq::DefaultButton);
    add(M::kReport, ControlKind::PushButton, "レポート表示", {175, 248, 60, 14}, vq::OwnerDraw);
    add(vq::IdCancel, ControlKind::PushButton, "閉じる", {240, 248, 50, 14});
    return t;
}

}  // namespace

KvCalcMiniDlg::KvCalcMiniDlg(KvParam& settings, KvCalcMiniOwner* owner, vq::Window* parent)
    : KvDialogBase(MakeTemplate(), parent), settings_(settings), owner_(owner) {
    // Until a project's page is loaded, the rows show every tick set.
    rows_.feed.fill(1);
    rows_.clearance.fill(1);
    rows_.aircut.fill(1);
    rows_.choice = MiniColumnChoice(settings.calcParam);
    On(vq::Notify::Click, vq::IdOk, [this] { OnStart(); });
    On(vq::Notify::Click, kReport, [this] {
        if (owner_) owner_->ShowReport();
    });
    On(vq::Notify::Click, kDetails, [this] {
        if (owner_) owner_->ShowDetails();
    });
    for (int c = 0; c < 3; ++c) {
        // The column index captured here (0 feed, 1 clearance, 2 air cut) is what OnAll uses to
        // pick both the step's key and the tick array.
        On(vq::Notify::Click, kFeedOn + 2 * c, [this, c] { OnAll(c, 1); });
        On(vq::Notify::Click, kFeedOff + 2 * c, [this, c] { OnAll(c, 0); });
    }
    On(vq::Notify::SelChange, kColumn, [this] { OnColumnChange(); });
    On(vq::Notify::TabChange, kTabs, [this] { OnPageChange(); });
}

// Serves both directions, so a read also overwrites the file and tool texts with what the controls
// hold. Members changed while the window exists must be written out before the next read, or they
// are lost.
void KvCalcMiniDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kWork, workName_);
    for (int r = 0; r < kRows; ++r) {
        const std::size_t i = static_cast<std::size_t>(r);
        dx.Text(kFirstFile + r, files_[i]);
        dx.Text(kFirstTool + r, tools_[i]);
        dx.Check(kFirstFeed + r, rows_.feed[i]);
        dx.Check(kFirstClear + r, rows_.clearance[i]);
        dx.Check(kFirstAircut + r, rows_.aircut[i]);
        dx.Text(kFirstValue + r, rows_.values[i]);
    }
}

void KvCalcMiniDlg::OnInitDialog() {
    RelabelFromCatalog({
        {vq::kDialogCaption, "CALCMINI-DLG", "TITLE"},
        {2127, "COMMON", "WORK"},
        {2128, "COMMON", "FILE"},
        {kDetails, "CALCMINI-DLG", "DETAIL"},
        {2131, "CALCMINI-DLG", "TOOLNAME"},
        {2133, "CALCMINI-DLG", "FEED"},
        {2134, "CALCMINI-DLG", "CLEARANCE"},
        {2135, "CALCMINI-DLG", "AIRCUT"},
        {vq::IdOk, "CALCMINI-DLG", "EXEC"},
        {kReport, "CALCMINI-DLG", "REPORT"},
        {vq::IdCancel, "CALCMINI-DLG", "CANCEL"},
    });
    // As many pages as the calculation panel has: the settings' MAX-PROC steps, ten a page.
    const int pages = std::clamp(settings_.maxProc / kRows, 0, KvProject::kMaxProcesses / kRows);
    vq::Control& tabs = Item(kTabs);
    tabs.ClearItems();
    for (int p = 0; p < pages; ++p) {
        tabs.AddItem(std::to_string(p * kRows + 1) + "-" + std::to_string(p * kRows + kRows));
    }
    if (pages > 0) tabs.SetSelection(std::min(rows_.page, pages - 1));
    vq::Control& list = Item(kColumn);
    list.ClearItems();
    for (const char* entry : MiniColumnEntries()) list.AddItem(entry);
    list.SetSelection(rows_.choice);
    reportButton_.Attach(kReport, *this);
    for (int r = 0; r < kRows; ++r) {
        KvColorButton& button = rowButtons_[static_cast<std::size_t>(r)];
        button.Attach(kFirstNumber + r, *this);
        button.textColor = 0x000000;
    }
    LabelRows();
    WriteControls();
}

void KvCalcMiniDlg::SetReportButtonColor(vq::ColorRef text, vq::ColorRef face) {
    reportButton_.textColor = text;
    reportButton_.faceColor = face;
}

void KvCalcMiniDlg::LabelRows() {
    if (!IsCreated()) return;
    for (int r = 0; r < kRows; ++r) {
        // Slots count from 0 but labels from 1, so row 3 of page 2 is slot 23 and reads "24".
        Item(kFirstNumber + r).SetText(std::to_string(rows_.page * kRows + r + 1));
    }
}

void KvCalcMiniDlg::LoadWorkName() {
    workName_ = project_ ? GetFileNameExt(project_->workPath) : std::string();
}

// Fills only the members; the caller writes them to the controls. Without a project the previous
// texts and ticks stay as they are.
void KvCalcMiniDlg::RefreshRows() {
    if (!project_) return;
    for (int r = 0; r < kRows; ++r) {
        const std::size_t i = static_cast<std::size_t>(r);
        const int slot = rows_.page * kRows + r;
        const KvNCData& step = project_->Process(slot);
        if (step.IsValid()) {
            // A step whose firstSlot is a valid slot index shows the display name of the program
            // in that slot; any other step shows the file name from its own path.
            const bool split = step.firstSlot >= 0 && step.firstSlot < KvProject::kMaxProcesses;
            files_[i] = split ? project_->Process(step.firstSlot).GetDisplayName()
                              : GetFileNameExt(step.FilePath());
            tools_[i] = step.toolName;
        } else {
            files_[i].clear();
            tools_[i].clear();
        }
    }
    LoadMiniPage(*project_, rows_);
}

void KvCalcMiniDlg::StoreRows() {
    if (project_) StoreMiniPage(*project_, rows_);
}

// Also works before the window exists: the members are filled here and OnInitDialog writes them
// out later.
int KvCalcMiniDlg::ActivatePanel() {
    LoadWorkName();
    RefreshRows();
    if (IsCreated()) WriteControls();
    return 1;
}

int KvCalcMiniDlg::CanLeavePanel() {
    // When the controls cannot be read, the store is skipped and the steps keep their former
    // values; the result is 1 either way.
    if (IsCreated() && !UpdateData(true)) return 1;
    StoreRows();
    return 1;
}

void KvCalcMiniDlg::RefreshPanel() {
    LoadWorkName();
    if (IsCreated() && !UpdateData(true)) return;
    if (project_) {
        // The page is loaded into a copy and only its values are taken over, so ticks the user
        // changed but has not stored yet survive the refresh. Values typed but not stored are
        // replaced by the project's.
        KvMiniPage fresh = rows_;
        LoadMiniPage(*project_, fresh);
        rows_.values = fresh.values;
    }
    if (IsCreated()) WriteControls();
}

void KvCalcMiniDlg::OnStart() {
    // What the user just typed on this page belongs to the run.
    ReadControls();
    // Only the current page needs storing, because OnPageChange stored each earlier page when it
    // was left.
    StoreRows();
    if (owner_) owner_->StartCalculation();
}

void KvCalcMiniDlg::OnAll(int column, int value) {
    // Picks up pending edits in the other columns first; otherwise WriteControls at the end would
    // put the old contents back over them.
    ReadControls();
    if (!project_) return;
    for (int slot = 0; slot < KvProject::kMaxProcesses; ++slot) {
        KvNCData& step = project_->Process(slot);
        // The button acts on the loaded steps of all pages, not just the visible one, and writes
        // straight to them without waiting for a store.
        if (!step.IsValid()) continue;
        int& key = column == 0   ? step.calc.optFeedMode
                   : column == 1 ? step.calc.autoClearMode
                                 : step.calc.aircutMode;
        key = value;
    }
    auto& ticks = column == 0 ? rows_.feed : column == 1 ? rows_.clearance : rows_.aircut;
    for (int r = 0; r < kRows; ++r) {
        const bool loaded = project_->Process(rows_.page * kRows + r).IsValid() != 0;
        // Rows without a loaded step stay unticked even after "全On".
        ticks[static_cast<std::size_t>(r)] = value == 1 && loaded ? 1 : 0;
    }
    WriteControls();
}

void KvCalcMiniDlg::OnColumnChange() {
    const int choice = Item(kColumn).Selection();
    if (choice < 0 || choice == rows_.choice) return;
    ReadControls();
    // The typed values belong to the entry they were typed for.
    if (project_) StoreMiniPage(*project_, rows_);
    rows_.choice = choice;
    // Kept in the settings as well, since the constructor derives its initial choice from there.
    settings_.calcParam = choice;
    if (project_) LoadMiniPage(*project_, rows_);
    WriteControls();
}

void KvCalcMiniDlg::OnPageChange() {
    const int page = Item(kTabs).Selection();
    if (page < 0 || page == rows_.page) return;
    ReadControls();
    // Must come before rows_.page changes, or this page's ticks and values would be stored into
    // the steps of the new page.
    StoreRows();
    rows_.page = page;
    RefreshRows();
    LabelRows();
    WriteControls();
}
