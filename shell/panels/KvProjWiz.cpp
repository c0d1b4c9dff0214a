/*
 * Runs a four-page wizard window: one page shows at a time inside a tab control, and a page can be
 * left only when it agrees and its values are accepted. The pages, the job and the window share
 * one working record, so what a page stores is what the job works on. The job calls back through
 * the host methods here to take the pages' values, refresh them, show progress and pump messages
 * while it waits. Calls about the view and other panels go on to the shell.
 */
#include "shell/panels/KvProjWiz.h"

#include <utility>

#include "foundation/KvMsgFormat.h"
#include "foundation/ScaleDpi.h"
#include "platform/AppContext.h"
#include "shell/view/KvDisplayState.h"

namespace {

using vq::ControlKind;
using W = KvProjWiz;

constexpr const char* kWizSettingsNotWritten = "ウィザード設定ファイルを書き込めません。\n%s";

const vq::DialogTemplate kProjWizTemplate{
    W::kTemplateId,
    "新規プロジェクト",
    262,
    262,
    {
        {W::kTabs, ControlKind::TabControl, "", {6, 6, 250, 250}},
    }};

// Where the pages lie in the window, in 96-DPI pixels.
constexpr int kPageX = 15;
constexpr int kPageY = 35;

// In the order of the indexes Page() takes, since the selected tab's number is used directly as
// the page index.
constexpr const char* kTabTexts[W::kPageCount] = {"フォルダ指定", "STL 読み込み", "NC 入出力",
                                                  "実行・確認"};

// The record is passed separately because it is the wizard's own member, while the rest comes from
// the parts.
KvProjWizEnv JobEnv(KvWizParam& record, const KvProjWizParts& parts) {
    return KvProjWizEnv{.record = record,
                        .project = parts.project,
                        .settings = parts.settings,
                        .stlConverter = parts.stlConverter,
                        .tools = parts.tools,
                        .programFolder = parts.programFolder};
}

}  // namespace

// The comparison copy and the job are both built from the record, so the record must stay declared
// before them in the class.
KvProjWiz::KvProjWiz(KvProjWizParts parts, vq::Window* parent)
    : KvDialogBase(kProjWizTemplate, parent),
      settings_(parts.settings),
      project_(parts.project),
      shell_(parts.shell),
      record_(parts.settings, parts.dataFolder),
      comparison_(record_),
      job_(JobEnv(record_, parts), *this),
      progress_(this),
      p0_(*this),
      p1_(*this),
      p2_(*this),
      p3_(*this) {
    On(vq::Notify::TabChange, kTabs, [this] { OnTabChange(); });
    job_.ReadToolTable();
}

KvProjWiz::~KvProjWiz() = default;

// An index outside 1 to 3 gives page 0, so callers check for -1 (no page shown) first.
KvProjWizP& KvProjWiz::Page(int index) {
    switch (index) {
        case 1:
            return p1_;
        case 2:
            return p2_;
        case 3:
            return p3_;
        default:
            return p0_;
    }
}

void KvProjWiz::OnInitDialog() {
    vq::Control& tabs = Item(kTabs);
    tabs.ClearItems();
    for (const char* text : kTabTexts) tabs.AddItem(text);
    for (int n = 0; n < kPageCount; ++n) {
        KvProjWizP& page = Page(n);
        if (!page.IsCreated()) page.Create();
        page.SetParent(this);
        page.MoveTo(ScaleDpi(kPageX), ScaleDpi(kPageY));
        page.Show(false);
    }
    // With no page counted as shown, selecting page 0 neither returns early nor asks a page to be
    // left.
    shown_ = -1;
    SelectPage(0, true);
    RefreshPages();
}

