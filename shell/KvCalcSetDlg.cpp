/*
 * Edits one block of calculation parameters, data_, which comes from the stored defaults, a step
 * or a tool. Controls and data meet in DoDataExchange, which serves both directions, with the
 * expression parameters passing through texts_. Most handlers read the controls into data_, change
 * it and call RefreshStates, which writes the controls again, so the reading has to come first.
 * SetStepData and SetToolData choose the target and exclude each other; OnOK stores to it, while
 * OnCancel goes back to reference_ and the snapshot in opened_. The two small dialogs work on
 * copies of a few fields and store them on OK.
 */
#include "shell/KvCalcSetDlg.h"

#include <cmath>
#include <vector>

#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "nc/KvNCData.h"
#include "platform/AppContext.h"
#include "platform/DataExchange.h"
#include "platform/NumberText.h"
#include "tooling/KvToolLibrary.h"
#include "tooling/KvToolRecord.h"

namespace {

using vq::ControlKind;
using D = KvCalcSetDlg;
namespace I = KvCalcSetIds;

// A control that has no place yet. Layout works out its rectangle from its index in the list, so
// moving an entry moves it, and those after it, on the screen.
struct Field {
    int id;
    ControlKind kind;
    const char* caption;
    unsigned style = 0;
};

// Lays the fields out in two columns of rows, label-sized controls beside edits.
vq::DialogTemplate Layout(int id, const char* caption, int width, int height,
                          const std::vector<Field>& fields, const std::vector<Field>& buttons) {
    vq::DialogTemplate t{id, caption, width, height, {}};
    // Fields run down the first column and then down the second. With six fields and a width of
    // 144, a column is 65 wide and has 3 rows, so index 4 lands at x = 7 + 65 = 72 and y = 7 + 13
    // = 20. An odd count puts the extra field in the first column. An empty list gives zero rows,
    // but then the loop that divides by them does not run.
    const int column = (width - 14) / 2;
    const int rows = static_cast<int>((fields.size() + 1) / 2);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int x = 7 + (static_cast<int>(i) / rows) * column;
        const int y = 7 + (static_cast<int>(i) % rows) * 13;
        const Field& f = fields[i];
        t.controls.push_back({f.id, f.kind, f.caption, {x, y, column - 4, 11}, f.style});
    }
    // Buttons stand in one row measured from the bottom edge, 50 wide with a gap of 4, so the
    // second begins at x = 61.
    int x = 7;
    for (const Field& b : buttons) {
        t.controls.push_back(
            {b.id, ControlKind::PushButton, b.caption, {x, height - 21, 50, 14}, b.style});
        x += 54;
    }
    return t;
}

