/*
 * Runs the window that lists the tools of a library and edits one of them at a time. The fields
 * exchange their values with edited_, a working copy: handlers call ReadControls before they use
 * it and WriteControls after they change it, and the library gets the result in a separate step.
 * selected_ is an index into the library, not a row of the list, so after a change to the library
 * the list is refilled and the row is looked up again. editing_ and readOnly_ decide which fields
 * and buttons can be used. BuildPreview turns the working copy into a solid for the 3-D view.
 */
#include "tooling/KvToolSetDlg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <span>

#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "foundation/ScaleDpi.h"
#include "geometry/KvToolAssembly.h"
#include "platform/AppContext.h"
#include "platform/DataExchange.h"
#include "tooling/KvCutterShape.h"
#include "tooling/KvHolderLibrary.h"
#include "tooling/KvToolNoDlg.h"
#include "tooling/KvToolPictures.h"
#include "tooling/KvToolSetMultiDlg.h"
#include "tooling/KvToolShellServices.h"

namespace {

using vq::ControlKind;
using D = KvToolSetDlg;

// The index is the type number: the template gives button kTypeFirst + k the name at k, and the
// data exchange ties that button group to the tool's type. The order must therefore follow the
// type codes.
constexpr std::array<const char*, 9> kTypeNames{"フラット", "ボール",       "ラジアス",
                                                "ドリル",   "チャンファー", "テーパー",
                                                "丸チップ", "角チップ",     "レンズ・バレル"};
// The fields that editing switches on, in their tab order.
constexpr std::array<int, 33> kEditable{D::kName,
                                        1530,
                                        1531,
                                        1532,
                                        1533,
                                        1534,
                                        1535,
                                        1536,
                                        1537,
                                        1538,
                                        D::kDiameter,
                                        D::kRadius,
                                        D::kAngle,
                                        D::kLength,
                                        D::kEdge,
                                        D::kCalcData,
                                        D::kTaperShank,
                                        D::kShankDiam,
                                        D::kTpNoseLen,
                                        D::kNeckLen,
                                        D::kShankAngle,
                                        D::kUpDiam,
                                        D::kLowDiam,
                                        D::kRealLen,
                                        D::kFlutes,
                                        D::kAutoCv,
                                        D::kCutVolume,
                                        D::kHolder,
                                        D::kCenterDepth,
                                        D::kChipWidth,
                                        D::kBarrelZ,
                                        D::kBarrelR,
                                        D::kLensR};

// One button of the mark and view row. The picture number is used twice, in the template and when
// OnInitDialog registers the picture, so both must come from the same row.
struct HintButton {
    int id;
    int image;
    const char* hint;
    MsgId entry;
};
constexpr std::array<HintButton, 8> kHintButtons{{
    {D::kMarkOnMode, 202, "マーク On モード", MsgOf("TOOL-DLG", "HINT-MARC-ON")},
    {D::kMarkOffMode, 203, "マーク Off モード", MsgOf("TOOL-DLG", "HINT-MARC-OFF")},
    {D::kAllMarksOn, 204, "全部 On", MsgOf("TOOL-DLG", "HINT-ALL-ON")},
    {D::kAllMarksOff, 205, "全部 Off", MsgOf("TOOL-DLG", "HINT-ALL-OFF")},
    {D::kMarkModeEnd, 206, "On/Offモード終了", MsgOf("TOOL-DLG", "HINT-ONOFF-END")},
    {D::kShowMarked, 207, "On のみ表示", MsgOf("TOOL-DLG", "HINT-VIEW-ON")},
    {D::kShowUnmarked, 208, "Off のみ表示", MsgOf("TOOL-DLG", "HINT-VIEW-OFF")},
    {D::kShowAll, 209, "全部表示", MsgOf("TOOL-DLG", "HINT-VIEW-ALL")},
}};

// A size field and its label (with the label's id where the catalogue relabels it), one row of
// a column of fields.
struct SizeField {
    const char* label;
    int field;
    int labelId;
};

// The three columns of fields under the list: label, then field, a row every 14 units.
constexpr int kFieldTop = 142;
constexpr int kRowPitch = 14;
// A column is 70 + 2 + 48 = 120 units wide, so the columns at 4, 142 and 284 stay clear of each
// other and the last one ends at 404, inside the window's 420.
constexpr int kLabelWidth = 70;
constexpr int kFieldWidth = 48;

constexpr SizeField kCutterSizes[] = {
    {"工具直径 (mm)", D::kDiameter, 2158},
    {"刃先Ｒ (mm)", D::kRadius, 2159},
    {"先端角 (°)", D::kAngle, D::kAngleLabel},
    {"工具長 (mm)", D::kLength, 2160},
    {"刃長 (mm)", D::kEdge, 2161},
    {"突き出し長 (mm)", D::kRealLen, 2162},
    {"刃数", D::kFlutes, 2163},
};
constexpr SizeField kShankSizes[] = {
    {"シャンク径 (mm)", D::kShankDiam, 2165},     {"下径 (mm)", D::kLowDiam, vq::kStaticId},
    {"テーパ上径 (mm)", D::kUpDiam, 2166},        {"TP首下長さ(mm)", D::kTpNoseLen, vq::kStaticId},
    {"首下長さ (mm)", D::kNeckLen, 2167},         {"テーパ角 (°)", D::kShankAngle, 2164},
    {"センター深さ (mm)", D::kCenterDepth, 2057}, {"チップ幅 (mm)", D::kChipWidth, 2058},
};
constexpr SizeField kBarrelSizes[] = {
    {"バレルZ", D::kBarrelZ, vq::kStaticId},
    {"バレルR", D::kBarrelR, vq::kStaticId},
    {"レンズR", D::kLensR, vq::kStaticId},
};

// The label sits two units lower than its field so that the texts line up. The number of rows is
// bounded by what stands below: the seven cutter rows from 142 end at 142 + 6 * 14 + 12 = 238,
// just above the cut amount button at 240.
void AddSizeColumn(vq::DialogTemplate& t, std::span<const SizeField> sizes, int x, int top) {
    int y = top;
    for (const SizeField& size : sizes) {
        t.controls.push_back(
            {size.labelId, ControlKind::Static, size.label, {x, y + 2, kLabelWidth, 8}});
        t.controls.push_back(
            {size.field, ControlKind::Edit, "", {x + kLabelWidth + 2, y, kFieldWidth, 12}});
        y += kRowPitch;
    }
}

vq::ControlTemplate Button(int id, const char* text, vq::Rect rect, unsigned style = 0) {
    return {id, ControlKind::PushButton, text, rect, style};
}

// Type buttons in two columns; the long last one has a row of its own.
constexpr vq::Rect kTypeRects[9] = {
    {8, 196, 62, 10},  {72, 196, 62, 10}, {8, 207, 62, 10},  {72, 207, 62, 10}, {8, 218, 62, 10},
    {72, 218, 62, 10}, {8, 229, 62, 10},  {72, 229, 62, 10}, {8, 240, 80, 10},
};

vq::DialogTemplate ToolSetDlgMakeTemplate() {
    vq::DialogTemplate t{D::kTemplateId, "工具", 420, 325, {}};
    auto& c = t.controls;
    c.push_back({D::kList,
                 ControlKind::ReportList,
                 "",
                 {4, 4, 412, 116},
                 vq::MultiSelect | vq::FullRowSelect});
    // The mark buttons in a row under the list, in the order of their pictures.
    int x = 4;
    for (const HintButton& b : kHintButtons) {
        c.push_back({b.id, ControlKind::PushButton, "", {x, 124, 22, 14}, 0, b.image});
        x += 24;
    }

    c.push_back({vq::kStaticId, ControlKind::Static, "No", {4, kFieldTop + 2, 24, 8}});
    c.push_back({D::kNumber, ControlKind::Edit, "", {30, kFieldTop, 30, 12}, vq::ReadOnly});
    c.push_back({vq::kStaticId, ControlKind::Static, "工具名", {4, 158, 26, 8}});
    c.push_back({D::kName, ControlKind::Edit, "", {32, 156, 104, 12}});
    c.push_back({vq::kStaticId, ControlKind::Static, "チャック・ホルダ", {4, 172, 66, 8}});
    c.push_back({D::kHolder, ControlKind::ComboBox, "", {72, 170, 64, 80}});
    c.push_back({vq::kStaticId, ControlKind::GroupBox, "", {4, 186, 132, 66}});
    for (int k = 0; k < 9; ++k) {
        // Only the first button carries the group style, which makes the nine buttons one choice.
        c.push_back({D::kTypeFirst + k, ControlKind::RadioButton, kTypeNames[k], kTypeRects[k],
                     k == 0 ? unsigned{vq::Group} : 0u});
    }
    AddSizeColumn(t, kBarrelSizes, 4, 256);

    AddSizeColumn(t, kCutterSizes, 142, kFieldTop);
    c.push_back(Button(D::kFeedPerTooth, "１刃切削量", {142, 240, 68, 14}));
    c.push_back({D::kCutVolume, ControlKind::Edit, "", {212, 241, 48, 12}});
    c.push_back({D::kAutoCv, ControlKind::CheckBox, "自動", {142, 257, 40, 10}});
    c.push_back({D::kCalcData, ControlKind::CheckBox, "有効", {186, 257, 40, 10}});
    c.push_back(Button(D::kCalcParams, "計算パラメータ", {142, 271, 68, 14}));

    c.push_back(
        {D::kTaperShank, ControlKind::CheckBox, "テーパシャンク", {284, kFieldTop + 1, 80, 10}});
    AddSizeColumn(t, kShankSizes, 284, 156);

    c.push_back(Button(D::kRenumber, "No 付け替え", {4, 306, 56, 14}));
    c.push_back(Button(D::kEdit, "編集", {310, 306, 50, 14}));
    c.push_back(Button(D::kDelete, "削除", {364, 306, 50, 14}));
    // The two edit buttons lie exactly on top of 編集 and 削除 and start hidden; ShowButtons shows one
    // pair or the other, never both.
    c.push_back(Button(D::kAddUpdate, "追加・更新", {310, 306, 50, 14}, vq::Hidden));
    c.push_back(Button(D::kCancelEdit, "キャンセル", {364, 306, 50, 14}, vq::Hidden));
    return t;
}

// Face ids of the tool preview: the cutter's, and of the shank rings 4 where the cutter narrows
// into the shank, else 2.
constexpr std::uint32_t kCutterFace = 4;
constexpr std::uint32_t kShankFace = 2;
constexpr std::uint32_t kStepFace = 4;
// Diameters closer than this make no step between cutter and shank.
constexpr double kStepEpsilon = 0.001;

// Stacks the shank's rows on the preview's cutter as rings, lowered as the run lowers them when
// the program gives the radius centre. The first row rings only a step between the cutter's top
// and the shank.
void StackShank(KvPolyTool& cutter, const KvToolRecord& tool, std::span<const KvHolderSection> rows,
                double lowered, double tolerance) {
    // The top diameter, not the nominal one, meets the shank: a taper cutter is wider there.
    const double top = tool.GetTopDiameter();
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const double size = rows[k].sizeA;
        std::uint32_t face = kShankFace;
        if (k == 0) {
            // With a cutter top of 10, a first row of 10.0005 adds no ring, since a step that thin
            // would only make sliver faces. A shank of 8 is ringed with the step's face id, a
            // shank of 12 with the shank's.
            if (std::fabs(size - top) <= kStepEpsilon) continue;
            if (top > size) face = kStepFace;
        }
        cutter.AddCircleSection(size / 2, rows[k].z - lowered, tolerance, face);
    }
}

}  // namespace

