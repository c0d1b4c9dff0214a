/*
 * Asks the user for one line of text. Caption and prompt are blank in the shared template and
 * filled in from the constructor's arguments when the dialog opens.
 */
#include "project/KvInputDlg.h"

#include <utility>

#include "platform/DataExchange.h"
#include "platform/MessageService.h"

namespace {

using vq::ControlKind;

const vq::DialogTemplate kInputDlgTemplate{
    KvInputDlg::kTemplateId,
    "",
    220,
    66,
    {
        {KvInputDlg::kPrompt, ControlKind::Static, "", {8, 8, 204, 18}},
        {KvInputDlg::kInput, ControlKind::Edit, "", {8, 28, 204, 12}},
        {vq::IdOk, ControlKind::PushButton, "OK", {104, 46, 50, 14}, vq::DefaultButton},
        {vq::IdCancel, ControlKind::PushButton, "キャンセル", {162, 46, 50, 14}},
    }};

}  // namespace

KvInputDlg::KvInputDlg(std::string caption, std::string prompt, vq::Window* parent)
    : vq::Dialog(kInputDlgTemplate, parent),
      caption_(std::move(caption)),
      prompt_(std::move(prompt)) {}

void KvInputDlg::DoDataExchange(vq::DataExchange& dx) {
    // The same exchange serves both directions, so a `text` set before the dialog opens appears in
    // the edit.
    dx.Text(kInput, text);
}

void KvInputDlg::OnInitDialog() {
    SetTitle(caption_);
    Item(kPrompt).SetText(prompt_);
    WriteControls();
}
