/*
 * Runs a modal window that lets the user pick one tool and returns its name. Its pages work on
 * libraries of their own, filled either from the files of place_ or, after CopyFrom, from
 * libraries the caller holds. PickTool refreshes that data before it opens the window, and the
 * last picked tool is selected again.
 */
#include "tooling/KvToolDlg2.h"

#include "foundation/ScaleDpi.h"
#include "platform/MessageService.h"

namespace {

using vq::ControlKind;
using TD2 = KvToolDlg2;

const vq::DialogTemplate kToolDlg2Template{
    TD2::kTemplateId,
    "工具選択",
    450,
    400,
    {
        {TD2::kTabs, ControlKind::TabControl, "", {7, 7, 436, 14}},
        {vq::IdOk, ControlKind::PushButton, "OK", {330, 378, 50, 14}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {393, 378, 50, 14}},
    }};

// Where the pages lie in the window, in 96-DPI pixels.
constexpr int kPageX = 15;
constexpr int kPageY = 35;

}  // namespace

KvToolDlg2::KvToolDlg2(KvParam& settings, const KvToolWindowEnv& env, KvLibraryPlace place,
                       vq::Window* parent)
    : vq::Dialog(kToolDlg2Template, parent),
      place_(std::move(place)),
      holderPage_(settings, env, place_, true, this),
      toolPage_(settings, env, &holderPage_.Library(), true, this) {
    toolPage_.Library().LoadToolFile(place_);
    On(vq::Notify::TabChange, kTabs, [this] { OnTabChange(); });
}

// The pointers are kept and read again at each reload, so both libraries must outlive their use
// here. If either is null, the files are read instead.
void KvToolDlg2::CopyFrom(const KvToolLibrary* tools, const KvHolderLibrary* holders) {
    sourceTools_ = tools;
    sourceHolders_ = holders;
    ReloadData(0);
}

int KvToolDlg2::ReloadData(int onlyIfChanged) {
    const bool copies = sourceTools_ && sourceHolders_;
    // Copies cost nothing to take again; files are read only when they may have changed.
    if (!copies && onlyIfChanged == 1 && changed_ == 0) return 1;
    changed_ = 0;
    if (copies) {
        toolPage_.Library() = *sourceTools_;
        holderPage_.Library() = *sourceHolders_;
        if (holderPage_.IsCreated()) holderPage_.RefreshLists();
    } else {
        toolPage_.Library().LoadToolFile(place_);
        holderPage_.ReadHolderFile(place_);
    }
    if (toolPage_.IsCreated()) toolPage_.RefreshList();
    return 1;
}

// Gives nothing when the window is cancelled or no tool is selected; picked_ then keeps the
// earlier choice.
std::optional<std::string> KvToolDlg2::PickTool() {
    ReloadData(1);
    if (DoModal() != vq::IdOk || toolPage_.SelectedIndex() < 0) return std::nullopt;
    picked_ = toolPage_.EditedRecord().name;
    return picked_;
}

void KvToolDlg2::OnInitDialog() {
    initialised_ = 1;
    RelabelFromCatalog({{vq::kDialogCaption, "TOOLSELECT-DLG", "TITLE"}});
    vq::Control& tabs = Item(kTabs);
    tabs.ClearItems();
    tabs.AddItem("工具");
    tabs.AddItem("チャック・ホルダ");
    tabs.SetSelection(kToolTab);
    for (vq::Dialog* page :
         {static_cast<vq::Dialog*>(&holderPage_), static_cast<vq::Dialog*>(&toolPage_)}) {
        // The pages outlast each modal run, so what is left of the former one is destroyed first.
        if (page->IsCreated()) page->Destroy();
        page->Create();
        page->SetParent(this);
        page->MoveTo(ScaleDpi(kPageX), ScaleDpi(kPageY));
    }
    // Selecting comes after the pages are created, so the tool page's list exists by then.
    if (!picked_.empty()) toolPage_.SelectTool(picked_);
    OnTabChange();
}

void KvToolDlg2::OnTabChange() {
    const int tab = Item(kTabs).Selection();
    toolPage_.Show(tab == kToolTab);
    holderPage_.Show(tab == kHolderTab);
}