const std::array<const char*, 9>& KvToolSetDlg::TypeNames() {
    return kTypeNames;
}

KvToolSetDlg::KvToolSetDlg(KvParam& settings, const KvToolWindowEnv& env,
                           const KvHolderLibrary* holders, bool readOnly, vq::Window* parent)
    : KvToolSetDlg(settings, env, nullptr, holders, readOnly, parent) {}

KvToolSetDlg::KvToolSetDlg(KvParam& settings, const KvToolWindowEnv& env, KvToolLibrary& library,
                           const KvHolderLibrary* holders, bool readOnly, vq::Window* parent)
    : KvToolSetDlg(settings, env, &library, holders, readOnly, parent) {}

KvToolSetDlg::~KvToolSetDlg() = default;

// Both public constructors end here. Without a caller's library, library_ stands for the dialog's
// own one, so the handlers need not tell the two cases apart. The list starts with the view filter
// stored in the settings.
KvToolSetDlg::KvToolSetDlg(KvParam& settings, const KvToolWindowEnv& env, KvToolLibrary* library,
                           const KvHolderLibrary* holders, bool readOnly, vq::Window* parent)
    : KvDialogBase(ToolSetDlgMakeTemplate(), parent),
      settings_(settings),
      env_(env),
      holders_(holders),
      readOnly_(readOnly),
      library_(library ? *library : ownLibrary_),
      filter_(settings.toolViewMode),
      cutVolume_(this) {
    On(vq::Notify::KillFocus, kDiameter, [this] { OnKillFocusSize(); });
    On(vq::Notify::KillFocus, kRadius, [this] { OnKillFocusSize(); });
    On(vq::Notify::SelChange, kList, [this] { OnItemChanged(); });
    On(vq::Notify::ColumnClick, kList,
       [this](const vq::Notification& n) { OnColumnClick(n.detail); });
    On(vq::Notify::Click, kDelete, [this] { OnDelete(); });
    On(vq::Notify::Click, kAddUpdate, [this] { OnAddUpdate(); });
    On(vq::Notify::Click, kFeedPerTooth, [this] { OnFeedPerTooth(); });
    On(vq::Notify::SelChange, kHolder, [this] { OnHolderChange(); });
    // ReadControls must come first, because EnableByType decides from edited_ and not from the
    // check box; the other way round the neck fields would follow the shank type before the click.
    // The type buttons below need the same order.
    On(vq::Notify::Click, kTaperShank, [this] {
        ReadControls();
        EnableByType();
    });
    OnRange(vq::Notify::Click, kTypeFirst, kTypeLast, [this](const vq::Notification&) {
        ReadControls();
        EnableByType();
    });
    // Nothing but the cut amount field depends on this box, so the other fields are left as they
    // are.
    On(vq::Notify::Click, kAutoCv, [this] {
        ReadControls();
        Item(kCutVolume).Enable(editing_ && edited_.autoCv == 0);
    });
    On(vq::Notify::Click, kEdit, [this] { OnMultiEdit(); });
    On(vq::Notify::Click, kRenumber, [this] { OnRenumber(); });
    On(vq::Notify::Click, kCalcParams, [this] { OnCalcParams(); });
    On(vq::Notify::Click, kCancelEdit, [this] { OnCancelEdit(); });
    On(vq::Notify::Click, kMarkOnMode, [this] { SetMarkMode(kMarkOn); });
    On(vq::Notify::Click, kMarkOffMode, [this] { SetMarkMode(kMarkOff); });
    On(vq::Notify::Click, kMarkModeEnd, [this] { SetMarkMode(kMarkNone); });
    On(vq::Notify::Click, kAllMarksOn, [this] { SetAllMarks(1); });
    On(vq::Notify::Click, kAllMarksOff, [this] { SetAllMarks(0); });
    On(vq::Notify::Click, kShowMarked, [this] { SetFilter(kShowMarkedTools); });
    On(vq::Notify::Click, kShowUnmarked, [this] { SetFilter(kShowUnmarkedTools); });
    On(vq::Notify::Click, kShowAll, [this] { SetFilter(kShowAllTools); });
}

