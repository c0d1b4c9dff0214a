/*
 * Turns what is set on the panel's controls into shown flags, display modes and work files, and
 * then has the view drawn again. Handlers read the controls into members, adjust the members and
 * write them back, so a change made only in a member is lost if a read follows before the write.
 * ApplyDisplay is the common end of most paths: it takes a reference process from the boxes or
 * from the tool page and picks the work and product shape by it. Control also runs the other way:
 * choosing a process on the tool page calls the panel's ApplyDisplay, which calls the page's
 * Apply. Process numbers count from 0 inside and from 1 in the texts.
 */
#include "shell/panels/KvOnOffDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "foundation/ScaleDpi.h"
#include "platform/AppContext.h"
#include "platform/DataExchange.h"
#include "platform/MessageService.h"
#include "shell/view/KvDisplayState.h"

namespace {

using vq::ControlKind;
using OOD = KvOnOffDlg;
using T = KvOnOffTool;

// Ten rows of ten make up kBoxes; the row labels' array and the catalog names in OnInitDialog have
// the same ten entries, so the numbers change together.
constexpr int kRows = 10;
// The legend goes with the boxes: ShowProcessControls hides both when the tool page takes their
// place.
constexpr int kLegendIds[] = {OOD::kLegendOn, OOD::kLegendOff, OOD::kLegendDisabled,
                              OOD::kLegendNoData};
constexpr const char* kRecreateText = "NC の表示データを再計算しますか";
// A stick-out or first angle that moved less than this is taken as unchanged.
constexpr double kValueTolerance = 0.001;
// The product shape is loaded again when the offset moved more than this.
constexpr double kOffsetTolerance = 0.000001;

vq::DialogTemplate PanelTemplate() {
    vq::DialogTemplate t{OOD::kTemplateId, "表示 On/Off", 260, 292, {}};
    auto& c = t.controls;
    c.push_back({OOD::kTabs, ControlKind::TabControl, "", {5, 5, 250, 14}});
    c.push_back({OOD::kNcGroup, ControlKind::GroupBox, "NC 表示", {5, 22, 250, 148}});
    for (int r = 0; r < kRows; ++r) {
        c.push_back({OOD::kFirstRowLabel + r, ControlKind::Static, "", {7, 32 + r * 12, 39, 10}});
        for (int col = 0; col < 10; ++col) {
            // The id carries the box's place, row by row: row 2, column 3 gives kFirstBox + 23,
            // and row 9, column 9 gives kFirstBox + 99, which is kLastBox. The click range and the
            // data exchange rely on these ids having no gaps.
            c.push_back({OOD::kFirstBox + r * 10 + col,
                         ControlKind::CheckBox,
                         "",
                         {48 + col * 20, 32 + r * 12, 10, 10}});
        }
    }
    c.push_back({OOD::kLegendOn, ControlKind::CheckBox, "表示", {10, 155, 40, 10}, vq::NoTabStop});
    c.push_back(
        {OOD::kLegendOff, ControlKind::CheckBox, "非表示", {55, 155, 45, 10}, vq::NoTabStop});
    c.push_back(
        {OOD::kLegendDisabled, ControlKind::CheckBox, "", {105, 155, 10, 10}, vq::Disabled});
    c.push_back({OOD::kLegendNoData, ControlKind::Static, "データ無し", {117, 155, 50, 10}});
    // The group starts here and its order counts: the exchange keeps the position of the chosen
    // button, and NcMode computes the program number from it.
    c.push_back(
        {OOD::kOriginalNc, ControlKind::RadioButton, "元 NC", {10, 178, 50, 10}, vq::Group});
    c.push_back({OOD::kOptimizedNc, ControlKind::RadioButton, "最適化 NC", {65, 178, 55, 10}});
    c.push_back({OOD::kBothNc, ControlKind::RadioButton, "両方", {122, 178, 36, 10}});
    c.push_back({OOD::kAllOn, ControlKind::PushButton, "全・表示", {160, 176, 44, 14}});
    c.push_back({OOD::kAllOff, ControlKind::PushButton, "全・非表示", {207, 176, 48, 14}});
    c.push_back({OOD::kRapid, ControlKind::CheckBox, "G00", {10, 195, 35, 10}});
    c.push_back({OOD::kCutting, ControlKind::CheckBox, "G01", {50, 195, 35, 10}});
    c.push_back({OOD::kErrors, ControlKind::CheckBox, "エラー", {90, 195, 40, 10}});
    c.push_back({OOD::kInfo, ControlKind::Edit, "", {135, 193, 120, 13}, vq::ReadOnly});
    c.push_back({OOD::kShowWork, ControlKind::CheckBox, "ワーク表示", {10, 212, 55, 10}});
    c.push_back({OOD::kLastWork, ControlKind::CheckBox, "最終ワーク", {70, 212, 55, 10}});
    c.push_back({OOD::kWithNc, ControlKind::CheckBox, "NC に連動", {130, 212, 55, 10}});
    // A second group, so that choosing before or after the cut leaves the program choice alone.
    // Position 0 is before and 1 is after, which lets afterCut_ serve as a yes/no value.
    c.push_back(
        {OOD::kBeforeCut, ControlKind::RadioButton, "加工前", {10, 226, 45, 10}, vq::Group});
    c.push_back({OOD::kAfterCut, ControlKind::RadioButton, "加工後", {60, 226, 45, 10}});
    c.push_back({OOD::kProduct, ControlKind::CheckBox, "製品形状", {110, 226, 50, 10}});
    c.push_back({OOD::kOffsetLabel, ControlKind::Static, "Z オフセット", {10, 242, 50, 10}});
    c.push_back({OOD::kOffset, ControlKind::Edit, "", {65, 240, 50, 12}});
    c.push_back({OOD::kRedrawNow, ControlKind::CheckBox, "すぐに再表示", {10, 256, 65, 10}});
    c.push_back({OOD::kOneProcess, ControlKind::CheckBox, "１工程表示", {80, 256, 60, 10}});
    c.push_back(
        {vq::IdOk, ControlKind::PushButton, "再表示", {10, 272, 50, 14}, vq::DefaultButton});
    c.push_back({OOD::kRecreate, ControlKind::PushButton, "再作成", {65, 272, 50, 14}});
    c.push_back({vq::IdCancel, ControlKind::PushButton, "閉じる", {205, 272, 50, 14}});
    return t;
}

const vq::DialogTemplate kOnOffDlgToolTemplate{
    T::kTemplateId,
    "",
    220,
    128,
    {
        {T::kProcessLabel, ControlKind::Static, "表示 NC", {0, 2, 40, 10}},
        {T::kProcessList, ControlKind::DropList, "", {45, 0, 170, 100}},
        {T::kApplyCalc, ControlKind::CheckBox, "計算ダイアログに反映", {0, 18, 100, 10}},
        {T::kChooseTool, ControlKind::PushButton, "工具変更", {0, 32, 50, 14}},
        {T::kToolName, ControlKind::Edit, "", {55, 33, 160, 12}, vq::ReadOnly},
        {T::kHolderChange, ControlKind::CheckBox, "ホルダ変更", {0, 52, 55, 10}},
        {T::kHolderList, ControlKind::DropList, "", {60, 50, 155, 100}},
        {T::kCalcTool, ControlKind::CheckBox, "計算用工具", {0, 68, 55, 10}},
        {T::kStickOutLabel, ControlKind::Static, "突出し長さ", {60, 68, 45, 10}},
        {T::kStickOut, ControlKind::Edit, "", {110, 66, 50, 12}},
        {T::kTilt, ControlKind::CheckBox, "傾斜・旋回角", {0, 84, 64, 10}},
        {T::kAngle1, ControlKind::Edit, "", {67, 82, 45, 12}},
        {T::kAngle2, ControlKind::Edit, "", {117, 82, 45, 12}},
        {T::kPositionLabel, ControlKind::Static, "表示位置 (X,Y,Z)", {0, 100, 70, 10}},
        {T::kPositionX, ControlKind::Edit, "", {0, 112, 50, 12}},
        {T::kPositionY, ControlKind::Edit, "", {55, 112, 50, 12}},
        {T::kPositionZ, ControlKind::Edit, "", {110, 112, 50, 12}},
    }};

}  // namespace

