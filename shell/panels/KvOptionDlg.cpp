/*
 * Edits the general environment settings in a private copy, page_, which LoadFromParam fills and
 * StoreToParam writes back to the caller's object. UpdateData carries texts, numbers and checks
 * between page_ and the controls, while the colours go through colorButtons_ and the system folder
 * through systemFolder_. Most edits wait for OnApply, but changing the system folder, agreeing to
 * reload the tools and closing the custom mouse dialog with OK act on the settings at once. The
 * hooks tell the surrounding program to redraw, reload tools or take up reloaded settings.
 * LoadFromParam has to run first, since the actions that touch the settings do nothing while
 * settings_ is null.
 */
#include "shell/panels/KvOptionDlg.h"

#include "foundation/KvParam.h"
#include "foundation/KvRegistry.h"
#include "platform/AppContext.h"
#include "platform/Choosers.h"
#include "platform/DataExchange.h"
#include "platform/Process.h"
#include "shell/app/KvDataBackup.h"
#include "shell/app/KvEnvSettings.h"
#include "shell/panels/KvOptionMouseDlg.h"

namespace {

using vq::ControlKind;
using O = KvOptionDlg;

// The check flag picks the exchange in DoDataExchange: true binds a check box, false a number
// edit. Loading and storing ignore it, since both kinds are plain ints in KvParam.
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

// Colours are kept apart from IntField because no exchange covers them: the button's face shows
// the value and the colour chooser changes it.
struct ColorField {
    int id;
    int KvParam::*key;
};
// The colour buttons, in the order of the page's colour button array.
constexpr ColorField kColors[O::kColorCount] = {
    {O::kBgColor, &KvParam::bgColor},
    {O::kBtnColor, &KvParam::btnColor},
    {O::kInfoColor, &KvParam::infoColor},
    {O::kCadColor, &KvParam::cadColor},
};

// Asked after a new tool folder is picked, and after a system folder change when the tools have no
// folder of their own.
constexpr const char* kReloadToolsText = "工具データを読み込みますか？";
constexpr const char* kProgramFilter = "Exe File (*.exe)|*.exe|All Files (*.*)|*.*|";

// The report viewer must be a program that exists and may be run: it is started directly, never
// through a shell.
bool CheckViewerProgram(const std::string& path) {
    if (vq::IsExecutableFile(path)) return true;
    vq::ShowMessage("プログラム (" + path + ") が実行できません。", vq::MbOk | vq::MbIconError);
    return false;
}

vq::DialogTemplate OptionDlgMakeTemplate() {
    vq::DialogTemplate t{O::kTemplateId, "動作環境", 330, 300, {}};
    // Rectangles are left, top, width and height: the folder group starts at 2 and is 92 high, so
    // it ends at 94, just above the error group at 96.
    auto add = [&t](int id, ControlKind kind, const char* caption, vq::Rect rect,
                    unsigned style = 0) {
        t.controls.push_back({id, kind, caption, rect, style});
    };
    add(2139, ControlKind::GroupBox, "フォルダ", {4, 2, 322, 92});
    add(O::kProjectFolderCheck, ControlKind::CheckBox, "プロジェクトごとにフォルダ作成",
        {10, 12, 136, 10});
    add(O::kChooseProject, ControlKind::PushButton, "プロジェクト", {22, 25, 58, 14});
    add(O::kZmpFolder, ControlKind::Edit, "", {84, 26, 236, 12});
    add(O::kChooseSystem, ControlKind::PushButton, "システム", {22, 41, 58, 14});
    add(O::kSystemFolder, ControlKind::Edit, "", {84, 42, 236, 12});
    // The check has no caption because the folder button beside it acts as its label; that button
    // and the edit are enabled only while it is set.
    add(O::kUseToolFolder, ControlKind::CheckBox, "", {10, 59, 10, 10});
    add(O::kChooseTool, ControlKind::PushButton, "工具・加工機", {22, 57, 58, 14});
    add(O::kToolFolder, ControlKind::Edit, "", {84, 58, 236, 12});
    add(O::kChooseBackup, ControlKind::PushButton, "バックアップF", {22, 73, 58, 14});
    add(O::kBackupFolder, ControlKind::Edit, "", {84, 74, 198, 12});
    add(O::kBackup, ControlKind::PushButton, "保存", {286, 73, 34, 14});
    add(2140, ControlKind::GroupBox, "エラー表示", {4, 96, 322, 76});
    add(2372, ControlKind::Static, "計算条件表示", {10, 110, 50, 8});
    add(O::kVerbose, ControlKind::Edit, "", {62, 108, 30, 12});
    add(O::kChooseProgram, ControlKind::PushButton, "プログラム", {10, 123, 50, 14});
    add(O::kTextProg, ControlKind::Edit, "", {62, 124, 258, 12});
    add(O::kHtmlError, ControlKind::CheckBox, "HTML 形式", {10, 142, 52, 10});
    add(O::kErrorAdd, ControlKind::CheckBox, "エラー追加", {66, 142, 56, 10});
    add(2141, ControlKind::Static, "表示上限数 （0:全部）", {126, 142, 86, 8});
    add(O::kErrorMax, ControlKind::Edit, "", {214, 140, 36, 12});
    add(O::kErrorOut, ControlKind::CheckBox, "エラー確認ファイル", {10, 157, 88, 10});
    // Group opens a new radio set here and again at kMouseStandard. Without the second one the
    // mouse buttons would continue the NC/IGES set, and choosing a mouse mode would clear the
    // error type.
    add(O::kErrorTypeNc, ControlKind::RadioButton, "NC", {104, 157, 24, 10}, vq::Group);
    add(O::kErrorTypeIges, ControlKind::RadioButton, "IGES", {132, 157, 32, 10});
    add(2148, ControlKind::Static, "過負荷 (%)", {104, 110, 42, 8});
    add(O::kOverLoad, ControlKind::Edit, "", {148, 108, 40, 12});
    add(2142, ControlKind::GroupBox, "表示設定・マウス操作", {4, 176, 322, 74});
    add(O::kOpenGlColor, ControlKind::CheckBox, "OpenGL色設定", {10, 188, 64, 10});
    add(2143, ControlKind::Static, "ポリゴン分割", {80, 189, 50, 8});
    add(O::kDivPolygon, ControlKind::Edit, "", {132, 187, 36, 12});
    add(2144, ControlKind::Static, "背景色", {178, 189, 26, 8});
    // Owner-drawn so that the button can show its setting as the face colour, held in
    // colorButtons_.
    add(O::kBgColor, ControlKind::PushButton, "", {206, 186, 30, 14}, vq::OwnerDraw);
    add(O::kBtnColor, ControlKind::PushButton, "ボタン色", {10, 202, 40, 14}, vq::OwnerDraw);
    add(O::kInfoColor, ControlKind::PushButton, "情報", {54, 202, 40, 14}, vq::OwnerDraw);
    add(O::kCadWork, ControlKind::CheckBox, "製品形状表示", {100, 204, 64, 10});
    add(O::kCadColor, ControlKind::PushButton, "", {166, 202, 30, 14}, vq::OwnerDraw);
    add(O::kEraseBottom, ControlKind::CheckBox, "裏面非表示", {202, 204, 56, 10});
    add(O::kSideColor, ControlKind::CheckBox, "側面色変更", {262, 204, 58, 10});
    add(O::kInfoClip, ControlKind::CheckBox, "クリップボード使用", {10, 220, 88, 10});
    add(O::kMouseStandard, ControlKind::RadioButton, "標準", {102, 220, 32, 10}, vq::Group);
    add(O::kMouseCMode, ControlKind::RadioButton, "C-Mode", {136, 220, 40, 10});
    // Third of the mouse set, so it stands for mouseMode 2; the custom button to its right serves
    // as its caption.
    add(O::kMouseUser, ControlKind::RadioButton, "", {178, 220, 12, 10});
    add(O::kMouseCustom, ControlKind::PushButton, "カスタム", {192, 218, 40, 14});
    add(O::kMouse2pZoom, ControlKind::CheckBox, "2点ズーム", {10, 236, 52, 10});
    add(O::kAutoZoom, ControlKind::CheckBox, "詳細ズーム", {66, 236, 56, 10});
    add(O::kRevWheel, ControlKind::CheckBox, "ホイール反転", {126, 236, 64, 10});
    add(2145, ControlKind::GroupBox, "プロジェクト設定", {4, 254, 322, 30});
    add(2146, ControlKind::Static, "最大工程数", {10, 268, 42, 8});
    add(O::kMaxProc, ControlKind::Edit, "", {54, 266, 36, 12});
    add(O::kSubproMode, ControlKind::CheckBox, "サブプロ分割", {100, 267, 64, 10});
    add(O::kPrbMode, ControlKind::CheckBox, "PRB対応", {168, 267, 44, 10});
    add(vq::IdOk, ControlKind::PushButton, "更新", {272, 286, 50, 14});
    return t;
}

}  // namespace

