/*
 * Edits a private copy of the optimisation settings: LoadFromParam fills page_ from the caller's
 * KvParam, UpdateData moves values between page_ and the controls through DoDataExchange, and
 * OnApply copies page_ back and saves the file. Two tables pair control ids with KvParam members,
 * so the copy and the exchange run over the same entries. LoadFromParam must come before the apply
 * button can store anything, because it also sets settings_. Until the dialog exists page_ alone
 * holds the values, and OnInitDialog shows them.
 */
#include "shell/panels/KvOptionCalcD.h"

#include "foundation/KvParam.h"
#include "platform/DataExchange.h"
#include "platform/MessageService.h"

namespace {

using vq::ControlKind;
using OCD = KvOptionCalcD;

// Ties a check box to an int member through a pointer to member, so one entry serves both CopyPage
// and DoDataExchange. A new check box needs an entry here as well as its line in the template;
// without the entry it would show but neither load nor store.
struct CheckField {
    int id;
    int KvParam::*key;
};
// Every check box of the page.
constexpr CheckField kChecks[] = {
    {OCD::kBlockFeed, &KvParam::blockFeed},
    {OCD::kVertG01, &KvParam::vertG01},
    {OCD::kAppRatio, &KvParam::appRatio},
    {OCD::kSpinSet, &KvParam::spinSet},
    {OCD::kSpinData, &KvParam::spinData},
    {OCD::kUseTolCut, &KvParam::useTolCut},
    {OCD::kOuterWork, &KvParam::outerWork},
    {OCD::kClearFeed, &KvParam::clearFeed},
    {OCD::kOptLoad, &KvParam::optLoad},
    {OCD::kLimitClear, &KvParam::limitClear},
    {OCD::kLoadTool, &KvParam::loadTool},
    {OCD::kOptCheck, &KvParam::optCheck},
    {OCD::kCalcCsv, &KvParam::calcCsv},
    {OCD::kCheckInitPos, &KvParam::checkInitPos},
    {OCD::kAircutNc, &KvParam::aircutNc},
    {OCD::kOptNcCol, &KvParam::optNcCol},
    {OCD::kOptNcAll, &KvParam::optNcAll},
    {OCD::kHolderList, &KvParam::holderList},
    {OCD::kOptShankError, &KvParam::optShankError},
    {OCD::kOptRadiusCen, &KvParam::optRadiusCen},
};

// The same pairing for edits whose member is a double. An int setting does not fit the pointer
// type and has to be handled on its own, as workPitchType is.
struct NumberField {
    int id;
    double KvParam::*key;
};
constexpr NumberField kNumbers[] = {
    {OCD::kEdgeAng, &KvParam::edgeAng},         {OCD::kEdgeHeight, &KvParam::edgeHeight},
    {OCD::kSmoothLen, &KvParam::smoothLen},     {OCD::kSmoothArea, &KvParam::smoothArea},
    {OCD::kHolderTol, &KvParam::holderTol},     {OCD::kToolCalTol, &KvParam::toolCalTol},
    {OCD::kToolViewTol, &KvParam::toolViewTol}, {OCD::kWorkPitchVal, &KvParam::workPitchVal},
};

// Every member the page carries from the settings and back, the hidden CREATE-CSV among them:
// it has no control in use, so it passes through unchanged.
void CopyPage(const KvParam& from, KvParam& to) {
    // The same member pointer is applied to both objects, so the kEdgeAng entry of the number
    // table copies from.edgeAng into to.edgeAng. Members outside the tables and the two lines at
    // the end keep their value in the target, which leaves the settings of other pages alone.
    for (const CheckField& f : kChecks) to.*f.key = from.*f.key;
    for (const NumberField& f : kNumbers) to.*f.key = from.*f.key;
    to.workPitchType = from.workPitchType;
    to.createCsv = from.createCsv;
}

vq::DialogTemplate OptionCalcDMakeTemplate() {
    vq::DialogTemplate t{OCD::kTemplateId, "最適化設定", 330, 300, {}};
    // Rectangles are left, top, width and height within the 330 by 300 page: the first group box
    // starts at 2 and is 70 high, so it ends at 72 and the next one can start at 76.
    auto add = [&t](int id, ControlKind kind, const char* caption, vq::Rect rect,
                    unsigned style = 0) {
        t.controls.push_back({id, kind, caption, rect, style});
    };
    add(2133, ControlKind::GroupBox, "送り速度", {4, 2, 322, 70});
    add(OCD::kBlockFeed, ControlKind::CheckBox, "1ブロック手前から減速", {10, 12, 100, 10});
    add(OCD::kVertG01, ControlKind::CheckBox, "垂直G01対象", {114, 12, 60, 10});
    add(OCD::kAppRatio, ControlKind::CheckBox, "App-F に係数", {178, 12, 64, 10});
    add(OCD::kSpinSet, ControlKind::CheckBox, "S を更新", {10, 26, 48, 10});
    add(OCD::kSpinData, ControlKind::CheckBox, "工具データS", {62, 26, 60, 10});
    add(OCD::kCreateCsv, ControlKind::CheckBox, "CSV 作成", {126, 26, 50, 10}, vq::Hidden);
    add(2216, ControlKind::Static, "段差判定角度 (°)", {10, 42, 86, 8});
    add(OCD::kEdgeAng, ControlKind::Edit, "", {98, 40, 40, 12});
    add(2217, ControlKind::Static, "段差判定高さ (mm)", {150, 42, 86, 8});
    add(OCD::kEdgeHeight, ControlKind::Edit, "", {238, 40, 40, 12});
    add(2218, ControlKind::Static, "スムージング長さ (mm)", {10, 58, 86, 8});
    add(OCD::kSmoothLen, ControlKind::Edit, "", {98, 56, 40, 12});
    add(2219, ControlKind::Static, "スムージング範囲 (mm)", {150, 58, 86, 8});
    add(OCD::kSmoothArea, ControlKind::Edit, "", {238, 56, 40, 12});
    add(2135, ControlKind::GroupBox, "エアカット削除", {4, 76, 322, 56});
    add(2220, ControlKind::Static, "ホルダ余裕値 (mm)", {10, 90, 86, 8});
    add(OCD::kHolderTol, ControlKind::Edit, "", {98, 88, 40, 12});
    add(2221, ControlKind::Static, "（自動クリアランスでも使用）", {142, 90, 116, 8});
    add(OCD::kUseTolCut, ControlKind::CheckBox, "トレランス内パスを残す", {10, 104, 104, 10});
    add(OCD::kOuterWork, ControlKind::CheckBox, "ワークの外側でクリアランスを上昇",
        {118, 104, 146, 10});
    add(OCD::kClearFeed, ControlKind::CheckBox, "G01クリアランスをゼロカット送りで出力",
        {10, 118, 166, 10});
    add(2222, ControlKind::GroupBox, "最適化全般", {4, 136, 322, 74});
    add(OCD::kOptLoad, ControlKind::CheckBox, "プロジェクトを開くとき、最適化NCも読み込む",
        {10, 148, 184, 10});
    add(OCD::kLimitClear, ControlKind::CheckBox, "クリアランスを工具初期位置より高くしない",
        {10, 160, 184, 10});
    add(OCD::kLoadTool, ControlKind::CheckBox, "プロジェクトを開くとき、工具を読み込み更新",
        {10, 172, 184, 10});
    add(OCD::kOptCheck, ControlKind::CheckBox, "最適化 NC を再チェックする", {198, 148, 120, 10});
    add(OCD::kCalcCsv, ControlKind::CheckBox, "計算レポート CSV 作成", {198, 160, 100, 10});
    add(OCD::kCheckInitPos, ControlKind::CheckBox, "初期位置確認", {198, 172, 64, 10});
    add(OCD::kAircutNc, ControlKind::CheckBox, "エアカットのNCを最適化する", {10, 184, 120, 10});
    add(OCD::kOptNcCol, ControlKind::CheckBox, "最適化NCを固定色にする", {198, 184, 104, 10});
    add(OCD::kOptNcAll, ControlKind::CheckBox, "最適化OFFでもNC作成", {10, 196, 92, 10});
    add(2223, ControlKind::GroupBox, "工具・ワーク", {4, 214, 322, 70});
    add(2224, ControlKind::Static, "計算用工具精度：ワークピッチ比", {10, 228, 120, 8});
    add(OCD::kToolCalTol, ControlKind::Edit, "", {134, 226, 34, 12});
    add(2225, ControlKind::Static, "表示用工具精度 (mm)", {174, 228, 78, 8});
    add(OCD::kToolViewTol, ControlKind::Edit, "", {254, 226, 36, 12});
    add(OCD::kHolderList, ControlKind::CheckBox, "チャック・ホルダをホルダ一覧に追加する",
        {10, 242, 170, 10});
    add(OCD::kOptShankError, ControlKind::CheckBox, "首下長さ計算時は干渉エラーを出さない",
        {10, 254, 160, 10});
    add(2226, ControlKind::Static, "ワーク・ピッチ初期値", {10, 270, 82, 8});
    // The Group style opens the radio set and the next button joins it by not having the style.
    // Their order matters, because the stored value is the position within the set.
    add(OCD::kPitchFixed, ControlKind::RadioButton, "固定値", {94, 269, 40, 10}, vq::Group);
    add(OCD::kPitchDivide, ControlKind::RadioButton, "分割数指定", {136, 269, 56, 10});
    add(OCD::kWorkPitchVal, ControlKind::Edit, "", {194, 268, 40, 12});
    add(OCD::kOptRadiusCen, ControlKind::CheckBox, "ラジアスも工具中心", {192, 242, 88, 10});
    add(vq::IdOk, ControlKind::PushButton, "更新", {272, 286, 50, 14});
    return t;
}

}  // namespace