// ---- the tool page ----

KvOnOffTool::KvOnOffTool(KvOnOffDlg& panel, const KvOnOffEnv& env, vq::Window* parent)
    : KvDialogBase(kOnOffDlgToolTemplate, parent),
      panel_(panel),
      programs_(env.programs),
      view_(env.view),
      tools_(env.tools) {
    On(vq::Notify::SelChange, kProcessList, [this] { OnListChange(); });
    On(vq::Notify::SelChange, kHolderList, [this] { OnHolderChange(); });
    On(vq::Notify::Click, kChooseTool, [this] { tools_.ChooseTool(); });
    // The three values share one handler, which compares the old and new numbers to find out which
    // of them was edited.
    for (int id : {kStickOut, kAngle1, kAngle2}) {
        On(vq::Notify::KillFocus, id, [this] { OnLeaveValue(); });
    }
    // Enter and Escape inside the page must not close it: it is a part of the panel.
    On(vq::Notify::Click, vq::IdOk, [] {});
    On(vq::Notify::Click, vq::IdCancel, [] {});
}

// Carries the page's values both ways. process_ is not among them: it changes only through
// SelectProcess and FillProcessList, so reading the controls cannot move the page to another
// process.
void KvOnOffTool::DoDataExchange(vq::DataExchange& dx) {
    dx.Check(kApplyCalc, applyCalc_);
    dx.Text(kToolName, toolName_);
    dx.Check(kHolderChange, holderChange_);
    dx.Check(kCalcTool, calcTool_);
    dx.Text(kStickOut, stickOut_);
    dx.Check(kTilt, tilt_);
    dx.Text(kAngle1, angle1_);
    dx.Text(kAngle2, angle2_);
    dx.Text(kPositionX, position_[0]);
    dx.Text(kPositionY, position_[1]);
    dx.Text(kPositionZ, position_[2]);
    // The two lists are kept by hand: an empty holder name is no selection, never the first
    // holder, and the process list's positions are entries, not process numbers.
    if (dx.Saving()) {
        const vq::Control& holders = Item(kHolderList);
        const int sel = holders.Selection();
        holderName_ = sel >= 0 ? holders.ItemText(sel) : std::string();
    } else {
        vq::Control& holders = Item(kHolderList);
        holders.SetSelection(holderName_.empty() ? -1 : holders.FindExact(holderName_));
        Item(kProcessList).SetSelection(entry_);
    }
}