// The handlers are bound before the window exists, so they may rely on nothing but members until
// they are called.
KvOptionDlg::KvOptionDlg(vq::Window* parent)
    : vq::Dialog(OptionDlgMakeTemplate(), parent),
      page_(std::make_unique<KvParam>(KvParam::DefaultsOnly{})) {
    On(vq::Notify::Click, vq::IdOk, [this] { OnApply(); });
    On(vq::Notify::Click, kChooseSystem, [this] { OnChooseSystem(); });
    On(vq::Notify::Click, kChooseProject, [this] { OnChooseFolder(kZmpFolder); });
    On(vq::Notify::Click, kChooseBackup, [this] { OnChooseFolder(kBackupFolder); });
    On(vq::Notify::Click, kChooseTool, [this] { OnChooseToolFolder(); });
    On(vq::Notify::Click, kChooseProgram, [this] { OnChooseProgram(); });
    // The index is captured by value, because the loop variable is gone by the time a button is
    // clicked. It selects the same entry in kColors and colorButtons_.
    for (int i = 0; i < kColorCount; ++i)
        On(vq::Notify::Click, kColors[i].id, [this, i] { OnChooseColor(i); });
    On(vq::Notify::Click, kBackup, [this] { OnBackup(); });
    On(vq::Notify::Click, kMouseCustom, [this] { OnCustomMouse(); });
    // These two checks decide whether other controls are enabled. The new state has to reach page_
    // first, since UpdateEnabling reads it there.
    for (int id : {int(kErrorOut), int(kUseToolFolder)})
        On(vq::Notify::Click, id, [this] {
            if (UpdateData(true)) UpdateEnabling();
        });
}