// Each run of radio buttons starts with one that carries vq::Group, and the exchange functions
// pass the id of that first button to Radio. A button added to a run must stay behind its first.
// Labels and group boxes share vq::kStaticId, which the exchange does not use.
const vq::DialogTemplate kTemplate =
    Layout(D::kTemplateId, "計算パラメータ", 280, 472,
           {
               {vq::kStaticId, ControlKind::GroupBox, "表示色"},
               {D::kByStep, ControlKind::RadioButton, "工程ごと", vq::Group},
               {D::kByFeed, ControlKind::RadioButton, "送り速度ごと"},
               {I::kColFeed0, ControlKind::Edit, ""},
               {I::kColFeed1, ControlKind::Edit, ""},
               {I::kColFeed2, ControlKind::Edit, ""},
               {D::kAutoColor, ControlKind::CheckBox, "自動"},
               {D::kRedisplay, ControlKind::PushButton, "再表示"},
               {vq::kStaticId, ControlKind::GroupBox, "基本設定"},
               {vq::kStaticId, ControlKind::Static, "G01分割長"},
               {D::kDivide, ControlKind::Edit, ""},
               {D::kDivideMm, ControlKind::RadioButton, "mm", vq::Group},
               {D::kDividePercent, ControlKind::RadioButton, "%"},
               {D::kCalcToolLen, ControlKind::CheckBox, "工具首下長さを計算"},
               {vq::kStaticId, ControlKind::Static, "CAM のアプローチ F 値"},
               {D::kCamApp, ControlKind::Edit, ""},
               {vq::kStaticId, ControlKind::Static, "CAM の早送り F 値"},
               {D::kCamRapid, ControlKind::Edit, ""},
               {vq::kStaticId, ControlKind::Static, "工具底トレランス (mm)"},
               {D::kToolzTol, ControlKind::Edit, ""},
               {vq::kStaticId, ControlKind::Static, "工具径トレランス (mm)"},
               {D::kToolxTol, ControlKind::Edit, ""},
               {D::kDepthCheck, ControlKind::CheckBox, "深さチェック"},
               {D::kDepth, ControlKind::Edit, ""},
               {D::kEdgeCheck, ControlKind::CheckBox, "刃長チェック"},
               {D::kCalcTool, ControlKind::CheckBox, "計算用工具"},
               {vq::kStaticId, ControlKind::Static, "工具直径"},
               {I::kCalcToolD, ControlKind::Edit, ""},
               {vq::kStaticId, ControlKind::Static, "刃先R"},
               {I::kCalcToolR, ControlKind::Edit, ""},
               {vq::kStaticId, ControlKind::Static, "突き出し長"},
               {I::kCalcToolL, ControlKind::Edit, ""},
               {D::kToolDetail, ControlKind::PushButton, "詳細設定"},
               {D::kOptimize, ControlKind::CheckBox, "最適化"},
               {D::kOrigFeeds, ControlKind::PushButton, "元の速度"},
               {D::kUseBase, ControlKind::CheckBox, "基準F"},
               {I::kBaseFeedEdit, ControlKind::Edit, ""},
               {D::kS, ControlKind::CheckBox, "S"},
               {D::kSValue, ControlKind::Edit, ""},
               {D::kOption, ControlKind::PushButton, "オプション"},
               {D::kFeedMode, ControlKind::CheckBox, "送り速度"},
               {I::kFeedPer, ControlKind::CheckBox, "% 指定"},
               {vq::kStaticId, ControlKind::Static, "ゼロカット速度 (F値)"},
               {I::kFeedZero, ControlKind::Edit, ""},
               {vq::kStaticId, ControlKind::Static, "最大値 (F値)"},
               {I::kMaxPercent, ControlKind::Edit, ""},
               {I::kMaxFeed, ControlKind::Edit, ""},
               {I::kFeedOrig, ControlKind::CheckBox, "元の速度を超えない"},
               {vq::kStaticId, ControlKind::Static, "最小値 (F値)"},
               {I::kMinPercent, ControlKind::Edit, ""},
               {I::kMinFeed, ControlKind::Edit, ""},
               {I::kFeedOrigMin, ControlKind::CheckBox, "元の速度を下回らない"},
               {I::kEdgeMode, ControlKind::CheckBox, "段差部減速"},
               {vq::kStaticId, ControlKind::Static, "上限送り速度 (F値)"},
               {I::kEdgeFeed, ControlKind::Edit, ""},
               {D::kWorkFirst, ControlKind::CheckBox, "ワーク優先"},
               {D::kClearance, ControlKind::CheckBox, "クリアランス"},
               {I::kClearUp, ControlKind::CheckBox, "元Zより下げない"},
               {vq::kStaticId, ControlKind::Static, "余裕値 (mm)"},
               {I::kClearSpace, ControlKind::Edit, ""},
               {vq::kStaticId, ControlKind::Static, "チェック範囲"},
               {I::kClearPath, ControlKind::RadioButton, "軌跡", vq::Group},
               {I::kClearWork, ControlKind::RadioButton, "ワーク上面"},
               {I::kClearArea, ControlKind::RadioButton, "エリア上面"},
               {I::kClearSpxy, ControlKind::Edit, ""},
               {D::kG00ToG01, ControlKind::CheckBox, "App干渉回避"},
               {vq::kStaticId, ControlKind::Static, "余裕値 (mm)"},
               {I::kG00Space, ControlKind::Edit, ""},
               {vq::kStaticId, ControlKind::Static, "速度 (F値)"},
               {I::kG00Feed, ControlKind::Edit, ""},
               {D::kAddPath, ControlKind::CheckBox, "パス追加"},
               {vq::kStaticId, ControlKind::Static, "最大Z (mm)"},
               {I::kAddMax, ControlKind::Edit, ""},
               {vq::kStaticId, ControlKind::Static, "加工Z (mm)"},
               {I::kAddCut, ControlKind::Edit, ""},
               {D::kAircut, ControlKind::CheckBox, "エアカット削除"},
               {vq::kStaticId, ControlKind::Static, "最小エアカット長 (mm)"},
               {I::kMinAircut, ControlKind::Edit, ""},
               {vq::kStaticId, ControlKind::Static, "エアカット残し量 (mm)"},
               {I::kAircutRest, ControlKind::Edit, ""},
               {vq::kStaticId, ControlKind::Static, "Z アプローチ長 (mm)"},
               {I::kAppLen, ControlKind::Edit, ""},
               {vq::kStaticId, ControlKind::Static, "アプローチ速度 (F値)"},
               {I::kAppFeed, ControlKind::Edit, ""},
               {vq::kStaticId, ControlKind::Static, "G01 クリアランス長 (mm)"},
               {I::kG01Clear, ControlKind::Edit, ""},
               {D::kAppChange, ControlKind::CheckBox, "アプローチ付け替え"},
               {D::kCycle, ControlKind::CheckBox, "固定サイクル"},
               {vq::kStaticId, ControlKind::Static, "基準位置"},
               {I::kRefWork, ControlKind::RadioButton, "ワークZ", vq::Group},
               {I::kRefPrevG, ControlKind::RadioButton, "前工程：G"},
               {I::kRefG, ControlKind::Edit, ""},
               {I::kRChg, ControlKind::CheckBox, "R点変更"},
               {I::kRVal, ControlKind::Edit, ""},
               {I::kZChg, ControlKind::CheckBox, "Z点変更"},
               {I::kZVal, ControlKind::Edit, ""},
               {D::kRegisterTool, ControlKind::PushButton, "工具に登録"},
               {vq::kStaticId, ControlKind::Static, "工具名"},
               {D::kToolName, ControlKind::Edit, ""},
           },
           {
               {vq::IdOk, ControlKind::PushButton, "OK", vq::DefaultButton},
               {D::kRegister, ControlKind::PushButton, "パラメータ登録"},
               {D::kBulk, ControlKind::PushButton, "一括登録"},
               {vq::IdCancel, ControlKind::PushButton, "キャンセル"},
           });