// Carries the values in both directions. The holder-set flag, the calculator inputs and the
// calculation block have no field here: they live in edited_ and are set by OnHolderChange,
// OnFeedPerTooth and OnCalcParams. A new field needs a line here as well as a control in the
// template, and one in kEditable if editing is to switch it on.
void KvToolSetDlg::DoDataExchange(vq::DataExchange& dx) {
    KvToolRecord& r = edited_;
    dx.Text(kNumber, r.no);
    dx.Text(kName, r.name);
    dx.ComboText(kHolder, r.holder);
    dx.Radio(kTypeFirst, r.type);
    dx.Text(kDiameter, r.diam);
    dx.Text(kRadius, r.rad);
    dx.Text(kAngle, r.ang);
    dx.Text(kLength, r.length);
    dx.Text(kEdge, r.edge);
    dx.Text(kRealLen, r.realLen);
    dx.Text(kFlutes, r.flute);
    dx.Text(kCutVolume, r.cutVolume);
    dx.Check(kCalcData, r.calcData);
    dx.Check(kAutoCv, r.autoCv);
    // The box's 0 and 1 are the codes of the straight and the taper shank, so no conversion is
    // needed.
    dx.Check(kTaperShank, r.tType);
    dx.Text(kShankDiam, r.tDiam);
    dx.Text(kLowDiam, r.tLowDiam);
    dx.Text(kUpDiam, r.tUpdiam);
    dx.Text(kTpNoseLen, r.tpNoseLen);
    dx.Text(kNeckLen, r.tStart);
    dx.Text(kShankAngle, r.tAng);
    dx.Text(kCenterDepth, r.centerD);
    dx.Text(kChipWidth, r.chipW);
    dx.Text(kBarrelZ, r.barrelZ);
    dx.Text(kBarrelR, r.barrelR);
    dx.Text(kLensR, r.lensR);
}

