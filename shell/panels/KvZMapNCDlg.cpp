/*
 * Merges the tool path bounds of a project's processes into one box and turns it into a stock box
 * with the user's margins. LoadRange fills the shared range array before the dialog runs, the data
 * exchange shows it beside the three margins, and GetStockBox combines both on request. A caller
 * therefore loads first, runs the dialog, and asks for the stock box after OK.
 */
#include "shell/panels/KvZMapNCDlg.h"

#include "nc/program/KvNCData.h"
#include "platform/DataExchange.h"
#include "platform/MessageService.h"
#include "project/KvModelStamp.h"
#include "project/KvProject.h"

namespace {

using vq::ControlKind;
using RangeDlg = KvZMapNCDlg;

// Larger than the coordinates expected in a tool path; it seeds the box before the first merge.
constexpr double kNoRange = 1e10;

const vq::DialogTemplate kRangeTemplate{
    RangeDlg::kTemplateId,
    "NC 動作範囲",
    220,
    126,
    {
        {RangeDlg::kRangeLabel, ControlKind::Static, "動作範囲 X", {8, 10, 50, 8}},
        {RangeDlg::kMinX, ControlKind::Edit, "", {62, 8, 60, 12}, vq::ReadOnly},
        {vq::kStaticId, ControlKind::Static, "～", {128, 10, 10, 8}},
        {RangeDlg::kMaxX, ControlKind::Edit, "", {142, 8, 60, 12}, vq::ReadOnly},
        {vq::kStaticId, ControlKind::Static, "Y", {48, 26, 10, 8}},
        {RangeDlg::kMinY, ControlKind::Edit, "", {62, 24, 60, 12}, vq::ReadOnly},
        {vq::kStaticId, ControlKind::Static, "～", {128, 26, 10, 8}},
        {RangeDlg::kMaxY, ControlKind::Edit, "", {142, 24, 60, 12}, vq::ReadOnly},
        {vq::kStaticId, ControlKind::Static, "Z", {48, 42, 10, 8}},
        {RangeDlg::kMinZ, ControlKind::Edit, "", {62, 40, 60, 12}, vq::ReadOnly},
        {vq::kStaticId, ControlKind::Static, "～", {128, 42, 10, 8}},
        {RangeDlg::kMaxZ, ControlKind::Edit, "", {142, 40, 60, 12}, vq::ReadOnly},
        {RangeDlg::kMarginXYLabel, ControlKind::Static, "XY オフセット", {8, 62, 54, 8}},
        {RangeDlg::kMarginXY, ControlKind::Edit, "", {62, 60, 60, 12}},
        {RangeDlg::kMarginNote, ControlKind::Static, "(マイナスは内側）", {128, 62, 84, 8}},
        {RangeDlg::kZPlusLabel, ControlKind::Static, "Z+ オフセット", {8, 78, 54, 8}},
        {RangeDlg::kMarginZPlus, ControlKind::Edit, "", {62, 76, 60, 12}},
        {RangeDlg::kZMinusLabel, ControlKind::Static, "Z- オフセット", {8, 94, 54, 8}},
        {RangeDlg::kMarginZMinus, ControlKind::Edit, "", {62, 92, 60, 12}},
        {vq::IdOk, ControlKind::PushButton, "OK", {106, 108, 50, 14}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {162, 108, 50, 14}},
    }};

}  // namespace

KvZMapNCDlg::KvZMapNCDlg(vq::Window* parent) : vq::Dialog(kRangeTemplate, parent) {}

void KvZMapNCDlg::OnInitDialog() {
    // The "～" entry is matched by its text because those three labels share kStaticId and have no
    // id of their own.
    RelabelFromCatalog({{vq::kDialogCaption, "NCAREA-DLG", "TITLE"},
                        {"～", "COMMON", "FROMTO"},
                        {kRangeLabel, "NCAREA-DLG", "WORK-AREA"},
                        {kMarginXYLabel, "NCAREA-DLG", "OFFSET-X"},
                        {kMarginNote, "NCAREA-DLG", "OFFSET-Y"},
                        {kZPlusLabel, "NCAREA-DLG", "OFFSET-ZP"},
                        {kZMinusLabel, "NCAREA-DLG", "OFFSET-ZM"},
                        {vq::IdCancel, "COMMON", "CANCEL"}});
    // Shows what LoadRange put in range, so the range has to be loaded before the dialog is run.
    WriteControls();
}

void KvZMapNCDlg::DoDataExchange(vq::DataExchange& dx) {
    dx.Text(kMinX, range[0]);
    dx.Text(kMinY, range[1]);
    dx.Text(kMinZ, range[2]);
    dx.Text(kMaxX, range[3]);
    dx.Text(kMaxY, range[4]);
    dx.Text(kMaxZ, range[5]);
    dx.Text(kMarginXY, marginXY);
    dx.Text(kMarginZPlus, marginZPlus);
    dx.Text(kMarginZMinus, marginZMinus);
}

bool KvZMapNCDlg::LoadRange(const KvProject& project) {
    // The box starts inside out, minimum at 1e10 and maximum at -1e10, so that the first bounds
    // merged into it set both ends.
    std::array<double, 6> box{kNoRange, kNoRange, kNoRange, -kNoRange, -kNoRange, -kNoRange};
    bool merged = false;
    for (int i = 0; i < KvProject::kMaxProcesses; ++i) {
        if (project.Process(i).MergeBounds(box)) merged = true;
    }
    // Without bounds the inverted box must not reach range, which keeps its earlier values.
    if (!merged) return false;
    for (int k = 0; k < 6; ++k) range[k] = RoundMilli(box[k]);
    return true;
}

std::array<double, 6> KvZMapNCDlg::GetStockBox() const {
    // The origin moves out by one margin while the size grows by the margins of both sides. With X
    // from -10 to 50 and an XY margin of 5, the origin is -15 and the size 60 + 10 = 70.
    return {range[0] - marginXY,
            range[1] - marginXY,
            range[2] - marginZMinus,
            range[3] - range[0] + 2 * marginXY,
            range[4] - range[1] + 2 * marginXY,
            range[5] - range[2] + marginZPlus + marginZMinus};
}
