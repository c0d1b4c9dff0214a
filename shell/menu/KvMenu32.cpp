/*
 * Shows the main menu's commands as a strip of buttons that wraps to the width it is given and can
 * be folded into a small window with one button. The button table drives it all: layout, hints,
 * enabled state and the command a click stands for. Clicks go through CommandOf, which may pick
 * another command depending on Shift or a setting, and then to the manager. The strip and the
 * small window are created together by CreateBar; after that folding only switches which one is
 * visible.
 */
#include "shell/menu/KvMenu32.h"

#include "foundation/KvParam.h"
#include "platform/gui/GuiTypes.h"
#include "shell/menu/KvGLMenu.h"
#include "shell/menu/KvMainMenu.h"
#include "shell/menu/KvMenuCommands.h"

namespace {

using vq::ControlKind;

constexpr const char* kFoldHint = "メニューを最小化します";
constexpr const char* kUnfoldHint = "メニューを最大化します";
// Button size and pitch, and the strip's margins, in dialog units.
constexpr int kButtonWidth = 24;
constexpr int kButtonHeight = 22;
// The pitch is larger than the button, which leaves a gap of 1 unit between columns and 2 between
// rows.
constexpr int kButtonPitch = 25;
constexpr int kRowPitch = 24;
constexpr int kMarginX = 4;
constexpr int kMarginY = 2;

// Division rounded up, so a partly filled last row counts: 30 buttons in 13 columns give 42 / 13 =
// 3 rows. The column count must be at least 1.
int RowsFor(int columns) {
    return (KvMenu32::kButtonCount + columns - 1) / columns;
}

// Buttons fill row by row. In 10 columns, index 12 falls in column 2 of row 1, at x = 4 + 2 * 25 =
// 54 and y = 2 + 24 = 26.
vq::Rect ButtonRect(int index, int columns) {
    return {kMarginX + (index % columns) * kButtonPitch, kMarginY + (index / columns) * kRowPitch,
            kButtonWidth, kButtonHeight};
}

// The last column and row count with the button's size instead of the pitch. For 30 buttons in 10
// columns that is 8 + 225 + 24 = 257 wide and 4 + 48 + 22 = 74 high.
vq::Rect StripSize(int columns) {
    return {0, 0, 2 * kMarginX + (columns - 1) * kButtonPitch + kButtonWidth,
            2 * kMarginY + (RowsFor(columns) - 1) * kRowPitch + kButtonHeight};
}

vq::DialogTemplate StripTemplate() {
    // The template lays the buttons out in a single row; FitWidth rearranges them later.
    const vq::Rect size = StripSize(KvMenu32::kButtonCount);
    vq::DialogTemplate strip{KvMenu32::kTemplateId, "", size.width, size.height, {}};
    for (int i = 0; i < KvMenu32::kButtonCount; ++i) {
        const int control = KvMenu32::kButtons[static_cast<std::size_t>(i)].control;
        strip.controls.push_back({control, ControlKind::PushButton, "",
                                  ButtonRect(i, KvMenu32::kButtonCount), vq::NoTabStop, control});
    }
    return strip;
}

const vq::DialogTemplate kRestoreTemplate{KvMenu32Close::kTemplateId,
                                          "",
                                          21,
                                          21,
                                          {{KvMenu32Close::kUnfold,
                                            ControlKind::PushButton,
                                            "",
                                            {1, 1, 19, 19},
                                            vq::NoTabStop,
                                            KvMenu32Close::kUnfold}}};

}  // namespace

// clang-format off
const std::array<KvMenu32::Button, KvMenu32::kButtonCount> KvMenu32::kButtons = {{
    {1410, kFoldHint, kMenuFoldHintMember, 0},
    {1411, "新規作成 (プロジェクト)", 7, KvCmd::kProjectNew},
    {1412, "開く (プロジェクト)", 8, KvCmd::kProjectOpen},
    {1413, "詳細設定 (プロジェクト)", 9, KvCmd::kProjectDetail},
    {1414, "上書き保存 (プロジェクト)", 10, KvCmd::kProjectSave},
    {1415, "新規作成 (ワーク)", 11, KvCmd::kWorkNew},
    {1416, "開く (ワーク)", 12, KvCmd::kWorkOpen},
    {1417, "編集 (ワーク)", 13, KvCmd::kWorkEdit},
    {1418, "STL 変換", 14, KvCmd::kStlConvert},
    {1419, "開く (NC)", 15, KvCmd::kNcOpen},
    {1421, "計算", 17, KvCmd::kCalc},
    {1422, "グラフ表示", 18, KvCmd::kGraph},
    {1423, "Top/Bottom 表示", 25, KvCmd::kViewTop},
    {1424, "Front 表示", 26, KvCmd::kViewFront},
    {1425, "Right 表示", 27, KvCmd::kViewRight},
    {1426, "Iso 表示", 28, KvCmd::kViewIso},
    {1427, "視点・前", 29, KvCmd::kViewBack},
    {1428, "視点・次", 30, KvCmd::kViewForward},
    {1429, "表示 On/Off", 31, KvCmd::kOnOff},
    {1430, "工具登録", 32, KvCmd::kTools},
    {1431, "ホルダセット登録", 33, KvCmd::kHolderSets},
    {1432, "チャック・ホルダ登録", 34, KvCmd::kChuckHolders},
    {1433, "加工機", 35, KvCmd::kMachine},
    {1434, "環境設定", 36, KvCmd::kEnvironment},
    {1435, "２点間距離(ビュー)", 19, KvCmd::kPickView},
    {1436, "２点間距離(XY)", 20, KvCmd::kPickXY},
    {1437, "２点間距離(Z)", 21, KvCmd::kPickZ},
    {1438, "２図形間距離", 22, KvCmd::kPickShapes},
    {1439, "距離削除", 23, KvCmd::kPickClear},
    {1440, "図形情報", 24, KvCmd::kPickInfo},
}};
// clang-format on

