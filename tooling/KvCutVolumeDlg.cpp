/*
 * Calculates feed and volume per tooth while the user types. When an edit other than the flute
 * count loses focus, the controls are read into the public members, Calculate fills the two
 * results, and everything is written back. OK takes the same path once more and closes the dialog
 * only when a volume came out, so the owner can read the members afterwards.
 */
#include "tooling/KvCutVolumeDlg.h"

#include <cmath>

#include "platform/AppContext.h"
#include "platform/DataExchange.h"
#include "tooling/KvToolPictures.h"

namespace {

using vq::ControlKind;
using K = KvCutVolumeDlg;

const vq::DialogTemplate kCutVolumeDlgTemplate{
    K::kTemplateId,
    "１刃あたりの切削量",
    230,
    160,
    {
        {vq::kStaticId, ControlKind::Picture, "", {7, 7, 80, 80}, 0, KvToolPictures::kCutVolume},
        {vq::kStaticId, ControlKind::Static, "回転数 (rpm)", {92, 9, 86, 8}},
        {K::kSpindle, ControlKind::Edit, "", {180, 7, 44, 12}},
        {vq::kStaticId, ControlKind::Static, "送り速度 (F値)", {92, 25, 86, 8}},
        {K::kFeed, ControlKind::Edit, "", {180, 23, 44, 12}},
        {vq::kStaticId, ControlKind::Static, "刃数", {92, 41, 86, 8}},
        {K::kFlutes, ControlKind::Edit, "", {180, 39, 44, 12}},
        {vq::kStaticId, ControlKind::Static, "軸方向切り込み (mm)", {92, 57, 86, 8}},
        {K::kAxialDepth, ControlKind::Edit, "", {180, 55, 44, 12}},
        {vq::kStaticId, ControlKind::Static, "径方向切り込み (mm)", {92, 73, 86, 8}},
        {K::kRadialDepth, ControlKind::Edit, "", {180, 71, 44, 12}},
        {vq::kStaticId, ControlKind::Static, "１刃あたりの送り (mm)", {92, 97, 86, 8}},
        {K::kFeedPerTooth, ControlKind::Edit, "", {180, 95, 44, 12}, vq::ReadOnly},
        {vq::kStaticId, ControlKind::Static, "１刃あたりの切削量", {92, 113, 86, 8}},
        {K::kVolumePerTooth, ControlKind::Edit, "", {180, 111, 44, 12}, vq::ReadOnly},
        {vq::IdOk, ControlKind::PushButton, "OK", {60, 139, 50, 14}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {120, 139, 50, 14}},
    }};

const char kNoVolume[] = "１刃あたりの切削量が計算できません。";

}  // namespace

KvCutVolumeDlg::KvCutVolumeDlg(vq::Window* parent) : vq::Dialog(kCutVolumeDlgTemplate, parent) {
    // The flute count is left out: changing it alone waits for OK.
    for (int id : {kSpindle, kFeed, kAxialDepth, kRadialDepth}) {
        On(vq::Notify::KillFocus, id, [this] { OnEditKillFocus(); });
    }
}

void KvCutVolumeDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kSpindle, spindle);
    dx.Text(kFeed, feed);
    dx.Text(kFlutes, flutes);
    dx.Text(kAxialDepth, axialDepth);
    dx.Text(kRadialDepth, radialDepth);
    dx.Text(kFeedPerTooth, feedPerTooth);
    dx.Text(kVolumePerTooth, volumePerTooth);
}

void KvCutVolumeDlg::OnInitDialog() {
    // The drawing is registered under the id that the template's Picture control refers to.
    KvToolPictures::CutVolume().Register(KvToolPictures::kCutVolume);
    vq::Dialog::OnInitDialog();
}

// Picks the scale by size, then adds half a unit away from zero and cuts off the rest, so negative
// values round like positive ones. For 0.033333 the scale is 100000: 3333.3 + 0.5 is cut to 3333,
// giving 0.03333. The limits are exclusive, so exactly 100 still keeps three decimals.
double KvCutVolumeDlg::RoundSignificant(double value) {
    const double size = std::fabs(value);
    if (size > 1000000.0) return value;
    double scale = 10000000000.0;
    if (size > 100.0) {
        scale = 10.0;
    } else if (size > 1.0) {
        scale = 1000.0;
    } else if (size > 0.01) {
        scale = 100000.0;
    } else if (size > 0.0001) {
        scale = 10000000.0;
    } else if (size > 0.000001) {
        scale = 1000000000.0;
    }
    return value > 0 ? std::trunc(scale * value + 0.5) / scale
                     : std::trunc(scale * value - 0.5) / scale;
}

bool KvCutVolumeDlg::Calculate() {
    // Cleared first so that a failed calculation leaves no earlier result behind; OnOK relies on
    // this.
    feedPerTooth = 0;
    volumePerTooth = 0;
    if (spindle < 1 || feed < 1 || flutes == 0) return false;
    // The cast avoids integer division, which would turn 600 / 3000 into 0. With 2 flutes these
    // inputs give 0.1.
    feedPerTooth = RoundSignificant(static_cast<double>(feed) / spindle / flutes);
    if (axialDepth < 0.000001 || radialDepth < 0.000001) return false;
    // Uses the rounded feed, so the volume agrees with the feed shown: 100 / 1000 / 3 becomes
    // 0.03333, and with both depths 10 the volume is 3.333.
    volumePerTooth = RoundSignificant(axialDepth * feedPerTooth * radialDepth);
    return true;
}

void KvCutVolumeDlg::OnEditKillFocus() {
    ReadControls();
    Calculate();
    WriteControls();
}

void KvCutVolumeDlg::OnOK() {
    OnEditKillFocus();
    // The smallest step RoundSignificant keeps is 1e-10, so this refuses a missing volume or one
    // that rounded to 0. The dialog then stays open for correction.
    if (volumePerTooth < 1e-10) {
        vq::ShowMessage(kNoVolume);
        return;
    }
    EndDialog(vq::IdOk);
}
