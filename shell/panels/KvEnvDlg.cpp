/*
 * Hosts four page dialogs as children of one tabbed window and shows one at a time. The
 * constructor wires the handlers and loads the settings pages before their windows exist;
 * OnInitDialog then creates the pages, places them and shows the current one. Tab changes go
 * through ShowPage, and both ways of closing end in OnClose.
 */
#include "shell/panels/KvEnvDlg.h"

#include <utility>

#include "foundation/KvParam.h"
#include "foundation/ScaleDpi.h"
#include "platform/MessageService.h"
#include "platform/TextCatalog.h"

namespace {

using vq::ControlKind;
using E = KvEnvDlg;

const vq::DialogTemplate kEnvDlgTemplate{
    E::kTemplateId,
    "環境設定",
    350,
    350,
    {
        {E::kTabs, ControlKind::TabControl, "", {7, 7, 336, 314}},
        {vq::IdOk, ControlKind::PushButton, "閉じる", {293, 329, 50, 14}},
    }};

// Where the pages lie in the window, in 96-DPI pixels.
constexpr int kPageX = 15;
constexpr int kPageY = 35;

// One tab label: its key in the text catalog and the text used when the catalog has no entry.
struct TabText {
    const char* member;
    const char* text;
};
// The order must follow the Page enum, since a tab's index is used directly as its page number.
constexpr TabText kTabTexts[E::kPageCount] = {
    {"TAB-COMMON", "動作環境"},
    {"TAB-CALC", "最適化設定"},
    {"TAB-MATERIAL", "材質登録"},
    {"TAB-OPTION", "オプション"},
};

}  // namespace

KvEnvDlg::KvEnvDlg(KvParam& settings, KvMaterialTable& materials, KvEnvDlgEnv env,
                   vq::Window* parent)
    : KvDialogBase(kEnvDlgTemplate, parent),
      settings_(settings),
      materials_(materials),
      material_(materials_),
      option_(std::move(env.mainProgram), std::move(env.pump)) {
    KvOptionDlgHooks hooks = std::move(env.hooks);
    // Replaces any settingsReloaded hook the caller supplied, and must be set before the hooks are
    // moved into the general page. After a reload, all three settings pages then show the new
    // values.
    hooks.settingsReloaded = [this] { LoadPages(settings_); };
    general_.SetHooks(std::move(hooks));
    On(vq::Notify::TabChange, kTabs, [this] { ShowPage(Item(kTabs).Selection()); });
    On(vq::Notify::Click, vq::IdOk, [this] { OnClose(); });
    // The close box and Escape close the window the same way, so material edits are not lost.
    On(vq::Notify::Click, vq::IdCancel, [this] { OnClose(); });
    LoadPages(settings);
}

void KvEnvDlg::OnInitDialog() {
    RelabelFromCatalog(
        {{vq::kDialogCaption, "PARAM-BASE-DLG", "TITLE"}, {vq::IdOk, "COMMON", "CLOSE"}});
    vq::Control& tabs = Item(kTabs);
    tabs.ClearItems();
    for (const TabText& tab : kTabTexts)
        tabs.AddItem(vq::CatalogText("PARAM-BASE-DLG", tab.member).value_or(tab.text));
    // Pages that already exist are not created again, only attached to this window and positioned.
    for (int n = 0; n < kPageCount; ++n) {
        vq::Dialog& page = Page(n);
        if (!page.IsCreated()) page.Create();
        page.SetParent(this);
        page.MoveTo(ScaleDpi(kPageX), ScaleDpi(kPageY));
    }
    ShowPage(current_);
}

vq::Dialog& KvEnvDlg::Page(int n) {
    switch (n) {
        case kCalcPage:
            return calc_;
        case kMaterialPage:
            return material_;
        case kOptionPage:
            return option_;
        default:
            return general_;
    }
}

// An index outside 0 to 3, such as -1, is ignored and the current page stays. Before the window is
// created the choice is just remembered, and OnInitDialog applies it.
void KvEnvDlg::ShowPage(int n) {
    if (n < 0 || n >= kPageCount) return;
    current_ = n;
    if (!IsCreated()) return;
    Item(kTabs).SetSelection(n);
    for (int page = 0; page < kPageCount; ++page) Page(page).Show(page == n);
}

void KvEnvDlg::LoadPages(KvParam& settings) {
    general_.LoadFromParam(settings);
    calc_.LoadFromParam(settings);
    option_.LoadFromParam(settings);
}

// Focus moves within the visible page, not among the window's own controls.
void KvEnvDlg::NextControl() {
    Page(current_).NextFocus(true);
}

void KvEnvDlg::PrevControl() {
    Page(current_).NextFocus(false);
}

// Reports IdOk for the close box and Escape too, so the result does not tell the caller how the
// window was closed.
void KvEnvDlg::OnClose() {
    LoadPages(settings_);
    materials_.SaveDefaultFile(settings_.toolFolder);
    EndDialog(vq::IdOk);
}
