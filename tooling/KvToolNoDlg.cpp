/*
 * Builds the renumber dialog, exchanges its two fields with start and step, and applies them to a
 * span of tools.
 */
#include "tooling/KvToolNoDlg.h"

#include "platform/DataExchange.h"

namespace {

using vq::ControlKind;
using N = KvToolNoDlg;

const vq::DialogTemplate kToolNoDlgTemplate{
    N::kTemplateId,
    "No 付け替え",
    150,
    66,
    {
        {vq::kStaticId, ControlKind::Static, "開始 No.", {7, 9, 40, 10}},
        {N::kStart, ControlKind::Edit, "", {50, 7, 40, 12}},
        {vq::kStaticId, ControlKind::Static, "No. 間隔", {7, 27, 40, 10}},
        {N::kStep, ControlKind::Edit, "", {50, 25, 40, 12}},
        {vq::IdOk, ControlKind::PushButton, "OK", {7, 46, 50, 14}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {93, 46, 50, 14}},
    }};

}  // namespace

KvToolNoDlg::KvToolNoDlg(vq::Window* parent) : vq::Dialog(kToolNoDlgTemplate, parent) {}

void KvToolNoDlg::DoDataExchange(vq::DataExchange& dx) {
    // The limits apply to the dialog's fields only; Renumber itself checks nothing. A step of at
    // least 1 keeps the new numbers distinct.
    dx.Text(kStart, start).Range(1, kMaxStart);
    dx.Text(kStep, step).Range(1, kMaxStep);
}

// With start 10 and step 5 the tools get 10, 15, 20 and so on; an empty span changes nothing.
void KvToolNoDlg::Renumber(std::span<KvToolRecord> tools) const {
    int number = start;
    for (KvToolRecord& tool : tools) {
        tool.no = number;
        number += step;
    }
}