// page_ starts with defaults, so the dialog can be shown before any settings have been loaded.
KvOptionCalcD::KvOptionCalcD(vq::Window* parent)
    : vq::Dialog(OptionCalcDMakeTemplate(), parent),
      page_(std::make_unique<KvParam>(KvParam::DefaultsOnly{})) {
    On(vq::Notify::Click, vq::IdOk, [this] { OnApply(); });
    // UpdateEnabling looks at page_ and not at the control, so the click first has to bring the
    // new check state into page_. If the exchange fails, the enabling stays as it was.
    On(vq::Notify::Click, kSpinSet, [this] {
        if (UpdateData(true)) UpdateEnabling();
    });
}

// Defined here because the header only declares KvParam, and unique_ptr needs the complete type to
// delete it.
KvOptionCalcD::~KvOptionCalcD() = default;

void KvOptionCalcD::OnInitDialog() {
    // Controls missing from this list, such as kSpinData, kLoadTool and kCheckInitPos, keep the
    // caption given in the template.
    RelabelFromCatalog({
        {kSpinSet, "PARAM-CALC-DLG", "OVERWRITE-S"},
        {kCreateCsv, "PARAM-CALC-DLG", "CREATE-CSV"},
        {kBlockFeed, "PARAM-CALC-DLG", "DECEL-BLOCK"},
        {kVertG01, "PARAM-CALC-DLG", "VERTICAL-G01"},
        {2216, "PARAM-CALC-DLG", "GAP-ANGLE"},
        {2217, "PARAM-CALC-DLG", "GAP-HEIGHT"},
        {2218, "PARAM-CALC-DLG", "SMOOTHING-LEN"},
        {2219, "PARAM-CALC-DLG", "SMOOTHING-WIDTH"},
        {2135, "PARAM-CALC-DLG", "DEL-AIRCUT"},
        {2220, "PARAM-CALC-DLG", "HOLDER-SPACE"},
        {2221, "PARAM-CALC-DLG", "USE-CLEARANCE"},
        {kOuterWork, "PARAM-CALC-DLG", "UP-OUTSIDE-WORK"},
        {kClearFeed, "PARAM-CALC-DLG", "CLEAR-ZERO-FEED"},
        {2222, "PARAM-CALC-DLG", "COMMON-PARAM"},
        {kOptLoad, "PARAM-CALC-DLG", "READ-OPT-NC"},
        {kLimitClear, "PARAM-CALC-DLG", "PROJ-AUTOSAVE"},
        {kOptCheck, "PARAM-CALC-DLG", "CHACK-OPT-NC"},
        {kCalcCsv, "PARAM-CALC-DLG", "CREATE-CSVREP"},
        {kAircutNc, "PARAM-CALC-DLG", "OPT-AIRCUT"},
        {kOptNcCol, "PARAM-CALC-DLG", "COLOR-OPT-NC"},
        {2223, "PARAM-CALC-DLG", "TOOL-WORK"},
        {2224, "PARAM-CALC-DLG", "CALC-TOOL-TOL"},
        {2225, "PARAM-CALC-DLG", "CIEW-TOOL-TOL"},
        {kHolderList, "PARAM-CALC-DLG", "HOLDER-LIST"},
        {2226, "PARAM-CALC-DLG", "WORK-PITCH"},
        {kPitchFixed, "PARAM-CALC-DLG", "FIXED"},
        {kPitchDivide, "PARAM-CALC-DLG", "DIVIDE"},
        {kOptShankError, "PARAM-CALC-DLG", "NO-NECK-ERROR"},
        {kOptRadiusCen, "PARAM-CALC-DLG", "CENTER-RADIUS"},
        {kOptNcAll, "PARAM-CALC-DLG", "CREATE-OPTNC"},
        {kAppRatio, "PARAM-CALC-DLG", "APP-RATIO"},
        {kUseTolCut, "PARAM-CALC-DLG", "TOL-CUT"},
        {2133, "COMMON", "FEED"},
        {vq::IdOk, "COMMON", "APPLY"},
    });
    (void)UpdateData(false);
    // No click has happened yet, so the starting state of kSpinData has to be derived from spinSet
    // here.
    UpdateEnabling();
}