// The twelve expression parameters the editor shows as texts, and their edits.
constexpr std::array<KvCalcTextField, kCalcTextFieldCount> kTexts = {{
    {D::kDepth, [](KvCalcSetData& b) -> KvCalcPara& { return b.depthCk; }},
    {I::kFeedZero, [](KvCalcSetData& b) -> KvCalcPara& { return b.optFeedZero; }},
    {I::kAddMax, [](KvCalcSetData& b) -> KvCalcPara& { return b.addMax; }},
    {I::kAddCut, [](KvCalcSetData& b) -> KvCalcPara& { return b.addCut; }},
    {I::kAppLen, [](KvCalcSetData& b) -> KvCalcPara& { return b.aircutAppLen; }},
    {I::kAppFeed, [](KvCalcSetData& b) -> KvCalcPara& { return b.aircutAppFeed; }},
    {I::kG00Feed, [](KvCalcSetData& b) -> KvCalcPara& { return b.g00AppFeed2; }},
    {I::kClearSpace, [](KvCalcSetData& b) -> KvCalcPara& { return b.autoClearSpace; }},
    {I::kClearSpxy, [](KvCalcSetData& b) -> KvCalcPara& { return b.autoClearSpxy; }},
    {I::kG00Space, [](KvCalcSetData& b) -> KvCalcPara& { return b.g00Space; }},
    {I::kRVal, [](KvCalcSetData& b) -> KvCalcPara& { return b.cycleRVal; }},
    {I::kZVal, [](KvCalcSetData& b) -> KvCalcPara& { return b.cycleZVal; }},
}};

// An int edit takes the range its key's row gives, when it gives one.
void IntField(vq::DataExchange& dx, int id, int& value, const char* key) {
    // A key without a row leaves the edit without a range.
    const KvCalcKey* row = KvCalcSetData::FindKey(key);
    auto field = dx.Text(id, value);
    // Both limits must be finite, because converting an infinity to int is undefined; a row with
    // only one finite limit therefore sets no range.
    if (row && std::isfinite(row->minimum) && std::isfinite(row->maximum)) {
        field.Range(static_cast<int>(row->minimum), static_cast<int>(row->maximum));
    }
}

// One text for OnRegister and OnOK, which both refuse a block that DivideTooSmall reports.
std::string DivideMessage() {
    return MsgText(MsgOf("CALC-MSG", "ERR-G01-DIVIDE"), "G01 分割長さが小さすぎます。");
}

}  // namespace

// ---- KvCalcSetToolDlg ----

KvCalcSetToolDlg::KvCalcSetToolDlg(KvCalcSetData& block, vq::Window* parent)
    : vq::Dialog(Layout(kTemplateId, "計算用工具", 144, 87,
                        {{kHolderChange, ControlKind::CheckBox, "ホルダ変更"},
                         {kHolderName, ControlKind::Edit, ""},
                         {vq::kStaticId, ControlKind::Static, "ホルダ突出し長"},
                         {kHolderExt, ControlKind::Edit, ""},
                         {vq::kStaticId, ControlKind::Static, "ホルダ余裕値"},
                         {kHolderTol, ControlKind::Edit, ""}},
                        {{vq::IdOk, ControlKind::PushButton, "OK", vq::DefaultButton},
                         {vq::IdCancel, ControlKind::PushButton, "キャンセル"}}),
                 parent),
      block_(block),
      change_(block.calcToolHchg),
      name_(block.calcToolHname.Text()),
      ext_(block.calcToolExt),
      tol_(block.calcToolHtol) {}

// Works on the copies made in the constructor, so nothing typed here reaches block_ before OnOK.
void KvCalcSetToolDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Check(kHolderChange, change_);
    dx.Text(kHolderName, name_);
    dx.Text(kHolderExt, ext_);
    dx.Text(kHolderTol, tol_);
}

