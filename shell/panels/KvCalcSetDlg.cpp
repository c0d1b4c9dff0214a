/*
 * Edits a private copy of a parameter block, data_, taken from the defaults, a step or a tool, and
 * writes it back when accepted. Expression parameters are edited as strings in texts_ and have to
 * be copied into data_ before the block is used. A switch click reads the controls, then
 * recomputes the enabled fields and feed limits and rewrites the controls. opened_ holds the
 * step's earlier state for Cancel, and reference_ the block that data_ returns to. Two small
 * dialogs edit further fields of the same block and write them only on OK.
 */
#include "shell/panels/KvCalcSetDlg.h"

#include <cmath>
#include <vector>

#include "foundation/KvMsgText.h"
#include "foundation/KvParam.h"
#include "nc/program/KvNCData.h"
#include "nc/program/KvNCFeedGroups.h"
#include "platform/AppContext.h"
#include "platform/DataExchange.h"
#include "platform/NumberText.h"
#include "tooling/KvToolLibrary.h"
#include "tooling/KvToolRecord.h"

namespace {

using vq::ControlKind;
using D = KvCalcSetDlg;
namespace I = KvCalcSetIds;

using vq::kStaticId;
constexpr ControlKind kStatic = ControlKind::Static;
constexpr ControlKind kGroup = ControlKind::GroupBox;
constexpr ControlKind kEdit = ControlKind::Edit;
constexpr ControlKind kCheck = ControlKind::CheckBox;
constexpr ControlKind kRadio = ControlKind::RadioButton;
constexpr ControlKind kButton = ControlKind::PushButton;

// Two columns of groups, labels beside their fields; the buttons along the bottom.
const vq::DialogTemplate kCalcSetDlgTemplate{
    D::kTemplateId,
    "計算パラメータ",
    280,
    472,
    {
        {kStaticId, kGroup, "表示色", {4, 2, 134, 56}},
        {D::kByStep, kRadio, "工程ごと", {10, 12, 50, 10}, vq::Group},
        {D::kByFeed, kRadio, "送り速度ごと", {62, 12, 66, 10}},
        {I::kColFeed0, kEdit, "", {10, 25, 36, 12}},
        {I::kColFeed1, kEdit, "", {50, 25, 36, 12}},
        {I::kColFeed2, kEdit, "", {90, 25, 36, 12}},
        {D::kAutoColor, kCheck, "自動", {10, 42, 32, 10}},
        {D::kRedisplay, kButton, "再表示", {84, 40, 44, 14}},

        {kStaticId, kGroup, "基本設定", {4, 60, 134, 124}},
        {kStaticId, kStatic, "G01分割長", {10, 74, 40, 8}},
        {D::kDivide, kEdit, "", {52, 72, 36, 12}},
        {D::kDivideMm, kRadio, "mm", {92, 73, 22, 10}, vq::Group},
        {D::kDividePercent, kRadio, "%", {116, 73, 18, 10}},
        {D::kCalcToolLen, kCheck, "工具首下長さを計算", {10, 88, 90, 10}},
        {kStaticId, kStatic, "CAM のアプローチ F 値", {10, 102, 86, 8}},
        {D::kCamApp, kEdit, "", {100, 100, 34, 12}},
        {kStaticId, kStatic, "CAM の早送り F 値", {10, 116, 86, 8}},
        {D::kCamRapid, kEdit, "", {98, 114, 36, 12}},
        {kStaticId, kStatic, "工具底トレランス (mm)", {10, 130, 86, 8}},
        {D::kToolzTol, kEdit, "", {98, 128, 36, 12}},
        {kStaticId, kStatic, "工具径トレランス (mm)", {10, 144, 86, 8}},
        {D::kToolxTol, kEdit, "", {98, 142, 36, 12}},
        {D::kDepthCheck, kCheck, "深さチェック", {10, 157, 64, 10}},
        {D::kDepth, kEdit, "", {76, 156, 58, 12}},
        {D::kEdgeCheck, kCheck, "刃長チェック", {10, 171, 64, 10}},

        {kStaticId, kGroup, "", {4, 188, 134, 66}},
        {D::kCalcTool, kCheck, "計算用工具", {10, 197, 56, 10}},
        {kStaticId, kStatic, "工具直径", {10, 212, 50, 8}},
        {I::kCalcToolD, kEdit, "", {62, 210, 40, 12}},
        {kStaticId, kStatic, "刃先R", {10, 226, 50, 8}},
        {I::kCalcToolR, kEdit, "", {62, 224, 40, 12}},
        {kStaticId, kStatic, "突き出し長", {10, 240, 50, 8}},
        {I::kCalcToolL, kEdit, "", {62, 238, 40, 12}},
        {D::kToolDetail, kButton, "詳細設定", {90, 195, 44, 14}},

        {kStaticId, kGroup, "", {4, 258, 134, 184}},
        {D::kOptimize, kCheck, "最適化", {10, 267, 40, 10}},
        {D::kOrigFeeds, kButton, "元の速度", {56, 265, 44, 14}},
        {D::kUseBase, kCheck, "基準F", {10, 283, 36, 10}},
        {I::kBaseFeedEdit, kEdit, "", {48, 282, 40, 12}},
        {D::kS, kCheck, "S", {92, 283, 16, 10}},
        {D::kSValue, kEdit, "", {110, 282, 24, 12}},
        {D::kOption, kButton, "オプション", {10, 297, 50, 14}},
        {D::kFeedMode, kCheck, "送り速度", {10, 316, 48, 10}},
        {I::kFeedPer, kCheck, "% 指定", {62, 316, 40, 10}},
        {kStaticId, kStatic, "ゼロカット速度 (F値)", {10, 331, 82, 8}},
        {I::kFeedZero, kEdit, "", {94, 329, 40, 12}},
        {kStaticId, kStatic, "最大値 (F値)", {10, 345, 50, 8}},
        {I::kMaxPercent, kEdit, "", {62, 343, 30, 12}},
        {I::kMaxFeed, kEdit, "", {96, 343, 38, 12}},
        {I::kFeedOrig, kCheck, "元の速度を超えない", {10, 358, 90, 10}},
        {kStaticId, kStatic, "最小値 (F値)", {10, 373, 50, 8}},
        {I::kMinPercent, kEdit, "", {62, 371, 30, 12}},
        {I::kMinFeed, kEdit, "", {96, 371, 38, 12}},
        {I::kFeedOrigMin, kCheck, "元の速度を下回らない", {10, 386, 96, 10}},
        {I::kEdgeMode, kCheck, "段差部減速", {10, 400, 56, 10}},
        {kStaticId, kStatic, "上限送り速度 (F値)", {10, 415, 74, 8}},
        {I::kEdgeFeed, kEdit, "", {94, 413, 40, 12}},
        {D::kWorkFirst, kCheck, "ワーク優先", {10, 428, 56, 10}},

        {kStaticId, kGroup, "", {142, 2, 134, 172}},
        {D::kClearance, kCheck, "クリアランス", {148, 11, 64, 10}},
        {I::kClearUp, kCheck, "元Zより下げない", {148, 23, 76, 10}},
        {kStaticId, kStatic, "余裕値 (mm)", {148, 37, 50, 8}},
        {I::kClearSpace, kEdit, "", {200, 35, 70, 12}},
        {kStaticId, kStatic, "チェック範囲", {148, 51, 50, 8}},
        {I::kClearPath, kRadio, "軌跡", {148, 61, 32, 10}, vq::Group},
        {I::kClearWork, kRadio, "ワーク上面", {182, 61, 56, 10}},
        {I::kClearArea, kRadio, "エリア上面", {148, 74, 56, 10}},
        {I::kClearSpxy, kEdit, "", {206, 73, 64, 12}},
        {D::kG00ToG01, kCheck, "App干渉回避", {148, 90, 60, 10}},
        {kStaticId, kStatic, "余裕値 (mm)", {148, 104, 50, 8}},
        {I::kG00Space, kEdit, "", {200, 102, 70, 12}},
        {kStaticId, kStatic, "速度 (F値)", {148, 118, 50, 8}},
        {I::kG00Feed, kEdit, "", {200, 116, 70, 12}},
        {D::kAddPath, kCheck, "パス追加", {148, 132, 48, 10}},
        {kStaticId, kStatic, "最大Z (mm)", {148, 146, 50, 8}},
        {I::kAddMax, kEdit, "", {200, 144, 70, 12}},
        {kStaticId, kStatic, "加工Z (mm)", {148, 160, 50, 8}},
        {I::kAddCut, kEdit, "", {200, 158, 70, 12}},

        {kStaticId, kGroup, "", {142, 178, 134, 96}},
        {D::kAircut, kCheck, "エアカット削除", {148, 187, 72, 10}},
        {kStaticId, kStatic, "最小エアカット長 (mm)", {148, 201, 86, 8}},
        {I::kMinAircut, kEdit, "", {236, 199, 34, 12}},
        {kStaticId, kStatic, "エアカット残し量 (mm)", {148, 215, 86, 8}},
        {I::kAircutRest, kEdit, "", {236, 213, 34, 12}},
        {kStaticId, kStatic, "Z アプローチ長 (mm)", {148, 229, 86, 8}},
        {I::kAppLen, kEdit, "", {236, 227, 34, 12}},
        {kStaticId, kStatic, "アプローチ速度 (F値)", {148, 243, 86, 8}},
        {I::kAppFeed, kEdit, "", {236, 241, 34, 12}},
        {kStaticId, kStatic, "G01 クリアランス長 (mm)", {148, 257, 95, 8}},
        {I::kG01Clear, kEdit, "", {246, 255, 24, 12}},
        {D::kAppChange, kCheck, "アプローチ付け替え", {148, 270, 90, 10}},

        {kStaticId, kGroup, "", {142, 278, 134, 78}},
        {D::kCycle, kCheck, "固定サイクル", {148, 287, 64, 10}},
        {kStaticId, kStatic, "基準位置", {148, 301, 40, 8}},
        {I::kRefWork, kRadio, "ワークZ", {148, 312, 44, 10}, vq::Group},
        {I::kRefPrevG, kRadio, "前工程：G", {194, 312, 52, 10}},
        {I::kRefG, kEdit, "", {248, 311, 22, 12}},
        {I::kRChg, kCheck, "R点変更", {148, 327, 44, 10}},
        {I::kRVal, kEdit, "", {194, 326, 76, 12}},
        {I::kZChg, kCheck, "Z点変更", {148, 341, 44, 10}},
        {I::kZVal, kEdit, "", {194, 340, 76, 12}},

        {D::kRegisterTool, kButton, "工具に登録", {148, 362, 50, 14}},
        {kStaticId, kStatic, "工具名", {148, 383, 26, 8}},
        {D::kToolName, kEdit, "", {176, 381, 94, 12}},

        {vq::IdOk, kButton, "OK", {7, 451, 50, 14}, vq::DefaultButton},
        {D::kRegister, kButton, "パラメータ登録", {61, 451, 64, 14}},
        {D::kBulk, kButton, "一括登録", {129, 451, 50, 14}},
        {vq::IdCancel, kButton, "キャンセル", {222, 451, 50, 14}},
    }};

const vq::DialogTemplate kToolTemplate{
    KvCalcSetToolDlg::kTemplateId,
    "計算用工具",
    144,
    87,
    {
        {KvCalcSetToolDlg::kHolderChange, kCheck, "ホルダ変更", {7, 8, 60, 10}},
        {KvCalcSetToolDlg::kHolderName, kEdit, "", {70, 7, 67, 12}},
        {kStaticId, kStatic, "ホルダ突出し長", {7, 25, 60, 8}},
        {KvCalcSetToolDlg::kHolderExt, kEdit, "", {70, 23, 40, 12}},
        {kStaticId, kStatic, "ホルダ余裕値", {7, 41, 60, 8}},
        {KvCalcSetToolDlg::kHolderTol, kEdit, "", {70, 39, 40, 12}},
        {vq::IdOk, kButton, "OK", {25, 66, 50, 14}, vq::DefaultButton},
        {vq::IdCancel, kButton, "キャンセル", {79, 66, 50, 14}},
    }};

const vq::DialogTemplate kOptionTemplate{
    KvCalcOptionDlg::kTemplateId,
    "計算オプション",
    167,
    67,
    {
        {KvCalcOptionDlg::kSmallArea, kCheck, "微小エリア削除", {7, 7, 74, 10}},
        {kStaticId, kStatic, "X Y サイズ", {20, 23, 42, 8}},
        {KvCalcOptionDlg::kSmallAreaXy, kEdit, "", {64, 21, 40, 12}},
        {KvCalcOptionDlg::kAddApproach, kCheck, "アプローチ追加", {7, 37, 74, 10}},
        {vq::IdOk, kButton, "OK", {55, 48, 50, 14}, vq::DefaultButton},
        {vq::IdCancel, kButton, "キャンセル", {109, 48, 50, 14}},
    }};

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
void ExchangeIntField(vq::DataExchange& dx, int id, int& value, const char* key) {
    const KvCalcKey* row = KvCalcSetData::FindKey(key);
    auto field = dx.Text(id, value);
    // A limit may be infinite, and converting that to int would be undefined, so a range is set
    // only when both ends are finite. An unknown key leaves the field without a range as well.
    if (row && std::isfinite(row->minimum) && std::isfinite(row->maximum)) {
        field.Range(static_cast<int>(row->minimum), static_cast<int>(row->maximum));
    }
}

std::string DivideMessage() {
    return MsgText(MsgOf("CALC-MSG", "ERR-G01-DIVIDE"), "G01 分割長さが小さすぎます。");
}

}  // namespace