// Serves both directions: UpdateData(true) reads the controls into page_, UpdateData(false) shows
// page_ in them. The caller's settings are never touched here.
void KvOptionCalcD::DoDataExchange(vq::DataExchange& dx) {
    KvParam& p = *page_;
    for (const CheckField& f : kChecks) dx.Check(f.id, p.*f.key);
    for (const NumberField& f : kNumbers) dx.Text(f.id, p.*f.key);
    // Only the first button of the set is named; workPitchType is 0 for kPitchFixed and 1 for
    // kPitchDivide.
    dx.Radio(kPitchFixed, p.workPitchType);
}

void KvOptionCalcD::UpdateEnabling() {
    // The page can be loaded before its window is created, when there is no control to enable yet.
    if (!IsCreated()) return;
    // Disabled, the check keeps its value and is stored as it is.
    Item(kSpinData).Enable(page_->spinSet != 0);
}

void KvOptionCalcD::LoadFromParam(KvParam& settings) {
    // The address is kept, not a copy, so the settings object must outlive its use by this page. A
    // later load with another object redirects OnApply to that one.
    settings_ = &settings;
    CopyPage(settings, *page_);
    // An open page is refreshed at once, which replaces edits that were not stored.
    if (IsCreated()) {
        (void)UpdateData(false);
        UpdateEnabling();
    }
}

// Takes page_ as it stands without reading the controls; a caller that wants what is on screen has
// to run UpdateData(true) first, as OnApply does.
void KvOptionCalcD::StoreToParam(KvParam& settings) {
    CopyPage(*page_, settings);
}

void KvOptionCalcD::OnApply() {
    // The controls are read before anything is stored, so a failed exchange leaves both the
    // settings and the file unchanged. Without a loaded settings object there is nowhere to store,
    // and the click ends here.
    if (!UpdateData(true) || !settings_) return;
    StoreToParam(*settings_);
    settings_->SaveFile();
}