void KvOnOffTool::OnInitDialog() {
    RelabelFromCatalog({
        {kProcessLabel, "GRAPH-DLG", "NC-NAME"},
        {kApplyCalc, "ONOFF-DLG", "APPLY-CALC"},
        {kChooseTool, "CALC-DLG", "TOOL-SELECT"},
        {kTilt, "COMMON", "TOOL-ANGLE"},
        {kPositionLabel, "TOOLBASE-DLG", "TOOL-ORIGIN"},
        {kHolderChange, "CALCTOOL-DLG", "CHANGE-HOLDER"},
        {kStickOutLabel, "COMMON", "T-LENGTH"},
        {kCalcTool, "CALCTOOL-DLG", "TITLE"},
    });
    // The names go in before the base class's start-up, so that a remembered holder can be found
    // in the list when the page is written.
    FillHolderList();
    KvDialogBase::OnInitDialog();
}

// Sorting comes before unique, which drops only neighbouring duplicates: B, A, B becomes A, B.
// Before the window exists there is nothing to fill; OnInitDialog calls this again.
void KvOnOffTool::FillHolderList() {
    std::vector<std::string> names = tools_.HolderNames();
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (!IsCreated()) return;
    vq::Control& list = Item(kHolderList);
    list.ClearItems();
    for (std::string& name : names) list.AddItem(std::move(name));
    list.SetSelection(holderName_.empty() ? -1 : list.FindExact(holderName_));
}

void KvOnOffTool::FillProcessList() {
    // The process number is what is remembered, because entry positions shift when a program is
    // loaded or removed ahead of it.
    const int remembered = process_;
    entries_.Fill(programs_);
    entry_ = -1;
    if (IsCreated()) {
        vq::Control& list = Item(kProcessList);
        list.ClearItems();
        for (const std::string& text : entries_.Texts()) list.AddItem(text);
        list.SetSelection(-1);
    }
    // The process chosen before, wherever its entry moved; a process that lost its program
    // leaves nothing selected rather than some other process.
    if (remembered >= 0 && entries_.EntryOf(remembered) >= 0) {
        // This reloads the page from the program and also redraws, since SelectProcess ends in the
        // panel's ApplyDisplay.
        SelectProcess(remembered);
    } else {
        process_ = -1;
    }
}

void KvOnOffTool::SelectProcess(int process) {
    // process_ and entry_ stay as they were here, so writing the controls puts the list back on
    // the earlier entry.
    if (process < 0 || !programs_.IsLoaded(process)) {
        tilt_ = 0;
        calcTool_ = 0;
        holderChange_ = 0;
        if (IsCreated()) WriteControls();
        return;
    }
    process_ = process;
    entry_ = entries_.EntryOf(process);
    const KvOnOffToolChoices c = tools_.ToolChoices(process);
    toolName_ = c.toolName;
    tilt_ = c.tilt ? 1 : 0;
    // A value whose check is off is loaded as zero, or as an empty holder name, so nothing of the
    // process shown before stays in the field.
    angle1_ = c.tilt ? c.tiltAngle : 0.0;
    angle2_ = c.tilt ? c.turnAngle : 0.0;
    calcTool_ = c.calcTool ? 1 : 0;
    stickOut_ = c.calcTool ? c.stickOut : 0.0;
    holderChange_ = c.holderChange ? 1 : 0;
    holderName_ = c.holderChange ? c.holderName : std::string();
    // The write must come before ApplyDisplay: on the tool tab that leads to Apply, which reads
    // the controls, and the values of the former process would replace those just loaded.
    if (IsCreated()) WriteControls();
    panel_.ApplyDisplay();
}