void KvToolSetDlg::OnInitDialog() {
    KvDialogBase::OnInitDialog();
    // hints_ owns the hint objects, which are attached to the controls of this window; clearing it
    // first keeps none from an earlier opening.
    hints_.clear();
    for (const HintButton& b : kHintButtons) {
        KvToolPictures::MarkButton(b.image).Register(b.image);
        auto hint = std::make_unique<KvHintBtn>();
        hint->Attach(b.id, *this);
        hint->SetHint(MsgText(b.entry, b.hint), this);
        hints_.push_back(std::move(hint));
    }
    // Goes by control id, so labels made with kStaticId cannot be reached and keep the text of the
    // template, as does the ninth type button, which has no entry here.
    RelabelFromCatalog({
        {kRenumber, "TOOL-DLG", "CHANGE-NO"},
        {kCalcParams, "TOOL-DLG", "CALC-PARAM"},
        {1530, "TOOL-DLG", "FLAT"},
        {1531, "TOOL-DLG", "BALL"},
        {1532, "TOOL-DLG", "RADIUS"},
        {1533, "TOOL-DLG", "DRILL"},
        {1534, "TOOL-DLG", "CHAMFER"},
        {1535, "TOOL-DLG", "TAPER"},
        {1536, "TOOL-DLG", "CHIP-BALL"},
        {1537, "TOOL-DLG", "CHIP-FLAT"},
        {2058, "TOOL-DLG", "CHIP-WIDTH"},
        {2057, "TOOL-DLG", "CEN-DEPTH"},
        {2158, "TOOL-DLG", "DIAM"},
        {2159, "TOOL-DLG", "CHIP-R"},
        {2160, "TOOL-DLG", "LENGTH"},
        {2161, "TOOL-DLG", "EDGE"},
        {2162, "TOOL-DLG", "REAL-LEN"},
        {2163, "TOOL-DLG", "FLUTE"},
        {kFeedPerTooth, "TOOL-DLG", "VOLUME"},
        {kAutoCv, "TOOL-DLG", "AUTO"},
        {kCalcData, "TOOL-DLG", "USED"},
        {kTaperShank, "TOOL-DLG", "TAPER-SHANK"},
        {2164, "TOOL-DLG", "TAPER-ANG"},
        {2165, "TOOL-DLG", "SHANK-DIAM"},
        {2166, "TOOL-DLG", "TOP-DIAM"},
        {2167, "TOOL-DLG", "NECK-LEN"},
        {kAddUpdate, "TOOL-DLG", "ADD"},
        {kDelete, "TOOL-DLG", "DELETE"},
        {kEdit, "COMMON", "EDIT"},
        {kCancelEdit, "COMMON", "CANCEL"},
    });
    ShowButtons();
    if (readOnly_) {
        for (int id : kEditable) Item(id).Enable(false);
    }
    RefreshList();
}

