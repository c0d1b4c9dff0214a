/*
 * Lays out the bulk-change dialog row by row, keeps one flag per change button and passes the
 * edited block with the flags to ApplyBulkChange. LoadData and SetChangeFlags fill the members,
 * OnInitDialog puts them on the controls, and ReadAll brings the user's input back into the block.
 * Expression parameters take a detour: the controls exchange strings with texts_, and these reach
 * data_ only through ReadAll. A change button and the entry of flags_ with the same index stand
 * for the same parameter and are updated together.
 */
#include "shell/panels/KvCalcChangeDlg.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/KvMsgText.h"
#include "platform/AppContext.h"
#include "platform/DataExchange.h"
#include "platform/MessageService.h"
#include "platform/TextMeasure.h"
#include "project/KvProject.h"

namespace {

using vq::ControlKind;
using C = KvCalcChangeDlg;
namespace I = KvCalcSetIds;

// The value controls the dialog shares with the parameter editor.
enum Value {
    kByStep = 1587,
    kByFeed = 1588,
    kAuto = 1907,
    kDivide = 1983,
    kDivideMm = 1920,
    kDividePercent = 1921,
    kToolLen = 1982,
    kCamApp = 1965,
    kCamRapid = 1724,
    kToolz = 1695,
    kToolx = 1855,
    kDepthCk = 2503,
    kDepth = 2505,
    kEdgeCk = 2504,
    kOptimize = 1575,
    kUseBase = 2483,
    kFeedMode = 1482,
    kCalcChangeDlgWork = 1856,
    kClear = 1484,
    kG00 = 2356,
    kAddPath = 2432,
    kAircut = 1486,
};

// Rows of a change button (owner-drawn, labelled with its parameter) and the values it copies.
constexpr int kRowHeight = 11;
constexpr int kCalcChangeDlgRowPitch = 13;
constexpr int kGap = 3;
constexpr int kEditWidth = 36;
constexpr int kListWidth = 100;

// An edit or a list takes a fixed width; a captioned control as much as its caption needs in
// the font in use.
int WidthOf(const vq::ControlTemplate& c, vq::TextMeasure& measure) {
    if (c.kind == ControlKind::Edit) return kEditWidth;
    if (c.kind == ControlKind::DropList) return kListWidth;
    // Captions are measured in pixels while the template is in dialog units, so the row height is
    // converted on the way in and the width on the way out.
    const int height = vq::DialogUnitsToPixels({0, 0, 0, kRowHeight}).height;
    return vq::PixelsToDialogUnitsX(measure.ControlWidth(c.kind, c.caption, height));
}

vq::DialogTemplate MakeTemplate(vq::TextMeasure& measure) {
    vq::DialogTemplate t{C::kTemplateId, "計算パラメータ一括変更", 280, 504, {}};
    int y = 7;
    // Places the cells from left to right and then moves y down by one pitch. Three edits, for
    // example, start at x = 7, 46 and 85, each 36 wide with a gap of 3. The rect set here replaces
    // whatever rect a cell came with.
    auto row = [&](std::vector<vq::ControlTemplate> cells) {
        int x = 7;
        for (vq::ControlTemplate& c : cells) {
            const int w = WidthOf(c, measure);
            const int h = c.kind == ControlKind::DropList ? 80 : kRowHeight;
            c.rect = {x, y, w, h};
            x += w + kGap;
            t.controls.push_back(std::move(c));
        }
        y += kCalcChangeDlgRowPitch;
    };
    // k is the index into CalcChangeButtons(), and also into buttons_ and flags_. The rows below
    // follow the layout and not this index, so moving a button to another row must leave its
    // number alone.
    auto btn = [](int k) {
        const KvCalcChangeButton& b = CalcChangeButtons()[static_cast<std::size_t>(k)];
        return vq::ControlTemplate{b.id, ControlKind::PushButton, b.caption, {}, vq::OwnerDraw};
    };
    auto edit = [](int id) { return vq::ControlTemplate{id, ControlKind::Edit, ""}; };
    auto check = [](int id, const char* caption) {
        return vq::ControlTemplate{id, ControlKind::CheckBox, caption};
    };
    auto radio = [](int id, const char* caption, unsigned style = 0) {
        return vq::ControlTemplate{id, ControlKind::RadioButton, caption, {}, style};
    };
    row({btn(0), radio(kByStep, "工程ごと", vq::Group), radio(kByFeed, "送り速度ごと"),
         check(kAuto, "自動")});
    row({edit(I::kColFeed0), edit(I::kColFeed1), edit(I::kColFeed2)});
    row({btn(1), edit(kDivide), radio(kDivideMm, "mm", vq::Group), radio(kDividePercent, "%")});
    row({btn(5), check(kToolLen, "工具首下長さを計算")});
    row({btn(27), edit(kCamApp), btn(4), edit(kCamRapid)});
    row({btn(2), edit(kToolz), btn(3), edit(kToolx)});
    row({btn(35), check(kDepthCk, "深さチェック"), edit(kDepth)});
    row({btn(36), check(kEdgeCk, "刃長チェック")});
    row({btn(6), check(kOptimize, "最適化"), btn(34), check(kUseBase, "F"), edit(C::kOptFeedBase)});
    row({btn(7), check(kFeedMode, "送り速度"), btn(26), check(I::kFeedPer, "% 指定")});
    row({btn(9), edit(I::kFeedZero)});
    row({btn(10), edit(I::kMaxPercent), edit(I::kMaxFeed)});
    row({btn(11), check(I::kFeedOrig, "元の速度を超えない")});
    row({btn(12), edit(I::kMinPercent), edit(I::kMinFeed)});
    row({btn(13), check(I::kFeedOrigMin, "元の速度を下回らない")});
    row({btn(14), check(I::kEdgeMode, "段差部減速"), btn(15), edit(I::kEdgeFeed)});
    row({btn(8), check(kCalcChangeDlgWork, "ワーク優先")});
    row({btn(16), check(kClear, "クリアランス"), btn(18), check(I::kClearUp, "元Zより下げない")});
    row({btn(17), edit(I::kClearSpace)});
    row({btn(19), radio(I::kClearPath, "軌跡", vq::Group), radio(I::kClearWork, "ワーク上面"),
         radio(I::kClearArea, "エリア上面"), edit(I::kClearSpxy)});
    row({btn(28), check(kG00, "App干渉回避")});
    row({btn(29), edit(I::kG00Space), btn(30), edit(I::kG00Feed)});
    row({btn(31), check(kAddPath, "パス追加"), btn(32), edit(I::kAddMax), btn(33),
         edit(I::kAddCut)});
    row({btn(20), check(kAircut, "エアカット削除")});
    row({btn(21), edit(I::kMinAircut), btn(22), edit(I::kAircutRest)});
    row({btn(23), edit(I::kAppLen), btn(24), edit(I::kAppFeed)});
    row({btn(25), edit(I::kG01Clear)});
    // After the 27 rows above, y is 7 + 27 * 13 = 358, and 366 with this space. The box then runs
    // from 362 to 412 and encloses the three rows that follow. It moves with the rows, but the two
    // buttons at the bottom stand at a fixed 483, so each added row takes 13 from the space
    // between.
    y += 8;
    t.controls.push_back({2137, ControlKind::GroupBox, "一括変更", {4, y - 4, 272, 50}});
    row({{C::kAllOn, ControlKind::PushButton, "全項目ON"},
         {C::kAllOff, ControlKind::PushButton, "全項目OFF"}});
    row({radio(C::kAllSteps, "全工程", vq::Group),
         radio(C::kStepRange, "工程 No."),
         edit(C::kFirst),
         {2138, ControlKind::Static, "～"},
         edit(C::kLast)});
    // This button has no Group style, nor has the step-range one: the three form one group across
    // two rows, and range is the index of the chosen one.
    row({radio(C::kByTool, "使用工具"), {C::kToolList, ControlKind::DropList, ""}});
    t.controls.push_back(
        {vq::IdOk, ControlKind::PushButton, "一括変更", {60, 483, 50, 14}, vq::DefaultButton});
    t.controls.push_back({vq::IdCancel, ControlKind::PushButton, "閉じる", {170, 483, 50, 14}});
    return t;
}

// The editor's expression parameters but the cycle's R and Z.
std::span<const KvCalcTextField, kCalcBulkTextFieldCount> Texts() {
    return CalcTextFields().first<kCalcBulkTextFieldCount>();
}

}  // namespace