// Needs the complete KvParam to delete page_, which the header of this class need not provide.
KvOptionDlg::~KvOptionDlg() = default;

void KvOptionDlg::OnInitDialog() {
    // Controls left out, such as kOpenGlColor, kInfoClip and kSubproMode, keep their template
    // captions.
    RelabelFromCatalog({
        {kProjectFolderCheck, "PARAM-COMMON-DLG", "PRJ-FOLDER"},
        {kChooseTool, "PARAM-COMMON-DLG", "TOOL-FOLDER"},
        {2140, "PARAM-COMMON-DLG", "VIEW-ERROR"},
        {2372, "PARAM-COMMON-DLG", "VIEW-VERBOSE"},
        {kChooseProgram, "PARAM-COMMON-DLG", "PROGRAM"},
        {kHtmlError, "PARAM-COMMON-DLG", "HTML-MODE"},
        {kErrorAdd, "PARAM-COMMON-DLG", "ADD-ERROR"},
        {2141, "PARAM-COMMON-DLG", "ERROR-MAX"},
        {kErrorOut, "PARAM-COMMON-DLG", "ERROR-FILE"},
        {2142, "PARAM-COMMON-DLG", "VIEW-MOUSE"},
        {2143, "PARAM-COMMON-DLG", "POLYGON-DIV"},
        {2144, "PARAM-COMMON-DLG", "BG-COLOR"},
        {kAutoZoom, "PARAM-COMMON-DLG", "AUTO-ZOOM"},
        {kCadWork, "PARAM-COMMON-DLG", "VIEW-CAD"},
        {kEraseBottom, "PARAM-COMMON-DLG", "NO-BOTTOM"},
        {kMouseStandard, "PARAM-COMMON-DLG", "STANDARD"},
        {kMouseCustom, "PARAM-COMMON-DLG", "CUSTOM"},
        {kMouse2pZoom, "PARAM-COMMON-DLG", "2P-ZOOM"},
        {kRevWheel, "PARAM-COMMON-DLG", "WHEEL-DIR"},
        {2145, "PARAM-COMMON-DLG", "PROJECT"},
        {2146, "PARAM-COMMON-DLG", "MAX-PROC"},
        {2148, "PARAM-COMMON-DLG", "OVERLOAD"},
        {2139, "COMMON", "FOLDER"},
        {kChooseProject, "COMMON", "PROJECT"},
        {kChooseSystem, "COMMON", "SYSTEM"},
        {vq::IdOk, "COMMON", "APPLY"},
    });
    // Attaching needs the created controls, so it happens here and not in the constructor.
    // ShowColors then sets the faces from page_, whether or not settings were loaded before.
    for (int i = 0; i < kColorCount; ++i) colorButtons_[i].Attach(kColors[i].id, *this);
    ShowColors();
    (void)UpdateData(false);
    UpdateEnabling();
}