// ---- KvCalcSetToolDlg ----

KvCalcSetToolDlg::KvCalcSetToolDlg(KvCalcSetData& block, vq::Window* parent)
    : vq::Dialog(kToolTemplate, parent),
      block_(block),
      change_(block.calcToolHchg),
      name_(block.calcToolHname.Text()),
      ext_(block.calcToolExt),
      tol_(block.calcToolHtol) {}

// Serves both directions: WriteControls fills the controls from the members, ReadControls the
// members from the controls. The members are copies taken in the constructor, so nothing here
// reaches the block.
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

// The caller's block is written only here, so Cancel simply drops the copies. ReadControls has to
// come first, or the constructor's values would be stored again.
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
    : vq::Dialog(kOptionTemplate, parent),
      block_(block),
      smallArea_(block.smallAreaUse),
      xy_(block.smallAreaXy),
      addApproach_(block.addApproach) {}

void KvCalcOptionDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Check(kSmallArea, smallArea_);
    dx.Text(kSmallAreaXy, xy_);
    dx.Check(kAddApproach, addApproach_);
}

// Writes its three copies back together, as KvCalcSetToolDlg does. addApproach also decides
// whether kAppFeed is open, which is why the editor refreshes its states after this dialog.
void KvCalcOptionDlg::OnOK() {
    ReadControls();
    block_.smallAreaUse = smallArea_;
    block_.smallAreaXy = xy_;
    block_.addApproach = addApproach_;
    EndDialog(vq::IdOk);
}