// The base has set faceColor by the time normalFace_ copies it, so clearing the flag later brings
// back the button's own face.
KvCalcChangeBtn::KvCalcChangeBtn() : normalFace_(faceColor) {
    textColor = 0;
}

void KvCalcChangeBtn::Setup(int id, vq::Dialog& owner) {
    SetHint("背景が黄色のパラメータが変更されます", &owner);
    Attach(id, owner);
    SetFlag(flag);
}

void KvCalcChangeBtn::SetFlag(int newFlag) {
    flag = newFlag;
    faceColor = flag ? kFlaggedFace : normalFace_;
}

// Works only on 0 and 1, as 1 - 2 would give -1; the dialog therefore reduces its flags to 0 or 1
// before it hands them to SetFlag.
void KvCalcChangeBtn::Toggle() {
    SetFlag(1 - flag);
}

KvCalcChangeDlg::KvCalcChangeDlg(int selectionMode, KvProject* project, vq::TextMeasure& measure,
                                 vq::Window* parent)
    : vq::Dialog(MakeTemplate(measure), parent), selectionMode_(selectionMode), project_(project) {
    // The buttons are made here and not in OnInitDialog so that SetChangeFlags can be called
    // before the window exists; Setup attaches them later.
    for (std::size_t k = 0; k < buttons_.size(); ++k) {
        buttons_[k] = std::make_unique<KvCalcChangeBtn>();
        On(vq::Notify::Click, CalcChangeButtons()[k].id, [this, k] {
            buttons_[k]->Toggle();
            flags_[k] = static_cast<std::uint8_t>(buttons_[k]->flag);
        });
    }
    On(vq::Notify::Click, kAllOn, [this] {
        SetChangeFlags([] {
            KvCalcChangeFlags all;
            all.fill(1);
            return all;
        }());
    });
    On(vq::Notify::Click, kAllOff, [this] { SetChangeFlags(KvCalcChangeFlags{}); });
    for (int id : {kAllSteps, kStepRange, kByTool}) {
        On(vq::Notify::Click, id, [this] {
            // range still holds the previous choice until the controls are read, and EnableRange
            // decides by it.
            ReadAll();
            EnableRange();
        });
    }
}