// A read-only window shows neither pair of buttons.
void KvToolSetDlg::ShowButtons() {
    const bool edit = !readOnly_ && editing_;
    const bool view = !readOnly_ && !editing_;
    Item(kEdit).Show(view);
    Item(kDelete).Show(view);
    Item(kAddUpdate).Show(edit);
    Item(kCancelEdit).Show(edit);
}

// The holder sets go in before the single holders and are counted in between. With 3 sets and 5
// holders, entries 0 to 2 are sets and 3 to 7 holders, which is all OnHolderChange has to tell
// them apart; the entries must stay in the order they were added.
void KvToolSetDlg::FillHolderCombo() {
    vq::Control& combo = Item(kHolder);
    combo.ClearItems();
    holderSetEntries_ = 0;
    // Without holders the combo stays empty and the count 0, so no entry can pass for a set.
    if (holders_ == nullptr) return;
    for (const KvHolderGroup& set : holders_->Sets()) combo.AddItem(set.name);
    holderSetEntries_ = combo.ItemCount();
    if (settings_.holderList != 0) {
        for (const KvHolder& holder : holders_->Holders()) combo.AddItem(holder.name);
    }
}

// Works in two passes: first every field is set alike, then, while editing, those that the type or
// the shank does not use are switched off again. It reads edited_, so the controls must have been
// read before.
void KvToolSetDlg::EnableByType() {
    const bool edit = editing_ && !readOnly_;
    for (int id : kEditable) Item(id).Enable(edit);
    // The list is locked while editing, so that the selection cannot move away from the tool in
    // the fields.
    Item(kList).Enable(!edit);
    Item(kAngleLabel).SetText(edited_.type == KvToolRecord::kDrill ? "先端角 (°)" : "テーパ角 (°)");
    if (!edit) return;
    const int type = edited_.type;
    const bool taper = edited_.tType == KvToolRecord::kTaperShank;
    for (int id : {kNeckLen, kShankAngle, kUpDiam, kLowDiam}) Item(id).Enable(taper);
    // The numbers are the positions in kTypeNames: ball, corner radius, both inserts and lens or
    // barrel have a radius to enter, while flat, drill, chamfer and taper have none.
    Item(kRadius).Enable(type == 1 || type == 2 || type == 6 || type == 7 || type == 8);
    // Drill, chamfer and taper.
    Item(kAngle).Enable(type >= 3 && type <= 5);
    for (int id : {kBarrelZ, kBarrelR, kLensR}) Item(id).Enable(type == 8);
    Item(kCenterDepth).Enable(type == 6 || type == 7);
    Item(kChipWidth).Enable(type == 7);
    // An automatic cut amount is not typed in.
    Item(kCutVolume).Enable(edited_.autoCv == 0);
}

void KvToolSetDlg::ShowSelected() {
    WriteControls();
    // Writing the text alone does not say which entry it belongs to, so the matching one is
    // selected as well. A holder that is not in the combo leaves the selection as it is.
    const int entry = Item(kHolder).FindExact(edited_.holder);
    if (entry >= 0) Item(kHolder).SetSelection(entry);
}

void KvToolSetDlg::RefreshCalcDialogs() {
    env_.shell.RefreshCalcDialogs(0);
}

// Keeps diameter and radius consistent when one of the two fields is left. The values before and
// after the read are compared, and the size that changed more is taken as the one the user typed;
// the other follows it.
void KvToolSetDlg::OnKillFocusSize() {
    if (!editing_) return;
    const KvToolRecord before = edited_;
    ReadControls();
    KvToolRecord& r = edited_;
    const double dDiam = std::fabs(r.diam - before.diam);
    const double dRad = std::fabs(r.rad - before.rad);
    const bool typeChanged = r.type != before.type;
    // Leaving a field without a change must not rewrite the fields.
    if (dDiam < 0.00001 && dRad < 0.00001 && !typeChanged) return;
    // The diameter leads: a ball of 10 with radius 5 whose diameter becomes 12 gets radius 6. A
    // change of type counts the same way.
    if (dDiam > dRad || typeChanged) {
        if (r.type == KvToolRecord::kFlat) r.rad = 0;
        if (r.type == KvToolRecord::kBall) r.rad = r.diam / 2;
        if (r.type == KvToolRecord::kCornerRadius && r.rad > r.diam / 2) r.rad = r.diam / 2;
    } else {
        if (r.type == KvToolRecord::kFlat) r.rad = 0;
        // The radius leads: the same ball with radius 4 typed in gets diameter 8.
        if (r.type == KvToolRecord::kBall) r.diam = r.rad * 2;
        if (r.type == KvToolRecord::kCornerRadius && r.rad > r.diam / 2) r.rad = r.diam / 2;
    }
    WriteControls();
}

