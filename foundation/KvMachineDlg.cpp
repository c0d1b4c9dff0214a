/*
 * Runs the machine panel: three pages edit parts of one shared KvMachineSettings, and the panel
 * moves that object to and from its file. Choosing a machine loads a file and then refreshes every
 * page from the members. Updating goes the other way: the pages' controls are taken, the general
 * settings validated, the ATC rows stored and the file written. Cancelling reads the file again,
 * because page edits may already have reached the shared object.
 */
#include "foundation/KvMachineDlg.h"

#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "foundation/ScaleDpi.h"
#include "platform/AppContext.h"
#include "platform/Choosers.h"

namespace {

using vq::ControlKind;
using M = KvMachineDlg;

const vq::DialogTemplate kTemplate{
    M::kTemplateId,
    "加工機",
    269,
    356,
    {
        {M::kSelectMachine, ControlKind::PushButton, "加工機", {7, 7, 50, 14}},
        {M::kMachineName, ControlKind::Edit, "", {62, 7, 200, 14}, vq::ReadOnly},
        {M::kTabs, ControlKind::TabControl, "", {7, 28, 255, 300}},
        {vq::IdOk, ControlKind::PushButton, "更新", {150, 335, 50, 14}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {212, 335, 50, 14}},
    }};

constexpr const char* kMachineFilter = "Machine File (*.mcn)|*.mcn|All Files (*.*)|*.*|";
// Where the pages lie in the panel, in 96-DPI pixels.
constexpr int kPageX = 15;
constexpr int kPageY = 80;

// The machine as start-up reads it, before the pages are built over it.
KvMachineSettings& StartUpMachine(KvMachineSettings& machine, const KvParam& settings,
                                  const KvMachineDlgEnv& env) {
    // The registry has to be in place before the load, since reading the general block ends by
    // handing SUBPRO-LIST to it.
    if (env.subPrograms) machine.general.SetSubProgramRegistry(env.subPrograms);
    machine.LoadNamedMachine(settings.toolFolder, settings.machineFile);
    return machine;
}

}  // namespace

// Members are initialised in the order of their declaration, and this constructor depends on it:
// machine_ is bound and its file read before the pages are built, so atcPage_ receives the pocket
// count of the loaded table.
KvMachineDlg::KvMachineDlg(KvParam& settings, KvMachineSettings& machine, KvMachineDlgEnv env,
                           vq::Window* parent)
    : KvDialogBase(kTemplate, parent),
      settings_(settings),
      machine_(StartUpMachine(machine, settings, env)),
      generalPage_(machine_.general),
      atcPage_(machine_.atc, machine_.atc.GetCount(), nullptr),
      workPage_(machine_.work, env.heads) {
    On(vq::Notify::Click, kSelectMachine, [this] { OnSelectMachine(); });
    On(vq::Notify::TabChange, kTabs, [this] { OnTabChange(); });
    On(vq::Notify::Click, vq::IdOk, [this] { OnUpdate(); });
    On(vq::Notify::Click, vq::IdCancel, [this] { OnCancelEdits(); });
}

void KvMachineDlg::OnInitDialog() {
    RelabelFromCatalog({{vq::kDialogCaption, "MACHINE-DLG", "TITLE"},
                        {kSelectMachine, "MACHINE-DLG", "TITLE"},
                        {vq::IdOk, "COMMON", "APPLY"},
                        {vq::IdCancel, "COMMON", "CANCEL"}});
    vq::Control& tabs = Item(kTabs);
    tabs.ClearItems();
    // Tabs are added in the order of the Page enum, because a tab's index is used directly as the
    // page number.
    tabs.AddItem(MsgText(MsgOf("MACHINE-DLG", "COMMON"), "基本設定"));
    tabs.AddItem("ATC");
    tabs.AddItem(MsgText(MsgOf("MACHINE-DLG", "AXIS"), "座標系"));
    for (int n = kGeneralPage; n <= kWorkPage; ++n) {
        vq::Dialog& page = Page(n);
        if (!page.IsCreated()) page.Create();
        page.SetParent(this);
        page.MoveTo(ScaleDpi(kPageX), ScaleDpi(kPageY));
    }
    Item(kMachineName).SetText(machine_.GetMachineName());
    ShowPage(currentPage_);
}

// Any number other than the ATC or work page yields the general page, so the result is always a
// valid page.
vq::Dialog& KvMachineDlg::Page(int n) {
    if (n == kAtcPage) return atcPage_;
    if (n == kWorkPage) return workPage_;
    return generalPage_;
}

void KvMachineDlg::ShowPage(int n) {
    // Recorded even without a window, so that OnInitDialog opens the panel on the page chosen
    // earlier.
    currentPage_ = n;
    if (!IsCreated()) return;
    Item(kTabs).SetSelection(n);
    for (int page = kGeneralPage; page <= kWorkPage; ++page) Page(page).Show(page == n);
}