void KvCalcSetToolDlg::OnInitDialog() {
    RelabelFromCatalog({
        {vq::kDialogCaption, "CALCTOOL-DLG", "TITLE"},
        {kHolderChange, "CALCTOOL-DLG", "CHANGE-HOLDER"},
        {vq::IdCancel, "COMMON", "CANCEL"},
    });
    WriteControls();
}

// The only place that writes to block_; leaving by Cancel keeps the four holder fields as they
// were.
void KvCalcSetToolDlg::OnOK() {
    ReadControls();
    block_.calcToolHchg = change_;
    block_.calcToolHname.SetText(name_);
    block_.calcToolExt = ext_;
    block_.calcToolHtol = tol_;
    EndDialog(vq::IdOk);
}

// ---- KvCalcOptionDlg ----

KvCalcOptionDlg::KvCalcOptionDlg(KvCalcSetData& block, vq::Window* parent)
    : vq::Dialog(Layout(kTemplateId, "計算オプション", 167, 67,
                        {{kSmallArea, ControlKind::CheckBox, "微小エリア削除"},
                         {vq::kStaticId, ControlKind::Static, "X Y サイズ"},
                         {kSmallAreaXy, ControlKind::Edit, ""},
                         {kAddApproach, ControlKind::CheckBox, "アプローチ追加"}},
                        {{vq::IdOk, ControlKind::PushButton, "OK", vq::DefaultButton},
                         {vq::IdCancel, ControlKind::PushButton, "キャンセル"}}),
                 parent),
      block_(block),
      smallArea_(block.smallAreaUse),
      xy_(block.smallAreaXy),
      addApproach_(block.addApproach) {}

void KvCalcOptionDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Check(kSmallArea, smallArea_);
    dx.Text(kSmallAreaXy, xy_);
    dx.Check(kAddApproach, addApproach_);
}

// As in the holder dialog, the copies go to block_ only here, after the controls were read into
// them.
void KvCalcOptionDlg::OnOK() {
    ReadControls();
    block_.smallAreaUse = smallArea_;
    block_.smallAreaXy = xy_;
    block_.addApproach = addApproach_;
    EndDialog(vq::IdOk);
}

// ---- KvCalcSetDlg ----

KvCalcSetDlg::KvCalcSetDlg(KvParam& settings, KvCalcSetServices* services, vq::Window* parent)
    : vq::Dialog(kTemplate, parent),
      settings_(settings),
      services_(services),
      data_(settings.calcDefaults),
      reference_(settings.calcDefaults) {
    // texts_ has to match data_ before the first exchange, or the edits would show blanks and a
    // later StoreTexts would write these over the parameters.
    LoadTexts();
    // These switches store the expression texts into data_ before the states are worked out again.
    for (int id : std::initializer_list<int>{kOptimize, kFeedMode, kClearance, kAircut, kG00ToG01,
                                             I::kFeedOrig, I::kFeedOrigMin, I::kEdgeMode, kAddPath,
                                             kCalcTool, kS}) {
        On(vq::Notify::Click, id, [this] { OnSwitch(true); });
    }
    // These leave the expression texts in texts_ alone. What was typed still stays in its edit,
    // since RefreshStates writes it back from there, and the next ReadAll that copies texts brings
    // it into data_.
    for (int id :
         std::initializer_list<int>{I::kClearPath, I::kClearWork, I::kClearArea, I::kRefWork,
                                    I::kRefPrevG, kCycle, I::kRChg, I::kZChg}) {
        On(vq::Notify::Click, id, [this] { OnSwitch(false); });
    }
    // The check box changes which controls are enabled as well as the limits, so it needs the full
    // refresh that the edits below do without.
    On(vq::Notify::Click, I::kFeedPer, [this] {
        OnPercentInput();
        RefreshStates();
    });
    for (int id : {I::kMaxPercent, I::kMinPercent, I::kBaseFeedEdit}) {
        On(vq::Notify::Change, id, [this] { OnPercentInput(); });
    }
    On(vq::Notify::Click, kUseBase, [this] { OnUseBase(); });
    On(vq::Notify::Click, kAutoColor, [this] { OnColour(true); });
    On(vq::Notify::Click, kByStep, [this] { OnColour(true); });
    On(vq::Notify::Click, kByFeed, [this] { OnColour(false); });
    // The controls are read first because the small dialog takes its copies from data_ when it is
    // built. No refresh follows, as none of the four fields it edits is shown here.
    On(vq::Notify::Click, kToolDetail, [this] {
        ReadAll();
        KvCalcSetToolDlg(data_, this).DoModal();
    });
    On(vq::Notify::Click, kOption, [this] {
        ReadAll();
        KvCalcOptionDlg(data_, this).DoModal();
        RefreshStates();
    });
    On(vq::Notify::Click, kRedisplay, [this] { OnRedisplay(); });
    On(vq::Notify::Click, kRegister, [this] { OnRegister(); });
    On(vq::Notify::Click, kOrigFeeds, [this] { OnOriginalFeeds(); });
    On(vq::Notify::Click, kRegisterTool, [this] { OnRegisterTool(); });
    // Works on the step itself: once the service has run, data_ is loaded from step_->calc, so the
    // dialog shows what the step now holds and not what was typed before. The new snapshot in
    // opened_ is what Cancel returns to and what OnOK compares with.
    On(vq::Notify::Click, kBulk, [this] {
        ReadAll();
        if (services_) services_->BulkChange(data_);
        if (step_) {
            // The bulk change was confirmed on its own; Cancel no longer takes it back.
            data_ = step_->calc;
            opened_.emplace(*step_);
            LoadTexts();
        }
        RefreshStates();
    });
}