// Gives the message of the first problem found, or an empty text when the tool can be stored. The
// rules of the type come first, those for every type after the switch.
std::string KvToolSetDlg::CheckEditedTool() const {
    const KvToolRecord& r = edited_;
    const std::string wrong = MsgText(MsgOf("TOOL-MSG", "ERR-NUM"));
    const std::string tooSteep = MsgText(MsgOf("TOOL-MSG", "ERR-TAPERANG2"));
    switch (r.type) {
        case KvToolRecord::kCornerRadius:
            if (r.rad > r.diam / 2) return wrong;
            break;
        case KvToolRecord::kDrill:
            if (r.ang < 0.0001) return wrong;
            break;
        case KvToolRecord::kChamfer: {
            if (r.ang >= 90) return tooSteep;
            // h is how far the cone reaches inwards over the length of the edge, and it may not
            // pass the axis: angle 45 and edge 4 give 4, which needs a diameter of at least 8. The
            // test for 90 degrees has to come before, as the tangent has no usable value there. A
            // negative h comes from a negative angle or edge.
            const double h = std::tan(r.ang * std::numbers::pi / 180.0) * r.edge;
            if (h > r.diam / 2 || h < 0) return MsgText(MsgOf("TOOL-MSG", "ERR-EDGE"));
            break;
        }
        case KvToolRecord::kTaper:
            if (r.ang >= 90) return tooSteep;
            break;
        case KvToolRecord::kRoundInsert:
            if (r.rad < 0.1) return MsgText(MsgOf("TOOL-MSG", "ERR-RADI"));
            break;
        default:
            break;
    }
    if (r.diam < 0.0001) return wrong;
    // The automatic cut amount is worked out from the spindle speed and the number of teeth, so
    // neither may be 0.
    if (r.autoCv == 1 && (r.volSpin == 0 || r.flute == 0)) {
        return MsgText(MsgOf("TOOL-MSG", "SET-ROTATE"));
    }
    return {};
}

// The name decides what happens: a name already in the library updates that tool, a new one
// appends a tool. Nothing is stored until the checks and the question have been passed.
void KvToolSetDlg::OnAddUpdate() {
    ReadControls();
    if (const std::string problem = CheckEditedTool(); !problem.empty()) {
        vq::ShowMessage(problem);
        return;
    }
    KvToolRecord& r = edited_;
    // Raises the overall length to the stick-out, which CheckLength demands: length 80 with
    // stick-out 100 becomes 100.
    if (r.realLen > r.length) r.length = r.realLen;

    std::span<KvToolRecord> tools = library_.Tools();
    int existing = -1;
    int sameNumber = 0;
    for (std::size_t k = 0; k < tools.size(); ++k) {
        // The name is tested first, so the tool about to be updated does not count as a clash with
        // its own number.
        if (tools[k].name == r.name) {
            existing = static_cast<int>(k);
        } else if (tools[k].no == r.no) {
            ++sameNumber;
        }
    }
    // Asks when the selected tool would be saved under the name of another one: tool A renamed to
    // B replaces B, while A stays in the library.
    if (existing >= 0 && selected_ >= 0 && existing != selected_) {
        const std::string question =
            FormatMsg(MsgOf("TOOL-MSG", "OVERWRITE-TOOL"), {tools[existing].no});
        if (vq::ShowMessage(question, vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) return;
    }
    if (existing < 0) {
        // Only a new tool needs a free slot: an update of a full library goes through.
        if (library_.IsFull()) {
            vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "LIMIT-TOOLNUM")));
            return;
        }
        // The number is remembered before the append and put back, in the library and in edited_,
        // if no other tool has it. On a clash the number left by AppendTool stands.
        const int number = r.no;
        library_.AppendTool(r);
        if (sameNumber == 0) {
            r.no = number;
            library_.Tools().back().no = number;
        }
        selected_ = library_.Count() - 1;
    } else {
        // CopyFrom rather than an assignment, so the stored tool keeps its own export flag.
        library_.Tools()[existing].CopyFrom(r);
        selected_ = existing;
    }

    FillToolList(false);
    // Refilling the list may have moved the tool to another row or left it without one, in which
    // case nothing is selected.
    const int row = RowOfTool(selected_);
    if (row >= 0) SelectRow(row);
    lastSortColumn_ = 0;
    RefreshCalcDialogs();
    // Not a cancel here: it ends the edit mode and loads edited_ afresh from the tool just stored.
    OnCancelEdit();
}

void KvToolSetDlg::OnMultiEdit() {
    if (readOnly_) return;
    // One selected row or none means editing in the fields of this window; none has to be allowed,
    // or the first tool of an empty library could not be entered. Two or more open the dialog for
    // several tools.
    if (Item(kList).SelectedRows().size() < 2) {
        editing_ = true;
        EnableByType();
        ShowButtons();
        return;
    }
    KvToolSetMultiDlg bulk(edited_, library_, SelectedTools(), holders_, this);
    RunModalChild(bulk);
    // The list is refilled however the dialog was closed.
    FillToolList(false);
    RefreshCalcDialogs();
}

// Drops what was typed by copying the library's tool over edited_. Without a selection it falls
// back to the first tool; in an empty library there is none, and edited_ keeps its values.
void KvToolSetDlg::OnCancelEdit() {
    editing_ = false;
    EnableByType();
    ShowButtons();
    if (selected_ < 0) selected_ = 0;
    if (selected_ < library_.Count()) edited_.CopyFrom(library_.Tools()[selected_]);
    ShowSelected();
}