// Numbers and the holder name are passed on even when their check is off; whoever takes the
// choices has to look at the flags.
KvOnOffToolChoices KvOnOffTool::Choices() const {
    KvOnOffToolChoices c;
    c.toolName = toolName_;
    c.tilt = tilt_ != 0;
    c.tiltAngle = angle1_;
    c.turnAngle = angle2_;
    c.calcTool = calcTool_ != 0;
    c.stickOut = stickOut_;
    c.holderChange = holderChange_ != 0;
    c.holderName = holderName_;
    return c;
}

int KvOnOffTool::Apply(bool showTool) {
    const int process = process_;
    const bool loaded = process >= 0 && programs_.IsLoaded(process);
    if (loaded) {
        // In one-process mode the selected process replaces the ones on show; otherwise it is
        // added to them.
        if (panel_.OneProcessMode()) {
            KvShowOnlyProcess(programs_, process);
        } else {
            programs_.SetShown(process, true);
        }
    }
    // The read comes before Choices() is used below, so the preview and the program get what is in
    // the fields now, not what was last stored.
    if (IsCreated()) ReadControls();
    if (showTool) {
        if (KvDisplayState* display = view_.Display()) {
            display->SetToolMode(KvDisplayState::kToolPreview, true);
        }
        KvOnOffToolPreview preview;
        preview.choices = Choices();
        preview.headName = loaded ? tools_.HeadName(process) : std::string();
        preview.position = position_;
        tools_.ShowTool(preview);
    }
    // The choices go into the process the entry stands for, whatever its list position.
    if (applyCalc_ && loaded)
        entries_.WriteChoices(programs_, entries_.EntryOf(process), Choices());
    // Returned even when the process holds no program, and -1 when none is selected; ApplyDisplay
    // takes it as its reference process.
    return process;
}

void KvOnOffTool::SetDisplayPosition(double x, double y, double z) {
    position_ = {x, y, z};
    if (IsCreated()) WriteControls();
}

void KvOnOffTool::SetToolName(const std::string& name) {
    // Writing puts back the whole page, so the fields are read first; otherwise an edit not yet
    // read would be lost when the tool name arrives.
    if (IsCreated()) ReadControls();
    toolName_ = name;
    if (IsCreated()) WriteControls();
}

void KvOnOffTool::OnListChange() {
    ReadControls();
    // The list position is turned into a process number first: the second entry may well stand for
    // process 5.
    SelectProcess(entries_.ProcessOf(Item(kProcessList).Selection()));
}

void KvOnOffTool::OnHolderChange() {
    ReadControls();
    // Picking a holder implies wanting it, so the check is set for the user; the read above has
    // already taken the picked name.
    holderChange_ = 1;
    WriteControls();
}

void KvOnOffTool::OnLeaveValue() {
    // The members still hold the values from before the edit. A stick-out going from 50 to 50.0005
    // leaves the check alone, while 50.01 sets it. Checks are only ever set here, so restoring the
    // old number does not clear one.
    const double stickOut = stickOut_;
    const double angle1 = angle1_;
    const double angle2 = angle2_;
    ReadControls();
    if (std::fabs(stickOut_ - stickOut) > kValueTolerance) calcTool_ = 1;
    // Any change of the turn angle counts: small turns matter for a tilted head.
    if (std::fabs(angle1_ - angle1) > kValueTolerance || angle2_ != angle2) tilt_ = 1;
    WriteControls();
}

// ---- the panel ----

