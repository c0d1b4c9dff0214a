/*
 * Puts the recalculation's values into a modal window and turns its buttons into calls on calc_.
 * Setup has to run before the window opens, since it fills the members that the data exchange
 * shows. A press on either working button reads the controls back into calc_, lets it act through
 * the services and closes the window only when it answers true. Both close with the same code, so
 * the caller tells the outcomes apart by Result().
 */
#include "shell/panels/KvGraphCalcDlg.h"

#include "platform/DataExchange.h"
#include "platform/MessageService.h"

namespace {

using vq::ControlKind;
using GCD = KvGraphCalcDlg;

// The plain numbers belong to captions and frames that the code here does not address; the named
// ids tie a control to the data exchange or to a click handler.
const vq::DialogTemplate kGraphCalcDlgTemplate{
    GCD::kTemplateId,
    "NC 再計算",
    220,
    230,
    {
        {2309, ControlKind::GroupBox, "工具情報", {7, 7, 206, 60}},
        {2310, ControlKind::Static, "工具名", {14, 20, 50, 10}},
        {GCD::kToolName, ControlKind::Edit, "", {70, 18, 136, 13}, vq::ReadOnly},
        {2311, ControlKind::Static, "１刃切削量", {14, 36, 50, 10}},
        {GCD::kAuto, ControlKind::CheckBox, "自動", {70, 35, 40, 12}},
        {GCD::kCurrentVolume, ControlKind::Edit, "", {70, 48, 56, 13}, vq::ReadOnly},
        {2312, ControlKind::Static, "→", {130, 50, 10, 10}},
        {GCD::kNewVolume, ControlKind::Edit, "", {144, 48, 62, 13}},
        {2313, ControlKind::GroupBox, "NC 再計算", {7, 72, 206, 128}},
        {GCD::kFeedMode, ControlKind::CheckBox, "送り速度", {14, 84, 80, 12}},
        {1705, ControlKind::Static, "ゼロカット速度 (F値)", {14, 100, 100, 10}},
        {GCD::kFeedZero, ControlKind::Edit, "", {140, 98, 60, 13}},
        {1703, ControlKind::Static, "最大値 (F値)", {14, 116, 100, 10}},
        {GCD::kFeedMax, ControlKind::Edit, "", {140, 114, 60, 13}},
        {GCD::kFeedOrig, ControlKind::CheckBox, "元の速度を超えない", {24, 130, 120, 12}},
        {1704, ControlKind::Static, "最小値 (F値)", {14, 146, 100, 10}},
        {GCD::kFeedMin, ControlKind::Edit, "", {140, 144, 60, 13}},
        {GCD::kFeedOrigMin, ControlKind::CheckBox, "元の速度を下回らない", {24, 160, 120, 12}},
        {GCD::kEdgeMode, ControlKind::CheckBox, "段差部減速", {14, 174, 80, 12}},
        {1544, ControlKind::Static, "上限送り速度 (F値)", {14, 188, 100, 10}},
        {GCD::kEdgeFeed, ControlKind::Edit, "", {140, 186, 60, 13}},
        {vq::IdOk, ControlKind::PushButton, "工具の変更", {7, 208, 62, 14}, vq::DefaultButton},
        {GCD::kRecalculate, ControlKind::PushButton, "NC 再計算", {79, 208, 62, 14}},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {151, 208, 62, 14}},
    }};

}  // namespace

KvGraphCalcDlg::KvGraphCalcDlg(KvGraphCalcServices& services, vq::Window* parent)
    : vq::Dialog(kGraphCalcDlgTemplate, parent), services_(services) {
    On(vq::Notify::Click, vq::IdOk, [this] { OnChangeTool(); });
    On(vq::Notify::Click, kRecalculate, [this] { OnRecalculate(); });
    On(vq::Notify::Click, vq::IdCancel, [this] { EndDialog(vq::IdCancel); });
}

// The fields bound here are calc_'s own, so the logic works on what was typed without knowing the
// window. A new control needs its line here, or its edits never reach calc_.
void KvGraphCalcDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kToolName, calc_.toolName);
    dx.Check(kAuto, calc_.autoCv);
    dx.Text(kCurrentVolume, calc_.currentVolume);
    dx.Text(kNewVolume, calc_.newVolume);
    dx.Check(kFeedMode, calc_.feedMode);
    dx.Text(kFeedZero, calc_.feedZero);
    dx.Text(kFeedMax, calc_.feedMax);
    dx.Check(kFeedOrig, calc_.feedOrig);
    dx.Text(kFeedMin, calc_.feedMin);
    dx.Check(kFeedOrigMin, calc_.feedOrigMin);
    dx.Check(kEdgeMode, calc_.edgeMode);
    dx.Text(kEdgeFeed, calc_.edgeFeed);
}

// Without both a tool record and a program a press does nothing and the window stays open; Cancel
// still closes it.
void KvGraphCalcDlg::OnChangeTool() {
    if (!setUp_) return;
    ReadControls();
    if (calc_.ChangeTool(services_)) EndDialog(vq::IdOk);
}

void KvGraphCalcDlg::OnRecalculate() {
    if (!setUp_) return;
    // Must come before the call below, which would otherwise work with the values from Setup
    // instead of those typed.
    ReadControls();
    if (calc_.Recalculate(services_)) EndDialog(vq::IdOk);
}