// ---- KvCalcSetDlg ----

KvCalcSetDlg::KvCalcSetDlg(KvParam& settings, KvCalcSetServices* services, vq::Window* parent)
    : vq::Dialog(kCalcSetDlgTemplate, parent),
      settings_(settings),
      services_(services),
      data_(settings.calcDefaults),
      reference_(settings.calcDefaults) {
    // Makes texts_ agree with data_ even when neither SetStepData nor SetToolData is called before
    // the dialog is shown.
    LoadTexts();
    // The list type is spelled out because the entries mix the dialog's enum with plain int ids,
    // from which no single type could be deduced. Clicks on these switches also copy the
    // expression texts into data_.
    for (int id : std::initializer_list<int>{kOptimize, kFeedMode, kClearance, kAircut, kG00ToG01,
                                             I::kFeedOrig, I::kFeedOrigMin, I::kEdgeMode, kAddPath,
                                             kCalcTool, kS}) {
        On(vq::Notify::Click, id, [this] { OnSwitch(true); });
    }
    // These clicks leave typed expressions in texts_ only. RefreshStates writes texts_ back to the
    // edits, so the input stays visible and reaches data_ with the next StoreTexts.
    for (int id :
         std::initializer_list<int>{I::kClearPath, I::kClearWork, I::kClearArea, I::kRefWork,
                                    I::kRefPrevG, kCycle, I::kRChg, I::kZChg}) {
        On(vq::Notify::Click, id, [this] { OnSwitch(false); });
    }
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
    // No refresh follows, since the four holder fields this dialog writes are neither shown in the
    // editor nor used by CalcSetEnableStates.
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
    // The controls are read first so that BulkChange gets the block as it stands on screen. With a
    // step open, the editor then starts again from what that step now holds, and the texts are
    // reloaded to match.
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

// Has to follow each assignment of a whole block to data_; otherwise the edits would keep the old
// expressions and the next StoreTexts would write them over the new ones.
void KvCalcSetDlg::LoadTexts() {
    for (std::size_t i = 0; i < kTexts.size(); ++i) texts_[i] = kTexts[i].get(data_).Text();
}

void KvCalcSetDlg::StoreTexts() {
    for (std::size_t i = 0; i < kTexts.size(); ++i) kTexts[i].get(data_).SetText(texts_[i]);
}

// Brings data_, baseFeed_, toolName_ and texts_ up to date with the screen. With copyTexts false,
// data_ keeps its earlier expressions.
void KvCalcSetDlg::ReadAll(bool copyTexts) {
    ReadControls();
    if (copyTexts) StoreTexts();
}

// Keeps a pointer without owning the step, which has to stay alive while the editor may write
// through it. A null step detaches the editor and leaves data_ as it was. Step and tool exclude
// each other, so each setter clears the other's pointer.
void KvCalcSetDlg::SetStepData(KvNCData* step) {
    step_ = step;
    tool_ = nullptr;
    opened_.reset();
    if (!step) {
        toolName_.clear();
        return;
    }
    opened_.emplace(*step);
    data_ = step->calc;
    LoadTexts();
    // A positive base feed of the step replaces the copy in the block. It has to be in place
    // before the colour feeds, and later the limits, are computed from it.
    if (step->baseFeed > 0) data_.optFeedOrigcut = step->baseFeed;
    data_.SetColorFeeds(data_.optFeedOrigcut);
    toolName_ = step->toolName;
    // Before creation there are no controls to refresh; OnInitDialog does it then.
    if (IsCreated()) RefreshStates();
}

// Without a step, the base feed comes from the block's own optFeedBase and no snapshot is taken.
// The tool's block stays untouched until OK, so Cancel has nothing to restore in it.
void KvCalcSetDlg::SetToolData(KvCalcSetData* block) {
    step_ = nullptr;
    opened_.reset();
    tool_ = block;
    if (!block) return;
    data_ = *block;
    LoadTexts();
    if (IsCreated()) RefreshStates();
}

std::span<const KvCalcTextField, kCalcTextFieldCount> CalcTextFields() {
    return kTexts;
}

// Works on the block passed in rather than on data_, so the caller chooses the copy. A radio group
// is named by its first button and stored as the position of the chosen one: g01DivideMode 0 is
// kDivideMm and 1 is kDividePercent. Reordering the buttons would change what stored blocks mean.
void ExchangeCalcDisplayFields(vq::DataExchange& dx, KvCalcSetData& b) {
    dx.Radio(D::kByStep, b.ncColor);
    ExchangeIntField(dx, I::kColFeed0, b.ncColfeed0, "NC-COLFEED0");
    ExchangeIntField(dx, I::kColFeed1, b.ncColfeed1, "NC-COLFEED1");
    ExchangeIntField(dx, I::kColFeed2, b.ncColfeed2, "NC-COLFEED2");
    dx.Check(D::kAutoColor, b.ncAutocolor);
    dx.Text(D::kDivide, b.g01Divide);
    dx.Radio(D::kDivideMm, b.g01DivideMode);
    dx.Check(D::kCalcToolLen, b.calcToolLen);
    ExchangeIntField(dx, D::kCamApp, b.appFCam, "APP-F-CAM");
    ExchangeIntField(dx, D::kCamRapid, b.rapidFCam, "RAPID-F-CAM");
    dx.Text(D::kToolzTol, b.toolzTol);
    dx.Text(D::kToolxTol, b.toolxTol);
    dx.Check(D::kDepthCheck, b.depthCkMode);
    dx.Check(D::kEdgeCheck, b.edgeCkMode);
}

// Percentages and feeds are exchanged together whatever optFeedPer says, so the closed edits take
// part as well. The base feed is absent because the dialog keeps it apart from the block.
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

void ExchangeCalcClearanceFields(vq::DataExchange& dx, KvCalcSetData& b) {
    dx.Check(D::kWorkFirst, b.optFeedWork);
    dx.Check(D::kClearance, b.autoClearMode);
    dx.Check(I::kClearUp, b.autoClearUp);
    // Holds the position in the group: 0 kClearPath, 1 kClearWork, 2 kClearArea.
    // CalcSetEnableStates tests for the 2 to open kClearSpxy.
    dx.Radio(I::kClearPath, b.autoClearWork);
    dx.Check(D::kG00ToG01, b.g00ToG01);
    dx.Check(D::kAddPath, b.addPath);
    dx.Check(D::kAircut, b.aircutMode);
    dx.Text(I::kMinAircut, b.minAircut);
    dx.Text(I::kAircutRest, b.aircutRest);
    dx.Text(I::kG01Clear, b.aircutG01Clear);
}

// baseFeed_ and the texts go to members beside data_: the base feed shown may be the programmed
// one, and the expressions enter the block only when a handler runs StoreTexts.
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
    // Registering defaults and the bulk change are offered for a step only. The three controls
    // hidden below are still exchanged, so their values pass through the dialog.
    Item(kRegister).Show(step_ != nullptr);
    Item(kBulk).Show(step_ != nullptr);
    for (int id : {kS, kSValue, kAppChange}) Item(id).Show(false);
    RefreshStates();
}