// Has to follow whenever data_ is replaced as a whole. If it were left out, the next StoreTexts
// would put the texts of the old block into the new one.
void KvCalcSetDlg::LoadTexts() {
    for (std::size_t i = 0; i < kTexts.size(); ++i) texts_[i] = kTexts[i].get(data_).Text();
}

// The reverse of LoadTexts. The index ties texts_ to kTexts, so both directions use the same
// accessor and cannot drift apart.
void KvCalcSetDlg::StoreTexts() {
    for (std::size_t i = 0; i < kTexts.size(); ++i) kTexts[i].get(data_).SetText(texts_[i]);
}

// ReadControls fills data_ and texts_ through DoDataExchange. Without copyTexts the expression
// parameters in data_ keep their former values although the edits may show newer ones.
void KvCalcSetDlg::ReadAll(bool copyTexts) {
    ReadControls();
    if (copyTexts) StoreTexts();
}

// Points the dialog at a step, or at none when step is null; data_ then keeps what it held. The
// step is not copied: OnRedisplay, OnOK and OnCancel write through the pointer, so it has to live
// until the dialog has ended or another target is set.
void KvCalcSetDlg::SetStepData(KvNCData* step) {
    step_ = step;
    tool_ = nullptr;
    opened_.reset();
    if (!step) {
        toolName_.clear();
        return;
    }
    // Taken before anything is changed, so that OnCancel can undo what OnRedisplay stores in the
    // step.
    opened_.emplace(*step);
    data_ = step->calc;
    LoadTexts();
    // A base feed kept by the step wins over the one in its block; zero or less counts as not set.
    // The colour feeds are derived from the result, so this has to come before them.
    if (step->baseFeed > 0) data_.optFeedOrigcut = step->baseFeed;
    data_.SetColorFeeds(data_.optFeedOrigcut);
    toolName_ = step->toolName;
    // The step may be set before the window exists; OnInitDialog then does the refresh.
    if (IsCreated()) RefreshStates();
}

// Makes a tool's block the target. No snapshot is needed, because *tool_ is written only by OnOK.
// A null block leaves the dialog without a target and data_ as it was.
void KvCalcSetDlg::SetToolData(KvCalcSetData* block) {
    step_ = nullptr;
    opened_.reset();
    tool_ = block;
    if (!block) return;
    data_ = *block;
    LoadTexts();
    if (IsCreated()) RefreshStates();
}

// The span refers to the static table, so it stays valid as long as the program runs.
std::span<const KvCalcTextField, kCalcTextFieldCount> CalcTextFields() {
    return kTexts;
}

// The direction lies in dx, so this one list both fills the controls and reads them. The block is
// a parameter, and no dialog member is touched. The depth itself is missing because it is an
// expression and travels with the entries of kTexts.
void ExchangeCalcDisplayFields(vq::DataExchange& dx, KvCalcSetData& b) {
    dx.Radio(D::kByStep, b.ncColor);
    IntField(dx, I::kColFeed0, b.ncColfeed0, "NC-COLFEED0");
    IntField(dx, I::kColFeed1, b.ncColfeed1, "NC-COLFEED1");
    IntField(dx, I::kColFeed2, b.ncColfeed2, "NC-COLFEED2");
    dx.Check(D::kAutoColor, b.ncAutocolor);
    dx.Text(D::kDivide, b.g01Divide);
    dx.Radio(D::kDivideMm, b.g01DivideMode);
    dx.Check(D::kCalcToolLen, b.calcToolLen);
    IntField(dx, D::kCamApp, b.appFCam, "APP-F-CAM");
    IntField(dx, D::kCamRapid, b.rapidFCam, "RAPID-F-CAM");
    dx.Text(D::kToolzTol, b.toolzTol);
    dx.Text(D::kToolxTol, b.toolxTol);
    dx.Check(D::kDepthCheck, b.depthCkMode);
    dx.Check(D::kEdgeCheck, b.edgeCkMode);
}