KvOnOffDlg::KvOnOffDlg(KvParam& settings, const KvOnOffEnv& env, vq::Window* parent)
    : KvDialogBase(PanelTemplate(), parent),
      settings_(settings),
      programs_(env.programs),
      view_(env.view),
      work_(env.work),
      tool_(*this, env),
      processTabs_(std::max(1, settings.maxProc / 100)) {
    On(vq::Notify::TabChange, kTabs, [this] { OnTabChange(); });
    // The id is reduced to a box index from 0 to 99; the page is added later, when the process is
    // worked out.
    OnRange(vq::Notify::Click, kFirstBox, kLastBox,
            [this](const vq::Notification& n) { OnBoxClick(n.id - kFirstBox); });
    On(vq::Notify::Click, kAllOn, [this] { OnAll(true); });
    On(vq::Notify::Click, kAllOff, [this] { OnAll(false); });
    On(vq::Notify::Click, kWithNc, [this] { OnWithNc(); });
    On(vq::Notify::Click, kOneProcess, [this] { OnOneProcess(); });
    On(vq::Notify::Click, kRapid, [this] { OnMoves(true); });
    On(vq::Notify::Click, kCutting, [this] { OnMoves(false); });
    On(vq::Notify::Click, kErrors, [this] { OnErrors(); });
    for (int id : {kOriginalNc, kOptimizedNc, kBothNc}) {
        On(vq::Notify::Click, id, [this] { OnProgramChoice(); });
    }
    for (int id : {kShowWork, kLastWork}) {
        On(vq::Notify::Click, id, [this] {
            // Enabling is decided from the members, so the clicked state has to be read first.
            ReadControls();
            UpdateEnabling();
        });
    }
    // The legend explains the boxes; clicking it changes nothing.
    for (int id : {kLegendOn, kLegendOff}) On(vq::Notify::Click, id, [this] { WriteControls(); });
    // The default button redraws, so pressing Enter after typing an offset applies it.
    On(vq::Notify::Click, vq::IdOk, [this] { ApplyDisplay(); });
    On(vq::Notify::Click, kRecreate, [this] { OnRecreate(); });
    On(vq::Notify::Click, vq::IdCancel, [this] { OnClose(); });
}

void KvOnOffDlg::DoDataExchange(vq::DataExchange& dx) {
    for (int i = 0; i < kBoxes; ++i) dx.Check(kFirstBox + i, boxes_[static_cast<std::size_t>(i)]);
    for (int r = 0; r < kRows; ++r) dx.Text(kFirstRowLabel + r, rowLabels_[r]);
    // Stores 0, 1 or 2 for the original program, the optimized one or both.
    dx.Radio(kOriginalNc, programChoice_);
    dx.Check(kRapid, rapid_);
    dx.Check(kCutting, cutting_);
    dx.Check(kErrors, errors_);
    dx.Text(kInfo, info_);
    dx.Check(kShowWork, showWork_);
    dx.Check(kLastWork, lastWork_);
    dx.Check(kWithNc, withNc_);
    dx.Radio(kBeforeCut, afterCut_);
    dx.Check(kProduct, product_);
    dx.Text(kOffset, zOffset_);
    dx.Check(kRedrawNow, redrawNow_);
    dx.Check(kOneProcess, oneProcess_);
    // The legend shows the two states of a box whatever was clicked on it.
    if (!dx.Saving()) {
        Item(kLegendOn).SetCheck(1);
        Item(kLegendOff).SetCheck(0);
    }
}