// The limits are recalculated before WriteControls, which shows them. WriteControls replaces what
// the exchanged controls show with the members' values, so an event handler has to read its input
// first.
void KvCalcSetDlg::RefreshStates() {
    for (auto [id, on] : CalcSetEnableStates(data_)) Item(id).Enable(on);
    baseFeed_ = RefreshEditorFeeds(data_, step_ != nullptr);
    WriteControls();
}

void KvCalcSetDlg::OnSwitch(bool copyTexts) {
    ReadAll(copyTexts);
    RefreshStates();
}

void KvCalcSetDlg::OnPercentInput() {
    // Input that does not convert ends the handler here, so the computed feeds on screen stay as
    // they are until the number is complete.
    if (!UpdateData(true)) return;
    StoreTexts();
    // Uses the base feed just read from the edit, not the block's optFeedBase, so the limits
    // follow the typing. kMaxFeed and kMinFeed have no Change handler, so setting their texts does
    // not lead back here.
    data_.SetFeedLimits(baseFeed_);
    // Only the computed feeds: rewriting the edit being typed in would move its caret.
    Item(I::kMaxFeed).SetText(std::to_string(data_.optFeedMax));
    Item(I::kMinFeed).SetText(std::to_string(data_.optFeedMin));
}

void KvCalcSetDlg::OnUseBase() {
    ReadAll();
    // Saves the typed reference feed before RefreshStates replaces baseFeed_. With 800 typed and a
    // programmed feed of 1000 in step mode, unchecking stores 800 and shows 1000; checking again
    // brings 800 back.
    if (data_.optFeedUse == 0) data_.optFeedBase = baseFeed_;
    RefreshStates();
}