// The computed maximum and minimum are exchanged like typed values. A handler that computes them
// must do so after reading, or the old numbers in the edits would come back over the new ones.
void ExchangeCalcFeedLimits(vq::DataExchange& dx, KvCalcSetData& b) {
    dx.Check(D::kFeedMode, b.optFeedMode);
    dx.Check(I::kFeedPer, b.optFeedPer);
    dx.Text(I::kMaxPercent, b.optFeedMaxp);
    dx.Text(I::kMaxFeed, b.optFeedMax);
    dx.Check(I::kFeedOrig, b.optFeedOrig);
    dx.Text(I::kMinPercent, b.optFeedMinp);
    dx.Text(I::kMinFeed, b.optFeedMin);
    dx.Check(I::kFeedOrigMin, b.optFeedOrigmin);
    dx.Check(I::kEdgeMode, b.optFeedEdgeMode);
    dx.Text(I::kEdgeFeed, b.optFeedEdgeFeed);
}

// The check range is one number for three buttons, given by the first of them. The margins
// belonging to these switches are expressions and are exchanged through texts_.
void ExchangeCalcClearanceFields(vq::DataExchange& dx, KvCalcSetData& b) {
    dx.Check(D::kWorkFirst, b.optFeedWork);
    dx.Check(D::kClearance, b.autoClearMode);
    dx.Check(I::kClearUp, b.autoClearUp);
    dx.Radio(I::kClearPath, b.autoClearWork);
    dx.Check(D::kG00ToG01, b.g00ToG01);
    dx.Check(D::kAddPath, b.addPath);
    dx.Check(D::kAircut, b.aircutMode);
    dx.Text(I::kMinAircut, b.minAircut);
    dx.Text(I::kAircutRest, b.aircutRest);
    dx.Text(I::kG01Clear, b.aircutG01Clear);
}

// Numbers and switches go straight to data_, while the expression edits, the base feed and the
// tool name go to members of the dialog. A read alone therefore does not bring the expressions
// into data_; StoreTexts has to follow.
void KvCalcSetDlg::DoDataExchange(vq::DataExchange& dx) {
    ExchangeCalcDisplayFields(dx, data_);
    dx.Check(kCalcTool, data_.calcToolUse);
    dx.Text(I::kCalcToolD, data_.calcToolD);
    dx.Text(I::kCalcToolR, data_.calcToolR);
    dx.Text(I::kCalcToolL, data_.calcToolL);
    dx.Check(kOptimize, data_.optCalcMode);
    dx.Check(kUseBase, data_.optFeedUse);
    dx.Text(I::kBaseFeedEdit, baseFeed_);
    dx.Check(kS, data_.optSIschange);
    dx.Text(kSValue, data_.optSChange);
    ExchangeCalcFeedLimits(dx, data_);
    ExchangeCalcClearanceFields(dx, data_);
    dx.Check(kAppChange, data_.aircutAppChg);
    dx.Check(kCycle, data_.cycleMode);
    // "ワークZ" is the group's second choice: CYCLE-REFZ 1 reads the Z of the work.
    int previous = data_.cycleRefz == 1 ? 0 : 1;
    dx.Radio(I::kRefWork, previous);
    // Runs in both directions, so cycleRefz is 0 or 1 after every exchange. A 1 became 0 above and
    // returns as 1; any other value, say 2, became 1 and returns as 0 if the choice is left alone.
    data_.cycleRefz = previous == 0 ? 1 : 0;
    dx.Text(I::kRefG, data_.cycleRefg);
    dx.Check(I::kRChg, data_.cycleRChg);
    dx.Check(I::kZChg, data_.cycleZChg);
    for (std::size_t i = 0; i < kTexts.size(); ++i) dx.Text(kTexts[i].id, texts_[i]);
    dx.Text(kToolName, toolName_);
}