void KvOnOffDlg::OnInitDialog() {
    static constexpr const char* kRowMembers[kRows] = {
        "NO1-10",  "NO11-20", "NO21-30", "NO31-40", "NO41-50",
        "NO51-60", "NO61-70", "NO71-80", "NO81-90", "NO91-100",
    };
    for (int r = 0; r < kRows; ++r)
        RelabelFromCatalog({{kFirstRowLabel + r, "ONOFF-DLG", kRowMembers[r]}});
    RelabelFromCatalog({
        {kOriginalNc, "ONOFF-DLG", "ORIG-NC"},   {kOptimizedNc, "ONOFF-DLG", "OPT-NC"},
        {kBothNc, "ONOFF-DLG", "BOTH"},          {kAllOn, "ONOFF-DLG", "ALL-ON"},
        {kAllOff, "ONOFF-DLG", "ALL-OFF"},       {kShowWork, "ONOFF-DLG", "VIEW-WORK"},
        {kLastWork, "ONOFF-DLG", "LAST-WORK"},   {kWithNc, "ONOFF-DLG", "WITH-NC"},
        {kBeforeCut, "ONOFF-DLG", "BEFORE-CUT"}, {kAfterCut, "ONOFF-DLG", "AFTER-CUT"},
        {kRedrawNow, "ONOFF-DLG", "REDRAW-NOW"}, {kOneProcess, "ONOFF-DLG", "VIRE-1PROC"},
        {vq::IdOk, "ONOFF-DLG", "REDRAW"},       {kRecreate, "ONOFF-DLG", "RECREATE"},
        {vq::IdCancel, "ONOFF-DLG", "CANCEL"},   {kNcGroup, "ONOFF-DLG", "VIEW-NC"},
        {kLegendOn, "ONOFF-DLG", "ON"},          {kLegendOff, "ONOFF-DLG", "OFF"},
        {kLegendNoData, "ONOFF-DLG", "NO-DATA"}, {kOffsetLabel, "ONOFF-DLG", "OFFSET-Z"},
        {kProduct, "COMMON", "CAD-WORK"},
    });
    vq::Control& tabs = Item(kTabs);
    tabs.ClearItems();
    // The tabs are numbered from 1: with three process tabs the texts are 1-100, 101-200 and
    // 201-300.
    for (int t = 0; t < processTabs_; ++t) {
        char text[32];
        std::snprintf(text, sizeof text, "%d-%d", t * 100 + 1, t * 100 + 100);
        tabs.AddItem(text);
    }
    // Must be added last: its index then equals processTabs_, which is how ToolTabShown recognizes
    // it.
    tabs.AddItem(MsgText(MsgOf("ONOFF-DLG", "DRAW-TOOL"), "工具表示"));

    // A page left from an earlier start is removed first. The new one becomes a child of the
    // panel, lies over the area of the boxes and stays hidden until its tab is chosen.
    if (tool_.IsCreated()) tool_.Destroy();
    tool_.Create();
    tool_.SetParent(this);
    tool_.MoveTo(ScaleDpi(24), ScaleDpi(54));
    tool_.Show(false);
    for (int i = 0; i < kBoxes; ++i)
        hints_[static_cast<std::size_t>(i)].Attach(kFirstBox + i, *this);

    currentTab_ = 0;
    page_ = 0;
    tabs.SetSelection(0);
    // Set before RefreshPage, which writes the members to the controls; OnClose stores the value
    // back in the settings.
    zOffset_ = settings_.cadOffset;
    ShowProcessControls(true);
    RefreshPage();
}

int KvOnOffDlg::NcMode() const {
    // The program number 1 to 3 fills the two low bits, rapid moves add 4 and cutting moves add 8.
    // The optimized program with both kinds of move gives 2 + 4 + 8 = 14; both programs with
    // cutting moves only give 3 + 8 = 11. This holds only while the two checks are 0 or 1.
    return (programChoice_ + 1) + 4 * rapid_ + 8 * cutting_;
}

void KvOnOffDlg::UpdateEnabling() {
    if (!IsCreated()) return;
    // The state before or after a cut is a choice only when the work is shown and is not fixed to
    // the last one. Disabled controls keep their values, and ApplyDisplay goes on using them.
    const bool workStates = showWork_ && !lastWork_;
    for (int id : {kWithNc, kBeforeCut, kAfterCut}) Item(id).Enable(workStates);
    Item(kLastWork).Enable(showWork_ != 0);
}

void KvOnOffDlg::ShowProcessControls(bool show) {
    // The frame around the boxes is not hidden, so it stays as the border of the tool page.
    for (int i = 0; i < kBoxes; ++i) Item(kFirstBox + i).Show(show);
    for (int r = 0; r < kRows; ++r) Item(kFirstRowLabel + r).Show(show);
    for (int id : kLegendIds) Item(id).Show(show);
}

void KvOnOffDlg::RefreshPage() {
    // On the tool tab the boxes are hidden and the page keeps its own values.
    if (ToolTabShown()) return;
    for (int i = 0; i < kBoxes; ++i) {
        // Box 5 on the second page (page_ 1) is process 105, shown to the user as 106. The count
        // is tested before IsLoaded, since a page may reach past the last process.
        const int process = page_ * 100 + i;
        const bool loaded = process < programs_.ProcessCount() && programs_.IsLoaded(process);
        const auto k = static_cast<std::size_t>(i);
        boxes_[k] = loaded && programs_.IsShown(process) ? 1 : 0;
        if (IsCreated()) {
            Item(kFirstBox + i).Enable(loaded);
            hints_[k].SetHint(loaded ? programs_.FileName(process) : std::string(), this);
        }
    }
    // The display state wins over the members here, so a choice not yet handed to it is replaced.
    // Callers that want to keep one set the mode first, as OnAll does.
    if (const KvDisplayState* display = view_.Display()) {
        showWork_ = (display->flags & KvDisplayState::kWork) ? 1 : 0;
        product_ = (display->flags & KvDisplayState::kProduct) ? 1 : 0;
        // Program numbers 1 to 3 become button positions 0 to 2; a number outside that range falls
        // to the nearest button.
        programChoice_ = std::clamp(display->Programs() - 1, 0, 2);
        rapid_ = (display->MoveFilter() & KvDisplayState::kRapidOnly) ? 1 : 0;
        cutting_ = (display->MoveFilter() & KvDisplayState::kCuttingOnly) ? 1 : 0;
        errors_ = display->errors;
    }
    info_.clear();
    for (int r = 0; r < kRows; ++r) {
        // Row 2 of the second page starts at 100 + 20 + 1, giving "No.121-130".
        const int first = page_ * 100 + r * 10 + 1;
        char text[32];
        std::snprintf(text, sizeof text, "No.%d-%d", first, first + 9);
        rowLabels_[static_cast<std::size_t>(r)] = text;
    }
    if (IsCreated()) {
        WriteControls();
        UpdateEnabling();
    }
}