// The colour feeds are computed from optFeedOrigcut even while a reference feed is in use.
void KvCalcSetDlg::OnColour(bool copyTexts) {
    ReadAll(copyTexts);
    data_.SetColorFeeds(data_.optFeedOrigcut);
    RefreshStates();
}

// Tests the number alone, whether it is a length or a percentage: 0.001 passes, 0.0009 does not,
// and zero and negative values are refused too.
bool KvCalcSetDlg::DivideTooSmall() const {
    return data_.g01Divide < 0.001;
}

// Stores the copy into the step before it is accepted, because RedisplayStep is handed the step
// itself. Answering no keeps the editor open, and a later Cancel restores the step from opened_.
// Answering yes goes through OnOK with its length test.
void KvCalcSetDlg::OnRedisplay() {
    if (!step_) return;
    ReadAll();
    step_->calc = data_;
    if (!step_->flags.excluded) step_->flags.active = 1;
    if (services_) services_->RedisplayStep(*step_);
    if (vq::ShowMessage(
            MsgText(MsgOf("CALC-MSG", "REDROW-LATER"), "ダイアログを閉じた後、再表示します"),
            vq::MbYesNo | vq::MbIconQuestion) == vq::IdYes) {
        OnOK();
    }
}

// The defaults change only after the length test and the confirmation; the open step is not
// touched.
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
    // From here on Cancel returns data_ to the registered block instead of the one held before.
    reference_ = data_;
}