void KvCalcSetDlg::OnInitDialog() {
    RelabelFromCatalog({
        {vq::kDialogCaption, "CALC-PARAM-DLG", "TITLE"},
        {kByStep, "CALC-PARAM-DLG", "BY-PROC"},
        {kByFeed, "CALC-PARAM-DLG", "BY-FEED"},
        {kAutoColor, "CALC-PARAM-DLG", "AUTO"},
        {kRedisplay, "CALC-PARAM-DLG", "REDRAW"},
        {kCalcToolLen, "CALC-PARAM-DLG", "CALC-LENGTH"},
        {kCalcTool, "CALC-PARAM-DLG", "CALC-TOOL"},
        {kToolDetail, "CALC-PARAM-DLG", "DETAIL"},
        {kOptimize, "CALC-PARAM-DLG", "OPTIMIZE"},
        {kOrigFeeds, "CALC-PARAM-DLG", "ORIG-FEED"},
        {I::kFeedPer, "CALC-PARAM-DLG", "PERCENT"},
        {I::kFeedOrig, "CALC-PARAM-DLG", "LIMIT-MAX"},
        {I::kFeedOrigMin, "CALC-PARAM-DLG", "LIMIT-MIN"},
        {I::kEdgeMode, "CALC-PARAM-DLG", "DECEL-GAP"},
        {kWorkFirst, "CALC-PARAM-DLG", "WORK-RATIO"},
        {kClearance, "CALC-PARAM-DLG", "CLEARANCE"},
        {I::kClearUp, "CALC-PARAM-DLG", "NO-LOWER"},
        {kAircut, "CALC-PARAM-DLG", "DEL-AIRCUT"},
        {kRegister, "CALC-PARAM-DLG", "REGIST"},
        {kBulk, "CALC-PARAM-DLG", "MULTI-SET"},
        {kOption, "CALC-PARAM-DLG", "OPTION"},
        {kFeedMode, "COMMON", "FEED"},
        {vq::IdCancel, "COMMON", "CANCEL"},
    });
    // Both buttons need a step: one offers its conditions as defaults, the other changes steps in
    // bulk. For a tool or the plain defaults they are hidden.
    Item(kRegister).Show(step_ != nullptr);
    Item(kBulk).Show(step_ != nullptr);
    // Hidden but still part of the exchange, so the refresh below has to fill them before the
    // first read, or that read would not bring back the values of the block.
    for (int id : {kS, kSValue, kAppChange}) Item(id).Show(false);
    RefreshStates();
}

// Brings enabled states, base feed and controls in line with data_. The order matters: the base
// feed is one of the values WriteControls shows. Input not yet read is overwritten here, so
// callers read first.
void KvCalcSetDlg::RefreshStates() {
    for (auto [id, on] : CalcSetEnableStates(data_)) Item(id).Enable(on);
    baseFeed_ = RefreshEditorFeeds(data_, step_ != nullptr);
    WriteControls();
}

void KvCalcSetDlg::OnSwitch(bool copyTexts) {
    ReadAll(copyTexts);
    RefreshStates();
}

// Runs while a number is being typed. A text that cannot be read ends the handler before anything
// is computed, and the last limits stay until the input is complete.
void KvCalcSetDlg::OnPercentInput() {
    if (!UpdateData(true)) return;
    StoreTexts();
    data_.SetFeedLimits(baseFeed_);
    // Only the computed feeds: rewriting the edit being typed in would move its caret.
    Item(I::kMaxFeed).SetText(std::to_string(data_.optFeedMax));
    Item(I::kMinFeed).SetText(std::to_string(data_.optFeedMin));
}

// The common read comes first, so optFeedUse already holds the new state of the box.
void KvCalcSetDlg::OnUseBase() {
    ReadAll();
    // When the box was just cleared, the typed base feed is kept in the block now, because the
    // refresh that follows sets baseFeed_ anew.
    if (data_.optFeedUse == 0) data_.optFeedBase = baseFeed_;
    RefreshStates();
}

// The colour feeds are computed after the read. In the other order, the numbers still standing in
// the three edits would replace the computed ones.
void KvCalcSetDlg::OnColour(bool copyTexts) {
    ReadAll(copyTexts);
    data_.SetColorFeeds(data_.optFeedOrigcut);
    RefreshStates();
}

// Zero and negative lengths count as too small, and exactly 0.001 is accepted. The limit is the
// same number for both settings of the mode, mm and percent.
bool KvCalcSetDlg::DivideTooSmall() const {
    return data_.g01Divide < 0.001;
}

// Stores the edited block in the step at once so that it can be drawn, without accepting it:
// opened_ is left alone, so Cancel still brings the old block back. Answering yes goes on to OnOK,
// and any other answer leaves the dialog open.
void KvCalcSetDlg::OnRedisplay() {
    if (!step_) return;
    ReadAll();
    step_->calc = data_;
    // An excluded step keeps its flag, so a redisplay does not switch it on.
    if (!step_->flags.excluded) step_->flags.active = 1;
    if (services_) services_->RedisplayStep(*step_);
    if (vq::ShowMessage(
            MsgText(MsgOf("CALC-MSG", "REDROW-LATER"), "ダイアログを閉じた後、再表示します"),
            vq::MbYesNo | vq::MbIconQuestion) == vq::IdYes) {
        OnOK();
    }
}