void KvCalcChangeDlg::LoadData(const KvCalcSetData& block) {
    data_ = block;
    // Only the members change here, so a block loaded while the dialog is open would not appear
    // until the next WriteControls.
    for (std::size_t i = 0; i < texts_.size(); ++i) texts_[i] = Texts()[i].get(data_).Text();
}

void KvCalcChangeDlg::SetChangeFlags(const KvCalcChangeFlags& flags) {
    flags_ = flags;
    for (std::size_t k = 0; k < buttons_.size(); ++k) buttons_[k]->SetFlag(flags_[k] ? 1 : 0);
}

KvCalcChangeFlags KvCalcChangeDlg::GetChangeFlags() const {
    KvCalcChangeFlags out{};
    for (std::size_t k = 0; k < flags_.size(); ++k) out[k] = flags_[k] ? 1 : 0;
    return out;
}

void KvCalcChangeDlg::DoDataExchange(vq::DataExchange& dx) {
    ExchangeCalcDisplayFields(dx, data_);
    dx.Check(kOptimize, data_.optCalcMode);
    dx.Check(kUseBase, data_.optFeedUse);
    dx.Text(kOptFeedBase, data_.optFeedBase);
    ExchangeCalcFeedLimits(dx, data_);
    ExchangeCalcClearanceFields(dx, data_);
    // These go to strings rather than to data_, since a field of the block takes its text through
    // SetText in ReadAll.
    for (std::size_t i = 0; i < texts_.size(); ++i) dx.Text(Texts()[i].id, texts_[i]);
    dx.Radio(kAllSteps, range);
    dx.Text(kFirst, first).Range(1, KvProject::kMaxProcesses);
    dx.Text(kLast, last).Range(1, KvProject::kMaxProcesses);
}