// Returns the colour on show, which may be one chosen but not yet stored. An id that is no colour
// button gives 0, which a caller can't tell from a real colour of value 0.
vq::ColorRef KvOptionDlg::ButtonColor(int id) const {
    for (int i = 0; i < kColorCount; ++i)
        if (kColors[i].id == id) return colorButtons_[i].faceColor;
    return 0;
}

// Has to be called whenever the colours in page_ are replaced as a whole, because UpdateData does
// not refresh them. It works without a window, as only the faceColor members are set.
void KvOptionDlg::ShowColors() {
    for (int i = 0; i < kColorCount; ++i)
        colorButtons_[i].faceColor = static_cast<vq::ColorRef>(page_.get()->*kColors[i].key);
}

// Used for both directions of UpdateData. The colours are absent, so reading the page never
// changes them.
void KvOptionDlg::DoDataExchange(vq::DataExchange& dx) {
    KvParam& p = *page_;
    for (const IntField& f : kInts) {
        if (f.check)
            dx.Check(f.id, p.*f.key);
        else
            dx.Text(f.id, p.*f.key);
    }
    dx.Text(kZmpFolder, p.zmpFolder);
    // The system folder is no member of the settings copy; it lives in the dialog and reaches the
    // program through OnChooseSystem, not through StoreToParam.
    dx.Text(kSystemFolder, systemFolder_);
    dx.Text(kToolFolder, p.toolFolder);
    dx.Text(kBackupFolder, p.bkupFolder);
    dx.Text(kTextProg, p.textProg);
    dx.Radio(kErrorTypeNc, p.errorType);
    dx.Text(kOverLoad, p.overLoad);
    // Names the first button of the set; the value is the position, 0 for standard, 1 for C-Mode
    // and 2 for the user mode.
    dx.Radio(kMouseStandard, p.mouseMode);
}

void KvOptionDlg::UpdateEnabling() {
    if (!IsCreated()) return;
    const KvParam& p = *page_;
    // Both buttons of the error type go together, as they only matter while the error file is
    // written. Disabling them leaves errorType as it is.
    Item(kErrorTypeNc).Enable(p.errorOut != 0);
    Item(kErrorTypeIges).Enable(p.errorOut != 0);
    Item(kToolFolder).Enable(p.useToolF != 0);
    Item(kChooseTool).Enable(p.useToolF != 0);
}