// Makes the edited block the default in settings_. Both the length check and the question come
// before the first write, so a refusal changes nothing stored.
void KvCalcSetDlg::OnRegister() {
    ReadAll();
    if (DivideTooSmall()) {
        vq::ShowMessage(DivideMessage());
        return;
    }
    if (vq::ShowMessage(MsgText(MsgOf("CALC-MSG", "REUSE-COND"),
                                "新規プロジェクト作成時に、この条件を使用するようにしますか？"),
                        vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) {
        return;
    }
    // A default never carries a tilt: it belongs to one step's setup.
    settings_.calcDefaults = data_;
    settings_.calcDefaults.toolAngleUse = 0;
    settings_.calcDefaults.toolAngle1 = 0;
    settings_.calcDefaults.toolAngle2 = 0;
    // Cancel now returns data_ to the registered values, with the angles that were cleared in the
    // default. The step is not affected by this, as it is restored from opened_.
    reference_ = data_;
}

// If the length is refused, the dialog stays open and neither target is written. Without a step or
// a tool, the result stays in data_ and reference_; the defaults change only through OnRegister.
void KvCalcSetDlg::OnOK() {
    ReadAll();
    if (DivideTooSmall()) {
        vq::ShowMessage(DivideMessage());
        return;
    }
    // A tool takes the base feed whether or not the box is set, while a step takes it only with
    // the box set. The limits are computed again so that they fit the feed that is stored.
    if (data_.optFeedUse == 1 || tool_) {
        data_.optFeedBase = baseFeed_;
        data_.SetFeedLimits(baseFeed_);
    }
    if (step_) {
        // Compared with the block as it was when the dialog opened: "再表示" may have stored
        // the copy already without anything being accepted.
        const KvCalcSetData& before = opened_ ? opened_->Block() : step_->calc;
        // Only a real difference marks the step as active, so pressing OK on an unchanged block
        // leaves the flag alone.
        if (!before.IsEqual(data_) && !step_->flags.excluded) step_->flags.active = 1;
        step_->calc = data_;
        // The counterpart of SetStepData, which reads the base feed from the step; a feed that is
        // not set does not erase the one the step has.
        if (data_.optFeedOrigcut > 0) step_->baseFeed = data_.optFeedOrigcut;
    } else if (tool_) {
        *tool_ = data_;
    }
    // Dropped only now, because the comparison above refers into it.
    opened_.reset();
    // A later Cancel on the same dialog object goes back to what was accepted here.
    reference_ = data_;
    EndDialog(vq::IdOk);
}

// A step may already have been changed by OnRedisplay, so it is restored. A tool needs nothing,
// since it is written only on OK.
void KvCalcSetDlg::OnCancel() {
    data_ = reference_;
    LoadTexts();
    if (step_ && opened_) opened_->Restore(*step_);
    opened_.reset();
    if (IsCreated()) WriteControls();
    EndDialog(vq::IdCancel);
}

// Lists up to eight feeds of the step with their path lengths. The first argument has to match the
// size of both arrays.
void KvCalcSetDlg::OnOriginalFeeds() {
    ReadAll();
    if (!step_) return;
    std::array<int, 8> feeds{};
    std::array<double, 8> lengths{};
    int baseIndex = -1;
    step_->CollectFeeds(8, feeds, lengths, baseIndex);
    std::string text = MsgText(MsgOf("PROJECT-MSG", "SELECT-MES"), "選択\tF\t全長(mm)");
    for (std::size_t i = 0; i < feeds.size(); ++i) {
        // Slots left at zero were not filled and are skipped, so fewer feeds simply give a shorter
        // list.
        if (feeds[i] <= 0) continue;
        text += "\n";
        // The star marks the base feed. With the initial -1 no row matches and none is marked. A
        // base feed of 1200 over 35.25 mm is shown as the star, 1200 and 35.250.
        if (static_cast<int>(i) == baseIndex) text += "   *";
        text += "\t" + std::to_string(feeds[i]) + "\t" + vq::FormatFixed(lengths[i], 3);
    }
    vq::ShowMessage(text);
}

// Copies the edited parameters into the library's record of the tool named in the edit, which may
// differ from the tool of the step.
void KvCalcSetDlg::OnRegisterTool() {
    ReadAll();
    if (!step_) return;
    if (toolName_.empty()) {
        vq::ShowMessage("工具が指定されていません。");
        return;
    }
    KvToolRecord tool;
    // A missing library is reported like an unknown name. The short-circuit also keeps tools_ from
    // being used when it is null.
    if (!tools_ || !tools_->GetToolByName(toolName_, tool, 0)) {
        vq::ShowMessage("工具 [ " + toolName_ + " ] が登録されていません。");
        return;
    }
    if (vq::ShowMessage("工具 [ " + toolName_ + " ] の計算パラメータに登録しますか。",
                        vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) {
        return;
    }
    // Reached only after the user agreed, so declining leaves the tool's setting as it is.
    if (tool.calcData == 0) {
        vq::ShowMessage("工具 [ " + toolName_ +
                        " ] は計算パラメータが OFF ですので、ON に変更します。");
        tool.calcData = 1;
    }
    // tool is a local copy, so the parameters and the switch reach the library only with the
    // update below.
    tool.calc = data_;
    tools_->UpdateToolByName(tool);
}