void KvOnOffDlg::ApplyDisplay() {
    // Kept before the read overwrites zOffset_; the difference decides further down whether the
    // product shape is loaded again.
    const double offsetBefore = zOffset_;
    if (IsCreated()) ReadControls();
    KvDisplayState* display = view_.Display();
    if (display) display->SetNcMode(NcMode());

    // The process whose work and product shape are shown; -1 while none is found.
    int reference = -1;
    if (ToolTabShown()) {
        reference = tool_.Apply(true);
        if (lastWork_) {
            const KvOnOffToolEntries& entries = tool_.Entries();
            reference = entries.ProcessOf(entries.Count() - 1);
        }
    } else {
        int lastLoaded = -1;
        for (int i = 0; i < kBoxes; ++i) {
            const int process = page_ * 100 + i;
            // Disabled boxes are skipped, so only loaded processes of this page are written; flags
            // on other pages stay as they are.
            if (process >= programs_.ProcessCount() || !programs_.IsLoaded(process)) continue;
            const bool shown = boxes_[static_cast<std::size_t>(i)] != 0;
            programs_.SetShown(process, shown);
            // The last shown box wins: with boxes 3 and 7 set on the first page the reference is
            // 7. With the last work chosen, the last loaded process is taken instead, shown or
            // not.
            if (shown) reference = process;
            lastLoaded = process;
        }
        if (lastWork_) reference = lastLoaded;
    }

    const std::string workFile = work_.ProjectWorkFile();
    // A state file belongs to a single process, so it is opened only in one-process mode with the
    // work following the program. The comparison below avoids opening the file already on show.
    if (showWork_ && oneProcess_ && withNc_ && reference >= 0 && !workFile.empty()) {
        const std::string state = KvWorkStateFile(workFile, reference, afterCut_ != 0);
        if (state != work_.ShownWorkFile()) work_.OpenWork(state);
    }
    if (product_ && settings_.cadWork) {
        work_.LoadProductShape(reference, std::fabs(zOffset_ - offsetBefore) > kOffsetTolerance,
                               zOffset_);
    }
    if (display) {
        display->SetToolMode(KvDisplayState::kWork, showWork_ != 0);
        display->SetToolMode(KvDisplayState::kProduct, product_ != 0);
    }
    // Drawing comes last, once flags, work, product shape and modes are all set, so one pass shows
    // them together.
    view_.Redisplay();
}

void KvOnOffDlg::OnTabChange() {
    const int chosen = Item(kTabs).Selection();
    if (chosen < 0 || chosen == currentTab_) return;
    // If the fields cannot be read, the tab goes back to the one still on show, keeping tab and
    // page in step.
    if (!UpdateData(true)) {
        Item(kTabs).SetSelection(currentTab_);
        return;
    }
    // Taken before currentTab_ changes, because ToolTabShown answers from that member.
    const bool wasTool = ToolTabShown();
    currentTab_ = chosen;
    if (!ToolTabShown()) {
        page_ = chosen;
        if (wasTool) {
            tool_.Show(false);
            ShowProcessControls(true);
            if (KvDisplayState* display = view_.Display()) {
                display->SetToolMode(KvDisplayState::kToolPreview, false);
            }
        }
        // The new page's boxes come from the programs, so ticks on the old page that were not yet
        // applied are dropped.
        RefreshPage();
        return;
    }
    ShowProcessControls(false);
    tool_.Show(true);
    view_.FollowPicks();
    // Starts the page on the first shown process. currentTab_ is already the tool tab, so the
    // selection runs through ApplyDisplay and shows its tool. The loop must stop there, as
    // selecting can change the shown flags it is testing; with none shown, nothing is selected.
    for (int p = 0; p < programs_.ProcessCount(); ++p) {
        if (programs_.IsLoaded(p) && programs_.IsShown(p)) {
            tool_.SelectProcess(p);
            break;
        }
    }
}