void KvCalcSetDlg::OnOK() {
    ReadAll();
    if (DivideTooSmall()) {
        vq::ShowMessage(DivideMessage());
        return;
    }
    // With the reference feed off in step mode, baseFeed_ is the programmed feed and must not
    // replace the block's optFeedBase. In tool mode it comes from optFeedBase itself, so it is
    // stored whatever the switch says.
    if (data_.optFeedUse == 1 || tool_) {
        data_.optFeedBase = baseFeed_;
        data_.SetFeedLimits(baseFeed_);
    }
    if (step_) {
        // Compared with the block as it was when the dialog opened: "再表示" may have stored
        // the copy already without anything being accepted.
        const KvCalcSetData& before = opened_ ? opened_->Block() : step_->calc;
        // Has to precede the store below: without a snapshot, before refers to step_->calc itself,
        // and after the assignment the comparison would find no change. An excluded step takes the
        // values but is not switched on.
        if (!before.IsEqual(data_) && !step_->flags.excluded) step_->flags.active = 1;
        step_->calc = data_;
        // The reverse of SetStepData; a feed of zero or less is not written, so the step keeps its
        // own.
        if (data_.optFeedOrigcut > 0) step_->baseFeed = data_.optFeedOrigcut;
    } else if (tool_) {
        *tool_ = data_;
    }
    // With the snapshot gone, a later OnCancel leaves the accepted step alone.
    opened_.reset();
    reference_ = data_;
    EndDialog(vq::IdOk);
}