// Does nothing for an index out of range or already shown. The old page is hidden only after both
// checks pass.
void KvProjWiz::SelectPage(int index, bool ask) {
    if (index < 0 || index >= kPageCount || index == shown_) return;
    if (shown_ >= 0) {
        KvProjWizP& leaving = Page(shown_);
        if (ask && !leaving.CanLeavePage()) {
            // A click has already moved the tab: going from page 0 to page 2 and refused, the tab
            // shows 2 and is put back to 0.
            if (IsCreated()) Item(kTabs).SetSelection(shown_);
            return;
        }
        // A value the page refuses keeps it on show, the message said.
        if (leaving.IsCreated() && !leaving.UpdateData(true)) {
            if (IsCreated()) Item(kTabs).SetSelection(shown_);
            return;
        }
        leaving.Show(false);
    }
    KvProjWizP& page = Page(index);
    if (page.IsCreated()) page.WriteControls();
    page.OnShowPage();
    page.Show(true);
    // Set before the tab is moved, so a change notice for this same index would end at the first
    // check.
    shown_ = index;
    if (IsCreated()) Item(kTabs).SetSelection(index);
}

void KvProjWiz::OnTabChange() {
    SelectPage(Item(kTabs).Selection(), true);
}

int KvProjWiz::ActivatePanel() {
    if (shown_ >= 0) Page(shown_).OnShowPage();
    return 1;
}

void KvProjWiz::NextControl() {
    if (shown_ >= 0) Page(shown_).NextFocus(true);
}

void KvProjWiz::PrevControl() {
    if (shown_ >= 0) Page(shown_).NextFocus(false);
}

// Also called outside the pages' handlers: a refused value stops here, its message shown.
void KvProjWiz::TakePageValues() {
    // If page 1 refuses, page 0 has been taken and pages 2 and 3 are not read.
    for (int n = 0; n < kPageCount; ++n) {
        KvProjWizP& page = Page(n);
        if (page.IsCreated() && !page.UpdateData(true)) return;
    }
}

void KvProjWiz::RefreshPages() {
    p1_.EnableShifts();
    p2_.FillMaterials();
    for (int n = 0; n < kPageCount; ++n) {
        KvProjWizP& page = Page(n);
        if (page.IsCreated()) page.WriteControls();
    }
}

void KvProjWiz::ResetWizard() {
    // The job is emptied before the refresh, so the pages are rewritten from the cleared values.
    job_.ResetJob();
    p3_.ClearStatus();
    RefreshPages();
}

void KvProjWiz::ShowProgress(const std::string& text, int position) {
    if (!progress_.IsCreated()) progress_.Create();
    if (position == 0) {
        // Mode 1: the wizard's steps cannot be stopped between their own steps.
        progress_.Show(1, text.c_str());
        progress_.SetPos(0);
        return;
    }
    // The cancel button offered while Sheetwriter ran goes: the wizard's own steps go through.
    progress_.Item(vq::IdCancel).Show(false);
    // Hiding the button also makes the next PumpWhileWaiting show the window afresh in mode 0.
    progress_.SetText(text);
    progress_.SetPos(position);
}

void KvProjWiz::HideProgress() {
    if (progress_.IsCreated()) progress_.Hide();
}

// While Sheetwriter runs the progress window offers its cancel button, so a program that hangs
// can be stopped.
bool KvProjWiz::PumpWhileWaiting() {
    if (!progress_.IsCreated()) progress_.Create();
    // Shown once with its cancel button: showing it again would forget a request.
    if (!progress_.IsVisible() || !progress_.Item(vq::IdCancel).IsVisible()) {
        progress_.Show(0, nullptr);
    }
    // Messages go first, so a cancel click still queued counts in this same call.
    progress_.PumpMessages();
    return progress_.TakeCancelRequest() != 0;
}

void KvProjWiz::ShowShapes(bool work, bool product) {
    shell_.SetToolMode(KvDisplayState::kWork, work);
    shell_.SetToolMode(KvDisplayState::kProduct, product);
}

void KvProjWiz::WriteSettingsFile() {
    if (!record_.WriteFile()) {
        vq::ShowMessage(FormatText(kWizSettingsNotWritten, {record_.FilePath()}));
    }
}