void KvToolSetDlg::OnRenumber() {
    if (readOnly_) return;
    KvToolNoDlg renumber(this);
    if (RunModalChild(renumber) != vq::IdOk) return;
    renumber.Renumber(library_.Tools());
    // edited_ is a copy and does not see the new numbers. Left with its old one, it would write
    // that back to the library at the next update.
    if (selected_ >= 0 && selected_ < library_.Count()) {
        edited_.no = library_.Tools()[selected_].no;
    }
    FillToolList(false);
    const int row = RowOfTool(selected_);
    if (row >= 0) SelectRow(row);
    WriteControls();
}

void KvToolSetDlg::OnCalcParams() {
    if (readOnly_) return;
    KvToolCalcParamEditor* editor = env_.editor;
    if (editor == nullptr) return;
    const ModalChildScope modal(*this);
    if (!editor->EditToolBlock(edited_.calc, *this)) return;
    // The block was edited inside edited_ directly. The fields are read before WriteControls so
    // that sizes typed but not yet taken over are not lost, and calcData is set after the read,
    // which would otherwise replace it with the state of the box.
    ReadControls();
    edited_.calcData = 1;
    WriteControls();
}

void KvToolSetDlg::OnHolderChange() {
    const vq::Control& combo = Item(kHolder);
    const int entry = combo.Selection();
    // With 3 sets in the combo, entry 2 is a set and entry 3 a holder; no selection gives -1 and
    // counts as a holder.
    edited_.holderSet = entry >= 0 && entry < holderSetEntries_ ? 1 : 0;
    edited_.holder = combo.Text();
}

void KvToolSetDlg::OnDelete() {
    ReadControls();
    // Library indices, not list rows, which differ once the list is sorted or filtered.
    const std::vector<int> doomed = SelectedTools();
    if (doomed.empty()) {
        vq::ShowMessage("工具が選択されていません。");
        return;
    }
    std::string question;
    if (doomed.size() == 1) {
        const KvToolRecord& tool = library_.Tools()[doomed.front()];
        char text[64];
        // Only the number goes through the fixed buffer; the name can have any length and is
        // joined as a string.
        std::snprintf(text, sizeof text, "No.%d [ ", tool.no);
        question = text + tool.name + " ] を消去しますか？";
    } else {
        question = std::to_string(doomed.size()) + " 本の工具を削除しますか。";
    }
    if (vq::ShowMessage(question, vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) return;
    // All indices go in one call: erased one by one, each removal would shift the tools behind it
    // and the remaining indices would point at the wrong ones.
    library_.EraseTools(doomed);
    FillToolList(false);
    lastSortColumn_ = 0;
    RefreshCalcDialogs();
    // The old index may now mean another tool or none.
    selected_ = -1;
    ShowSelected();
}

void KvToolSetDlg::OnFeedPerTooth() {
    if (readOnly_) return;
    ReadControls();
    // An amount per tooth needs at least one tooth, and a negative number would turn into a huge
    // one in the unsigned conversion below.
    if (edited_.flute <= 0) {
        vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "ERR-FLUTE")));
        return;
    }
    cutVolume_.spindle = edited_.volSpin;
    cutVolume_.feed = edited_.volFeed;
    cutVolume_.flutes = static_cast<unsigned>(edited_.flute);
    cutVolume_.axialDepth = edited_.volAd;
    cutVolume_.radialDepth = edited_.volRd;
    // Calculated before the dialog opens, so that it starts with a result that fits the inputs
    // just handed over.
    cutVolume_.Calculate();
    if (RunModalChild(cutVolume_) != vq::IdOk) return;
    // The inputs are taken back along with the result, so that the next opening starts from them.
    // After a cancel edited_ keeps its former amount and inputs.
    edited_.cutVolume = cutVolume_.volumePerTooth;
    edited_.volSpin = cutVolume_.spindle;
    edited_.volFeed = cutVolume_.feed;
    edited_.volAd = cutVolume_.axialDepth;
    edited_.volRd = cutVolume_.radialDepth;
    WriteControls();
}

// Imports one tool and gives its library index, or -1 when the file could not be taken or the
// library has no room. As in OnAddUpdate, the name decides between update and append.
int KvToolSetDlg::AddToolFromXml(const std::string& path) {
    KvToolRecord description;
    // ReadXml leaves the calculation block alone, so a new tool takes over the block that is being
    // edited at the moment.
    description.calc = edited_.calc;
    if (description.ReadXml(path) != KvToolRecord::kXmlRead) return -1;
    std::span<KvToolRecord> tools = library_.Tools();
    int index = -1;
    for (std::size_t k = 0; k < tools.size(); ++k) {
        if (tools[k].name == description.name) index = static_cast<int>(k);
    }
    // The name is made from type, diameter and, for a corner radius tool, the radius, so a match
    // already agrees in these up to the rounding of the name. Stick-out, edge length and teeth are
    // taken from the description; the holder, shank and other values entered by hand stay.
    if (index >= 0) {
        KvToolRecord& tool = tools[index];
        tool.realLen = description.realLen;
        tool.edge = description.edge;
        tool.flute = description.flute;
        edited_ = tool;
    } else {
        if (!library_.AppendTool(description)) {
            vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "LIMIT-TOOLNUM")));
            return -1;
        }
        index = library_.Count() - 1;
        edited_ = description;
    }
    selected_ = index;
    // Practically a test for 0. A new tool always gets here, because ReadXml clears the cut amount
    // and a description has none; an existing tool with an amount keeps its inputs. The tool is
    // fetched again by its index, as the append may have moved the tools in memory.
    if (edited_.cutVolume < 1e-12) {
        // Standard inputs from which the automatic cut amount starts.
        KvToolRecord& tool = library_.Tools()[index];
        tool.autoCv = 1;
        tool.volSpin = 3000;
        tool.volFeed = 1200;
        tool.volAd = 0.5;
        tool.volRd = 0.1;
    }
    FillToolList(false);
    return selected_;
}