void KvOptionDlg::LoadFromParam(KvParam& settings) {
    // Keeps a pointer to the caller's object, which must stay alive while the page can use it.
    settings_ = &settings;
    KvParam& p = *page_;
    // This table includes maxProc, which is loaded like the other ints although StoreToParam
    // treats it separately.
    for (const IntField& f : kInts) p.*f.key = settings.*f.key;
    p.zmpFolder = settings.zmpFolder;
    p.toolFolder = settings.toolFolder;
    p.bkupFolder = settings.bkupFolder;
    p.textProg = settings.textProg;
    p.errorType = settings.errorType;
    p.overLoad = settings.overLoad;
    p.mouseMode = settings.mouseMode;
    for (const ColorField& f : kColors) p.*f.key = settings.*f.key;
    ShowColors();
    // Asked for afresh on each load, so a folder typed into the field but never applied is
    // replaced by the current one.
    systemFolder_ = GetSystemFolder();
    if (IsCreated()) {
        (void)UpdateData(false);
        UpdateEnabling();
    }
}

// Copies page_ as it stands without reading the controls, so callers exchange first. Nothing is
// written to disk; OnApply does that separately.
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
    for (const ColorField& f : kColors) settings.*f.key = p.*f.key;
    // The stored limit is read back, so the page shows the value the settings really hold even if
    // it differs from the one entered.
    page_->maxProc = settings.maxProc;
    if (IsCreated()) {
        (void)UpdateData(false);
        UpdateEnabling();
    }
    // Comes last so that the redraw sees the complete set of new values. It runs on every store,
    // including the one made for a tool reload.
    if (hooks_.redisplay) hooks_.redisplay();
}

void KvOptionDlg::OnApply() {
    // A failed exchange or a page without settings ends the click before anything has changed.
    if (!UpdateData(true) || !settings_) return;
    // A viewer typed into the field is held to the same rule as one picked.
    if (!page_->textProg.empty() && !CheckViewerProgram(page_->textProg)) return;
    // Taken before the store, which may change it. Comparing with the stored value afterwards, not
    // with the entered one, keeps the restart message away when the limit did not actually change.
    const int before = settings_->maxProc;
    StoreToParam(*settings_);
    settings_->SaveFile();
    if (settings_->maxProc != before) vq::ShowMessage(kKvMaxProcRestartText);
}

// True only when a folder was picked and put into the edit; false covers a cancelled chooser and a
// failed exchange, so the caller can skip its follow-up.
bool KvOptionDlg::OnChooseFolder(int editId) {
    if (!UpdateData(true)) return false;
    vq::FolderChooserRequest request;
    request.initialFolder = Item(editId).Text();
    const std::optional<std::string> chosen = vq::ChooseFolder(request);
    if (!chosen) return false;
    // The folder goes into the control and is then read back by the exchange, so this works for
    // each folder edit without knowing which member belongs to it.
    Item(editId).SetText(*chosen);
    (void)UpdateData(true);
    return true;
}

void KvOptionDlg::OnChooseToolFolder() {
    if (OnChooseFolder(kToolFolder)) AskReloadTools();
}

