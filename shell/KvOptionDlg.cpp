/*
 * Edits a private copy of the settings, page_, and moves values in two separate hops:
 * DoDataExchange between the controls and page_, LoadFromParam and StoreToParam between page_ and
 * the caller's KvParam. LoadFromParam has to come first because it also sets settings_; until then
 * applying, choosing the system folder and the custom mouse dialog do nothing. Handlers read the
 * controls into page_ before they write page_ back, so typed but unapplied values are kept. The
 * system folder and the custom mouse values take effect without waiting for the apply button.
 */
#include "shell/KvOptionDlg.h"

#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "platform/AppContext.h"
#include "platform/Choosers.h"
#include "platform/DataExchange.h"
#include "shell/KvDataBackup.h"
#include "shell/KvEnvSettings.h"
#include "shell/KvOptionMouseDlg.h"

namespace {

using vq::ControlKind;
using O = KvOptionDlg;

// Ties a control to a KvParam member through a member pointer, so one table drives the exchange,
// the load and the store. With check set the value goes through a check box, otherwise through a
// number edit.
struct IntField {
    int id;
    int KvParam::*key;
    bool check;
};
// Every int of the page that is a check box or a number edit.
constexpr IntField kInts[] = {
    {O::kProjectFolderCheck, &KvParam::projectFolder, true},
    {O::kUseToolFolder, &KvParam::useToolF, true},
    {O::kVerbose, &KvParam::verbose, false},
    {O::kHtmlError, &KvParam::htmlError, true},
    {O::kErrorAdd, &KvParam::errorAdd, true},
    {O::kErrorMax, &KvParam::errorMax, false},
    {O::kErrorOut, &KvParam::errorOut, true},
    {O::kOpenGlColor, &KvParam::openglCol, true},
    {O::kDivPolygon, &KvParam::divPolygon, false},
    {O::kCadWork, &KvParam::cadWork, true},
    {O::kEraseBottom, &KvParam::eraseBottom, true},
    {O::kSideColor, &KvParam::sideCol, true},
    {O::kInfoClip, &KvParam::infoClip, true},
    {O::kMouse2pZoom, &KvParam::mouse2pZoom, true},
    {O::kAutoZoom, &KvParam::autoZoom, true},
    {O::kRevWheel, &KvParam::revWheel, true},
    {O::kMaxProc, &KvParam::maxProc, false},
    {O::kSubproMode, &KvParam::subproMode, true},
    {O::kPrbMode, &KvParam::prbMode, true},
};

// The order of the radio buttons matters: vq::Group starts a group, and DoDataExchange names just
// that first button for the whole group.
vq::DialogTemplate MakeTemplate() {
    vq::DialogTemplate t{O::kTemplateId, "動作環境", 330, 300, {}};
    auto add = [&t](int id, ControlKind kind, const char* caption, unsigned style = 0) {
        t.controls.push_back({id, kind, caption, {}, style});
    };
    add(2139, ControlKind::GroupBox, "フォルダ");
    add(O::kProjectFolderCheck, ControlKind::CheckBox, "プロジェクトごとにフォルダ作成");
    add(O::kChooseProject, ControlKind::PushButton, "プロジェクト");
    add(O::kZmpFolder, ControlKind::Edit, "");
    add(O::kChooseSystem, ControlKind::PushButton, "システム");
    add(O::kSystemFolder, ControlKind::Edit, "");
    add(O::kUseToolFolder, ControlKind::CheckBox, "");
    add(O::kChooseTool, ControlKind::PushButton, "工具・加工機");
    add(O::kToolFolder, ControlKind::Edit, "");
    add(O::kChooseBackup, ControlKind::PushButton, "バックアップF");
    add(O::kBackupFolder, ControlKind::Edit, "");
    add(O::kBackup, ControlKind::PushButton, "保存");
    add(2140, ControlKind::GroupBox, "エラー表示");
    add(2372, ControlKind::Static, "計算条件表示");
    add(O::kVerbose, ControlKind::Edit, "");
    add(1979, ControlKind::PushButton, "プログラム");
    add(O::kTextProg, ControlKind::Edit, "");
    add(O::kHtmlError, ControlKind::CheckBox, "HTML 形式");
    add(O::kErrorAdd, ControlKind::CheckBox, "エラー追加");
    add(2141, ControlKind::Static, "表示上限数 （0:全部）");
    add(O::kErrorMax, ControlKind::Edit, "");
    add(O::kErrorOut, ControlKind::CheckBox, "エラー確認ファイル");
    add(O::kErrorTypeNc, ControlKind::RadioButton, "NC", vq::Group);
    add(O::kErrorTypeIges, ControlKind::RadioButton, "IGES");
    add(2148, ControlKind::Static, "過負荷 (%)");
    add(O::kOverLoad, ControlKind::Edit, "");
    add(2142, ControlKind::GroupBox, "表示設定・マウス操作");
    add(O::kOpenGlColor, ControlKind::CheckBox, "OpenGL色設定");
    add(2143, ControlKind::Static, "ポリゴン分割");
    add(O::kDivPolygon, ControlKind::Edit, "");
    add(O::kCadWork, ControlKind::CheckBox, "製品形状表示");
    add(O::kEraseBottom, ControlKind::CheckBox, "裏面非表示");
    add(O::kSideColor, ControlKind::CheckBox, "側面色変更");
    add(O::kInfoClip, ControlKind::CheckBox, "クリップボード使用");
    add(O::kMouseStandard, ControlKind::RadioButton, "標準", vq::Group);
    add(O::kMouseCMode, ControlKind::RadioButton, "C-Mode");
    add(O::kMouseUser, ControlKind::RadioButton, "");
    add(O::kMouseCustom, ControlKind::PushButton, "カスタム");
    add(O::kMouse2pZoom, ControlKind::CheckBox, "2点ズーム");
    add(O::kAutoZoom, ControlKind::CheckBox, "詳細ズーム");
    add(O::kRevWheel, ControlKind::CheckBox, "ホイール反転");
    add(2145, ControlKind::GroupBox, "プロジェクト設定");
    add(2146, ControlKind::Static, "最大工程数");
    add(O::kMaxProc, ControlKind::Edit, "");
    add(O::kSubproMode, ControlKind::CheckBox, "サブプロ分割");
    add(O::kPrbMode, ControlKind::CheckBox, "PRB対応");
    add(vq::IdOk, ControlKind::PushButton, "更新");
    return t;
}

}  // namespace