void KvOnOffDlg::OnBoxClick(int box) {
    if (ToolTabShown()) return;
    ReadControls();
    const int process = page_ * 100 + box;
    if (process < programs_.ProcessCount() && programs_.IsLoaded(process)) {
        info_ = "[" + std::to_string(process + 1) + "] " + programs_.FileName(process);
    }
    // With all three modes off, a click changes only the box and the info line; the programs learn
    // of it at the next redraw.
    if (!redrawNow_ && !oneProcess_ && !withNc_) {
        WriteControls();
        return;
    }
    // Only setting a box makes it the single one; clearing it leaves the others alone. The
    // programs are told directly, because ApplyDisplay writes just the hundred flags of this page.
    if ((oneProcess_ || withNc_) && boxes_[static_cast<std::size_t>(box)]) {
        for (int i = 0; i < kBoxes; ++i) boxes_[static_cast<std::size_t>(i)] = i == box ? 1 : 0;
        KvShowOnlyProcess(programs_, process);
    }
    // Must come before ApplyDisplay, which reads the boxes back from the controls and would
    // otherwise bring back the ones just cleared.
    WriteControls();
    if (redrawNow_) ApplyDisplay();
}

void KvOnOffDlg::OnAll(bool shown) {
    ReadControls();
    // Covers the loaded programs of all pages, not just the boxes on show.
    for (int p = 0; p < programs_.ProcessCount(); ++p) {
        if (programs_.IsLoaded(p)) programs_.SetOriginalShown(p, shown);
    }
    // Hands over the choices just read before RefreshPage takes them from the display state again.
    // RefreshPage in turn must come before ApplyDisplay, or the old boxes would be written back
    // over the new flags.
    if (KvDisplayState* display = view_.Display()) display->SetNcMode(NcMode());
    RefreshPage();
    ApplyDisplay();
}

void KvOnOffDlg::OnRecreate() {
    // Any answer but yes leaves the display data as it is.
    if (vq::ShowMessage(kRecreateText, vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) return;
    view_.RecalcDisplayData();
}

void KvOnOffDlg::OnClose() {
    ReadControls();
    info_.clear();
    // The offset reaches the settings only on closing; until then it lives in the panel.
    settings_.cadOffset = zOffset_;
    WriteControls();
    view_.ClosePanel();
}

void KvOnOffDlg::OnWithNc() {
    ReadControls();
    // Keeps the rule that following the program implies one-process mode. OnOneProcess keeps it
    // from the other side by clearing withNc_, and ApplyDisplay needs both to open a state file.
    if (withNc_) oneProcess_ = 1;
    WriteControls();
}

void KvOnOffDlg::OnOneProcess() {
    ReadControls();
    if (!oneProcess_) withNc_ = 0;
    WriteControls();
}

// Keeps at least one move bit in NcMode. Nothing is drawn here; the choice takes effect the next
// time the mode is handed to the display.
void KvOnOffDlg::OnMoves(bool rapidClicked) {
    ReadControls();
    // Some moves are always drawn: clearing the last one sets the other again.
    if (!rapid_ && !cutting_) (rapidClicked ? cutting_ : rapid_) = 1;
    WriteControls();
}

void KvOnOffDlg::OnErrors() {
    ReadControls();
    if (KvDisplayState* display = view_.Display()) {
        display->errors = errors_;
        // The -1 cannot be mistaken for a value from NcMode, whose smallest result is 1.
        display->SetNcMode(-1);
    }
}

void KvOnOffDlg::OnProgramChoice() {
    ReadControls();
    if (KvDisplayState* display = view_.Display()) display->SetNcMode(NcMode());
    // Redraws at once whatever the redraw check says, and without ApplyDisplay, so boxes still
    // waiting are not written to the programs.
    view_.Redisplay();
}

int KvOnOffDlg::ActivatePanel() {
    // Programs may have been loaded or removed while another panel was active, so the list is
    // rebuilt before the tool page is applied.
    tool_.FillProcessList();
    if (ToolTabShown()) {
        view_.FollowPicks();
        tool_.Apply(true);
    }
    return 1;
}

int KvOnOffDlg::CanLeavePanel() {
    // Keeps the page's choices without showing the tool again, as the preview is switched off
    // right after. Leaving is never refused: the result is 1 in every case.
    if (ToolTabShown()) tool_.Apply(false);
    if (KvDisplayState* display = view_.Display()) {
        display->SetToolMode(KvDisplayState::kToolPreview, false);
    }
    view_.Redisplay();
    return 1;
}