void KvMachineDlg::NextControl() {
    Page(currentPage_).NextFocus(true);
}

void KvMachineDlg::PrevControl() {
    Page(currentPage_).NextFocus(false);
}

std::string KvMachineDlg::MakeFilePath(std::string_view pathOrName) const {
    return KvMachineSettings::MakeFilePath(settings_.toolFolder, pathOrName);
}

int KvMachineDlg::LoadFile(const std::string& path, int rebuild) {
    const int loaded = machine_.LoadFile(path);
    // Rebuilds only if the labels no longer fit; with an unchanged pocket count the rows stay as
    // they were until RefreshControls reloads them.
    if (loaded && rebuild) atcPage_.RefreshTabs();
    return loaded;
}

// Stops at the first page that refuses and brings it to the front; pages before it have already
// been taken. Without a window there is nothing to take and the members stand.
bool KvMachineDlg::TakeControls() {
    if (!IsCreated()) return true;
    for (int page = kGeneralPage; page <= kWorkPage; ++page) {
        if (!Page(page).UpdateData(true)) {
            ShowPage(page);
            return false;
        }
    }
    return true;
}

int KvMachineDlg::SaveFile(const std::string& path) {
    if (!TakeControls()) return 0;
    // Checked before the settings write, so that a refusal can bring its page to the front.
    if (!machine_.general.Validate()) {
        // Validate may have filled in a missing suffix, so the page is written again to show it.
        if (generalPage_.IsCreated()) generalPage_.WriteControls();
        ShowPage(kGeneralPage);
        return 0;
    }
    // TakeControls has brought the D edits only as far as the page's row buffer. They must enter
    // the table before the write, and before RefreshTabs, which may reload the rows from the
    // table.
    atcPage_.StoreDValues();
    const int saved = machine_.SaveFile(path);
    atcPage_.RefreshTabs();
    return saved;
}

int KvMachineDlg::ReloadFile() {
    const int loaded = machine_.ReloadFile(settings_.toolFolder);
    // Runs after a failed load too, so the controls agree with whatever the members now hold.
    RefreshControls();
    return loaded;
}

void KvMachineDlg::RefreshControls() {
    if (!IsCreated()) return;
    Item(kMachineName).SetText(machine_.GetMachineName());
    generalPage_.WriteControls();
    generalPage_.EnableSaveControls();
    atcPage_.RefreshTabs();
    // RefreshTabs returns early when the labels still fit, so the rows are reloaded explicitly. It
    // goes first because a smaller table can change the shown page.
    atcPage_.ShowPage(atcPage_.ShownPage());
    atcPage_.EnableOffsetEdits();
    workPage_.FillHeadNames();
    workPage_.WriteControls();
}

void KvMachineDlg::OnSelectMachine() {
    std::vector<std::string> chosen;
    {
        // The scope ends with the block, so it covers the file chooser but not the load that
        // follows.
        ModalChildScope modal(*this);
        chosen = vq::ChooseFiles({vq::FileChooserMode::Open, kMachineFilter, settings_.toolFolder});
    }
    if (chosen.empty()) return;
    const std::string& path = chosen.front();
    LoadFile(path, 1);
    SetMachineName(path);
    settings_.machineFile = path;
    RefreshControls();
}

void KvMachineDlg::OnTabChange() {
    const int selected = Item(kTabs).Selection();
    // Only the general page is taken on leaving; text on the other two stays in their controls
    // until SaveFile takes every page.
    if (currentPage_ == kGeneralPage) {
        if (!generalPage_.UpdateData(true)) {
            Item(kTabs).SetSelection(kGeneralPage);
            return;
        }
        // ATC-NUM 0 keeps the pocket count, so only another positive count is pending.
        const int pockets = machine_.general.atcNum;
        // With 50 pockets in the table, 30 brings the message while 0 or 50 does not. The message
        // does not hold back the page change.
        if (pockets > 0 && pockets != machine_.atc.GetCount()) {
            vq::ShowMessage(MsgText(MsgOf("PARAM-MSG", "ATC-APPLY")));
        }
    }
    ShowPage(selected);
}

void KvMachineDlg::OnUpdate() {
    // The name itself may hold dots; only the extension added here may be split off again.
    const std::string name = machine_.GetMachineName() + KvMachineSettings::kExtension;
    // A refused or failed save leaves the panel open with its edits.
    if (SaveFile(MakeFilePath(name))) EndDialog(vq::IdOk);
}

void KvMachineDlg::OnCancelEdits() {
    ReloadFile();
    EndDialog(vq::IdCancel);
}