// page_ exists from the start, so the exchange has something to work on even when the window is
// created before LoadFromParam has run.
KvOptionDlg::KvOptionDlg(vq::Window* parent)
    : vq::Dialog(MakeTemplate(), parent),
      page_(std::make_unique<KvParam>(KvParam::DefaultsOnly{})) {
    On(vq::Notify::Click, vq::IdOk, [this] { OnApply(); });
    On(vq::Notify::Click, kChooseSystem, [this] { OnChooseSystem(); });
    On(vq::Notify::Click, kChooseProject, [this] { OnChooseFolder(kZmpFolder); });
    On(vq::Notify::Click, kChooseBackup, [this] { OnChooseFolder(kBackupFolder); });
    On(vq::Notify::Click, kBackup, [this] { OnBackup(); });
    On(vq::Notify::Click, kMouseCustom, [this] { OnCustomMouse(); });
    // These two check boxes decide what else is enabled. UpdateEnabling looks at page_, not at the
    // controls, so the click has to be read into page_ first.
    for (int id : {int(kErrorOut), int(kUseToolFolder)})
        On(vq::Notify::Click, id, [this] {
            if (UpdateData(true)) UpdateEnabling();
        });
}

// Defined here, where KvParam is complete; the header only declares it, and unique_ptr cannot
// delete an incomplete type.
KvOptionDlg::~KvOptionDlg() = default;

// Shows what LoadFromParam put into page_ before the window existed, when it could not touch the
// controls.
void KvOptionDlg::OnInitDialog() {
    (void)UpdateData(false);
    UpdateEnabling();
}

// Serves both directions: UpdateData(true) reads the controls into page_, UpdateData(false) shows
// page_. The system folder is exchanged with systemFolder_ instead, since it is not taken from the
// settings object.
void KvOptionDlg::DoDataExchange(vq::DataExchange& dx) {
    KvParam& p = *page_;
    for (const IntField& f : kInts) {
        if (f.check)
            dx.Check(f.id, p.*f.key);
        else
            dx.Text(f.id, p.*f.key);
    }
    dx.Text(kZmpFolder, p.zmpFolder);
    dx.Text(kSystemFolder, systemFolder_);
    dx.Text(kToolFolder, p.toolFolder);
    dx.Text(kBackupFolder, p.bkupFolder);
    dx.Text(kTextProg, p.textProg);
    dx.Radio(kErrorTypeNc, p.errorType);
    dx.Text(kOverLoad, p.overLoad);
    dx.Radio(kMouseStandard, p.mouseMode);
}

// Works from page_, so callers bring it up to date first. Before the window is created there are
// no items to enable and the call returns at once.
void KvOptionDlg::UpdateEnabling() {
    if (!IsCreated()) return;
    const KvParam& p = *page_;
    Item(kErrorTypeNc).Enable(p.errorOut != 0);
    Item(kErrorTypeIges).Enable(p.errorOut != 0);
    Item(kToolFolder).Enable(p.useToolF != 0);
    Item(kChooseTool).Enable(p.useToolF != 0);
}