KvMenu32Close::KvMenu32Close(KvMenu32& strip, std::function<void()> focusMainWindow)
    : vq::Dialog(kRestoreTemplate), strip_(strip), focusMainWindow_(std::move(focusMainWindow)) {
    On(vq::Notify::Click, kUnfold, [this] { strip_.Unfold(); });
}

void KvMenu32Close::OnInitDialog() {
    button_.Attach(kUnfold, *this);
    button_.SetHint(MenuText(kMenuUnfoldHintMember, kUnfoldHint), nullptr);
}

// The small window gets its own copy of the focus callback from env_, which the parameter has
// already been moved into. Members are initialised in the order of their declaration, so env_ has
// to be declared before restore_.
KvMenu32::KvMenu32(KvGLMenu& menu, const KvParam& settings, KvMenu32Env env)
    : vq::Dialog(StripTemplate()),
      menu_(menu),
      settings_(settings),
      env_(std::move(env)),
      restore_(*this, env_.focusMainWindow) {
    // The range runs from the first to the last table entry, so the table must stay in ascending
    // order of control ids. An id inside the range without a button gets command 0 from CommandOf
    // and does nothing.
    OnRange(vq::Notify::Click, kButtons.front().control, kButtons.back().control,
            [this](const vq::Notification& n) { OnButton(n.id); });
}

KvMenu32::~KvMenu32() = default;

void KvMenu32::CreateBar() {
    Create();
    restore_.Create();
    Show(true);
    restore_.Show(false);
}

// Lays the strip out again for the given width in pixels, keeping its position. The controls must
// already exist.
void KvMenu32::FitWidth(int pixels) {
    // Starts from a single row and drops columns until the strip fits; one column is kept even if
    // that is still too wide.
    int columns = kButtonCount;
    while (columns > 1 && vq::DialogUnitsToPixels(StripSize(columns)).width > pixels) --columns;
    // Evens out the rows without adding one. If 13 columns fit, 30 buttons need 3 rows, and (30 +
    // 3 - 1) / 3 = 10 columns fill those rows completely and make the strip narrower.
    columns = (kButtonCount + RowsFor(columns) - 1) / RowsFor(columns);
    for (int i = 0; i < kButtonCount; ++i) {
        Item(kButtons[static_cast<std::size_t>(i)].control).MoveTo(ButtonRect(i, columns));
    }
    const vq::Rect size = vq::DialogUnitsToPixels(StripSize(columns));
    SetPlacement({Placement().x, Placement().y, size.width, size.height});
}

void KvMenu32::OnInitDialog() {
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        buttons_[i].Attach(kButtons[i].control, *this);
        buttons_[i].SetHint(MenuText(kButtons[i].member, kButtons[i].hint), nullptr);
    }
    UpdateButtons();
}

void KvMenu32::UpdateButtons() {
    for (const Button& button : kButtons) {
        // The fold button has command 0 and is left alone, so it always works.
        if (button.command == 0 || !HasItem(button.control)) continue;
        // A Shift variant counts: the button works when either of its commands does.
        const bool enabled =
            menu_.IsCommandEnabled(button.command) ||
            (button.command == KvCmd::kProjectNew && menu_.IsCommandEnabled(KvCmd::kWizard)) ||
            (button.command == KvCmd::kViewTop && menu_.IsCommandEnabled(KvCmd::kViewBottom));
        Item(button.control).Enable(enabled);
    }
}

const std::string& KvMenu32::HintOf(int control) const {
    // Static, because the method returns a reference that must stay valid for an unknown control
    // too.
    static const std::string kNone;
    if (control == KvMenu32Close::kUnfold) return restore_.Hint();
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        if (kButtons[i].control == control) return buttons_[i].GetHintText();
    }
    return kNone;
}

int KvMenu32::CommandOf(int control) const {
    // Without a modifiers callback, Shift counts as not pressed.
    const bool shift = env_.modifiers && (env_.modifiers() & vq::ModShift);
    for (const Button& button : kButtons) {
        if (button.control != control) continue;
        // With this sheet setting a plain click starts the wizard and Shift gives the ordinary new
        // project. With other settings the button means the new project either way.
        if (button.command == KvCmd::kProjectNew && settings_.csvType == kWizardSheetVariant &&
            !shift) {
            return KvCmd::kWizard;
        }
        if (button.command == KvCmd::kViewTop && shift) return KvCmd::kViewBottom;
        return button.command;
    }
    return 0;
}

void KvMenu32::OnButton(int control) {
    // Handled before the lookup, because the fold button stands for no menu command.
    if (control == kFold) {
        Fold();
        return;
    }
    if (const int command = CommandOf(control)) menu_.OnMenuCommand(command);
}

void KvMenu32::Fold() {
    Show(false);
    restore_.Show(true);
    // The click was made in the strip, so the focus is handed back to the main window.
    if (env_.focusMainWindow) env_.focusMainWindow();
}

void KvMenu32::Unfold() {
    restore_.Show(false);
    Show(true);
    if (env_.focusMainWindow) env_.focusMainWindow();
}