int KvToolSetDlg::SaveToolFile(const KvLibraryPlace& place) {
    if (library_.SaveToolFile(place)) return 1;
    vq::ShowMessage(
        MsgText(MsgOf("TOOL-MSG", "CANNOT-SAVE-TFILE")) + "\n" + library_.SavePath(place),
        vq::MbOk | vq::MbIconError);
    return 0;
}

void KvToolSetDlg::TakeHolderChoice() {
    OnHolderChange();
    WriteControls();
}

// Gives the height of the tool's reference point, or -1 when a check fails, after telling the user
// where there is a message for it. The order matters: read the fields, check them, correct radius
// and type, and only then build cutter, shank and faces from the corrected values. cornerOffset is
// not set when one of the early checks fails.
double KvToolSetDlg::BuildPreview(double x, double y, double z, double angle1, double angle2,
                                  int radiusCentre, double baseOffset, double& cornerOffset,
                                  const std::function<double(double)>& headAngle) {
    // Without a window there are no fields to read, and edited_ is used as it stands.
    if (IsCreated() && !UpdateData(true)) return -1;
    KvToolRecord& r = edited_;
    if (!r.CheckLength()) {
        vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "ERR-TOOLLEN")));
        return -1;
    }
    switch (r.CheckTaper()) {
        case -1:
            vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "ERR-TAPERFIG")));
            return -1;
        case -2:
            vq::ShowMessage("テーパ角が小さ過ぎます。");
            return -1;
        case -3:
            vq::ShowMessage("首下長が刃長より短くなっています。");
            return -1;
        default:
            break;
    }
    // Limits how finely the round faces are divided: a setting of 0.001 is raised to 0.005.
    const double tolerance = std::max(settings_.toolViewTol, 0.005);
    if (r.NormalizeRadius() && IsCreated()) WriteControls();

    // Of the type as corrected, which the run sees once the tool is stored.
    const bool centre = settings_.IsRadiusCentre(r.type, radiusCentre);
    // When the program gives the radius centre there is no offset left to the caller; otherwise it
    // gets the corner radius.
    cornerOffset = centre ? 0 : r.rad;
    const KvCutterPlacement placement{.cuttingLength = r.edge,
                                      .tiltAngle = angle1,
                                      .turnAngle = headAngle(angle2),
                                      .tolerance = tolerance,
                                      .offsetU = 0.1,
                                      .offsetV = 0.1,
                                      .offsetW = 0,
                                      .referenceFlag = centre ? 1 : 0,
                                      .baseZ = baseOffset,
                                      .faceId = kCutterFace};
    std::vector<KvHolderSection> shank;
    // The rows the run stacks below the holder (without its added paths' reach).
    if (!BuildShankProfile(r, r.edge, shank)) {
        vq::ShowMessage(MsgText(MsgOf("TOOL-MSG", "ERR-TAPERANG")));
        return -1;
    }
    // Braced: clang before 16 makes no aggregate from make_unique's parentheses.
    previewOutline_ =
        std::make_unique<KvCutterOutline>(KvCutterOutline{MakeCutterShape(r, placement), shank});
    KvToolAssembly assembly(previewOutline_->shape);
    KvPolyTool* cutter = assembly.MutableTool();
    if (cutter == nullptr) return -1;
    // The rows are heights above the tip. Under radius centre they are lowered by the corner
    // radius, as the cutter itself is placed from that centre by the reference flag, so that the
    // two still meet.
    StackShank(*cutter, r, shank, centre ? r.rad : 0, tolerance);
    cutter->SetPosition(0, 0, r.length, true);
    KvPolFile table;
    cutter->ExportFaces(table, 0);
    // SetFaces only widens the box, so without the reset the box of the previous tool would remain
    // in it.
    preview_.ResetBox();
    // The face ids serve directly as palette materials, so the cutter and a step take material 4
    // and the rest of the shank material 2.
    preview_.SetFaces(
        table, [](std::int32_t faceId) { return static_cast<int>(faceId); }, x, y, z);
    // With base offset 0, stick-out 50 and radius 3 this is 47 under radius centre and 50
    // otherwise.
    return baseOffset + r.realLen - (centre ? r.rad : 0);
}