// Keeps the address of settings for the later handlers, so the object must outlive their use. Only
// the fields this page edits are copied; the rest of page_ keeps its constructed values and must
// not be stored from here.
void KvOptionDlg::LoadFromParam(KvParam& settings) {
    settings_ = &settings;
    KvParam& p = *page_;
    for (const IntField& f : kInts) p.*f.key = settings.*f.key;
    p.zmpFolder = settings.zmpFolder;
    p.toolFolder = settings.toolFolder;
    p.bkupFolder = settings.bkupFolder;
    p.textProg = settings.textProg;
    p.errorType = settings.errorType;
    p.overLoad = settings.overLoad;
    p.mouseMode = settings.mouseMode;
    systemFolder_ = GetSystemFolder();
    if (IsCreated()) {
        (void)UpdateData(false);
        UpdateEnabling();
    }
}

// Stores page_ as it stands: the caller reads the controls first and writes the settings file
// afterwards, as OnApply does. A field added to the page outside kInts needs a line here, in
// LoadFromParam and in DoDataExchange.
void KvOptionDlg::StoreToParam(KvParam& settings) {
    const KvParam& p = *page_;
    for (const IntField& f : kInts)
        if (f.key != &KvParam::maxProc) settings.*f.key = p.*f.key;
    KvStoreMaxProc(settings, p.maxProc);
    settings.zmpFolder = p.zmpFolder;
    settings.toolFolder = p.toolFolder;
    settings.bkupFolder = p.bkupFolder;
    settings.textProg = p.textProg;
    settings.errorType = p.errorType;
    settings.overLoad = p.overLoad;
    settings.mouseMode = p.mouseMode;
    // Takes back the value that was really stored, so the page shows it even if it differs from
    // what was typed.
    page_->maxProc = settings.maxProc;
    if (IsCreated()) {
        (void)UpdateData(false);
        UpdateEnabling();
    }
}

// The old maxProc is taken before storing, and the comparison uses the stored value, not the typed
// one. If 20 was set, 30 is typed and 20 is still stored, no restart message appears.
void KvOptionDlg::OnApply() {
    if (!UpdateData(true) || !settings_) return;
    const int before = settings_->maxProc;
    StoreToParam(*settings_);
    settings_->SaveFile();
    if (settings_->maxProc != before) vq::ShowMessage(kKvMaxProcRestartText);
}

// Starts the chooser at the text now in the edit. A choice goes into the control and from there
// into page_; the settings stay untouched until the page is applied, and a cancel changes nothing.
void KvOptionDlg::OnChooseFolder(int editId) {
    if (!UpdateData(true)) return;
    vq::FolderChooserRequest request;
    request.initialFolder = Item(editId).Text();
    const std::optional<std::string> chosen = vq::ChooseFolder(request);
    if (!chosen) return;
    Item(editId).SetText(*chosen);
    (void)UpdateData(true);
}

// Acts on the settings at once through KvChangeDataFolder. When that returns true the page is
// loaded again from the settings, which replaces edits not yet applied.
void KvOptionDlg::OnChooseSystem() {
    if (!UpdateData(true) || !settings_) return;
    vq::FolderChooserRequest request;
    request.initialFolder = systemFolder_;
    const std::optional<std::string> chosen = vq::ChooseFolder(request);
    if (!chosen) return;
    systemFolder_ = *chosen;
    if (KvChangeDataFolder(*settings_, *chosen)) LoadFromParam(*settings_);
    // LoadFromParam has set systemFolder_ from GetSystemFolder(), so the chosen folder is put back
    // before the page is shown.
    systemFolder_ = *chosen;
    (void)UpdateData(false);
}

// Uses the folders as they read on the page now, applied or not.
void KvOptionDlg::OnBackup() {
    if (!UpdateData(true)) return;
    KvRunDataBackup(page_->toolFolder, systemFolder_, page_->bkupFolder);
}

// The five mouse values go straight into the settings, but the switch to mode 2 is made only in
// page_ and reaches the settings when the page is applied. The controls are read before the mode
// is set; the other way round the radio buttons would overwrite it.
void KvOptionDlg::OnCustomMouse() {
    if (!settings_) return;
    KvParam& s = *settings_;
    KvOptionMouseDlg dlg(
        {s.mouseStatus1, s.mouseStatus2, s.mouseStatus3, s.mouseStatus4, s.mouseStatus5});
    if (dlg.DoModal() != vq::IdOk) return;
    const auto& v = dlg.GetValues();
    s.mouseStatus1 = v[0];
    s.mouseStatus2 = v[1];
    s.mouseStatus3 = v[2];
    s.mouseStatus4 = v[3];
    s.mouseStatus5 = v[4];
    (void)UpdateData(true);
    page_->mouseMode = 2;
    (void)UpdateData(false);
}