// Yes: the page goes into the settings (the file is not written) so that the tools are read
// from the folder on show.
void KvOptionDlg::AskReloadTools() {
    if (!settings_) return;
    if (vq::ShowMessage(kReloadToolsText, vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) return;
    // All of the page is stored, not just the folder, so other pending edits take effect in memory
    // as well. It must come before the hook, or the tools would be read with the old folder.
    StoreToParam(*settings_);
    if (hooks_.reloadTools) hooks_.reloadTools();
}

void KvOptionDlg::OnChooseProgram() {
    // The edits on screen are brought into page_ first, because showing the chosen program below
    // rewrites every exchanged control from page_ and would lose them.
    if (!UpdateData(true)) return;
    vq::FileChooserRequest request;
    request.filter = kProgramFilter;
    const std::vector<std::string> chosen = vq::ChooseFiles(request);
    // A cancelled chooser or a refused program leaves the old entry in place.
    if (chosen.empty() || !CheckViewerProgram(chosen.front())) return;
    page_->textProg = chosen.front();
    (void)UpdateData(false);
}

// The chooser starts on the stored colour, not on one chosen but not yet stored.
void KvOptionDlg::OnChooseColor(int index) {
    const ColorField& field = kColors[index];
    const KvParam& from = settings_ ? *settings_ : *page_;
    vq::ColorChooserRequest request;
    request.initial = static_cast<vq::ColorRef>(from.*field.key);
    const std::optional<vq::ColorRef> chosen = vq::ChooseColor(request);
    if (!chosen) return;
    // The copy and the button face are set together because no exchange links them. Until the page
    // is stored the new colour exists only here.
    page_.get()->*field.key = static_cast<int>(*chosen);
    colorButtons_[index].faceColor = *chosen;
    // Buttons take their face colour when they are made.
    if (field.id == kBtnColor) vq::ShowMessage(kButtonColorRestartText);
}

void KvOptionDlg::OnChooseSystem() {
    // Other edits are read first, and the settings must be known because the folder change works
    // on them directly.
    if (!UpdateData(true) || !settings_) return;
    vq::FolderChooserRequest request;
    request.initialFolder = systemFolder_;
    const std::optional<std::string> chosen = vq::ChooseFolder(request);
    if (!chosen) return;
    systemFolder_ = *chosen;
    // When this returns true the page is refilled, either by the hook or by LoadFromParam. With
    // LoadFromParam, edits that were not stored give way to the settings of the new folder.
    if (KvChangeDataFolder(*settings_, *chosen)) {
        if (hooks_.settingsReloaded)
            hooks_.settingsReloaded();
        else
            LoadFromParam(*settings_);
        settings_->LoadToolTable();
    }
    // Set again because LoadFromParam replaces systemFolder_ with what GetSystemFolder returns;
    // the field is to show the folder just picked.
    systemFolder_ = *chosen;
    (void)UpdateData(false);
    if (hooks_.redisplay) hooks_.redisplay();
    // Without a tool and machine folder of its own the tools follow the data folder.
    if (page_->useToolF == 0) {
        // The check above uses the page after a possible reload, so it follows the new settings.
        // Answering no to the question keeps this folder in the page only, until it is applied.
        page_->toolFolder = *chosen;
        (void)UpdateData(false);
        AskReloadTools();
    }
}

void KvOptionDlg::OnBackup() {
    if (!UpdateData(true)) return;
    // The backup works with the folders on show, so they need not be applied first.
    KvRunDataBackup(page_->toolFolder, systemFolder_, page_->bkupFolder);
}

void KvOptionDlg::OnCustomMouse() {
    if (!settings_) return;
    KvParam& s = *settings_;
    // The dialog starts from the stored settings, as these five values have no place in the page
    // and are not carried by LoadFromParam or StoreToParam.
    KvOptionMouseDlg dlg(
        {s.mouseStatus1, s.mouseStatus2, s.mouseStatus3, s.mouseStatus4, s.mouseStatus5});
    if (dlg.DoModal() != vq::IdOk) return;
    const auto& v = dlg.GetValues();
    // Written straight into the settings in the order they were passed in, so they hold in memory
    // without a click on apply; the file is not written here.
    s.mouseStatus1 = v[0];
    s.mouseStatus2 = v[1];
    s.mouseStatus3 = v[2];
    s.mouseStatus4 = v[3];
    s.mouseStatus5 = v[4];
    (void)UpdateData(true);
    // Selects the third mouse button, the user mode, to match the new assignment. The exchange
    // before it saves the other edits from being overwritten, and the mode itself waits in page_
    // for the next store.
    page_->mouseMode = 2;
    (void)UpdateData(false);
}