// Undoes two things separately: data_ returns to the block last accepted or registered, at first
// the defaults, while the step gets its own state back from opened_. The two can differ, so
// SetStepData has to load the step again before it is edited.
void KvCalcSetDlg::OnCancel() {
    data_ = reference_;
    LoadTexts();
    if (step_ && opened_) opened_->Restore(*step_);
    opened_.reset();
    if (IsCreated()) WriteControls();
    EndDialog(vq::IdCancel);
}

void KvCalcSetDlg::OnOriginalFeeds() {
    ReadAll();
    if (!step_) return;
    // Room for eight feeds: entries of 0 or less are skipped, and baseIndex -1 stars no row. With
    // 500 at index 1, a length of 12.5 and baseIndex 1, the row shows the star, 500 and 12.500.
    // The list is only displayed; nothing is stored.
    std::array<int, 8> feeds{};
    std::array<double, 8> lengths{};
    int baseIndex = -1;
    CollectFeeds(*step_, 8, feeds, lengths, baseIndex);
    std::string text = MsgText(MsgOf("PROJECT-MSG", "SELECT-MES"), "選択\tF\t全長(mm)");
    for (std::size_t i = 0; i < feeds.size(); ++i) {
        if (feeds[i] <= 0) continue;
        text += "\n";
        if (static_cast<int>(i) == baseIndex) text += "   *";
        text += "\t" + std::to_string(feeds[i]) + "\t" + vq::FormatFixed(lengths[i], 3);
    }
    vq::ShowMessage(text);
}

// Needs a step, but takes the tool name as it now stands in the edit, not the one stored in the
// step.
void KvCalcSetDlg::OnRegisterTool() {
    ReadAll();
    if (!step_) return;
    if (toolName_.empty()) {
        vq::ShowMessage("工具が指定されていません。");
        return;
    }
    // A local record: the library is written only through UpdateToolByName at the end, so each
    // early return leaves it as it was. A null tools_ gets the same message as an unknown name.
    KvToolRecord tool;
    if (!tools_ || !tools_->GetToolByName(toolName_, tool, 0)) {
        vq::ShowMessage("工具 [ " + toolName_ + " ] が登録されていません。");
        return;
    }
    if (vq::ShowMessage("工具 [ " + toolName_ + " ] の計算パラメータに登録しますか。",
                        vq::MbYesNo | vq::MbIconQuestion) != vq::IdYes) {
        return;
    }
    // The switch is raised together with the block, so the tool does not receive parameters that
    // remain off.
    if (tool.calcData == 0) {
        vq::ShowMessage("工具 [ " + toolName_ +
                        " ] は計算パラメータが OFF ですので、ON に変更します。");
        tool.calcData = 1;
    }
    tool.calc = data_;
    tools_->UpdateToolByName(tool);
}