void KvCalcChangeDlg::ReadAll() {
    ReadControls();
    for (std::size_t i = 0; i < texts_.size(); ++i) Texts()[i].get(data_).SetText(texts_[i]);
}

void KvCalcChangeDlg::OnInitDialog() {
    RelabelFromCatalog({
        {vq::kDialogCaption, "CALC-PARAMALL-DLG", "TITLE"},
        {2137, "CALC-PARAMALL-DLG", "MULTI-SET"},
        {kAllOn, "CALC-PARAMALL-DLG", "ALL-ON"},
        {kAllOff, "CALC-PARAMALL-DLG", "ALL-OFF"},
        {kAllSteps, "CALC-PARAMALL-DLG", "ALL-PROC"},
        {kStepRange, "CALC-PARAMALL-DLG", "PROC-NO"},
        {kByTool, "CALC-PARAMALL-DLG", "TOOL"},
        {vq::IdCancel, "CALC-PARAMALL-DLG", "CANCEL"},
        {vq::IdOk, "CALC-PARAM-DLG", "MULTI-SET"},
        {2138, "COMMON", "FROMTO"},
    });
    for (std::size_t k = 0; k < buttons_.size(); ++k) {
        buttons_[k]->Setup(CalcChangeButtons()[k].id, *this);
        buttons_[k]->SetFlag(flags_[k] ? 1 : 0);
    }
    WriteControls();
    EnableRange();
}

void KvCalcChangeDlg::EnableRange() {
    const bool free = selectionMode_ == 0;
    Item(kFirst).Enable(free && range == 1);
    Item(kLast).Enable(free && range == 1);
    Item(kToolList).Enable(free && range == 2);
    // Choosing steps by their tool is not offered: the list is never filled.
    Item(kByTool).Enable(false);
    // In selection mode the apply button is off along with the range fields, so the values and
    // flags can be chosen but not applied from here.
    Item(vq::IdOk).Enable(free);
}

// The dialog stays open after a change, so several can be applied in a row. Missing programs and a
// missing selection are caught before the controls are read; whether first and last make a valid
// range is left to ApplyBulkChange, which answers kBadRange.
void KvCalcChangeDlg::OnOK() {
    if (!project_ || project_->processCount <= 0) {
        vq::ShowMessage("NC プログラムが読み込まれていません。");
        return;
    }
    if (std::none_of(flags_.begin(), flags_.end(), [](std::uint8_t f) { return f != 0; })) {
        vq::ShowMessage("変更する項目（黄色いボタン）がありません。");
        return;
    }
    ReadAll();
    switch (
        ApplyBulkChange(*project_, data_, flags_, static_cast<KvBulkRange>(range), first, last)) {
        case KvBulkChangeResult::kChanged:
            vq::ShowMessage("パラメータを変更しました。");
            break;
        case KvBulkChangeResult::kBadRange:
            vq::ShowMessage("工程番号が間違っています。");
            break;
        case KvBulkChangeResult::kNoPrograms:
            vq::ShowMessage("NC プログラムが読み込まれていません。");
            break;
        case KvBulkChangeResult::kNothingFlagged:
            vq::ShowMessage("変更する項目（黄色いボタン）がありません。");
            break;
    }
}

// Closing keeps the input: the caller can read Data() and GetChangeFlags() afterwards, so the
// controls are read before EndDialog.
void KvCalcChangeDlg::OnCancel() {
    ReadAll();
    EndDialog(vq::IdCancel);
}
